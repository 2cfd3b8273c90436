// The typing robot: every tool the launcher can open is opened offscreen and fed random and hostile
// texts in every box a user can type into, every dialog answered by the script. It types as a person
// does: one key at a time with the events handled between keys, each key sent where a keyboard sends
// it, to the focus widget of the active window; between two texts in a box it lets the typing settle
// (a pause, Enter, or a click on the window outside any box), and from a box's last text it goes on to
// the next box at once (Tab or a click into it), as a keeper does, with no pause. A window with picture
// boxes is first given our own small pictures (whole, cut short, odd sizes, not pictures at all)
// through its photo button, and its mouse steps are driven on them. A tool fails when a keystroke
// takes more than a second of the processor (or waits past a bound only a fault reaches), when its
// window closes, when the error reporter is reached, when a message box opens before the typing settled, when
// a key is lost or the box being typed in is rewritten (the box must hold what was typed, numeric filtering
// aside), or when a key would go anywhere but the box being typed in (a handler moved the cursor under the
// typing; Tab, and the boxes shown at the pause, move it where the keeper expects), or when the first key
// sent as the window opens lands in no box while the keyboard is on none of the window's own controls
// (nowhere, or on its scroll area), or in no box while it is on one. The window is then closed and opened
// again, so that what its parameter file kept is read back.
//
// Each tool's run is in parts (data rows "<form name>/<part>"), each a window opened afresh that
// types into its share of the boxes, so that the parts run side by side; together they type into
// every box. The first part also gives the window its pictures.
//
// The run is short by default. PELVARION_ROBOT_ROUNDS=n types n times as many random texts (a long
// run: 50 or more); PELVARION_ROBOT_SEED changes the seeds; PELVARION_ROBOT_TOOL=<form name> runs
// one tool only. PELVARION_ROBOT_KEY_MS (80 by default: a person's pace; 0 handles the pending events
// only) and PELVARION_ROBOT_SETTLE_MS (the typing's settle delay, 700 by default; 0: the typing settles
// only at the robot's pause, which turns the event loop and ends the delay there, as its timer does)
// are 0 in the test suite: no time on the clock makes a pause, so a busy machine, which stretches the
// time between two keys, types the same keys and pauses as a quiet one, at the cost of the processor
// time they take. aSlowMachineTypesTheSame holds the robot to that: one part typed twice, the second
// time with the window's thread held between keys, does and shows the same.
//
// One action of the keeper (a key, a click, Enter, the pause) shows a message once: the same box
// (kind, title, text, style and buttons) twice within one of the robot's actions fails the tool.
// PELVARION_ROBOT_BOXES=<file> counts instead of failing: each text typed appends one line to the file
// (tool and part, seed, the text's number, the box typed in, the text, how many boxes it raised, the
// boxes shown twice within one action, and the texts of all it raised), so that a long run can be
// sorted, and any line replayed with the tool, the seed and the rounds it names (the tool's run types
// all its parts).

#include "app/RegisterAllTools.h"
#include "lighting/photo/PhotoBox.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>
#include <ctime>
#include <memory>
#include <random>
#include <set>

namespace {

// A key that waits this long, off the processor and not for it, waits on something that never comes.
constexpr qint64 kKeyWaitBound = 30000;

// The settle delay when the typing settles only at the robot's pause: no run's key nears it.
constexpr int kNoPauseMs = 24 * 3600 * 1000;

// The processor time this thread (the program's window thread) has used.
qint64 ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The time on the clock this thread spent on the processor or waiting its turn for it: what a busy
// machine stretches. The scheduler's own count where the system keeps one, else the processor time
// alone.
qint64 ThreadRunnableMs()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> ns = stat.readAll().simplified().split(' ');
        bool ran = false, queued = false;
        const qint64 run = ns.value(0).toLongLong(&ran), wait = ns.value(1).toLongLong(&queued);
        if (ran && queued)
            return (run + wait) / 1000000;
    }
    return ThreadCpuMs();
}

