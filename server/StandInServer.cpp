#include "StandInServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>
#include <sys/socket.h>

namespace {

const QByteArray KPrefix = "/Dudidure/PLVN/";

QByteArray Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

// A name the store accepts: one plain file name of safe characters, never a path.
bool IsSafeBaseName(const QString& name)
{
    if (name.isEmpty() || name.size() > 200 || name.startsWith(u'.') || name.contains(QStringLiteral("..")))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                        u == ' ' || u == '_' || u == '.' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

QByteArray HeaderValue(const QHttpServerRequest& request, const QByteArray& name)
{
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// A query value as the scripts read it: "+" is a blank, then percent-decoding to raw bytes.
QByteArray QueryValue(const QByteArray& query, const QByteArray& key)
{
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray k = eq < 0 ? pair : pair.left(eq);
        if (k == key) {
            QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
            v.replace('+', ' ');
            return QByteArray::fromPercentEncoding(v);
        }
    }
    return {};
}

bool HasQueryKey(const QByteArray& query, const QByteArray& key)
{
    for (const QByteArray& pair : query.split('&'))
        if (pair == key || pair.startsWith(key + '='))
            return true;
    return false;
}

QByteArray ContentType(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == u"php" || suffix == u"html" || suffix == u"htm")
        return "text/html; charset=utf-8";
    if (suffix == u"txt" || suffix == u"use" || suffix == u"log")
        return "text/plain; charset=windows-1252";
    if (suffix == u"jpg" || suffix == u"jpeg")
        return "image/jpeg";
    return "application/octet-stream";
}

const char* KForumPage =
    "<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Forum Pelvarion</title>"
    "</head><body><h1>Forum Pelvarion</h1></body></html>\n";

const QString KUploadPath = QStringLiteral("/Dudidure/PLVN/httpUpload.php");

// One key per client address, an IPv4 address mapped into IPv6 counted as itself.
QString AddressKey(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 n = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(n).toString() : address.toString();
}

// What the server needs of a request head before deciding who reads the rest.
struct Head {
    QByteArray method;
    QString path;
    QByteArray query;
    QByteArray contentType;
    qint64 length = 0; // -1: announced, but not a length
    bool chunked = false;
};

Head ReadHead(const QByteArray& bytes)
{
    Head head;
    const QList<QByteArray> lines = bytes.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    head.method = first.value(0);
    const QUrl url = QUrl::fromEncoded(first.value(1));
    head.path = url.path(QUrl::FullyDecoded);
    head.query = url.query(QUrl::FullyEncoded).toLatin1();
    bool lengthSeen = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length" && !lengthSeen) {
            lengthSeen = true;
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            head.length = ok && n >= 0 ? n : -1;
        } else if (name == "transfer-encoding") {
            head.chunked = true;
        } else if (name == "content-type") {
            head.contentType = value;
        }
    }
    return head;
}

struct Refusal {
    int status;
    QString text;
};

Refusal Malformed()
{
    return {400, QStringLiteral("Envoi refusé : corps multipart mal formé.")};
}

// The body of an upload, taken as it comes: the part's headers are read from its first bytes, its
// content goes to a temporary file, and only the few bytes that may be the closing boundary are
// held back. What it keeps in memory does not grow with the body.
class UploadSink {
public:
    UploadSink(const QByteArray& boundary, qint64 total, const QString& folder)
        : opening_("--" + boundary + "\r\n"), closing_("\r\n--" + boundary + "--"), total_(total),
          folder_(folder)
    {
    }

    bool whole() const { return received_ >= total_; }
    const QByteArray& recorded() const { return recorded_; }
    const QString& fileName() const { return fileName_; }

