#pragma once

// What every test program shares: a fresh data folder and settings per test, scripted answers for
// every dialog, and helpers to type into boxes and read them back.

#include "shell/platform/DialogHost.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
enum class WriteCall;

namespace TestEnv {

// A fresh temporary folder holding XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR, fresh
// settings, G_DataPath = <data>/Pelvarion (created with its "Stats" folder), program-wide state
// back to its initial values and an empty dialog script. Call it from init().
void Fresh();
// Deletes every tool window left on screen (their menus go with them) and any busy pointer.
void DeleteToolWindows();
QString Root();     // the temporary folder of the current test
QString DataPath(); // G_DataPath of the current test

// Every file of the fixtures folder.
QString Fixture(const QString& name);

// The data folder as a first start leaves it for a keeper: a copy of the program folder, and every
// catalogue the stand-in server serves. Files already there are replaced.
void InstallProgramFiles();

// How long a window manager, a server or another process may take to answer, on a machine as loaded
// as a full parallel test run beside a build makes it: a bound only a fault reaches, never a pace a
// test counts on. A test waits for the event itself, then looks.
inline constexpr int kAnswerBound = 60000;

// Whether `rule` holds at every look for `milliseconds` (looked at between the events handled
// meanwhile); false at the first look where it does not.
inline bool HoldsFor(int milliseconds, const std::function<bool()>& rule)
{
    return rule() && !QTest::qWaitFor([&] { return !rule(); }, milliseconds);
}

// Hands every event of the program to `seen` before anything else sees it, while the object returned
// lives.
QObject* OnEvents(std::function<void(QObject*, QEvent*)> seen);

// Whether a message box text is one of the error reporter's ("Erreur <n> (...").
bool IsReporterMessage(const QString& text);

// The file systems a guarded save meets, told to the writer by the calls they refuse
// (SetWriteFailureForTests): a local disk has them all; some have no name exchange but hard links;
// FAT and exFAT have a rename that refuses to replace but no hard links; some network shares neither.
enum class FileSystem { Local, NoExchangeLinks, NoExchangeNoLinks, NoExchangeNothing };
inline const QList<QPair<const char*, FileSystem>> kFileSystems = {
    {"exchange", FileSystem::Local},
    {"no exchange, hard links", FileSystem::NoExchangeLinks},
    {"no exchange, no hard links", FileSystem::NoExchangeNoLinks},
    {"no exchange, neither", FileSystem::NoExchangeNothing}};
// Whether `kind` refuses `call` (a hook of SetWriteFailureForTests answers this).
bool FileSystemRefuses(FileSystem kind, WriteCall call);
// The writer meets `kind` until the next SetWriteFailureForTests (each test's Fresh clears it).
void SimulateFileSystem(FileSystem kind);

// Reads a whole file's bytes ("" when missing).
QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// The files of `folder` by name, the journal left out.
QStringList FolderFiles(const QString& folder);
// "Data.par" in a tank folder made for it, holding `bytes`; its path.
QString TankFileHolding(const QByteArray& bytes);

} // namespace TestEnv

// The script of the dialogs a test expects. Each dialog takes the next answer; a dialog met with no
// answer left ends the test program at once with the dialog's text (it never hangs). Pages opened
// through ShellOpen are recorded and need no answer.
// The lines of the file `path`, as the program's readers take them (ReadAnsiLines); `ok` says whether
// it could be read.
QStringList ReadAnsiLinesFromFile(const QString& path, bool* ok = nullptr);

