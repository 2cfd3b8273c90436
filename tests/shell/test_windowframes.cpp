// Every tool window, opened on a real X display at 1366 x 768 under the openbox window manager
// (tests/support/under_openbox.sh starts both), must stand whole on the screen once the window
// manager has framed it: title bar, close box and borders included, so that it can be dragged and
// closed. The offscreen platform has no window manager and cannot show a title bar pushed above the
// screen; this test reads the frame the window manager really drew. The boxes a tool raises while it
// opens stand over it, and the window manager gives the tool the activation back once they are
// answered: only a real window manager decides that.

#include "app/RegisterAllTools.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/launcher/Main.h"
#include "shell/platform/WindowFrame.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <vector>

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
    void boxesRaisedWhileAToolOpensStandOverIt();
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
    QVERIFY(QTest::qWaitForWindowExposed(w, TestEnv::kAnswerBound));
    QVERIFY2(QTest::qWaitFor([&] { return w && Framed(w); }, TestEnv::kAnswerBound),
             qPrintable(name + QStringLiteral(": the window manager never framed the window")));
    // A window placed again once its frame is known gets there through the window manager: wait for
    // it, then look once more, as the frame must stay where it settled.
    QTest::qWaitFor([&] { return !w || area.contains(w->frameGeometry()); }, TestEnv::kAnswerBound);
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
    QVERIFY(QTest::qWaitForWindowExposed(&launcher, TestEnv::kAnswerBound));
    QVERIFY2(QTest::qWaitFor([&] { return Framed(&launcher); }, TestEnv::kAnswerBound),
             "the window manager never framed it");
    QTest::qWaitFor([&] { return launcher.frameGeometry().bottom() == area.bottom(); }, TestEnv::kAnswerBound);
    QCoreApplication::processEvents();
    const QRect frame = launcher.frameGeometry();
    QVERIFY2(
        area.contains(frame),
        qPrintable(QStringLiteral("frame %1 reaches outside the screen's %2").arg(Rect(frame), Rect(area))));
    QCOMPARE(frame.left(), area.left());
    QCOMPARE(frame.bottom(), area.bottom());

    // On a screen smaller than the launcher (CTest runs this at 150 % too) its buttons show in a
    // scroll area. A window manager that framed it at its former fixed width would leave the vertical
    // bar over the right column, behind a horizontal bar: once framed, the launcher is as wide as its
    // page and that bar, as far as the screen allows, and the page never scrolls sideways.
    auto* scroller = qobject_cast<QScrollArea*>(launcher.centralWidget());
    if (!scroller)
        return;
    QWidget* page = scroller->widget();
    QVERIFY(page);
    const int bar = scroller->verticalScrollBar()->sizeHint().width();
    const int room = area.width() - (frame.width() - launcher.width());
    const int wanted = std::min(page->minimumWidth() + bar, room);
    QTest::qWaitFor([&] { return launcher.width() >= wanted; }, TestEnv::kAnswerBound);
    QVERIFY2(launcher.width() >= wanted,
             qPrintable(QStringLiteral("the launcher %1 is narrower than its page of %2 and its bar of %3")
                            .arg(Rect(launcher.geometry()))
                            .arg(page->minimumWidth())
                            .arg(bar)));
    if (page->minimumWidth() + bar > room)
        return; // a screen too narrow for the page: it scrolls sideways too
    QTest::qWaitFor([&] { return scroller->horizontalScrollBar()->maximum() == 0; }, TestEnv::kAnswerBound);
    QVERIFY2(scroller->horizontalScrollBar()->maximum() == 0,
             qPrintable(QStringLiteral("the launcher %1 shows %2 of its page's %3 pixels")
                            .arg(Rect(launcher.geometry()))
                            .arg(scroller->viewport()->width())
                            .arg(page->minimumWidth())));
    for (int i = 1; i <= 23; ++i) {
        QPushButton* b = launcher.Programme[size_t(i)];
        const int right = b->mapTo(scroller->viewport(), QPoint(b->width() - 1, 0)).x();
        QVERIFY2(right < scroller->viewport()->width(),
                 qPrintable(b->text() + QStringLiteral(" stands under the vertical bar")));
    }
}

