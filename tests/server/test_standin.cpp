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
#include <algorithm>
#include <memory>
#include <sys/stat.h>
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

// One request on its own connection, from `from` (an address of the loopback range) when given.
RawAnswer Raw(quint16 port, const QByteArray& request, const QHostAddress& from = QHostAddress())
{
    QTcpSocket socket;
    if (!from.isNull())
        socket.bind(from);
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
RawAnswer ParseAnswer(const QByteArray& data)
{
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

// A connection the test holds open: it sends what it is told and keeps what comes back. A long
// body goes out piece by piece as the socket drains, so that the client holds little of it.
struct Held {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray received;
    bool closed = false;
    QByteArray head;
    qint64 bodyLeft = 0; // bytes of filler still to send after the head
    QTimer drip;         // `dripPiece` each tick, when started
    QByteArray dripPiece = "x";

    Held(quint16 port, const QHostAddress& from, const QByteArray& sendHead = {}, qint64 filler = 0)
        : head(sendHead), bodyLeft(filler)
    {
        socket->bind(from);
        QObject::connect(socket.get(), &QTcpSocket::readyRead, [this] { received += socket->readAll(); });
        QObject::connect(socket.get(), &QTcpSocket::disconnected, [this] { closed = true, drip.stop(); });
        QObject::connect(socket.get(), &QAbstractSocket::errorOccurred,
                         [this] { closed = true, drip.stop(); });
        QObject::connect(socket.get(), &QTcpSocket::connected, [this] {
            socket->write(head);
            feed();
        });
        QObject::connect(socket.get(), &QTcpSocket::bytesWritten, [this] { feed(); });
        QObject::connect(&drip, &QTimer::timeout, [this] { socket->write(dripPiece); });
        socket->connectToHost(QHostAddress::LocalHost, port);
    }
    void feed()
    {
        static const QByteArray piece(256 * 1024, 'u');
        if (bodyLeft <= 0 || socket->bytesToWrite() > piece.size())
            return;
        const qint64 n = qMin<qint64>(bodyLeft, piece.size());
        bodyLeft -= n;
        socket->write(piece.constData(), n);
    }
    int status() const { return ParseAnswer(received).status; }
};

int Closed(const std::vector<std::unique_ptr<Held>>& held)
{
    return int(std::count_if(held.begin(), held.end(), [](const auto& h) { return h->closed; }));
}

// The resident memory of this process, in bytes.
qint64 ResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// The bytes of the files this process holds open under `folder`, named or not yet.
qint64 OpenFileBytes(const QString& folder)
{
    qint64 total = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString link = fds.filePath(fd);
        struct stat st;
        if (QFile::symLinkTarget(link).startsWith(folder + u'/') && ::stat(QFile::encodeName(link), &st) == 0)
            total += st.st_size;
    }
    return total;
}

const QHostAddress KOther(QStringLiteral("127.0.0.2"));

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

    // A body without an announced length is never read.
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
        // Refused on its head alone, and the refusal reaches the client whole, not as a reset.
        QCOMPARE(answer.status, 411);
        QVERIFY(!answer.body.isEmpty());
        QVERIFY(srv.server->requests().isEmpty());
        QCOMPARE(srv.storedFiles(), before);
        QTRY_COMPARE(srv.server->openConnections(), 0);
        QCOMPARE(Raw(srv.server->port(), Get("/GetIP.php")).status, 200);
    }

    void timesOutIdleAndSlowRequests_data()
    {
        QTest::addColumn<int>("headMs");  // the head's deadline
        QTest::addColumn<qint64>("rate"); // bytes a second a body must keep up
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("drip"); // ms between bytes, 0: nothing more sent
        QTest::newRow("nothing sent") << 50 << qint64(1) << QByteArray() << 0;
        QTest::newRow("head never ended")
            << 50 << qint64(1) << QByteArray("GET /GetIP.php HTTP/1.1\r\n") << 0;
        // Header bytes keep coming, too slowly for the head ever to be whole in time.
        QTest::newRow("slow head") << 300 << qint64(1) << QByteArray("GET /GetIP.php HTTP/1.1\r\nX-A: ")
                                   << 10;
        QTest::newRow("upload never finished")
            << 60000 << qint64(1) << QByteArray(Post("?Folder=Usage", QByteArray(1000, 'b')).chopped(900))
            << 0;
        QTest::newRow("short body never finished")
            << 60000 << qint64(1)
            << QByteArray("GET /GetIP.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nabc")
            << 0;
        // Bytes keep coming, below the pace a body must keep.
        QTest::newRow("slow upload") << 60000 << qint64(2000)
                                     << QByteArray(
                                            Post("?Folder=Usage", QByteArray(100000, 'b')).chopped(99990))
                                     << 10;
    }
    void timesOutIdleAndSlowRequests()
    {
        QFETCH(int, headMs);
        QFETCH(qint64, rate);
        QFETCH(QByteArray, head);
        QFETCH(int, drip);
        srv.server->setHeadTimeout(headMs);
        srv.server->setMinimumRate(rate, 200);
        const RawAnswer answer =
            drip ? Trickle(srv.server->port(), head, drip) : Raw(srv.server->port(), head);
        QCOMPARE(answer.status, 408);
        QVERIFY(srv.server->requests().isEmpty());
        QTRY_COMPARE(srv.server->openConnections(), 0);
        QCOMPARE(OpenFileBytes(srv.store()), 0);
        // The server still answers the next client.
        QCOMPARE(Raw(srv.server->port(), Get("/GetIP.php")).status, 200);
    }

    // One address holds at most its share and as many wait for a place; the others are answered 503,
    // an answer they can read, and a client from another address is served all the while.
    void boundsTheConnectionsOfOneAddress()
    {
        srv.server->setAddressLimit(4);
        std::vector<std::unique_ptr<Held>> idle;
        for (int i = 0; i < 10; ++i)
            idle.push_back(std::make_unique<Held>(srv.server->port(), QHostAddress::LocalHost));
        QTRY_COMPARE(srv.server->openConnections(), 4);
        QTRY_COMPARE(srv.server->waitingConnections(), 4);
        QTRY_COMPARE(Closed(idle), 2);
        for (const auto& h : idle)
            if (h->closed) {
                QCOMPARE(h->status(), 503);
                QVERIFY(ParseAnswer(h->received).body.contains("adresse"));
            }
        QCOMPARE(Raw(srv.server->port(), Get("/GetIP.php"), KOther).body, QByteArray("127.0.0.2"));
        QCOMPARE(srv.server->openConnections(), 4);
        // A place given back is taken again.
        idle.clear();
        QTRY_COMPARE(srv.server->openConnections(), 0);
        QCOMPARE(srv.server->waitingConnections(), 0);
        QCOMPARE(Raw(srv.server->port(), Get("/GetIP.php")).status, 200);
    }

    // When every place is taken, the oldest connection still short of its head makes room; when
    // every connection is busy with a whole request, the newcomer is answered 503.
    void keepsRoomForNewClients()
    {
        srv.server->setConnectionLimit(3);
        std::vector<std::unique_ptr<Held>> idle;
        for (int i = 0; i < 3; ++i) {
            idle.push_back(std::make_unique<Held>(srv.server->port(), QHostAddress::LocalHost));
            QTRY_COMPARE(srv.server->openConnections(), i + 1);
        }
        QCOMPARE(Raw(srv.server->port(), Get("/GetIP.php"), KOther).status, 200);
        QTRY_VERIFY(idle.front()->closed);
        QCOMPARE(idle.front()->status(), 408);
        QCOMPARE(srv.server->openConnections(), 2);
        idle.clear();
        QTRY_COMPARE(srv.server->openConnections(), 0);

        srv.server->clearRequests();
        srv.server->delayAnswers(-1);
        std::vector<std::unique_ptr<Held>> busy;
        for (int i = 0; i < 3; ++i)
            busy.push_back(
                std::make_unique<Held>(srv.server->port(), QHostAddress::LocalHost, Get("/GetIP.php")));
        QTRY_COMPARE(srv.server->requests().size(), 3);
        const RawAnswer full = Raw(srv.server->port(), Get("/GetIP.php"), KOther);
        QCOMPARE(full.status, 503);
        QVERIFY(!full.body.isEmpty());
        busy.clear();
        QTRY_COMPARE(srv.server->openConnections(), 0);
    }

    // Slow senders and idle connections from one address, many more than it may hold: a client
    // from another address is served while they are all still there.
    void servesOthersWhileSlowAndIdleClientsWait()
    {
        srv.server->setHeadTimeout(60000);
        std::vector<std::unique_ptr<Held>> crowd;
        for (int i = 0; i < 24; ++i) {
            crowd.push_back(std::make_unique<Held>(srv.server->port(), QHostAddress::LocalHost,
                                                   "GET /GetIP.php HTTP/1.1\r\n"));
            crowd.back()->drip.start(1000);
        }
        for (int i = 0; i < 60; ++i)
            crowd.push_back(std::make_unique<Held>(srv.server->port(), QHostAddress::LocalHost));
        const int held = srv.server->addressLimit();
        QTRY_COMPARE(srv.server->openConnections(), held);
        QTRY_COMPARE(srv.server->waitingConnections(), held);
        QTRY_COMPARE(Closed(crowd), int(crowd.size()) - 2 * held);
        for (const auto& h : crowd)
            if (h->closed)
                QCOMPARE(h->status(), 503);
        const RawAnswer answer = Raw(srv.server->port(), Get("/Dudidure/PLVN/VerCheck.key"), KOther);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray("240502 240415 000000\r\n"));
        QCOMPARE(srv.server->openConnections(), held);
        crowd.clear();
        QTRY_COMPARE(srv.server->openConnections(), 0);
    }

    // Sixteen senders from the program's own address trickle their uploads, faster than the pace a
    // body must keep but far too slowly to end: the program's request waits for the first place given
    // back, within the request time-out, and is answered; the senders are cut at that time-out.
    void slowSendersKeepThePlaceNoLongerThanTheRequestTimeout()
    {
        const int timeout = 1500;
        srv.server->setRequestTimeout(timeout);
        const qint64 announced = srv.server->folderLimit(QStringLiteral("LogBooks"));
        const QByteArray head =
            "POST /Dudidure/PLVN/httpUpload.php?Folder=LogBooks HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Content-Type: multipart/form-data; boundary=" +
            KBoundary + "\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n--" + KBoundary +
            "\r\nContent-Disposition: form-data; name=\"uploadfile\"; filename=\"a-1.par\"\r\n\r\n";
        std::vector<std::unique_ptr<Held>> senders;
        for (int i = 0; i < srv.server->addressLimit(); ++i)
            senders.push_back(std::make_unique<Held>(srv.server->port(), QHostAddress::LocalHost, head));
        QTRY_COMPARE(srv.server->openConnections(), srv.server->addressLimit());
        for (const auto& h : senders) {
            h->dripPiece = QByteArray(256, 'u'); // 2.5 KiB a second, above the pace a body must keep
            h->drip.start(100);
        }
        Held program(srv.server->port(), QHostAddress::LocalHost, Get("/GetIP.php"));
        QTRY_COMPARE(srv.server->waitingConnections(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(program.closed, 10 * timeout);
        QCOMPARE(program.status(), 200);
        QCOMPARE(ParseAnswer(program.received).body, QByteArray("127.0.0.1"));
        QTRY_COMPARE_WITH_TIMEOUT(Closed(senders), int(senders.size()), 10 * timeout);
        for (const auto& h : senders) {
            QCOMPARE(h->status(), 408);
            QVERIFY(ParseAnswer(h->received).body.contains("trop longue"));
        }
        QTRY_COMPARE(srv.server->openConnections(), 0);
        QCOMPARE(OpenFileBytes(srv.store()), 0);
        QVERIFY(srv.storedFiles().filter(QStringLiteral("LogBooks/")).isEmpty());
    }

    // A connection waiting for a place goes in before those of its address that came after it.
    void waitingConnectionsGoInTheirOrder()
    {
        srv.server->setAddressLimit(2);
        srv.server->setHeadTimeout(60000);
        std::vector<std::unique_ptr<Held>> blockers;
        for (int i = 0; i < 2; ++i)
            blockers.push_back(std::make_unique<Held>(srv.server->port(), QHostAddress::LocalHost,
                                                      "GET /GetIP.php HTTP/1.1\r\n"));
        QTRY_COMPARE(srv.server->openConnections(), 2);
        Held first(srv.server->port(), QHostAddress::LocalHost, Get("/GetIP.php?n=1"));
        QTRY_COMPARE(srv.server->waitingConnections(), 1);
        Held second(srv.server->port(), QHostAddress::LocalHost, Get("/GetIP.php?n=2"));
        QTRY_COMPARE(srv.server->waitingConnections(), 2);
        // Beyond as many as the address may hold, a newcomer is told at once.
        Held third(srv.server->port(), QHostAddress::LocalHost, Get("/GetIP.php?n=3"));
        QTRY_VERIFY(third.closed);
        QCOMPARE(third.status(), 503);
        blockers.pop_back();
        QTRY_VERIFY(first.closed && second.closed);
        QCOMPARE(first.status(), 200);
        QCOMPARE(second.status(), 200);
        QCOMPARE(srv.server->requests().size(), 2);
        QCOMPARE(srv.server->requests()[0].query, QByteArray("n=1"));
        QCOMPARE(srv.server->requests()[1].query, QByteArray("n=2"));
    }

    // A connection that finds no place within the request time-out is told so, and goes.
    void waitingEndsAtTheRequestTimeout()
    {
        srv.server->setAddressLimit(1);
        srv.server->setHeadTimeout(60000);
        srv.server->setRequestTimeout(60000);
        Held blocker(srv.server->port(), QHostAddress::LocalHost, "GET /GetIP.php HTTP/1.1\r\n");
        QTRY_COMPARE(srv.server->openConnections(), 1);
        srv.server->setRequestTimeout(200);
        Held late(srv.server->port(), QHostAddress::LocalHost, Get("/GetIP.php"));
        QTRY_VERIFY(late.closed);
        QCOMPARE(late.status(), 503);
        QCOMPARE(srv.server->waitingConnections(), 0);
        QVERIFY(!blocker.closed);
    }

    // Each folder takes what it holds: an upload announced above its folder's cap is refused on its
    // head alone, and one at the cap goes in.
    void capsEachUploadFolder_data()
    {
        QTest::addColumn<QByteArray>("folder");
        for (const QString& f : StandInServer::UploadFolders())
            QTest::newRow(f.toLatin1()) << f.toLatin1();
    }
    void capsEachUploadFolder()
    {
        QFETCH(QByteArray, folder);
        const qint64 cap = srv.server->folderLimit(QString::fromLatin1(folder));
        QVERIFY(cap >= StandInServer::kMiB && cap < srv.server->uploadLimit());
        auto announce = [&](qint64 length) {
            return "POST /Dudidure/PLVN/httpUpload.php?Folder=" + folder +
                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" +
                   KBoundary + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
        };
        const QStringList before = srv.storedFiles();
        for (const qint64 length : {cap + 1, qint64(20 * StandInServer::kMiB)}) {
            // Only the head is sent: the answer comes without the body.
            const RawAnswer answer = Raw(srv.server->port(), announce(length));
            QCOMPARE(answer.status, 413);
            QVERIFY(answer.body.contains(QByteArray::number(cap)));
        }
        QCOMPARE(srv.storedFiles(), before);
        // Exactly at a cap made small for the test: taken.
        srv.server->setFolderLimit(QString::fromLatin1(folder), 4096);
        const qsizetype wrapping = Multipart("uploadfile", "a.txt", QByteArray()).size();
        const QByteArray whole = Multipart("uploadfile", "a.txt", QByteArray(4096 - wrapping, 'c'));
        QCOMPARE(whole.size(), 4096);
        QCOMPARE(Raw(srv.server->port(), Post("?Folder=" + folder, whole)).status, 200);
        QCOMPARE(Raw(srv.server->port(), Post("?Folder=" + folder, whole + "\r\n")).status, 413);
        QCOMPARE(Raw(srv.server->port(), Post("?Folder=Usage", whole + "\r\n")).status,
                 folder == "Usage" ? 413 : 200);
    }

    // What the server does unless told otherwise: a slow sender holds its place no longer than the
    // request time-out, so that a request waiting behind sixteen of them from its own address is
    // answered within 65 s, and within the program's own time-out for a transfer.
    void defaultLimitsLetTheProgramThrough()
    {
        const StandInServer fresh(srv.root(), srv.store());
        QCOMPARE(fresh.addressLimit(), 16);
        QCOMPARE(fresh.minimumRate(), qint64(2048));
        QVERIFY(fresh.requestTimeout() > 0);
        QVERIFY(fresh.requestTimeout() + fresh.headTimeout() <= 65000);
        QVERIFY(fresh.requestTimeout() < TransferTimeout());
        // A twenty megabyte upload is more than any folder holds.
        for (const QString& f : StandInServer::UploadFolders())
            QVERIFY(fresh.folderLimit(f) < 20 * StandInServer::kMiB);
    }

    // Uploads left one byte short hold a file each in the store, not their bodies in memory; when
    // they stall they are cut and their files go.
    void keepsUnfinishedUploadsOutOfMemory()
    {
        // 64 bodies of 4 MB: held in memory, as they once were (twice over), they alone would pass
        // the bound. Sent over loopback and written to the test's folder, they take a few seconds.
        const qint64 limit = 4 * 1024 * 1024;
        srv.server->setUploadLimit(limit);
        // No pace while the bodies come in, whatever the load of the machine; then one byte in two
        // seconds, which none of them keeps.
        srv.server->setMinimumRate(0, 2000);
        srv.server->setRequestTimeout(600000);
        const QByteArray opening =
            "--" + KBoundary +
            "\r\nContent-Disposition: form-data; name=\"uploadfile\"; filename=\"big.use\"\r\n\r\n";
        const qint64 announced = limit - 1;
        const QByteArray head =
            "POST /Dudidure/PLVN/httpUpload.php?Folder=Usage HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Content-Type: multipart/form-data; boundary=" +
            KBoundary + "\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n" + opening;
        const qint64 filler = announced - opening.size() - 1;
        const int uploads = 64;
        const qint64 before = ResidentBytes();
        std::vector<std::unique_ptr<Held>> senders;
        for (int i = 0; i < uploads; ++i)
            senders.push_back(std::make_unique<Held>(
                srv.server->port(), QHostAddress(QStringLiteral("127.0.1.%1").arg(1 + i / 16)), head,
                filler));
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(senders.begin(), senders.end(),
                        [](const auto& h) { return h->bodyLeft == 0 && h->socket->bytesToWrite() == 0; }),
            120000);
        // Only the bytes that may be the closing boundary and its line end are held back.
        const qint64 closing = KBoundary.size() + 6;
        const qint64 held = uploads * (announced - opening.size() - closing - 2);
        QTRY_COMPARE_WITH_TIMEOUT(OpenFileBytes(srv.store()), held, 60000);
        const qint64 resident = ResidentBytes();
        QVERIFY2(
            resident < 200 * 1024 * 1024,
            qPrintable(QStringLiteral("%1 MB resident, %2 MB before").arg(resident >> 20).arg(before >> 20)));
        QCOMPARE(srv.server->openConnections(), uploads);
        // Nothing more comes: each is answered 408 and its file goes.
        srv.server->setMinimumRate(1, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(srv.server->openConnections(), 0, 30000);
        for (const auto& h : senders)
            QTRY_COMPARE(h->status(), 408);
        QCOMPARE(OpenFileBytes(srv.store()), 0);
        QVERIFY(srv.server->requests().isEmpty());
        QVERIFY(!QFile::exists(srv.store() + "/Usage/big.use"));
    }

    // A whole upload goes in place with its content alone, whatever the pieces it came in.
    void takesAnUploadInPieces()
    {
        const QByteArray content =
            QByteArray("--") + KBoundary + "\r\n\r\nnot the end" + QByteArray(70000, 'c');
        const QByteArray request =
            Post("?Folder=Error", Multipart("uploadfile", "pieces.log", content) + "\r\n");
        QTcpSocket socket;
        QByteArray data;
        QEventLoop loop;
        qsizetype sent = 0;
        QTimer step;
        QObject::connect(&step, &QTimer::timeout, [&] {
            const qsizetype n = qMin<qsizetype>(request.size() - sent, 1 + sent % 9000);
            socket.write(request.mid(sent, n));
            sent += n;
            if (sent >= request.size())
                step.stop();
        });
        QObject::connect(&socket, &QTcpSocket::connected, [&] { step.start(1); });
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { data += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        socket.connectToHost(QHostAddress::LocalHost, srv.server->port());
        loop.exec();
        QCOMPARE(ParseAnswer(data).status, 200);
        QCOMPARE(TestEnv::ReadBytes(srv.store() + "/Error/pieces.log"), content);
        QCOMPARE(OpenFileBytes(srv.store()), 0);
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
