#include "shell/net/Transfers.h"

#include "shell/core/Catalogue.h"
#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/core/VersionFile.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <map>

namespace {

int g_timeoutMs = 30000;

struct Withheld {
    bool server = false;
    QString reason;
};
Withheld& WithheldState()
{
    static Withheld state;
    return state;
}

bool WithheldUrl(const QString& url)
{
    return WithheldState().server && url.startsWith(ServerRoot());
}

const QByteArray KBoundary = "4dfa22e7-f8ce-7736-16f2-add1db11a961";

struct Exchange {
    int status = 0; // HTTP status, 0 when no answer came
    QByteArray reason;
    QByteArray contentType;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    bool timedOut = false;
    // A complete answer arrived (whatever its status).
    bool answered() const
    {
        if (timedOut || status == 0)
            return false;
        // Qt flags 4xx/5xx answers as errors too; only transport failures mean "no answer".
        return error == QNetworkReply::NoError ||
               (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
               (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    }
};

const char* const kTimedOut = "pelvarionTimedOut";

// A reply's own time-out: it aborts the reply and marks it so, whoever waits for it then.
void ArmTimeout(QNetworkReply* reply, int timeoutMs)
{
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(kTimedOut, true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(timeoutMs);
}

// Waits for the reply (user input waits too) and reads what came.
Exchange Collect(QNetworkReply* reply)
{
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The caller goes on without handling events, maybe a long while: a wait the blink left dark
        // would stay so.
        KeepWaitWordsInSight();
    }
    Exchange result;
    result.timedOut = reply->property(kTimedOut).toBool();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.error = reply->error();
    // Qt's own text is English (or half-translated): a French sentence comes first.
    result.errorText = NetworkFailureText(result.timedOut ? QNetworkReply::TimeoutError : reply->error(),
                                          reply->errorString());
    if (reply->isOpen())
        result.body = reply->readAll();
    return result;
}

QNetworkRequest RequestFor(const QString& url, const QByteArray& contentType = {})
{
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);
    return request;
}

// Requests sent ahead of the step that reads them, by address; a step takes its reply out.
struct Ahead {
    QPointer<QNetworkAccessManager> manager;
    int generation = 0; // one more each time the replies are abandoned
    std::map<QString, QPointer<QNetworkReply>> replies;
};
Ahead& SentAheadState()
{
    static Ahead ahead;
    if (!ahead.manager)
        ahead.manager = new QNetworkAccessManager(QCoreApplication::instance());
    return ahead;
}

QNetworkReply* TakeSentAhead(const QString& url)
{
    auto& replies = SentAheadState().replies;
    const auto it = replies.find(url);
    if (it == replies.end())
        return nullptr;
    QNetworkReply* reply = it->second.data();
    replies.erase(it);
    return reply;
}

Exchange Run(const QString& url, const QByteArray* postBody, const QByteArray& contentType, int timeoutMs = 0)
{
    if (WithheldUrl(url)) {
        // Nothing leaves for a server the keeper was told cannot be had: its port may be another
        // program's, or another account's.
        Exchange refused;
        refused.error = QNetworkReply::ConnectionRefusedError;
        refused.errorText = WithheldState().reason;
        return refused;
    }
    if (!postBody) {
        if (QNetworkReply* ahead = TakeSentAhead(url)) {
            // Sent ahead with the usual time-out running since then.
            const Exchange result = Collect(ahead);
            delete ahead;
            return result;
        }
    }
    QNetworkAccessManager manager;
    const QNetworkRequest request = RequestFor(url, contentType);
    QNetworkReply* reply = postBody ? manager.post(request, *postBody) : manager.get(request);
    ArmTimeout(reply, timeoutMs > 0 ? std::min(timeoutMs, g_timeoutMs) : g_timeoutMs);
    const Exchange result = Collect(reply);
    delete reply;
    return result;
}

int CodeOf(const Exchange& x)
{
    if (x.timedOut)
        return TransferCodes::TimedOut;
    if (x.answered()) {
        if (x.status == 200)
            return 0;
        return x.status == 404 ? TransferCodes::NotFound : TransferCodes::Failed;
    }
    switch (x.error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError: return TransferCodes::NotFound;
    case QNetworkReply::TimeoutError: return TransferCodes::TimedOut;
    case QNetworkReply::SslHandshakeFailedError: return TransferCodes::Security;
    default: return TransferCodes::Failed;
    }
}

QString CodeDescription(int code)
{
    switch (code) {
    case TransferCodes::NotFound: return QStringLiteral("Serveur ou fichier introuvable");
    case TransferCodes::NoData: return QStringLiteral("Aucune donnée utilisable");
    case TransferCodes::TimedOut: return QStringLiteral("Délai de connexion dépassé");
    case TransferCodes::Security: return QStringLiteral("Certificat du serveur refusé");
    default: return QStringLiteral("Echec du transfert");
    }
}

QString ReplyText(const Exchange& x)
{
    QString text = x.contentType.toLower().contains("utf-8") ? QString::fromUtf8(x.body) : FromAnsi(x.body);
    text.remove(u'\n');
    text.remove(u'\r');
    return text;
}

QString UploadFailure(const QString& fileName, const QString& number, const QString& description,
                      const QString& source, int line)
{
    return QStringLiteral("Impossible d'envoyer le fichier ") + fileName +
           QStringLiteral(" sur le serveur.") + u'\n' + number + QStringLiteral(" (") + description +
           QStringLiteral(") de ") + source + u'\n' + QStringLiteral(" UploadFile ligne ") +
           QString::number(line);
}

} // namespace

void WithholdServer(const QString& reason)
{
    WithheldState().server = true;
    WithheldState().reason = reason;
}

void AllowServer()
{
    WithheldState().server = false;
    WithheldState().reason.clear();
}

bool ServerWithheld()
{
    return WithheldState().server;
}

void SetTransferTimeout(int milliseconds)
{
    g_timeoutMs = milliseconds > 0 ? milliseconds : 30000;
}
int TransferTimeout()
{
    return g_timeoutMs;
}

namespace {

QString FailureSentence(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("Connexion refusée par le serveur.");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("Le serveur a coupé la connexion.");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("Serveur introuvable.");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Le serveur ne répond pas : délai d'attente dépassé.");
    case QNetworkReply::OperationCanceledError: return QStringLiteral("Le transfert a été interrompu.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("La connexion sécurisée au serveur a échoué : son certificat est refusé.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("Le réseau est indisponible : vérifiez la connexion à Internet.");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("Le serveur renvoie vers trop d'adresses.");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Le serveur renvoie vers une adresse non sécurisée.");
    case QNetworkReply::ProxyConnectionRefusedError: return QStringLiteral("Connexion refusée par le proxy.");
    case QNetworkReply::ProxyConnectionClosedError: return QStringLiteral("Le proxy a coupé la connexion.");
    case QNetworkReply::ProxyNotFoundError: return QStringLiteral("Proxy introuvable.");
    case QNetworkReply::ProxyTimeoutError: return QStringLiteral("Le proxy ne répond pas.");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("Le proxy demande une identification.");
    case QNetworkReply::ContentAccessDenied: return QStringLiteral("Accès refusé par le serveur.");
    case QNetworkReply::ContentOperationNotPermittedError:
        return QStringLiteral("Opération refusée par le serveur.");
    case QNetworkReply::ContentNotFoundError: return QStringLiteral("Page introuvable sur le serveur (404).");
    case QNetworkReply::AuthenticationRequiredError:
        return QStringLiteral("Le serveur demande une identification.");
    case QNetworkReply::ContentGoneError:
        return QStringLiteral("La page n'existe plus sur le serveur (410).");
    case QNetworkReply::InternalServerError: return QStringLiteral("Erreur interne du serveur (500).");
    case QNetworkReply::ServiceUnavailableError:
        return QStringLiteral("Le service est momentanément indisponible sur le serveur (503).");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return QStringLiteral("Adresse du serveur non prise en charge.");
    case QNetworkReply::ProtocolFailure: return QStringLiteral("Réponse du serveur incompréhensible.");
    default: return QStringLiteral("La communication avec le serveur a échoué.");
    }
}

} // namespace

QString NetworkFailureText(int networkError, const QString& detail)
{
    const QString sentence = FailureSentence(QNetworkReply::NetworkError(networkError));
    const QString said = detail.trimmed();
    return said.isEmpty() ? sentence : sentence + QStringLiteral(" (détail : ") + said + u')';
}

QString TransferCodeHex(int code)
{
    return QString::number(quint32(code), 16).toUpper();
}

QString CleanServerName(const QString& name)
{
    QString clean = name;
    for (QChar& c : clean) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                        u == ' ' || u == '_' || u == '.' || u == '-';
        if (!ok)
            c = u'_';
    }
    return clean;
}

