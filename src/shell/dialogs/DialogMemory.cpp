#include "shell/dialogs/DialogMemory.h"

#include "shell/dialogs/BusyPointer.h"
#include "shell/files/LinkedWork.h"
#include "shell/files/PathText.h"

#include <QDataStream>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Where Qt keeps its dialogs' memory: the organisation "QtProject" of the account's settings, group
// "FileDialog", and the state a Qt older than 5.5 wrote, which a dialog still reads when the group
// leaves out its splitter or its columns.
const QString kQtSettings = QStringLiteral("QtProject");
const QString kGroup = QStringLiteral("FileDialog");
const QString kLegacyState = QStringLiteral("Qt/filedialog");

// Qt reads no more of the history than this.
constexpr qsizetype kHistoryRead = 5;

// The folder the last dialog of this process showed, where the next one given no folder opens once
// looked at. Qt's own memory of it is cleared as each dialog ends (ForgetInProcess).
QString& InProcessFolder()
{
    static QString folder;
    return folder;
}

QString LocalFolder(const QUrl& url)
{
    return url.isLocalFile() && !url.toLocalFile().isEmpty() ? PathText::Clean(url.toLocalFile()) : QString();
}

// The folders of the state a Qt older than 5.5 wrote, read as Qt reads it ("" when Qt would not read it).
QStringList LegacyFolders(const QByteArray& state)
{
    QByteArray bytes = state;
    QDataStream in(&bytes, QIODevice::ReadOnly);
    qint32 marker = 0;
    qint32 version = 0;
    in >> marker >> version;
    if (in.status() != QDataStream::Ok || marker != 0xbe || (version != 3 && version != 4))
        return {};
    QByteArray splitter;
    QList<QUrl> sidebar;
    QStringList history;
    in >> splitter >> sidebar >> history;
    QString current;
    if (version == 3) {
        in >> current;
    } else {
        QUrl url;
        in >> url;
        current = url.toLocalFile();
    }
    QStringList folders;
    for (const QUrl& url : std::as_const(sidebar))
        folders << LocalFolder(url);
    for (const QString& path : std::as_const(history))
        folders << path;
    folders << current;
    folders.removeAll(QString());
    for (QString& folder : folders)
        folder = PathText::Clean(folder);
    return folders;
}

bool Gone(const QHash<QString, FolderLook>& looks, const QString& folder)
{
    return !folder.isEmpty() && looks.value(folder, FolderLook::Silent) == FolderLook::Gone;
}

QStringList Urls(const QStringList& folders)
{
    QStringList urls;
    for (const QString& folder : folders)
        if (!folder.isEmpty())
            urls << QUrl::fromLocalFile(folder).toString();
    return urls;
}

} // namespace

bool FoundAnswering(const QHash<QString, FolderLook>& looks, const QString& folder)
{
    return folder.isEmpty() || looks.value(folder, FolderLook::Silent) == FolderLook::Answers;
}

QHash<QString, FolderLook> FoldersAnswering(const QStringList& folders, int milliseconds)
{
    BusyPointer busy(Qt::BusyCursor);
    QStringList distinct = folders;
    distinct.removeDuplicates();
    // One thread per folder: each look waits for its own answer within the bound, so that the whole
    // waits no longer than the slowest one. The windows paint meanwhile.
    struct Looks {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<FolderLook> found;
        qsizetype left = 0;
    } shared;
    shared.found.assign(size_t(distinct.size()), FolderLook::Silent);
    shared.left = distinct.size();
    std::vector<std::thread> looks;
    looks.reserve(size_t(distinct.size()));
    for (qsizetype i = 0; i < distinct.size(); ++i)
        looks.emplace_back([&shared, i, milliseconds, folder = distinct.at(i)] {
            const FolderLook found = LookAtFolder(folder, milliseconds);
            {
                const std::lock_guard lock(shared.mutex);
                shared.found[size_t(i)] = found;
                --shared.left;
            }
            shared.changed.notify_all();
        });
    {
        std::unique_lock lock(shared.mutex);
        WaitPainting(lock, shared.changed, std::chrono::steady_clock::time_point::max(),
                     [&shared] { return shared.left == 0; });
    }
    for (std::thread& look : looks)
        look.join();
    QHash<QString, FolderLook> answers;
    for (qsizetype i = 0; i < distinct.size(); ++i)
        answers.insert(distinct.at(i), shared.found[size_t(i)]);
    return answers;
}

DialogMemory::DialogMemory()
{
    QSettings settings(QSettings::UserScope, kQtSettings);
    legacyFolders_ = LegacyFolders(settings.value(kLegacyState).toByteArray());
    settings.beginGroup(kGroup);
    lastVisited_ = LocalFolder(settings.value(QStringLiteral("lastVisited")).toUrl());
    hasHistory_ = settings.contains(QStringLiteral("history"));
    for (const QString& entry : settings.value(QStringLiteral("history")).toStringList())
        if (const QString folder = LocalFolder(QUrl(entry)); !folder.isEmpty())
            history_ << folder;
    if (history_.size() > kHistoryRead)
        history_.remove(0, history_.size() - kHistoryRead);
    hasSidebar_ = settings.contains(QStringLiteral("shortcuts"));
    sidebar_ = QUrl::fromStringList(settings.value(QStringLiteral("shortcuts")).toStringList());
}

QString DialogMemory::LastFolder() const
{
    return InProcessFolder().isEmpty() ? lastVisited_ : InProcessFolder();
}

QStringList DialogMemory::Folders() const
{
    QStringList folders;
    folders << InProcessFolder() << lastVisited_ << history_;
    for (const QUrl& url : sidebar_)
        folders << LocalFolder(url);
    folders << legacyFolders_;
    folders.removeAll(QString());
    folders.removeDuplicates();
    return folders;
}

