/*
 * Turns the catalogue records and the typed goals into the rows of the selection list, then sorts,
 * copies, prints and describes that list. A pass starts in RunSelection: Evaluate works out the
 * count, dimming, height and refusal reasons of a record, then FullRow writes a retained one or,
 * in the rejected mode, ShortRow a refused one. Rows are fixed-width text and SortRows compares
 * slices of it, so the widths written here, the column starts and the title lines must agree.
 * SelectionRefusal belongs before a pass, because the formulas divide by some of the inputs it
 * checks. Records keep state between passes: cached name traits and blue share, and the last power
 * and count.
 */
#include "LuminaireSelection.h"

#include "shell/core/Numeric.h"
#include "shell/formulas/LightFormulas.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace {

// A whole number with its sign place, written straight from its digits into a buffer of its own.
class WholeChars {
public:
    // Fills the buffer backwards from its end, so the length need not be known first: -42 stores
    // '2', '4', then '-'.
    explicit WholeChars(long long v)
    {
        // The magnitude is taken in unsigned arithmetic because negating the smallest long long
        // would overflow.
        unsigned long long u =
            v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        // The test comes after the first digit, so that zero still writes "0".
        do {
            buf_[--start_] = char('0' + u % 10);
            u /= 10;
        } while (u);
        // A non-negative number gets a blank in the sign place, so 42 reads " 42".
        buf_[--start_] = v < 0 ? '-' : ' ';
    }
    // The thousands mark of the figures rounded to tens: one dot before the last three digits.
    void DotBeforeLastThree()
    {
        // Shifts everything before the last three digits one place left and puts the dot in the
        // gap: " 1230" becomes " 1.230". Needs at least four digits, and is to be called once.
        std::memmove(buf_ + start_ - 1, buf_ + start_, size_t(kEnd - 3 - start_));
        --start_;
        buf_[kEnd - 4] = '.';
    }
    // The view points into this object's own buffer, so the object must outlive it.
    QLatin1String View() const { return QLatin1String(buf_ + start_, kEnd - start_); }

private:
    // Room for the 19 digits of the largest magnitude, the sign place and one dot, with some to
    // spare.
    static constexpr int kEnd = 27;
    char buf_[kEnd];
    int start_ = kEnd;
};

// The figures written from their digits: a whole number below the exponent form, and a figure
// rounded to tens ("1.230" from 1000 up); none for the rest, which the shell's helpers write.
std::optional<WholeChars> WholeFigure(double value)
{
    // The bound keeps the cast within long long and turns infinities away; a NaN already fails the
    // equality. 12 gives " 12", while 12.5 gives nothing.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return WholeChars(static_cast<long long>(value));
    return std::nullopt;
}

std::optional<WholeChars> TensFigure(double value)
{
    // 1234 gives floor(123.4 + 0.5) = 123, hence 1230 and the text " 1.230".
    const double tens = std::floor(value * 0.1 + 0.5); // the shell's rounding to tens
    // Up to a million, a figure has one group of thousands to mark; the shell marks larger ones.
    if (value == 0 || !(std::fabs(tens) < 1e5))
        return std::nullopt;
    // Multiplied by ten as an integer, so the last digit is exactly 0.
    const long long whole = static_cast<long long>(tens) * 10;
    WholeChars chars(whole);
    if (whole >= 1000)
        chars.DotBeforeLastThree();
    return chars;
}

// The name column: 46 characters, dots after a short name, "Ø" closing an obsolete one.
QString NameColumn(const LuminaireRecord& r)
{
    // Cutting and then filling makes the text exactly 46 characters, so index 45 exists and the
    // columns after it stay in place. The closing "Ø" replaces the last character instead of
    // lengthening the name.
    QString name = r.Name.left(46);
    while (name.size() < 46)
        name += u'.';
    if (r.Obsolete)
        name[45] = QChar(0xD8);
    return name;
}

} // namespace

// A keystroke rebuilds up to thousands of rows of a dozen numbers each, nearly all whole numbers or
// figures rounded to tens: those are written from their digits, the rest by the shell's helpers.
QString RowNumber(double value)
{
    // The QString is built while the figure still lives, since the view does not own its
    // characters.
    if (const auto figure = WholeFigure(value))
        return QString(figure->View());
    return SignPlaceText(value);
}

QString RowTens(double value)
{
    if (const auto figure = TensFigure(value))
        return QString(figure->View());
    // Zero is written without a sign place, unlike the other short figures here; TensFigure leaves
    // it out for that reason.
    return value == 0 ? QStringLiteral("0") : FormatLikeDotted(value, 9999);
}

