// Publishing the tank's graphs and data file on the stand-in server, and restoring the data file.

#include "records/logbook/LogBook.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "records/logbook/datafile.h"
#include "server/StandInFixture.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/ServerNames.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "shell/tool/ToolTable.h"
#include "support/ClockZones.h"
#include "support/TestEnv.h"

#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <tuple>

namespace {

const QString kHeader = QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2");
const QString kGoals = QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"");

// Every parameter on two dates, so that every history graph can be drawn.
QStringList TwoFullRecords()
{
    QStringList lines = {kGoals, kHeader};
    for (const QString& date :
         {QStringLiteral("19/11/2024 10:00:00"), QStringLiteral("10/11/2024 10:00:00")}) {
        QString l = date + u' ';
        const QStringList values = {"25",  "26",   "35",  "8.10", "8.30", "8.0", "15",
                                    "420", "1300", "350", "0.1",  "4",    "0.05"};
        for (const QString& v : values)
            l += v.rightJustified(7, u' ');
        lines << l + QStringLiteral("   35.1");
    }
    return lines;
}

// `count` whole records, a week apart, the newest on `newest`.
QStringList WeeklyRecords(int count, const QDate& newest)
{
    QStringList lines;
    for (int k = 0; k < count; ++k) {
        QString l =
            newest.addDays(-7 * k).toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 09:00:00 ");
        const QStringList values = {"25",  "26",   "35",  "8.10", "8.30", "8.0", QString::number(5 + k % 7),
                                    "420", "1300", "350", "0.1",  "4",    "0.05"};
        for (const QString& v : values)
            l += v.rightJustified(7, u' ');
        lines << l + QStringLiteral("   35.1");
    }
    return lines;
}

} // namespace

class TestPublication : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void cleanupTestCase() { server.stop(); }
    void init();
    void cleanup();

    void historyGraphIsPublishedUnderTheTankName();
    void barChartsGiveThreeImages();
    void allHistoriesGiveEightImages();
    void failedUploadLeavesTheClipboardAlone();
    void restoreKeepsTheFileUnlessItIsWhole_data();
    void restoreKeepsTheFileUnlessItIsWhole();
    void fewerRecordsOnTheServerAskFirst_data();
    void fewerRecordsOnTheServerAskFirst();
    void aVersionSavedWhileTheKeeperAnswersIsKept();
    void aRestoreTheDiskDidNotConfirmIsShown();
    void theReportNamesOnlyTheHistoriesPublished_data();
    void theReportNamesOnlyTheHistoriesPublished();
    void twoKeepersKeepTheirOwnLogbooks();
    void nothingGoesOutWithoutAnIdentifier_data();
    void nothingGoesOutWithoutAnIdentifier();
    void theServersNewestRecordIsNamedAsWritten_data();
    void theServersNewestRecordIsNamedAsWritten();

private:
    void OpenTank(const QStringList& lines);

    StandInFixture server;
    LogBook* w = nullptr;
    QString tankFile;
};

void TestPublication::init()
{
    TestEnv::Fresh();
    SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, 30, 0)));
    SetLauncherUserName("maree");
    RegisterLogbookTools();
    tankFile = TestEnv::DataPath() + "/Log Book 2/Data.par";
    QDir().mkpath(TestEnv::DataPath() + "/Log Book 2");
    QDir(server.store()).removeRecursively();
    QDir().mkpath(server.store());
    OpenTank(TwoFullRecords());
}

void TestPublication::OpenTank(const QStringList& lines)
{
    delete w;
    TestEnv::WriteBytes(tankFile, JoinAnsiLines(lines));
    w = new LogBook;
    w->LoadForm();
    Dialogs::Answer(vbOK); // the tank's folder
    w->Tank->setValue(7);
    QCOMPARE(w->TankNr->text(), QString("2"));
    QCOMPARE(w->PublishName, QString("maree-2"));
    Dialogs::Clear();
}

