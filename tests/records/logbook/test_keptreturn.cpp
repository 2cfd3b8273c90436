// The Log Book with a tank on a share that sleeps: waited for while it wakes, with a box that names
// it and lets the keeper stop waiting; and the records kept aside in the data folder while it was
// away, which come back into the tank by themselves, each once, without a record of the tank lost
// or changed without the keeper's word.

#include "records/logbook/LogBook.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "records/logbook/datafile.h"
#include "records/logbook/keptrecords.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/FolderWait.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/LinkedWork.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolTable.h"
#include "support/DrowsyShare.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <array>
#include <memory>

using namespace Logbook;

using QMapIntString = QMap<int, QString>;

namespace {

const QString kHeader = QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2");
const QString kGoals = QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"");
// Long enough for any wait of the test to end first: a share that never answers.
constexpr int kNever = 10 * TestEnv::kAnswerBound;
// A NAS's disks starting.
constexpr int kWakeMs = 3000;

// A record of `day` November 2024 at 10:00 with its temperature and calcium.
QString Record(int day, const QString& temperature, const QString& calcium = QStringLiteral("420"))
{
    QString l = QStringLiteral("%1/11/2024 10:00:00 ").arg(day, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 13; ++i)
        l += (i == 1 ? temperature : i == 8 ? calcium : QString()).rightJustified(7, u' ');
    return l + QStringLiteral("       ");
}

// Newest first, as a data file holds them.
QByteArray DataFile(QList<int> days, const QMap<int, QString>& calcium = {}, const QString& goals = kGoals)
{
    std::sort(days.begin(), days.end(), std::greater<>());
    QStringList lines = {goals, kHeader};
    for (int day : days)
        lines << Record(day, QString::number(20 + day % 7), calcium.value(day, QStringLiteral("420")));
    return JoinAnsiLines(lines);
}

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestEnv::WriteBytes(path, bytes);
}

QString Kept(const QString& stamp)
{
    return TestEnv::DataPath() + QStringLiteral("/Log Book 1 non enregistré ") + stamp +
           QStringLiteral(".par");
}

QStringList KeptFiles()
{
    return QDir(TestEnv::DataPath()).entryList({"Log Book 1 non enregistré *.par"}, QDir::Files, QDir::Name);
}

// The days of the records a data file holds, as read.
QList<int> Days(const QStringList& records)
{
    QList<int> days;
    for (const QString& r : records)
        days << r.left(2).toInt();
    return days;
}

QList<int> DaysOnDisk(const QString& path)
{
    return Days(ParseDataFile(TestEnv::ReadBytes(path)).records);
}

QList<int> DaysShown(const QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return Days(lines);
}

bool IsWait(const Dialogs::Shown& s)
{
    return s.kind == DialogKind::Modal && s.name == QLatin1String(kFolderWaitName);
}

qsizetype WaitsShown()
{
    const auto& shown = Dialogs::ShownList();
    return std::count_if(shown.begin(), shown.end(), IsWait);
}

// What the keeper was told, the waits left out.
QStringList Told()
{
    QStringList texts;
    for (const Dialogs::Shown& s : Dialogs::ShownList())
        if (!IsWait(s))
            texts << s.text;
    return texts;
}

qsizetype CountTold(const QString& part)
{
    const QStringList told = Told();
    return std::count_if(told.begin(), told.end(), [&part](const QString& t) { return t.contains(part); });
}

// How the keeper meets a wait for the folder.
enum class Wait { Waits, Stops, Ceiling };

// A choice of AnswerBoxes: the button Enter presses.
constexpr int kEnter = -1;

// Every box answered: the wait as `wait` says (its real box shown, the event loop turning under it),
// "Oui" to the save questions, `choice` to the choice between two records of one moment, "OK" to
// the rest. `turns` counts the event loop's turns seen while a wait's box showed.
void AnswerBoxes(Wait wait, int choice, int* turns)
{
    Dialogs::HandleAll([wait, choice, turns](DialogCall& call) -> QVariant {
        if (call.kind == DialogKind::Modal && call.name == QLatin1String(kFolderWaitName)) {
            QTimer tick;
            QWidget* box = call.window;
            // The keeper stops waiting once the box is seen.
            QObject::connect(&tick, &QTimer::timeout, [box, turns, wait] {
                if (!box->isVisible())
                    return;
                ++*turns;
                if (wait == Wait::Stops)
                    if (auto* stop = box->findChild<QPushButton*>(QStringLiteral("NePlusAttendre")))
                        stop->click();
            });
            tick.start(20);
            return call.real();
        }
        if (call.kind == DialogKind::MessageBoxEx)
            return choice == kEnter ? static_cast<MyMsgBox*>(call.window)->DefaultButton() : choice;
        return int(call.text.startsWith("Voulez-vous sauver") ? vbYes : vbOK);
    });
}

} // namespace

class TestKeptReturn : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void aShareThatWakesIsWaitedFor_data();
    void aShareThatWakesIsWaitedFor();
    void aShareThatDoesNotWakeLeadsToWhatWasKept_data();
    void aShareThatDoesNotWakeLeadsToWhatWasKept();
    void keptRecordsComeBackEachOnce_data();
    void keptRecordsComeBackEachOnce();
    void aMomentHeldWithOtherValuesIsTheKeepersChoice_data();
    void aMomentHeldWithOtherValuesIsTheKeepersChoice();
    void anEditKeptAloneIsToldAsWhatTheKeeperChose_data();
    void anEditKeptAloneIsToldAsWhatTheKeeperChose();
    void aTankAwayAtOpeningTakesItsRecordsBackWhenFoundAgain();
    void aKeptFileLeavesOnlyWithAllItHolds_data();
    void aKeptFileLeavesOnlyWithAllItHolds();
    void aLaterKeptFileWinsOverAnEarlierOne_data();
    void aLaterKeptFileWinsOverAnEarlierOne();
    void keptGoalsComeBack_data();
    void keptGoalsComeBack();
    void aKeptGoalIsTheKeepersChoice_data();
    void aKeptGoalIsTheKeepersChoice();
    void aLaterKeptGoalWinsOverAnEarlierOne_data();
    void aLaterKeptGoalWinsOverAnEarlierOne();
    void goalsTypedWhileTheShareWasAwayComeBack();
    void aSingleTankKeptFileComesBack_data();
    void aSingleTankKeptFileComesBack();
    void aLinkLeadingNowhereTakesNothingWithoutTheKeepersWord_data();
    void aLinkLeadingNowhereTakesNothingWithoutTheKeepersWord();
    void aLinkToAnEmptyFolderTakesNothingWithoutTheKeepersWord_data();
    void aLinkToAnEmptyFolderTakesNothingWithoutTheKeepersWord();
    void aLinkLeadingNowhereOfItselfIsToldForWhatItIs_data();
    void aLinkLeadingNowhereOfItselfIsToldForWhatItIs();

