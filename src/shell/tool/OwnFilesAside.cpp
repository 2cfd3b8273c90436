#include "shell/tool/OwnFilesAside.h"

#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/BusyPointer.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/Door.h"
#include "shell/files/KeptReasons.h"
#include "shell/files/LinkedWork.h"
#include "shell/files/FileSentences.h"
#include "shell/files/PathText.h"

#include "shell/files/AtomicWrite.h"
#include "shell/core/ListFile.h"
#include "shell/dialogs/FolderAway.h"

#include <QRegularExpression>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Handed {
    UnlandedWrite write;
    Clock::time_point at;
};

// The writes handed aside since the last closing's settling, oldest first (the window thread's own).
std::vector<Handed>& HandedWrites()
{
    static std::vector<Handed> handed;
    return handed;
}

// The writes the closing kept while they were still under way: one of them failing later is no news.
QList<UnlandedWrite>& KeptUnderWay()
{
    static QList<UnlandedWrite> kept;
    return kept;
}

bool Same(const UnlandedWrite& a, const UnlandedWrite& b)
{
    return a.path == b.path && a.bytes == b.bytes;
}

bool KeptWhileUnderWay(const UnlandedWrite& write)
{
    return std::any_of(KeptUnderWay().begin(), KeptUnderWay().end(),
                       [&write](const UnlandedWrite& k) { return Same(write, k); });
}

// Whether anything stands under `path` itself, a link included, without a look where a link leads.
bool Stands(const QString& path)
{
    struct stat info {};
    return ::lstat(PathText::Encode(path).constData(), &info) == 0;
}

// A name of the data folder that no file holds yet: "Balling non enregistré 20261216-170102.par".
QString KeptName(const QString& path)
{
    const QString head = G_DataPath + u'/' + PathText::BaseName(path) +
                         QStringLiteral(" non enregistré ") +
                         ShellNow().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString kept = head + QStringLiteral(".par");
    for (int n = 2; Stands(kept); ++n)
        kept = head + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").par");
    return kept;
}

// The kept file already holding `bytes` as the newest word for `path`: a closing that fails again with
// the same values adds no copy of them.
QString KeptAlready(const QString& path, const QByteArray& bytes)
{
    const QStringList kept = KeptOwnFiles(path);
    QByteArray newest;
    if (!kept.isEmpty() && ReadOwnRegularFile(kept.last(), newest) && newest == bytes)
        return kept.last();
    return {};
}

// Why values were kept, in the words the return tells it with: "Elles avaient été conservées <reason>."
QString KeptBecause(const LinkEnd& nowhere, const QString& why)
{
    if (!nowhere.isEmpty()) {
        switch (nowhere.why) {
        case LinkEnd::Why::Loop: return QStringLiteral("parce que ce fichier menait à une boucle de liens");
        case LinkEnd::Why::TooMany:
            return QStringLiteral("parce que ce fichier menait à plus de liens à la suite que le système n'en suit");
        case LinkEnd::Why::Missing: break;
        }
        return QStringLiteral("parce que ce fichier menait à ") + PathText::Native(nowhere.place) +
               QStringLiteral(", qui n'existait pas");
    }
    if (why.isEmpty())
        return QStringLiteral("pendant que ce fichier ne répondait pas");
    QString because = why.trimmed();
    while (because.endsWith(u'.'))
        because.chop(1);
    const bool vowel = !because.isEmpty() && QStringLiteral("aeiouhéè").contains(because.at(0).toLower());
    return (vowel ? QStringLiteral("parce qu'") : QStringLiteral("parce que ")) + because;
}