void TestPublication::cleanup()
{
    Dialogs::AnswerAll(vbNo);
    delete w;
    w = nullptr;
    Logbook::SetDataFileCommitHook({});
    SetWriteFailureForTests({});
    SetShellClockForTests(QDateTime());
    TestEnv::DeleteToolWindows();
}

void TestPublication::historyGraphIsPublishedUnderTheTankName()
{
    w->Col_MouseDown(4, Qt::LeftButton);
    w->Col_MouseDown(5, Qt::LeftButton);
    Dialogs::Answer(vbOK);
    w->HostCurrent_Click();
    QCOMPARE(server.storedFiles().filter("LogBooks/"), QStringList({"LogBooks/maree-2.pH.jpg"}));
    QVERIFY(QFile::exists(TestEnv::DataPath() + "/Log Book 2/pH.jpg"));
    const QString address = ServerRoot() + "/Dudidure/PLVN/LogBooks/maree-2.pH.jpg";
    QCOMPARE(QGuiApplication::clipboard()->text(), address);
    QVERIFY(Dialogs::LastText().contains("et transférée sur " + address));
    QVERIFY(!Dialogs::LastText().contains(".Bar"));
}

void TestPublication::barChartsGiveThreeImages()
{
    Dialogs::Answer(vbOK);
    w->HostCurrent_Click();
    QCOMPARE(server.storedFiles().filter("LogBooks/"),
             QStringList({"LogBooks/maree-2.1.jpg", "LogBooks/maree-2.2.jpg", "LogBooks/maree-2.Bar.jpg"}));
    QVERIFY(QGuiApplication::clipboard()->text().endsWith("/LogBooks/maree-2.Bar.jpg"));
    QVERIFY(Dialogs::LastText().contains("remplacer .Bar par .2"));
    QVERIFY(w->Graph[1]->isVisible());
}

void TestPublication::allHistoriesGiveEightImages()
{
    w->HostAll_Click();
    QCOMPARE(server.storedFiles().filter("LogBooks/"),
             QStringList({"LogBooks/maree-2.CaMg.jpg", "LogBooks/maree-2.KH.jpg", "LogBooks/maree-2.NO23.jpg",
                          "LogBooks/maree-2.ORP.jpg", "LogBooks/maree-2.PO4.jpg", "LogBooks/maree-2.PSU.jpg",
                          "LogBooks/maree-2.Temp.jpg", "LogBooks/maree-2.pH.jpg"}));
    QVERIFY(Dialogs::ShownList().empty());
}

void TestPublication::failedUploadLeavesTheClipboardAlone()
{
    QGuiApplication::clipboard()->setText("avant");
    StandInFixture down;
    QVERIFY(down.start());
    down.goDown();
    Dialogs::Answer(vbOK);
    w->HostCurrent_Click();
    QVERIFY(Dialogs::LastText().startsWith("Impossible de sauver les bar charts sur le serveur "));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("avant"));
    down.stop();
    qputenv("PELVARION_SERVER_ROOT", server.server->url().toLatin1());
}

void TestPublication::restoreKeepsTheFileUnlessItIsWhole_data()
{
    QTest::addColumn<QByteArray>("served"); // empty: not on the server (404)
    QTest::addColumn<bool>("restored");
    QTest::addColumn<int>("unread"); // lines of the copy the tank's reading keeps aside, told once
    const QByteArray whole = JoinAnsiLines({kGoals, kHeader, TwoFullRecords()[2]});
    QTest::newRow("missing") << QByteArray() << false << 0;
    QTest::newRow("truncated") << whole.left(whole.size() - 40) << false << 0;
    QTest::newRow("html") << QByteArray("<!DOCTYPE html>\r\n<html><body>Not here</body></html>\r\n") << false
                          << 0;
    QTest::newRow("whole") << whole << true << 0;
    // The copy the program published of a tank file that holds lines it cannot read: those lines
    // were kept in their places and sent with it, and come back where they stood.
    QStringList odd = TwoFullRecords();
    odd.insert(3, QStringLiteral("Pompe de brassage changée"));
    odd.insert(5, TwoFullRecords()[3].replace(0, 10, QStringLiteral("31/02/2024")));
    const QByteArray withOdd = JoinAnsiLines(odd);
    QTest::newRow("lines it cannot read, in their places") << withOdd << true << 2;
    QTest::newRow("the same copy, cut") << withOdd.left(withOdd.size() - 30) << false << 0;
    QTest::newRow("the same copy, cut in a line it cannot read")
        << withOdd.left(withOdd.indexOf("Pompe de") + 8) << false << 0;
}

