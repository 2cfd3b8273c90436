#pragma once

// Sets a window's busy flag for the length of a block, whichever way the block is left, so that the
// handlers its own changes set off stay quiet and an error cannot leave the window busy for good.
struct BusyScope {
    bool& flag;
    explicit BusyScope(bool& f) : flag(f) { flag = true; }
    ~BusyScope() { flag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};
