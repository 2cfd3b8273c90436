// Every tool window, opened on a real X display at 1366 x 768 under the openbox window manager
// (tests/support/under_openbox.sh starts both), must stand whole on the screen once the window
// manager has framed it: title bar, close box and borders included, so that it can be dragged and
// closed. CTest runs it again on a scaled desktop (QT_SCALE_FACTOR 1.5 on the same screen, 2 on a
// 1920 x 1080 one), where a frame is also read in the screen's own pixels: one pixel past the edge
// reads as inside it once rounded to points. There the tools' own dialogs, "Photomètre" grown to a
// photograph, the launcher and the tools opened again are looked at too. The offscreen platform has no window
// manager and cannot show a title bar pushed above the screen; this test reads the frame the window manager
// really drew. The boxes a tool raises while it opens stand over it, and the window manager gives the tool
// the activation back once they are answered: only a real window manager decides that. The picture
// "Héberger" publishes of a tool is the whole tool at its size in points, at every scale.

#include "app/RegisterAllTools.h"
#include "lighting/distribution/AnglePower.h"
#include "lighting/photo/Photometre.h"
#include "records/logbook/LogAdjust.h"
#include "shell/dialogs/DateTime.h"
#include "shell/errors/WindowPicture.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/launcher/Main.h"
#include "shell/platform/WindowFrame.h"
#include "shell/tool/ReportDialogs.h"
#include "shell/tool/ScreenFit.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/NativeFrame.h"
#include "support/TestEnv.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtMath>
#include <algorithm>
#include <functional>
#include <signal.h>
#include <vector>

