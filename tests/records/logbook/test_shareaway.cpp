// The Log Book with a tank that lies on a share that does not answer: from the start (a NAS switched
// off) or since the tank was read (a share that went to sleep with the Log Book open). No closing and
// no command waits on it beyond the box that lets the keeper stop waiting (stopped at once here),
// nothing is written there, and nothing the keeper typed is thrown away without a word that names
// the cause.

#include "records/logbook/LogBook.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "records/logbook/datafile.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/FolderWait.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/LinkedWork.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolTable.h"
#include "support/AwayShare.h"
#include "support/SilentShare.h"
#include "support/TestEnv.h"
#include "support/WindowBeat.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <memory>

using namespace Logbook;

namespace {

const QString kHeader = QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2");
const QString kGoals = QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"");

QString Line(const QString& date, const QList<QPair<int, QString>>& values, const QString& comment = {})
{
    QString l = date + u' ';
    std::array<QString, 14> v;
    for (const auto& [i, t] : values)
        v[size_t(i)] = t;
    for (int i = 1; i <= 13; ++i)
        l += v[size_t(i)].rightJustified(7, u' ');
    l += QStringLiteral("       ");
    if (!comment.isEmpty())
        l += QStringLiteral("   ") + comment;
    return l;
}

void WriteFile(const QString& path, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestEnv::WriteBytes(path, JoinAnsiLines(lines));
}

QString TankFolder(int n)
{
    return TestEnv::DataPath() + QStringLiteral("/Log Book %1").arg(n);
}

// Five records of tank 1 with enough measured pairs for every graph to be published.
QStringList TankOneLines()
{
    QStringList lines = {kGoals, kHeader};
    for (int day = 5; day >= 1; --day)
        lines << Line(QStringLiteral("%1/11/2024 10:00:00").arg(day, 2, 10, QLatin1Char('0')),
                      {{1, "24"}, {2, "26"}, {3, "35"}, {4, "8.1"}, {5, "8.3"}, {6, "8"}, {7, "7.5"},
                       {8, "420"}, {9, "1300"}});
    return lines;
}

// Tank 1 reached through a link into `nas`: the whole folder, or only its data file in a folder of
// the data folder's own. Returns the path the keeper is told about.
QString LinkTankOne(const QString& nas, bool fileLink)
{
    WriteFile(nas + "/bac1/Data.par", TankOneLines());
    if (fileLink) {
        QDir().mkpath(TankFolder(1));
        const QString link = TankFolder(1) + "/Data.par";
        if (!QFile::link(nas + "/bac1/Data.par", link))
            return {};
        return link;
    }
    if (!QFile::link(nas + "/bac1", TankFolder(1)))
        return {};
    return TankFolder(1);
}

QString AwayText(const QString& told, bool fileLink)
{
    return (fileLink ? QStringLiteral("Le fichier des relevés du bac n°1 (")
                     : QStringLiteral("Le dossier du bac n°1 (")) +
           told + QStringLiteral(") ne répond pas");
}

// Every file there, hidden ones (a temporary, a copy set aside) included.
QStringList EveryFile(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

qsizetype CountShown(const QString& start)
{
    const auto& shown = Dialogs::ShownList();
    return std::count_if(shown.begin(), shown.end(),
                         [&start](const Dialogs::Shown& s) { return s.text.startsWith(start); });
}

bool AnyShownHolds(const QString& part)
{
    const auto& shown = Dialogs::ShownList();
    return std::any_of(shown.begin(), shown.end(),
                       [&part](const Dialogs::Shown& s) { return s.text.contains(part); });
}

// What the keeper was told, the boxes of a wait for the folder left out (their script stops the wait
// at once: the share does not answer).
QStringList Told()
{
    QStringList texts;
    for (const Dialogs::Shown& s : Dialogs::ShownList())
        if (s.kind != DialogKind::Modal || s.name != QLatin1String(kFolderWaitName))
            texts << s.text;
    return texts;
}

// Every box answered "OK", and the question about saving as the test says.
void AnswerEveryBox(int saveAnswer)
{
    Dialogs::HandleAll([saveAnswer](DialogCall& call) {
        return QVariant(int(call.text.startsWith("Voulez-vous sauver") ? saveAnswer : vbOK));
    });
}

} // namespace

class TestShareAway : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void closingWaitsOnNoShareGoneSinceOpening_data();
    void closingWaitsOnNoShareGoneSinceOpening();
    void everyWriteToAShareGoneIsRefusedAndKeepsTheRecords_data();
    void everyWriteToAShareGoneIsRefusedAndKeepsTheRecords();
    void closingKeepsWhatAShareGoneCannotTake_data();
    void closingKeepsWhatAShareGoneCannotTake();
    void aTankAwayTakesNoRecordAndShowsEmpty_data();
    void aTankAwayTakesNoRecordAndShowsEmpty();

