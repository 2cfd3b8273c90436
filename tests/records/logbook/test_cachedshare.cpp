// The Log Book with a tank's folder (or its data file, or the single-tank file) linked into a share, straight
// or through a link to the share's mount ("~/NAS"), whose client answers looks
// from its cache for 30 s after the share went away, and holds every open, read and write: "Enregistrer
// > les données" 2 s after the share went away finds the folder answering (from the cache), and the
// save itself must not hold the window. Run in a child process, as a keeper's run: the window tells
// the tank away within the bound, keeps its records, and the process ends with no thread of it left
// in the share's wait.

#include "records/logbook/LogBook.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "records/logbook/datafile.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AwayFiles.h"
#include "shell/files/LinkedWork.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolTable.h"
#include "support/CachingShare.h"
#include "support/ChildRun.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <array>
#include <thread>

using namespace Logbook;

namespace {

constexpr char kShareVariable[] = "PELVARION_TEST_SHARE";
constexpr qint64 kBoundWithMargin = 2 * kFolderAnswerMs;

QByteArray TankBytes()
{
    QStringList lines = {QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\""),
                         QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2")};
    for (int day = 5; day >= 1; --day) {
        QString line = QStringLiteral("%1/11/2024 10:00:00 ").arg(day, 2, 10, QLatin1Char('0'));
        const std::array<const char*, 13> values = {"24", "26", "35", "8.1", "8.3", "8", "7.5", "420", "1300",
                                                   "",   "",   "",   ""};
        for (const char* v : values)
            line += QString::fromLatin1(v).rightJustified(7, u' ');
        lines << line + QStringLiteral("       ");
    }
    return JoinAnsiLines(lines);
}

// Runs the current case in a child process over a caching share serving a tank's folder "bac1"; the
// tank's file stays as it was, and nothing is left beside it.
void RunOverCachingShare()
{
    const QString nas = TestEnv::Root() + QStringLiteral("/nas");
    const QString backing = TestEnv::Root() + QStringLiteral("/disk");
    TestEnv::WriteBytes(backing + QStringLiteral("/bac1/Data.par"), TankBytes());
    const ChildOverShare run = RunChildOverCachingShare(nas, backing, kShareVariable);
    if (!run.mounted)
        QSKIP(qPrintable(run.refusal));
    QVERIFY(run.away);
    QVERIFY2(run.passed, "the window waited on the share beyond the bound, or the process could not end");
    QCOMPARE(TestEnv::ReadBytes(backing + QStringLiteral("/bac1/Data.par")), TankBytes());
    QCOMPARE(QDir(backing + QStringLiteral("/bac1")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"Data.par"});
}

// How the tank reaches the share: tank 1's folder or its data file, or the single-tank file, each
// linked to the share's mount straight or to "~/NAS/...", "~/NAS" a link to the share's mount (the
// single-tank file through one link more, relative).
enum class Reach { Folder, File, FolderThroughNas, FileThroughNas, SingleThroughTwoLinks };

bool FileLinked(Reach reach)
{
    return reach == Reach::File || reach == Reach::FileThroughNas || reach == Reach::SingleThroughTwoLinks;
}

// Links the tank as `reach` says; the links go when the case ends (the test's own clean-up would
// look through them).
auto LinkTank(Reach reach)
{
    const QString nas = qEnvironmentVariable(kShareVariable);
    const QString home = TestEnv::Root() + QStringLiteral("/home");
    const bool throughNas = reach == Reach::FolderThroughNas || reach == Reach::FileThroughNas ||
                            reach == Reach::SingleThroughTwoLinks;
    QStringList links;
    if (throughNas) {
        QDir().mkpath(home);
        QFile::link(nas, home + QStringLiteral("/NAS"));
        links << home + QStringLiteral("/NAS");
    }
    const QString share = throughNas ? home + QStringLiteral("/NAS") : nas;
    const QString tank = G_DataPath + QStringLiteral("/Log Book 1");
    switch (reach) {
    case Reach::File:
    case Reach::FileThroughNas:
        QDir().mkpath(tank);
        QFile::link(share + QStringLiteral("/bac1/Data.par"), tank + QStringLiteral("/Data.par"));
        links << tank + QStringLiteral("/Data.par");
        break;
    case Reach::Folder:
    case Reach::FolderThroughNas:
        QFile::link(share + QStringLiteral("/bac1"), tank);
        links << tank;
        break;
    case Reach::SingleThroughTwoLinks:
        QFile::link(QStringLiteral("NAS/bac1/Data.par"), home + QStringLiteral("/carnet.par"));
        QFile::link(home + QStringLiteral("/carnet.par"), G_DataPath + QStringLiteral("/Log Book.par"));
        links << G_DataPath + QStringLiteral("/Log Book.par") << home + QStringLiteral("/carnet.par");
        break;
    }
    return qScopeGuard([links] {
        for (const QString& link : links)
            QFile::remove(link);
    });
}

// The tank's data file as the window names it.
QString DataPathOf(Reach reach)
{
    return reach == Reach::SingleThroughTwoLinks ? G_DataPath + QStringLiteral("/Log Book.par")
                                                 : G_DataPath + QStringLiteral("/Log Book 1/Data.par");
}

// What the keeper is told first of the tank away.
QString ToldAway(Reach reach)
{
    if (reach == Reach::SingleThroughTwoLinks)
        return QStringLiteral("Le fichier des relevés du bac n°0 (") + DataPathOf(reach) +
               QStringLiteral(") ne répond pas");
    const QString tank = G_DataPath + QStringLiteral("/Log Book 1");
    return FileLinked(reach)
               ? QStringLiteral("Le fichier des relevés du bac n°1 (") + tank +
                     QStringLiteral("/Data.par) ne répond pas")
               : QStringLiteral("Le dossier du bac n°1 (") + tank + QStringLiteral(") ne répond pas");
}

// The share stops answering; its client answers looks from its cache, a little later.
void ShareGoesAway()
{
    const QString nas = qEnvironmentVariable(kShareVariable);
    QVERIFY(!QFileInfo::exists(nas + u'/' + QString::fromLatin1(CachingShare::kGoAwayName)));
    std::this_thread::sleep_for(std::chrono::seconds(2));
}

} // namespace