// Without `tell`, the file kept is noted for the next start (`noteUntold`) unless the window it is for
// shows it at once.
QString Keep(const UnlandedWrite& write, bool tell, const LinkEnd& nowhere = {}, const QString& why = {},
             bool noteUntold = true)
{
    // A disk or folder that refuses the file mends only by the keeper's hand: the box says what to do.
    const QString remedy = write.shareAway ? QString() : WriteRemedy(write.error);
    QString kept = DataFolderWritable() ? KeptAlready(write.path, write.bytes) : QString();
    const bool already = !kept.isEmpty();
    if (!already)
        kept = KeptName(write.path);
    const bool written = already || (DataFolderWritable() && Files::Write(kept, write.bytes).Done());
    if (written) {
        NoteKeptReason(G_DataPath, PathText::FileName(kept), KeptBecause(nowhere, why));
        DropCarriedWord(G_DataPath, PathText::FileName(write.path), write.bytes);
    }
    LogEntry(
        write.caption, QString(),
        write.path +
            (already ? QStringLiteral(" non enregistré : valeurs de la fenêtre déjà conservées dans ") + kept
             : written ? QStringLiteral(" non enregistré : valeurs de la fenêtre conservées dans ") + kept
                       : QStringLiteral(" non enregistré, ni conservé dans le dossier des données")));
    if (tell)
        MsgBoxLogged(OwnFileKeptText(write.path, written ? kept : QString(), nowhere, why, remedy),
                     vbExclamation, write.caption);
    else if (written && noteUntold)
        NoteKeptUntold(kept, remedy, write.path);
    return written ? kept : QString();
}

// The note of the files kept without a word, in the data folder: one name a line.
QString UntoldNote()
{
    return G_DataPath + QStringLiteral("/.pelvarion-conserves");
}

} // namespace

void HandOwnFileAside(const QString& path, const QByteArray& bytes, const QString& caption,
                      const QList<KeptWord>& older)
{
    HandedWrites().push_back({UnlandedWrite{path, bytes, caption}, Clock::now()});
    // On the local disk before the share sees a byte of it.
    if (!NoteCarriedWord(G_DataPath, PathText::FileName(path), bytes))
        LogEntry(caption, QString(),
                 QStringLiteral("Copie de sécurité non écrite dans le dossier des données : ") + path);
    // Once this word is in the file, every word kept for it before is older: none comes back over it.
    WriteAside(path, bytes, caption, [data = G_DataPath, path, bytes, older] {
        NoteOwnFileLanded(data, path, older);
        DropCarriedWord(data, PathText::FileName(path), bytes);
    });
}

QStringList KeepCarriedWords()
{
    QList<FolderEntry> entries;
    Files::List(G_DataPath, entries, QString());
    QStringList kept;
    for (const FolderEntry& entry : std::as_const(entries)) {
        if (!entry.name.startsWith(kCarriedWordMark))
            continue;
        const QString carried = G_DataPath + u'/' + entry.name;
        const QString path = G_DataPath + u'/' + entry.name.mid(kCarriedWordMark.size());
        QByteArray bytes;
        if (!ReadOwnRegularFile(carried, bytes))
            continue;
        // Kept already by the closing that met the write's failure.
        if (!KeptAlready(path, bytes).isEmpty()) {
            Files::Remove(carried);
            continue;
        }
        // Its place in the order first: a kept file without one would count as the oldest word.
        const QString name = KeptName(path);
        NoteKeptReason(G_DataPath, PathText::FileName(name),
                       QStringLiteral("parce que le logiciel s'est arrêté pendant qu'il enregistrait ce fichier"));
        if (!Files::Rename(carried, name).Done())
            continue;
        LogEntry(QStringLiteral("Démarrage"), QString(),
                 path + QStringLiteral(" : enregistrement interrompu, valeurs de la fenêtre conservées dans ") +
                     name);
        NoteKeptUntold(name);
        kept << name;
    }
    return kept;
}