// Gives the first reason not to start a selection, or an empty text when it may run. RunSelection
// does not repeat these checks, so they have to come before it.
QString SelectionRefusal(const SelectionInputs& in)
{
    // FullRow divides by the surface for the lux and PAR columns.
    if (in.surface == 0)
        return QStringLiteral("La superficie du bac ne peut pas être nulle.");
    // Only the exact mode takes this number as the count itself; in the other modes 0 means that
    // no limit applies.
    if (in.maxLum < 1 && in.countMode == CountExact)
        return QStringLiteral("Il faut au moins une rampe !");
    if (in.requiredFlux == 0)
        return QStringLiteral("L'éclairement ne peut pas être nul");
    // A negative goal would ask for a negative count of luminaires, and the per-unit tank area then
    // divides by that count: refuse it like a zero goal.
    if (in.requiredFlux < 0)
        return QStringLiteral("L'éclairement ne peut pas être négatif");
    return QString();
}

// False for the names whose count may exceed the typed maximum. "T5" must be the whole name,
// "module" matches in upper or lower case, and the other two are case-sensitive.
bool IsCountLimited(const QString& name)
{
    return !(name == QStringLiteral("T5") || name.toLower().contains(QStringLiteral("module")) ||
             name.contains(QStringLiteral("Cree")) || name.contains(QStringLiteral("Multichip")));
}

// Searches the blue share once and keeps it in the record, a negative value meaning not yet known.
// Code that changes Cct afterwards must set the field back to -1.
float NativeBlueFraction(LuminaireRecord& record)
{
    if (record.NativeBlueFraction < 0)
        record.NativeBlueFraction = BlueFractionForCct(record.Cct);
    return record.NativeBlueFraction;
}

namespace {

// Factor that takes a flux from blue share bn to share bg, each mix being the weighted mean of the
// white and blue figures. From 0 to 0.5 it is (68 + 14.85) / 136, about 0.61; equal shares give 1.
double FluxRatio(double bn, double bg)
{
    return (136 * (1 - bg) + 29.7 * bg) / (136 * (1 - bn) + 29.7 * bn);
}
// The same ratio for PPF, where blue weighs more than white: going from 0 to 0.5 gives 1.2505 /
// 0.431, about 2.9. More blue therefore lowers the lumens but raises the PPF.
double PpfRatio(double bn, double bg)
{
    return (0.431 * (1 - bg) + 2.07 * bg) / (0.431 * (1 - bn) + 2.07 * bn);
}

} // namespace

// Fills the goal figures of the records for one goal colour temperature. Evaluate does not read
// them: it works out its own from the native ones.
void UpdateGoalFluxes(std::vector<LuminaireRecord>& records, float goalCct, float whiteLedCct)
{
    const float bg = BlueFractionForCct(goalCct);
    for (LuminaireRecord& r : records) {
        if (r.Cct > whiteLedCct && r.CctStatus == 0) {
            const float bn = NativeBlueFraction(r);
            r.GoalFlux = float(r.NativeFlux * FluxRatio(bn, bg));
            r.GoalPpf = float(r.NativePpf * PpfRatio(bn, bg));
        } else {
            // Zeroed, so that a record which cannot be moved does not keep the figures of an
            // earlier goal.
            r.GoalFlux = 0;
            r.GoalPpf = 0;
        }
    }
}

// Quadratic in the colour temperature: at 6500 K it gives 2.96 - 20.15 + 66.79, about 49.6.
double LuxPerPar(double cct)
{
    return 7e-8 * cct * cct - 0.0031 * cct + 66.792;
}

namespace {
// More luminaires than any tank takes: the count searches stop there.
constexpr int kCountCeiling = 10000;
} // namespace

