#include "ShareGuard.h"

#include <QFile>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#if defined(__linux__) && defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#define PELVARION_SHARE_GUARD 1
#else
#define PELVARION_SHARE_GUARD 0
#endif

namespace ShareGuard {
namespace {

// The shares, in fixed slots: the supervisor reads them without allocating, and a registration holds
// the lock only for copies in memory (never a system call the filter hands to the supervisor).
struct Slot {
    char given[PATH_MAX];
    char canonical[PATH_MAX];
    size_t length = 0;
    Kind kind = Kind::Real;
    int count = 0;
};
constexpr int kSlots = 64;
Slot g_slots[kSlots];
std::mutex g_slotsLock;

std::atomic<bool> g_armed{false};
bool g_stayUnarmed = false;
pid_t g_pid = 0;
std::atomic<int> g_doorsOwnWork{0};
std::atomic<int> g_testsOwnWork{0};
char g_selfExe[PATH_MAX];

// The first share met, told once; the window thread's handler prints it.
std::atomic<bool> g_failed{false};
char g_message[3 * PATH_MAX];
int g_signal = 0;

pid_t ThreadId()
{
    return pid_t(::syscall(SYS_gettid));
}

bool OnWindowThread()
{
    return g_armed.load() && ThreadId() == g_pid;
}

// `text` appended to `to` (room `size`), cut where it does not fit; false when cut.
bool Append(char* to, size_t size, const char* text, size_t count = size_t(-1))
{
    size_t at = std::strlen(to);
    if (count == size_t(-1))
        count = std::strlen(text);
    const bool fits = at + count < size;
    const size_t taken = fits ? count : size - 1 - at;
    std::memcpy(to + at, text, taken);
    to[at + taken] = '\0';
    return fits;
}

void AppendNumber(char* to, size_t size, long long n)
{
    char digits[24];
    int i = 0;
    const bool negative = n < 0;
    unsigned long long u = negative ? 0ull - (unsigned long long)n : (unsigned long long)n;
    do {
        digits[i++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative)
        digits[i++] = '-';
    char text[24];
    for (int j = 0; j < i; ++j)
        text[j] = digits[i - 1 - j];
    text[i] = '\0';
    Append(to, size, text);
}

// The slot of the share `path` (canonical) lies at or under; -1 when none.
int ShareOf(const char* path)
{
    const std::lock_guard lock(g_slotsLock);
    for (int i = 0; i < kSlots; ++i) {
        const Slot& slot = g_slots[i];
        if (slot.count <= 0 || slot.length == 0)
            continue;
        if (std::strncmp(path, slot.canonical, slot.length) == 0 &&
            (path[slot.length] == '\0' || path[slot.length] == '/'))
            return i;
    }
    return -1;
}

// `path` (absolute) made canonical as the system resolves it: each name looked at on its own
// (lstat), a symbolic link's target read and followed in its place, the last name followed only when
// `followLast`. A name that does not stand there ends the looks, the rest taken as written. The
// resolution stops at the first share folder met, never looking into it (a share that does not
// answer would hold the supervisor with the caller); the slot of that share, else -1. `out` holds the
// path resolved so far.
int Resolve(const char* path, bool followLast, char* out, size_t outSize)
{
    char rest[2 * PATH_MAX];
    char prefix[2 * PATH_MAX];
    char target[PATH_MAX];
    char next[2 * PATH_MAX];
    prefix[0] = '\0';
    rest[0] = '\0';
    Append(rest, sizeof rest, path);
    int links = 0;
    bool looking = true;
    const char* at = rest;
    while (true) {
        while (*at == '/')
            ++at;
        if (*at == '\0')
            break;
        const char* end = std::strchr(at, '/');
        const size_t count = end ? size_t(end - at) : std::strlen(at);
        const char* after = at + count;
        bool last = true;
        for (const char* p = after; *p; ++p)
            if (*p != '/') {
                last = false;
                break;
            }
        if (count == 1 && at[0] == '.') {
            at = after;
            continue;
        }
        if (count == 2 && at[0] == '.' && at[1] == '.') {
            if (char* slash = std::strrchr(prefix, '/'))
                *slash = '\0';
            at = after;
            continue;
        }
        Append(prefix, sizeof prefix, "/");
        if (!Append(prefix, sizeof prefix, at, count))
            break;
        const int share = ShareOf(prefix);
        if (share >= 0) {
            out[0] = '\0';
            Append(out, outSize, prefix);
            while (*after == '/' && after[1] == '/')
                ++after;
            if (after[0] == '/' && after[1] == '\0')
                ++after;
            Append(out, outSize, after);
            return share;
        }
        at = after;
        if (!looking || (last && !followLast))
            continue;
        struct stat facts;
        if (::lstat(prefix, &facts) != 0) {
            looking = false;
            continue;
        }
        if (!S_ISLNK(facts.st_mode))
            continue;
        if (++links > 40) {
            looking = false;
            continue;
        }
        const ssize_t got = ::readlink(prefix, target, sizeof target - 1);
        if (got <= 0) {
            looking = false;
            continue;
        }
        target[got] = '\0';
        // The link's name gives way to its target, read against the link's folder.
        *std::strrchr(prefix, '/') = '\0';
        if (target[0] == '/')
            prefix[0] = '\0';
        next[0] = '\0';
        Append(next, sizeof next, target);
        Append(next, sizeof next, "/");
        Append(next, sizeof next, at);
        std::memcpy(rest, next, sizeof rest);
        at = rest;
    }
    out[0] = '\0';
    Append(out, outSize, prefix[0] ? prefix : "/");
    return -1;
}

#if PELVARION_SHARE_GUARD

// How a call names what it works on.
enum class Follow : uint8_t {
    Yes,         // the last name is followed
    No,          // the last name is worked on itself
    AtNoFollow,  // followed unless AT_SYMLINK_NOFOLLOW is in the flags
    AtFollow,    // followed only when AT_SYMLINK_FOLLOW is in the flags
    OpenFlags,   // followed unless O_NOFOLLOW, or O_CREAT with O_EXCL
    OpenHow,     // openat2: the flags of the struct open_how
    InotifyMask, // followed unless IN_DONT_FOLLOW is in the mask
};
struct Operand {
    int8_t dir = -2;  // the argument holding the folder descriptor a relative path is read against;
                      // -1: the working folder
    int8_t path = -1; // the argument holding the path
    int8_t fd = -1;   // or the argument holding the descriptor worked on
    Follow follow = Follow::Yes;
    int8_t flags = -1; // the argument holding the flags Follow reads
};
struct Call {
    int number;
    const char* name;
    Operand operands[2];
};

constexpr Operand P(int8_t path, Follow follow = Follow::Yes, int8_t flags = -1)
{
    return Operand{-1, path, -1, follow, flags};
}
constexpr Operand At(int8_t dir, int8_t path, Follow follow = Follow::Yes, int8_t flags = -1)
{
    return Operand{dir, path, -1, follow, flags};
}
constexpr Operand Fd(int8_t fd)
{
    return Operand{-2, -1, fd, Follow::Yes, -1};
}

#define CALL(n, ...)                                                                                         \
    {                                                                                                        \
        __NR_##n, #n,                                                                                        \
        {                                                                                                    \
            __VA_ARGS__                                                                                      \
        }                                                                                                    \
    }
const Call kCalls[] = {
    CALL(open, P(0, Follow::OpenFlags, 1)),
    CALL(openat, At(0, 1, Follow::OpenFlags, 2)),
    CALL(openat2, At(0, 1, Follow::OpenHow, 2)),
    CALL(creat, P(0)),
    CALL(stat, P(0)),
    CALL(lstat, P(0, Follow::No)),
    CALL(newfstatat, At(0, 1, Follow::AtNoFollow, 3)),
    CALL(statx, At(0, 1, Follow::AtNoFollow, 2)),
    CALL(access, P(0)),
    CALL(faccessat, At(0, 1)),
    CALL(faccessat2, At(0, 1, Follow::AtNoFollow, 3)),
    CALL(readlink, P(0, Follow::No)),
    CALL(readlinkat, At(0, 1, Follow::No)),
    CALL(unlink, P(0, Follow::No)),
    CALL(unlinkat, At(0, 1, Follow::No)),
    CALL(rename, P(0, Follow::No), P(1, Follow::No)),
    CALL(renameat, At(0, 1, Follow::No), At(2, 3, Follow::No)),
    CALL(renameat2, At(0, 1, Follow::No), At(2, 3, Follow::No)),
    CALL(mkdir, P(0, Follow::No)),
    CALL(mkdirat, At(0, 1, Follow::No)),
    CALL(rmdir, P(0, Follow::No)),
    CALL(link, P(0, Follow::No), P(1, Follow::No)),
    CALL(linkat, At(0, 1, Follow::AtFollow, 4), At(2, 3, Follow::No)),
    CALL(symlink, P(1, Follow::No)),
    CALL(symlinkat, At(1, 2, Follow::No)),
    CALL(chmod, P(0)),
    CALL(fchmodat, At(0, 1)),
#ifdef __NR_fchmodat2
    CALL(fchmodat2, At(0, 1, Follow::AtNoFollow, 3)),
#endif
    CALL(chown, P(0)),
    CALL(lchown, P(0, Follow::No)),
    CALL(fchownat, At(0, 1, Follow::AtNoFollow, 4)),
    CALL(truncate, P(0)),
    CALL(utime, P(0)),
    CALL(utimes, P(0)),
    CALL(futimesat, At(0, 1)),
    CALL(utimensat, At(0, 1, Follow::AtNoFollow, 3)),
    CALL(statfs, P(0)),
    CALL(setxattr, P(0)),
    CALL(getxattr, P(0)),
    CALL(listxattr, P(0)),
    CALL(removexattr, P(0)),
    CALL(lsetxattr, P(0, Follow::No)),
    CALL(lgetxattr, P(0, Follow::No)),
    CALL(llistxattr, P(0, Follow::No)),
    CALL(lremovexattr, P(0, Follow::No)),
    CALL(chdir, P(0)),
    CALL(chroot, P(0)),
    CALL(inotify_add_watch, P(1, Follow::InotifyMask, 2)),
    CALL(mknod, P(0, Follow::No)),
    CALL(mknodat, At(0, 1, Follow::No)),
    CALL(execve, P(0)),
    CALL(execveat, At(0, 1, Follow::AtNoFollow, 4)),
    CALL(name_to_handle_at, At(0, 1, Follow::AtFollow, 4)),
    // On a descriptor: what waits on the file system behind it.
    CALL(read, Fd(0)),
    CALL(pread64, Fd(0)),
    CALL(readv, Fd(0)),
    CALL(preadv, Fd(0)),
    CALL(preadv2, Fd(0)),
    CALL(write, Fd(0)),
    CALL(pwrite64, Fd(0)),
    CALL(writev, Fd(0)),
    CALL(pwritev, Fd(0)),
    CALL(pwritev2, Fd(0)),
    CALL(fstat, Fd(0)),
    CALL(fstatfs, Fd(0)),
    CALL(getdents, Fd(0)),
    CALL(getdents64, Fd(0)),
    CALL(fsync, Fd(0)),
    CALL(fdatasync, Fd(0)),
    CALL(syncfs, Fd(0)),
    CALL(sync_file_range, Fd(0)),
    CALL(ftruncate, Fd(0)),
    CALL(fallocate, Fd(0)),
    CALL(fchdir, Fd(0)),
    CALL(fchmod, Fd(0)),
    CALL(fchown, Fd(0)),
    CALL(flock, Fd(0)),
    CALL(fgetxattr, Fd(0)),
    CALL(fsetxattr, Fd(0)),
    CALL(flistxattr, Fd(0)),
    CALL(fremovexattr, Fd(0)),
    CALL(copy_file_range, Fd(0), Fd(2)),
    CALL(sendfile, Fd(1), Fd(0)),
    CALL(splice, Fd(0), Fd(2)),
    // What waits on the file system behind a descriptor without reading or writing it: the last close
    // of a share's file (a FUSE flush, an NFS write-back), a lock (fcntl's lock commands alone,
    // WaitsOnFiles), any ioctl.
    CALL(close, Fd(0)),
    CALL(fcntl, Fd(0)),
    CALL(ioctl, Fd(0)),
    // Named by no descriptor: msync by the mapping its address lies in, sync by every file system
    // (SharesWaitedOnWhole).
    CALL(msync),
    CALL(sync),
};
#undef CALL

const Call* CallOf(int number)
{
    for (const Call& call : kCalls)
        if (call.number == number)
            return &call;
    return nullptr;
}

// Writes to the standard output and error go on without the supervisor: the tests log a lot.
bool WritesToStandardStreams(int number)
{
    return number == __NR_write || number == __NR_writev;
}

// The calls that make a process: a thread other than the window thread making one marks it first, so
// that its processes are told from the window thread's (StartedByWindowThread).
const int kProcessCalls[] = {__NR_clone, __NR_clone3, __NR_fork, __NR_vfork};

bool MakesProcess(int number)
{
    return std::find(std::begin(kProcessCalls), std::end(kProcessCalls), number) != std::end(kProcessCalls);
}

// The filter: every call of kCalls and kProcessCalls goes to the supervisor, every other call goes on.
std::vector<sock_filter> Filter()
{
    std::vector<int> numbers;
    for (const Call& call : kCalls)
        numbers.push_back(call.number);
    numbers.insert(numbers.end(), std::begin(kProcessCalls), std::end(kProcessCalls));
    std::vector<sock_filter> program;
    const size_t count = numbers.size();
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    // The list, then: allow; the descriptor check; notify; allow.
    const size_t first = program.size();
    const size_t allow = first + count;
    const size_t fdCheck = allow + 1;
    const size_t notify = fdCheck + 2;
    for (size_t i = 0; i < count; ++i) {
        const size_t here = first + i;
        const size_t to = WritesToStandardStreams(numbers[i]) ? fdCheck : notify;
        program.push_back(
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(numbers[i]), uint8_t(to - here - 1), 0));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return program;
}

// The string at `address` in the memory of `tid`, read a page at a time (never past a page the
// string does not reach); false when it cannot be read.
bool ReadString(pid_t tid, uint64_t address, char* out, size_t size)
{
    size_t got = 0;
    out[0] = '\0';
    if (address == 0)
        return false;
    while (got + 1 < size) {
        size_t chunk = 4096 - size_t((address + got) % 4096);
        chunk = std::min(chunk, size - 1 - got);
        iovec local{out + got, chunk};
        iovec remote{reinterpret_cast<void*>(address + got), chunk};
        const ssize_t read = ::process_vm_readv(tid, &local, 1, &remote, 1, 0);
        if (read <= 0)
            return false;
        if (std::memchr(out + got, '\0', size_t(read)))
            return true;
        got += size_t(read);
    }
    out[size - 1] = '\0';
    return true;
}

bool ReadLink(const char* link, char* out, size_t size)
{
    const ssize_t got = ::readlink(link, out, size - 1);
    if (got <= 0)
        return false;
    out[got] = '\0';
    return true;
}

// /proc/<tid>/<what>
void ProcPath(char* out, size_t size, pid_t tid, const char* what, long long n = -1)
{
    out[0] = '\0';
    Append(out, size, "/proc/");
    AppendNumber(out, size, tid);
    Append(out, size, "/");
    Append(out, size, what);
    if (n >= 0) {
        Append(out, size, "/");
        AppendNumber(out, size, n);
    }
}

// The window thread's processes are told by their timer slack, which a process takes from the thread
// that made it and keeps through execve: the window thread's is one nanosecond off the process's
// own, and every other thread sets its own back to that before it makes a process.
long long g_slack = -1;
long long g_windowSlack = -1;

long long SlackOf(pid_t tid)
{
    char file[64];
    ProcPath(file, sizeof file, tid, "timerslack_ns");
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[32];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return -1;
    text[got] = '\0';
    return std::strtoll(text, nullptr, 10);
}

bool StartedByWindowThread(pid_t tid)
{
    if (g_windowSlack < 0)
        return true;
    const long long slack = SlackOf(tid);
    return slack < 0 || slack == g_windowSlack;
}

// Before the thread `tid` (not the window thread) makes a process with `notice`.
void MarkOtherThread(pid_t tid, const seccomp_notif& notice)
{
    uint64_t flags = notice.data.args[0];
    if (notice.data.nr == __NR_clone3) {
        iovec local{&flags, sizeof flags};
        iovec remote{reinterpret_cast<void*>(notice.data.args[0]), sizeof flags};
        if (::process_vm_readv(tid, &local, 1, &remote, 1, 0) != ssize_t(sizeof flags))
            return;
    } else if (notice.data.nr != __NR_clone) {
        flags = 0;
    }
    if ((flags & CLONE_THREAD) || g_windowSlack < 0 || SlackOf(tid) == g_slack)
        return;
    char file[64];
    ProcPath(file, sizeof file, tid, "timerslack_ns");
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char text[32] = "";
    AppendNumber(text, sizeof text, g_slack);
    [[maybe_unused]] const ssize_t written = ::write(fd, text, std::strlen(text));
    ::close(fd);
}

// Whether the process of `tid` is one the guard leaves alone: one another thread started, the
// program's own helpers, or the test program itself (its forked children run the test's own code).
bool LeftAlone(pid_t tid)
{
    if (!StartedByWindowThread(tid))
        return true;
    char link[64];
    char exe[PATH_MAX];
    ProcPath(link, sizeof link, tid, "exe");
    if (!ReadLink(link, exe, sizeof exe))
        return true; // already gone
    if (char* deleted = std::strstr(exe, " (deleted)"))
        *deleted = '\0';
    if (std::strcmp(exe, g_selfExe) == 0)
        return true;
    const char* name = std::strrchr(exe, '/');
    name = name ? name + 1 : exe;
    return std::strncmp(name, "pelvarion-", 10) == 0;
}

bool OwnThread(pid_t tid)
{
    char task[64] = "/proc/self/task/";
    AppendNumber(task, sizeof task, tid);
    return ::access(task, F_OK) == 0;
}

bool Follows(const Operand& operand, const seccomp_notif& notice)
{
    const uint64_t flags = operand.flags >= 0 ? notice.data.args[int(operand.flags)] : 0;
    switch (operand.follow) {
    case Follow::Yes: return true;
    case Follow::No: return false;
    case Follow::AtNoFollow: return !(flags & AT_SYMLINK_NOFOLLOW);
    case Follow::AtFollow: return flags & AT_SYMLINK_FOLLOW;
    case Follow::OpenFlags:
        return !(flags & O_NOFOLLOW) && (flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL);
    case Follow::OpenHow: {
        uint64_t how = 0;
        iovec local{&how, sizeof how};
        iovec remote{reinterpret_cast<void*>(flags), sizeof how};
        if (::process_vm_readv(notice.pid, &local, 1, &remote, 1, 0) != ssize_t(sizeof how))
            return true;
        return !(how & O_NOFOLLOW) && (how & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL);
    }
    case Follow::InotifyMask: return !(flags & 0x02000000u); // IN_DONT_FOLLOW
    }
    return true;
}

// The share `operand` of the call reaches, its path in `where`; -1 when none (or it cannot be told).
int ShareReached(const Operand& operand, const seccomp_notif& notice, char* where, size_t size)
{
    char link[64];
    where[0] = '\0';
    // A call on a descriptor (or on an empty path meaning the folder descriptor itself): what the
    // descriptor stands for is already a canonical path, or no path at all (a pipe, a socket).
    bool byDescriptor = operand.fd >= 0;
    int fd = byDescriptor ? int(notice.data.args[int(operand.fd)]) : -1;
    char path[PATH_MAX];
    path[0] = '\0';
    if (!byDescriptor) {
        const uint64_t address = notice.data.args[int(operand.path)];
        const uint64_t flags = operand.flags >= 0 ? notice.data.args[int(operand.flags)] : 0;
        if (address == 0 && notice.data.nr == __NR_utimensat) {
            byDescriptor = true;
        } else if (!ReadString(notice.pid, address, path, sizeof path)) {
            return -1;
        } else if (path[0] == '\0') {
            if (!(flags & AT_EMPTY_PATH) || operand.dir < 0)
                return -1; // ENOENT, nothing looked at
            byDescriptor = true;
        }
        if (byDescriptor)
            fd = int(notice.data.args[int(operand.dir)]);
    }
    if (byDescriptor) {
        if (fd == AT_FDCWD)
            ProcPath(link, sizeof link, notice.pid, "cwd");
        else if (fd >= 0)
            ProcPath(link, sizeof link, notice.pid, "fd", fd);
        else
            return -1;
        if (!ReadLink(link, where, size) || where[0] != '/')
            return -1;
        return ShareOf(where);
    }
    char full[2 * PATH_MAX];
    full[0] = '\0';
    if (path[0] != '/') {
        const int dir = operand.dir >= 0 ? int(notice.data.args[int(operand.dir)]) : AT_FDCWD;
        if (dir == AT_FDCWD)
            ProcPath(link, sizeof link, notice.pid, "cwd");
        else
            ProcPath(link, sizeof link, notice.pid, "fd", dir);
        char base[PATH_MAX];
        if (!ReadLink(link, base, sizeof base) || base[0] != '/')
            return -1;
        Append(full, sizeof full, base);
        Append(full, sizeof full, "/");
    }
    Append(full, sizeof full, path);
    return Resolve(full, Follows(operand, notice), where, size);
}

// Whether the call of `notice` may wait on a file system at all: of fcntl's commands only the locks do.
bool WaitsOnFiles(const seccomp_notif& notice)
{
    if (notice.data.nr != __NR_fcntl)
        return true;
    switch (int(notice.data.args[1])) {
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
    case F_OFD_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW: return true;
    default: return false;
    }
}

// The share a call named by no descriptor waits on, its path in `where`; -1 when none. msync waits on
// the file mapped where its address lies (the process's map tells which); sync on every file system
// mounted, so on any share of the tests' that is mounted.
int SharesWaitedOnWhole(const seccomp_notif& notice, char* where, size_t size)
{
    where[0] = '\0';
    if (notice.data.nr == __NR_sync) {
        const std::lock_guard lock(g_slotsLock);
        for (int i = 0; i < kSlots; ++i)
            if (g_slots[i].count > 0 && g_slots[i].length > 0) {
                Append(where, size, g_slots[i].canonical);
                return i;
            }
        return -1;
    }
    if (notice.data.nr != __NR_msync)
        return -1;
    const uint64_t address = notice.data.args[0];
    char maps[64];
    ProcPath(maps, sizeof maps, pid_t(notice.pid), "maps");
    FILE* file = std::fopen(maps, "re");
    if (!file)
        return -1;
    int share = -1;
    char line[PATH_MAX + 256];
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long start = 0;
        unsigned long long end = 0;
        int pathAt = 0;
        if (std::sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2 || address < start ||
            address >= end)
            continue;
        char* path = line + pathAt;
        path[std::strcspn(path, "\n")] = '\0';
        if (path[0] == '/') {
            Append(where, size, path);
            share = ShareOf(path);
        }
        break;
    }
    std::fclose(file);
    return share;
}

int g_listener = -1;

void Continue(const seccomp_notif& notice, seccomp_notif_resp& answer)
{
    std::memset(&answer, 0, sizeof answer);
    answer.id = notice.id;
    answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    // A caller interrupted meanwhile is no longer waiting: ENOENT, nothing to do.
    ::ioctl(g_listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
}

// Tells the window thread it reached a share (the call's notice left unanswered: the signal
// interrupts its wait).
void Fail(const Call& call, const char* where, pid_t tid, int share)
{
    if (g_failed.exchange(true))
        return;
    g_message[0] = '\0';
    Append(g_message, sizeof g_message, "FAIL! the window thread reached a share: ");
    Append(g_message, sizeof g_message, call.name);
    Append(g_message, sizeof g_message, " ");
    Append(g_message, sizeof g_message, where);
    if (tid != g_pid) {
        char link[64];
        char exe[PATH_MAX];
        ProcPath(link, sizeof link, tid, "exe");
        if (!ReadLink(link, exe, sizeof exe))
            exe[0] = '\0';
        Append(g_message, sizeof g_message, " (in the process it started and waits on: ");
        Append(g_message, sizeof g_message, exe);
        Append(g_message, sizeof g_message, ")");
    }
    if (share >= 0 && g_slots[share].kind == Kind::Pretend)
        Append(g_message, sizeof g_message, " (a folder the fake door says lies away)");
    Append(g_message, sizeof g_message, "\n");
    ::syscall(SYS_tgkill, g_pid, g_pid, g_signal);
}

void Supervise()
{
    seccomp_notif_sizes sizes{};
    if (::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0)
        return;
    // The kernel's structures may be larger than the ones compiled here.
    std::vector<char> noticeRoom(std::max<size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
    std::vector<char> answerRoom(std::max<size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
    auto& notice = *reinterpret_cast<seccomp_notif*>(noticeRoom.data());
    auto& answer = *reinterpret_cast<seccomp_notif_resp*>(answerRoom.data());
    char where[2 * PATH_MAX];
    timespec failedAt{};
    while (true) {
        if (g_failed.load()) {
            // The window thread prints its stack and ends; a thread that never takes the signal (it
            // blocks it) still ends the program, with the message alone.
            pollfd wait{g_listener, POLLIN, 0};
            if (failedAt.tv_sec == 0)
                ::clock_gettime(CLOCK_MONOTONIC, &failedAt);
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - failedAt.tv_sec > 10) {
                [[maybe_unused]] ssize_t w = ::write(2, g_message, std::strlen(g_message));
                ::_exit(134);
            }
            if (::poll(&wait, 1, 1000) <= 0)
                continue;
        }
        std::memset(noticeRoom.data(), 0, noticeRoom.size());
        if (::ioctl(g_listener, SECCOMP_IOCTL_NOTIF_RECV, &notice) != 0) {
            if (errno == EINTR || errno == ENOENT)
                continue;
            return;
        }
        const pid_t tid = pid_t(notice.pid);
        if (MakesProcess(notice.data.nr)) {
            if (tid != g_pid && OwnThread(tid))
                MarkOtherThread(tid, notice);
            Continue(notice, answer);
            continue;
        }
        const Call* call = CallOf(notice.data.nr);
        if (!call || g_failed.load() || g_testsOwnWork.load() > 0 ||
            (tid != g_pid && (OwnThread(tid) || LeftAlone(tid)))) {
            Continue(notice, answer);
            continue;
        }
        if (!WaitsOnFiles(notice)) {
            Continue(notice, answer);
            continue;
        }
        bool failed = false;
        if (const int share = SharesWaitedOnWhole(notice, where, sizeof where); share >= 0) {
            Kind kind;
            {
                const std::lock_guard lock(g_slotsLock);
                kind = g_slots[share].kind;
            }
            if (kind == Kind::Pretend && g_doorsOwnWork.load() > 0)
                Continue(notice, answer);
            else
                Fail(*call, where, tid, share);
            continue;
        }
        for (const Operand& operand : call->operands) {
            if (operand.path < 0 && operand.fd < 0)
                continue;
            const int share = ShareReached(operand, notice, where, sizeof where);
            if (share < 0)
                continue;
            Kind kind;
            {
                const std::lock_guard lock(g_slotsLock);
                kind = g_slots[share].kind;
            }
            if (kind == Kind::Pretend && g_doorsOwnWork.load() > 0)
                continue;
            Fail(*call, where, tid, share);
            failed = true;
            break;
        }
        if (!failed)
            Continue(notice, answer);
    }
}

// On the window thread, at the signal: the message, the stack, the end.
void Reached(int)
{
    [[maybe_unused]] ssize_t w = ::write(2, g_message, std::strlen(g_message));
    if (const char* function = QTest::currentTestFunction()) {
        const char* in = "  in the test function ";
        w = ::write(2, in, std::strlen(in));
        w = ::write(2, function, std::strlen(function));
        w = ::write(2, "\n", 1);
    }
    const char* stack = "The window thread's stack (a frame without a name: addr2line -f -C -e <program> "
                        "<offset>):\n";
    w = ::write(2, stack, std::strlen(stack));
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, 2);
    // Qt Test's own crash handler would start a debugger for the same stack.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

#endif // PELVARION_SHARE_GUARD

// A thread the filter never reaches (started before it), running the work it is handed.
struct Unwatched {
    std::mutex lock;
    std::condition_variable handed;
    std::condition_variable done;
    std::deque<std::function<void()>*> queue;
    uint64_t finished = 0;
    uint64_t given = 0;
    std::thread thread;
};
Unwatched* g_unwatched = nullptr;

void Canonical(const QString& folder, char* out, size_t size)
{
    const QByteArray encoded = QFile::encodeName(folder);
    char absolute[2 * PATH_MAX];
    absolute[0] = '\0';
    if (!encoded.startsWith('/')) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            Append(absolute, sizeof absolute, cwd);
        Append(absolute, sizeof absolute, "/");
    }
    Append(absolute, sizeof absolute, encoded.constData());
    Resolve(absolute, true, out, size);
}

} // namespace

void Arm()
{
#if PELVARION_SHARE_GUARD
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    if (g_stayUnarmed || qgetenv("PELVARION_SHARE_GUARD") == "off")
        return;
    g_pid = ::getpid();
    // Qt Test's crash handler would take a crash's stack with a debugger, which stops every thread of
    // the program, the supervisor's too, while the debugger's own calls wait on it.
    qputenv("QTEST_DISABLE_STACK_DUMP", "1");
    if (ThreadId() != g_pid) {
        std::fprintf(stderr, "the share guard is armed from the window thread only\n");
        return;
    }
    if (!ReadLink("/proc/self/exe", g_selfExe, sizeof g_selfExe))
        g_selfExe[0] = '\0';
    g_signal = SIGRTMIN + 3;
    g_slack = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    if (g_slack >= 0 && ::prctl(PR_SET_TIMERSLACK, (unsigned long)(g_slack + 1), 0, 0, 0) == 0)
        g_windowSlack = g_slack + 1;
    struct sigaction action {};
    action.sa_handler = Reached;
    sigemptyset(&action.sa_mask);
    ::sigaction(g_signal, &action, nullptr);
    // The stack is taken once now, so that its library is loaded before any call is watched.
    void* frames[4];
    ::backtrace(frames, 4);

    // Both threads start before the filter, which only reaches the threads started after it.
    g_unwatched = new Unwatched;
    g_unwatched->thread = std::thread([] {
        Unwatched& u = *g_unwatched;
        std::unique_lock lock(u.lock);
        while (true) {
            u.handed.wait(lock, [&] { return !u.queue.empty(); });
            std::function<void()>* work = u.queue.front();
            u.queue.pop_front();
            lock.unlock();
            (*work)();
            lock.lock();
            ++u.finished;
            u.done.notify_all();
        }
    });
    g_unwatched->thread.detach();

    static std::atomic<int> listener{-2};
    std::thread supervisor([] {
        listener.wait(-2);
        g_listener = listener.load();
        if (g_listener < 0)
            return;
        Supervise();
    });
    supervisor.detach();

    if (::geteuid() != 0)
        ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    const std::vector<sock_filter> program = Filter();
    sock_fprog fprog{static_cast<unsigned short>(program.size()), const_cast<sock_filter*>(program.data())};
    const long fd = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &fprog);
    const int reason = errno;
    listener.store(fd >= 0 ? int(fd) : -1);
    listener.notify_all();
    if (fd < 0) {
        // EBUSY: a guard of a parent test program already watches this process (which it leaves alone).
        if (reason != EBUSY)
            std::fprintf(stderr, "the share guard could not be armed: %s\n", std::strerror(reason));
        return;
    }
    g_armed = true;
#endif
}

bool Armed()
{
    return g_armed.load();
}

void StayUnarmed()
{
    g_stayUnarmed = true;
}

void Register(const QString& folder, Kind kind)
{
    char canonical[PATH_MAX];
    Canonical(folder, canonical, sizeof canonical);
    const QByteArray given = QFile::encodeName(folder);
    const std::lock_guard lock(g_slotsLock);
    int freeSlot = -1;
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        if (slot.count > 0 && std::strcmp(slot.given, given.constData()) == 0) {
            ++slot.count;
            return;
        }
        if (slot.count <= 0 && freeSlot < 0)
            freeSlot = i;
    }
    if (freeSlot < 0 || size_t(given.size()) >= sizeof(Slot::given))
        return;
    Slot& slot = g_slots[freeSlot];
    std::memcpy(slot.given, given.constData(), size_t(given.size()) + 1);
    slot.canonical[0] = '\0';
    Append(slot.canonical, sizeof slot.canonical, canonical);
    slot.length = std::strlen(slot.canonical);
    if (slot.length == 1) // "/" is no share
        slot.length = 0;
    slot.kind = kind;
    slot.count = 1;
}

