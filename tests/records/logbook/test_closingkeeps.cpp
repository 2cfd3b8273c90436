// The Log Book closed by the launcher while a record added is not saved, "Oui" to the question: the
// save fails (the tank's share went away behind a client that answers looks from its cache and holds
// writes, or the local disk refuses the file), and the window goes all the same. The record is kept in
// the data folder as "Log Book 1 non enregistré <date-heure>.par" and told in one box naming it; no box
// says the data stay in a window that is going.

#include "records/logbook/LogBook.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "records/logbook/datafile.h"
#include "records/logbook/keptrecords.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "shell/launcher/Main.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolTable.h"
#include "support/CachingShare.h"
#include "support/ChildRun.h"
#include "support/FaultyDoor.h"
#include "support/HomeOnItsOwnMount.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <cerrno>
#include <thread>

using namespace Logbook;

namespace {

constexpr char kShareVariable[] = "PELVARION_TEST_SHARE";
const QString kAskSave = QStringLiteral("Voulez-vous sauver les modifications ?");

QByteArray TankBytes()
{
    return JoinAnsiLines({QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\""),
                          QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2"),
                          QStringLiteral("02/11/2024 10:00:00      24      26") + QString(11 * 7, u' '),
                          QStringLiteral("01/11/2024 10:00:00      24      26") + QString(11 * 7, u' ')});
}

} // namespace

class TestClosingKeeps : public QObject {
    Q_OBJECT

    QStringList told_;

    // Tank 1 with its two records, a record of 25.9 added and not saved.
    std::unique_ptr<LogBook> OpenAndAdd()
    {
        auto w = std::make_unique<LogBook>();
        w->LoadForm();
        if (!w->IsLoaded() || w->Records->count() != 2)
            return {};
        Ui::Type(w->Param[1], QStringLiteral("25.9"));
        w->Add->click();
        if (w->Records->count() != 3 || !w->FileSave->isEnabled())
            return {};
        told_.clear();
        return w;
    }

