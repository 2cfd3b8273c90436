#pragma once

// Two more of the pieces a tool window builds its controls from, beside those of Widgets.h: the
// sheet the controls stand on, and an array of options made one exclusive group.

#include <QtGlobal>
#include <functional>
#include <span>

class QMainWindow;
class QObject;
class QRadioButton;
class QWidget;

namespace Widgets {

// A plain widget made `window`'s central one, for the window to place its controls on; its text, and
// so its controls', is in `pointSize` points. Returns it.
QWidget* Sheet(QMainWindow* window, qreal pointSize);

// Makes `options` one exclusive group, owned by `owner`: `chosen` runs with the index of an option
// when it becomes the chosen one, from a click or from code.
void Exclusive(QObject* owner, std::span<QRadioButton* const> options,
               const std::function<void(int)>& chosen);

} // namespace Widgets
