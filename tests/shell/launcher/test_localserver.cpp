#include "StandInServer.h"
#include "shell/launcher/LocalServer.h"
#include "support/TestEnv.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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
    if (!done.wait(TestEnv::kAnswerBound))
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

    // Whose sockets take a connection to 127.0.0.1:8417 (0x20E1), as the kernel's tables print them.
    void loopbackListenerOwners_data()
    {
        const QByteArray title4 =
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
            "timeout inode\n";
        const QByteArray title6 =
            "  sl  local_address                         remote_address                        st "
            "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
        const auto v4 = [](const char* local, const char* state, const char* uid) {
            return QByteArray("   0: ") + local + " 00000000:0000 " + state +
                   " 00000000:00000000 00:00000000 00000000  " + uid +
                   "        0 5181 1 0000000000000000 100 0 0 10 0\n";
        };
        const auto v6 = [](const char* local, const char* uid) {
            return QByteArray("   0: ") + local +
                   " 00000000000000000000000000000000:0000 0A "
                   "00000000:00000000 00:00000000 00000000  " +
                   uid + "        0 7311 1 0000000000000000 100 0 0 10 0\n";
        };
        QTest::addColumn<QByteArray>("tcp");
        QTest::addColumn<QByteArray>("tcp6");
        QTest::addColumn<QList<uint>>("owners");
        QTest::newRow("nothing listens") << title4 << title6 << QList<uint>{};
        QTest::newRow("loopback") << title4 + v4("0100007F:20E1", "0A", "1000") << title6
                                  << QList<uint>{1000};
        QTest::newRow("every address")
            << title4 + v4("00000000:20E1", "0A", "1001") << title6 << QList<uint>{1001};
        QTest::newRow("another port")
            << title4 + v4("0100007F:20E2", "0A", "1000") << title6 << QList<uint>{};
        QTest::newRow("another address")
            << title4 + v4("0101A8C0:20E1", "0A", "1000") << title6 << QList<uint>{};
        QTest::newRow("a connection, not a listener")
            << title4 + v4("0100007F:20E1", "01", "1000") << title6 << QList<uint>{};
        QTest::newRow("IPv6, every address")
            << title4 << title6 + v6("00000000000000000000000000000000:20E1", "0") << QList<uint>{0};
        QTest::newRow("IPv6, the IPv4 loopback")
            << title4 << title6 + v6("0000000000000000FFFF00000100007F:20E1", "1002") << QList<uint>{1002};
        QTest::newRow("IPv6 loopback only")
            << title4 << title6 + v6("00000000000000000000000001000000:20E1", "1002") << QList<uint>{};
        QTest::newRow("two accounts")
            << title4 + v4("0100007F:20E1", "0A", "1000") + v4("00000000:20E1", "0A", "1003") << title6
            << QList<uint>{1000, 1003};
        QTest::newRow("damaged lines")
            << QByteArray("0: 0100007F:20E1 0A\ngarbage\n\n") << QByteArray() << QList<uint>{};
    }
    void loopbackListenerOwners()
    {
        QFETCH(QByteArray, tcp);
        QFETCH(QByteArray, tcp6);
        QFETCH(QList<uint>, owners);
        QCOMPARE(LoopbackListenerOwners(tcp, tcp6, 8417), owners);
    }

    // A stand-in run by another account is another program: a keeper's records never go into
    // another account's server, whatever it calls itself.
    void anotherAccountsStandInIsAnotherProgram()
    {
        if (::geteuid() != 0)
            QSKIP("another account's server needs the test to run as root");
        QTemporaryDir dir;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
        const quint16 port = FreePort();
        QProcess theirs;
        theirs.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups"), BuiltServer(), QStringLiteral("--port"),
                      QString::number(port), QStringLiteral("--root"), dir.path(), QStringLiteral("--store"),
                      dir.path() + QStringLiteral("/store")});
        QVERIFY(theirs.waitForStarted());
        const auto owners = [port] {
            return LoopbackListenerOwners(TestEnv::ReadBytes(QStringLiteral("/proc/net/tcp")),
                                          TestEnv::ReadBytes(QStringLiteral("/proc/net/tcp6")), port);
        };
        QTRY_VERIFY_WITH_TIMEOUT(!owners().isEmpty() || theirs.state() == QProcess::NotRunning,
                                 TestEnv::kAnswerBound);
        if (theirs.state() == QProcess::NotRunning)
            QSKIP(qPrintable(QStringLiteral("the built server cannot run as another account: ") +
                             QString::fromLocal8Bit(theirs.readAllStandardError())));
        QCOMPARE(owners(), QList<uint>{65534});
        QCOMPARE(ProbeLocalPort(port), LocalPort::Other);
        LocalServer server;
        QCOMPARE(server.start(BuiltServer(), dir.path(), port), LocalServer::Outcome::PortHeld);
        QVERIFY(!server.running());
        theirs.terminate();
        QVERIFY(theirs.waitForFinished(TestEnv::kAnswerBound));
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
    // What failed is told in the keeper's words, naming the program and, when it said why, its reason.
    void aServerThatDoesNotListenFails_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("root"); // "absent": a served folder that does not exist
        QTest::addColumn<QString>("failure");
        QTest::newRow("no such program")
            << QStringLiteral("/nonexistent/pelvarion-server") << QString()
            << QStringLiteral("le programme /nonexistent/pelvarion-server ne peut pas être lancé (");
        QTest::newRow("not a program")
            << QStringLiteral(PELVARION_FIXTURES) << QString()
            << QStringLiteral("le programme " PELVARION_FIXTURES " ne peut pas être lancé (");
        QTest::newRow("served folder missing")
            << BuiltServer() << QStringLiteral("absent")
            << QStringLiteral("le programme ") + BuiltServer() +
                   QStringLiteral(
                       " s'est arrêté avant d'écouter sur le port %1 : « pelvarion-server : dossier "
                       "introuvable");
        QTest::newRow("never says it listens")
            << QStringLiteral("/bin/sleep") << QString()
            << QStringLiteral(
                   "le programme /bin/sleep n'a pas commencé à écouter sur le port %1 dans les 2 secondes");
    }
    void aServerThatDoesNotListenFails()
    {
        QFETCH(QString, program);
        QFETCH(QString, root);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const quint16 port = FreePort();
        LocalServer server;
        // /bin/sleep takes "--port" for a duration it cannot read and ends at once: a shell script
        // stands in for a server that starts and never listens.
        QString run = program;
        if (program == u"/bin/sleep") {
            run = dir.path() + QStringLiteral("/sleep");
            TestEnv::WriteBytes(run, "#!/bin/sh\nexec /bin/sleep 30\n");
            QFile::setPermissions(run, QFile::permissions(run) | QFileDevice::ExeOwner);
            failure.replace(QStringLiteral("/bin/sleep"), run);
        }
        QCOMPARE(server.start(run, root == u"absent" ? dir.path() + QStringLiteral("/absent") : dir.path(),
                              port, 2000),
                 LocalServer::Outcome::Failed);
        QVERIFY2(server.failure().startsWith(failure.contains(u'%') ? failure.arg(port) : failure),
                 qPrintable(server.failure()));
        QVERIFY(!server.running());
        QCOMPARE(ProbeLocalPort(port), LocalPort::Free);
    }

    // A build tree has no server beside the program: nothing is ever started from there, which keeps
    // scripts/run and the tests on the servers they start themselves.
    void aBuildTreeHasNoInstalledServer() { QCOMPARE(InstalledServerProgram(), QString()); }
};

PELVARION_TEST_MAIN(TestLocalServer)
#include "test_localserver.moc"