bool UploadFile(const QString& localPath, const QString& remotePath)
{
    return UploadFile(localPath, remotePath, 0);
}

namespace {
bool g_uploadAnswered = false;
int g_uploadStatus = 0;
} // namespace

bool UploadAnswered()
{
    return g_uploadAnswered;
}

int UploadStatus()
{
    return g_uploadStatus;
}

namespace {

// The upload of `localPath`, read as UploadFile or UploadOwnFile reads it (`own`).
bool Upload(const QString& localPath, const QString& remotePath, int timeoutMs, OwnFile* own)
{
    G_UploadResult.clear();
    g_uploadAnswered = false;
    g_uploadStatus = 0;
    const qsizetype slash = remotePath.lastIndexOf(u'/');
    if (slash < 0) {
        G_UploadResult = UploadFailure(QString(), QStringLiteral("5"),
                                       QStringLiteral("Argument ou appel de procédure incorrect"),
                                       QStringLiteral("Pelvarion"), 1);
        return false;
    }
    const QString folder = remotePath.left(slash);
    // The name may come from the user id: it must not break the header or reach another folder.
    const QString fileName = CleanServerName(remotePath.mid(slash + 1));

    // A file on a share ("MyFiles" linked to a NAS) is read in a helper, within the bound.
    QByteArray content;
    if (own ? !ReadOwnRegularFile(localPath, content, own) : !Files::Read(localPath, content).Done()) {
        G_UploadResult = UploadFailure(fileName, QStringLiteral("35"), QStringLiteral("Fichier introuvable"),
                                       QStringLiteral("Pelvarion"), 2);
        return false;
    }
    if (own)
        own->size = content.size();

    const QString crlf = QStringLiteral("\r\n");
    const QString boundary = QString::fromLatin1(KBoundary);
    const QByteArray body =
        StringToBytes(QStringLiteral("--") + boundary + crlf +
                      QStringLiteral("Content-Disposition: form-data; name=\"uploadfile\"; filename=\"") +
                      fileName + u'"' + crlf + QStringLiteral("Content-Type: application/octet-stream") +
                      crlf + crlf) +
        content + StringToBytes(crlf + QStringLiteral("--") + boundary + QStringLiteral("--"));

    const Exchange x = Run(ServerRoot() + QStringLiteral("/Dudidure/PLVN/httpUpload.php?Folder=") + folder,
                           &body, "multipart/form-data; boundary=" + KBoundary, timeoutMs);
    if (!x.answered()) {
        const int code = CodeOf(x);
        G_UploadResult = UploadFailure(fileName, TransferCodeHex(code),
                                       CodeDescription(code) + QStringLiteral(" : ") + x.errorText,
                                       QStringLiteral("QNetworkAccessManager"), 6);
        return false;
    }
    g_uploadAnswered = true;
    g_uploadStatus = x.status;
    bool ok = false;
    if (x.status == 200) {
        G_UploadResult = ReplyText(x);
        ok = G_UploadResult == u"UpLoadOK";
    } else {
        G_UploadResult = QString::number(x.status) + u' ' + QString::fromLatin1(x.reason);
    }
    LogEntry(QStringLiteral("Upload File"), G_UploadResult, localPath + QStringLiteral("\r\n") + remotePath);
    return ok;
}

} // namespace

