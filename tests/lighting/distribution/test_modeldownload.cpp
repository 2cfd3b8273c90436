// The light-distribution models fetched from the local server when the window opens: a complete set
// replaces the old one and records its version; any failure leaves the old models and the version as
// they were; without a published version nothing is fetched on its own.

#include "lighting/distribution/Angles.h"
#include "lighting/distribution/RegisterDistributionTools.h"
#include "lighting/distribution/templateset.h"
#include "server/StandInFixture.h"
#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/Settings.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>

namespace {

const QString kNoTanks = "Base de donnée des bacs non trouvée, connexion Internet nécessaire.";

// Two makers of three models each, as the server publishes them; a file at the top of the folder and
// one a level deeper are not models and are not listed.
const QStringList kServed = {"Abyssalis/Helia 60.par", "Abyssalis/Helia 90.par", "Abyssalis/Helia 120.par",
                             "Nereo/Lumen 45.par",     "Nereo/Lumen 60.par",     "Nereo/Récif 90.par"};

QByteArray Model(const QString& name)
{
    return "Ident : " + name.toUtf8() + "\r\n\"KN\",\"2\",\"1\",0\r\n";
}

QStringList LocalFiles()
{
    QStringList out;
    const QString base = TestEnv::DataPath() + "/Templates";
    QDirIterator it(base, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(base).relativeFilePath(it.next());
    out.sort();
    return out;
}

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// What is left in the data folder besides the models themselves.
QStringList DataFolder()
{
    return QDir(TestEnv::DataPath())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QByteArray ListingLine(const QByteArray& name, const QByteArray& content)
{
    return QByteArray::number(content.size()) + '\t' +
           QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() + '\t' + name + "\r\n";
}

} // namespace

class TestModelDownload : public QObject {
    Q_OBJECT
    StandInFixture srv;
    Angles* w = nullptr;

private slots:
    void init();
    void cleanup();

    void serverListsOneLevelOfModels();
    void completeSetReplacesTheOldOne();
    void failureKeepsTheOldModels_data();
    void failureKeepsTheOldModels();
    void noAutomaticDownload_data();
    void noAutomaticDownload();
    void missingModelOffersTheDownload_data();
    void missingModelOffersTheDownload();
    void readOnlyDataFolderFetchesNothing();
    void layoutSavedAfterTheDownloadIsFoundAgain();

private:
    void Open();
    int ListingRequests() const;
};

void TestModelDownload::init()
{
    TestEnv::Fresh();
    RegisterDistributionTools();
    QVERIFY(srv.start());
    SetTransferTimeout(5000);
    for (const QString& name : kServed) {
        QDir().mkpath(srv.root() + "/Templates/" + name.section(u'/', 0, 0));
        srv.serve("Templates/" + name, Model(name));
    }
    QDir().mkpath(srv.root() + "/Templates/Nereo/Anciens");
    srv.serve("Templates/Nereo/Anciens/Lumen 30.par", Model("vieux"));
    srv.serve("Templates/Lisez-moi.txt", "pas un modèle");
    // The user's current models: one maker the server no longer lists.
    QDir().mkpath(TestEnv::DataPath() + "/Templates/Coralux");
    TestEnv::WriteBytes(TestEnv::DataPath() + "/Templates/Coralux/Prisma 150.par", Model("Prisma"));
    SetKeyDataValue("Templates", "261101");
    G_ModelsVersion = "261212";
}

void TestModelDownload::cleanup()
{
    delete w;
    w = nullptr;
    srv.stop();
}

void TestModelDownload::Open()
{
    Dialogs::Answer(1); // no tank catalogue in a fresh data folder
    w = new Angles;
    w->LoadForm();
    QCOMPARE(Dialogs::ShownList().front().text, kNoTanks);
}

int TestModelDownload::ListingRequests() const
{
    int n = 0;
    for (const auto& r : srv.server->requests())
        n += r.path.endsWith("/Templates.lst");
    return n;
}

void TestModelDownload::serverListsOneLevelOfModels()
{
    const QString listing = TestEnv::Root() + "/Templates.lst";
    QCOMPARE(DownloadFile(srv.server->url() + "/Dudidure/PLVN/Templates.lst", listing), 0);
    const Distribution::TemplateListing r = Distribution::ReadTemplateManifest(TestEnv::ReadBytes(listing));
    QVERIFY2(r.ok, qPrintable(r.why));
    QStringList names;
    for (const auto& e : r.entries) {
        names << e.name();
        QVERIFY(Distribution::MatchesTemplateEntry(e, Model(e.name())));
    }
    QCOMPARE(Sorted(names), Sorted(kServed));
}

void TestModelDownload::completeSetReplacesTheOldOne()
{
    // While the files come, the window names each one and the please-wait window and the busy
    // pointer stay up.
    Dialogs::Answer(1); // no tank catalogue
    w = new Angles;
    QStringList named;
    bool waiting = true;
    connect(w->Ident, &QLineEdit::textChanged, this, [&](const QString& text) {
        named << text;
        const QCursor* pointer = QGuiApplication::overrideCursor();
        waiting = waiting && WaitWindow() &&
                  WaitWindow()->Message() == "Téléchargement des modèles\r\nmerci de patienter ..." &&
                  pointer && pointer->shape() == Qt::WaitCursor;
    });
    w->LoadForm();
    QCOMPARE(named,
             QStringList({"Abyssalis/Helia 120.par", "Abyssalis/Helia 60.par", "Abyssalis/Helia 90.par",
                          "Nereo/Lumen 45.par", "Nereo/Lumen 60.par", "Nereo/Récif 90.par"}));
    QVERIFY(waiting);
    QCOMPARE(Dialogs::ShownList().size(), std::size_t(1)); // nothing but the tank message
    QCOMPARE(LocalFiles(), Sorted(kServed));
    for (const QString& name : kServed)
        QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + "/Templates/" + name), Model(name));
    QCOMPARE(GetKeyDataValue("Templates"), QStringLiteral("261212"));
    QCOMPARE(w->Ident->text(), kServed.back()); // the last file fetched
    QVERIFY(!DataFolder().contains("Templates.new"));
    QVERIFY(!DataFolder().contains("Templates.old"));
    QVERIFY(!WaitWindow());
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(w->isVisible());

