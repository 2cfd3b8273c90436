// The version check and the start-up steps that talk to the server, with the local server on
// loopback: equal, older, newer, no file, damaged file, offline.

#include "server/StandInFixture.h"
#include "support/TestEnv.h"

#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/launcher/Connexion.h"
#include "shell/launcher/Main.h"
#include "shell/launcher/ServerStartup.h"
#include "shell/launcher/VersionCheck.h"
#include "shell/net/Transfers.h"

#include <QScopeGuard>

namespace {

const QString KOffline = QStringLiteral(
    "Vous utilisez la version 240502.\nLe logiciel ne peut pas vérifier si une nouvelle version est "
    "disponible "
    "parce que votre PC n'est pas connecté à Internet ou parce qu'un pare-feu en bloque l'accès.\n\nIl est "
    "de "
    "votre intérêt de permettre l'accès à Internet afin de disposer des dernières corrections et "
    "fonctionnalités.\nVous pouvez consulter ce qui a changé sur\n");

const QString KQuestionEnd = QStringLiteral(
    "\n\nVoulez-vous que le logiciel essaye se mettre à jour automatiquement ?\n\nSinon vous pourrez le "
    "télécharger manuellement à partir de la page web qui va s'ouvrir.");

// The boxes shown, without the pages handed to the desktop.
std::vector<Dialogs::Shown> Boxes()
{
    std::vector<Dialogs::Shown> boxes;
    for (const auto& shown : Dialogs::ShownList())
        if (shown.kind != DialogKind::OpenUrl)
            boxes.push_back(shown);
    return boxes;
}

// Calls back when the watched widget is shown.
class OnShow : public QObject {
public:
    explicit OnShow(std::function<void()> then) : then_(std::move(then)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && then_)
            std::exchange(then_, nullptr)();
        return false;
    }

private:
    std::function<void()> then_;
};

void PutVersionFile(const QByteArray& bytes)
{
    TestEnv::WriteBytes(TestEnv::DataPath() + "/VerCheck.key", bytes);
}

} // namespace

class TestVersion : public QObject {
    Q_OBJECT
    StandInFixture srv;

private slots:
    void init()
    {
        TestEnv::Fresh();
        ResetVersionCheck();
        QVERIFY(srv.start());
    }
    void cleanup() { srv.stop(); }

