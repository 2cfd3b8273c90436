/*
 * Probes a loopback port, starts a child server there when nothing listens, and ends that child
 * again. StartInstalledServer leads: it finds the program and its files, then LocalServer::start
 * asks ProbeLocalPort, and only a refused connection leads to a new process. Both wait in
 * RunUntil, a nested event loop woken by signal handlers that set local flags, so timers and other
 * non-input events of the program run meanwhile. One process-wide LocalServer keeps the child
 * between StartInstalledServer and EndInstalledServer.
 */
#include "shell/launcher/LocalServer.h"

#include "shell/core/Settings.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/PathText.h"
#include "shell/launcher/VersionCheck.h"
#include "shell/net/Transfers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtEndian>
#include <csignal>
#include <cstdio>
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
    // The condition is tested before each wait because a quit() that comes before exec() is lost.
    // A wake-up that changes nothing just goes round again, until the single-shot timer is no
    // longer active.
    while (!done() && timer.isActive())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done();
}

bool NamesOurServer(const QByteArray& head)
{
    // Trimming drops the "\r" of each header line. The whole line must match, whatever its case:
    // "Server: Pelvarion-Server" passes, the same with a version behind it does not.
    for (const QByteArray& line : head.split('\n'))
        if (line.trimmed().toLower() == "server: pelvarion-server")
            return true;
    return false;
}

// Whether a socket listening on this address (hexadecimal, as the kernel's tables print it: each
// 32-bit word in the machine's byte order) takes a connection to 127.0.0.1.
bool TakesLoopback(const QByteArray& hex)
{
    // Eight digits are an IPv4 address, thirty-two an IPv6 one.
    if (hex.size() != 8 && hex.size() != 32)
        return false;
    quint32 words[4] = {};
    for (int w = 0; w < int(hex.size() / 8); ++w) {
        bool ok = false;
        words[w] = qFromBigEndian(quint32(hex.mid(w * 8, 8).toUInt(&ok, 16)));
        if (!ok)
            return false;
    }
    if (hex.size() == 8)
        return words[0] == 0x7F000001u || words[0] == 0;
    // "::" (dual-stack, every address) or "::ffff:127.0.0.1".
    return words[0] == 0 && words[1] == 0 &&
           ((words[2] == 0 && words[3] == 0) || (words[2] == 0xFFFFu && words[3] == 0x7F000001u));
}

QByteArray ReadProcFile(const QString& path)
{
    // A table that cannot be read gives no bytes, hence no owners, and LoopbackListenerIsOurs then
    // answers false.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The last line a program printed on its error output, for the keeper.
QString LastLine(const QByteArray& output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromLocal8Bit(lines.last().trimmed());
}

// The line the server prints once it listens ("pelvarion-server : http://127.0.0.1:<port> (…").
bool SaysItListens(const QByteArray& output)
{
    // start() passes all the output gathered so far, so a line that arrives in two pieces is still
    // recognised.
    return output.contains("http://127.0.0.1:");
}

LocalServer& InstalledServer()
{
    static LocalServer server;
    return server;
}

} // namespace

// Free is answered only on a refused connection. A time-out, another error or an incomplete answer
// gives Other, so start() launches nothing on a doubtful port.
LocalPort ProbeLocalPort(quint16 port, int timeoutMs)
{
    // Declared before the loop and so destroyed after it: the handlers below are tied to the loop
    // and refer to locals, and must be gone before the socket's destructor can emit anything.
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
    // Without the blank line that ends the headers, indexOf gives -1 and left(-1) is empty, so a
    // cut-off answer is Other. Cutting there also keeps text in the body from passing for a
    // header.
    return NamesOurServer(head.left(head.indexOf("\r\n\r\n"))) && LoopbackListenerIsOurs(port)
               ? LocalPort::OurServer
               : LocalPort::Other;
}