    // The next opening finds the versions equal and fetches nothing.
    delete w;
    w = nullptr;
    srv.server->clearRequests();
    Open();
    QCOMPARE(ListingRequests(), 0);
}

void TestModelDownload::failureKeepsTheOldModels_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("match");
    QTest::addColumn<QByteArray>("listing"); // the body served in place of the real one
    QTest::addColumn<QString>("error");      // how the message's error line starts

    const QByteArray head =
        "PLVN-Templates 2\r\n" + ListingLine("Abyssalis/Helia 60.par", Model("Abyssalis/Helia 60.par"));
    QTest::newRow("server unreachable") << "down"
                                        << "" << QByteArray() << "Erreur 800C0005 (";
    QTest::newRow("listing missing") << "status"
                                     << "Templates.lst" << QByteArray() << "Erreur 800C0005 (";
    QTest::newRow("listing refused") << "error 500"
                                     << "Templates.lst" << QByteArray() << "Erreur 800C0008 (";
    QTest::newRow("error page as listing")
        << "body"
        << "Templates.lst" << QByteArray("<html>Maintenance</html>") << "Erreur 800C0007 (";
    QTest::newRow("listing cut off") << "truncate"
                                     << "Templates.lst" << QByteArray() << "Erreur 800C0008 (";
    QTest::newRow("one file missing") << "status"
                                      << "Lumen 60" << QByteArray() << "Erreur 800C0005 (";
    QTest::newRow("one file cut off") << "truncate"
                                      << "Lumen 60" << QByteArray() << "Erreur 800C0008 (";
    QTest::newRow("one file replaced by a page")
        << "body"
        << "Lumen 60" << QByteArray("<html>Maintenance</html>") << "Erreur 800C0007 (";
    QTest::newRow("one file too slow") << "delay"
                                       << "Lumen 60" << QByteArray() << "Erreur 800C000B (";
    const QByteArray evil = Model("pirate");
    QTest::newRow("traversal name") << "body"
                                    << "Templates.lst" << head + ListingLine("../../Evil/x.par", evil)
                                    << "Erreur 52 (";
    QTest::newRow("colon in a name") << "body"
                                     << "Templates.lst" << head + ListingLine("C:/Evil/x.par", evil)
                                     << "Erreur 52 (";
    QTest::newRow("leading separator")
        << "body"
        << "Templates.lst" << head + ListingLine("/Tidewise/x.par", evil) << "Erreur 52 (";
    QTest::newRow("control character")
        << "body"
        << "Templates.lst" << head + ListingLine("Nereo/x\x1b.par", evil) << "Erreur 52 (";
}

