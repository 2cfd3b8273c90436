#pragma once

// The small pieces every tool window builds its controls from: design places given in twips, labels,
// boxes, radio buttons and group boxes at a place, the grey of a box the window fills, and box
// backgrounds given as R + 256·G + 65536·B. Sizes are always arguments: each window keeps its own
// design values.

#include <QColor>
#include <QRect>
#include <QString>
#include <functional>
#include <span>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QObject;
class QRadioButton;
class QWidget;

namespace Widgets {

// Box backgrounds as the windows state them: R + 256·G + 65536·B.
constexpr int kWhite = 0xFFFFFF;
constexpr int kGrey = 0xE0E0E0; // a box the window fills
constexpr int kRed = 0xFF;      // a value refused

// Twips to pixels at 15 twips per pixel (each value rounded down on its own).
QRect Twips(int left, int top, int width, int height);

// A label at `place`. `align` gives the horizontal placing; the text is centred vertically unless
// `align` says otherwise.
QLabel* Label(QWidget* parent, const QString& text, const QRect& place, Qt::Alignment align = Qt::AlignLeft);

// A box at `place`, its text placed as for a label; the second form names it (tests and the typing
// robot find a box by its name).
QLineEdit* Box(QWidget* parent, const QRect& place, Qt::Alignment align = Qt::AlignRight);
QLineEdit* Box(QWidget* parent, const QString& name, const QRect& place,
               Qt::Alignment align = Qt::AlignRight);

// A radio button at `place`, its text on the right of the button.
QRadioButton* Option(QWidget* parent, const QString& text, const QRect& place);
// A group box at `place`, `title` on its frame; its controls are placed inside it.
QGroupBox* Frame(QWidget* parent, const QString& title, const QRect& place);

// Gives `box` the input white as a colour of its own (a window that reads its boxes' colours back
// with BackOf finds white from the start). Returns it.
QLineEdit* Input(QLineEdit* box);
// Makes `box` one only the window fills: read-only, on the result grey (Tab passes it by, a click
// still selects its text: shell/keyboard/TabChain). Returns it.
QLineEdit* Result(QLineEdit* box);

// Lets `label`'s text run on to more lines where it does not fit its width. Returns it.
QLabel* Wrapped(QLabel* label);
// Sets `label`'s text in bold. Returns it.
QLabel* Bold(QLabel* label);
// Places a wrapped caption on `place`, made wider, still centred on it, where one of its words is
// wider than the place, so that no word is cut and its neighbours keep their room.
void CentreOnWords(QLabel* caption, const QRect& place);

void SetBack(QLineEdit* box, const QColor& colour);
// `colour` is R + 256·G + 65536·B.
void SetBack(QLineEdit* box, int colour);
// A named colour would silently take the integer form.
void SetBack(QLineEdit* box, Qt::GlobalColor colour) = delete;
// The box's background as R + 256·G + 65536·B.
int BackOf(const QLineEdit* box);

// A plain widget made `window`'s central one, for the window to place its controls on; its text, and
// so its controls', is in `pointSize` points. Returns it.
QWidget* Sheet(QMainWindow* window, qreal pointSize);

// Makes `options` one exclusive group, owned by `owner`: `chosen` runs with the index of an option
// when it becomes the chosen one, from a click or from code.
void Exclusive(QObject* owner, std::span<QRadioButton* const> options,
               const std::function<void(int)>& chosen);

// A drop-down list on `parent` whose open list runs down to the foot of the widget `footOf()` gives,
// when it holds more items than it would otherwise show at once. The widget is asked for each time
// the list opens: it may be built after the list.
QComboBox* FootedList(QWidget* parent, std::function<const QWidget*()> footOf);

} // namespace Widgets