namespace {

QString Rect(const QRect& r)
{
    return QStringLiteral("%1x%2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// The window and the frame the window manager drew around it, in points, as the program reads it.
QRect FrameOf(const QWidget& w)
{
    return w.geometry().marginsAdded(WindowFrame(&w));
}
QRect FrameOf(const QWidget* w)
{
    return FrameOf(*w);
}

// The frame is known once the window manager has published it (openbox draws a title bar, so the
// top margin is never 0).
bool Framed(const QWidget* w)
{
    return w->isVisible() && !WindowFrame(w).isNull();
}

// How the frame of a framed window reaches past its screen's work area, as Qt reads it in points and
// as the X server has it in pixels; empty when it stands whole on it.
QString OffTheScreen(const QWidget& w)
{
    QStringList faults;
    const QRect area = w.screen()->availableGeometry();
    const std::optional<NativeFrame> native = ReadNativeFrame(w);
    if (!area.contains(FrameOf(w)))
        faults << QStringLiteral("frame %1 (window %2) reaches outside the screen's %3")
                      .arg(Rect(FrameOf(w)), Rect(w.geometry()), Rect(area));
    if (native && !native->area.contains(native->frame))
        faults << QStringLiteral("frame %1 px (window %2 px) reaches outside the screen's %3 px")
                      .arg(Rect(native->frame), Rect(native->window), Rect(native->area));
    else if (native && !faults.isEmpty())
        faults << QStringLiteral("the X server has the frame %1 px (window %2 px) on the screen's %3 px")
                      .arg(Rect(native->frame), Rect(native->window), Rect(native->area));
    return faults.join(QStringLiteral("; "));
}

// What Qt and the X server say of a window Qt never saw framed.
QString NeverFramed(const QWidget& w)
{
    const std::optional<NativeFrame> native = ReadNativeFrame(w);
    return QStringLiteral("the window manager never framed it (visible %1, frame %2, window %3; X: %4)")
        .arg(w.isVisible())
        .arg(Rect(FrameOf(w)), Rect(w.geometry()),
             native ? QStringLiteral("frame %1 px, window %2 px").arg(Rect(native->frame), Rect(native->window))
                    : QStringLiteral("no frame extents"));
}

// Gives the window manager and the program at most `milliseconds` to bring about `settled`: what
// stands then is what the caller checks, so a wait that runs out is no failure by itself.
void SettleAtMost(int milliseconds, const std::function<bool()>& settled)
{
    static_cast<void>(QTest::qWaitFor(settled, milliseconds));
}

// The window in the screen's pixels where the program put it, as Qt hands it to the X server.
QRect InPixels(const QWidget& w)
{
    const qreal scale = w.devicePixelRatioF();
    const QRect g = w.geometry();
    return QRect(QPoint(qRound(g.x() * scale), qRound(g.y() * scale)),
                 QSize(qRound(g.width() * scale), qRound(g.height() * scale)));
}

// What still moves a framed window: the program's fit to the frame the window manager published, or
// the X server not having the window yet where that fit put it (the window manager applies a place
// and size it is asked for in its own time). Empty once both have settled.
QString Unsettled(const QWidget& w)
{
    if (!Framed(&w))
        return NeverFramed(w);
    if (FrameFitPending(&w))
        return QStringLiteral("its fit to the frame %1 is pending").arg(Rect(FrameOf(w)));
    // Qt reads a place the window manager chose in pixels back to whole points: on a scaled screen
    // the place in pixels it gives back may be a pixel off the server's. The size is the program's own.
    const int rounding = qCeil(w.devicePixelRatioF()) - 1;
    const QRect asked = InPixels(w);
    if (const std::optional<NativeFrame> native = ReadNativeFrame(w);
        native && (native->window.size() != asked.size() ||
                   std::abs(native->window.x() - asked.x()) > rounding ||
                   std::abs(native->window.y() - asked.y()) > rounding))
        return QStringLiteral("the X server has it at %1 px, the program at %2 px")
            .arg(Rect(native->window), Rect(asked));
    return {};
}

// Waits, on the events that bring it, until the window manager has framed `w`, the program has fitted
// it to that frame and the X server shows it so: on a busy machine each comes in its own time.
// The program and the X server may agree on a place the window manager gave while the program's next
// request still waits there: a fit asks for a size, which the window manager meets by pushing the
// window back onto the screen, then for a place. The window manager is then asked for an answer,
// after those requests, until one leaves the window where it was.
// Empty once settled, else what never settled.
QString Settled(QWidget* w)
{
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return std::max(0, TestEnv::kAnswerBound - int(clock.elapsed())); };
    for (;;) {
        if (!QTest::qWaitFor([&] { return Unsettled(*w).isEmpty(); }, left()))
            return QStringLiteral("never settled: ") + Unsettled(*w);
        const QRect before = w->geometry();
        const std::optional<NativeFrame> shown = ReadNativeFrame(*w);
        if (!WindowManagerAnswered(*w, left()))
            return QStringLiteral("the window manager never answered");
        const std::optional<NativeFrame> now = ReadNativeFrame(*w);
        if (Unsettled(*w).isEmpty() && w->geometry() == before &&
            (shown ? now && now->window == shown->window : !now))
            return {};
    }
}

// Waits until the window manager has framed `w` and the program has placed it, then gives how it
// reaches past the screen.
QString SettledOffTheScreen(QWidget* w)
{
    if (QString unsettled = Settled(w); !unsettled.isEmpty())
        return unsettled;
    return OffTheScreen(*w);
}

// The controls of a window that cannot be brought into sight: outside the page they stand on, where
// neither the window nor the scroll area around that page reaches them.
QStringList Unreachable(QWidget& window)
{
    QWidget* page = &window;
    if (auto* scroller = window.findChild<QScrollArea*>(QStringLiteral("FitToScreen")))
        page = scroller->widget();
    else if (auto* main = qobject_cast<QMainWindow*>(&window); main && main->centralWidget())
        page = main->centralWidget();
    QStringList faults;
    for (QWidget* c : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!c->isWindow() && c->isVisibleTo(&window) && !page->rect().contains(c->geometry()))
            faults << QStringLiteral("%1 %2 stands outside its page %3x%4")
                          .arg(QString::fromLatin1(c->metaObject()->className()), Rect(c->geometry()))
                          .arg(page->width())
                          .arg(page->height());
    return faults;
}

// Opens a tool as the launcher does and waits for it on the screen.
QPointer<ToolForm> Opened(const QString& formName)
{
    QPointer<ToolForm> w = ToolWindowByName(formName);
    if (!w)
        return w;
    w->LoadForm();
    if (!w->IsLoaded() || !QTest::qWaitForWindowExposed(w, TestEnv::kAnswerBound))
        return nullptr;
    return w;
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
    void dialogsStandWholeOnTheScreen_data();
    void dialogsStandWholeOnTheScreen();
    void photometreGrownToAPhotoStandsWholeOnTheScreen();
    void toolsOpenedAgainKeepTheirSize_data();
    void toolsOpenedAgainKeepTheirSize();
    void hostedPictureHoldsTheWholeTool();
    void aFrameDrawnAgainKeepsTheToolOnTheScreen();
    void aToolIsReadOnceTheWindowManagerHasHandledItsRequests();
};

void TestWindowFrames::initTestCase()
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs a real X display with a window manager (run through tests/support/under_openbox.sh)");
    RegisterAllTools();
    Typing::SetSettleDelay(30);
    // The screen under_openbox.sh started, in its own pixels.
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QString wanted = qEnvironmentVariable("PELVARION_SCREEN", QStringLiteral("1366x768"));
    const QSize pixels(qRound(screen->geometry().width() * screen->devicePixelRatio()),
                       qRound(screen->geometry().height() * screen->devicePixelRatio()));
    qInfo("screen %s px at scale %.2f: %s points, work area %s", qPrintable(wanted),
          screen->devicePixelRatio(), qPrintable(Rect(screen->geometry())),
          qPrintable(Rect(screen->availableGeometry())));
    const QStringList wh = wanted.split(u'x');
    QCOMPARE(wh.size(), 2);
    // Points rounded back to pixels may gain one.
    QVERIFY2(std::abs(pixels.width() - wh[0].toInt()) <= 1 && std::abs(pixels.height() - wh[1].toInt()) <= 1,
             qPrintable(QStringLiteral("the screen has %1x%2 px").arg(pixels.width()).arg(pixels.height())));
}

void TestWindowFrames::init()
{
    TestEnv::Fresh();
    TestEnv::InstallProgramFiles();
    // A tool's start-up questions take the answer that changes nothing; its own windows stay closed.
    Dialogs::HandleAll([](DialogCall& call) -> QVariant {
        return QuietAnswer(call);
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
    QPointer<ToolForm> w = ToolWindow(index);
    QVERIFY(w);
    const QString name = w->FormName();
    w->LoadForm();
    if (!w->IsLoaded())
        QSKIP(qPrintable(name + QStringLiteral(" closed itself at load")));
    QVERIFY(QTest::qWaitForWindowExposed(w, TestEnv::kAnswerBound));
    const QString off = SettledOffTheScreen(w);
    QVERIFY(w);
    QVERIFY2(off.isEmpty(), qPrintable(name + QStringLiteral(": ") + off));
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
    const QString off = SettledOffTheScreen(&launcher);
    QVERIFY2(off.isEmpty(), qPrintable(off));
    const QRect frame = FrameOf(launcher);
    // In the corner: on a scaled screen, within the pixels a point's rounding and the point kept for
    // it take (the frame is read in whole points).
    if (const std::optional<NativeFrame> native = ReadNativeFrame(launcher)) {
        QVERIFY2(native->frame.left() - native->area.left() <= 2,
                 qPrintable(QStringLiteral("frame %1 px right of the left of %2 px")
                                .arg(Rect(native->frame), Rect(native->area))));
        QVERIFY2(native->area.bottom() - native->frame.bottom() <= 3,
                 qPrintable(QStringLiteral("frame %1 px above the bottom of %2 px")
                                .arg(Rect(native->frame), Rect(native->area))));
    } else {
        QCOMPARE(frame.left(), area.left());
        QCOMPARE(frame.bottom(), area.bottom());
    }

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
    QVERIFY2(QTest::qWaitFor([&] { return launcher.width() >= wanted; }, TestEnv::kAnswerBound),
             qPrintable(QStringLiteral("the launcher %1 is narrower than its page of %2 and its bar of %3")
                            .arg(Rect(launcher.geometry()))
                            .arg(page->minimumWidth())
                            .arg(bar)));
    if (page->minimumWidth() + bar > room)
        return; // a screen too narrow for the page: it scrolls sideways too
    QVERIFY2(QTest::qWaitFor([&] { return scroller->horizontalScrollBar()->maximum() == 0; },
                             TestEnv::kAnswerBound),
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
    const int index = ToolIndex(QStringLiteral("Luminaires"));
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
        Seen shown;
        shown.text = call.text;
        seen.push_back(shown);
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
            SettleAtMost(TestEnv::kAnswerBound,
                         [&] { return Framed(box) && QApplication::activeWindow() == box; });
            QCoreApplication::processEvents();
            seen[at].owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            // Qt may not have read the box's frame yet: it is then taken to be like the tool's.
            seen[at].box = Framed(box) || !tool() ? FrameOf(box)
                                                  : box->geometry().marginsAdded(WindowFrame(tool()));
            seen[at].tool = tool() ? FrameOf(tool()) : QRect();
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

// The windows of their own the tools open over them, "Correction ICP" of the logbook among them, each
// shown over a tool as its button shows it: its frame stands on the screen, and a dialog larger than
// the room the screen leaves shows its controls in a scroll area that reaches them all.
void TestWindowFrames::dialogsStandWholeOnTheScreen_data()
{
    using Show = std::function<void(QWidget * owner, const std::function<void(QWidget*)>& look)>;
    QTest::addColumn<Show>("show");
    // A dialog the program shows through its dialog host is looked at in place of being run.
    QTest::newRow("LogAdjust") << Show([](QWidget* owner, const std::function<void(QWidget*)>& look) {
        Dialogs::Handle([&](DialogCall& call) -> QVariant {
            look(call.window);
            return 0;
        });
        ShowLogAdjust(owner);
    });
    auto own = [](auto make) {
        return Show([make](QWidget* owner, const std::function<void(QWidget*)>& look) {
            std::unique_ptr<QDialog> d(make(owner));
            look(d.get());
        });
    };
    QTest::newRow("AnglePower") << own([](QWidget* owner) {
        auto* d = new AnglePower(owner);
        d->Form_Load();
        return d;
    });
    QTest::newRow("NewTank") << own([](QWidget* owner) { return new NewTank(owner); });
    QTest::newRow("NewObs") << own([](QWidget* owner) { return new NewObs(owner); });
    QTest::newRow("DateTime") << own([](QWidget* owner) { return new DateTime(owner); });
}

void TestWindowFrames::dialogsStandWholeOnTheScreen()
{
    using Show = std::function<void(QWidget * owner, const std::function<void(QWidget*)>& look)>;
    QFETCH(Show, show);
    QPointer<ToolForm> owner = Opened(QStringLiteral("LogBook"));
    QVERIFY(owner);
    QVERIFY(SettledOffTheScreen(owner).isEmpty());
    bool looked = false;
    QString off;
    QStringList unreachable;
    show(owner, [&](QWidget* dialog) {
        QVERIFY(dialog);
        looked = true;
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, TestEnv::kAnswerBound));
        off = SettledOffTheScreen(dialog);
        unreachable = Unreachable(*dialog);
        dialog->hide();
    });
    QVERIFY(looked);
    QVERIFY2(off.isEmpty(), qPrintable(off));
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QStringLiteral("; "))));
    owner->UnloadForm();
}

