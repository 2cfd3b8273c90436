/*
 * Turns the texts of one water analysis into the texts, colours and numbers of a result page.
 * ComputeAnalysis runs in a fixed order because each stage feeds the next: totals, sulphate and
 * alkalinity, ions, chloride from the balance, total solids, salinity, then the norms scaled to
 * that salinity. SalinityFromSolids inverts the density formula by search, while Rho35 and
 * AlkalinityFactor serve the alkalinity conversion. An unreadable value or an impossible total
 * ends the run early with valid false, so valid has to be tested before the other fields are used.
 */
#include "analysis.h"

#include "shell/core/Numeric.h"
#include "shell/formulas/Colour.h"
#include "shell/formulas/SeawaterDensity.h"

#include <cmath>

namespace Lab {

namespace {

constexpr double kSulphateFromSulphur = 96.07 / 32.06;
constexpr double kNa = 22.98976928, kCa = 40.078, kMg = 24.305, kK = 39.0983, kSr = 87.62;
constexpr double kSO4 = 96.062, kBr = 79.904, kF = 18.9984, kCl = 35.453;
// Dividing dKH by this gives meq/l: 7 dKH is 2.5 meq/l.
constexpr double kDkhPerMeq = 2.8;
constexpr double kBoricFromBoron = 61.83 / 10.81;
constexpr int kBlack = 0, kRed = 255, kBlue = 255 * 65536;

// Format then "," to ".", as every number the page shows is written.
QString Fmt(double v, const QString& pattern)
{
    return FormatNumber(v, pattern).replace(u',', u'.');
}

// A value a reef keeper could never send to a laboratory: nothing is worked out from it.
bool Readable(double x)
{
    return std::isfinite(x) && std::fabs(x) < 1e12;
}

} // namespace

double Rho35(double t)
{
    return 1.028184 - 7.018849e-05 * t - 5.463227e-06 * t * t + 2.101048e-08 * t * t * t;
}

double AlkalinityFactor(double t, double a)
{
    // The fit is centred on 20 °C, where d is 0 and only the constant coefficients remain.
    const double d = t - 20;
    return (50.141 - 0.1666 * d) + (2.4797 - 0.00802 * d) * a + (0.001232 * d - 0.50566) * a * a +
           (0.038006 - 6.34e-05 * d) * a * a * a;
}

std::optional<double> SalinityFromSolids(double tds, double t)
{
    // An infinite total passes this test and is turned away by the upper bound below.
    if (std::isnan(tds) || !std::isfinite(t))
        return std::nullopt;
    if (!(tds > 0))
        return 0.0;
    const auto holds = [t](double s) { return SeawaterDensity(float(s), float(t)) * s / 1000; };
    const long long last = (long long)(HighestSalinity * 1000);
    // Written as a negated comparison so that a NaN density is refused as well.
    if (!(tds <= holds(last * 0.001)))
        return std::nullopt;
    // The solids a litre holds grow with the salinity: halve the steps down to the one where the
    // search from 0 stops, then replay its last few steps with the same running sum it would hold.
    long long lo = 0, hi = last;
    // Throughout the loop lo holds too little and hi holds enough; salinity 0 holds nothing and
    // the top step was checked above, so both ends start out true.
    while (hi - lo > 1) {
        const long long mid = lo + (hi - lo) / 2;
        if (tds > holds(mid * 0.001))
            lo = mid;
        else
            hi = mid;
    }
    const long long start = hi > 3 ? hi - 3 : 0;
    double s = 0;
    // Adding 0.001 repeatedly gathers rounding errors that k * 0.001 would not have, so a
    // multiplication here could change the last digits of the result.
    for (long long k = 0; k < start; ++k)
        s += 0.001;
    // The replay starts up to three steps early to absorb that rounding drift; the cap of 16 keeps
    // the loop finite.
    for (int extra = 0; extra < 16 && tds > holds(s); ++extra)
        s += 0.001;
    return s;
}

AnalysisPage ComputeAnalysis(const AnalysisInput& in, const ElementTable& table)
{
    AnalysisPage page;
    const int n = table.n();
    std::array<double, ElementCount + 1> x{};
    for (int i = 1; i <= ElementCount; ++i) {
        x[std::size_t(i)] = SafeVal(in.dose[std::size_t(i)]);
        if (!Readable(x[std::size_t(i)]))
            page.valid = false;
    }
    const double t = SafeVal(in.temperature);
    if (!Readable(t))
        page.valid = false;
    if (!page.valid)
        return page;
    // X reads x by reference, so the chloride written into x further down is seen by every later
    // X(Cl).
    const auto X = [&x](int i) { return x[std::size_t(i)]; };

    double oligo = 0;
    for (int i = FirstTrace; i < FirstPollutant; ++i)
        oligo += X(i);
    page.oligo = Fmt(oligo, QStringLiteral("0.0"));
    double polluants = 0;
    // With the full 41 rows this stops at 39, leaving out PO4 and NO3, which are in ppm and not
    // ppb.
    for (int i = FirstPollutant; i <= n - 2; ++i)
        polluants += X(i);
    page.polluants = Fmt(polluants, QStringLiteral("0.0"));

    const double so4 = X(S) * kSulphateFromSulphur;
    // Adding 0.5 before Int rounds to the nearest whole: 900 ppm of sulphur gives 2696.9 and shows
    // 2697.
    page.ppmSO4 = Str(Int(so4 + 0.5));

    // The factor wants alkalinity per kilogram, hence the division by density. For 7 dKH at 20 °C,
    // 2.5 / 1.02476 gives a = 2.44 and f = 53.73, so ppmKH shows 134.
    const double a = (X(KH) / kDkhPerMeq) / Rho35(t);
    const double f = AlkalinityFactor(t, a);
    page.ppmKH = Str(Int(f * X(KH) / kDkhPerMeq + 0.5));

    // Milligrams over molar mass, times the charge, give meq/l: 400 ppm of calcium is 2 * 400 /
    // 40.078 = 19.96.
    const double na = X(Na) / kNa, ca = 2 * X(Ca) / kCa, mg = 2 * X(Mg) / kMg, k = X(K) / kK;
    const double sr = 2 * X(Sr) / kSr, sulphate = 2 * so4 / kSO4, kh = X(KH) / kDkhPerMeq;
    const double br = X(Br) / kBr, fl = X(F) / kF;
    const auto plus = [](double v) { return QStringLiteral("+") + Format3Sig(v); };
    const auto minus = [](double v) { return QStringLiteral("-") + Format3Sig(v); };
    page.ionsNa = plus(na);
    page.ionsCa = plus(ca);
    page.ionsMg = plus(mg);
    page.ionsK = plus(k);
    page.ionsSr = plus(sr);
    page.ionsSO4 = minus(sulphate);
    page.ionsKH = minus(kh);
    page.ionsBr = minus(br);
    page.ionsF = minus(fl);

    const double cations = na + ca + mg + k + sr;
    const double anions = sulphate + kh + br + fl;
    const double b = cations - anions;
    // Chloride is filled in only when the other ions leave more than 1 meq/l of positive charge
    // and no value was typed. A surplus of 545 gives 35.453 * 545, written as 19322.
    if (b > 1 && !in.chlorideTyped) {
        page.chloride = Fmt(kCl * b, QStringLiteral("0"));
        // The rounded text is read back so that the ions, charge and solids below agree with the
        // chloride shown.
        x[Cl] = SafeVal(*page.chloride);
    }
    const double cl = X(Cl) / kCl;
    page.ionsCl = minus(cl);

    // What is left within 1 meq/l either way counts as balanced; beyond that, blue marks too many
    // anions and red too many cations.
    const double c = cations - anions - cl;
    if (std::fabs(c) < 1) {
        page.charge = QStringLiteral("0");
        page.chargeColour = kBlack;
    } else if (c < 0) {
        page.charge = Format3Sig(c);
        page.chargeColour = kBlue;
    } else {
        page.charge = plus(c);
        page.chargeColour = kRed;
    }

    // Boron is counted as boric acid and alkalinity as its ppm figure; dividing by 1000 turns
    // milligrams into the grams the search expects.
    const double tds = (X(K) + X(Mg) + X(Ca) + X(Na) + X(B) * kBoricFromBoron + f * X(KH) / kDkhPerMeq + so4 +
                        X(Sr) + X(Cl) + X(Br) + X(F)) /
                       1000;
    const std::optional<double> found = SalinityFromSolids(tds, t);
    // The ion and charge fields are already filled at this point, so a page returned here is
    // partly written.
    if (!found) {
        page.valid = false;
        return page;
    }
    const double s = *found;
    page.salinity = s;
    page.seawater = s > SeawaterLimit;
    if (page.seawater) {
        page.salTDS = QStringLiteral("Salinité");
        page.pptppm = QStringLiteral("ppt");
        page.ppt = Str(Int(s * 100 + 0.5) / 100);
    } else {
        page.salTDS = QStringLiteral("TDS");
        page.pptppm = QStringLiteral("ppm");
        // Both totals are read back from their one-decimal texts and are in ppb, hence the
        // division by 1000. A salinity of 0.05 with 2 ppm NO3 and 500 ppb of trace elements gives
        // 50 + 2 + 0.5 = 52.50.
        const double p = SafeVal(page.polluants), o = SafeVal(page.oligo);
        page.ppt = Fmt(s * 1000 + X(NO3) + X(PO4) + (p + o) / 1000, QStringLiteral("0.00"));
    }
    const double rho = SeawaterDensity(float(s), float(t));
    page.mv = Str(Int(rho * 100 + 0.5) / 100);
    page.sg = Fmt(rho / PureWaterDensity(t), QStringLiteral("0.00000"));
    page.normScale = s / 35;
    // Below a salinity of 1 ppt the norms are taken as 0, and this flag keeps the relative
    // deviation from dividing by them.
    const bool scaled = page.normScale >= 1.0 / 35;

    // Only the elements with a norm box (1 to 39) and a positive norm are compared: a norm of 0
    // would leave nothing to divide by.
    for (int i = 1; i <= std::min(n, LastWithNorm); ++i) {
        const double norm = table.row(i).norm;
        if (!(norm > 0))
            continue;
        NormCell& cell = page.cells[std::size_t(i)];
        cell.reached = true;
        const double v = scaled ? norm * page.normScale : 0;
        cell.norm = Fmt(v, NormPattern(v));
        int tolerance = 0;
        if (i < FirstTrace)
            tolerance = 10;
        else if (i < FirstPollutant)
            tolerance = table.row(i).category != 0 ? 100 : 0;
        cell.back = int(DeviationColour(in.dose[std::size_t(i)], v, tolerance));
        cell.text = ContrastTextColour(cell.back);
        if (X(i) == 0)
            continue;
        // Against a scaled norm of 400, a value of 430 gives 0.075 and shows +7.5%, while 500
        // gives 0.25 and shows + 25%.
        const double delta = scaled ? (X(i) - v) / v : X(i);
        const double size = std::fabs(delta);
        if (size < 0.1) {
            cell.delta = Fmt(delta, QStringLiteral("+0.0%;-0.0%;0.0%"));
        } else if (size < 1) {
            cell.delta = Fmt(delta, QStringLiteral("+ 0%;- 0%; 0%"));
        } else {
            // From a deviation of 100 % on, the difference itself is shown: 5 against a norm of 2
            // gives 1.5, and 2 * 1.5 shows +3.0.
            cell.bold = true;
            cell.delta = scaled ? Fmt(v * delta, QStringLiteral("+0.0;-0.0;0.0"))
                                : Fmt(delta, QStringLiteral("+0;-0;0"));
        }
    }

    // Alkalinity is judged against a range, so the norm and difference set by the loop are
    // replaced here; the colours it set are kept.
    NormCell& alk = page.cells[KH];
    alk.norm = Fmt(7 * page.normScale, QStringLiteral("0.0"));
    const double lo = SafeVal(alk.norm);
    // The upper limit rises with nitrate but stays at or below 11: NO3 of 0.5 gives 8.5, while 2
    // would give 13 and is held at 11.
    if (!in.dose[NO3].isEmpty())
        page.normeKHmax = Fmt(Min(11.0, Max(lo, 3 * X(NO3) + 7)), QStringLiteral("0.0"));
    else
        page.normeKHmax = QStringLiteral("11");
    const double hi = SafeVal(page.normeKHmax);
    // The difference is measured from the nearer limit: with a range of 7 to 11, 6.5 shows -0.5, 8
    // shows 0 and 12 shows +1.0.
    if (lo > X(KH))
        alk.delta = Fmt(X(KH) - lo, QStringLiteral("+0.0;-0.0;0.0"));
    else if (hi >= X(KH))
        alk.delta = QStringLiteral("0");
    else
        alk.delta = Fmt(X(KH) - hi, QStringLiteral("+0.0;-0.0;0.0"));
    return page;
}

} // namespace Lab
