#pragma once

// What the construction tools may show and compute with. Their boxes read through TypedNumber
// (shell/core/Numeric.h), which gives NaN for an absurd entry (hundreds of digits) rather than
// stopping the window; such a figure is not finite and the tool shows "?".

namespace Construction {

// True for a value the windows may show and compute with.
bool Finite(double value);

} // namespace Construction
