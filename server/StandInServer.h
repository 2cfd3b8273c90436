#pragma once

// The stand-in for the maker's web server: serves the catalogues, the version file, the pages and the
// light-distribution models with their listing, takes uploads into a few known folders, answers the
// address and message scripts. It listens on 127.0.0.1 only. Tests run it in-process on a free port
// and can make it misbehave on purpose, so that every failure path of the client meets a real HTTP
// exchange.

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QTcpSocket;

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
    };

    // The folders an upload may go into.
    static const QStringList& UploadFolders();

    StandInServer(const QString& root, const QString& store, QObject* parent = nullptr);

    // Listens on 127.0.0.1; port 0 takes a free port. False when the port cannot be had.
    bool start(quint16 port = 0);
    // Stops listening: a client then finds nobody there. url() keeps naming the address it had.
    void stop();
    quint16 port() const { return m_port; }
    QString url() const; // "http://127.0.0.1:<port>", without a trailing "/"
    QString root() const { return m_root; }
    QString store() const { return m_store; }

    // The largest upload body accepted, in bytes. A request that announces more is refused before
    // its body is read, and a connection that sends more is cut.
    void setUploadLimit(qint64 bytes) { m_uploadLimit = bytes; }
    qint64 uploadLimit() const { return m_uploadLimit; }

    // A connection that sends nothing for this long before its request is whole is answered 408 and
    // closed; so is one whose request is not whole after the request time-out, however steadily its
    // bytes trickle in. Both apply to connections accepted after the call.
    void setIdleTimeout(int milliseconds) { m_idleTimeout = milliseconds; }
    int idleTimeout() const { return m_idleTimeout; }
    void setRequestTimeout(int milliseconds) { m_requestTimeout = milliseconds; }
    int requestTimeout() const { return m_requestTimeout; }
    // Connections held at once; one more is answered 503 and closed.
    void setConnectionLimit(int count) { m_connectionLimit = count; }
    int connectionLimit() const { return m_connectionLimit; }
    int openConnections() const { return m_open; }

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

    Answer route(const QHttpServerRequest& request, const Request& seen);
    Answer serveFile(const QString& relative);
    // "/Dudidure/PLVN/Templates.lst": the models of Templates/, one level of sub-folders, one line
    // per file with its size and SHA-256, under a first line "PLVN-Templates <count>".
    Answer templateListing();
    static constexpr int kListedTemplates = 5000;
    Answer upload(const QHttpServerRequest& request, const Request& seen);
    Answer message(const Request& seen);
    void send(QTcpSocket* socket, const Answer& answer, bool truncate, bool head = false);
    friend class GuardedTcpServer;
    // A new connection: counted, watched for its announced length, its size and its pace.
    void guard(QTcpSocket* socket);
    void refuseEarly(QTcpSocket* socket, int status, const QString& text);

    QString m_root;
    QString m_store;
    quint16 m_port = 0;
    qint64 m_uploadLimit = 20 * 1024 * 1024;
    FaultKind m_fault = FaultKind::None;
    QString m_faultMatch;
    int m_faultStatus = 0;
    QByteArray m_faultBody;
    int m_faultDelay = 0;
    QList<Request> m_requests;
    int m_idleTimeout = 10000;
    int m_requestTimeout = 100000;
    int m_connectionLimit = 64;
    int m_open = 0;
};