// Judges one record and works out its figures. A refusal does not end the work: reasons pile up
// and the later steps still run, so a rejected row can show a count and several causes. goalBlue
// must be the blue share of in.goalCctK, and is read only when a goal colour temperature is
// chosen. The record's caches are filled on the way.
Evaluation Evaluate(LuminaireRecord& record, const SelectionInputs& in, float goalBlue)
{
    Evaluation e;
    auto reject = [&e](const QString& reason) {
        e.retained = false;
        if (!e.reasons.isEmpty())
            e.reasons += QStringLiteral("; ");
        e.reasons += reason;
    };
    const double Q = in.requiredFlux;
    const double T = in.tolerance;
    const double N = in.maxLum;
    // With Q = 10000 and a tolerance of 10, the accepted band runs from 9000 to 11000.
    e.fluxMin = Q * (1 - T / 100);
    e.fluxMax = Q * (T / 100 + 1);
    LuminaireRecord::NameTraits& traits = record.Traits;
    // Runs once per record, so a later change of Name, Obsolete or LengthCm would go unseen unless
    // known is cleared.
    if (!traits.known) {
        traits.countLimited = IsCountLimited(record.Name);
        traits.diy =
            record.Name.contains(QStringLiteral("Cree")) || record.Name.contains(QStringLiteral("Multichip"));
        traits.length = Val(record.LengthCm);
        traits.nameColumn = NameColumn(record);
        traits.known = true;
    }
    e.countLimited = traits.countLimited;
    e.length = traits.length;

    // A build-it-yourself record answers to the first box alone; the current and obsolete boxes
    // are not asked about it.
    if (traits.diy) {
        if (!in.fab[0])
            reject(QStringLiteral("DIY"));
    } else {
        if (!in.fab[1] && !record.Obsolete)
            reject(QStringLiteral("Rampe actuelle"));
        if (!in.fab[2] && record.Obsolete)
            reject(QStringLiteral("Rampe obsolète"));
    }
    if (!record.HasTemplate() && in.withTemplateOnly)
        reject(QStringLiteral("Modèle non disponible"));

    // A luminaire that cannot be moved to the goal colour temperature keeps its native figures for
    // the rest of the evaluation, so that its row among the rejected ones still shows something real.
    e.cct = record.Cct;
    e.flux = record.NativeFlux;
    e.ppf = record.NativePpf;
    if (in.goalCct) {
        const float g = in.goalCctK;
        // An adjustable luminaire passes from the white LED temperature upwards. The others pass
        // only when their own temperature equals the goal exactly, and must not lie below the
        // white LED either.
        if (record.Cct < in.whiteLedCct || (record.CctStatus != 0 && g != record.Cct)) {
            reject(QStringLiteral("CCT native < CCT LED blanche"));
        } else {
            const float bn = NativeBlueFraction(record);
            e.cct = g;
            e.flux = record.NativeFlux * FluxRatio(bn, goalBlue);
            e.ppf = record.NativePpf * PpfRatio(bn, goalBlue);
        }
    }

    // The output of one unit in the unit of the goal, so that Q / F below is a number of
    // luminaires.
    e.F = in.parGoal ? e.ppf : e.flux;
    const double F = e.F;
    const float maxP = in.maxPercent / 100.0f;
    const float minP = in.minPercent / 100.0f;
    bool fullComputation = false;
    // Must come first, since the branches below divide by F. Leaving fullComputation false also
    // keeps the tank area from being divided by a count of 0.
    if (F <= 0) {
        reject(QStringLiteral("PAR inconnu"));
        e.n = 0;
    } else if (record.UnitPower < 6) {
        // For small units the count is just the nearest whole number, with no dimming or height
        // worked out: Q = 1000 and F = 300 give Int(3.83) = 3.
        e.n = Int(Q / F + 0.5);
    } else {
        fullComputation = true;
        if (in.countMode == CountExact) {
            // The count is imposed, so only the dimming remains to be found, in one direction or
            // the other.
            e.n = N;
            const float total = float(F * e.n);
            if (!in.fixedPower) {
                // The light needed sets the power: 4 units of 3000 for a goal of 10000 run at
                // 10000 / 12000, or 0.83 of their light, and the dimmer curve turns that into
                // power.
                e.lightFraction = Q / total;
                e.powerFraction = float(DimmerCurve(e.lightFraction));
            } else {
                // Here the power is typed and the light follows from it, so the goal may be
                // missed; FullRow marks that with + or -.
                e.powerFraction = float(in.powPercent / 100);
                e.lightFraction = DimmerCurveInverse(e.powerFraction);
            }
        } else {
            // Written only for a luminaire it rejects: most are not.
            auto countReason = [&] {
                return QStringLiteral("> ") + in.maxLumText + QStringLiteral(" rampe") +
                       (N > 1 ? QStringLiteral("s") : QString());
            };
            // Rounds up by negating twice: the fewest units that reach the lower bound at full
            // output. 9000 / 4000 = 2.25 gives -Int(-2.25) = 3.
            double n = -Int(-e.fluxMin / F);
            float total = float(F * n);
            if (e.countLimited && N != 0 && n > N) {
                reject(countReason());
            } else if (!(n <= kCountCeiling) || !std::isfinite(total)) {
                // A goal no tank could ask for: past the ceiling one unit more or less no longer
                // changes the count, and the steps below would never end.
                reject(n > N ? countReason() : QStringLiteral("?"));
            } else if (total > 0) {
                // The count was chosen for the lower bound, so full output may fall short of Q.
                // Three units of 3000 against 10000 would ask for 1.11, which is held at 1.
                double lf = Min(1.0, Q / total);
                // The first count is judged at a whole percent, so 80.4% still fits a maximum of
                // 80%. The recomputed values below are not rounded.
                float pf = float(Int(DimmerCurve(lf) * 100 + 0.5) / 100);
                // Total, light and power all depend on n, so this has to follow every change of n.
                auto recompute = [&] {
                    total = float(F * n);
                    lf = Q / total;
                    pf = float(DimmerCurve(lf));
                };
                if (n < N && pf > maxP) {
                    // Each added unit lowers the power, so jump close to where the power first fits
                    // instead of stepping unit by unit up to a count of millions; the last steps are
                    // taken one by one as before, so the result is the same.
                    const double fits = DimmerCurveInverse(Max(0.0, double(maxP)));
                    // The largest whole number below N, which leaves the step that reaches the
                    // limit to the loop.
                    const double below = std::ceil(N) - 1;
                    // fits is the light share at which the power equals the maximum. With Q =
                    // 10000, F = 1000 and fits = 0.5, 20 units would do; the jump stops at 18 and
                    // the loop finishes. A share of 0 fits at no count, hence the jump to just
                    // below N.
                    const double target = fits > 0 ? std::ceil(Q / (F * fits)) - 2 : below;
                    const double jump = Min(below, target);
                    // Moves forwards only, since a smaller target would undo the count needed for
                    // the lower bound.
                    if (jump > n) {
                        n = jump;
                        recompute();
                    }
                }
                // More units share the light, so each runs at less power. N stops the search even
                // for names free of the count limit.
                for (int step = 0; n < N && pf > maxP && step < kCountCeiling; ++step) {
                    n = n + 1;
                    recompute();
                }
                // The opposite way: fewer units work harder, down to a single one. The power may
                // then exceed the maximum, which is why both bounds are tested only after the two
                // loops.
                for (int step = 0; n > 1 && minP > pf && step < kCountCeiling; ++step) {
                    n = n - 1;
                    recompute();
                }
                const auto d = [pf] { return Str(Int(double(pf * 100.0f))); };
                if (pf > maxP)
                    reject(QStringLiteral("Dim") + d() + QStringLiteral("% > ") + in.maxPercentText +
                           QStringLiteral("%"));
                if (minP > pf)
                    reject(QStringLiteral("Dim") + d() + QStringLiteral("% < ") + in.minPercentText +
                           QStringLiteral("%"));
                // The count can pass the limit here when N is not whole: with N = 2.5 the loop
                // goes from 2 to 3.
                if (e.countLimited && N != 0 && n > N)
                    reject(countReason());
                e.lightFraction = lf;
                e.powerFraction = pf;
            } else {
                // Reached, for example, with a tolerance of 100%: the lower bound is then 0, no
                // unit is needed and there is no total to divide by.
                reject(QStringLiteral("?"));
            }
            e.n = n;
        }
    }

    if (fullComputation) {
        if (record.BeamAngle > 0) {
            // Tank area per luminaire in mm², 1 cm² being 100 mm²: a tank of 100 x 50 cm with 2
            // units gives 250000.
            const double A = in.tankLength * in.tankWidth * 100 / e.n;
            const double X = record.ExtentX, Y = record.ExtentY;
            // Light spreading by r on all sides of an X by Y source covers XY + 2r(X + Y) + πr². D
            // is the discriminant of setting that equal to A, so that the footprints together
            // cover the tank area.
            const double D = 4 * (X + Y) * (X + Y) - 12.56636 * (X * Y - A);
            double h = 0;
            if (D > 0) {
                // For a point source and A = 250000, r is about 282 mm, and a 90° beam reaches it
                // at a height of 282 mm. When the source already covers its share, r is not
                // positive and the height stays 0.
                const double r = (std::sqrt(D) - 2 * (X + Y)) / 2 / 3.14159;
                if (r > 0)
                    h = r / std::tan(record.BeamAngle / 180.0 * 3.14159 / 2);
            }
            const double t = std::tan(record.BeamAngle / 2.0 / 180 * 3.14159);
            // The length and width of the footprint at that height, turned from mm into cm to
            // compare with the tank.
            const double Ll = (X + 2 * h * t) / 10;
            const double Lw = (Y + 2 * h * t) / 10;
            // Half of the excess, that is the overhang at one end of a centred luminaire; 0 when
            // the light stays inside.
            const double oL = Max(0.0, (Ll - in.tankLength) / 2);
            const double oW = Max(0.0, (Lw - in.tankWidth) / 2);
            // Means of the source size and the footprint size. The lost fraction is half the sum
            // of overhang over mean for the two directions: 10 cm over a mean of 100, with none
            // across, gives 0.05.
            const double mL = (X / 10 + Ll) / 2;
            const double mW = (Y / 10 + Lw) / 2;
            e.height = h;
            // A footprint without length or width spreads no light past the tank.
            e.lostFraction = mL * mW > 0 ? (mL * oW + mW * oL) / (2 * mL * mW) : 0;
        }
        // With a model the light lost decides, so a luminaire longer than the tank is not refused
        // for its length alone; without one, length is all there is to compare.
        if (in.lengthFilter) {
            if (record.BeamAngle > 0) {
                if (e.lostFraction > 0.1)
                    reject(QStringLiteral("Flux perdu :") + FormatLike(100 * e.lostFraction, 999) +
                           QStringLiteral("% > 10%"));
            } else if (e.length > in.tankLength) {
                reject(QStringLiteral("Longueur ") + FormatLike(e.length, 99) + QStringLiteral("cm > bac"));
            }
        }
        // Height is in mm and the goal in cm, hence the division by ten.
        if (in.minHeight && e.height / 10 < in.goalHeight)
            reject(QStringLiteral("Hauteur < ") + in.goalHeightText + QStringLiteral("cm"));
    }

    // Every branch ends here, so the power shown is the curve at the final light share, rounded to
    // a hundredth, and replaces the value kept above.
    e.powerFraction = float(Int(DimmerCurve(e.lightFraction) * 100 + 0.5) / 100);
    // A typed power is shown as typed. Otherwise the product is taken in float before Int: 0.29f
    // lies just under 0.29, and the float product rounds to 29 where a double one would be cut to
    // 28.
    if (in.countMode == CountExact && in.fixedPower)
        e.dimming = in.powPercent;
    else
        e.dimming = Int(double(e.powerFraction * 100.0f));
    return e;
}

