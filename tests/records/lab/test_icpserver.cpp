// The analysis history and its copy on the stand-in server: put back from the server only when a
// whole history came, sent there when the window closes after a change.

#include "LabFixtures.h"
#include "records/lab/ICP.h"
#include "server/StandInFixture.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/AwayFiles.h"
#include "shell/tool/ToolTable.h"
#include "support/CachingShare.h"
#include "support/ChildRun.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <thread>

using namespace Lab;

namespace {

// Builds history bytes in the form the window writes: one quoted line per date, in the order
// given, closed by CRLF. Field 0 is the date and field 1 the salinity, so element e lands in field
// e + 1. With Ca at 6, the calcium is field 7 and the other elements stay empty. Tests give the
// local history 400 and the server's copy 420 to tell them apart. Every field must be there, since
// a record that lacks some makes the received file count as incomplete.
QByteArray Records(const QStringList& dates, const QString& calcium)
{
    QByteArray bytes;
    for (const QString& date : dates) {
        QStringList items = {date, QStringLiteral("35.00")};
        for (int e = 1; e <= ElementCount; ++e)
            items << (e == Ca ? calcium : QString());
        bytes += RecordLine(items).toLatin1() + "\r\n";
    }
    return bytes;
}

// The ways a transfer can go wrong, applied by inject(). The data tables carry the value as an int
// and the tests cast it back, so the enum itself needs no metatype.
enum class Fault { None, NotThere, TimedOut, ErrorPage, CutOff, Down };

// Environment variable through which the parent run hands its child process the path of the
// mounted share.
constexpr char kShareVariable[] = "PELVARION_TEST_SHARE";

} // namespace

// Each test gets a fresh data folder, a running server and at first no window. It writes the local
// history if it wants one, opens the window, queues the answers to the coming dialogs in order,
// then triggers the action and compares files, records and messages. Helpers stay above the
// private slots section because Qt Test runs argument-less private slots as tests.
class TestIcpServer : public QObject {
    Q_OBJECT
    StandInFixture srv;
    // Owned by the test and null until Open(). A test that deletes the window midway must null
    // this or open again, or cleanup() would delete it twice.
    ICP* w = nullptr;

    QString logPath() const { return TestEnv::DataPath() + "/ICP.log"; }
    // The address as the messages quote it. It can only be built while the server runs, because it
    // starts with the server's own url.
    QString address() const { return srv.server->url() + "/Dudidure/PLVN/ICP-OES/benitier.log"; }

