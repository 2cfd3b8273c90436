#pragma once

// The computer's time zone in a test, and the dates a keeper may write at the hours the clocks of
// those zones skip or repeat.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTest>
#include <QTime>
#include <QtGlobal>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace TestEnv {

// The zones a Log Book file is opened in: two whose clocks change at night an hour apart, one whose
// clocks change at a quarter to the hour, and one without any change.
struct ClockZone {
    const char* name;
    int januaryOffset; // seconds east of UTC on 1 January 2026 at noon: shows the zone is in force
};
inline const QList<ClockZone> kClockZones = {{"Europe/Paris", 3600},
                                             {"America/New_York", -5 * 3600},
                                             {"Pacific/Chatham", 13 * 3600 + 45 * 60},
                                             {"UTC", 0}};

// Dates written at an hour one of those zones skips (the clocks go forward over it) or repeats (the
// clocks go back over it) in 2026.
struct ChangeHourDate {
    const char* name;
    QString text; // "dd/mm/yyyy hh:mm:ss"
};
inline const QList<ChangeHourDate> kChangeHourDates = {
    {"Paris skips", QStringLiteral("29/03/2026 02:30:00")},
    {"Paris repeats", QStringLiteral("25/10/2026 02:30:00")},
    {"New York skips", QStringLiteral("08/03/2026 02:30:06")},
    {"New York repeats", QStringLiteral("01/11/2026 01:30:00")},
    {"Chatham skips", QStringLiteral("27/09/2026 03:00:05")},
    {"Chatham repeats", QStringLiteral("05/04/2026 03:00:00")},
};

// A table of every zone against every date: the columns "zone", "januaryOffset" and "date".
inline void AddZoneAndDateRows()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("januaryOffset");
    QTest::addColumn<QString>("date");
    for (const ClockZone& zone : kClockZones)
        for (const ChangeHourDate& date : kChangeHourDates)
            QTest::addRow("%s: %s", zone.name, date.name)
                << QByteArray(zone.name) << zone.januaryOffset << date.text;
}

// The computer's zone is `zone` (for the C library, and so for Qt's local time) while the object
// lives; the zone before comes back with it.
class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone)
    {
        if (const char* before = std::getenv("TZ"))
            before_ = QByteArray(before);
        qputenv("TZ", zone);
        ::tzset();
    }
    ~ZoneForTest()
    {
        if (before_)
            qputenv("TZ", *before_);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    ZoneForTest(const ZoneForTest&) = delete;
    ZoneForTest& operator=(const ZoneForTest&) = delete;

    // The local offset on 1 January 2026 at noon, which tells the zone asked for is the one in force
    // (a machine without the zone's rules would quietly run in UTC).
    static int JanuaryOffset() { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)).offsetFromUtc(); }

private:
    std::optional<QByteArray> before_;
};

} // namespace TestEnv