void TestPublication::restoreKeepsTheFileUnlessItIsWhole()
{
    QFETCH(QByteArray, served);
    QFETCH(bool, restored);
    QFETCH(int, unread);
    const QByteArray before = TestEnv::ReadBytes(tankFile);
    const QString folder = TestEnv::DataPath() + "/Log Book 2";
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    if (!served.isEmpty()) {
        QDir().mkpath(server.root() + "/LogBooks");
        server.serve("LogBooks/maree-2.par", served);
    } else {
        QFile::remove(server.root() + "/LogBooks/maree-2.par");
    }
    const qsizetype records = Logbook::ParseDataFile(served).records.size();
    Dialogs::Answer(1); // "Oui"
    if (restored && records < 2)
        Dialogs::Answer(vbYes); // fewer records on the server: restore all the same
    if (unread > 0)
        Dialogs::Answer(vbOK); // the lines the tank's reading keeps aside
    Dialogs::Answer(vbOK);
    w->Restore_Click();
    QCOMPARE(Dialogs::Pending(), 0);
    QCOMPARE(Dialogs::Texts().filter(QStringLiteral("pas pu être lue")).size(), unread > 0 ? 1 : 0);
    if (restored) {
        QCOMPARE(TestEnv::ReadBytes(tankFile), served);
        QCOMPARE(TestEnv::ReadBytes(folder + "/Data.bak"), before);
        QCOMPARE(TestEnv::ReadBytes(folder + "/Data 20241120-213000.bak"), before);
        QCOMPARE(w->Records->count(), int(records));
        QVERIFY(Dialogs::LastText().startsWith("Les données ont été restaurées à partir du serveur"));
        // The next save writes those lines back where they stood (its questions answered "Non", its
        // report taken).
        Dialogs::AnswerAll(vbNo);
        QVERIFY(w->FileSave_Click());
        QCOMPARE(TestEnv::ReadBytes(tankFile), served);
    } else {
        QCOMPARE(TestEnv::ReadBytes(tankFile), before);
        QCOMPARE(w->Records->count(), 2);
        // Nothing of the download is left beside the tank's file.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }
}

void TestPublication::fewerRecordsOnTheServerAskFirst_data()
{
    QTest::addColumn<int>("answer"); // to the question naming both counts
    QTest::newRow("Oui, twice in a row") << int(vbYes);
    QTest::newRow("Non") << int(vbNo);
}

// A whole copy published from another computer (or an older one) holds half the tank's records.
void TestPublication::fewerRecordsOnTheServerAskFirst()
{
    QFETCH(int, answer);
    const QStringList held = WeeklyRecords(150, QDate(2024, 11, 19));
    const QStringList copy = WeeklyRecords(75, QDate(2023, 6, 4));
    TestEnv::WriteBytes(tankFile, JoinAnsiLines(QStringList{kGoals, kHeader} + held));
    w->ReadParams();
    QCOMPARE(w->Records->count(), 150);
    const QByteArray before = TestEnv::ReadBytes(tankFile);
    const QString folder = TestEnv::DataPath() + "/Log Book 2";
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files);
    QDir().mkpath(server.root() + "/LogBooks");
    server.serve("LogBooks/maree-2.par", JoinAnsiLines(QStringList{kGoals, kHeader} + copy));

    Dialogs::Answer(1); // "Oui"
    Dialogs::Answer(answer);
    if (answer == vbYes)
        Dialogs::Answer(vbOK); // what came back
    w->Restore_Click();
    QCOMPARE(Dialogs::Pending(), 0);
    const Dialogs::Shown question = Dialogs::ShownList()[1];
    QCOMPARE(question.style, int(vbYesNo + vbQuestion));
    for (const QString named :
         {"150 relevés, le plus récent du 19/11/2024", "75 relevés, le plus récent du 04/06/2023"})
        QVERIFY2(question.text.contains(named), qPrintable(question.text));
    QVERIFY(question.text.indexOf("75 relevés") < question.text.indexOf("150 relevés")); // the server's first

    if (answer == vbNo) {
        QCOMPARE(int(Dialogs::ShownList().size()), 2);
        QCOMPARE(TestEnv::ReadBytes(tankFile), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files), filesBefore);
        QCOMPARE(w->Records->count(), 150);
        return;
    }
    QVERIFY(
        Dialogs::LastText().startsWith("Les données ont été restaurées à partir du serveur : 75 relevés."));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbInformation));
    QCOMPARE(w->Records->count(), 75);
    // The keeper restores again, thinking nothing happened: the server's copy holds as many records as
    // the tank's file now, so nothing more is asked.
    Dialogs::Answer(1);
    Dialogs::Answer(vbOK);
    w->Restore_Click();
    QCOMPARE(Dialogs::Pending(), 0);
    QCOMPARE(Logbook::ParseDataFile(TestEnv::ReadBytes(tankFile)).records, copy);
    // The 150 records are still in a file of the tank's folder, which the keeper was told of.
    QStringList keeping;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (Logbook::ParseDataFile(TestEnv::ReadBytes(folder + u'/' + name)).records == held)
            keeping << name;
    QCOMPARE(keeping, QStringList({"Data 20241120-213000.bak"}));
    QVERIFY(Dialogs::Texts().filter("conservé sous " + folder + "/Data 20241120-213000.bak").size() == 1);
}

