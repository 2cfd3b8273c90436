#pragma once

// Every file the program reads or writes is Windows-1252 text with CR LF line ends, as the stored
// files and the server expect. These are the only conversions between QString and file bytes.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QFile;

QByteArray ToAnsi(const QString& text);    // characters outside Windows-1252 become "?"
QString FromAnsi(const QByteArray& bytes); // the five unassigned bytes map to U+0081 etc.
bool IsAnsiEncodable(const QString& text);

// Splits file bytes into lines; CR LF, LF or CR alone each end a line; a final line without an end
// is kept, an empty tail is not. ReadAnsiLines gives them decoded.
QList<QByteArray> SplitLines(const QByteArray& bytes);
QStringList ReadAnsiLines(const QByteArray& bytes);

// The lines of a records file the keeper adds to for years and opens in other programs (the
// logbook's "Data.par", the analysis history "ICP.log"): line ends of any kind as SplitLines takes
// them, and a UTF-8 byte-order mark an editor put in front dropped, as it belongs to no line. Both
// files are read through this one function, so that a line is the same line to every reader and
// writer of them. ReadRecordLines gives them decoded.
QList<QByteArray> RecordFileLines(const QByteArray& bytes);
// The bytes without the UTF-8 byte-order mark an editor may have put in front.
QByteArray WithoutByteOrderMark(const QByteArray& bytes);
QStringList ReadRecordLines(const QByteArray& bytes);

// Lines joined with CR LF after each line, then encoded.
QByteArray JoinAnsiLines(const QStringList& lines);

// Writes the whole file through a temporary file beside it that replaces it in one rename (the
// writer's steps and the clean-up of interrupted writes: AtomicWrite.h). `beforeCommit`, when
// given, runs once the content is on disk and before the rename; returning false cancels the write.
// `replaced`, when given, keeps the version the new file takes the place of when it is not the one
// the caller knows, under a name of its own (ReplacedVersion, AtomicWrite.h): a version another
// program saved after `beforeCommit` looked is kept rather than lost. False on any failure; until
// the new file has its name, the old file is untouched.
struct ReplacedVersion;
bool WriteFileAtomically(const QString& path, const QByteArray& bytes,
                         const std::function<bool()>& beforeCommit = {}, ReplacedVersion* replaced = nullptr);
// The same for a copy the server gives again at every start (the version file): replaced in one
// rename too, but without waiting for the disk first. After a power cut it may be the old copy or an
// empty or short one, which its readers take as no version file and the next start fetches afresh.
bool WriteRefetchableFileAtomically(const QString& path, const QByteArray& bytes);
// The lines written whole through the atomic writer. Returns false on failure.
bool WriteAnsiLines(const QString& path, const QStringList& lines);
// Opens `file` (ReadOnly, or Append, which makes a missing file) only when its name holds a regular
// file where it stands: a link under the name (a sync tool's, a dot-file manager's, which may name any
// file, another tank's records among them) is not followed, and a pipe or a device there is opened in
// no way that waits. For the program's own files (the journal, the record of its copies), never for a
// keeper's, whose links are followed. Returns false when it is not opened.
// `opened`, when given, tells which file was opened (OwnFile), so that only that file is later removed.
struct OwnFile;
bool OpenOwnRegularFile(QFile& file, QIODevice::OpenMode mode, OwnFile* opened = nullptr);
// The whole of `path` when it is a regular file of the program's own where it stands, opened as
// OpenOwnRegularFile opens it; false (and no bytes) otherwise.
bool ReadOwnRegularFile(const QString& path, QByteArray& bytes, OwnFile* opened = nullptr);
// A regular file of the program's own, as it stood under its name (never through a link): its device
// and its number on it. `regular` false: no such file stood there.
struct OwnFile {
    bool regular = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1; // the bytes read from it, once read (an upload's)
};
// What stands under `path` itself, a link not followed: nothing is asked of what a link names, which
// may be a share that does not answer.
OwnFile OwnRegularFileAt(const QString& path);
// Removes `path` only when it still is the regular file `file` (what was read and sent, say): a link
// or another file put under the name meanwhile stays. False when nothing was removed.
bool RemoveOwnFile(const QString& path, const OwnFile& file);
// Removes from the journal `path` what was read of it and sent (`sent`, its first `sent.size` bytes),
// when it still is that file: the lines appended since (by a thread still at work) stay for the next
// closing. False when nothing was removed.
bool RemoveSentJournal(const QString& path, const OwnFile& sent);
// A name in a folder, with what stands under it as it stands there: a link is a link, whatever it
// names. Telling a link to a folder from a link to a file means looking where it leads, and a link
// into a share that does not answer holds that look for as long as the share stays away.
struct StandingEntry {
    enum Kind { File, Folder, Link, Other };
    QString name;
    Kind kind = Other;
};
// Every entry of `folder` (hidden ones included), none of them followed; `folder` itself is listed
// through a link only with `folderThroughLink`.
QList<StandingEntry> EntriesAsTheyStand(const QString& folder, bool folderThroughLink = true);
// The names of the regular files standing in `folder` itself, by name, hidden ones (".name") left
// out: neither `folder` through a link nor anything a link in it names, which the listing never looks
// at (a link into a share that does not answer holds nothing).
QStringList OwnRegularFilesIn(const QString& folder);
// Appends to a journal (the log): the flush and the closing are checked, but the disk is not waited
// for, as a journal is no record. Only a regular file is appended to, never through a link. Returns
// false on failure, never throws.
bool AppendAnsi(const QString& path, const QString& text);
