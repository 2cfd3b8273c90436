#include "shell/core/Settings.h"

#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/files/Door.h"
#include "shell/files/FileSentences.h"
#include "shell/files/PathText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// The values were read into a 1024-byte buffer; a longer one never came back and callers rely on
// an over-long value reading as missing rather than cut.
constexpr qsizetype kBufferSize = 1024;

// How long a settings file on a share that did not answer is left alone before it is asked again:
// each asking costs the keeper the door's whole bound.
constexpr qint64 kAwayRetryMs = 60000;

QString AppSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Pelvarion/Pelvarion.conf");
}

QStringList SettingsFiles()
{
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        for (const QString& name :
             {QStringLiteral("/Pelvarion/Pelvarion.conf"), QStringLiteral("/Pelvarion.conf")})
            files << folder + name;
    return files;
}

// The first of the settings' files, the program's and the organisation's in every folder of settings,
// that is neither a file (nor, but the program's own, a folder) nor missing; empty when there is none.
// The settings open them with a plain open, which a pipe or a device under one of those names would
// hold for ever: the settings are then neither read nor written. A link to a file (a dot-file manager
// keeps the settings so) is what the keeper meant. Only called once none of them lies on a share: a
// look through a link there could itself hold.
QString OddSettingsFile()
{
#ifdef Q_OS_UNIX
    // A folder in the place of the program's own file is no file of settings either: the keeper's
    // settings are not there to be read.
    const QString own = AppSettingsFile();
    for (const QString& file : SettingsFiles()) {
        struct stat info {};
        if (::stat(PathText::Encode(file).constData(), &info) == 0 && !S_ISREG(info.st_mode) &&
            (!S_ISDIR(info.st_mode) || file == own))
            return file;
    }
#endif
    return {};
}

SettingsTrouble TroubleOf(const FileOutcome& outcome)
{
    switch (outcome.result) {
    case FileResult::Done:
    case FileResult::Missing: return SettingsTrouble::None;
    case FileResult::Away: return SettingsTrouble::Away;
    case FileResult::Gone: return SettingsTrouble::Gone;
    case FileResult::Refused: return SettingsTrouble::Refused;
    case FileResult::HelperDied: return SettingsTrouble::HelperDied;
    case FileResult::Failed: break;
    }
    return outcome.error == EISDIR ? SettingsTrouble::NotAFile : SettingsTrouble::Failed;
}

// The file's bytes read whole, or why they could not be: the settings' reader takes zeros (what a
// power cut leaves of a file being written) for lines, and would write its few values in place of
// the keeper's.
SettingsUnread ReadSettingsBytes(const QString& file, QByteArray& bytes)
{
    const FileOutcome outcome = Files::Read(file, bytes);
    if (outcome.result == FileResult::Missing) {
        bytes.clear();
        return {};
    }
    if (!outcome.Done())
        return {TroubleOf(outcome), file, outcome.error};
    if (bytes.contains('\0'))
        return {SettingsTrouble::Damaged, file, 0};
    return {};
}

// Whether the settings' reader takes every line of `bytes`. Asked of the reader itself, on a copy of
// its own: the reader keeps what it parsed of a file and tells a line it could not take only the
// first time it reads it. The answer for the last bytes asked is kept, so the copy is made once per
// content, not at every reading.
bool EveryLineRead(const QByteArray& bytes)
{
    static std::mutex mutex;
    static QByteArray asked;
    static bool answer = true;
    const std::lock_guard lock(mutex);
    if (bytes.isEmpty())
        return true;
    if (bytes == asked)
        return answer;
    answer = true;
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("Pelvarion.conf"));
    if (folder.isValid() && Files::Write(copy, bytes).Done()) {
        QSettings reader(copy, QSettings::IniFormat);
        reader.allKeys();
        answer = reader.status() != QSettings::FormatError;
    }
    asked = bytes;
    return answer;
}

// How the settings stood at their last reading.
struct LastReading {
    std::mutex mutex;
    SettingsUnread unread;
};

LastReading& Last()
{
    static LastReading last;
    return last;
}

void NoteReading(const SettingsUnread& unread)
{
    LastReading& last = Last();
    const std::lock_guard lock(last.mutex);
    last.unread = unread;
}

