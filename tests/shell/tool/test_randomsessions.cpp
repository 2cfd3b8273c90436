// Keeper sessions drawn from a seed and played on the real tool windows: Balling, "Pompes de
// remontée" and Surverse, each tool's own file a link into a folder of its own that plays its NAS,
// and the Log Book, whose tank 1 is such a link too, every call on them going through the test's
// door (FaultyDoor). In the Log Book the keeper adds records, changes a record's value ("Modifier"),
// deletes one ("Supprimer"), saves, and closes. Between the keeper's openings, typing and closings,
// the share goes away, says it is gone, fills up, only reads, refuses writes, slows down, or the
// files helper working on it dies; the clock steps on, or is turned back an hour across Paris's
// autumn change; the launcher is closed, or the session ends, or the program is killed (at once, or
// at a chosen step of the next write it makes itself), and a new start follows. At a chosen step of
// a write on a share, the kill may also end the program alone (its files helper finishes the write,
// as the keeper asked for it, and notes its landing), or the helper alone (the write stops there, and
// the program, alive, finds its helper dead). Every box a step raises is answered as the step says:
// Entrée (the box's default), Escape, or a button by its place.
//
// After every step, a model of the keeper's words is checked against the files and the windows:
//  1. once the file answers (an opening or a closing that met no fault on it), it holds the keeper's
//     last word, and after the program's end (or its kill) that word is in the file or kept aside;
//  2. nothing older comes back: a window opens on the last word (or, told so, on its starting values
//     when its file does not answer and nothing was kept for it), and the file never goes back to an
//     older word;
//  3. nothing is kept twice, and the kept files leave once an opening put their word back;
//  4. no box names a reason the file did not meet (a full disk told as a share that does not answer,
//     a helper that stopped told as a share away).
// The Log Book's words are its records' values, each record known by its moment, and their deletions:
// its file holds each record's last word once it answered a save, a closing or an opening, and its
// window at an opening that met no fault; an open window holds the words it took; after the
// program's end each is in the file or kept aside; the file never goes back to an older word nor
// loses a record the keeper did not delete. The keeper's answers move the words: "Non" to saving
// lets go the window's words no disk holds; of a record held with other values in the tank and
// aside, a button pressed makes the value it names the keeper's word, Escape leaves the kept one
// for a later opening (kept till then), and Entrée must keep the newest word. A deletion lives in
// its window until a save lands it. The session's end keeps the records aside without a box, as
// the window promises, so only the launcher's closing is expected to write them. A kill loses only
// the words typed in a window the keeper neither closed nor saved: a word the keeper closed a window
// on, saved, or let a closing or the session's end keep is, after any kill, in the file or kept aside
// (and comes back as any kept word), unless a box of the step or of the next start said it was not
// saved; a deletion saved does not come back. A save that told the keeper its records stay in the
// window leaves them the window's alone again.
//
// PELVARION_SESSIONS_SEED (first seed), PELVARION_SESSIONS_COUNT (sessions, one seed each) and
// PELVARION_SESSIONS_STEPS (steps a session) choose what is played; PELVARION_SESSIONS_REPLAY plays a
// list of steps as a failure prints it; PELVARION_SESSIONS_SHRINK=1 shortens a failing list first.
// PELVARION_SESSIONS_VERBOSE=1 tells each step with the files' values and the boxes shown.

#include "app/RegisterAllTools.h"
#include "chemistry/Balling.h"
#include "construction/Pompes.h"
#include "construction/Surverse.h"
#include "records/logbook/LogBook.h"
#include "records/logbook/datafile.h"
#include "records/logbook/keptrecords.h"
#include "records/logbook/logrecord.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/platform/DialogHost.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/Door.h"
#include "shell/files/KeptReasons.h"
#include "shell/files/PathText.h"
#include "shell/files/LinkedWork.h"
#include "shell/launcher/Connexion.h"
#include "shell/launcher/InstanceLock.h"
#include "shell/launcher/Main.h"
#include "shell/launcher/SessionEnd.h"
#include "shell/tool/OwnFilesAside.h"
#include "shell/tool/ToolTable.h"
#include "support/ClockZones.h"
#include "support/FaultyDoor.h"
#include "support/ShareGuard.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace {

// ---- The tools and the one box of each the keeper types in ----

struct TypedTool {
    const char* form; // the window's form name
    const char* name; // in a step's text
    const char* key;  // the line of its own file that holds the box's value (its first value)
    QLineEdit* (*box)(ToolForm* window);
};

const std::array<TypedTool, 3> kTools = {{
    {"Balling", "balling", "VolTot", [](ToolForm* w) { return qobject_cast<Balling*>(w)->VolTot; }},
    {"Pompes", "pompes", "V", [](ToolForm* w) { return qobject_cast<Pompes*>(w)->KV; }},
    {"Surverse", "surverse", "LoLa", [](ToolForm* w) { return qobject_cast<Surverse*>(w)->KLo; }},
}};
constexpr int kToolCount = int(kTools.size());

ToolForm* Window(int tool)
{
    return ToolWindowByName(QString::fromLatin1(kTools[size_t(tool)].form));
}

// The Log Book, tank 1's, on a share of its own as the tools' files are: the keeper adds records
// (a temperature each, stamped with the shell clock), saves, closes. It comes after the tools in
// the shares' tables.
constexpr int kBook = kToolCount;
constexpr int kFileCount = kToolCount + 1;

LogBook* Book()
{
    return qobject_cast<LogBook*>(ToolWindowByName(QStringLiteral("LogBook")));
}

QString FileName(int file)
{
    return file == kBook ? QStringLiteral("logbook") : QString::fromLatin1(kTools[size_t(file)].name);
}

// A record's temperature as typed, from a drawn number: 20.1 to 29.9, never a whole number (its
// rounding would write it otherwise).
QString Temperature(int value)
{
    return QString::number(value / 10) + u'.' + QString::number(value % 10);
}

// The temperature of a record line, as the data file and the window's list hold it.
QString TemperatureOf(const QString& record)
{
    return record.mid(Logbook::kDateWidth + 1, 7).trimmed();
}

// ---- What the share of a tool's file does ----

// Refused: writing is refused; NoAccess: every call is (the folder closed to the program).
enum class Share {
    Answers,
    Away,
    Gone,
    Full,
    ReadOnly,
    Refused,
    Slow,
    HelperDead,
    HelperDeadAfter,
    NoAccess
};
const std::array<const char*, 10> kShareNames = {"answers",         "away",    "gone", "full",
                                                 "readonly",        "refused", "slow", "helperdead",
                                                 "helperdeadafter", "noaccess"};

// The reasons a keeper may be given, as classes of what the file met.
enum Cause : unsigned { ShareAway = 1, DiskFull = 2, Refusal = 4, OnlyReads = 8, HelperStopped = 16 };

unsigned CauseOf(Share share)
{
    switch (share) {
    case Share::Away:
    case Share::Gone: return ShareAway;
    case Share::Full: return DiskFull;
    case Share::Refused:
    case Share::NoAccess: return Refusal;
    case Share::ReadOnly: return OnlyReads;
    case Share::HelperDead:
    case Share::HelperDeadAfter: return HelperStopped;
    case Share::Answers:
    case Share::Slow: break;
    }
    return 0;
}

// The calls each state fails: a share away fails all; a full disk, one that only reads or refuses
// writing, what writes; a helper dies once, on the next call (or once it has written).
unsigned CallsOf(Share share)
{
    using C = FaultyDoor::Call;
    const unsigned writing = C::Writes | C::FoldersMade | C::Removals | C::Renames | C::MadeWritable;
    switch (share) {
    case Share::Full: return C::Writes | C::FoldersMade;
    case Share::ReadOnly:
    case Share::Refused: return writing;
    case Share::HelperDeadAfter: return C::Writes;
    case Share::Answers: return 0;
    default: return C::AnyCall;
    }
}

FaultyDoor::Fault FaultOf(Share share)
{
    using F = FaultyDoor::Fault;
    switch (share) {
    case Share::Away: return F::Away;
    case Share::Gone: return F::Gone;
    case Share::Full: return F::Full;
    case Share::ReadOnly: return F::ReadOnly;
    case Share::Refused:
    case Share::NoAccess: return F::Refused;
    case Share::Slow: return F::Slow;
    case Share::HelperDead: return F::HelperDead;
    case Share::HelperDeadAfter: return F::HelperDeadAfter;
    case Share::Answers: break;
    }
    return F::Slow;
}

// The reasons a box gives, by the words it gives them with.
unsigned CausesTold(const QString& text)
{
    unsigned causes = 0;
    for (const char* words : {"ne répond pas :", "n'a pas répondu à temps", "ne répondait pas"})
        if (text.contains(QString::fromUtf8(words)))
            causes |= ShareAway;
    if (text.contains(QStringLiteral("disque est plein")))
        causes |= DiskFull;
    if (text.contains(QStringLiteral("refuse l'accès")))
        causes |= Refusal;
    if (text.contains(QStringLiteral("n'accepte que la lecture")))
        causes |= OnlyReads;
    if (text.contains(QStringLiteral("programme auxiliaire")))
        causes |= HelperStopped;
    return causes;
}