private:
    void Open();
    QString Nas() const { return TestEnv::Root() + "/nas"; }
    QString NasFile() const { return Nas() + "/bac1/Data.par"; }
    // Tank 1 a link to the NAS's folder, holding `bytes`.
    bool LinkTankOne(const QByteArray& bytes);
    std::unique_ptr<LogBook> w;
};

void TestKeptReturn::init()
{
    TestEnv::Fresh();
    SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, 30, 0)));
    RegisterLogbookTools();
    SetLauncherUserName("maree");
}

void TestKeptReturn::cleanup()
{
    Dialogs::AnswerAll(vbNo);
    w.reset();
    QVERIFY(SettledAside(TestEnv::kAnswerBound));
    SetFolderWaitCeilingForTests(0);
    SetDataFileCommitHook({});
    SetShellClockForTests(QDateTime());
    TestEnv::DeleteToolWindows();
}

void TestKeptReturn::Open()
{
    w = std::make_unique<LogBook>();
    w->LoadForm();
}

bool TestKeptReturn::LinkTankOne(const QByteArray& bytes)
{
    Write(NasFile(), bytes);
    return QFile::link(Nas() + "/bac1", TestEnv::DataPath() + "/Log Book 1");
}

void TestKeptReturn::aShareThatWakesIsWaitedFor_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("opening") << "opening";
    QTest::newRow("saving") << "saving";
    QTest::newRow("closing, its close box") << "closing";
    QTest::newRow("closing, the launcher's") << "launcher";
}

// A share asleep answers a few seconds after the first look: the Log Book waits for it in a box that
// names the folder, the event loop turning, and once it answers does what the keeper asked, asking
// nothing more: the records read (with those kept aside at an earlier closing), saved, or the window
// closed with its records saved. Nothing is kept aside, and no box says the folder does not answer.
void TestKeptReturn::aShareThatWakesIsWaitedFor()
{
    QFETCH(QString, when);
    QVERIFY(LinkTankOne(DataFile({1, 2, 3})));
    int turns = 0;
    AnswerBoxes(Wait::Waits, 0, &turns);
    std::unique_ptr<DrowsyShare> share;
    auto sleepShare = [&] {
        share = std::make_unique<DrowsyShare>(Nas(), kWakeMs);
        return share->Mounted();
    };
    if (when == "opening") {
        Write(Kept("20241119-200000"), DataFile({1, 2, 3, 19}));
        if (!sleepShare())
            QSKIP(qPrintable(share->Refusal()));
        Open();
        QVERIFY(w->IsLoaded());
        QCOMPARE(DaysShown(w->Records), QList<int>({19, 3, 2, 1}));
        QCOMPARE(DaysOnDisk(NasFile()), QList<int>({19, 3, 2, 1}));
        QCOMPARE(KeptFiles(), QStringList());
        QCOMPARE(CountTold("sont revenus dans le bac"), 1);
    } else {
        Open();
        QCOMPARE(w->Records->count(), 3);
        Ui::Type(w->Param[1], "25");
        w->Add->click();
        QCOMPARE(w->Records->count(), 4);
        Dialogs::Clear();
        AnswerBoxes(Wait::Waits, 0, &turns);
        if (!sleepShare())
            QSKIP(qPrintable(share->Refusal()));
        if (when == "saving")
            w->FileSave->trigger();
        else if (when == "closing")
            w->close();
        else
            w->UnloadForm();
        QCOMPARE(w->IsLoaded(), when == "saving");
        QCOMPARE(ParseDataFile(TestEnv::ReadBytes(NasFile())).records.size(), qsizetype(4));
        QCOMPARE(KeptFiles(), QStringList());
        QCOMPARE(CountTold("Voulez-vous sauver"), qsizetype(when == "saving" ? 0 : 1));
    }
    QVERIFY(share->Woken());
    QVERIFY(share->Back());
    QCOMPARE(WaitsShown(), qsizetype(1));
    const auto wait = std::find_if(Dialogs::ShownList().begin(), Dialogs::ShownList().end(), IsWait);
    QVERIFY2(wait->text.contains("le dossier du bac n°1 (" + TestEnv::DataPath() + "/Log Book 1)"),
             qPrintable(wait->text));
    QVERIFY2(turns > 0, "the event loop did not turn while the box waited");
    QCOMPARE(CountTold("ne répond pas"), qsizetype(0));
}

void TestKeptReturn::aShareThatDoesNotWakeLeadsToWhatWasKept_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("stopped");
    for (const bool stopped : {true, false})
        for (const char* when : {"opening", "saving", "closing"})
            QTest::addRow("%s, %s", when, stopped ? "the keeper stops waiting" : "the wait's ceiling")
                << QString::fromUtf8(when) << stopped;
}

