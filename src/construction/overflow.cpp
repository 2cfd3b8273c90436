/*
 * Checks the inputs of a tank overflow and computes water heights over its comb and holes, the
 * speed through the comb, and the level in a vertical hole. InputRefusal belongs before
 * ComputeHeads and CombSpeed, which divide by the hole count, the hole diameter or the open comb
 * width. CombSpeed works from the heads of ComputeHeads. The vertical-hole functions work in
 * metres and share one geometry, so WaterChords can trace the water up to a level found by
 * VerticalHoleLevel.
 */
#include "overflow.h"

#include "shell/core/Numeric.h"

#include <cmath>

namespace Overflow {

namespace {

constexpr double kLowerComb = 2.50563993507019;
constexpr double kUpperComb = 3.37389849802779;
constexpr double kHoleRim = 1.57289149629922;
// The velocity head v²/(2g) in mm of a flow in l/h through a hole of area π·d²/4, d in metres.
constexpr double kOrifice = 6.375529104991e-12;
constexpr double kFullHole = 6.375529104991e-15;
constexpr double kSurfaceTension = 0.072;
constexpr double kSeawater = 1023;

double TwoThirds(double x)
{
    return std::pow(x, 2.0 / 3.0);
}

// 2·arccos(x) with the end points settled: x = −1 is the whole circle.
double WettedAngle(double x)
{
    if (x <= -1)
        return 2 * M_PI;
    if (x >= 1)
        return 0;
    return 2 * ArcCos(x);
}

} // namespace

std::optional<Refusal> InputRefusal(const Inputs& in)
{
    const QString oneHole = QStringLiteral("Il faut au moins un trou !");
    // Written as a negated comparison so that a NaN count is refused too.
    if (!(in.n >= 1))
        return Refusal{oneHole, Field::None};
    if (!(in.nv >= 1))
        return Refusal{oneHole, Field::None};
    // A negative length, flow or passage has no meaning; the powers of the heads would have none.
    const std::pair<double, Field> signs[] = {
        {in.Lt, Field::KLo},    {in.Wt, Field::KLa},    {in.Ht, Field::Khe}, {in.Q, Field::KQ},
        {in.Lb, Field::SurvLo}, {in.Wb, Field::SurvLa}, {in.S, Field::KS},   {in.P, Field::KP}};
    for (const auto& [value, field] : signs)
        if (value < 0)
            return Refusal{QStringLiteral("Les valeurs négatives ne sont pas acceptées."), field};
    // This test has to follow the sign test: a negative S and a negative P would give a positive
    // product and pass.
    if (in.S * (in.P / 10) < 1)
        return Refusal{QStringLiteral("Passage libre de la surverse trop étroit."), Field::KS};
    const QString tooSmall = QStringLiteral("Le diamètre des trous ne peut pas être inférieur à 1 mm");
    if (in.D < 1)
        return Refusal{tooSmall, Field::Dia};
    if (in.Dv < 1)
        return Refusal{tooSmall, Field::KDv};
    if (in.Dv > kLargestVerticalHole)
        return Refusal{QStringLiteral("Le diamètre du trou vertical ne peut pas dépasser 1000 mm"),
                       Field::KDv};
    return std::nullopt;
}

Heads ComputeHeads(const Inputs& in)
{
    Heads h;
    // The open comb width in mm, with S in cm and P acting as a percentage: 50 cm at 40 gives 200
    // mm.
    const double a = in.S * (in.P / 10);
    // Weir law, head in mm as the 2/3 power of flow per width: 2000 l/h over 200 mm gives 11.6 mm
    // here and 15.7 mm for h1max.
    h.h1min = kLowerComb * TwoThirds(in.Q / a);
    h.h1max = kUpperComb * TwoThirds(in.Q / a);
    h.hw = kHoleRim * TwoThirds((in.Q / in.n) / in.D);
    const double d = in.D / 1000;
    // A drilled hole passes only kDrilledHole of what its full area would at the velocity head, so
    // the water stands 1/kDrilledHole² higher over it than the bare velocity head says.
    h.ho = kOrifice * ((in.Q / in.n) * (in.Q / in.n)) / (d * d * d * d) /
           (kDrilledHole * kDrilledHole);
    return h;
}

Refusal OrificeRefusal()
{
    return Refusal{QStringLiteral("Débit trop élevé ou diamètre des trous ou de la descente trop faible."),
                   Field::KD};
}

Speed CombSpeed(const Inputs& in, const Heads& h)
{
    Speed s;
    // Dividing by 2000 takes the mean of the two heads and turns mm into metres. A zero flow gives
    // no head, and the guard below avoids dividing by it.
    const double hm = (h.h1max + h.h1min) / 2000;
    if (hm > 0) {
        const double a = in.S * (in.P / 10);
        s.v = (in.Q / 1000 / 3600) / ((a / 1000) * hm);
        // For 2000 l/h over 200 mm, v is 0.204 m/s against a limit of 0.144 m/s, a ratio of 1.42.
        s.limit = 2 * std::sqrt((kSurfaceTension / kSeawater) / hm);
        s.ratio = s.v / s.limit;
    }
    return s;
}

double AdvisedCombLength(const Inputs& in)
{
    return 100 * (in.Q / 59) / in.P;
}

QString SpeedWarning(const Inputs& in)
{
    return QStringLiteral(
               "Vitesse de l'eau trop élevée, risque de bruit;\naugmentez la longueur de la surverse à ") +
           Format3Sig(AdvisedCombLength(in)) +
           QStringLiteral(" cm\nou augmentez l'espace entre les dents ou diminuez le débit.");
}

std::optional<int> Whole(double value)
{
    // Keeps huge values away from CLng. The half unit beyond each end may still round into range,
    // so the rounded value is tested again below.
    if (!std::isfinite(value) || value < -32768.5 || value > 32767.5)
        return std::nullopt;
    const long long w = CLng(value);
    if (w < -32768 || w > 32767)
        return std::nullopt;
    return int(w);
}

QString WholeText(double value)
{
    const auto w = Whole(value);
    return w ? Str(*w) : QStringLiteral("?");
}

VerticalLevel VerticalHoleLevel(double dv, double nv, double Q)
{
    const double r = dv / 2;
    // Raises the water by 0.1 mm at a time and returns the first depth whose flow exceeds Q, so
    // the answer is at most about one step too high.
    for (double h = 0.0001; h <= dv; h += 0.0001) {
        const double theta = WettedAngle((r - h) / r);
        const double A = r * r * (theta - std::sin(theta)) / 2;
        const double f = A / ((3.14159 / 4) * dv * dv);
        // The flow coefficient rises with the filled share f of the hole, and the last term adds
        // to it for shallow water.
        const double Cd = (1 + f * f) * (0.35 + 0.002 * dv / h);
        // 19.62 is 2g, and 3600000 turns m³/s into l/h to compare with Q.
        const double Qh = std::sqrt(19.62 * h) * A * Cd * nv * 3600000;
        if (Qh > Q)
            return {h, false};
    }
    const double q = Q / nv;
    // Even a full hole cannot carry Q in the scan, so the level is the hole's centre plus the
    // velocity head of the flow per hole, in metres; true marks this case.
    return {r + kFullHole * (q * q) / (dv * dv * dv * dv), true};
}

std::vector<Chord> WaterChords(double dv, double h)
{
    std::vector<Chord> chords;
    const double r = dv / 2;
    // Water above the hole adds no chords, as the circle ends at dv.
    const double top = Min(dv, h);
    for (double y = 0.0001; y <= top; y += 0.0001) {
        const double theta = WettedAngle((r - y) / r);
        // The chord is dv·sin(θ/2): with dv = 0.04, y = 0.01 gives 0.0346 and y = 0.02 the full
        // 0.04.
        chords.push_back({y, std::sin(theta / 2) * dv});
    }
    return chords;
}

} // namespace Overflow
