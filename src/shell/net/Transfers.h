#pragma once

// Every exchange with the maker's web server. All calls are synchronous: the caller waits,
// bounded by a time-out, while the event loop keeps the windows drawn (user input waits too).
// A GET may be sent ahead (SendAhead): the call that later asks for the same address takes that
// reply, already come or still on its way, instead of asking again, so that several requests
// travel at once while their effects stay in the order of the calls.
// https addresses have their certificates checked; nothing is ever accepted unverified.

#include "shell/files/DoorTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
struct OwnFile;
struct ReplacedVersion;

// Sends a local file into "<folder>/<file name>" on the server. Always sets G_UploadResult.
bool UploadFile(const QString& localPath, const QString& remotePath);
// The same, waiting at most `timeoutMs` (never longer than the usual time-out): for an upload that
// must not hold a closing window for long.
bool UploadFile(const QString& localPath, const QString& remotePath, int timeoutMs);
// The same for a file of the program's own (a statistics record, the journal, an error report): sent
// only when a regular file stands under its name, read where it stands, never through a link and never
// waiting on a pipe. `sent` tells which file was read (`regular` false: none was, and nothing left),
// for RemoveOwnFile (shell/core/TextCodec.h) to remove only that file once it is on the server.
bool UploadOwnFile(const QString& localPath, const QString& remotePath, OwnFile* sent);
// Whether the server answered the last UploadFile, whatever it answered: a failed upload it answered
// is a refusal of that file (too large, say), not a server out of reach.
bool UploadAnswered();
// The HTTP status of the server's answer to the last UploadFile (0 when it did not answer).
int UploadStatus();
constexpr int kTooLargeStatus = 413; // the server refuses a file for its size
// One byte per character, Windows-1252.
QByteArray StringToBytes(const QString& text);
// 0 on success, otherwise a failure code (see below); shows nothing. The file is written, whole and
// atomically, only after status 200.
int DownloadFile(const QString& url, const QString& localPath);
// Fetches "/Dudidure/PLVN/<name>" into G_DataPath/<name>; true only when the fresh copy is in place.
// Nothing is fetched nor shown while the server is withheld or the data folder takes no file
// (DataFolderWritable, shell/core/DataFolder.h).
// The copy in place is replaced only by a complete answer that passes a content check, so a failed,
// cut-off or garbage download leaves the previous copy untouched.
bool AcquireFile(const QString& name);
// The reply body on status 200, otherwise a status or error text. Never throws.
QString HttpGet(const QString& url);
QString URLEncode(const QString& text, bool blankAsPlus);

// A name that becomes part of a server path or of the upload header: every character other than
// A-Z a-z 0-9 blank "_" "." "-" becomes "_".
QString CleanServerName(const QString& name);

// True when the bytes fetched for `name` may replace the local copy: a version file starts with six
// digits; a catalogue (.key) decodes line by line and holds a record; anything else is not empty.
bool AcceptableDownload(const QString& name, const QByteArray& bytes);

// The failure codes of DownloadFile, as the platform's download call numbers them.
namespace TransferCodes {
constexpr int NotFound = int(0x800C0005); // server or file not found (also no connection)
constexpr int NoData = int(0x800C0007);   // an answer without usable content
constexpr int Failed = int(0x800C0008);   // any other failed transfer (cut off, bad status, write error)
constexpr int TimedOut = int(0x800C000B); // no complete answer within the time-out
constexpr int Security = int(0x800C000E); // the server's certificate was refused
} // namespace TransferCodes

// A transport failure as the keeper reads it: a French sentence for Qt's error number
// (QNetworkReply::NetworkError; "La communication avec le serveur a échoué." for one without its own),
// then Qt's text as detail: "Connexion refusée par le serveur. (détail : <Qt's text>)".
QString NetworkFailureText(int networkError, const QString& detail);

// A code as upper-case hexadecimal without leading zeros ("800C0005").
QString TransferCodeHex(int code);
// "Erreur lors du téléchargement de <url>", a line feed, "Erreur : <code in hexadecimal>".
QString DownloadErrorText(const QString& url, int code);

// Puts a user's own file back from its copy on the server without ever risking the file in place:
// the copy goes into a file of its own beside it (named as the atomic writer names its temporaries,
// removed afterwards, and by the next start if the program is killed before), must come
// with status 200 and pass `isWhole`, then `confirm` (given the copy and the file in place, empty when
// there is none) may still decline it. The file in place is first copied whole to `backupPath`; only
// then is it replaced at once through `write` (a temporary file put in its place), which sets aside
// the file standing under the name at that very instant (ReplacedVersion), whatever another program
// saved there while the keeper answered: the file itself, under a name of its own beside the backup
// that no later restore overwrites (`keptAs`), unless it holds the copy itself. `backupPath` then
// holds that version. Whatever fails before the replacement, the file in place is as it was. Where
// there is no file yet, one made under the name meanwhile is kept alike.
struct ServerRestore {
    // ShareAway: the file lies on a share that did not answer within the bound (nothing replaced).
    enum Outcome { Restored, DownloadFailed, NotWhole, NotSaved, Declined, ShareAway };
    Outcome outcome = DownloadFailed;
    int code = 0;   // the download's failure code (DownloadFailed)
    QString keptAs; // where the file replaced is kept (Restored; empty when there was none)
    bool confirmed = true; // false: restored, but the disk did not confirm it (its folder's sync failed)
    bool ok() const { return outcome == Restored; }
};
ServerRestore RestoreFromServer(
    const QString& url, const QString& localPath, const QString& backupPath,
    const std::function<bool(const QByteArray&)>& isWhole,
    const std::function<FileOutcome(const QString&, const QByteArray&, ReplacedVersion*)>& write = {},
    const std::function<bool(const QByteArray& copy, const QByteArray& current)>& confirm = {});

// What the keeper reads of a save or a restore whose file has its name but whose folder the disk did
// not confirm (ServerRestore's `confirmed` false): the old version might come back after a power cut.
QString UnconfirmedWriteText(const QString& path);

// "<ServerRoot>/Dudidure/PLVN/<name>", the address AcquireFile fetches.
QString ServerFileUrl(const QString& name);
// Sends a GET for each address not already on its way; its time-out starts now. HttpGet,
// DownloadFile and AcquireFile asking for that address take the reply once, as if they had sent it.
void SendAhead(const QStringList& urls);
// A reply sent ahead and not yet taken is on its way (SentAhead) or has come (AnsweredAhead).
bool SentAhead(const QString& url);
bool AnsweredAhead(const QString& url);
// Runs `then` from the event loop once the reply sent ahead to `url` has come (or timed out), or
// at the next turn when it already has or none was sent; never once `context` is gone.
void WhenAnswered(const QString& url, QObject* context, std::function<void()> then);
// Abandons every reply sent ahead and not yet taken (tests, between two runs).
void DropSentAhead();

// What the start-up has told the keeper already, so that the transfers say no more about it.
// The server cannot be had at this start (its port is another program's, the stand-in did not
// start): for the rest of the run nothing is asked of ServerRoot, every such transfer fails at once
// with `reason` as its error text, and AcquireFile shows nothing (the copies in the data folder
// serve). Reset by AllowServer (tests, a new start in the same process).
void WithholdServer(const QString& reason);
void AllowServer();
bool ServerWithheld();

// The time-out of every transfer, 30 s unless changed (tests shorten it).
void SetTransferTimeout(int milliseconds);
int TransferTimeout();
