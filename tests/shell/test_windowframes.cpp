// Every tool window, opened on a real X display at 1366 x 768 under the openbox window manager
// (tests/support/under_openbox.sh starts both), must stand whole on the screen once the window
// manager has framed it: title bar, close box and borders included, so that it can be dragged and
// closed. The offscreen platform has no window manager and cannot show a title bar pushed above the
// screen; this test reads the frame the window manager really drew.

#include "app/RegisterAllTools.h"
#include "shell/dialogs/TypingSettle.h"
#include "shell/launcher/Main.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QPointer>
#include <QScreen>

namespace {

QString Rect(const QRect& r)
{
    return QStringLiteral("%1x%2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// The frame is known once the window manager has reparented the window into its frame: Qt then
// reads margins around the window (openbox draws a title bar, so the top margin is never 0).
bool Framed(QWidget* w)
{
    return w->isVisible() && w->frameGeometry().top() < w->geometry().top();
}

} // namespace

class TestWindowFrames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyToolStandsWholeOnTheScreen_data();
    void everyToolStandsWholeOnTheScreen();
    void launcherStandsWholeOnTheScreen();
};

void TestWindowFrames::initTestCase()
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs a real X display with a window manager (run through tests/support/under_openbox.sh)");
    RegisterAllTools();
    Typing::SetSettleDelay(30);
}

void TestWindowFrames::init()
{
    TestEnv::Fresh();
    TestEnv::InstallProgramFiles();
    // A tool's start-up questions take the answer that changes nothing; its own windows stay closed.
    Dialogs::HandleAll([](DialogCall& call) -> QVariant {
        switch (call.kind) {
        case DialogKind::MessageBox: return ClosedMessageBoxAnswer(call.style);
        case DialogKind::OpenFile:
        case DialogKind::SaveFile: return QString();
        case DialogKind::Printer: return false;
        case DialogKind::OpenUrl: return true;
        default: return 0;
        }
    });
}

void TestWindowFrames::cleanup()
{
    Dialogs::Clear();
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
}

void TestWindowFrames::everyToolStandsWholeOnTheScreen_data()
{
    QTest::addColumn<int>("index");
    for (const ToolEntry& e : ToolTable())
        QTest::newRow(qPrintable(e.formName)) << e.index;
}

void TestWindowFrames::everyToolStandsWholeOnTheScreen()
{
    QFETCH(int, index);
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(screen->geometry().size(), QSize(1366, 768));
    const QRect area = screen->availableGeometry();

    QPointer<ToolForm> w = ToolWindow(index);
    QVERIFY(w);
    const QString name = w->FormName();
    w->LoadForm();
    if (!w->IsLoaded())
        QSKIP(qPrintable(name + QStringLiteral(" closed itself at load")));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY2(QTest::qWaitFor([&] { return w && Framed(w); }, 10000),
             qPrintable(name + QStringLiteral(": the window manager never framed the window")));
    // A window placed again once its frame is known gets there through the window manager: wait for
    // it, then look once more, as the frame must stay where it settled.
    QTest::qWaitFor([&] { return !w || area.contains(w->frameGeometry()); }, 5000);
    QVERIFY(w);
    QCoreApplication::processEvents();
    const QRect frame = w->frameGeometry();
    QVERIFY2(area.contains(frame),
             qPrintable(QStringLiteral("%1: frame %2 (window %3) reaches outside the screen's %4")
                            .arg(name, Rect(frame), Rect(w->geometry()), Rect(area))));
    w->UnloadForm();
}

// The launcher stands in the work area's bottom-left corner: its bottom edge on the screen's, its
// title bar on the screen.
void TestWindowFrames::launcherStandsWholeOnTheScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Main launcher;
    launcher.ShowLauncher();
    QVERIFY(QTest::qWaitForWindowExposed(&launcher));
    QVERIFY2(QTest::qWaitFor([&] { return Framed(&launcher); }, 10000), "the window manager never framed it");
    QTest::qWaitFor([&] { return launcher.frameGeometry().bottom() == area.bottom(); }, 5000);
    QCoreApplication::processEvents();
    const QRect frame = launcher.frameGeometry();
    QVERIFY2(
        area.contains(frame),
        qPrintable(QStringLiteral("frame %1 reaches outside the screen's %2").arg(Rect(frame), Rect(area))));
    QCOMPARE(frame.left(), area.left());
    QCOMPARE(frame.bottom(), area.bottom());
}

PELVARION_TEST_MAIN(TestWindowFrames)
#include "test_windowframes.moc"
