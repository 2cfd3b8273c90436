#include "TestEnv.h"

#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/Language.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/AwayFiles.h"
#include "shell/files/LinkedWork.h"
#include "shell/files/StandIn.h"
#include "shell/keyboard/ActionMessages.h"
#include "shell/keyboard/Keyboard.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/net/Transfers.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/ShareGuard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {
std::unique_ptr<QTemporaryDir> g_root;
std::unique_ptr<QTemporaryDir> g_processRoot;

struct Script {
    std::deque<Dialogs::Handler> queue;
    Dialogs::Handler always;
    std::vector<Dialogs::Shown> shown;
    QStringList urls;
};
Script& S()
{
    static Script s;
    return s;
}

const char* KindName(DialogKind k)
{
    switch (k) {
    case DialogKind::MessageBox: return "MessageBox";
    case DialogKind::MessageBoxEx: return "MessageBoxEx";
    case DialogKind::OpenFile: return "OpenFile";
    case DialogKind::SaveFile: return "SaveFile";
    case DialogKind::Printer: return "Printer";
    case DialogKind::OpenUrl: return "OpenUrl";
    case DialogKind::Modal: return "Modal";
    }
    return "?";
}

QVariant Intercept(DialogCall& call)
{
    S().shown.push_back({call.kind, call.title, call.text, call.style, call.buttons, call.name});
    if (call.kind == DialogKind::OpenUrl) {
        S().urls << call.text;
        return true;
    }
    Dialogs::Handler handler;
    if (!S().queue.empty()) {
        handler = std::move(S().queue.front());
        S().queue.pop_front();
    } else if (S().always) {
        handler = S().always;
    } else {
        std::fprintf(stderr, "FAIL! Unscripted dialog %s (%s) title \"%s\": %s\n", KindName(call.kind),
                     qPrintable(call.name), qPrintable(call.title), qPrintable(call.text));
        std::fflush(stderr);
        std::_Exit(3);
    }
    return handler(call);
}

void SetEnv(const char* name, const QString& value)
{
    qputenv(name, QFile::encodeName(value));
}
} // namespace

namespace TestEnv {

void PrepareProcess()
{
    // Qt Test ends a test function that runs past its limit: the suite's bound for a hung test, far
    // beyond any sound test's time on a loaded machine (tests/CMakeLists.txt), unless the environment
    // names a limit of its own.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(qint64(PELVARION_TEST_CLOCK_S) * 1000));
    // A desktop's screen, on which every window shows at its design size, unless the test names a
    // screen of its own (the window-fit test and the typing robot take a laptop's), or a real X display
    // (the window-frame test, under tests/support/under_openbox.sh).
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.startsWith("offscreen:") && platform != "xcb")
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=" PELVARION_SOURCE_DIR "/tests/support/desktop-screen.json");
    g_processRoot = std::make_unique<QTemporaryDir>();
    // The application may read these before the first Fresh().
    SetEnv("XDG_DATA_HOME", g_processRoot->path() + "/data");
    SetEnv("XDG_CONFIG_HOME", g_processRoot->path() + "/config");
    SetEnv("XDG_RUNTIME_DIR", g_processRoot->path() + "/runtime");
    qputenv("PELVARION_SERVER_ROOT", "http://127.0.0.1:9"); // nothing listens there unless a test says so
}

void PrepareApplication()
{
    QApplication::setOrganizationName(QStringLiteral("Pelvarion"));
    QApplication::setApplicationName(QStringLiteral("Pelvarion"));
    // As the program starts: French from Qt too, and the desktop's failures told in a message box.
    LoadFrenchTranslations();
    ReportShellOpenFailures();
    Keyboard::Install();
    SetDialogInterceptor(Intercept);
    // The helpers of the file work on a share stand beside the program, not beside a test program.
    SetHelperFolderForTests(QStringLiteral(PELVARION_BINARY_DIR "/src/app"));
    Fresh();
}

void Finish()
{
    StandInsRemoved(kAnswerBound);
}

