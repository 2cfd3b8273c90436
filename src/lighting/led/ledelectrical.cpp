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
    if (!std::isfinite(value))
        return QStringLiteral("?");
    if (value == 0)
        return QStringLiteral("0");
    const double d = 2 - Int(Log10(std::fabs(value)));
    const double scale = std::pow(10.0, d);
    const double r = Int(value * scale + 0.5) / scale;
    if (!std::isfinite(r))
        return QStringLiteral("?");
    QString s = Str(r);
    if (r >= 0 && r < 1)
        s = u'0' + s.mid(1);
    if (Num(s) >= 1000 && s.size() > 3)
        s.insert(s.size() - 3, u' ');
    return s;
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