// Texts that broke windows before, or that a keeper types by mistake.
QStringList NastyTexts()
{
    QStringList t = {
        QString(),
        "0",
        "-0",
        "1",
        "-1",
        "0.5",
        ",5",
        "1,5",
        "1.5.5",
        "-.",
        ".",
        "-",
        "+",
        "1E400",
        "-1E400",
        "1e-400",
        "1D308",
        "1E308",
        "-1E308",
        "1.7976931348623157E308",
        "4.9E-324",
        "NaN",
        "nan",
        "Inf",
        "-Inf",
        "infinity",
        "100000",
        "32767",
        "32768",
        "65536",
        "2147483648",
        "-2147483649",
        "9223372036854775808",
        "99999999999999999999",
        "0.0000000001",
        "1E",
        "E5",
        "--5",
        "5-",
        "1 000",
        "1e5e5",
        "0x1F",
        "1/0",
        "12:30",
        "31/12/1999",
        "   ",
        "\"",
        "\"\"",
        "a\"b,c",
        "..",
        "../..",
        QStringLiteral("éèêëàçù°µ²"),
        QStringLiteral("Ω€œ"),
        "%",
        "1;2;3",
        "\\",
        "=1+1",
    };
    t << QStringLiteral("1") + QString(39, u'0'); // a goal so large that n - 1 == n
    t << QStringLiteral("-") + QString(45, u'9');
    t << QString(310, u'9'); // beyond the double range without an exponent
    t << QString(300, u'x');
    QString mixed;
    const QString pattern = QStringLiteral("9.,-eE é\"");
    for (int i = 0; i < 300; ++i)
        mixed += pattern[i % pattern.size()];
    t << mixed;
    return t;
}

// The parts of one tool's run (registered one CTest test each in tests/CMakeLists.txt).
constexpr int kParts = 4;

// Texts longer than this go in at once, so the run stays short: pasted from the clipboard with Ctrl+V
// (half of them, chosen by their length so that the random texts stay the same), else as one key event
// carrying them.
constexpr int kTypedOneByOne = 40;

QString RandomText(std::mt19937& rng)
{
    static const QString digits = QStringLiteral("0123456789");
    static const QString marks = QStringLiteral(".,-+eEdD ");
    static const QString other = QStringLiteral("aZ%/:;\"'\\éè°µ€ ");
    std::uniform_int_distribution<int> length(0, 14);
    std::uniform_int_distribution<int> kind(0, 9);
    const int n = length(rng);
    QString out;
    for (int i = 0; i < n; ++i) {
        const int k = kind(rng);
        const QString& from = k < 6 ? digits : k < 9 ? marks : other;
        out += from[std::uniform_int_distribution<int>(0, int(from.size()) - 1)(rng)];
    }
    return out;
}

int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// What a user would call the box: its name when it has one, else the label on its left, with its
// place in the window.
QString Describe(QLineEdit* box, QWidget* window)
{
    const QPoint at = box->mapTo(window, QPoint(0, 0));
    QString name = box->objectName();
    if (name.isEmpty() && box->parentWidget()) {
        const QRect g = box->geometry();
        int best = INT_MAX;
        for (QLabel* label : box->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            const QRect l = label->geometry();
            if (!label->isVisible() || label->text().isEmpty() || l.right() > g.left() + 4)
                continue;
            if (l.bottom() < g.top() - 4 || l.top() > g.bottom() + 4)
                continue;
            const int gap = g.left() - l.right();
            if (gap < best) {
                best = gap;
                name = QStringLiteral("«") + label->text().simplified() + QStringLiteral("»");
            }
        }
    }
    if (name.isEmpty())
        name = QStringLiteral("sans nom");
    return QStringLiteral("box %1 at (%2,%3)").arg(name).arg(at.x()).arg(at.y());
}

// What a user would call whatever has the keyboard.
QString DescribeFocus(QWidget* focus, QWidget* window)
{
    if (!focus)
        return QStringLiteral("no window (none is active)");
    if (auto* box = qobject_cast<QLineEdit*>(focus); box && box->window() == window)
        return Describe(box, window);
    QString what = QString::fromLatin1(focus->metaObject()->className());
    if (!focus->objectName().isEmpty())
        what += QStringLiteral(" ") + focus->objectName();
    if (auto* button = qobject_cast<QAbstractButton*>(focus))
        what += QStringLiteral(" «") + button->text() + QStringLiteral("»");
    if (focus->window() != window)
        what += QStringLiteral(" of the window «") + focus->window()->windowTitle() + QStringLiteral("»");
    return what;
}

// What a box holds, whatever its kind.
QString BoxText(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        return plain->toPlainText();
    if (auto* text = qobject_cast<QTextEdit*>(box))
        return text->toPlainText();
    return {};
}

// Where a keyboard sends a key: to the focus widget of the active window.
QWidget* Keyboard()
{
    return QApplication::focusWidget();
}

QString Shown(const QString& text)
{
    QString s = text;
    if (s.size() > 60)
        s = s.left(40) + QStringLiteral("…(%1 characters)").arg(text.size());
    return QStringLiteral("\"") + s + QStringLiteral("\"");
}