    // Takes the next bytes of the body; a refusal as soon as the body cannot be accepted.
    std::optional<Refusal> feed(QByteArray bytes)
    {
        if (bytes.size() > total_ - received_)
            bytes.truncate(total_ - received_); // what comes past the announced length is not the body's
        if (recorded_.size() < StandInServer::kRecordedBody)
            recorded_ += bytes.left(StandInServer::kRecordedBody - recorded_.size());
        qint64 at = received_;
        received_ += bytes.size();
        if (contentStart_ < 0) {
            preamble_ += bytes;
            const qsizetype end = preamble_.indexOf("\r\n\r\n");
            if (end < 0) {
                if (preamble_.size() >= StandInServer::kHeadLimit || whole())
                    return Malformed();
                return {};
            }
            if (auto refused = startContent(end))
                return refused;
            bytes = preamble_.mid(end + 4);
            at = end + 4;
            preamble_.clear();
        }
        const qint64 direct = qBound<qint64>(0, tailStart_ - at, bytes.size());
        if (direct > 0 && file_->write(bytes.constData(), direct) != direct)
            return Refusal{500, QStringLiteral("Enregistrement impossible sur le serveur.")};
        tail_ += bytes.mid(direct);
        // Handed to the system at once: nothing of the body waits in this process.
        if (direct > 0 && !file_->flush())
            return Refusal{500, QStringLiteral("Enregistrement impossible sur le serveur.")};
        if (whole())
            return finish();
        return {};
    }

    // Puts the whole content in place, replacing a file of that name at once.
    bool commit() { return file_ && file_->commit(); }

private:
    std::optional<Refusal> startContent(qsizetype end)
    {
        if (!preamble_.startsWith(opening_))
            return Malformed();
        const QByteArray headers =
            end > opening_.size() ? preamble_.mid(opening_.size(), end - opening_.size()) : QByteArray();
        QByteArray name;
        bool uploadField = false;
        for (const QByteArray& line : headers.split('\n')) {
            const QByteArray l = line.trimmed();
            if (!l.toLower().startsWith("content-disposition:"))
                continue;
            uploadField = l.contains("name=\"uploadfile\"");
            const qsizetype f = l.indexOf("filename=\"");
            if (f >= 0) {
                const qsizetype close = l.indexOf('"', f + 10);
                if (close > f)
                    name = l.mid(f + 10, close - f - 10);
            }
        }
        contentStart_ = end + 4;
        if (contentStart_ + closing_.size() > total_)
            return Malformed();
        if (!uploadField)
            return Refusal{400, QStringLiteral("Envoi refusé : le champ « uploadfile » manque.")};
        fileName_ = QString::fromLatin1(name);
        if (!IsSafeBaseName(fileName_))
            return Refusal{
                400, QStringLiteral("Nom de fichier refusé : « %1 » (un simple nom de fichier est attendu, "
                                    "lettres, chiffres, espace, « _ », « . » et « - »).")
                         .arg(fileName_)};
        tailStart_ = qMax<qint64>(contentStart_, total_ - closing_.size() - 2);
        // A file of the target's folder, not seen under any name until it is whole.
        file_ = std::make_unique<QSaveFile>(folder_ + u'/' + fileName_);
        if (!QDir().mkpath(folder_) || !file_->open(QIODevice::WriteOnly))
            return Refusal{500, QStringLiteral("Enregistrement impossible sur le serveur.")};
        return {};
    }

    // The body is whole: its last bytes must be the closing boundary, a line end after it allowed.
    std::optional<Refusal> finish()
    {
        qint64 end = total_ - closing_.size();
        if (tail_.endsWith(closing_ + "\r\n"))
            end -= 2;
        if (end < contentStart_ || end < tailStart_ ||
            tail_.mid(end - tailStart_, closing_.size()) != closing_)
            return Malformed();
        const qint64 rest = end - tailStart_;
        if (rest > 0 && file_->write(tail_.constData(), rest) != rest)
            return Refusal{500, QStringLiteral("Enregistrement impossible sur le serveur.")};
        return {};
    }

    const QByteArray opening_;
    const QByteArray closing_;
    const qint64 total_;
    const QString folder_;
    qint64 received_ = 0;
    QByteArray recorded_;
    QByteArray preamble_;
    qint64 contentStart_ = -1; // where the content starts in the body, once the part's headers are read
    qint64 tailStart_ = 0;     // from there on, bytes are held back until the body is whole
    QByteArray tail_;
    QString fileName_;
    std::unique_ptr<QSaveFile> file_;
};

} // namespace

