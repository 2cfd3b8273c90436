#pragma once

// The electrical model of one LED row: forward voltage against current, the power a current gives,
// the current a typed power needs, and the efficacy derating at a power per LED. Also the way every
// result of the LED windows is shown: three significant digits.

#include <QString>

namespace Led {

// Forward voltage (V) of one LED at `current` amperes.
double LedVoltageModel(double voltageFactor, double current);
// Efficacy factor of one LED driven at `power` watts (1.1132 at 0 W, 0.891 at 2.13 W).
double EfficacyDerating(double power);

// Three significant digits, halves upward: " 3.04", "0.5", " 1 000", "-.375"; "0" for 0. A value
// that is not a finite number shows "?".
QString Arrondi(double value);

// A box's number as the windows read it (TypedNumber: blanks ignored, "," as the point, leading
// number, no number reads 0). A number beyond the double range reads as NaN, which shows as "?"
// wherever it goes.
double Num(const QString& text);

// What a current gives one LED: the voltage and power texts as shown, and the derating of the power
// as shown.
struct Drive {
    QString voltage;
    QString power;
    double derating = 0;
};
Drive DriveFromCurrent(double voltageFactor, const QString& currentText);

// The current a power needs, found by 1 mA steps from 0 until current × voltage reaches the power
// (the model voltage falls to 0 near 11.79 A, which ends the search for any power). `current` is the
// sum of the steps in amperes, `voltage` the model voltage there.
struct PowerSolution {
    double current = 0;
    double voltage = 0.1;
    int steps = 0;
};
PowerSolution SolveCurrentForPower(double voltageFactor, double power);
// The current text the window shows for a solution: whole milliamperes, cut (2855 steps show 2854).
QString CurrentText(const PowerSolution& s);

// "Le courant ne peut pas dépasser 1500 mA."
QString MaxCurrentMessage(double maxCurrent);

} // namespace Led