namespace {

// A figure right-aligned in `width` characters onto the row, a longer one losing its first characters.
template <typename Text> void PadOnto(QString& row, Text figure, int width)
{
    // The sign place is the first thing to go: " 100" in a width of 3 is written "100".
    if (figure.size() >= width) {
        row += figure.right(width);
        return;
    }
    for (qsizetype k = figure.size(); k < width; ++k)
        row += u' ';
    row += figure;
}

// RowNumber and RowTens, right-aligned onto the row without a text of their own for the usual figures.
void PadNumber(QString& row, double value, int width)
{
    // The figure stays alive until PadOnto has copied its characters. The text must stay the one
    // RowNumber gives, apart from the padding.
    if (const auto figure = WholeFigure(value))
        return PadOnto(row, figure->View(), width);
    const QString text = RowNumber(value);
    PadOnto(row, QStringView(text), width);
}

void PadTens(QString& row, double value, int width)
{
    if (const auto figure = TensFigure(value))
        return PadOnto(row, figure->View(), width);
    const QString text = RowTens(value);
    PadOnto(row, QStringView(text), width);
}

// Writes four characters in each branch, so the name starts at the same place. The ® of a
// luminaire with a model takes one of them, which leaves two digits and explains the bound of 100.
void CountOnto(QString& row, const LuminaireRecord& r, const Evaluation& e)
{
    if (r.UnitPower == 1) {
        row += QLatin1String("    ");
    } else if (e.n < 100 && r.HasTemplate()) {
        row += u'\u00AE';
        PadNumber(row, e.n, 2);
        row += u' ';
    } else {
        PadNumber(row, e.n, 3);
        row += u' ';
    }
}

// Falls back on building the column for a record that Evaluate has not seen yet.
void NameOnto(QString& row, const LuminaireRecord& r)
{
    // The column is the same at every key: the selection keeps it with the record's traits.
    if (r.Traits.known && !r.Traits.nameColumn.isEmpty())
        row += r.Traits.nameColumn;
    else
        row += NameColumn(r);
}

} // namespace

