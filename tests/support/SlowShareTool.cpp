// A slow share for trying the program by hand: `pelvarion-slow-share FOLDER DISK MS` mounts over FOLDER
// a share serving DISK's files, each request answered MS milliseconds late, and prints each request
// (its time and FUSE opcode) until interrupted (Ctrl-C, SIGTERM). Needs /dev/fuse and the right to
// mount, as the tests that use it.

#include "support/SlowShare.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <thread>

namespace {

std::atomic<bool> g_stop{false};

const char* OpcodeName(uint32_t opcode)
{
    switch (opcode) {
    case FUSE_LOOKUP: return "lookup";
    case FUSE_GETATTR: return "getattr";
    case FUSE_SETATTR: return "setattr";
    case FUSE_OPEN: return "open";
    case FUSE_CREATE: return "create";
    case FUSE_READ: return "read";
    case FUSE_WRITE: return "write";
    case FUSE_FSYNC: return "fsync";
    case FUSE_FLUSH: return "flush";
    case FUSE_RELEASE: return "release";
    case FUSE_RENAME: return "rename";
    case FUSE_RENAME2: return "rename2";
    case FUSE_UNLINK: return "unlink";
    case FUSE_MKDIR: return "mkdir";
    case FUSE_READDIR: return "readdir";
    case FUSE_READDIRPLUS: return "readdirplus";
    case FUSE_FSYNCDIR: return "fsyncdir";
    default: return "other";
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER DISK MILLISECONDS\n", argv[0]);
        return 2;
    }
    SlowShare share(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                    std::chrono::milliseconds(std::atoi(argv[3])));
    if (!share.Answering()) {
        std::fprintf(stderr, "not mounted: %s\n", qPrintable(share.Refusal()));
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    share.OnRequest([start](uint32_t opcode) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::printf("%8lld ms %s (%u)\n", static_cast<long long>(ms.count()), OpcodeName(opcode), opcode);
        std::fflush(stdout);
    });
    std::signal(SIGINT, [](int) { g_stop = true; });
    std::signal(SIGTERM, [](int) { g_stop = true; });
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