void NoteOwnFileLanded(const QString& dataFolder, const QString& path, const QList<KeptWord>& older)
{
    // Noted only where words are kept for it: the note is not written at every closing.
    const QString base = PathText::BaseName(path) + QStringLiteral(" non enregistré ");
    QList<FolderEntry> entries;
    Files::List(dataFolder, entries, QStringLiteral(".par"));
    if (std::none_of(entries.begin(), entries.end(),
                     [&base](const FolderEntry& entry) { return entry.name.startsWith(base); }) ||
        NoteLandedWord(dataFolder, PathText::FileName(path)))
        return;
    // This program remembers the order until its end; a later start would read only the note, which
    // still has the older words newer than the file's. They go while their values are replaced in the
    // file; a file something wrote into since it was looked at is no longer that word, and stays.
    for (const KeptWord& word : older) {
        QByteArray now;
        if (!ReadOwnRegularFile(word.path, now) || now != word.bytes || !Files::Remove(word.path).Done())
            continue;
        LogEntry(QStringLiteral("Ordre des valeurs"), QString(),
                 word.path + QStringLiteral(" supprimé : ") + path +
                     QStringLiteral(" contient des valeurs enregistrées depuis"));
    }
}

void SettleOwnFileBeforeOpening(const QString& path)
{
    std::vector<Handed>& handed = HandedWrites();
    const auto last = std::find_if(handed.rbegin(), handed.rend(),
                                   [&path](const Handed& h) { return h.write.path == path; });
    if (last == handed.rend())
        return;
    UnlandedWrite newest = last->write;
    QList<UnlandedWrite> unlanded = TakeUnlandedWritesOf(path);
    const bool underWay = WriteAsideUnderWay(path);
    std::erase_if(handed, [&path](const Handed& h) { return h.write.path == path; });
    // The earlier closings' writes are older words than the last one's: only that one counts. Landed,
    // it is in the file; not landed, or still held by the share, it is the keeper's newest word.
    QString why;
    if (underWay) {
        KeptUnderWay().append(newest);
        why = WriteNotLandedCause(true, 0);
    } else if (!unlanded.isEmpty() && Same(unlanded.last(), newest)) {
        if (KeptWhileUnderWay(newest))
            return;
        newest = unlanded.last();
        why = WriteNotLandedCause(newest.shareAway, newest.error);
    } else {
        return;
    }
    Keep(newest, false, {}, why, false);
}

QStringList SettleOwnFilesAtClosing(bool tell)
{
    std::vector<Handed> handed = std::exchange(HandedWrites(), {});
    QList<UnlandedWrite> unlanded = TakeUnlandedWrites();
    unlanded.removeIf(KeptWhileUnderWay);
    if (!handed.empty()) {
        BusyPointer busy(Qt::BusyCursor);
        const Clock::time_point last = handed.back().at;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            last + std::chrono::milliseconds(kOwnFileLandsMs) - Clock::now());
        const bool settled = SettledAside(int(std::max<qint64>(0, left.count())));
        QList<UnlandedWrite> more = TakeUnlandedWrites();
        more.removeIf(KeptWhileUnderWay);
        unlanded += more;
        // Still under way at the bound: not known to have landed, so kept as one that did not.
        if (!settled)
            for (const Handed& h : handed)
                if (std::none_of(unlanded.begin(), unlanded.end(),
                                 [&h](const UnlandedWrite& u) { return Same(u, h.write); })) {
                    unlanded.append(h.write);
                    KeptUnderWay().append(h.write);
                }
    }
    // A file written twice counts by its last write: the one the keeper's last closing made.
    QStringList kept;
    for (qsizetype i = 0; i < unlanded.size(); ++i) {
        const UnlandedWrite& write = unlanded.at(i);
        const auto later = std::find_if(handed.rbegin(), handed.rend(),
                                        [&write](const Handed& h) { return h.write.path == write.path; });
        if (later != handed.rend() && later->write.bytes != write.bytes)
            continue; // a later write of the file took its place
        if (std::any_of(unlanded.begin() + i + 1, unlanded.end(),
                        [&write](const UnlandedWrite& u) { return u.path == write.path; }))
            continue;
        if (const QString file = Keep(write, tell, {}, WriteNotLandedCause(write.shareAway, write.error));
            !file.isEmpty())
            kept << file;
    }
    return kept;
}