// Our own small pictures: whole ones of odd sizes, files cut short, and files that are no picture.
// The whole ones come last, so the window is typed into with a picture loaded.
QStringList MakePictures(const QString& folder)
{
    QDir().mkpath(folder);
    auto picture = [](int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(
                    x, y,
                    qRgb((x * 255) / std::max(1, w - 1), (y * 255) / std::max(1, h - 1), (x + y) % 256));
        return img;
    };
    auto bytesOf = [](const QImage& img, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, format);
        return bytes;
    };
    QStringList paths;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = folder + u'/' + name;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        paths << path;
    };
    const QByteArray jpeg = bytesOf(picture(64, 48), "JPG");
    const QByteArray png = bytesOf(picture(50, 40), "PNG");
    write(QStringLiteral("coupee.jpg"), jpeg.left(jpeg.size() / 2));
    write(QStringLiteral("coupee.png"), png.left(png.size() * 3 / 5));
    write(QStringLiteral("vide.jpg"), QByteArray());
    write(QStringLiteral("texte.png"), QByteArrayLiteral("pas une image\n"));
    write(QStringLiteral("point.bmp"), bytesOf(picture(1, 1), "BMP"));
    write(QStringLiteral("bande.png"), bytesOf(picture(517, 2), "PNG"));
    write(QStringLiteral("colonne.png"), bytesOf(picture(3, 301), "PNG"));
    write(QStringLiteral("photo.jpg"), bytesOf(picture(97, 61), "JPG"));
    return paths;
}

} // namespace

class TestTypingRobot : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyBoxOfEveryTool_data();
    void everyBoxOfEveryTool();
    void aSlowMachineTypesTheSame();

private:
    // One part of the tool's run (of index `index` in the tool table); a failure is the test function's.
    void RunPart(int index, int part);
    // Empty while all is well; else what went wrong, for the failure message.
    QString Trouble(ToolForm* w) const;
    // Types `text` into `box`, first going on from the box typed before when its typing has not
    // settled; then lets the typing settle unless `goOn` (the next text goes into another box at once).
    bool TypeInto(ToolForm* w, QLineEdit* box, const QString& text, bool goOn, QString& failure);
    // Lets the typing settle as a keeper does: a pause, Enter, or a click outside any box.
    bool LetSettle(ToolForm* w, QLineEdit* box, QString& failure);
    // Loads each of our pictures through the window's photo buttons and drives the mouse on its
    // picture boxes.
    bool Pictures(ToolForm* w, QString& failure);
    bool Mouse(ToolForm* w, PhotoBox* box, QString& failure);
    std::mt19937 rng_;
    QString reporterText_;
    QString lastTyped_;
    // Set while keys are going into the window's boxes and its typing has not settled.
    bool typing_ = false;
    // The first message box that opened under the typing.
    QString earlyBox_;
    QString pictureAnswer_;
    int keyMs_ = 80;
    // 0: the typing settles only at the robot's pause.
    int settleMs_ = 700;
    // The boxes raised by the robot's action under way (one key, click or pause), each told by its
    // kind, title, text, style and buttons; those raised by the text being typed; the boxes shown twice
    // within one action.
    QStringList actionBoxes_;
    QStringList textBoxes_;
    QStringList twice_;
    // Set by PELVARION_ROBOT_BOXES: the counts go to this file, and a box twice does not fail the tool.
    QString boxesFile_;
    int seed_ = 0;
    int part_ = 1;
    int textNumber_ = 0;
    // What the typing did, in order: each settling (the number of the text typed last, the box) and
    // each message box raised.
    QStringList trace_;
    void NewAction() { actionBoxes_.clear(); }
    void CountBox(const DialogCall& call);
    void RecordText(const QString& tool, const QString& where, const QString& text);
};

void TestTypingRobot::CountBox(const DialogCall& call)
{
    const QString box = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(int(call.kind))
                            .arg(call.title, call.text)
                            .arg(call.style)
                            .arg(call.buttons.join(u'|'));
    if (actionBoxes_.contains(box))
        twice_ << call.text;
    actionBoxes_ << box;
    textBoxes_ << call.text;
    trace_ << QStringLiteral("%1: box %2").arg(textNumber_).arg(Shown(call.text));
}

void TestTypingRobot::RecordText(const QString& tool, const QString& where, const QString& text)
{
    if (boxesFile_.isEmpty())
        return;
    QFile file(boxesFile_);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    auto flat = [](QString t) { return t.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' '); };
    auto joined = [&flat](const QStringList& texts) {
        QStringList out;
        for (const QString& t : texts)
            out << flat(Shown(t));
        return out.join(QStringLiteral(" / "));
    };
    out << tool << '/' << part_ << '\t' << seed_ << '\t' << textNumber_ << '\t' << where << '\t'
        << flat(Shown(text)) << '\t'
        << textBoxes_.size() << '\t' << joined(twice_) << '\t' << joined(textBoxes_) << '\n';
}

