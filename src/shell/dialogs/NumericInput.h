#pragma once

// The numeric filtering of a text box, as every tool applies it while the user types.

#include <QString>

class QLineEdit;

// Keeps digits, "-" and one decimal point ("," reads "."), rewrites the box under the caller's busy
// flag and leaves the caret where the user was typing, less what it removed before it. Returns the kept
// text.
QString FilterNumericInput(bool& busy, QLineEdit* box);