private:
    void Open();
    std::unique_ptr<LogBook> w;
};

void TestShareAway::init()
{
    TestEnv::Fresh();
    SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, 30, 0)));
    RegisterLogbookTools();
    SetLauncherUserName("maree");
}

void TestShareAway::cleanup()
{
    Dialogs::AnswerAll(vbNo);
    w.reset();
    // What a share held comes back before the next test's folder is made.
    QVERIFY(SettledAside(TestEnv::kAnswerBound));
    SetShellClockForTests(QDateTime());
    TestEnv::DeleteToolWindows();
}

void TestShareAway::Open()
{
    w = std::make_unique<LogBook>();
    w->LoadForm();
}

void TestShareAway::closingWaitsOnNoShareGoneSinceOpening_data()
{
    QTest::addColumn<bool>("fileLink");
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("tank folder linked, its close box") << false << true;
    QTest::newRow("tank folder linked, the launcher closing") << false << false;
    QTest::newRow("data file linked, its close box") << true << true;
    QTest::newRow("data file linked, the launcher closing") << true << false;
}

// The share answered when the Log Book read the tank, then went to sleep: closing, with nothing
// changed, neither waits on it nor asks anything; the share holds what it held.
void TestShareAway::closingWaitsOnNoShareGoneSinceOpening()
{
    QFETCH(bool, fileLink);
    QFETCH(bool, closeBox);
    const QString nas = TestEnv::Root() + "/nas";
    QVERIFY(!LinkTankOne(nas, fileLink).isEmpty());
    const QByteArray stored = TestEnv::ReadBytes(nas + "/bac1/Data.par");
    AnswerEveryBox(vbNo);
    Open();
    QVERIFY(w->IsLoaded());
    QCOMPARE(w->Records->count(), 5);
    Dialogs::Clear();
    AnswerEveryBox(vbNo);

    SilentShare share(nas);
    if (!share.Silent())
        QSKIP(qPrintable(share.Refusal()));
    share.Watch(TestEnv::kAnswerBound);
    {
        // Nor on a thread of its own that waits on the share.
        WindowBeat beat;
        if (closeBox)
            w->close();
        else
            w->UnloadForm(); // as the launcher closes its tools
        QVERIFY2(beat.LongestHeld() < std::chrono::seconds(1),
                 "the closing waited on a thread held by the share");
    }
    QVERIFY2(!share.Held(), "the closing waited on the share that went away");
    QVERIFY(!w->IsLoaded());
    QCOMPARE(Dialogs::Texts(), QStringList());

    share.BringBack();
    QVERIFY(SettledAside(TestEnv::kAnswerBound));
    QCOMPARE(TestEnv::ReadBytes(nas + "/bac1/Data.par"), stored);
    QCOMPARE(EveryFile(nas + "/bac1"), QStringList{"Data.par"});
}

void TestShareAway::everyWriteToAShareGoneIsRefusedAndKeepsTheRecords_data()
{
    QTest::addColumn<bool>("fileLink");
    QTest::addColumn<bool>("dead");
    QTest::addColumn<QString>("command");
    for (const bool dead : {false, true})
        for (const bool fileLink : {false, true}) {
            const char* share = dead ? "server died, " : "silent, ";
            const char* how = fileLink ? "data file linked: " : "tank folder linked: ";
            for (const char* command :
                 {"les données", "le graphique sélectionné", "tous les graphiques", "Restaurer les données"})
                QTest::addRow("%s%s%s", share, how, command) << fileLink << dead << QString::fromUtf8(command);
        }
}

