#include "shell/dialogs/FileDialogs.h"

#include "shell/core/Language.h"
#include "shell/dialogs/DialogMemory.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"
#include "shell/files/StandIn.h"
#include "shell/keyboard/TypeAhead.h"
#include "shell/platform/DialogHost.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QFileInfo>
#include <QWidget>

#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QUrl>
#include <algorithm>
#include <functional>

namespace {

// The dialog's own model, as its list shows it, with the sizes and dates a French desktop writes
// ("1,5 Kio", "13/12/2026 14:05"). The types are Qt's texts, French through the translations.
class FrenchListing : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // The dialog shows a share's folder through its stand-in (ShareStandIn): names only, for the
    // sizes and dates of its empty files are not the share's.
    bool namesOnly = false;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex at = mapToSource(index);
        if (namesOnly && (index.column() == 1 || index.column() == 3))
            return QString();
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

// A folder on a share, as Qt's dialog shows it. The dialog lists and looks at the folder it shows on
// the window thread, dozens of calls as it opens and as the keeper types a name: on a share that
// answers each request in a second and more, the window would stand still for a minute, and on one
// that stops answering, for ever. So the dialog is shown on a stand-in on the local disk, under the
// same name, holding what the program listed of the share's folder through the door (in a helper,
// within the bound): an empty file for each file or link, a folder for each folder, listed in turn
// when the keeper goes into it. The path chosen there is taken back to the share's; the keeper going
// up from the stand-in is sent to the folder that holds the share's on the local disk.
class ShareStandIn {
public:
    bool Active() const { return !root_.isEmpty(); }

    // The stand-in of the share's folder `folder`, listed: false when it could not be (the share does
    // not answer, or is gone), the keeper told in a box titled `caption`.
    bool Make(const QString& folder, const QString& caption)
    {
        real_ = PathText::Clean(folder);
        QList<FolderEntry> entries;
        const FileOutcome listed = Files::List(real_, entries);
        if (!listed.Done() && listed.result != FileResult::Missing) {
            MsgBoxLogged(FolderAwayText(real_), vbExclamation, caption);
            return false;
        }
        int error = 0;
        if (!folder_.Make(error)) {
            MsgBoxLogged(FolderNotMadeText(StandInsFolder()), vbExclamation, caption);
            return false;
        }
        const QString local = folder_.Path() + u'/' + PathText::FileName(real_);
        if (!FillStandIn(local, entries, error)) {
            MsgBoxLogged(FolderNotMadeText(local), vbExclamation, caption);
            return false;
        }
        root_ = folder_.Path();
        local_ = local;
        filled_ << local_;
        return true;
    }

    // The path in the stand-in of a path of the share's folder, and back; any other path as it is.
    QString Local(const QString& real) const { return Mapped(real, real_, local_); }
    QString Real(const QString& local) const
    {
        const QString mapped = Mapped(local, local_, real_);
        return mapped != local ? mapped : Mapped(local, root_, PathText::AbsoluteFolderOf(real_));
    }

    // The keeper went into `folder`: a folder of the stand-in is listed from the share the first time;
    // the folder that holds the stand-in gives way to the one that holds the share's folder.
    void Entered(QFileDialog& dialog, const QString& folder)
    {
        const QString at = PathText::Clean(folder);
        if (at == root_) {
            dialog.setDirectory(PathText::AbsoluteFolderOf(real_));
            return;
        }
        if (!Under(at, local_) || filled_.contains(at))
            return;
        filled_ << at;
        QList<FolderEntry> entries;
        int error = 0;
        if (Files::List(Real(at), entries).Done())
            FillStandIn(at, entries, error);
    }

private:
    static bool Under(const QString& path, const QString& folder)
    {
        return path == folder || path.startsWith(folder + u'/');
    }
    static QString Mapped(const QString& path, const QString& from, const QString& to)
    {
        return Under(path, from) ? to + path.mid(from.size()) : path;
    }

    StandInFolder folder_; // removed with all it holds when the dialog is over
    QString real_;
    QString root_;
    QString local_;
    QStringList filled_;
};

// The dialog made on `start`, set up by `setUp`, shown; its folder left for the next dialog to look at
// first. The path chosen, "" when cancelled.
QString RunFileDialog(QWidget* owner, const QString& title, const QString& start, const QString& filter,
                      const std::function<void(QFileDialog&)>& setUp)
{
    if (!QtSettingsAnswer(owner, title))
        return QString();
    QString from = start;
    const QString caption = owner ? owner->window()->windowTitle() : title;
    ShareStandIn standIn;
    if (!from.isEmpty() && Files::LiesAway(FolderOf(from))) {
        if (!standIn.Make(FolderOf(from), caption))
            return QString();
        from = standIn.Local(PathText::Clean(from)) + (from.endsWith(u'/') ? QStringLiteral("/") : QString());
    }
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
        if (standIn.Active()) {
            // Nothing made, renamed or removed in the stand-in: it would not reach the share.
            dialog.setOption(QFileDialog::ReadOnly, true);
            if (auto* listing = dynamic_cast<FrenchListing*>(dialog.proxyModel()))
                listing->namesOnly = true;
            QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                             [&standIn, &dialog](const QString& folder) { standIn.Entered(dialog, folder); });
        }
        // What the keeper typed or clicked while the folders were looked at was for the window.
        TypeAhead::HoldGivenBefore();
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted)
            chosen = standIn.Real(dialog.selectedFiles().value(0));
        shown = standIn.Real(ForgetInProcess(dialog, history, sidebar));
        for (QString& folder : history)
            folder = standIn.Real(folder);
        for (QUrl& place : sidebar)
            if (place.isLocalFile())
                place = QUrl::fromLocalFile(standIn.Real(place.toLocalFile()));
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

QString SaveNotLandedText(const QString& path, const FileOutcome& written)
{
    const QString folder = PathText::AbsoluteFolderOf(path);
    const QString named = QStringLiteral("le dossier ") + PathText::FileName(folder) + QStringLiteral(" (") +
                          PathText::Native(folder) + u')';
    const QString head = QStringLiteral("Le fichier ") + PathText::FileName(path) +
                         QStringLiteral(" n'a pas été enregistré : ");
    if (written.result == FileResult::HelperDied)
        return head + QStringLiteral("le programme auxiliaire qui l'écrivait dans ") + named +
               QStringLiteral(" s'est arrêté avant d'avoir fini (ce n'est pas le partage qui a manqué de "
                              "répondre).\nLes valeurs de la fenêtre sont conservées : enregistrez de nouveau.");
    return head + QStringLiteral("le partage où se trouve ") + named +
           QStringLiteral(" ne répond pas.\nLes valeurs de la fenêtre sont conservées : enregistrez de nouveau "
                          "quand ce dossier sera accessible.");
}

void TellNotSaved(const QString& path, const FileOutcome& written, const QString& caption)
{
    if (written.ShareAway() || written.result == FileResult::HelperDied)
        MsgBoxLogged(SaveNotLandedText(path, written), vbExclamation, caption);
    else if (!ToldShareAway(PathText::AbsoluteFolderOf(path), caption, false))
        MsgBoxLogged(FileNotSavedText(path), vbExclamation, caption);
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