    // The launcher's closing; then what the keeper finds: the record kept in the data folder, told in
    // one box after the question, and nothing said of data staying in a window.
    void CloseAndCheckKept(const QString& because)
    {
        MainWindow().Form_Unload();
        const QStringList kept = KeptFileNames(G_DataPath, QStringLiteral("1"));
        QCOMPARE(kept, QStringList{QStringLiteral("Log Book 1 non enregistré 20241120-213000.par")});
        const QString keptPath = G_DataPath + u'/' + kept.front();
        const DataFileContent content = ParseDataFile(TestEnv::ReadBytes(keptPath));
        QCOMPARE(content.records.size(), 3);
        QVERIFY2(content.records.front().startsWith(QStringLiteral("20/11/2024")) &&
                     content.records.front().contains(QStringLiteral("25.9")),
                 qPrintable(content.records.front()));
        // A look that finds the share away before the save offers the wait for a share waking (declined
        // here) between the question and the box that tells where the data went.
        QVERIFY2(told_.front() == kAskSave &&
                     (told_.size() == 2 ||
                      (told_.size() == 3 && told_.at(1).startsWith(QStringLiteral("En attente de réponse")))),
                 qPrintable(told_.join(u'\n')));
        QVERIFY2(told_.back().startsWith(because), qPrintable(told_.back()));
        QVERIFY2(told_.back().contains(QDir::toNativeSeparators(keptPath)), qPrintable(told_.back()));
        QVERIFY2(!told_.back().contains(QStringLiteral("restent dans la fenêtre")), qPrintable(told_.back()));
    }

private slots:
    void init()
    {
        TestEnv::Fresh();
        SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, 30, 0)));
        RegisterLogbookTools();
        SetLauncherUserName("maree");
        // No invitation to the forum at the closing.
        QSettings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"))
            .setValue(QStringLiteral("LeForumTirvane"), G_Version);
        told_.clear();
        Dialogs::HandleAll([this](DialogCall& call) {
            told_ << call.text;
            return QVariant(int(call.text == kAskSave ? vbYes : vbOK));
        });
    }
    void cleanup()
    {
        SetWriteFailureForTests({});
        SetWriteFailureErrorForTests(EIO);
        SetShellClockForTests(QDateTime());
        TestEnv::DeleteToolWindows();
    }

    // Tank 1's folder a link into the share; the share goes away after the record is added: the
    // closing's save finds the folder answering from the client's cache and is held. The same with the
    // home (the data folder's) on a mount of its own two folders down, as an encrypted home or one
    // mounted for each account is.
    void aShareThatHoldsTheSaveAtTheLaunchersClosing_data()
    {
        QTest::addColumn<bool>("ownHome");
        QTest::newRow("home on the test's disk") << false;
        QTest::newRow("home its own mount") << true;
    }
    void aShareThatHoldsTheSaveAtTheLaunchersClosing()
    {
        QFETCH(bool, ownHome);
        if (ChildRun::InChild()) {
            const HomeOnItsOwnMount home(ownHome);
            if (ownHome && !home.Mounted())
                QSKIP(qPrintable(home.Refusal()));
            const QString tank = G_DataPath + QStringLiteral("/Log Book 1");
            QVERIFY(QFile::link(qEnvironmentVariable(kShareVariable) + QStringLiteral("/bac1"), tank));
            const auto unlink = qScopeGuard([&tank] { QFile::remove(tank); });
            auto w = OpenAndAdd();
            QVERIFY(w);
            QVERIFY(!QFileInfo::exists(qEnvironmentVariable(kShareVariable) + u'/' +
                                       QString::fromLatin1(CachingShare::kGoAwayName)));
            // Its client answers looks from its cache, a little later.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            CloseAndCheckKept(QStringLiteral("Le dossier du bac n°1 (") + QDir::toNativeSeparators(tank) +
                              QStringLiteral(") ne répond pas"));
            QVERIFY(!w->IsLoaded());
            return; // and the process ends
        }
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString backing = TestEnv::Root() + QStringLiteral("/disk");
        TestEnv::WriteBytes(backing + QStringLiteral("/bac1/Data.par"), TankBytes());
        const ChildOverShare run = RunChildOverCachingShare(nas, backing, kShareVariable);
        if (!run.mounted)
            QSKIP(qPrintable(run.refusal));
        QVERIFY(run.passed);
        QCOMPARE(TestEnv::ReadBytes(backing + QStringLiteral("/bac1/Data.par")), TankBytes());
    }

    // The tank in the data folder, whose disk refuses the new file at that moment (full).
    void aLocalSaveRefusedAtTheLaunchersClosing()
    {
        const QString data = G_DataPath + QStringLiteral("/Log Book 1/Data.par");
        TestEnv::WriteBytes(data, TankBytes());
        auto w = OpenAndAdd();
        QVERIFY(w);
        // The first write is the tank's; the one that keeps the data aside finds room again.
        bool refused = false;
        SetWriteFailureErrorForTests(ENOSPC);
        SetWriteFailureForTests(
            [&refused](WriteCall call) { return call == WriteCall::Write && !std::exchange(refused, true); });
        CloseAndCheckKept(QStringLiteral("Impossible d'enregistrer le fichier ") + data);
        QVERIFY(refused);
        QVERIFY(!w->IsLoaded());
        QCOMPARE(TestEnv::ReadBytes(data), TankBytes());
    }

    void theReturnSaysWhyAndAFailingClosingKeepsOnce_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("because");
        QTest::addColumn<QString>("toDo"); // what the keeper does for the data to come back
        QTest::newRow("a full disk") << int(ENOSPC) << QStringLiteral("le disque est plein")
                                     << QStringLiteral("libérez de la place sur ce disque");
        QTest::newRow("a disk that only reads")
            << int(EROFS) << QStringLiteral("le disque n'accepte que la lecture")
            << QStringLiteral("rendez ce disque de nouveau accessible en écriture");
    }
    // The tank in the data folder; its disk refuses the closing's save, then the save of the return at
    // the next opening, then the closing's save again: the window's data, the same each time, are kept
    // in one file. At the opening where the disk takes them, they come back, and the box says why they
    // were kept (the disk's refusal), never that the tank's folder did not answer.
    void theReturnSaysWhyAndAFailingClosingKeepsOnce()
    {
        QFETCH(int, error);
        QFETCH(QString, because);
        QFETCH(QString, toDo);
        const QString data = G_DataPath + QStringLiteral("/Log Book 1/Data.par");
        TestEnv::WriteBytes(data, TankBytes());
        // The next write is refused, once.
        bool armed = false;
        SetWriteFailureErrorForTests(error);
        SetWriteFailureForTests(
            [&armed](WriteCall call) { return call == WriteCall::Write && std::exchange(armed, false); });
        auto w = OpenAndAdd();
        QVERIFY(w);
        armed = true;
        w->UnloadForm();
        QVERIFY(!armed);
        QCOMPARE(KeptFileNames(G_DataPath, QStringLiteral("1")),
                 QStringList{QStringLiteral("Log Book 1 non enregistré 20241120-213000.par")});
        const QByteArray kept =
            TestEnv::ReadBytes(G_DataPath + QStringLiteral("/Log Book 1 non enregistré 20241120-213000.par"));

        // Five minutes later: the return's save is refused, and so is the closing's.
        SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, 35, 0)));
        w.reset();
        armed = true;
        w = std::make_unique<LogBook>();
        w->LoadForm();
        QVERIFY(!armed);
        QCOMPARE(w->Records->count(), 3);
        QVERIFY(w->FileSave->isEnabled());
        armed = true;
        told_.clear();
        w->UnloadForm();
        QVERIFY(!armed);
        QVERIFY2(told_.size() == 2 && told_.front() == kAskSave, qPrintable(told_.join(u'\n')));
        QCOMPARE(KeptFileNames(G_DataPath, QStringLiteral("1")),
                 QStringList{QStringLiteral("Log Book 1 non enregistré 20241120-213000.par")});
        QCOMPARE(
            TestEnv::ReadBytes(G_DataPath + QStringLiteral("/Log Book 1 non enregistré 20241120-213000.par")),
            kept);
        // Nothing comes back by itself: the box says what the keeper can do.
        QVERIFY2(told_.back().contains(QStringLiteral("Log Book 1 non enregistré 20241120-213000.par")) &&
                     told_.back().contains(toDo) && !told_.back().contains(QStringLiteral("d'elles-mêmes")),
                 qPrintable(told_.back()));

        // The disk takes them now.
        SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, 40, 0)));
        w.reset();
        told_.clear();
        w = std::make_unique<LogBook>();
        w->LoadForm();
        QCOMPARE(ParseDataFile(TestEnv::ReadBytes(data)).records.size(), 3);
        QCOMPARE(KeptFileNames(G_DataPath, QStringLiteral("1")), QStringList());
        QVERIFY2(told_.size() == 1, qPrintable(told_.join(u'\n')));
        QVERIFY2(told_.front().contains(because), qPrintable(told_.front()));
        QVERIFY2(!told_.front().contains(QStringLiteral("ne répondait pas")), qPrintable(told_.front()));
        w->UnloadForm();
    }

    // The tank's disk full at every closing: 22.2 kept at 21:30, changed to 23.2 and kept at 21:31,
    // put back to 22.2 at 21:32 (the window's data then as the first kept file holds them). At 21:33
    // the disk takes the return: the tank holds the keeper's last word, 22.2, and no kept file stays.
    void aValuePutBackIsTheWordThatComesBack()
    {
        const QString data = G_DataPath + QStringLiteral("/Log Book 1/Data.par");
        TestEnv::WriteBytes(data, TankBytes());
        FaultyDoor door;
        door.Fail(data, FaultyDoor::Fault::Full, FaultyDoor::Writes);
        const auto closeWith = [&](int minute, const char* value) {
            SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, minute, 0)));
            auto w = std::make_unique<LogBook>();
            w->LoadForm();
            if (minute == 30) {
                Ui::Type(w->Param[1], QString::fromLatin1(value));
                w->Add->click();
            } else {
                w->Records->setCurrentRow(0);
                Ui::Type(w->Param[1], QString::fromLatin1(value));
                w->Update->click();
            }
            w->UnloadForm();
        };
        closeWith(30, "22.2");
        closeWith(31, "23.2");
        closeWith(32, "22.2");
        QCOMPARE(KeptFileNames(G_DataPath, QStringLiteral("1")).size(), qsizetype(2));

        door.Heal();
        SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, 33, 0)));
        auto w = std::make_unique<LogBook>();
        w->LoadForm();
        const DataFileContent content = ParseDataFile(TestEnv::ReadBytes(data));
        QCOMPARE(content.records.size(), 3);
        QVERIFY2(content.records.front().contains(QStringLiteral("22.2")), qPrintable(content.records.front()));
        QCOMPARE(KeptFileNames(G_DataPath, QStringLiteral("1")), QStringList());
        w->UnloadForm();
    }
};

PELVARION_TEST_MAIN(TestClosingKeeps)
#include "test_closingkeeps.moc"