// The question stays open for minutes, and another program saves the tank's file meanwhile, in place:
// the restore sets aside the file it finds there when it replaces it, that very file, which the
// other program may still be writing into.
void TestPublication::aVersionSavedWhileTheKeeperAnswersIsKept()
{
    const QStringList held = WeeklyRecords(150, QDate(2024, 11, 19));
    const QStringList copy = WeeklyRecords(75, QDate(2023, 6, 4));
    TestEnv::WriteBytes(tankFile, JoinAnsiLines(QStringList{kGoals, kHeader} + held));
    w->ReadParams();
    QDir().mkpath(server.root() + "/LogBooks");
    server.serve("LogBooks/maree-2.par", JoinAnsiLines(QStringList{kGoals, kHeader} + copy));
    const QByteArray theirs =
        JoinAnsiLines(QStringList{kGoals, kHeader} + WeeklyRecords(151, QDate(2024, 11, 26)));
    const QByteArray theirLastLine = WeeklyRecords(1, QDate(2024, 11, 27)).first().toLatin1() + "\r\n";
    QFile other(tankFile);

    Dialogs::Answer(1); // "Oui"
    Dialogs::Handle([&](DialogCall& call) {
        // While the keeper reads both counts, the other program writes its version and keeps the file open.
        if (call.text.contains("moins de relevés") && other.open(QIODevice::WriteOnly) &&
            other.write(theirs) == theirs.size())
            other.flush();
        return QVariant(int(vbYes));
    });
    Dialogs::Answer(vbOK); // what came back
    w->Restore_Click();
    QCOMPARE(Dialogs::Pending(), 0);
    QVERIFY(other.isOpen());
    // It goes on writing once the restore is done: its line goes into the version set aside.
    QCOMPARE(other.write(theirLastLine), theirLastLine.size());
    other.close();
    QCOMPARE(other.error(), QFileDevice::NoError);

    const QString folder = TestEnv::DataPath() + "/Log Book 2";
    QCOMPARE(Logbook::ParseDataFile(TestEnv::ReadBytes(tankFile)).records, copy);
    QCOMPARE(w->Records->count(), 75);
    QCOMPARE(TestEnv::ReadBytes(folder + "/Data.bak"), theirs);
    const QString kept = folder + "/Data 20241120-213000.bak";
    QCOMPARE(TestEnv::ReadBytes(kept), theirs + theirLastLine);
    QVERIFY(Dialogs::LastText().endsWith("\nLe fichier remplacé est conservé sous " + kept));
}