namespace Dialogs {

struct Shown {
    DialogKind kind;
    QString title;
    QString text;
    int style;
    QStringList buttons;
    QString name;
};

using Handler = std::function<QVariant(DialogCall&)>;

void Answer(const QVariant& answer);    // the next dialog answers this (message box code, path...)
void Handle(Handler handler);           // the next dialog is handed to this function
void AnswerAll(const QVariant& answer); // every further dialog answers this (for noisy set-ups)
void HandleAll(Handler handler);        // every further dialog is handed to this function
void Clear();
int Pending(); // answers not used yet

const std::vector<Shown>& ShownList(); // every dialog shown so far, in order
QStringList Texts();                   // their texts
QString LastText();
QStringList OpenedUrls();

// What AcceptFileDialog saw of the real file dialog.
struct FileDialogSeen {
    bool shown = false;
    QString folder;         // the folder it opened in
    QString proposed;       // the path it proposed (its folder and the name in its name box)
    QStringList otherBoxes; // modal windows that showed once it was accepted (closed by the test)
};
// Runs the real file dialog of `call` (for Handle) and accepts it as the keeper pressing Return
// does, with the name it proposes, or with `select` typed in its name box first.
QVariant AcceptFileDialog(DialogCall& call, FileDialogSeen* seen = nullptr, const QString& select = {});

// Shows the real box of `call` (for Handle) and presses Escape in it as the keeper does, once it is
// up; a box that Escape does not close is then closed by its frame. Returns the box's own answer.
QVariant EscapeBox(DialogCall& call);
// Shows the real box of `call` (for Handle) and, once it is the active window, presses Return where
// the keyboard is, as the keeper answering it does. Returns the box's own answer.
QVariant ReturnInBox(DialogCall& call);

} // namespace Dialogs

namespace Ui {
// Replaces the box's text as a user does: select all, then type the characters one by one, then pause
// (the typing settles: what the keys held back shows, the box's correction is made).
void Type(QLineEdit* box, const QString& text);
// Types more keys at the end of the box, then pauses.
void TypeMore(QLineEdit* box, const QString& text);
void Clear(QLineEdit* box);
// The keys alone at the caret, quickly (the events handled between them), with no pause after them:
// the typing is not settled yet.
void Keys(QLineEdit* box, const QString& text);
// The keeper's pause: the box being typed in settles now.
void Pause();
// Opens the drop-down's list as a click does and gives the frame it opened at (empty when it did not
// open), then closes it.
QRect OpenedList(QComboBox* list);

// A keeper's hands on the keyboard. Each key goes as a keyboard sends it: through the window system to
// the window that has the keyboard as it is pressed (the one that had it last, while none has), one
// every `paceMs` on the clock, reaching the program when it lets events run, in the middle of its
// work as at its end. A step may wait for what the keeper waits to see (a box up). While `hurry`
// holds (the program works: a drawing, a window opening), the next key goes at the program's next
// turn of events, as on a machine too busy to keep up with a person.
class Hands : public QObject {
public:
    explicit Hands(int paceMs = 80);
    Hands& Type(const QString& text);
    Hands& Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    Hands& WaitFor(std::function<bool()> seen);
    Hands& Hurry(std::function<bool()> busy);
    // Starts typing; Done() once every key is pressed.
    void Start();
    bool Done() const;

private:
    struct Step {
        std::function<bool()> seen;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    void Next();
    void Tick();
    void Send(const Step& step);
    std::deque<Step> steps_;
    std::function<bool()> hurry_;
    QElapsedTimer since_;
    QPointer<QWindow> last_;
    int pace_ = 80;
};
} // namespace Ui

// Replaces QTEST_MAIN: the offscreen platform, a QApplication, the dialog interceptor.
#define PELVARION_TEST_MAIN(TestClass)                                                                       \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        TestEnv::PrepareProcess();                                                                           \
        QApplication app(argc, argv);                                                                        \
        TestEnv::PrepareApplication();                                                                       \
        TestClass test;                                                                                      \
        const int status = QTest::qExec(&test, argc, argv);                                                  \
        TestEnv::Finish();                                                                                   \
        return status;                                                                                       \
    }

namespace TestEnv {
void PrepareProcess();
void PrepareApplication();
// At the test program's end: what the program still does on threads of its own in the test's folders
// (a dialog's stand-in being removed) ends first, so that nothing is left behind.
void Finish();
} // namespace TestEnv

// Qt Test's QTRY_ checks give up after 5 s on the clock, which a loaded machine reaches while the
// program does what the check waits for: ours wait up to the bound only a fault reaches, and end as
// soon as what they wait for holds.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestEnv::kAnswerBound)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                                \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TestEnv::kAnswerBound)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TestEnv::kAnswerBound)
