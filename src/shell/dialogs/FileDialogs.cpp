#include "shell/dialogs/FileDialogs.h"

#include "shell/core/Language.h"
#include "shell/dialogs/DialogMemory.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"
#include "shell/keyboard/TypeAhead.h"
#include "shell/platform/DialogHost.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QFileInfo>
#include <QWidget>

#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <algorithm>
#include <functional>

namespace {

// The dialog's own model, as its list shows it, with the sizes and dates a French desktop writes
// ("1,5 Kio", "13/12/2026 14:05"). The types are Qt's texts, French through the translations.
class FrenchListing : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex at = mapToSource(index);
        switch (index.column()) {
        case 1: return files->isDir(at) ? QString() : FrenchLocale().formattedDataSize(files->size(at));
        case 3: return FrenchLocale().toString(files->lastModified(at), QLocale::ShortFormat);
        default: return QIdentityProxyModel::data(index, role);
        }
    }
};

// The folder a dialog asked to start on a file ("…/MyFiles/Récif.par") or a folder ("…/MyFiles/")
// opens on.
QString FolderOf(const QString& start)
{
    return start.endsWith(u'/') ? start : PathText::AbsoluteFolderOf(start);
}

// Whether a folder stands at `path` (through its links), looked at through the door.
bool IsFolder(const QString& path)
{
    PathFacts facts;
    return Files::Look(path, facts).Done() && facts.exists && facts.kind == EntryKind::Folder;
}

// Qt's dialog looks, on the window thread, as it is made, at the folder it opens on, at the one the
// last dialog showed, and at the places of its sidebar (the keeper's home always among them); its
// history is looked at once the keeper opens "Regarder dans". A share that does not answer would
// hold the window there for as long as it stays away, and one that only answers slowly (a NAS over a
// poor link, a second and more a request) for as long as Qt makes calls there: a look that answered
// within the bound says nothing of the dozens of calls Qt makes next. So of Qt's memory only what
// lies on the local disk and answers goes to the dialog; the rest is left out of this dialog only
// (the settings keep it, but for a share known gone). The folders the dialog needs (the one asked
// for, "MyFiles" on a NAS as often as not, and the home) are looked at first, side by side with
// those of Qt's memory on the local disk: the program makes one call at a time on a share, and looks
// at what Qt remembers there, queued before them, would use up their bound and tell a share that is
// only slow as one that does not answer. What Qt remembers on a share is looked at next, within what
// is left of the bound, a second and a half at most and never less than one (a server that says it
// is gone says so at once): that tells a share gone from one asleep. A start asked for that does not answer is told (no dialog then, as
// when cancelled). A dialog given no folder opens where the last one was left, else in the keeper's
// home. `start` becomes the folder or file the dialog is made on. False when no dialog may open.
bool StartAnswers(QWidget* owner, const QString& title, QString& start, DialogMemory& memory)
{
    constexpr int kGoneLookMs = 1500;
    const QString home = QDir::homePath();
    const QString asked = start.isEmpty() ? QString() : FolderOf(start);
    const QString last = memory.LastFolder();
    QStringList first = {home};
    if (!asked.isEmpty())
        first << asked;
    QStringList onShares;
    for (const QString& remembered : memory.Folders()) {
        if (first.contains(remembered))
            continue;
        if (Files::LiesAway(remembered))
            onShares << remembered;
        else
            first << remembered;
    }
    QElapsedTimer looking;
    looking.start();
    QHash<QString, FolderLook> looks = FoldersAnswering(first);
    if (!onShares.isEmpty()) {
        const int left = std::clamp(kFolderAnswerMs - int(looking.elapsed()), 1000, kGoneLookMs);
        const QHash<QString, FolderLook> shared = FoldersAnswering(onShares, left);
        // Found answering or not, a folder on a share is no place for Qt's own calls.
        for (auto found = shared.begin(); found != shared.end(); ++found)
            looks.insert(found.key(), found.value() == FolderLook::Gone ? FolderLook::Gone : FolderLook::Silent);
    }
    const QString caption = owner ? owner->window()->windowTitle() : title;
    for (const QString& needed : {asked, home})
        if (!needed.isEmpty() && !FoundAnswering(looks, needed)) {
            MsgBoxLogged(FolderAwayText(needed), vbExclamation, caption);
            return false;
        }
    // Found answering, the last folder is looked at again: one removed since is no start.
    if (start.isEmpty())
        start = !last.isEmpty() && FoundAnswering(looks, last) && IsFolder(last) ? last : home;
    memory.LeaveOut(looks, asked.isEmpty() ? start : asked);
    return true;
}

// Qt's settings every Qt program of the account shares, where its file dialogs remember their folders:
// read by the dialog's memory, and by Qt's dialog itself as it is made, on the window thread. Kept on a
// share (linked there by a dot-file manager), they are read first through the door within the bound:
// a share that does not answer is told, and no dialog opens, as for a folder asked for that does not
// answer. True when they may be read.
bool QtSettingsAnswer(QWidget* owner, const QString& title)
{
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/QtProject.conf");
    if (!Files::LiesAway(file))
        return true;
    QByteArray bytes;
    const FileOutcome read = Files::Read(file, bytes);
    if (read.Done() || read.result == FileResult::Missing)
        return true;
    MsgBoxLogged(NotAnsweringText(QStringLiteral("Le fichier des réglages des fenêtres de fichiers (") +
                                      PathText::Native(file) + u')',
                                  read.result == FileResult::HelperDied) +
                     QStringLiteral("Aucune fenêtre de fichiers ne s'ouvre, et la fenêtre garde ses valeurs. "
                                    "Recommencez quand il sera de nouveau accessible."),
                 vbExclamation, owner ? owner->window()->windowTitle() : title);
    return false;
}

