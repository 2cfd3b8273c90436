#pragma once

// What the program and its helpers for the files on a share (pelvarion-look, pelvarion-files) say to
// each other over one socket: messages of a kind letter and fields of bytes, each message and each
// field led by its length. Plain C++ and system calls only: the look's helper loads nothing more.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace HelperWire {

using Clock = std::chrono::steady_clock;

// The descriptors a helper starts with: its socket (as 0 and 1), the system's error output on
// /dev/null, and the lock of the share it works on (3), held for as long as it lives.
inline constexpr int kSocket = 0;
inline constexpr int kShareLock = 3;

struct Message {
    char kind = 0;
    std::vector<std::string> fields;
};

enum class Got { Message, Closed, TimedOut };

// The errors of a share that is gone (a dead mount, a lost server): what meets one does not answer,
// as a look that never comes back does. Any other (missing, refused) is an answer.
inline bool SaysShareGone(int error)
{
    switch (error) {
    case ENOTCONN:
    case EIO:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ESTALE:
    case ECONNABORTED:
    case ECONNREFUSED: return true;
    default: return false;
    }
}

// What a look at `path` found: the share it lies on answered, said it is gone (a dead mount, a lost
// server), or, for a look that does not come back, nothing at all.
enum class Look { Answers, Gone };

// A look at `path` that a share's client cannot answer from its cache: the path itself (found or not:
// a folder that does not exist can be made), then, in the folder it names, or holding the file it
// names, or the nearest folder above that stands, a name that was never named anywhere. A client that
// answers the looks it made in the last seconds from its memory answers the first from there, never
// the second: only its server answers that one, as only its server answers a file dialog's listing of
// that folder. Made where it stands: on a share that never answers, it never comes back.
inline Look LookThrough(const std::string& path)
{
    struct stat info {};
    const bool found = ::stat(path.c_str(), &info) == 0;
    if (!found && SaysShareGone(errno))
        return Look::Gone;
    std::string folder;
    if (found && S_ISDIR(info.st_mode)) {
        folder = path;
    } else if (found) {
        // A file's folder as it really stands: through its links, not the text that led to it.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            folder = real;
            std::free(real);
        } else if (SaysShareGone(errno)) {
            return Look::Gone;
        } else {
            folder = path;
        }
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    } else {
        folder = path;
        for (;;) {
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            const size_t slash = folder.find_last_of('/');
            folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
            if (::stat(folder.c_str(), &info) == 0) {
                if (S_ISDIR(info.st_mode))
                    break;
            } else if (SaysShareGone(errno)) {
                return Look::Gone;
            }
            if (folder == "/" || folder == ".")
                break;
        }
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string fresh = folder + (folder.back() == '/' ? "" : "/") + ".pelvarion-look-" +
                              std::to_string(::getpid()) + '-' + std::to_string(now);
    if (::lstat(fresh.c_str(), &info) == 0 || !SaysShareGone(errno))
        return Look::Answers;
    return Look::Gone;
}

// The look's answer (pelvarion-look): whether the path answers (there, or can be made there), as
// against a share that is gone. A message of another shape is no answer.
inline Message EncodeLookAnswer(bool answers)
{
    return {'R', {answers ? "1" : "0"}};
}
inline bool DecodeLookAnswer(const Message& message, bool& answers)
{
    if (message.kind != 'R' || message.fields.size() != 1 ||
        (message.fields[0] != "0" && message.fields[0] != "1"))
        return false;
    answers = message.fields[0] == "1";
    return true;
}

// Waits for `events` on `fd` until `deadline` (Clock::time_point::max(): for as long as it takes).
inline bool Ready(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        int wait = -1;
        if (deadline != Clock::time_point::max()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left <= 0 ? 0 : int(std::min<long long>(left + 1, 1 << 30));
        }
        pollfd waits {fd, events, 0};
        const int got = ::poll(&waits, 1, wait);
        if (got > 0)
            return true;
        if (got == 0)
            return false;
        if (errno != EINTR)
            return true; // the call that follows tells what went wrong
    }
}

inline bool SendAll(int fd, const char* data, size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data += sent;
            size -= size_t(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Ready(fd, POLLOUT, deadline) &&
            Clock::now() < deadline)
            continue;
        return false;
    }
    return true;
}

inline void PutLength(std::string& out, size_t length)
{
    const auto value = uint32_t(length);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

inline bool Send(int fd, char kind, const std::vector<std::string>& fields,
                 Clock::time_point deadline = Clock::time_point::max())
{
    std::string body(1, kind);
    for (const std::string& field : fields) {
        PutLength(body, field.size());
        body += field;
    }
    std::string whole;
    PutLength(whole, body.size());
    whole += body;
    return SendAll(fd, whole.data(), whole.size(), deadline);
}

inline Got ReceiveAll(int fd, char* data, size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        if (!Ready(fd, POLLIN, deadline))
            return Got::TimedOut;
        const ssize_t got = ::recv(fd, data, size, MSG_DONTWAIT);
        if (got > 0) {
            data += got;
            size -= size_t(got);
            continue;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return Got::Closed;
    }
    return Got::Message;
}

// One message, whole; a message that does not parse is taken as the other end gone.
inline Got Receive(int fd, Message& message, Clock::time_point deadline = Clock::time_point::max())
{
    uint32_t length = 0;
    Got got = ReceiveAll(fd, reinterpret_cast<char*>(&length), sizeof length, deadline);
    if (got != Got::Message)
        return got;
    if (length == 0 || length > (1U << 30))
        return Got::Closed;
    std::string body(length, '\0');
    got = ReceiveAll(fd, body.data(), body.size(), deadline);
    if (got != Got::Message)
        return got;
    message.kind = body[0];
    message.fields.clear();
    size_t at = 1;
    while (at < body.size()) {
        uint32_t size = 0;
        if (body.size() - at < sizeof size)
            return Got::Closed;
        std::memcpy(&size, body.data() + at, sizeof size);
        at += sizeof size;
        if (body.size() - at < size)
            return Got::Closed;
        message.fields.emplace_back(body, at, size);
        at += size;
    }
    return Got::Message;
}

// A helper's first act: every descriptor from `first` on closed, whatever the program it was
// started from left open without closing at the start (a helper left waiting on a share holds no
// file of the program's, no terminal's pipe, no version being settled).
inline void CloseFrom(int first)
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, unsigned(first), ~0U, 0U) == 0)
        return;
#endif
    // Before Linux 5.9: each descriptor the process holds, as the system lists them.
    if (DIR* listing = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(listing);
        std::vector<int> open;
        while (const dirent* entry = ::readdir(listing)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9' && fd >= first && fd != own)
                open.push_back(fd);
        }
        ::closedir(listing);
        for (const int fd : open)
            ::close(fd);
        return;
    }
    const long most = ::sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < (most > 0 ? most : 65536); ++fd)
        ::close(int(fd));
}

} // namespace HelperWire