bool UploadFile(const QString& localPath, const QString& remotePath, int timeoutMs)
{
    return Upload(localPath, remotePath, timeoutMs, nullptr);
}

bool UploadOwnFile(const QString& localPath, const QString& remotePath, OwnFile* sent)
{
    OwnFile read;
    const bool ok = Upload(localPath, remotePath, 0, &read);
    if (sent)
        *sent = read;
    return ok;
}

QByteArray StringToBytes(const QString& text)
{
    return ToAnsi(text);
}

int DownloadFile(const QString& url, const QString& localPath)
{
    const Exchange x = Run(url, nullptr, {});
    int code = CodeOf(x);
    if (code == 0 && !Files::Write(localPath, x.body).Done())
        code = TransferCodes::Failed;
    if (!url.contains(QStringLiteral(".key")) && !url.contains(QStringLiteral("Templates")) &&
        !url.contains(QStringLiteral(".use")))
        LogEntry(QStringLiteral("Download File"), QString::number(code),
                 url + QStringLiteral("\r\n") + localPath);
    return code;
}

QString DownloadErrorText(const QString& url, int code)
{
    return QStringLiteral("Erreur lors du téléchargement de ") + url + QStringLiteral("\nErreur : ") +
           TransferCodeHex(code);
}

namespace {

// The server's copy, fetched into a file of its own beside `localPath` and read back. Under the
// atomic writer's mark: a restore killed before it removes the copy leaves a file the next start
// removes as the program's own, and no name a keeper may have given a file is taken. `code` is 0
// once the copy is read.
QByteArray FetchCopy(const QString& url, const QString& localPath, int& code)
{
    // Beside a file on a share, the copy would be one more write there, read back and removed by
    // calls the window would wait on: it is taken in memory.
    if (Files::LiesAway(localPath)) {
        const Exchange x = Run(url, nullptr, {});
        code = CodeOf(x);
        LogEntry(QStringLiteral("Download File"), QString::number(code),
                 url + QStringLiteral("\r\n") + localPath);
        return code == 0 ? x.body : QByteArray();
    }
    const QString downloaded = WriteTemporaryPath(localPath);
    code = downloaded.isEmpty() ? TransferCodes::Failed : DownloadFile(url, downloaded);
    QByteArray bytes;
    if (code == 0 && !Files::Read(downloaded, bytes).Done())
        code = TransferCodes::NoData;
    if (!downloaded.isEmpty())
        Files::Remove(downloaded);
    return bytes;
}

// What the copy's replacement of the file in place did.
struct CopyInPlace {
    FileOutcome written;
    ReplacedVersion replaced;
    bool tookOut = false; // the version taken out was read: `takenOut`
    QByteArray takenOut;
};

// The keeper may have taken minutes to answer, and another program may have saved the file
// meanwhile: what is set aside is the file that stands under the name when the copy takes it, the
// file itself under a name no later restore writes over, never the bytes read before the question.
// Only a file that holds the copy itself loses nothing, and needs no copy of its own. A file made
// under the name meanwhile, where there was none, is kept alike.
CopyInPlace
PutCopyInPlace(const QString& localPath, const QString& backupPath, const QByteArray& copy,
               const std::function<FileOutcome(const QString&, const QByteArray&, ReplacedVersion*)>& write)
{
    CopyInPlace put;
    put.replaced.keepAs = KeptCopyPath(backupPath);
    put.replaced.known = [&put, &copy](const QByteArray& old) {
        put.tookOut = true;
        put.takenOut = old;
        return old == copy;
    };
    Files::WriteOptions options;
    options.replaced = &put.replaced;
    put.written = write ? write(localPath, copy, &put.replaced) : Files::Write(localPath, copy, options);
    put.replaced.known = {};
    return put;
}

// The backup under its usual name follows the version that was replaced, when it was not the one
// read before the question.
void BackupFollowsReplaced(const QString& localPath, const QString& backupPath, const QByteArray& before,
                           CopyInPlace& put, const QString& keptAs)
{
    if (!keptAs.isEmpty())
        put.tookOut = Files::Read(keptAs, put.takenOut).Done();
    if (put.tookOut && put.takenOut != before && !Files::Write(backupPath, put.takenOut).Done())
        LogEntry(QStringLiteral("Restauration"), QString(),
                 backupPath + QStringLiteral(" n'a pas pu prendre la version remplacée, conservée sous ") +
                     (keptAs.isEmpty() ? localPath : keptAs));
}

} // namespace