QString KeepOwnFileAside(const QString& path, const QByteArray& bytes, const QString& caption,
                         const LinkEnd& nowhere, bool tell, const QString& why)
{
    return Keep(UnlandedWrite{path, bytes, caption}, tell, nowhere, why);
}

namespace {

// "Le fichier Balling.par (<its path>)", as each message on the tool's own file names it.
QString FileNamed(const QString& path)
{
    return QStringLiteral("Le fichier ") + PathText::FileName(path) + QStringLiteral(" (") +
           PathText::Native(PathText::Clean(path)) + u')';
}

} // namespace

QString NamesText(const QStringList& names)
{
    if (names.size() <= 1)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" et ") + names.last();
}

QString KeptStayText(const QStringList& files, const QString& whyOne, const QString& whyMany)
{
    const bool many = files.size() > 1;
    return NamesText(files) + (many ? QStringLiteral(" restent") : QStringLiteral(" reste")) +
           QStringLiteral(" dans le dossier des données ") + PathText::Native(G_DataPath) +
           QStringLiteral(" : ") + (many ? whyMany : whyOne);
}

QString OwnLinkNowhereText(const QString& path, const LinkEnd& nowhere)
{
    return LinkLeadsNowhereText(FileNamed(path), nowhere);
}

QString WriteNotLandedCause(bool shareAway, int error)
{
    if (shareAway)
        return {};
    const QString cause = WriteFailureCause(error);
    // A helper that stopped is no refusal of the disk's: that alone is the reason.
    if (error == ECHILD)
        return QStringLiteral("le programme auxiliaire qui écrivait le fichier s'est arrêté avant d'avoir "
                              "fini ; le dossier, lui, répondait.");
    return cause.isEmpty()
               ? QStringLiteral("le disque ou le partage réseau où il se trouve a refusé l'écriture.")
               : QStringLiteral("le disque ou le partage réseau où il se trouve a refusé l'écriture. ") +
                     cause;
}

QString OwnFileAwayAtOpeningCause()
{
    return QStringLiteral(
        "il se trouve sur un disque ou un partage réseau qui ne répondait pas à l'ouverture "
        "de la fenêtre : ce qu'elle montre n'en a pas été lu, et n'y est pas écrit.");
}

QString OwnFileUnreadAtOpeningCause(bool helperStopped, int error)
{
    return (helperStopped ? QStringLiteral("le programme auxiliaire qui le lisait à l'ouverture de la fenêtre "
                                           "s'est arrêté avant d'avoir fini")
                          : QStringLiteral("il n'a pas pu être lu à l'ouverture de la fenêtre (") +
                                ReadFailureCause(error) + u')') +
           QStringLiteral(" : ce qu'elle montre n'en a pas été lu, et n'y est pas écrit.");
}

QString OwnFileUnreadText(const QString& path, const QString& kept, int error)
{
    return FileNamed(path) + QStringLiteral(" n'a pas pu être lu : ") + ReadFailureCause(error) +
           QStringLiteral(".\n") +
           (kept.isEmpty() ? QStringLiteral("La fenêtre s'ouvre avec ses valeurs de départ")
                           : QStringLiteral("La fenêtre montre les valeurs conservées à part pour ce fichier "
                                            "dans ") +
                                 PathText::Native(kept)) +
           QStringLiteral(" ; ce fichier n'est ni lu ni modifié. Ce que vous changez dans la fenêtre sera "
                          "conservé à part à sa fermeture, et reviendra de lui-même dans ce fichier à la "
                          "prochaine ouverture de la fenêtre où il pourra être lu.");
}

QString OwnFileAwayKeptShownText(const QString& path, const QString& kept, bool helperStopped)
{
    return NotAnsweringText(FileNamed(path), helperStopped) +
           QStringLiteral("La fenêtre montre les valeurs conservées à part pour ce fichier dans ") +
           PathText::Native(kept) +
           QStringLiteral(" ; ce fichier n'est ni lu ni modifié. Ce que vous changez dans la fenêtre sera "
                          "conservé à part à sa fermeture, et reviendra de lui-même dans ce fichier à la "
                          "prochaine ouverture de la fenêtre où il répondra.");
}