const QStringList& StandInServer::UploadFolders()
{
    static const QStringList folders{QStringLiteral("Usage"), QStringLiteral("Error"),
                                     QStringLiteral("Shelter"), QStringLiteral("LogBooks"),
                                     QStringLiteral("ICP-OES")};
    return folders;
}

qint64 StandInServer::folderLimit(const QString& folder) const
{
    if (const auto it = m_folderLimits.constFind(folder); it != m_folderLimits.cend())
        return *it;
    // What each folder receives: statistics records and the program's log; error reports (the log
    // within) and a window's capture; a window's capture; a logbook's data file and its graphs; an
    // analysis history. Each cap leaves the largest of them room several times over.
    static const QHash<QString, qint64> caps{
        {QStringLiteral("Usage"), 8 * kMiB},   {QStringLiteral("Error"), 8 * kMiB},
        {QStringLiteral("Shelter"), 4 * kMiB}, {QStringLiteral("LogBooks"), 8 * kMiB},
        {QStringLiteral("ICP-OES"), 4 * kMiB},
    };
    return caps.value(folder, m_uploadLimit);
}

namespace {
qsizetype WaitingFrom(const QList<QPointer<QTcpSocket>>& waiting, const QString& address)
{
    qsizetype n = 0;
    for (const QPointer<QTcpSocket>& w : waiting)
        if (w && w->property("address").toString() == address)
            ++n;
    return n;
}
} // namespace

// Takes each new connection to the server's gate first; the HTTP parser gets it only once its
// request head is whole and is not an upload.
class GuardedTcpServer : public QTcpServer {
public:
    GuardedTcpServer(StandInServer* owner) : QTcpServer(owner), owner_(owner) {}

    void handOver(QTcpSocket* socket)
    {
        addPendingConnection(socket);
        emit newConnection();
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        owner_->admit(socket);
    }

private:
    StandInServer* owner_;
};

// One admitted connection, from its arrival until it is answered. A child of its socket.
class Connection : public QObject {
public:
    enum class Phase { Head, Parser, Upload, Answered };

    Connection(StandInServer* server, QTcpSocket* socket, const QString& address)
        : QObject(socket), server(server), socket(socket), address(address)
    {
    }
    ~Connection() override
    {
        if (server)
            server->release(this);
    }

    QPointer<StandInServer> server;
    QTcpSocket* socket;
    const QString address;
    Phase phase = Phase::Head;
    bool counted = true;
    bool ours = true; // not handed to the HTTP parser
    QTimer clock;     // the head's deadline, then the body's pace
    QTimer deadline;  // the whole request's
    QByteArray head;  // what came before the head was whole
    qint64 paced = 0; // bytes since the pace was last looked at
    qint64 expected = 0;
    qint64 taken = 0; // with the parser: bytes that came, against the head and body announced
    StandInServer::Request seen;
    QString folder;
    std::unique_ptr<UploadSink> upload;
};

StandInServer::StandInServer(const QString& root, const QString& store, QObject* parent)
    : QAbstractHttpServer(parent), m_root(QDir(root).absolutePath()), m_store(QDir(store).absolutePath())
{
}

StandInServer::~StandInServer()
{
    // The connections go while the counts they are taken from are still there.
    qDeleteAll(servers());
}

bool StandInServer::start(quint16 port)
{
    stop();
    m_port = 0;
    auto* tcp = new GuardedTcpServer(this);
    if (!tcp->listen(QHostAddress(QHostAddress::LocalHost), port)) {
        delete tcp;
        return false;
    }
    m_port = tcp->serverPort();
    bind(tcp);
    return m_port != 0;
}

void StandInServer::admit(QTcpSocket* socket)
{
    const QString address = AddressKey(socket->peerAddress());
    // A newcomer does not pass those of its address already waiting.
    if (m_perAddress.value(address) >= m_addressLimit || WaitingFrom(m_waiting, address) > 0)
        return wait(socket, address);
    if (m_open >= m_connectionLimit && !makeRoom())
        return refuse(socket, 503, QStringLiteral("Serveur occupé : trop de connexions ouvertes."));
    enter(socket, address);
}