void Fresh()
{
    // From the first test on, the window thread reaching a share fails the test where it does.
    ShareGuard::Arm();
    // Requests a previous test sent ahead must not answer into this one.
    DropSentAhead();
    // Nor do its keys and clicks go on as an action of this one's.
    ActionMessages::EndActions();
    // Nor does a start's work on its linked folders go on under this one's hooks and clock (a share
    // it held on is brought back by the test that silenced it).
    SettledAside(kAnswerBound);
    g_root = std::make_unique<QTemporaryDir>();
    const QString root = g_root->path();
    for (const char* sub : {"data", "config", "runtime"})
        QDir().mkpath(root + "/" + sub);
    QFile::setPermissions(root + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetEnv("XDG_DATA_HOME", root + "/data");
    SetEnv("XDG_CONFIG_HOME", root + "/config");
    SetEnv("XDG_RUNTIME_DIR", root + "/runtime");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + "/config");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root + "/config");

    G_DataPath = root + "/data/Pelvarion";
    QDir().mkpath(G_DataPath + "/Stats");
    G_Version = QStringLiteral("240502");
    G_LatestVersion.clear();
    G_ModelsVersion.clear();
    // Every keeper has an identifier since the first start asks for one; a test that needs none
    // clears both.
    G_UserID = QStringLiteral("testeur");
    SetLauncherUserName(G_UserID);
    G_PublicAddress.clear();
    G_Key = KCatalogueKey;
    G_StartCount = 0;
    G_ParFile.clear();
    G_UploadResult.clear();
    G_SkipSave = false;
    G_TimeStamp.clear();
    G_TraceIndex = -1;
    G_MsgBoxAnswer = 0;
    G_DateTimeText.clear();
    SetShellClockForTests({});
    SetDataFolderWritable(true);
    SetWriteStepHookForTests({});
    SetWriteFailureForTests({});
    SetWriteFailureErrorForTests(EIO);
    Dialogs::Clear();
}

bool FileSystemRefuses(FileSystem kind, WriteCall call)
{
    switch (call) {
    case WriteCall::Exchange: return kind != FileSystem::Local;
    case WriteCall::NoReplaceRename:
        return kind == FileSystem::NoExchangeLinks || kind == FileSystem::NoExchangeNothing;
    case WriteCall::HardLink:
        return kind == FileSystem::NoExchangeNoLinks || kind == FileSystem::NoExchangeNothing;
    default: return false;
    }
}

void SimulateFileSystem(FileSystem kind)
{
    SetWriteFailureForTests([kind](WriteCall call) { return FileSystemRefuses(kind, call); });
}

void DeleteToolWindows()
{
    // Deleting a tool also deletes its menus, which are top-level widgets too: collect first.
    QList<QPointer<ToolForm>> tools;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tool = qobject_cast<ToolForm*>(w))
            tools << tool;
    for (const QPointer<ToolForm>& tool : tools)
        delete tool.data();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QString Root()
{
    return g_root ? g_root->path() : QString();
}

QString DataPath()
{
    return G_DataPath;
}

QString Fixture(const QString& name)
{
    return QStringLiteral(PELVARION_FIXTURES) + "/" + name;
}

namespace {

void CopyTreeOver(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        QFile::copy(file, target);
    }
}

} // namespace

void InstallProgramFiles()
{
    CopyTreeOver(QStringLiteral(PELVARION_SOURCE_DIR "/data/program"), G_DataPath);
    QDir server(QStringLiteral(PELVARION_BINARY_DIR "/server-root"));
    for (const QString& key : server.entryList({QStringLiteral("*.key")}, QDir::Files)) {
        QFile::remove(G_DataPath + u'/' + key);
        QFile::copy(server.filePath(key), G_DataPath + u'/' + key);
    }
}

bool IsReporterMessage(const QString& text)
{
    static const QRegularExpression base(QStringLiteral("^(Erreur fatale !\\n)?Erreur -?(0x)?[0-9A-F]+ \\("));
    return base.match(text).hasMatch();
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QStringList FolderFiles(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    files.removeAll(QStringLiteral("Log")); // the journal
    return files;
}

QString TankFileHolding(const QByteArray& bytes)
{
    const QString folder = DataPath() + "/Log Book 1";
    QDir().mkpath(folder);
    WriteBytes(folder + "/Data.par", bytes);
    return folder + "/Data.par";
}

} // namespace TestEnv

