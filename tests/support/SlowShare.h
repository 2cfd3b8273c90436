/*
 * Serves one folder's files through a FUSE mount laid over another, a thread of its own turning
 * each kernel request into system calls on the disk folder. The kernel names files by node id; the
 * server keeps the path behind each id, relative to the share's root, and hands out numbered
 * handles for open files and listings. A request passes from the read loop to the hook, then the
 * delay, then the answer written back on the same descriptor. The maps carry no lock: the
 * constructor fills in the root before the server starts, and teardown stops the server before
 * closing the open files.
 */
#pragma once

// A network share that answers, slowly: a folder with a FUSE file system mounted over it that serves
// the files of another folder (its "disk"), each request answered only after `delay`, one at a time,
// as a NAS over a poor link does. Everything works there (looks, listings, creating, writing,
// renaming, links), only late.
//
// The server is a thread of the test program: the program under test may run in it too, its calls
// there answered meanwhile. BringBack() ends the connection (a call still waiting fails) and the
// folder under the mount shows again. Mounting needs /dev/fuse and the right to mount (root, as the
// suite runs in CI); without them the test is skipped with Refusal().

#include "support/FuseMount.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

// One thread serves the share, so delays add up across requests: with a delay of 100 ms, a first
// look at a/b needs a lookup of a and another of b, 200 ms at least, and two clients calling at
// once wait in turn.
class SlowShare {
public:
    SlowShare(const QString& folder, const QString& disk, std::chrono::milliseconds delay)
        : folder_(QFile::encodeName(folder)), disk_(QFile::encodeName(disk).toStdString()), delay_(delay)
    {
        fd_ = MountFuse(folder_, "pelvarion-slow-share", refusal_);
        if (fd_ < 0)
            return;
        // The kernel uses the root's id without ever looking it up, so it must be known before the
        // server starts. Its empty relative path makes Disk() give the disk folder itself.
        paths_[FUSE_ROOT_ID] = std::string();
        // Without a server the mount would leave its callers waiting, so it is taken down again at
        // once and Answering() turns false.
        if (!server_.Start([this] { Serve(); })) {
            refusal_ = QStringLiteral("no pipe");
            BringBack();
        }
    }
    // The maps are declared after server_ and so are destroyed before it; the server has to be
    // stopped here, while they still exist.
    ~SlowShare() { BringBack(); }
    SlowShare(const SlowShare&) = delete;
    SlowShare& operator=(const SlowShare&) = delete;

    // Tells whether the mount is held, without asking the share anything: false after a refused
    // mount, a failed start or BringBack().
    bool Answering() const { return fd_ >= 0; }

    // `hook` is called with each request's FUSE opcode as it comes, before it is answered, in the
    // server's thread: what happens to a client while the share holds its call.
    void OnRequest(std::function<void(uint32_t opcode)> hook)
    {
        // The wrapper is never empty, even around an empty `hook`, so Serve()'s own check would
        // pass; the inner check keeps an empty function from being called, which would throw.
        OnRequestFrom([hook = std::move(hook)](uint32_t opcode, uint32_t) {
            if (hook)
                hook(opcode);
        });
    }
    // The same, with the id of the thread that made the request (as gettid() names it): which thread
    // of the program waited on the share.
    void OnRequestFrom(std::function<void(uint32_t opcode, uint32_t thread)> hook)
    {
        // The server thread copies the hook under this lock, so a hook can be replaced while
        // requests come in; a request whose hook was already copied still runs the old one.
        const std::lock_guard<std::mutex> lock(hookMutex_);
        onRequest_ = std::move(hook);
    }
    QString Refusal() const { return refusal_; }

    void BringBack()
    {
        // The server stops first, since its thread uses both fd_ and files_. This also runs after
        // a refused mount and again from the destructor, so Stop() has to accept a server that is
        // not running.
        server_.Stop();
        for (const auto& [handle, open] : files_)
            ::close(open);
        // Descriptors whose release never came are closed above; clearing the map keeps a second
        // call from closing the same numbers again, which might belong to another file by then.
        files_.clear();
        if (fd_ < 0)
            return;
        ::close(fd_);
        // Marks the share as gone, so that a second call returns before closing or unmounting
        // twice.
        fd_ = -1;
        UnmountFuse(folder_);
    }

private:
    // A folder's entries as they stood when it was opened. Reading goes on by index into this
    // copy, so files created or removed meanwhile do not shift the positions.
    struct Listing {
        std::vector<std::pair<std::string, dirent>> entries;
    };

