#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Log.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/errors/ErrorReport.h"
#include "shell/launcher/Connexion.h"
#include "shell/launcher/InstanceLock.h"
#include "shell/launcher/Main.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/ChildRun.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <memory>
#include <sys/stat.h>
#include <thread>

#include "support/TestServer.h"

namespace {

const QDateTime kWhen(QDate(2024, 5, 2), QTime(14, 3, 7));
const QString kCaption = QStringLiteral("Pelvarion 240502");

void NoInvitation()
{
    QSettings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"))
        .setValue(QStringLiteral("LeForumTirvane"), G_Version);
}

QStringList StatsFiles()
{
    return QDir(G_DataPath + QStringLiteral("/Stats")).entryList(QDir::Files, QDir::Name);
}

void WriteStats(int count)
{
    for (int i = 0; i < count; ++i)
        TestEnv::WriteBytes(G_DataPath + QStringLiteral("/Stats/24050214030%1u1.use").arg(i),
                            "-;240502140300;Salinite;u1\r\n127.0.0.1\r\n\r\n\r\n");
}

QString LogText()
{
    return FromAnsi(TestEnv::ReadBytes(LogFilePath()));
}

class KeepingTool : public ToolForm {
public:
    KeepingTool() : ToolForm(QStringLiteral("Salinite"), QStringLiteral("Eau de mer")) {}

protected:
    void WriteParameters(LineWriter& out) override
    {
        out.Text(QStringLiteral("Densite")).Number(1.025).EndLine();
    }
};

// What a failure leaves while the server is out of reach: its report and its capture, waiting in the
// reporter's folder. Returns their names.
QStringList LeaveUnsentReport()
{
    {
        KeepingTool tool;
        tool.LoadForm();
        Dialogs::Answer(vbOK);
        ReportError(&tool, QStringLiteral("Calcul_Click dans Salinite"), 5, QStringLiteral("D"));
    }
    Dialogs::Clear();
    return PendingReportFiles();
}

Main& Launcher()
{
    Main& main = MainWindow();
    main.setWindowTitle(kCaption);
    return main;
}

struct Server : TestServer {
    int Count(const QString& pathPart) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            if (r.path.contains(pathPart) || QString::fromLatin1(r.query).contains(pathPart))
                ++n;
        return n;
    }
};

} // namespace