void StandInServer::wait(QTcpSocket* socket, const QString& address)
{
    if (WaitingFrom(m_waiting, address) >= m_addressLimit || m_waiting.size() >= m_connectionLimit)
        return refuse(socket, 503,
                      QStringLiteral("Serveur occupé : trop de connexions depuis votre adresse."));
    socket->setProperty("address", address);
    // Nothing of it is read while it waits beyond what a request head may hold.
    socket->setReadBufferSize(kHeadLimit);
    m_waiting.append(socket);
    auto leave = [this, socket] { m_waiting.removeAll(QPointer<QTcpSocket>(socket)); };
    connect(socket, &QAbstractSocket::disconnected, socket, [socket, leave] {
        leave();
        socket->deleteLater();
    });
    auto* patience = new QTimer(socket);
    patience->setObjectName(QStringLiteral("patience"));
    patience->setSingleShot(true);
    patience->setTimerType(Qt::PreciseTimer);
    connect(patience, &QTimer::timeout, socket, [this, socket, leave] {
        // A place given back in the same moment goes to the waiting first.
        admitWaiting();
        if (!m_waiting.contains(QPointer<QTcpSocket>(socket)))
            return;
        leave();
        refuse(socket, 503, QStringLiteral("Serveur occupé : trop de connexions depuis votre adresse."));
    });
    patience->start(m_requestTimeout);
}

void StandInServer::admitWaiting()
{
    m_admitQueued = false;
    for (qsizetype i = 0; i < m_waiting.size();) {
        QTcpSocket* socket = m_waiting[i];
        if (!socket) {
            m_waiting.removeAt(i);
            continue;
        }
        const QString address = socket->property("address").toString();
        if (m_perAddress.value(address) >= m_addressLimit || m_open >= m_connectionLimit) {
            ++i;
            continue;
        }
        m_waiting.removeAt(i);
        delete socket->findChild<QTimer*>(QStringLiteral("patience"), Qt::FindDirectChildrenOnly);
        QObject::disconnect(socket, &QAbstractSocket::disconnected, socket, nullptr);
        socket->setReadBufferSize(0);
        enter(socket, address);
        // What came while it waited is read now: no new arrival of bytes may come to say so.
        if (socket->bytesAvailable() > 0)
            QTimer::singleShot(0, socket, [socket] { emit socket->readyRead(); });
    }
}

void StandInServer::enter(QTcpSocket* socket, const QString& address)
{
    auto* c = new Connection(this, socket, address);
    ++m_open;
    ++m_perAddress[address];
    m_connections.append(c);
    m_bySocket.insert(socket, c);
    // The head is read inside a transaction, so that the parser can read it again from the start.
    socket->startTransaction();
    c->clock.setSingleShot(true);
    connect(&c->clock, &QTimer::timeout, c, [this, c] {
        if (c->phase == Connection::Phase::Head)
            refuse(c, 408, QStringLiteral("Requête trop lente : connexion fermée."));
        else
            checkPace(c);
    });
    c->clock.start(m_headTimeout);
    // Whatever its pace, a request holds its place no longer than this.
    c->deadline.setSingleShot(true);
    c->deadline.setTimerType(Qt::PreciseTimer);
    connect(&c->deadline, &QTimer::timeout, c, [this, c] {
        if (c->phase != Connection::Phase::Answered)
            refuse(c, 408, QStringLiteral("Requête trop longue : connexion fermée."));
    });
    c->deadline.start(m_requestTimeout);
    // Connected before the parser's own slot, so this runs first on every arrival of bytes.
    connect(socket, &QIODevice::readyRead, c, [this, c] {
        switch (c->phase) {
        case Connection::Phase::Head: readHead(c); break;
        case Connection::Phase::Upload: readUpload(c); break;
        case Connection::Phase::Parser: {
            const qint64 more = c->socket->bytesAvailable();
            c->paced += more;
            c->taken += more;
            // A body longer than announced, or one sent without its length: never read on.
            if (c->taken > c->expected + kSmallBody)
                refuse(c, 413, QStringLiteral("Corps refusé : plus d'octets que la longueur annoncée."));
            break;
        }
        case Connection::Phase::Answered: break;
        }
    });
    connect(socket, &QAbstractSocket::disconnected, c, [c] {
        if (c->ours)
            c->socket->deleteLater();
    });
}

