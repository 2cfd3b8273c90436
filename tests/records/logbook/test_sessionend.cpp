// The desktop session ends while the Log Book holds a record added and not saved, and Balling a value
// typed, or while the Log Book's closing waits for its tank's share, away, to save that record: the
// program gets SIGTERM (run in a child process, as a keeper's run). It keeps the record in
// the data folder as "Log Book 1 non enregistré <date-heure>.par" and Balling's values in its file,
// shows no box (nobody is there to answer it), and ends. The next start names the kept file once.

#include "app/RegisterAllTools.h"
#include "chemistry/Balling.h"
#include "records/logbook/LogBook.h"
#include "records/logbook/datafile.h"
#include "records/logbook/keptrecords.h"
#include "shell/files/AtomicWrite.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/FolderWait.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/launcher/SessionEnd.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/OwnFilesAside.h"
#include "shell/tool/ToolTable.h"
#include "support/ChildRun.h"
#include "support/DeadShare.h"
#include "support/TestEnv.h"
#include "support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <csignal>
#include <sys/mount.h>

using namespace Logbook;

namespace {

constexpr char kHandOff[] = "PELVARION_TEST_HANDOFF";

QByteArray TankBytes()
{
    return JoinAnsiLines({QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\""),
                          QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2"),
                          QStringLiteral("01/11/2024 10:00:00      24      26") + QString(11 * 7, u' ')});
}

} // namespace

class TestSessionEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterAllTools(); }
    void init()
    {
        TestEnv::Fresh();
        SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, 30, 0)));
        SetLauncherUserName("maree");
    }
    void cleanup()
    {
        SetWriteStepHookForTests({});
        SetShellClockForTests(QDateTime());
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
    }

    void unsavedDataAreKeptAtSigtermAndNamedAtTheNextStart_data()
    {
        QTest::addColumn<bool>("waiting");
        QTest::newRow("records typed, not saved") << false;
        QTest::newRow("the closing's save waiting for the tank's share") << true;
    }
    void unsavedDataAreKeptAtSigtermAndNamedAtTheNextStart()
    {
        QFETCH(bool, waiting);
        const QString handOff = TestEnv::Root() + QStringLiteral("/handoff");
        if (ChildRun::InChild()) {
            const QString parent = qEnvironmentVariable(kHandOff);
            const QString nas = TestEnv::Root() + QStringLiteral("/nas");
            // Any box that tells something is noted for the parent to see: nobody would answer it.
            // The closing's question is answered "Oui"; the wait for the share is waited in, and the
            // session ends then.
            QTimer term;
            Dialogs::HandleAll([parent, &term](DialogCall& call) {
                if (call.kind == DialogKind::Modal && call.name == QLatin1String(kFolderWaitName)) {
                    QObject::connect(&term, &QTimer::timeout, [box = call.window] {
                        if (box->isVisible())
                            ::raise(SIGTERM);
                    });
                    term.start(20);
                    return call.real();
                }
                if (call.text.startsWith(QStringLiteral("Voulez-vous sauver")))
                    return QVariant(int(vbYes));
                QFile told(parent + QStringLiteral(".told"));
                if (told.open(QIODevice::Append))
                    told.write(call.text.toUtf8() + '\n');
                return QVariant(int(vbOK));
            });
            const QString tank = G_DataPath + QStringLiteral("/Log Book 1");
            if (waiting) {
                TestEnv::WriteBytes(nas + QStringLiteral("/bac1/Data.par"), TankBytes());
                QVERIFY(QFile::link(nas + QStringLiteral("/bac1"), tank));
            } else {
                TestEnv::WriteBytes(tank + QStringLiteral("/Data.par"), TankBytes());
            }
            auto* logBook = qobject_cast<LogBook*>(ToolWindowByName(QStringLiteral("LogBook")));
            QVERIFY(logBook);
            logBook->LoadForm();
            QCOMPARE(logBook->Records->count(), 1);
            Ui::Type(logBook->Param[1], QStringLiteral("25.9"));
            logBook->Add->click();
            QCOMPARE(logBook->Records->count(), 2);
            auto* balling = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
            QVERIFY(balling);
            balling->LoadForm();
            Ui::Type(balling->VolTot, QStringLiteral("650"));
            TestEnv::WriteBytes(parent,
                                QFile::encodeName(TestEnv::Root()) + '\n' + QFile::encodeName(G_DataPath));
            QFile::remove(parent + QStringLiteral(".told"));

            WatchSessionEnd();
            if (waiting) {
                // The share's server dies; the keeper closes the Log Book and says "Oui".
                DeadShare dead(nas);
                if (!dead.Dead()) {
                    TestEnv::WriteBytes(parent + QStringLiteral(".skip"), dead.Refusal().toUtf8());
                    return;
                }
                logBook->close();
                QFAIL("the wait for the share ended before the session did");
            }
            ::raise(SIGTERM);
            // The program ends between two of its events; still here at the bound is the failure.
            QTest::qWait(TestEnv::kAnswerBound);
            QFAIL("SIGTERM did not end the program");
        }
        qputenv(kHandOff, QFile::encodeName(handOff));
        const bool passed = ChildRun::Passes();
        qunsetenv(kHandOff);
        QVERIFY2(passed, "the program did not end at SIGTERM");
        const QList<QByteArray> paths = TestEnv::ReadBytes(handOff).split('\n');
        QCOMPARE(paths.size(), 2);
        const QString childRoot = QFile::decodeName(paths.at(0));
        const QString childData = QFile::decodeName(paths.at(1));
        QVERIFY(childData.startsWith(childRoot));
        const QString savedData = G_DataPath;
        const auto restore = qScopeGuard([&] {
            G_DataPath = savedData;
            // The dead share's mount stays behind the ended child: it goes before its folder.
            ::umount2(QFile::encodeName(childRoot + QStringLiteral("/nas")).constData(), MNT_DETACH);
            QFile::remove(childData + QStringLiteral("/Log Book 1"));
            QDir(childRoot).removeRecursively();
        });
        if (QFileInfo::exists(handOff + QStringLiteral(".skip")))
            QSKIP(TestEnv::ReadBytes(handOff + QStringLiteral(".skip")).constData());
        QVERIFY2(!QFileInfo::exists(handOff + QStringLiteral(".told")),
                 TestEnv::ReadBytes(handOff + QStringLiteral(".told")).constData());

        const QStringList kept = KeptFileNames(childData, QStringLiteral("1"));
        QCOMPARE(kept, QStringList{QStringLiteral("Log Book 1 non enregistré 20241120-213000.par")});
        const DataFileContent content = ParseDataFile(TestEnv::ReadBytes(childData + u'/' + kept.front()));
        QCOMPARE(content.records.size(), 2);
        QVERIFY2(content.records.front().contains(QStringLiteral("25.9")),
                 qPrintable(content.records.front()));
        if (!waiting)
            QCOMPARE(TestEnv::ReadBytes(childData + QStringLiteral("/Log Book 1/Data.par")), TankBytes());
        QVERIFY(TestEnv::ReadBytes(childData + QStringLiteral("/Balling.par")).contains("650"));

        // The next start, on that data folder, names the kept file once.
        G_DataPath = childData;
        QStringList told;
        Dialogs::HandleAll([&told](DialogCall& call) {
            told << call.text;
            return QVariant(int(vbOK));
        });
        const QString keptPath = QDir::toNativeSeparators(childData + u'/' + kept.front());
        QCOMPARE(TellKeptUntold(QStringLiteral("Pelvarion")), QStringList{keptPath});
        QVERIFY2(told.size() == 1 && told.front().contains(keptPath), qPrintable(told.join(u'\n')));
        QCOMPARE(TellKeptUntold(QStringLiteral("Pelvarion")), QStringList());
        QCOMPARE(told.size(), 1);
        if (waiting)
            return;
        // The Log Book opened at that start takes the record back, and says why it was kept: the
        // session's end, not a folder that did not answer.
        told.clear();
        auto* logBook = qobject_cast<LogBook*>(ToolWindowByName(QStringLiteral("LogBook")));
        QVERIFY(logBook);
        logBook->LoadForm();
        QCOMPARE(logBook->Records->count(), 2);
        QCOMPARE(KeptFileNames(childData, QStringLiteral("1")), QStringList());
        QVERIFY2(told.size() == 1 && told.front().contains(QStringLiteral("à la fin de la session")) &&
                     !told.front().contains(QStringLiteral("ne répondait pas")),
                 qPrintable(told.join(u'\n')));
        logBook->UnloadForm();
    }

    void whatTheTanksFileHoldsIsNeitherKeptNorToldAtSigterm_data()
    {
        QTest::addColumn<bool>("duringSave");
        QTest::newRow("the histograms question up") << false;
        QTest::newRow("during the save itself") << true;
    }
    // A record added and saved: the session ends (SIGTERM) while the save's publishing asks whether to
    // publish the histograms, or as the new file takes its name. The tank's file holds what the window
    // shows: nothing is kept aside, and the next start says nothing of a session that ended early.
    void whatTheTanksFileHoldsIsNeitherKeptNorToldAtSigterm()
    {
        QFETCH(bool, duringSave);
        const QString handOff = TestEnv::Root() + QStringLiteral("/handoff");
        if (ChildRun::InChild()) {
            const QString parent = qEnvironmentVariable(kHandOff);
            TestServer server;
            QVERIFY(server.Start());
            const auto told = [parent](const QString& text) {
                QFile file(parent + QStringLiteral(".told"));
                if (file.open(QIODevice::Append))
                    file.write(text.toUtf8() + '\n');
            };
            Dialogs::HandleAll([told, duringSave](DialogCall& call) {
                if (call.text == QStringLiteral("Voulez-vous sauver les histogrammes ?")) {
                    // The session ends while the box is up: it waits in its own loop, where the
                    // signal's keeping runs.
                    if (!duringSave)
                        ::raise(SIGTERM);
                    return call.real();
                }
                told(call.text);
                return QVariant(int(vbOK));
            });
            const QString tank = G_DataPath + QStringLiteral("/Log Book 1");
            TestEnv::WriteBytes(tank + QStringLiteral("/Data.par"), TankBytes());
            auto* logBook = qobject_cast<LogBook*>(ToolWindowByName(QStringLiteral("LogBook")));
            QVERIFY(logBook);
            logBook->LoadForm();
            QCOMPARE(logBook->Records->count(), 1);
            Ui::Type(logBook->Param[1], QStringLiteral("25.9"));
            logBook->Add->click();
            QCOMPARE(logBook->Records->count(), 2);
            TestEnv::WriteBytes(parent, QFile::encodeName(G_DataPath));
            QFile::remove(parent + QStringLiteral(".told"));
            WatchSessionEnd();
            if (duringSave)
                SetWriteStepHookForTests([](WriteStep step) {
                    if (step == WriteStep::Renamed)
                        ::raise(SIGTERM);
                    return true;
                });
            logBook->FileSave_Click();
            QTest::qWait(TestEnv::kAnswerBound);
            QFAIL("SIGTERM did not end the program");
        }
        qputenv(kHandOff, QFile::encodeName(handOff));
        const bool passed = ChildRun::Passes();
        qunsetenv(kHandOff);
        QVERIFY2(passed, "the program did not end at SIGTERM");
        const QString childData = QFile::decodeName(TestEnv::ReadBytes(handOff));
        QVERIFY(!childData.isEmpty());
        const auto restore =
            qScopeGuard([&] { QDir(QFileInfo(childData).absolutePath()).removeRecursively(); });
        QVERIFY2(!QFileInfo::exists(handOff + QStringLiteral(".told")),
                 TestEnv::ReadBytes(handOff + QStringLiteral(".told")).constData());
        const DataFileContent content =
            ParseDataFile(TestEnv::ReadBytes(childData + QStringLiteral("/Log Book 1/Data.par")));
        QCOMPARE(content.records.size(), 2);
        QVERIFY(content.records.front().contains(QStringLiteral("25.9")));
        QCOMPARE(KeptFileNames(childData, QStringLiteral("1")), QStringList());
        const QString savedData = G_DataPath;
        const auto back = qScopeGuard([&] { G_DataPath = savedData; });
        G_DataPath = childData;
        Dialogs::AnswerAll(vbOK);
        QCOMPARE(TellKeptUntold(QStringLiteral("Pelvarion")), QStringList());
        QCOMPARE(Dialogs::Texts(), QStringList());
    }

    void aRecordRemovedAfterTheSessionsRequestStaysRemoved_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("saved") << QStringLiteral("saved");
        QTest::newRow("closed without saving") << QStringLiteral("not saved");
        QTest::newRow("kept again at the session's end") << QStringLiteral("kept again");
    }
    // The session asks the program to save (a logout begins): the record added and not saved is kept
    // aside. The keeper cancels the logout and the program goes on; the keeper deletes that record, and
    // then saves, or closes the Log Book without saving, or the session ends after all. At the next
    // opening the record does not come back from what the request kept, and nothing kept is left.
    void aRecordRemovedAfterTheSessionsRequestStaysRemoved()
    {
        QFETCH(QString, then);
        const QString tank = G_DataPath + QStringLiteral("/Log Book 1");
        TestEnv::WriteBytes(tank + QStringLiteral("/Data.par"), TankBytes());
        Dialogs::HandleAll([then](DialogCall& call) {
            if (call.text.startsWith(QStringLiteral("Voulez-vous sauver")))
                return QVariant(int(then == QStringLiteral("not saved") ? vbNo : vbYes));
            return QVariant(int(vbOK));
        });
        auto* logBook = qobject_cast<LogBook*>(ToolWindowByName(QStringLiteral("LogBook")));
        QVERIFY(logBook);
        logBook->LoadForm();
        QCOMPARE(logBook->Records->count(), 1);
        Ui::Type(logBook->Param[1], QStringLiteral("25.9"));
        logBook->Add->click();
        QCOMPARE(logBook->Records->count(), 2);

        // The session's request to save, as the session manager sends it; the logout is cancelled.
        KeepAtSessionEnd();
        QCOMPARE(KeptFileNames(G_DataPath, QStringLiteral("1")).size(), 1);
        QVERIFY(logBook->IsLoaded());
        QCOMPARE(logBook->Records->count(), 2);

        // The keeper deletes the record added.
        logBook->Records->setCurrentRow(0);
        QVERIFY(logBook->Records->currentItem()->text().contains(QStringLiteral("25.9")));
        logBook->Del->click();
        QCOMPARE(logBook->Records->count(), 1);
        if (then == QStringLiteral("saved")) {
            QVERIFY(logBook->FileSave_Click());
            logBook->UnloadForm();
        } else if (then == QStringLiteral("not saved")) {
            logBook->UnloadForm();
        } else {
            // The session ends after all, and a kill follows: what is kept then holds no such record.
            KeepAtSessionEnd();
            for (const QString& name : KeptFileNames(G_DataPath, QStringLiteral("1")))
                for (const QString& record :
                     ParseDataFile(TestEnv::ReadBytes(G_DataPath + u'/' + name)).records)
                    QVERIFY2(!record.contains(QStringLiteral("25.9")), qPrintable(name));
            logBook->UnloadForm();
        }
        QVERIFY(!logBook->IsLoaded());
        QCOMPARE(KeptFileNames(G_DataPath, QStringLiteral("1")), QStringList());

        logBook->LoadForm();
        QCOMPARE(logBook->Records->count(), 1);
        QVERIFY(!logBook->Records->item(0)->text().contains(QStringLiteral("25.9")));
        const DataFileContent content = ParseDataFile(TestEnv::ReadBytes(tank + QStringLiteral("/Data.par")));
        QCOMPARE(content.records.size(), 1);
        QCOMPARE(KeptFileNames(G_DataPath, QStringLiteral("1")), QStringList());
        logBook->UnloadForm();
    }
};

PELVARION_TEST_MAIN(TestSessionEnd)
#include "test_sessionend.moc"
