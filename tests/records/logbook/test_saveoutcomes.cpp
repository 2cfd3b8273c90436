// What a Log Book save leaves when it fails or is killed midway, as the keeper finds it afterwards:
// at the closing, and at the next start.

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
#include "shell/tool/OwnFilesAside.h"
#include "support/FaultyDoor.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <atomic>
#include <memory>
#include <cerrno>
#include <functional>
#include <unistd.h>

namespace {

const QString kHeader = QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2");
const QString kGoals = QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"");
const QString kRecord = QStringLiteral("12/11/2024 19:00:00      24") + QString(12 * 7 + 7, u' ');
const QDateTime kNow(QDate(2024, 11, 20), QTime(21, 30, 0));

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
    return JoinAnsiLines({kGoals, kHeader, kRecord});
}

// What the next start does with what a save left.
void NextStart()
{
    RemoveWriteLeftoversUnder(G_DataPath, 2);
    RemoveOwnCopiesLeft();
}

} // namespace

class TestSaveOutcomes : public QObject {
    Q_OBJECT
    LogBook* w = nullptr;

    LogBook* Open()
    {
        w = new LogBook;
        w->LoadForm();
        return w;
    }
    void Close()
    {
        Dialogs::AnswerAll(vbNo);
        delete w;
        w = nullptr;
    }
    // Tank 1 with one record, opened, the record's temperature changed to 25.5 ("Modifier").
    void OpenAndEdit()
    {
        QDir().mkpath(TankFolder());
        TestEnv::WriteBytes(TankFile(), OneRecord());
        Open();
        w->Records->setCurrentRow(0);
        Ui::Type(w->Param[1], "25.5");
        w->Update_Click();
    }
    // The window's save, stopped at the first step `go` refuses, as a killed program stops.
    void SaveCut(const std::function<bool(WriteStep)>& go)
    {
        SetWriteStepHookForTests(go);
        Dialogs::AnswerAll(vbOK);
        w->FileSave_Click();
        SetWriteStepHookForTests({});
    }
    static void FileSystemRows()
    {
        QTest::addColumn<int>("fileSystem");
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems)
            QTest::newRow(name) << int(fileSystem);
    }
    bool AddAndSave(const QString& value)
    {
        Dialogs::Clear();
        Ui::Type(w->Param[1], value);
        w->Add_Click();
        Dialogs::AnswerAll(vbOK);
        return w->FileSave_Click();
    }