bool StandInServer::makeRoom()
{
    for (Connection* c : std::as_const(m_connections))
        if (c->phase == Connection::Phase::Head) {
            refuse(c, 408, QStringLiteral("Requête trop lente : connexion fermée pour faire place."));
            return true;
        }
    return false;
}

void StandInServer::release(Connection* c)
{
    if (!c->counted)
        return;
    c->counted = false;
    --m_open;
    if (--m_perAddress[c->address] <= 0)
        m_perAddress.remove(c->address);
    m_connections.removeOne(c);
    m_bySocket.remove(c->socket);
    // A place given back goes to the oldest connection waiting for one, once this one is gone.
    if (!m_waiting.isEmpty() && !m_admitQueued) {
        m_admitQueued = true;
        QMetaObject::invokeMethod(this, &StandInServer::admitWaiting, Qt::QueuedConnection);
    }
}

void StandInServer::readHead(Connection* c)
{
    const qsizetype before = c->head.size();
    c->head += c->socket->readAll();
    const qsizetype end = c->head.indexOf("\r\n\r\n", qMax<qsizetype>(0, before - 3));
    if (end < 0 || end + 4 > kHeadLimit) {
        if (c->head.size() >= kHeadLimit)
            refuse(c, 431, QStringLiteral("En-têtes trop longs."));
        return;
    }
    const Head head = ReadHead(c->head.left(end));
    const bool upload = head.method == "POST" && head.path == KUploadPath;
    if (head.length < 0)
        return refuse(c, 400, QStringLiteral("Longueur annoncée illisible."));
    const QString folder = upload ? QString::fromUtf8(QueryValue(head.query, "Folder")) : QString();
    const qint64 limit =
        UploadFolders().contains(folder) ? qMin(m_uploadLimit, folderLimit(folder)) : m_uploadLimit;
    if (head.length > limit)
        return refuse(c, 413,
                      QStringLiteral("Fichier refusé : %1 octets annoncés, la limite est de %2 octets.")
                          .arg(head.length)
                          .arg(limit));
    if (head.chunked)
        return refuse(c, 411, QStringLiteral("Longueur requise : le corps doit annoncer sa taille."));
    if (!upload && head.length > kSmallBody)
        return refuse(c, 413,
                      QStringLiteral("Corps refusé : %1 octets annoncés, la limite est de %2 octets.")
                          .arg(head.length)
                          .arg(kSmallBody));
    // From here on the body must keep coming at its pace.
    c->clock.setSingleShot(false);
    c->clock.start(m_rateWindow);
    c->paced = 0;
    if (!upload) {
        c->phase = Connection::Phase::Parser;
        c->ours = false;
        c->expected = end + 4 + head.length;
        c->head.clear();
        c->socket->rollbackTransaction();
        QTcpSocket* socket = c->socket;
        static_cast<GuardedTcpServer*>(socket->parent())->handOver(socket);
        // The parser reads on each arrival of bytes: what is already there is handed to it as one.
        QTimer::singleShot(0, socket, [socket] { emit socket->readyRead(); });
        return;
    }
    c->socket->commitTransaction();
    const QByteArray bodyStart = c->head.mid(end + 4);
    c->head.clear();
    c->seen = {"POST", head.path, head.query, head.contentType, {}, c->socket->peerAddress()};
    c->folder = folder;
    auto refuseNow = [this, c](int status, const QString& text) {
        c->phase = Connection::Phase::Answered;
        c->clock.stop();
        respond(c->socket, c->seen, [&] { return Answer{status, "text/plain; charset=utf-8", Utf8(text)}; });
    };
    if (!UploadFolders().contains(c->folder))
        return refuseNow(403, QStringLiteral("Dossier refusé : « %1 ». Dossiers acceptés : %2.")
                                  .arg(c->folder, UploadFolders().join(QStringLiteral(", "))));
    const QByteArray marker = "boundary=";
    const qsizetype at = head.contentType.indexOf(marker);
    QByteArray boundary = at < 0 ? QByteArray() : head.contentType.mid(at + marker.size());
    if (const qsizetype semi = boundary.indexOf(';'); semi >= 0)
        boundary.truncate(semi);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    if (!head.contentType.startsWith("multipart/form-data") || boundary.isEmpty())
        return refuseNow(400, QStringLiteral("Envoi refusé : un corps multipart/form-data est attendu."));
    c->phase = Connection::Phase::Upload;
    c->upload = std::make_unique<UploadSink>(boundary, head.length, m_store + u'/' + c->folder);
    takeUpload(c, bodyStart);
}

