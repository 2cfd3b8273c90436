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
#include <memory>
#include <vector>

namespace {

struct RawAnswer {
    int status = 0;
    QByteArray head; // status line and header lines
    QByteArray body;
    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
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
    if (end >= 0) {
        answer.head = data.left(end);
        answer.body = data.mid(end + 4);
    }
    return answer;
}

// Sends `head`, then one byte every `everyMs` until the server closes the connection.
RawAnswer Trickle(quint16 port, const QByteArray& head, int everyMs)
{
    QTcpSocket socket;
    QByteArray data;
    QEventLoop loop;
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] { socket.write("x"); });
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        socket.write(head);
        drip.start(everyMs);
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { data += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    drip.stop();
    data += socket.readAll();
    RawAnswer answer;
    const QList<QByteArray> first = data.left(data.indexOf("\r\n")).split(' ');
    if (first.size() >= 2)
        answer.status = first[1].toInt();
    answer.body = data.mid(data.indexOf("\r\n\r\n") + 4);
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

    // --- bounds: what a client can make the server hold or wait for ----------------------------

    void keepsABoundedRecordOfRequests()
    {
        const int extra = 10;
        for (int i = 0; i < StandInServer::kRecordedRequests + extra; ++i)
            QCOMPARE(
                Raw(srv.server->port(), Get("/Dudidure/PLVN/VerCheck.key?n=" + QByteArray::number(i))).status,
                200);
        const auto& seen = srv.server->requests();
        QCOMPARE(seen.size(), StandInServer::kRecordedRequests);
        QCOMPARE(seen.first().query, "n=" + QByteArray::number(extra)); // the oldest went first
        // A large upload is stored whole but recorded cut.
        const QByteArray content(StandInServer::kRecordedBody + 5000, 'u');
        QCOMPARE(Raw(srv.server->port(), Post("?Folder=Usage", Multipart("uploadfile", "big.use", content)))
                     .status,
                 200);
        QCOMPARE(TestEnv::ReadBytes(srv.store() + "/Usage/big.use"), content);
        QCOMPARE(srv.server->requests().last().body.size(), StandInServer::kRecordedBody);
    }

    // A body announced beyond the limit is refused on its head alone: the client never sends it.
    void refusesAnAnnouncedLengthBeforeTheBody()
    {
        srv.server->setUploadLimit(4096);
        const QByteArray head =
            "POST /Dudidure/PLVN/httpUpload.php?Folder=Usage HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Content-Type: multipart/form-data; boundary=" +
            KBoundary + "\r\nContent-Length: 150000000\r\n\r\n";
        const RawAnswer answer = Raw(srv.server->port(), head);
        QCOMPARE(answer.status, 413);
        QVERIFY(answer.body.contains("150000000"));
        QVERIFY(srv.server->requests().isEmpty());
        QTRY_COMPARE(srv.server->openConnections(), 0);
    }

    // A body without an announced length stops being read a little past the limit.
    void stopsReadingPastTheLimit()
    {
        srv.server->setUploadLimit(4096);
        const QByteArray content(4 * 1024 * 1024, 'z');
        const QByteArray body = Multipart("uploadfile", "big.use", content);
        const QByteArray chunked =
            "POST /Dudidure/PLVN/httpUpload.php?Folder=Usage HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Content-Type: multipart/form-data; boundary=" +
            KBoundary + "\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(body.size(), 16) +
            "\r\n" + body + "\r\n0\r\n\r\n";
        const QStringList before = srv.storedFiles();
        const RawAnswer answer = Raw(srv.server->port(), chunked);
        // The refusal may be lost when the server drops the rest of what was sent; it never accepts.
        QVERIFY2(answer.status == 413 || answer.status == 0, answer.head.constData());
        QVERIFY(srv.server->requests().isEmpty());
        QCOMPARE(srv.storedFiles(), before);
        QTRY_COMPARE(srv.server->openConnections(), 0);
        QCOMPARE(Raw(srv.server->port(), Get("/GetIP.php")).status, 200);
    }

    void timesOutIdleAndSlowRequests_data()
    {
        QTest::addColumn<int>("idle");
        QTest::addColumn<int>("whole");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("drip"); // ms between bytes, 0: nothing more sent
        QTest::newRow("nothing sent") << 50 << 60000 << QByteArray() << 0;
        QTest::newRow("head never ended") << 50 << 60000 << QByteArray("GET /GetIP.php HTTP/1.1\r\n") << 0;
        QTest::newRow("body never finished")
            << 50 << 60000 << QByteArray(Post("?Folder=Usage", QByteArray(1000, 'b')).chopped(900)) << 0;
        // Bytes keep coming, too slowly for the request ever to be whole.
        QTest::newRow("slow body") << 60000 << 200
                                   << QByteArray(
                                          Post("?Folder=Usage", QByteArray(100000, 'b')).chopped(99990))
                                   << 10;
    }
    void timesOutIdleAndSlowRequests()
    {
        QFETCH(int, idle);
        QFETCH(int, whole);
        QFETCH(QByteArray, head);
        QFETCH(int, drip);
        srv.server->setIdleTimeout(idle);
        srv.server->setRequestTimeout(whole);
        const RawAnswer answer =
            drip ? Trickle(srv.server->port(), head, drip) : Raw(srv.server->port(), head);
        QCOMPARE(answer.status, 408);
        QVERIFY(srv.server->requests().isEmpty());
        QTRY_COMPARE(srv.server->openConnections(), 0);
        // The server still answers the next client.
        QCOMPARE(Raw(srv.server->port(), Get("/GetIP.php")).status, 200);
    }

    void boundsTheOpenConnections()
    {
        QCOMPARE(srv.server->connectionLimit(), 64);
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 64; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, srv.server->port());
        }
        QTRY_COMPARE(srv.server->openConnections(), 64);
        const RawAnswer refused = Raw(srv.server->port(), Get("/GetIP.php"));
        QCOMPARE(refused.status, 503);
        QVERIFY(!refused.body.isEmpty());
        QCOMPARE(srv.server->openConnections(), 64);
        idle.pop_back();
        QTRY_COMPARE(srv.server->openConnections(), 63);
        QCOMPARE(Raw(srv.server->port(), Get("/GetIP.php")).status, 200);
        idle.clear();
        QTRY_COMPARE(srv.server->openConnections(), 0);
    }

    void headAnswersWithoutABody()
    {
        const RawAnswer answer = Raw(srv.server->port(), "HEAD /Dudidure/PLVN/VerCheck.key HTTP/1.1\r\n"
                                                         "Host: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.header("Content-Length"), QByteArray("22"));
        QCOMPARE(answer.body, QByteArray());
    }

    // An encoded line end in the subject must not start a line of its own in the messages file.
    void keepsEachMessageSubjectOnItsLine()
    {
        QCOMPARE(
            Raw(srv.server->port(),
                Get("/VIZOvevaZer.php?Message=texte&Subject=Sujet%0D%0A99/01/01%2000:00:00%20Faux%0Afin"))
                .status,
            200);
        const QList<QByteArray> lines = TestEnv::ReadBytes(srv.store() + "/Messages.txt").split('\n');
        QCOMPARE(lines.size(), 4); // subject line, text, blank line, and nothing after the last CR LF
        QVERIFY(lines[0].endsWith(" Sujet  99/01/01 00:00:00 Faux fin\r"));
        QCOMPARE(lines[1], QByteArray("texte\r"));
    }

    // What users uploaded comes back as a file to save, never as a page a browser would show.
    void servesUploadsAsDownloads()
    {
        const QByteArray page = "<html><script>alert(1)</script></html>";
        QCOMPARE(Raw(srv.server->port(), Post("?Folder=Shelter", Multipart("uploadfile", "page.html", page)))
                     .status,
                 200);
        const RawAnswer upload = Raw(srv.server->port(), Get("/Dudidure/PLVN/Shelter/page.html"));
        QCOMPARE(upload.status, 200);
        QCOMPARE(upload.body, page);
        QVERIFY2(!upload.header("Content-Type").contains("html"), upload.head.constData());
        QVERIFY(upload.header("Content-Disposition").startsWith("attachment"));
        // The server's own pages stay pages.
        srv.serve(QStringLiteral("PLVN.php"), "<html></html>");
        const RawAnswer own = Raw(srv.server->port(), Get("/Dudidure/PLVN/PLVN.php"));
        QVERIFY(own.header("Content-Type").startsWith("text/html"));
        QVERIFY(own.header("Content-Disposition").isEmpty());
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
