// "Balling.par" a link into a share, 500 typed in "Volume total", Balling closed, then the launcher
// at once: the tool's closing writes its file beside the windows, and the program's closing waits
// for that write within its bound. On a share that is only slow the value is written before the
// closing ends; on one that does not answer, or whose server died, it is kept in the data folder,
// journaled and told, naming the kept file and the file it was for; the closing ends within the bound.
// Once the share is back, the next opening of Balling puts the kept values back in its file by itself.
// Balling opened while the share is away shows the newest values kept for it, and what the keeper
// types then is kept at whatever closing, over them.

#include "app/RegisterAllTools.h"
#include "chemistry/Balling.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/LinkedWork.h"
#include "shell/launcher/Main.h"
#include "shell/launcher/SessionEnd.h"
#include "shell/tool/OwnFilesAside.h"
#include "shell/tool/ToolTable.h"
#include "support/AwayShare.h"
#include "support/HomeOnItsOwnMount.h"
#include "support/SlowShare.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <memory>

namespace {

const QDateTime kWhen(QDate(2026, 12, 16), QTime(17, 1, 2));

// How long the closing may take beyond its bound on a loaded machine.
constexpr int kMarginMs = 10000;

QStringList KeptFiles()
{
    return QDir(G_DataPath).entryList({QStringLiteral("Balling non enregistré *.par")}, QDir::Files);
}

} // namespace

class TestClosingOnAShare : public QObject {
    Q_OBJECT

    QStringList told_;

private slots:
    void initTestCase() { RegisterAllTools(); }

    void init()
    {
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
        SetShellClockForTests(kWhen);
        // No invitation to the forum at the closing.
        QSettings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"))
            .setValue(QStringLiteral("LeForumTirvane"), G_Version);
        told_.clear();
        Dialogs::HandleAll([this](DialogCall& call) -> QVariant {
            told_ << call.text;
            return int(vbOK);
        });
    }

    void cleanup()
    {
        // A write the closing kept while under way ends once its share is gone: no news for the next case.
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        TakeUnlandedWrites();
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
    }

    void whatTheKeeperTypedIsWrittenOrKept_data()
    {
        QTest::addColumn<QString>("share");
        QTest::newRow("slow, 100 ms a request") << QStringLiteral("slow");
        QTest::newRow("silent") << QStringLiteral("silent");
        QTest::newRow("server dead") << QStringLiteral("dead");
    }
    void whatTheKeeperTypedIsWrittenOrKept()
    {
        QFETCH(QString, share);
        const bool slow = share == QStringLiteral("slow");
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        w->LoadForm();
        Ui::Type(w->VolTot, QStringLiteral("300"));
        w->UnloadForm();
        const QString path = w->ToolParameterFile();
        const QByteArray before = TestEnv::ReadBytes(path);
        QVERIFY(before.contains("300"));
        // The file lies on the share's disk: under the mount for a slow share, in the folder itself
        // for one that goes away (the mount hides it, and shows it again once gone).
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = slow ? TestEnv::Root() + QStringLiteral("/nas-disk") : nas;
        QVERIFY(QDir().mkpath(nas) && QDir().mkpath(disk));
        QVERIFY(QFile::rename(path, disk + QStringLiteral("/Balling.par")));
        QVERIFY(QFile::link(nas + QStringLiteral("/Balling.par"), path));

        std::unique_ptr<SlowShare> slowShare;
        std::unique_ptr<AwayShare> away;
        if (slow) {
            slowShare = std::make_unique<SlowShare>(nas, disk, std::chrono::milliseconds(100));
            if (!slowShare->Answering())
                QSKIP(qPrintable(slowShare->Refusal()));
        }
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("300"));
        Ui::Type(w->VolTot, QStringLiteral("500"));
        const QString caption = w->windowTitle();
        if (!slow) {
            away = std::make_unique<AwayShare>(nas, share == QStringLiteral("dead"));
            if (!away->Mounted())
                QSKIP(qPrintable(away->Refusal()));
            away->Watch();
        }
        w->UnloadForm();
        const qsizetype toldBefore = told_.size();
        QElapsedTimer closing;
        closing.start();
        MainWindow().Form_Unload();
        const qint64 tookMs = closing.elapsed();
        if (away)
            QVERIFY2(!away->Held(), "the closing waited on the share that does not answer");
        QVERIFY2(tookMs < kOwnFileLandsMs + kMarginMs, qPrintable(QString::number(tookMs)));
        const QStringList toldNow = told_.mid(toldBefore);