    // A failed check in here only leaves this helper, not the calling test, which then goes on
    // with a window that did not load. Any local history has to be written before the call, since
    // loading reads it.
    void Open()
    {
        w = new ICP;
        w->LoadForm();
        QVERIFY(w->IsLoaded());
    }
    // Adds one record at the clock's minute, 01/06/2024 09:00 after init(), and marks the history
    // as changed. The two answers are used up in this order, so no other answer may be left
    // waiting when it is called.
    void Save()
    {
        Dialogs::Answer(1); // "Sauver"
        Dialogs::Answer(1); // the date as offered
        w->Add->trigger();
    }
    // Called after Open() and just before the action under test, so that the fault strikes only
    // that transfer.
    void inject(Fault fault)
    {
        switch (fault) {
        case Fault::None: break;
        case Fault::NotThere: QFile::remove(srv.root() + "/ICP-OES/benitier.log"); break;
        case Fault::TimedOut:
            // The shortened limit goes with answers that do not come: the test then ends on the
            // transfer's own limit without waiting for the usual one.
            SetTransferTimeout(300);
            srv.server->delayAnswers(-1);
            break;
        case Fault::ErrorPage:
            // This transfer succeeds and its lines are properly ended, so only a look at the
            // content can tell that it is no history.
            srv.server->answerBody("<!DOCTYPE html>\r\n<html><body>Erreur interne</body></html>\r\n");
            break;
        case Fault::CutOff: srv.server->truncateAnswers(); break;
        case Fault::Down: srv.goDown(); break;
        }
    }
    // True only when the lists' menu and its three group entries are all enabled. Its negation
    // therefore proves just that at least one of them is off.
    bool HistoryMenusEnabled() const
    {
        bool on = w->BuildLists->isEnabled();
        for (int g = 1; g <= 3; ++g)
            on = on && w->BuildList[std::size_t(g)]->isEnabled();
        return on;
    }

private slots:
    void init()
    {
        TestEnv::Fresh();
        TestEnv::WriteBytes(TestEnv::DataPath() + "/Labos.key",
                            LabFixtures::Scrambled(LabFixtures::ShippedClearLines()));
        // The history's name on the server comes from this user name, hence benitier.log in the
        // addresses and among the sent files.
        SetLauncherUserName(QStringLiteral("benitier"));
        // A fixed clock makes the names of dated backups predictable: this moment gives "ICP
        // 20240601-090000.bak".
        SetShellClockForTests(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
        QVERIFY(srv.start());
        QDir().mkpath(srv.root() + "/ICP-OES");
        // The default copy on the server holds three analyses, newest first. A test with more than
        // three in its local history gets an extra question on restoring, and must queue an answer
        // for it.
        srv.serve("ICP-OES/benitier.log",
                  Records({"03/05/2024 10:00", "02/05/2024 10:00", "01/05/2024 10:00"}, "420"));
    }
    // Qt Test calls this after a failed test too, so a window left open by an early return is
    // still deleted, and that happens while the server is still running.
    void cleanup()
    {
        delete w;
        w = nullptr;
        TestEnv::DeleteToolWindows();
        SetShellClockForTests(QDateTime());
        srv.stop();
    }

    // The history a link into a share whose client answers looks from its cache and holds every read
    // (the share went away a moment after the window read it): "Restaurer les données" tells the
    // history away within the bound, and the history on the share stays as it was. Run in a child
    // process, as a keeper's run: no thread of it is left in the share's wait.
    void aRestoreIntoAHistoryTheShareHoldsEndsWithinTheBound()
    {
        // The same test function runs twice: the parent skips this branch and starts the child
        // below, and the child does the real work here and returns before the parent's part.
        if (ChildRun::InChild()) {
            const QString nas = qEnvironmentVariable(kShareVariable);
            // QFile::link takes the target first: the data folder gets a link named ICP.log that
            // leads to the history on the share.
            QVERIFY(QFile::link(nas + "/ICP.log", logPath()));
            // The test's own clean-up would look through it.
            const auto unlink = qScopeGuard([this] { QFile::remove(logPath()); });
            Open();
            QVERIFY(HistoryMenusEnabled());
            QVERIFY(!QFileInfo::exists(nas + u'/' + QString::fromLatin1(CachingShare::kGoAwayName)));
            std::this_thread::sleep_for(std::chrono::seconds(2));
            Dialogs::Answer(1); // "Oui"
            // Closes the message that the history's folder is away. If the window stopped showing
            // it, this answer would stay queued and the Pending() check would fail.
            Dialogs::Answer(vbOK);

            QElapsedTimer clock;
            clock.start();
            w->Restore->trigger();
            // Measured around the trigger alone, so neither loading nor the pause counts. Twice
            // the folder's answer time leaves room for a slow machine while still catching a wait
            // with no end.
            QVERIFY2(clock.elapsed() < 2 * kFolderAnswerMs, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(Dialogs::Pending(), 0);
            QCOMPARE(Dialogs::ShownList().back().text, ToolFileAwayText(logPath()));
            QVERIFY(w->IsLoaded());
            QVERIFY(HistoryMenusEnabled());
            return; // and the process ends
        }
        const QString nas = TestEnv::Root() + "/nas";
        const QString backing = TestEnv::Root() + "/disk";
        const QByteArray history = Records({"01/04/2024 08:00"}, "400");
        TestEnv::WriteBytes(backing + "/ICP.log", history);
        const ChildOverShare run = RunChildOverCachingShare(nas, backing, kShareVariable);
        // Where the share cannot be mounted the test is skipped with the reason given, rather than
        // failed: the machine is then at fault, not the window.
        if (!run.mounted)
            QSKIP(qPrintable(run.refusal));
        QVERIFY(run.away);
        QVERIFY2(run.passed, "the window waited on the share beyond the bound, or the process could not end");
        // Read from the backing folder, because a read through the share would be held as the
        // window's was.
        QCOMPARE(TestEnv::ReadBytes(backing + "/ICP.log"), history);
        // Hidden files are listed as well, so a temporary file left beside the history would show
        // up here.
        QCOMPARE(QDir(backing).entryList(QDir::Files | QDir::Hidden), QStringList{"ICP.log"});
    }

    // The messages keep their %1 because Qt Test calls a data function before init(): the server
    // is not started yet and address() cannot be asked for.
    void failedRestoreKeepsTheHistory_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message"); // "%1": the address
        const QString download = QStringLiteral("Erreur lors du téléchargement de %1\nErreur : ");
        QTest::newRow("not on the server") << int(Fault::NotThere) << download + "800C0005";
        QTest::newRow("no answer in time") << int(Fault::TimedOut) << download + "800C000B";
        QTest::newRow("cut off") << int(Fault::CutOff) << download + "800C0008";
        QTest::newRow("error page with status 200")
            << int(Fault::ErrorPage)
            << QStringLiteral("Le fichier reçu de %1 n'est pas un historique complet : votre historique n'a "
                              "pas été modifié.");
    }
    void failedRestoreKeepsTheHistory()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        TestEnv::WriteBytes(logPath(), Records({"01/04/2024 08:00"}, "400"));
        Open();
        // One record on disk and this one make the two expected at the end. The save also sets
        // HistoryChanged, whose survival is checked after the failure.
        Save(); // a change not yet on the server
        const QByteArray before = TestEnv::ReadBytes(logPath());
        inject(Fault(fault));
        Dialogs::Answer(1); // "Oui"
        Dialogs::Answer(vbOK);
        w->Restore->trigger();
        QCOMPARE(Dialogs::Pending(), 0);
        const Dialogs::Shown& shown = Dialogs::ShownList().back();
        QCOMPARE(shown.text, message.arg(address()));
        QCOMPARE(shown.style, int(vbExclamation));
        QCOMPARE(shown.title, QString("Analyse labo - Pelvarion"));
        QCOMPARE(TestEnv::ReadBytes(logPath()), before);
        // No backup may appear either: the received file has to be judged before anything is done
        // to the history in place.
        QVERIFY(!QFile::exists(TestEnv::DataPath() + "/ICP.bak"));
        QVERIFY(!QFile::exists(TestEnv::DataPath() + "/ICP.download"));
        QCOMPARE(int(w->AnalysisHistory.records.size()), 2);
        QVERIFY(HistoryMenusEnabled());
        // Were the flag lost in a failed restore, closing the window would no longer send the
        // saved analysis.
        QVERIFY(w->HistoryChanged); // still to be sent
    }