void TestTypingRobot::initTestCase()
{
    RegisterAllTools();
    keyMs_ = std::max(0, EnvInt("PELVARION_ROBOT_KEY_MS", 80));
    boxesFile_ = qEnvironmentVariable("PELVARION_ROBOT_BOXES");
    settleMs_ = std::max(0, EnvInt("PELVARION_ROBOT_SETTLE_MS", 700));
    Typing::SetSettleDelay(settleMs_ > 0 ? settleMs_ : kNoPauseMs);
    connect(Typing::Notifier(), &TypingNotifier::Settled, this, [this](QLineEdit* box) {
        trace_ << QStringLiteral("%1: settled in %2")
                      .arg(textNumber_)
                      .arg(box ? Describe(box, box->window()) : QStringLiteral("no box"));
    });
}

void TestTypingRobot::init()
{
    TestEnv::Fresh();
    TestEnv::InstallProgramFiles();
    reporterText_.clear();
    earlyBox_.clear();
    trace_.clear();
    typing_ = false;
    pictureAnswer_.clear();
    // Every dialog gets an answer a user might give: any of its buttons, no file but our pictures, no
    // printer.
    Dialogs::HandleAll([this](DialogCall& call) -> QVariant {
        const bool message = call.kind == DialogKind::MessageBox || call.kind == DialogKind::MessageBoxEx;
        if (message && TestEnv::IsReporterMessage(call.text) && reporterText_.isEmpty())
            reporterText_ = call.text;
        // Under the typing a box waits for the settling, which runs with no box being typed in.
        if (message && typing_ && Typing::Unsettled() && earlyBox_.isEmpty())
            earlyBox_ = call.text;
        if (message)
            CountBox(call);
        switch (call.kind) {
        case DialogKind::MessageBox: {
            const int buttons = call.style & 7;
            QList<int> codes = {vbOK};
            if (buttons == vbOKCancel)
                codes = {vbOK, vbCancel};
            else if (buttons == vbYesNo)
                codes = {vbYes, vbNo};
            else if (buttons == vbYesNoCancel)
                codes = {vbYes, vbNo, vbCancel};
            return codes[std::uniform_int_distribution<int>(0, int(codes.size()) - 1)(rng_)];
        }
        case DialogKind::MessageBoxEx: return std::uniform_int_distribution<int>(1, 3)(rng_);
        case DialogKind::OpenFile: return pictureAnswer_;
        case DialogKind::SaveFile: return QString();
        case DialogKind::Printer: return false;
        case DialogKind::OpenUrl: return true;
        case DialogKind::Modal: return 0;
        }
        return QVariant();
    });
}

void TestTypingRobot::cleanup()
{
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
}

QString TestTypingRobot::Trouble(ToolForm* w) const
{
    if (!reporterText_.isEmpty())
        return QStringLiteral("the error reporter was reached: ") + reporterText_;
    if (!earlyBox_.isEmpty())
        return QStringLiteral("a message box opened before the typing settled: ") + Shown(earlyBox_);
    if (!w)
        return QStringLiteral("its window was deleted");
    if (!w->IsLoaded() || !w->isVisible())
        return QStringLiteral("its window closed");
    return {};
}

