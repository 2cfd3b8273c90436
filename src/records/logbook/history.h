#pragma once

// The records as numbers: for every record the date, the measured value of each parameter (with
// whether it is a laboratory value) and its value corrected by the laboratory analyses around it.
// A record whose comment part holds "ICP" is a laboratory analysis; its values of parameters 3, 6,
// 8, 9, 12 and 13 are laboratory values, and the home values of those parameters are corrected by
// the laboratory/home ratio interpolated in time between the analyses before and after them.
//
// Records are numbered 1 (newest, the first line of the list) to Count() (oldest).

#include "logrecord.h"

#include <QDateTime>
#include <QStringList>
#include <array>
#include <vector>

namespace Logbook {

struct HistoryEntry {
    float value = MissingValue; // as measured, sign kept
    bool laboratory = false;
};

// Whether parameter p has a corrected series (3, 6, 8, 9, 12, 13).
bool IsCorrectedParameter(int p);

struct HistoryTables {
    std::vector<QDateTime> dates;                                // index 0 unused
    std::vector<std::array<HistoryEntry, kParams + 1>> measured; // [record][parameter]
    std::vector<std::array<float, kParams + 1>> corrected;       // MissingValue without correction
    bool hasLaboratory = false;
    // The laboratory reference pair of each parameter: the newest laboratory value and the value
    // of the first record before it that has one (without any analysis: the newest value, and no
    // laboratory value).
    std::array<float, kParams + 1> homeReference{}, labReference{};

    int Count() const { return int(dates.size()) - 1; }
};

HistoryTables BuildHistory(const QStringList& records);

// The correction factor of the home value of parameter p in record j: 1 without any analysis.
double CorrectionFactor(const HistoryTables& t, int p, int j);

// The latest value of parameter p from record `from` towards older records, in the measured (1) or
// corrected (2) series; MissingValue when there is none. Values keep their sign.
float LastValue(const HistoryTables& t, int p, int series, int from);

// The history window's year list (newest year first) and its default selection.
struct HistoryWindowLists {
    std::vector<int>
        years; // from the newer of this year and the newest record's year down to the oldest record's
    int yearIndex = 0;
    int monthIndex = 0;
};
HistoryWindowLists DefaultHistoryWindow(const QStringList& records, const QDate& today);

} // namespace Logbook
