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
#include "shell/launcher/LocalServer.h"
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
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PELVARION_BUILD_VERSION
#define PELVARION_BUILD_VERSION "240502"
#endif

namespace {

const QString kTitle = QStringLiteral("Pelvarion");
// Where we suggest installing the program instead.
const QString kSuggestedFolder = QStringLiteral("/opt/pelvarion");
const QString kPartialSuffix = QStringLiteral(".partial");

// The lock is the kernel's own lock on a file of the data folder: every copy of the program that
// works on that folder sees it, whatever its runtime folder, session or computer (the kernel carries
// it to a network share's server), and it goes with the process however the process ends, so a file
// left by a crashed run is simply taken over. Taking it writes nothing that has to reach the disk
// before the first window.
struct InstanceLockFile {
    int fd = -1;
    QString path;
};
InstanceLockFile& InstanceLock()
{
    static InstanceLockFile lock;
    return lock;
}

const QString kLockName = QStringLiteral("Pelvarion.lock");

// Who holds the lock, for whoever looks (the process, the program, the computer).
QByteArray HolderNote()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
}

// Where the file system keeps no locks, the holder's note is all there is to go by: a program of
// ours still running on this computer holds it; a note from another computer cannot be checked and
// does not keep the keeper out of the data folder.
bool NoteNamesAnotherRunningCopy(int fd)
{
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return false;
    const QList<QByteArray> note = QByteArray(buffer, n).split('\n');
    if (note.size() < 3 || note[2] != QSysInfo::machineHostName().toUtf8())
        return false;
    bool ok = false;
    const qint64 pid = note[0].toLongLong(&ok);
    if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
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

bool AcquireInstanceLock(const QString& dataPath)
{
    const QString path = dataPath + u'/' + kLockName;
    InstanceLockFile& lock = InstanceLock();
    if (lock.fd >= 0 && lock.path == path)
        return true;
    ReleaseInstanceLock();
    const QByteArray native = QFile::encodeName(path);
    // A copy ending at this moment removes its file while it still holds it: the lock taken must be
    // on the file that the name leads to, or two copies would each hold a file of their own.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A data folder nothing can be written into: no second copy could change it either.
            return true;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK || NoteNamesAnotherRunningCopy(fd)) {
                ::close(fd);
                return false;
            }
            // No locks on this file system (ENOLCK, EOPNOTSUPP …): the note stands in for the lock.
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) != 0 || ::stat(native.constData(), &named) != 0 ||
            opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        const QByteArray holder = HolderNote();
        if (::ftruncate(fd, 0) == 0) {
            const ssize_t written = ::pwrite(fd, holder.constData(), size_t(holder.size()), 0);
            Q_UNUSED(written);
        }
        lock = {fd, path};
        return true;
    }
    return false;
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
    QDir(dataPath + kPartialSuffix).removeRecursively(); // what an interrupted earlier first run left
    // A copy of its own: two first starts at once must not fill or clear each other's.
    const QString partial =
        dataPath + kPartialSuffix + u'-' + QString::number(QCoreApplication::applicationPid());
    QDir(partial).removeRecursively();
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
        // Another first start made the folder meanwhile: it is whole, and it is that copy's.
        return FolderExists(dataPath);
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
    const auto refuseSecondCopy = [&caption] {
        MsgBoxPlain(
            QStringLiteral("Le logiciel est déjà en cours d'exécution.\nCette instance va se terminer."), 16,
            caption);
        return false;
    };
    // The data folder is what two copies must not share; when it does not exist yet, it is locked as
    // soon as the first run has made it.
    if (FolderExists(DataFolderPath()) && !AcquireInstanceLock(DataFolderPath()))
        return refuseSecondCopy();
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
            // A failed copy never reaches the data folder's name (it is made beside it), so a data
            // folder standing there now is another first start's, whole: it is left to that copy.
            return false;
        }
    }
    if (!AcquireInstanceLock(G_DataPath))
        return refuseSecondCopy();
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
            // holds the first window. An installed program started alone starts its own stand-in
            // server; then every request of the start-up leaves at once.
            MainWindow().ShowLauncher();
            StartInstalledServer();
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
