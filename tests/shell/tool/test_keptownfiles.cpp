// A tool's own file kept aside at closings ("Balling non enregistré <date-heure>.par") goes back into
// it at the tool's next opening where the file answers: the latest kept values win, every kept file of
// it leaves once they are in, a keeper's file of another shape stays, and one box says so. A link whose
// file is not there takes nothing, and the kept files wait. A file under a kept name that is not the
// tool's own values is left and named; the same values are kept once; the boxes say why a file was
// kept; and the kept files are found without a look through any link of the data folder.

#include "app/RegisterAllTools.h"
#include "chemistry/Balling.h"
#include "construction/Verre.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/AwayFiles.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/launcher/Connexion.h"
#include "shell/launcher/InstanceLock.h"
#include "shell/launcher/SessionEnd.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/OwnFilesAside.h"
#include "shell/tool/ToolTable.h"
#include "support/AwayShare.h"
#include "support/ChildRun.h"
#include "support/DeafShare.h"
#include "support/FaultyDoor.h"
#include "support/FilesHelpers.h"
#include "support/FullDisk.h"
#include "support/HomeOnItsOwnMount.h"
#include "support/SlowShare.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <cerrno>

namespace {

constexpr char kShareVariable[] = "PELVARION_TEST_SHARE";

QByteArray Values(const char* volume)
{
    return JoinAnsiLines({QStringLiteral("\"VolTot\",\"%1\"").arg(QString::fromLatin1(volume))});
}

QStringList KeptNames()
{
    return QDir(G_DataPath).entryList({QStringLiteral("Balling non enregistré*")}, QDir::Files);
}

// Balling opened, `volume` typed in its total volume, and closed, as a keeper does.
void CloseWith(Balling* w, const QString& volume)
{
    w->LoadForm();
    Ui::Type(w->VolTot, volume);
    w->UnloadForm();
}

// Balling closed with 300 typed, its file then moved into `folder` and linked from where it stood, as a
// keeper puts it on a NAS: the file's bytes.
QByteArray SavedBehindALink(Balling* w, const QString& folder)
{
    CloseWith(w, QStringLiteral("300"));
    const QString path = w->ToolParameterFile();
    const QString moved = folder + QStringLiteral("/Balling.par");
    if (!QFile::rename(path, moved) || !QFile::link(moved, path))
        return {};
    return TestEnv::ReadBytes(moved);
}

} // namespace

class TestKeptOwnFiles : public QObject {
    Q_OBJECT
    QStringList told_;

private slots:
    void initTestCase() { RegisterAllTools(); }
    void init()
    {
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
        told_.clear();
        Dialogs::HandleAll([this](DialogCall& call) {
            told_ << call.text;
            return QVariant(int(vbOK));
        });
    }
    void cleanup()
    {
        SetWriteFailureForTests({});
        SetWriteFailureErrorForTests(0);
        SetShellClockForTests(QDateTime());
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
        // A closing's write handed aside would else still be writing as the test's folder goes.
        SettledAside(TestEnv::kAnswerBound);
    }

