#pragma once

// A network share whose client answers from its cache, as sshfs, NFS and SMB clients do for tens of
// seconds after their last contact: a folder with a FUSE file system mounted over it, serving the
// files of a folder elsewhere (read only). Once it goes away (GoAway(), or anything looking up the
// name kGoAwayName in it, for a program under test in another process), it answers the lookups,
// attributes and listings it gave in the last 30 s as it gave them (the system keeps them as long
// too), and takes every other request and answers none: every open, read, write, creation and
// rename, and a look at a name it never named, waits in the system's own wait that no signal ends,
// until BringBack() ends the connection (everything still held then fails at once).
//
// The server is a thread of the test program: the program under test must run in another process
// (ChildRun), or nothing could bring the share back. Mounting needs /dev/fuse and the right to mount
// (root, as the suite runs in CI); without them the test is skipped with Refusal().

#include "support/ChildRun.h"
#include "support/FuseMount.h"

#include <QDir>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

class CachingShare {
public:
    static constexpr const char* kGoAwayName = ".pelvarion-test-share-goes-away";
    static constexpr uint32_t kFuseStatx = 52;
    static constexpr unsigned kCacheSeconds = 30;

    CachingShare(const QString& folder, const QString& backing)
        : folder_(QFile::encodeName(folder)), backing_(QFile::encodeName(backing).toStdString())
    {
        paths_[FUSE_ROOT_ID] = "";
        fd_ = MountFuse(folder_, "pelvarion-caching-share", refusal_);
        if (fd_ < 0)
            return;
        if (!server_.Start([this] { Serve(); })) {
            refusal_ = QStringLiteral("no pipe");
            BringBack();
        }
    }
    ~CachingShare() { BringBack(); }
    CachingShare(const CachingShare&) = delete;
    CachingShare& operator=(const CachingShare&) = delete;

    bool Mounted() const { return fd_ >= 0; }
    QString Refusal() const { return refusal_; }
    void GoAway() { away_ = true; }
    bool Away() const { return away_; }
    // How many requests it took while away and left unanswered.
    int Unanswered() const { return unanswered_; }

    void BringBack()
    {
        server_.Stop();
        for (const auto& [handle, fd] : open_)
            ::close(fd);
        open_.clear();
        if (fd_ < 0)
            return;
        ::close(fd_);
        fd_ = -1;
        UnmountFuse(folder_);
    }

private:
    template <typename Body>
    void Reply(uint64_t unique, const Body& body)
    {
        ReplyBytes(unique, 0, &body, sizeof body);
    }
    void ReplyBytes(uint64_t unique, int error, const void* data, size_t size)
    {
        std::string out(sizeof(fuse_out_header) + size, '\0');
        fuse_out_header head {};
        head.len = uint32_t(out.size());
        head.error = error;
        head.unique = unique;
        std::memcpy(out.data(), &head, sizeof head);
        if (size > 0)
            std::memcpy(out.data() + sizeof head, data, size);
        [[maybe_unused]] const ssize_t written = ::write(fd_, out.data(), out.size());
    }
    void Fail(uint64_t unique, int error) { ReplyBytes(unique, -error, nullptr, 0); }