namespace Dialogs {

void Answer(const QVariant& answer)
{
    S().queue.push_back([answer](DialogCall&) { return answer; });
}

void Handle(Handler handler)
{
    S().queue.push_back(std::move(handler));
}

void AnswerAll(const QVariant& answer)
{
    S().always = [answer](DialogCall&) { return answer; };
}

void HandleAll(Handler handler)
{
    S().always = std::move(handler);
}

void Clear()
{
    S() = Script{};
}

int Pending()
{
    return int(S().queue.size());
}

const std::vector<Shown>& ShownList()
{
    return S().shown;
}

QStringList Texts()
{
    QStringList out;
    for (const auto& s : S().shown)
        if (s.kind != DialogKind::OpenUrl)
            out << s.text;
    return out;
}

QString LastText()
{
    const QStringList t = Texts();
    return t.isEmpty() ? QString() : t.last();
}

QStringList OpenedUrls()
{
    return S().urls;
}

QVariant AcceptFileDialog(DialogCall& call, FileDialogSeen* seen, const QString& select)
{
    FileDialogSeen local;
    FileDialogSeen& out = seen ? *seen : local;
    QPointer<QFileDialog> accepted;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || !top->isVisible())
            return;
        auto* dialog = qobject_cast<QFileDialog*>(top);
        if (!accepted && dialog) {
            out.shown = true;
            out.folder = dialog->directory().absolutePath();
            out.proposed = dialog->selectedFiles().value(0);
            if (!select.isEmpty()) {
                // Into the name box, as the keeper types it: selectFile leaves that box alone once it
                // has the focus, which a tick late on a loaded machine finds it has.
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(select);
                else
                    dialog->selectFile(select);
            }
            accepted = dialog;
            // Return in the dialog: its own accept (protected in QFileDialog) through QDialog's.
            static_cast<QDialog*>(dialog)->accept();
        } else if (accepted) {
            // A question of the dialog itself, or the dialog refusing its name: no keeper's answer is
            // scripted for either.
            out.otherBoxes << (top == accepted ? QStringLiteral("QFileDialog kept open")
                                               : QString::fromLatin1(top->metaObject()->className()));
            if (auto* box = qobject_cast<QDialog*>(top); box && box != accepted)
                box->reject();
            if (accepted)
                accepted->reject();
        }
    });
    poll.start();
    return call.real();
}

QVariant EscapeBox(DialogCall& call)
{
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
        QCoreApplication::processEvents();
        if (box->isVisible())
            box->close();
    });
    return call.real();
}

QVariant ReturnInBox(DialogCall& call)
{
    // A box never made active within the suite's bound is a fault: it ends the test there with the
    // box's text. Closed, it would answer as the keeper's cancel and let the handler go on, to the
    // next box and the next bound, until the test's own limit.
    QElapsedTimer shown;
    shown.start();
    QTimer poll;
    poll.setInterval(10);
    const QString text = call.text;
    QObject::connect(&poll, &QTimer::timeout, [&poll, &shown, text] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        if (QApplication::activeWindow() != box) {
            if (shown.elapsed() > TestEnv::kAnswerBound) {
                std::fprintf(stderr, "FAIL! A box never became the active window: %s\n", qPrintable(text));
                std::fflush(stderr);
                std::_Exit(3);
            }
            return;
        }
        poll.stop();
        QWidget* keys = QApplication::focusWidget();
        QTest::keyClick(keys && keys->window() == box ? keys : box, Qt::Key_Return);
    });
    poll.start();
    return call.real();
}

} // namespace Dialogs

