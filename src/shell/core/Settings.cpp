#include "shell/core/Settings.h"

#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/files/Door.h"
#include "shell/files/FileSentences.h"
#include "shell/files/PathText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// The values were read into a 1024-byte buffer; a longer one never came back and callers rely on
// an over-long value reading as missing rather than cut.
constexpr qsizetype kBufferSize = 1024;

// How long a settings file on a share that did not answer is left alone before it is asked again:
// each asking costs the keeper the door's whole bound.
constexpr qint64 kAwayRetryMs = 60000;

QString AppSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Pelvarion/Pelvarion.conf");
}

QStringList SettingsFiles()
{
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        for (const QString& name :
             {QStringLiteral("/Pelvarion/Pelvarion.conf"), QStringLiteral("/Pelvarion.conf")})
            files << folder + name;
    return files;
}

// The first of the settings' files, the program's and the organisation's in every folder of settings,
// that is neither a file (nor, but the program's own, a folder) nor missing; empty when there is none.
// The settings open them with a plain open, which a pipe or a device under one of those names would
// hold for ever: the settings are then neither read nor written. A link to a file (a dot-file manager
// keeps the settings so) is what the keeper meant. Only called once none of them lies on a share: a
// look through a link there could itself hold.
QString OddSettingsFile()
{
#ifdef Q_OS_UNIX
    // A folder in the place of the program's own file is no file of settings either: the keeper's
    // settings are not there to be read.
    const QString own = AppSettingsFile();
    for (const QString& file : SettingsFiles()) {
        struct stat info {};
        if (::stat(PathText::Encode(file).constData(), &info) == 0 && !S_ISREG(info.st_mode) &&
            (!S_ISDIR(info.st_mode) || file == own))
            return file;
    }
#endif
    return {};
}

