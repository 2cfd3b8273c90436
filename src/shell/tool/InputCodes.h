#pragma once

// The codes the windows' key and mouse handlers take: the character a key types, and the shift keys
// and the mouse button of a click, each as one small number.

#include <Qt>

class QKeyEvent;

namespace InputCodes {

// The character `key` types: 13 for Return or Enter, -1 for a key that types nothing.
int KeyAscii(const QKeyEvent* key);
// Shift 1, Ctrl 2 and Alt 4, added up.
int ShiftOf(Qt::KeyboardModifiers modifiers);
// The right button 2, the middle one 4, any other 1.
int ButtonOf(Qt::MouseButton button);

} // namespace InputCodes
