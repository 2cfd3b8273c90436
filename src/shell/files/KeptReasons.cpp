#include "KeptReasons.h"

#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/Door.h"
#include "shell/files/LinkedWork.h"
#include "shell/files/PathText.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Whether a file of the data folder stands there, looked at without following a link: a link under a
// kept name may lead into a share that does not answer.
bool Stands(const QString& path)
{
    return StandsAsLink(path) || Files::Exists(path);
}

// The note, named for what it holds; the one earlier versions kept the reasons in alone is read when
// it is the only one, and leaves once the note is written.
QString KeptNote(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/.pelvarion-ordre-et-raisons");
}

QString EarlierReasonNote(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/.pelvarion-log-book-raisons");
}

// A place that cannot be read (a damaged note, a hand edit).
constexpr qint64 kUnreadPlace = -1;

struct Kept {
    QString name;
    qint64 place = 0;
    QString reason;
    QString unread; // a place that cannot be read, as written, written back as it stood
    bool operator==(const Kept&) const = default;
};

struct Note {
    qint64 last = 0; // the last place given, whether its file is still there or not
    QList<Kept> files;
    bool operator==(const Note&) const = default;
};

// No keeper keeps this many words in a lifetime (a million a day for a thousand years is 4e11): a
// count beyond it is a damaged note, or one a program mangled, and would soon overflow.
constexpr qint64 kPlausiblePlace = 1'000'000'000'000'000;

// A place as written: a count too large to hold is the largest there is, never none (a line with no
// place counts as older than every placed one, which would make the newest word the oldest).
bool ReadPlace(const QString& field, qint64& place)
{
    bool number = false;
    place = field.toLongLong(&number);
    if (number)
        return place >= 0;
    if (field.isEmpty() || std::any_of(field.begin(), field.end(), [](QChar c) { return !c.isDigit(); }))
        return false;
    place = std::numeric_limits<qint64>::max();
    return true;
}

// A note whose counts grew past belief gets its places again, from 1, in the order they stood (equal
// ones in the order of their lines, which is the order they were noted in): what the order says is
// kept, and the next place given is again after every other.
void Renumber(Note& note)
{
    const bool damaged = note.last > kPlausiblePlace ||
                         std::any_of(note.files.begin(), note.files.end(),
                                     [](const Kept& kept) { return kept.place > kPlausiblePlace; });
    if (!damaged)
        return;
    QList<Kept*> placed;
    for (Kept& kept : note.files)
        if (kept.place > 0)
            placed << &kept;
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Kept* a, const Kept* b) { return a->place < b->place; });
    qint64 next = 0;
    for (Kept* kept : std::as_const(placed))
        kept->place = ++next;
    note.last = next;
}

// The note's lines, in the order written; never through a link. "\t<last place>" first, then
// "<name>\t<place>\t<reason>" for each file; the earlier note's lines are "<name>\t<reason>".
Note ReadNote(const QString& dataFolder)
{
    Note note;
    QByteArray bytes;
    if (ReadOwnRegularFile(KeptNote(dataFolder), bytes)) {
        for (const QString& line : ReadRecordLines(bytes)) {
            const QStringList fields = line.split(u'\t');
            qint64 place = 0;
            const bool read = fields.size() >= 2 && ReadPlace(fields[1], place);
            // A file whose place cannot be read stays in the note as it stood, its place unknown: left
            // out, it would count as older than every placed word, the newest one perhaps.
            if (!read && !fields[0].isEmpty())
                note.files.append({fields[0], kUnreadPlace, fields.mid(2).join(u'\t'), fields.value(1)});
            if (!read)
                continue;
            if (!fields[0].isEmpty())
                note.files.append({fields[0], place, fields.mid(2).join(u'\t')});
            note.last = std::max(note.last, place);
        }
        Renumber(note);
        return note;
    }
    if (!ReadOwnRegularFile(EarlierReasonNote(dataFolder), bytes))
        return note;
    for (const QString& line : ReadRecordLines(bytes)) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab > 0)
            note.files.append({line.left(tab), 0, line.mid(tab + 1)});
    }
    return note;
}

bool WriteNote(const QString& dataFolder, const Note& note)
{
    const QString path = KeptNote(dataFolder);
    if (StandsAsLink(path))
        return false;
    QStringList lines;
    lines << u'\t' + QString::number(note.last);
    for (const Kept& kept : note.files)
        lines << kept.name + u'\t' +
                     (kept.place == kUnreadPlace ? kept.unread : QString::number(kept.place)) + u'\t' +
                     kept.reason;
    if (!WriteFileAtomically(path, JoinAnsiLines(lines)))
        return false;
    const QString earlier = EarlierReasonNote(dataFolder);
    if (!StandsAsLink(earlier) && Files::Exists(earlier))
        Files::Remove(earlier);
    return true;
}

// A word noted while the note could not be written (a full disk, a folder that refuses new files):
// held here, in the order noted, and given its place over whatever the note holds at every reading,
// until a later writing of the note takes it in. So the order this program tells never loses it,
// and a word that landed stays newer than every word kept before it.
struct Unwritten {
    QString name;
    QString reason;
};

// The note is read, changed and written again by the window's thread and by a write landing beside
// it: one at a time. The words not yet written are this process's own, kept under the same turn.
std::mutex& NoteMutex()
{
    static auto* turn = new std::mutex;
    return *turn;
}

