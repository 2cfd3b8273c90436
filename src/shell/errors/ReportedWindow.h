#pragma once

// What the error reporter and the window picture need of a window, without knowing its class.

// A window that can be in a busy mode (a long drawing) that refuses its closing. The reporter ends
// that mode before it closes the window, so a failure in the middle of a drawing never leaves a
// frozen window behind.
class BusyModeWindow {
public:
    virtual ~BusyModeWindow() = default;
    virtual void EndBusyMode() = 0;
};

// What the reporter and the window picture ask of the program's own windows, so that they need not
// know the launcher or the tool frame. Other windows (dialogs) are rejected or closed.
class ReportedWindow {
public:
    virtual ~ReportedWindow() = default;
    // The launcher stays open after a failure.
    virtual bool StaysOpenAfterFailure() const { return false; }
    // Closes the window after a failure without saving what it holds.
    virtual void CloseAfterFailure() = 0;
    // The manual's anchor for this window.
    virtual int HelpAnchor() const = 0;
};