// The copy has taken the tank file's name when the folder's sync fails (a failing disk): the window
// shows what the name holds, and the keeper is told the disk did not confirm it.
void TestPublication::aRestoreTheDiskDidNotConfirmIsShown()
{
    const QByteArray copy = JoinAnsiLines({kGoals, kHeader, TwoFullRecords()[2]});
    QDir().mkpath(server.root() + "/LogBooks");
    server.serve("LogBooks/maree-2.par", copy);
    // Only the tank file's own write fails there, once its new content is whole.
    bool tankFileWritten = false;
    Logbook::SetDataFileCommitHook([&] {
        tankFileWritten = true;
        return true;
    });
    SetWriteFailureForTests([&](WriteCall call) { return tankFileWritten && call == WriteCall::FolderSync; });
    Dialogs::Answer(1);     // "Oui"
    Dialogs::Answer(vbYes); // fewer records on the server: restore all the same
    Dialogs::Answer(vbOK);  // what came back
    w->Restore_Click();
    SetWriteFailureForTests({});
    QCOMPARE(Dialogs::Pending(), 0);
    QVERIFY(tankFileWritten);
    QCOMPARE(TestEnv::ReadBytes(tankFile), copy);
    QCOMPARE(w->Records->count(), 1);
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    QVERIFY2(Dialogs::LastText().startsWith("Les données ont été restaurées à partir du serveur : 1 relevé."),
             qPrintable(Dialogs::LastText()));
    QVERIFY2(Dialogs::LastText().endsWith("\nLe disque n'a pas confirmé l'écriture du fichier " + tankFile +
                                          " : en cas de coupure de courant, l'ancienne version pourrait "
                                          "revenir. Vérifiez le disque, puis enregistrez à nouveau."),
             qPrintable(Dialogs::LastText()));
    QVERIFY(w->FileSave->isEnabled());
}

void TestPublication::theReportNamesOnlyTheHistoriesPublished_data()
{
    QTest::addColumn<QList<int>>("unmeasured"); // the parameters neither record holds
    QTest::addColumn<QStringList>("published");
    const QStringList all = {"CaMg", "KH", "NO23", "ORP", "PO4", "PSU", "Temp", "pH"};
    QTest::newRow("every parameter") << QList<int>{} << all;
    // A pair's graph needs both of its parameters; Redox stands alone.
    QTest::newRow("pH in the evening unmeasured")
        << QList<int>{5} << QStringList{"CaMg", "KH", "NO23", "ORP", "PO4", "PSU", "Temp"};
    QTest::newRow("nitrates unmeasured, in two pairs")
        << QList<int>{12} << QStringList{"CaMg", "KH", "ORP", "PSU", "Temp", "pH"};
    QTest::newRow("redox unmeasured")
        << QList<int>{10} << QStringList{"CaMg", "KH", "NO23", "PO4", "PSU", "Temp", "pH"};
}