// Built in one text of its final size: every keystroke writes thousands of rows.
QString FullRow(const LuminaireRecord& r, const Evaluation& e, const SelectionInputs& in)
{
    const double n = e.n;
    const double lf = e.lightFraction;
    const double pf = e.powerFraction;
    QString row;
    row.reserve(kRowWidth + 16);
    CountOnto(row, r, e);
    NameOnto(row, r);
    // Both branches give six characters: light lost when a beam is known, length when not. The "!"
    // repeats the limits of the length filter, so it shows even with the filter off.
    if (r.BeamAngle > 0) {
        PadNumber(row, Int(100 * e.lostFraction + 0.5), 3);
        row += QLatin1String(" %");
        row += e.lostFraction > 0.1 ? u'!' : u' ';
    } else {
        PadNumber(row, Int(e.length + 0.5), 3);
        row += QLatin1String("cm");
        row += e.length > in.tankLength ? u'!' : u' ';
    }
    // The dots are as wide as the four-character figure and its unit, so the later columns do not
    // move.
    if (e.height > 0) {
        PadNumber(row, Int(e.height / 10 + 0.5), 4);
        row += QLatin1String(" cm ");
    } else {
        row += QLatin1String("........");
    }
    QChar mark = u' ';
    if (in.countMode == CountExact) {
        // "+" means too little light for the band and "-" too much: with 9000 to 11000, a
        // delivered 8500 is marked "+".
        const double delivered = e.F * n * lf;
        if (delivered < e.fluxMin)
            mark = u'+';
        else if (delivered > e.fluxMax)
            mark = u'-';
    }
    row += mark;
    PadNumber(row, e.dimming, 3);
    row += u'%';
    // Watts follow the power share and lumens the light share, as the dimmer curve makes the two
    // differ.
    PadNumber(row, Int(r.UnitPower * n * pf + 0.5), 4);
    row += QLatin1String(" W");
    PadTens(row, e.flux * n * lf, 7);
    row += QLatin1String(" lm");
    // Mean lux at the water surface; the second figure is what the water lets through to the
    // bottom.
    const double E = lf * (e.flux * n / in.surface);
    PadTens(row, E, 7);
    row += u'/';
    PadTens(row, Int(WaterTransmission(in.waterHeight) * E + 0.5), 6);
    row += QLatin1String(" Lux");
    // Guards the division when the unit power or the dimming is 0.
    if (r.UnitPower * pf > 0) {
        PadNumber(row, Int(e.flux * lf / (r.UnitPower * pf) + 0.5), 3);
        row += QLatin1String(" Lm/W");
    } else {
        row += QLatin1String(" ?? Lm/W");
    }
    // Each of the three texts takes nine characters, so the PAR column starts at the same place.
    if (r.CctStatus == 2) {
        row += QLatin1String(" TropBleu");
    } else if (r.CctStatus == 3) {
        row += QLatin1String("    ???  ");
    } else {
        PadTens(row, e.cct, 7);
        row += QLatin1String(" K");
    }
    // The question marks also matter to SortKey, which looks for them to put unknown PAR last.
    if (e.ppf > 0)
        PadTens(row, lf * (e.ppf * n / in.surface), 6);
    else
        row += QLatin1String("   ???");
    return row;
}