QList<uint> LoopbackListenerOwners(const QByteArray& tcp, const QByteArray& tcp6, quint16 port)
{
    QList<uint> owners;
    for (const QByteArray* table : {&tcp, &tcp6}) {
        const QList<QByteArray> lines = table->split('\n');
        // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid …", under a title line.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // The columns are padded with varying blanks; simplified() reduces them to one, so
            // that the state is field 3 and the uid field 7. The empty last line has too few
            // fields and is skipped.
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() < 8 || fields[3] != "0A") // listening
                continue;
            const QList<QByteArray> local = fields[1].split(':');
            bool portOk = false;
            bool uidOk = false;
            const uint uid = fields[7].toUInt(&uidOk);
            if (local.size() != 2 || local[1].toUInt(&portOk, 16) != port || !portOk || !uidOk ||
                !TakesLoopback(local[0]))
                continue;
            owners << uid;
        }
    }
    return owners;
}

bool LoopbackListenerIsOurs(quint16 port)
{
    const QList<uint> owners = LoopbackListenerOwners(ReadProcFile(QStringLiteral("/proc/net/tcp")),
                                                      ReadProcFile(QStringLiteral("/proc/net/tcp6")), port);
    // Needed before the loop, which would otherwise let an empty list through as ours.
    if (owners.isEmpty())
        return false;
    // One listener of another account is enough to refuse, as the list does not tell which socket
    // would take the connection.
    for (const uint owner : owners)
        if (owner != uint(::getuid()))
            return false;
    return true;
}

// Constructor and destructor are defined here because the header only declares QProcess, and
// unique_ptr needs the complete type to delete it.
LocalServer::LocalServer() = default;

LocalServer::~LocalServer()
{
    end();
}

LocalServer::Outcome LocalServer::start(const QString& program, const QString& root, quint16 port,
                                        int timeoutMs)
{
    // A child left from an earlier start must free the port first, or the probe would find it and
    // answer AlreadyThere.
    end();
    failure_.clear();
    // The probe keeps its own default time-out; timeoutMs covers only the wait for the new process
    // to listen.
    switch (ProbeLocalPort(port)) {
    case LocalPort::OurServer: return Outcome::AlreadyThere;
    case LocalPort::Other: return Outcome::PortHeld;
    case LocalPort::Free: break;
    }
    auto process = std::make_unique<QProcess>();
    // Its one line on the output says it listens; its warnings go where the program's go, and the
    // last one names what failed when it ends before listening.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setProgram(program);
    process->setArguments({QStringLiteral("--port"), QString::number(port), QStringLiteral("--root"), root});
    // A program that dies without ending it (killed, crashed) must not leave the server holding
    // the port: the kernel ends it with its parent.
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec, where only async-signal-safe calls are allowed.
    // Linux sends the signal when the thread that forked ends, so start() belongs on a thread that
    // lives as long as the server should.
    process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal will come; the changed parent
        // process shows it, and the child leaves at once.
        if (::getppid() != parent)
            ::_exit(0);
    });
    QProcess* raw = process.get();
    QObject::connect(raw, &QProcess::readyReadStandardError, raw, [raw] {
        const QByteArray said = raw->readAllStandardError();
        std::fwrite(said.constData(), 1, size_t(said.size()), stderr);
        // Keeps at most the last 4096 bytes plus the newest piece, so a talkative server does not
        // fill the memory. It is stored on the process because this handler outlives start().
        raw->setProperty("said", raw->property("said").toByteArray().right(4096) + said);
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
        // After FailedToStart no finished signal follows, so the wait must end here. A crash also
        // reports an error, but finished comes after it.
        over = over || e == QProcess::FailedToStart;
        loop.quit();
    });
    process->start();
    RunUntil(
        loop, [&] { return SaysItListens(output) || over; }, timeoutMs);
    // The handlers on the loop refer to locals, among them `process`, which is emptied by the move
    // below; they must be cut off before that.
    QObject::disconnect(watch, nullptr, &loop, nullptr);
    // Both are checked, since the server may print its line and end straight after.
    if (!SaysItListens(output) || process->state() != QProcess::Running) {
        // It ends with 1 when it cannot listen: someone took the port since it was found free.
        const bool ended = process->state() == QProcess::NotRunning;
        const bool held = ended && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 1;
        const QString name = QStringLiteral("le programme ") + program;
        // Tested before `ended`, because a process that could not be launched is not running
        // either.
        if (process->error() == QProcess::FailedToStart) {
            failure_ = name + QStringLiteral(" ne peut pas être lancé (") + process->errorString() + u')';
        } else if (ended) {
            // Joins what the handler has stored with what is still unread, so the last line is not
            // missed.
            const QString said = LastLine(raw->property("said").toByteArray() + raw->readAllStandardError());
            failure_ = name + QStringLiteral(" s'est arrêté avant d'écouter sur le port ") +
                       QString::number(port) +
                       (said.isEmpty() ? QString() : QStringLiteral(" : « ") + said + QStringLiteral(" »"));
        } else {
            // The time-out is rounded up to whole seconds: 10000 ms gives 10, 1500 ms gives 2.
            failure_ = name + QStringLiteral(" n'a pas commencé à écouter sur le port ") +
                       QString::number(port) + QStringLiteral(" dans les ") +
                       QString::number((timeoutMs + 999) / 1000) + QStringLiteral(" secondes");
        }
        // Handing the process over lets end() stop a child that still runs without listening;
        // failure_ is left for the caller.
        process_ = std::move(process);
        end();
        return held ? Outcome::PortHeld : Outcome::Failed;
    }
    // Whatever it may print later is read and dropped, so that it never waits on a full pipe.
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
        // Blocks the caller for up to 3 seconds after the polite request and up to 3 more after
        // the kill.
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
    // The served files must be there too: a program without its folder counts as not installed.
    if (!info.isFile() || !info.isExecutable() || !QFileInfo(InstalledServerRoot()).isDir())
        return {};
    return program;
}