// The dialog made on `start`, set up by `setUp`, shown; its folder left for the next dialog to look at
// first. The path chosen, "" when cancelled.
QString RunFileDialog(QWidget* owner, const QString& title, const QString& start, const QString& filter,
                      const std::function<void(QFileDialog&)>& setUp)
{
    if (!QtSettingsAnswer(owner, title))
        return QString();
    QString from = start;
    DialogMemory memory;
    if (!StartAnswers(owner, title, from, memory))
        return QString();
    QString chosen;
    QString shown;
    QStringList history;
    QList<QUrl> sidebar;
    bool accepted = false;
    {
        QFileDialog dialog(owner, title, from, filter);
        // Made: Qt has read its memory, which goes back to what every other program left there.
        memory.PutBack();
        memory.ApplyTo(dialog);
        setUp(dialog);
        ListInFrench(dialog);
        // What the keeper typed or clicked while the folders were looked at was for the window.
        TypeAhead::HoldGivenBefore();
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted)
            chosen = dialog.selectedFiles().value(0);
        shown = ForgetInProcess(dialog, history, sidebar);
    }
    memory.Remember(shown, history, sidebar, accepted);
    return chosen;
}

} // namespace

void ListInFrench(QFileDialog& dialog)
{
    // The proxy is used only by Qt's widget dialog; a desktop's dialog ignores it.
    if (!dynamic_cast<FrenchListing*>(dialog.proxyModel()))
        dialog.setProxyModel(new FrenchListing(&dialog));
}

QString OpenFileDialog(QWidget* owner, const QString& title, const QString& start, const QString& filter)
{
    return RunFileDialog(owner, title, start, filter, [](QFileDialog& dialog) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    });
}

QString SaveFileDialog(QWidget* owner, const QString& title, const QString& start, const QString& filter,
                       QFileDialog::Options options)
{
    return RunFileDialog(owner, title, start, filter, [options](QFileDialog& dialog) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOptions(options);
    });
}

QString ReplaceQuestionText(const QString& path)
{
    return QStringLiteral("Le fichier ") + PathText::FileName(path) +
           QStringLiteral(" existe déjà dans le répertoire ") + PathText::Native(PathText::AbsoluteFolderOf(path)) +
           QStringLiteral(".\nVoulez-vous le remplacer ?");
}

QString AskSaveFile(const SaveFileRequest& request)
{
    QString start = request.start;
    for (;;) {
        DialogCall call;
        call.kind = DialogKind::SaveFile;
        call.title = request.title;
        call.text = request.callText.isEmpty() ? request.filter : request.callText;
        // The dialog's own question is not asked: the one below is, so that every save asks it the
        // same way, the desktop's dialog or Qt's, and a test can answer it.
        QString chosen = RunDialog(call, [&]() -> QVariant {
                             return SaveFileDialog(request.owner, request.title, start, request.filter,
                                                   QFileDialog::DontConfirmOverwrite);
                         }).toString();
        if (chosen.isEmpty())
            return QString();
        if (!request.suffix.isEmpty() && PathText::Suffix(chosen).isEmpty())
            chosen += u'.' + request.suffix;
        if (!Files::Exists(chosen))
            return chosen;
        if (MsgBoxLogged(ReplaceQuestionText(chosen), vbYesNo + vbExclamation, request.caption) == vbYes)
            return chosen;
        start = chosen;
    }
}

QString FileNameFrom(const QString& text)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(text.size());
    for (const QChar c : text)
        name += (c.unicode() < 32 || c.unicode() == 127 || refused.contains(c)) ? u'-' : c;
    while (!name.isEmpty() && (name.front().isSpace() || name.front() == u'.'))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back().isSpace() || name.back() == u'.'))
        name.chop(1);
    // A name of a few hundred letters is still one the system refuses.
    if (name.size() > 120)
        name = name.left(120).trimmed();
    return name;
}

namespace {
QString NameIn(const QString& path)
{
    return PathText::FileName(path) + QStringLiteral(" dans le répertoire ") +
           PathText::Native(PathText::AbsoluteFolderOf(path));
}
} // namespace

QString FileNotSavedText(const QString& path)
{
    const QString head = QStringLiteral("Impossible d'enregistrer le fichier ") + NameIn(path) + u'.';
    const QString kept = QStringLiteral(" Les valeurs de la fenêtre sont conservées.");
    // A name the disk cannot hold is no matter of rights or room.
    if (PathText::FileName(path).toUtf8().size() > kLongestWrittenNameBytes)
        return head + QStringLiteral("\nSon nom est trop long pour le disque : choisissez un nom plus court.") +
               kept;
    return head +
           QStringLiteral("\nVérifiez que vous avez le droit d'écrire dans ce répertoire et qu'il reste de la "
                          "place sur le disque.") +
           kept;
}

QString FolderNotMadeText(const QString& folder)
{
    return QStringLiteral("Impossible de créer le répertoire ") + PathText::Native(folder) +
           QStringLiteral(".\nVérifiez que vous avez le droit d'écrire dans le répertoire ") +
           PathText::Native(PathText::AbsoluteFolderOf(folder)) +
           QStringLiteral(". Les valeurs de la fenêtre sont conservées.");
}

QString FileNotReadText(const QString& path)
{
    return QStringLiteral("Impossible de lire le fichier ") + NameIn(path) +
           QStringLiteral(".\nLes valeurs de la fenêtre sont conservées.");
}

QString FileInvalidText(const QString& path, const QString& kind)
{
    return QStringLiteral("Fichier invalide : ") + NameIn(path) + QStringLiteral("\nCe fichier n'est pas ") +
           kind + QStringLiteral(" ; les valeurs de la fenêtre sont conservées.");
}
