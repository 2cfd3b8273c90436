#pragma once

// A network share whose server takes every request and answers none, as a NAS switched off behind a
// network mount that waits: a folder with a FUSE file system mounted over it whose server answers the
// mount's greeting, then reads each request and never replies. A look into it then waits in the
// system's own wait, which no signal ends, a kill included, for as long as the share stays so: a
// process with a thread held there cannot end. (A share whose server never reads, SilentShare, holds
// a look only until a kill.)
//
// The server is a thread of the test program: the program under test must run in another process
// (ChildRun), or nothing could ever bring the share back. BringBack() ends the connection: every
// look still held fails at once, and the folder under the mount answers again.

#include "support/FuseMount.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <unistd.h>

class DeafShare {
public:
    explicit DeafShare(const QString& folder) : folder_(QFile::encodeName(folder))
    {
        fd_ = MountFuse(folder_, "pelvarion-deaf-share", refusal_);
        if (fd_ < 0)
            return;
        if (!server_.Start([this] { Serve(); })) {
            refusal_ = QStringLiteral("no pipe");
            BringBack();
        }
    }
    ~DeafShare() { BringBack(); }
    DeafShare(const DeafShare&) = delete;
    DeafShare& operator=(const DeafShare&) = delete;

    bool Deaf() const { return fd_ >= 0; }
    QString Refusal() const { return refusal_; }
    // How many requests it took and left unanswered.
    int Unanswered() const { return unanswered_; }

    void BringBack()
    {
        server_.Stop();
        if (fd_ < 0)
            return;
        // Closing the device ends the connection: every request still held fails (ENOTCONN).
        ::close(fd_);
        fd_ = -1;
        UnmountFuse(folder_);
    }

private:
    void Serve()
    {
        std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 1024 * 1024);
        for (;;) {
            const ssize_t got = server_.NextRequest(fd_, buffer, buffer.size());
            if (got == 0)
                continue;
            if (got < 0)
                return;
            fuse_in_header in {};
            std::memcpy(&in, buffer.data(), sizeof in);
            if (in.opcode != FUSE_INIT) {
                ++unanswered_; // taken, never answered
                continue;
            }
            if (!AnswerFuseInit(fd_, buffer.data(), size_t(got)))
                return;
        }
    }

    QByteArray folder_;
    QString refusal_;
    int fd_ = -1;
    FuseServer server_;
    std::atomic<int> unanswered_ {0};
};