ServerRestore RestoreFromServer(
    const QString& url, const QString& localPath, const QString& backupPath,
    const std::function<bool(const QByteArray&)>& isWhole,
    const std::function<FileOutcome(const QString&, const QByteArray&, ReplacedVersion*)>& write,
    const std::function<bool(const QByteArray&, const QByteArray&)>& confirm)
{
    ServerRestore result;
    // A file linked into a share is made, read and written there by the files helper within the
    // bound: a share whose client answered the window's look from its cache holds the rest.
    if (const FileOutcome made = Files::MakeFolder(PathText::AbsoluteFolderOf(localPath));
        !made.Done() && made.Away()) {
        result.outcome = ServerRestore::ShareAway;
        return result;
    }
    const QByteArray bytes = FetchCopy(url, PathText::Absolute(localPath), result.code);
    if (result.code != 0)
        return result;
    if (!isWhole || !isWhole(bytes)) {
        result.outcome = ServerRestore::NotWhole;
        return result;
    }
    QByteArray before;
    const FileOutcome read = Files::Read(localPath, before);
    const bool exists = read.Done();
    if (!exists && read.result != FileResult::Missing) {
        result.outcome = read.Away() ? ServerRestore::ShareAway : ServerRestore::NotSaved;
        return result;
    }
    if (confirm && !confirm(bytes, before)) {
        result.outcome = ServerRestore::Declined;
        return result;
    }
    // The backup under its usual name is whole before anything else is written; without it nothing
    // is replaced.
    if (const FileOutcome backedUp =
            exists ? Files::Write(backupPath, before) : FileOutcome{FileResult::Done};
        !backedUp.Done()) {
        result.outcome = backedUp.ShareAway() ? ServerRestore::ShareAway : ServerRestore::NotSaved;
        return result;
    }
    CopyInPlace put = PutCopyInPlace(localPath, backupPath, bytes, write);
    // A copy of the copy itself, kept for want of a lease, is the program's own: nothing to tell.
    result.keptAs = put.replaced.Others().value(0);
    // In place but not confirmed on the disk (its folder's sync failed), the copy is restored all the
    // same: the caller reads what the name holds.
    result.confirmed = put.written.Done();
    if (!put.written.Done() && !put.replaced.placed) {
        result.outcome = put.written.ShareAway() ? ServerRestore::ShareAway : ServerRestore::NotSaved;
        return result;
    }
    result.outcome = ServerRestore::Restored;
    BackupFollowsReplaced(localPath, backupPath, before, put, result.keptAs);
    return result;
}

