/*
 * Answers each transfer at once with a failure value, without touching the network; only the two
 * text conversions compute a result.
 */
#include "Transfers.h"

#include "Globals.h"
#include "TextCodec.h"

#include <QUrl>

bool UploadFile(const QString&, const QString&)
{
    G_UploadResult = QStringLiteral("Not connected");
    return false;
}
QByteArray StringToBytes(const QString& text) { return ToAnsi(text); }
int DownloadFile(const QString&, const QString&) { return -1; }
bool AcquireFile(const QString&) { return false; }
QString HttpGet(const QString&) { return QStringLiteral("Not connected"); }
// Encodes the UTF-8 bytes, so "a b" gives "a%20b".
QString URLEncode(const QString& text, bool) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
