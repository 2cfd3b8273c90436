#pragma once

// The window thread's waits: while it waits for a helper, a look or a write aside, the windows paint.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Whether the calling thread is the windows' own.
bool OnWindowThread();
// While the window thread waits (for a helper, a look, a write aside), the windows paint: what they
// were asked to draw, and what the system asks to be drawn again (a window uncovered), is drawn. The
// keeper's clicks and keys, the timers and the sockets wait for the end of the wait, so that nothing
// else starts meanwhile; a wait met during that painting does not paint again. Nothing on another
// thread. The waits below paint once they last a quarter of a second (a wait on the local disk ends
// before).
void LetWindowsPaint();
// Told on the window thread at each turn of a wait's painting (the keyboard's rule installs it): the
// keeper's keys and clicks given meanwhile wait in the window system's queue, and a box that comes
// before the keeper's action ends must not take them.
void SetWaitWatcher(std::function<void()> watcher);
// `changed.wait_until(lock, deadline, done)`, the windows painting meanwhile on the window thread
// (`lock` given up while they do).
bool WaitPainting(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                  std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done);

// Waits until `fd` has something to read or `deadline` passes, the windows painting meanwhile when
// this is the window thread.
bool ReadyPainting(int fd, std::chrono::steady_clock::time_point deadline);

// A wait of the window thread that lasts (a large file written on a share that answers slowly but
// steadily, each beat of its helper giving it a bound more) holds every window with no end in sight:
// past kTellWaitAfter it is told in a box that names what is waited for and lets the keeper stop
// waiting. The box lives above this library: the program installs it (SetWaitTeller).
inline constexpr auto kTellWaitAfter = std::chrono::milliseconds(2000);
struct WaitTeller {
    std::function<void(const QString& path)> show; // the box shows, naming the file waited for
    std::function<bool()> stopped;                 // the keeper's clicks and keys on the box taken;
                                                   // true once the keeper stopped waiting
    std::function<void()> hide;                    // the wait is over: the box goes
};
// Puts `teller` in force (an empty one: no box, the wait holds on as before).
void SetWaitTeller(WaitTeller teller);

// The window thread's wait for the file work on `path`, for as long as it lives: the waits made
// meanwhile (WaitPainting, ReadyPainting) count from its start, and once it lasts past
// kTellWaitAfter the teller's box shows. Once the keeper stopped waiting, those waits end at once,
// as at their deadline. Nested ones belong to the outermost. Nothing on another thread.
class WindowWait {
public:
    explicit WindowWait(const QString& path);
    ~WindowWait();
    WindowWait(const WindowWait&) = delete;
    WindowWait& operator=(const WindowWait&) = delete;
    // Whether the keeper stopped this wait in its box.
    bool Stopped() const;

private:
    bool own_ = false;
};
