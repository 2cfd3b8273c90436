#pragma once

// A photograph's load run off the window's thread. A large photograph takes seconds to decode, more on
// a busy computer: on the window's own thread it showed nothing new all that time, the closed file
// dialog's image left on the screen. The window's events turn while it loads, the please-wait telling
// of a load longer than a moment, and closing the window abandons the load.

#include <functional>

class QWidget;

namespace Photo {

// Runs `load` on a thread of its own and returns once it has ended, the window's events handled
// meanwhile, the busy pointer up and `loading` true (the window's own mark, that its load buttons
// start no second load). `load` is given a question it passes to the decoder, true once the keeper closed
// `window`: the load then stops as soon as it can, and this returns false (its result is to be left alone).
// True when the load ran to its end with the window open.
bool LoadOffTheWindow(QWidget* window, bool& loading,
                      const std::function<void(const std::function<bool()>& isAbandoned)>& load);

} // namespace Photo
