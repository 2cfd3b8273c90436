#include "StandInServer.h"
#include "shell/launcher/LocalServer.h"
#include "support/TestEnv.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

// The built stand-in, the program an installation puts beside pelvarion.
namespace {

QString BuiltServer()
{
    return QStringLiteral(PELVARION_BINARY_DIR "/server/pelvarion-server");
}

// A loopback port nobody listens on: the system's free one, let go at once.
quint16 FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Another program on the port: a web server that is not ours, one that takes the connection and never
// says a word, or one that closes it at once.
class OtherProgram : public QObject {
public:
    enum class Manner { AnswersOtherwise, Silent, Hangs };

    explicit OtherProgram(Manner manner) : manner_(manner)
    {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                if (manner_ == Manner::Hangs) {
                    socket->close();
                    continue;
                }
                if (manner_ == Manner::AnswersOtherwise)
                    QObject::connect(socket, &QIODevice::readyRead, socket, [socket] {
                        socket->readAll();
                        socket->write("HTTP/1.1 404 Not Found\r\nServer: nginx\r\nContent-Length: 0\r\n"
                                      "Connection: close\r\n\r\n");
                        socket->disconnectFromHost();
                    });
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return server_.serverPort(); }

private:
    Manner manner_;
    QTcpServer server_;
};

// What the server on the port hands out for one of its files: status and body.
std::pair<int, QByteArray> Fetch(quint16 port, const QString& name)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/Dudidure/PLVN/%2").arg(port).arg(name)))));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    if (!done.wait(10000))
        return {0, {}};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

} // namespace

class TestLocalServer : public QObject {
    Q_OBJECT

private slots:
    void init() { TestEnv::Fresh(); }

    // Who holds a port, told apart before anything is started there.
    void probeTellsWhoHoldsThePort_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<int>("expected");
        QTest::newRow("nobody") << "nobody" << int(LocalPort::Free);
        QTest::newRow("our stand-in") << "stand-in" << int(LocalPort::OurServer);
        QTest::newRow("another web server") << "answers otherwise" << int(LocalPort::Other);
        QTest::newRow("a program that never answers") << "silent" << int(LocalPort::Other);
        QTest::newRow("a program that hangs up") << "hangs" << int(LocalPort::Other);
    }
    void probeTellsWhoHoldsThePort()
    {
        QFETCH(QString, holder);
        QFETCH(int, expected);
        QTemporaryDir dir;
        std::unique_ptr<StandInServer> standIn;
        std::unique_ptr<OtherProgram> other;
        quint16 port = 0;
        if (holder == u"nobody") {
            port = FreePort();
        } else if (holder == u"stand-in") {
            standIn = std::make_unique<StandInServer>(dir.path(), dir.path());
            QVERIFY(standIn->start());
            port = standIn->port();
        } else {
            const auto manner = holder == u"silent"  ? OtherProgram::Manner::Silent
                                : holder == u"hangs" ? OtherProgram::Manner::Hangs
                                                     : OtherProgram::Manner::AnswersOtherwise;
            other = std::make_unique<OtherProgram>(manner);
            port = other->port();
        }
        QVERIFY(port != 0);
        QCOMPARE(int(ProbeLocalPort(port, 1000)), expected);
    }

    // Nothing on the port: the server is started there on the files given, answers, and is gone with
    // the object that started it, the port free again.
    void startsTheServerWhereNothingAnswersAndEndsIt()
    {
        QTemporaryDir root;
        TestEnv::WriteBytes(root.path() + QStringLiteral("/Tanks.key"), "bacs\r\n");
        const quint16 port = FreePort();
        QVERIFY(port != 0);
        qint64 pid = 0;
        {
            LocalServer server;
            QCOMPARE(server.start(BuiltServer(), root.path(), port), LocalServer::Outcome::Started);
            QVERIFY(server.running());
            pid = server.processId();
            QVERIFY(pid > 0);
            QCOMPARE(ProbeLocalPort(port), LocalPort::OurServer);
            const auto [status, body] = Fetch(port, QStringLiteral("Tanks.key"));
            QCOMPARE(status, 200);
            QCOMPARE(body, QByteArray("bacs\r\n"));
        }
        QCOMPARE(ProbeLocalPort(port), LocalPort::Free);
        QVERIFY(
            !QFileInfo::exists(QStringLiteral("/proc/%1/cmdline").arg(pid)) ||
            !TestEnv::ReadBytes(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains("pelvarion-server"));
    }

    // Where something already holds the port nothing is started: our stand-in is used as it is,
    // another program is told.
    void startsNothingWhereThePortIsHeld_data()
    {
        QTest::addColumn<bool>("ours");
        QTest::addColumn<int>("expected");
        QTest::newRow("our stand-in") << true << int(LocalServer::Outcome::AlreadyThere);
        QTest::newRow("another program") << false << int(LocalServer::Outcome::PortHeld);
    }
    void startsNothingWhereThePortIsHeld()
    {
        QFETCH(bool, ours);
        QFETCH(int, expected);
        QTemporaryDir dir;
        StandInServer standIn(dir.path(), dir.path());
        OtherProgram other(OtherProgram::Manner::AnswersOtherwise);
        QVERIFY(standIn.start());
        const quint16 port = ours ? standIn.port() : other.port();
        LocalServer server;
        QCOMPARE(int(server.start(BuiltServer(), dir.path(), port)), expected);
        QVERIFY(!server.running());
        QCOMPARE(server.processId(), 0);
    }

    // A server that cannot be run, or that stops before it listens, is a failure; nothing is left.
    void aServerThatDoesNotListenFails_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("missingRoot");
        QTest::newRow("no such program") << QStringLiteral("/nonexistent/pelvarion-server") << false;
        QTest::newRow("not a program") << QStringLiteral(PELVARION_FIXTURES) << false;
        QTest::newRow("served folder missing") << BuiltServer() << true;
    }
    void aServerThatDoesNotListenFails()
    {
        QFETCH(QString, program);
        QFETCH(bool, missingRoot);
        QTemporaryDir dir;
        const QString root = missingRoot ? dir.path() + QStringLiteral("/absent") : dir.path();
        const quint16 port = FreePort();
        LocalServer server;
        QCOMPARE(server.start(program, root, port), LocalServer::Outcome::Failed);
        QVERIFY(!server.running());
        QCOMPARE(ProbeLocalPort(port), LocalPort::Free);
    }

    // A build tree has no server beside the program: nothing is ever started from there, which keeps
    // scripts/run and the tests on the servers they start themselves.
    void aBuildTreeHasNoInstalledServer() { QCOMPARE(InstalledServerProgram(), QString()); }
};

QTEST_MAIN(TestLocalServer)
#include "test_localserver.moc"