// A share that never answers, waited for until the keeper stops waiting or the wait's ceiling:
// then as for a folder away. At the opening the tank is shown empty and the kept file stays; a save
// keeps the records in the window; the closing keeps them in the data folder, and says they will
// come back by themselves, never that a file is to be replaced by hand. Back, the share holds what
// it held.
void TestKeptReturn::aShareThatDoesNotWakeLeadsToWhatWasKept()
{
    QFETCH(QString, when);
    QFETCH(bool, stopped);
    QVERIFY(LinkTankOne(DataFile({1, 2, 3})));
    const QByteArray stored = TestEnv::ReadBytes(NasFile());
    if (!stopped)
        SetFolderWaitCeilingForTests(1000);
    int turns = 0;
    AnswerBoxes(stopped ? Wait::Stops : Wait::Ceiling, 0, &turns);
    std::unique_ptr<DrowsyShare> share;
    if (when == "opening") {
        Write(Kept("20241119-200000"), DataFile({1, 2, 3, 19}));
        share = std::make_unique<DrowsyShare>(Nas(), kNever);
        if (!share->Mounted())
            QSKIP(qPrintable(share->Refusal()));
        Open();
        QVERIFY(w->IsLoaded());
        QCOMPARE(w->Records->count(), 0);
        QCOMPARE(CountTold("Le dossier du bac n°1"), qsizetype(1));
        QCOMPARE(KeptFiles(), QStringList{"Log Book 1 non enregistré 20241119-200000.par"});
    } else {
        Open();
        Ui::Type(w->Param[1], "25");
        w->Add->click();
        QCOMPARE(w->Records->count(), 4);
        Dialogs::Clear();
        AnswerBoxes(stopped ? Wait::Stops : Wait::Ceiling, 0, &turns);
        share = std::make_unique<DrowsyShare>(Nas(), kNever);
        if (!share->Mounted())
            QSKIP(qPrintable(share->Refusal()));
        if (when == "saving") {
            w->FileSave->trigger();
            QVERIFY(w->IsLoaded());
            QCOMPARE(w->Records->count(), 4);
            QVERIFY(w->FileSave->isEnabled());
            QCOMPARE(CountTold("les données restent dans la fenêtre"), qsizetype(1));
        } else {
            w->close();
            QVERIFY(!w->IsLoaded());
            const QStringList kept = KeptFiles();
            QCOMPARE(kept.size(), 1);
            QCOMPARE(
                ParseDataFile(TestEnv::ReadBytes(TestEnv::DataPath() + u'/' + kept.first())).records.size(),
                qsizetype(4));
            const QStringList told = Told();
            QVERIFY2(
                told.last().contains(QDir::toNativeSeparators(TestEnv::DataPath() + u'/' + kept.first())),
                qPrintable(told.last()));
            QVERIFY(told.last().contains("reviendront d'elles-mêmes"));
            QVERIFY(!told.last().contains("remplacez"));
        }
    }
    QCOMPARE(WaitsShown(), qsizetype(1));
    QVERIFY(turns > 0);
    QVERIFY(!share->Back());
    share->BringBack();
    QVERIFY(SettledAside(TestEnv::kAnswerBound));
    QCOMPARE(TestEnv::ReadBytes(NasFile()), stored);
}

void TestKeptReturn::keptRecordsComeBackEachOnce_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("saveFails");
    QTest::newRow("tank on a share") << true << false;
    QTest::newRow("tank in the data folder") << false << false;
    QTest::newRow("the save fails") << true << true;
}

// Two closings with the share away kept two files for tank 1, each with its session's records; in
// between, records were added and saved in the tank. At the next opening every record ends in the
// tank exactly once, in date order, the tank's own untouched; the keeper is told in one box what
// came back and from which files, which then leave the data folder, a file of another tank staying.
// A save that fails leaves the kept files for the next time, the records in the window to be saved.
void TestKeptReturn::keptRecordsComeBackEachOnce()
{
    QFETCH(bool, linked);
    QFETCH(bool, saveFails);
    const QByteArray tank = DataFile({1, 2, 10});
    const QString file = linked ? NasFile() : TestEnv::DataPath() + "/Log Book 1/Data.par";
    if (linked)
        QVERIFY(LinkTankOne(tank));
    else
        Write(file, tank);
    // Session 1 read 1 and 2 and added 4; session 2 read 1, 2 and 10 and added 11 and 12.
    Write(Kept("20241105-080000"), DataFile({1, 2, 4}));
    Write(Kept("20241112-190000"), DataFile({1, 2, 10, 11, 12}));
    const QString otherTank = TestEnv::DataPath() + "/Log Book 12 non enregistré 20241101-000000.par";
    Write(otherTank, DataFile({7}));
    if (saveFails)
        SetDataFileCommitHook([] { return false; });
    Dialogs::AnswerAll(vbOK);
    Open();
    QVERIFY(w->IsLoaded());
    QCOMPARE(DaysShown(w->Records), QList<int>({12, 11, 10, 4, 2, 1}));
    QVERIFY(QFile::exists(otherTank));
    const QStringList told = Dialogs::Texts();
    if (saveFails) {
        // Why the save failed and what the return did, in one box.
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.last().contains("Impossible d'enregistrer"), qPrintable(told.last()));
        QCOMPARE(DaysOnDisk(file), QList<int>({10, 2, 1}));
        QCOMPARE(KeptFiles().size(), 2);
        QVERIFY(w->FileSave->isEnabled());
        QVERIFY2(told.last().contains("reviendront à la prochaine ouverture"),
                 qPrintable(told.join("\n--\n")));
        // Saved by hand once the disk takes it, each record is there once.
        SetDataFileCommitHook({});
        QVERIFY(w->FileSave_Click());
        QCOMPARE(DaysOnDisk(file), QList<int>({12, 11, 10, 4, 2, 1}));
        return;
    }
    QCOMPARE(DaysOnDisk(file), QList<int>({12, 11, 10, 4, 2, 1}));
    QCOMPARE(KeptFiles(), QStringList());
    QVERIFY(!w->FileSave->isEnabled());
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains("3 relevés ajoutés, de Log Book 1 non enregistré 20241105-080000.par et "
                                   "Log Book 1 non enregistré 20241112-190000.par.") &&
                 told.first().contains("sont supprimés du dossier des données"),
             qPrintable(told.first()));
    // The next opening finds nothing more to bring back.
    Dialogs::Clear();
    Dialogs::AnswerAll(vbOK);
    w.reset();
    Open();
    QCOMPARE(DaysShown(w->Records), QList<int>({12, 11, 10, 4, 2, 1}));
    QCOMPARE(Dialogs::Texts(), QStringList());
}

void TestKeptReturn::aMomentHeldWithOtherValuesIsTheKeepersChoice_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("calcium");
    QTest::addColumn<bool>("keptLeaves");
    QTest::newRow("the tank's") << 1 << "420" << true;
    QTest::newRow("the kept one") << 2 << "430" << true;
    // The kept record is the keeper's later word: Enter never throws it away.
    QTest::newRow("Enter") << kEnter << "430" << true;
    QTest::newRow("the box closed, no choice") << 0 << "420" << false;
}