        if (slow) {
            // Written before the process could end.
            const QByteArray written = TestEnv::ReadBytes(disk + QStringLiteral("/Balling.par"));
            QVERIFY2(written.contains("500"), written.constData());
            QCOMPARE(KeptFiles(), QStringList());
            QVERIFY2(toldNow.isEmpty(), qPrintable(toldNow.join(u'\n')));
            slowShare->BringBack();
        } else {
            const QStringList kept = KeptFiles();
            QCOMPARE(kept, QStringList{QStringLiteral("Balling non enregistré 20261216-170102.par")});
            const QString keptPath = G_DataPath + u'/' + kept.front();
            QCOMPARE(TestEnv::ReadBytes(keptPath), QByteArray(before).replace("300", "500"));
            QCOMPARE(toldNow, QStringList{OwnFileKeptText(path, keptPath)});
            QVERIFY(toldNow.front().contains(keptPath) && toldNow.front().contains(path));
            QCOMPARE(Dialogs::ShownList().back().title, caption);
            const QString journal = FromAnsi(TestEnv::ReadBytes(LogFilePath()));
            QVERIFY2(journal.contains(
                         path + QStringLiteral(" non enregistré : valeurs de la fenêtre conservées dans ") +
                         keptPath),
                     qPrintable(journal));
            QVERIFY2(!toldNow.front().contains(QStringLiteral("remplacez")), qPrintable(toldNow.front()));
            away->BringBack();
            QVERIFY(SettledAside(TestEnv::kAnswerBound));
            // Nothing was written under the share.
            QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Balling.par")), before);

            // The next opening finds the file answering: the kept values go back into it by
            // themselves, the window shows them, the kept file leaves, and one box says so.
            told_.clear();
            w->LoadForm();
            QCOMPARE(w->VolTot->text(), QStringLiteral("500"));
            QVERIFY(TestEnv::ReadBytes(nas + QStringLiteral("/Balling.par")).contains("500"));
            QCOMPARE(KeptFiles(), QStringList());
            QVERIFY2(told_.size() == 1 && told_.front().contains(keptPath) &&
                         told_.front().contains(QStringLiteral("y sont revenues")),
                     qPrintable(told_.join(u'\n')));
            w->UnloadForm();
        }
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // "Balling.par" a link into a share that does not answer at Balling's opening, with 650 in it; a
    // closing of an earlier day kept 700 aside for it. The window opens showing the 700 and says so;
    // 800 is typed, and the window closed by its close box, by the launcher's closing, or by the
    // session's end: the 800 is kept in the data folder (told, with why, or noted for the next start),
    // nothing is written on the share, and the closing does not wait on it. Once the share is back,
    // the next opening brings the 800 into "Balling.par", never the older 700.
    void whatIsTypedInAToolOpenedWhileItsShareIsAwayIsKept_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::newRow("its close box") << QStringLiteral("close box");
        QTest::newRow("the launcher's closing") << QStringLiteral("launcher");
        QTest::newRow("the session's end") << QStringLiteral("session");
    }
    void whatIsTypedInAToolOpenedWhileItsShareIsAwayIsKept()
    {
        QFETCH(QString, closing);
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        w->LoadForm();
        Ui::Type(w->VolTot, QStringLiteral("650"));
        w->UnloadForm();
        const QString path = w->ToolParameterFile();
        const QByteArray before = TestEnv::ReadBytes(path);
        QVERIFY(before.contains("\"650\""));
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas));
        QVERIFY(QFile::rename(path, nas + QStringLiteral("/Balling.par")));
        QVERIFY(QFile::link(nas + QStringLiteral("/Balling.par"), path));
        const QString older = G_DataPath + QStringLiteral("/Balling non enregistré 20261215-093000.par");
        TestEnv::WriteBytes(older, QByteArray(before).replace("650", "700"));

        AwayShare away(nas, false);
        if (!away.Mounted())
            QSKIP(qPrintable(away.Refusal()));
        away.Watch();
        told_.clear();
        w->LoadForm();
        QVERIFY(w->IsLoaded());
        QVERIFY2(told_.size() == 1 && told_.front().contains(QDir::toNativeSeparators(older)),
                 qPrintable(told_.join(u'\n')));
        QCOMPARE(w->VolTot->text(), QStringLiteral("700"));
        Ui::Type(w->VolTot, QStringLiteral("800"));
        told_.clear();
        if (closing == QLatin1String("close box"))
            QVERIFY(w->close());
        else if (closing == QLatin1String("launcher"))
            MainWindow().Form_Unload();
        else
            KeepAtSessionEnd();
        QVERIFY2(!away.Held(), "the closing waited on the share that does not answer");
        const QString keptPath = G_DataPath + QStringLiteral("/Balling non enregistré 20261216-170102.par");
        QCOMPARE(KeptFiles(), (QStringList{QFileInfo(older).fileName(), QFileInfo(keptPath).fileName()}));
        QCOMPARE(TestEnv::ReadBytes(keptPath), QByteArray(before).replace("650", "800"));
        if (closing == QLatin1String("session")) {
            QVERIFY2(told_.isEmpty(), qPrintable(told_.join(u'\n')));
            QVERIFY(TestEnv::ReadBytes(G_DataPath + QStringLiteral("/.pelvarion-conserves"))
                        .contains(ToAnsi(QFileInfo(keptPath).fileName())));
            w->UnloadForm();
        } else {
            QVERIFY(!w->IsLoaded());
            QVERIFY2(told_.contains(OwnFileKeptText(path, keptPath, {}, OwnFileAwayAtOpeningCause())),
                     qPrintable(told_.join(u'\n')));
        }
        // Still away: the window shows the keeper's latest word.
        told_.clear();
        away.Watch();
        w->LoadForm();
        QVERIFY2(!away.Held(), "the opening waited on the share that does not answer");
        QCOMPARE(w->VolTot->text(), QStringLiteral("800"));
        w->UnloadForm();
        QCOMPARE(KeptFiles().size(), qsizetype(2));

        away.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Balling.par")), before);
        told_.clear();
        w->LoadForm();
        QCOMPARE(w->VolTot->text(), QStringLiteral("800"));
        QCOMPARE(TestEnv::ReadBytes(nas + QStringLiteral("/Balling.par")),
                 QByteArray(before).replace("650", "800"));
        QCOMPARE(KeptFiles(), QStringList());
        w->UnloadForm();
        QVERIFY(QFileInfo(path).isSymLink());
    }

    // Balling left open, its "Balling.par" a link into a NAS's mount point, the NAS not mounted (an
    // empty local folder): the launcher's closing asks before making the file there, "Non" the
    // default; answered Non, nothing is made under the mount point and the window's values are kept in
    // the data folder, told with where the link leads. The same with the home (the data folder's) on a
    // mount of its own two folders down, as an encrypted home or one mounted for each account is.
    void theLaunchersClosingAsksBeforeWritingThroughALinkLeadingNowhere_data()
    {
        QTest::addColumn<bool>("ownHome");
        QTest::newRow("home on the test's disk") << false;
        QTest::newRow("home its own mount") << true;
    }
    void theLaunchersClosingAsksBeforeWritingThroughALinkLeadingNowhere()
    {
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
        Dialogs::HandleAll([this, &styles](DialogCall& call) -> QVariant {
            told_ << call.text;
            styles << call.style;
            return (call.style & 7) == vbYesNo ? int(vbNo) : int(vbOK);
        });
        w->LoadForm();
        Ui::Type(w->VolTot, QStringLiteral("650"));
        told_.clear();
        styles.clear();

        MainWindow().Form_Unload();
        QVERIFY(!w->IsLoaded());
        const qsizetype asked = styles.indexOf(vbYesNo + vbQuestion + vbDefaultButton2);
        QVERIFY2(asked >= 0 && told_.at(asked).contains(QDir::toNativeSeparators(end)),
                 qPrintable(told_.join(u'\n')));
        QCOMPARE(QDir(point).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QCOMPARE(KeptFiles(), QStringList{QStringLiteral("Balling non enregistré 20261216-170102.par")});
        const QString keptPath = G_DataPath + u'/' + KeptFiles().front();
        QVERIFY(TestEnv::ReadBytes(keptPath).contains("\"650\""));
        QVERIFY2(told_.contains(OwnFileKeptText(path, keptPath, LinkEnd{end})), qPrintable(told_.join(u'\n')));
        QVERIFY(QFileInfo(path).isSymLink());
    }
};

PELVARION_TEST_MAIN(TestClosingOnAShare)
#include "test_closingonashare.moc"