// "Choix luminaire" opened from the launcher's button raises its boxes while it opens (the notice of a
// start outside "Répartition", the selection's warning). Each must stand over the tool, not over the
// launcher that was still active, and have the activation, so that the keeper's Enter answers it; once
// each is answered the tool is the active window again, and the keys the keeper types next go to it.
void TestWindowFrames::boxesRaisedWhileAToolOpensStandOverIt()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    int index = 0;
    for (const ToolEntry& e : ToolTable())
        if (e.formName == QStringLiteral("Luminaires"))
            index = e.index;
    QVERIFY(index > 0);
    Main launcher;
    launcher.ShowLauncher();
    launcher.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&launcher, TestEnv::kAnswerBound));

    struct Seen {
        QString text;
        QWidget* owner = nullptr;
        QRect box;
        QRect tool;
        bool boxActive = false;
        bool toolActiveAfter = false;
    };
    std::vector<Seen> seen;
    auto tool = [&]() -> ToolForm* { return launcher.Tools[size_t(index)]; };
    Dialogs::HandleAll([&](DialogCall& call) -> QVariant {
        if (call.kind != DialogKind::MessageBox && call.kind != DialogKind::MessageBoxEx)
            return call.kind == DialogKind::OpenUrl ? QVariant(true) : QVariant(0);
        seen.push_back({call.text});
        const size_t at = seen.size() - 1;
        // The box may first wait for the tool to be on the screen: it is looked for until it shows.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&, at] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible())
                return;
            poll.stop();
            // Read once the window manager has framed the box and given it the activation, as the
            // keeper sees it before pressing Enter.
            QTest::qWaitFor([&] { return Framed(box) && QApplication::activeWindow() == box; },
                            TestEnv::kAnswerBound);
            QCoreApplication::processEvents();
            seen[at].owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            // Qt may not have read the box's frame yet: it is then taken to be like the tool's.
            seen[at].box = Framed(box) || !tool() ? box->frameGeometry()
                                                  : box->geometry().marginsAdded(WindowFrame(tool()));
            seen[at].tool = tool() ? tool()->frameGeometry() : QRect();
            seen[at].boxActive = QApplication::activeWindow() == box;
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        });
        poll.start();
        const QVariant answer = call.real();
        seen[at].toolActiveAfter =
            QTest::qWaitFor([&] { return tool() && QApplication::activeWindow() == tool(); },
                            TestEnv::kAnswerBound);
        return answer;
    });
    QTest::mouseClick(launcher.Programme[size_t(index)], Qt::LeftButton);
    QPointer<ToolForm> w = tool();
    QVERIFY(w && w->isVisible());

    QVERIFY(!seen.empty());
    QVERIFY2(seen.front().text.startsWith(QStringLiteral("Vous avez démarré dans le module 'Luminaires'.")),
             qPrintable(seen.front().text));
    for (const Seen& s : seen) {
        const QString what = s.text.left(60);
        QVERIFY2(s.owner == w, qPrintable(what + QStringLiteral(": raised over ") +
                                          (s.owner ? s.owner->windowTitle() : QStringLiteral("nothing"))));
        QVERIFY2(s.boxActive, qPrintable(what + QStringLiteral(": the box was not the active window")));
        // Centred on the tool's frame, or brought whole onto the screen from there. The box is placed
        // before its own frame is drawn, taken to be like the tool's: a dialog's frame may differ by a
        // border or two. Over the launcher it would stand hundreds of pixels away.
        QRect centred(QPoint(), s.box.size());
        centred.moveCenter(s.tool.center());
        const QPoint expected = KeptInside(centred, area);
        const QPoint off = s.box.topLeft() - expected;
        QVERIFY2(
            std::abs(off.x()) <= 4 && std::abs(off.y()) <= 4,
            qPrintable(QStringLiteral("%1: box %2 over the tool %3").arg(what, Rect(s.box), Rect(s.tool))));
        QVERIFY2(s.toolActiveAfter,
                 qPrintable(what + QStringLiteral(": once answered, the active window is ") +
                            (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle()
                                                          : QStringLiteral("none"))));
    }
    // Loaded: the tool is the active window, and the keys go to one of its controls.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), w.data(), TestEnv::kAnswerBound);
    QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == w);
    w->UnloadForm();
}

PELVARION_TEST_MAIN(TestWindowFrames)
#include "test_windowframes.moc"