// Begins with the same count and name columns as FullRow, so sorting by name works on both kinds
// of row.
QString ShortRow(const LuminaireRecord& r, const Evaluation& e)
{
    QString row;
    row.reserve(52 + e.reasons.size());
    CountOnto(row, r, e);
    NameOnto(row, r);
    row += e.reasons;
    return row;
}

// Evaluates the whole catalogue once for the current inputs. Rows come out in catalogue order and
// keep the index of their record, which stays meaningful only while the records are not reordered.
std::vector<ListRow> RunSelection(std::vector<LuminaireRecord>& records, const SelectionInputs& in)
{
    std::vector<ListRow> rows;
    // The goal is the same for all records, so its blue share is searched once, outside the loop.
    const float goalBlue = in.goalCct ? BlueFractionForCct(in.goalCctK) : 0.0f;
    for (int i = 0; i < int(records.size()); ++i) {
        LuminaireRecord& r = records[size_t(i)];
        const Evaluation e = Evaluate(r, in, goalBlue);
        // Written back for refused records too, while PowerLight changes only when a full row is
        // made and otherwise keeps its earlier text.
        r.PowerFraction = e.powerFraction;
        r.UnitCount = float(e.n);
        if (in.countMode != CountRejected && e.retained) {
            rows.push_back({FullRow(r, e, in), i});
            r.PowerLight = RowNumber(Int(double(e.powerFraction * 100.0f))) + u'/' +
                           RowNumber(Int(e.lightFraction * 100));
        } else if (in.countMode == CountRejected && !e.retained) {
            rows.push_back({ShortRow(r, e), i});
        }
    }
    return rows;
}

// The key runs from the column to the end of the row, so later columns settle ties. Figures
// compare properly as text because they are right-aligned: the blank in " 85" sorts before the 1
// of "120".
QString SortKey(const QString& row, int column)
{
    QString key = row.mid(kColumnStart[size_t(column)]).toUpper();
    if (column == 5 && key.contains(u'?'))
        key.clear(); // unknown PAR goes last
    return key;
}

// Comb sort in place: far-apart rows are compared first and the gap shrinks to 1. Rows with equal
// keys may change their relative order.
void SortRows(std::vector<ListRow>& rows, int column)
{
    const int n = int(rows.size());
    if (n < 2)
        return;
    // The keys are cut once and travel with their rows: the order is the one of cutting them at every
    // comparison, without thousands of temporary texts.
    std::vector<QString> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        keys[size_t(i)] = SortKey(rows[size_t(i)].text, column);
    int gap = n;
    bool swapped = false;
    do {
        if (gap > 1) {
            // Twenty rows use the gaps 15, 11, 8, 6, 4, 3, 2 and 1; a gap of 9 or 10 is replaced
            // by 11.
            gap = int(gap / 1.3);
            if (gap == 9 || gap == 10)
                gap = 11;
        }
        swapped = false;
        for (int i = 0; i <= n - 1 - gap; ++i) {
            const QString& k1 = keys[size_t(i)];
            const QString& k2 = keys[size_t(i + gap)];
            // Names go up, the other columns down. Both tests are strict, since swapping equal
            // keys would keep the last passes going for ever.
            const bool swap = column == 1 ? (k2 < k1) : (k1 < k2);
            if (swap) {
                // Key and row must move together, or the later comparisons would judge the wrong
                // rows.
                std::swap(keys[size_t(i)], keys[size_t(i + gap)]);
                std::swap(rows[size_t(i)], rows[size_t(i + gap)]);
                swapped = true;
            }
        }
    } while (!(gap == 1 && !swapped));
}

