#pragma once

// One statistics record per tool start, left in the data folder's "Stats" folder and sent to the
// server when the launcher closes.

#include <QString>

// Writes the record of one start: `name` is the tool's name, `detail` the version (or the
// fast-start figures). Sets G_TimeStamp. Without a "Stats" folder nothing is written.
void Usage(const QString& name, const QString& detail);

// The record's path for the current G_TimeStamp and user: "<Stats>/<stamp><user>.use".
QString UsageRecordPath();
// The four lines of a record, CR LF after each.
QString UsageRecordText(const QString& name, const QString& detail);
