#include "shell/tool/Files.h"

#include "shell/dialogs/FileDialogs.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/errors/ErrorReport.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolForm.h"

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>

namespace {
constexpr int kPermissionDenied = 70;
}

namespace {

// What stands at `path` (through its links), or Other when nothing does or it cannot be told.
EntryKind StandingKind(const QString& path)
{
    PathFacts facts;
    if (path.isEmpty() || !Files::Look(path, facts).Done() || !facts.exists)
        return EntryKind::Other;
    return facts.kind;
}

} // namespace

bool FileExists(const QString& path)
{
    return StandingKind(path) == EntryKind::File;
}

bool FolderExists(const QString& path)
{
    return StandingKind(path) == EntryKind::Folder;
}

bool DeleteFile(const QString& path)
{
    if (!FileExists(path))
        return false;
    // "Without force": a read-only file is kept, as the program always did, even where the system
    // itself would let its owner remove it.
    PathFacts facts;
    const bool readOnly = !Files::Look(path, facts).Done() || !facts.ownerWrites;
    if (readOnly || !Files::Remove(path).Done())
        ReportError(nullptr, QStringLiteral("DeleteFile dans Routines ") + path, kPermissionDenied,
                    QStringLiteral("Permission refusée"));
    return true;
}

QString WithinBytes(const QString& text, int bytes)
{
    if (text.toUtf8().size() <= bytes)
        return text;
    // Cut between two characters as the keeper sees them (an accent with its letter, both halves of
    // a character beyond the first 65536), never inside one.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (text.left(at).toUtf8().size() > bytes)
            break;
        cut = at;
    }
    return text.left(cut);
}

QString FittedFileName(const QString& name, const QString& suffix)
{
    const QString ownSuffix = PathText::Suffix(name);
    // The extension the name has, or the one the save dialog will add to it.
    const bool hasOwn = !ownSuffix.isEmpty() && ownSuffix.size() < name.size() - 1;
    const QString extension = hasOwn ? u'.' + ownSuffix : QString();
    const QString added = hasOwn || suffix.isEmpty() ? QString() : u'.' + suffix;
    const QString base = name.left(name.size() - extension.size());
    const int room = kLongestWrittenNameBytes - int((extension + added).toUtf8().size());
    if (room <= 0)
        return WithinBytes(name, kLongestWrittenNameBytes - int(added.toUtf8().size()));
    QString fitted = WithinBytes(base, room);
    if (fitted.size() == base.size())
        return name;
    // A cut name does not end in a blank or a dot, as no name the program proposes does.
    while (!fitted.isEmpty() && (fitted.back().isSpace() || fitted.back() == u'.'))
        fitted.chop(1);
    return fitted.isEmpty() ? QString() : fitted + extension;
}

QString AskSaveFileIn(const QString& folder, const QString& proposed, const SaveFileRequest& ask)
{
    if (!FolderAnswersNowOrTell(folder, ask.caption, ask.owner))
        return QString();
    if (const FileOutcome made = Files::MakeFolder(folder); !made.Done()) {
        if (!ToldShareAway(folder, ask.caption, made.Away()))
            MsgBoxLogged(FolderNotMadeText(folder), vbExclamation, ask.caption);
        return QString();
    }
    SaveFileRequest started = ask;
    started.start = folder + u'/' + FittedFileName(proposed, ask.suffix);
    return AskSaveFile(started);
}

QString ImageDialogFilter()
{
    return QStringLiteral("Image Files (*.bmp, *.jpgn, *.jpeg) (*.bmp *.jpg *.jpeg)");
}

QString OpenImageDialog(const QString& title, const QString& initialFolder, QWidget* owner)
{
    DialogCall call;
    call.kind = DialogKind::OpenFile;
    call.title = title;
    call.text = ImageDialogFilter();
    return RunDialog(call, [&]() -> QVariant {
               return OpenFileDialog(owner, title, initialFolder, ImageDialogFilter());
           })
        .toString();
}

void StretchPicture(const QImage& source, QImage& target, const QColor& back)
{
    if (target.isNull())
        return;
    target.fill(back);
    if (source.isNull())
        return;
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform); // the halftone stretch of a photograph
    painter.drawImage(target.rect(), source, source.rect());
}

int GetListItemHeight(const QAbstractItemView* list)
{
    if (list->model() && list->model()->rowCount() > 0) {
        const int h = list->sizeHintForRow(0);
        if (h > 0)
            return h;
    }
    return list->fontMetrics().height();
}