// Words the criteria as a list before the selection runs, adding a line for an option only when it
// is on. The typed texts are reused, most of them trimmed of their sign place or padding.
QString SelectionWarningText(const WarningInputs& w)
{
    const QChar LF = u'\n';
    QString t;
    if (w.countMode == CountRejected)
        t = QStringLiteral("Le logiciel va sélectionner dans sa base de données les luminaires qui NE "
                           "correspondent PAS aux paramètres saisis, à savoir :");
    else
        t = QStringLiteral("Le logiciel va sélectionner dans sa base de données les luminaires qui "
                           "correspondent aux paramètres saisis, à savoir :");
    t += LF;
    if (w.parGoal)
        t += QStringLiteral("- obtenir un PAR moyen de ") + w.luxMid.trimmed() +
             QStringLiteral(" µE/m².s ± ") + w.tolerance + QStringLiteral("%;") + LF;
    else
        t += QStringLiteral("- obtenir un éclairement moyen de ") + w.luxMid.trimmed() +
             QStringLiteral(" lux ± ") + w.tolerance + QStringLiteral("%;") + LF;
    t += QStringLiteral("- sur un bac de ") + w.lo.trimmed() + QStringLiteral(" x ") + w.la.trimmed() +
         QStringLiteral(" cm avec ") + w.h.trimmed() + QStringLiteral(" cm d'eau;") + LF;
    t += QStringLiteral("- en utilisant maximum ");
    t += w.maxLumValue > 1 ? w.maxLum.trimmed() + QStringLiteral(" luminaires;")
                           : QStringLiteral("1 luminaire;");
    // The line is left out when no box is ticked, which avoids a lone dash.
    if (w.fab[0] || w.fab[1] || w.fab[2]) {
        t += LF + QStringLiteral("-");
        for (int i = 0; i < 3; ++i)
            if (w.fab[size_t(i)])
                t += u' ' + w.fabCaptions[size_t(i)];
    }
    t += LF + QStringLiteral("- réglés à une puissance de ") + w.minPercent.trimmed() +
         QStringLiteral(" à ") + w.maxPercent.trimmed() + QStringLiteral("%;");
    if (w.withTemplateOnly)
        t += LF + QStringLiteral("- pour lesquels un modèle est disponible;");
    if (w.minHeight)
        t += LF + QStringLiteral("- à une hauteur d'au moins ") + w.goalH + QStringLiteral("cm;");
    if (w.lengthFilter)
        t += LF + QStringLiteral("- dont la longueur est moins grande que le bac ou dont le flux perdu est "
                                 "inférieur à 10%.");
    // The maximum mode alone gets this closing notice; its PAR clause matches the refusal of
    // luminaires without a known PPF.
    if (w.countMode == CountMaximum) {
        t += LF + QStringLiteral("[B]Ceci ne constitue pas une recommandation pour ce bac.[/B]") + LF +
             QStringLiteral("Les luminaires qui ne répondent pas à ces critères ");
        if (w.parGoal)
            t += QStringLiteral("ou dont le PAR n'est pas connu ");
        t += QStringLiteral("n'apparaissent pas dans la liste.");
    }
    return t;
}

// Must follow SortRows, where column 1 is the one sorted upwards. Any column without a case of its
// own, such as 4, takes the last wording.
QString SortWording(int sortColumn)
{
    switch (sortColumn) {
    case 1: return QStringLiteral("alphabétique");
    case 2: return QStringLiteral("décroissant de puissance");
    case 3: return QStringLiteral("décroissant de flux");
    case 5: return QStringLiteral("décroissant de PAR");
    default: return QStringLiteral("décroissant de rendement");
    }
}

namespace {

// The rejected luminaires are always listed by name, whatever column the other modes sort on.
QString ListWording(const ListContext& c)
{
    return SortWording(c.countMode == CountRejected ? 1 : c.sortColumn);
}

// Works on its own copy. Runs of ordinary blanks may be collapsed where the text is pasted, which
// would break the columns.
QString NoBreak(QString s)
{
    s.replace(u' ', QChar(0xA0));
    return s;
}

} // namespace

// The blanks place each heading over its column: ShortRow's layout for the rejected mode,
// FullRow's for the others.
QString CopyTitleLine(int countMode)
{
    if (countMode == CountRejected)
        return QStringLiteral("Nbre            Marque - Type                     Raison du rejet");
    return QStringLiteral(
        "Nbre            Marque - Type                      L/FP  Hauteur Dim. Puiss   Flux    Ecl. "
        "surf/fond    Eff.       CCT     PAR");
}

QString PrintTitleLine(int countMode)
{
    if (countMode == CountRejected)
        return CopyTitleLine(countMode);
    return QStringLiteral(
        "Nbre            Marque - Type                             Hauteur Dim.Puiss   Flux  "
        "Eclairement surf/fond Eff.     CCT     PAR");
}