QString UnconfirmedWriteText(const QString& path)
{
    return QStringLiteral("Le disque n'a pas confirmé l'écriture du fichier ") + path +
           QStringLiteral(" : en cas de coupure de courant, l'ancienne version pourrait revenir. "
                          "Vérifiez le disque, puis enregistrez à nouveau.");
}

bool AcceptableDownload(const QString& name, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    if (name.compare(QStringLiteral("VerCheck.key"), Qt::CaseInsensitive) == 0)
        return LooksLikeVersionFile(bytes);
    if (name.endsWith(QStringLiteral(".key"), Qt::CaseInsensitive))
        return LooksLikeCatalogue(bytes);
    return true;
}

bool AcquireFile(const QString& name)
{
    const QString url = ServerFileUrl(name);
    const QString dest = G_DataPath + u'/' + name;
    const QString bak = dest.left(dest.size() - 4) + QStringLiteral(".bak");
    const QString title;
    // The keeper has been told already: a box per file would only say it again.
    if (ServerWithheld() || !DataFolderWritable()) {
        if (QNetworkReply* ahead = TakeSentAhead(url)) {
            ahead->abort();
            ahead->deleteLater();
        }
        return false;
    }
    Files::Remove(bak);

    // The answer is checked in memory and written once, straight over the copy in place (whole or not
    // at all): a download written beside it first, then read back and written again, cost the start two
    // writes to disk for each file.
    const Exchange x = Run(url, nullptr, {});
    int code = CodeOf(x);
    // An error page or a cut-off file served with status 200 must never replace a good copy.
    if (code == 0 && !AcceptableDownload(name, x.body))
        code = TransferCodes::NoData;
    if (code != 0) {
        MsgBoxLogged(QStringLiteral("Erreur lors du téléchargement de ") + url + u'\n' +
                         TransferCodeHex(code),
                     vbExclamation, title);
        return false;
    }
    // The version file is fetched afresh at every start and read only then: it does not wait for the
    // disk on the way to the launcher's disclaimer. A catalogue is what an offline start works with.
    const bool refetchable = name.compare(QStringLiteral("VerCheck.key"), Qt::CaseInsensitive) == 0;
    Files::WriteOptions options;
    options.refetchable = refetchable;
    if (!Files::Write(dest, x.body, options).Done()) {
        // The fresh copy stays beside the old one when it could not take its place.
        Files::Write(bak, x.body);
        MsgBoxLogged(QStringLiteral("Erreur lors du téléchargement de ") + dest + u'\n' +
                         QStringLiteral("Écriture impossible du fichier"),
                     vbExclamation, title);
        return false;
    }
    return true;
}

