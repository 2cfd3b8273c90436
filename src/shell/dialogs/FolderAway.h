#pragma once

// A folder the keeper's files go to ("MyFiles", the folder of a PDF) may lie on a share that does not
// answer, a NAS switched off, or whose server died: the first look there on the window thread would
// hold the whole program for as long as it stays away. Every action that reads or writes there asks
// first, within the bound of FolderAnswers, and does nothing there when the folder does not answer.

#include "shell/files/DoorTypes.h"

#include <QByteArray>
#include <QString>

class QWidget;

// The data folder's "MyFiles": the layouts, combinations, PDFs and hosted pictures the keeper keeps.
QString UserFilesFolder();

// Whether `path` (a folder or a file) answers within the bound of FolderAnswers, the busy pointer
// shown while the window waits for it.
bool FolderAnswersBusy(const QString& path);

// The words every box about a share away starts with: `named` (what does not answer, with its path)
// "ne répond pas", and why; what it means for the keeper's action follows on the next line. With
// `helperStopped`, the helper reading it ended before it answered: the share is not blamed for it.
QString NotAnsweringText(const QString& named, bool helperStopped = false);

// What the keeper is told of a folder that does not answer, naming it (a share that answers with an
// error, its server gone, is told the same).
QString FolderAwayText(const QString& folder);

// What the keeper is told of a folder reached through a link that leads nowhere (LinkLeadsNowhere):
// where it leads, and why nothing is there.
QString FolderNowhereText(const QString& folder, const LinkEnd& end);

// Whether `folder` answers within the bound (a folder that does not exist answers: it can be made),
// and no link on its way leads nowhere (a NAS not mounted over its empty mount point: nothing is made
// there). When not, the keeper is told in a box titled `caption`, and the caller does nothing there:
// the window keeps what it shows and what was typed.
bool FolderAnswersOrTell(const QString& folder, const QString& caption);
// Before a save in `folder` ("Sauver" in "MyFiles"): as FolderAnswersOrTell, but a folder on a share is
// asked afresh, whatever an earlier look found, and waited for in the box of WaitForFolder (over
// `owner`'s window) while it does not answer yet: a share that is only slow gets its dialog.
bool FolderAnswersNowOrTell(const QString& folder, const QString& caption, QWidget* owner = nullptr);
// Before "Ouvrir" lists `folder` in a dialog: whether it answers (FolderAnswersOrTell) and holds a file,
// listed within the bound too (a share's client may answer the look from its cache and hold the
// listing). When not, the keeper is told, in a box titled `caption`, that it does not answer or that
// no file was saved.
bool SavedFilesOrTell(const QString& folder, const QString& caption);

// Files::Read, under the busy pointer while a helper reads it on a share (within the bound).
FileOutcome ReadBusy(const QString& path, QByteArray& bytes);

// After a write or a read in `folder` that failed: whether it met a share that did not answer within the
// bound, or is gone (`away`: a read's or a folder's FileOutcome::Away, a write's ShareAway), or a link
// on the way to `folder` that leads nowhere. The keeper is then told of its folder, as
// FolderAnswersOrTell tells, in a box titled `caption`: nothing there was read nor written, and the
// window keeps its values.
bool ToldShareAway(const QString& folder, const QString& caption, bool away);

// What the keeper is told of a tool's own file, a link to a share that does not answer: the window
// opens with its fields as for a missing file, and the file stays as it is.
QString ToolFileAwayText(const QString& path, bool helperStopped = false);