// The kept file holds the record of 2 November with another calcium than the tank's, and one of 4
// November the tank does not hold. The keeper is shown both values, in clear French buttons, and
// chooses; the new record comes back whatever the choice. A choice left open leaves the kept file
// for the next opening, which asks again.
void TestKeptReturn::aMomentHeldWithOtherValuesIsTheKeepersChoice()
{
    QFETCH(int, choice);
    QFETCH(QString, calcium);
    QFETCH(bool, keptLeaves);
    QVERIFY(LinkTankOne(DataFile({1, 2})));
    Write(Kept("20241105-080000"), DataFile({1, 2, 4}, {{2, "430"}}));
    int turns = 0;
    AnswerBoxes(Wait::Waits, choice, &turns);
    Open();
    QCOMPARE(DaysShown(w->Records), QList<int>({4, 2, 1}));
    const auto& shown = Dialogs::ShownList();
    const auto asked = std::find_if(shown.begin(), shown.end(), [](const Dialogs::Shown& s) {
        return s.kind == DialogKind::MessageBoxEx;
    });
    QVERIFY(asked != shown.end());
    QCOMPARE(asked->buttons, QStringList({"Garder celui du bac", "Prendre celui conservé", ""}));
    QVERIFY2(asked->text.contains("02/11/2024 10:00:00") &&
                 asked->text.contains("Ca : 420 dans le bac, 430 conservé"),
             qPrintable(asked->text));
    QCOMPARE(std::count_if(shown.begin(), shown.end(),
                           [](const Dialogs::Shown& s) { return s.kind == DialogKind::MessageBoxEx; }),
             1);
    const QStringList records = ParseDataFile(TestEnv::ReadBytes(NasFile())).records;
    QCOMPARE(Days(records), QList<int>({4, 2, 1}));
    QCOMPARE(ValueField(records.at(1), 8).trimmed(), calcium);
    QCOMPARE(KeptFiles().isEmpty(), keptLeaves);
    QCOMPARE(CountTold("1 relevé ajouté"), qsizetype(1));
    // A kept value dropped at the keeper's word is told as dropped.
    QCOMPARE(CountTold("1 relevé conservé écarté à votre demande"), qsizetype(choice == 1 ? 1 : 0));
    if (keptLeaves)
        return;
    QVERIFY(Told().last().contains("reste dans le dossier des données"));
    // Asked again at the next opening; chosen, the file leaves.
    w.reset();
    Dialogs::Clear();
    AnswerBoxes(Wait::Waits, 2, &turns);
    Open();
    QCOMPARE(ValueField(ParseDataFile(TestEnv::ReadBytes(NasFile())).records.at(1), 8).trimmed(),
             QString("430"));
    QCOMPARE(KeptFiles(), QStringList());
    QCOMPARE(DaysShown(w->Records), QList<int>({4, 2, 1}));
}

void TestKeptReturn::anEditKeptAloneIsToldAsWhatTheKeeperChose_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("calcium");
    QTest::addColumn<QString>("told");
    QTest::newRow("Enter") << kEnter << "430" << "1 relevé remplacé à votre demande";
    QTest::newRow("the tank's")
        << 1 << "420" << "1 relevé conservé écarté à votre demande ; le bac garde ses valeurs";
}

// The kept file holds only the keeper's change of one record (the tank's 420 made 430, kept at a
// session's end on a full disk): Enter takes the change, and a change dropped at the keeper's word is
// told as dropped, never as a record the tank held already.
void TestKeptReturn::anEditKeptAloneIsToldAsWhatTheKeeperChose()
{
    QFETCH(int, choice);
    QFETCH(QString, calcium);
    QFETCH(QString, told);
    QVERIFY(LinkTankOne(DataFile({1, 2})));
    Write(Kept("20241105-080000"), DataFile({1, 2}, {{2, "430"}}));
    int turns = 0;
    AnswerBoxes(Wait::Waits, choice, &turns);
    Open();
    const QStringList records = ParseDataFile(TestEnv::ReadBytes(NasFile())).records;
    QCOMPARE(ValueField(records.at(0), 8).trimmed(), calcium);
    QCOMPARE(KeptFiles(), QStringList());
    QCOMPARE(CountTold(told), qsizetype(1));
    QCOMPARE(CountTold("déjà tous dans le bac"), qsizetype(0));
}

// Tank 1 did not answer at the opening (the keeper stopped waiting) and is shown empty; its share
// back, a record typed and "Ajouter" find it answering: the tank is read then, what was kept aside
// comes back, and the record typed is added to them.
void TestKeptReturn::aTankAwayAtOpeningTakesItsRecordsBackWhenFoundAgain()
{
    QVERIFY(LinkTankOne(DataFile({1, 2})));
    Write(Kept("20241105-080000"), DataFile({1, 2, 4}));
    int turns = 0;
    AnswerBoxes(Wait::Stops, 0, &turns);
    auto share = std::make_unique<DrowsyShare>(Nas(), kNever);
    if (!share->Mounted())
        QSKIP(qPrintable(share->Refusal()));
    Open();
    QCOMPARE(w->Records->count(), 0);
    QCOMPARE(KeptFiles().size(), 1);
    share->BringBack();
    QVERIFY(SettledAside(TestEnv::kAnswerBound));
    Dialogs::Clear();
    AnswerBoxes(Wait::Waits, 0, &turns);
    Ui::Type(w->Param[1], "26");
    w->Add->click();
    QCOMPARE(DaysShown(w->Records), QList<int>({20, 4, 2, 1}));
    QCOMPARE(ValueField(w->Records->item(0)->text(), 1).trimmed().toDouble(), 26.0);
    QCOMPARE(DaysOnDisk(NasFile()), QList<int>({4, 2, 1}));
    QCOMPARE(KeptFiles(), QStringList());
    QVERIFY(w->FileSave->isEnabled());
    QCOMPARE(CountTold("1 relevé ajouté"), qsizetype(1));
    QVERIFY(w->FileSave_Click());
    QCOMPARE(DaysOnDisk(NasFile()), QList<int>({20, 4, 2, 1}));
}

void TestKeptReturn::aKeptFileLeavesOnlyWithAllItHolds_data()
{
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<QList<int>>("days"); // in the tank once back
    QTest::addColumn<QString>("told");
    // A date a sync tool or a hand edit left with a letter O: the line goes into the tank's file as
    // it stands, and is named. (The tank's records as DataFile writes them.)
    QString damaged = Record(5, "25");
    damaged[0] = u'O';
    QTest::newRow("a line that cannot be read")
        << JoinAnsiLines({kGoals, kHeader, damaged, Record(4, "24"), Record(2, "22"), Record(1, "21")})
        << true << QList<int>{4, 2, 1}
        << "« " + damaged.left(80) + "… » de Log Book 1 non enregistré 20241105-080000.par";
    QTest::newRow("a note") << QByteArray("Penser au filtre\r\nchanger 20 %\r\n") << false << QList<int>{2, 1}
                            << "ne contient ni relevé ni objectif";
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QTest::newRow("a picture") << png << false << QList<int>{2, 1} << "ne contient ni relevé ni objectif";
}

