#pragma once

// The stand-in server an installed program starts for itself.
//
// An installation holds `pelvarion-server` beside the program and the files it serves under its
// prefix, and its desktop entry starts the program alone. So when the program uses its default
// address (DefaultServerRoot) and nothing answers there, it starts that server on the loopback
// port of the address, serving the installed files, and ends it when the program ends (or dies: the
// server is told by the kernel). Nothing is started when the setting "ServerRoot" or
// PELVARION_SERVER_ROOT points elsewhere, nor from a build tree, which has no server beside the
// program: scripts/run and the tests start their own.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>

class QProcess;

// What holds 127.0.0.1:<port>: nothing, our stand-in, or another program (one that answers
// otherwise, or not within the time-out). Our stand-in names itself in the "Server" header of its
// answers, and it is this account's: the kernel's table of listening sockets says whose it is, since
// any program can name itself so. A stand-in of another account is another program: a keeper's
// records never go to another account's server.
enum class LocalPort { Free, OurServer, Other };
LocalPort ProbeLocalPort(quint16 port, int timeoutMs = 3000);

// The accounts (uids) owning the sockets that take a connection to 127.0.0.1:<port>, read from the
// kernel's tables as /proc/net/tcp and /proc/net/tcp6 print them: listening on 127.0.0.1, on every
// address, or on the IPv4 loopback in IPv6 form.
QList<uint> LoopbackListenerOwners(const QByteArray& tcp, const QByteArray& tcp6, quint16 port);
// Whether every socket that takes such a connection is this account's (false when none is found).
bool LoopbackListenerIsOurs(quint16 port);

// One stand-in server process, started on loopback and ended with this object.
class LocalServer {
public:
    enum class Outcome {
        Started,      // started here; it listens
        AlreadyThere, // our stand-in answered already; nothing started
        PortHeld,     // another program holds the port; nothing started
        Failed,       // the server could not be run, or did not listen in time
    };

    LocalServer();
    ~LocalServer(); // ends the server it started
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Starts `program --port <port> --root <root>` unless our stand-in already answers on the port,
    // and waits, running the events, until it says it listens.
    Outcome start(const QString& program, const QString& root, quint16 port, int timeoutMs = 10000);
    // Failed: what failed, in French, for the keeper ("le programme … ne peut pas être lancé …").
    QString failure() const { return failure_; }
    bool running() const;
    qint64 processId() const; // 0 when none runs
    // Ends the server this object started: asked to end, then killed if it lingers.
    void end();

private:
    std::unique_ptr<QProcess> process_;
    QString failure_;
};

// <prefix>/bin/pelvarion-server beside an installed program, "" when the program runs elsewhere
// (a build tree) or the server's files are not installed.
QString InstalledServerProgram();
// The installed server's files, <prefix>/share/pelvarion/server-root.
QString InstalledServerRoot();

// The start-up's step, before any request is sent: an installed program on its default address gets
// its stand-in (started unless one answers). A port held by another program, or a stand-in that
// could not start, is told to the keeper in one message naming it; the start then goes on with what
// the data folder holds, and the server is asked nothing more (WithholdServer).
void StartInstalledServer();
// Ends the server StartInstalledServer started, if any.
void EndInstalledServer();
