#pragma once

// The window thread's waits: while it waits for a helper, a look or a write aside, the windows paint.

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