// A kept file leaves the data folder only once all it holds is in the tank: a line that cannot be read
// as a record is kept in the tank's file as it stood and named; a file that holds nothing a closing
// keeps (a note, a picture under such a name) stays as it is, named, and is never said to be in the
// tank already.
void TestKeptReturn::aKeptFileLeavesOnlyWithAllItHolds()
{
    QFETCH(QByteArray, kept);
    QFETCH(bool, leaves);
    QFETCH(QList<int>, days);
    QFETCH(QString, told);
    const QString file = TestEnv::DataPath() + "/Log Book 1/Data.par";
    Write(file, DataFile({1, 2}));
    Write(Kept("20241105-080000"), kept);
    Dialogs::AnswerAll(vbOK);
    Open();
    QCOMPARE(DaysShown(w->Records), days);
    QCOMPARE(DaysOnDisk(file), days);
    const QStringList texts = Dialogs::Texts();
    QVERIFY2(texts.size() == 1, qPrintable(texts.join("\n--\n")));
    QVERIFY2(texts.first().contains(told), qPrintable(texts.first()));
    QVERIFY2(!texts.first().contains("déjà tous dans le bac"), qPrintable(texts.first()));
    if (leaves) {
        QCOMPARE(KeptFiles(), QStringList());
        // Every line of the kept file is in the tank's.
        const QByteArray stored = TestEnv::ReadBytes(file);
        for (const QString& line : ReadRecordLines(kept))
            QVERIFY2(stored.contains(ToAnsi(line)), qPrintable(line));
        QVERIFY(!w->FileSave->isEnabled());
        return;
    }
    QVERIFY2(texts.first().contains(
                 "Log Book 1 non enregistré 20241105-080000.par reste dans le dossier des données"),
             qPrintable(texts.first()));
    QCOMPARE(TestEnv::ReadBytes(Kept("20241105-080000")), kept);
}

void TestKeptReturn::aLaterKeptFileWinsOverAnEarlierOne_data()
{
    QTest::addColumn<QMap<int, QString>>("tank"); // day: calcium
    QTest::addColumn<QMap<int, QString>>("older");
    QTest::addColumn<QMap<int, QString>>("later");
    QTest::addColumn<QList<int>>("days");
    QTest::addColumn<QString>("calcium"); // of the 3rd, once back
    QTest::addColumn<QString>("asked");   // the question's values, empty: none asked
    // The tank holds the 1st, 2nd and 4th; the 3rd, kept with 422, was corrected to 432 at a later
    // closing that kept the 5th too: the correction is the keeper's word, asked of nobody.
    QTest::newRow("a moment the tank does not hold")
        << QMap<int, QString>{{1, "420"}, {2, "420"}, {4, "420"}}
        << QMap<int, QString>{{1, "420"}, {2, "420"}, {3, "422"}, {4, "420"}}
        << QMap<int, QString>{{1, "420"}, {2, "420"}, {3, "432"}, {4, "420"}, {5, "420"}}
        << QList<int>{5, 4, 3, 2, 1} << "432"
        << "";
    // The later closing put the tank's own value back (425 kept, then 420 again): that is the keeper's
    // word, and the earlier 425 is asked about by no box.
    QTest::newRow("a later file back at the tank's value")
        << QMap<int, QString>{{2, "420"}, {3, "420"}} << QMap<int, QString>{{2, "420"}, {3, "425"}}
        << QMap<int, QString>{{2, "420"}, {3, "420"}} << QList<int>{3, 2} << "420"
        << "";
    // The tank's own record against the later word; the keeper keeps the tank's.
    QTest::newRow("a moment the tank holds")
        << QMap<int, QString>{{2, "420"}, {3, "420"}} << QMap<int, QString>{{2, "420"}, {3, "422"}}
        << QMap<int, QString>{{2, "420"}, {3, "432"}} << QList<int>{3, 2} << "420"
        << "Ca : 420 dans le bac, 432 conservé";
}

// Two closings kept two files of one tank: of a moment both hold with other values, the later file's
// is the keeper's word, without a question; the keeper chooses only between the tank's own record and
// that word, told which value is whose. Both files leave once the tank holds what they brought.
void TestKeptReturn::aLaterKeptFileWinsOverAnEarlierOne()
{
    QFETCH(QMapIntString, tank);
    QFETCH(QMapIntString, older);
    QFETCH(QMapIntString, later);
    QFETCH(QList<int>, days);
    QFETCH(QString, calcium);
    QFETCH(QString, asked);
    QVERIFY(LinkTankOne(DataFile(tank.keys(), tank)));
    Write(Kept("20241203-080000"), DataFile(older.keys(), older));
    Write(Kept("20241205-190000"), DataFile(later.keys(), later));
    int turns = 0;
    AnswerBoxes(Wait::Waits, 1, &turns);
    Open();
    QCOMPARE(DaysShown(w->Records), days);
    const QStringList records = ParseDataFile(TestEnv::ReadBytes(NasFile())).records;
    QCOMPARE(Days(records), days);
    QCOMPARE(ValueField(records.at(days.indexOf(3)), 8).trimmed(), calcium);
    QStringList questions;
    for (const Dialogs::Shown& s : Dialogs::ShownList())
        if (s.kind == DialogKind::MessageBoxEx)
            questions << s.text;
    QCOMPARE(questions.size(), asked.isEmpty() ? 0 : 1);
    if (!asked.isEmpty())
        QVERIFY2(questions.first().contains(asked) && questions.first().contains("20241205-190000"),
                 qPrintable(questions.first()));
    QCOMPARE(KeptFiles(), QStringList());
}

