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

// What a request has sent so far, watched before Qt's parser sees the bytes.
struct Watch {
    QByteArray head; // the bytes up to the blank line, while it has not come
    bool headDone = false;
    qint64 received = 0;  // every byte of the connection
    bool handled = false; // the request reached the server whole
};

qint64 AnnouncedLength(const QByteArray& head)
{
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith("content-length:")) {
            bool ok = false;
            const qint64 n = l.mid(15).trimmed().toLongLong(&ok);
            return ok ? n : -1;
        }
    }
    return 0;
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

} // namespace

const QStringList& StandInServer::UploadFolders()
{
    static const QStringList folders{QStringLiteral("Usage"), QStringLiteral("Error"),
                                     QStringLiteral("Shelter"), QStringLiteral("LogBooks"),
                                     QStringLiteral("ICP-OES")};
    return folders;
}

// Hands each new connection to the server's guard before the HTTP parser connects to it, so that the
// guard sees every byte first.
class GuardedTcpServer : public QTcpServer {
public:
    GuardedTcpServer(StandInServer* owner) : QTcpServer(owner), owner_(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        owner_->guard(socket);
        if (socket->state() == QAbstractSocket::ConnectedState)
            addPendingConnection(socket);
    }

private:
    StandInServer* owner_;
};

StandInServer::StandInServer(const QString& root, const QString& store, QObject* parent)
    : QAbstractHttpServer(parent), m_root(QDir(root).absolutePath()), m_store(QDir(store).absolutePath())
{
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

void StandInServer::refuseEarly(QTcpSocket* socket, int status, const QString& text)
{
    // Answered here, before the parser has the request: the rest of what the client sends is dropped.
    send(socket, {status, "text/plain; charset=utf-8", Utf8(text)}, false);
    socket->flush();
    socket->abort();
}

void StandInServer::guard(QTcpSocket* socket)
{
    if (m_open >= m_connectionLimit) {
        refuseEarly(socket, 503, QStringLiteral("Serveur occupé : trop de connexions ouvertes."));
        socket->deleteLater();
        return;
    }
    ++m_open;
    QPointer<StandInServer> self(this);
    connect(socket, &QObject::destroyed, this, [self] {
        if (self)
            --self->m_open;
    });
    auto watch = std::make_shared<Watch>();
    socket->setProperty("standin-handled", false);
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    auto expire = [this, socket] {
        if (socket->property("standin-handled").toBool())
            return;
        refuseEarly(socket, 408, QStringLiteral("Requête trop lente : connexion fermée."));
    };
    connect(idle, &QTimer::timeout, socket, expire);
    connect(deadline, &QTimer::timeout, socket, expire);
    idle->start(m_idleTimeout);
    deadline->start(m_requestTimeout);
    // Connected before the parser's own slot, so this runs first on every arrival of bytes.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, watch, idle] {
        if (socket->property("standin-handled").toBool())
            return;
        idle->start(m_idleTimeout);
        // The parser takes what is there after this slot: what is available now is new.
        watch->received += socket->bytesAvailable();
        if (!watch->headDone) {
            const QByteArray seen = socket->peek(qMin<qint64>(socket->bytesAvailable(), 64 * 1024));
            watch->head += seen.left(qMax<qsizetype>(0, 64 * 1024 - watch->head.size()));
            const qsizetype end = watch->head.indexOf("\r\n\r\n");
            if (end >= 0) {
                watch->headDone = true;
                const qint64 announced = AnnouncedLength(watch->head.left(end));
                if (announced > m_uploadLimit) {
                    refuseEarly(
                        socket, 413,
                        QStringLiteral("Fichier refusé : %1 octets annoncés, la limite est de %2 octets.")
                            .arg(announced)
                            .arg(m_uploadLimit));
                    return;
                }
                watch->head.clear();
            } else if (watch->head.size() >= 64 * 1024) {
                refuseEarly(socket, 431, QStringLiteral("En-têtes trop longs."));
                return;
            }
        }
        // A body sent without its length, or longer than announced: never read past the limit.
        if (watch->received > m_uploadLimit + 64 * 1024)
            refuseEarly(socket, 413,
                        QStringLiteral("Fichier refusé : plus de %1 octets.").arg(m_uploadLimit));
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
    socket->setProperty("standin-handled", true);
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
        return true;
    }
    if (faulty && m_fault == FaultKind::Body) {
        send(socket, {200, "text/html; charset=utf-8", m_faultBody}, false);
        return true;
    }
    const Answer answer = route(request, seen);
    if (faulty && m_fault == FaultKind::Delay) {
        if (m_faultDelay < 0)
            return true; // the client waits until it gives up
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(m_faultDelay, this, [this, target, answer] {
            if (target)
                send(target, answer, false);
        });
        return true;
    }
    send(socket, answer, faulty && m_fault == FaultKind::Truncate, seen.method == "HEAD");
    return true;
}

void StandInServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    send(socket, {404, "text/plain; charset=utf-8", Utf8(QStringLiteral("Page introuvable."))}, false);
}

StandInServer::Answer StandInServer::route(const QHttpServerRequest& request, const Request& seen)
{
    const QString& path = seen.path;
    const bool get = seen.method == "GET" || seen.method == "HEAD";
    if (path == u"/Dudidure/PLVN/httpUpload.php") {
        if (seen.method != "POST")
            return {405, "text/plain; charset=utf-8",
                    Utf8(QStringLiteral("Envoi de fichier : méthode POST attendue."))};
        return upload(request, seen);
    }
    if (!get)
        return {405, "text/plain; charset=utf-8", Utf8(QStringLiteral("Méthode refusée."))};
    if (path == u"/GetIP.php") {
        QHostAddress address = request.remoteAddress();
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

StandInServer::Answer StandInServer::upload(const QHttpServerRequest&, const Request& seen)
{
    auto refuse = [](int status, const QString& text) {
        return Answer{status, "text/plain; charset=utf-8", Utf8(text)};
    };
    const QString folder = QString::fromUtf8(QueryValue(seen.query, "Folder"));
    if (!UploadFolders().contains(folder))
        return refuse(403, QStringLiteral("Dossier refusé : « %1 ». Dossiers acceptés : %2.")
                               .arg(folder, UploadFolders().join(QStringLiteral(", "))));
    if (seen.body.size() > m_uploadLimit)
        return refuse(413, QStringLiteral("Fichier refusé : %1 octets, la limite est de %2 octets.")
                               .arg(seen.body.size())
                               .arg(m_uploadLimit));
    const QByteArray marker = "boundary=";
    const qsizetype at = seen.contentType.indexOf(marker);
    if (!seen.contentType.startsWith("multipart/form-data") || at < 0)
        return refuse(400, QStringLiteral("Envoi refusé : un corps multipart/form-data est attendu."));
    QByteArray boundary = seen.contentType.mid(at + marker.size());
    if (const qsizetype semi = boundary.indexOf(';'); semi >= 0)
        boundary.truncate(semi);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);

    const QByteArray& body = seen.body;
    const QByteArray opening = "--" + boundary + "\r\n";
    const QByteArray closing = "\r\n--" + boundary + "--";
    const qsizetype headerEnd = body.indexOf("\r\n\r\n");
    qsizetype end = body.size() - closing.size();
    if (body.endsWith(closing + "\r\n"))
        end -= 2;
    // An empty file leaves its content empty: its closing boundary then follows the blank line at once.
    const qsizetype contentStart = headerEnd + 4;
    if (boundary.isEmpty() || !body.startsWith(opening) || headerEnd < 0 || end < contentStart ||
        body.mid(end, closing.size()) != closing)
        return refuse(400, QStringLiteral("Envoi refusé : corps multipart mal formé."));
    const QByteArray headers = body.mid(opening.size(), headerEnd - opening.size());
    const QByteArray content = body.mid(contentStart, end - contentStart);

    QByteArray fileName;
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
                fileName = l.mid(f + 10, close - f - 10);
        }
    }
    if (!uploadField)
        return refuse(400, QStringLiteral("Envoi refusé : le champ « uploadfile » manque."));
    const QString name = QString::fromLatin1(fileName);
    if (!IsSafeBaseName(name))
        return refuse(400,
                      QStringLiteral("Nom de fichier refusé : « %1 » (un simple nom de fichier est attendu, "
                                     "lettres, chiffres, espace, « _ », « . » et « - »).")
                          .arg(name));
    const QString dir = m_store + u'/' + folder;
    QSaveFile out(dir + u'/' + name);
    if (!QDir().mkpath(dir) || !out.open(QIODevice::WriteOnly) || out.write(content) != content.size() ||
        !out.commit())
        return refuse(500, QStringLiteral("Enregistrement impossible sur le serveur."));
    return {200, "text/plain; charset=utf-8", "UpLoadOK"};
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
    lines += "Content-Type: " + answer.type + "\r\n";
    lines += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (answer.download)
        lines += "Content-Disposition: attachment\r\nX-Content-Type-Options: nosniff\r\n";
    lines += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    socket->write(lines);
    // A HEAD answer announces the length of the body it does not carry.
    if (!head)
        socket->write(truncate ? answer.body.left(answer.body.size() / 2) : answer.body);
    socket->disconnectFromHost();
}
