#pragma once

// The program's file dialogs. Where the desktop offers no dialog of its own, Qt's widget dialog shows,
// and it must read French like the rest of the program whatever the system's locale: its captions
// come from Qt's French translations (loaded at start-up), but its list's sizes and dates would
// follow the system's locale ("13 Dec" under an English or C locale). Every file dialog goes
// through these.

#include <QFileDialog>
#include <QString>

class QWidget;

// The path chosen in an open dialog, "" when cancelled.
QString OpenFileDialog(QWidget* owner, const QString& title, const QString& start, const QString& filter);
// The path chosen in a save dialog, "" when cancelled.
QString SaveFileDialog(QWidget* owner, const QString& title, const QString& start, const QString& filter,
                       QFileDialog::Options options = {});

// Makes the file list of Qt's widget dialog show its sizes and dates in French (a desktop's own
// dialog, when there is one, is left as it is).
void ListInFrench(QFileDialog& dialog);
