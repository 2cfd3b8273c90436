#include "shell/dialogs/DialogMemory.h"

#include "shell/core/LinkedWork.h"
#include "shell/dialogs/BusyPointer.h"

#include <QDataStream>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <thread>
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
    return url.isLocalFile() && !url.toLocalFile().isEmpty() ? QDir::cleanPath(url.toLocalFile()) : QString();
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
        folder = QDir::cleanPath(folder);
    return folders;
}

bool Answers(const QHash<QString, bool>& answers, const QString& folder)
{
    return folder.isEmpty() || answers.value(folder, false);
}

} // namespace

QHash<QString, bool> FoldersAnswering(const QStringList& folders)
{
    BusyPointer busy(Qt::BusyCursor);
    QStringList distinct = folders;
    distinct.removeDuplicates();
    // One thread per folder: each look waits for its own answer within the bound, so that the whole
    // waits no longer than the slowest one.
    std::vector<char> answered(size_t(distinct.size()), 0);
    std::vector<std::thread> looks;
    looks.reserve(answered.size());
    for (qsizetype i = 0; i < distinct.size(); ++i)
        looks.emplace_back(
            [&answered, i, folder = distinct.at(i)] { answered[size_t(i)] = FolderAnswers(folder); });
    for (std::thread& look : looks)
        look.join();
    QHash<QString, bool> answers;
    for (qsizetype i = 0; i < distinct.size(); ++i)
        answers.insert(distinct.at(i), answered[size_t(i)] != 0);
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

void DialogMemory::KeepOnlyAnswering(const QHash<QString, bool>& answers, const QString& folder)
{
    if (!Answers(answers, InProcessFolder()))
        InProcessFolder().clear();
    QSettings settings(QSettings::UserScope, kQtSettings);
    bool legacyGoes = false;
    for (const QString& kept : std::as_const(legacyFolders_))
        legacyGoes = legacyGoes || !Answers(answers, kept);
    if (legacyGoes) {
        settings.remove(kLegacyState);
        legacyFolders_.clear();
    }
    settings.beginGroup(kGroup);
    if (!Answers(answers, lastVisited_)) {
        lastVisited_ = QDir::cleanPath(folder);
        settings.setValue(QStringLiteral("lastVisited"), QUrl::fromLocalFile(lastVisited_).toString());
    }
    const qsizetype historyBefore = history_.size();
    history_.removeIf([&answers](const QString& entry) { return !Answers(answers, entry); });
    if (history_.size() != historyBefore) {
        QStringList urls;
        for (const QString& entry : std::as_const(history_))
            urls << QUrl::fromLocalFile(entry).toString();
        settings.setValue(QStringLiteral("history"), urls);
    }
    const qsizetype sidebarBefore = sidebar_.size();
    sidebar_.removeIf([&answers](const QUrl& url) { return !Answers(answers, LocalFolder(url)); });
    if (sidebar_.size() != sidebarBefore)
        settings.setValue(QStringLiteral("shortcuts"), QUrl::toStringList(sidebar_));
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

QString ForgetInProcess(QFileDialog& dialog, QStringList& history)
{
    const QString shown = dialog.directory().absolutePath();
    history = dialog.history();
    // A folder of "" is no folder: Qt forgets the one it kept, and lists nothing to replace it.
    dialog.setDirectory(QString());
    InProcessFolder() = shown;
    return shown;
}

void RememberInSettings(const QString& shown, const QStringList& history)
{
    QSettings settings(QSettings::UserScope, kQtSettings);
    settings.beginGroup(kGroup);
    QStringList urls;
    for (const QString& entry : history)
        if (!entry.isEmpty())
            urls << QUrl::fromLocalFile(entry).toString();
    settings.setValue(QStringLiteral("history"), urls);
    settings.setValue(QStringLiteral("lastVisited"), QUrl::fromLocalFile(shown).toString());
    settings.endGroup();
    settings.sync();
}