// Types `text` into `box` as a user replaces its contents, key by key at a person's pace, then lets
// the typing settle unless the robot goes on to another box. False with `failure` set when a key took
// more than a second, was lost, the box was rewritten under the typing, a message box opened before
// the typing settled, or the window is in trouble.
bool TestTypingRobot::TypeInto(ToolForm* w, QLineEdit* box, const QString& text, bool goOn, QString& failure)
{
    const QString tool = w->FormName();
    QPointer<ToolForm> held(w);
    QPointer<QLineEdit> target(box);
    const QString where = Describe(box, w);
    textBoxes_.clear();
    twice_.clear();
    ++textNumber_;
    auto fail = [&](const QString& what) {
        failure = QStringLiteral("%1, %2, typing %3 (after %4): %5")
                      .arg(tool, where, Shown(text), lastTyped_, what);
        typing_ = false;
        return false;
    };
    // A key's cost is the processor time the program spent on it, which a loaded machine does not
    // stretch as it stretches the time on the clock; the clock only catches a key that waits, for
    // what it spent neither on the processor nor waiting its turn for it.
    auto check = [&](const QString& key, qint64 cpuMs, qint64 waitedMs) {
        QString trouble;
        if (cpuMs > 1000)
            trouble = QStringLiteral("key %1 took %2 ms of the processor").arg(key).arg(cpuMs);
        else if (waitedMs > kKeyWaitBound)
            trouble = QStringLiteral("key %1 waited %2 ms").arg(key).arg(waitedMs);
        else
            trouble = Trouble(held);
        return trouble.isEmpty() || fail(trouble);
    };
    // What the box must hold after a key that put `raw` in it: the keeper's text, or what the numeric
    // filter keeps of it. A box that settled meanwhile (a slow machine made a pause) may have been
    // corrected: it is taken as it is.
    QString model = box->text();
    QElapsedTimer sinceKey;
    sinceKey.start();
    auto holds = [&](const QString& key, QString raw) {
        if (!target || Typing::Unsettled() != target) {
            // Only a pause, the keeper's own keys or the focus leaving settle the typing.
            if (target && target->hasFocus() && sinceKey.elapsed() < Typing::SettleDelay() / 2)
                return fail(QStringLiteral("after key %1 the typing settled with no pause").arg(key));
            model = target ? target->text() : QString();
            return true;
        }
        // A handler's move of the cursor waits for the pause, as its box does: the next key would
        // land elsewhere.
        if (Keyboard() != target && target->isVisible() && target->isEnabled() && !target->isReadOnly())
            return fail(QStringLiteral("after key %1 the cursor is in %2, not in the box being typed")
                            .arg(key, DescribeFocus(Keyboard(), held)));
        if (target->maxLength() < raw.size())
            raw = raw.left(target->maxLength());
        const QString now = target->text();
        if (now != raw && now != FilterNumericText(raw))
            return fail(QStringLiteral("after key %1 the box holds %2, the keeper typed %3")
                            .arg(key, Shown(now), Shown(raw)));
        model = now;
        return true;
    };
    QElapsedTimer clock;
    // An exception out of a handler would end the program: it counts as a failure of the key.
    auto press = [&](const QString& key, const std::function<void()>& send) {
        NewAction();
        clock.start();
        const qint64 cpuBefore = ThreadCpuMs();
        const qint64 runnableBefore = ThreadRunnableMs();
        // The wait runs from the end of the key, so the time since it was sent is never shorter: a
        // busy machine that stalls the robot after a key does not pass for a settling with no pause.
        sinceKey.start();
        QString escaped;
        try {
            send();
        } catch (const RunError& e) {
            escaped =
                QStringLiteral("run-time error %1 (%2) escaped its handler").arg(e.number).arg(e.description);
        } catch (const std::exception& e) {
            escaped = QStringLiteral("exception escaped its handler: ") + QString::fromUtf8(e.what());
        } catch (...) {
            escaped = QStringLiteral("unknown exception escaped its handler");
        }
        if (!escaped.isEmpty())
            return fail(QStringLiteral("key %1: %2").arg(key, escaped));
        const qint64 waitedMs = clock.elapsed() - (ThreadRunnableMs() - runnableBefore);
        const qint64 cpuMs = ThreadCpuMs() - cpuBefore;
        // A person's pace: the events of the key are handled before the next one.
        if (keyMs_ > 0)
            QTest::qWait(keyMs_);
        else
            QCoreApplication::processEvents();
        return check(key, cpuMs, waitedMs);
    };
    // A key goes where the keyboard sends it; it must be the box the keeper is typing in.
    auto keyInto = [&](QWidget* expected, const QString& key) -> QWidget* {
        QWidget* to = Keyboard();
        if (to != expected && expected && Typing::Unsettled() != expected && expected->isVisible()) {
            // A slow machine made a pause: the typing settled and a box shown then may have moved
            // the cursor, as the keeper expects; the keeper clicks back into the box.
            expected->setFocus();
            to = Keyboard();
        }
        if (to != expected) {
            fail(QStringLiteral("key %1 would go to %2, not to %3")
                     .arg(key, DescribeFocus(to, held), DescribeFocus(expected, held)));
            return nullptr;
        }
        return to;
    };
    typing_ = true;
    if (QLineEdit* previous = Typing::Unsettled(); previous && previous != box) {
        // Going on from the box typed before, with no pause: Tab, or a click into this box.
        if (std::uniform_int_distribution<int>(0, 1)(rng_) == 0) {
            QWidget* to = keyInto(previous, QStringLiteral("Tab"));
            if (!to || !press(QStringLiteral("Tab"), [&] { QTest::keyClick(to, Qt::Key_Tab); }))
                return false;
        } else if (!press(QStringLiteral("(a click into the box)"), [&] {
                       QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
                   })) {
            return false;
        }
        if (!target || !target->isVisible() || !target->isEnabled() || target->isReadOnly())
            return true; // the box went away as the keeper moved on
        model = box->text();
    }
    // The keeper clicks into the box (the window it is in becomes the active one, if a window a
    // handler opened took the activation), which selects its text.
    if (QApplication::activeWindow() != w) {
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w, TestEnv::kAnswerBound);
    }
    box->setFocus();
    box->selectAll();
    QWidget* to = keyInto(box, QStringLiteral("Suppr"));
    if (!to || !press(QStringLiteral("Suppr"), [&] { QTest::keyClick(to, Qt::Key_Delete); }) ||
        !holds(QStringLiteral("Suppr"), QString()))
        return false;
    if (text.size() > kTypedOneByOne && text.size() % 4 == 2) {
        const QString key = QStringLiteral("Ctrl+V (the whole text pasted)");
        QGuiApplication::clipboard()->setText(text);
        to = keyInto(box, key);
        if (!to || !press(key, [&] { QTest::keyClick(to, Qt::Key_V, Qt::ControlModifier); }) ||
            !holds(key, model + text))
            return false;
    } else if (text.size() > kTypedOneByOne) {
        const QString key = QStringLiteral("(the whole text at once)");
        to = keyInto(box, key);
        if (!to ||
            !press(key,
                   [&] { QTest::sendKeyEvent(QTest::Click, to, Qt::Key_unknown, text, Qt::NoModifier); }) ||
            !holds(key, model + text))
            return false;
    } else {
        for (const QChar c : text) {
            if (!target || !target->isEnabled() || !target->isVisible() || target->isReadOnly())
                break; // the box went away under the typing: what was typed so far counts
            const QString key = QStringLiteral("'") + c + u'\'';
            to = keyInto(target, key);
            if (!to)
                return false;
            const bool ok = press(key, [&] {
                if (c.unicode() < 128)
                    QTest::keyClick(to, c.toLatin1());
                else
                    QTest::sendKeyEvent(QTest::Click, to, Qt::Key_unknown, QString(c), Qt::NoModifier);
            });
            if (!ok || !holds(key, model + c))
                return false;
        }
    }
    lastTyped_ = where + QStringLiteral(" ← ") + Shown(text);
    // The boxes of the text end with its settling, or come with the next box's when the robot goes on.
    auto counted = [&] {
        RecordText(tool, where, text);
        if (twice_.isEmpty() || !boxesFile_.isEmpty())
            return true;
        return fail(QStringLiteral("one action showed the same box twice: ") + Shown(twice_.first()));
    };
    if (goOn)
        return counted();
    if (!LetSettle(held, target, failure))
        return fail(failure);
    typing_ = false;
    return check(QStringLiteral("(settling)"), 0, 0) && counted();
}

