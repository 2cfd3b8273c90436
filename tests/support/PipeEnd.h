#pragma once

// The other end of a pipe that stands under the name of one of the program's files: at each opening
// of the pipe by the program, it writes `line` into it (the program reads) or reads what the program
// writes. A program that opens the pipe in a way that waits for its other end then shows what it read
// or wrote rather than waits for ever; one that never opens it leaves this end waiting, until LetGo
// opens the pipe itself and lets it go.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

class PipeEnd {
public:
    enum class Role { Writer, Reader };
    PipeEnd(const QString& pipe, Role role, const QByteArray& line = {})
        : pipe_(QFile::encodeName(pipe)), release_(pipe_ + ".~end"),
          linked_(::link(pipe_.constData(), release_.constData()) == 0),
          thread_([this, role, line] { Run(role, line); })
    {
    }
    ~PipeEnd() { LetGo(); }
    PipeEnd(const PipeEnd&) = delete;
    PipeEnd& operator=(const PipeEnd&) = delete;

    // Once this end has given up: what it read of the program (a reader).
    QByteArray LetGo()
    {
        if (thread_.joinable()) {
            stop_ = true;
            // It may not have begun to wait yet: opened again until it is done.
            while (!done_) {
                const int fd = ::open(Pipe().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::yield();
            }
            thread_.join();
            if (linked_)
                ::unlink(release_.constData());
        }
        return read_;
    }

private:
    // The pipe by a second name of this end's own: a program may put a file of its own under the
    // pipe's name meanwhile.
    const QByteArray& Pipe() const { return linked_ ? release_ : pipe_; }

    void Run(Role role, const QByteArray& line)
    {
        // A program that closed its end first makes the write fail, never end the test.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        while (!stop_) {
            const int fd =
                ::open(Pipe().constData(), (role == Role::Writer ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
            if (fd < 0)
                break;
            if (stop_) {
                ::close(fd);
                break;
            }
            if (role == Role::Writer) {
                const ssize_t sent = ::write(fd, line.constData(), size_t(line.size()));
                Q_UNUSED(sent);
            } else {
                char buffer[4096];
                for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
                    read_.append(buffer, got);
            }
            ::close(fd);
        }
        done_ = true;
    }

    QByteArray pipe_;
    QByteArray release_;
    bool linked_ = false;
    QByteArray read_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> done_ = false;
    std::thread thread_;
};