// The share went away after the tank was read and a record was added (asleep, or its server dead):
// every command of "Fichier" that would write in the tank's folder says so, naming it, with no other
// box, and the records stay in the window. Back, the share holds what it held, and the records the
// window kept are saved there.
void TestShareAway::everyWriteToAShareGoneIsRefusedAndKeepsTheRecords()
{
    QFETCH(bool, fileLink);
    QFETCH(bool, dead);
    QFETCH(QString, command);
    const QString nas = TestEnv::Root() + "/nas";
    const QString told = LinkTankOne(nas, fileLink);
    QVERIFY(!told.isEmpty());
    const QByteArray stored = TestEnv::ReadBytes(nas + "/bac1/Data.par");
    AnswerEveryBox(vbYes);
    Open();
    QCOMPARE(w->Records->count(), 5);
    Ui::Type(w->Param[1], "25");
    QVERIFY(w->Add->isEnabled());
    w->Add->click();
    QCOMPARE(w->Records->count(), 6);
    QVERIFY(w->FileSave->isEnabled());
    Dialogs::Clear();
    AnswerEveryBox(vbYes);

    AwayShare share(nas, dead);
    if (!share.Mounted())
        QSKIP(qPrintable(share.Refusal()));
    share.Watch();
    QAction* action = command == "les données"                ? w->FileSave
                      : command == "le graphique sélectionné" ? w->HostCurrent
                      : command == "tous les graphiques"      ? w->HostAll
                                                              : w->Restore;
    QVERIFY(action->isEnabled());
    action->trigger();
    QVERIFY2(Told().size() == 1, qPrintable(Told().join("\n----\n")));
    QVERIFY2(Dialogs::LastText().startsWith(AwayText(told, fileLink)), qPrintable(Dialogs::LastText()));
    QVERIFY(Dialogs::LastText().contains("les données restent dans la fenêtre"));
    QVERIFY(w->IsLoaded());
    QCOMPARE(w->Records->count(), 6);
    QVERIFY(w->FileSave->isEnabled());

    // Told once, then at once: a second try says so again.
    action->trigger();
    QCOMPARE(Told().size(), 2);
    QVERIFY(Dialogs::LastText().startsWith(AwayText(told, fileLink)));
    QCOMPARE(w->Records->count(), 6);
    QVERIFY2(!share.Held(), "a command waited on the share that went away");

    share.BringBack();
    QVERIFY(SettledAside(TestEnv::kAnswerBound));
    QCOMPARE(TestEnv::ReadBytes(nas + "/bac1/Data.par"), stored);
    QCOMPARE(EveryFile(nas + "/bac1"), QStringList{"Data.par"});
    // Back, the records the window kept are saved where the link leads.
    Dialogs::Clear();
    Dialogs::AnswerAll(vbNo);
    QVERIFY(w->FileSave_Click());
    QCOMPARE(ParseDataFile(TestEnv::ReadBytes(nas + "/bac1/Data.par")).records.size(), qsizetype(6));
}

void TestShareAway::closingKeepsWhatAShareGoneCannotTake_data()
{
    QTest::addColumn<bool>("fileLink");
    QTest::addColumn<bool>("dead");
    QTest::addColumn<bool>("closeBox");
    for (const bool dead : {false, true})
        for (const bool fileLink : {false, true})
            for (const bool closeBox : {true, false})
                QTest::addRow("%s%s%s", dead ? "server died, " : "silent, ",
                              fileLink ? "data file linked, " : "tank folder linked, ",
                              closeBox ? "its close box" : "the launcher closing")
                    << fileLink << dead << closeBox;
}

