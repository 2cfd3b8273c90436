#pragma once

// The proof, while the tests run, that the window thread never makes a file call on a share: a share
// that does not answer would freeze every window. Whatever made the call (a QFile, a QPixmap built
// from a path, rich text loading an image, std::system, glob, a function pointer to ::open), it ends
// in a system call; the guard watches those, below every API, and a test whose window thread reaches a
// share fails there, with the call, the path and the thread's stack on stderr.
//
// How: a seccomp filter on the window thread hands its file calls (those naming a path, and those on a
// descriptor that would wait on a share) to a supervisor thread of the guard's, which reads the path
// from the caller's memory, resolves it without ever looking into a share itself (symbolic links
// followed one name at a time, stopping at the first share folder met), and lets the call go on. A
// call reaching a share makes the window thread fail instead. The threads the window thread starts,
// and the program's own helpers (pelvarion-*), are left alone; any other process it starts (a shell,
// `cat`) reaching a share fails it too, since the window thread waits on it.
//
// The shares are the test's own: the FUSE mounts of support/FuseMount.h (registered at mount), and the
// folders a FaultyDoor says lie away (registered until it is healed or gone). TestEnv::Fresh arms the
// guard once per test program; PELVARION_SHARE_GUARD=off in the environment leaves it unarmed (a run
// under a debugger that needs it).

#include <QString>
#include <functional>

namespace ShareGuard {

enum class Kind {
    Real,    // a mounted share
    Pretend, // a local folder a fake door says lies away: its own forwarding works there
};

// Arms the guard for this process from the window thread; nothing after the first time, nor in a
// process another guard already watches (a child of a guarded test program).
void Arm();
bool Armed();
// Arm() does nothing in this process: a benchmark times the program alone, without the supervisor's
// turn in every file call.
void StayUnarmed();

// `folder` and everything under it lie on a share until unregistered (a folder registered twice
// stays until unregistered twice). Register a folder to be mounted over before mounting it: its
// canonical path is taken from the local disk.
void Register(const QString& folder, Kind kind);
void Unregister(const QString& folder);

// While one lives on the window thread, its calls on a Pretend share are the fake door's own work:
// FaultyDoor forwards them to the real door, which works on the calling thread since the folder is
// local.
class DoorsOwnWork {
public:
    DoorsOwnWork();
    ~DoorsOwnWork();
    DoorsOwnWork(const DoorsOwnWork&) = delete;
    DoorsOwnWork& operator=(const DoorsOwnWork&) = delete;

private:
    bool counted_;
};

// While one lives on the window thread, its calls on any share are a test's own: a fixture preparing
// or inspecting the files it serves. Test code only, as narrow as the work it covers.
class TestsOwnWork {
public:
    TestsOwnWork();
    ~TestsOwnWork();
    TestsOwnWork(const TestsOwnWork&) = delete;
    TestsOwnWork& operator=(const TestsOwnWork&) = delete;

private:
    bool counted_;
};

// While one lives on the window thread, its calls on any share are a wait of the program's own that the
// tests know and leave as it is, for the reason given (a redesign not made): named where it stands,
// around the one step that waits, so that every other step stays watched.
class KnownWait {
public:
    explicit KnownWait(const char* why);
    ~KnownWait();
    KnownWait(const KnownWait&) = delete;
    KnownWait& operator=(const KnownWait&) = delete;

private:
    TestsOwnWork within_;
};

// Runs `work` on a thread of the guard's that it does not watch, and waits for it: a process started
// there (a child run of the test program) starts unwatched, free to arm a guard of its own.
void RunUnwatched(const std::function<void()>& work);

} // namespace ShareGuard