void TestKeptReturn::keptGoalsComeBack_data()
{
    QTest::addColumn<QString>("goals");    // of the kept file
    QTest::addColumn<QString>("salinity"); // the window's goal once back
    QTest::addColumn<QString>("tolerance");
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("asked"); // the questions on a goal
    QTest::newRow("typed while the share was away") << "\"GoalSal\",\"0\",\"5\",\"0.05\",\"36\",\"1.5\""
                                                    << "36"
                                                    << "1.5"
                                                    << "\"GoalSal\",\"0\",\"5\",\"0.05\",\"36\",\"1.5\""
                                                    << "Objectif de salinité : 36 (35 dans le bac)." << 1;
    QTest::newRow("two goals") << "\"GoalSal\",\"0\",\"10\",\"0.05\",\"36\",\"1.5\""
                               << "36"
                               << "1.5"
                               << "\"GoalSal\",\"0\",\"10\",\"0.05\",\"36\",\"1.5\""
                               << "Objectif NO3 : 10 (5 dans le bac)." << 2;
    // A value no goal box takes is not taken, nor asked about, and named.
    QTest::newRow("a tolerance no box takes")
        << "\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"0.1\""
        << "35"
        << "1.5" << kGoals
        << "Non repris : Tolérance de salinité « 0.1 » de Log Book 1 non enregistré 20241105-080000.par" << 0;
}

// The goals a kept file holds come back as its records do, when they differ from the tank's: the
// keeper typed them later. One no goal box would take stays out, named; nothing is dropped unsaid.
void TestKeptReturn::keptGoalsComeBack()
{
    QFETCH(QString, goals);
    QFETCH(QString, salinity);
    QFETCH(QString, tolerance);
    QFETCH(QString, onDisk);
    QFETCH(QString, told);
    QFETCH(int, asked);
    QVERIFY(LinkTankOne(DataFile({1, 2})));
    Write(Kept("20241105-080000"), DataFile({1, 2}, {}, goals));
    int turns = 0;
    AnswerBoxes(Wait::Waits, 2, &turns); // "Prendre celle conservée"
    Open();
    QCOMPARE(CountTold(" dans les relevés conservés à part (Log Book 1 non enregistré 20241105-080000.par)"),
             qsizetype(asked));
    QCOMPARE(w->Goal[3]->text(), salinity);
    QCOMPARE(w->ObjTol->text(), tolerance);
    QCOMPARE(ReadRecordLines(TestEnv::ReadBytes(NasFile())).value(0), onDisk);
    QCOMPARE(KeptFiles(), QStringList());
    QCOMPARE(CountTold(told), qsizetype(1));
    QCOMPARE(CountTold("rien à faire"), qsizetype(0));
    QVERIFY(!w->FileSave->isEnabled());
}

void TestKeptReturn::aKeptGoalIsTheKeepersChoice_data()
{
    QTest::addColumn<int>("choice"); // the button pressed, 0 for the box closed
    QTest::addColumn<bool>("stays"); // the kept file
    QTest::newRow("Garder celle du bac") << 1 << false;
    QTest::newRow("the box closed") << 0 << true;
}

// The tank holds a salinity goal of 35, a kept file 36: the keeper is asked. Keeping the tank's goal
// leaves the file as it stood and the kept file goes; a box closed decides nothing, and the kept file
// stays for the next opening, named.
void TestKeptReturn::aKeptGoalIsTheKeepersChoice()
{
    QFETCH(int, choice);
    QFETCH(bool, stays);
    QVERIFY(LinkTankOne(DataFile({1, 2})));
    const QByteArray stored = TestEnv::ReadBytes(NasFile());
    const QString kept = Kept("20241105-080000");
    Write(kept, DataFile({1, 2}, {}, "\"GoalSal\",\"0\",\"5\",\"0.05\",\"36\",\"1.5\""));
    int turns = 0;
    AnswerBoxes(Wait::Waits, choice, &turns);
    Open();
    QCOMPARE(CountTold("Objectif de salinité du bac n°1 : 35 dans le bac, 36 dans les relevés conservés à "
                       "part (Log Book 1 non enregistré 20241105-080000.par)."),
             qsizetype(1));
    QCOMPARE(w->Goal[3]->text(), QString("35"));
    QCOMPARE(TestEnv::ReadBytes(NasFile()), stored);
    QCOMPARE(QFile::exists(kept), stays);
    QCOMPARE(CountTold("n'a pas été tranchée"), qsizetype(stays ? 1 : 0));
    QVERIFY(!w->FileSave->isEnabled());
}

void TestKeptReturn::aLaterKeptGoalWinsOverAnEarlierOne_data()
{
    QTest::addColumn<QString>("older"); // the salinity goal of each kept file; the tank's is 35
    QTest::addColumn<QString>("later");
    QTest::addColumn<QString>("salinity"); // the window's goal once back
    QTest::newRow("the later file back at the tank's goal") << "36"
                                                            << "35"
                                                            << "35";
    QTest::newRow("typed in the later file") << "35"
                                             << "36"
                                             << "36";
    QTest::newRow("typed in both") << "36"
                                   << "37"
                                   << "37";
}

// Two closings kept two files of one tank with their salinity goals: the later file's goal is the
// keeper's word, even when it is the tank's own; an earlier kept goal never comes back over it, nor
// is the tank's header written with it. Both files leave.
void TestKeptReturn::aLaterKeptGoalWinsOverAnEarlierOne()
{
    QFETCH(QString, older);
    QFETCH(QString, later);
    QFETCH(QString, salinity);
    const auto goals = [](const QString& goal) {
        return QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"%1\",\"1.5\"").arg(goal);
    };
    QVERIFY(LinkTankOne(DataFile({1, 2})));
    const QByteArray stored = TestEnv::ReadBytes(NasFile());
    Write(Kept("20241203-080000"), DataFile({1, 2}, {}, goals(older)));
    Write(Kept("20241205-190000"), DataFile({1, 2}, {}, goals(later)));
    int turns = 0;
    AnswerBoxes(Wait::Waits, 2, &turns); // "Prendre celle conservée"
    Open();
    // Asked only where the later word is not the tank's, and only of the later file.
    QCOMPARE(CountTold("dans les relevés conservés à part"), qsizetype(salinity == "35" ? 0 : 1));
    QCOMPARE(CountTold("(Log Book 1 non enregistré 20241203-080000.par)"), qsizetype(0));
    QCOMPARE(w->Goal[3]->text(), salinity);
    QCOMPARE(ReadRecordLines(TestEnv::ReadBytes(NasFile())).value(0), goals(salinity));
    if (salinity == "35") {
        QCOMPARE(TestEnv::ReadBytes(NasFile()), stored);
        QCOMPARE(CountTold("Objectif de salinité"), qsizetype(0));
    } else {
        QCOMPARE(CountTold("Objectif de salinité : " + salinity + " (35 dans le bac)"), qsizetype(1));
    }
    QCOMPARE(KeptFiles(), QStringList());
    QVERIFY(!w->FileSave->isEnabled());
}

