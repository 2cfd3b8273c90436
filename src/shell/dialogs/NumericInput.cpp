#include "shell/dialogs/NumericInput.h"

#include "shell/core/Numeric.h"
#include "shell/dialogs/TypingSettle.h"

#include <QLineEdit>

QString FilterNumericInput(bool& busy, QLineEdit* box)
{
    const QString typed = box->text();
    const QString kept = FilterNumericText(typed);
    const bool saved = busy;
    busy = true;
    const int caret = box->cursorPosition();
    // Rewriting an unchanged text would only lose the box's undo history and selection.
    if (box->text() != kept) {
        box->setText(kept);
        box->setCursorPosition(qMin(caret, int(kept.size())));
    }
    // Under the keeper's typing the filtered text is still what was typed, and stays.
    Typing::Filtered(box, typed, kept);
    busy = saved;
    return kept;
}
