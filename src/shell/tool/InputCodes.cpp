/*
 * Turns Qt key and mouse values into small integers, keeping no state.
 */
#include "InputCodes.h"

#include <QKeyEvent>

namespace InputCodes {

int KeyAscii(const QKeyEvent* key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    return enter ? 13 : (key->text().isEmpty() ? -1 : key->text().at(0).unicode());
}

int ShiftOf(Qt::KeyboardModifiers modifiers)
{
    // Each modifier has its own bit, so Shift with Alt gives 1 + 4 = 5.
    return (modifiers & Qt::ShiftModifier ? 1 : 0) + (modifiers & Qt::ControlModifier ? 2 : 0) +
           (modifiers & Qt::AltModifier ? 4 : 0);
}

int ButtonOf(Qt::MouseButton button)
{
    return button == Qt::RightButton ? 2 : button == Qt::MiddleButton ? 4 : 1;
}

} // namespace InputCodes
