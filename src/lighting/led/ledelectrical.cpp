#include "ledelectrical.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"

#include <cmath>
#include <limits>

namespace Led {

double LedVoltageModel(double voltageFactor, double current)
{
    return voltageFactor * (-0.0548 * current * current + 0.4108 * current + 2.7765);
}

double EfficacyDerating(double power)
{
    return 0.0067 * power * power - 0.1186 * power + 1.1132;
}

QString Arrondi(double value)
{
    // The program's three figures: every group of thousands marked, "-0.375" with its zero, an
    // exponent left whole and no scale past a double's range.
    return Format3Sig(value);
}

double Num(const QString& text)
{
    return TypedNumber(text);
}

Drive DriveFromCurrent(double voltageFactor, const QString& currentText)
{
    Drive d;
    d.voltage = Arrondi(LedVoltageModel(voltageFactor, Num(currentText) / 1000));
    // The power comes from the current as typed and the voltage as shown, the derating from the
    // power as shown: what the user reads is what the figures use.
    d.power = Arrondi(Num(currentText) * Num(d.voltage) / 1000);
    d.derating = EfficacyDerating(Num(d.power));
    return d;
}

PowerSolution SolveCurrentForPower(double voltageFactor, double power)
{
    PowerSolution s;
    // The voltage reaches 0 after about 11 800 steps for any positive factor; the cap only guards
    // against a factor that is not a finite number.
    constexpr int kMaxSteps = 20000;
    while (s.current * s.voltage < power && s.voltage > 0 && s.steps < kMaxSteps) {
        s.current += 0.001;
        s.voltage = LedVoltageModel(voltageFactor, s.current);
        ++s.steps;
    }
    return s;
}

QString CurrentText(const PowerSolution& s)
{
    return Str(Int(1000 * s.current));
}

QString MaxCurrentMessage(double maxCurrent)
{
    return QStringLiteral("Le courant ne peut pas dépasser") + Str(maxCurrent) + QStringLiteral(" mA.");
}

} // namespace Led