QString RemedyText(const QString& remedy, const QString& comeBack, const QString& when)
{
    return QStringLiteral("Pour qu'elles ") + comeBack + QStringLiteral(", ") + remedy +
           QStringLiteral(" : elles y reviendront à ") + when + u'.';
}

QString OwnFileKeptText(const QString& path, const QString& kept, const LinkEnd& nowhere, const QString& why,
                        const QString& remedy)
{
    const QString head =
        FileNamed(path) +
        (!nowhere.isEmpty() ? QStringLiteral(" n'a pas été enregistré : il ") + LinkEndClause(nowhere) +
                                  QStringLiteral(".\n")
         : why.isEmpty() ? QStringLiteral(" n'a pas pu être enregistré : il se trouve sur un disque ou un "
                                          "partage réseau qui n'a pas répondu à temps.\n")
                         : QStringLiteral(" n'a pas pu être enregistré : ") + why + u'\n');
    if (kept.isEmpty())
        return head +
               QStringLiteral("Les valeurs de la fenêtre n'ont pas pu être conservées non plus dans le "
                              "dossier des données ") +
               PathText::Native(G_DataPath) + u'.';
    // A loop of links, or too many, is no share that comes back by itself: the keeper corrects it.
    const bool toCorrect = !nowhere.isEmpty() && nowhere.why != LinkEnd::Why::Missing;
    return head + QStringLiteral("Les valeurs de la fenêtre sont conservées dans ") +
           PathText::Native(kept) +
           (!remedy.isEmpty()
                ? QStringLiteral(".\n") +
                      RemedyText(remedy, QStringLiteral("y reviennent"),
                                 QStringLiteral("la prochaine ouverture de la fenêtre"))
            : toCorrect ? QStringLiteral(".\nElles y reviendront d'elles-mêmes à la première ouverture de la "
                                       "fenêtre une fois le lien corrigé.")
                      : QStringLiteral(".\nElles y reviendront d'elles-mêmes à la prochaine ouverture de la "
                                       "fenêtre où ce fichier répondra : vous n'avez rien à faire."));
}

QStringList KeptOwnFiles(const QString& path)
{
    // "<name> non enregistré <yyyyMMdd-hhmmss>.par", " (2)", " (3)" … when one closing's second came twice.
    const QRegularExpression shape(
        u'^' + QRegularExpression::escape(PathText::BaseName(path)) +
        QStringLiteral(" non enregistré (\\d{8}-\\d{6})(?: \\((\\d+)\\))?\\.par$"));
    struct Found {
        QString name;
        QString when;
        int n;
    };
    std::vector<Found> found;
    // Names and kinds as the folder lists them: a link under a kept name, or anywhere in the folder
    // (another tool's own file on a NAS switched off), is never looked through.
    QList<FolderEntry> entries;
    Files::List(G_DataPath, entries, QStringLiteral(".par"));
    for (const FolderEntry& entry : std::as_const(entries))
        if (entry.kind == EntryKind::File)
            if (const QRegularExpressionMatch m = shape.match(entry.name); m.hasMatch())
                found.push_back(
                    {entry.name, m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return std::tie(a.when, a.n) < std::tie(b.when, b.n); });
    // The order of the keeper's words, the names' own only where none is noted (a clock turned back
    // an hour would have the later word's name sort first).
    QStringList names;
    for (const Found& f : found)
        names << f.name;
    SortByKeptPlace(G_DataPath, names);
    QStringList paths;
    for (const QString& name : std::as_const(names))
        paths << G_DataPath + u'/' + name;
    return paths;
}