    // Whether what `key` names was said in the last 30 s; said now when the share is there.
    bool Said(const std::string& key)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!away_) {
            said_[key] = now;
            return true;
        }
        const auto found = said_.find(key);
        return found != said_.end() && now - found->second < std::chrono::seconds(kCacheSeconds);
    }
    bool Cached(const fuse_in_header& in, const char* body)
    {
        switch (in.opcode) {
        case FUSE_LOOKUP: {
            const auto parent = paths_.find(in.nodeid);
            return parent != paths_.end() && Said("L" + parent->second + '/' + body);
        }
        case FUSE_GETATTR: return Said("A" + std::to_string(in.nodeid));
        // A kernel from 6.6 on asks a statx() of everything first (FUSE_STATX, newer than these
        // headers), and asks GETATTR once a server refuses it as unknown: a client answers it from
        // the attributes it holds, as it answers GETATTR. Refused unknown by Handle, like the rest.
        case kFuseStatx: return Said("A" + std::to_string(in.nodeid));
        case FUSE_OPENDIR:
        case FUSE_READDIR: return Said("D" + std::to_string(in.nodeid));
        case FUSE_RELEASEDIR:
        case FUSE_ACCESS:
        case FUSE_STATFS: return true;
        default: return false;
        }
    }

    std::string Backing(uint64_t node) const
    {
        const auto found = paths_.find(node);
        return found == paths_.end() ? std::string() : backing_ + found->second;
    }

    void Fill(fuse_attr& attr, const struct stat& info, uint64_t node) const
    {
        attr.ino = node;
        attr.size = uint64_t(info.st_size);
        attr.blocks = uint64_t(info.st_blocks);
        attr.atime = uint64_t(info.st_atim.tv_sec);
        attr.mtime = uint64_t(info.st_mtim.tv_sec);
        attr.ctime = uint64_t(info.st_ctim.tv_sec);
        attr.mode = info.st_mode;
        attr.nlink = uint32_t(info.st_nlink);
        attr.uid = info.st_uid;
        attr.gid = info.st_gid;
        attr.blksize = 4096;
    }

    void Lookup(const fuse_in_header& in, const char* name)
    {
        if (std::strcmp(name, kGoAwayName) == 0) {
            away_ = true; // answered: the program's look comes back, and nothing after it does
            Fail(in.unique, ENOENT);
            return;
        }
        const auto parent = paths_.find(in.nodeid);
        if (parent == paths_.end()) {
            Fail(in.unique, ENOENT);
            return;
        }
        const std::string path = parent->second + '/' + name;
        struct stat info {};
        if (::lstat((backing_ + path).c_str(), &info) != 0) {
            Fail(in.unique, errno);
            return;
        }
        uint64_t node = 0;
        for (const auto& [known, knownPath] : paths_)
            if (knownPath == path)
                node = known;
        if (node == 0) {
            node = next_++;
            paths_[node] = path;
        }
        // A lookup's answer carries the attributes: they are said as well.
        Said("A" + std::to_string(node));
        fuse_entry_out entry {};
        entry.nodeid = node;
        entry.entry_valid = kCacheSeconds;
        entry.attr_valid = kCacheSeconds;
        Fill(entry.attr, info, node);
        Reply(in.unique, entry);
    }

    void Handle(const fuse_in_header& in, const char* body, size_t size)
    {
        switch (in.opcode) {
        case FUSE_INIT: {
            fuse_init_in init {};
            std::memcpy(&init, body, std::min(sizeof init, size));
            fuse_init_out out {};
            out.major = FUSE_KERNEL_VERSION;
            out.minor = std::min<uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
            out.max_readahead = init.max_readahead;
            out.max_write = 4096;
            out.max_background = 16;
            out.congestion_threshold = 12;
            Reply(in.unique, out);
            return;
        }
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT: return; // no answer expected
        case FUSE_LOOKUP: Lookup(in, body); return;
        case FUSE_GETATTR: {
            struct stat info {};
            if (::lstat(Backing(in.nodeid).c_str(), &info) != 0) {
                Fail(in.unique, errno);
                return;
            }
            fuse_attr_out out {};
            out.attr_valid = kCacheSeconds;
            Fill(out.attr, info, in.nodeid);
            Reply(in.unique, out);
            return;
        }
        case FUSE_OPEN:
        case FUSE_OPENDIR: {
            fuse_open_in open {};
            std::memcpy(&open, body, std::min(sizeof open, size));
            if ((open.flags & O_ACCMODE) != O_RDONLY) {
                Fail(in.unique, EROFS);
                return;
            }
            const int fd = ::open(Backing(in.nodeid).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                Fail(in.unique, errno);
                return;
            }
            fuse_open_out out {};
            out.fh = handles_++;
            open_[out.fh] = fd;
            Reply(in.unique, out);
            return;
        }
        case FUSE_READ: {
            fuse_read_in read {};
            std::memcpy(&read, body, std::min(sizeof read, size));
            std::string data(read.size, '\0');
            const ssize_t got = ::pread(open_[read.fh], data.data(), data.size(), off_t(read.offset));
            if (got < 0) {
                Fail(in.unique, errno);
                return;
            }
            ReplyBytes(in.unique, 0, data.data(), size_t(got));
            return;
        }
        case FUSE_READDIR: {
            fuse_read_in read {};
            std::memcpy(&read, body, std::min(sizeof read, size));
            std::string out;
            if (DIR* listing = ::opendir(Backing(in.nodeid).c_str())) {
                uint64_t index = 0;
                while (const dirent* entry = ::readdir(listing)) {
                    if (++index <= read.offset)
                        continue;
                    const size_t length = std::strlen(entry->d_name);
                    std::string packed(FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + length), '\0');
                    fuse_dirent dirent {};
                    dirent.ino = entry->d_ino;
                    dirent.off = index;
                    dirent.namelen = uint32_t(length);
                    dirent.type = entry->d_type;
                    std::memcpy(packed.data(), &dirent, FUSE_NAME_OFFSET);
                    std::memcpy(packed.data() + FUSE_NAME_OFFSET, entry->d_name, length);
                    if (out.size() + packed.size() > read.size)
                        break;
                    out += packed;
                }
                ::closedir(listing);
            }
            ReplyBytes(in.unique, 0, out.data(), out.size());
            return;
        }
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR: {
            fuse_release_in release {};
            std::memcpy(&release, body, std::min(sizeof release, size));
            if (const auto found = open_.find(release.fh); found != open_.end()) {
                ::close(found->second);
                open_.erase(found);
            }
            ReplyBytes(in.unique, 0, nullptr, 0);
            return;
        }
        case FUSE_FLUSH:
        case FUSE_FSYNC:
        case FUSE_FSYNCDIR:
        case FUSE_ACCESS: ReplyBytes(in.unique, 0, nullptr, 0); return;
        case FUSE_STATFS: {
            fuse_statfs_out out {};
            out.st.bsize = 4096;
            out.st.frsize = 4096;
            out.st.namelen = 255;
            Reply(in.unique, out);
            return;
        }
        case FUSE_CREATE:
        case FUSE_MKNOD:
        case FUSE_MKDIR:
        case FUSE_UNLINK:
        case FUSE_RMDIR:
        case FUSE_RENAME:
        case FUSE_RENAME2:
        case FUSE_LINK:
        case FUSE_SYMLINK:
        case FUSE_SETATTR:
        case FUSE_WRITE: Fail(in.unique, EROFS); return;
        default: Fail(in.unique, ENOSYS); return;
        }
    }

    void Serve()
    {
        std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 1024 * 1024);
        for (;;) {
            const ssize_t got = server_.NextRequest(fd_, buffer, buffer.size() - 1);
            if (got == 0)
                continue;
            if (got < 0)
                return;
            fuse_in_header in {};
            std::memcpy(&in, buffer.data(), sizeof in);
            buffer[size_t(got)] = '\0';
            const bool quiet =
                in.opcode == FUSE_FORGET || in.opcode == FUSE_BATCH_FORGET || in.opcode == FUSE_INTERRUPT;
            if (!quiet && in.opcode != FUSE_INIT && !Cached(in, buffer.data() + sizeof in) && away_) {
                ++unanswered_; // taken, never answered
                continue;
            }
            Handle(in, buffer.data() + sizeof in, size_t(got) - sizeof in);
        }
    }

    QByteArray folder_;
    std::string backing_;
    QString refusal_;
    int fd_ = -1;
    FuseServer server_;
    std::atomic<bool> away_ {false};
    std::atomic<int> unanswered_ {0};
    std::map<uint64_t, std::string> paths_;
    std::map<uint64_t, int> open_;
    std::map<std::string, std::chrono::steady_clock::time_point> said_;
    uint64_t next_ = FUSE_ROOT_ID + 1;
    uint64_t handles_ = 1;
};

// What the current case came to, run in a child process over a caching share.
struct ChildOverShare {
    bool mounted = false;
    QString refusal; // why the share could not be mounted
    bool passed = false;
    bool away = false; // the share had gone away by the child's end
};

// Runs the current case in a child process (ChildRun) over a caching share mounted at `nas` and
// serving `backing`, the child told where through the environment variable `variable`. The share is
// brought back once the child ended, so that nothing it still held waits any longer.
inline ChildOverShare RunChildOverCachingShare(const QString& nas, const QString& backing, const char* variable)
{
    ChildOverShare run;
    if (!QDir().mkpath(nas)) {
        run.refusal = QStringLiteral("no mount point");
        return run;
    }
    CachingShare share(nas, backing);
    run.mounted = share.Mounted();
    run.refusal = share.Refusal();
    if (!run.mounted)
        return run;
    qputenv(variable, QFile::encodeName(nas));
    run.passed = ChildRun::Passes();
    qunsetenv(variable);
    run.away = share.Away();
    share.BringBack();
    return run;
}
