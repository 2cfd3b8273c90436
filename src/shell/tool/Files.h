#pragma once

// Small shared routines for files, folders and pictures: tools test for their files before reading
// them, delete what they have sent, let the user pick a photograph, copy one picture onto another
// at a new size, and size a list by its item height.

#include <QColor>
#include <QString>

class QAbstractItemView;
struct SaveFileRequest;
class QImage;
class QWidget;

// A path that names a folder is not a file, and the reverse.
bool FileExists(const QString& path);
bool FolderExists(const QString& path);

// Deletes a file without force. The result is whether the file existed; a file that cannot be
// deleted (read-only, or its folder refuses) goes to the error reporter and the result stays true.
bool DeleteFile(const QString& path);

// The messages of a file the keeper named (FileNotSavedText and the others) are in
// shell/dialogs/FileDialogs.h, where the printer finds them too.

// The text's first characters that take at most `bytes` bytes in UTF-8, cut between two characters.
QString WithinBytes(const QString& text, int bytes);
// `name` shortened, when it must be, so that it fits the 255 bytes (UTF-8) a file system allows a
// name, the extension the save dialog adds (`suffix`, when the name has none) and the atomic writer's
// temporary suffix counted: the name's part before its extension is cut on a character boundary,
// its extension kept.
QString FittedFileName(const QString& name, const QString& suffix);

// The save dialog of a file the keeper names, started in `folder` under `proposed` (a name, or "",
// fitted to the disk by FittedFileName): the folder is made first, and one that cannot be made, or
// does not answer (a share away, asked afresh and waited for: FolderAnswersNowOrTell), is told with
// `ask.caption` and gives "". `ask.start` is set here. The chosen path, or "" when
// cancelled.
QString AskSaveFileIn(const QString& folder, const QString& proposed, const SaveFileRequest& ask);

// The picture Open dialog: the chosen full path, or "" when cancelled or when the dialog fails.
QString OpenImageDialog(const QString& title = QString(), const QString& initialFolder = QString(),
                        QWidget* owner = nullptr);
// The filter the picture dialog shows.
QString ImageDialogFilter();

// Clears `target` to `back` and draws the whole of `source` over the whole of it, smoothly scaled.
void StretchPicture(const QImage& source, QImage& target, const QColor& back = Qt::white);

// The height in pixels of one item of a list.
int GetListItemHeight(const QAbstractItemView* list);
