#pragma once

// The program's file dialogs. Where the desktop offers no dialog of its own, Qt's widget dialog shows,
// and it must read French like the rest of the program whatever the system's locale: its captions
// come from Qt's French translations (loaded at start-up), but its list's sizes and dates would
// follow the system's locale ("13 Dec" under an English or C locale). Every file dialog goes
// through these.

#include "shell/files/DoorTypes.h"

#include <QFileDialog>
#include <QString>

class QWidget;

// A start folder (or file) on a share that does not answer opens no dialog: the keeper is told, in a
// box titled as the owner's window, and the result is "", as when cancelled.
// The path chosen in an open dialog, "" when cancelled.
QString OpenFileDialog(QWidget* owner, const QString& title, const QString& start, const QString& filter);
// The path chosen in a save dialog, "" when cancelled.
QString SaveFileDialog(QWidget* owner, const QString& title, const QString& start, const QString& filter,
                       QFileDialog::Options options = {});

// The save dialog of a file the keeper names, through RunDialog so that a test scripts it like any
// dialog. A name chosen without an extension gets `suffix`. A file of that name already there is
// replaced only when the keeper says so: the question goes through the message box (scriptable too),
// and No shows the dialog again at that name, as a desktop's save dialog does. "" when cancelled.
struct SaveFileRequest {
    QWidget* owner = nullptr;
    QString title;    // the dialog's title
    QString filter;   // the dialog's filter ("Apps (*.par)")
    QString callText; // what the scripted call carries as its text; the filter when empty
    QString start;    // the folder, or the folder and the proposed name
    QString suffix;   // "par"
    QString caption;  // the title of the question
};
QString AskSaveFile(const SaveFileRequest& request);

// The messages of a file the keeper named in a dialog, each naming the file and its folder; what the
// window shows stays in it.
// The file could not be written (a folder that refuses, a full disk; a name too long for the disk
// says so instead).
QString FileNotSavedText(const QString& path);
// A save that did not land because its share did not answer within the bound (or is gone), or the
// helper writing it stopped: the file is named, with its folder, as not saved, and why.
QString SaveNotLandedText(const QString& path, const FileOutcome& written);
// After a save of `path` that did not land (`written`): the keeper is told, in a box titled `caption`,
// that the file was not saved and why (SaveNotLandedText, a link on the way that leads nowhere, or
// FileNotSavedText).
void TellNotSaved(const QString& path, const FileOutcome& written, const QString& caption);
// The folder a file was to be saved in could not be made.
QString FolderNotMadeText(const QString& folder);
// The file could not be opened for reading.
QString FileNotReadText(const QString& path);
// The file is not whole, or not a file of the kind asked for; `kind` says what it is not
// ("une répartition d'éclairage complète").
QString FileInvalidText(const QString& path, const QString& kind);

// The question asked before replacing `path`.
QString ReplaceQuestionText(const QString& path);

// A text made into a name a file can hold on any desktop: the characters no file name may hold
// ("/", "\", ":", "*", "?", quotes, "<", ">", "|" and control characters) become "-", blanks and
// dots at either end go, and a name that is nothing but dots is no name ("").
QString FileNameFrom(const QString& text);

// Makes the file list of Qt's widget dialog show its sizes and dates in French (a desktop's own
// dialog, when there is one, is left as it is).
void ListInFrench(QFileDialog& dialog);
