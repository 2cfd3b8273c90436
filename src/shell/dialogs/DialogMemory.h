#pragma once

// What Qt's widget file dialog keeps from the dialogs before it, for every Qt program of the account:
// the folder the last one showed ("lastVisited" in QtProject.conf, written as any dialog closes,
// cancelled or not), the folders shown before it ("history", listed in the dialog's "Regarder dans")
// and its sidebar's places ("shortcuts"); and, in the process itself, the last folder a dialog showed.
// A new dialog goes to that folder and looks at each place of its sidebar on the window thread, as it
// is made, before the folder the program asks for: one on a share that does not answer (a NAS switched
// off) would hold the whole program there until the share is back, and one that only answers slowly
// for as long as Qt makes its calls there. So each of them is looked at first, within the bound, and
// one that does not answer, or lies on a share, is left out of the dialog. The settings are every Qt
// program's of the account: they stay as the others wrote them, but for a folder whose share is known
// gone (its server says so), which goes; one that is only slow or asleep stays for later, and a
// dialog cancelled leaves the last folder another program showed there as it was.

#include "shell/files/LinkedWork.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

class QFileDialog;

// What a look at each of `folders` found, looked at all at once, the busy pointer shown and the
// windows painting: the whole within `milliseconds` (the bound of FolderAnswers unless told). Keyed by
// the folders as given.
QHash<QString, FolderLook> FoldersAnswering(const QStringList& folders, int milliseconds = kFolderAnswerMs);

// Whether `folder` ("" counts: no folder) was found answering.
bool FoundAnswering(const QHash<QString, FolderLook>& looks, const QString& folder);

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

    // Leaves out of the next dialog every folder of Folders() that `looks` does not find answering: the
    // remembered folder gives way to `folder` (where the dialog opens, found answering), a place of the
    // history or of the sidebar is not shown. A folder whose share is gone goes from the settings for
    // good; for any other, the settings read as the dialog is made leave it out, and PutBack() puts it
    // back at once.
    void LeaveOut(const QHash<QString, FolderLook>& looks, const QString& folder);
    // Once the dialog is made: the settings as they stood before LeaveOut, but for what is gone.
    void PutBack();

    // Gives the dialog, made since, the history and the sidebar kept, whatever it read as it was made.
    void ApplyTo(QFileDialog& dialog) const;

    // Once the dialog is destroyed (Qt wrote its own memory then): the folder it showed and its history
    // are written in the settings as Qt writes them, for the next dialog (of any Qt program) to start
    // from once looked at, with the folders left out of it kept; its sidebar as the keeper left it,
    // with those left out kept too. A dialog cancelled (`accepted` false) leaves a last folder that was
    // left out of it as it stood: the keeper chose nothing there.
    void Remember(const QString& shown, const QStringList& history, const QList<QUrl>& sidebar,
                  bool accepted) const;

private:
    QString lastVisited_;
    QStringList history_;
    QList<QUrl> sidebar_;
    bool hasHistory_ = false;
    bool hasSidebar_ = false;
    QStringList legacyFolders_;
    // Left out of this dialog only: kept in the settings.
    QStringList historyLeftOut_;
    QList<QUrl> sidebarLeftOut_;
    // The settings changed for the dialog's making, and what they held.
    bool putAside_ = false;
    QVariant lastVisitedAside_;
    QVariant sidebarAside_;
    QVariant legacyAside_;
};

// Once a dialog is over, before it is destroyed: Qt's own memory in the process of the folder it
// showed is cleared, so that the next dialog is not sent there before anything has looked at it.
// Returns the folder it showed, its history in `history` and its sidebar in `sidebar`.
QString ForgetInProcess(QFileDialog& dialog, QStringList& history, QList<QUrl>& sidebar);