void StandInServer::readUpload(Connection* c)
{
    const QByteArray bytes = c->socket->readAll();
    c->paced += bytes.size();
    takeUpload(c, bytes);
}

void StandInServer::takeUpload(Connection* c, const QByteArray& bytes)
{
    const std::optional<Refusal> refused = c->upload->feed(bytes);
    if (!refused && !c->upload->whole())
        return;
    c->phase = Connection::Phase::Answered;
    c->clock.stop();
    c->seen.body = c->upload->recorded();
    // The sink goes when the answer is made: an upload not put in place leaves nothing behind.
    const std::unique_ptr<UploadSink> sink = std::move(c->upload);
    const QString dir = m_store + u'/' + c->folder;
    respond(c->socket, c->seen, [&]() -> Answer {
        if (refused)
            return {refused->status, "text/plain; charset=utf-8", Utf8(refused->text)};
        if (!sink->commit())
            return {500, "text/plain; charset=utf-8",
                    Utf8(QStringLiteral("Enregistrement impossible sur le serveur."))};
        return {200, "text/plain; charset=utf-8", "UpLoadOK"};
    });
}

void StandInServer::checkPace(Connection* c)
{
    if (c->paced * 1000 < m_minimumRate * m_rateWindow)
        return refuse(c, 408, QStringLiteral("Envoi trop lent : connexion fermée."));
    c->paced = 0;
}

void StandInServer::refuse(Connection* c, int status, const QString& text)
{
    c->phase = Connection::Phase::Answered;
    c->clock.stop();
    c->upload.reset();
    send(c->socket, {status, "text/plain; charset=utf-8", Utf8(text)}, false);
}

void StandInServer::refuse(QTcpSocket* socket, int status, const QString& text)
{
    send(socket, {status, "text/plain; charset=utf-8", Utf8(text)}, false);
}