QString CausesText(unsigned causes)
{
    QStringList names;
    const std::pair<Cause, const char*> all[] = {{ShareAway, "share away"},
                                                 {DiskFull, "disk full"},
                                                 {Refusal, "refusal"},
                                                 {OnlyReads, "read-only"},
                                                 {HelperStopped, "helper stopped"}};
    for (const auto& [cause, name] : all)
        if (causes & cause)
            names << QString::fromLatin1(name);
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

// ---- Steps ----

// How the keeper answers the boxes a step raises: Entrée (the box's default button), Escape (or the
// frame: the answer that changes nothing), or a button by its place. A box without that button
// takes its last one. SessionEnds: the session ends while the step's first box is up (its windows
// kept as the session's end keeps them), and the box then takes Entrée.
enum class Answer { Enter, Escape, First, Second, Third, SessionEnds };
const std::array<const char*, 6> kAnswerNames = {"enter", "escape", "1", "2", "3", "session"};

// Where a write may be stopped as a killed program stops, as the writer names its steps.
const std::array<const char*, 10> kWriteStepNames = {"created",  "written",  "synced",   "checked",
                                                     "aside",    "exchanged", "finished", "setaside",
                                                     "renamed",  "foldersynced"};

// Who a kill at a step of a write on a share ends: the program and its files helper together (as a
// power cut, or any write of the program's own), the program alone (its helper finishes the write
// for nobody), or the helper alone (the program lives, and finds its helper dead).
enum class Victim { Both, Program, Helper };
const std::array<const char*, 3> kVictimNames = {"both", "program", "helper"};

struct Step {
    // Edit and Delete: the Log Book's record at `row` of its list (counted round the list), changed
    // to `value` or deleted. Crash: the program killed now (`value` -1), or at that step of its next
    // write of its own; or, by `victim`, the program alone or its helper alone at that step of its
    // next write on a share.
    enum class Kind { Open, Type, Close, Launcher, Session, Share, Clock, Save, Edit, Delete, Crash };
    Kind kind = Kind::Open;
    int tool = -1; // -1: every tool (a share's change)
    int value = 0; // typed; seconds the clock moves
    int row = 0;
    Share share = Share::Answers;
    Answer answer = Answer::Enter;
    Victim victim = Victim::Both;

    // Whether the step acts in the program, so that boxes may rise.
    bool Acts() const { return kind != Kind::Share && kind != Kind::Clock; }

    QString Text() const
    {
        const QString text = Said();
        return Acts() && answer != Answer::Enter
                   ? text + QStringLiteral(" /") + QString::fromLatin1(kAnswerNames[size_t(answer)])
                   : text;
    }

private:
    QString Said() const
    {
        const QString tool_ = tool < 0 ? QStringLiteral("all") : FileName(tool);
        switch (kind) {
        case Kind::Open: return QStringLiteral("open ") + tool_;
        case Kind::Type:
            if (tool == kBook)
                return QStringLiteral("add logbook ") + Temperature(value);
            return QStringLiteral("type ") + tool_ + u' ' + QString::number(value);
        case Kind::Edit: return QStringLiteral("edit logbook #%1 ").arg(row) + Temperature(value);
        case Kind::Delete: return QStringLiteral("delete logbook #%1").arg(row);
        case Kind::Save: return QStringLiteral("save ") + tool_;
        case Kind::Close: return QStringLiteral("close ") + tool_;
        case Kind::Launcher: return QStringLiteral("launcher");
        case Kind::Session: return QStringLiteral("session");
        case Kind::Crash:
            return value < 0 ? QStringLiteral("crash")
                             : QStringLiteral("crash ") +
                                   (victim == Victim::Both ? QString()
                                                           : QString::fromLatin1(kVictimNames[size_t(victim)]) + u' ') +
                                   QStringLiteral("at ") + QString::fromLatin1(kWriteStepNames[size_t(value)]);
        case Kind::Share:
            return QStringLiteral("share ") + tool_ + u' ' + QString::fromLatin1(kShareNames[size_t(share)]);
        case Kind::Clock:
            return QStringLiteral("clock ") + (value >= 0 ? QStringLiteral("+") : QString()) +
                   QString::number(value);
        }
        return {};
    }
};

QString StepsText(const std::vector<Step>& steps)
{
    QStringList texts;
    for (const Step& step : steps)
        texts << step.Text();
    return texts.join(QStringLiteral("; "));
}

// The place of `word` among `names`, -1 when none.
template <size_t N>
int NameIndex(const std::array<const char*, N>& names, const QString& word)
{
    const auto found =
        std::find_if(names.begin(), names.end(), [&](const char* n) { return word == QLatin1String(n); });
    return found == names.end() ? -1 : int(found - names.begin());
}

std::optional<std::vector<Step>> ParseSteps(const QString& text)
{
    std::vector<Step> steps;
    for (const QString& said : text.split(u';', Qt::SkipEmptyParts)) {
        QStringList words = said.simplified().split(u' ');
        Step step;
        if (words.size() > 1 && words.last().startsWith(u'/')) {
            const int answer = NameIndex(kAnswerNames, words.takeLast().mid(1));
            if (answer < 0)
                return std::nullopt;
            step.answer = Answer(answer);
        }
        const auto tool = [&](const QString& name) {
            for (int t = 0; t < kFileCount; ++t)
                if (name == FileName(t))
                    return t;
            return name == QLatin1String("all") ? -1 : -2;
        };
        const QString& verb = words.value(0);
        if (verb == QLatin1String("open") || verb == QLatin1String("close") ||
            verb == QLatin1String("type") || verb == QLatin1String("add") || verb == QLatin1String("save")) {
            step.kind = verb == QLatin1String("open")    ? Step::Kind::Open
                        : verb == QLatin1String("close") ? Step::Kind::Close
                        : verb == QLatin1String("save")  ? Step::Kind::Save
                                                         : Step::Kind::Type;
            step.tool = tool(words.value(1));
            if (step.tool < 0 || (verb == QLatin1String("add")) != (step.tool == kBook && step.kind == Step::Kind::Type) ||
                (step.kind == Step::Kind::Save && step.tool != kBook))
                return std::nullopt;
            if (step.kind == Step::Kind::Type)
                step.value = step.tool == kBook ? qRound(words.value(2).toDouble() * 10) : words.value(2).toInt();
        } else if (verb == QLatin1String("edit") || verb == QLatin1String("delete")) {
            step.kind = verb == QLatin1String("edit") ? Step::Kind::Edit : Step::Kind::Delete;
            step.tool = tool(words.value(1));
            bool ok = false;
            step.row = words.value(2).mid(1).toInt(&ok);
            if (step.tool != kBook || !words.value(2).startsWith(u'#') || !ok)
                return std::nullopt;
            if (step.kind == Step::Kind::Edit)
                step.value = qRound(words.value(3).toDouble() * 10);
        } else if (verb == QLatin1String("crash")) {
            // "crash", "crash at <step>" (the program and its helper), "crash program at <step>",
            // "crash helper at <step>".
            step.kind = Step::Kind::Crash;
            const int victim = NameIndex(kVictimNames, words.value(1));
            if (victim > 0)
                words.removeAt(1);
            step.victim = Victim(std::max(victim, 0));
            step.value = words.size() > 2 ? NameIndex(kWriteStepNames, words.value(2)) : -1;
            if (words.size() > 3 || (words.size() > 1 && (words.value(1) != QLatin1String("at") || step.value < 0)) ||
                (victim > 0 && step.value < 0))
                return std::nullopt;
        } else if (verb == QLatin1String("launcher")) {
            step.kind = Step::Kind::Launcher;
        } else if (verb == QLatin1String("session")) {
            step.kind = Step::Kind::Session;
        } else if (verb == QLatin1String("share")) {
            step.kind = Step::Kind::Share;
            step.tool = tool(words.value(1));
            const int share = NameIndex(kShareNames, words.value(2));
            if (step.tool < -1 || share < 0)
                return std::nullopt;
            step.share = Share(share);
        } else if (verb == QLatin1String("clock")) {
            step.kind = Step::Kind::Clock;
            step.value = words.value(1).toInt();
        } else {
            return std::nullopt;
        }
        steps.push_back(step);
    }
    return steps;
}

// The starting value of each tool's box, never typed by the keeper of a session.
std::array<QString, 3>& StartingValues()
{
    static std::array<QString, 3> values;
    return values;
}

// What the drawing knows of a session so far: the windows open.
struct Drawn {
    std::array<bool, kFileCount> open{};

    void Take(const Step& step)
    {
        const size_t t = size_t(std::max(step.tool, 0));
        switch (step.kind) {
        case Step::Kind::Open: open[t] = true; break;
        case Step::Kind::Close: open[t] = false; break;
        case Step::Kind::Launcher:
        case Step::Kind::Session:
        case Step::Kind::Crash: open = {}; break;
        default: break;
        }
    }
};

// A session of `count` steps drawn from `seed`: only steps the keeper can take (typing in a window
// that is open, closing one that is).
std::vector<Step> Draw(quint32 seed, int count)
{
    std::mt19937 random(seed);
    const auto below = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    std::vector<Step> steps;
    Drawn drawn;
    const std::array<bool, kFileCount>& open = drawn.open;
    // Each value typed once in a session, never a box's starting value nor a first word (990 on).
    std::set<int> used;
    for (const QString& start : StartingValues())
        used.insert(start.toInt());
    // Each temperature added or put in once, never the tank's first record's: a record's value tells
    // the step that gave it.
    std::set<int> temperatures = {241};
    for (int v = 200; v < 300; v += 10)
        temperatures.insert(v);
    const auto temperature = [&] {
        int value = 0;
        do
            value = 200 + below(100);
        while (!temperatures.insert(value).second);
        return value;
    };
    while (int(steps.size()) < count) {
        Step step;
        const int roll = below(100);
        const int tool = below(kFileCount);
        if (roll < 20) {
            step.kind = open[size_t(tool)] ? Step::Kind::Close : Step::Kind::Open;
            step.tool = tool;
        } else if (roll < 45) {
            // The Log Book more often than a tool: its saves are where its words meet the share.
            step.tool = below(5) < 2 ? kBook : tool;
            const int act = below(20);
            if (!open[size_t(step.tool)]) {
                step.kind = Step::Kind::Open;
            } else if (step.tool == kBook && (act < 7 || temperatures.size() >= 100)) {
                step.kind = Step::Kind::Save;
            } else if (step.tool == kBook && act < 11) {
                step.kind = Step::Kind::Edit;
                step.row = below(6);
                step.value = temperature();
            } else if (step.tool == kBook && act < 14) {
                step.kind = Step::Kind::Delete;
                step.row = below(6);
            } else if (step.tool == kBook) {
                step.kind = Step::Kind::Type;
                step.value = temperature();
            } else {
                step.kind = Step::Kind::Type;
                do
                    step.value = 100 + below(890);
                while (!used.insert(step.value).second);
            }
        } else if (roll < 56) {
            step.kind = Step::Kind::Close;
            step.tool = tool;
            if (!open[size_t(tool)])
                step.kind = Step::Kind::Open;
        } else if (roll < 76) {
            step.kind = Step::Kind::Share;
            step.tool = below(10) < 3 ? -1 : tool;
            // Back to answering about a third of the time: a fault meets a few steps, not the whole.
            const int kind = below(int(kShareNames.size()) + 3);
            step.share = kind < 4 ? Share::Answers : Share(kind - 3);
        } else if (roll < 83) {
            step.kind = Step::Kind::Clock;
            // Forward a few minutes to most of an hour, or back an hour, as a clock set by hand.
            step.value = below(2) == 0 ? -3600 : 60 + below(2400);
        } else if (roll < 88) {
            step.kind = Step::Kind::Launcher;
        } else if (roll < 92) {
            step.kind = Step::Kind::Session;
        } else {
            // Killed now, or at a step of the next write the program makes itself; or the program
            // alone, or its helper alone, at a step of its next write on a share.
            step.kind = Step::Kind::Crash;
            step.value = below(4) == 0 ? -1 : below(int(kWriteStepNames.size()));
            if (step.value >= 0)
                step.victim = Victim(below(3));
        }
        // Entrée most often, as a keeper answers; every other answer too.
        const int answer = below(20);
        step.answer = answer < 8    ? Answer::Enter
                      : answer < 11 ? Answer::Escape
                      : answer < 15 ? Answer::First
                      : answer < 19 ? Answer::Second
                                    : Answer::Third;
        // The session may end while an opening waits on its file (a box up).
        if (step.kind == Step::Kind::Open && below(5) == 0)
            step.answer = Answer::SessionEnds;
        drawn.Take(step);
        steps.push_back(step);
        // A machine started again often has its clock set anew: what the last run kept then bears
        // a later name than what the next keeps.
        const bool restarts = step.kind == Step::Kind::Launcher || step.kind == Step::Kind::Session ||
                              step.kind == Step::Kind::Crash || step.answer == Answer::SessionEnds;
        if (restarts && int(steps.size()) < count && below(2) == 0) {
            Step back;
            back.kind = Step::Kind::Clock;
            back.value = -3600;
            steps.push_back(back);
        }
    }
    return steps;
}

// ---- Playing a session and checking it ----

struct Failure {
    int step = -1;
    QString check; // which promise: "lands", "older", "kept twice", "reason", "error box"
    QString what;
};

// The keeper's words for one tool, and what the model expects of its file and window.
struct Keeper {
    std::vector<int> words;   // the words given (typed, then closed or kept), oldest first
    std::optional<int> typed; // typed since the window opened
    bool open = false;
    bool openedAway = false;    // its opening told that the file does not answer
    bool openedOnStart = false; // and showed its starting values
    int openStep = -1;
    bool failedAside = false; // a closing's write failed since the program's last closing
    int fileWord = 0;         // the newest word the file held so far (index in `words`)
    unsigned since = 0;       // what its file met since nothing was kept for it
};

// The keeper's records in the Log Book, each known by its moment, and what the model expects of its
// tank's file. Every value is given once in a session, so a value tells which word of its moment it is.
struct BookKeeper {
    std::map<QString, QStringList> words; // by moment: the values given, oldest first; "" a deletion
    std::map<QString, int> fileWord;      // by moment: the newest word its file held (-1: none yet)
    std::map<QString, int> givenHere;     // by moment: how many words the open window gave
    // By moment: how many of the newest words the open window took since the keeper last saved it,
    // closed it or let a closing keep it (or since a box said they stay in the window alone): the
    // only ones a kill may lose without a word.
    std::map<QString, int> unsaved;
    std::set<QString> waiting; // moments whose kept word the keeper left for a later opening (Escape)
    bool open = false;
    bool openedAway = false; // its opening met a fault on the tank: a closing may not write there
    unsigned since = 0;      // what the tank met since nothing was kept for it

    QString Last(const QString& moment) const { return words.at(moment).back(); }
};

// What the Log Book's records on the disk hold: the tank's file and the files kept aside.
struct BookDisk {
    QMap<QString, QString> file;       // by moment: the value the tank's file holds
    QMap<QString, QSet<QString>> kept; // by moment: the values kept aside

    // Whether `value` ("": the record's deletion) of the record of `moment` is on the disk.
    bool Holds(const QString& moment, const QString& value) const
    {
        // A deletion is on the disk where nothing holds the record: a file kept aside with it brings
        // it back at the next opening.
        return value.isEmpty() ? !file.contains(moment) && kept.value(moment).isEmpty()
                               : file.value(moment) == value || kept.value(moment).contains(value);
    }
};

// The shares' states and the faults each tool's file met, step by step: asked by the door from any
// thread.
struct Shares {
    std::mutex mutex;
    std::array<Share, kFileCount> state{};
    std::array<QString, kFileCount> link, folder;
    // What the program names the files it keeps in the data folder for each file by: a tool's own
    // file's name, and the start of the names of what is kept for it.
    std::array<QString, kFileCount> ownName, keptPrefix;
    int step = -1;
    std::vector<std::array<unsigned, kFileCount>> met; // by step

    // The file whose word a write in the data folder keeps (-1: none of the keeper's).
    int KeeperOf(const QString& path) const
    {
        const QString name = QFileInfo(path).fileName();
        for (int t = 0; t < kFileCount; ++t)
            if ((!keptPrefix[size_t(t)].isEmpty() && name.startsWith(keptPrefix[size_t(t)])) ||
                (name.startsWith(QLatin1String(".pelvarion-")) && !ownName[size_t(t)].isEmpty() &&
                 name.endsWith(u' ' + ownName[size_t(t)])))
                return t;
        return -1;
    }

    int ToolOf(const QString& path) const
    {
        const auto under = [&path](const QString& top) { return path == top || path.startsWith(top + u'/'); };
        for (int t = 0; t < kFileCount; ++t)
            if (under(link[size_t(t)]) || under(folder[size_t(t)]))
                return t;
        return -1;
    }
};

// The program's kill: armed at a step of its own writes (-1: none), of `victim`, fired once a write
// reached it; from then on the program does nothing. A kill of the helper alone fires in its write
// only, and the program goes on.
struct Kill {
    std::atomic<int> at{-1};
    std::atomic<int> victim{int(Victim::Both)};
    std::atomic<bool> fired{false};
    // By file (a bit each), within the step: a write for it landed while the program lived; one on
    // its share was under way as the kill came.
    std::atomic<unsigned> landed{0}, awayAtKill{0};
    // By file: the writes on its share under way.
    std::array<std::atomic<int>, kFileCount> away{};

    void Fire()
    {
        unsigned under = 0;
        for (int f = 0; f < kFileCount; ++f)
            if (away[size_t(f)] > 0)
                under |= 1u << f;
        awayAtKill = under;
        fired = true;
    }
};

// A write on a share, which the program hands to a files helper: here it runs on the program's
// thread, and this tells what became of its helper and its program meanwhile.
struct HelperWrite {
    bool finishing = false; // the program died: the helper finishes the write for nobody
    bool killed = false;    // the helper died at the step chosen
};
thread_local HelperWrite* t_helperWrite = nullptr;

// The helper's own work once its program died: the write it finishes and the landing it notes go
// through, whatever the dead program's calls meet.
bool HelperFinishing()
{
    return t_helperWrite && t_helperWrite->finishing;
}

// The files helper of the writes on the shares, played in this process around the test's door: a
// helper whose program died finishes the write as the program asked for it (its check before the
// replacement passed, a version it cannot ask about judged by the digests it was given, the landing
// of a tool's own file noted in the order of the words and the word kept for it meanwhile on the data
// folder's disk dropped), and the program hears nothing; a helper
// killed midway leaves the write where it stopped, and the program hears that its helper died.
class HelperStandIn final : public Files::Door {
public:
    HelperStandIn(std::shared_ptr<Shares> shares, std::shared_ptr<Kill> kill)
        : shares_(std::move(shares)), kill_(std::move(kill)), inner_(&Files::InForce())
    {
        Files::PutInForce(this);
    }
    ~HelperStandIn() override
    {
        if (!Files::TakeOutOfForce(this, inner_, std::chrono::seconds(60)))
            qFatal("A call through the sessions' helper outlived its session by a minute");
    }
    HelperStandIn(const HelperStandIn&) = delete;
    HelperStandIn& operator=(const HelperStandIn&) = delete;

    FileOutcome Write(const QString& path, const QByteArray& bytes, const Files::WriteOptions& options) override
    {
        int tool = -1, keeper = -1;
        {
            const std::lock_guard lock(shares_->mutex);
            tool = shares_->ToolOf(path);
            keeper = tool >= 0 ? tool : shares_->KeeperOf(path);
        }
        if (t_helperWrite || keeper < 0)
            return inner_->Write(path, bytes, options);
        if (tool < 0) {
            const FileOutcome outcome = inner_->Write(path, bytes, options);
            if (outcome.Done() && !kill_->fired)
                kill_->landed |= 1u << keeper;
            return outcome;
        }
        ++kill_->away[size_t(tool)];
        const auto ended = qScopeGuard([this, tool] { --kill_->away[size_t(tool)]; });
        HelperWrite write;
        t_helperWrite = &write;
        const auto over = qScopeGuard([] { t_helperWrite = nullptr; });
        Files::WriteOptions asked = options;
        if (options.beforeCommit)
            asked.beforeCommit = [&write, check = options.beforeCommit] { return write.finishing || check(); };
        ReplacedVersion* replaced = options.replaced;
        const ReplacedVersion given = replaced ? *replaced : ReplacedVersion();
        if (replaced && replaced->known)
            replaced->known = [&write, known = given.known, digests = given.knownDigests](const QByteArray& old) {
                return write.finishing ? digests.contains(QCryptographicHash::hash(old, QCryptographicHash::Sha256))
                                       : known(old);
            };
        const FileOutcome outcome = inner_->Write(path, bytes, asked);
        if (replaced)
            replaced->known = given.known;
        if (write.finishing) {
            if (outcome.Done() && options.notesLanded && !G_DataPath.isEmpty()) {
                NoteLandedWord(G_DataPath, PathText::FileName(path));
                DropCarriedWord(G_DataPath, PathText::FileName(path), bytes);
            }
            return {FileResult::HelperDied, ECHILD};
        }
        if (outcome.Done() && !kill_->fired)
            kill_->landed |= 1u << tool;
        if (write.killed) {
            {
                const std::lock_guard lock(shares_->mutex);
                if (shares_->step >= 0)
                    shares_->met[size_t(shares_->step)][size_t(tool)] |= HelperStopped;
            }
            // A helper that died never told what became of the version replaced.
            if (replaced)
                *replaced = given;
            return {FileResult::HelperDied, ECHILD};
        }
        return outcome;
    }

    FileOutcome Look(const QString& path, PathFacts& facts) override { return inner_->Look(path, facts); }
    FileOutcome List(const QString& folder, QList<FolderEntry>& entries, const QString& suffix) override
    {
        return inner_->List(folder, entries, suffix);
    }
    FileOutcome Read(const QString& path, QByteArray& bytes, int milliseconds, qint64 mostBytes) override
    {
        return inner_->Read(path, bytes, milliseconds, mostBytes);
    }
    FileOutcome MakeFolder(const QString& folder) override { return inner_->MakeFolder(folder); }
    FileOutcome Remove(const QString& path) override { return inner_->Remove(path); }
    FileOutcome Rename(const QString& from, const QString& to) override { return inner_->Rename(from, to); }
    FileOutcome RemoveTree(const QString& path) override { return inner_->RemoveTree(path); }
    FileOutcome MakeWritable(const QString& path) override { return inner_->MakeWritable(path); }
    FileOutcome HoldsFiles(const QString& folder, bool& holds) override { return inner_->HoldsFiles(folder, holds); }
    QString LinkLeadsTo(const QString& path) override { return inner_->LinkLeadsTo(path); }
    LinkEnd LinkLeadsNowhere(const QString& path) override { return inner_->LinkLeadsNowhere(path); }
    bool LiesAway(const QString& path) override { return inner_->LiesAway(path); }
    bool StandsAsLink(const QString& path) override { return inner_->StandsAsLink(path); }

private:
    std::shared_ptr<Shares> shares_;
    std::shared_ptr<Kill> kill_;
    Files::Door* inner_;
};

class Session {
public:
    explicit Session(const std::vector<Step>& steps) : steps_(steps) {}

    std::optional<Failure> Play()
    {
        std::optional<Failure> failure = Start();
        for (int i = 0; i < int(steps_.size()) && !failure; ++i)
            failure = Take(i);
        Stop();
        return failure;
    }

    // The steps played (those the keeper could take), up to `last`.
    QString Played(int last) const
    {
        QStringList texts;
        for (int i = 0; i <= last && i < int(steps_.size()); ++i)
            if (taken_.count(i))
                texts << steps_[size_t(i)].Text();
        return texts.join(QStringLiteral("; "));
    }

private:
    std::optional<Failure> Start()
    {
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
        NoInvitation();
        clock_ = QDateTime(QDate(2026, 10, 25), QTime(1, 35));
        SetShellClockForTests(clock_);
        Dialogs::HandleAll([this](DialogCall& call) {
            // A program killed shows nothing any more.
            if (kill_->fired)
                return QuietAnswer(call);
            boxes_ << call.text;
            return AnswerBox(call);
        });
        shares_ = std::make_shared<Shares>();
        // Each tool closed once with a word of the keeper's, its file then moved onto its NAS and
        // linked from where it stood.
        for (int t = 0; t < kToolCount; ++t) {
            ToolForm* w = Window(t);
            w->LoadForm();
            Ui::Type(kTools[size_t(t)].box(w), QString::number(990 + t));
            w->UnloadForm();
            const QString path = w->ToolParameterFile();
            const QString nas =
                TestEnv::Root() + QStringLiteral("/nas/") + QString::fromLatin1(kTools[size_t(t)].form);
            const QString moved = nas + u'/' + QFileInfo(path).fileName();
            if (!QDir().mkpath(nas) || !QFile::rename(path, moved) || !QFile::link(moved, path))
                return Failure{-1, QStringLiteral("setup"), QStringLiteral("no link into ") + nas};
            shares_->link[size_t(t)] = path;
            shares_->folder[size_t(t)] = nas;
            shares_->ownName[size_t(t)] = QFileInfo(path).fileName();
            shares_->keptPrefix[size_t(t)] = w->DesignCaption() + QStringLiteral(" non enregistré");
            files_[size_t(t)] = moved;
            keepers_[size_t(t)].words = {990 + t};
        }
        // Tank 1 with one record, its folder on a NAS of its own, linked from where it stood.
        {
            const QString nas = TestEnv::Root() + QStringLiteral("/nas/LogBook");
            const QString tank = G_DataPath + QStringLiteral("/Log Book 1");
            const QString first = QStringLiteral("24/10/2026 10:00:00 ") + QStringLiteral("24.1").rightJustified(7) +
                                  QString(13 * 7, u' ');
            TestEnv::WriteBytes(nas + QStringLiteral("/Data.par"),
                                JoinAnsiLines({QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\""),
                                               QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2"), first}));
            if (!QFile::link(nas, tank))
                return Failure{-1, QStringLiteral("setup"), QStringLiteral("no link into ") + nas};
            shares_->link[size_t(kBook)] = tank;
            shares_->folder[size_t(kBook)] = nas;
            shares_->keptPrefix[size_t(kBook)] = QStringLiteral("Log Book 1 non enregistré");
            bookFile_ = nas + QStringLiteral("/Data.par");
            const QString moment = first.left(Logbook::kDateWidth);
            book_.words[moment] = {QStringLiteral("24.1")};
            book_.fileWord[moment] = 0;
            moments_ = {moment};
        }
        door_ = std::make_unique<FaultyDoor>();
        door_->SlowBy(150);
        for (int t = 0; t < kFileCount; ++t)
            door_->LieAway(shares_->link[size_t(t)]);
        for (int s = 1; s < int(kShareNames.size()); ++s) {
            const Share share = Share(s);
            door_->FailWhere(
                [shares = shares_, share](const QString& path, FaultyDoor::Call call) {
                    const std::lock_guard lock(shares->mutex);
                    const int t = shares->ToolOf(path);
                    if (t < 0 || shares->state[size_t(t)] != share || !(CallsOf(share) & call))
                        return false;
                    if (shares->step >= 0)
                        shares->met[size_t(shares->step)][size_t(t)] |= CauseOf(share);
                    // A helper dies once: the next one answers.
                    if (share == Share::HelperDead || share == Share::HelperDeadAfter)
                        shares->state[size_t(t)] = Share::Answers;
                    return true;
                },
                FaultOf(share));
        }
        // A program killed: its write stops at the step chosen (or, its helper alive, goes on to its
        // end), and from then on none of its calls does anything. A helper killed alone stops its
        // write there.
        SetWriteStepHookForTests([kill = kill_](WriteStep step) {
            HelperWrite* write = t_helperWrite;
            const Victim victim = Victim(kill->victim.load());
            // Every helper of a dead program finishes the write it was making.
            if (write && (write->finishing || (kill->fired && victim == Victim::Program))) {
                write->finishing = true;
                return true;
            }
            if (kill->fired)
                return false;
            if (victim != Victim::Both && !write)
                return true;
            int armed = int(step);
            if (!kill->at.compare_exchange_strong(armed, -1))
                return true;
            if (victim == Victim::Helper) {
                write->killed = true;
                return false;
            }
            kill->Fire();
            if (victim == Victim::Program)
                write->finishing = true;
            return victim == Victim::Program;
        });
        // Nobody reads what the helper of a dead program answers: the versions it set aside stay
        // noted for the next start.
        SetWriteAnswerHeard([] { return !HelperFinishing(); });
        door_->FailWhere(
            [kill = kill_](const QString&, FaultyDoor::Call) { return kill->fired.load() && !HelperFinishing(); },
            FaultyDoor::Fault::HelperDead);
        helper_ = std::make_unique<HelperStandIn>(shares_, kill_);
        shares_->met.resize(steps_.size());
        boxes_.clear();
        // The test's own look (here and in every check below): its tools' links lead into the shares.
        const ShareGuard::TestsOwnWork look;
        const QStringList programFiles = QDir(G_DataPath).entryList(QDir::Files | QDir::Hidden | QDir::System);
        programFiles_ = QSet<QString>(programFiles.begin(), programFiles.end());
        return std::nullopt;
    }

    // Every file beside the keeper's (in the shares' folders and the data folder) that is none of
    // theirs, nor kept for them under a name that says so, nor the program's own (its lock, its
    // notes, the tank's pictures, the data folder's files from the start): named by a box, or a
    // failure; and after a start, no such copy stays whose words the keeper's file holds.
    std::optional<Failure> CheckSideFiles(bool restarted) const
    {
        const ShareGuard::TestsOwnWork look;
        QStringList kept = BookKept();
        for (int t = 0; t < kToolCount; ++t)
            kept << KeptFiles(t);
        // The names of the copies the program noted as its writes' own, for the next start.
        QSet<QString> noted;
        for (const QByteArray& line : TestEnv::ReadBytes(G_DataPath + QStringLiteral("/.pelvarion-copies")).split('\n'))
            if (!line.isEmpty())
                noted.insert(QFileInfo(QString::fromUtf8(line.split('\t').first())).fileName());
        for (int f = -1; f < kFileCount; ++f) {
            const QString folder = f < 0 ? G_DataPath : shares_->folder[size_t(f)];
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                const QString path = folder + u'/' + name;
                const bool own = f < 0 ? programFiles_.contains(name) || name == QLatin1String("Pelvarion.lock") ||
                                             name.startsWith(QLatin1String(".pelvarion-"))
                                 : f == kBook ? path == bookFile_ || name.endsWith(QLatin1String(".jpg"))
                                              : path == files_[size_t(f)];
                if (own || kept.contains(path))
                    continue;
                // A helper killed midway left its temporary beside the file: the file's next save,
                // or the next start, removes it.
                // So is the new file it had set under a kept name, noted for that start to settle.
                if (!restarted && f >= 0 &&
                    (IsWriteLeftoverName(name, QFileInfo(f == kBook ? bookFile_ : files_[size_t(f)]).fileName()) ||
                     noted.contains(name)))
                    continue;
                if (std::none_of(boxes_.begin(), boxes_.end(), [&name](const QString& box) { return box.contains(name); }))
                    return Fail(QStringLiteral("side copy"),
                                QStringLiteral("%1 stands beside the keeper's files, and no box named it").arg(path));
                const bool held = f == kBook ? RecordsIn(path).size() > 0 && [&] {
                    const QMap<QString, QString> copy = RecordsIn(path), file = RecordsIn(bookFile_);
                    return std::all_of(copy.keyValueBegin(), copy.keyValueEnd(), [&file](const auto& record) {
                        return file.value(record.first) == record.second;
                    });
                }()
                                  : f >= 0 && !ValueIn(path, f).isEmpty() && ValueIn(path, f) == FileValue(f);
                if (restarted && held)
                    return Fail(QStringLiteral("kept twice"),
                                QStringLiteral("%1 stays after a start, and its file holds what it holds").arg(path));
            }
        }
        return std::nullopt;
    }

    // The keeper's answer to a box: the step's (a box asked over and over within one step, as a wait
    // retried, is let go by its frame at last).
    QVariant AnswerBox(const DialogCall& call)
    {
        if (answer_ == Answer::SessionEnds && !sessionEnded_) {
            sessionEnded_ = true;
            KeepAtSessionEnd();
        }
        const Answer answer = ++boxesThisStep_ > 20                ? Answer::Escape
                              : answer_ == Answer::SessionEnds ? Answer::Enter
                                                                : answer_;
        const auto button = [answer](int count) { return std::min(int(answer) - int(Answer::First) + 1, count); };
        if (call.kind == DialogKind::MessageBoxEx) {
            auto* box = static_cast<MyMsgBox*>(call.window);
            const int pressed = answer == Answer::Enter    ? box->DefaultButton()
                                : answer == Answer::Escape ? 0
                                                           : button(int(call.buttons.size() -
                                                                        call.buttons.count(QString())));
            const QString lead = QStringLiteral("Le relevé du ");
            if (call.text.startsWith(lead) && Book()) {
                const QString moment = call.text.mid(lead.size(), Logbook::kDateWidth);
                choices_.push_back({moment, pressed, answer == Answer::Enter, WindowRecords().value(moment)});
            }
            return pressed;
        }
        if (call.kind != DialogKind::MessageBox)
            return QuietAnswer(call);
        const std::vector<int> codes = StandardAnswers(call.style);
        const int code = answer == Answer::Enter
                             ? codes[(call.style & vbDefaultButton2) && codes.size() > 1 ? 1 : 0]
                         : answer == Answer::Escape ? ClosedMessageBoxAnswer(call.style)
                                                    : codes[size_t(button(int(codes.size())) - 1)];
        if (call.text == QLatin1String("Voulez-vous sauver les modifications ?") && code != vbYes)
            saveRefused_ = true;
        return code;
    }

    // The answers of a standard box's buttons, in their order.
    static std::vector<int> StandardAnswers(int style)
    {
        switch (style & 7) {
        case vbOKCancel: return {vbOK, vbCancel};
        case 2: return {vbAbort, vbRetry, vbIgnore};
        case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
        case vbYesNo: return {vbYes, vbNo};
        case 5: return {vbRetry, vbCancel};
        default: return {vbOK};
        }
    }

    void Stop()
    {
        SettledAside(TestEnv::kAnswerBound);
        SetWriteStepHookForTests({});
        SetWriteAnswerHeard({});
        helper_.reset();
        door_.reset();
        TakeUnlandedWrites();
        SetShellClockForTests(QDateTime());
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
        ReleaseInstanceLock();
        // The handler speaks to this session, which ends.
        Dialogs::Clear();
    }

    static void NoInvitation()
    {
        QSettings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"))
            .setValue(QStringLiteral("LeForumTirvane"), G_Version);
    }

    // The program ended (its launcher closed, the session, or it was killed): the next start, with
    // new windows. Killed, it leaves its windows without a word or a write.
    bool Restart(bool killed = false)
    {
        // A kill armed and never reached ends with the process too.
        kill_->at = -1;
        kill_->victim = int(Victim::Both);
        kill_->fired = killed;
        SettledAside(TestEnv::kAnswerBound);
        // What a process that ended still had under way ended with it.
        TakeUnlandedWrites();
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
        kill_->fired = false;
        kill_->at = -1;
        ReleaseInstanceLock();
        if (!Connexion().PrepareLocal())
            return false;
        NoInvitation();
        TellKeptUntold(QStringLiteral("Pelvarion"));
        const bool settled = SettledAside(TestEnv::kAnswerBound);
        // What the start's settling kept of a save cut short is told once it is over, as the launcher
        // tells it.
        TellCopiesKeptAtStart(QStringLiteral("Pelvarion"));
        return settled;
    }

    unsigned MetNow(int tool) const
    {
        const std::lock_guard lock(shares_->mutex);
        return shares_->met[size_t(current_)][size_t(tool)];
    }

    // The value of the tool's box in a file of its values.
    static QString ValueIn(const QString& path, int tool)
    {
        const ShareGuard::TestsOwnWork look;
        const QRegularExpression line(
            u'^' + QRegularExpression::escape(u'"' + QLatin1String(kTools[size_t(tool)].key) + u'"') +
                QStringLiteral(",\"([^\"]*)\""),
            QRegularExpression::MultilineOption);
        return line.match(QString::fromLatin1(TestEnv::ReadBytes(path))).captured(1);
    }

    // The word the file holds now: its index among the keeper's words, -1 for a value never given.
    int FileWord(int tool, QString* value = nullptr) const
    {
        const QString found = ValueIn(files_[size_t(tool)], tool);
        if (value)
            *value = found;
        return WordIndex(tool, found);
    }

    QString FileValue(int tool) const
    {
        QString value;
        FileWord(tool, &value);
        return value;
    }

    int WordIndex(int tool, const QString& value) const
    {
        const std::vector<int>& words = keepers_[size_t(tool)].words;
        for (int i = int(words.size()) - 1; i >= 0; --i)
            if (QString::number(words[size_t(i)]) == value)
                return i;
        return -1;
    }

    QStringList KeptFiles(int tool) const
    {
        const ShareGuard::TestsOwnWork look;
        const QString caption = Window(tool)->DesignCaption();
        QStringList paths;
        for (const QString& name :
             QDir(G_DataPath).entryList({caption + QStringLiteral(" non enregistré*")}, QDir::Files))
            // A write killed before it was whole left only its temporary.
            if (!name.contains(QStringLiteral(".~pelvarion")))
                paths << G_DataPath + u'/' + name;
        return paths;
    }

    QString LastWord(int tool) const { return QString::number(keepers_[size_t(tool)].words.back()); }

    // Whether a box speaks of the tool's file (or of what is kept for it).
    static bool Names(const QString& text, int tool)
    {
        const QString caption = Window(tool)->DesignCaption();
        return text.contains(u'/' + caption + QStringLiteral(".par")) ||
               text.contains(caption + QStringLiteral(" non enregistré"));
    }

    Failure Fail(const QString& check, const QString& what) const
    {
        return {current_, check, what};
    }

    std::optional<Failure> Take(int i)
    {
        current_ = i;
        {
            const std::lock_guard lock(shares_->mutex);
            shares_->step = i;
        }
        const Step& step = steps_[size_t(i)];
        const qsizetype boxesBefore = boxes_.size();
        answer_ = step.answer;
        boxesThisStep_ = 0;
        saveRefused_ = false;
        sessionEnded_ = false;
        choices_.clear();
        Keeper* k = step.tool >= 0 && step.tool < kToolCount ? &keepers_[size_t(step.tool)] : nullptr;
        std::array<bool, 3> wasOpen{};
        for (int t = 0; t < kToolCount; ++t)
            wasOpen[size_t(t)] = keepers_[size_t(t)].open;
        const bool bookWasOpen = book_.open;
        bool crashNow = false;
        kill_->landed = 0;
        kill_->awayAtKill = 0;
        for (int t = 0; t < kToolCount; ++t)
            wordsBefore_[size_t(t)] = keepers_[size_t(t)].words.size();
        unsavedBefore_.reset();
        // A word on the disk as the step began was saved: a kill in the step may not lose it.
        if (kill_->at >= 0 || step.kind == Step::Kind::Crash)
            SnapshotSaved();
        if (step.tool == kBook && step.kind != Step::Kind::Share) {
            if (!TakeBook(step))
                return std::nullopt;
        } else switch (step.kind) {
        case Step::Kind::Save:
        case Step::Kind::Edit:
        case Step::Kind::Delete: return std::nullopt;
        case Step::Kind::Open: {
            if (k->open)
                return std::nullopt;
            Window(step.tool)->LoadForm();
            k->open = true;
            k->typed.reset();
            k->openStep = i;
            k->openedAway = k->openedOnStart = false;
            for (const QString& box : boxes_.mid(boxesBefore))
                if (Names(box, step.tool) && (box.contains(QStringLiteral("ne répond pas :")) ||
                                              box.contains(QStringLiteral("n'a pas pu être lu :")))) {
                    k->openedAway = true;
                    k->openedOnStart = box.contains(QStringLiteral("valeurs de départ"));
                }
            break;
        }
        case Step::Kind::Type:
            if (!k->open)
                return std::nullopt;
            Ui::Type(kTools[size_t(step.tool)].box(Window(step.tool)), QString::number(step.value));
            k->typed = step.value;
            break;
        case Step::Kind::Close:
            if (!k->open)
                return std::nullopt;
            Window(step.tool)->UnloadForm();
            break;
        case Step::Kind::Launcher: MainWindow().Form_Unload(); break;
        case Step::Kind::Session: KeepAtSessionEnd(); break;
        case Step::Kind::Crash:
            if (step.value < 0) {
                crashNow = true;
            } else {
                kill_->victim = int(step.victim);
                kill_->at = step.value;
            }
            break;
        case Step::Kind::Share: {
            const std::lock_guard lock(shares_->mutex);
            for (int t = 0; t < kFileCount; ++t)
                if (step.tool < 0 || step.tool == t)
                    shares_->state[size_t(t)] = step.share;
            break;
        }
        case Step::Kind::Clock:
            clock_ = clock_.addSecs(step.value);
            SetShellClockForTests(clock_);
            break;
        }
        taken_.insert(i);
        // The program killed now, or at a write of this step (one handed aside included): its boxes
        // from then on were never seen.
        SettledAside(TestEnv::kAnswerBound);
        const bool killed = crashNow || kill_->fired;
        const qsizetype boxesSeen = boxes_.size();
        // What the dead program had under way is over: the test looks at its files through the door.
        kill_->fired = false;
        if (verbose_) {
            Tell(i, step, boxesBefore);
            if (killed)
                qDebug().noquote() << "   the program is killed";
        }

        // The words given: typed, then closed, or kept at the program's end.
        const bool closesAll =
            step.kind == Step::Kind::Launcher || step.kind == Step::Kind::Session || sessionEnded_;
        const bool ends = closesAll && !killed;
        for (int t = 0; t < kToolCount; ++t) {
            Keeper& keeper = keepers_[size_t(t)];
            if (!keeper.open || !(closesAll || killed || (step.kind == Step::Kind::Close && step.tool == t)))
                continue;
            // Killed with the window open, the keeper never closed it: what was typed goes with it.
            if (keeper.typed && (closesAll || (step.kind == Step::Kind::Close && step.tool == t)))
                keeper.words.push_back(*keeper.typed);
            if (step.kind == Step::Kind::Close && MetNow(t) != 0 && !keeper.openedAway)
                keeper.failedAside = true;
            keeper.typed.reset();
            keeper.open = false;
        }
        if (saveRefused_)
            DropUnsaved();
        // What the keeper saved, closed the window on or let a closing keep is theirs: a kill may
        // lose it only where a box says so. A save that told them the records stay in the window
        // leaves them there alone again.
        if (bookWasOpen && (closesAll || (step.tool == kBook && (step.kind == Step::Kind::Save ||
                                                                  step.kind == Step::Kind::Close)))) {
            unsavedBefore_ = book_.unsaved;
            book_.unsaved.clear();
        }
        // The session's end keeps the records aside, where a deletion has no place: it saves none.
        savesDeletions_ = step.kind != Step::Kind::Session && !sessionEnded_;
        for (const QString& box : boxes_.mid(boxesBefore, boxesSeen - boxesBefore))
            if (box.contains(QStringLiteral("restent dans la fenêtre")))
                book_.unsaved = book_.givenHere;
        if (!killed)
            TakeChoices();
        if (verbose_)
            for (const Choice& choice : choices_)
                qDebug().noquote() << "   answered" << choice.pressed << (choice.byDefault ? "by Entrée" : "")
                                   << "for" << choice.moment << "( tank:" << choice.tankValue << ")";

        // 4. The reasons the boxes of this step give.
        for (const QString& box : boxes_.mid(boxesBefore, boxesSeen - boxesBefore))
            if (auto failure = CheckBox(box))
                return failure;

        if (step.kind == Step::Kind::Open && k && !killed) {
            // 2. The window opens on the keeper's last word, or on its starting values as it says.
            const QString shown = kTools[size_t(step.tool)].box(Window(step.tool))->text();
            const bool onStart = shown == StartingValues()[size_t(step.tool)] && k->openedOnStart;
            if (shown != LastWord(step.tool) && !onStart)
                return Fail(
                    QStringLiteral("older"),
                    QStringLiteral("%1 opens on %2, not on the keeper's last word %3")
                        .arg(QLatin1String(kTools[size_t(step.tool)].form), shown, LastWord(step.tool)));
        }
        if (killed) {
            if (auto failure = Crash(boxesBefore))
                return failure;
            // The next start's boxes are seen.
            for (const QString& box : boxes_.mid(boxesSeen))
                if (auto failure = CheckBox(box))
                    return failure;
        } else if (ends && !Restart()) {
            return Fail(QStringLiteral("setup"), QStringLiteral("the next start did not settle"));
        }
        const bool restarted = ends || killed;

        for (int t = 0; t < kToolCount; ++t) {
            Keeper& keeper = keepers_[size_t(t)];
            const QString form = QString::fromLatin1(kTools[size_t(t)].form);
            const unsigned met = MetNow(t);
            keeper.since |= met;
            QString value;
            const int word = FileWord(t, &value);
            const int last = int(keeper.words.size()) - 1;
            const QStringList kept = KeptFiles(t);
            // 1. Where the file answered, it holds the last word.
            const bool opened = step.kind == Step::Kind::Open && step.tool == t && !killed;
            const bool closed = wasOpen[size_t(t)] && !keeper.openedAway && !killed &&
                                ((step.kind == Step::Kind::Close && step.tool == t) || ends);
            if ((opened || closed) && met == 0 && word != last)
                return Fail(
                    QStringLiteral("lands"),
                    QStringLiteral("%1's file holds %2 after %3 that met no fault, not the last word %4")
                        .arg(form, value, opened ? QStringLiteral("an opening") : QStringLiteral("a closing"),
                             LastWord(t)));
            // After the program's end the last word is somewhere: in the file, or kept aside.
            if (restarted && word != last && std::none_of(kept.begin(), kept.end(), [&](const QString& path) {
                    return ValueIn(path, t) == LastWord(t);
                }))
                return Fail(
                    QStringLiteral("lost"),
                    QStringLiteral("after the program's end, %1's last word %2 is neither in its file "
                                   "(%3) nor kept")
                        .arg(form, LastWord(t), value));
            // 2. The file never goes back to an older word.
            if (word < keeper.fileWord)
                return Fail(QStringLiteral("older"),
                            QStringLiteral("%1's file went back from %2 to %3")
                                .arg(form, QString::number(keeper.words[size_t(keeper.fileWord)]), value));
            keeper.fileWord = word;
            // 3. Kept once; and gone once an opening that met no fault put the word back.
            if (auto failure = CheckKeptOnce(kept, opened && met == 0, QStringLiteral("values"),
                                             QStringLiteral("its word")))
                return failure;
            // Nothing is kept for the file any more: no box has an older reason to give of it.
            // (A closing's write that failed aside is kept at the program's closing, with its reason.)
            if (kept.isEmpty() && !keeper.failedAside && ((opened && met == 0) || restarted))
                keeper.since = met;
            if (restarted)
                keeper.failedAside = false;
        }
        if (auto failure = CheckSideFiles(restarted))
            return failure;
        return CheckBook(step, ends, restarted, bookWasOpen && !killed);
    }

    // The step told with the files' values and the boxes it raised (PELVARION_SESSIONS_VERBOSE).
    void Tell(int i, const Step& step, qsizetype boxesBefore) const
    {
        QStringList files;
        for (int t = 0; t < kToolCount; ++t)
            files << QString::fromLatin1(kTools[size_t(t)].name) + u'=' + FileValue(t) + u'/' +
                         QString::number(KeptFiles(t).size());
        QStringList records;
        const QMap<QString, QString> inFile = RecordsIn(bookFile_);
        for (auto it = inFile.begin(); it != inFile.end(); ++it)
            records << it.key().mid(11, 5) + u'=' + it.value();
        files << QStringLiteral("logbook=") + records.join(u',') + u'/' + QString::number(BookKept().size());
        QStringList words;
        for (const auto& [moment, given] : book_.words)
            words << moment.mid(11, 5) + u'=' + given.join(u'>');
        qDebug().noquote() << i << step.Text() << "| files" << files.join(u' ') << "| words"
                           << words.join(u' ');
        for (const QString& box : boxes_.mid(boxesBefore))
            qDebug().noquote() << "   box:" << QString(box).replace(u'\n', u' ');
    }

    // Whether a box of `told` says the tool's word, or the Log Book's records (`tool` kBook), did
    // not reach the disk.
    static bool NamesLoss(const QStringList& told, int tool)
    {
        return std::any_of(told.begin(), told.end(), [tool](const QString& text) {
            const bool names = tool == kBook ? text.contains(QStringLiteral("Log Book 1")) ||
                                                   text.contains(QStringLiteral("bac n°1"))
                                             : Names(text, tool);
            if (!names)
                return false;
            for (const char* words : {"n'a pas pu être enregistré", "n'ont pas pu être enregistré",
                                      "n'ont pas pu y être enregistré", "n'a pas été enregistré",
                                      "Impossible d'enregistrer", "restent dans la fenêtre"})
                if (text.contains(QString::fromUtf8(words)))
                    return true;
            return false;
        });
    }

    // The program was killed: what it held only in its windows is gone, what it had written stays,
    // and the next start sees to the rest (a write it had made whole is finished then). A word the
    // keeper gave (closed, saved, kept at a closing) is lost only where a box of the step or of the
    // next start says so; else the checks after find it gone.
    std::optional<Failure> Crash(qsizetype boxesBefore)
    {
        // What was on the disk as the step began and as the program died, and what the next start
        // finds: each word of these may stand; one on none was only ever in the windows.
        std::array<QSet<QString>, 3> values = savedValues_;
        for (int t = 0; t < kToolCount; ++t)
            values[size_t(t)].unite(ToolValuesOnDisk(t));
        const BookDisk before = BookOnDisk();
        if (!Restart(true))
            return Fail(QStringLiteral("setup"), QStringLiteral("the start after the kill did not settle"));
        const BookDisk after = BookOnDisk();
        const QStringList told = boxes_.mid(boxesBefore);
        // The words this step gave were only in the program's memory when no write that kept them
        // had landed, nor was under way on their share, as the kill came: they may go.
        const auto onlyInMemory = [this](int file) {
            return !((kill_->landed | kill_->awayAtKill) & (1u << file));
        };
        for (int t = 0; t < kToolCount; ++t) {
            Keeper& keeper = keepers_[size_t(t)];
            values[size_t(t)].unite(ToolValuesOnDisk(t));
            keeper.open = false;
            keeper.typed.reset();
            const size_t kept = NamesLoss(told, t) ? 1 : onlyInMemory(t) ? wordsBefore_[size_t(t)] : keeper.words.size();
            while (keeper.words.size() > std::max<size_t>(kept, 1) && !values[size_t(t)].contains(LastWord(t)))
                keeper.words.pop_back();
            keeper.fileWord = std::min(keeper.fileWord, int(keeper.words.size()) - 1);
        }
        book_.open = false;
        const bool bookNamed = NamesLoss(told, kBook);
        if (unsavedBefore_ && onlyInMemory(kBook))
            book_.unsaved = *unsavedBefore_;
        // Told of a loss, the keeper may have lost any word no disk holds.
        if (bookNamed)
            for (const auto& [moment, words] : book_.words)
                book_.givenHere[moment] = int(words.size());
        ForgetUnsaved(
            [&](const QString& moment, const QString& value) {
                return savedBook_.Holds(moment, value) || before.Holds(moment, value) ||
                       after.Holds(moment, value);
            },
            !bookNamed);
        // A deletion the keeper saved stays saved.
        if (!bookNamed && savesDeletions_)
            for (const auto& [moment, words] : book_.words)
                if (words.back().isEmpty() && after.file.contains(moment))
                    return Fail(QStringLiteral("undone"),
                                QStringLiteral("after the kill, the record of %1 the keeper deleted and saved "
                                               "is back in the tank's file (%2), and no box said so")
                                    .arg(moment, after.file.value(moment)));
        return std::nullopt;
    }

    void SnapshotSaved()
    {
        for (int t = 0; t < kToolCount; ++t)
            savedValues_[size_t(t)] = ToolValuesOnDisk(t);
        savedBook_ = BookOnDisk();
    }

    // The values of the tool's box its file and the files kept for it hold.
    QSet<QString> ToolValuesOnDisk(int tool) const
    {
        QSet<QString> values = {FileValue(tool)};
        for (const QString& path : KeptFiles(tool))
            values.insert(ValueIn(path, tool));
        return values;
    }

    // The keeper's step in the Log Book; false when the keeper could not take it (the window closed).
    bool TakeBook(const Step& step)
    {
        if (step.kind != Step::Kind::Open && step.kind != Step::Kind::Close && !book_.open)
            return false;
        switch (step.kind) {
        case Step::Kind::Open:
            if (book_.open)
                return false;
            keptBefore_ = BookOnDisk().kept;
            Book()->LoadForm();
            book_.open = Book()->IsLoaded();
            book_.givenHere.clear();
            book_.openedAway = MetNow(kBook) != 0;
            return true;
        case Step::Kind::Type: {
            // A record's moment is the shell clock's second: one moment held twice is a choice the
            // keeper did not make here; the keeper's clock moves on a minute.
            while (moments_.count(clock_.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))) {
                clock_ = clock_.addSecs(60);
                SetShellClockForTests(clock_);
            }
            moments_.insert(clock_.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
            const QString value = Temperature(step.value);
            Ui::Type(Book()->Param[1], value);
            Book()->Add->click();
            // A tank that did not answer takes no record, and says so: not a word given.
            const QMap<QString, QString> shown = WindowRecords();
            for (auto it = shown.begin(); it != shown.end(); ++it)
                if (it.value() == value)
                    Give(it.key(), value);
            return true;
        }
        case Step::Kind::Edit:
        case Step::Kind::Delete: {
            const QStringList lines = Book()->RecordLines();
            if (lines.isEmpty())
                return false;
            const int row = step.row % int(lines.size());
            const QString moment = lines[row].left(Logbook::kDateWidth);
            // The keeper clicks the record, as its row may be the one selected already.
            Book()->Records->setCurrentRow(-1);
            Book()->Records->setCurrentRow(row);
            const QString value = step.kind == Step::Kind::Edit ? Temperature(step.value) : QString();
            if (step.kind == Step::Kind::Edit) {
                Ui::Type(Book()->Param[1], value);
                Book()->Update->click();
            } else {
                Book()->Del->click();
            }
            // What the window took is a word given; a button that did nothing gave none.
            const QMap<QString, QString> shown = WindowRecords();
            if (shown.value(moment) == value && book_.words.count(moment))
                Give(moment, value);
            return true;
        }
        case Step::Kind::Save: Book()->FileSave_Click(); return true;
        case Step::Kind::Close:
            if (!book_.open)
                return false;
            Book()->UnloadForm();
            // A save that failed at its closing keeps the window open, and the records in it.
            book_.open = Book()->IsLoaded();
            return true;
        default: return false;
        }
    }

    // The keeper's word `value` ("": a deletion) for the record of `moment`, taken by the open window.
    // One the keeper `chose` at an opening's question was given before, and kept: it is no word of
    // the window alone.
    void Give(const QString& moment, const QString& value, bool chose = false)
    {
        book_.words[moment].push_back(value);
        book_.fileWord.try_emplace(moment, -1);
        ++book_.givenHere[moment];
        if (!chose)
            ++book_.unsaved[moment];
        book_.waiting.erase(moment);
    }

    // The keeper's answers to the Log Book's question of a record held with other values in the tank
    // and aside: a button pressed gives the value it names as the keeper's word; Escape leaves the
    // kept one for a later opening; Entrée gives nothing new (the default takes the newest word).
    void TakeChoices()
    {
        for (const Choice& choice : choices_) {
            if (!book_.words.count(choice.moment))
                continue;
            if (choice.pressed == 0) {
                book_.waiting.insert(choice.moment);
                continue;
            }
            book_.waiting.erase(choice.moment);
            if (choice.byDefault)
                continue;
            const QString chosen = choice.pressed == 1 ? choice.tankValue : NewestKept(choice.moment);
            if (!chosen.isEmpty() && chosen != book_.Last(choice.moment))
                Give(choice.moment, chosen, true);
        }
    }

    // Of the values kept aside for `moment` before the opening, the keeper's latest.
    QString NewestKept(const QString& moment) const
    {
        const QStringList& words = book_.words.at(moment);
        QString newest;
        for (const QString& value : keptBefore_.value(moment))
            if (words.lastIndexOf(value) > words.lastIndexOf(newest))
                newest = value;
        return newest;
    }

    // The keeper let the window's unsaved words go ("Non" to saving them): those on no disk go.
    void DropUnsaved()
    {
        const BookDisk disk = BookOnDisk();
        ForgetUnsaved([&disk](const QString& moment, const QString& value) { return disk.Holds(moment, value); });
    }

    // Forgets the newest words the window gave of each record (with `onlyUnsaved`, those it took
    // since they were last saved), as long as `held` finds them on no disk; a record left with no word
    // never was.
    void ForgetUnsaved(const std::function<bool(const QString&, const QString&)>& held, bool onlyUnsaved = false)
    {
        for (const auto& [moment, taken] : book_.givenHere) {
            QStringList& words = book_.words[moment];
            const int given = onlyUnsaved ? std::min(taken, book_.unsaved[moment]) : taken;
            for (int n = given; n > 0 && !words.isEmpty() && !held(moment, words.back()); --n)
                words.removeLast();
            if (words.isEmpty()) {
                book_.words.erase(moment);
                book_.fileWord.erase(moment);
                book_.waiting.erase(moment);
            } else {
                book_.fileWord[moment] = std::min(book_.fileWord[moment], int(words.size()) - 1);
            }
        }
        book_.givenHere.clear();
        book_.unsaved.clear();
    }

    // The records of a data file: the temperature of each, by its moment.
    static QMap<QString, QString> RecordsIn(const QString& path)
    {
        const ShareGuard::TestsOwnWork look;
        QMap<QString, QString> values;
        for (const QString& line : Logbook::ParseDataFile(TestEnv::ReadBytes(path)).records)
            values.insert(line.left(Logbook::kDateWidth), TemperatureOf(line));
        return values;
    }

    // The records the Log Book's window holds, by their moment.
    static QMap<QString, QString> WindowRecords()
    {
        QMap<QString, QString> values;
        for (const QString& line : Book()->RecordLines())
            values.insert(line.left(Logbook::kDateWidth), TemperatureOf(line));
        return values;
    }

    QStringList BookKept() const
    {
        QStringList paths;
        for (const QString& name : Logbook::KeptFileNames(G_DataPath, QStringLiteral("1")))
            paths << G_DataPath + u'/' + name;
        return paths;
    }

    BookDisk BookOnDisk() const
    {
        BookDisk disk;
        disk.file = RecordsIn(bookFile_);
        for (const QString& path : BookKept()) {
            const QMap<QString, QString> kept = RecordsIn(path);
            for (auto it = kept.begin(); it != kept.end(); ++it)
                disk.kept[it.key()].insert(it.value());
        }
        return disk;
    }

    // A record's value as a text of the model's: "deleted" for its deletion or absence.
    static QString Said(const QString& value) { return value.isEmpty() ? QStringLiteral("deleted") : value; }

    std::optional<Failure> CheckBook(const Step& step, bool ends, bool restarted, bool wasOpen)
    {
        const unsigned met = MetNow(kBook);
        book_.since |= met;
        if (restarted)
            book_.open = false;
        const BookDisk disk = BookOnDisk();
        const QStringList kept = BookKept();
        // The window that stays open (a closing whose save failed, a tank read again) holds the
        // words it took.
        if (book_.open) {
            const QMap<QString, QString> shown = WindowRecords();
            for (const auto& [moment, given] : book_.givenHere)
                if (given > 0 && shown.value(moment) != book_.Last(moment))
                    return Fail(QStringLiteral("lost"),
                                QStringLiteral("the Log Book's window shows %1 for the record of %2, not the "
                                               "word %3 it took")
                                    .arg(Said(shown.value(moment)), moment, Said(book_.Last(moment))));
        }
        const bool mine = step.tool == kBook && !restarted;
        const bool opened = mine && step.kind == Step::Kind::Open;
        const bool saved = mine && step.kind == Step::Kind::Save && !book_.openedAway;
        // The session's end keeps the window's records aside without a box: only the launcher's closing
        // asks to save them.
        const bool closed = wasOpen && !book_.openedAway &&
                            ((mine && step.kind == Step::Kind::Close) || (ends && step.kind == Step::Kind::Launcher));
        for (const auto& [moment, words] : book_.words) {
            const QString last = words.back();
            const bool waits = book_.waiting.count(moment) != 0;
            // 1. Once the tank answered a save, a closing or an opening, its file holds every word;
            // one the keeper left for later stays kept.
            if ((opened || saved || closed) && met == 0 && !waits && disk.file.value(moment) != last)
                return Fail(QStringLiteral("lands"),
                            QStringLiteral("the Log Book's file holds %1 for the record of %2 after %3 that met "
                                           "no fault, not the keeper's word %4")
                                .arg(Said(disk.file.value(moment)), moment, step.Text(), Said(last)));
            if (opened && met == 0 && !waits && WindowRecords().value(moment) != last)
                return Fail(QStringLiteral("older"),
                            QStringLiteral("the Log Book opens on %1 for the record of %2, not on the keeper's "
                                           "word %3")
                                .arg(Said(WindowRecords().value(moment)), moment, Said(last)));
            // 2. After the program's end every word is in the file or kept, and one left for later
            // is kept always.
            if (((restarted && !last.isEmpty()) || waits) && !disk.Holds(moment, last))
                return Fail(QStringLiteral("lost"),
                            QStringLiteral("after %1, the Log Book's word %2 for the record of %3 is neither in "
                                           "its file (%4) nor kept")
                                .arg(waits ? QStringLiteral("the keeper left it for later")
                                           : QStringLiteral("the program's end"),
                                     last, moment, Said(disk.file.value(moment))));
            // 3. The file never goes back to an older word, nor loses a record the keeper kept.
            const int held = book_.fileWord.at(moment);
            const int now = disk.file.contains(moment) ? int(words.lastIndexOf(disk.file.value(moment)))
                            : held >= 0                ? int(words.lastIndexOf(QString()))
                                                       : -1;
            if (now < held || (disk.file.contains(moment) && now < 0))
                return Fail(QStringLiteral("older"),
                            QStringLiteral("the Log Book's file went from %1 to %2 for the record of %3")
                                .arg(Said(words.value(held)), Said(disk.file.value(moment)), moment));
            book_.fileWord[moment] = now;
        }
        for (auto it = disk.file.begin(); it != disk.file.end(); ++it)
            if (!book_.words.count(it.key()))
                return Fail(QStringLiteral("older"),
                            QStringLiteral("the Log Book's file holds a record of %1 (%2) the keeper never gave")
                                .arg(it.key(), it.value()));
        if (auto failure = CheckKeptOnce(kept, opened && met == 0 && book_.waiting.empty(),
                                         QStringLiteral("records"), QStringLiteral("its records")))
            return failure;
        if (kept.isEmpty() && ((opened && met == 0) || restarted))
            book_.since = met;
        // A deletion lives in the window until a save lands it: closed, the window takes the ones
        // that did not land with it, and the record keeps the last word a disk holds.
        if (!book_.open) {
            for (auto& [moment, words] : book_.words)
                if (words.back().isEmpty() && disk.file.contains(moment))
                    while (words.size() > 1 && !disk.Holds(moment, words.back()))
                        words.removeLast();
            book_.givenHere.clear();
            book_.unsaved.clear();
        }
        return std::nullopt;
    }

    // No two of the files `kept` hold the same `held` ("values", "records"), and none stays once an
    // opening that met no fault (`putBack`) put `what` back.
    std::optional<Failure> CheckKeptOnce(const QStringList& kept, bool putBack, const QString& held,
                                         const QString& what) const
    {
        const ShareGuard::TestsOwnWork look;
        for (int a = 0; a < kept.size(); ++a)
            for (int b = a + 1; b < kept.size(); ++b)
                if (TestEnv::ReadBytes(kept[a]) == TestEnv::ReadBytes(kept[b]))
                    return Fail(QStringLiteral("kept twice"),
                                QStringLiteral("%1 and %2 hold the same %3").arg(kept[a], kept[b], held));
        if (putBack && !kept.isEmpty())
            return Fail(QStringLiteral("kept twice"),
                        QStringLiteral("%1 stays after an opening that met no fault put %2 back")
                            .arg(kept.join(QStringLiteral(", ")), what));
        return std::nullopt;
    }

    // What a box says of the tools' files: the reasons it names are ones the file met.
    std::optional<Failure> CheckBox(const QString& text) const
    {
        // The Log Book tells a tank's file it may not read through the program's error box, and closes
        // without writing over it: its reason is checked as any box's.
        const bool bookUnread = text.contains(QStringLiteral("procédure ReadParams dans LogBook")) &&
                                text.contains(QStringLiteral("Lecture impossible de ") + G_DataPath +
                                              QStringLiteral("/Log Book 1/Data.par"));
        if (TestEnv::IsReporterMessage(text) && !bookUnread)
            return Fail(QStringLiteral("error box"), text);
        const unsigned told = CausesTold(text);
        for (int t = 0; t < kToolCount; ++t) {
            if (!Names(text, t))
                continue;
            const Keeper& keeper = keepers_[size_t(t)];
            unsigned met = keeper.since | MetNow(t);
            const char* when = "since nothing was kept for it";
            // The opening's words on a file that does not answer: what this opening met.
            if (text.contains(QStringLiteral("ne répond pas :")) ||
                text.contains(QStringLiteral("n'a pas pu être lu :"))) {
                met = MetNow(t);
                when = "at this opening";
            }
            // A closing's words on a file not read at the window's opening: what that opening met.
            else if (text.contains(QStringLiteral("n'a pas pu être enregistré")) &&
                     text.contains(QStringLiteral("ne répondait pas à l'ouverture"))) {
                const std::lock_guard lock(shares_->mutex);
                met = keeper.openStep >= 0 ? shares_->met[size_t(keeper.openStep)][size_t(t)] : 0;
                when = "at the window's opening";
            }
            // "a refusé l'écriture" is a disk's refusal: full, reading only, or refusing.
            if (text.contains(QStringLiteral("a refusé l'écriture")) &&
                !(met & (DiskFull | Refusal | OnlyReads)))
                return Fail(QStringLiteral("reason"),
                            QStringLiteral("a box tells a refused write of %1, which met %2 %3:\n%4")
                                .arg(QLatin1String(kTools[size_t(t)].form), CausesText(met),
                                     QLatin1String(when), text));
            if (told & ~met)
                return Fail(QStringLiteral("reason"),
                            QStringLiteral("a box gives %1 for %2, which met %3 %4:\n%5")
                                .arg(CausesText(told & ~met), QLatin1String(kTools[size_t(t)].form),
                                     CausesText(met), QLatin1String(when), text));
        }
        // The Log Book's boxes name its tank, or what is kept for it.
        if (text.contains(QStringLiteral("Log Book 1")) || text.contains(QStringLiteral("bac n°1"))) {
            // Nothing but this program writes the tank's file: a version found there is its own.
            if (text.contains(QStringLiteral("modifié par un autre programme")))
                return Fail(QStringLiteral("reason"),
                            QStringLiteral("a box tells of another program's version of the Log Book's file, "
                                           "which only this program writes:\n%1")
                                .arg(text));
            const unsigned met = book_.since | MetNow(kBook);
            if (text.contains(QStringLiteral("a refusé l'écriture")) && !(met & (DiskFull | Refusal | OnlyReads)))
                return Fail(QStringLiteral("reason"),
                            QStringLiteral("a box tells a refused write of the Log Book, which met %1 since "
                                           "nothing was kept for it:\n%2")
                                .arg(CausesText(met), text));
            if (told & ~met)
                return Fail(QStringLiteral("reason"),
                            QStringLiteral("a box gives %1 for the Log Book, which met %2 since nothing was "
                                           "kept for it:\n%3")
                                .arg(CausesText(told & ~met), CausesText(met), text));
        }
        return std::nullopt;
    }

    // The Log Book's question of a record held with other values in the tank and aside, as answered:
    // the button pressed (0: the frame), whether by Entrée, and the tank's value then.
    struct Choice {
        QString moment;
        int pressed = 0;
        bool byDefault = false;
        QString tankValue;
    };

    std::vector<Step> steps_;
    std::set<int> taken_;
    std::array<Keeper, 3> keepers_{};
    std::array<QString, 3> files_;
    BookKeeper book_;
    QString bookFile_;           // the tank's data file, on its NAS
    std::set<QString> moments_;  // the records' moments so far
    std::shared_ptr<Shares> shares_;
    std::unique_ptr<FaultyDoor> door_;
    std::unique_ptr<HelperStandIn> helper_; // around door_
    QStringList boxes_; // every box's text, in turn
    // Each step told as it is taken, with the files' values and the boxes (PELVARION_SESSIONS_VERBOSE).
    bool verbose_ = qEnvironmentVariableIntValue("PELVARION_SESSIONS_VERBOSE") != 0;
    QDateTime clock_;
    int current_ = -1;
    // The step's answer to its boxes, how many it raised, whether the keeper refused to save the Log
    // Book's records, and the Log Book's questions answered.
    Answer answer_ = Answer::Enter;
    int boxesThisStep_ = 0;
    bool saveRefused_ = false;
    bool sessionEnded_ = false; // within the step, as a box was up
    std::vector<Choice> choices_;
    QMap<QString, QSet<QString>> keptBefore_; // the Log Book's records kept aside as its window opened
    QSet<QString> programFiles_;              // the data folder's files at the start
    std::shared_ptr<Kill> kill_ = std::make_shared<Kill>();
    // As the step began: how many words each tool had; of the Log Book's words, those its window
    // alone held (as the step committed them, when it did).
    std::array<size_t, 3> wordsBefore_{};
    std::optional<std::map<QString, int>> unsavedBefore_;
    bool savesDeletions_ = true; // the step's closing saves what the window deleted
    // What the disk held as a step that may be killed began.
    std::array<QSet<QString>, 3> savedValues_;
    BookDisk savedBook_;
};

int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok ? value : fallback;
}

// The shortest list found that still fails the same promise: whole stretches left out first, then
// single steps.
std::vector<Step> Shrink(std::vector<Step> steps, Failure& failure)
{
    steps.resize(size_t(failure.step) + 1);
    for (size_t chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
        for (size_t from = 0; from + chunk <= steps.size();) {
            std::vector<Step> fewer = steps;
            fewer.erase(fewer.begin() + long(from), fewer.begin() + long(from + chunk));
            Session session(fewer);
            const std::optional<Failure> again = session.Play();
            if (again && again->check == failure.check) {
                fewer.resize(size_t(again->step) + 1);
                steps = fewer;
                failure = *again;
                qDebug().noquote() << "shrunk to" << steps.size() << "steps:" << StepsText(steps);
            } else {
                from += chunk;
            }
        }
        if (chunk == 1)
            break;
    }
    return steps;
}

} // namespace