bool TestTypingRobot::LetSettle(ToolForm* w, QLineEdit* box, QString& failure)
{
    if (!box || Typing::Unsettled() != box)
        return true;
    NewAction();
    const int choice = std::uniform_int_distribution<int>(0, 3)(rng_);
    switch (choice) {
    case 0: {
        // The keeper's pause: the wait goes through the event loop. Where no delay settles the
        // typing, the loop turns once (the events pending run, the keys' action ends) and the delay
        // ends there, from the loop, as its timer would end it.
        QSignalSpy settled(Typing::Notifier(), &TypingNotifier::Settled);
        if (settleMs_ == 0)
            QTimer::singleShot(0, Typing::Notifier(), [] { Typing::Settle(); });
        if (settled.isEmpty() && !settled.wait((settleMs_ > 0 ? settleMs_ : 0) + TestEnv::kAnswerBound)) {
            failure = QStringLiteral("the typing never settled");
            return false;
        }
        break;
    }
    case 1:
    case 3: {
        // Enter where the keyboard sends it: still the box typed in, whatever a handler wanted.
        if (Keyboard() != box) {
            failure = QStringLiteral("Enter would go to %1, not to the box typed in")
                          .arg(DescribeFocus(Keyboard(), w));
            return false;
        }
        QTest::keyClick(box, choice == 1 ? Qt::Key_Return : Qt::Key_Enter);
        break;
    }
    case 2:
        // A click on the window itself, outside any box and any button.
        if (w)
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(1, 1));
        break;
    }
    QCoreApplication::processEvents();
    if (Typing::Unsettled() == box) {
        failure = QStringLiteral("the box did not settle");
        return false;
    }
    return true;
}

