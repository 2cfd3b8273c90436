// The local server as the program and a browser meet it: what it serves, what it stores, and what
// it refuses (storing nothing). Requests are written by hand here so that odd paths and bodies reach
// the server exactly as written.

#include "server/StandInFixture.h"
#include "support/TestEnv.h"

#include "shell/core/Catalogue.h"
#include "shell/core/TextCodec.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

namespace {

struct RawAnswer {
    int status = 0;
    QByteArray body;
};

RawAnswer Raw(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    QByteArray data;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { data += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    // A guard against a server that never answers; the tests never rely on it.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    data += socket.readAll();
    RawAnswer answer;
    const QList<QByteArray> first = data.left(data.indexOf("\r\n")).split(' ');
    if (first.size() >= 2)
        answer.status = first[1].toInt();
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end >= 0)
        answer.body = data.mid(end + 4);
    return answer;
}

QByteArray Get(const QByteArray& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

const QByteArray KBoundary = "4dfa22e7-f8ce-7736-16f2-add1db11a961";

QByteArray Multipart(const QByteArray& field, const QByteArray& fileName, const QByteArray& content)
{
    return "--" + KBoundary + "\r\nContent-Disposition: form-data; name=\"" + field + "\"; filename=\"" +
           fileName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" +
           KBoundary + "--";
}

QByteArray Post(const QByteArray& folderQuery, const QByteArray& body)
{
    return "POST /Dudidure/PLVN/httpUpload.php" + folderQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           "Content-Type: multipart/form-data; boundary=" + KBoundary +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

class TestStandIn : public QObject {
    Q_OBJECT
    StandInFixture srv;

private slots:
    void init()
    {
        TestEnv::Fresh();
        QVERIFY(srv.start());
        srv.serve(QStringLiteral("VerCheck.key"), "240502 240415 000000\r\n");
        QDir().mkpath(srv.root() + "/Templates");
        srv.serve(QStringLiteral("Templates/Bac 120.txt"), "modele");
        QDir().mkpath(srv.store() + "/Usage");
        TestEnv::WriteBytes(srv.store() + "/Usage/a.use", "usage");
        TestEnv::WriteBytes(srv.dir->path() + "/secret.txt", "secret");
    }
    void cleanup() { srv.stop(); }

    void servesFiles_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("version file")
            << QByteArray("/Dudidure/PLVN/VerCheck.key") << 200 << QByteArray("240502 240415 000000\r\n");
        QTest::newRow("file in a sub-folder")
            << QByteArray("/Dudidure/PLVN/Templates/Bac%20120.txt") << 200 << QByteArray("modele");
        QTest::newRow("uploaded file")
            << QByteArray("/Dudidure/PLVN/Usage/a.use") << 200 << QByteArray("usage");
        QTest::newRow("missing file") << QByteArray("/Dudidure/PLVN/Absent.key") << 404 << QByteArray();
        QTest::newRow("parent folder") << QByteArray("/Dudidure/PLVN/../secret.txt") << 404 << QByteArray();
        QTest::newRow("encoded parent folder")
            << QByteArray("/Dudidure/PLVN/%2E%2E/secret.txt") << 404 << QByteArray();
        QTest::newRow("store through the root")
            << QByteArray("/Dudidure/PLVN/../store/Usage/a.use") << 404 << QByteArray();
        QTest::newRow("backslash") << QByteArray("/Dudidure/PLVN/..%5Csecret.txt") << 404 << QByteArray();
        QTest::newRow("unknown page") << QByteArray("/autre.php") << 404 << QByteArray();
    }
    void servesFiles()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const RawAnswer answer = Raw(srv.server->port(), Get(target));
        QCOMPARE(answer.status, status);
        if (status == 200)
            QCOMPARE(answer.body, body);
        else
            QVERIFY(!answer.body.contains("secret") && !answer.body.contains("usage"));
    }

    void acceptsAnUpload_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("content");
        for (const QString& f : StandInServer::UploadFolders())
            QTest::newRow(f.toLatin1()) << f.toLatin1() << QByteArray("a\r\nb\0c", 6);
        QTest::newRow("empty file") << QByteArray("Error") << QByteArray();
    }
    void acceptsAnUpload()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, content);
        const RawAnswer answer =
            Raw(srv.server->port(), Post("?Folder=" + folder, Multipart("uploadfile", "x 1.jpg", content)));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray("UpLoadOK"));
        QCOMPARE(TestEnv::ReadBytes(srv.store() + u'/' + QString::fromLatin1(folder) + "/x 1.jpg"), content);
        // What was uploaded is served back under its folder.
        QCOMPARE(Raw(srv.server->port(), Get("/Dudidure/PLVN/" + folder + "/x%201.jpg")).body, content);
    }

    void refusesAnUploadAndStoresNothing_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray good = Multipart("uploadfile", "a.use", "abc");
        QTest::newRow("unknown folder") << Post("?Folder=Bogus", good) << 403;
        QTest::newRow("folder in lower case") << Post("?Folder=usage", good) << 403;
        QTest::newRow("folder with a path") << Post("?Folder=Usage/../..", good) << 403;
        QTest::newRow("no folder") << Post("", good) << 403;
        QTest::newRow("path in the name")
            << Post("?Folder=Usage", Multipart("uploadfile", "../a.use", "abc")) << 400;
        QTest::newRow("sub-folder in the name")
            << Post("?Folder=Usage", Multipart("uploadfile", "x/a.use", "abc")) << 400;
        QTest::newRow("backslash path in the name")
            << Post("?Folder=Usage", Multipart("uploadfile", "..\\..\\a.use", "abc")) << 400;
        QTest::newRow("absolute name")
            << Post("?Folder=Usage", Multipart("uploadfile", "/etc/a.use", "abc")) << 400;
        QTest::newRow("hidden name") << Post("?Folder=Usage", Multipart("uploadfile", ".a.use", "abc"))
                                     << 400;
        QTest::newRow("empty name") << Post("?Folder=Usage", Multipart("uploadfile", "", "abc")) << 400;
        QTest::newRow("other field") << Post("?Folder=Usage", Multipart("fichier", "a.use", "abc")) << 400;
        QTest::newRow("no closing boundary") << Post("?Folder=Usage", good.chopped(2)) << 400;
        QTest::newRow("not multipart")
            << QByteArray("POST /Dudidure/PLVN/httpUpload.php?Folder=Usage HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Type: text/plain\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc")
            << 400;
        QTest::newRow("oversized") << Post("?Folder=Usage",
                                           Multipart("uploadfile", "a.use", QByteArray(5000, 'x')))
                                   << 413;
        QTest::newRow("upload by GET") << Get("/Dudidure/PLVN/httpUpload.php?Folder=Usage") << 405;
    }
    void refusesAnUploadAndStoresNothing()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        srv.server->setUploadLimit(4096);
        const QStringList before = srv.storedFiles();
        const RawAnswer answer = Raw(srv.server->port(), request);
        QCOMPARE(answer.status, status);
        QVERIFY(!answer.body.contains("UpLoadOK"));
        QVERIFY(!answer.body.isEmpty()); // a refusal says why
        QCOMPARE(srv.storedFiles(), before);
        QVERIFY(!QFile::exists(srv.dir->path() + "/a.use"));
        QVERIFY(!QFile::exists("/etc/a.use"));
    }

    void answersTheCallersAddress()
    {
        QCOMPARE(Raw(srv.server->port(), Get("/GetIP.php")).body, QByteArray("127.0.0.1"));
    }

    void keepsReportMessages()
    {
        const RawAnswer answer =
            Raw(srv.server->port(),
                Get("/VIZOvevaZer.php?Message=Caf%E9%20cass%E9%0Aligne%202&Subject=Sujet%2B1"));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray("Sent"));
        QVERIFY(TestEnv::ReadBytes(srv.store() + "/Messages.txt")
                    .endsWith(" Sujet+1\r\nCaf\xe9 cass\xe9\nligne 2\r\n\r\n"));
        QCOMPARE(Raw(srv.server->port(), Get("/VIZOvevaZer.php?Subject=x")).status, 400);
    }

    void servesThePagesTheProgramOpens()
    {
        StandInServer pages(QStringLiteral(PELVARION_SOURCE_DIR) + "/data/server", srv.store());
        QVERIFY(pages.start());
        const RawAnswer manual = Raw(pages.port(), Get("/Dudidure/PLVN/PLVN.php"));
        QCOMPARE(manual.status, 200);
        // One anchor per tool of the launcher, each with its paragraph.
        for (int tool = 1; tool <= 23; ++tool)
            QVERIFY2(manual.body.contains("id=\"" + QByteArray::number(tool) + "\""),
                     qPrintable(QString::number(tool)));
        QCOMPARE(manual.body.count("<p>"), 23);
        QCOMPARE(Raw(pages.port(), Get("/Dudidure/PLVN/REROVudirodo.php")).status, 200);
        const RawAnswer forum = Raw(pages.port(), Get("/forum/"));
        QCOMPARE(forum.status, 200);
        QVERIFY(forum.body.contains("Forum"));
    }

    void servedSampleCataloguesDecodeToTheirSources_data()
    {
        QTest::addColumn<QString>("source");
        const QDir dir(QStringLiteral(PELVARION_SOURCE_DIR) + "/data/catalogues");
        for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files))
            QTest::newRow(name.toLatin1()) << dir.filePath(name);
    }
    void servedSampleCataloguesDecodeToTheirSources()
    {
        QFETCH(QString, source);
        const QString key = QStringLiteral(PELVARION_BINARY_DIR) + "/server-root/" +
                            QFileInfo(source).completeBaseName() + ".key";
        QVERIFY2(QFile::exists(key), qPrintable(key));
        const QByteArray served = TestEnv::ReadBytes(key);
        QVERIFY(LooksLikeCatalogue(served));
        QStringList decoded;
        for (const QByteArray& line : CatalogueLines(served))
            decoded << Decrypt(line, KCatalogueShift);
        QString clear = QString::fromUtf8(TestEnv::ReadBytes(source));
        clear.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QStringList lines = clear.split(u'\n');
        if (lines.last().isEmpty())
            lines.removeLast();
        QCOMPARE(decoded, lines);
    }

    void sampleVersionFileIsWellFormed()
    {
        const QByteArray bytes =
            TestEnv::ReadBytes(QStringLiteral(PELVARION_SOURCE_DIR) + "/data/server/VerCheck.key");
        QVERIFY(AcceptableDownload(QStringLiteral("VerCheck.key"), bytes));
        const QStringList lines = ReadAnsiLines(bytes);
        QCOMPARE(lines.size(), 2);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{6} \\d{6} \\d{6}$")).match(lines[0]).hasMatch());
        QVERIFY(bytes.contains("\r\n") && !bytes.contains("\r\n\n"));
    }
};

PELVARION_TEST_MAIN(TestStandIn)
#include "test_standin.moc"