// "Photomètre" grows to the proportions of the photograph it opens; on a small screen it stops at the
// room the screen leaves it, frame included, and keeps its panel under the photograph in reach.
void TestWindowFrames::photometreGrownToAPhotoStandsWholeOnTheScreen()
{
    const QString path = TestEnv::Root() + QStringLiteral("/cuvette.jpg");
    QImage photo(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 639, y * 255 / 479, 128));
    QVERIFY(photo.save(path, "JPG"));
    QPointer<ToolForm> tool = Opened(QStringLiteral("Photometre"));
    auto* w = qobject_cast<Photometre*>(tool.data());
    QVERIFY(w);
    QVERIFY(SettledOffTheScreen(w).isEmpty());
    // The photograph's 4:3 in place of the empty box's 3:2.
    const QSize before = w->Photo2->size();
    Dialogs::Answer(path);
    QTest::mouseClick(w->OpenFile, Qt::LeftButton);
    QVERIFY2(QTest::qWaitFor([&] { return w->Photo2->size() != before; }, TestEnv::kAnswerBound),
             "the photograph kept the empty box's size");
    const QString off = SettledOffTheScreen(w);
    QVERIFY2(off.isEmpty(), qPrintable(off));
    const QStringList unreachable = Unreachable(*w);
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QStringLiteral("; "))));
    // The panel's last control, within the window or its scroll area.
    QWidget* last = w->TSL[3];
    if (auto* scroller = w->findChild<QScrollArea*>(QStringLiteral("FitToScreen"))) {
        scroller->ensureWidgetVisible(last, 0, 0);
        const QRect shown(last->mapTo(scroller->viewport(), QPoint()), last->size());
        QVERIFY2(scroller->viewport()->rect().contains(shown), qPrintable(Rect(shown)));
    } else {
        const QRect shown(last->mapTo(w, QPoint()), last->size());
        QVERIFY2(w->rect().contains(shown), qPrintable(Rect(shown)));
    }
    w->UnloadForm();
}

