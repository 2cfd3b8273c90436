#pragma once

// What Qt's widget file dialog keeps from the dialogs before it, for every Qt program of the account:
// the folder the last one showed ("lastVisited" in QtProject.conf, written as any dialog closes,
// cancelled or not), the folders shown before it ("history", listed in the dialog's "Regarder dans")
// and its sidebar's places ("shortcuts"); and, in the process itself, the last folder a dialog showed.
// A new dialog goes to that folder and looks at each place of its sidebar on the window thread, as it
// is made, before the folder the program asks for: one on a share that does not answer (a NAS switched
// off) would hold the whole program there until the share is back. So each of them is looked at
// first, within the bound, and one that does not answer is forgotten before the dialog is made.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QFileDialog;

// Whether each of `folders` answers, looked at all at once, the busy pointer shown: the whole within
// the bound of FolderAnswers. Keyed by the folders as given.
QHash<QString, bool> FoldersAnswering(const QStringList& folders);

class DialogMemory {
public:
    // Qt's memory as the next dialog will read it.
    DialogMemory();

    // The folder the last dialog showed: the one left by a dialog of this process, else the one Qt
    // remembers in its settings ("" when none).
    QString LastFolder() const;
    // Every folder Qt would look at from its memory as it makes the next dialog (LastFolder() among
    // them), each once.
    QStringList Folders() const;

    // Forgets, in the settings Qt reads as it makes a dialog, every folder of Folders() that
    // `answers` does not say answers: the remembered folder gives way to `folder` (where the dialog
    // opens, found answering), a place of the history or of the sidebar goes.
    void KeepOnlyAnswering(const QHash<QString, bool>& answers, const QString& folder);

    // Gives the dialog, made since, the history and the sidebar kept, whatever it read as it was made.
    void ApplyTo(QFileDialog& dialog) const;

private:
    QString lastVisited_;
    QStringList history_;
    QList<QUrl> sidebar_;
    bool hasHistory_ = false;
    bool hasSidebar_ = false;
    QStringList legacyFolders_;
};

// Once a dialog is over, before it is destroyed: Qt's own memory in the process of the folder it
// showed is cleared, so that the next dialog is not sent there before anything has looked at it.
// Returns the folder it showed, and its history in `history`.
QString ForgetInProcess(QFileDialog& dialog, QStringList& history);

// Once the dialog is destroyed: the folder it showed and its history are written in the settings as
// Qt writes them, for the next dialog (of any Qt program) to start from, once looked at.
void RememberInSettings(const QString& shown, const QStringList& history);