QString InstalledServerRoot()
{
    if (!QCoreApplication::instance())
        return {};
    return PathText::Clean(QCoreApplication::applicationDirPath() + u'/' +
                           QStringLiteral(PELVARION_SERVER_DIR_FROM_BIN));
}

void StartInstalledServer()
{
    // Comes before the early returns, so it also applies when nothing is started here.
    AllowServer();
    if (ServerRoot() != DefaultServerRoot())
        return;
    const QString program = InstalledServerProgram();
    if (program.isEmpty())
        return;
    // port() is -1 when the address names none, which the cast would turn into 65535: the default
    // address must carry its port.
    const auto port = quint16(QUrl(DefaultServerRoot()).port());
    switch (InstalledServer().start(program, InstalledServerRoot(), port)) {
    case LocalServer::Outcome::Started:
    case LocalServer::Outcome::AlreadyThere: return;
    case LocalServer::Outcome::PortHeld:
        MsgBoxLogged(QStringLiteral("Le port %1 de cet ordinateur est occupé par un autre programme : le "
                                    "serveur local de Pelvarion ne peut pas démarrer.\nFermez ce programme "
                                    "puis relancez Pelvarion. En attendant, les catalogues et la version ne "
                                    "peuvent pas être mis à jour.")
                         .arg(port),
                     vbExclamation, StartupCaption());
        WithholdServer(QStringLiteral("Le port %1 de cet ordinateur est occupé par un autre programme : "
                                      "le serveur local de Pelvarion n'a pas démarré.")
                           .arg(port));
        return;
    case LocalServer::Outcome::Failed:
        // failure() has no final full stop; the text that follows supplies it.
        MsgBoxLogged(QStringLiteral("Le serveur local de Pelvarion n'a pas pu démarrer : ") +
                         InstalledServer().failure() +
                         QStringLiteral(".\nLes catalogues et la version ne peuvent pas être mis à jour ; "
                                        "relancez Pelvarion pour réessayer."),
                     vbExclamation, StartupCaption());
        WithholdServer(QStringLiteral("Le serveur local de Pelvarion n'a pas pu démarrer."));
        return;
    }
}

void EndInstalledServer()
{
    // Does nothing after AlreadyThere, as process_ is then empty: a server that was found running
    // is left running.
    InstalledServer().end();
}
