#include "shell/launcher/Connexion.h"

#include "shell/core/AtomicWrite.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/RunError.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/errors/ErrorReport.h"
#include "shell/launcher/Main.h"
#include "shell/launcher/ServerStartup.h"
#include "shell/tool/Files.h"
#include "shell/tool/ToolForm.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#ifndef PELVARION_BUILD_VERSION
#define PELVARION_BUILD_VERSION "240502"
#endif

namespace {

const QString kTitle = QStringLiteral("Pelvarion");
// Where we suggest installing the program instead.
const QString kSuggestedFolder = QStringLiteral("/opt/pelvarion");
const QString kPartialSuffix = QStringLiteral(".partial");

// The lock is the kernel's own lock on an open file: it goes with the process however the process
// ends, so a crashed run never leaves a lock behind to be judged stale, and taking it writes nothing
// that has to reach the disk before the first window.
struct InstanceLockFile {
    int fd = -1;
    QString path;
};
InstanceLockFile& InstanceLock()
{
    static InstanceLockFile lock;
    return lock;
}

QString LockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/Pelvarion.lock");
}

// Restores the pointer however the copy ends.
struct BusyPointer {
    BusyPointer() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

bool CopyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + u'/' + source.relativeFilePath(path);
        if (info.isDir()) {
            if (!QDir().mkpath(target))
                return false;
            continue;
        }
        QFile::remove(target);
        if (!QFile::copy(path, target))
            return false;
        // The data folder is the user's own: an installed read-only file must stay writable there.
        QFile::setPermissions(target,
                              QFile::permissions(target) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

} // namespace

QString ConnexionCaption()
{
    return kTitle + u' ' + QStringLiteral(PELVARION_BUILD_VERSION);
}

QString DataFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Pelvarion");
}

bool AcquireInstanceLock()
{
    const QString path = LockPath();
    InstanceLockFile& lock = InstanceLock();
    if (lock.fd >= 0 && lock.path == path)
        return true;
    ReleaseInstanceLock();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Who holds it, for whoever looks (the process, the program, the computer); the lock holds
    // without this note too.
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                              QCoreApplication::applicationName().toUtf8() + '\n' +
                              QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::write(fd, holder.constData(), size_t(holder.size()));
        Q_UNUSED(written);
    }
    lock = {fd, path};
    return true;
}

void ReleaseInstanceLock()
{
    InstanceLockFile& lock = InstanceLock();
    if (lock.fd < 0)
        return;
    // Removed while still held, so that no other start takes the file on its way out.
    ::unlink(QFile::encodeName(lock.path).constData());
    ::close(lock.fd);
    lock = {};
}

bool IsDriveRoot(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    return QDir(QDir(folder).absolutePath()).isRoot() || QDir::cleanPath(folder) == QStringLiteral("/");
}

bool IsExcludedTopLevelFile(const QString& name)
{
    return name.endsWith(QStringLiteral(".exe")) || name == QStringLiteral("SETUP.LST") ||
           name == QStringLiteral("Pelvarion.CAB");
}

bool CopyProgramFolder(const QString& programFolder, const QString& dataPath)
{
    if (!FolderExists(programFolder))
        return false;
    const QString partial = dataPath + kPartialSuffix;
    QDir(partial).removeRecursively(); // what an interrupted earlier first run left
    if (!CopyTree(programFolder, partial)) {
        QDir(partial).removeRecursively();
        return false;
    }
    const QStringList top = QDir(partial).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : top)
        if (IsExcludedTopLevelFile(name))
            DeleteFile(partial + u'/' + name);
    if (!QDir().rename(partial, dataPath)) {
        QDir(partial).removeRecursively();
        return false;
    }
    return true;
}

void WriteStartLog()
{
    G_ParFile = LogFilePath();
    // Written as it always was: its own line, no print-zone filler after the title.
    AppendAnsi(G_ParFile,
               QStringLiteral("\r\n==========") + LogStamp(ShellNow()) + QStringLiteral("Start Log\r\n"));
}

Connexion::Connexion(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Connexion"));
    setWindowTitle(ConnexionCaption());
}

bool Connexion::PrepareLocal()
{
    const QString caption = windowTitle();
    if (!AcquireInstanceLock()) {
        MsgBoxPlain(
            QStringLiteral("Le logiciel est déjà en cours d'exécution.\nCette instance va se terminer."), 16,
            caption);
        return false;
    }
    G_Version = caption.mid(kTitle.size() + 1, 6);
    G_Key = KCatalogueKey;
    std::srand(unsigned(QDateTime::currentMSecsSinceEpoch()));
    G_UserID = GetKeyDataValue(QStringLiteral("UserID"));

    const QString programFolder = ProgramFolder();
    if (IsDriveRoot(programFolder)) {
        MsgBoxPlain(
            QStringLiteral("Le logiciel se trouve dans dans ") + programFolder +
                QStringLiteral("\nVous ne pouvez pas installer l'application à la racine d'un disque, le "
                               "répertoire le mieux approprié est \n") +
                kSuggestedFolder +
                QStringLiteral("\nLe logiciel va s'arrêter pour vous permettre de le déplacer."),
            16, caption);
        return false;
    }

    G_DataPath = DataFolderPath();
    if (!FolderExists(G_DataPath)) {
        bool copied = false;
        {
            BusyPointer busy;
            copied = CopyProgramFolder(programFolder, G_DataPath);
        }
        if (!copied) {
            MsgBoxLogged(
                QStringLiteral("Le logiciel est installé dans le répertoire ") + programFolder +
                    QStringLiteral(" auquel vous n'avez pas accès; le répertoire le mieux approprié est \n") +
                    kSuggestedFolder +
                    QStringLiteral("\nLe logiciel va s'arrêter pour vous permettre de le déplacer."),
                16, caption);
            if (FolderExists(G_DataPath))
                QDir(G_DataPath).removeRecursively();
            return false;
        }
    }
    if (!FolderExists(G_DataPath + QStringLiteral("/Stats")))
        QDir().mkpath(G_DataPath + QStringLiteral("/Stats"));
    G_TraceIndex = -1;
    WriteStartLog();
    // Copies left by saves that a crash or a power cut interrupted: the saved files are whole.
    RemoveWriteLeftoversUnder(G_DataPath, 2);
    return true;
}

bool Connexion::Form_Load()
{
    bool goOn = false;
    try {
        if (PrepareLocal()) {
            // The launcher shows first, before any request is even sent: a slow or absent server never
            // holds the first window. Then every request of the start-up leaves at once.
            MainWindow().ShowLauncher();
            BeginStartupTransfers();
            // The server steps put up the please-wait message and take it down before any question
            // about a newer version, which ends the program.
            const bool current = ServerStartupSteps();
            if (!current)
                MainWindow().hide();
            // The launcher's Load ends the start-up form's part; a refused disclaimer ends the program.
            goOn = current && MainWindow().Form_Load();
        }
    } catch (const RunError& e) {
        UnloadWait();
        MainWindow().hide();
        ReportError(this, QStringLiteral("Form_Load dans Connexion"), e.number, e.description, e.line);
        goOn = false;
    }
    close();
    return goOn;
}