// The settings kept on a share (the file, or its folder, linked onto a NAS by a dot-file manager or
// a sync tool): the settings' own reader would open them on the calling thread, the window's, and
// wait there as long as the share holds. They are read once through the files' door, within its
// bound, into a copy on this computer that the settings' reader reads; each value set is written back
// through the door. A share that does not answer leaves the settings unread and unwritten (a write
// would put the program's few values in place of all the keeper's), and is asked again a minute later.
struct AwaySettings {
    std::mutex mutex;
    QString file; // the settings file on the share, as the program names it
    std::unique_ptr<QTemporaryDir> folder;
    bool read = false;
    QElapsedTimer lastTry;
    SettingsUnread unread; // why the last asking failed
    bool everyLineRead = true;
};

AwaySettings& Away()
{
    static AwaySettings away;
    return away;
}

bool AnySettingsFileAway()
{
    const QStringList files = SettingsFiles();
    return std::any_of(files.begin(), files.end(), [](const QString& file) { return Files::LiesAway(file); });
}

// The copy of the settings on the share, read through the door when it is not yet: empty when the
// share did not answer, or the file there could not be read (`unread` says why). Called with the
// mutex held.
QString AwayCopy(AwaySettings& away, SettingsUnread& unread)
{
    const QString file = AppSettingsFile();
    if (away.file != file) {
        away.folder.reset();
        away.read = false;
        away.lastTry.invalidate();
        away.unread = {};
        away.file = file;
    }
    if (away.read)
        return away.folder->filePath(QStringLiteral("Pelvarion.conf"));
    if (away.lastTry.isValid() && !away.lastTry.hasExpired(kAwayRetryMs)) {
        unread = away.unread;
        return {};
    }
    away.lastTry.start();
    QByteArray bytes;
    away.unread = ReadSettingsBytes(file, bytes);
    if (away.unread.trouble != SettingsTrouble::None) {
        LogEntry(QStringLiteral("Réglages"), QString(),
                 PathText::Native(file) + QStringLiteral(" n'a pas pu être lu (") +
                     SettingsTroubleCause(away.unread) +
                     QStringLiteral(") : les réglages ne sont ni lus ni écrits pour le moment."));
        unread = away.unread;
        return {};
    }
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        return {};
    const QString copy = folder->filePath(QStringLiteral("Pelvarion.conf"));
    if (!Files::Write(copy, bytes).Done())
        return {};
    away.folder = std::move(folder);
    away.read = true;
    away.everyLineRead = EveryLineRead(bytes);
    return copy;
}

// The settings to read or write, on the file where it stands, or on the copy of one kept on a share.
// Null when they cannot be had (see OddSettingsFile and AwaySettings), and, for a write, when the
// file could not be read whole: a write would put the program's few values in place of all the
// keeper's, the identifier among them. How the reading went is noted for SettingsReadTrouble.
std::unique_ptr<QSettings> OpenSettingsNoting(bool forWriting, QString* awayCopy, SettingsUnread& unread)
{
    bool everyLineRead = true;
    std::unique_ptr<QSettings> settings;
    if (AnySettingsFileAway()) {
        AwaySettings& away = Away();
        const std::lock_guard lock(away.mutex);
        const QString copy = AwayCopy(away, unread);
        if (copy.isEmpty())
            return {};
        if (awayCopy)
            *awayCopy = copy;
        everyLineRead = away.everyLineRead;
        settings = std::make_unique<QSettings>(copy, QSettings::IniFormat);
    } else {
        if (const QString odd = OddSettingsFile(); !odd.isEmpty()) {
            unread = {SettingsTrouble::NotAFile, odd, 0};
            return {};
        }
        // Read through the door first: only a file that reads whole is handed to the settings' reader,
        // which tells a refusal no differently from a missing file.
        QByteArray bytes;
        unread = ReadSettingsBytes(AppSettingsFile(), bytes);
        if (unread.trouble != SettingsTrouble::None)
            return {};
        everyLineRead = EveryLineRead(bytes);
        settings = std::make_unique<QSettings>(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
    }
    // A file with lines the reader cannot take still gives what it could read; written, it would lose
    // those lines.
    if (!everyLineRead)
        unread = {SettingsTrouble::Damaged, AppSettingsFile(), 0};
    else if (settings->status() == QSettings::AccessError)
        unread = {SettingsTrouble::Refused, AppSettingsFile(), EACCES};
    if (forWriting && unread.trouble != SettingsTrouble::None)
        return {};
    return settings;
}

std::unique_ptr<QSettings> OpenSettings(bool forWriting = false, QString* awayCopy = nullptr)
{
    SettingsUnread unread;
    std::unique_ptr<QSettings> settings = OpenSettingsNoting(forWriting, awayCopy, unread);
    NoteReading(unread);
    return settings;
}

} // namespace

