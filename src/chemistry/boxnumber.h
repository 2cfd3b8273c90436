#pragma once

// Reading a typed figure without letting an absurd one stop the window: Val raises an overflow for
// a number beyond the double range (300 digits typed, say); here it reads as NaN, which the
// computations carry through to a "?" or a refusal.

#include <QString>

double ValOrNaN(const QString& text);