void DialogMemory::LeaveOut(const QHash<QString, FolderLook>& looks, const QString& folder)
{
    if (!FoundAnswering(looks, InProcessFolder()))
        InProcessFolder().clear();
    QSettings settings(QSettings::UserScope, kQtSettings);
    // A folder whose share is gone goes for good; one that only did not answer is left out of this
    // dialog's making, and put back once it is made (PutBack).
    bool legacyGone = false;
    bool legacySilent = false;
    for (const QString& kept : std::as_const(legacyFolders_)) {
        legacyGone = legacyGone || Gone(looks, kept);
        legacySilent = legacySilent || !FoundAnswering(looks, kept);
    }
    if (legacyGone || legacySilent) {
        if (!legacyGone) {
            legacyAside_ = settings.value(kLegacyState);
            putAside_ = true;
        }
        settings.remove(kLegacyState);
        legacyFolders_.clear();
    }
    settings.beginGroup(kGroup);
    if (!FoundAnswering(looks, lastVisited_)) {
        if (!Gone(looks, lastVisited_)) {
            lastVisitedAside_ = settings.value(QStringLiteral("lastVisited"));
            putAside_ = true;
        }
        lastVisited_ = PathText::Clean(folder);
        settings.setValue(QStringLiteral("lastVisited"), QUrl::fromLocalFile(lastVisited_).toString());
    }
    // The history is not looked at as the dialog is made: what did not answer is left out of the
    // dialog (ApplyTo), and stays in the settings but for what is gone.
    const qsizetype historyBefore = history_.size();
    history_.removeIf([&looks](const QString& entry) { return Gone(looks, entry); });
    if (history_.size() != historyBefore)
        settings.setValue(QStringLiteral("history"), Urls(history_));
    for (const QString& entry : std::as_const(history_))
        if (!FoundAnswering(looks, entry))
            historyLeftOut_ << entry;
    history_.removeIf([&looks](const QString& entry) { return !FoundAnswering(looks, entry); });
    const qsizetype sidebarBefore = sidebar_.size();
    sidebar_.removeIf([&looks](const QUrl& url) { return Gone(looks, LocalFolder(url)); });
    if (sidebar_.size() != sidebarBefore)
        settings.setValue(QStringLiteral("shortcuts"), QUrl::toStringList(sidebar_));
    for (const QUrl& url : std::as_const(sidebar_))
        if (!FoundAnswering(looks, LocalFolder(url)))
            sidebarLeftOut_ << url;
    if (!sidebarLeftOut_.isEmpty()) {
        sidebarAside_ = settings.value(QStringLiteral("shortcuts"));
        putAside_ = true;
        sidebar_.removeIf([&looks](const QUrl& url) { return !FoundAnswering(looks, LocalFolder(url)); });
        settings.setValue(QStringLiteral("shortcuts"), QUrl::toStringList(sidebar_));
    }
    settings.endGroup();
    settings.sync();
}

void DialogMemory::PutBack()
{
    if (!std::exchange(putAside_, false))
        return;
    QSettings settings(QSettings::UserScope, kQtSettings);
    if (legacyAside_.isValid())
        settings.setValue(kLegacyState, legacyAside_);
    settings.beginGroup(kGroup);
    if (lastVisitedAside_.isValid())
        settings.setValue(QStringLiteral("lastVisited"), lastVisitedAside_);
    if (sidebarAside_.isValid())
        settings.setValue(QStringLiteral("shortcuts"), sidebarAside_);
    settings.endGroup();
    settings.sync();
}

void DialogMemory::ApplyTo(QFileDialog& dialog) const
{
    // A dialog with no memory of its own keeps the places Qt gives every dialog.
    if (hasSidebar_)
        dialog.setSidebarUrls(sidebar_);
    if (hasHistory_)
        dialog.setHistory(history_);
}

QString ForgetInProcess(QFileDialog& dialog, QStringList& history, QList<QUrl>& sidebar)
{
    const QString shown = dialog.directory().absolutePath();
    history = dialog.history();
    sidebar = dialog.sidebarUrls();
    // A folder of "" is no folder: Qt forgets the one it kept, and lists nothing to replace it.
    dialog.setDirectory(QString());
    InProcessFolder() = shown;
    return shown;
}

void DialogMemory::Remember(const QString& shown, const QStringList& history, const QList<QUrl>& sidebar,
                            bool accepted) const
{
    QSettings settings(QSettings::UserScope, kQtSettings);
    settings.beginGroup(kGroup);
    // What was left out of the dialog stands before what it showed, as older.
    QStringList folders = historyLeftOut_;
    for (const QString& entry : history)
        if (!entry.isEmpty())
            folders << entry;
    folders.removeDuplicates();
    settings.setValue(QStringLiteral("history"), Urls(folders));
    // Another program's last folder, left out of this dialog but not gone, is still that program's.
    if (!accepted && lastVisitedAside_.isValid())
        settings.setValue(QStringLiteral("lastVisited"), lastVisitedAside_);
    else
        settings.setValue(QStringLiteral("lastVisited"), QUrl::fromLocalFile(shown).toString());
    // Qt wrote the sidebar the dialog showed: the places left out of it go back as they stood when
    // the keeper changed nothing there, else after the keeper's.
    if (!sidebarLeftOut_.isEmpty()) {
        if (sidebar == sidebar_ && sidebarAside_.isValid()) {
            settings.setValue(QStringLiteral("shortcuts"), sidebarAside_);
        } else {
            QList<QUrl> places = sidebar;
            for (const QUrl& url : sidebarLeftOut_)
                if (!places.contains(url))
                    places << url;
            settings.setValue(QStringLiteral("shortcuts"), QUrl::toStringList(places));
        }
    }
    settings.endGroup();
    settings.sync();
}