namespace {

// Whether the kept file `kept` holds a word older than the one in the file `path` (a later closing's,
// landed there): it then never comes back over it.
bool OlderThanTheWordInPlace(const QString& path, const QString& kept)
{
    const qint64 inPlace = KeptPlace(G_DataPath, PathText::FileName(path));
    // A place that cannot be read (a damaged note) makes no word older: it comes back, or is named.
    const qint64 place = KeptPlace(G_DataPath, PathText::FileName(kept));
    return inPlace > 0 && place >= 0 && place < inPlace;
}

} // namespace

QList<KeptWord> OwnKeptWords(const QString& path, const OwnValuesCheck& own)
{
    QList<KeptWord> words;
    for (const QString& kept : KeptOwnFiles(path)) {
        QByteArray read;
        if (ReadOwnRegularFile(kept, read) && own && own(read))
            words.append({kept, read});
    }
    return words;
}

QString NewestOwnKeptFile(const QString& path, const OwnValuesCheck& own, QByteArray* bytes)
{
    const QStringList kept = KeptOwnFiles(path);
    for (auto k = kept.rbegin(); k != kept.rend(); ++k) {
        if (OlderThanTheWordInPlace(path, *k))
            break;
        QByteArray read;
        if (ReadOwnRegularFile(*k, read) && own && own(read)) {
            if (bytes)
                *bytes = read;
            return *k;
        }
    }
    return {};
}

namespace {

// The files under a kept name left where they stand, each with why, in the words the keeper reads.
QString LeftText(const QString& path, const QStringList& foreign, const QStringList& unreadable)
{
    QStringList stays;
    const auto stay = [&stays](const QStringList& files, const QString& whyOne, const QString& whyMany) {
        if (!files.isEmpty())
            stays << KeptStayText(files, whyOne, whyMany);
    };
    stay(unreadable, QStringLiteral("il n'a pas pu être lu. Il reviendra à la prochaine ouverture de la fenêtre."),
         QStringLiteral("ils n'ont pas pu être lus. Ils reviendront à la prochaine ouverture de la fenêtre."));
    const QString file = PathText::FileName(path);
    stay(foreign,
         QStringLiteral("il ne contient pas les valeurs que la fenêtre enregistre dans ") + file +
             QStringLiteral(" ; il est laissé tel quel, rien n'en a été repris."),
         QStringLiteral("ils ne contiennent pas les valeurs que la fenêtre enregistre dans ") + file +
             QStringLiteral(" ; ils sont laissés tels quels, rien n'en a été repris."));
    return stays.join(u'\n');
}

} // namespace

