#include "shell/dialogs/NumericInput.h"

#include "shell/core/Numeric.h"

#include <QLineEdit>

QString FilterNumericInput(bool& busy, QLineEdit* box)
{
    const QString kept = FilterNumericText(box->text());
    const bool saved = busy;
    busy = true;
    const int caret = box->cursorPosition();
    // Rewriting an unchanged text would only lose the box's undo history and selection.
    if (box->text() != kept) {
        box->setText(kept);
        box->setCursorPosition(qMin(caret, int(kept.size())));
    }
    busy = saved;
    return kept;
}
