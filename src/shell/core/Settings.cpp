#include "shell/core/Settings.h"

#include "shell/core/TextCodec.h"
#include "shell/files/PathText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// The values were read into a 1024-byte buffer; a longer one never came back and callers rely on
// an over-long value reading as missing rather than cut.
constexpr qsizetype kBufferSize = 1024;

// Whether the settings' files, the program's and the organisation's in every folder of settings,
// are each a file or missing. The settings open them with a plain open, which a pipe or a device
// under one of those names would hold for ever: the settings are then neither read nor written. A
// link to a file (a dot-file manager keeps the settings so) is what the keeper meant.
bool SettingsFilesUsable()
{
#ifdef Q_OS_UNIX
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        for (const QString& name :
             {QStringLiteral("/Pelvarion/Pelvarion.conf"), QStringLiteral("/Pelvarion.conf")}) {
            struct stat info {};
            if (::stat(PathText::Encode(folder + name).constData(), &info) == 0 && !S_ISREG(info.st_mode) &&
                !S_ISDIR(info.st_mode))
                return false;
        }
#endif
    return true;
}

} // namespace

QString GetKeyDataValue(const QString& name)
{
    if (!SettingsFilesUsable())
        return {};
    QSettings settings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
    if (settings.status() != QSettings::NoError)
        return {};
    const QVariant value = settings.value(name);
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
    if (!SettingsFilesUsable())
        return false;
    QSettings settings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
    // Stored as the settings always were: in the Windows code page, so that what reads back is
    // what another run will read.
    settings.setValue(name, FromAnsi(ToAnsi(value)));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

namespace {

QString Setting(const QString& name)
{
    if (!SettingsFilesUsable())
        return {};
    QSettings settings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
    return settings.value(name).toString();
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
