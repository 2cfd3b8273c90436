#include "WaitPainting.h"

#include "HelperRole.h"
#include "HelperWire.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <utility>

#include <poll.h>

namespace {

using HelperWire::Clock;

// Between two turns of the windows' painting, while the window thread waits. A wait shorter than the
// first (a look at the local disk) paints nothing: what was asked before it comes after it, in order.
constexpr auto kPaintEvery = std::chrono::milliseconds(15);
constexpr auto kPaintAfter = std::chrono::milliseconds(250);

bool g_painting = false; // the window thread's own

std::function<void()>& WaitWatcher()
{
    static std::function<void()> watcher;
    return watcher;
}

WaitTeller& Teller()
{
    static WaitTeller teller;
    return teller;
}

// The window thread's wait under way (WindowWait), its box and whether the keeper stopped it.
struct Waited {
    QString path;
    Clock::time_point since;
    bool shown = false;
    bool stopped = false;
};
Waited* g_waited = nullptr; // the window thread's own

// Told once the wait lasts; true once the keeper stopped it in its box.
bool KeeperStopped()
{
    Waited* waited = g_waited;
    if (!waited || waited->stopped)
        return waited && waited->stopped;
    const WaitTeller& teller = Teller();
    if (!teller.show || !teller.stopped)
        return false;
    if (!waited->shown) {
        if (Clock::now() - waited->since < kTellWaitAfter)
            return false;
        waited->shown = true;
        teller.show(waited->path);
    }
    waited->stopped = teller.stopped();
    return waited->stopped;
}

// Waits with `waitUntil` (true once what is waited for came, false at the time it is given) until
// `deadline`; on the window thread, a wait that lasts paints the windows between its turns, `paint`
// doing it, and ends as at its deadline once the keeper stopped it. Past the deadline, what is waited
// for is looked at once more.
bool WaitLettingPaint(Clock::time_point deadline, const std::function<bool(Clock::time_point)>& waitUntil,
                      const std::function<void()>& paint)
{
    if (!OnWindowThread())
        return waitUntil(deadline);
    if (KeeperStopped())
        return waitUntil(Clock::now());
    // A wait among many of one piece of work (each message of a helper that beats) paints from its
    // start once that work has lasted: the windows, and the box that tells it, go on painting.
    const bool lasting = g_waited && Clock::now() - g_waited->since >= kPaintAfter;
    if (!lasting && waitUntil(std::min(deadline, Clock::now() + kPaintAfter)))
        return true;
    for (;;) {
        if (Clock::now() >= deadline)
            return waitUntil(Clock::now());
        paint();
        if (KeeperStopped())
            return waitUntil(Clock::now());
        if (waitUntil(std::min(deadline, Clock::now() + kPaintEvery)))
            return true;
    }
}


} // namespace

// Waits until `fd` has something to read or `deadline` passes, the windows painting meanwhile when
// this is the window thread.
bool ReadyPainting(int fd, Clock::time_point deadline)
{
    return WaitLettingPaint(
        deadline, [fd](Clock::time_point until) { return HelperWire::Ready(fd, POLLIN, until); },
        [] { LetWindowsPaint(); });
}


bool OnWindowThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return !IsFilesHelper() && application && QThread::currentThread() == application->thread();
}

void LetWindowsPaint()
{
    if (g_painting || !OnWindowThread())
        return;
    g_painting = true;
    if (WaitWatcher())
        WaitWatcher()();
    // The keeper's clicks and keys wait for the end of the wait (nothing else is started meanwhile),
    // and so do the timers and the sockets: what the windows were asked to draw, and what the system
    // asks to be drawn again (a window uncovered), is drawn.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    g_painting = false;
}

bool WaitPainting(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                  Clock::time_point deadline, const std::function<bool()>& done)
{
    return WaitLettingPaint(
        deadline, [&](Clock::time_point until) { return changed.wait_until(lock, until, done); },
        [&lock] {
            lock.unlock();
            LetWindowsPaint();
            lock.lock();
        });
}

void SetWaitWatcher(std::function<void()> watcher)
{
    WaitWatcher() = std::move(watcher);
}
void SetWaitTeller(WaitTeller teller)
{
    Teller() = std::move(teller);
}

WindowWait::WindowWait(const QString& path)
{
    if (g_waited || !OnWindowThread())
        return;
    own_ = true;
    g_waited = new Waited{path, Clock::now()};
}

WindowWait::~WindowWait()
{
    if (!own_)
        return;
    Waited* waited = std::exchange(g_waited, nullptr);
    if (waited->shown && Teller().hide)
        Teller().hide();
    delete waited;
}

bool WindowWait::Stopped() const
{
    return own_ && g_waited && g_waited->stopped;
}