// The keeper's case whole: "Objectifs" 35 -> 36 while the share is away, the window closed, its data
// kept; back, the goal is 36 in the tank and the kept file leaves.
void TestKeptReturn::goalsTypedWhileTheShareWasAwayComeBack()
{
    QVERIFY(LinkTankOne(DataFile({1, 2})));
    int turns = 0;
    AnswerBoxes(Wait::Stops, 0, &turns);
    Open();
    QCOMPARE(w->Records->count(), 2);
    Ui::Type(w->Goal[3], "36");
    QVERIFY(w->FileSave->isEnabled());
    auto share = std::make_unique<DrowsyShare>(Nas(), kNever);
    if (!share->Mounted())
        QSKIP(qPrintable(share->Refusal()));
    w->close();
    QVERIFY(!w->IsLoaded());
    QCOMPARE(KeptFiles().size(), 1);
    share->BringBack();
    QVERIFY(SettledAside(TestEnv::kAnswerBound));
    w.reset();
    Dialogs::Clear();
    AnswerBoxes(Wait::Waits, 2, &turns); // "Prendre celle conservée"
    Open();
    QCOMPARE(w->Goal[3]->text(), QString("36"));
    QVERIFY(ReadRecordLines(TestEnv::ReadBytes(NasFile())).value(0).contains("\"36\""));
    QCOMPARE(KeptFiles(), QStringList());
    QCOMPARE(CountTold("Objectif de salinité : 36 (35 dans le bac)"), qsizetype(1));
}

void TestKeptReturn::aSingleTankKeptFileComesBack_data()
{
    QTest::addColumn<bool>("tanks"); // the Log Book has tanks (tank 1's folder), else its one file
    QTest::newRow("into tank 1 once the Log Book has tanks") << true;
    QTest::newRow("into the single tank") << false;
}

// A Log Book of one tank kept its records aside ("Log Book non enregistré …"); they come back into
// tank 1 once the Log Book has tanks, else into its one file; no box names a tank 0.
void TestKeptReturn::aSingleTankKeptFileComesBack()
{
    QFETCH(bool, tanks);
    const QString file = TestEnv::DataPath() +
                         (tanks ? QStringLiteral("/Log Book 1/Data.par") : QStringLiteral("/Log Book.par"));
    Write(file, DataFile({1, 2}));
    const QString kept = TestEnv::DataPath() + "/Log Book non enregistré 20241105-080000.par";
    Write(kept, DataFile({1, 2, 4}, {{2, "430"}}));
    int turns = 0;
    AnswerBoxes(Wait::Waits, 2, &turns);
    Open();
    QCOMPARE(w->TankNr->text(), QString(tanks ? "1" : "0"));
    QCOMPARE(DaysShown(w->Records), QList<int>({4, 2, 1}));
    const QStringList records = ParseDataFile(TestEnv::ReadBytes(file)).records;
    QCOMPARE(Days(records), QList<int>({4, 2, 1}));
    QCOMPARE(ValueField(records.at(1), 8).trimmed(), QString("430"));
    QVERIFY(!QFile::exists(kept));
    QCOMPARE(CountTold("1 relevé ajouté, 1 relevé remplacé à votre demande"), qsizetype(1));
    QCOMPARE(CountTold("n°0"), qsizetype(0));
    for (const Dialogs::Shown& s : Dialogs::ShownList())
        QVERIFY2(!s.text.contains("n°0"), qPrintable(s.text));
}

void TestKeptReturn::aLinkLeadingNowhereTakesNothingWithoutTheKeepersWord_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("answer");
    QTest::newRow("single-tank file, Non") << true << int(vbNo);
    QTest::newRow("tank folder, Non") << false << int(vbNo);
    QTest::newRow("single-tank file, Oui") << true << int(vbYes);
    QTest::newRow("tank folder, Oui") << false << int(vbYes);
}

// The tank's link leads into the mount point of a NAS that is not mounted (an empty local folder):
// the keeper is asked, the place named, "Non" the default; without a "Oui" nothing is written under
// the mount point, neither at the opening nor at a save, and the records kept aside for the tank stay
// where they are. With a "Oui" they come back into a new file there.
void TestKeptReturn::aLinkLeadingNowhereTakesNothingWithoutTheKeepersWord()
{
    QFETCH(bool, single);
    QFETCH(int, answer);
    const QString point = TestEnv::Root() + "/point";
    QVERIFY(QDir().mkpath(point));
    const QString leads = point + (single ? "/Log Book.par" : "/bac1");
    const QString link = TestEnv::DataPath() + (single ? "/Log Book.par" : "/Log Book 1");
    QVERIFY(QFile::link(leads, link));
    const QString kept = TestEnv::DataPath() + u'/' +
                         KeptFileName(single ? "0" : "1", QDateTime(QDate(2024, 11, 19), QTime(20, 0, 0)));
    Write(kept, DataFile({3, 4}));
    Dialogs::HandleAll([answer](DialogCall& call) -> QVariant {
        if (call.text.contains("qui n'existe pas"))
            return answer;
        return call.text.startsWith("Voulez-vous") ? vbNo : vbOK;
    });

    Open();
    QVERIFY(w->IsLoaded());
    QCOMPARE(CountTold(QStringLiteral(" mène à ") + leads + QStringLiteral(", qui n'existe pas")),
             qsizetype(1));
    const auto asked =
        std::find_if(Dialogs::ShownList().begin(), Dialogs::ShownList().end(),
                     [](const Dialogs::Shown& s) { return s.text.contains("qui n'existe pas"); });
    QVERIFY(asked->style & vbDefaultButton2);
    const QString written = single ? leads : leads + "/Data.par";
    if (answer == vbYes) {
        QCOMPARE(DaysShown(w->Records), QList<int>({4, 3}));
        QCOMPARE(DaysOnDisk(written), QList<int>({4, 3}));
        QVERIFY(!QFileInfo::exists(kept));
        return;
    }
    QCOMPARE(w->Records->count(), 0);
    // A record typed and added asks again: still "Non", nothing is written.
    Ui::Type(w->Param[1], "25");
    w->Add->click();
    w->FileSave->trigger();
    w->close();
    QCOMPARE(CountTold("qui n'existe pas"), qsizetype(2));
    QCOMPARE(QDir(point).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QCOMPARE(TestEnv::ReadBytes(kept), DataFile({3, 4}));
    QCOMPARE(CountTold("est supprimé"), qsizetype(0));
}

void TestKeptReturn::aLinkToAnEmptyFolderTakesNothingWithoutTheKeepersWord_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Non") << int(vbNo);
    QTest::newRow("Oui") << int(vbYes);
}

