#include "HelperBeat.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The text of a small file of /proc, read whole (a few hundred bytes), "" when it cannot be read.
// Read by the beat's own thread: what it reads counts toward its own bytes, not the main thread's.
std::string ProcText(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, size_t(got));
    }
    ::close(fd);
    return text;
}

// The number after `key` on its line of `text`, 0 when there is none.
unsigned long long Count(const std::string& text, const char* key)
{
    const size_t at = text.find(key);
    return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + std::strlen(key), nullptr, 10);
}

} // namespace

unsigned long long WorkProgressMark()
{
    // The main thread's own counts: its id is the process's.
    const std::string task = "/proc/self/task/" + std::to_string(::getpid());
    const std::string io = ProcText(task + "/io");
    const std::string status = ProcText(task + "/status");
    // A request to a share the thread waits for puts it to sleep; its answer wakes it: a thread held
    // by a share that does not answer sleeps once, and counts no more.
    return Count(io, "rchar:") + Count(io, "wchar:") + Count(status, "voluntary_ctxt_switches:");
}

void StartWorkBeats(std::function<void()> beat)
{
    std::thread([beat = std::move(beat)] {
        unsigned long long last = WorkProgressMark();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kBeatMs));
            const unsigned long long now = WorkProgressMark();
            if (now != last)
                beat();
            last = now;
        }
    }).detach();
}