// A record added, then the share went away: the closing (its close box, or the launcher's) asks
// "Voulez-vous sauver les modifications ?"; its "Oui" waits for the share, and once the wait is
// stopped the window's data is kept in the data folder, the keeper told where and that it comes back
// by itself; the share holds what it held.
void TestShareAway::closingKeepsWhatAShareGoneCannotTake()
{
    QFETCH(bool, fileLink);
    QFETCH(bool, dead);
    QFETCH(bool, closeBox);
    const QString nas = TestEnv::Root() + "/nas";
    const QString told = LinkTankOne(nas, fileLink);
    QVERIFY(!told.isEmpty());
    const QByteArray stored = TestEnv::ReadBytes(nas + "/bac1/Data.par");
    AnswerEveryBox(vbYes);
    Open();
    Ui::Type(w->Param[1], "25");
    w->Add->click();
    QCOMPARE(w->Records->count(), 6);
    Dialogs::Clear();
    AnswerEveryBox(vbYes);

    AwayShare share(nas, dead);
    if (!share.Mounted())
        QSKIP(qPrintable(share.Refusal()));
    share.Watch();
    if (closeBox)
        w->close();
    else
        w->UnloadForm(); // as the launcher closes its tools
    QVERIFY2(!share.Held(), "the closing waited on the share that went away");
    QVERIFY(!w->IsLoaded());
    QCOMPARE(CountShown("Voulez-vous sauver"), qsizetype(1));
    const QStringList kept = QDir(TestEnv::DataPath()).entryList({"Log Book 1 non enregistré *.par"}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    const QString keptPath = TestEnv::DataPath() + u'/' + kept.first();
    QVERIFY2(Told().size() == 2, qPrintable(Told().join("\n----\n")));
    QVERIFY(Dialogs::LastText().startsWith(AwayText(told, fileLink)));
    QVERIFY(Dialogs::LastText().contains(keptPath));
    QVERIFY(Dialogs::LastText().contains("reviendront d'elles-mêmes"));
    const DataFileContent rescued = ParseDataFile(TestEnv::ReadBytes(keptPath));
    QCOMPARE(rescued.records.size(), qsizetype(6));
    QCOMPARE(rescued.records.mid(1), ParseDataFile(stored).records);

    share.BringBack();
    QVERIFY(SettledAside(TestEnv::kAnswerBound));
    QCOMPARE(TestEnv::ReadBytes(nas + "/bac1/Data.par"), stored);
    QCOMPARE(EveryFile(nas + "/bac1"), QStringList{"Data.par"});
}

void TestShareAway::aTankAwayTakesNoRecordAndShowsEmpty_data()
{
    QTest::addColumn<bool>("fileLink");
    QTest::newRow("tank folder linked") << false;
    QTest::newRow("data file linked") << true;
}

// Tank 1 on a share that does not answer from the start. Opening says so, naming the folder (or the
// file); tank 2's values never show under tank 1; the tank away takes no record, said plainly, with
// what was typed still in its box, and nothing ever calls it records that "could not be read"; every
// command that would write there is refused with the opening's box; the closing asks no question
// whose "Oui" cannot work. Back, the share holds what it held.
void TestShareAway::aTankAwayTakesNoRecordAndShowsEmpty()
{
    QFETCH(bool, fileLink);
    const QString nas = TestEnv::Root() + "/nas";
    const QString told = LinkTankOne(nas, fileLink);
    QVERIFY(!told.isEmpty());
    const QByteArray stored = TestEnv::ReadBytes(nas + "/bac1/Data.par");
    WriteFile(TankFolder(2) + "/Data.par",
              {kGoals, kHeader,
               Line("02/11/2024 10:00:00", {{1, "22"}, {3, "35"}, {6, "8"}, {7, "7"}, {12, "5"}, {13, "0.05"}},
                    "bac deux")});

    SilentShare share(nas);
    if (!share.Silent())
        QSKIP(qPrintable(share.Refusal()));
    AnswerEveryBox(vbNo);
    share.Watch(TestEnv::kAnswerBound);
    Open();
    QVERIFY(w->IsLoaded());
    QCOMPARE(w->TankNr->text(), QString("1"));
    QCOMPARE(CountShown(AwayText(told, fileLink)), 1);
    QCOMPARE(w->Records->count(), 0);

    // Tank 2 shows its record, then tank 1 shows nothing of it.
    w->Tank->setValue(7);
    QCOMPARE(w->TankNr->text(), QString("2"));
    QCOMPARE(w->Comment->toPlainText(), QString("bac deux"));
    QVERIFY(!w->Rho->text().trimmed().isEmpty());
    QVERIFY(!w->CaCO3[6]->text().trimmed().isEmpty());
    w->Tank->setValue(8);
    QCOMPARE(w->TankNr->text(), QString("1"));
    QCOMPARE(CountShown(AwayText(told, fileLink)), 2);
    QCOMPARE(w->Records->count(), 0);
    for (QLineEdit* box : w->Param)
        QVERIFY2(box->text().trimmed().isEmpty(), qPrintable(box->text()));
    for (QLineEdit* box : {w->MV, w->Rho, w->CaCO3[6], w->CaCO3[7], w->NO3PO4X})
        QVERIFY2(box->text().trimmed().isEmpty(), qPrintable(box->text()));
    QCOMPARE(w->Comment->toPlainText(), QString());

    // "Ajouter" is refused, saying why; what was typed stays.
    Ui::Type(w->Param[1], "26");
    QVERIFY(w->Add->isEnabled());
    w->Add->click();
    QVERIFY2(Dialogs::LastText().startsWith(AwayText(told, fileLink)), qPrintable(Dialogs::LastText()));
    QVERIFY(Dialogs::LastText().contains("Le relevé n'est pas ajouté"));
    QCOMPARE(w->Records->count(), 0);
    QCOMPARE(w->Param[1]->text().trimmed(), QString("26"));
    QVERIFY(!w->FileSave->isEnabled());
    // Every command that would write in its folder is refused with the same box.
    for (QAction* action : {w->HostCurrent, w->HostAll, w->Restore}) {
        const qsizetype shownBefore = CountShown(AwayText(told, fileLink));
        action->trigger();
        QCOMPARE(CountShown(AwayText(told, fileLink)), shownBefore + 1);
        QVERIFY(Dialogs::LastText().contains("Ses relevés restent où ils sont"));
    }

    w->close();
    QVERIFY(!w->IsLoaded());
    QVERIFY2(!share.Held(), "the Log Book waited on the share that does not answer");
    QVERIFY(!AnyShownHolds("Voulez-vous sauver"));
    QVERIFY(!AnyShownHolds("n'ont pas pu être lues"));

    share.BringBack();
    QVERIFY(SettledAside(TestEnv::kAnswerBound));
    QCOMPARE(TestEnv::ReadBytes(nas + "/bac1/Data.par"), stored);
    QCOMPARE(EveryFile(nas + "/bac1"), QStringList{"Data.par"});
    QVERIFY(QFileInfo(told).isSymLink());
}

PELVARION_TEST_MAIN(TestShareAway)
#include "test_shareaway.moc"
