#pragma once

// The pump list handed out: the short text put on the clipboard (the duty, the pipe, the column
// heads and the chosen rows) and the lines of the printed page. No widgets here.

#include "shell/core/PrintedLine.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace Pumps {

// The texts of the window's fields, as they stand.
struct ListContext {
    QString KV, KTO, KQ, KH;                  // volume, turnover, flow, height
    QString KL0, KD0, KC90, KC45, KL90, KL45; // pipe totals
    QString title;                            // column heads
    QString caption;                          // the window's caption
    bool fullSpeed = false;                   // "Toutes les pompes"
};

// Lines ended by CR LF; blanks of the heads and rows become no-break spaces so the columns survive.
QString CopyText(const ListContext& c, const QStringList& selectedRows);

std::vector<PrintedLine> PrintLines(const ListContext& c, const QStringList& rows);

} // namespace Pumps