    void Serve()
    {
        // The kernel refuses a read into a buffer that could not hold its largest request, so this
        // must stay above max_write (128 KiB, set in the FUSE_INIT answer) plus the headers.
        std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 1024 * 1024);
        for (;;) {
            // Zero means there is nothing to answer this time and the loop asks again; a negative
            // result ends the server.
            const ssize_t got = server_.NextRequest(fd_, buffer, buffer.size());
            if (got == 0)
                continue;
            if (got < 0)
                return;
            fuse_in_header in{};
            std::memcpy(&in, buffer.data(), sizeof in);
            const char* body = buffer.data() + sizeof in;
            // What follows the header: a lookup of "a" arrives as 42 bytes, 40 of header and 2 of
            // body, the name with its terminating zero.
            const size_t size = size_t(got) - sizeof in;
            // Requests that take no answer.
            if (in.opcode == FUSE_FORGET || in.opcode == FUSE_BATCH_FORGET || in.opcode == FUSE_INTERRUPT)
                continue;
            if (in.opcode == FUSE_DESTROY)
                return;
            // The hook is copied and then run outside the lock, so it may take its time or set
            // another hook without a deadlock.
            std::function<void(uint32_t, uint32_t)> hook;
            {
                const std::lock_guard<std::mutex> lock(hookMutex_);
                hook = onRequest_;
            }
            if (hook)
                hook(in.opcode, in.pid);
            // The handshake is answered without delay, so that the first real call pays for its
            // own requests alone.
            if (in.opcode != FUSE_INIT)
                std::this_thread::sleep_for(delay_);
            Answer(in, body, size);
        }
    }

    // `error` is a positive errno, or 0 for success; the protocol wants it negated, and an error
    // carries no data. ENOENT (2) goes out as a bare header with len 16 and error -2.
    void Reply(const fuse_in_header& in, int error, const void* data = nullptr, size_t size = 0)
    {
        fuse_out_header out{};
        out.len = uint32_t(sizeof out + (error ? 0 : size));
        out.error = error ? -error : 0;
        out.unique = in.unique;
        iovec parts[2] = {{&out, sizeof out}, {const_cast<void*>(data), error ? 0 : size}};
        // Header and data must reach the kernel in a single write, as one reply. The result is
        // ignored: a reply nobody waits for any more changes nothing for the next request.
        [[maybe_unused]] const ssize_t written = ::writev(fd_, parts, data && !error ? 2 : 1);
    }

    // The full path on the disk for a node id. An unknown id gives an empty path, on which the
    // system calls fail with ENOENT.
    std::string Disk(uint64_t node) const
    {
        const auto it = paths_.find(node);
        return it == paths_.end() ? std::string() : disk_ + it->second;
    }
    // The relative path of a name in a folder: "b" under "/a" gives "/a/b", and under the root
    // "/b". Each path but the root's thus starts with a slash, which Moved() relies on.
    std::string Child(uint64_t parent, const char* name) const
    {
        const auto it = paths_.find(parent);
        return it == paths_.end() ? std::string() : it->second + '/' + name;
    }

    static fuse_attr Attr(const struct stat& st)
    {
        fuse_attr a{};
        a.ino = st.st_ino;
        a.size = uint64_t(st.st_size);
        a.blocks = uint64_t(st.st_blocks);
        a.atime = uint64_t(st.st_atim.tv_sec);
        a.mtime = uint64_t(st.st_mtim.tv_sec);
        a.ctime = uint64_t(st.st_ctim.tv_sec);
        a.atimensec = uint32_t(st.st_atim.tv_nsec);
        a.mtimensec = uint32_t(st.st_mtim.tv_nsec);
        a.ctimensec = uint32_t(st.st_ctim.tv_nsec);
        a.mode = st.st_mode;
        a.nlink = uint32_t(st.st_nlink);
        a.uid = st.st_uid;
        a.gid = st.st_gid;
        a.rdev = uint32_t(st.st_rdev);
        a.blksize = uint32_t(st.st_blksize);
        return a;
    }

    // The entry of `relative` (the share's path, from its root), as a lookup answers it.
    void ReplyEntry(const fuse_in_header& in, const std::string& relative,
                    const fuse_open_out* open = nullptr)
    {
        // The entry itself is examined, not what a link points to: the kernel must see a link as a
        // link, and follows it through FUSE_READLINK.
        struct stat st {};
        if (::lstat((disk_ + relative).c_str(), &st) != 0)
            return Reply(in, errno);
        // A path seen for the first time gets 0 from the map, which is no valid id, and takes the
        // next free one; later lookups of the same path give the same id again.
        uint64_t& node = nodes_[relative];
        if (node == 0) {
            node = next_++;
            paths_[node] = relative;
        }
        // The answer to a create is an entry directly followed by the open file; a plain lookup
        // sends the first part alone.
        struct {
            fuse_entry_out entry;
            fuse_open_out open;
        } out{};
        out.entry.nodeid = node;
        // The kernel may reuse the name and its attributes for one second without asking. A
        // repeated look within that time is neither delayed nor seen by the hook.
        out.entry.entry_valid = 1;
        out.entry.attr_valid = 1;
        out.entry.attr = Attr(st);
        if (open)
            out.open = *open;
        Reply(in, 0, &out, open ? sizeof out : sizeof out.entry);
    }

    void ReplyAttr(const fuse_in_header& in, const std::string& path)
    {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return Reply(in, errno);
        fuse_attr_out out{};
        out.attr_valid = 1;
        out.attr = Attr(st);
        Reply(in, 0, &out, sizeof out);
    }

    // A rename moves every path under the old name with it.
    void Moved(const std::string& from, const std::string& to)
    {
        // New names are gathered apart and added after the walk, so that the loop never meets an
        // entry it has just renamed.
        std::map<std::string, uint64_t> renamed;
        for (auto it = nodes_.begin(); it != nodes_.end();) {
            // The slash keeps neighbours out: renaming "/a" takes "/a/x" along but leaves "/ab"
            // alone.
            if (it->first == from || it->first.rfind(from + '/', 0) == 0) {
                const std::string now = to + it->first.substr(from.size());
                // The id stays and its path changes ("/a/x" becomes "/b/x" when "/a" becomes
                // "/b"), since the kernel goes on using the ids it already holds.
                paths_[it->second] = now;
                renamed[now] = it->second;
                it = nodes_.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& [path, node] : renamed)
            nodes_[path] = node;
    }

    // An unknown handle gives -1, on which the read, write or sync then fails with EBADF.
    int FileOf(uint64_t handle) const
    {
        const auto it = files_.find(handle);
        return it == files_.end() ? -1 : it->second;
    }

    // Files an opened descriptor under a new handle. On failure it returns -1 and leaves errno as
    // the open set it, for the caller to report.
    int Opened(int descriptor)
    {
        if (descriptor < 0)
            return -1;
        files_[++handles_] = descriptor;
        return int(handles_);
    }

    // Carries out one request and replies once on each path through the switch. Most bodies are a
    // fixed struct followed by zero-terminated names; for requests that name an entry, in.nodeid
    // is the folder holding it.
    void Answer(const fuse_in_header& in, const char* body, size_t size)
    {
        const std::string here = Disk(in.nodeid);
        switch (in.opcode) {
        case FUSE_INIT: {
            fuse_init_in init{};
            // Copies no more than was sent: a kernel with a shorter struct leaves the remaining
            // fields zero.
            std::memcpy(&init, body, std::min(sizeof init, size));
            fuse_init_out out{};
            out.major = FUSE_KERNEL_VERSION;
            // Both sides then speak the lower of the two minor versions. The flags stay zero, so
            // optional features are off: opening with truncation, for one, arrives as a separate
            // FUSE_SETATTR.
            out.minor = std::min<uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
            out.max_readahead = init.max_readahead;
            out.max_write = 128 * 1024;
            out.max_background = 16;
            out.congestion_threshold = 12;
            return Reply(in, 0, &out, sizeof out);
        }
        // The body is the bare name. A missing one is answered with ENOENT, which the kernel does
        // not cache, so each new look for it costs the delay again.
        case FUSE_LOOKUP: return ReplyEntry(in, Child(in.nodeid, body));
        case FUSE_GETATTR: return ReplyAttr(in, here);
        case FUSE_SETATTR: {
            fuse_setattr_in set{};
            std::memcpy(&set, body, std::min(sizeof set, size));
            // `valid` tells which fields count. Times are set last, because truncating changes the
            // modification time and would overwrite the one asked for.
            if ((set.valid & FATTR_SIZE) && ::truncate(here.c_str(), off_t(set.size)) != 0)
                return Reply(in, errno);
            // The mode may come with the file type bits, which chmod does not take: 0100644
            // becomes 0644.
            if ((set.valid & FATTR_MODE) && ::chmod(here.c_str(), set.mode & 07777) != 0)
                return Reply(in, errno);
            if (set.valid & (FATTR_ATIME | FATTR_MTIME)) {
                // A time not asked for stays as it is.
                timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
                if (set.valid & FATTR_ATIME)
                    times[0] = (set.valid & FATTR_ATIME_NOW)
                                   ? timespec{0, UTIME_NOW}
                                   : timespec{time_t(set.atime), long(set.atimensec)};
                if (set.valid & FATTR_MTIME)
                    times[1] = (set.valid & FATTR_MTIME_NOW)
                                   ? timespec{0, UTIME_NOW}
                                   : timespec{time_t(set.mtime), long(set.mtimensec)};
                if (::utimensat(AT_FDCWD, here.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
                    return Reply(in, errno);
            }
            return ReplyAttr(in, here);
        }
        case FUSE_READLINK: {
            char target[4096];
            // readlink() adds no terminating zero, and the reply needs none: its length tells
            // where the target ends.
            const ssize_t length = ::readlink(here.c_str(), target, sizeof target);
            return length < 0 ? Reply(in, errno) : Reply(in, 0, target, size_t(length));
        }
        case FUSE_SYMLINK: {
            const char* name = body;
            // Two strings lie end to end, the link's name and then its target: for "l" the target
            // starts at byte 2.
            const char* target = body + std::strlen(name) + 1;
            const std::string path = Child(in.nodeid, name);
            return ::symlink(target, (disk_ + path).c_str()) != 0 ? Reply(in, errno) : ReplyEntry(in, path);
        }
        case FUSE_MKNOD: {
            fuse_mknod_in make{};
            std::memcpy(&make, body, std::min(sizeof make, size));
            const std::string path = Child(in.nodeid, body + sizeof make);
            return ::mknod((disk_ + path).c_str(), make.mode, make.rdev) != 0 ? Reply(in, errno)
                                                                              : ReplyEntry(in, path);
        }
        case FUSE_MKDIR: {
            fuse_mkdir_in make{};
            std::memcpy(&make, body, std::min(sizeof make, size));
            const std::string path = Child(in.nodeid, body + sizeof make);
            return ::mkdir((disk_ + path).c_str(), make.mode) != 0 ? Reply(in, errno) : ReplyEntry(in, path);
        }
        case FUSE_UNLINK:
            return Reply(in, ::unlink((disk_ + Child(in.nodeid, body)).c_str()) != 0 ? errno : 0);
        case FUSE_RMDIR: return Reply(in, ::rmdir((disk_ + Child(in.nodeid, body)).c_str()) != 0 ? errno : 0);
        case FUSE_RENAME:
        case FUSE_RENAME2: {
            // The two requests differ in their struct, and so in where the names start; both give
            // the old name, then the new one, in.nodeid being the old folder and newdir the new.
            uint64_t target = 0;
            unsigned flags = 0;
            const char* names = body;
            if (in.opcode == FUSE_RENAME) {
                fuse_rename_in rename{};
                std::memcpy(&rename, body, std::min(sizeof rename, size));
                target = rename.newdir;
                names += sizeof rename;
            } else {
                fuse_rename2_in rename{};
                std::memcpy(&rename, body, std::min(sizeof rename, size));
                target = rename.newdir;
                flags = rename.flags;
                names += sizeof rename;
            }
            const std::string from = Child(in.nodeid, names);
            const std::string to = Child(target, names + std::strlen(names) + 1);
            if (::renameat2(AT_FDCWD, (disk_ + from).c_str(), AT_FDCWD, (disk_ + to).c_str(), flags) != 0)
                return Reply(in, errno);
            // A swap goes through a placeholder that cannot clash with a path, having no leading
            // slash. For "/a" and "/b": ids under "/a" move to the placeholder, those under "/b"
            // to "/a", and the parked ones to "/b".
            if (flags & RENAME_EXCHANGE) {
                Moved(from, "\x01");
                Moved(to, from);
                Moved("\x01", to);
            } else {
                // The replaced entry gives up its name, which then belongs to the id of the
                // renamed one.
                nodes_.erase(to);
                Moved(from, to);
            }
            return Reply(in, 0);
        }
        case FUSE_LINK: {
            fuse_link_in link{};
            std::memcpy(&link, body, std::min(sizeof link, size));
            // Here in.nodeid is the folder of the new name, and oldnodeid the existing file. Ids
            // go by path, so the new name gets its own id although both share one file on the
            // disk.
            const std::string path = Child(in.nodeid, body + sizeof link);
            return ::link(Disk(link.oldnodeid).c_str(), (disk_ + path).c_str()) != 0 ? Reply(in, errno)
                                                                                     : ReplyEntry(in, path);
        }
        case FUSE_OPEN: {
            fuse_open_in open{};
            std::memcpy(&open, body, std::min(sizeof open, size));
            // Creating has its own request, so an open must never make a file on the disk.
            const int handle = Opened(::open(here.c_str(), int(open.flags) & ~(O_CREAT | O_EXCL | O_NOCTTY)));
            if (handle < 0)
                return Reply(in, errno);
            fuse_open_out out{};
            out.fh = uint64_t(handle);
            return Reply(in, 0, &out, sizeof out);
        }
        case FUSE_CREATE: {
            fuse_create_in create{};
            std::memcpy(&create, body, std::min(sizeof create, size));
            const std::string path = Child(in.nodeid, body + sizeof create);
            const int handle =
                Opened(::open((disk_ + path).c_str(), int(create.flags) | O_CREAT, create.mode));
            if (handle < 0)
                return Reply(in, errno);
            fuse_open_out out{};
            out.fh = uint64_t(handle);
            // The kernel expects both the new entry and its open handle in one reply, sparing the
            // client a second delayed request.
            return ReplyEntry(in, path, &out);
        }
        case FUSE_READ: {
            fuse_read_in read{};
            std::memcpy(&read, body, std::min(sizeof read, size));
            std::vector<char> data(read.size);
            // Reads at the offset given, so the descriptor's own position plays no part. A short
            // count is passed on: 4096 bytes asked of a 10-byte file give 10, and at its end 0.
            const ssize_t length = ::pread(FileOf(read.fh), data.data(), data.size(), off_t(read.offset));
            return length < 0 ? Reply(in, errno) : Reply(in, 0, data.data(), size_t(length));
        }
        case FUSE_WRITE: {
            fuse_write_in write{};
            std::memcpy(&write, body, std::min(sizeof write, size));
            const ssize_t length =
                ::pwrite(FileOf(write.fh), body + sizeof write, write.size, off_t(write.offset));
            if (length < 0)
                return Reply(in, errno);
            fuse_write_out out{};
            out.size = uint32_t(length);
            return Reply(in, 0, &out, sizeof out);
        }
        case FUSE_FSYNC:
        case FUSE_FSYNCDIR: {
            fuse_fsync_in sync{};
            std::memcpy(&sync, body, std::min(sizeof sync, size));
            // A folder's handle stands for a copied listing, not a descriptor, so there is nothing
            // to sync.
            if (in.opcode == FUSE_FSYNCDIR)
                return Reply(in, 0);
            return Reply(in, ::fsync(FileOf(sync.fh)) != 0 ? errno : 0);
        }
        // Sent at each close of a descriptor, possibly several times for one open; the file must
        // stay open until FUSE_RELEASE.
        case FUSE_FLUSH: return Reply(in, 0);
        case FUSE_RELEASE: {
            fuse_release_in release{};
            std::memcpy(&release, body, std::min(sizeof release, size));
            if (const auto it = files_.find(release.fh); it != files_.end()) {
                ::close(it->second);
                files_.erase(it);
            }
            return Reply(in, 0);
        }
        case FUSE_OPENDIR: {
            DIR* dir = ::opendir(here.c_str());
            if (!dir)
                return Reply(in, errno);
            Listing listing;
            while (const dirent* entry = ::readdir(dir))
                listing.entries.emplace_back(entry->d_name, *entry);
            ::closedir(dir);
            // Listings and files draw from the same counter, so a number never stands for both.
            listings_[++handles_] = std::move(listing);
            fuse_open_out out{};
            out.fh = handles_;
            return Reply(in, 0, &out, sizeof out);
        }
        case FUSE_READDIR: {
            fuse_read_in read{};
            std::memcpy(&read, body, std::min(sizeof read, size));
            const Listing& listing = listings_[read.fh];
            std::vector<char> out;
            // The offset is the index of the first entry still to send, as `off` gave it in the
            // previous reply.
            for (size_t i = size_t(read.offset); i < listing.entries.size(); ++i) {
                const auto& [name, entry] = listing.entries[i];
                // Records are padded to a multiple of 8 bytes: a 3-letter name takes 24 + 3 = 27,
                // rounded up to 32.
                const size_t length = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + name.size());
                // An entry that no longer fits waits for the next request, which resumes at it;
                // half a record would be unreadable.
                if (out.size() + length > read.size)
                    break;
                std::vector<char> record(length, 0);
                fuse_dirent head{};
                head.ino = entry.d_ino;
                // Names the position after this entry: the one at index 0 says 1, where a later
                // request goes on.
                head.off = i + 1;
                head.namelen = uint32_t(name.size());
                head.type = entry.d_type;
                std::memcpy(record.data(), &head, FUSE_NAME_OFFSET);
                std::memcpy(record.data() + FUSE_NAME_OFFSET, name.data(), name.size());
                out.insert(out.end(), record.begin(), record.end());
            }
            // Past the last entry the reply is empty, which tells the kernel that the folder has
            // ended.
            return Reply(in, 0, out.data(), out.size());
        }
        case FUSE_RELEASEDIR: {
            fuse_release_in release{};
            std::memcpy(&release, body, std::min(sizeof release, size));
            listings_.erase(release.fh);
            return Reply(in, 0);
        }
        case FUSE_STATFS: {
            struct statvfs fs {};
            // Whichever node is asked about, the figures are those of the file system holding the
            // disk folder.
            if (::statvfs(disk_.c_str(), &fs) != 0)
                return Reply(in, errno);
            fuse_statfs_out out{};
            out.st.blocks = fs.f_blocks;
            out.st.bfree = fs.f_bfree;
            out.st.bavail = fs.f_bavail;
            out.st.files = fs.f_files;
            out.st.ffree = fs.f_ffree;
            out.st.bsize = uint32_t(fs.f_bsize);
            out.st.namelen = uint32_t(fs.f_namemax);
            out.st.frsize = uint32_t(fs.f_frsize);
            return Reply(in, 0, &out, sizeof out);
        }
        default: return Reply(in, ENOSYS); // the system does without (extended attributes, locks, access)
        }
    }

    QByteArray folder_;
    std::string disk_;
    std::chrono::milliseconds delay_;
    QString refusal_;
    std::mutex hookMutex_;
    std::function<void(uint32_t, uint32_t)> onRequest_;
    int fd_ = -1;
    FuseServer server_;
    // The server thread's own.
    std::map<uint64_t, std::string> paths_;
    // The reverse of paths_, by which a repeated lookup finds its id. Entries are not dropped when
    // the kernel forgets a node, so an id is not given out twice.
    std::map<std::string, uint64_t> nodes_;
    uint64_t next_ = FUSE_ROOT_ID + 1;
    std::map<uint64_t, int> files_;
    std::map<uint64_t, Listing> listings_;
    uint64_t handles_ = 0;
};