// The save publishes the history graphs at the keeper's yes: its report gives the link's ending of
// each graph that reached the server, and of no other.
void TestPublication::theReportNamesOnlyTheHistoriesPublished()
{
    QFETCH(QList<int>, unmeasured);
    QFETCH(QStringList, published);
    QStringList lines = TwoFullRecords();
    for (int k = 2; k < lines.size(); ++k)
        for (int p : unmeasured)
            lines[k].replace(20 + 7 * (p - 1), 7, QString(7, u' '));
    OpenTank(lines);
    w->FileSave->setEnabled(true);
    Dialogs::Answer(vbYes); // the histograms too
    Dialogs::Answer(vbOK);  // the report
    QVERIFY(w->FileSave_Click());
    QCOMPARE(Dialogs::Pending(), 0);
    QStringList sent;
    for (const QString& name : server.storedFiles().filter("LogBooks/maree-2."))
        if (!QStringList({"1", "2", "Bar", "par"}).contains(name.section(u'.', 1, 1)))
            sent << name.section(u'.', 1, 1);
    QCOMPARE(sent, published);
    const QString report = Dialogs::LastText();
    QVERIFY(report.startsWith("Les données et graphiques ont été sauvés sur le serveur."));
    const QStringList said = report.section("Pour les histogrammes il faut ajouter\n", 1).split(u'\n');
    QStringList named;
    for (const QString& line : said)
        if (!line.isEmpty())
            named << line.section(u'.', 1, 1);
    named.sort();
    QCOMPARE(named, published);
    QCOMPARE(report.contains("Pour les histogrammes"), !published.isEmpty());
    if (!published.isEmpty())
        QVERIFY(report.endsWith(u'.'));
}

void TestPublication::twoKeepersKeepTheirOwnLogbooks()
{
    // Publishing answers the histograms' question "Non", then takes the report.
    auto publish = [this] {
        w->FileSave->setEnabled(true);
        Dialogs::Answer(vbNo);
        Dialogs::Answer(vbOK);
        QVERIFY(w->FileSave_Click());
    };
    // What the server stored for a name is what it serves back for it.
    auto serveBack = [this](const QString& name) {
        QDir().mkpath(server.root() + "/LogBooks");
        QFile::remove(server.root() + "/LogBooks/" + name);
        QVERIFY(QFile::copy(server.store() + "/LogBooks/" + name, server.root() + "/LogBooks/" + name));
    };
    auto switchKeeper = [this](const QString& name) {
        SetLauncherUserName(name);
        w->ReadParams();
    };
    publish();
    const QByteArray maree = TestEnv::ReadBytes(tankFile);
    const QStringList corailLines = {kGoals, kHeader, TwoFullRecords()[3]};
    TestEnv::WriteBytes(tankFile, JoinAnsiLines(corailLines));
    switchKeeper("corail");
    QCOMPARE(w->PublishName, QString("corail-2"));
    publish();
    const QByteArray corail = TestEnv::ReadBytes(tankFile);
    QCOMPARE(server.storedFiles().filter(".par"),
             QStringList({"LogBooks/corail-2.par", "LogBooks/maree-2.par"}));
    QCOMPARE(TestEnv::ReadBytes(server.store() + "/LogBooks/maree-2.par"), maree);
    QCOMPARE(TestEnv::ReadBytes(server.store() + "/LogBooks/corail-2.par"), corail);
    serveBack("maree-2.par");
    serveBack("corail-2.par");
    // Each restore brings back its own keeper's logbook, never the other's.
    for (const auto& [name, bytes, count] :
         {std::tuple{QString("maree"), maree, 2}, std::tuple{QString("corail"), corail, 1}}) {
        TestEnv::WriteBytes(tankFile, JoinAnsiLines({kGoals, kHeader}));
        switchKeeper(name);
        Dialogs::Clear();
        Dialogs::Answer(1);    // "Oui"
        Dialogs::Answer(vbOK); // what came back
        w->Restore_Click();
        QCOMPARE(Dialogs::Pending(), 0);
        QCOMPARE(TestEnv::ReadBytes(tankFile), bytes);
        QCOMPARE(w->Records->count(), count);
        QCOMPARE(Dialogs::LastText(),
                 QString("Les données ont été restaurées à partir du serveur : %1.\nLe "
                         "fichier remplacé est conservé sous %2/Data 20241120-213000%3.bak")
                     .arg(count == 1 ? "1 relevé" : "2 relevés", QFileInfo(tankFile).path(),
                          count == 1 ? "-2" : ""));
    }
}