bool TakeBackKeptOwnFile(const QString& path, const QString& caption, const OwnValuesCheck& own,
                         KeptReturnBox* box)
{
    const auto tell = [&caption, box](const QString& text, int style) {
        if (box)
            *box = {text, style};
        else
            MsgBoxLogged(text, style, caption);
    };
    const QStringList kept = KeptOwnFiles(path);
    if (kept.isEmpty())
        return false;
    // Each file read whole: only the tool's own values come back; a keeper's note, a file cut short,
    // stays where it is, named, and is never removed.
    QStringList ownFiles, foreign, unreadable;
    QByteArray bytes;
    for (const QString& k : kept) {
        // A word older than the one a later closing put in the file leaves, its values replaced there;
        // one that cannot leave stays, and never comes back over them.
        if (OlderThanTheWordInPlace(path, k)) {
            QByteArray read;
            if (ReadOwnRegularFile(k, read) && own && own(read)) {
                const bool removed = Files::Remove(k).Done();
                LogEntry(caption, QString(),
                         k + (removed ? QStringLiteral(" supprimé : ") : QStringLiteral(" non supprimé : ")) +
                             path + QStringLiteral(" contient des valeurs enregistrées depuis"));
                continue;
            }
        }
        QByteArray read;
        if (!ReadOwnRegularFile(k, read)) {
            LogEntry(caption, QString(),
                     QStringLiteral("Lecture impossible de ") + k +
                         QStringLiteral(" : il reste dans le dossier des données"));
            unreadable << PathText::Native(k);
        } else if (!own || !own(read)) {
            LogEntry(caption, QString(),
                     k + QStringLiteral(" ne contient pas les valeurs de ") + path +
                         QStringLiteral(" : il reste dans le dossier des données"));
            foreign << PathText::Native(k);
        } else {
            ownFiles << k;
            bytes = read;
        }
    }
    const QString left = LeftText(path, foreign, unreadable);
    if (ownFiles.isEmpty()) {
        if (!left.isEmpty())
            tell(left, vbExclamation);
        return false;
    }
    const QString latest = ownFiles.last();
    const QString file = PathText::Native(PathText::Clean(path));
    FileOutcome written;
    {
        BusyPointer busy(Qt::BusyCursor);
        // A link whose file is not there (a NAS not mounted over its empty mount point), or that
        // answered the look from a client's cache only, is not written through: the values wait for
        // an opening that finds the file answering (the reading that follows tells a share away).
        if (Files::StandsAsLink(path)) {
            QByteArray standing;
            const FileOutcome read = Files::Read(path, standing);
            const bool away = read.Away();
            if (away || read.result == FileResult::Missing) {
                LogEntry(
                    caption, QString(),
                    path + (away ? QStringLiteral(" ne répond pas : ") : QStringLiteral(" introuvable : ")) +
                        latest + QStringLiteral(" reste dans le dossier des données"));
                return false;
            }
        }
        written = Files::Write(path, bytes);
    }
    if (!written.Done()) {
        LogEntry(caption, QString(),
                 latest + QStringLiteral(" : valeurs conservées non revenues dans ") + path);
        const QString cause = WriteFailureCause(written.error);
        tell(QStringLiteral("Les valeurs de la fenêtre conservées dans ") + PathText::Native(latest) +
                 QStringLiteral(" n'ont pas pu revenir dans ") + file +
                 (written.ShareAway()
                      ? QStringLiteral(", qui se trouve sur un disque ou un partage réseau qui n'a pas "
                                       "répondu à temps")
                  : cause.isEmpty() ? QStringLiteral(", que le disque a refusé d'écrire")
                                    : QStringLiteral(" (") + cause.chopped(1) + u')') +
                 QStringLiteral(" : elles restent dans le dossier des données et reviendront à la "
                                "prochaine ouverture de la fenêtre.") +
                 (left.isEmpty() ? QString() : u'\n' + left),
             vbExclamation);
        return false;
    }
    // Oldest first, up to the first that stays: what stays then is never older than what left, so the
    // next opening never brings back values a later closing replaced.
    QStringList removed, stayed;
    for (const QString& k : std::as_const(ownFiles))
        (stayed.isEmpty() && Files::Remove(k).Done() ? removed : stayed) << PathText::Native(k);
    LogEntry(caption, QString(),
             latest + QStringLiteral(" revenu dans ") + path +
                 (removed.isEmpty()
                      ? QString()
                      : QStringLiteral(" ; supprimés : ") + removed.join(QStringLiteral(", "))));
    QString text =
        QStringLiteral("Les valeurs de la fenêtre conservées dans ") + PathText::Native(latest) +
        QStringLiteral(" lors d'une fermeture où ") + file +
        QStringLiteral(" n'avait pas pu être enregistré y sont revenues, et la fenêtre les montre.");
    // Why, as noted when they were kept (a file kept by an earlier version has no reason noted).
    if (const QString because = KeptReason(G_DataPath, PathText::FileName(latest)); !because.isEmpty())
        text += QStringLiteral(" Elles avaient été conservées ") + because + u'.';
    ForgetGoneKeptReasons(G_DataPath);
    if (!removed.isEmpty())
        text += u'\n' + NamesText(removed) +
                (removed.size() > 1 ? QStringLiteral(" sont supprimés") : QStringLiteral(" est supprimé")) +
                QStringLiteral(" du dossier des données.");
    if (!stayed.isEmpty())
        text +=
            u'\n' + NamesText(stayed) +
            (stayed.size() > 1 ? QStringLiteral(" n'ont pas pu être supprimés du dossier des données : ils "
                                                "reviendront à la prochaine ouverture.")
                               : QStringLiteral(" n'a pas pu être supprimé du dossier des données : il "
                                                "reviendra à la prochaine ouverture."));
    if (!left.isEmpty())
        text += u'\n' + left;
    tell(text, left.isEmpty() ? vbInformation : vbExclamation);
    return true;
}

