#pragma once

// What the share guard cannot see, told by the window thread's own state: a wait on another thread
// reading a share (std::future::get, QThread::wait, a mutex the reader holds) or a page fault in a
// share's mapping makes no file call of the window thread's, yet holds the windows as long as the
// share does. While a WindowBeat lives, a thread of its own reads, every few milliseconds, what the
// kernel says the window thread waits in, and keeps the longest time it stayed held: anything but
// running, its event loop's poll or a sleep (a futex, a share's request, a page being read).
//
//     SilentShare share(nas);
//     share.Watch(2000);
//     WindowBeat beat;
//     ... the window's work while the share holds ...
//     QVERIFY(beat.LongestHeld() < std::chrono::milliseconds(500));

#include <QByteArray>
#include <QFile>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

class WindowBeat {
public:
    // Made on the window thread: the thread it watches.
    WindowBeat()
        : task_("/proc/self/task/" + QByteArray::number(qint64(::syscall(SYS_gettid)))),
          sampler_([this] { Sample(); })
    {
    }
    ~WindowBeat()
    {
        stop_ = true;
        sampler_.join();
    }
    WindowBeat(const WindowBeat&) = delete;
    WindowBeat& operator=(const WindowBeat&) = delete;

    // The longest the window thread stayed held so far, as the last reading left it.
    std::chrono::milliseconds LongestHeld() const { return std::chrono::milliseconds(longestMs_.load()); }

private:
    using Clock = std::chrono::steady_clock;

    static QByteArray Read(const QByteArray& path)
    {
        QFile file(QString::fromLatin1(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }

    // Whether the window thread turns now: running, or waiting where its events or a timer wake it.
    bool Turning() const
    {
        const QByteArray stat = Read(task_ + "/stat");
        const qsizetype name = stat.lastIndexOf(')');
        if (name < 0 || name + 2 >= stat.size() || stat[name + 2] == 'R')
            return true;
        const QByteArray wchan = Read(task_ + "/wchan");
        for (const char* turning : {"poll_schedule_timeout", "do_sys_poll", "do_select", "ep_poll",
                                    "do_epoll_wait", "hrtimer_nanosleep", "do_nanosleep"})
            if (wchan.startsWith(turning))
                return true;
        return wchan.isEmpty() || wchan == "0";
    }

    void Sample()
    {
        Clock::time_point heldSince{};
        bool held = false;
        while (!stop_) {
            const Clock::time_point now = Clock::now();
            if (Turning()) {
                held = false;
            } else {
                if (!held)
                    heldSince = now;
                held = true;
                const auto lasted =
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - heldSince).count();
                if (lasted > longestMs_)
                    longestMs_ = lasted;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    const QByteArray task_;
    std::atomic<bool> stop_{false};
    std::atomic<long long> longestMs_{0};
    std::thread sampler_;
};