// An identifier breaking the rule names nothing on the server either; a logbook waits there under the
// name its cleaned form would give, and is not fetched.
void TestPublication::nothingGoesOutWithoutAnIdentifier_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("why");
    QTest::newRow("blank") << " "
                           << "Vous n'avez pas d'identifiant";
    QTest::newRow("accent") << "marée"
                            << "Votre identifiant « marée »";
    QTest::newRow("path") << "../maree"
                          << "Votre identifiant « ../maree »";
    QTest::newRow("too long") << QString(60, u'm') << "Votre identifiant « mmm";
}

void TestPublication::nothingGoesOutWithoutAnIdentifier()
{
    QFETCH(QString, identifier);
    QFETCH(QString, why);
    SetLauncherUserName(identifier);
    w->ReadParams();
    const QByteArray before = TestEnv::ReadBytes(tankFile);
    QDir().mkpath(server.root() + "/LogBooks");
    server.serve("LogBooks/" + CleanUserID(identifier) + "-2.par", JoinAnsiLines({kGoals, kHeader}));
    // The save still writes the tank's file; only the publication is refused.
    w->FileSave->setEnabled(true);
    Dialogs::Answer(vbOK);
    QVERIFY(w->FileSave_Click());
    QVERIFY(Dialogs::LastText().startsWith(why));
    Dialogs::Answer(vbOK);
    w->HostCurrent_Click();
    QVERIFY(Dialogs::LastText().startsWith(why));
    Dialogs::Answer(vbOK);
    w->HostAll_Click();
    QVERIFY(Dialogs::LastText().startsWith(why));
    Dialogs::Answer(vbOK);
    w->Restore_Click();
    QVERIFY(Dialogs::LastText().startsWith(why));
    QCOMPARE(Dialogs::Pending(), 0);
    QVERIFY(server.storedFiles().filter("LogBooks/").isEmpty());
    QCOMPARE(TestEnv::ReadBytes(tankFile), before);
    QCOMPARE(w->Records->count(), 2);
}

void TestPublication::theServersNewestRecordIsNamedAsWritten_data()
{
    TestEnv::AddZoneAndDateRows();
}

// The copy on the server ends on a record dated at an hour some zone's clocks skip or repeat: the
// question before a restore counts it and names its day in every zone.
void TestPublication::theServersNewestRecordIsNamedAsWritten()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, januaryOffset);
    QFETCH(QString, date);
    const TestEnv::ZoneForTest inZone(zone.constData());
    QCOMPARE(TestEnv::ZoneForTest::JanuaryOffset(), januaryOffset);
    TestEnv::WriteBytes(tankFile,
                        JoinAnsiLines(QStringList{kGoals, kHeader} + WeeklyRecords(3, QDate(2024, 11, 19))));
    w->ReadParams();
    QStringList copy = WeeklyRecords(2, QDate::fromString(date.left(10), "dd/MM/yyyy"));
    for (QString& record : copy)
        record.replace(11, 8, date.mid(11));
    QDir().mkpath(server.root() + "/LogBooks");
    server.serve("LogBooks/maree-2.par", JoinAnsiLines(QStringList{kGoals, kHeader} + copy));

    Dialogs::Answer(1);    // "Oui"
    Dialogs::Answer(vbNo); // the server's copy holds fewer records: kept as it is
    w->Restore_Click();
    QCOMPARE(Dialogs::Pending(), 0);
    QCOMPARE(int(Dialogs::ShownList().size()), 2);
    const QString question = Dialogs::ShownList()[1].text;
    QVERIFY2(question.contains("2 relevés, le plus récent du " + date.left(10)), qPrintable(question));
}

PELVARION_TEST_MAIN(TestPublication)
#include "test_publication.moc"