QString HttpGet(const QString& url)
{
    const Exchange x = Run(url, nullptr, {});
    if (!x.answered()) {
        const int code = CodeOf(x);
        return TransferCodeHex(code) + u' ' + CodeDescription(code) + QStringLiteral("\nLast DLL error : ") +
               QString::number(int(x.error)) + QStringLiteral(" : ") + x.errorText;
    }
    const QString result = x.status == 200 ? ReplyText(x)
                                           : QStringLiteral("HTTP ") + QString::number(x.status) + u' ' +
                                                 QString::fromLatin1(x.reason);
    LogEntry(QStringLiteral("HTTP ") + url, result, QString());
    return result;
}

QString URLEncode(const QString& text, bool blankAsPlus)
{
    static const char* hex = "0123456789ABCDEF";
    QString out;
    for (const char c : ToAnsi(text)) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
            out += QChar(b);
        else if (b == ' ')
            out += blankAsPlus ? QStringLiteral("+") : QStringLiteral("%20");
        else
            out += u'%' + QString(QChar(hex[b >> 4])) + QChar(hex[b & 15]);
    }
    return out;
}

QString ServerFileUrl(const QString& name)
{
    return ServerRoot() + QStringLiteral("/Dudidure/PLVN/") + name;
}

void SendAhead(const QStringList& urls)
{
    Ahead& ahead = SentAheadState();
    for (const QString& url : urls) {
        if (ahead.replies.count(url) || WithheldUrl(url))
            continue;
        QNetworkReply* reply = ahead.manager->get(RequestFor(url));
        ArmTimeout(reply, g_timeoutMs);
        ahead.replies[url] = reply;
    }
}

bool SentAhead(const QString& url)
{
    const auto& replies = SentAheadState().replies;
    const auto it = replies.find(url);
    return it != replies.end() && it->second;
}

bool AnsweredAhead(const QString& url)
{
    const auto& replies = SentAheadState().replies;
    const auto it = replies.find(url);
    return it != replies.end() && it->second && it->second->isFinished();
}

void WhenAnswered(const QString& url, QObject* context, std::function<void()> then)
{
    const auto& replies = SentAheadState().replies;
    const auto it = replies.find(url);
    QNetworkReply* reply = it != replies.end() ? it->second.data() : nullptr;
    // Abandoned replies take their steps with them.
    auto step = [generation = SentAheadState().generation, then = std::move(then)] {
        if (generation == SentAheadState().generation)
            then();
    };
    if (!reply || reply->isFinished()) {
        // Never from inside the caller: the step runs from the event loop, as a late answer would.
        QTimer::singleShot(0, context, std::move(step));
        return;
    }
    QObject::connect(reply, &QNetworkReply::finished, context, std::move(step), Qt::QueuedConnection);
}

void DropSentAhead()
{
    ++SentAheadState().generation;
    auto& replies = SentAheadState().replies;
    for (auto& [url, reply] : replies)
        if (reply) {
            reply->disconnect();
            reply->abort();
            delete reply.data();
        }
    replies.clear();
}
