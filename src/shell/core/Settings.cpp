#include "shell/core/Settings.h"

#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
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

// Whether the settings' files, the program's and the organisation's in every folder of settings,
// are each a file or missing. The settings open them with a plain open, which a pipe or a device
// under one of those names would hold for ever: the settings are then neither read nor written. A
// link to a file (a dot-file manager keeps the settings so) is what the keeper meant. Only called
// once none of them lies on a share: a look through a link there could itself hold.
bool SettingsFilesUsable()
{
#ifdef Q_OS_UNIX
    for (const QString& file : SettingsFiles()) {
        struct stat info {};
        if (::stat(PathText::Encode(file).constData(), &info) == 0 && !S_ISREG(info.st_mode) &&
            !S_ISDIR(info.st_mode))
            return false;
    }
#endif
    return true;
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
// share did not answer. Called with the mutex held.
QString AwayCopy(AwaySettings& away)
{
    const QString file = AppSettingsFile();
    if (away.file != file) {
        away.folder.reset();
        away.read = false;
        away.lastTry.invalidate();
        away.file = file;
    }
    if (away.read)
        return away.folder->filePath(QStringLiteral("Pelvarion.conf"));
    if (away.lastTry.isValid() && !away.lastTry.hasExpired(kAwayRetryMs))
        return {};
    away.lastTry.start();
    QByteArray bytes;
    const FileOutcome outcome = Files::Read(file, bytes);
    if (!outcome.Done() && outcome.result != FileResult::Missing) {
        LogEntry(QStringLiteral("Réglages"), QString(),
                 PathText::Native(file) +
                     QStringLiteral(" n'a pas pu être lu (il se trouve sur un partage qui ne répond pas ou "
                                    "refuse la lecture) : les réglages ne sont ni lus ni écrits pour le "
                                    "moment."));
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
    return copy;
}

// The settings to read or write, on the file where it stands, or on the copy of one kept on a share.
// Null when they cannot be had (see SettingsFilesUsable and AwaySettings).
std::unique_ptr<QSettings> OpenSettings(QString* awayCopy = nullptr)
{
    if (AnySettingsFileAway()) {
        AwaySettings& away = Away();
        const std::lock_guard lock(away.mutex);
        const QString copy = AwayCopy(away);
        if (copy.isEmpty())
            return {};
        if (awayCopy)
            *awayCopy = copy;
        return std::make_unique<QSettings>(copy, QSettings::IniFormat);
    }
    if (!SettingsFilesUsable())
        return {};
    return std::make_unique<QSettings>(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
}

} // namespace

QString GetKeyDataValue(const QString& name)
{
    const std::unique_ptr<QSettings> settings = OpenSettings();
    if (!settings || settings->status() != QSettings::NoError)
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
    const std::unique_ptr<QSettings> settings = OpenSettings(&awayCopy);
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