QString GetKeyDataValue(const QString& name)
{
    // A file with a line its reader cannot take still gives the values it could read: the keeper's
    // identifier among them is worth more than nothing.
    const std::unique_ptr<QSettings> settings = OpenSettings();
    if (!settings || settings->status() == QSettings::AccessError)
        return {};
    const QVariant value = settings->value(name);
    if (value.typeId() != QMetaType::QString)
        return {};
    QString text = value.toString();
    if (text.size() > kBufferSize)
        return {};
    if (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

bool SetKeyDataValue(const QString& name, const QString& value)
{
    QString awayCopy;
    const std::unique_ptr<QSettings> settings = OpenSettings(true, &awayCopy);
    if (!settings)
        return false;
    // Stored as the settings always were: in the Windows code page, so that what reads back is
    // what another run will read.
    settings->setValue(name, FromAnsi(ToAnsi(value)));
    settings->sync();
    if (settings->status() != QSettings::NoError)
        return false;
    if (awayCopy.isEmpty())
        return true;
    QByteArray bytes;
    if (!ReadOwnRegularFile(awayCopy, bytes))
        return false;
    const std::lock_guard lock(Away().mutex);
    return Files::Write(AppSettingsFile(), bytes).Done();
}

SettingsUnread SettingsReadTrouble()
{
    LastReading& last = Last();
    const std::lock_guard lock(last.mutex);
    return last.unread;
}

QString SettingsTroubleCause(const SettingsUnread& unread)
{
    switch (unread.trouble) {
    case SettingsTrouble::None: return {};
    case SettingsTrouble::Away: return QStringLiteral("il se trouve sur un partage qui ne répond pas");
    case SettingsTrouble::Gone:
        return QStringLiteral("il se trouve sur un partage qui n'est plus accessible");
    case SettingsTrouble::Refused: return QStringLiteral("le système en refuse la lecture");
    case SettingsTrouble::NotAFile: return QStringLiteral("ce n'est pas un fichier ordinaire");
    case SettingsTrouble::Damaged:
        return QStringLiteral("il est endommagé (il contient autre chose que des réglages)");
    case SettingsTrouble::HelperDied:
    case SettingsTrouble::Failed: break;
    }
    return ReadFailureCause(unread.trouble == SettingsTrouble::HelperDied ? ECHILD : unread.error);
}

void AskSettingsAgainNow()
{
    AwaySettings& away = Away();
    const std::lock_guard lock(away.mutex);
    away.lastTry.invalidate();
}

namespace {

QString Setting(const QString& name)
{
    const std::unique_ptr<QSettings> settings = OpenSettings();
    return settings ? settings->value(name).toString() : QString();
}

} // namespace

QString ServerRoot()
{
    QString root = Setting(QStringLiteral("ServerRoot"));
    if (root.isEmpty())
        root = qEnvironmentVariable("PELVARION_SERVER_ROOT");
    if (root.isEmpty())
        root = DefaultServerRoot();
    while (root.endsWith(u'/'))
        root.chop(1);
    return root;
}

QString DefaultServerRoot()
{
    return QStringLiteral("http://127.0.0.1:8417");
}

QString ForumHome()
{
    const QString forum = Setting(QStringLiteral("ForumHome"));
    return forum.isEmpty() ? ServerRoot() + QStringLiteral("/forum/") : forum;
}

QString ForumBanner()
{
    QString site = ForumHome();
    while (site.endsWith(u'/'))
        site.chop(1);
    return site + QStringLiteral("/images/Banniere700.jpg");
}

QString ContactAddress()
{
    const QString address = Setting(QStringLiteral("ContactAddress"));
    return address.isEmpty() ? QStringLiteral("contact@pelvarion.invalid") : address;
}

QString ProgramFolder()
{
    const QString dir = qEnvironmentVariable("PELVARION_PROGRAM_DIR");
    if (!dir.isEmpty())
        return dir;
    // An installed program keeps its folder under its prefix, found from the executable's own place
    // so that any prefix works; the build tree has none there and uses the source tree's.
    if (QCoreApplication::instance()) {
        const QString installed = PathText::Clean(QCoreApplication::applicationDirPath() + u'/' +
                                                  QStringLiteral(PELVARION_PROGRAM_DIR_FROM_BIN));
        if (QFileInfo(installed).isDir())
            return installed;
    }
    return QStringLiteral(PELVARION_PROGRAM_DIR);
}

namespace {

QString& LauncherCaptionText()
{
    static QString caption = QStringLiteral("Pelvarion");
    return caption;
}

} // namespace

QString LauncherCaption()
{
    return LauncherCaptionText();
}

void SetLauncherCaption(const QString& caption)
{
    LauncherCaptionText() = caption;
}
