// A Log Book save not known to have landed that did land: the writer gone after the new "Data.par"
// took its name but before it answered, or the rename let through after the window gave up on it.
// The keeper is told what the file holds, and the next save does not keep the window's own version
// aside as "Data autre version <date>.par", another program's.

#include "records/logbook/LogBook.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "records/logbook/datafile.h"
#include "records/logbook/keptrecords.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "support/FaultyDoor.h"
#include "support/FilesHelpers.h"
#include "support/ShareGuard.h"
#include "support/SlowShare.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <atomic>
#include <csignal>
#include <unistd.h>

using namespace Logbook;

namespace {

QString TankFolder()
{
    return TestEnv::DataPath() + QStringLiteral("/Log Book 1");
}

QString TankFile()
{
    return TankFolder() + QStringLiteral("/Data.par");
}

QByteArray OneRecord()
{
    return JoinAnsiLines({QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\""),
                          QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2"),
                          QStringLiteral("12/11/2024 19:00:00      24") + QString(12 * 7, u' ')});
}

QStringList OtherVersions()
{
    const ShareGuard::TestsOwnWork look;
    return QDir(TankFolder()).entryList({QStringLiteral("Data autre version*")}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestOwnLateWrite : public QObject {
    Q_OBJECT
    std::unique_ptr<LogBook> w;
    std::unique_ptr<SlowShare> share_;

    void Open()
    {
        w = std::make_unique<LogBook>();
        w->LoadForm();
        QCOMPARE(w->Records->count(), 1);
    }

    // Tank 1's folder a link into a share that answers at once, holding one record; why not, when the
    // system lets the test mount no share.
    QString ShareTank()
    {
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        TestEnv::WriteBytes(disk + QStringLiteral("/bac1/Data.par"), OneRecord());
        if (!QDir().mkpath(nas))
            return QStringLiteral("no folder ") + nas;
        share_ = std::make_unique<SlowShare>(nas, disk, std::chrono::milliseconds(0));
        if (!share_->Answering())
            return share_->Refusal();
        if (!QFile::link(nas + QStringLiteral("/bac1"), TankFolder()))
            return QStringLiteral("no link ") + TankFolder();
        return {};
    }

    // The tank's file as the share holds it, read here by the test itself.
    QByteArray TankBytes()
    {
        const ShareGuard::TestsOwnWork test;
        return TestEnv::ReadBytes(TankFile());
    }

    // The boxes that speak of the tank's file.
    QStringList AddAndSave(const QString& value)
    {
        Dialogs::Clear();
        Ui::Type(w->Param[1], value);
        w->Add_Click();
        Dialogs::AnswerAll(vbOK);
        w->FileSave_Click();
        // What is said of the tank's file (the publishing that follows a save speaks of the server).
        return Dialogs::Texts().filter(TankFile());
    }

private slots:
    void init()
    {
        TestEnv::Fresh();
        SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, 30, 0)));
        RegisterLogbookTools();
        Dialogs::Clear();
    }
    void cleanup()
    {
        SetWriteStepHookForTests({});
        SetWriteFailureForTests({});
        Dialogs::AnswerAll(vbNo);
        w.reset();
        // The link goes before the share: the test's own clean-up would look through it.
        if (QFileInfo(TankFolder()).isSymLink())
            QFile::remove(TankFolder());
        share_.reset();
        SetShellClockForTests(QDateTime());
        TestEnv::DeleteToolWindows();
    }

    // The tank's folder a link into a share, written by the files helper, which ends once the new
    // file has its name, before it answers.
    void aSaveThatLandedUnknownIsToldAsSaved()
    {
        if (const QString refusal = ShareTank(); !refusal.isEmpty())
            QSKIP(qPrintable(refusal));
        Open();
        FaultyDoor door;
        door.Fail(TankFile(), FaultyDoor::Fault::HelperDeadAfter, FaultyDoor::Writes, 1);
        const QStringList told = AddAndSave(QStringLiteral("25"));
        QCOMPARE(door.Met(), 1);
        QVERIFY(ParseDataFile(TankBytes()).records.size() == 2);
        QVERIFY2(told.size() == 1 && told.front().startsWith(QStringLiteral("Le fichier ") + TankFile() +
                                                             QStringLiteral(" a été enregistré")),
                 qPrintable(told.join(u'\n')));

        const QStringList again = AddAndSave(QStringLiteral("26"));
        QVERIFY2(again.isEmpty(), qPrintable(again.join(u'\n')));
        QCOMPARE(ParseDataFile(TankBytes()).records.size(), 3);
        QCOMPARE(OtherVersions(), QStringList());
    }

    // A logout while a save's files helper renames on the share: the session's SIGTERM reaches every
    // process of it, the helper too. The save goes on to its end and lands, told as saved; the
    // session's keeping then finds the tank holding the window's records: no copy of them is kept, and
    // no version the save replaced stays beside the tank.
    void aLogoutDuringASaveOnAShareLetsItLand()
    {
        if (const QString refusal = ShareTank(); !refusal.isEmpty())
            QSKIP(qPrintable(refusal));
        Open();
        std::atomic<int> signalled{0};
        share_->OnRequest([&signalled](uint32_t opcode) {
            if ((opcode == FUSE_RENAME || opcode == FUSE_RENAME2 || opcode == FUSE_LINK) && signalled == 0)
                signalled = KillFilesHelpers(SIGTERM);
        });
        const QStringList told = AddAndSave(QStringLiteral("25"));
        share_->OnRequest({});
        QCOMPARE(signalled.load(), 1);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(u'\n')));
        QCOMPARE(ParseDataFile(TankBytes()).records.size(), 2);
        QVERIFY(!w->FileSave->isEnabled());
        w->KeepForSessionEnd();
        QCOMPARE(KeptFileNames(G_DataPath, QStringLiteral("1")), QStringList());
        QCOMPARE(OtherVersions(), QStringList());
    }

    // The tank's folder a link into a share that answers all along; the files helper writing the new
    // file ends before its rename. The keeper is told the save failed because that helper
    // stopped, never that the folder does not answer; the next save lands, with nothing set aside.
    void aHelperKilledBeforeTheRenameIsToldAsSuch()
    {
        if (const QString refusal = ShareTank(); !refusal.isEmpty())
            QSKIP(qPrintable(refusal));
        Open();
        FaultyDoor door;
        door.Fail(TankFile(), FaultyDoor::Fault::HelperDead, FaultyDoor::Writes, 1);
        const QStringList told = AddAndSave(QStringLiteral("25"));
        QCOMPARE(door.Met(), 1);
        QCOMPARE(TankBytes(), OneRecord());
        QCOMPARE(Dialogs::Texts().filter(QStringLiteral("ne répond pas")), QStringList());
        QVERIFY2(told.size() == 1 &&
                     told.front().startsWith(QStringLiteral("Impossible d'enregistrer le fichier ") +
                                             TankFile()) &&
                     told.front().contains(QStringLiteral("programme auxiliaire")),
                 qPrintable(Dialogs::Texts().join(u'\n')));
        QVERIFY(w->FileSave->isEnabled());

        Dialogs::Clear();
        Dialogs::AnswerAll(vbOK);
        QVERIFY(w->FileSave_Click());
        QCOMPARE(ParseDataFile(TankBytes()).records.size(), 2);
        QCOMPARE(OtherVersions(), QStringList());
    }

    // The tank's folder in the data folder, its save meeting each end the door can tell: the keeper
    // reads each as its own. A share that did not answer, or is gone, as a share away; a full disk, a
    // refusal, a disk that only reads, in the disk's own words; a helper that died, as the helper's
    // stop, never as the share's. Nothing is written, and the records stay in the window.
    void eachEndOfASaveIsToldAsItsOwn_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("said");
        QTest::newRow("away") << int(FaultyDoor::Fault::Away) << QStringLiteral("ne répond pas");
        QTest::newRow("gone") << int(FaultyDoor::Fault::Gone) << QStringLiteral("ne répond pas");
        QTest::newRow("full") << int(FaultyDoor::Fault::Full) << QStringLiteral("Le disque est plein.");
        QTest::newRow("refused") << int(FaultyDoor::Fault::Refused) << QStringLiteral("refuse l'accès");
        QTest::newRow("read-only") << int(FaultyDoor::Fault::ReadOnly)
                                   << QStringLiteral("n'accepte que la lecture");
        QTest::newRow("helper dead") << int(FaultyDoor::Fault::HelperDead)
                                     << QStringLiteral("programme auxiliaire");
    }
    void eachEndOfASaveIsToldAsItsOwn()
    {
        QFETCH(int, fault);
        QFETCH(QString, said);
        TestEnv::WriteBytes(TankFile(), OneRecord());
        Open();
        FaultyDoor door;
        door.Fail(TankFile(), FaultyDoor::Fault(fault), FaultyDoor::Writes);
        AddAndSave(QStringLiteral("25"));
        QVERIFY(door.Met() > 0);
        const QString told = Dialogs::Texts().join(u'\n');
        QVERIFY2(told.contains(said), qPrintable(told));
        const bool away = said == QStringLiteral("ne répond pas");
        QVERIFY2(away || !told.contains(QStringLiteral("ne répond pas")), qPrintable(told));
        QVERIFY2(away || told.contains(QStringLiteral("Impossible d'enregistrer le fichier ") + TankFile()),
                 qPrintable(told));
        QCOMPARE(TankBytes(), OneRecord());
        QCOMPARE(w->Records->count(), 2);
        QVERIFY(w->FileSave->isEnabled());
    }

    // The tank's folder a link into a share that answers all along; the files helper reading
    // "Data.par" is killed while the share holds its read. The keeper is told the helper stopped,
    // never that the folder does not answer; nothing is written over the file, and the next opening
    // reads it.
    void aHelperKilledWhileReadingIsToldAsSuch()
    {
        if (const QString refusal = ShareTank(); !refusal.isEmpty())
            QSKIP(qPrintable(refusal));
        std::atomic<int> killed{0};
        share_->OnRequest([&killed](uint32_t opcode) {
            if (opcode == FUSE_READ && killed == 0)
                killed = KillFilesHelpers();
        });
        Dialogs::AnswerAll(vbOK);
        w = std::make_unique<LogBook>();
        w->LoadForm();
        share_->OnRequest({});
        QCOMPARE(killed.load(), 1);
        QCOMPARE(w->Records->count(), 0);
        const QStringList told = Dialogs::Texts().filter(TankFolder());
        QVERIFY2(told.size() == 1 && told.front().contains(QStringLiteral("programme auxiliaire")),
                 qPrintable(Dialogs::Texts().join(u'\n')));
        QCOMPARE(Dialogs::Texts().filter(QStringLiteral("ne répond pas")), QStringList());
        w.reset();
        QCOMPARE(TankBytes(), OneRecord());

        Dialogs::Clear();
        Open();
        QCOMPARE(Dialogs::Texts().filter(TankFolder()), QStringList());
    }

    // The writer is killed once its new file is finished, before it takes the name (as on a file
    // system without a name exchange); the keeper saves again, and that save lands. At the next start the
    // finished file holds nothing "Data.par" does not: it goes, and no copy of it is kept beside.
    void aFinishedFileTheTankHoldsLeavesNoCopy()
    {
        TestEnv::WriteBytes(TankFile(), OneRecord());
        Open();
        TestEnv::SimulateFileSystem(TestEnv::FileSystem::NoExchangeLinks);
        bool stopped = false;
        SetWriteStepHookForTests([&stopped](WriteStep step) {
            return step != WriteStep::Finished || std::exchange(stopped, true);
        });
        const QStringList told = AddAndSave(QStringLiteral("25"));
        QVERIFY(stopped);
        SetWriteStepHookForTests({});
        QVERIFY2(told.size() == 1 && told.front().startsWith(QStringLiteral("Impossible d'enregistrer")),
                 qPrintable(told.join(u'\n')));
        const QStringList finished =
            QDir(TankFolder())
                .entryList({QStringLiteral("Data.par.~pelvarion+*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(finished.size(), 1);
        // Saved again, as the disk allows, the save lands.
        SetWriteFailureForTests({});
        Dialogs::Clear();
        Dialogs::AnswerAll(vbOK);
        QVERIFY(w->FileSave_Click());
        QCOMPARE(ParseDataFile(TankBytes()).records.size(), 2);

        // The next start.
        w.reset();
        RemoveWriteLeftoversUnder(TestEnv::DataPath(), 2);
        // The graphs the save published stand beside it.
        const QStringList left =
            QDir(TankFolder()).entryList({QStringLiteral("Data*")}, QDir::Files | QDir::Hidden);
        QVERIFY2(left == QStringList{QStringLiteral("Data.par")}, qPrintable(left.join(u'\n')));
        QCOMPARE(ParseDataFile(TankBytes()).records.size(), 2);
    }

    // The writer stops before the rename, and the rename comes later, after the window told the save
    // failed (a share letting it through after the bound): the next save knows the file in place as
    // the window's own.
    void aRenameThatLandsLateIsNoOtherProgramsVersion()
    {
        TestEnv::WriteBytes(TankFile(), OneRecord());
        Open();
        bool stopped = false;
        SetWriteStepHookForTests([&stopped](WriteStep step) {
            return step != WriteStep::Checked || std::exchange(stopped, true);
        });
        const QStringList told = AddAndSave(QStringLiteral("25"));
        QVERIFY(stopped);
        SetWriteStepHookForTests({});
        QVERIFY2(told.size() == 1 && told.front().startsWith(QStringLiteral("Impossible d'enregistrer")),
                 qPrintable(told.join(u'\n')));
        QCOMPARE(TankBytes(), OneRecord());
        // The rename lands now.
        const QStringList temporaries =
            QDir(TankFolder())
                .entryList({QStringLiteral("Data.par.~pelvarion*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(temporaries.size(), 1);
        QVERIFY(::rename(QFile::encodeName(TankFolder() + u'/' + temporaries.front()).constData(),
                         QFile::encodeName(TankFile()).constData()) == 0);
        QCOMPARE(ParseDataFile(TankBytes()).records.size(), 2);

        const QStringList again = AddAndSave(QStringLiteral("26"));
        QVERIFY2(again.isEmpty(), qPrintable(again.join(u'\n')));
        QCOMPARE(ParseDataFile(TankBytes()).records.size(), 3);
        QCOMPARE(OtherVersions(), QStringList());
    }
};

PELVARION_TEST_MAIN(TestOwnLateWrite)
#include "test_ownlatewrite.moc"
