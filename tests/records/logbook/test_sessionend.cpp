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
    }
};

PELVARION_TEST_MAIN(TestSessionEnd)
#include "test_sessionend.moc"
