/*
 * Downloads a listing into a staging folder, parses it, then downloads its entries one by one and
 * checks each from disk before a single swap replaces the target folder. The order matters: the
 * swap comes last, so an earlier return never touches the target. Failures after the start go
 * through two local functions that clear the staging folder and fill the result, while the helpers
 * above build the French error texts. The result object is filled as the work advances, so on
 * failure it still tells how far it got.
 */
#include "TemplateDownload.h"

#include "templateset.h"

#include "shell/files/Door.h"
#include "shell/net/Transfers.h"

#include <QUrl>

namespace {

// The "line" of an error: where in the work it happened.
constexpr int kLinePrepare = 3, kLineFetch = 6, kLineSwap = 9;
constexpr int kBadFileName = 52;

QString ErrorText(const QString& number, const QString& description, const QString& source, int line)
{
    return QStringLiteral("Erreur ") + number + QStringLiteral(" (") + description + QStringLiteral(") de ") +
           source + QStringLiteral(" ligne ") + QString::number(line);
}

QString TransferDescription(int code)
{
    switch (code) {
    case TransferCodes::NotFound: return QStringLiteral("Serveur ou fichier introuvable");
    case TransferCodes::NoData: return QStringLiteral("Aucune donnée utilisable");
    case TransferCodes::TimedOut: return QStringLiteral("Délai de connexion dépassé");
    case TransferCodes::Security: return QStringLiteral("Certificat du serveur refusé");
    default: return QStringLiteral("Echec du transfert");
    }
}

QString TransferError(int code, const QString& what)
{
    return ErrorText(TransferCodeHex(code), TransferDescription(code) + QStringLiteral(" : ") + what,
                     QStringLiteral("QNetworkAccessManager"), kLineFetch);
}

// Success is reported through ok because the returned bytes alone can't tell a failed read from an
// empty file.
QByteArray ReadAll(const QString& path, bool* ok)
{
    QByteArray bytes;
    *ok = Files::Read(path, bytes).Done();
    return bytes;
}

} // namespace

TemplateFetch FetchTemplates(const QString& dataPath, const QString& serverRoot,
                             const std::function<void(const QString&)>& showing)
{
    TemplateFetch r;
    const QString target = dataPath + QStringLiteral("/Templates");
    // A fixed name beside the models: what an interrupted download left is cleared by the next one.
    const QString staged = target + QStringLiteral(".new");
    // Captures by reference, so it returns the result with the count and last name reached so far.
    // The staging folder is removed here, which lets callers simply return its value.
    auto folderFailed = [&](const QString& folder, const QString& what, int line) {
        Distribution::RemoveTree(staged);
        r.outcome = TemplateFetch::FolderFailed;
        r.folder = folder;
        r.error = ErrorText(QStringLiteral("75"), what, QStringLiteral("Pelvarion"), line);
        return r;
    };
    auto downloadFailed = [&](const QString& error) {
        Distribution::RemoveTree(staged);
        r.outcome = TemplateFetch::DownloadFailed;
        r.error = error;
        return r;
    };

    // Leftovers must go before the folder is made, otherwise files absent from the new listing
    // would be swapped in with the rest.
    if (!Distribution::RemoveTree(staged))
        return folderFailed(staged, QStringLiteral("Erreur d'accès au chemin/fichier"), kLinePrepare);
    if (!Files::MakeFolder(staged).Done())
        return folderFailed(staged, QStringLiteral("Erreur d'accès au chemin/fichier"), kLinePrepare);

    const QString root = serverRoot + QStringLiteral("/Dudidure/PLVN/");
    const QString listingPath = staged + QStringLiteral("/Templates.lst");
    const int listingCode = DownloadFile(root + QStringLiteral("Templates.lst"), listingPath);
    if (listingCode != 0)
        return downloadFailed(TransferError(listingCode, QStringLiteral("Templates.lst")));
    bool read = false;
    const QByteArray listingBytes = ReadAll(listingPath, &read);
    // The listing lives in the staging folder, so it is deleted once read to keep it out of the
    // installed set.
    Files::Remove(listingPath);
    const Distribution::TemplateListing listing = Distribution::ReadTemplateManifest(listingBytes);
    if (!read || !listing.ok) {
        const QString why = QStringLiteral("Templates.lst : ") + listing.why;
        // A bad file name gets its own error number; an unreadable or otherwise rejected listing
        // is reported as unusable data.
        if (listing.badName)
            return downloadFailed(ErrorText(QString::number(kBadFileName),
                                            QStringLiteral("Nom de fichier incorrect, ") + why,
                                            QStringLiteral("Pelvarion"), kLineFetch));
        return downloadFailed(TransferError(TransferCodes::NoData, why));
    }

    for (const Distribution::TemplateEntry& e : listing.entries) {
        const QString folder = staged + u'/' + e.folder;
        if (!Files::MakeFolder(folder).Done())
            return folderFailed(folder, QStringLiteral("Erreur d'accès au chemin/fichier"), kLineFetch);
        r.last = e.name();
        if (showing)
            showing(r.last);
        // Folder and file are encoded separately so that the slash between them stays a separator;
        // a space becomes %20. The encoded result is pure ASCII, so the Latin-1 conversion loses
        // nothing.
        const QString url = root + QStringLiteral("Templates/") +
                            QString::fromLatin1(QUrl::toPercentEncoding(e.folder)) + u'/' +
                            QString::fromLatin1(QUrl::toPercentEncoding(e.file));
        const QString local = folder + u'/' + e.file;
        const int code = DownloadFile(url, local);
        if (code != 0)
            return downloadFailed(TransferError(code, e.name()));
        // A transfer code of 0 is not enough: the file is read back from disk and compared with
        // its listing entry, and one mismatch abandons the whole set.
        const QByteArray bytes = ReadAll(local, &read);
        if (!read || !Distribution::MatchesTemplateEntry(e, bytes))
            return downloadFailed(TransferError(TransferCodes::NoData,
                                                QStringLiteral("fichier incomplet ou altéré ") + e.name()));
        // Counts files that passed the check; they are in place only when the outcome is
        // Installed.
        ++r.files;
    }

    QString why;
    if (!Distribution::SwapInFolder(staged, target, &why))
        return folderFailed(target, why, kLineSwap);
    r.outcome = TemplateFetch::Installed;
    return r;
}
