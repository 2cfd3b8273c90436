// What a Log Book save leaves when it fails or is killed midway, as the keeper finds it afterwards:
// at the closing, and at the next start.

#include "records/logbook/LogBook.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "records/logbook/datafile.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cerrno>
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
    void theVersionAnEditReplacedLeavesOnceTheEditLanded_data()
    {
        QTest::addColumn<int>("fileSystem");
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems)
            QTest::newRow(name) << int(fileSystem);
    }
    void theVersionAnEditReplacedLeavesOnceTheEditLanded()
    {
        QFETCH(int, fileSystem);
        QDir().mkpath(TankFolder());
        TestEnv::WriteBytes(TankFile(), OneRecord());
        Open();
        w->Records->setCurrentRow(0);
        Ui::Type(w->Param[1], "25.5");
        w->Update_Click();
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        SetWriteStepHookForTests([](WriteStep step) {
            return step != WriteStep::Exchanged && step != WriteStep::SetAside;
        });
        Dialogs::AnswerAll(vbOK);
        w->FileSave_Click();
        SetWriteStepHookForTests({});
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
};

PELVARION_TEST_MAIN(TestSaveOutcomes)
#include "test_saveoutcomes.moc"