private slots:
    void init()
    {
        TestEnv::Fresh();
        SetShellClockForTests(kNow);
        RegisterLogbookTools();
        Dialogs::Clear();
    }
    void cleanup()
    {
        SetWriteStepHookForTests({});
        SetWriteFailureForTests({});
        if (w)
            Close();
        SetShellClockForTests(QDateTime());
        TestEnv::DeleteToolWindows();
    }

    // A save that could neither give the new file its name nor put the version set aside back (an
    // I/O error, no name exchange) names where that version is kept. It stays there: the closing does
    // not take it for a copy of the program's while Data.par is missing. Saving again at the closing
    // ("Oui") says what it did without an empty name, and leaves one new file waiting, the latest,
    // which the next start puts in place.
    void aVersionTheBoxNamesStaysAndOneNewFileWaits()
    {
        QDir().mkpath(TankFolder());
        TestEnv::WriteBytes(TankFile(), OneRecord());
        Open();
        SetWriteFailureForTests([](WriteCall call) {
            return call == WriteCall::LastRename ||
                   TestEnv::FileSystemRefuses(TestEnv::FileSystem::NoExchangeLinks, call);
        });
        const QString kept = TankFolder() + "/Data autre version 20241120-213000.par";
        QVERIFY(!AddAndSave("25"));
        QVERIFY2(Dialogs::LastText().contains("la version précédente est conservée sous " + kept + " et"),
                 qPrintable(Dialogs::LastText()));
        QVERIFY(!QFileInfo::exists(TankFile()));

        Dialogs::Clear();
        Ui::Type(w->Param[1], "26");
        w->Add_Click();
        Dialogs::Answer(vbYes); // "Voulez-vous sauver les modifications ?"
        Dialogs::AnswerAll(vbOK);
        w->close();
        QCOMPARE(Dialogs::Texts().first(), QString("Voulez-vous sauver les modifications ?"));
        QCOMPARE(
            Dialogs::LastText(),
            "Impossible d'enregistrer le fichier " + TankFile() +
                "\nLe disque a signalé une erreur d'écriture.\nLes données restent dans la fenêtre ; le "
                "fichier n'a pas pu reprendre son nom : le nouveau fichier sera mis en place au prochain "
                "démarrage du logiciel.");
        QCOMPARE(QDir(TankFolder()).entryList({"Data.par.~pelvarion+*"}, QDir::Files | QDir::Hidden).size(),
                 1);
        // Closed without saving: the version the box named is still there.
        Close();
        QCOMPARE(TestEnv::ReadBytes(kept), OneRecord());

        SetWriteFailureForTests({});
        NextStart();
        QCOMPARE(TestEnv::ReadBytes(kept), OneRecord());
        QCOMPARE(QDir(TankFolder()).entryList({"Data*"}, QDir::Files | QDir::Hidden),
                 QStringList({"Data autre version 20241120-213000.par", "Data.par"}));
        Open();
        QCOMPARE(w->Records->count(), 3);
    }

    // Data.par a link into a synced folder outside the data folder, on a drive without name
    // exchange: a save killed right after the version in place was set aside leaves the new file
    // finished beside the link's file. The next start puts it there: the Log Book opens with the
    // saved record, and Data.par is still the link.
    void aLinkedFileKilledAfterTheSetAsideComesBackWhole_data()
    {
        QTest::addColumn<int>("fileSystem");
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems)
            if (fileSystem != TestEnv::FileSystem::Local)
                QTest::newRow(name) << int(fileSystem);
    }
    void aLinkedFileKilledAfterTheSetAsideComesBackWhole()
    {
        QFETCH(int, fileSystem);
        const QString synced = TestEnv::Root() + "/Synced";
        QDir().mkpath(synced);
        QDir().mkpath(TankFolder());
        TestEnv::WriteBytes(synced + "/Data.par", OneRecord());
        QCOMPARE(::symlink(QFile::encodeName(synced + "/Data.par").constData(),
                           QFile::encodeName(TankFile()).constData()),
                 0);
        Open();
        QCOMPARE(w->Records->count(), 1);
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        SetWriteStepHookForTests([](WriteStep step) { return step != WriteStep::SetAside; });
        AddAndSave("25");
        SetWriteStepHookForTests({});
        SetWriteFailureForTests({});
        QVERIFY(!QFileInfo::exists(synced + "/Data.par"));
        Close();

        NextStart();
        QVERIFY(QFileInfo(TankFile()).isSymLink());
        QCOMPARE(QFile::symLinkTarget(TankFile()), synced + "/Data.par");
        QCOMPARE(QDir(synced).entryList(QDir::Files | QDir::Hidden), QStringList{"Data.par"});
        Open();
        QCOMPARE(w->Records->count(), 2);
    }

    // A record changed ("Modifier") and saved; the save is cut short (a logout, a share given up on)
    // once the version the window read has left the name. That version holds the record's old line,
    // which the new file lacks: the next start, finding the tank holding the saved edit, removes it,
    // and no "Data autre version" stays beside the tank for good.
    void theVersionAnEditReplacedLeavesOnceTheEditLanded_data() { FileSystemRows(); }
    void theVersionAnEditReplacedLeavesOnceTheEditLanded()
    {
        QFETCH(int, fileSystem);
        OpenAndEdit();
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        SaveCut([](WriteStep step) { return step != WriteStep::Exchanged && step != WriteStep::SetAside; });
        SetWriteFailureForTests({});
        QVERIFY(!QDir(TankFolder()).entryList({"Data autre version*"}, QDir::Files).isEmpty());
        Close();

        NextStart();
        const QStringList left = QDir(TankFolder()).entryList({"Data*"}, QDir::Files | QDir::Hidden);
        QVERIFY2(left == QStringList{"Data.par"}, qPrintable(left.join(", ")));
        Open();
        QCOMPARE(w->Records->count(), 1);
        QCOMPARE(w->Param[1]->text().trimmed(), QString("25.5"));
    }

    // The helper writing a save dies once the version the window read has left the name; the window,
    // still open, takes another record and saves again, and that save lands. The version the first
    // save set aside is the one the keeper's saves replaced: the next start removes it, though the
    // tank holds neither what the first save wrote nor the version's edited line.
    void theVersionReadLeavesOnceALaterSaveLanded_data() { FileSystemRows(); }
    void theVersionReadLeavesOnceALaterSaveLanded()
    {
        QFETCH(int, fileSystem);
        OpenAndEdit();
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        SaveCut([](WriteStep step) { return step != WriteStep::Exchanged && step != WriteStep::SetAside; });
        QVERIFY(!QDir(TankFolder()).entryList({"Data autre version*"}, QDir::Files).isEmpty());
        QVERIFY(AddAndSave("26"));
        SetWriteFailureForTests({});
        Close();

        NextStart();
        const QStringList left = QDir(TankFolder()).entryList({"Data*"}, QDir::Files | QDir::Hidden);
        QVERIFY2(left == QStringList{"Data.par"}, qPrintable(left.join(", ")));
        Open();
        QCOMPARE(w->Records->count(), 2);
    }

    // A save killed once its new file stood under the kept name, and the tank changed by another
    // program before the next start: that start cannot finish the save over a version it did not
    // read. The new file stays, and the keeper is told in a box where it is, not in the journal alone.
    void aCutSaveThatCannotBeFinishedIsToldInABox()
    {
        OpenAndEdit();
        SaveCut([](WriteStep step) { return step != WriteStep::Aside; });
        Dialogs::AnswerAll(vbNo);
        delete w;
        w = nullptr;
        const QByteArray other = JoinAnsiLines({kGoals, kHeader, QString(kRecord).replace("24", "23")});
        TestEnv::WriteBytes(TankFile(), other);
        Dialogs::Clear();

        NextStart();
        QCOMPARE(TestEnv::ReadBytes(TankFile()), other);
        const QStringList kept = QDir(TankFolder()).entryList({"Data autre version*"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        Dialogs::AnswerAll(vbOK);
        TellCopiesKeptAtStart(QStringLiteral("Pelvarion"));
        QCOMPARE(Dialogs::Texts().size(), 1);
        QVERIFY2(Dialogs::LastText().contains(TankFolder() + "/" + kept.first()) &&
                     Dialogs::LastText().contains("Rien n'en est perdu"),
                 qPrintable(Dialogs::LastText()));
        // Told once.
        TellCopiesKeptAtStart(QStringLiteral("Pelvarion"));
        QCOMPARE(Dialogs::Texts().size(), 1);
    }

    // A record changed ("Modifier") and saved; the program dies (a crash, an out-of-memory kill, a
    // forced shutdown) at any step of the save, on any kind of file system. At the next start the
    // edit is in the tank, or the keeper is told in a box where it is kept; no file beside the tank
    // holds it unsaid, and none stays once all it holds is in the tank.
    void anEditCutAtAnyStepOfItsSaveIsInTheTankOrTold_data()
    {
        QTest::addColumn<int>("fileSystem");
        QTest::addColumn<int>("step");
        const QList<QPair<const char*, WriteStep>> steps = {
            {"created", WriteStep::Created},     {"written", WriteStep::Written},
            {"synced", WriteStep::Synced},       {"checked", WriteStep::Checked},
            {"aside", WriteStep::Aside},         {"exchanged", WriteStep::Exchanged},
            {"finished", WriteStep::Finished},   {"set aside", WriteStep::SetAside},
            {"renamed", WriteStep::Renamed},     {"folder synced", WriteStep::FolderSynced}};
        for (const auto& [fsName, fileSystem] : TestEnv::kFileSystems)
            for (const auto& [stepName, step] : steps)
                QTest::newRow(qPrintable(QString("%1, killed once %2").arg(fsName, stepName)))
                    << int(fileSystem) << int(step);
    }
    void anEditCutAtAnyStepOfItsSaveIsInTheTankOrTold()
    {
        QFETCH(int, fileSystem);
        QFETCH(int, step);
        OpenAndEdit();
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        bool killed = false;
        SaveCut([&killed, step](WriteStep at) {
            if (killed || int(at) != step)
                return !killed;
            return !(killed = true);
        });
        SetWriteFailureForTests({});
        // The program is gone: its window writes nothing more.
        Dialogs::AnswerAll(vbNo);
        delete w;
        w = nullptr;
        Dialogs::Clear();

        NextStart();
        Dialogs::AnswerAll(vbOK);
        Open();
        const bool landed = w->Param[1]->text().trimmed() == QString("25.5");
        const QStringList told = Dialogs::Texts();
        QStringList beside = QDir(TankFolder()).entryList({"Data*"}, QDir::Files | QDir::Hidden);
        beside.removeAll("Data.par");
        if (landed || step < int(WriteStep::Written)) {
            // Cut before the new file held the edit whole, the tank stands as it was, with nothing
            // beside it; once it did, the edit is the keeper's saved word, whatever came after.
            QVERIFY2(beside.isEmpty(), qPrintable(beside.join(", ") + " | " + told.join("\n--\n")));
        } else {
            // Not in the tank: a box says where it waits.
            QVERIFY2(!killed || !told.isEmpty(),
                     qPrintable("not landed, nothing told; beside: " + beside.join(", ")));
        }
        // The tank is never without its records.
        QCOMPARE(w->Records->count(), 1);
    }

    // Tank 1's folder on a NAS; the record changed to 25.5 and saved; the program (and its helper)
    // killed as the save first reaches the share (the look at its folder, before any byte of the
    // file): the next start names what it kept of the window, and the next opening puts 25.5 in the
    // tank, Entrée keeping the keeper's newest word.
    void anEditSavedOnAShareSurvivesAKillBeforeTheShareSawIt()
    {
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas));
        TestEnv::WriteBytes(nas + QStringLiteral("/Data.par"), OneRecord());
        QVERIFY(QFile::link(nas, TankFolder()));
        const auto answerByDefault = [](DialogCall& call) -> QVariant {
            if (call.kind == DialogKind::MessageBoxEx)
                return static_cast<MyMsgBox*>(call.window)->DefaultButton();
            return int(vbOK);
        };
        Dialogs::HandleAll(answerByDefault);
        {
            auto door = std::make_unique<FaultyDoor>();
            door->LieAway(TankFolder());
            std::atomic<bool> dead{false};
            const auto onShare = [&](const QString& path) {
                return path == TankFolder() || path.startsWith(TankFolder() + u'/') || path.startsWith(nas);
            };
            Open();
            QCOMPARE(w->Records->count(), 1);
            w->Records->setCurrentRow(0);
            Ui::Type(w->Param[1], "25.5");
            w->Update_Click();
            // From the save's first call on the share, nothing the program does has effect.
            door->FailWhere([&](const QString& path, FaultyDoor::Call) {
                if (onShare(path))
                    dead = true;
                return dead.load();
            }, FaultyDoor::Fault::HelperDead);
            Dialogs::AnswerAll(vbNo);
            w->FileSave_Click();
            QVERIFY(dead);
            delete w;
            w = nullptr;
        }
        Dialogs::Clear();
        Dialogs::HandleAll(answerByDefault);
        NextStart();
        const QStringList named = TellKeptUntold(QStringLiteral("Pelvarion"));
        QCOMPARE(named.size(), qsizetype(1));
        {
            FaultyDoor door;
            door.LieAway(TankFolder());
            Open();
        }
        QCOMPARE(w->Records->count(), 1);
        w->Records->setCurrentRow(0);
        QCOMPARE(w->Param[1]->text().trimmed(), QStringLiteral("25.5"));
        const QString told = Dialogs::Texts().join(u'\n');
        QVERIFY2(TestEnv::ReadBytes(nas + QStringLiteral("/Data.par")).contains("    25.5"), qPrintable(told));
        // Back in the tank, the kept file leaves, and the box says so truly.
        QCOMPARE(Logbook::KeptFileNames(G_DataPath, QStringLiteral("1")), QStringList());
        QVERIFY2(!told.contains(QStringLiteral("pas pu être supprimé")), qPrintable(told));
    }
};

PELVARION_TEST_MAIN(TestSaveOutcomes)
#include "test_saveoutcomes.moc"