void TestModelDownload::failureKeepsTheOldModels()
{
    QFETCH(QString, fault);
    QFETCH(QString, match);
    QFETCH(QByteArray, listing);
    QFETCH(QString, error);
    if (fault == "down")
        srv.goDown();
    else if (fault == "status")
        srv.server->answerStatus(404, match);
    else if (fault == "error 500")
        srv.server->answerStatus(500, match);
    else if (fault == "body")
        srv.server->answerBody(listing, match);
    else if (fault == "truncate")
        srv.server->truncateAnswers(match);
    else if (fault == "delay") {
        SetTransferTimeout(1000);
        srv.server->delayAnswers(-1, match);
    }
    Dialogs::Answer(1);
    Open();
    QCOMPARE(Dialogs::ShownList().size(), std::size_t(2));
    const Dialogs::Shown& box = Dialogs::ShownList().back();
    QVERIFY2(box.text.startsWith("Impossible de télécharger les modèles.\n" + error), qPrintable(box.text));
    QVERIFY(box.text.endsWith("[B]Les modèles déjà présents sont conservés.[/B]"));
    QCOMPARE(box.style, 48);

    QCOMPARE(LocalFiles(), QStringList{"Coralux/Prisma 150.par"});
    QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + "/Templates/Coralux/Prisma 150.par"), Model("Prisma"));
    QCOMPARE(GetKeyDataValue("Templates"), QStringLiteral("261101"));
    // Nothing staged is left behind, nothing is written outside the models' folder.
    QVERIFY(!DataFolder().contains("Templates.new"));
    QVERIFY(!DataFolder().contains("Templates.old"));
    QVERIFY(!DataFolder().contains("Evil"));
    QVERIFY(!QFileInfo::exists(TestEnv::Root() + "/Evil"));
    QVERIFY(w->Ident->text().isEmpty());
    QVERIFY(!WaitWindow());
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(w->isVisible());
}

void TestModelDownload::noAutomaticDownload_data()
{
    QTest::addColumn<QString>("published");
    QTest::addColumn<QString>("local");
    QTest::newRow("same version") << "261212"
                                  << "261212";
    QTest::newRow("server version unknown") << ""
                                            << "261101";
    QTest::newRow("unknown, no local version") << ""
                                               << "";
    QTest::newRow("damaged server version") << "26121"
                                            << "261101";
}

void TestModelDownload::noAutomaticDownload()
{
    QFETCH(QString, published);
    QFETCH(QString, local);
    G_ModelsVersion = published;
    SetKeyDataValue("Templates", local);
    Open();
    QCOMPARE(Dialogs::ShownList().size(), std::size_t(1));
    QCOMPARE(ListingRequests(), 0);
    QCOMPARE(LocalFiles(), QStringList{"Coralux/Prisma 150.par"});
    QCOMPARE(GetKeyDataValue("Templates"), local);
}

void TestModelDownload::missingModelOffersTheDownload_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("yes fetches the models") << 6 << true;
    QTest::newRow("no keeps the window's design") << 7 << false;
}

void TestModelDownload::missingModelOffersTheDownload()
{
    QFETCH(int, answer);
    QFETCH(bool, loaded);
    SetKeyDataValue("Templates", "261212"); // no download on its own
    // A real model of six lit sources, so that the window draws it.
    QFile sample(PELVARION_SOURCE_DIR "/data/program/Templates/Nereo/Lumen 45.par");
    QVERIFY(sample.open(QIODevice::ReadOnly));
    srv.serve("Templates/Nereo/Lumen 60.par", sample.readAll());
    G_TemplateName = "Nereo/Lumen 60";
    G_FromDimBac = true;
    G_HandTankLength = "150";
    G_HandTankWidth = "90";
    G_HandWaterHeight = "60";
    G_HandTankHeight = "65";
    G_RampCounts = {QString(), "1", "1"};
    G_RampDistances = {QString(), "0", "0"};
    G_SourceHeight = "20";
    Dialogs::Answer(1);      // no tank catalogue
    Dialogs::Answer(answer); // "Voulez-vous télécharger les modèles ?"
    Dialogs::AnswerAll(1);   // what the drawing of the layout has to say
    w = new Angles;
    w->LoadForm();
    QVERIFY(Dialogs::Texts()[1].endsWith("Voulez-vous télécharger les modèles ?"));
    QCOMPARE(ListingRequests(), loaded ? 1 : 0);
    QCOMPARE(QFileInfo::exists(TestEnv::DataPath() + "/Templates/Nereo/Lumen 60.par"), loaded);
    const QString after = Dialogs::Texts().mid(2).join(u'|');
    QCOMPARE(after.contains("Nereo/Lumen 60 toujours indisponible."), !loaded);
    QVERIFY(!after.contains("Impossible"));
    if (loaded) {
        QCOMPARE(w->Ident->text(), QStringLiteral("Nereo Lumen 45")); // the model's own identity
        QCOMPARE(w->n[1], 6);
    }
    QCOMPARE(GetKeyDataValue("Templates"), QStringLiteral("261212"));
}

