// The settings file as the program reads it: whatever the file holds, each setting reads as a text
// of at most 1024 characters (or empty), the server root never ends with "/", the identifier read
// names server files only when it keeps its rule and its cleaned form keeps the rule, and a value
// the program stores reads back as stored.

#include "FuzzSupport.h"

#include "shell/core/ServerNames.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

// Qt reads a value written as "@Variant(…)" itself, and a list there first reserves room for as many
// entries as the value claims: up to 137 GB. In the program that allocation fails, and Qt takes the
// value as damaged, or it is never filled; either way the setting reads empty. The run is made a
// machine where it fails, the same on every computer: an allocation over 1 GB fails and the reading
// goes on. (Under the sanitizer a 21 GB list that is never filled still writes 2.6 GB of its bookkeeping
// and takes over a minute: the fuzzer's memory limit stops it, or not, as the timing falls.)
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

namespace {

// The settings of this run live in a folder of their own, never the user's.
QString SettingsFile()
{
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(d->path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, d->path());
        QDir().mkpath(d->path() + QStringLiteral("/Pelvarion"));
        return d;
    }();
    return dir->path() + QStringLiteral("/Pelvarion/Pelvarion.conf");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    const QString stored = FromAnsi(in.Piece(200));
    const QByteArray file = in.Rest();
    {
        QFile f(SettingsFile());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file) != file.size())
            return 0;
        // A new time for every input, so that the settings are read from the file again.
        static qint64 tick = 1000000000000;
        f.setFileTime(QDateTime::fromMSecsSinceEpoch(++tick), QFileDevice::FileModificationTime);
    }
    for (const char* name : {"UserID", "AppPath", "InfoVer", "LeForumTirvane", "Templates", "ServerRoot"}) {
        const QString value = GetKeyDataValue(QString::fromLatin1(name));
        Require(value.size() <= 1024, "a setting reads as at most 1024 characters", value);
    }
    const QString id = GetKeyDataValue(QStringLiteral("UserID"));
    const QString keeper = ServerNames::Keeper(id);
    Require(keeper.isEmpty() ? !IsValidUserID(id) : keeper == id && IsValidUserID(id),
            "the identifier names server files as it is, when it keeps the rule", id);
    const QString cleaned = CleanUserID(id);
    Require(cleaned.isEmpty() || IsValidUserID(cleaned), "the cleaned identifier keeps the rule", cleaned);
    Require(ServerNames::History(id).isEmpty() == keeper.isEmpty() &&
                ServerNames::LogBook(id, 0).isEmpty() == keeper.isEmpty(),
            "nothing is published under an identifier breaking the rule", id);
    Require(!ServerRoot().endsWith(u'/') && !ServerRoot().isEmpty(), "the server root never ends with /",
            ServerRoot());
    Require(!ForumHome().isEmpty() && !ContactAddress().isEmpty(),
            "the forum and the contact are never empty");

    if (SetKeyDataValue(QStringLiteral("UserID"), stored)) {
        QString expected = FromAnsi(ToAnsi(stored));
        if (expected.endsWith(QChar(0)))
            expected.chop(1);
        Require(GetKeyDataValue(QStringLiteral("UserID")) == expected, "a stored value reads back",
                [&] { return GetKeyDataValue(QStringLiteral("UserID")) + QStringLiteral(" / ") + expected; });
    }
    return 0;
}