SettingsTrouble TroubleOf(const FileOutcome& outcome)
{
    switch (outcome.result) {
    case FileResult::Done:
    case FileResult::Missing: return SettingsTrouble::None;
    case FileResult::Away: return SettingsTrouble::Away;
    case FileResult::Gone: return SettingsTrouble::Gone;
    case FileResult::Refused: return SettingsTrouble::Refused;
    case FileResult::HelperDied: return SettingsTrouble::HelperDied;
    case FileResult::Failed: break;
    }
    return outcome.error == EISDIR ? SettingsTrouble::NotAFile : SettingsTrouble::Failed;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The file's lines, without their ends ("\n", or "\r\n" as a Windows editor leaves them).
QList<QByteArray> LinesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// A line the keeper wrote for themselves: blank, or a note ("#" as most settings files take it, ";"
// as the settings' reader does). The reader itself drops them when it writes the file again.
bool IsKeepersLine(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    return text.isEmpty() || text.startsWith('#') || text.startsWith(';');
}

// A line as the keeper is shown it: the start of it, in the characters the reader takes.
QString ShownLine(const QByteArray& line)
{
    constexpr qsizetype kShown = 60;
    QString text = QString::fromUtf8(line.trimmed());
    for (QChar& c : text)
        if (c.isNull() || c.category() == QChar::Other_Control)
            c = u'?';
    return text.size() > kShown ? text.left(kShown) + QStringLiteral("…") : text;
}

// The file's bytes read whole, or why they could not be: the settings' reader takes zeros (what a
// power cut leaves of a file being written) for lines, and would write its few values in place of
// the keeper's.
SettingsUnread ReadSettingsBytes(const QString& file, QByteArray& bytes)
{
    const FileOutcome outcome = Files::Read(file, bytes);
    if (outcome.result == FileResult::Missing) {
        bytes.clear();
        return {};
    }
    if (!outcome.Done())
        return {TroubleOf(outcome), file, outcome.error};
    if (bytes.contains('\0')) {
        SettingsUnread damaged{SettingsTrouble::Damaged, file, 0};
        const QByteArray text = WithoutByteOrderMark(bytes);
        damaged.line = int(text.left(text.indexOf('\0')).count('\n')) + 1;
        damaged.zeros = true;
        return damaged;
    }
    return {};
}

// Whether the settings' reader takes every line of `bytes`, asked of the reader itself on a copy in
// `folder`: the reader keeps what it parsed of a file and tells a line it could not take only the
// first time it reads it.
bool ReaderTakes(const QString& folder, const QByteArray& bytes)
{
    static int copies = 0;
    const QString copy = folder + QStringLiteral("/%1.conf").arg(++copies);
    if (!Files::Write(copy, bytes).Done())
        return true;
    QSettings reader(copy, QSettings::IniFormat);
    reader.allKeys();
    return reader.status() != QSettings::FormatError;
}

// The first line of `bytes` that the settings' reader cannot take (from 1, with its text), 0 when it
// takes them all, -1 when it takes no line alone yet not the whole. What the keeper wrote for
// themselves is no damage: the reader is given the file without its byte-order mark (which it takes
// for the first line's start) and with the keeper's notes blank, as it reads blank lines. The answer
// for the last bytes asked is kept, so the copies are made once per content, not at every reading.
std::pair<int, QString> LineNotTaken(const QByteArray& bytes)
{
    static std::mutex mutex;
    static QByteArray asked;
    static std::pair<int, QString> answer;
    const std::lock_guard lock(mutex);
    if (bytes.isEmpty())
        return {};
    if (bytes == asked)
        return answer;
    answer = {};
    QTemporaryDir folder;
    if (folder.isValid()) {
        const QList<QByteArray> lines = LinesOf(WithoutByteOrderMark(bytes));
        QByteArray settings;
        for (const QByteArray& line : lines)
            settings += (IsKeepersLine(line) ? QByteArray() : line) + '\n';
        if (!ReaderTakes(folder.path(), settings)) {
            answer = {-1, QString()};
            for (qsizetype k = 0; k < lines.size(); ++k)
                if (!IsKeepersLine(lines[k]) && !ReaderTakes(folder.path(), lines[k] + '\n')) {
                    answer = {int(k) + 1, ShownLine(lines[k])};
                    break;
                }
        }
    }
    asked = bytes;
    return answer;
}

// Whether the file holds lines the settings' reader drops when it writes the file again.
bool HoldsKeepersLines(const QByteArray& bytes)
{
    if (bytes.startsWith(kByteOrderMark))
        return true;
    const QList<QByteArray> lines = LinesOf(bytes);
    return std::any_of(lines.begin(), lines.end(), IsKeepersLine);
}

// The section a line opens ("General" for the reader's own name of the lines before any), or empty
// when it opens none.
QByteArray SectionOpened(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    if (!text.startsWith('[') || !text.endsWith(']'))
        return {};
    return text.mid(1, text.size() - 2);
}

QByteArray KeyOf(const QByteArray& line)
{
    const qsizetype equals = line.indexOf('=');
    return equals < 0 ? QByteArray() : line.left(equals).trimmed();
}

// `written`, the file as the settings' reader wrote it, with the keeper's own lines of `before`
// back where they stood: the byte-order mark, the notes, the blank lines, the order of the values.
// Every value is the reader's: a value it wrote under another spelling of its name comes in place of
// the keeper's line, a value set anew comes after the last of its section.
QByteArray KeepKeepersLines(const QByteArray& before, const QByteArray& written)
{
    struct Section {
        QByteArray name;
        QList<QByteArray> lines;
        QList<bool> used;
        qsizetype insertAt = -1; // where its new values go in `out`
    };
    QList<Section> sections;
    auto sectionNamed = [&sections](const QByteArray& name) -> Section& {
        for (Section& section : sections)
            if (section.name == name)
                return section;
        sections.append({name, {}, {}, -1});
        return sections.last();
    };
    const QByteArray general = QByteArrayLiteral("General");
    QByteArray current = general;
    for (const QByteArray& line : LinesOf(written)) {
        if (const QByteArray name = SectionOpened(line); !name.isEmpty()) {
            current = name;
            sectionNamed(current);
        } else if (!KeyOf(line).isEmpty() && !line.startsWith("%23")) {
            // A "#" note holding "=" is a value to the reader, written under "%23": the note stands
            // as the keeper wrote it.
            Section& section = sectionNamed(current);
            section.lines.append(line);
            section.used.append(false);
        }
    }
    QList<QByteArray> out;
    current = general;
    for (const QByteArray& line : LinesOf(WithoutByteOrderMark(before))) {
        const QByteArray name = SectionOpened(line);
        const QByteArray key = KeyOf(line);
        if (IsKeepersLine(line) || (name.isEmpty() && key.isEmpty())) {
            out.append(line);
            continue;
        }
        if (!name.isEmpty()) {
            current = name;
            out.append(line);
            sectionNamed(current).insertAt = out.size();
            continue;
        }
        Section& section = sectionNamed(current);
        for (qsizetype k = 0; k < section.lines.size(); ++k)
            if (!section.used[k] && KeyOf(section.lines[k]) == key) {
                section.used[k] = true;
                out.append(section.lines[k]);
                section.insertAt = out.size();
                break;
            }
    }
    // New values go into their sections from the end of the file back, so that each place still
    // stands where it was found; a section the keeper's file did not have comes at the end.
    QList<QByteArray> tail;
    std::vector<std::pair<qsizetype, QList<QByteArray>>> inserts;
    for (const Section& section : sections) {
        QList<QByteArray> fresh;
        for (qsizetype k = 0; k < section.lines.size(); ++k)
            if (!section.used[k])
                fresh.append(section.lines[k]);
        if (fresh.isEmpty())
            continue;
        if (section.insertAt >= 0)
            inserts.emplace_back(section.insertAt, fresh);
        else
            tail << '[' + section.name + ']' << fresh;
    }
    std::sort(inserts.begin(), inserts.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [at, fresh] : inserts)
        for (qsizetype k = fresh.size(); k-- > 0;)
            out.insert(at, fresh[k]);
    out << tail;
    // The keeper's editor's line ends are kept too.
    const QByteArray end = before.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    QByteArray text = before.startsWith(kByteOrderMark) ? QByteArray(kByteOrderMark) : QByteArray();
    for (const QByteArray& line : out)
        text += line + end;
    return text;
}

// How the settings stood at their last reading.
struct LastReading {
    std::mutex mutex;
    SettingsUnread unread;
};

LastReading& Last()
{
    static LastReading last;
    return last;
}

void NoteReading(const SettingsUnread& unread)
{
    LastReading& last = Last();
    const std::lock_guard lock(last.mutex);
    last.unread = unread;
}

// The settings kept on a share (the file, or its folder, linked onto a NAS by a dot-file manager or
// a sync tool): the settings' own reader would open them on the calling thread, the window's, and
// wait there as long as the share holds. They are read once through the files' door, within its
// bound, into a copy on this computer that the settings' reader reads; each value set is written back
// through the door. A share that does not answer leaves the settings unread and unwritten (a write
// would put the program's few values in place of all the keeper's), and is asked again a minute later.
struct AwaySettings {
    std::mutex mutex;
    QString file; // the settings file on the share, as the program names it
    std::unique_ptr<QTemporaryDir> folder;
    bool read = false;
    QElapsedTimer lastTry;
    SettingsUnread unread; // why the last asking failed
    std::pair<int, QString> lineNotTaken; // see LineNotTaken
};

AwaySettings& Away()
{
    static AwaySettings away;
    return away;
}

bool AnySettingsFileAway()
{
    const QStringList files = SettingsFiles();
    return std::any_of(files.begin(), files.end(), [](const QString& file) { return Files::LiesAway(file); });
}

// The copy of the settings on the share, read through the door when it is not yet: empty when the
// share did not answer, or the file there could not be read (`unread` says why). Called with the
// mutex held.
QString AwayCopy(AwaySettings& away, SettingsUnread& unread)
{
    const QString file = AppSettingsFile();
    if (away.file != file) {
        away.folder.reset();
        away.read = false;
        away.lastTry.invalidate();
        away.unread = {};
        away.file = file;
    }
    if (away.read)
        return away.folder->filePath(QStringLiteral("Pelvarion.conf"));
    if (away.lastTry.isValid() && !away.lastTry.hasExpired(kAwayRetryMs)) {
        unread = away.unread;
        return {};
    }
    away.lastTry.start();
    QByteArray bytes;
    away.unread = ReadSettingsBytes(file, bytes);
    if (away.unread.trouble != SettingsTrouble::None) {
        LogEntry(QStringLiteral("Réglages"), QString(),
                 PathText::Native(file) + QStringLiteral(" n'a pas pu être lu (") +
                     SettingsTroubleCause(away.unread) +
                     QStringLiteral(") : les réglages ne sont ni lus ni écrits pour le moment."));
        unread = away.unread;
        return {};
    }
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        return {};
    const QString copy = folder->filePath(QStringLiteral("Pelvarion.conf"));
    if (!Files::Write(copy, bytes).Done())
        return {};
    away.folder = std::move(folder);
    away.read = true;
    away.lineNotTaken = LineNotTaken(bytes);
    return copy;
}

// The settings to read or write, on the file where it stands, or on the copy of one kept on a share.
// Null when they cannot be had (see OddSettingsFile and AwaySettings), and, for a write, when the
// file could not be read whole: a write would put the program's few values in place of all the
// keeper's, the identifier among them. How the reading went is noted for SettingsReadTrouble.
// `before` is given the file's bytes as they stand.
std::unique_ptr<QSettings> OpenSettingsNoting(bool forWriting, QString* awayCopy, QByteArray* before,
                                              SettingsUnread& unread)
{
    std::pair<int, QString> lineNotTaken;
    std::unique_ptr<QSettings> settings;
    if (AnySettingsFileAway()) {
        AwaySettings& away = Away();
        const std::lock_guard lock(away.mutex);
        const QString copy = AwayCopy(away, unread);
        if (copy.isEmpty())
            return {};
        if (awayCopy)
            *awayCopy = copy;
        lineNotTaken = away.lineNotTaken;
        if (before && !ReadOwnRegularFile(copy, *before))
            return {};
        settings = std::make_unique<QSettings>(copy, QSettings::IniFormat);
    } else {
        if (const QString odd = OddSettingsFile(); !odd.isEmpty()) {
            unread = {SettingsTrouble::NotAFile, odd, 0};
            return {};
        }
        // Read through the door first: only a file that reads whole is handed to the settings' reader,
        // which tells a refusal no differently from a missing file.
        QByteArray bytes;
        unread = ReadSettingsBytes(AppSettingsFile(), bytes);
        if (unread.trouble != SettingsTrouble::None)
            return {};
        lineNotTaken = LineNotTaken(bytes);
        if (before)
            *before = bytes;
        settings = std::make_unique<QSettings>(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
    }
    // A file with lines the reader cannot take still gives what it could read; written, it would lose
    // those lines.
    if (lineNotTaken.first != 0) {
        unread = {SettingsTrouble::Damaged, AppSettingsFile(), 0};
        unread.line = std::max(lineNotTaken.first, 0);
        unread.lineText = lineNotTaken.second;
    } else if (settings->status() == QSettings::AccessError) {
        unread = {SettingsTrouble::Refused, AppSettingsFile(), EACCES};
    }
    if (forWriting && unread.trouble != SettingsTrouble::None)
        return {};
    return settings;
}

std::unique_ptr<QSettings> OpenSettings(bool forWriting = false, QString* awayCopy = nullptr,
                                        QByteArray* before = nullptr)
{
    SettingsUnread unread;
    std::unique_ptr<QSettings> settings = OpenSettingsNoting(forWriting, awayCopy, before, unread);
    NoteReading(unread);
    return settings;
}

} // namespace

QString GetKeyDataValue(const QString& name)
{
    // A file with a line its reader cannot take still gives the values it could read: the keeper's
    // identifier among them is worth more than nothing.
    const std::unique_ptr<QSettings> settings = OpenSettings();
    if (!settings || settings->status() == QSettings::AccessError)
        return {};
    const QVariant value = settings->value(name);
    if (value.typeId() != QMetaType::QString)
        return {};
    QString text = value.toString();
    if (text.size() > kBufferSize)
        return {};
    if (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

bool SetKeyDataValue(const QString& name, const QString& value)
{
    QString awayCopy;
    QByteArray before;
    std::unique_ptr<QSettings> settings = OpenSettings(true, &awayCopy, &before);
    if (!settings)
        return false;
    // Stored as the settings always were: in the Windows code page, so that what reads back is
    // what another run will read.
    settings->setValue(name, FromAnsi(ToAnsi(value)));
    settings->sync();
    // A byte-order mark before the first section is told as a line the reader could not take: the
    // write went through all the same.
    if (settings->status() == QSettings::AccessError)
        return false;
    settings.reset();
    const QString written = awayCopy.isEmpty() ? AppSettingsFile() : awayCopy;
    QByteArray bytes;
    if (HoldsKeepersLines(before)) {
        if (!Files::Read(written, bytes).Done())
            return false;
        bytes = KeepKeepersLines(before, bytes);
        if (!Files::Write(written, bytes).Done())
            return false;
    }
    if (awayCopy.isEmpty())
        return true;
    if (bytes.isEmpty() && !ReadOwnRegularFile(awayCopy, bytes))
        return false;
    const std::lock_guard lock(Away().mutex);
    return Files::Write(AppSettingsFile(), bytes).Done();
}

SettingsUnread SettingsReadTrouble()
{
    LastReading& last = Last();
    const std::lock_guard lock(last.mutex);
    return last.unread;
}

QString SettingsTroubleCause(const SettingsUnread& unread)
{
    switch (unread.trouble) {
    case SettingsTrouble::None: return {};
    case SettingsTrouble::Away: return QStringLiteral("il se trouve sur un partage qui ne répond pas");
    case SettingsTrouble::Gone:
        return QStringLiteral("il se trouve sur un partage qui n'est plus accessible");
    case SettingsTrouble::Refused: return QStringLiteral("le système en refuse la lecture");
    case SettingsTrouble::NotAFile: return QStringLiteral("ce n'est pas un fichier ordinaire");
    case SettingsTrouble::Damaged:
        if (unread.zeros)
            return QStringLiteral("il est endommagé (sa ligne %1 contient des zéros, ce qu'une coupure de "
                                  "courant laisse d'un fichier en cours d'écriture)")
                .arg(unread.line);
        if (unread.line > 0)
            return QStringLiteral("il est endommagé (sa ligne %1, « %2 », n'est pas un réglage)")
                .arg(unread.line)
                .arg(unread.lineText);
        return QStringLiteral("il est endommagé (il contient autre chose que des réglages)");
    case SettingsTrouble::HelperDied:
    case SettingsTrouble::Failed: break;
    }
    return ReadFailureCause(unread.trouble == SettingsTrouble::HelperDied ? ECHILD : unread.error);
}

void AskSettingsAgainNow()
{
    AwaySettings& away = Away();
    const std::lock_guard lock(away.mutex);
    away.lastTry.invalidate();
}

namespace {

QString Setting(const QString& name)
{
    const std::unique_ptr<QSettings> settings = OpenSettings();
    return settings ? settings->value(name).toString() : QString();
}

} // namespace

QString ServerRoot()
{
    QString root = Setting(QStringLiteral("ServerRoot"));
    if (root.isEmpty())
        root = qEnvironmentVariable("PELVARION_SERVER_ROOT");
    if (root.isEmpty())
        root = DefaultServerRoot();
    while (root.endsWith(u'/'))
        root.chop(1);
    return root;
}

QString DefaultServerRoot()
{
    return QStringLiteral("http://127.0.0.1:8417");
}

QString ForumHome()
{
    const QString forum = Setting(QStringLiteral("ForumHome"));
    return forum.isEmpty() ? ServerRoot() + QStringLiteral("/forum/") : forum;
}

QString ForumBanner()
{
    QString site = ForumHome();
    while (site.endsWith(u'/'))
        site.chop(1);
    return site + QStringLiteral("/images/Banniere700.jpg");
}

QString ContactAddress()
{
    const QString address = Setting(QStringLiteral("ContactAddress"));
    return address.isEmpty() ? QStringLiteral("contact@pelvarion.invalid") : address;
}

QString ProgramFolder()
{
    const QString dir = qEnvironmentVariable("PELVARION_PROGRAM_DIR");
    if (!dir.isEmpty())
        return dir;
    // An installed program keeps its folder under its prefix, found from the executable's own place
    // so that any prefix works; the build tree has none there and uses the source tree's.
    if (QCoreApplication::instance()) {
        const QString installed = PathText::Clean(QCoreApplication::applicationDirPath() + u'/' +
                                                  QStringLiteral(PELVARION_PROGRAM_DIR_FROM_BIN));
        if (QFileInfo(installed).isDir())
            return installed;
    }
    return QStringLiteral(PELVARION_PROGRAM_DIR);
}

namespace {

QString& LauncherCaptionText()
{
    static QString caption = QStringLiteral("Pelvarion");
    return caption;
}

} // namespace

QString LauncherCaption()
{
    return LauncherCaptionText();
}

void SetLauncherCaption(const QString& caption)
{
    LauncherCaptionText() = caption;
}
