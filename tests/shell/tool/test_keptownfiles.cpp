// A tool's own file kept aside at closings ("Balling non enregistré <date-heure>.par") goes back into
// it at the tool's next opening where the file answers: the latest kept values win, every kept file of
// it leaves once they are in, a keeper's file of another shape stays, and one box says so. A link whose
// file is not there takes nothing, and the kept files wait.

#include "app/RegisterAllTools.h"
#include "chemistry/Balling.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/OwnFilesAside.h"
#include "shell/tool/ToolTable.h"
#include "support/HomeOnItsOwnMount.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

namespace {

QByteArray Values(const char* volume)
{
    return JoinAnsiLines({QStringLiteral("\"VolTot\",\"%1\"").arg(QString::fromLatin1(volume))});
}

QStringList KeptNames()
{
    return QDir(G_DataPath).entryList({QStringLiteral("Balling non enregistré*")}, QDir::Files);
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
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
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
        w->LoadForm();
        Ui::Type(w->VolTot, QStringLiteral("300"));
        w->UnloadForm();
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

        w->LoadForm();
        if (dangling) {
            QCOMPARE(KeptNames(), (QStringList{keepers, sameSecond, older}));
            QVERIFY(!QFile::exists(TestEnv::Root() + QStringLiteral("/nas/Balling.par")));
            // Told where the link leads, once; nothing said of the kept files, which wait.
            QVERIFY2(told_.size() == 1 &&
                         told_.front().contains(QDir::toNativeSeparators(TestEnv::Root() +
                                                                         QStringLiteral("/nas/Balling.par"))) &&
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
        // Told once: the next opening finds nothing kept.
        w->UnloadForm();
        told_.clear();
        w->LoadForm();
        QVERIFY2(told_.isEmpty(), qPrintable(told_.join(u'\n')));
        QCOMPARE(w->VolTot->text(), QStringLiteral("650"));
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
        Dialogs::HandleAll([&](DialogCall& call) {
            told_ << call.text;
            styles << call.style;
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
            QCOMPARE(QDir(point).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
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
        QCOMPARE(QDir(point).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(KeptNames().size(), 1);
        const QString kept = G_DataPath + u'/' + KeptNames().front();
        QVERIFY(TestEnv::ReadBytes(kept).contains("\"650\""));
        QVERIFY2(told_.size() == 2 && told_.at(1).contains(QDir::toNativeSeparators(kept)) &&
                     told_.at(1).contains(QStringLiteral("reviendront d'elles-mêmes")),
                 qPrintable(told_.join(u'\n')));

        // Still nowhere: the kept values wait, and the closing asks again and keeps the keeper's latest.
        told_.clear();
        w->LoadForm();
        QCOMPARE(told_.size(), 1);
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
        QCOMPARE(QDir(point).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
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
};

PELVARION_TEST_MAIN(TestKeptOwnFiles)
#include "test_keptownfiles.moc"