// "Log Book 1" is a link to the mount point of a NAS not mounted: a folder that stands, empty. Five
// records were kept aside for the tank. The keeper is asked before anything is written there, the
// place named, "Non" the default; without a "Oui" nothing is written under the mount point, at the
// opening or at a save, and the kept records wait. With a "Oui" they come back into a new file there.
void TestKeptReturn::aLinkToAnEmptyFolderTakesNothingWithoutTheKeepersWord()
{
    QFETCH(int, answer);
    const QString point = TestEnv::Root() + "/mnt/nas";
    QVERIFY(QDir().mkpath(point));
    QVERIFY(QFile::link(point, TestEnv::DataPath() + "/Log Book 1"));
    const QString kept = Kept("20241119-200000");
    Write(kept, DataFile({3, 4, 5, 6, 7}));
    const QString asks = QStringLiteral("ne contient pas de fichier de relevés");
    Dialogs::HandleAll([answer, asks](DialogCall& call) -> QVariant {
        if (call.text.contains(asks))
            return answer;
        return call.text.startsWith("Voulez-vous") ? vbNo : vbOK;
    });

    Open();
    QVERIFY(w->IsLoaded());
    QCOMPARE(CountTold(QStringLiteral(" mène à ") + point + QStringLiteral(", qui ne contient pas")),
             qsizetype(1));
    const auto asked = std::find_if(Dialogs::ShownList().begin(), Dialogs::ShownList().end(),
                                    [&asks](const Dialogs::Shown& s) { return s.text.contains(asks); });
    QVERIFY(asked->style & vbDefaultButton2);
    QVERIFY2(asked->text.startsWith("Le dossier du bac n°1 (" + TestEnv::DataPath() + "/Log Book 1)"),
             qPrintable(asked->text));
    if (answer == vbYes) {
        QCOMPARE(DaysShown(w->Records), QList<int>({7, 6, 5, 4, 3}));
        QCOMPARE(DaysOnDisk(point + "/Data.par"), QList<int>({7, 6, 5, 4, 3}));
        QVERIFY(!QFileInfo::exists(kept));
        QCOMPARE(CountTold(asks), qsizetype(1));
        return;
    }
    QCOMPARE(w->Records->count(), 0);
    // A record typed, added and saved asks again: still "Non", nothing is written.
    Ui::Type(w->Param[1], "25");
    w->Add->click();
    w->FileSave->trigger();
    w->close();
    QCOMPARE(CountTold(asks), qsizetype(2));
    QCOMPARE(CountTold("ajoutés"), qsizetype(0));
    QCOMPARE(QDir(point).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QCOMPARE(TestEnv::ReadBytes(kept), DataFile({3, 4, 5, 6, 7}));
}

void TestKeptReturn::aLinkLeadingNowhereOfItselfIsToldForWhatItIs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a loop of links") << QStringLiteral("loop");
    QTest::newRow("41 links one after another") << QStringLiteral("chain");
}

// The tank's folder a loop of links, or a chain of more links than the system follows (its end the
// tank's folder, there with its records): the opening tells it for what it is, naming the link met
// again or the chain's end, never as a place that is not there, and asks nothing; nothing is read nor
// written there, a save included, no error report, and the records kept aside for the tank stay.
void TestKeptReturn::aLinkLeadingNowhereOfItselfIsToldForWhatItIs()
{
    QFETCH(QString, kind);
    const QString chain = TestEnv::Root() + "/chaine";
    QVERIFY(QDir().mkpath(chain));
    const QString link = TestEnv::DataPath() + "/Log Book 1";
    QString named;
    QString told;
    if (kind == QLatin1String("loop")) {
        QVERIFY(QFile::link(chain + "/a", link));
        QVERIFY(QFile::link("b", chain + "/a"));
        QVERIFY(QFile::link("a", chain + "/b"));
        named = chain + "/a";
        told = QStringLiteral("boucle de liens");
    } else {
        const QString tank = TestEnv::Root() + "/disque/bac1";
        Write(tank + "/Data.par", DataFile({1, 2}));
        QVERIFY(QFile::link(chain + "/1", link));
        for (int n = 1; n < 40; ++n)
            QVERIFY(QFile::link(QString::number(n + 1), chain + u'/' + QString::number(n)));
        QVERIFY(QFile::link(tank, chain + "/40"));
        named = tank;
        told = QStringLiteral("41 liens à la suite");
    }
    const QString kept =
        TestEnv::DataPath() + u'/' + KeptFileName("1", QDateTime(QDate(2024, 11, 19), QTime(20, 0, 0)));
    Write(kept, DataFile({3, 4}));
    Dialogs::HandleAll([](DialogCall& call) -> QVariant {
        return (call.style & 7) == vbYesNo || (call.style & 7) == vbYesNoCancel ? vbYes : vbOK;
    });

    Open();
    QVERIFY(w->IsLoaded());
    QCOMPARE(CountTold(told), qsizetype(1));
    QCOMPARE(CountTold(named), qsizetype(1));
    for (const Dialogs::Shown& s : Dialogs::ShownList()) {
        QVERIFY2(!s.text.contains("n'existe pas") && !TestEnv::IsReporterMessage(s.text), qPrintable(s.text));
        QVERIFY2((s.style & 7) != vbYesNo, qPrintable(s.text));
    }
    QCOMPARE(w->Records->count(), 0);
    Ui::Type(w->Param[1], "25");
    w->Add->click();
    w->FileSave->trigger();
    QCOMPARE(CountTold(told), qsizetype(2));
    for (const Dialogs::Shown& s : Dialogs::ShownList())
        QVERIFY2(!TestEnv::IsReporterMessage(s.text), qPrintable(s.text));
    QCOMPARE(TestEnv::ReadBytes(kept), DataFile({3, 4}));
    if (kind == QLatin1String("chain"))
        QCOMPARE(TestEnv::ReadBytes(named + "/Data.par"), DataFile({1, 2}));
    QVERIFY(QFileInfo(link).isSymLink());
}

PELVARION_TEST_MAIN(TestKeptReturn)
#include "test_keptreturn.moc"