bool TestTypingRobot::Mouse(ToolForm* w, PhotoBox* box, QString& failure)
{
    QPointer<PhotoBox> held(box);
    auto at = [&] {
        return QPoint(std::uniform_int_distribution<int>(-3, box->width() + 3)(rng_),
                      std::uniform_int_distribution<int>(-3, box->height() + 3)(rng_));
    };
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        if (!held || !held->isVisible())
            return;
        QMouseEvent e(type, QPointF(p), QPointF(held->mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(held, &e);
        QCoreApplication::processEvents();
    };
    // A left drag before anything else, the right click on the background, then drags, a middle click.
    for (int round = 0; round < 3; ++round) {
        if (round > 0) {
            const QPoint p = at();
            send(QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
            send(QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
        }
        send(QEvent::MouseButtonPress, at(), Qt::LeftButton, Qt::LeftButton);
        for (int i = 0; i < 4; ++i)
            send(QEvent::MouseMove, at(), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at(), Qt::LeftButton, Qt::NoButton);
        failure = Trouble(w);
        if (!failure.isEmpty())
            return false;
    }
    const QPoint p = at();
    send(QEvent::MouseButtonPress, p, Qt::MiddleButton, Qt::MiddleButton);
    send(QEvent::MouseButtonRelease, p, Qt::MiddleButton, Qt::NoButton);
    failure = Trouble(w);
    return failure.isEmpty();
}

bool TestTypingRobot::Pictures(ToolForm* w, QString& failure)
{
    QList<QPushButton*> buttons;
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text().contains(QStringLiteral("photo"), Qt::CaseInsensitive))
            buttons << b;
    if (buttons.isEmpty() || w->findChildren<PhotoBox*>().isEmpty())
        return true;
    const QStringList pictures = MakePictures(TestEnv::Root() + QStringLiteral("/robot-pictures"));
    QPointer<ToolForm> held(w);
    for (QPushButton* button : buttons) {
        for (const QString& picture : pictures) {
            if (!held || !button->isVisible() || !button->isEnabled())
                break;
            // A picture that does not read whole is refused with a message: that is right.
            qInfo("%s: picture %s", qPrintable(w->FormName()), qPrintable(QFileInfo(picture).fileName()));
            pictureAnswer_ = picture;
            button->click();
            QCoreApplication::processEvents();
            pictureAnswer_.clear();
            failure = Trouble(held);
            for (PhotoBox* box : held ? held->findChildren<PhotoBox*>() : QList<PhotoBox*>())
                if (failure.isEmpty() && box->isVisible() && !box->size().isEmpty())
                    Mouse(held, box, failure);
            if (!failure.isEmpty()) {
                failure = QStringLiteral("%1, picture %2 through \"%3\": %4")
                              .arg(w->FormName(), QFileInfo(picture).fileName(), button->text(), failure);
                return false;
            }
            lastTyped_ = QStringLiteral("the picture ") + QFileInfo(picture).fileName();
        }
    }
    return true;
}

void TestTypingRobot::everyBoxOfEveryTool_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("part");
    const QString only = qEnvironmentVariable("PELVARION_ROBOT_TOOL");
    for (const ToolEntry& e : ToolTable())
        if (only.isEmpty() || only == e.formName)
            for (int part = 1; part <= kParts; ++part)
                QTest::addRow("%s/%d", qPrintable(e.formName), part) << e.index << part;
}

void TestTypingRobot::everyBoxOfEveryTool()
{
    QFETCH(int, index);
    QFETCH(int, part);
    RunPart(index, part);
}

// A busy machine stretches the time on the clock between two keys, and a key sent while the program
// works is handled a moment later: the robot types the same keys into the same boxes, and the typing
// settles at the same moments and raises the same boxes, as on a quiet machine.
void TestTypingRobot::aSlowMachineTypesTheSame()
{
    int index = -1;
    for (const ToolEntry& e : ToolTable())
        if (e.formName == QStringLiteral("Salinite"))
            index = e.index;
    QVERIFY(index > 0);
    RunPart(index, 1);
    if (QTest::currentTestFailed())
        return;
    const QStringList quiet = trace_;
    QVERIFY(!quiet.isEmpty());
    cleanup();
    init();
    // The window's thread held 50 ms on the clock at each of the first keys' release, as a machine
    // loaded with other work holds it between two keys.
    int slowKeys = 40;
    const std::unique_ptr<QObject> busy(TestEnv::OnEvents([&slowKeys](QObject* to, QEvent* event) {
        if (event->type() != QEvent::KeyRelease || !to->isWidgetType() || slowKeys <= 0)
            return;
        --slowKeys;
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 50) {
        }
    }));
    RunPart(index, 1);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(slowKeys, 0);
    QCOMPARE(trace_, quiet);
}