QHash<QString, QList<Unwritten>>& UnwrittenWords()
{
    static auto* unwritten = new QHash<QString, QList<Unwritten>>;
    return *unwritten;
}

// The note as this process knows it: as written, then each word not yet written in its place.
Note CurrentNote(const QString& dataFolder)
{
    Note note = ReadNote(dataFolder);
    for (const Unwritten& word : UnwrittenWords().value(dataFolder)) {
        note.files.removeIf([&word](const Kept& kept) { return kept.name == word.name; });
        note.files.append({word.name, ++note.last, word.reason});
    }
    return note;
}

// The note's turn between programs too: two computers using one data folder on a share, or two
// sessions of one, each read the note, change it and write it whole; the one writing last would
// lose the other's places. The kernel's lock on a file of the note's own beside it (the note itself
// is replaced at each writing, and a lock on a file gone goes with it). A folder that takes no such
// file, or a file system without locks, has the turn of this process only.
class NoteTurn {
public:
    explicit NoteTurn(const QString& dataFolder) : lock_(NoteMutex())
    {
        const QByteArray native = PathText::Encode(KeptNote(dataFolder) + QStringLiteral(".verrou"));
        fd_ = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~NoteTurn()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    NoteTurn(const NoteTurn&) = delete;
    NoteTurn& operator=(const NoteTurn&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
    int fd_ = -1;
};

// Writes `note`, which holds every word not yet written: they are then; else they wait for the next
// writing, and the journal says the note could not be written.
bool Written(const QString& dataFolder, const Note& note)
{
    if (WriteNote(dataFolder, note)) {
        UnwrittenWords().remove(dataFolder);
        return true;
    }
    LogEntry(QStringLiteral("Ordre des valeurs"), QString(),
             QStringLiteral("Note de l'ordre des valeurs non écrite : ") + KeptNote(dataFolder));
    return false;
}

} // namespace

bool NoteKeptReason(const QString& dataFolder, const QString& keptName, const QString& reason)
{
    const NoteTurn turn(dataFolder);
    Note note = CurrentNote(dataFolder);
    QList<Kept> files;
    for (const Kept& kept : std::as_const(note.files))
        if (kept.name != keptName && Stands(dataFolder + u'/' + kept.name))
            files << kept;
    note.files = files;
    ++note.last;
    note.files.append({keptName, note.last, reason});
    if (Written(dataFolder, note))
        return true;
    UnwrittenWords()[dataFolder].append({keptName, reason});
    return false;
}

namespace {

Note CurrentNoteHere(const QString& dataFolder)
{
    const std::lock_guard turn(NoteMutex());
    return CurrentNote(dataFolder);
}

} // namespace

QString KeptReason(const QString& dataFolder, const QString& keptName)
{
    for (const Kept& kept : CurrentNoteHere(dataFolder).files)
        if (kept.name == keptName)
            return kept.reason;
    return {};
}

qint64 KeptPlace(const QString& dataFolder, const QString& keptName)
{
    for (const Kept& kept : CurrentNoteHere(dataFolder).files)
        if (kept.name == keptName)
            return kept.place;
    return 0;
}

void SortByKeptPlace(const QString& dataFolder, QStringList& names)
{
    if (names.size() < 2)
        return;
    QHash<QString, qint64> places;
    for (const Kept& kept : CurrentNoteHere(dataFolder).files)
        places.insert(kept.name, kept.place);
    // A word whose place cannot be read is neither older nor newer than another by the note: the
    // names' own order stands for all of them.
    if (std::any_of(names.begin(), names.end(),
                    [&places](const QString& name) { return places.value(name) == kUnreadPlace; }))
        return;
    std::stable_sort(names.begin(), names.end(), [&places](const QString& a, const QString& b) {
        return places.value(a) < places.value(b);
    });
}

bool NoteLandedWord(const QString& dataFolder, const QString& fileName)
{
    return NoteKeptReason(dataFolder, fileName, QString());
}

void ForgetGoneKeptReasons(const QString& dataFolder)
{
    const NoteTurn turn(dataFolder);
    const bool unwritten = UnwrittenWords().contains(dataFolder);
    const Note before = CurrentNote(dataFolder);
    if (before.files.isEmpty() && !unwritten)
        return;
    Note note;
    note.last = before.last;
    for (const Kept& kept : before.files)
        if (Stands(dataFolder + u'/' + kept.name))
            note.files << kept;
    // Words not yet written are written now, if the note can be.
    if (note != before || unwritten)
        Written(dataFolder, note);
}

namespace {

// Written on the window thread and dropped on a write's own: a write that lands must not drop the
// newer word a later closing put in its place.
std::mutex& CarriedMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

bool NoteCarriedWord(const QString& dataFolder, const QString& fileName, const QByteArray& bytes)
{
    const std::lock_guard lock(CarriedMutex());
    return Files::Write(dataFolder + u'/' + kCarriedWordMark + fileName, bytes).Done();
}

void DropCarriedWord(const QString& dataFolder, const QString& fileName, const QByteArray& bytes)
{
    const std::lock_guard lock(CarriedMutex());
    const QString carried = dataFolder + u'/' + kCarriedWordMark + fileName;
    QByteArray held;
    if (ReadOwnRegularFile(carried, held) && held == bytes)
        Files::Remove(carried);
}
