#pragma once

// A files helper's work on a share that answers slowly but steadily (a NAS over a poor link, a large
// Log Book file on a busy machine) may take longer than the bound in all, each of its requests coming
// back well within it. What tells a share away is its silence, not the length of the work: while the
// share keeps answering the helper's working thread (bytes come in or go out, a request it waited for
// comes back), the helper says so at every beat, and each beat gives the program a whole bound more
// (HelperCalls.cpp). A share that holds a request gives nothing: no beat, and the program gives up at
// the bound as before.

#include <functional>

// Between two looks at the working thread's progress.
inline constexpr int kBeatMs = 200;

// A mark of the progress of this process's main thread (its work): the bytes it read and wrote, and the
// times it waited for something and came back. Equal marks, the thread has been held in one wait.
unsigned long long WorkProgressMark();

// Looks at the main thread's progress every kBeatMs on a thread of its own, and calls `beat` there
// each time it moved since the last look. For the files helper, whose main thread does its one piece of
// work: the thread ends with the process.
void StartWorkBeats(std::function<void()> beat);
