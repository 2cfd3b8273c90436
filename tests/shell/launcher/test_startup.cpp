#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Settings.h"
#include "shell/files/StandIn.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/LinkedWork.h"
#include "shell/launcher/Connexion.h"
#include "shell/launcher/InstanceLock.h"
#include "shell/launcher/Main.h"
#include "shell/launcher/UserIdentifier.h"
#include "shell/net/Transfers.h"
#include "support/ChildRun.h"
#include "support/FaultyDoor.h"
#include "support/FolderWatch.h"
#include "support/SilentShare.h"
#include "support/TestEnv.h"
#include "support/TestServer.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString kSecondInstance =
    QStringLiteral("Le logiciel est déjà en cours d'exécution.\nCette instance va se terminer.");

// Every file and folder under `root`, relative, sorted.
QStringList Tree(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

void Write(const QString& path, const QByteArray& bytes = "x")
{
    TestEnv::WriteBytes(path, bytes);
}

// This thread's file operations with the permissions of an ordinary account, as a keeper runs the
// program: root's pass through every mode. The folder given (and those above it) lets that account
// in, and write or not; when the test does not run as root it is already such an account.
class OrdinaryAccount {
public:
    OrdinaryAccount(const QString& folder, bool writable)
    {
        const bool root = ::geteuid() == 0;
        ::chmod(QFile::encodeName(folder).constData(), writable ? (root ? 0777 : 0755) : 0555);
        if (!root)
            return;
        // Up to the test's own folder: what stands above it is the system's, and lets everyone in.
        for (QDir up(folder); up.cdUp() && up.absolutePath().startsWith(TestEnv::Root());)
            ::chmod(QFile::encodeName(up.absolutePath()).constData(), 0755);
        ::setfsuid(65534);
        switched_ = true;
    }
    ~OrdinaryAccount()
    {
        if (switched_)
            ::setfsuid(0);
    }
    OrdinaryAccount(const OrdinaryAccount&) = delete;
    OrdinaryAccount& operator=(const OrdinaryAccount&) = delete;

private:
    bool switched_ = false;
};

// Where the start finds the program's own file `name` ("journal", "copies" for the record of its
// copies, "lock", "settings", "organisation" for the organisation's settings beside them), its folder
// made.
QString OwnName(const QString& name)
{
    const QString data = DataFolderPath();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(data);
    QDir().mkpath(config + QStringLiteral("/Pelvarion"));
    if (name == u"journal")
        return data + QStringLiteral("/Log");
    if (name == u"copies")
        return data + QStringLiteral("/.pelvarion-copies");
    if (name == u"lock")
        return InstanceLockPath(data);
    if (name == u"settings")
        return config + QStringLiteral("/Pelvarion/Pelvarion.conf");
    return config + QStringLiteral("/Pelvarion.conf");
}

// Another copy of the program holding the lock on the file as it is: its own open file, locked.
class OtherCopy {
public:
    explicit OtherCopy(const QString& lockPath)
        : fd_(::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OtherCopy()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OtherCopy(const OtherCopy&) = delete;
    OtherCopy& operator=(const OtherCopy&) = delete;
    bool holds() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A whole start and its closing as a keeper lives them, against a stand-in server the program finds
// without its settings (they may be what cannot be read): every box is recorded, the settings' own box
// answered `settingsAnswers` in turn (then "Continuer"), the disclaimer "J'ai compris", the identifier
// box accepted as proposed or once `typed` is typed into it, the forum's invitation "Non, merci", any
// other box OK. Between the start and
// the closing, `meanwhile` runs.
struct LivedSession {
    bool started = false;
    QStringList settingsBoxes;   // the texts of the settings' boxes, in order
    QStringList identifierBoxes; // the texts of the identifier boxes' prompts
    QString proposed;            // what the identifier box proposed
    QStringList order;           // "settings", "disclaimer", "identifier", in the order shown
    QStringList sent;            // what reached the server's "Usage"
    QStringList others;          // the texts of the other boxes
};

LivedSession LiveSession(QList<int> settingsAnswers, const std::function<void()>& meanwhile = {},
                         const QString& typed = {})
{
    LivedSession lived;
    StandInServer server(TestEnv::Root() + QStringLiteral("/server/root"),
                         TestEnv::Root() + QStringLiteral("/server/store"));
    if (!server.start())
        return lived;
    qputenv("PELVARION_SERVER_ROOT", server.url().toUtf8());
    const auto unset = qScopeGuard([] { qunsetenv("PELVARION_SERVER_ROOT"); });
    // A record of an earlier session, waiting in "Stats" to be sent under the keeper's identifier.
    Write(DataFolderPath() + QStringLiteral("/Stats/240501120000Marc.use"), "Pelvarion;240501120000\r\n");
    Dialogs::HandleAll([&lived, &settingsAnswers, &typed](DialogCall& call) -> QVariant {
        if (call.text.startsWith(QStringLiteral("Le fichier de vos réglages"))) {
            lived.order << QStringLiteral("settings");
            lived.settingsBoxes << call.text;
            return settingsAnswers.isEmpty() ? 2 : settingsAnswers.takeFirst();
        }
        if (call.title.endsWith(QStringLiteral(" - AVERTISSEMENT"))) {
            lived.order << QStringLiteral("disclaimer");
            return 1;
        }
        if (auto* box = qobject_cast<UserIdentifier*>(call.window)) {
            lived.order << QStringLiteral("identifier");
            lived.identifierBoxes << box->Prompt->text();
            lived.proposed = box->Name->text();
            if (!typed.isEmpty())
                Ui::Type(box->Name, typed);
            return int(QDialog::Accepted);
        }
        if (call.text.contains(QStringLiteral("Merci pour avoir utilisé")))
            return 2;
        lived.others << call.text;
        return int(vbOK);
    });
    {
        Connexion form;
        lived.started = form.Form_Load();
    }
    if (lived.started) {
        if (meanwhile)
            meanwhile();
        MainWindow().Form_Unload();
        MainWindow().hide();
    }
    Dialogs::Clear();
    lived.sent = QDir(server.store() + QStringLiteral("/Usage")).entryList(QDir::Files, QDir::Name);
    return lived;
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    QString program_;

private slots:
    void init()
    {
        TestEnv::Fresh();
        ReleaseInstanceLock();
        // A program folder of our own, with what an installation may leave beside the program.
        program_ = TestEnv::Root() + QStringLiteral("/program");
        for (const char* name : {"Salinite.par", "pelvarion.exe", "Setup.EXE", "SETUP.LST", "setup.lst",
                                 "Pelvarion.CAB", "pelvarion.cab", "Lisez-moi.txt", ".cache"})
            Write(program_ + u'/' + QString::fromLatin1(name));
        Write(program_ + QStringLiteral("/Templates/Modèle.txt"), "\xE9");
        Write(program_ + QStringLiteral("/Templates/outil.exe"));
        Write(program_ + QStringLiteral("/MyFiles/SETUP.LST"));
        qputenv("PELVARION_PROGRAM_DIR", QFile::encodeName(program_));
        // The data folder of a user who never ran the program.
        QDir(TestEnv::DataPath()).removeRecursively();
        G_DataPath.clear();
        G_Version.clear();
        G_Key.clear();
        G_TraceIndex = 5;
    }
    void cleanup()
    {
        SetWriteStepHookForTests({});
        SetWriteFailureForTests({});
        UnloadWait();
        ReleaseInstanceLock();
        qunsetenv("PELVARION_PROGRAM_DIR");
    }

    void firstRunCopiesTheProgramFolderLessInstallFiles()
    {
        Connexion form;
        QVERIFY(form.PrepareLocal());
        QCOMPARE(G_DataPath, TestEnv::Root() + QStringLiteral("/data/Pelvarion"));
        QCOMPARE(G_DataPath, DataFolderPath());
        const QStringList expected = {
            QStringLiteral(".cache"),
            QStringLiteral("Lisez-moi.txt"),
            QStringLiteral("Log"),
            QStringLiteral("MyFiles"),
            QStringLiteral("MyFiles/SETUP.LST"), // only top-level files are install files
            QStringLiteral("Pelvarion.lock"),
            QStringLiteral("Salinite.par"),
            QStringLiteral("Setup.EXE"),         // case-sensitive: ".EXE" is not ".exe"
            QStringLiteral("Stats"),
            QStringLiteral("Templates"),
            QStringLiteral("Templates/Modèle.txt"),
            QStringLiteral("Templates/outil.exe"),
            QStringLiteral("pelvarion.cab"),
            QStringLiteral("setup.lst"),
        };
        QCOMPARE(Tree(G_DataPath), expected);
        QCOMPARE(TestEnv::ReadBytes(G_DataPath + QStringLiteral("/Templates/Modèle.txt")), QByteArray("\xE9"));
        QVERIFY(Dialogs::ShownList().empty());
        QVERIFY(!QFileInfo::exists(G_DataPath + QStringLiteral(".partial")));
    }

    void stateSetByTheLocalSteps()
    {
        QVERIFY(SetKeyDataValue(QStringLiteral("UserID"), QStringLiteral("Récif Noël")));
        Connexion form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Pelvarion 240502"));
        QVERIFY(form.PrepareLocal());
        QCOMPARE(G_Version, QStringLiteral("240502"));
        QCOMPARE(G_Key, KCatalogueKey);
        QCOMPARE(G_Key.size(), 80);
        QCOMPARE(G_UserID, QStringLiteral("Récif Noël"));
        QCOMPARE(G_TraceIndex, -1);
        QCOMPARE(G_ParFile, G_DataPath + QStringLiteral("/Log"));
    }

    void installedReadOnlyFilesBecomeTheUsersOwn()
    {
        QFile::setPermissions(program_ + QStringLiteral("/Salinite.par"), QFileDevice::ReadOwner);
        Connexion form;
        QVERIFY(form.PrepareLocal());
        QVERIFY(QFile::permissions(G_DataPath + QStringLiteral("/Salinite.par")) & QFileDevice::WriteOwner);
    }

    void startLogLine()
    {
        SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 3, 7)));
        G_Trace[0] = QStringLiteral("left from before");
        Connexion form;
        QVERIFY(form.PrepareLocal());
        QCOMPARE(TestEnv::ReadBytes(G_DataPath + QStringLiteral("/Log")),
                 QByteArray("\r\n========== 24/05/02 14:03:07 Start Log\r\n"));
        // A second start appends to the same log.
        ReleaseInstanceLock();
        QVERIFY(Connexion().PrepareLocal());
        QCOMPARE(TestEnv::ReadBytes(G_DataPath + QStringLiteral("/Log")),
                 QByteArray("\r\n========== 24/05/02 14:03:07 Start Log\r\n"
                            "\r\n========== 24/05/02 14:03:07 Start Log\r\n"));
    }

    void startUpRemovesLeftoversOfInterruptedSaves()
    {
        const QString data = DataFolderPath();
        Write(data + QStringLiteral("/Balling.par"), "whole");
        Write(data + QStringLiteral("/Balling.par.~pelvarion-kQw2zT"), "copy");
        Write(data + QStringLiteral("/Log Book 1/Data.par"), "whole");
        Write(data + QStringLiteral("/Log Book 1/Data.par.~pelvarion-XbTrEq"), "copy");
        Write(data + QStringLiteral("/Log Book 1/Data.par.backup"), "the keeper's own");
        // A kept copy of another writer's version whose save was killed before the rename: it is
        // only ever written new, so its temporary stands alone.
        Write(data + QStringLiteral("/Log Book 1/Data autre version 20241120-213000.par.~pelvarion-QwErTy"), "torn");
        // A first save killed before its rename: no file of its name beside it.
        Write(data + QStringLiteral("/KH RAC.par.~pelvarion-VbNmQa"), "KH=7");
        // A leftover of the older writer, named as a keeper could name a copy: it stays.
        Write(data + QStringLiteral("/Evaporation.par.xYzAbC"), "old shape");
        QVERIFY(Connexion().PrepareLocal());
        QVERIFY(!QFile::exists(data + QStringLiteral("/KH RAC.par.~pelvarion-VbNmQa")));
        QCOMPARE(QDir(data).entryList({QStringLiteral("Balling.par*")}, QDir::Files),
                 QStringList{QStringLiteral("Balling.par")});
        QVERIFY(QFile::exists(data + QStringLiteral("/Evaporation.par.xYzAbC")));
        QCOMPARE(QDir(data + QStringLiteral("/Log Book 1")).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("Data.par"), QStringLiteral("Data.par.backup")}));
        const QByteArray log = TestEnv::ReadBytes(data + QStringLiteral("/Log"));
        QVERIFY(log.contains("Balling.par.~pelvarion-kQw2zT"));
        QVERIFY(log.contains("Data.par.~pelvarion-XbTrEq"));
    }

    // A run that ended while a file dialog showed a share's folder left its stand-in, the names of the
    // keeper's files in it: the next start removes it, and leaves a stand-in still in use.
    void startUpRemovesTheFileDialogsStandInsLeftBehind()
    {
        const QString left = StandInsFolder() + QStringLiteral("/pelvarion-dialogue-3kq9z1");
        Write(left + QStringLiteral("/Bac 1/Data.par"), "");
        StandInFolder inUse;
        int error = 0;
        QVERIFY(inUse.Make(error));
        QVERIFY(Connexion().PrepareLocal());
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(QFileInfo(inUse.Path()).isDir());
    }

    // "MyFiles" a link into a share (here a folder elsewhere), where saves a helper gave up on left
    // their temporaries: the start settles them as it settles the data folder's, aside, and leaves the
    // keeper's files.
    void startUpRemovesLeftoversInMyFilesThroughItsLink()
    {
        const QString data = DataFolderPath();
        const QString share = TestEnv::Root() + QStringLiteral("/Partage");
        Write(share + QStringLiteral("/Rampe.par"), "the keeper's");
        Write(share + QStringLiteral("/Rampe.par.~pelvarion-VbNmQb"), "");
        Write(share + QStringLiteral("/Salon.par.~pelvarion-Qw3rTy"), "");
        Write(share + QStringLiteral("/Photos/Bac.jpg.~pelvarion-AsDfGh"), "");
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QFile::link(share, data + QStringLiteral("/MyFiles")));
        QVERIFY(Connexion().PrepareLocal());
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        QCOMPARE(QDir(share).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Rampe.par")});
        // Only its own files: what stands in a folder under it is no save's of the program.
        QVERIFY(QFile::exists(share + QStringLiteral("/Photos/Bac.jpg.~pelvarion-AsDfGh")));
        QVERIFY(QFile::exists(data + QStringLiteral("/MyFiles")));
    }

    // The keeper's own files, whatever their names, are never a start's to remove: a name that ends
    // in a dot and six letters of mixed case is a copy, a phone's name, a tank's name as often as
    // anything else. Only the writer's marked temporary of a dead save goes.
    void startUpKeepsTheKeepersFiles_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("data folder") << QString();
        QTest::newRow("MyFiles") << QStringLiteral("MyFiles");
        QTest::newRow("tank folder") << QStringLiteral("Log Book 3");
        QTest::newRow("models") << QStringLiteral("Templates/Rampes");
    }
    void startUpKeepsTheKeepersFiles()
    {
        QFETCH(QString, folder);
        const QString data = DataFolderPath();
        const QString dir = folder.isEmpty() ? data : data + u'/' + folder;
        const QStringList keepers = {
            QStringLiteral("Data.par.BackUp"),  QStringLiteral("Rapport.pdf.MyCopy"),
            QStringLiteral("Facture.iPhone"),   QStringLiteral("Aquarium.MyTank"),
            QStringLiteral("ICP.log.copieA"),   QStringLiteral("Notes.txt.AbCdEf"),
            QStringLiteral("Data.par.~pelvarion"), QStringLiteral("Data.par.~pelvarion-abc"),
        };
        for (const QString& name : keepers)
            Write(dir + u'/' + name, name.toUtf8());
        Write(dir + QStringLiteral("/lien2.txt"), "the link's file");
        QVERIFY(QFile::link(dir + QStringLiteral("/lien2.txt"), dir + QStringLiteral("/lien2.txt.XyZabc")));
        Write(dir + QStringLiteral("/Rapport.pdf.~pelvarion-Ab3dE9"), "a dead save's temporary");
        QVERIFY(Connexion().PrepareLocal());
        for (const QString& name : keepers)
            QCOMPARE(TestEnv::ReadBytes(dir + u'/' + name), name.toUtf8());
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/Rapport.pdf.~pelvarion-Ab3dE9")));
        QVERIFY(QFileInfo(dir + QStringLiteral("/lien2.txt.XyZabc")).isSymLink());
    }

    // What a save killed after its set-aside left, the start settles: the copy the program noted as
    // its own, holding nothing the file lacks, goes; a line naming the file itself leaves it whole.
    void startUpSettlesTheOwnCopiesOnItsRecord()
    {
        const QString data = DataFolderPath();
        const QString tank = data + QStringLiteral("/Log Book 1");
        const QByteArray lines = "\"GoalSal\",\"35\"\r\nCa Mg KH rH2\r\n";
        Write(tank + QStringLiteral("/Data.par"), lines + "1/2/2024 420 1300 8\r\n");
        const QString own = tank + QStringLiteral("/Data autre version 20240101-101010.par");
        Write(own, lines);
        Write(data + QStringLiteral("/.pelvarion-copies"),
              QFile::encodeName(own) + '\t' + QFile::encodeName(tank + QStringLiteral("/Data.par")) + '\n' +
                  QFile::encodeName(tank + QStringLiteral("/Data.par")) + '\t' +
                  QFile::encodeName(tank + QStringLiteral("/Data.par")) + '\n');
        QVERIFY(Connexion().PrepareLocal());
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        QVERIFY(!QFileInfo::exists(own));
        QCOMPARE(TestEnv::ReadBytes(tank + QStringLiteral("/Data.par")), lines + "1/2/2024 420 1300 8\r\n");
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/.pelvarion-copies")));
    }

    // A tank's folder that is a link ("Log Book 1" to a share, a USB drive, a synced folder) is where
    // its saves write: a save killed there is settled by the next start as in the data folder. Killed
    // once the version in place is set aside (no exchange), the name is left free: the start puts the
    // new file in place and lets the version set aside go, the link kept. Killed before, the old file
    // stays and the temporary goes. Only the tank folders (and "MyFiles") are followed: a link of
    // another name, or one to a folder that holds the data folder, is left as it is, and the keeper's
    // files stay.
    void aLinkedTankFolderIsSettledAtTheStart_data()
    {
        QTest::addColumn<int>("fileSystem");
        QTest::addColumn<int>("step");
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems) {
            QTest::addRow("%s, killed once written", name) << int(fileSystem) << int(WriteStep::Written);
            if (fileSystem != TestEnv::FileSystem::Local)
                QTest::addRow("%s, killed after the set-aside", name)
                    << int(fileSystem) << int(WriteStep::SetAside);
        }
    }
    void aLinkedTankFolderIsSettledAtTheStart()
    {
        QFETCH(int, fileSystem);
        QFETCH(int, step);
        const QString data = DataFolderPath();
        const QString nas = TestEnv::Root() + QStringLiteral("/nas/bac1");
        const QString tank = data + QStringLiteral("/Log Book 1");
        const QByteArray lines = "\"GoalSal\",\"35\"\r\nCa Mg KH rH2\r\n1/2/2024 420 1300 8\r\n";
        Write(nas + QStringLiteral("/Data.par"), lines);
        Write(nas + QStringLiteral("/Data.par.backup"), "the keeper's own");
        Write(data + QStringLiteral("/Salinite.par"), "x");
        QVERIFY(QFile::link(nas, tank));
        // Links the start does not follow, each to a folder holding what looks like a dead save's.
        const QString photos = TestEnv::Root() + QStringLiteral("/photos");
        Write(photos + QStringLiteral("/Bac.jpg.~pelvarion-AbCdEf"), "not the start's");
        QVERIFY(QFile::link(photos, data + QStringLiteral("/Photos")));
        Write(TestEnv::Root() + QStringLiteral("/Notes.txt.~pelvarion-AbCdEf"), "above the data folder");
        QVERIFY(QFile::link(TestEnv::Root(), data + QStringLiteral("/Log Book 2")));

        G_DataPath = data;
        const QByteArray saved = lines + "2/2/2024 421 1310 8\r\n";
        ReplacedVersion replaced;
        replaced.keepAs = KeptCopyPath(tank + QStringLiteral("/Data autre version.par"));
        replaced.known = [&lines](const QByteArray& old) { return old == lines; };
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        SetWriteStepHookForTests([step](WriteStep reached) { return int(reached) != step; });
        QVERIFY(!WriteFileAtomically(tank + QStringLiteral("/Data.par"), saved, {}, &replaced));
        SetWriteStepHookForTests({});
        SetWriteFailureForTests({});
        if (step == int(WriteStep::SetAside))
            QVERIFY(!QFileInfo::exists(nas + QStringLiteral("/Data.par")));

        QVERIFY(Connexion().PrepareLocal());
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        QVERIFY(QFileInfo(tank).isSymLink());
        QCOMPARE(TestEnv::ReadBytes(tank + QStringLiteral("/Data.par")),
                 step == int(WriteStep::SetAside) ? saved : lines);
        QCOMPARE(TestEnv::FolderFiles(nas),
                 QStringList({QStringLiteral("Data.par"), QStringLiteral("Data.par.backup")}));
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Data.par.backup")),
                 QByteArray("the keeper's own"));
        QCOMPARE(TestEnv::ReadBytes(photos + QStringLiteral("/Bac.jpg.~pelvarion-AbCdEf")),
                 QByteArray("not the start's"));
        QCOMPARE(TestEnv::ReadBytes(TestEnv::Root() + QStringLiteral("/Notes.txt.~pelvarion-AbCdEf")),
                 QByteArray("above the data folder"));
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/.pelvarion-copies")));
    }

    // One share away holds back only its own copies: with "Log Book 2" on a NAS switched off, the
    // copies a killed save noted in the data folder and in "Log Book 1" (a link to a folder that
    // answers) are settled at once; those on the share wait for it.
    void aShareAwayHoldsBackOnlyItsOwnCopies()
    {
        const QString data = DataFolderPath();
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString usb = TestEnv::Root() + QStringLiteral("/usb/bac1");
        const QByteArray lines = "\"GoalSal\",\"35\"\r\nCa Mg KH rH2\r\n";
        const QByteArray records = lines + "1/2/2024 420 1300 8\r\n";
        QByteArray record;
        const auto noteCopy = [&](const QString& folder) {
            Write(folder + QStringLiteral("/Data.par"), records);
            const QString copy = folder + QStringLiteral("/Data autre version 20240101-101010.par");
            Write(copy, lines);
            record += QFile::encodeName(copy) + '\t' + QFile::encodeName(folder + QStringLiteral("/Data.par")) + '\n';
            return copy;
        };
        const QString local = noteCopy(data + QStringLiteral("/Log Book 3"));
        const QString linked = noteCopy(usb);
        const QString away = noteCopy(nas + QStringLiteral("/bac2"));
        Write(data + QStringLiteral("/.pelvarion-copies"), record);
        QVERIFY(QFile::link(usb, data + QStringLiteral("/Log Book 1")));
        QVERIFY(QFile::link(nas + QStringLiteral("/bac2"), data + QStringLiteral("/Log Book 2")));

        SilentShare share(nas);
        if (!share.Silent())
            QSKIP(qPrintable(share.Refusal()));
        share.Watch(2 * TestEnv::kAnswerBound);
        QVERIFY(Connexion().PrepareLocal());
        QTRY_VERIFY(!QFileInfo::exists(local) && !QFileInfo::exists(linked));
        QVERIFY2(!share.Held(), "the settling of the folders that answer waited on the share");
        QVERIFY(!SettledAside(0));

        // Back, the share's copy is settled, at the latest by the next start.
        share.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        ReleaseInstanceLock();
        QVERIFY(Connexion().PrepareLocal());
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        QVERIFY(!QFileInfo::exists(away));
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/bac2/Data.par")), records);
    }

    // A NAS switched off behind "Log Book 1", and "MyFiles" kept on it: the start reaches its
    // disclaimer as it does without them, looking at neither, and what it settles there waits for the
    // share. Back, the share holds what it held; the next start settles it as any tank's folder.
    void aShareThatDoesNotAnswerHoldsBackNoStart()
    {
        const QString data = DataFolderPath();
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QByteArray lines = "\"GoalSal\",\"35\"\r\nCa Mg KH rH2\r\n1/2/2024 420 1300 8\r\n";
        Write(nas + QStringLiteral("/bac1/Data.par"), lines);
        const QString dead = nas + QStringLiteral("/bac1/Data.par.~pelvarion-AbCdEf");
        Write(dead, "a save killed there");
        Write(nas + QStringLiteral("/MyFiles/Rampe.txt"), "the keeper's");
        Write(data + QStringLiteral("/Log Book 2/Data.par"), lines);
        Write(data + QStringLiteral("/Log Book 2/Data.par.~pelvarion-AbCdEf"), "a save killed here");
        QVERIFY(QFile::link(nas + QStringLiteral("/bac1"), data + QStringLiteral("/Log Book 1")));
        QVERIFY(QFile::link(nas + QStringLiteral("/MyFiles"), data + QStringLiteral("/MyFiles")));
        QVERIFY(QDir(data + QStringLiteral("/Stats")).removeRecursively());
        QVERIFY(QDir().mkpath(nas + QStringLiteral("/Stats")));
        QVERIFY(QFile::link(nas + QStringLiteral("/Stats"), data + QStringLiteral("/Stats")));
        // A copy a save into the share noted as its own, for the start to look at.
        Write(data + QStringLiteral("/.pelvarion-copies"),
              QFile::encodeName(nas + QStringLiteral("/bac1/Data autre version 20240101-101010.par")) + '\t' +
                  QFile::encodeName(nas + QStringLiteral("/bac1/Data.par")) + '\n');
        QSettings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"))
            .setValue(QStringLiteral("UserID"), QStringLiteral("Marc"));
        TestServer server;
        QVERIFY(server.Start());

        SilentShare share(nas);
        if (!share.Silent())
            QSKIP(qPrintable(share.Refusal()));
        bool disclaimer = false;
        Dialogs::HandleAll([&disclaimer](DialogCall& call) {
            if (call.title.endsWith(QStringLiteral(" - AVERTISSEMENT"))) {
                disclaimer = true;
                return QVariant(2); // "Je refuse": the start ends there
            }
            return QVariant(int(vbOK));
        });
        share.Watch(TestEnv::kAnswerBound);
        Connexion form;
        form.Form_Load();
        QVERIFY2(!share.Held(), "the start waited on the share that does not answer");
        QVERIFY(disclaimer);
        // The data folder's own files are settled at once; the share's wait for it.
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/Log Book 2/Data.par.~pelvarion-AbCdEf")));
        QVERIFY(!SettledAside(0));

        share.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/bac1/Data.par")), lines);
        QCOMPARE(TestEnv::ReadBytes(dead), QByteArray("a save killed there"));
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/MyFiles/Rampe.txt")), QByteArray("the keeper's"));
        QVERIFY(QFileInfo(data + QStringLiteral("/Log Book 1")).isSymLink());
        QVERIFY(QFileInfo(data + QStringLiteral("/MyFiles")).isSymLink());

        ReleaseInstanceLock();
        Dialogs::Clear();
        QVERIFY(Connexion().PrepareLocal());
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        QVERIFY(!QFileInfo::exists(dead));
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/bac1/Data.par")), lines);
        QCOMPARE(TestEnv::FolderFiles(nas + QStringLiteral("/MyFiles")),
                 QStringList{QStringLiteral("Rampe.txt")});
        QCOMPARE(TestEnv::FolderFiles(nas + QStringLiteral("/Stats")), QStringList());
    }

    // A sync tool keeps the data folder's lock file and the settings on a NAS, each linked from where
    // the program finds it, and the NAS is switched off: the lock is taken on a file of the program's
    // own in the data folder, nothing is opened through either link, and the settings, unread, are
    // not written over the keeper's. Back, the NAS holds both files as they were.
    void theLockAndTheSettingsLinkedOntoAShareHoldNoStart()
    {
        const QString data = DataFolderPath();
        QVERIFY(QDir().mkpath(data));
        G_DataPath = data;
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QByteArray settings = "[General]\nUserID=Marc\n";
        Write(nas + QStringLiteral("/Pelvarion.lock"), "");
        Write(nas + QStringLiteral("/Pelvarion.conf"), settings);
        const QString lockPath = InstanceLockPath(data);
        QVERIFY(QFile::link(nas + QStringLiteral("/Pelvarion.lock"), lockPath));
        const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Pelvarion/Pelvarion.conf");
        QVERIFY(QDir().mkpath(QFileInfo(conf).path()));
        QVERIFY(QFile::link(nas + QStringLiteral("/Pelvarion.conf"), conf));
        SilentShare share(nas);
        if (!share.Silent())
            QSKIP(qPrintable(share.Refusal()));
        share.Watch(TestEnv::kAnswerBound);
        QCOMPARE(TakeInstanceLock(data), InstanceLockState::Held);
        QCOMPARE(GetKeyDataValue(QStringLiteral("UserID")), QString());
        QVERIFY(!SetKeyDataValue(QStringLiteral("UserID"), QStringLiteral("recif-autre")));
        QVERIFY2(!share.Held(), "the start waited on the share");
        share.BringBack();
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(lockPath).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Pelvarion.lock")), QByteArray());
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Pelvarion.conf")), settings);
        QVERIFY(QFileInfo(conf).isSymLink());
    }

    // A settings file that stands but cannot be read holds the keeper's identifier: the start says so,
    // naming the file and why, before anything asks for an identifier; no identifier is proposed as at
    // a first start, nothing goes to the server under a name the keeper did not give (the journal and
    // the statistics wait for a session that knows it), and the file is left as it stood. A file that is
    // missing is a first start, as ever; a file whose identifier reads whole keeps sending under it.
    void unreadSettingsAreNeverTakenForAFirstStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("cause");  // "": no settings' box
        QTest::addColumn<QString>("sentAs"); // "": nothing sent; "*": the identifier proposed
        const QByteArray marc = "[General]\nUserID=Marc\n";
        QTest::newRow("missing: a first start") << "missing" << QByteArray() << ""
                                                << "*";
        QTest::newRow("read whole") << "file" << marc << ""
                                    << "Marc";
        QTest::newRow("share that does not answer")
            << "away" << marc << "il se trouve sur un partage qui ne répond pas"
            << "";
        QTest::newRow("share gone") << "gone" << marc
                                    << "il se trouve sur un partage qui n'est plus accessible"
                                    << "";
        QTest::newRow("reading refused") << "refused" << marc << "le système en refuse la lecture"
                                         << "";
        QTest::newRow("helper died") << "helper" << marc
                                     << "le programme auxiliaire qui le lisait s'est arrêté"
                                     << "";
        QTest::newRow("zeros after a power cut")
            << "file" << QByteArray(marc + QByteArray(64, '\0')) << "il est endommagé"
            << "";
        QTest::newRow("no settings in it")
            << "file" << QByteArray("\x89PNG\r\n\x1a\n\x7f\xee\x01") << "il est endommagé"
            << "";
        QTest::newRow("a line it cannot take, the identifier whole")
            << "file" << QByteArray(marc + "ceci n'est pas un réglage\n")
            << "il est endommagé (sa ligne 3, « ceci n'est pas un réglage », n'est pas un réglage)"
            << "Marc";
        QTest::newRow("written by hand: a byte-order mark, notes")
            << "file" << QByteArray("\xEF\xBB\xBF# mes réglages\n; à moi\n\n" + marc) << ""
            << "Marc";
        QTest::newRow("a folder in its place")
            << "folder" << QByteArray() << "ce n'est pas un fichier ordinaire"
            << "";
    }
    void unreadSettingsAreNeverTakenForAFirstStart()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, cause);
        QFETCH(QString, sentAs);
        const QString conf = OwnName(QStringLiteral("settings"));
        if (kind == u"folder")
            QVERIFY(QDir().mkpath(conf));
        else if (kind != u"missing")
            Write(conf, bytes);
        FaultyDoor door;
        const std::map<QString, FaultyDoor::Fault> faults = {
            {QStringLiteral("away"), FaultyDoor::Fault::Away},
            {QStringLiteral("gone"), FaultyDoor::Fault::Gone},
            {QStringLiteral("refused"), FaultyDoor::Fault::Refused},
            {QStringLiteral("helper"), FaultyDoor::Fault::HelperDead}};
        if (faults.count(kind))
            door.Fail(conf, faults.at(kind), FaultyDoor::Reads);

        const LivedSession lived = LiveSession({});
        QVERIFY(lived.started);
        if (cause.isEmpty()) {
            QVERIFY2(lived.settingsBoxes.isEmpty(), qPrintable(lived.settingsBoxes.join(u'|')));
            QCOMPARE(lived.order.value(0), QStringLiteral("disclaimer"));
        } else {
            QCOMPARE(lived.settingsBoxes.size(), 1);
            QVERIFY2(lived.settingsBoxes[0].contains(QDir::toNativeSeparators(conf) +
                                                     QStringLiteral("\nn'a pas pu être lu : ") + cause),
                     qPrintable(lived.settingsBoxes[0]));
            QCOMPARE(lived.order.first(), QStringLiteral("settings"));
            // Only an identifier read whole is said to be kept; else nothing goes under any.
            QCOMPARE(lived.settingsBoxes[0].contains(
                         QStringLiteral("Votre identifiant « Marc » a pu en être lu.")),
                     sentAs == u"Marc");
            QCOMPARE(lived.settingsBoxes[0].contains(QStringLiteral("rien n'est envoyé au serveur")),
                     sentAs.isEmpty());
            // "Continuer" says what it does: the session goes on with what was read, or without it.
            QCOMPARE(lived.settingsBoxes[0].contains(
                         QStringLiteral("« Continuer » ouvre le logiciel avec ce qui a pu en être lu")),
                     sentAs == u"Marc");
            QCOMPARE(lived.settingsBoxes[0].contains(
                         QStringLiteral("« Continuer » ouvre le logiciel sans vos réglages")),
                     sentAs != u"Marc");
            // A damaged file is the keeper's to mend: the box says which line.
            if (cause.contains(QStringLiteral("sa ligne 3")))
                QVERIFY(lived.settingsBoxes[0].contains(QStringLiteral("corrigez ou supprimez sa ligne 3")));
        }
        const bool firstStart = sentAs == u"*";
        QCOMPARE(lived.order.contains(QStringLiteral("identifier")), firstStart);
        if (firstStart) {
            QVERIFY(lived.identifierBoxes[0].startsWith(QStringLiteral("Bienvenue !")));
            QCOMPARE(lived.order, (QStringList{QStringLiteral("disclaimer"), QStringLiteral("identifier")}));
        }
        const QString keeper = firstStart ? lived.proposed : sentAs;
        if (keeper.isEmpty()) {
            QCOMPARE(lived.sent, QStringList());
            // Kept for a session that knows the identifier.
            QVERIFY(QFileInfo::exists(DataFolderPath() + QStringLiteral("/Stats/240501120000Marc.use")));
            QVERIFY(QFileInfo::exists(DataFolderPath() + QStringLiteral("/Log")));
        } else {
            QCOMPARE(lived.sent.size(), 2);
            QCOMPARE(lived.sent[0], QStringLiteral("240501120000Marc.use"));
            QVERIFY2(lived.sent[1].endsWith(keeper + QStringLiteral(".log")), qPrintable(lived.sent[1]));
        }
        door.Heal();
        if (kind == u"folder")
            QVERIFY(QFileInfo(conf).isDir());
        else if (kind != u"missing")
            QCOMPARE(TestEnv::ReadBytes(conf), bytes);
    }

    // The settings on a share that did not answer at the start, and answer later: read again when the
    // keeper asks at the start's box, found when the keeper opens the identifier box, or at the
    // closing, they give back the keeper's identifier, under which the session's journal and
    // statistics go. Meanwhile the share was asked once: the start waits for it no more than once.
    void unreadSettingsThatAnswerAgainAreTaken_data()
    {
        QTest::addColumn<bool>("retried");
        QTest::addColumn<bool>("menu");
        QTest::newRow("read again at the start's box") << true << false;
        QTest::newRow("back by the identifier box") << false << true;
        QTest::newRow("back by the closing") << false << false;
    }
    void unreadSettingsThatAnswerAgainAreTaken()
    {
        QFETCH(bool, retried);
        QFETCH(bool, menu);
        const QString conf = OwnName(QStringLiteral("settings"));
        const QByteArray settings = "[General]\nUserID=Marc\nInfoVer=240101\n";
        Write(conf, settings);
        FaultyDoor door;
        door.LieAway(conf);
        door.Fail(conf, FaultyDoor::Fault::Away, FaultyDoor::Reads, retried ? 1 : -1);
        int askedAtStart = 0;
        const LivedSession lived = LiveSession(retried ? QList<int>{1} : QList<int>{2}, [&] {
            askedAtStart = door.Met();
            QCOMPARE(G_UserID, retried ? QStringLiteral("Marc") : QString());
            door.Heal();
            if (menu) {
                MainWindow().ChangeUser->trigger();
                QCOMPARE(MainWindow().User->title(), QStringLiteral("Marc"));
            }
        });
        QVERIFY(lived.started);
        QCOMPARE(askedAtStart, 1);
        QCOMPARE(lived.settingsBoxes.size(), 1);
        QCOMPARE(lived.order.contains(QStringLiteral("identifier")), menu);
        if (menu)
            QCOMPARE(lived.proposed, QStringLiteral("Marc"));
        QCOMPARE(G_UserID, QStringLiteral("Marc"));
        QCOMPARE(lived.sent.size(), 2);
        QVERIFY2(lived.sent[1].endsWith(QStringLiteral("Marc.log")), qPrintable(lived.sent[1]));
        QCOMPARE(TestEnv::ReadBytes(conf), settings);
    }

    // "Quitter" at the settings' box ends the start there: no launcher, no disclaimer, nothing sent,
    // the file as it stood.
    void quittingAtTheSettingsBoxEndsTheStart()
    {
        const QString conf = OwnName(QStringLiteral("settings"));
        const QByteArray settings = "[General]\nUserID=Marc\n";
        Write(conf, settings);
        FaultyDoor door;
        door.Fail(conf, FaultyDoor::Fault::Gone, FaultyDoor::Reads);
        const LivedSession lived = LiveSession({3});
        QVERIFY(!lived.started);
        QCOMPARE(lived.order, QStringList{QStringLiteral("settings")});
        QVERIFY(!MainWindow().isVisible());
        QCOMPARE(lived.sent, QStringList());
        door.Heal();
        QCOMPARE(TestEnv::ReadBytes(conf), settings);
    }

    // With the settings unread, the keeper may give their identifier from the launcher's menu: the box
    // proposes none (a made-up one would be no one's), what the keeper types is theirs, and the session
    // goes to the server under it; the file the settings could not read stays as it stood.
    void theKeeperMayTypeTheirIdentifierWhileTheSettingsAreUnread()
    {
        const QString conf = OwnName(QStringLiteral("settings"));
        const QByteArray settings = "[General]\nUserID=Marc\n";
        Write(conf, settings);
        FaultyDoor door;
        door.Fail(conf, FaultyDoor::Fault::Refused, FaultyDoor::Reads);
        const LivedSession lived = LiveSession(
            {}, [] { MainWindow().ChangeUser->trigger(); }, QStringLiteral("Marc"));
        QVERIFY(lived.started);
        QCOMPARE(lived.order, (QStringList{QStringLiteral("settings"), QStringLiteral("disclaimer"),
                                           QStringLiteral("identifier")}));
        QCOMPARE(lived.proposed, QString());
        QVERIFY(!lived.identifierBoxes[0].contains(QStringLiteral("Bienvenue")));
        QVERIFY2(lived.others.contains(
                     QStringLiteral("Votre identifiant « Marc » vaut pour cette session, mais il "
                                    "n'a pas pu être enregistré : le fichier de vos réglages\n") +
                     QDir::toNativeSeparators(conf) +
                     QStringLiteral("\nn'a pas pu être lu (le système en refuse la lecture).")),
                 qPrintable(lived.others.join(u'|')));
        QCOMPARE(lived.sent.size(), 2);
        QVERIFY2(lived.sent[1].endsWith(QStringLiteral("Marc.log")), qPrintable(lived.sent[1]));
        door.Heal();
        QCOMPARE(TestEnv::ReadBytes(conf), settings);
    }

    // The settings file a link into a share that holds every request (a NAS switched off): the same
    // box, naming the file the keeper knows, no identifier made up, nothing sent, and the file there as
    // it stood once the share is back.
    void settingsOnAShareThatHoldsAreToldNotReplaced()
    {
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QByteArray settings = "[General]\nUserID=Marc\n";
        Write(nas + QStringLiteral("/Pelvarion.conf"), settings);
        const QString conf = OwnName(QStringLiteral("settings"));
        QVERIFY(QFile::link(nas + QStringLiteral("/Pelvarion.conf"), conf));
        SilentShare share(nas);
        if (!share.Silent())
            QSKIP(qPrintable(share.Refusal()));
        share.Watch(TestEnv::kAnswerBound);
        const LivedSession lived = LiveSession({});
        QVERIFY2(!share.Held(), "the start waited on the share that does not answer");
        QVERIFY(lived.started);
        QCOMPARE(lived.settingsBoxes.size(), 1);
        QVERIFY2(lived.settingsBoxes[0].contains(QDir::toNativeSeparators(conf) +
                                                 QStringLiteral("\nn'a pas pu être lu : il se trouve sur un "
                                                                "partage qui ne répond pas")),
                 qPrintable(lived.settingsBoxes[0]));
        QVERIFY(!lived.order.contains(QStringLiteral("identifier")));
        QCOMPARE(lived.sent, QStringList());
        share.BringBack();
        QVERIFY(QFileInfo(conf).isSymLink());
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Pelvarion.conf")), settings);
    }

    void existingDataFolderIsNeverRefreshed()
    {
        const QString data = DataFolderPath();
        Write(data + QStringLiteral("/Salinite.par"), "mine");
        Connexion form;
        QVERIFY(form.PrepareLocal());
        QCOMPARE(TestEnv::ReadBytes(data + QStringLiteral("/Salinite.par")), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/Lisez-moi.txt")));
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/Templates")));
        QVERIFY(QFileInfo(data + QStringLiteral("/Stats")).isDir()); // only "Stats" is re-created
    }

    void interruptedFirstRunIsStartedAfresh()
    {
        // A first copy that was cut short left its working folder, never a half data folder.
        Write(DataFolderPath() + QStringLiteral(".partial/Salinite.par"), "half");
        Write(DataFolderPath() + QStringLiteral(".partial/stray.exe"));
        QVERIFY(Connexion().PrepareLocal());
        QCOMPARE(TestEnv::ReadBytes(G_DataPath + QStringLiteral("/Salinite.par")), QByteArray("x"));
        QVERIFY(!QFileInfo::exists(G_DataPath + QStringLiteral("/stray.exe")));
        QVERIFY(!QFileInfo::exists(G_DataPath + QStringLiteral(".partial")));
    }

    void failedFirstRunEndsAndLeavesNoDataFolder()
    {
        const QString missing = TestEnv::Root() + QStringLiteral("/nowhere");
        qputenv("PELVARION_PROGRAM_DIR", QFile::encodeName(missing));
        Dialogs::Answer(vbOK);
        QVERIFY(!Connexion().PrepareLocal());
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        const auto& shown = Dialogs::ShownList()[0];
        QCOMPARE(shown.style, 16);
        QCOMPARE(shown.title, QStringLiteral("Pelvarion 240502"));
        QCOMPARE(shown.text, QStringLiteral("Le logiciel est installé dans le répertoire ") + missing +
                                 QStringLiteral(" auquel vous n'avez pas accès; le répertoire le mieux approprié est "
                                                "\n/opt/pelvarion\nLe logiciel va s'arrêter pour vous permettre de "
                                                "le déplacer."));
        QVERIFY(!QFileInfo::exists(DataFolderPath()));
        QVERIFY(!QFileInfo::exists(DataFolderPath() + QStringLiteral(".partial")));
        // Once the program folder is readable again, the next start makes the first copy.
        ReleaseInstanceLock();
        qputenv("PELVARION_PROGRAM_DIR", QFile::encodeName(program_));
        QVERIFY(Connexion().PrepareLocal());
        QVERIFY(QFileInfo::exists(DataFolderPath() + QStringLiteral("/Salinite.par")));
    }

    void driveRootRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("root") << "/";
        QTest::newRow("root with dots") << "/usr/..";
        QTest::newRow("doubled slash") << "//";
    }
    void driveRootRefused()
    {
        QFETCH(QString, folder);
        qputenv("PELVARION_PROGRAM_DIR", QFile::encodeName(folder));
        Dialogs::Answer(vbOK);
        QVERIFY(!Connexion().PrepareLocal());
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        QCOMPARE(Dialogs::ShownList()[0].style, 16);
        QCOMPARE(Dialogs::LastText(),
                 QStringLiteral("Le logiciel se trouve dans dans ") + folder +
                     QStringLiteral("\nVous ne pouvez pas installer l'application à la racine d'un disque, le "
                                    "répertoire le mieux approprié est \n/opt/pelvarion\nLe logiciel va s'arrêter "
                                    "pour vous permettre de le déplacer."));
        QVERIFY(!QFileInfo::exists(DataFolderPath()));
    }

    void driveRoot_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("root");
        QTest::newRow("/") << "/" << true;
        QTest::newRow("/opt/pelvarion") << "/opt/pelvarion" << false;
        QTest::newRow("/opt/pelvarion/") << "/opt/pelvarion/" << false;
        QTest::newRow("empty") << "" << false;
    }
    void driveRoot()
    {
        QFETCH(QString, folder);
        QFETCH(bool, root);
        QCOMPARE(IsDriveRoot(folder), root);
    }

    void excludedTopLevelNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("excluded");
        QTest::newRow("a.exe") << "a.exe" << true;
        QTest::newRow(".exe") << ".exe" << true;
        QTest::newRow("A.EXE") << "A.EXE" << false;
        QTest::newRow("a.exe.txt") << "a.exe.txt" << false;
        QTest::newRow("SETUP.LST") << "SETUP.LST" << true;
        QTest::newRow("Setup.lst") << "Setup.lst" << false;
        QTest::newRow("Pelvarion.CAB") << "Pelvarion.CAB" << true;
        QTest::newRow("Pelvarion.cab") << "Pelvarion.cab" << false;
    }
    void excludedTopLevelNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, excluded);
        QCOMPARE(IsExcludedTopLevelFile(name), excluded);
    }

    void secondInstanceEndsWithoutTouchingTheFirst()
    {
        // The first instance: its data folder, its log, its lock.
        QVERIFY(Connexion().PrepareLocal());
        const QByteArray firstLog = TestEnv::ReadBytes(G_DataPath + QStringLiteral("/Log"));
        QVERIFY(!firstLog.isEmpty());
        const QString lockPath = DataFolderPath() + QStringLiteral("/Pelvarion.lock");
        ReleaseInstanceLock();
        QLockFile first(lockPath);
        QVERIFY(first.tryLock(0));
        // The second copy runs in another session: its runtime folder is not the first one's.
        const QString otherRuntime = TestEnv::Root() + QStringLiteral("/other-runtime");
        QDir().mkpath(otherRuntime);
        QFile::setPermissions(otherRuntime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(otherRuntime));
        const auto restoreRuntime = qScopeGuard([&runtime] { qputenv("XDG_RUNTIME_DIR", runtime); });

        G_DataPath.clear();
        G_Version.clear();
        Dialogs::Answer(vbOK);
        QVERIFY(!Connexion().PrepareLocal());
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        QCOMPARE(Dialogs::ShownList()[0].text, kSecondInstance);
        QCOMPARE(Dialogs::ShownList()[0].style, 16);
        QCOMPARE(Dialogs::ShownList()[0].title, QStringLiteral("Pelvarion 240502"));
        QCOMPARE(TestEnv::ReadBytes(DataFolderPath() + QStringLiteral("/Log")), firstLog);
        QVERIFY(G_Version.isEmpty()); // it stopped before anything else
        QVERIFY(first.isLocked());

        // Once the first has ended, a start goes through.
        first.unlock();
        QVERIFY(Connexion().PrepareLocal());
    }

    void refusedStartEndsBeforeThePleaseWaitWindow()
    {
        QVERIFY(QDir().mkpath(DataFolderPath()));
        QLockFile first(DataFolderPath() + QStringLiteral("/Pelvarion.lock"));
        QVERIFY(first.tryLock(0));
        Dialogs::Answer(vbOK);
        Connexion form;
        QVERIFY(!form.Form_Load());
        QCOMPARE(Dialogs::LastText(), kSecondInstance);
        QVERIFY(!WaitWindow());
        QVERIFY(!form.isVisible());
    }

    void staleLockOfAnEndedProgramIsTakenOver()
    {
        const QString lockPath = DataFolderPath() + QStringLiteral("/Pelvarion.lock");
        // What a crashed run leaves: a lock naming a process that no longer exists.
        Write(lockPath, "2147483000\nPelvarion\n" + QSysInfo::machineHostName().toLocal8Bit() + "\n");
        Dialogs::Answer(vbOK);
        QVERIFY(Connexion().PrepareLocal());
        QVERIFY(Dialogs::ShownList().empty());
        QVERIFY(TestEnv::ReadBytes(lockPath).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    }

    // A lock file this account cannot write (left read-only, or by another account or a run under
    // sudo) never switches the guard off: the kernel's lock needs no write access.
    void lockFileThisAccountCannotWrite_data()
    {
        QTest::addColumn<int>("mode");  // of the lock file found; -1: none
        QTest::addColumn<bool>("held"); // another copy holds it
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<int>("expected");
        QTest::newRow("read-only, left by an ended run")
            << 0444 << false << true << int(InstanceLockState::Held);
        QTest::newRow("read-only, held by a running copy")
            << 0444 << true << true << int(InstanceLockState::HeldElsewhere);
        // Whether its holder still runs cannot be told: a file of ours in its place would let both run.
        QTest::newRow("unreadable, its holder unknown")
            << 0 << false << true << int(InstanceLockState::Unusable);
        QTest::newRow("read-only in a read-only folder, held")
            << 0444 << true << false << int(InstanceLockState::HeldElsewhere);
        QTest::newRow("read-only in a read-only folder, free")
            << 0444 << false << false << int(InstanceLockState::Held);
        QTest::newRow("none, in a read-only folder")
            << -1 << false << false << int(InstanceLockState::FolderReadOnly);
    }
    void lockFileThisAccountCannotWrite()
    {
        QFETCH(int, mode);
        QFETCH(bool, held);
        QFETCH(bool, folderWritable);
        QFETCH(int, expected);
        const QString data = DataFolderPath();
        const QString lockPath = InstanceLockPath(data);
        QVERIFY(QDir().mkpath(data));
        if (mode >= 0) {
            Write(lockPath, "4242\nPelvarion\nailleurs\n");
            QVERIFY(::chmod(QFile::encodeName(lockPath).constData(), mode_t(mode)) == 0);
        }
        std::optional<OtherCopy> other;
        if (held) {
            other.emplace(lockPath);
            QVERIFY(other->holds());
        }
        InstanceLockState state;
        {
            OrdinaryAccount keeper(data, folderWritable);
            QCOMPARE(FolderTakesFiles(data), folderWritable);
            state = TakeInstanceLock(data);
        }
        ::chmod(QFile::encodeName(data).constData(), 0755);
        QCOMPARE(int(state), expected);
        if (state == InstanceLockState::Held) {
            // It is ours now: a second start finds it held, whatever account it runs under.
            OtherCopy second(lockPath);
            QVERIFY(!second.holds());
            if (folderWritable)
                QVERIFY(TestEnv::ReadBytes(lockPath).startsWith(
                    QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        }
        ReleaseInstanceLock();
    }

    // The lock file put in place of one this account cannot write is made under the atomic writer's
    // mark: what a kill before its rename leaves, the next start removes. A name of the shape an
    // older version gave it cannot be told from a keeper's and stays.
    void lockFileReplacementCarriesTheWritersMark()
    {
        const QString data = DataFolderPath();
        const QString lockPath = InstanceLockPath(data);
        QVERIFY(QDir().mkpath(data));
        Write(lockPath, "4242\nPelvarion\nailleurs\n");
        QVERIFY(::chmod(QFile::encodeName(lockPath).constData(), 0444) == 0);
        FolderWatch watch(data);
        QVERIFY(watch.Watching());
        InstanceLockState state;
        {
            OrdinaryAccount keeper(data, true);
            state = TakeInstanceLock(data);
        }
        ::chmod(QFile::encodeName(data).constData(), 0755);
        QCOMPARE(int(state), int(InstanceLockState::Held));
        QStringList made = watch.Made();
        made.removeAll(QStringLiteral("Pelvarion.lock"));
        QCOMPARE(made.size(), 1);
        const QString temporary = made[0];
        QVERIFY2(IsWriteLeftoverName(temporary, QStringLiteral("Pelvarion.lock")), qPrintable(temporary));
        QVERIFY(!QFileInfo::exists(data + u'/' + temporary));
        ReleaseInstanceLock();

        Write(data + u'/' + temporary, "4242\nPelvarion\nailleurs\n");
        Write(data + QStringLiteral("/Pelvarion.lock.fDbhTh"), "a keeper's name");
        QVERIFY(Connexion().PrepareLocal());
        QVERIFY(!QFileInfo::exists(data + u'/' + temporary));
        QCOMPARE(TestEnv::ReadBytes(data + QStringLiteral("/Pelvarion.lock.fDbhTh")),
                 QByteArray("a keeper's name"));
    }

    // A lock file made under a umask that shuts others out (077) is readable by every account all
    // the same: a copy run by another account sharing the data folder opens it, finds it held, and
    // does not run. The first copy is a process of its own, as a keeper's copy is.
    void lockFileOfOneAccountKeepsAnotherOut()
    {
        const QString data = DataFolderPath();
        QVERIFY(QDir().mkpath(data));
        const QString lockPath = InstanceLockPath(data);
        const QByteArray native = QFile::encodeName(lockPath);
        const bool root = ::geteuid() == 0;
        {
            OrdinaryAccount shared(data, true); // only for the folders' modes
        }
        int toParent[2];
        int toChild[2];
        QVERIFY(::pipe(toParent) == 0 && ::pipe(toChild) == 0);
        const pid_t first = ::fork();
        if (first == 0) {
            // The first copy: an ordinary account under umask 077, holding its lock until told.
            ::umask(077);
            if (root && ::setfsuid(65534) < 0)
                ::_exit(2);
            const char held = TakeInstanceLock(data) == InstanceLockState::Held ? 'H' : 'N';
            (void)!::write(toParent[1], &held, 1);
            char done = 0;
            (void)!::read(toChild[0], &done, 1);
            ::_exit(0);
        }
        QVERIFY(first > 0);
        char held = 0;
        QCOMPARE(::read(toParent[0], &held, 1), ssize_t(1));
        const auto endFirst = qScopeGuard([&] {
            const char done = 'x';
            (void)!::write(toChild[1], &done, 1);
            ::waitpid(first, nullptr, 0);
            for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
                ::close(fd);
        });
        QCOMPARE(held, 'H');
        struct stat st {};
        QCOMPARE(::stat(native.constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0644);
        if (root)
            QCOMPARE(st.st_uid, uid_t(65534));

        // The second copy, under another account when the test may switch to one.
        InstanceLockState second;
        {
            if (root)
                ::setfsuid(65533);
            second = TakeInstanceLock(data);
            if (root)
                ::setfsuid(0);
        }
        QCOMPARE(int(second), int(InstanceLockState::HeldElsewhere));
        QCOMPARE(::stat(native.constData(), &st), 0);
        if (root)
            QCOMPARE(st.st_uid, uid_t(65534)); // the first copy's file is still the one in place
    }

    // Something else than a file under the lock's name (a link a sync tool or a dot-file manager
    // made, to another tank's records or to nothing, a pipe) is never written through nor waited on:
    // the program's own lock file takes the name, and a second start finds it held.
    void lockFileIsNeverWrittenThroughALink_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to another tank's records") << "link";
        QTest::newRow("a link to nothing") << "dangling";
        QTest::newRow("a pipe") << "pipe";
    }
    void lockFileIsNeverWrittenThroughALink()
    {
        QFETCH(QString, kind);
        const QString data = DataFolderPath();
        const QString lockPath = InstanceLockPath(data);
        const QString other = data + QStringLiteral("/Log Book 2/Data.par");
        const QByteArray records = "\"GoalSal\",\"35\"\r\nCa Mg KH rH2\r\n1/2/2024 420 1300 8\r\n";
        Write(other, records);
        const QByteArray native = QFile::encodeName(lockPath);
        if (kind == "link")
            QVERIFY(QFile::link(other, lockPath));
        else if (kind == "dangling")
            QVERIFY(QFile::link(data + QStringLiteral("/Log Book 2/Data.bak"), lockPath));
        else
            QCOMPARE(::mkfifo(native.constData(), 0644), 0);
        QVERIFY(Connexion().PrepareLocal());
        QCOMPARE(TestEnv::ReadBytes(other), records);
        QCOMPARE(TestEnv::FolderFiles(data + QStringLiteral("/Log Book 2")),
                 QStringList{QStringLiteral("Data.par")});
        struct stat st {};
        QCOMPARE(::lstat(native.constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QVERIFY(OtherCopy(lockPath).holds() == false);
    }

    // A pipe with no other end under one of the names the start reads or appends to (a keeper's
    // mkfifo, a sync tool's leftover) is never opened in a way that waits for that end: the start goes
    // on (told, for the settings, that they could not be read), run in a child process that fails the
    // test when it hangs. Only the lock file is the start's
    // to replace; every other pipe stays.
    void aPipeWithNoOtherEndHoldsNoStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("the journal") << "journal";
        QTest::newRow("the record of copies") << "copies";
        QTest::newRow("the lock file") << "lock";
        QTest::newRow("the program's settings") << "settings";
        QTest::newRow("the organisation's settings") << "organisation";
    }
    void aPipeWithNoOtherEndHoldsNoStart()
    {
        if (!ChildRun::InChild()) {
            QVERIFY(ChildRun::Passes());
            return;
        }
        QFETCH(QString, name);
        const QString pipe = OwnName(name);
        const QByteArray native = QFile::encodeName(pipe);
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        // A pipe in the place of the settings leaves them unread: the keeper is told, and goes on.
        const bool settings = name == "settings" || name == "organisation";
        QString told;
        if (settings)
            Dialogs::Handle([&told](DialogCall& call) {
                told = call.text;
                return QVariant(2); // "Continuer"
            });
        QVERIFY(Connexion().PrepareLocal());
        QCOMPARE(Dialogs::Pending(), 0);
        if (settings)
            QVERIFY2(
                told.contains(QDir::toNativeSeparators(pipe) +
                              QStringLiteral("\nn'a pas pu être lu : ce n'est pas un fichier ordinaire")),
                qPrintable(told));
        struct stat still {};
        QCOMPARE(::lstat(native.constData(), &still), 0);
        QVERIFY(name == "lock" ? S_ISREG(still.st_mode) : S_ISFIFO(still.st_mode));
    }

    // A pipe under the name of the record of copies whose other end is open is opened at once,
    // without waiting: the start must still see that it is no record of its own. A line someone writes
    // into it, naming a copy of the keeper's as one of the program's, is not read, and the copy stays.
    void anOpenPipeIsNoRecordOfCopies()
    {
        const QString path = TestEnv::TankFileHolding("goals\r\nheader\r\n");
        const QString copy = QFileInfo(path).absolutePath() + "/Data autre version 20241120-213000.par";
        Write(copy, "goals\r\n");
        const QByteArray native = QFile::encodeName(OwnName(QStringLiteral("copies")));
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        // This end is open before the start looks, and never waits: the pipe holds the line until
        // someone reads it.
        const int end = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(end >= 0);
        const auto closeEnd = qScopeGuard([end] { ::close(end); });
        const QByteArray line = QFile::encodeName(copy) + '\t' + QFile::encodeName(path) + '\n';
        QCOMPARE(::write(end, line.constData(), size_t(line.size())), ssize_t(line.size()));
        QVERIFY(Connexion().PrepareLocal());
        QCOMPARE(TestEnv::ReadBytes(copy), QByteArray("goals\r\n"));
        QByteArray left(4096, '\0');
        left.truncate(qMax<ssize_t>(::read(end, left.data(), size_t(left.size())), 0));
        QCOMPARE(left, line);
    }

    // A lock file this account cannot open is never replaced: the start says so, names the file, and
    // ends.
    void unopenableLockFileIsToldAndNamed()
    {
        const QString data = DataFolderPath();
        QVERIFY(QDir().mkpath(data));
        const QString lockPath = InstanceLockPath(data);
        Write(lockPath, "4242\nPelvarion\nailleurs\n");
        QVERIFY(::chmod(QFile::encodeName(lockPath).constData(), 0) == 0);
        Dialogs::Answer(vbOK);
        bool prepared = true;
        {
            OrdinaryAccount keeper(data, true);
            prepared = Connexion().PrepareLocal();
        }
        ::chmod(QFile::encodeName(data).constData(), 0755);
        QVERIFY(!prepared);
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        QCOMPARE(Dialogs::ShownList()[0].style, 16);
        QCOMPARE(
            Dialogs::ShownList()[0].text,
            QStringLiteral("Le fichier ") + lockPath +
                QStringLiteral(" ne peut pas être ouvert : le logiciel ne peut pas s'assurer qu'il est seul "
                               "à utiliser le dossier des données.\nSi aucune autre copie du logiciel ne "
                               "fonctionne (sous un autre compte ou sur un autre ordinateur), supprimez ce "
                               "fichier, puis relancez le logiciel."));
        // The file is as it was, and nothing of this start is in the data folder.
        ::chmod(QFile::encodeName(lockPath).constData(), 0644);
        QCOMPARE(TestEnv::ReadBytes(lockPath), QByteArray("4242\nPelvarion\nailleurs\n"));
        QVERIFY(!QFile::exists(data + QStringLiteral("/Log")));
    }

    void readOnlyDataFolderIsToldOnce()
    {
        const QString data = DataFolderPath();
        Write(data + QStringLiteral("/Salinite.par"), "mine");
        QVERIFY(QDir().mkpath(data + QStringLiteral("/Stats")));
        Dialogs::Answer(vbOK);
        bool prepared = false;
        {
            OrdinaryAccount keeper(data, false);
            prepared = Connexion().PrepareLocal();
        }
        ::chmod(QFile::encodeName(data).constData(), 0755);
        QVERIFY(prepared);
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        QCOMPARE(Dialogs::ShownList()[0].style, 48);
        QCOMPARE(Dialogs::ShownList()[0].title, QStringLiteral("Pelvarion 240502"));
        QCOMPARE(
            Dialogs::ShownList()[0].text,
            QStringLiteral("Le dossier des données ") + data +
                QStringLiteral(" ne peut pas être écrit : rien ne pourra y être enregistré pendant cette "
                               "session (relevés, réglages des outils, catalogues mis à jour).\nDonnez à "
                               "votre compte le droit d'écrire dans ce dossier, puis relancez le logiciel."));
        // Nothing is fetched that could not be kept, and no box says so again.
        QVERIFY(!DataFolderWritable());
        QVERIFY(!AcquireFile(QStringLiteral("Tanks.key")));
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        QVERIFY(!SentAhead(ServerFileUrl(QStringLiteral("Tanks.key"))));
        QCOMPARE(TestEnv::ReadBytes(data + QStringLiteral("/Salinite.par")), QByteArray("mine"));

        // Once the keeper may write there again, the next start says nothing.
        ReleaseInstanceLock();
        Dialogs::Clear();
        QVERIFY(Connexion().PrepareLocal());
        QVERIFY(Dialogs::ShownList().empty());
        QVERIFY(DataFolderWritable());
    }

    // Whether the process a note or a folder name gives is a copy of this program: process numbers
    // come round again after a reboot, and a live process of another program is no copy.
    void runsThisProgram_data()
    {
        QTest::addColumn<QString>("process");
        QTest::addColumn<bool>("copy");
        QTest::newRow("this very process") << "self" << true;
        QTest::newRow("a process that ended") << "ended" << false;
        QTest::newRow("another program") << "sleep" << false;
        QTest::newRow("a program named pelvarion") << "pelvarion" << true;
        QTest::newRow("ended, not yet waited for") << "zombie" << false;
    }
    void runsThisProgram()
    {
        QFETCH(QString, process);
        QFETCH(bool, copy);
        qint64 pid = 0;
        QProcess child;
        if (process == u"self") {
            pid = QCoreApplication::applicationPid();
        } else if (process == u"ended") {
            pid = 2147483000;
        } else if (process == u"zombie") {
            pid = ::fork();
            if (pid == 0)
                ::_exit(0);
            QTRY_VERIFY_WITH_TIMEOUT(TestEnv::ReadBytes(QStringLiteral("/proc/%1/stat").arg(pid)).contains(") Z "),
                                     TestEnv::kAnswerBound);
        } else {
            QString program = QStringLiteral("/bin/sleep");
            if (process == u"pelvarion") {
                program = TestEnv::Root() + QStringLiteral("/bin/pelvarion");
                QVERIFY(QDir().mkpath(TestEnv::Root() + QStringLiteral("/bin")));
                QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
            }
            child.start(program, {QStringLiteral("30")});
            QVERIFY(child.waitForStarted());
            pid = child.processId();
        }
        QCOMPARE(RunsThisProgram(pid), copy);
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
        if (process == u"zombie")
            ::waitpid(pid_t(pid), nullptr, 0);
    }

    void abandonedFirstRunCopiesAreRemoved()
    {
        QProcess running;
        running.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        QVERIFY(running.waitForStarted());
        const QString data = DataFolderPath();
        const QString ended = data + QStringLiteral(".partial-2147483000");
        const QString otherProgram =
            data + QStringLiteral(".partial-") + QString::number(running.processId());
        const QString stillCopying =
            data + QStringLiteral(".partial-") + QString::number(QCoreApplication::applicationPid());
        for (const QString& partial : {ended, otherProgram, stillCopying})
            Write(partial + QStringLiteral("/Templates/Modèle.txt"), "half");
        Write(data + QStringLiteral("/Salinite.par"), "mine");
        QVERIFY(Connexion().PrepareLocal());
        QVERIFY(!QFileInfo::exists(ended));
        QVERIFY(!QFileInfo::exists(otherProgram));
        QVERIFY(QFileInfo::exists(stillCopying + QStringLiteral("/Templates/Modèle.txt")));
        QVERIFY(TestEnv::ReadBytes(data + QStringLiteral("/Log")).contains(".partial-2147483000"));
        running.kill();
        running.waitForFinished();
        QDir(stillCopying).removeRecursively();
    }

    void firstStartThatLostTheRaceLeavesTheOtherCopysFolder()
    {
        // Another first start renamed its whole copy into place while this one was copying.
        const QString theirs = DataFolderPath() + QStringLiteral("/Salinite.par");
        QVERIFY(!QFileInfo::exists(DataFolderPath()));
        QVERIFY(CopyProgramFolder(program_, DataFolderPath()));
        Write(theirs, "theirs");
        QVERIFY(CopyProgramFolder(program_, DataFolderPath()));
        QCOMPARE(TestEnv::ReadBytes(theirs), QByteArray("theirs"));
        QCOMPARE(QDir(TestEnv::Root() + QStringLiteral("/data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Pelvarion")});
    }

    // --- the please-wait window -----------------------------------------------------------------

    void waitMessageIsLoggedAndShownOnlyFromTheSecondTick()
    {
        G_DataPath = DataFolderPath();
        QDir().mkpath(G_DataPath);
        SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 3, 7)));
        const QString message = QStringLiteral("Recherche d'une nouvelle version éventuelle\r\nmerci de patienter ...");
        SetWaitMessage(message);
        Wait* wait = WaitWindow();
        QVERIFY(wait);
        QCOMPARE(wait->windowTitle(), QStringLiteral("Merci de patienter ..."));
        QCOMPARE(wait->Msg->text(), message);
        QCOMPARE(wait->Timer->interval(), 500);
        QVERIFY(wait->Timer->isActive());
        QVERIFY(!wait->isVisible());
        QVERIFY(TestEnv::ReadBytes(LogFilePath()).contains(
            "========== 24/05/02 14:03:07 Recherche d'une nouvelle version \xE9ventuelle\r\nmerci de patienter ..."));

        wait->Timer_Timer();
        QVERIFY(!wait->isVisible()); // an operation that ends within one tick shows nothing
        wait->Timer_Timer();
        QVERIFY(wait->isVisible());
        QVERIFY(wait->Msg->isVisible());
        QVERIFY(!wait->Picture->pixmap().isNull()); // its picture, looked up as it shows
        wait->Timer_Timer();
        QVERIFY(!wait->Msg->isVisible()); // blinking
        wait->Timer_Timer();
        QVERIFY(wait->Msg->isVisible());
        QVERIFY(wait->isVisible());

        const QString second = QStringLiteral("Téléchargement\r\nmerci de patienter ...");
        SetWaitMessage(second);
        QCOMPARE(WaitWindow(), wait); // same window, new text
        QCOMPARE(wait->TickState, 2);
        QVERIFY(TestEnv::ReadBytes(LogFilePath()).contains("T\xE9l\xE9" "chargement"));

        UnloadWait();
        QVERIFY(!WaitWindow());
        SetWaitMessage(second);
        QVERIFY(WaitWindow());
        QCOMPARE(WaitWindow()->TickState, 0); // a fresh load
        QVERIFY(!WaitWindow()->isVisible());
    }

    void closingTheWaitWindowUnloadsIt()
    {
        SetWaitMessage(QStringLiteral("Envoi\r\nmerci de patienter ..."));
        QPointer<Wait> wait = WaitWindow();
        wait->Timer_Timer();
        wait->Timer_Timer();
        QVERIFY(wait->isVisible());
        wait->close(); // as the launcher closes a window left behind by a tool
        QVERIFY(!WaitWindow());
        QVERIFY(!wait || !wait->Timer->isActive());
        SetWaitMessage(QStringLiteral("Suite\r\nmerci de patienter ..."));
        QVERIFY(WaitWindow() != wait.data());
        QCOMPARE(WaitWindow()->TickState, 0);
        WaitWindow()->Timer_Timer();
        WaitWindow()->Timer_Timer();
        QVERIFY(WaitWindow()->isVisible()); // the next message shows again
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!wait);
    }

    void waitWindowSitsBelowTheTopOfTheScreen()
    {
        SetWaitMessage(QStringLiteral("x"));
        Wait* wait = WaitWindow();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(wait->y(), area.top() + wait->height());
        QVERIFY(qAbs(wait->x() + wait->width() / 2 - area.center().x()) <= 1);
    }
};

PELVARION_TEST_MAIN(TestStartup)
#include "test_startup.moc"
