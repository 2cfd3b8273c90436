#pragma once

// Every exchange with the maker's web server. All calls are synchronous: the caller waits,
// bounded by a time-out, while the event loop keeps the windows drawn.

#include <QByteArray>
#include <QString>

// Sends a local file into "<folder>/<file name>" on the server. Always sets G_UploadResult.
bool UploadFile(const QString& localPath, const QString& remotePath);
// One byte per character, Windows-1252.
QByteArray StringToBytes(const QString& text);
// 0 on success, otherwise a failure code; shows nothing.
int DownloadFile(const QString& url, const QString& localPath);
// Fetches "/Dudidure/PLVN/<name>" into G_DataPath/<name>; true only when the fresh copy is in place.
bool AcquireFile(const QString& name);
// The reply body on status 200, otherwise a status or error text. Never throws.
QString HttpGet(const QString& url);
QString URLEncode(const QString& text, bool blankAsPlus);