class TestClosing : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestEnv::Fresh();
        SetShellClockForTests(kWhen);
    }
    void cleanup()
    {
        ResetToolWindows();
        TestEnv::DeleteToolWindows();
    }

    void noStatisticsGivesOnlyTheClosingMessage()
    {
        NoInvitation();
        LogEntry(QStringLiteral("Start Log"), QString(), QString());
        Launcher().Form_Unload();
        QVERIFY(Dialogs::ShownList().empty());
        const QString log = LogText();
        QVERIFY(!log.contains(QStringLiteral("Clôture du logiciel")));
        QVERIFY(log.contains(QStringLiteral(" Arrêt du logiciel\r\nmerci, à bientôt !")));
        // The log could not be sent: it stays for the next run.
        QVERIFY(QFile::exists(LogFilePath()));
        QCOMPARE(G_ParFile, LogFilePath());
        QCOMPARE(G_TimeStamp, QStringLiteral("240502140307"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void serverDownKeepsAllThreeRecords()
    {
        NoInvitation();
        WriteStats(3);
        const QStringList before = StatsFiles();
        QString uploadResult;
        Dialogs::Handle([&](DialogCall&) {
            uploadResult = G_UploadResult;
            return QVariant(int(vbOK));
        });
        Launcher().Form_Unload();
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        const Dialogs::Shown& shown = Dialogs::ShownList().front();
        QCOMPARE(shown.style, 64);
        QCOMPARE(shown.title, kCaption);
        QCOMPARE(shown.text,
                 QStringLiteral("Impossible d'envoyer les données statistiques : problème de connexion "
                                "Internet\n") +
                     uploadResult);
        QVERIFY(uploadResult.contains(before.first()));
        QCOMPARE(StatsFiles(), before);
        const QString log = LogText();
        QVERIFY(log.contains(QStringLiteral("Clôture du logiciel,\r\nenvoi des 3 statistiques.")));
        QVERIFY(log.indexOf(QStringLiteral("envoi des 3")) <
                log.indexOf(QStringLiteral("Arrêt du logiciel")));
        QVERIFY(QFile::exists(LogFilePath()));
    }

    void openToolsAreClosedAndSave()
    {
        NoInvitation();
        auto* open = new KeepingTool;
        open->LoadForm();
        QVERIFY(open->IsLoaded());
        ToolForm* unopened = ToolWindow(5);
        Launcher().Form_Unload();
        QVERIFY(!open->IsLoaded());
        QVERIFY(!open->isVisible());
        QCOMPARE(TestEnv::ReadBytes(open->ToolParameterFile()), QByteArray("\"Densite\",1.025\r\n"));
        QVERIFY(!unopened->IsLoaded());
        QVERIFY(!QFile::exists(unopened->ToolParameterFile()));
    }

    void forumInvitation_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("Le Forum Tirvane") << 1 << true << false << true;
        QTest::newRow("Non, merci") << 2 << false << false << true;
        QTest::newRow("Ne plus voir") << 3 << true << true << false;
        QTest::newRow("closed by its frame") << 0 << false << false << true;
    }
    void forumInvitation()
    {
        QFETCH(int, answer);
        QFETCH(bool, opened);
        QFETCH(bool, confirmed);
        QFETCH(bool, askedAgain);
        Dialogs::Answer(answer);
        if (confirmed)
            Dialogs::Answer(vbOK);
        Launcher().Form_Unload();

        const Dialogs::Shown& asked = Dialogs::ShownList().front();
        QCOMPARE(asked.kind, DialogKind::MessageBoxEx);
        QCOMPARE(asked.style, 32);
        QCOMPARE(asked.title, kCaption);
        QCOMPARE(asked.buttons, (QStringList{QStringLiteral("Le Forum Tirvane"), QStringLiteral("Non, merci"),
                                             QStringLiteral("Ne plus voir")}));
        QCOMPARE(
            asked.text,
            QStringLiteral("[B]Merci pour avoir utilisé le logiciel Pelvarion.[/B]\nVoulez-vous visiter ") +
                ForumHome() +
                QStringLiteral(" ?\n\nSi vous ne voulez plus voir ce message cliquez sur 'Ne plus voir'"));
        QCOMPARE(Dialogs::OpenedUrls(), opened ? QStringList{ForumHome()} : QStringList());
        QCOMPARE(Dialogs::Texts().size(), confirmed ? 2 : 1);
        if (confirmed) {
            QCOMPARE(Dialogs::ShownList()[1].style, 64);
            QCOMPARE(Dialogs::Texts()[1],
                     QStringLiteral(
                         "Vous ne verrez plus ce message jusqu'à la prochaine version du logiciel.\n\nVous "
                         "allez être dirigés vers ") +
                         ForumHome());
        }

        Dialogs::Clear();
        if (askedAgain)
            Dialogs::Answer(2);
        Launcher().Form_Unload();
        QCOMPARE(Dialogs::ShownList().size(), size_t(askedAgain ? 1 : 0));

        // A new version invites again.
        Dialogs::Clear();
        G_Version = QStringLiteral("240601");
        Dialogs::Answer(2);
        Launcher().Form_Unload();
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
    }

    void unsentReportWaitsWhileServerIsDown()
    {
        NoInvitation();
        G_UserID = QStringLiteral("u1");
        const QStringList waiting = LeaveUnsentReport();
        QCOMPARE(waiting,
                 (QStringList{QStringLiteral("240502140307u1.err"), QStringLiteral("240502140307u1.jpg")}));
        Launcher().Form_Unload();
        QCOMPARE(PendingReportFiles(), waiting);
    }

    void everythingSentIsDeleted()
    {
        Server server;
        QVERIFY(server.Start());
        NoInvitation();
        G_UserID = QStringLiteral("Gerard_Lefevre");
        WriteStats(3);
        // Left by a failure of an earlier run, while the server was out of reach.
        server.server.answerStatus(503, QStringLiteral("httpUpload"));
        const QStringList reports = LeaveUnsentReport();
        QCOMPARE(reports.size(), qsizetype(2));
        server.server.clearFaults();
        LogEntry(QStringLiteral("Start Log"), QString(), QString());
        Launcher().Form_Unload();
        QVERIFY(Dialogs::ShownList().empty());
        QVERIFY(StatsFiles().isEmpty());
        QCOMPARE(server.Stored(QStringLiteral("Usage")).size(), qsizetype(4));
        QVERIFY(server.Stored(QStringLiteral("Usage"))
                    .contains(QStringLiteral("240502140307Gerard_Lefevre.log")));
        QCOMPARE(server.Stored(QStringLiteral("Error")), reports);
        QVERIFY(PendingReportFiles().isEmpty());
        QCOMPARE(QDir(ErrorReportFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(!QFile::exists(LogFilePath()));
    }

    // A thread still at work aside (a share's folder settling) journals while the closing sends the
    // journal: each of its lines is either sent or kept for the next closing, none lost.
    void linesJournaledWhileTheJournalIsSentStay()
    {
        Server server;
        QVERIFY(server.Start());
        NoInvitation();
        G_UserID = QStringLiteral("Gerard_Lefevre");
        LogEntry(QStringLiteral("Start Log"), QString(), QString());
        int marks = 0;
        QTimer aside;
        QObject::connect(&aside, &QTimer::timeout, [&marks] {
            const int mark = marks++;
            std::thread([mark] {
                JournalThisThreadTo(LogFilePath());
                LogEntry(QStringLiteral("Marque"), QString(), QStringLiteral("marque n°%1.").arg(mark));
            }).join();
        });
        aside.start(0);
        Launcher().Form_Unload();
        aside.stop();
        QVERIFY(marks > 0);
        const QStringList sent = server.Stored(QStringLiteral("Usage")).filter(QStringLiteral(".log"));
        QCOMPARE(sent.size(), qsizetype(1));
        const QString both = FromAnsi(TestEnv::ReadBytes(server.server.store() + QStringLiteral("/Usage/") + sent[0])) +
                             LogText();
        for (int mark = 0; mark < marks; ++mark)
            QVERIFY2(both.contains(QStringLiteral("marque n°%1.").arg(mark)), qPrintable(QString::number(mark)));
        // What was sent is not kept again.
        QVERIFY(!LogText().contains(QStringLiteral("Start Log")));
    }

    // A link under the journal's name (a sync tool's, a dot-file manager's) is not the program's
    // journal: what it names is neither sent to the server nor touched, and the link stays.
    void aLinkedJournalIsNeitherSentNorRemoved()
    {
        Server server;
        QVERIFY(server.Start());
        NoInvitation();
        G_UserID = QStringLiteral("Gerard_Lefevre");
        const QString named = TestEnv::Root() + QStringLiteral("/nas/bac2/Data.par");
        const QByteArray records = "\"GoalSal\",\"35\"\r\nCa Mg KH rH2\r\n1/2/2024 420 1300 8\r\n";
        TestEnv::WriteBytes(named, records);
        QVERIFY(QFile::link(named, LogFilePath()));
        Launcher().Form_Unload();
        QVERIFY(server.Stored(QStringLiteral("Usage")).filter(QStringLiteral(".log")).isEmpty());
        QVERIFY(QFileInfo(LogFilePath()).isSymLink());
        QCOMPARE(TestEnv::ReadBytes(named), records);
    }

    // "Stats" a link to a folder of the keeper's (measures kept on a synced drive), or links the
    // keeper put in the program's own "Stats": what a link names is neither sent as usage statistics
    // nor removed, the link stays, and the closing says nothing of it. The records the program wrote
    // in its own "Stats" still go, and leave.
    void onlyTheRegularFilesOfItsOwnStatsGo_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("Stats a link to a folder") << "Stats";
        QTest::newRow("a link to a tank's records in Stats") << "Stats/240502140309u1.use";
        QTest::newRow("a link to a folder in Stats") << "Stats/mesures";
    }
    void onlyTheRegularFilesOfItsOwnStatsGo()
    {
        QFETCH(QString, link);
        Server server;
        QVERIFY(server.Start());
        NoInvitation();
        G_UserID = QStringLiteral("u1");
        const QString keepers = TestEnv::Root() + QStringLiteral("/nas");
        const QString records = keepers + QStringLiteral("/bac2/Data.par");
        const QString measures = keepers + QStringLiteral("/mesures");
        const QMap<QString, QByteArray> theirs = {
            {records, "\"GoalSal\",\"35\"\r\nCa Mg KH rH2\r\n1/2/2024 420 1300 8\r\n"},
            {measures + QStringLiteral("/240101120000u1.use"), "-;240101120000;Salinite;u1\r\n"},
            {measures + QStringLiteral("/releve.csv"), "1/2/2024;8,2\r\n"}};
        for (auto it = theirs.begin(); it != theirs.end(); ++it)
            TestEnv::WriteBytes(it.key(), it.value());
        QStringList ours;
        if (link == u"Stats") {
            QVERIFY(QDir(G_DataPath + u'/' + link).removeRecursively());
            QVERIFY(QFile::link(measures, G_DataPath + u'/' + link));
        } else {
            WriteStats(2);
            ours = StatsFiles();
            QVERIFY(QFile::link(link.endsWith(QStringLiteral(".use")) ? records : measures,
                                G_DataPath + u'/' + link));
        }
        Launcher().Form_Unload();
        QVERIFY(Dialogs::ShownList().empty());
        QStringList sent = server.Stored(QStringLiteral("Usage"));
        QCOMPARE(sent.filter(QStringLiteral(".log")).size(), qsizetype(1)); // the journal
        for (const QString& name : sent) {
            const QByteArray bytes =
                TestEnv::ReadBytes(server.server.store() + QStringLiteral("/Usage/") + name);
            for (const QByteArray& keeper : theirs)
                QVERIFY2(!bytes.contains(keeper), qPrintable(name));
        }
        sent.removeAll(QStringLiteral("240502140307u1.log"));
        QCOMPARE(sent, ours);
        for (const QString& name : ours)
            QVERIFY(!QFileInfo::exists(G_DataPath + QStringLiteral("/Stats/") + name));
        QVERIFY(QFileInfo(G_DataPath + u'/' + link).isSymLink());
        for (auto it = theirs.begin(); it != theirs.end(); ++it)
            QCOMPARE(TestEnv::ReadBytes(it.key()), it.value());
        // The journal, as it went.
        const QString log =
            FromAnsi(TestEnv::ReadBytes(server.server.store() + QStringLiteral("/Usage/240502140307u1.log")));
        QVERIFY(log.contains(QStringLiteral("Arrêt du logiciel")));
        QCOMPARE(log.contains(QStringLiteral("Clôture du logiciel")), !ours.isEmpty());
        QCOMPARE(log.contains(QStringLiteral("envoi des 2 statistiques.")), !ours.isEmpty());
    }

    // An error report waiting to be sent whose name now holds a link (a sync tool's, to a tank's
    // records): what the link names is not sent as a report, nor removed, and the link stays. The
    // capture waiting beside it still goes.
    void aLinkedReportIsNeitherSentNorRemoved()
    {
        NoInvitation();
        G_UserID = QStringLiteral("u1");
        const QStringList waiting = LeaveUnsentReport();
        QCOMPARE(waiting,
                 (QStringList{QStringLiteral("240502140307u1.err"), QStringLiteral("240502140307u1.jpg")}));
        const QString report = ErrorReportFolder() + u'/' + waiting.first();
        const QString records = TestEnv::Root() + QStringLiteral("/nas/bac2/Data.par");
        const QByteArray bytes = "\"GoalSal\",\"35\"\r\nCa Mg KH rH2\r\n1/2/2024 420 1300 8\r\n";
        TestEnv::WriteBytes(records, bytes);
        QVERIFY(QFile::remove(report));
        QVERIFY(QFile::link(records, report));
        Server server;
        QVERIFY(server.Start());
        Launcher().Form_Unload();
        QVERIFY(Dialogs::ShownList().empty());
        QCOMPARE(server.Stored(QStringLiteral("Error")), QStringList{waiting.last()});
        QVERIFY(QFileInfo(report).isSymLink());
        QCOMPARE(TestEnv::ReadBytes(records), bytes);
        QVERIFY(PendingReportFiles().isEmpty());
    }

    // A pipe with no other end under a name the closing reads or sends (a keeper's mkfifo, a sync
    // tool's leftover) is never opened in a way that waits for that end: the closing ends, run in a
    // child process that fails the test when it hangs. Nothing of the pipe is sent, and it stays.
    void aPipeWithNoOtherEndHoldsNoClosing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("the journal") << "Log";
        QTest::newRow("the list of waiting reports") << "Error/.pelvarion-rapports";
        QTest::newRow("a record in Stats") << "Stats/240502140309u1.use";
    }
    void aPipeWithNoOtherEndHoldsNoClosing()
    {
        if (!ChildRun::InChild()) {
            QVERIFY(ChildRun::Passes());
            return;
        }
        QFETCH(QString, name);
        Server server;
        QVERIFY(server.Start());
        NoInvitation();
        G_UserID = QStringLiteral("u1");
        WriteStats(1);
        QVERIFY(QDir().mkpath(ErrorReportFolder()));
        const QByteArray pipe = QFile::encodeName(G_DataPath + u'/' + name);
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        Launcher().Form_Unload();
        QVERIFY(Dialogs::ShownList().empty());
        QVERIFY(!server.Stored(QStringLiteral("Usage")).contains(QFileInfo(name).fileName()));
        QVERIFY(server.Stored(QStringLiteral("Usage")).contains(QStringLiteral("240502140300u1.use")));
        struct stat still {};
        QCOMPARE(::lstat(pipe.constData(), &still), 0);
        QVERIFY(S_ISFIFO(still.st_mode));
    }

    // Keepers put their own files in the data folder and in the reporter's folder there, named as
    // phones and cameras name them: no start and no closing sends or removes one, whatever its name.
    // A report the program wrote and could not send goes at the next closing that reaches the server,
    // and only then leaves the disk.
    void keepersFilesStayWhileUnsentReportsGo()
    {
        NoInvitation();
        SetKeyDataValue(QStringLiteral("UserID"), QStringLiteral("u1"));
        G_UserID = QStringLiteral("u1");
        const QStringList keepers = {
            QStringLiteral("1701423045123.jpg"),
            QStringLiteral("202412011230 Mon bac.jpg"),
            QStringLiteral("20241201123045.jpg"),
            QStringLiteral("202412011230-notes.err"),
            // What an earlier version left unsent beside them cannot be told from them either.
            QStringLiteral("240501101010u1.err"),
            QStringLiteral("240501101010u1.jpg"),
        };
        for (const QString& name : keepers) {
            TestEnv::WriteBytes(G_DataPath + u'/' + name, name.toUtf8());
            TestEnv::WriteBytes(ErrorReportFolder() + u'/' + name, name.toUtf8());
        }
        QStringList keepersByName = keepers;
        keepersByName.sort();

        // A failure while the server is out of reach: its report and capture wait, through a closing.
        {
            KeepingTool tool;
            tool.LoadForm();
            Dialogs::Answer(vbOK);
            ReportError(&tool, QStringLiteral("Calcul_Click dans Salinite"), 5, QStringLiteral("D"));
        }
        const QStringList waiting = {QStringLiteral("240502140307u1.err"),
                                     QStringLiteral("240502140307u1.jpg")};
        QCOMPARE(PendingReportFiles(), waiting);
        Launcher().Form_Unload();
        QCOMPARE(PendingReportFiles(), waiting);

        // The next run, with the server at hand: its start, then its closing.
        ReleaseInstanceLock();
        QVERIFY(Connexion().PrepareLocal());
        NoInvitation(); // of the version the start took
        Server server;
        QVERIFY(server.Start());
        Dialogs::Clear();
        Launcher().Form_Unload();
        QVERIFY(Dialogs::ShownList().empty());
        ReleaseInstanceLock();
        QCOMPARE(server.Stored(QStringLiteral("Error")), waiting);
        QVERIFY(PendingReportFiles().isEmpty());
        QCOMPARE(QDir(ErrorReportFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name), keepersByName);
        for (const QString& name : keepers) {
            QCOMPARE(TestEnv::ReadBytes(G_DataPath + u'/' + name), name.toUtf8());
            QCOMPARE(TestEnv::ReadBytes(ErrorReportFolder() + u'/' + name), name.toUtf8());
        }
        for (const QString& folder : {QStringLiteral("Error"), QStringLiteral("Usage")})
            for (const QString& name : server.Stored(folder))
                QVERIFY2(!keepers.contains(name), qPrintable(name));
    }

    void refusedUploadsKeepFilesAndTellTheMaker()
    {
        Server server;
        QVERIFY(server.Start());
        server.server.answerStatus(500, QStringLiteral("httpUpload"));
        NoInvitation();
        G_UserID = QStringLiteral("Gérard");
        WriteStats(3);
        Dialogs::Answer(vbOK);
        Launcher().Form_Unload();
        QCOMPARE(StatsFiles().size(), qsizetype(3));
        QVERIFY(QFile::exists(LogFilePath()));
        // One statistics attempt, then the log; no error reports wait, so nothing else.
        QCOMPARE(server.Count(QStringLiteral("httpUpload")), 2);
        QCOMPARE(server.Count(QStringLiteral("VIZOvevaZer")), 1);
        for (const auto& r : server.server.requests()) {
            if (!r.path.contains(QStringLiteral("VIZOvevaZer")))
                continue;
            const QString query = QString::fromLatin1(r.query);
            QVERIFY(query.contains(QStringLiteral("Subject=Erreur%20upload%20Log%20file%20G%C3%A9rard")) ||
                    query.contains(QStringLiteral("Subject=Erreur%20upload%20Log%20file%20G%E9rard")));
            QVERIFY(query.contains(QStringLiteral("Message=Impossible%20d%27envoyer%20le%20log%20")));
        }
    }
};

PELVARION_TEST_MAIN(TestClosing)
#include "test_closing.moc"
