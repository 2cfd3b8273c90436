#pragma once

// Reading a typed number the way every construction tool does, without letting an absurd entry
// (hundreds of digits) stop the window: such a text reads as "not a number" and the tool shows "?".

#include <QString>

namespace Construction {

// Val of the text; a number beyond the double range gives NaN instead of run-time error 6.
double FieldNumber(const QString& text);

// True for a value the windows may show and compute with.
bool Finite(double value);

} // namespace Construction