void Unregister(const QString& folder)
{
    const QByteArray given = QFile::encodeName(folder);
    const std::lock_guard lock(g_slotsLock);
    for (Slot& slot : g_slots)
        if (slot.count > 0 && std::strcmp(slot.given, given.constData()) == 0) {
            --slot.count;
            return;
        }
}

DoorsOwnWork::DoorsOwnWork() : counted_(OnWindowThread())
{
    if (counted_)
        ++g_doorsOwnWork;
}

DoorsOwnWork::~DoorsOwnWork()
{
    if (counted_)
        --g_doorsOwnWork;
}

TestsOwnWork::TestsOwnWork() : counted_(OnWindowThread())
{
    if (counted_)
        ++g_testsOwnWork;
}

TestsOwnWork::~TestsOwnWork()
{
    if (counted_)
        --g_testsOwnWork;
}

KnownWait::KnownWait(const char* why)
{
    Q_ASSERT(why && *why);
}

KnownWait::~KnownWait() = default;

void RunUnwatched(const std::function<void()>& work)
{
    if (!g_unwatched) {
        work();
        return;
    }
    std::function<void()> copy = work;
    Unwatched& u = *g_unwatched;
    std::unique_lock lock(u.lock);
    u.queue.push_back(&copy);
    const uint64_t mine = ++u.given;
    u.handed.notify_all();
    u.done.wait(lock, [&] { return u.finished >= mine; });
}

} // namespace ShareGuard