namespace {

class EventWatch : public QObject {
public:
    explicit EventWatch(std::function<void(QObject*, QEvent*)> seen) : seen_(std::move(seen))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        seen_(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> seen_;
};

} // namespace

QObject* TestEnv::OnEvents(std::function<void(QObject*, QEvent*)> seen)
{
    return new EventWatch(std::move(seen));
}

namespace Ui {

// QTest::keyClicks knows only the characters of a US keyboard; an accented letter or "°" goes as
// a key event carrying its text, as a French keyboard sends it.
static void TypeChars(QLineEdit* box, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(box, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void Type(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        TypeChars(box, text);
    Pause();
}

void TypeMore(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->end(false);
    TypeChars(box, text);
    Pause();
}

void Clear(QLineEdit* box)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    Pause();
}

void Keys(QLineEdit* box, const QString& text)
{
    box->setFocus();
    for (const QChar c : text) {
        TypeChars(box, QString(c));
        QCoreApplication::processEvents();
    }
}

void Pause()
{
    // Time passes: the program is back in its loop, and the keys' action has ended.
    ActionMessages::EndActions();
    Typing::Settle();
}

QRect OpenedList(QComboBox* list)
{
    list->showPopup();
    const QWidget* popup = list->view()->window();
    const QRect shown = popup->isVisible() ? popup->geometry() : QRect();
    list->hidePopup();
    return shown;
}

Hands::Hands(int paceMs) : pace_(paceMs) {}

Hands& Hands::Type(const QString& text)
{
    for (const QChar c : text) {
        Step step;
        // An ASCII character's key is its upper case, as Qt names keys; another goes with its text.
        step.key = c.unicode() < 128 && c.isPrint() ? c.toUpper().unicode() : int(Qt::Key_unknown);
        step.text = QString(c);
        steps_.push_back(step);
    }
    return *this;
}

Hands& Hands::Press(int key, Qt::KeyboardModifiers modifiers)
{
    Step step;
    step.key = key;
    step.modifiers = modifiers;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        step.text = QStringLiteral("\r");
    steps_.push_back(step);
    return *this;
}

Hands& Hands::WaitFor(std::function<bool()> seen)
{
    Step step;
    step.seen = std::move(seen);
    steps_.push_back(step);
    return *this;
}

Hands& Hands::Hurry(std::function<bool()> busy)
{
    hurry_ = std::move(busy);
    return *this;
}

void Hands::Start()
{
    since_.start();
    Next();
}

bool Hands::Done() const
{
    return steps_.empty();
}

void Hands::Next()
{
    // A timer of its own for each look at the clock: the next key reaches the program whenever it lets
    // events run, even within the work the key before started. While the program may work, at its next
    // turn of events.
    if (!steps_.empty())
        QTimer::singleShot(hurry_ ? 0 : 5, this, &Hands::Tick);
}

void Hands::Tick()
{
    while (!steps_.empty() && steps_.front().seen) {
        if (!steps_.front().seen()) {
            Next();
            return;
        }
        // The keeper sees it, then reacts at a person's pace.
        steps_.pop_front();
        since_.start();
    }
    if (steps_.empty())
        return;
    if (since_.elapsed() < pace_ && !(hurry_ && hurry_())) {
        Next();
        return;
    }
    since_.start();
    const Step step = steps_.front();
    steps_.pop_front();
    Next();
    Send(step);
}

// On a real X display a key is typed through the X server, as a keyboard types it (xdotool): it goes to
// the window the X server gives the keyboard to, which the program may not know of yet. False where
// that cannot be done (offscreen, no xdotool, a key it is not told how to name).
static bool TypedOnX(const int key, const Qt::KeyboardModifiers modifiers, const QString& text)
{
    static const QString xdotool = QGuiApplication::platformName() == QStringLiteral("xcb")
                                       ? QStandardPaths::findExecutable(QStringLiteral("xdotool"))
                                       : QString();
    if (xdotool.isEmpty())
        return false;
    QString name;
    switch (key) {
    case Qt::Key_Return: name = QStringLiteral("Return"); break;
    case Qt::Key_Enter: name = QStringLiteral("KP_Enter"); break;
    case Qt::Key_Tab: name = QStringLiteral("Tab"); break;
    case Qt::Key_Space: name = QStringLiteral("space"); break;
    case Qt::Key_Escape: name = QStringLiteral("Escape"); break;
    case Qt::Key_Delete: name = QStringLiteral("Delete"); break;
    case Qt::Key_Period: name = QStringLiteral("period"); break;
    case Qt::Key_Comma: name = QStringLiteral("comma"); break;
    case Qt::Key_Minus: name = QStringLiteral("minus"); break;
    default:
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
            name = text.size() == 1 ? text : QString(QChar(key)).toLower();
        break;
    }
    if (name.isEmpty() || (modifiers & ~(Qt::ControlModifier | Qt::ShiftModifier)))
        return false;
    if (modifiers & Qt::ShiftModifier)
        name.prepend(QStringLiteral("shift+"));
    if (modifiers & Qt::ControlModifier)
        name.prepend(QStringLiteral("ctrl+"));
    return QProcess::execute(xdotool, {QStringLiteral("key"), name}) == 0;
}

void Hands::Send(const Step& step)
{
    if (TypedOnX(step.key, step.modifiers, step.text))
        return;
    QWindow* window = QGuiApplication::focusWindow();
    if (!window)
        window = last_;
    if (!window)
        return; // no window has had the keyboard: the key goes nowhere
    last_ = window;
    QTest::sendKeyEvent(QTest::Click, window, Qt::Key(step.key), step.text, step.modifiers);
}

} // namespace Ui

QStringList ReadAnsiLinesFromFile(const QString& path, bool* ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? ReadAnsiLines(file.readAll()) : QStringList();
}
