#include "shell/launcher/LocalServer.h"

#include "shell/core/Settings.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/launcher/VersionCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Runs the events, user input aside, until `done` holds or the time is spent; true when it holds.
// The caller has connected what may change the answer to the loop's quit.
bool RunUntil(QEventLoop& loop, const std::function<bool()>& done, int timeoutMs)
{
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    while (!done() && timer.isActive())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done();
}

bool NamesOurServer(const QByteArray& head)
{
    for (const QByteArray& line : head.split('\n'))
        if (line.trimmed().toLower() == "server: pelvarion-server")
            return true;
    return false;
}

// The line the server prints once it listens ("pelvarion-server : http://127.0.0.1:<port> (…").
bool SaysItListens(const QByteArray& output)
{
    return output.contains("http://127.0.0.1:");
}

LocalServer& InstalledServer()
{
    static LocalServer server;
    return server;
}

} // namespace

LocalPort ProbeLocalPort(quint16 port, int timeoutMs)
{
    QTcpSocket socket;
    QEventLoop loop;
    QByteArray head;
    bool refused = false;
    bool closed = false;
    QObject::connect(&socket, &QAbstractSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(
        &socket, &QAbstractSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
            refused = refused || (error == QAbstractSocket::ConnectionRefusedError && head.isEmpty());
            closed = true;
            loop.quit();
        });
    QObject::connect(&socket, &QIODevice::readyRead, &loop, [&] {
        head += socket.readAll();
        loop.quit();
    });
    QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, [&] {
        closed = true;
        loop.quit();
    });
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    RunUntil(
        loop, [&] { return socket.state() == QAbstractSocket::ConnectedState || closed; }, timeoutMs);
    if (socket.state() != QAbstractSocket::ConnectedState)
        return refused ? LocalPort::Free : LocalPort::Other;
    socket.write("GET /GetIP.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    RunUntil(
        loop, [&] { return head.contains("\r\n\r\n") || closed; }, timeoutMs);
    socket.abort();
    return NamesOurServer(head.left(head.indexOf("\r\n\r\n"))) ? LocalPort::OurServer : LocalPort::Other;
}

LocalServer::LocalServer() = default;

LocalServer::~LocalServer()
{
    end();
}

LocalServer::Outcome LocalServer::start(const QString& program, const QString& root, quint16 port,
                                        int timeoutMs)
{
    end();
    switch (ProbeLocalPort(port)) {
    case LocalPort::OurServer: return Outcome::AlreadyThere;
    case LocalPort::Other: return Outcome::PortHeld;
    case LocalPort::Free: break;
    }
    auto process = std::make_unique<QProcess>();
    // Its warnings go where the program's go; its one line on the output says it listens.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setProgram(program);
    process->setArguments({QStringLiteral("--port"), QString::number(port), QStringLiteral("--root"), root});
    // A program that dies without ending it (killed, crashed) must not leave the server holding
    // the port: the kernel ends it with its parent.
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(0);
    });
    QEventLoop loop;
    QByteArray output;
    bool over = false;
    QObject* watch = process.get();
    QObject::connect(process.get(), &QProcess::readyReadStandardOutput, &loop, [&] {
        output += process->readAllStandardOutput();
        loop.quit();
    });
    QObject::connect(process.get(), &QProcess::finished, &loop, [&] {
        over = true;
        loop.quit();
    });
    QObject::connect(process.get(), &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        over = over || e == QProcess::FailedToStart;
        loop.quit();
    });
    process->start();
    RunUntil(
        loop, [&] { return SaysItListens(output) || over; }, timeoutMs);
    QObject::disconnect(watch, nullptr, &loop, nullptr);
    if (!SaysItListens(output) || process->state() != QProcess::Running) {
        // It ends with 1 when it cannot listen: someone took the port since it was found free.
        const bool held = process->state() == QProcess::NotRunning &&
                          process->exitStatus() == QProcess::NormalExit && process->exitCode() == 1;
        process_ = std::move(process);
        end();
        return held ? Outcome::PortHeld : Outcome::Failed;
    }
    // Whatever it may print later is read and dropped, so that it never waits on a full pipe.
    QProcess* raw = process.get();
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, [raw] { raw->readAllStandardOutput(); });
    process_ = std::move(process);
    return Outcome::Started;
}

bool LocalServer::running() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

qint64 LocalServer::processId() const
{
    return running() ? process_->processId() : 0;
}

void LocalServer::end()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(3000)) {
            process_->kill();
            process_->waitForFinished(3000);
        }
    }
    process_.reset();
}

QString InstalledServerProgram()
{
    if (!QCoreApplication::instance())
        return {};
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/pelvarion-server");
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable() || !QFileInfo(InstalledServerRoot()).isDir())
        return {};
    return program;
}

QString InstalledServerRoot()
{
    if (!QCoreApplication::instance())
        return {};
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                           QStringLiteral(PELVARION_SERVER_DIR_FROM_BIN));
}

void StartInstalledServer()
{
    if (ServerRoot() != DefaultServerRoot())
        return;
    const QString program = InstalledServerProgram();
    if (program.isEmpty())
        return;
    const auto port = quint16(QUrl(DefaultServerRoot()).port());
    if (InstalledServer().start(program, InstalledServerRoot(), port) == LocalServer::Outcome::PortHeld)
        MsgBoxLogged(QStringLiteral("Le port %1 de cet ordinateur est occupé par un autre programme : le "
                                    "serveur local de Pelvarion ne peut pas démarrer.\nFermez ce programme "
                                    "puis relancez Pelvarion. En attendant, les catalogues et la version ne "
                                    "peuvent pas être mis à jour.")
                         .arg(port),
                     vbExclamation, StartupCaption());
}

void EndInstalledServer()
{
    InstalledServer().end();
}