void StandInServer::closeGently(QTcpSocket* socket)
{
    if (Connection* c = m_bySocket.value(socket)) {
        c->phase = Connection::Phase::Answered;
        c->clock.stop();
        release(c);
    }
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    // Neither the gate nor the parser reads this connection any more.
    QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    if (socket->state() != QAbstractSocket::ConnectedState || m_lingering >= kMaxLingering) {
        socket->disconnectFromHost();
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
        return;
    }
    ++m_lingering;
    connect(socket, &QObject::destroyed, this, [this] { --m_lingering; });
    connect(socket, &QIODevice::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    auto done = [socket] {
        if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    if (socket->bytesToWrite() == 0)
        done();
    else
        connect(socket, &QAbstractSocket::bytesWritten, socket, done);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kLingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void StandInServer::stop()
{
    for (QTcpServer* server : servers())
        server->close();
}

QString StandInServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void StandInServer::answerStatus(int status, const QString& match)
{
    m_fault = FaultKind::Status;
    m_faultStatus = status;
    m_faultMatch = match;
}

void StandInServer::answerBody(const QByteArray& body, const QString& match)
{
    m_fault = FaultKind::Body;
    m_faultBody = body;
    m_faultMatch = match;
}

void StandInServer::truncateAnswers(const QString& match)
{
    m_fault = FaultKind::Truncate;
    m_faultMatch = match;
}

void StandInServer::delayAnswers(int milliseconds, const QString& match)
{
    m_fault = FaultKind::Delay;
    m_faultDelay = milliseconds;
    m_faultMatch = match;
}

void StandInServer::clearFaults()
{
    m_fault = FaultKind::None;
}

bool StandInServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    if (Connection* c = m_bySocket.value(socket)) {
        c->phase = Connection::Phase::Answered;
        c->clock.stop();
    }
    Request seen;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: seen.method = "GET"; break;
    case QHttpServerRequest::Method::Post: seen.method = "POST"; break;
    case QHttpServerRequest::Method::Head: seen.method = "HEAD"; break;
    default: seen.method = "OTHER"; break;
    }
    seen.path = request.url().path(QUrl::FullyDecoded);
    seen.query = request.url().query(QUrl::FullyEncoded).toLatin1();
    seen.contentType = HeaderValue(request, "Content-Type");
    seen.body = request.body();
    seen.remoteAddress = request.remoteAddress();
    respond(socket, seen, [&] { return route(seen); });
    return true;
}

void StandInServer::respond(QTcpSocket* socket, const Request& seen, const std::function<Answer()>& route)
{
    // The record for tests stays small whatever comes in.
    Request kept = seen;
    kept.body.truncate(kRecordedBody);
    m_requests.append(kept);
    while (m_requests.size() > kRecordedRequests)
        m_requests.removeFirst();

    const bool faulty =
        m_fault != FaultKind::None && (m_faultMatch.isEmpty() || seen.path.contains(m_faultMatch));
    if (faulty && m_fault == FaultKind::Status) {
        send(socket, {m_faultStatus, "text/plain; charset=utf-8", Utf8(QStringLiteral("Erreur simulée"))},
             false);
        return;
    }
    if (faulty && m_fault == FaultKind::Body) {
        send(socket, {200, "text/html; charset=utf-8", m_faultBody}, false);
        return;
    }
    const Answer answer = route();
    if (faulty && m_fault == FaultKind::Delay) {
        if (m_faultDelay < 0)
            return; // the client waits until it gives up
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(m_faultDelay, this, [this, target, answer] {
            if (target)
                send(target, answer, false);
        });
        return;
    }
    send(socket, answer, faulty && m_fault == FaultKind::Truncate, seen.method == "HEAD");
}

void StandInServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    send(socket, {404, "text/plain; charset=utf-8", Utf8(QStringLiteral("Page introuvable."))}, false);
}

StandInServer::Answer StandInServer::route(const Request& seen)
{
    const QString& path = seen.path;
    const bool get = seen.method == "GET" || seen.method == "HEAD";
    // An upload never reaches the parser: the gate takes its body (readHead).
    if (path == KUploadPath)
        return {405, "text/plain; charset=utf-8",
                Utf8(QStringLiteral("Envoi de fichier : méthode POST attendue."))};
    if (!get)
        return {405, "text/plain; charset=utf-8", Utf8(QStringLiteral("Méthode refusée."))};
    if (path == u"/GetIP.php") {
        QHostAddress address = seen.remoteAddress;
        bool mapped = false;
        const QHostAddress v4(address.toIPv4Address(&mapped));
        return {200, "text/plain; charset=utf-8", (mapped ? v4 : address).toString().toLatin1()};
    }
    if (path == u"/VIZOvevaZer.php")
        return message(seen);
    if (path == u"/forum" || path == u"/forum/") {
        Answer page = serveFile(QStringLiteral("forum.html"));
        if (page.status != 200)
            page = {200, "text/html; charset=utf-8", KForumPage};
        return page;
    }
    if (path == u"/Dudidure/PLVN/Templates.lst")
        return templateListing();
    if (path.startsWith(QString::fromLatin1(KPrefix)))
        return serveFile(path.mid(KPrefix.size()));
    return {404, "text/plain; charset=utf-8", Utf8(QStringLiteral("Page introuvable."))};
}

