#pragma once

// The end of the desktop session as far as it lets a program answer: first its request to save
// (QGuiApplication::commitDataRequest), then a SIGTERM, and soon after a kill nobody can answer. At
// each, what the open windows hold unsaved is kept aside in the data folder without a box (nobody is
// there to answer one), and the next start names it. The SIGTERM then ends the program.

#include <QStringList>

// Installs the answer to the session's request to save and to SIGTERM. The signal itself only wakes
// the window thread (a byte down a pipe), which does the keeping between two of its events, whatever
// window or wait it is in, and then ends the process.
void WatchSessionEnd();

// What both do: every open tool window keeps what it holds unsaved (ToolForm::KeepForSessionEnd),
// then the tools' own files still being written on a share are waited for within their bound and
// what did not land is kept. Returns the files kept aside by the latter.
QStringList KeepAtSessionEnd();