namespace {

// A line of the note of files kept without a word: "<name>", or "<name>\t<remedy>\t<file it is for>"
// when the keeper has something to do for it to come back.
struct Untold {
    QString name;
    QString remedy;
    QString file;
};

QList<Untold> ReadUntold(const QByteArray& note)
{
    QList<Untold> untold;
    for (const QByteArray& line : SplitLines(note)) {
        const QStringList fields = FromAnsi(line).split(u'\t');
        if (!fields.front().isEmpty())
            untold.append({fields.front(), fields.value(1), fields.value(2)});
    }
    return untold;
}

} // namespace

void NoteKeptUntold(const QString& kept, const QString& remedy, const QString& file)
{
    QByteArray note;
    ReadOwnRegularFile(UntoldNote(), note);
    const QList<Untold> untold = ReadUntold(note);
    const QString name = PathText::FileName(kept);
    if (std::any_of(untold.begin(), untold.end(), [&name](const Untold& u) { return u.name == name; }))
        return;
    QStringList lines;
    for (const Untold& u : untold)
        lines << (u.remedy.isEmpty() ? u.name : u.name + u'\t' + u.remedy + u'\t' + u.file);
    lines << (remedy.isEmpty() ? name : name + u'\t' + remedy + u'\t' + file);
    if (!Files::Write(UntoldNote(), JoinAnsiLines(lines)).Done())
        LogEntry(QStringLiteral("Fin de session"), QString(),
                 QStringLiteral("Note des fichiers conservés non écrite : ") + kept);
}

QStringList TellKeptUntold(const QString& caption)
{
    const QString notePath = UntoldNote();
    QByteArray note;
    if (!ReadOwnRegularFile(notePath, note))
        return {};
    // Only what is still there: what came back since (a window opened before this start) is no news.
    QStringList still, byThemselves, toDo;
    for (const Untold& u : ReadUntold(note)) {
        if (u.name.contains(u'/') || !OwnRegularFileAt(G_DataPath + u'/' + u.name).regular)
            continue;
        const QString kept = PathText::Native(G_DataPath + u'/' + u.name);
        still << kept;
        if (u.remedy.isEmpty())
            byThemselves << kept;
        else
            toDo << kept + QStringLiteral(" : ") + PathText::Native(u.file) +
                        QStringLiteral(" n'a pas pu être enregistré. ") +
                        RemedyText(u.remedy, QStringLiteral("y reviennent"),
                                   QStringLiteral("la prochaine ouverture de sa fenêtre"));
    }
    const QString head = QStringLiteral("La dernière session s'est terminée avant que tout soit enregistré : "
                                        "les données non enregistrées sont conservées dans le dossier des "
                                        "données, sous ") +
                         still.join(QStringLiteral(", ")) + QStringLiteral(".\n");
    if (!still.isEmpty() && toDo.isEmpty())
        MsgBoxLogged(head + QStringLiteral("Elles reviendront d'elles-mêmes à la prochaine ouverture de leur "
                                           "fenêtre : vous n'avez rien à faire."),
                     vbInformation, caption);
    else if (!toDo.isEmpty())
        MsgBoxLogged(head + toDo.join(u'\n') +
                         (byThemselves.isEmpty()
                              ? QString()
                              : u'\n' + NamesText(byThemselves) +
                                    QStringLiteral(" : elles reviendront d'elles-mêmes à la prochaine "
                                                   "ouverture de leur fenêtre, vous n'avez rien à faire.")),
                     vbExclamation, caption);
    Files::Remove(notePath);
    return still;
}
