#pragma once

// The busy pointer over the whole program for the length of a long action on the one user-interface
// thread, taken down however the action ends: a return, an exception, an error report (which takes
// every pointer down itself, so that its message can be answered: nothing is then taken down twice).

#include <Qt>

class BusyPointer {
public:
    explicit BusyPointer(Qt::CursorShape shape = Qt::WaitCursor);
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};