// A tool opened again comes back at the size of its first opening, without a horizontal bar it did
// not have (the points of its size once turned into pixels and back must not lose one).
void TestWindowFrames::toolsOpenedAgainKeepTheirSize_data()
{
    QTest::addColumn<QString>("form");
    for (const char* form : {"Verre", "Portafo", "Pompes", "Surverse", "KHRAC", "DimBac", "Debitmetre", "Luxmetre",
                             "Balling", "Photometre", "SpectroCCT"})
        QTest::newRow(form) << QString::fromLatin1(form);
}

void TestWindowFrames::toolsOpenedAgainKeepTheirSize()
{
    QFETCH(QString, form);
    struct Seen {
        QSize size;
        QSize pixels;
        bool across = false; // a horizontal bar shows
    };
    auto look = [](ToolForm* w) {
        Seen s;
        s.size = w->size();
        if (const std::optional<NativeFrame> native = ReadNativeFrame(*w))
            s.pixels = native->window.size();
        if (auto* scroller = w->findChild<QScrollArea*>(QStringLiteral("FitToScreen")))
            s.across = scroller->horizontalScrollBar()->isVisible();
        return s;
    };
    QPointer<ToolForm> w = Opened(form);
    QVERIFY(w);
    QString off = SettledOffTheScreen(w);
    QVERIFY2(off.isEmpty(), qPrintable(off));
    const Seen first = look(w);
    const QSize room = RoomOnScreen(*w)->room;
    // A bar across only where the screen is narrower than the page.
    auto* scroller = w->findChild<QScrollArea*>(QStringLiteral("FitToScreen"));
    if (first.across)
        QVERIFY2(scroller->widget()->minimumWidth() > room.width(),
                 qPrintable(QStringLiteral("a horizontal bar over a page of %1 in a room of %2")
                                .arg(scroller->widget()->minimumWidth())
                                .arg(room.width())));
    w->UnloadForm();
    // Closed, the tool gives its native window back; it is made afresh at the next opening.
    QTRY_VERIFY(!w->windowHandle());
    w->LoadForm();
    QVERIFY(QTest::qWaitForWindowExposed(w, TestEnv::kAnswerBound));
    off = SettledOffTheScreen(w);
    QVERIFY2(off.isEmpty(), qPrintable(off));
    const Seen again = look(w);
    QCOMPARE(again.size, first.size);
    QCOMPARE(again.pixels, first.pixels);
    QCOMPARE(again.across, first.across);
    w->UnloadForm();
}