    void versionCheck_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no version file
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("models");
        QTest::addColumn<QString>("caption");
        QTest::newRow("equal") << QByteArray("240502 240415 240502\r\nInfo\r\n") << true << "240502"
                               << "240415"
                               << "Pelvarion 240502";
        QTest::newRow("published older: test build")
            << QByteArray("240401 240415 000000\r\n") << true << "240401"
            << "240415"
            << "Pelvarion 240502 Beta";
        QTest::newRow("no file") << QByteArray() << true << ""
                                 << ""
                                 << "Pelvarion 240502";
        QTest::newRow("error page instead of versions")
            << QByteArray("<html><body>Erreur 500</body></html>\r\n") << true << ""
            << ""
            << "Pelvarion 240502";
        QTest::newRow("not six digits") << QByteArray("24060x 240415 000000\r\n") << true << ""
                                        << ""
                                        << "Pelvarion 240502";
        QTest::newRow("empty file") << QByteArray("\r\n") << true << ""
                                    << ""
                                    << "Pelvarion 240502";
        QTest::newRow("models version damaged") << QByteArray("240502 24-415 000000\r\n") << true << "240502"
                                                << ""
                                                << "Pelvarion 240502";
        QTest::newRow("line 1 alone without line end") << QByteArray("240502 240415") << true << "240502"
                                                       << "240415"
                                                       << "Pelvarion 240502";
    }
    void versionCheck()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, goesOn);
        QFETCH(QString, latest);
        QFETCH(QString, models);
        QFETCH(QString, caption);
        if (!file.isEmpty())
            PutVersionFile(file);
        QCOMPARE(VerCheck(), goesOn);
        QCOMPARE(G_LatestVersion, latest);
        QCOMPARE(G_ModelsVersion, models);
        QCOMPARE(StartupCaption(), caption);
        QVERIFY(Dialogs::ShownList().empty()); // no box and no page
    }

    void runningVersionUnknownComparesNothing()
    {
        PutVersionFile("240601 240415 000000\r\n");
        G_Version.clear();
        QVERIFY(VerCheck());
        QVERIFY(Dialogs::ShownList().empty());
    }

    void newerVersionOpensTheHistoryPageAndEnds_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("told"); // the user hears that installing is up to them
        QTest::newRow("MàJ automatique") << 1 << true;
        QTest::newRow("MàJ manuelle") << 2 << false;
        QTest::newRow("closed by its frame") << 0 << false;
    }
    void newerVersionOpensTheHistoryPageAndEnds()
    {
        QFETCH(int, answer);
        QFETCH(bool, told);
        PutVersionFile("240601 240415 000000\r\n");
        Dialogs::Answer(answer);
        if (told)
            Dialogs::Answer(vbOK);
        QVERIFY(!VerCheck());
        QCOMPARE(Dialogs::Pending(), 0);
        QCOMPARE(G_LatestVersion, QStringLiteral("240601"));
        QCOMPARE(Boxes().size(), size_t(told ? 2 : 1));
        if (told) {
            const auto note = Boxes().back();
            QCOMPARE(note.kind, DialogKind::MessageBox);
            QCOMPARE(note.style, int(vbInformation));
            QCOMPARE(note.title, QStringLiteral("Pelvarion 240502"));
            QCOMPARE(note.text, QStringLiteral("Le logiciel ne peut pas se mettre à jour lui-même.\nLa page "
                                               "des versions va s'ouvrir : téléchargez-y la nouvelle version "
                                               "puis installez-la vous-même."));
        }
        const auto shown = Boxes().front();
        QCOMPARE(shown.kind, DialogKind::MessageBoxEx);
        QCOMPARE(shown.style, int(vbQuestion));
        QCOMPARE(shown.title, QStringLiteral("Pelvarion 240502"));
        QCOMPARE(shown.buttons.mid(0, 2),
                 (QStringList{QStringLiteral("MàJ automatique"), QStringLiteral("MàJ manuelle")}));
        QCOMPARE(shown.text,
                 QStringLiteral("Vous utilisez la version 240502\nune version plus récente 240601 est "
                                "disponible.") +
                     KQuestionEnd);
        // Whatever the answer, nothing is downloaded or run: the page is opened and the program ends.
        QCOMPARE(Dialogs::OpenedUrls(), QStringList{srv.server->url() + "/Dudidure/PLVN/REROVudirodo.php"});
        QVERIFY(!QFile::exists(TestEnv::DataPath() + "/RUVOrivudiz.exe"));
        QVERIFY(srv.server->requests().isEmpty());
    }

    void pleaseWaitIsGoneBeforeTheUpdateQuestion()
    {
        srv.serve(QStringLiteral("VerCheck.key"), "240601 240415 000000\r\n");
        bool waitShownDuringQuestion = true;
        Dialogs::Handle([&](DialogCall&) {
            waitShownDuringQuestion = WaitWindow() != nullptr;
            return QVariant(2);
        });
        QVERIFY(!ServerStartupSteps());
        QVERIFY(!waitShownDuringQuestion);
        QVERIFY(FromAnsi(TestEnv::ReadBytes(LogFilePath()))
                    .contains(QStringLiteral("Recherche d'une nouvelle version")));
    }

    void startupOnline_data()
    {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("same version") << QByteArray("240502 240415 240502\r\nInfo\r\n") << true << 0;
        QTest::newRow("older published") << QByteArray("240101 240415 000000\r\n") << true << 0;
        QTest::newRow("newer published") << QByteArray("240601 240415 000000\r\n") << false << 1;
    }
    void startupOnline()
    {
        QFETCH(QByteArray, served);
        QFETCH(bool, goesOn);
        QFETCH(int, dialogs);
        srv.serve(QStringLiteral("VerCheck.key"), served);
        if (dialogs)
            Dialogs::Answer(2);
        QCOMPARE(ServerStartupSteps(), goesOn);
        // The address is not waited for: it comes when its answer does.
        QTRY_COMPARE(G_PublicAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + "/VerCheck.key"), served);
        QCOMPARE(int(Boxes().size()), dialogs);
        QCOMPARE(Dialogs::OpenedUrls().size(), goesOn ? 0 : 1);
        QCOMPARE(G_LatestVersion, QString::fromLatin1(served.left(6)));
    }

    // Only an address is kept of the server's reply, whatever else the script sends.
    void startupKeepsOnlyAnAddress_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("kept");
        QTest::newRow("IPv6 with a line end")
            << QByteArray("2001:db8::7\r\n") << QStringLiteral("2001:db8::7");
        QTest::newRow("forged second line") << QByteArray("192.0.2.7\r\nApp.Path : x") << QString();
        QTest::newRow("error page") << QByteArray("<html><body>Erreur</body></html>") << QString();
    }
    void startupKeepsOnlyAnAddress()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, kept);
        srv.serve(QStringLiteral("VerCheck.key"), "240502 240415 000000\r\n");
        srv.server->answerBody(reply, QStringLiteral("GetIP"));
        QVERIFY(ServerStartupSteps());
        // The address is not waited for: it is read when its answer comes.
        QTRY_VERIFY(!SentAhead(srv.server->url() + QStringLiteral("/GetIP.php")));
        QCOMPARE(G_PublicAddress, kept);
    }

    void startupOfflineTellsAndGoesOn_data()
    {
        QTest::addColumn<QByteArray>("kept"); // a version file from an earlier run
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("first run") << QByteArray() << true;
        QTest::newRow("kept file, same version") << QByteArray("240502 240415 000000\r\n") << true;
        QTest::newRow("kept file announces a newer version")
            << QByteArray("240601 240415 000000\r\n") << false;
    }
    void startupOfflineTellsAndGoesOn()
    {
        QFETCH(QByteArray, kept);
        QFETCH(bool, goesOn);
        if (!kept.isEmpty())
            PutVersionFile(kept);
        srv.goDown();
        const QString root = srv.server->url();
        Dialogs::AnswerAll(1);
        QCOMPARE(ServerStartupSteps(), goesOn);
        // The error text is no address: none goes into the usage records.
        QTRY_VERIFY(!SentAhead(root + QStringLiteral("/GetIP.php")));
        QCOMPARE(G_PublicAddress, QString());
        const auto shown = Boxes();
        QVERIFY(shown.size() >= 2);
        QCOMPARE(shown[0].text, QStringLiteral("Erreur lors du téléchargement de ") + root +
                                    QStringLiteral("/Dudidure/PLVN/VerCheck.key\n800C0005"));
        QCOMPARE(shown[1].text, KOffline + root + QStringLiteral("/Dudidure/PLVN/REROVudirodo.php"));
        QCOMPARE(shown[1].style, int(vbInformation));
        QCOMPARE(shown[1].title, QStringLiteral("Pelvarion 240502"));
        // A newer version: the question, answered "MàJ automatique", and the note that follows it.
        QCOMPARE(shown.size(), size_t(goesOn ? 2 : 4));
        QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + "/VerCheck.key"), kept);
    }

    // A whole start, with a server that answers, one that is off the air and one that takes every
    // request and never answers: the launcher is on screen before any answer is waited for, the
    // disclaimer waits only for the version file, and the catalogues come after it, in their order.
    void theLauncherNeverWaitsForTheServer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("code"); // the failure code of every fetch, "" when all came
        QTest::newRow("present") << "present"
                                 << "";
        QTest::newRow("absent") << "absent"
                                << "800C0005";
        QTest::newRow("never answers") << "silent"
                                       << "800C000B";
    }
    void theLauncherNeverWaitsForTheServer()
    {
        QFETCH(QString, server);
        QFETCH(QString, code);
        srv.serve(QStringLiteral("VerCheck.key"), "240502 240415 000000\r\n");
        for (const QString& name : StartupCatalogues())
            srv.serve(name, EncodeCatalogue({QStringLiteral("Essai;1;2")}));
        if (server == QStringLiteral("absent"))
            srv.goDown();
        if (server == QStringLiteral("silent")) {
            srv.server->delayAnswers(-1);
            SetTransferTimeout(300);
        }
        const QString root = srv.server->url() + QStringLiteral("/Dudidure/PLVN/");
        // A keeper known from an earlier start: no identifier is asked after the disclaimer.
        QVERIFY(SetKeyDataValue(QStringLiteral("UserID"), QStringLiteral("testeur")));

        // What stood when the launcher came on screen.
        bool shown = false;
        size_t boxesBefore = 0;
        bool versionFileThen = true;
        OnShow watch([&] {
            shown = true;
            boxesBefore = Dialogs::ShownList().size();
            versionFileThen = QFile::exists(TestEnv::DataPath() + QStringLiteral("/VerCheck.key"));
        });
        MainWindow().installEventFilter(&watch);
        MainWindow().hide();
        Dialogs::AnswerAll(1);
        ReleaseInstanceLock();
        bool goesOn = false;
        {
            Connexion form;
            goesOn = form.Form_Load();
        }
        MainWindow().removeEventFilter(&watch);
        QVERIFY(goesOn);
        QVERIFY(shown);
        QCOMPARE(boxesBefore, size_t(0));
        QVERIFY(!versionFileThen);

        QStringList expected;
        auto fetchError = [&](const QString& name) {
            return QStringLiteral("Erreur lors du téléchargement de ") + root + name + u'\n' + code;
        };
        if (!code.isEmpty())
            expected << fetchError(QStringLiteral("VerCheck.key"))
                     << KOffline + srv.server->url() + QStringLiteral("/Dudidure/PLVN/REROVudirodo.php");
        expected << QStringLiteral("disclaimer");
        if (!code.isEmpty())
            for (const QString& name : StartupCatalogues())
                expected << fetchError(name);
        auto boxes = [] {
            QStringList texts;
            for (const auto& box : Boxes())
                texts << (box.kind == DialogKind::MessageBoxEx ? QStringLiteral("disclaimer") : box.text);
            return texts;
        };
        if (code.isEmpty()) {
            for (const QString& name : StartupCatalogues())
                QTRY_VERIFY2(QFile::exists(TestEnv::DataPath() + u'/' + name), qPrintable(name));
        }
        QTRY_COMPARE(boxes(), expected);
        // The address came, or its failure left none.
        QTRY_VERIFY(!SentAhead(srv.server->url() + QStringLiteral("/GetIP.php")));
        QCOMPARE(G_PublicAddress, code.isEmpty() ? QStringLiteral("127.0.0.1") : QString());
        MainWindow().hide();
        ReleaseInstanceLock();
    }

    // Once the start-up has told the keeper why the server cannot be had (its port is another
    // program's, the stand-in did not start) or why nothing can be kept (the data folder takes no
    // file), nothing more is said about the server at that start: no version box, no box per
    // catalogue, and the files in the data folder serve.
    void whatTheKeeperWasToldIsNotSaidAgain_data()
    {
        QTest::addColumn<bool>("withheld");
        QTest::newRow("server withheld") << true;
        QTest::newRow("data folder read-only") << false;
    }
    void whatTheKeeperWasToldIsNotSaidAgain()
    {
        QFETCH(bool, withheld);
        const auto restore = qScopeGuard([] {
            AllowServer();
            SetDataFolderWritable(true);
        });
        srv.serve(QStringLiteral("VerCheck.key"), "240601 240415 000000\r\n");
        for (const QString& name : StartupCatalogues())
            srv.serve(name, EncodeCatalogue({QStringLiteral("Essai;1;2")}));
        PutVersionFile("240502 240415 000000\r\n");
        const QByteArray kept = EncodeCatalogue({QStringLiteral("Gardé;3;4")});
        TestEnv::WriteBytes(TestEnv::DataPath() + QStringLiteral("/Tanks.key"), kept);
        QVERIFY(SetKeyDataValue(QStringLiteral("UserID"), QStringLiteral("testeur")));
        if (withheld)
            WithholdServer(
                QStringLiteral("Le port 8417 de cet ordinateur est occupé par un autre programme."));
        else
            SetDataFolderWritable(false);

        BeginStartupTransfers();
        QVERIFY(ServerStartupSteps()); // the version file kept from before: no newer version
        QCOMPARE(G_LatestVersion, QStringLiteral("240502"));
        Dialogs::AnswerAll(1);
        MainWindow().hide();
        QVERIFY(MainWindow().Form_Load());
        // Each catalogue is taken (or let go) as its answer comes.
        for (const QString& name : StartupCatalogues())
            QTRY_VERIFY(!SentAhead(ServerFileUrl(name)));
        QCOMPARE(int(Boxes().size()), 1);
        QCOMPARE(int(Boxes()[0].kind), int(DialogKind::MessageBoxEx)); // the disclaimer alone
        QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + QStringLiteral("/Tanks.key")), kept);
        QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + QStringLiteral("/VerCheck.key")),
                 QByteArray("240502 240415 000000\r\n"));
        if (withheld) {
            // Nothing left for the port: it may be another program's, or another account's.
            for (const auto& request : srv.server->requests())
                QVERIFY2(false, qPrintable(request.path));
            QVERIFY(!UploadFile(TestEnv::DataPath() + QStringLiteral("/Tanks.key"),
                                QStringLiteral("LogBooks/x.par")));
            QVERIFY(G_UploadResult.contains(QStringLiteral("occupé par un autre programme")));
            QVERIFY(srv.server->requests().isEmpty());
        }
        MainWindow().hide();
    }

    void errorPageNeverAnnouncesAVersion()
    {
        PutVersionFile("240502 240415 000000\r\n");
        // A status 200 whose body is no version file.
        srv.server->answerBody("<html><body>Erreur interne</body></html>\r\n", QStringLiteral("VerCheck"));
        Dialogs::AnswerAll(1);
        QVERIFY(ServerStartupSteps());
        QCOMPARE(G_LatestVersion, QStringLiteral("240502"));
        QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + "/VerCheck.key"),
                 QByteArray("240502 240415 000000\r\n"));
    }
};

PELVARION_TEST_MAIN(TestVersion)
#include "test_version.moc"
