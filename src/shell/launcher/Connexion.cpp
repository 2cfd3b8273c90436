#include "shell/launcher/Connexion.h"

#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/RunError.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/BusyPointer.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/errors/ErrorReport.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/Door.h"
#include "shell/files/HelperCalls.h"
#include "shell/files/LinkedWork.h"
#include "shell/files/PathText.h"
#include "shell/files/StandIn.h"
#include "shell/launcher/LocalServer.h"
#include "shell/launcher/Main.h"
#include "shell/launcher/ServerStartup.h"
#include "shell/launcher/UserIdentifier.h"
#include "shell/net/Transfers.h"
#include "shell/tool/Files.h"
#include "shell/tool/OwnFilesAside.h"
#include "shell/tool/ToolForm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <cstdlib>

#ifndef PELVARION_BUILD_VERSION
#define PELVARION_BUILD_VERSION "240502"
#endif

namespace {

const QString kTitle = QStringLiteral("Pelvarion");
// Where we suggest installing the program instead.
const QString kSuggestedFolder = QStringLiteral("/opt/pelvarion");
const QString kPartialSuffix = QStringLiteral(".partial");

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

bool IsDriveRoot(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    return PathText::Clean(PathText::Absolute(folder)) == QStringLiteral("/") ||
           PathText::Clean(folder) == QStringLiteral("/");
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

void RemoveAbandonedFirstRunCopies(const QString& dataPath)
{
    const QFileInfo data(dataPath);
    const QString prefix = data.fileName() + kPartialSuffix + u'-';
    const QDir parent = data.absoluteDir();
    QStringList removed;
    for (const QString& name :
         parent.entryList({prefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        bool ok = false;
        const qint64 pid = name.mid(prefix.size()).toLongLong(&ok);
        // A first start still copying keeps its folder; one that was killed will never finish it.
        if (!ok || RunsThisProgram(pid))
            continue;
        if (QDir(parent.filePath(name)).removeRecursively())
            removed << parent.filePath(name);
    }
    if (!removed.isEmpty())
        LogEntry(QStringLiteral("Démarrage"), QString(),
                 QStringLiteral("Copie(s) du dossier du programme laissée(s) par une première installation "
                                "interrompue supprimée(s) : ") +
                     removed.join(QStringLiteral(", ")));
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
    const auto takeLock = [&caption](const QString& dataPath) {
        QString refusal =
            QStringLiteral("Le logiciel est déjà en cours d'exécution.\nCette instance va se terminer.");
        switch (TakeInstanceLock(dataPath)) {
        case InstanceLockState::Held:
        case InstanceLockState::FolderReadOnly: return true;
        case InstanceLockState::HeldElsewhere: break;
        case InstanceLockState::NotedElsewhere:
            // Only a note says so, and a note can outlive its copy on such a file system.
            refusal += QStringLiteral("\n\nSi vous êtes sûr qu'aucune autre copie du logiciel ne fonctionne, "
                                      "supprimez le fichier ") +
                       InstanceLockPath(dataPath) + QStringLiteral(" puis relancez le logiciel.");
            break;
        case InstanceLockState::Unusable:
            refusal = QStringLiteral("Le fichier ") + InstanceLockPath(dataPath) +
                      QStringLiteral(" ne peut pas être ouvert : le logiciel ne peut pas s'assurer qu'il est "
                                     "seul à utiliser le dossier des données.\nSi aucune autre copie du "
                                     "logiciel ne fonctionne (sous un autre compte ou sur un autre "
                                     "ordinateur), supprimez ce fichier, puis relancez le logiciel.");
            break;
        }
        MsgBoxPlain(refusal, 16, caption);
        return false;
    };
    // The data folder is what two copies must not share; when it does not exist yet, it is locked as
    // soon as the first run has made it.
    if (FolderExists(DataFolderPath()) && !takeLock(DataFolderPath()))
        return false;
    G_Version = caption.mid(kTitle.size() + 1, 6);
    G_Key = KCatalogueKey;
    std::srand(unsigned(QDateTime::currentMSecsSinceEpoch()));
    // The data folder's place first: it names the local disk, which the settings' reading needs to
    // know a settings file kept on a share from one on this computer.
    G_DataPath = DataFolderPath();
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
            BusyPointer busy(Qt::BusyCursor);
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
    if (!takeLock(G_DataPath))
        return false;
    const bool writable = FolderTakesFiles(G_DataPath);
    SetDataFolderWritable(writable);
    // A link standing there is the keeper's, and is not looked through.
    if (const QString stats = G_DataPath + QStringLiteral("/Stats");
        !Files::StandsAsLink(stats) && !FolderExists(stats))
        Files::MakeFolder(stats);
    G_TraceIndex = -1;
    WriteStartLog();
    // Without its helpers the program waits on a share itself: the journal says so from the start,
    // and the keeper hears of it the first time a share is met.
    JournalMissingHelpers();
    SetMissingHelperTeller([caption](const QString& text) {
        // Told from the window thread's own loop (a timer), never from within a wait that paints.
        QMetaObject::invokeMethod(
            qApp,
            [caption, text] {
                QTimer::singleShot(1, qApp, [caption, text] { MsgBoxLogged(text, vbExclamation, caption); });
            },
            Qt::QueuedConnection);
    });
    // What a crash or a power cut interrupted: the saved files are whole, and the copies of the
    // program folder that no running copy is still making are of no use.
    // Its links are not looked through here: what lies behind one (a NAS switched off, a share away
    // from home) may not answer for ever, and the start waits for none of it.
    QStringList links;
    RemoveWriteLeftoversUnder(G_DataPath, 2, &links);
    KeepCarriedWords();
    // A tank's folder that is a link (to a share, a USB drive, a synced folder) is where the Log Book
    // writes that tank's records: what a save there left is settled as in the data folder, to the
    // same depth under the tank's folder, on a thread of its own that the Log Book waits for when it
    // opens that tank. No other linked folder is followed.
    // Each folder's copies a save noted as its own are settled once that folder's own work is over:
    // the data folder's at once, a linked one's after its own settling (its file may have to be put
    // back in place first), so that a share away holds back only what lies on it.
    const QString data = G_DataPath;
    SettleAside(QString(), [data] { RemoveOwnCopiesLeft(data, data); });
    for (int tank = 1; tank <= kLogBookTanks; ++tank) {
        const QString folder = G_DataPath + QStringLiteral("/Log Book ") + QString::number(tank);
        if (links.removeAll(folder) > 0)
            SettleAside(folder, [folder, data] { SettleThroughLink(folder, data, true); });
    }
    // A file that is a link is saved in the folder of the file it names; a folder that is one
    // ("MyFiles" on a share) holds the files the keeper names.
    for (const QString& link : std::as_const(links))
        SettleAside(link, [link, data] { SettleThroughLink(link, data, false); });
    // Copies noted anywhere else (a folder no link of this start leads to) once all the rest is over;
    // a share that does not answer leaves them noted for the next start.
    SettleAside(
        QString(), [data] { RemoveOwnCopiesLeft(data); }, true);
    RemoveAbandonedFirstRunCopies(G_DataPath);
    // The stand-ins of a share's folder that a run ended while its file dialog showed (they hold the
    // names of the keeper's files).
    RemoveStandInsLeftBehind();
    // Settings that stand but could not be read hold the keeper's identifier: told before anything
    // asks for one.
    if (!TellSettingsUnread(caption))
        return false;
    // Told once, here: every save and every download would otherwise fail with a box of its own.
    if (!writable)
        MsgBoxLogged(QStringLiteral("Le dossier des données ") + G_DataPath +
                         QStringLiteral(" ne peut pas être écrit : rien ne pourra y être enregistré pendant "
                                        "cette session (relevés, réglages des outils, catalogues mis à "
                                        "jour).\nDonnez à votre compte le droit d'écrire dans ce dossier, "
                                        "puis relancez le logiciel."),
                     vbExclamation, caption);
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