    // "Balling.par" and "Pompes de remontée.par" links into a share whose server takes every request
    // and answers none (a NAS switched off behind a mount that waits, which no kill ends): "Eau de
    // mer" and "Verre", tools with files of their own in the data folder, open, take what is typed
    // and close as on a day the NAS is on. Run in a child process, the share served by this one: a
    // look through either link would hold the child until the share is brought back.
    void toolsOpenBesideAShareThatNeverAnswers()
    {
        if (ChildRun::InChild()) {
            const QString nas = qEnvironmentVariable(kShareVariable);
            QStringList links;
            for (const char* form : {"Balling", "Pompes"}) {
                auto* tool = qobject_cast<ToolForm*>(ToolWindowByName(QString::fromLatin1(form)));
                QVERIFY(tool);
                const QString link = tool->ToolParameterFile();
                QVERIFY(QFile::link(nas + u'/' + QFileInfo(link).fileName(), link));
                links << link;
            }
            // The test's own clean-up would look through them.
            const auto unlink = qScopeGuard([&links] {
                for (const QString& link : std::as_const(links))
                    QFile::remove(link);
            });
            auto* salinite = qobject_cast<ToolForm*>(ToolWindowByName(QStringLiteral("Salinite")));
            QVERIFY(salinite);
            salinite->LoadForm();
            QVERIFY(salinite->IsLoaded());
            salinite->UnloadForm();
            auto* verre = qobject_cast<Verre*>(ToolWindowByName(QStringLiteral("Verre")));
            QVERIFY(verre);
            verre->LoadForm();
            QVERIFY(verre->IsLoaded());
            Ui::Type(verre->KH, QStringLiteral("55"));
            verre->UnloadForm();
            verre->LoadForm();
            QCOMPARE(verre->KH->text(), QStringLiteral("55"));
            verre->UnloadForm();
            QVERIFY2(told_.isEmpty(), qPrintable(told_.join(u'\n')));
            return; // and the process ends
        }
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas));
        DeafShare share(nas);
        if (!share.Deaf())
            QSKIP(qPrintable(share.Refusal()));
        qputenv(kShareVariable, QFile::encodeName(nas));
        const bool passed = ChildRun::Passes();
        qunsetenv(kShareVariable);
        share.BringBack();
        QVERIFY2(passed, "a tool's opening or closing looked through a link into the share");
    }

    // A local "Balling.par" holds 650; the data folder holds, under one of Balling's kept names, a
    // keeper's note, a kept file cut short or cut at a line, or a file of another tool: Balling opens
    // with its 650, "Balling.par" stays as it was, the file is left as it stands and named in one box,
    // and it is named again at the next opening. An older kept file of Balling's own values beside it
    // comes back, and leaves.
    void aFileUnderAKeptNameThatIsNotTheToolsValuesIsLeftAndNamed_data()
    {
        QTest::addColumn<QByteArray>("underKeptName");
        QTest::addColumn<bool>("olderKept");
        const QByteArray own = "\"VolTot\",\"720\"\r\n\"Conso\",\"1\",\"2\",\"3\"\r\n";
        QTest::newRow("a keeper's note")
            << QByteArray("Penser à racheter du chlorure de calcium.\r\n") << false;
        QTest::newRow("an empty file") << QByteArray() << false;
        QTest::newRow("a file of another tool")
            << QByteArray("\"KH\",\"50\"\r\n\"KL\",\"100\",\"50\"\r\n") << false;
        QTest::newRow("Balling's values cut short") << own << false;
        QTest::newRow("a note, an older kept file of Balling's beside it")
            << QByteArray("Penser à racheter du chlorure de calcium.\r\n") << true;
    }
    void aFileUnderAKeptNameThatIsNotTheToolsValuesIsLeftAndNamed()
    {
        QFETCH(QByteArray, underKeptName);
        QFETCH(bool, olderKept);
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        CloseWith(w, QStringLiteral("650"));
        const QString path = w->ToolParameterFile();
        const QByteArray before = TestEnv::ReadBytes(path);
        QVERIFY(before.contains("\"650\""));
        if (underKeptName.startsWith("\"VolTot\"")) // Balling's whole file, cut within its last line
            underKeptName = before.left(before.size() - 6);
        const QString note = G_DataPath + QStringLiteral("/Balling non enregistré 20261201-120000.par");
        TestEnv::WriteBytes(note, underKeptName);
        const QString older = G_DataPath + QStringLiteral("/Balling non enregistré 20261130-090000.par");
        if (olderKept)
            TestEnv::WriteBytes(older, QByteArray(before).replace("650", "500"));
        told_.clear();

        w->LoadForm();
        const QString shown = olderKept ? QStringLiteral("500") : QStringLiteral("650");
        QCOMPARE(w->VolTot->text(), shown);
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray(before).replace("650", shown.toLatin1()));
        QCOMPARE(TestEnv::ReadBytes(note), underKeptName);
        QCOMPARE(KeptNames(), QStringList{QFileInfo(note).fileName()});
        QVERIFY2(told_.size() == 1 && told_.front().contains(QDir::toNativeSeparators(note)) &&
                     told_.front().contains(QStringLiteral("laissé tel quel")) &&
                     !told_.front().contains(QStringLiteral("répond")),
                 qPrintable(told_.join(u'\n')));
        if (olderKept)
            QVERIFY2(told_.front().contains(QDir::toNativeSeparators(older)) &&
                         told_.front().contains(QStringLiteral("y sont revenues")),
                     qPrintable(told_.front()));
        w->UnloadForm();
        told_.clear();
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), shown);
        QCOMPARE(TestEnv::ReadBytes(note), underKeptName);
        QVERIFY2(told_.size() == 1 && told_.front().contains(QDir::toNativeSeparators(note)) &&
                     !told_.front().contains(QStringLiteral("y sont revenues")),
                 qPrintable(told_.join(u'\n')));
    }

    // "Balling.par" a link to a file on a disk that refuses the closing's writes (full, or closed to
    // the program), 800 typed: the session's request to save keeps the values aside, the keeper goes
    // on and closes the window, whose write fails again: the same values stay in the one file kept,
    // and the box says why the file was not written. Once the disk takes the file again, they come
    // back, with a box that does not say a share was away.
    void aKeptFileSaysWhyAndIsKeptOnce_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("toDo"); // what the keeper does for the values to come back
        QTest::newRow("a full disk") << int(ENOSPC) << QStringLiteral("Le disque est plein.")
                                     << QStringLiteral("libérez de la place sur ce disque");
        QTest::newRow("a refusal") << int(EACCES) << QStringLiteral("Le système refuse l'accès à ce dossier.")
                                   << QStringLiteral("rendez ce dossier de nouveau accessible en écriture");
        QTest::newRow("a disk that only reads")
            << int(EROFS) << QStringLiteral("Le disque n'accepte que la lecture.")
            << QStringLiteral("rendez ce disque de nouveau accessible en écriture");
    }
    void aKeptFileSaysWhyAndIsKeptOnce()
    {
        QFETCH(int, error);
        QFETCH(QString, why);
        QFETCH(QString, toDo);
        SetShellClockForTests(QDateTime(QDate(2026, 12, 16), QTime(17, 1, 2)));
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        CloseWith(w, QStringLiteral("300"));
        const QString path = w->ToolParameterFile();
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(disk));
        QVERIFY(QFile::rename(path, disk + QStringLiteral("/Balling.par")));
        QVERIFY(QFile::link(disk + QStringLiteral("/Balling.par"), path));
        const QByteArray before = TestEnv::ReadBytes(disk + QStringLiteral("/Balling.par"));

        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("300"));
        Ui::Type(w->VolTot, QStringLiteral("800"));
        // The writes through the link, made beside the windows, fail; the data folder takes its own.
        SetWriteFailureErrorForTests(error);
        SetWriteFailureForTests([](WriteCall call) { return call == WriteCall::Write && !OnWindowThread(); });
        told_.clear();
        const QStringList atSessionEnd = KeepAtSessionEnd();
        QCOMPARE(atSessionEnd.size(), qsizetype(1));
        const QString kept = atSessionEnd.front();
        QVERIFY2(told_.isEmpty(), qPrintable(told_.join(u'\n')));
        QCOMPARE(TestEnv::ReadBytes(kept), QByteArray(before).replace("300", "800"));

        w->UnloadForm();
        QCOMPARE(SettleOwnFilesAtClosing(), QStringList{kept});
        QCOMPARE(KeptNames(), QStringList{QFileInfo(kept).fileName()});
        // Nothing comes back by itself: the box says what the keeper can do.
        QVERIFY2(told_.size() == 1 && told_.front().contains(why) &&
                     told_.front().contains(QDir::toNativeSeparators(kept)) &&
                     !told_.front().contains(QStringLiteral("répondu")) && told_.front().contains(toDo) &&
                     !told_.front().contains(QStringLiteral("d'elles-mêmes")),
                 qPrintable(told_.join(u'\n')));
        QCOMPARE(TestEnv::ReadBytes(disk + QStringLiteral("/Balling.par")), before);
        // The next start's words on what the session's end kept say so too.
        told_.clear();
        QCOMPARE(TellKeptUntold(QStringLiteral("Pelvarion")), QStringList{QDir::toNativeSeparators(kept)});
        QVERIFY2(told_.size() == 1 && told_.front().contains(toDo) &&
                     told_.front().contains(QDir::toNativeSeparators(path)) &&
                     !told_.front().contains(QStringLiteral("d'elles-mêmes")),
                 qPrintable(told_.join(u'\n')));

        SetWriteFailureForTests({});
        told_.clear();
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("800"));
        QCOMPARE(TestEnv::ReadBytes(disk + QStringLiteral("/Balling.par")),
                 QByteArray(before).replace("300", "800"));
        QCOMPARE(KeptNames(), QStringList());
        // The return says why they had been kept.
        QVERIFY2(told_.size() == 1 && told_.front().contains(QStringLiteral("y sont revenues")) &&
                     told_.front().contains(why) && !told_.front().contains(QStringLiteral("répond")),
                 qPrintable(told_.join(u'\n')));
    }

    // "Balling.par" a link into a NAS asleep holding 700: the tool is asked for, and the session ends
    // while its opening waits on the NAS (the box that says it does not answer is up). Nothing is
    // written or kept of a window that has not shown the keeper's values yet: back, the NAS holds 700,
    // and nothing is kept in the data folder to come back over it.
    void aSessionEndingWhileTheOpeningWaitsKeepsNothing()
    {
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas));
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        const QString path = w->ToolParameterFile();
        TestEnv::WriteBytes(nas + QStringLiteral("/Balling.par"), Values("700"));
        QVERIFY(QFile::link(nas + QStringLiteral("/Balling.par"), path));
        AwayShare share(nas, false);
        if (!share.Mounted())
            QSKIP(qPrintable(share.Refusal()));
        bool sessionEnded = false;
        Dialogs::HandleAll([&](DialogCall& call) {
            told_ << call.text;
            if (!sessionEnded) {
                sessionEnded = true;
                KeepAtSessionEnd();
            }
            return QVariant(int(vbOK));
        });
        w->LoadForm();
        QVERIFY(sessionEnded);
        share.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        QCOMPARE(KeptNames(), QStringList());
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Balling.par")), Values("700"));
    }

    // "Balling.par" on a NAS whose disk is full, holding 300. The autumn's clock change: 800 kept at
    // 02:50 summer time; twenty minutes later, at 02:10 winter time (a name that sorts first), the
    // opening cannot put 800 back: the window shows it, the keeper's newest word, not the file's 300,
    // and the keeper's 900 is kept. Closed again with nothing typed, nothing older is kept over it.
    // The disk has room: the keeper's last word, 900, comes back, and every kept file leaves.
    void theLastWordComesBackWhateverTheClockSaid()
    {
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        FullDisk disk(nas);
        if (!disk.Mounted())
            QSKIP(qPrintable(disk.Refusal()));
        const QByteArray before = SavedBehindALink(w, nas);
        QVERIFY(!before.isEmpty());
        disk.Fill();
        const auto close = [&](QTime at, const char* volume) {
            SetShellClockForTests(QDateTime(QDate(2026, 10, 25), at));
            w->LoadForm();
            if (volume)
                Ui::Type(w->VolTot, QString::fromLatin1(volume));
            const QString shown = w->VolTot->text();
            w->UnloadForm();
            SettleOwnFilesAtClosing(false);
            return shown;
        };
        close(QTime(2, 50), "800");
        QCOMPARE(KeptNames().size(), qsizetype(1));
        QCOMPARE(close(QTime(2, 5), nullptr), QStringLiteral("800"));
        QCOMPARE(KeptNames().size(), qsizetype(1));
        close(QTime(2, 10), "900");
        QCOMPARE(KeptNames().size(), qsizetype(2));
        QCOMPARE(close(QTime(2, 12), nullptr), QStringLiteral("900"));
        QCOMPARE(KeptNames().size(), qsizetype(2));

        disk.MakeRoom();
        SetShellClockForTests(QDateTime(QDate(2026, 10, 25), QTime(2, 20)));
        told_.clear();
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("900"));
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Balling.par")), QByteArray(before).replace("300", "900"));
        QCOMPARE(KeptNames(), QStringList());
        w->UnloadForm();
    }

    // "Balling.par" on a NAS whose disk is full: 800 is kept. At the next opening the disk is still
    // full, and the window shows 800; the disk has room before the keeper's 900 is closed, and 900
    // lands. The next opening brings nothing older back over it: 900 stays, and 800 leaves.
    void aWordThatLandedIsNeverReplacedByAnOlderOne()
    {
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        FullDisk disk(nas);
        if (!disk.Mounted())
            QSKIP(qPrintable(disk.Refusal()));
        const QByteArray before = SavedBehindALink(w, nas);
        QVERIFY(!before.isEmpty());
        disk.Fill();
        CloseWith(w, QStringLiteral("800"));
        SettleOwnFilesAtClosing(false);
        QCOMPARE(KeptNames().size(), qsizetype(1));
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("800"));
        Ui::Type(w->VolTot, QStringLiteral("900"));
        disk.MakeRoom();
        w->UnloadForm();
        QCOMPARE(SettleOwnFilesAtClosing(false), QStringList());
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Balling.par")), QByteArray(before).replace("300", "900"));

        told_.clear();
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("900"));
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Balling.par")), QByteArray(before).replace("300", "900"));
        QCOMPARE(KeptNames(), QStringList());
        QVERIFY2(told_.isEmpty(), qPrintable(told_.join(u'\n')));
        w->UnloadForm();
    }

    // "Balling.par" on a NAS whose disk is full: 800 is kept. At the next opening the disk is still
    // full, and the window shows 800; the keeper types 900 and closes as the NAS has room again, while
    // the data folder refuses the note of the order of the keeper's words (its own disk full): 900
    // lands all the same. The next opening brings nothing older back over it, whether the older word
    // could leave the data folder then (no later start can bring it back) or not.
    void aWordThatLandedWhileTheOrderCouldNotBeNotedStaysTheNewest_data()
    {
        QTest::addColumn<bool>("removalsRefused");
        QTest::newRow("the older word leaves") << false;
        QTest::newRow("the data folder refuses removals too") << true;
    }
    void aWordThatLandedWhileTheOrderCouldNotBeNotedStaysTheNewest()
    {
        QFETCH(bool, removalsRefused);
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas));
        const QByteArray before = SavedBehindALink(w, nas);
        QVERIFY(!before.isEmpty());
        const QString path = w->ToolParameterFile();
        FaultyDoor door;
        door.Fail(path, FaultyDoor::Fault::Full, FaultyDoor::Writes);
        CloseWith(w, QStringLiteral("800"));
        SettleOwnFilesAtClosing(false);
        QCOMPARE(KeptNames().size(), qsizetype(1));
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("800"));
        Ui::Type(w->VolTot, QStringLiteral("900"));
        door.Heal();
        door.Fail(G_DataPath + QStringLiteral("/.pelvarion-ordre-et-raisons"), FaultyDoor::Fault::Full,
                  FaultyDoor::Writes);
        if (removalsRefused)
            door.Fail(G_DataPath, FaultyDoor::Fault::ReadOnly, FaultyDoor::Removals);
        w->UnloadForm();
        QCOMPARE(SettleOwnFilesAtClosing(false), QStringList());
        const QByteArray landed = QByteArray(before).replace("300", "900");
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Balling.par")), landed);
        QCOMPARE(KeptNames().size(), qsizetype(removalsRefused ? 1 : 0));

        told_.clear();
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("900"));
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Balling.par")), landed);
        QVERIFY2(told_.isEmpty(), qPrintable(told_.join(u'\n')));
        w->UnloadForm();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Balling.par")), landed);
    }

    // Two kept files of Balling's own values and two keeper's notes under kept names: the box names
    // each pair as French names two files ("A et B"), in sentences whose words agree with them.
    void theReturnsBoxNamesFilesInSentencesThatReadRight()
    {
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        CloseWith(w, QStringLiteral("300"));
        const QByteArray before = TestEnv::ReadBytes(w->ToolParameterFile());
        const auto kept = [](const char* when) {
            return G_DataPath + QStringLiteral("/Balling non enregistré 20261216-%1.par").arg(QLatin1String(when));
        };
        TestEnv::WriteBytes(kept("170101"), QByteArray(before).replace("300", "500"));
        TestEnv::WriteBytes(kept("170102"), QByteArray(before).replace("300", "650"));
        TestEnv::WriteBytes(kept("170103"), "mes notes");
        TestEnv::WriteBytes(kept("170104"), "d'autres notes");
        told_.clear();
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("650"));
        QCOMPARE(told_.size(), qsizetype(1));
        const QString text = told_.front();
        const auto native = [&kept](const char* when) { return QDir::toNativeSeparators(kept(when)); };
        QVERIFY2(text.contains(native("170101") + QStringLiteral(" et ") + native("170102") +
                               QStringLiteral(" sont supprimés")),
                 qPrintable(text));
        QVERIFY2(text.contains(native("170103") + QStringLiteral(" et ") + native("170104") +
                               QStringLiteral(" restent dans le dossier des données ")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral(" : ils ne contiennent pas les valeurs")) &&
                     text.contains(QStringLiteral("ils sont laissés tels quels")) &&
                     !text.contains(QStringLiteral(" : il ne contient")),
                 qPrintable(text));
    }

    // What a box says of a tool's file not written: one reason, the one there was.
    void aKeptFileGivesTheOneTrueReason_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("never");
        const int none = -1;
        QTest::newRow("a full disk") << int(ENOSPC) << none << "Le disque est plein." << "auxiliaire";
        QTest::newRow("its helper stopped") << int(ECHILD) << none << "s'est arrêté avant d'avoir fini"
                                            << "refusé";
        QTest::newRow("a loop of links") << 0 << int(LinkEnd::Why::Loop) << "une fois le lien corrigé"
                                         << "rien à faire";
        QTest::newRow("a NAS not mounted") << 0 << int(LinkEnd::Why::Missing) << "rien à faire" << "corrigé";
    }
    void aKeptFileGivesTheOneTrueReason()
    {
        QFETCH(int, error);
        QFETCH(int, link);
        QFETCH(QString, says);
        QFETCH(QString, never);
        const QString path = G_DataPath + QStringLiteral("/Balling.par");
        const QString kept = G_DataPath + QStringLiteral("/Balling non enregistré 20261216-170102.par");
        LinkEnd nowhere;
        if (link >= 0) {
            nowhere.place = TestEnv::Root() + QStringLiteral("/nas/Balling.par");
            nowhere.why = LinkEnd::Why(link);
        }
        const QString text = OwnFileKeptText(path, kept, nowhere, link >= 0 ? QString()
                                                                            : WriteNotLandedCause(false, error));
        QVERIFY2(text.contains(says) && !text.contains(never), qPrintable(text));
    }

    // "Balling.par" in the data folder holds 300, and the system refuses to read it (its rights
    // changed by another account's tool). The opening says so, with the reason, and shows the
    // starting values; the keeper types 800 and closes: the file is not written over, 800 is kept
    // aside for that reason. Once the file reads again, 800 goes into it at the opening.
    void aFileThatRefusesToBeReadIsNeitherWrittenOverNorTakenForDamaged()
    {
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        CloseWith(w, QStringLiteral("300"));
        const QString path = w->ToolParameterFile();
        const QByteArray before = TestEnv::ReadBytes(path);
        {
            FaultyDoor door;
            door.Fail(path, FaultyDoor::Fault::Refused, FaultyDoor::Reads);
            told_.clear();
            w->LoadForm();
            QVERIFY2(told_.size() == 1 && told_.front().contains(QStringLiteral(
                                              "n'a pas pu être lu : le système en refuse l'accès")),
                     qPrintable(told_.join(u'\n')));
            QVERIFY(w->VolTot->text() != QStringLiteral("300"));
            Ui::Type(w->VolTot, QStringLiteral("800"));
            w->UnloadForm();
            QCOMPARE(TestEnv::ReadBytes(path), before);
            QCOMPARE(KeptNames().size(), qsizetype(1));
            QVERIFY2(told_.back().contains(QStringLiteral("le système en refuse l'accès")),
                     qPrintable(told_.back()));
        }
        told_.clear();
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("800"));
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray(before).replace("300", "800"));
        QCOMPARE(KeptNames(), QStringList());
        w->UnloadForm();
    }

    void theLatestKeptValuesComeBackAtTheOpening_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("file in the data folder") << false;
        QTest::newRow("a link whose file is not there") << true;
    }
    void theLatestKeptValuesComeBackAtTheOpening()
    {
        QFETCH(bool, dangling);
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        // The file as a first closing wrote it, then read for its shape.
        CloseWith(w, QStringLiteral("300"));
        const QString path = w->ToolParameterFile();
        const QByteArray before = TestEnv::ReadBytes(path);
        QVERIFY(before.contains("300"));
        const QString older = QStringLiteral("Balling non enregistré 20261216-170102.par");
        const QString sameSecond = QStringLiteral("Balling non enregistré 20261216-170102 (2).par");
        const QString keepers = QStringLiteral("Balling non enregistré - mes notes.par");
        TestEnv::WriteBytes(G_DataPath + u'/' + older, QByteArray(before).replace("300", "500"));
        TestEnv::WriteBytes(G_DataPath + u'/' + sameSecond, QByteArray(before).replace("300", "650"));
        TestEnv::WriteBytes(G_DataPath + u'/' + keepers, "mes notes");
        QCOMPARE(KeptOwnFiles(path),
                 (QStringList{G_DataPath + u'/' + older, G_DataPath + u'/' + sameSecond}));
        if (dangling) {
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(TestEnv::Root() + QStringLiteral("/nas/Balling.par"), path));
        }
        told_.clear();
        // What the window shows as the box that says the values came back stands over it.
        QStringList shownThen;
        Dialogs::HandleAll([this, w, &shownThen](DialogCall& call) {
            told_ << call.text;
            shownThen << w->VolTot->text();
            return QVariant(int(vbOK));
        });

        w->LoadForm();
        if (dangling) {
            QCOMPARE(KeptNames(), (QStringList{keepers, sameSecond, older}));
            QVERIFY(!QFile::exists(TestEnv::Root() + QStringLiteral("/nas/Balling.par")));
            // Told where the link leads, once; nothing said of the kept files, which wait.
            QVERIFY2(told_.size() == 1 &&
                         told_.front().contains(QDir::toNativeSeparators(
                             TestEnv::Root() + QStringLiteral("/nas/Balling.par"))) &&
                         told_.front().contains(QStringLiteral("qui n'existe pas")),
                     qPrintable(told_.join(u'\n')));
            return;
        }
        QCOMPARE(w->VolTot->text(), QStringLiteral("650"));
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray(before).replace("300", "650"));
        QCOMPARE(KeptNames(), QStringList{keepers});
        QVERIFY2(told_.size() == 1 &&
                     told_.front().contains(QDir::toNativeSeparators(G_DataPath + u'/' + sameSecond)) &&
                     told_.front().contains(QStringLiteral("sont supprimés")),
                 qPrintable(told_.join(u'\n')));
        QCOMPARE(shownThen, QStringList{QStringLiteral("650")});
        // Told once: the next opening finds nothing kept.
        w->UnloadForm();
        told_.clear();
        w->LoadForm();
        QVERIFY2(told_.isEmpty(), qPrintable(told_.join(u'\n')));
        QCOMPARE(w->VolTot->text(), QStringLiteral("650"));
    }

    // Two words of Balling's kept, 800 then 900, and the note of their order damaged at the newer one's
    // place ("2x"): the damaged place makes 900 older than nothing, neither than 800 nor than the word
    // the file holds. The opening brings 900 back and names it; 800 leaves, named in the same box
    // unless the note says the file's word is newer than it.
    void aDamagedPlaceNeverBringsBackTheOlderWord_data()
    {
        QTest::addColumn<int>("fileWordPlace");
        QTest::newRow("the file's word older than both") << 4;
        QTest::newRow("the file's word between them") << 7;
    }
    void aDamagedPlaceNeverBringsBackTheOlderWord()
    {
        QFETCH(int, fileWordPlace);
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        CloseWith(w, QStringLiteral("300"));
        const QString path = w->ToolParameterFile();
        const QByteArray before = TestEnv::ReadBytes(path);
        const QString older = QStringLiteral("Balling non enregistré 20261216-170102.par");
        const QString newer = QStringLiteral("Balling non enregistré 20261216-180000.par");
        TestEnv::WriteBytes(G_DataPath + u'/' + older, QByteArray(before).replace("300", "800"));
        TestEnv::WriteBytes(G_DataPath + u'/' + newer, QByteArray(before).replace("300", "900"));
        TestEnv::WriteBytes(G_DataPath + QStringLiteral("/.pelvarion-ordre-et-raisons"),
                            ToAnsi(QStringLiteral("\t8\r\nBalling.par\t%1\t\r\n%2\t5\t\r\n%3\t2x\t\r\n")
                                       .arg(fileWordPlace)
                                       .arg(older, newer)));
        told_.clear();

        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("900"));
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray(before).replace("300", "900"));
        QCOMPARE(KeptNames(), QStringList());
        QVERIFY2(told_.size() == 1 &&
                     told_.front().contains(QDir::toNativeSeparators(G_DataPath + u'/' + newer)),
                 qPrintable(told_.join(u'\n')));
        if (fileWordPlace < 5)
            QVERIFY2(told_.front().contains(QDir::toNativeSeparators(G_DataPath + u'/' + older)) &&
                         told_.front().contains(QStringLiteral("supprimés du dossier des données")),
                     qPrintable(told_.join(u'\n').replace(u'\n', u'|')));
        w->UnloadForm();
    }

    // "Balling.par" a link into a NAS's mount point, the NAS not mounted (an empty local folder): the
    // opening says where the link leads and shows the first start's values; the closing asks before
    // making the file there, "Non" the default (Return in the real box). Non: nothing is made under the
    // mount point, the window's values are kept in the data folder, told, and come back at the first
    // opening where the file is there. Oui: the file is made there. The session's end asks nothing
    // and keeps the values aside, noted for the next start.
    // The home (the data folder's) on a mount of its own two folders down, as an encrypted home or one
    // mounted for each account is, changes nothing of it.
    void aLinkLeadingNowhereIsToldAndWrittenThroughOnlyOnTheKeepersWord_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::addColumn<bool>("ownHome");
        QTest::newRow("Return in the box: Non") << QStringLiteral("return") << false;
        QTest::newRow("Oui") << QStringLiteral("yes") << false;
        QTest::newRow("session's end") << QStringLiteral("session") << false;
        QTest::newRow("Return in the box: Non, home its own mount") << QStringLiteral("return") << true;
        QTest::newRow("Oui, home its own mount") << QStringLiteral("yes") << true;
    }
    void aLinkLeadingNowhereIsToldAndWrittenThroughOnlyOnTheKeepersWord()
    {
        QFETCH(QString, closing);
        QFETCH(bool, ownHome);
        const HomeOnItsOwnMount home(ownHome);
        if (ownHome && !home.Mounted())
            QSKIP(qPrintable(home.Refusal()));
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        const QString point = TestEnv::Root() + QStringLiteral("/point");
        QVERIFY(QDir().mkpath(point));
        const QString path = w->ToolParameterFile();
        const QString end = point + QStringLiteral("/Balling.par");
        QVERIFY(QFile::link(end, path));
        QList<int> styles;
        QStringList shownThen; // the volume the window shows as each box stands over it
        Dialogs::HandleAll([&](DialogCall& call) {
            told_ << call.text;
            styles << call.style;
            shownThen << w->VolTot->text();
            if ((call.style & 7) != vbYesNo)
                return QVariant(int(vbOK));
            return closing == QLatin1String("yes") ? QVariant(int(vbYes)) : Dialogs::ReturnInBox(call);
        });

        w->LoadForm();
        QVERIFY2(told_.size() == 1 && told_.front().contains(QDir::toNativeSeparators(end)) &&
                     told_.front().contains(QStringLiteral("qui n'existe pas")),
                 qPrintable(told_.join(u'\n')));
        Ui::Type(w->VolTot, QStringLiteral("650"));
        told_.clear();
        styles.clear();

        if (closing == QLatin1String("session")) {
            w->KeepForSessionEnd();
            QVERIFY2(told_.isEmpty(), qPrintable(told_.join(u'\n')));
            QCOMPARE(QDir(point).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList());
            QCOMPARE(KeptNames().size(), 1);
            QVERIFY(TestEnv::ReadBytes(G_DataPath + u'/' + KeptNames().front()).contains("\"650\""));
            // Named at the next start.
            QVERIFY(TestEnv::ReadBytes(G_DataPath + QStringLiteral("/.pelvarion-conserves"))
                        .contains(ToAnsi(KeptNames().front())));
            return;
        }
        w->UnloadForm();
        QVERIFY2(!styles.isEmpty() && styles.front() == vbYesNo + vbQuestion + vbDefaultButton2 &&
                     told_.front().contains(QDir::toNativeSeparators(end)) &&
                     told_.front().contains(QStringLiteral("disque de ce PC")),
                 qPrintable(told_.join(u'\n')));
        if (closing == QLatin1String("yes")) {
            QCOMPARE(told_.size(), 1);
            // Written beside the windows, as any link's: the program's closing waits for it.
            QVERIFY(SettleOwnFilesAtClosing().isEmpty());
            QVERIFY(TestEnv::ReadBytes(end).contains("\"650\""));
            QCOMPARE(KeptNames(), QStringList());
            return;
        }
        QCOMPARE(QDir(point).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QCOMPARE(KeptNames().size(), 1);
        const QString kept = G_DataPath + u'/' + KeptNames().front();
        QVERIFY(TestEnv::ReadBytes(kept).contains("\"650\""));
        QVERIFY2(told_.size() == 2 && told_.at(1).contains(QDir::toNativeSeparators(kept)) &&
                     told_.at(1).contains(QStringLiteral("reviendront d'elles-mêmes")),
                 qPrintable(told_.join(u'\n')));

        // Still nowhere: the kept values wait, and the closing asks again and keeps the keeper's latest.
        // The session ends while the opening's box is up: what it keeps aside is the keeper's 650, the
        // same values, kept once, never the window's starting values over them.
        told_.clear();
        shownThen.clear();
        bool sessionEnded = false;
        Dialogs::HandleAll([&](DialogCall& call) {
            told_ << call.text;
            styles << call.style;
            shownThen << w->VolTot->text();
            if (!sessionEnded) {
                sessionEnded = true;
                w->KeepForSessionEnd();
            }
            if ((call.style & 7) != vbYesNo)
                return QVariant(int(vbOK));
            return closing == QLatin1String("yes") ? QVariant(int(vbYes)) : Dialogs::ReturnInBox(call);
        });
        w->LoadForm();
        QVERIFY(sessionEnded);
        QCOMPARE(KeptNames(), QStringList{QFileInfo(kept).fileName()});
        QCOMPARE(told_.size(), 1);
        // The box that says the window shows them stands over them.
        QCOMPARE(shownThen, QStringList{QStringLiteral("650")});
        QCOMPARE(KeptNames().size(), 1);
        // The window shows the values kept aside, never its starting values, which a closing would
        // then keep over them.
        QVERIFY2(told_.front().contains(QDir::toNativeSeparators(kept)), qPrintable(told_.front()));
        QCOMPARE(w->VolTot->text(), QStringLiteral("650"));
        // The real box answered last: the keeper comes back to the window.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, TestEnv::kAnswerBound));
        Ui::Type(w->VolTot, QStringLiteral("700"));
        QCOMPARE(w->VolTot->text(), QStringLiteral("700"));
        w->UnloadForm();
        QCOMPARE(told_.size(), 3);
        QCOMPARE(QDir(point).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QCOMPARE(KeptNames().size(), 2);
        // The NAS is back with its file: the keeper's latest values go into it.
        TestEnv::WriteBytes(end, Values("300"));
        told_.clear();
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("700"));
        QVERIFY(TestEnv::ReadBytes(end).contains("\"700\""));
        QCOMPARE(KeptNames(), QStringList());
    }

    // "Balling.par" a loop of links, or a chain of more links than the system follows for one path
    // (its end a file that is there): the opening tells it for what it is, naming the link met again or
    // the chain's end, never as a file that is not there; the closing asks nothing, for the system
    // writes nothing through it, and keeps the window's values in the data folder, told the same way.
    void aLinkLeadingNowhereOfItselfIsToldForWhatItIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a loop of links") << QStringLiteral("loop");
        QTest::newRow("41 links one after another") << QStringLiteral("chain");
    }
    void aLinkLeadingNowhereOfItselfIsToldForWhatItIs()
    {
        QFETCH(QString, kind);
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        const QString path = w->ToolParameterFile();
        const QString chain = TestEnv::Root() + QStringLiteral("/chaine");
        QVERIFY(QDir().mkpath(chain));
        QString named;
        QString told;
        if (kind == QLatin1String("loop")) {
            QVERIFY(QFile::link(chain + QStringLiteral("/a"), path));
            QVERIFY(QFile::link(QStringLiteral("b"), chain + QStringLiteral("/a")));
            QVERIFY(QFile::link(QStringLiteral("a"), chain + QStringLiteral("/b")));
            named = chain + QStringLiteral("/a");
            told = QStringLiteral("boucle de liens");
        } else {
            // "Balling.par" and 40 more: one more than the system follows.
            const QString end = TestEnv::Root() + QStringLiteral("/disque/Balling.par");
            TestEnv::WriteBytes(end, Values("300"));
            QVERIFY(QFile::link(chain + QStringLiteral("/1"), path));
            for (int n = 1; n < 40; ++n)
                QVERIFY(QFile::link(QString::number(n + 1), chain + u'/' + QString::number(n)));
            QVERIFY(QFile::link(end, chain + QStringLiteral("/40")));
            named = end;
            told = QStringLiteral("41 liens à la suite");
        }
        QList<int> styles;
        Dialogs::HandleAll([&](DialogCall& call) {
            told_ << call.text;
            styles << call.style;
            return QVariant(int((call.style & 7) == vbYesNo ? vbYes : vbOK));
        });

        w->LoadForm();
        QVERIFY2(told_.size() == 1 && told_.front().contains(QDir::toNativeSeparators(named)) &&
                     told_.front().contains(told) && !told_.front().contains(QStringLiteral("n'existe pas")),
                 qPrintable(told_.join(u'\n')));
        Ui::Type(w->VolTot, QStringLiteral("650"));
        told_.clear();
        styles.clear();

        w->UnloadForm();
        QVERIFY2(!styles.contains(vbYesNo + vbQuestion + vbDefaultButton2), qPrintable(told_.join(u'\n')));
        QCOMPARE(KeptNames().size(), 1);
        const QString kept = G_DataPath + u'/' + KeptNames().front();
        QVERIFY(TestEnv::ReadBytes(kept).contains("\"650\""));
        QVERIFY2(told_.size() == 1 && told_.front().contains(QDir::toNativeSeparators(kept)) &&
                     told_.front().contains(told) && told_.front().contains(QDir::toNativeSeparators(named)),
                 qPrintable(told_.join(u'\n')));
        QVERIFY(SettleOwnFilesAtClosing().isEmpty());
        if (kind == QLatin1String("chain"))
            QVERIFY(TestEnv::ReadBytes(named).contains("\"300\""));
        QVERIFY(QFileInfo(path).isSymLink());
    }

    // "Balling.par" a link into a share that answers all along; the files helper reading it is killed
    // while the share holds its read. The box says the helper stopped, not the share; what is typed
    // then is kept aside at the closing, never written over the file that was not read, and comes
    // back at the next opening.
    void aHelperKilledWhileReadingIsToldAsSuch()
    {
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        CloseWith(w, QStringLiteral("650"));
        const QString path = w->ToolParameterFile();
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(nas));
        QVERIFY(QDir().mkpath(disk));
        QVERIFY(QFile::rename(path, disk + QStringLiteral("/Balling.par")));
        const QByteArray stored = TestEnv::ReadBytes(disk + QStringLiteral("/Balling.par"));
        SlowShare share(nas, disk, std::chrono::milliseconds(0));
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        QVERIFY(QFile::link(nas + QStringLiteral("/Balling.par"), path));
        const auto unlink = qScopeGuard([&path] { QFile::remove(path); });
        std::atomic<int> killed{0};
        share.OnRequest([&killed](uint32_t opcode) {
            if (opcode == FUSE_READ && killed == 0)
                killed = KillFilesHelpers();
        });
        told_.clear();
        w->LoadForm();
        share.OnRequest({});
        QCOMPARE(killed.load(), 1);
        QVERIFY2(told_.size() == 1 && told_.front().contains(QStringLiteral("programme auxiliaire")) &&
                     !told_.front().contains(QStringLiteral("ne répond pas")),
                 qPrintable(told_.join(u'\n')));
        QVERIFY(w->VolTot->text() != QStringLiteral("650"));
        Ui::Type(w->VolTot, QStringLiteral("800"));
        w->UnloadForm();
        QCOMPARE(TestEnv::ReadBytes(disk + QStringLiteral("/Balling.par")), stored);
        QCOMPARE(KeptNames().size(), 1);

        told_.clear();
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("800"));
        QVERIFY(TestEnv::ReadBytes(disk + QStringLiteral("/Balling.par")).contains("\"800\""));
        QCOMPARE(KeptNames(), QStringList());
        w->UnloadForm();
    }

    // "Balling.par" a link into a NAS; 304 typed and the window closed; the program and its files
    // helper are then killed together at a step of the write (as when the computer stops): the next
    // start names the values kept for the file, and the next opening shows 304 and puts it in the
    // file. A write that lands leaves nothing behind it, and the next start says nothing.
    void aWordWhoseWriteWasCutWithItsHelperComesBack_data()
    {
        QTest::addColumn<int>("step"); // -1: before the share saw a byte; -2: never (the write lands)
        QTest::newRow("before the share saw a byte") << -1;
        QTest::newRow("its temporary made") << int(WriteStep::Created);
        QTest::newRow("its bytes written") << int(WriteStep::Written);
        QTest::newRow("on the share's disk") << int(WriteStep::Synced);
        QTest::newRow("under its name") << int(WriteStep::Renamed);
        QTest::newRow("landed") << -2;
    }
    void aWordWhoseWriteWasCutWithItsHelperComesBack()
    {
        QFETCH(int, step);
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas));
        QVERIFY(!SavedBehindALink(w, nas).isEmpty());
        const QString link = w->ToolParameterFile();
        const QString file = nas + QStringLiteral("/Balling.par");
        {
            // Killed: the window thread, which made the closing, has nothing more to do; every other
            // thread of the program stops where it stands.
            std::atomic<bool> dead{false};
            const QThread* window = QThread::currentThread();
            const auto stopped = [&] { return dead && QThread::currentThread() != window; };
            FaultyDoor door;
            door.LieAway(link);
            door.FailWhere([&](const QString&, FaultyDoor::Call) { return stopped(); },
                           FaultyDoor::Fault::HelperDead);
            SetWriteStepHookForTests([&](WriteStep reached) {
                if (QThread::currentThread() != window && int(reached) == step)
                    dead = true;
                return !stopped();
            });
            const auto unhook = qScopeGuard([] { SetWriteStepHookForTests({}); });
            w->LoadForm();
            Ui::Type(w->VolTot, QStringLiteral("304"));
            dead = step == -1;
            w->UnloadForm();
            QVERIFY(SettledAside(TestEnv::kAnswerBound));
        }
        // Killed: what the program had under way ended with it, and it kept nothing of it.
        TakeUnlandedWrites();
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
        ReleaseInstanceLock();
        told_.clear();
        QVERIFY(Connexion().PrepareLocal());
        const QStringList named = TellKeptUntold(QStringLiteral("Pelvarion"));
        if (step == -2) {
            QVERIFY2(told_.isEmpty(), qPrintable(told_.join(u'\n')));
            QVERIFY(TestEnv::ReadBytes(file).contains("\"304\""));
        } else {
            QCOMPARE(named.size(), qsizetype(1));
            QCOMPARE(KeptNames().size(), qsizetype(1));
            QVERIFY2(told_.size() == 1 && told_.front().contains(KeptNames().front()),
                     qPrintable(told_.join(u'\n')));
        }
        QCOMPARE(QDir(G_DataPath).entryList({QStringLiteral(".pelvarion-en-cours*")}, QDir::Files | QDir::Hidden),
                 QStringList());

        w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("304"));
        QVERIFY(TestEnv::ReadBytes(file).contains("\"304\""));
        QCOMPARE(KeptNames(), QStringList());
        w->UnloadForm();
    }
};

PELVARION_TEST_MAIN(TestKeptOwnFiles)
#include "test_keptownfiles.moc"
