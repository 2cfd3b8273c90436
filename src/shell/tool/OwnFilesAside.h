#pragma once

// A tool's own file (such as "Balling.par") that is a link into a share is written at the tool's
// closing beside the windows, so that a share away holds back no closing: the write may still be
// under way, or have failed, when the program itself is closed. What the keeper typed is then either
// written or kept and told: the program's closing waits for those writes within a bound, and keeps
// what did not land in the data folder.

#include "shell/core/LinkedWork.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// How long the closing waits for a tool's own file handed aside, from the moment it was handed: the
// write's own bound, and a little more for a loaded machine.
inline constexpr int kOwnFileLandsMs = kFolderAnswerMs + 1000;

// Writes `bytes` to `path` (a link of the data folder) beside the windows, for the window titled
// `caption`, and notes it for the closing.
void HandOwnFileAside(const QString& path, const QByteArray& bytes, const QString& caption);

// At the program's closing: waits, the busy pointer shown, for the tools' own files handed aside,
// each no longer than kOwnFileLandsMs from when it was handed (not at all when none was). Each file
// whose last write did not land, or was not known to have landed by then, is kept in the data folder
// as "<name> non enregistré <date-heure>.par", journaled, and told in a box titled as its window, which
// names the kept file and the file it was for. Returns the files kept.
QStringList SettleOwnFilesAtClosing();

// What the keeper is told of the tool's own file `path` whose values are kept in `kept` ("" when
// even that could not be written).
QString OwnFileKeptText(const QString& path, const QString& kept);