    void restoreReplacesAndReloads()
    {
        const QByteArray before = Records({"01/04/2024 08:00", "02/04/2024 08:00"}, "400");
        TestEnv::WriteBytes(logPath(), before);
        Open();
        // The two records written above and this one make three, as many as the server holds, so
        // no question about fewer analyses comes and two answers are enough.
        Save();
        // Selects a row of the old history, so that the empty selection checked after the restore
        // means something.
        w->HistoList->item(1)->setSelected(true);
        const QByteArray saved = TestEnv::ReadBytes(logPath());
        Dialogs::Answer(1);
        Dialogs::Answer(vbOK);
        w->Restore->trigger();
        const Dialogs::Shown& shown = Dialogs::ShownList().back();
        const QString kept = TestEnv::DataPath() + "/ICP 20240601-090000.bak";
        QCOMPARE(shown.text, "L'historique a été récupéré du serveur.\nIl contient 3 analyses.\nL'historique "
                             "remplacé est conservé sous " +
                                 kept);
        QCOMPARE(shown.style, int(vbInformation));
        QCOMPARE(TestEnv::ReadBytes(logPath()), TestEnv::ReadBytes(srv.root() + "/ICP-OES/benitier.log"));
        // The replaced history is kept twice: ICP.bak is taken over by the next restore, while the
        // dated file stays.
        QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + "/ICP.bak"), saved);
        QCOMPARE(TestEnv::ReadBytes(kept), saved);
        QVERIFY(!QFile::exists(TestEnv::DataPath() + "/ICP.download"));
        QVERIFY(!w->HistoryChanged);
        QVERIFY(HistoryMenusEnabled());
        // The list on display shows the restored records, nothing of the old ones selected.
        QCOMPARE(int(w->AnalysisHistory.records.size()), 3);
        // Three records between the heading and the closing hint make five rows.
        QCOMPARE(w->HistoList->count(), 5);
        QVERIFY(w->HistoList->item(1)->text().startsWith("03/05/2024 10:00"));
        QVERIFY(w->HistoList->selectedItems().isEmpty());
        // The server holds this history already: closing sends nothing.
        const int shownBefore = int(Dialogs::ShownList().size());
        w->close();
        QVERIFY(!w->IsLoaded());
        QCOMPARE(int(Dialogs::ShownList().size()), shownBefore);
        // Sent files land in the server's store, apart from the root it serves from, so the copy
        // put there by init() does not count here.
        QVERIFY(srv.storedFiles().filter("ICP-OES").isEmpty());
    }

    // The copy the program sent of a history holding lines that are no analysis: those lines stayed
    // where they stood and were sent with it, and they come back with it. Cut on its way, it is refused.
    void restoreBringsBackLinesThatAreNoAnalysis_data()
    {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<bool>("restored");
        // Four lines of which two are analyses: the remark is no record at all, and 31 February is
        // a complete line whose date does not exist.
        const QByteArray copy = Records({"03/05/2024 10:00"}, "420") + "# relevé du labo, à vérifier\r\n" +
                                Records({"31/02/2024 10:00", "02/05/2024 10:00"}, "430");
        QTest::newRow("whole") << copy << true;
        // The cut takes the final CRLF and the last 23 characters of the last record, which are
        // empty fields. Its date and calcium can still be read, so a check of those alone would
        // let it through.
        QTest::newRow("cut") << copy.left(copy.size() - 25) << false;
    }
    void restoreBringsBackLinesThatAreNoAnalysis()
    {
        QFETCH(QByteArray, served);
        QFETCH(bool, restored);
        // A single local analysis against two on the server, so the question about fewer analyses
        // does not interfere.
        TestEnv::WriteBytes(logPath(), Records({"01/04/2024 08:00"}, "400"));
        Open();
        const QByteArray before = TestEnv::ReadBytes(logPath());
        srv.serve("ICP-OES/benitier.log", served);
        Dialogs::Answer(1); // "Oui"
        Dialogs::Answer(vbOK);
        w->Restore->trigger();
        QCOMPARE(Dialogs::Pending(), 0);
        if (restored) {
            // Compared byte for byte: a file rewritten from the parsed records would have lost the
            // two other lines.
            QCOMPARE(TestEnv::ReadBytes(logPath()), served);
            QCOMPARE(int(w->AnalysisHistory.records.size()), 2);
            QCOMPARE(w->AnalysisHistory.unread, 2);
            QVERIFY2(Dialogs::LastText().startsWith(
                         "L'historique a été récupéré du serveur.\nIl contient 2 analyses."),
                     qPrintable(Dialogs::LastText()));
        } else {
            QCOMPARE(TestEnv::ReadBytes(logPath()), before);
            QCOMPARE(Dialogs::LastText(),
                     "Le fichier reçu de " + address() +
                         " n'est pas un historique complet : votre historique n'a pas été "
                         "modifié.");
        }
        // Nothing of the download is left beside the history.
        QCOMPARE(QDir(TestEnv::DataPath()).entryList({"ICP.log?*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // A copy published from another computer holds fewer analyses than the history in place.
    void fewerAnalysesOnTheServerAskFirst_data()
    {
        QTest::addColumn<int>("answer"); // to the question naming both counts
        QTest::newRow("Oui, twice in a row") << int(vbYes);
        QTest::newRow("Non") << int(vbNo);
    }
    void fewerAnalysesOnTheServerAskFirst()
    {
        QFETCH(int, answer);
        // Five analyses against the server's three bring up the question. The newest, 20/05,
        // stands last on purpose: its date in the question has to come from comparing the records,
        // not from taking the first line.
        const QByteArray held = Records({"05/05/2024 10:00", "04/05/2024 10:00", "03/05/2024 10:00",
                                         "02/05/2024 10:00", "20/05/2024 10:00"},
                                        "400");
        TestEnv::WriteBytes(logPath(), held);
        Open();
        const QStringList filesBefore = QDir(TestEnv::DataPath()).entryList({"ICP*"}, QDir::Files);
        Dialogs::Answer(1); // "Oui"
        Dialogs::Answer(answer);
        // Only a restore that goes ahead ends with a message. After "Non" a third answer would
        // stay queued.
        if (answer == vbYes)
            Dialogs::Answer(vbOK); // what came back
        w->Restore->trigger();
        QCOMPARE(Dialogs::Pending(), 0);
        // Entry 0 is the usual question before a restore, so the one with both counts is entry 1.
        // It is copied because later dialogs lengthen the list, which could leave a reference
        // dangling.
        const Dialogs::Shown question = Dialogs::ShownList()[1];
        QCOMPARE(question.style, int(vbYesNo + vbQuestion));
        QCOMPARE(question.title, QString("Analyse labo - Pelvarion"));
        for (const QString named :
             {"3 analyses, la plus récente du 03/05/2024", "5 analyses, la plus récente du 20/05/2024"})
            QVERIFY2(question.text.contains(named), qPrintable(question.text));
        if (answer == vbNo) {
            QCOMPARE(int(Dialogs::ShownList().size()), 2);
            QCOMPARE(TestEnv::ReadBytes(logPath()), held);
            // Refusing has to leave no trace: no backup and no downloaded file.
            QCOMPARE(QDir(TestEnv::DataPath()).entryList({"ICP*"}, QDir::Files), filesBefore);
            QCOMPARE(int(w->AnalysisHistory.records.size()), 5);
            return;
        }
        QVERIFY(Dialogs::LastText().contains("Il contient 3 analyses."));
        QCOMPARE(int(w->AnalysisHistory.records.size()), 3);
        // Restored again: as many analyses as in place now, nothing asked, and the five are still kept.
        Dialogs::Answer(1);
        Dialogs::Answer(vbOK);
        w->Restore->trigger();
        QCOMPARE(Dialogs::Pending(), 0);
        // Looks for the five analyses by content, whatever the file is called. After the second
        // restore ICP.bak holds the three of the first one. As the clock stands still, both
        // restores fall in the same second, and the second must not overwrite the dated file of
        // the first.
        QStringList keeping;
        for (const QString& name : QDir(TestEnv::DataPath()).entryList(QDir::Files))
            if (TestEnv::ReadBytes(TestEnv::DataPath() + u'/' + name) == held)
                keeping << name;
        QCOMPARE(keeping, QStringList({"ICP 20240601-090000.bak"}));
    }

    // A chart drawn from the records replaced closes; the next one is drawn from the restored ones.
    void restoreClosesAChartOfTheRecordsReplaced()
    {
        TestEnv::WriteBytes(logPath(), Records({"01/04/2024 08:00", "02/04/2024 08:00"}, "400"));
        Open();
        w->Histo[1]->trigger();
        QVERIFY(w->GraphHisto[1]->isVisible());
        // With the list hidden, the restore has no display to refresh, yet the old rows must go:
        // the count of zero below checks that.
        w->HistoList->hide();
        Dialogs::Answer(1);
        Dialogs::Answer(vbOK);
        w->Restore->trigger();
        QVERIFY(!w->GraphHisto[1]->isVisible());
        QCOMPARE(w->HistoList->count(), 0);
        w->Histo[1]->trigger();
        QVERIFY(w->GraphHisto[1]->isVisible());
        // Drawing a chart fills the list and selects the records it uses, which makes the
        // selection a way to see what was drawn.
        const QList<QListWidgetItem*> drawn = w->HistoList->selectedItems();
        QVERIFY(!drawn.isEmpty());
        // In "03/05/2024 10:00" the eight characters from position 2 are "/05/2024". A row of the
        // replaced history would give "/04/2024".
        for (const QListWidgetItem* item : drawn)
            QVERIFY2(item->text().mid(2, 8) == "/05/2024", qPrintable(item->text()));
    }

    // A new computer: no history yet, the menus of the lists are off until a restore brings one.
    void restoreOnANewComputer_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("restored") << int(Fault::None);
        QTest::newRow("server down") << int(Fault::Down);
    }
    void restoreOnANewComputer()
    {
        QFETCH(int, fault);
        Open();
        // At least one menu must be off beforehand, or the check after the restore would prove
        // nothing.
        QVERIFY(!HistoryMenusEnabled());
        inject(Fault(fault));
        Dialogs::Answer(1);
        Dialogs::Answer(vbOK);
        w->Restore->trigger();
        const bool restored = Fault(fault) == Fault::None;
        QCOMPARE(HistoryMenusEnabled(), restored);
        QCOMPARE(QFile::exists(logPath()), restored);
        QCOMPARE(int(w->AnalysisHistory.records.size()), restored ? 3 : 0);
        // Nothing was replaced, so there is nothing to back up, whether the restore worked or not.
        QVERIFY(!QFile::exists(TestEnv::DataPath() + "/ICP.bak"));
    }

    // The copy has taken the history's name when the folder's sync fails (a failing disk): the
    // history is restored all the same, and the keeper reads that the disk did not confirm it, as the
    // Log Book tells it; on a new computer too, where there was no history yet.
    void aRestoreTheDiskDidNotConfirmIsTold_data()
    {
        QTest::addColumn<bool>("inPlace"); // a history stood there
        QTest::newRow("history in place") << true;
        QTest::newRow("new computer") << false;
    }
    void aRestoreTheDiskDidNotConfirmIsTold()
    {
        QFETCH(bool, inPlace);
        if (inPlace)
            TestEnv::WriteBytes(logPath(), Records({"01/04/2024 08:00", "02/04/2024 08:00"}, "400"));
        Open();
        // Read beforehand because the failure hook below compares the history with it at each
        // folder sync.
        const QByteArray served = TestEnv::ReadBytes(srv.root() + "/ICP-OES/benitier.log");
        // Only the history's own write fails there, once the copy has its name.
        SetWriteFailureForTests([&](WriteCall call) {
            // The backup and the download may sync their folder as well. Waiting until the history
            // holds the served bytes lets those pass and hits the sync that follows the
            // replacement.
            return call == WriteCall::FolderSync && TestEnv::ReadBytes(logPath()) == served;
        });
        Dialogs::Answer(1);
        Dialogs::Answer(vbOK);
        w->Restore->trigger();
        // The hook refers to this function's locals, so it is removed before the checks, which may
        // leave the function early.
        SetWriteFailureForTests({});
        QCOMPARE(Dialogs::Pending(), 0);
        QCOMPARE(TestEnv::ReadBytes(logPath()), served);
        QCOMPARE(int(w->AnalysisHistory.records.size()), 3);
        const Dialogs::Shown& shown = Dialogs::ShownList().back();
        // The sentence on the kept history comes between the count and the disk warning, and is
        // missing altogether when no history was replaced.
        const QString kept = inPlace ? "\nL'historique remplacé est conservé sous " + TestEnv::DataPath() +
                                           "/ICP 20240601-090000.bak"
                                     : QString();
        QCOMPARE(shown.text, "L'historique a été récupéré du serveur.\nIl contient 3 analyses." + kept +
                                 "\nLe disque n'a pas confirmé l'écriture du fichier " + logPath() +
                                 " : en cas de coupure de courant, l'ancienne version pourrait revenir. "
                                 "Vérifiez le disque, puis enregistrez à nouveau.");
        // A restore without this trouble reports with vbInformation. The warning icon is part of
        // what is tested.
        QCOMPARE(shown.style, int(vbExclamation));
        QVERIFY(HistoryMenusEnabled());
    }

    void restoreAnsweredNoAsksNothingOfTheServer()
    {
        Open();
        // Forgets whatever was asked while the window opened, so that only the restore's own
        // requests could be found below.
        srv.server->clearRequests();
        Dialogs::Answer(2); // "Non"
        w->Restore->trigger();
        QVERIFY(srv.server->requests().isEmpty());
        QVERIFY(!QFile::exists(logPath()));
        // The question is the only dialog: a refusal needs no closing message.
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        QVERIFY(Dialogs::LastText().endsWith("[B]Si oui vos données actuelles seront perdues ![/B]"));
    }

    void closingSendsACopyOnlyAfterAChange_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("byLauncher"); // closed by the launcher rather than by its close box
        QTest::newRow("nothing changed") << false << int(Fault::None) << false;
        QTest::newRow("saved") << true << int(Fault::None) << false;
        QTest::newRow("saved, closed by the launcher") << true << int(Fault::None) << true;
        QTest::newRow("saved, server down") << true << int(Fault::Down) << false;
        QTest::newRow("saved, no answer in time") << true << int(Fault::TimedOut) << false;
    }
    void closingSendsACopyOnlyAfterAChange()
    {
        // The unchanged case is the control: it must close without a request or a dialog. The
        // others must report how the sending went, and close even when the server does not take
        // the copy.
        QFETCH(bool, change);
        QFETCH(int, fault);
        QFETCH(bool, byLauncher);
        TestEnv::WriteBytes(logPath(), Records({"01/04/2024 08:00"}, "400"));
        Open();
        if (change)
            Save();
        // Taken after the save, so it is both what the server should receive and what must remain
        // on disk, whatever the sending does.
        const QByteArray before = TestEnv::ReadBytes(logPath());
        const int shownBefore = int(Dialogs::ShownList().size());
        srv.server->clearRequests();
        inject(Fault(fault));
        // Only a changed history leads to a message at closing, so only then is an answer queued.
        if (change)
            Dialogs::Answer(vbOK);
        // Both ways out have to send the copy: the launcher unloads the form directly instead of
        // closing the window.
        if (byLauncher)
            w->UnloadForm();
        else
            w->close();
        QCOMPARE(Dialogs::Pending(), 0);
        QVERIFY(!w->IsLoaded());
        QVERIFY(!w->isVisible());
        QCOMPARE(TestEnv::ReadBytes(logPath()), before);
        if (!change) {
            QVERIFY(srv.server->requests().isEmpty());
            QCOMPARE(int(Dialogs::ShownList().size()), shownBefore);
            return;
        }
        const Dialogs::Shown& shown = Dialogs::ShownList().back();
        QCOMPARE(shown.title, QString("Analyse labo - Pelvarion"));
        if (Fault(fault) == Fault::None) {
            QCOMPARE(shown.text,
                     QString("Une copie de l'historique a été sauvée sur le serveur.\r\nVous pourrez "
                             "ainsi le récupérer via le menu Historique - Restaurer les données"));
            QCOMPARE(srv.storedFiles(), QStringList{"ICP-OES/benitier.log"});
            QCOMPARE(TestEnv::ReadBytes(srv.store() + "/ICP-OES/benitier.log"), before);
        } else {
            QVERIFY2(shown.text.startsWith("Impossible de sauver l'historique sur le serveur.\r\nImpossible "
                                           "d'envoyer le fichier benitier.log"),
                     qPrintable(shown.text));
            QCOMPARE(shown.style, int(vbExclamation));
        }
    }

    // What the closing sent is what a restore on another computer gets back.
    void copyComesBackWhole()
    {
        Open();
        Save();
        const QByteArray saved = TestEnv::ReadBytes(logPath());
        Dialogs::Answer(vbOK);
        w->close();
        delete w;
        // If a check stops the test before the next Open() has made a window, cleanup() must not
        // find the deleted one here.
        w = nullptr;
        // Without its local file, the data folder is like that of a computer which has never held
        // this history.
        QFile::remove(logPath());
        Open();
        Dialogs::Answer(1);
        Dialogs::Answer(vbOK);
        w->Restore->trigger();
        QCOMPARE(TestEnv::ReadBytes(logPath()), saved);
        // One record, not the three from init(), shows that the server gave back the copy sent at
        // closing.
        QCOMPARE(int(w->AnalysisHistory.records.size()), 1);
    }
};

PELVARION_TEST_MAIN(TestIcpServer)
#include "test_icpserver.moc"