class TestRandomSessions : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv::ZoneForTest> zone_;

    // Plays `drawn`, drawn from `seed`; a failure is told with the list that replays it.
    void Run(quint32 seed, const std::vector<Step>& drawn)
    {
        std::vector<Step> steps = drawn;
        Session session(steps);
        std::optional<Failure> failure = session.Play();
        QString where;
        if (failure) {
            QString played = session.Played(failure->step);
            if (qEnvironmentVariableIntValue("PELVARION_SESSIONS_SHRINK")) {
                steps = Shrink(steps, *failure);
                played = StepsText(steps);
            }
            where = QStringLiteral("seed %1, step %2 (%3): %4: %5")
                        .arg(seed)
                        .arg(failure->step)
                        .arg(steps[std::min(size_t(failure->step), steps.size() - 1)].Text(), failure->check,
                             failure->what);
            // Qt Test cuts a long message short: the whole list goes out first.
            qInfo().noquote() << where << "\nreplay: PELVARION_SESSIONS_REPLAY='" + played + "'";
        }
        QVERIFY2(!failure, qPrintable(where));
    }

private slots:
    void initTestCase()
    {
        RegisterAllTools();
        zone_ = std::make_unique<TestEnv::ZoneForTest>("Europe/Paris");
        if (TestEnv::ZoneForTest::JanuaryOffset() != 3600)
            qWarning("No rules for Europe/Paris here: the clock's autumn change is not met");
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
        for (int t = 0; t < kToolCount; ++t) {
            ToolForm* w = Window(t);
            QVERIFY(w);
            w->LoadForm();
            StartingValues()[size_t(t)] = kTools[size_t(t)].box(w)->text();
            w->UnloadForm();
        }
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
    }
    void cleanupTestCase() { zone_.reset(); }

    void sessions_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<QString>("steps");
        const QString replay = qEnvironmentVariable("PELVARION_SESSIONS_REPLAY");
        if (!replay.isEmpty()) {
            QTest::newRow("replay") << quint32(0) << replay;
            return;
        }
        const quint32 first = quint32(EnvInt("PELVARION_SESSIONS_SEED", 20261025));
        const int count = EnvInt("PELVARION_SESSIONS_COUNT", 10);
        for (int n = 0; n < count; ++n)
            QTest::addRow("seed %u", first + quint32(n)) << first + quint32(n) << QString();
    }
    void sessions()
    {
        QFETCH(quint32, seed);
        QFETCH(QString, steps);
        std::vector<Step> list;
        if (steps.isEmpty()) {
            list = Draw(seed, EnvInt("PELVARION_SESSIONS_STEPS", 50));
        } else {
            const auto parsed = ParseSteps(steps);
            QVERIFY2(parsed, qPrintable(QStringLiteral("steps not understood: ") + steps));
            list = *parsed;
        }
        qDebug().noquote() << "seed" << seed << ":" << StepsText(list);
        Run(seed, list);
    }

    // The sessions that once lost or misplaced a keeper's word, each shortened to the steps that did.
    void sessionsThatOnceFailed_data()
    {
        QTest::addColumn<QString>("steps");
        // The closing kept the window's values aside blaming the share, which answered.
        // A deletion never saved of a record kept aside, the program then killed: the kept record
        // comes back, as it must, and was taken for a saved deletion undone.
        QTest::newRow("an unsaved deletion of a record kept aside, then killed")
            << QStringLiteral("share all readonly; open pompes /3; open logbook /1; add logbook 28.1 /2; "
                              "session; crash helper at checked /escape; share all helperdeadafter; "
                              "open logbook /2; crash program at written; delete logbook #0 /1; "
                              "open pompes /escape");
        QTest::newRow("a helper stopped at the opening")
            << QStringLiteral("share balling helperdead; open balling; type balling 358; close balling");
        // The window showed the file's older values, which its next closing wrote over the keeper's.
        QTest::newRow("reopened before the program's closing")
            << QStringLiteral(
                   "open surverse; type surverse 680; share all full; close surverse; open surverse");
        // The older values were kept after the keeper's newer ones, and came back over them.
        QTest::newRow("reopened before the program's closing, the share away")
            << QStringLiteral(
                   "open balling; share balling away; close balling; open balling; type balling 342; "
                   "session; open balling");
        // Taken for a damaged file: the window opened on its starting values without a word, and its
        // closing put them in place of the keeper's.
        QTest::newRow("a file that refuses to be read")
            << QStringLiteral("share pompes noaccess; open pompes; share pompes answers; close pompes");
        // The making of the tank's folder before the save lost its helper, while the share answered:
        // the box blamed the share, and the records were kept aside (a closing) or stayed in the window
        // (a save) as for a share away.
        QTest::newRow("the Log Book's closing, a helper stopped")
            << QStringLiteral("open logbook; share all helperdead; add logbook 26.2; launcher");
        QTest::newRow("the Log Book's save, a helper stopped")
            << QStringLiteral("open logbook; add logbook 25.3; share logbook helperdead; save logbook");
        // Entrée on the question of a record changed and kept at the session's end kept the tank's
        // older value, and threw the keeper's away; killed at the opening's next write, it was lost
        // on every disk.
        QTest::newRow("Entrée on a record kept with another value")
            << QStringLiteral("open logbook; edit logbook #0 24.4; session; open logbook");
        QTest::newRow("Entrée on a record kept with another value, then killed")
            << QStringLiteral("open logbook; edit logbook #0 24.4; session; crash at checked; open logbook");
        // The launcher's closing kept 959 aside (the share gone) and the program was killed once the
        // kept file was whole, before its place in the order note was written: the next opening took
        // it for the oldest kept file, and showed the older 992 kept at the first closing.
        QTest::newRow("killed before a kept file's place was noted")
            << QStringLiteral("open surverse; share surverse refused; launcher; open surverse; share all gone; "
                              "type surverse 959; crash at foldersynced; launcher; open surverse");
        QTest::newRow("killed before a kept file's place was noted, the share reading only")
            << QStringLiteral("share all readonly; open pompes; session; open pompes; type pompes 885; "
                              "crash at foldersynced; launcher; open pompes");
        // A save on the share killed with its helper once its new file was whole, before the
        // replacement: the next start finishes it only from the note written before the share saw a
        // byte of it; noted later, the records saved were lost without a word.
        QTest::newRow("a save killed before the replacement")
            << QStringLiteral("open logbook; add logbook 25.5; crash at checked; save logbook; open logbook");
        QTest::newRow("a deletion's save killed before the replacement")
            << QStringLiteral("open logbook; delete logbook #0; crash at checked; save logbook; open logbook");
        QTest::newRow("a save killed before the replacement, the program alone")
            << QStringLiteral("open logbook; add logbook 25.5; save logbook; edit logbook #1 25.8; "
                              "crash program at checked; save logbook; open logbook");
        // A second save in one opening: the window must know its own first save as the version it
        // replaces, or it keeps that aside as another program's.
        QTest::newRow("two saves in one opening")
            << QStringLiteral("open logbook; add logbook 25.5; save logbook; add logbook 25.7; save logbook; "
                              "delete logbook #0; close logbook; open logbook");
    }
    void sessionsThatOnceFailed()
    {
        QFETCH(QString, steps);
        const auto parsed = ParseSteps(steps);
        QVERIFY(parsed);
        Run(0, *parsed);
    }
};

PELVARION_TEST_MAIN(TestRandomSessions)
#include "test_randomsessions.moc"
