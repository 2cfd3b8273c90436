#include "shell/core/TextCodec.h"

#include "shell/files/AtomicWriteInternals.h"
#include "shell/files/HereCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// Bytes 0x80..0x9F of Windows-1252; the five unassigned positions keep their C1 code.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int EncodeChar(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}
} // namespace

QByteArray ToAnsi(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // A character beyond the 16-bit range is one character to the reader: one "?", not two.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        int b = EncodeChar(ch.unicode());
        out.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

QString FromAnsi(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        out.append(b >= 0x80 && b < 0xA0 ? QChar(kHigh[b - 0x80]) : QChar(b));
    }
    return out;
}

bool IsAnsiEncodable(const QString& text)
{
    for (QChar ch : text)
        if (EncodeChar(ch.unicode()) < 0)
            return false;
    return true;
}

QList<QByteArray> SplitLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.append(bytes.mid(start, i - start));
            if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(bytes.mid(start));
    return lines;
}

QStringList ReadAnsiLines(const QByteArray& bytes)
{
    QStringList lines;
    for (const QByteArray& line : SplitLines(bytes))
        lines.append(FromAnsi(line));
    return lines;
}

QByteArray WithoutByteOrderMark(const QByteArray& bytes)
{
    constexpr char bom[] = "\xEF\xBB\xBF";
    return bytes.startsWith(bom) ? bytes.mid(3) : bytes;
}

QList<QByteArray> RecordFileLines(const QByteArray& bytes)
{
    return SplitLines(WithoutByteOrderMark(bytes));
}

QStringList ReadRecordLines(const QByteArray& bytes)
{
    QStringList lines;
    for (const QByteArray& line : RecordFileLines(bytes))
        lines.append(FromAnsi(line));
    return lines;
}

QByteArray JoinAnsiLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        out += ToAnsi(line);
        out += "\r\n";
    }
    return out;
}

bool WriteAnsiLines(const QString& path, const QStringList& lines)
{
    return WriteFileAtomically(path, JoinAnsiLines(lines));
}

bool OpenOwnRegularFile(QFile& file, QIODevice::OpenMode mode, OwnFile* opened)
{
    if (opened)
        *opened = {};
    const bool append = mode.testFlag(QIODevice::Append);
#ifdef Q_OS_UNIX
    const int flags =
        (append ? O_WRONLY | O_APPEND | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), flags, 0666);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, append ? QIODevice::Append : QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    if (opened)
        *opened = {true, quint64(info.st_dev), quint64(info.st_ino)};
    return true;
#else
    if (QFileInfo(file.fileName()).isSymLink() ||
        !file.open(append ? QIODevice::Append : QIODevice::ReadOnly))
        return false;
    if (opened)
        opened->regular = true;
    return true;
#endif
}

bool ReadOwnRegularFile(const QString& path, QByteArray& bytes, OwnFile* opened)
{
    bytes.clear();
    QFile own(path);
    if (!OpenOwnRegularFile(own, QIODevice::ReadOnly, opened))
        return false;
    // Read no further than any file of the program's holds: one grown without end (a journal a runaway
    // thread appends to) is refused, not taken whole.
    int error = 0;
    return ReadAtMost(own.handle(), bytes, kMostReadBytes, error);
}

OwnFile OwnRegularFileAt(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {true, quint64(info.st_dev), quint64(info.st_ino)};
#else
    const QFileInfo info(path);
    return {info.isFile() && !info.isSymLink(), 0, 0};
#endif
}

namespace {

// Whether `path` still is the regular file `file` (what was read and sent, say).
bool StillStands(const QString& path, const OwnFile& file)
{
    if (!file.regular)
        return false;
    const OwnFile standing = OwnRegularFileAt(path);
    return standing.regular && standing.device == file.device && standing.inode == file.inode;
}

} // namespace

bool RemoveOwnFile(const QString& path, const OwnFile& file)
{
    return StillStands(path, file) && QFile::remove(path);
}

QList<StandingEntry> EntriesAsTheyStand(const QString& folder, bool folderThroughLink)
{
    QList<StandingEntry> entries;
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(folder).constData(),
               O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | (folderThroughLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return entries;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return entries;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        // Some file systems give no kind in the listing: the entry itself is looked at, never followed.
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(info.st_mode)   ? DT_REG
                   : S_ISDIR(info.st_mode) ? DT_DIR
                   : S_ISLNK(info.st_mode) ? DT_LNK
                                           : DT_UNKNOWN;
        }
        entries.append({QFile::decodeName(name), type == DT_REG   ? StandingEntry::File
                                                 : type == DT_DIR ? StandingEntry::Folder
                                                 : type == DT_LNK ? StandingEntry::Link
                                                                  : StandingEntry::Other});
    }
    ::closedir(dir);
#else
    if (!folderThroughLink && QFileInfo(folder).isSymLink())
        return entries;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        entries.append({info.fileName(), info.isSymLink() ? StandingEntry::Link
                                         : info.isDir()   ? StandingEntry::Folder
                                         : info.isFile()  ? StandingEntry::File
                                                          : StandingEntry::Other});
#endif
    return entries;
}

QStringList OwnRegularFilesIn(const QString& folder)
{
    QStringList names;
    for (const StandingEntry& entry : EntriesAsTheyStand(folder, false))
        if (entry.kind == StandingEntry::File && !entry.name.startsWith(u'.'))
            names << entry.name;
    names.sort();
    return names;
}

namespace {

// The journal's appends and the closing's removal of what it sent take turns: a line a thread adds
// while the journal is sent is kept, never removed unsent. Recursive: a failure the removal journals
// appends in its own turn. Never destroyed, as a thread may journal as the program ends.
std::recursive_mutex& JournalTurn()
{
    static auto* turn = new std::recursive_mutex;
    return *turn;
}

} // namespace

bool RemoveSentJournal(const QString& path, const OwnFile& sent)
{
    if (sent.size < 0)
        return false;
    const std::lock_guard turn(JournalTurn());
    if (!StillStands(path, sent))
        return false;
    QFile journal(path);
    if (!OpenOwnRegularFile(journal, QIODevice::ReadOnly))
        return false;
    if (journal.size() <= sent.size) {
        journal.close();
        return QFile::remove(path);
    }
    if (!journal.seek(sent.size))
        return false;
    const QByteArray later = journal.readAll();
    journal.close();
    // What came after the read takes the journal's place whole, through the writer, so that a
    // failure halfway loses none of it.
    return WriteInternals::WriteOwnFileAtomically(path, later);
}

bool AppendAnsi(const QString& path, const QString& text)
{
    // The journal is the program's own file where it stands.
    const std::lock_guard turn(JournalTurn());
    QFile appended(path);
    if (!OpenOwnRegularFile(appended, QIODevice::Append))
        return false;
    const QByteArray bytes = ToAnsi(text);
    if (appended.write(bytes) != bytes.size() || !appended.flush())
        return false;
    // The journal is no record: its lines are not waited for on the disk (a wait for each line made a
    // reader that journals many of them freeze its window). A lost share still tells at the closing.
    appended.close();
    return appended.error() == QFileDevice::NoError;
}