// "Héberger" of KH RAC, taller than the screen at 150 % and at 200 % and shown there in a scroll area
// scrolled to its far end: the picture is the whole tool at its size in points (the caption strip,
// the menu bar over the page's width, the whole page), not the part the scroll area shows, the same
// as at 100 %, where it stands whole and the picture is the window's own.
void TestWindowFrames::hostedPictureHoldsTheWholeTool()
{
    QPointer<ToolForm> w = Opened(QStringLiteral("KHRAC"));
    QVERIFY(w);
    const QString off = SettledOffTheScreen(w);
    QVERIFY2(off.isEmpty(), qPrintable(off));
    QWidget* page = w->Contents();
    auto* scroller = w->findChild<QScrollArea*>(QStringLiteral("FitToScreen"));
    const qreal scale = w->devicePixelRatioF();
    QCOMPARE(scroller != nullptr, scale > 1);
    // The page keeps its design size inside the scroll area.
    const QSize design = scroller ? page->minimumSize() : page->size();
    if (scroller) {
        QVERIFY(scroller->viewport()->height() < design.height());
        scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
        scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    // The caption strip in the tool's font, as a window shown whole gets it.
    QWidget probe;
    probe.setFont(w->font());
    probe.resize(40, 30);
    const int strip = CaptureForm(&probe).height() - probe.height();
    const int bar = w->menuBar()->heightForWidth(design.width());
    // The same size in points at every scale: at 100 % the window's own, menu bar and page.
    const QSize whole(design.width(), strip + bar + design.height());
    if (!scroller)
        QCOMPARE(QSize(w->width(), strip + w->height()), whole);
    QCOMPARE(CaptureForm(w).size(), whole);
    w->UnloadForm();
}

// The frame is the one the window manager publishes: while it publishes none (as while it frames the
// window) no frame is guessed from the windows around the tool, and a frame it draws again larger,
// once the tool is on the screen, brings the tool back whole onto the screen.
void TestWindowFrames::aFrameDrawnAgainKeepsTheToolOnTheScreen()
{
    QPointer<ToolForm> w = Opened(QStringLiteral("KHRAC"));
    QVERIFY(w);
    QVERIFY2(SettledOffTheScreen(w).isEmpty(), qPrintable(OffTheScreen(*w)));
    const std::optional<NativeFrame> drawn = ReadNativeFrame(*w);
    if (!drawn)
        QSKIP("needs Xlib to publish a frame");
    const QMargins px(drawn->window.left() - drawn->frame.left(), drawn->window.top() - drawn->frame.top(),
                      drawn->frame.right() - drawn->window.right(), drawn->frame.bottom() - drawn->window.bottom());

    QVERIFY(PublishNativeFrame(*w, std::nullopt));
    QVERIFY2(QTest::qWaitFor([&] { return WindowFrame(w).isNull(); }, TestEnv::kAnswerBound),
             qPrintable(QStringLiteral("a frame %1 is read where none is published").arg(Rect(FrameOf(w)))));

    // A title bar taller than the room above the tool.
    const int title = drawn->window.top() - drawn->area.top() + 40;
    QVERIFY(PublishNativeFrame(*w, QMargins(px.left(), title, px.right(), px.bottom())));
    QVERIFY2(QTest::qWaitFor([&] { return OffTheScreen(*w).isEmpty(); }, TestEnv::kAnswerBound),
             qPrintable(OffTheScreen(*w)));
    QVERIFY(PublishNativeFrame(*w, px));
    w->UnloadForm();
}

// A window manager busy elsewhere handles the program's requests late, and its answers to earlier ones
// may come meanwhile: at its first opening a tool asks for its size, which the window manager meets by
// pushing it back onto the screen, then for its place. Qt and the X server then agree on where the
// earlier answer left the tool. The tool is read once the window manager has handled the last
// request, at the place the program asked for.
void TestWindowFrames::aToolIsReadOnceTheWindowManagerHasHandledItsRequests()
{
    const auto wm = pid_t(qEnvironmentVariableIntValue("PELVARION_WM_PID"));
    if (wm <= 0)
        QSKIP("needs the window manager's process (tests/support/under_openbox.sh names it)");
    QPointer<ToolForm> w = Opened(QStringLiteral("Verre"));
    QVERIFY(w);
    QVERIFY2(SettledOffTheScreen(w).isEmpty(), qPrintable(OffTheScreen(*w)));
    const std::optional<NativeFrame> shown = ReadNativeFrame(*w);
    if (!shown)
        QSKIP("needs Xlib to read the tool's place");
    // A place 20 points nearer the middle of the work area, where the frame stays on it.
    const QRect area = w->screen()->availableGeometry();
    const QRect was = w->geometry();
    const int dx = was.center().x() < area.center().x() ? 20 : -20;
    const int dy = was.center().y() < area.center().y() ? 20 : -20;
    const QRect asked = was.translated(dx, dy);

    // The window manager is held while the program asks for the place, and answers to earlier
    // requests come: one elsewhere, then one where the X server has the tool.
    QVERIFY(kill(wm, SIGSTOP) == 0);
    const auto resume = qScopeGuard([wm] { kill(wm, SIGCONT); });
    w->setGeometry(asked);
    for (const QRect& answer : {shown->window.translated(-dx, -dy), shown->window}) {
        QVERIFY(SendConfigureNotify(*w, answer));
        QVERIFY2(QTest::qWaitFor([&] { return InPixels(*w) == answer; }, TestEnv::kAnswerBound),
                 qPrintable(QStringLiteral("Qt has the tool at %1 px, not at %2 px")
                                .arg(Rect(InPixels(*w)), Rect(answer))));
    }
    // The window manager takes its work up again once the test waits for the tool.
    QTimer::singleShot(0, [wm] { kill(wm, SIGCONT); });
    const QString off = SettledOffTheScreen(w);
    QVERIFY2(off.isEmpty(), qPrintable(off));
    QVERIFY2(w->geometry() == asked,
             qPrintable(QStringLiteral("read at %1, asked for %2").arg(Rect(w->geometry()), Rect(asked))));
    w->UnloadForm();
}

PELVARION_TEST_MAIN(TestWindowFrames)
#include "test_windowframes.moc"