StandInServer::Answer StandInServer::serveFile(const QString& relative)
{
    const Answer missing{404, "text/plain; charset=utf-8", Utf8(QStringLiteral("Fichier introuvable."))};
    const QStringList parts = relative.split(u'/');
    for (const QString& part : parts)
        if (part.isEmpty() || part == u"." || part == u".." || part.contains(u'\\'))
            return missing;
    // Files that uploads placed in a folder come first, then the files the server ships.
    QString path;
    if (parts.size() == 2 && UploadFolders().contains(parts[0]) &&
        QFileInfo(m_store + u'/' + relative).isFile())
        path = m_store + u'/' + relative;
    else
        path = m_root + u'/' + relative;
    const QFileInfo info(path);
    const QString base = QFileInfo(path.startsWith(m_store + u'/') ? m_store : m_root).canonicalFilePath();
    if (!info.isFile() || base.isEmpty() || !info.canonicalFilePath().startsWith(base + u'/'))
        return missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return missing;
    // What users uploaded is handed back as a file to save, never as a page a browser would run.
    if (path.startsWith(m_store + u'/'))
        return {200, "application/octet-stream", file.readAll(), true};
    return {200, ContentType(path), file.readAll()};
}

StandInServer::Answer StandInServer::templateListing()
{
    // Made afresh from the folder at each request, so that what is listed is what is served.
    const QDir base(m_root + QStringLiteral("/Templates"));
    if (!base.exists())
        return {404, "text/plain; charset=utf-8", Utf8(QStringLiteral("Aucun modèle publié."))};
    QByteArray lines;
    int count = 0;
    const auto flags = QDir::NoDotAndDotDot | QDir::NoSymLinks;
    for (const QFileInfo& folder : base.entryInfoList(QDir::Dirs | flags, QDir::Name)) {
        for (const QFileInfo& file : QDir(folder.filePath()).entryInfoList(QDir::Files | flags, QDir::Name)) {
            QFile f(file.filePath());
            if (count >= kListedTemplates || !f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            lines += QByteArray::number(bytes.size()) + '\t' +
                     QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + '\t' +
                     Utf8(folder.fileName() + u'/' + file.fileName()) + "\r\n";
            ++count;
        }
    }
    return {200, "text/plain; charset=utf-8", "PLVN-Templates " + QByteArray::number(count) + "\r\n" + lines};
}

StandInServer::Answer StandInServer::message(const Request& seen)
{
    if (!HasQueryKey(seen.query, "Message"))
        return {400, "text/plain; charset=utf-8", Utf8(QStringLiteral("Message manquant."))};
    // The subject stands on the entry's first line: an encoded line end in it would forge lines.
    const QByteArray text = QueryValue(seen.query, "Message");
    QByteArray subject = QueryValue(seen.query, "Subject");
    subject.replace('\r', ' ').replace('\n', ' ');
    QDir().mkpath(m_store);
    QFile journal(m_store + QStringLiteral("/Messages.txt"));
    const QByteArray entry =
        QDateTime::currentDateTime().toString(QStringLiteral("yy/MM/dd hh:mm:ss")).toLatin1() + " " +
        subject + "\r\n" + text + "\r\n\r\n";
    if (!journal.open(QIODevice::Append) || journal.write(entry) != entry.size())
        return {500, "text/plain; charset=utf-8", Utf8(QStringLiteral("Message non enregistré."))};
    return {200, "text/plain; charset=utf-8", "Sent"};
}

void StandInServer::send(QTcpSocket* socket, const Answer& answer, bool truncate, bool head)
{
    QByteArray lines = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + Reason(answer.status) + "\r\n";
    // The program started from a desktop's menu tells its own stand-in from another program holding
    // the port by this name.
    lines += "Server: pelvarion-server\r\n";
    lines += "Content-Type: " + answer.type + "\r\n";
    lines += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (answer.download)
        lines += "Content-Disposition: attachment\r\nX-Content-Type-Options: nosniff\r\n";
    lines += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    socket->write(lines);
    // A HEAD answer announces the length of the body it does not carry.
    if (!head)
        socket->write(truncate ? answer.body.left(answer.body.size() / 2) : answer.body);
    closeGently(socket);
}