class TestCachedShare : public QObject {
    Q_OBJECT

    QStringList texts_;

private slots:
    void init()
    {
        TestEnv::Fresh();
        SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, 30, 0)));
        RegisterLogbookTools();
        SetLauncherUserName("maree");
        texts_.clear();
        Dialogs::HandleAll([this](DialogCall& call) {
            texts_ << call.text;
            return QVariant(int(vbNo));
        });
    }
    void cleanup()
    {
        SetShellClockForTests(QDateTime());
        TestEnv::DeleteToolWindows();
    }

    void aSaveTheShareHoldsEndsWithinTheBound_data() { Links(); }
    void aSaveTheShareHoldsEndsWithinTheBound()
    {
        QFETCH(int, how);
        const Reach reach = Reach(how);
        if (ChildRun::InChild()) {
            const auto unlink = LinkTank(reach);
            auto w = std::make_unique<LogBook>();
            w->LoadForm();
            QVERIFY(w->IsLoaded());
            QCOMPARE(w->Records->count(), 5);
            Ui::Type(w->Param[1], "25");
            w->Add->click();
            QCOMPARE(w->Records->count(), 6);
            texts_.clear();
            ShareGoesAway();

            QElapsedTimer clock;
            clock.start();
            w->FileSave->trigger();
            QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
            // The look before the save asks what only the share answers, not its client's memory: the
            // wait for a share waking is offered (declined here), then the tank is told away.
            QVERIFY2(texts_.size() == 2 && texts_.front().startsWith(QStringLiteral("En attente de réponse")) &&
                         texts_.back().startsWith(ToldAway(reach)),
                     qPrintable(texts_.join(u'\n')));
            QVERIFY(texts_.back().contains(QStringLiteral("les données restent dans la fenêtre")));
            QVERIFY(w->IsLoaded());
            QCOMPARE(w->Records->count(), 6);
            QVERIFY(w->FileSave->isEnabled());
            return; // and the process ends
        }
        RunOverCachingShare();
    }

    // The keeper looked at the tank a moment before its share went away (its client keeps what it
    // answered then), and opens the Log Book: the look before the reading says the tank answers, and
    // the reading itself is held. The window opens within the bound, tells the tank away, shows none
    // of its records and leaves them where they are.
    void anOpeningTheShareHoldsEndsWithinTheBound_data() { Links(); }
    void anOpeningTheShareHoldsEndsWithinTheBound()
    {
        QFETCH(int, how);
        const Reach reach = Reach(how);
        if (ChildRun::InChild()) {
            const auto unlink = LinkTank(reach);
            QVERIFY(QFileInfo(DataPathOf(reach)).isFile());
            ShareGoesAway();

            QElapsedTimer clock;
            clock.start();
            auto w = std::make_unique<LogBook>();
            w->LoadForm();
            QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(w->IsLoaded());
            QCOMPARE(w->Records->count(), 0);
            // The look before the reading asks what only the share answers: the wait for a share
            // waking may be offered (declined here), then the tank is told away.
            QVERIFY2((texts_.size() == 1 ||
                      (texts_.size() == 2 && texts_.front().startsWith(QStringLiteral("En attente de réponse")))) &&
                         texts_.back().startsWith(ToldAway(reach)),
                     qPrintable(texts_.join(u'\n')));
            QVERIFY(texts_.back().contains(QStringLiteral("Ses relevés restent où ils sont")));
            QVERIFY(!w->FileSave->isEnabled());
            return; // and the process ends
        }
        RunOverCachingShare();
    }

    // The single-tank file in the data folder, and "Log Book 1" a link into the share, looked at a
    // moment before it went away: the switch to tanks makes, reads and writes there through the files
    // helper, so that the share's hold of tank 1's file ends within the bound, told as the folder away;
    // nothing is converted and the single-tank file stays, its records shown.
    void aSwitchToTanksIntoALinkedFolderEndsWithinTheBound()
    {
        if (ChildRun::InChild()) {
            const QString nas = qEnvironmentVariable(kShareVariable);
            const QString single = G_DataPath + QStringLiteral("/Log Book.par");
            TestEnv::WriteBytes(single, TankBytes());
            const QString tank = G_DataPath + QStringLiteral("/Log Book 1");
            QVERIFY(QFile::link(nas + QStringLiteral("/bac1"), tank));
            const auto unlink = qScopeGuard([&tank] { QFile::remove(tank); });
            QVERIFY(QFileInfo(tank).isDir());
            Dialogs::HandleAll([this](DialogCall& call) {
                texts_ << call.text;
                return QVariant(int(call.text.contains(QStringLiteral("plusieurs bacs")) ? vbYes : vbNo));
            });
            auto w = std::make_unique<LogBook>();
            w->LoadForm();
            QVERIFY(w->IsLoaded());
            QCOMPARE(w->TankNr->text(), QStringLiteral("0"));
            QCOMPARE(w->Records->count(), 5);
            ShareGoesAway();
            texts_.clear();

            QElapsedTimer clock;
            clock.start();
            w->Tank->setValue(w->Tank->maximum() - 1);
            QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
            QVERIFY2(texts_.contains(FolderAwayText(tank)), qPrintable(texts_.join(u'\n')));
            QCOMPARE(w->TankNr->text(), QStringLiteral("0"));
            QCOMPARE(w->Records->count(), 5);
            QCOMPARE(TestEnv::ReadBytes(single), TankBytes());
            return; // and the process ends
        }
        RunOverCachingShare();
    }

private:
    static void Links()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("tank folder linked") << int(Reach::Folder);
        QTest::newRow("data file linked") << int(Reach::File);
        QTest::newRow("tank folder linked into ~/NAS") << int(Reach::FolderThroughNas);
        QTest::newRow("data file linked into ~/NAS") << int(Reach::FileThroughNas);
        QTest::newRow("single-tank file through two links") << int(Reach::SingleThroughTwoLinks);
    }
};

PELVARION_TEST_MAIN(TestCachedShare)
#include "test_cachedshare.moc"
