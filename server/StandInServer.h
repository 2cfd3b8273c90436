#pragma once

// The stand-in for the maker's web server: serves the catalogues, the version file, the pages and the
// light-distribution models with their listing, takes uploads into a few known folders, answers the
// address and message scripts. It listens on 127.0.0.1 only. Every answer names it in its header
// "Server: pelvarion-server". Tests run it in-process on a free port
// and can make it misbehave on purpose, so that every failure path of the client meets a real HTTP
// exchange.

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QTcpSocket;
class Connection;

class StandInServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    // What the server saw of one request, for tests that check the bytes a client sent.
    struct Request {
        QByteArray method;
        QString path;     // decoded path
        QByteArray query; // raw query, still percent-encoded
        QByteArray contentType;
        QByteArray body;
        QHostAddress remoteAddress;
    };

    // The folders an upload may go into.
    static const QStringList& UploadFolders();

    StandInServer(const QString& root, const QString& store, QObject* parent = nullptr);
    ~StandInServer() override;

    // Listens on 127.0.0.1; port 0 takes a free port. False when the port cannot be had.
    bool start(quint16 port = 0);
    // Stops listening: a client then finds nobody there. url() keeps naming the address it had.
    void stop();
    quint16 port() const { return m_port; }
    QString url() const; // "http://127.0.0.1:<port>", without a trailing "/"
    QString root() const { return m_root; }
    QString store() const { return m_store; }

    // The largest upload body accepted, in bytes, whatever its folder. A request that announces more
    // is refused (413) before its body is read. An upload's body goes to a file of its folder in the
    // store as it comes in, seen under its name only once whole: what the server holds in memory does
    // not grow with it.
    void setUploadLimit(qint64 bytes) { m_uploadLimit = bytes; }
    qint64 uploadLimit() const { return m_uploadLimit; }
    // Each upload folder's own cap, sized for what it holds, below the limit above: an upload
    // announcing more than its folder's cap is refused (413) before its body is read.
    void setFolderLimit(const QString& folder, qint64 bytes) { m_folderLimits.insert(folder, bytes); }
    qint64 folderLimit(const QString& folder) const;
    static constexpr qint64 kMiB = 1024 * 1024;

    // What a client may hold. Each applies to connections accepted after the call.
    // The request head (request line and header lines) must be whole within the head time-out; a
    // body must then keep coming at `minimumRate` bytes a second, measured over each `rateWindow`.
    // A connection that falls behind is answered 408 and closed.
    // A whole request, from its admission to its answer, must be done within the request time-out,
    // whatever its pace, or is answered 408 and closed: no client holds a place longer. Kept below
    // the program's own time-out for a transfer (30 s), so that a request of the program's that waits
    // for a place behind slow senders still gets its answer.
    void setHeadTimeout(int milliseconds) { m_headTimeout = milliseconds; }
    int headTimeout() const { return m_headTimeout; }
    void setMinimumRate(qint64 bytesPerSecond, int windowMilliseconds)
    {
        m_minimumRate = bytesPerSecond;
        m_rateWindow = windowMilliseconds;
    }
    qint64 minimumRate() const { return m_minimumRate; }
    int rateWindow() const { return m_rateWindow; }
    void setRequestTimeout(int milliseconds) { m_requestTimeout = milliseconds; }
    int requestTimeout() const { return m_requestTimeout; }
    // Connections held at once, and from one client address. A client over its address limit waits,
    // unread, for a place of its address, first come first served, for at most the request time-out;
    // the server listens only on loopback, so every local client shares one address, and a few slow
    // senders must not keep the program out. As many may wait per address as it may hold; beyond
    // that, or once the time-out is spent, a client is answered 503. When every place is taken, the
    // oldest connection still short of its request head makes room for the newcomer, and only when
    // none is waiting is the newcomer answered 503.
    void setConnectionLimit(int count) { m_connectionLimit = count; }
    int connectionLimit() const { return m_connectionLimit; }
    void setAddressLimit(int count) { m_addressLimit = count; }
    int addressLimit() const { return m_addressLimit; }
    int openConnections() const { return m_open; }
    int waitingConnections() const { return int(m_waiting.size()); }
    // The body a request other than an upload may carry.
    static constexpr qint64 kSmallBody = 64 * 1024;
    // A request head longer than this is answered 431.
    static constexpr qsizetype kHeadLimit = 64 * 1024;

    // Failure injection. Each applies to every request whose path contains `match` (every request
    // when empty) until clearFaults(); a later call replaces an earlier one.
    void answerStatus(int status, const QString& match = {}); // that status, nothing done
    void answerBody(const QByteArray& body,
                    const QString& match = {}); // status 200 with this body, nothing done
    void
    truncateAnswers(const QString& match = {}); // the full length announced, half the body sent, then closed
    void delayAnswers(int milliseconds, const QString& match = {}); // below 0: never answers
    void clearFaults();

    // The last requests seen, for tests: at most kRecordedRequests of them, each body cut to
    // kRecordedBody bytes. Nothing else of a request is kept once it is answered.
    static constexpr int kRecordedRequests = 64;
    static constexpr qsizetype kRecordedBody = 64 * 1024;
    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Answer {
        int status = 200;
        QByteArray type = "text/plain; charset=utf-8";
        QByteArray body;
        bool download = false; // an uploaded file: to be saved, never shown as a page
    };
    enum class FaultKind { None, Status, Body, Truncate, Delay };

    Answer route(const Request& seen);
    Answer serveFile(const QString& relative);
    // "/Dudidure/PLVN/Templates.lst": the models of Templates/, one level of sub-folders, one line
    // per file with its size and SHA-256, under a first line "PLVN-Templates <count>".
    Answer templateListing();
    static constexpr int kListedTemplates = 5000;
    Answer message(const Request& seen);
    void send(QTcpSocket* socket, const Answer& answer, bool truncate, bool head = false);
    // Records the request, then answers it with the fault in force or with what `route` makes.
    void respond(QTcpSocket* socket, const Request& seen, const std::function<Answer()>& route);

    friend class GuardedTcpServer;
    friend class Connection;
    // A new connection: refused, put to wait for a place of its address, or admitted and watched
    // until its request is whole.
    void admit(QTcpSocket* socket);
    void enter(QTcpSocket* socket, const QString& address);
    void wait(QTcpSocket* socket, const QString& address);
    // Admits the waiting connections that now have a place, oldest first.
    void admitWaiting();
    bool makeRoom();
    void readHead(Connection* c);
    void readUpload(Connection* c);
    void takeUpload(Connection* c, const QByteArray& bytes);
    void checkPace(Connection* c);
    // Answers and closes a connection that never reached the HTTP parser, or stalled in it.
    void refuse(Connection* c, int status, const QString& text);
    void refuse(QTcpSocket* socket, int status, const QString& text);
    // Once the answer has left: no more sending, what the client still sends is read and dropped,
    // and the socket closes when the client closes or after a short wait, so that the client reads
    // the answer instead of a reset.
    void closeGently(QTcpSocket* socket);
    void release(Connection* c);

    QString m_root;
    QString m_store;
    quint16 m_port = 0;
    qint64 m_uploadLimit = 20 * kMiB;
    QHash<QString, qint64> m_folderLimits;
    FaultKind m_fault = FaultKind::None;
    QString m_faultMatch;
    int m_faultStatus = 0;
    QByteArray m_faultBody;
    int m_faultDelay = 0;
    QList<Request> m_requests;
    int m_headTimeout = 5000;
    qint64 m_minimumRate = 2048;
    int m_rateWindow = 5000;
    int m_requestTimeout = 25000;
    int m_connectionLimit = 128;
    int m_addressLimit = 16;
    int m_open = 0;
    int m_lingering = 0;
    static constexpr int kLingerMs = 2000;
    static constexpr int kMaxLingering = 256;
    QHash<QString, int> m_perAddress;
    QList<Connection*> m_connections; // admitted, oldest first
    QList<QPointer<QTcpSocket>> m_waiting; // over their address's limit, oldest first
    bool m_admitQueued = false;
    QHash<const QTcpSocket*, Connection*> m_bySocket;
};
