#include "shell/dialogs/NumericInput.h"

#include "shell/core/Numeric.h"
#include "shell/keyboard/TypingSettle.h"

#include <QLineEdit>

QString FilterNumericInput(bool& busy, QLineEdit* box)
{
    const QString typed = box->text();
    const QString kept = FilterNumericText(typed);
    const bool saved = busy;
    busy = true;
    // The filter decides each character from those before it alone, so what it keeps of the text
    // before the caret is the start of the kept text: the caret goes back behind the last character
    // the keeper typed, less whatever was removed before it.
    const int caret = int(FilterNumericText(typed.left(box->cursorPosition())).size());
    // Rewriting an unchanged text would only lose the box's undo history and selection.
    if (box->text() != kept) {
        box->setText(kept);
        box->setCursorPosition(caret);
    }
    // Under the keeper's typing the filtered text is still what was typed, and stays.
    Typing::Filtered(box, typed, kept);
    busy = saved;
    return kept;
}