void TestTypingRobot::RunPart(int index, int part)
{
    const int rounds = std::max(1, EnvInt("PELVARION_ROBOT_ROUNDS", 1));
    seed_ = EnvInt("PELVARION_ROBOT_SEED", 20240502);
    part_ = part;
    textNumber_ = 0;
    rng_.seed(std::uint32_t(seed_ + 7919 * index + 104729 * (part - 1)));
    lastTyped_ = QStringLiteral("nothing");

    QElapsedTimer spent;
    spent.start();
    QPointer<ToolForm> w = ToolWindow(index);
    QVERIFY(w);
    const QString name = w->FormName();
    w->LoadForm();
    // The keeper's window is the active one: the focus leaving a box is seen.
    if (w->IsLoaded()) {
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w, TestEnv::kAnswerBound);
    }
    if (!w->IsLoaded() && reporterText_.isEmpty())
        QSKIP(qPrintable(name + QStringLiteral(" closed itself at load (missing data?)")));
    QVERIFY2(Trouble(w).isEmpty(), qPrintable(name + QStringLiteral(" at load: ") + Trouble(w)));

    // The keeper starts typing as soon as the window shows: the key lands in the box the keyboard is
    // on, even where the window is larger than the screen and shown in a scroll area. A window that
    // opens on a drop-down or a button (its photo, its tank), as on a large screen, keeps it there; one
    // that opens with the keyboard on no control of its own, or on the scroll area, fails.
    {
        std::vector<std::pair<QPointer<QWidget>, QString>> boxes;
        for (QWidget* b : w->findChildren<QWidget*>())
            if (qobject_cast<QLineEdit*>(b) || qobject_cast<QPlainTextEdit*>(b) ||
                qobject_cast<QTextEdit*>(b))
                boxes.emplace_back(b, BoxText(b));
        QWidget* to = Keyboard();
        const QString where = DescribeFocus(to, w);
        auto* scroller = w->findChild<QScrollArea*>(QStringLiteral("FitToScreen"));
        const bool onBox =
            std::any_of(boxes.begin(), boxes.end(), [to](const auto& b) { return b.first == to; });
        const bool ownControl =
            to && to->window() == w && !(scroller && (to == scroller || to == scroller->viewport()));
        typing_ = true;
        QTest::keyClick(to ? to : static_cast<QWidget*>(w), '5');
        QCoreApplication::processEvents();
        // A box that opens with its text selected takes the key in its place: one that showed "5"
        // shows it still.
        const bool landed =
            std::any_of(boxes.begin(), boxes.end(),
                        [](const auto& b) { return b.first && BoxText(b.first) != b.second; }) ||
            (onBox && BoxText(to) == QStringLiteral("5"));
        QVERIFY2(ownControl && (landed || !onBox),
                 qPrintable(name + QStringLiteral(" at its opening: the key went to ") + where +
                            QStringLiteral(" and landed in no box")));
        QVERIFY2(Trouble(w).isEmpty(),
                 qPrintable(name + QStringLiteral(" after its first key: ") + Trouble(w)));
        typing_ = false;
        Typing::Settle();
        QCoreApplication::processEvents();
        lastTyped_ = QStringLiteral("'5' at the opening, in ") + where;
        QVERIFY2(Trouble(w).isEmpty(),
                 qPrintable(name + QStringLiteral(" after its first key settled: ") + Trouble(w)));
    }

    QString failure;
    if (part == 1 && !Pictures(w, failure))
        QFAIL(qPrintable(failure));

    const QStringList nasty = NastyTexts();
    std::set<QLineEdit*> visited;
    int typed = 0;
    // Boxes on every page of every tab: a page shows its boxes only while it is the current one.
    QList<std::pair<QTabWidget*, int>> pages = {{nullptr, 0}};
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>())
        for (int p = 0; p < tabs->count(); ++p)
            pages.append({tabs, p});
    // This part's share of the boxes: a run of them in the order the window made them, the same in
    // every part's window.
    const QList<QLineEdit*> all = w->findChildren<QLineEdit*>();
    const qsizetype first = all.size() * (part - 1) / kParts, last = all.size() * part / kParts;
    const std::set<QLineEdit*> share(all.begin() + first, all.begin() + last);
    for (const auto& [tabs, page] : pages) {
        if (tabs)
            tabs->setCurrentIndex(page);
        const QList<QLineEdit*> boxes = w->findChildren<QLineEdit*>();
        for (QLineEdit* box : boxes) {
            if (visited.count(box) || !share.count(box))
                continue;
            QPointer<QLineEdit> held(box);
            QStringList texts = nasty;
            for (int i = 0; i < 4 * rounds; ++i)
                texts << RandomText(rng_);
            std::shuffle(texts.begin(), texts.end(), rng_);
            bool reached = false;
            for (int t = 0; t < texts.size(); ++t) {
                if (!held || !held->isVisible() || !held->isEnabled() || held->isReadOnly())
                    break;
                reached = true;
                // The box's last text: the robot goes on to the next box at once.
                if (!TypeInto(w, held, texts[t], t == texts.size() - 1, failure))
                    QFAIL(qPrintable(failure));
                ++typed;
            }
            if (reached)
                visited.insert(box);
        }
    }

    // What the parameter file kept of all that must read back without trouble.
    w->UnloadForm();
    QVERIFY2(reporterText_.isEmpty(), qPrintable(name + QStringLiteral(" at closing, last ") + lastTyped_ +
                                                 QStringLiteral(": ") + reporterText_));
    if (!w)
        QFAIL(qPrintable(name + QStringLiteral(" was deleted at closing")));
    w->LoadForm();
    QVERIFY2(Trouble(w).isEmpty(), qPrintable(name + QStringLiteral(" reopened after ") + lastTyped_ +
                                              QStringLiteral(": ") + Trouble(w)));
    qInfo("%s, part %d of %d: %d texts in %d boxes, %d ms", qPrintable(name), part, kParts, typed,
          int(visited.size()), int(spent.elapsed()));
}

PELVARION_TEST_MAIN(TestTypingRobot)
#include "test_typingrobot.moc"