// Sums up the criteria in one sentence, from the texts as typed.
QString CopyFirstLine(const ListContext& c)
{
    QString t;
    if (c.countMode == CountRejected)
        t += QStringLiteral("Luminaires non retenus pour ");
    t += QStringLiteral("Bac de ") + c.lo.trimmed() + QStringLiteral(" x ") + c.la.trimmed() +
         QStringLiteral(" x ") + c.h.trimmed();
    if (c.parGoal)
        t += QStringLiteral(" cm de hauteur d'eau : PAR moyen = ") + c.luxMid.trimmed() +
             QStringLiteral(" µE/m².s ± ");
    else
        t += QStringLiteral(" cm de hauteur d'eau : éclairement moyen = ") + c.luxMid.trimmed() +
             QStringLiteral(" lux ± ");
    t += c.tolerance + QStringLiteral("% ");
    t += c.countMode == CountExact ? QStringLiteral("avec exactement ") : QStringLiteral("avec maximum ");
    t += c.maxLum.trimmed() + QStringLiteral(" luminaire") +
         (TypedNumber(c.maxLum) > 1 ? QStringLiteral("s") : QString());
    // The power range is named where it takes part in the choice. In the exact mode only a fixed
    // power is named, and free dimming adds nothing.
    if (c.countMode != CountExact)
        t += QStringLiteral(" de ") + c.minPercent.trimmed() + QStringLiteral(" à ") +
             c.maxPercent.trimmed() + QStringLiteral("% de puissance");
    else if (c.fixedPower)
        t += QStringLiteral(" à ") + c.powPercent + QStringLiteral("% de puissance");
    if (c.goalCctChosen)
        t += QStringLiteral(" pour une CCT de ") + c.goalCct + QStringLiteral("K");
    else
        t += QStringLiteral(" à la CCT native");
    if (c.withTemplateOnly)
        t += QStringLiteral(", pour lesquels un modèle est disponible");
    if (c.minHeight)
        t += QStringLiteral(", à une hauteur d'au moins ") + c.goalH + QStringLiteral("cm");
    if (c.lengthFilter)
        t += QStringLiteral(
            ", dont la longueur est moins grande que le bac ou dont le flux perdu est inférieur à 10%");
    t += QStringLiteral(", classées par ordre ") + ListWording(c);
    return t;
}

// Only the title and the rows get unbreakable blanks, since they are the ones laid out in columns;
// the opening sentence can still wrap.
QString CopyText(const ListContext& c, const QStringList& rows)
{
    const QString crlf = QStringLiteral("\r\n");
    QString t = CopyFirstLine(c) + crlf + NoBreak(CopyTitleLine(c.countMode)) + crlf;
    for (const QString& row : rows)
        t += NoBreak(row) + crlf;
    return t;
}

std::vector<PrintedLine> PrintLines(const ListContext& c, const QStringList& rows)
{
    std::vector<PrintedLine> out;
    // A plain line is size 9 and starts at column 10; the calls below give only what differs.
    auto line = [&out](const QString& text, int column = 10, bool bold = false, bool underline = false,
                       int size = 9) {
        out.push_back({text, column, bold, underline, size});
    };
    line(QStringLiteral("Choix d'un luminaire"), 10, true, false, 14);
    line(QStringLiteral(" "), 1, true);
    line(QStringLiteral("Longueur : ") + c.lo + QStringLiteral(" cm - Largeur : ") + c.la +
         QStringLiteral(" cm - Hauteur d'eau : ") + c.h + QStringLiteral(" cm"));
    // The exact mode leaves the goal line out, and its heading below says all luminaires instead
    // of giving a number that meet the criteria.
    if (c.countMode != CountExact) {
        if (c.parGoal)
            line(QStringLiteral("PAR moyen : ") + c.luxMid + QStringLiteral(" µE/m².s (PPF : ") + c.lm +
                 QStringLiteral(" µE/s ) ±") + c.tolerance + QStringLiteral("% - en surface : ") + c.luxTop +
                 QStringLiteral(" - Dans le fond : ") + c.luxBot + QStringLiteral(" µE/m².s"));
        else
            line(QStringLiteral("Eclairement moyen : ") + c.luxMid + QStringLiteral(" Lux (Flux : ") + c.lm +
                 QStringLiteral("lumens ) ±") + c.tolerance + QStringLiteral("% - en surface : ") + c.luxTop +
                 QStringLiteral(" - Dans le fond : ") + c.luxBot + QStringLiteral(" Lux"));
    }
    line(QStringLiteral(" "), 1);
    QString count;
    if (c.countMode == CountExact)
        count = QStringLiteral("Tous les luminaires");
    else if (c.countMode == CountRejected)
        count = c.numOfLum + QStringLiteral(" luminaires ne répondent pas aux critères");
    else
        count = c.numOfLum + QStringLiteral(" luminaires répondent aux critères");
    line(count + QStringLiteral(" par ordre ") + ListWording(c), 10, true);
    line(QStringLiteral(" "), 1);
    line(PrintTitleLine(c.countMode), 10, false, true);
    for (const QString& row : rows)
        line(row);
    line(QStringLiteral(" "), 1);
    const int last = rows.isEmpty() ? 0 : int(rows.last().size());
    // Ends the caption where the last row ends: with a row of 120 characters and a caption of 30
    // it starts at column 100. Without rows the result could be negative, so it is held at 1.
    line(c.caption, qMax(1, last + 10 - int(c.caption.size())));
    return out;
}