// A data folder found read-only at the start was told once: opening the window with a newer set
// published, or on a model that is not there, fetches nothing and says nothing of the models' folder.
void TestModelDownload::readOnlyDataFolderFetchesNothing()
{
    SetDataFolderWritable(false);
    G_TemplateName.clear(); // what an earlier test asked for
    Open();
    QCOMPARE(Dialogs::Texts(), QStringList{kNoTanks});
    delete w;
    w = nullptr;

    G_TemplateName = "Nereo/Lumen 60";
    Dialogs::Clear();
    Dialogs::Answer(1);    // no tank catalogue
    Dialogs::AnswerAll(1); // what the window has to say of the model it has not got
    w = new Angles;
    w->LoadForm();
    for (const QString& text : Dialogs::Texts()) {
        QVERIFY2(!text.contains("télécharger") && !text.contains("Impossible") && !text.contains("Templates"),
                 qPrintable(text));
    }
    QCOMPARE(ListingRequests(), 0);
    QCOMPARE(LocalFiles(), QStringList{"Coralux/Prisma 150.par"});
    QVERIFY(!DataFolder().contains("Templates.new"));
    QCOMPARE(GetKeyDataValue("Templates"), QStringLiteral("261101"));
}

// After a download the identity names the last model with its maker's folder ("Nereo/Récif 90.par"),
// and "Sauver" proposes it as the name. Through the real dialogs, accepted as they come up: the layout
// lands in "MyFiles" under a name a file can hold, never in the folder the program was started
// from, and "Ouvrir" shows it there.
void TestModelDownload::layoutSavedAfterTheDownloadIsFoundAgain()
{
    const QString startedIn = TestEnv::Root() + "/started-in";
    QDir().mkpath(startedIn);
    const QString before = QDir::currentPath();
    QDir::setCurrent(startedIn);
    const QString myFiles = TestEnv::DataPath() + "/MyFiles";
    QString fileName;
    Dialogs::FileDialogSeen saved, opened;
    // The file dialogs run for real; the window's own messages on its sources are answered OK.
    Dialogs::HandleAll([&](DialogCall& call) -> QVariant {
        if (call.kind == DialogKind::SaveFile)
            return Dialogs::AcceptFileDialog(call, &saved);
        if (call.kind == DialogKind::OpenFile)
            return Dialogs::AcceptFileDialog(call, &opened, fileName);
        return vbOK;
    });
    Open();
    const QString model = w->Ident->text(); // the last model fetched, "Nereo/…"
    QVERIFY2(model.startsWith("Nereo/"), qPrintable(model));
    fileName = QString(model).replace(u'/', u'-');
    Ui::Type(w->KI, "1.52");

    w->Save->trigger();
    QDir::setCurrent(before);
    QVERIFY(saved.shown);
    QCOMPARE(saved.folder, myFiles);
    QVERIFY2(saved.otherBoxes.isEmpty(), qPrintable(saved.otherBoxes.join(", ")));
    QCOMPARE(QDir(startedIn).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(myFiles).entryList(QDir::Files), QStringList{fileName});
    QVERIFY(!Dialogs::Texts().join(u'|').contains("existe déjà")); // a new file: no question

    Ui::Type(w->KI, "1.4");
    Ui::Type(w->Ident, "autre");
    w->Open->trigger();
    QCOMPARE(opened.folder, myFiles);
    QVERIFY2(opened.otherBoxes.isEmpty(), qPrintable(opened.otherBoxes.join(", ")));
    QCOMPARE(w->KI->text(), QStringLiteral("1.52"));
    QCOMPARE(w->Ident->text(), model);
}

PELVARION_TEST_MAIN(TestModelDownload)
#include "test_modeldownload.moc"
