// The luminaire selection without its window: verdicts and reasons, list rows column by column,
// sorting, and the copied and printed texts.

#include "lighting/catalogue/CatalogueFixture.h"
#include "lighting/catalogue/LuminaireSelection.h"
#include "shell/core/Numeric.h"
#include "shell/formulas/LightFormulas.h"
#include "support/TestEnv.h"

#include <QApplication>

namespace {

// Builds a luminaire from one catalogue line. Model extents and the beam angle are not taken from
// the line, so the caller passes them. The zero defaults stand for a luminaire without a model.
LuminaireRecord Record(const QString& line, float ex = 0, float ey = 0, float beam = 0)
{
    LuminaireRecord r;
    // The result goes through a variable because Q_ASSERT drops its argument in release builds.
    // With the call written inside the assertion, the record would stay unparsed there.
    const bool ok = ParseRampsLine(line, r);
    Q_ASSERT(ok);
    r.ExtentX = ex;
    r.ExtentY = ey;
    r.BeamAngle = beam;
    return r;
}

// The window's inputs at their design values, after the goal chain: 14000 lux in the middle of 60 cm of
// water over 150 x 90 cm gives 26 700 lm at the surface.
SelectionInputs Defaults()
{
    // Fields not set here keep the defaults of SelectionInputs, and the expected figures below
    // rely on them: a maximum of 5 units, 50 to 80 % power and 10 % tolerance.
    SelectionInputs in;
    in.requiredFlux = 26700;
    in.whiteLedCct = MixCct(0);
    return in;
}

// Applies comma-separated keywords from left to right, so the last one to set a field wins. An
// empty string changes nothing. Calls add up on the same inputs, which exactModeMarksAndDimming
// uses to put "fixed" on top of "exact2".
void Tweak(SelectionInputs& in, const QString& tweaks)
{
    for (const QString& t : tweaks.split(u',', Qt::SkipEmptyParts)) {
        if (t == QStringLiteral("max100")) {
            in.maxPercent = 100;
            // Limits exist both as a number and as typed text. Both are changed together so that
            // the computation and the wording of a reason agree.
            in.maxPercentText = QStringLiteral("100");
        } else if (t == QStringLiteral("nodiy")) {
            in.fab[0] = false;
        } else if (t == QStringLiteral("minh")) {
            in.minHeight = true;
        } else if (t == QStringLiteral("withtempl")) {
            in.withTemplateOnly = true;
        } else if (t == QStringLiteral("par")) {
            in.parGoal = true;
            // With the PAR goal, requiredFlux holds photons (PPF) instead of lumens, so the 26700
            // of the defaults must be replaced as well.
            in.requiredFlux = 400;
        } else if (t == QStringLiteral("goalcct")) {
            in.goalCct = true;
            in.goalCctK = 15000;
        } else if (t == QStringLiteral("n0")) {
            in.maxLum = 0;
            in.maxLumText = QStringLiteral("0");
        } else if (t == QStringLiteral("exact2")) {
            in.countMode = CountExact;
            in.maxLum = 2;
            in.maxLumText = QStringLiteral("2");
        } else if (t == QStringLiteral("fixed")) {
            in.fixedPower = true;
            in.powPercent = 80;
        } else if (t == QStringLiteral("alllengths")) {
            in.lengthFilter = false;
        } else if (t == QStringLiteral("lo90")) {
            in.tankLength = 90;
        } else if (t == QStringLiteral("tol0")) {
            in.tolerance = 0;
        } else {
            // A misspelt keyword aborts the run. If it were ignored, the row would silently test
            // the default inputs.
            qFatal("unknown tweak");
        }
    }
}

// Fields in order: name, length in cm, watts, colour temperature, lumens, PPF, then a model path
// where a lone backslash means no model. With the default goal, 24030 / 7000 = 3.43 gives 4 units,
// but these need 93 % power. The fifth brings it down to 67 %, inside the 50 to 80 % range.
const QString kJuste = QStringLiteral("Fix - Juste;90;100;15000;7000;80;\\;90");

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, whose rows it runs one by one. init() comes before each test function and each data row,
// so a file written by one test is not meant to reach the next.
class TestLuminaireSelection : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }
    void verdicts_data();
    void verdicts();
    void refusals_data();
    void refusals();
    void hugeCountStaysFast();
    void rowNumbersMatchTheShellTexts();
    void fullRowOfAnOrdinaryLuminaire();
    void rowColumns_data();
    void rowColumns();
    void exactModeMarksAndDimming();
    void everyRowOfTheSampleIs126Wide();
    void rejectedRowsCarryTheirReasons();
    void powerLightOfListedRows();
    void goalFluxes();
    void sortByName();
    void sortByFigures_data();
    void sortByFigures();
    void warningText();
    void copyFirstLine_data();
    void copyFirstLine();
    void copyTitlesAndRows();
    void printedLines();
};

void TestLuminaireSelection::verdicts_data()
{
    // Column names and types must match the QFETCH and QTEST calls in verdicts(), since Qt looks
    // them up by name at run time. An empty model list means the record gets no extents.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<float>>("model");
    QTest::addColumn<QString>("tweaks");
    QTest::addColumn<double>("n");
    QTest::addColumn<QString>("reasons");
    const QList<float> none;
    const QList<float> barre{360, 0, 90};
    // The 10 % tolerance lowers the goal to 24030 lm, and 24030 / 2000 = 12.015 is rounded up to
    // 13. Over the limit of 5, the count is the only reason given, although full power would
    // exceed 80 % too.
    QTest::newRow("count limit") << "Fix - Petite;60;30;15000;2000;30;\\;90" << none << "" << 13.0
                                 << "> 5 rampes";
    // A maximum of 0 lifts the count limit but also stops the search for a larger count. The 13
    // units give 26000 lm at most, below 26700, so power is capped at 100 % and fails the 80 %
    // maximum.
    QTest::newRow("MaxLum 0: no count limit, no step up")
        << "Fix - Petite;60;30;15000;2000;30;\\;90" << none << "n0" << 13.0 << "Dim 100% > 80%";
    // 24030 / 2100 = 11.44 gives 12 units, well over 5. This row and the next differ only in the
    // name, which shows that the word "module" in it lifts the limit.
    QTest::newRow("module is not count limited")
        << "Fix - module 2000;60;30;15000;2100;30;\\;90" << none << "max100" << 12.0 << "";
    QTest::newRow("the same without module")
        << "Fix - Bloc 2000;60;30;15000;2100;30;\\;90" << none << "max100" << 12.0 << "> 5 rampes";
    QTest::newRow("T5 exactly is not count limited")
        << "T5;60;30;15000;2100;30;\\;90" << none << "max100" << 12.0 << "";
    // Below 6 W the count is the full goal divided by the flux and rounded: 26700 / 480 = 55.6
    // gives 56. Using the tolerance would have given 51. Neither the count limit nor the power
    // range rejects it.
    QTest::newRow("5.9 W: rounded count, full power")
        << "Fix - Barre 5.9;50;5.9;14000;480;7;Fix\\Barre;90" << barre << "" << 56.0 << "";
    // At 6 W the ordinary path applies again: 24030 / 490 = 49.04 is rounded up to 50, and the
    // limit of 5 rejects it.
    QTest::newRow("6 W: full computation")
        << "Fix - Barre 6;50;6;14000;490;7.2;Fix\\Barre;90" << barre << "" << 50.0 << "> 5 rampes";
    QTest::newRow("lost flux") << "Fix - Longue 390;390;200;14000;13000;180;Fix\\Longue;90"
                               << QList<float>{3866, 200, 90} << "" << 3.0 << "Flux perdu : 15% > 10%";
    // A luminaire whose flux is zero reports a count of 0 and a reason, so the division by its
    // flux must be avoided.
    QTest::newRow("no flux") << "Fix - Sans flux;60;50;15000;0;60;\\;90" << none << "" << 0.0
                             << "PAR inconnu";
    QTest::newRow("no PPF with the PAR goal")
        << "Fix - Bleue;80;60;-1;7000;0;\\;90" << none << "par" << 0.0 << "PAR inconnu";
    // One unit is the smallest count, and 26700 / 100000 asks for only 26.7 % of its light. That
    // corresponds to 17 % power, since light does not fall in proportion to power.
    QTest::newRow("even one is too strong")
        << "Fix - Puissante;100;400;15000;100000;1500;\\;90" << none << "" << 1.0 << "Dim 17% < 50%";
    QTest::newRow("stepped up and retained") << kJuste << none << "" << 5.0 << "";
    // Without tolerance, 26700 / 7000 = 3.81 gives 4 units. "n0" prevents the step to 5, so the 93
    // % power of those 4 units remains visible as the reason.
    QTest::newRow("tolerance 0 counts on the goal itself")
        << kJuste << none << "tol0,n0" << 4.0 << "Dim 93% > 80%";
    // Several reasons are joined with "; ". The 9 units exceed 5 without a count reason, so DIY
    // luminaires are free of that limit, and there is no step up to lower the 98 % either.
    QTest::newRow("DIY box cleared") << "Fix - DIY Cree;40;36;12000;3000;44;\\;90" << none << "nodiy" << 9.0
                                     << "DIY; Dim 98% > 80%";
    // The trailing Ø of the name marks an obsolete luminaire. 24030 / 6000 = 4.005 gives 5 units,
    // already the maximum, so no further unit can bring the 84 % under 80 %.
    QTest::newRow("obsolete") << "Fix - ObsolèteØ;60;45;15000;6000;52;\\;90" << none << "" << 5.0
                              << "Rampe obsolète; Dim 84% > 80%";
    // This name also ends in Ø but counts as DIY. The obsolete box is off by default, yet the
    // luminaire is retained because the DIY box is on.
    QTest::newRow("obsolete DIY: only the DIY box counts")
        << "Multichip vieuxØ;25;100;13000;7000;110;\\;120" << none << "" << 5.0 << "";
    QTest::newRow("1 W") << "Fix - Spot 1 W;5;1;15000;90;1.4;\\;60" << none << "" << 297.0 << "";
    // Without a model the height is unknown, and an unknown height fails the minimum instead of
    // passing it.
    QTest::newRow("min height without a model") << kJuste << none << "minh" << 5.0 << "Hauteur < 15cm";
    QTest::newRow("model required") << kJuste << none << "withtempl" << 5.0 << "Modèle non disponible";
    QTest::newRow("native CCT below the white LED") << "Fix - Chaude;90;100;6500;7000;80;\\;90" << none
                                                    << "goalcct" << 5.0 << "CCT native < CCT LED blanche";
    // A negative colour temperature means that the colour cannot be adjusted. Such a luminaire
    // cannot reach another goal and gets the same reason as one that is too warm. The count of 5
    // is still reported.
    QTest::newRow("not adjustable, other goal") << "Fix - Fixe;90;100;-8000;7000;80;\\;90" << none
                                                << "goalcct" << 5.0 << "CCT native < CCT LED blanche";
    // Without a model no lost flux can be computed, so the length alone decides: 160 cm against a
    // tank of 150 cm.
    QTest::newRow("longer than the tank, no model")
        << "Fix - Trop longue;160;100;15000;7000;80;\\;90" << none << "" << 5.0 << "Longueur  160.0cm > bac";
    // In exact mode the count is imposed. Two units would need 277 % power, but that is shown in
    // the row and is not a reason for rejection.
    QTest::newRow("too weak in exact mode: no reason") << kJuste << none << "exact2" << 2.0 << "";
}

void TestLuminaireSelection::verdicts()
{
    QFETCH(QString, line);
    QFETCH(QList<float>, model);
    QFETCH(QString, tweaks);
    LuminaireRecord r = model.isEmpty() ? Record(line) : Record(line, model[0], model[1], model[2]);
    SelectionInputs in = Defaults();
    Tweak(in, tweaks);
    // The blue fraction is worked out by the caller and passed in. Zero leaves the luminaire at
    // its native colour.
    const Evaluation e = Evaluate(r, in, in.goalCct ? BlueFractionForCct(in.goalCctK) : 0.0f);
    QTEST(e.n, "n");
    QTEST(e.reasons, "reasons");
    // Checked for every data row: a luminaire is retained exactly when its list of reasons is
    // empty.
    QCOMPARE(e.retained, e.reasons.isEmpty());
}

void TestLuminaireSelection::refusals_data()
{
    // An empty message means that the selection may run. Each refusal row spoils a single
    // condition of the valid first row, except the last, which also changes the mode.
    QTest::addColumn<double>("surface");
    QTest::addColumn<double>("flux");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("maxLum");
    QTest::addColumn<QString>("message");
    QTest::newRow("runs") << 1.35 << 26700.0 << int(CountMaximum) << 5.0 << "";
    QTest::newRow("zero surface") << 0.0 << 26700.0 << int(CountMaximum) << 5.0
                                  << "La superficie du bac ne peut pas être nulle.";
    QTest::newRow("no unit in exact mode")
        << 1.35 << 26700.0 << int(CountExact) << 0.0 << "Il faut au moins une rampe !";
    // In maximum mode 0 means "no limit", so it is accepted here, whereas the row above refuses it
    // as an exact count.
    QTest::newRow("0 allowed in maximum mode") << 1.35 << 26700.0 << int(CountMaximum) << 0.0 << "";
    QTest::newRow("zero goal") << 1.35 << 0.0 << int(CountMaximum) << 5.0
                               << "L'éclairement ne peut pas être nul";
    // Rejected mode does not excuse a bad goal: the flux is checked there too, and a negative one
    // has its own message, distinct from zero.
    QTest::newRow("negative goal") << 1.35 << -9540.0 << int(CountRejected) << 5.0
                                   << "L'éclairement ne peut pas être négatif";
}

void TestLuminaireSelection::refusals()
{
    SelectionInputs in = Defaults();
    QFETCH(double, surface);
    QFETCH(double, flux);
    QFETCH(int, mode);
    QFETCH(double, maxLum);
    in.surface = surface;
    in.requiredFlux = flux;
    in.countMode = mode;
    in.maxLum = maxLum;
    QTEST(SelectionRefusal(in), "message");
}

// A count of millions typed in "MaxLum" with a maximum power of 0 % steps the count up to its end:
// the result must come out at once and be the one of stepping unit by unit.
void TestLuminaireSelection::hugeCountStaysFast()
{
    LuminaireRecord r = Record(kJuste);
    SelectionInputs in = Defaults();
    // No count can bring the needed power down to 0 %, so the search never finds a fit and ends at
    // MaxLum, 50 million. The minimum is lowered too, so that the range is not reversed.
    in.maxPercent = 0;
    in.minPercent = 0;
    in.maxPercentText = in.minPercentText = QStringLiteral("0");
    in.maxLum = 50000000;
    in.maxLumText = QStringLiteral("50000000");
    const Evaluation e = Evaluate(r, in, 0);
    QCOMPARE(e.n, 50000000.0);
    QVERIFY(e.reasons.startsWith(QStringLiteral("Dim 0% > 0%")));

    // With room at 80 %, the jump must land where unit-by-unit stepping lands.
    in = Defaults();
    in.maxLum = 1000000;
    in.maxLumText = QStringLiteral("1000000");
    // "module" in the name keeps the count limit out of this case, and the tiny flux of 40 lm
    // makes the distance between the first count and the final one large.
    LuminaireRecord weak = Record(QStringLiteral("Fix - module faible;60;30;15000;40;1;\\;90"));
    const Evaluation w = Evaluate(weak, in, 0);
    // ceil(24030 / 40) = 601 units at 100 %; 80 % needs 26700 / (40 x 0.8601) = 776.05 -> 777 units.
    QCOMPARE(w.n, 777.0);
    QVERIFY(w.retained);
}

// The rows write their numbers through a fast path; it must give the shell's very texts.
void TestLuminaireSelection::rowNumbersMatchTheShellTexts()
{
    // Edge values come first: both signs, the neighbourhood of 5 and 995 where rounding to tens
    // changes the result, the step to four digits that brings in the thousands dot, and magnitudes
    // far beyond an integer's range.
    QList<double> values{0,     1,        -1,      5,           4.9999999, 5.0000001, 994.9999, 995,
                         999.4, 1004.999, 1005,    1234.5,      -1234.5,   -4.99,     -5,       -5.01,
                         0.25,  1e12,     9.99e13, 123456789.5, 1e300,     -1e300};
    // Three grids with different steps: exact halves for rounding ties, values just beside
    // multiples of 2.5, and an uneven step that reaches about 1.49 million.
    for (int i = -3000; i <= 40000; ++i)
        values << i * 0.5 << i * 2.5 + 0.001 << i * 37.31;
    quint32 seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        // The unsigned multiplication wraps modulo 2^32, which is well defined. The fixed seed
        // gives the same values on every run, so a failure can be reproduced.
        seed = seed * 1664525u + 1013904223u;
        // Division by 2^32 gives a value from 0 up to but excluding 1. Shifted and scaled, it runs
        // from -300 000 to below 2.7 million, with about a tenth of the values negative.
        values << (double(seed) / 4294967296.0 - 0.1) * 3e6;
    }
    for (double v : values) {
        QCOMPARE(RowNumber(v), SignPlaceText(v));
        QCOMPARE(RowTens(v), FormatLikeDotted(v, 9999));
    }
}

void TestLuminaireSelection::fullRowOfAnOrdinaryLuminaire()
{
    LuminaireRecord r = Record(kJuste);
    const SelectionInputs in = Defaults();
    const Evaluation e = Evaluate(r, in, 0);
    // The row can be recomputed from 5 units at 67 % power: 5 x 100 x 0.67 = 335 W, 26700 / 335 =
    // 79.7 shown as 80 Lm/W, and 26700 lm over 1.35 m² = 19778 lux shown as 19.780, with half of
    // that at the bottom. The name is padded with dots to 46 characters.
    const QString expected =
        QStringLiteral("  5 ") + QStringLiteral("Fix - Juste") + QString(35, u'.') +
        QStringLiteral(" 90cm ") + QStringLiteral("........") + QStringLiteral(" ") + QStringLiteral(" 67%") +
        QStringLiteral(" 335 W") + QStringLiteral(" 26.700 lm") + QStringLiteral(" 19.780/ 9.890 Lux") +
        QStringLiteral(" 80 Lm/W") + QStringLiteral(" 15.000 K") + QStringLiteral("   230");
    QCOMPARE(FullRow(r, e, in), expected);
    QCOMPARE(expected.size(), 126);
}

void TestLuminaireSelection::rowColumns_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<float>>("model");
    QTest::addColumn<QString>("tweaks");
    // Columns are counted from 1, as on the printed row. rowColumns() subtracts 1 before it cuts
    // the text.
    QTest::addColumn<int>("from"); // 1-based column
    QTest::addColumn<QString>("text");
    const QList<float> none;
    QTest::newRow("1 W: blank count") << "Fix - Spot 1 W;5;1;15000;90;1.4;\\;60" << none << "" << 1 << "    ";
    // With a model, the count is preceded by ® in the first column. At three digits, as in the
    // next row, the count takes that place and the mark disappears.
    QTest::newRow("model and 56 units") << "Fix - Barre 5.9;50;5.9;14000;480;7;Fix\\Barre;90"
                                        << QList<float>{360, 0, 90} << "" << 1 << "®56 ";
    QTest::newRow("120 units with a model")
        << "Fix - Mini;5;3;15000;222.5;3;Fix\\Mini;90" << QList<float>{10, 10, 90} << "" << 1 << "120 ";
    QTest::newRow("no model, 4 units") << kJuste << none << "" << 1 << "  4 ";
    // The name field is 46 wide. An obsolete luminaire always shows its Ø in the last place: 9
    // letters, 36 dots and the mark.
    QTest::newRow("obsolete short name") << "Fix - OldØ;60;45;15000;7000;80;\\;90" << none << "" << 5
                                         << "Fix - Old" + QString(36, u'.') + QChar(0xD8);
    QTest::newRow("obsolete long name loses its 46th character")
        << "Abcdefghij Abcdefghij Abcdefghij Abcdefghij Abcdefghij XYZØ;60;45;15000;7000;80;\\;90" << none
        << "" << 5 << "Abcdefghij Abcdefghij Abcdefghij Abcdefghij A" + QString(QChar(0xD8));
    // With the length filter off the luminaire is no longer rejected for its length, but the "!"
    // still warns. A model gives the lost flux in this field; without one, as in the next row, the
    // length is shown.
    QTest::newRow("lost flux 15 %") << "Fix - Longue 390;390;200;14000;13000;180;Fix\\Longue;90"
                                    << QList<float>{3866, 200, 90} << "alllengths" << 51 << " 15 %!";
    QTest::newRow("95 cm without a model over 90 cm")
        << "Fix - Large;95;100;15000;7000;80;\\;90" << none << "alllengths,lo90" << 51 << " 95cm!";
    QTest::newRow("no model, no height") << kJuste << none << "" << 57 << "........";
    QTest::newRow("height from the model") << "Fix - Barre 60;60;40;14000;7000;80;Fix\\Barre;90"
                                           << QList<float>{360, 0, 90} << "" << 57 << "  23 cm ";
    QTest::newRow("too blue") << "Fix - Bleue;80;100;-1;7000;0;\\;90" << none << "" << 112
                              << " TropBleu   ???";
    QTest::newRow("unknown CCT") << "Fix - Inconnue;80;100;0;7000;90;\\;90" << none << "" << 112
                                 << "    ???  ";
    QTest::newRow("no power, no efficacy")
        << "Fix - Sans W;80;0;15000;7000;90;\\;90" << none << "" << 104 << " ?? Lm/W";
}

void TestLuminaireSelection::rowColumns()
{
    QFETCH(QString, line);
    QFETCH(QList<float>, model);
    QFETCH(QString, tweaks);
    QFETCH(int, from);
    QFETCH(QString, text);
    LuminaireRecord r = model.isEmpty() ? Record(line) : Record(line, model[0], model[1], model[2]);
    SelectionInputs in = Defaults();
    // With up to 100 % power allowed, the count is not stepped up. The reference luminaire
    // therefore shows 4 units here and 5 in the full row test. The tweaks come afterwards and may
    // override this.
    in.maxPercent = 100;
    Tweak(in, tweaks);
    const Evaluation e = Evaluate(r, in, 0);
    const QString row = FullRow(r, e, in);
    // The width is checked whatever field is under test, because a field that is one character off
    // shifts the columns after it.
    QCOMPARE(row.size(), 126);
    QCOMPARE(row.mid(from - 1, text.size()), text);
}

void TestLuminaireSelection::exactModeMarksAndDimming()
{
    LuminaireRecord r = Record(kJuste);
    SelectionInputs in = Defaults();
    Tweak(in, QStringLiteral("exact2"));
    // Required power: 2 units must give 26 700 lm, far above their full light.
    Evaluation e = Evaluate(r, in, 0);
    QString row = FullRow(r, e, in);
    // 26700 / 14000 asks for 191 % of the light, which the power curve turns into 277 %. The
    // figure is shown uncapped, unlike in maximum mode, where power stops at 100 %.
    QCOMPARE(row.mid(64, 5), QStringLiteral(" 277%"));
    // A fixed power of 80 % with 2 units gives too little light: "+".
    Tweak(in, QStringLiteral("fixed"));
    e = Evaluate(r, in, 0);
    row = FullRow(r, e, in);
    QCOMPARE(row.mid(64, 5), QStringLiteral("+ 80%"));
    // 8 units at 80 % give too much: "-".
    in.maxLum = 8;
    e = Evaluate(r, in, 0);
    QCOMPARE(FullRow(r, e, in).mid(64, 5), QStringLiteral("- 80%"));
}

void TestLuminaireSelection::everyRowOfTheSampleIs126Wide()
{
    // The sample must be on disk before it is read, and the models must be read after the records,
    // since ReadModels works on the parsed records.
    CatalogueFixture::WriteRamps(CatalogueFixture::SampleLines());
    CatalogueFixture::CopySampleTemplates();
    RampsFile f = ReadRampsFile(G_DataPath + QStringLiteral("/Ramps.key"));
    ReadModels(f.records, G_DataPath);
    for (const QString& tweaks :
         {QString(), QStringLiteral("max100"), QStringLiteral("exact2"), QStringLiteral("exact2,fixed"),
          QStringLiteral("goalcct"), QStringLiteral("par")}) {
        SelectionInputs in = Defaults();
        // Wide limits let as many luminaires as possible into the list. They are set before Tweak
        // so that "exact2" can still replace the 999 with its own count.
        in.maxLum = 999;
        in.minPercent = 0;
        in.maxPercent = 100;
        Tweak(in, tweaks);
        const std::vector<ListRow> rows = RunSelection(f.records, in);
        // With no rows, the loop below would check nothing and the test would pass without proof.
        QVERIFY2(!rows.empty(), qPrintable(tweaks));
        for (const ListRow& row : rows)
            QVERIFY2(row.text.size() == kRowWidth, qPrintable(tweaks + u'|' + row.text));
    }
}

void TestLuminaireSelection::rejectedRowsCarryTheirReasons()
{
    std::vector<LuminaireRecord> records{Record(kJuste),
                                         Record(QStringLiteral("Fix - Petite;60;30;15000;2000;30;\\;90")),
                                         Record(QStringLiteral("Fix - Sans flux;60;50;15000;0;60;\\;90"))};
    SelectionInputs in = Defaults();
    in.countMode = CountRejected;
    const std::vector<ListRow> rows = RunSelection(records, in);
    QCOMPARE(int(rows.size()), 2);
    // The record field is the index in the vector passed to RunSelection, not the position in the
    // list. The first rejected luminaire is number 1 because number 0 was retained.
    QCOMPARE(rows[0].record, 1);
    // Rejected rows have another layout: the count and name fill the first 50 characters and the
    // reasons follow at once, without figures. Such a row is therefore not 126 wide.
    QCOMPARE(rows[0].text,
             QStringLiteral(" 13 Fix - Petite") + QString(34, u'.') + QStringLiteral("> 5 rampes"));
    QCOMPARE(rows[1].record, 2);
    QVERIFY(rows[1].text.endsWith(QStringLiteral(".PAR inconnu")));
    // Retained ones are not listed in that mode; the other modes list only them.
    in.countMode = CountMaximum;
    const std::vector<ListRow> kept = RunSelection(records, in);
    QCOMPARE(int(kept.size()), 1);
    QCOMPARE(kept[0].record, 0);
}

void TestLuminaireSelection::powerLightOfListedRows()
{
    std::vector<LuminaireRecord> records{Record(kJuste),
                                         Record(QStringLiteral("Fix - Petite;60;30;15000;2000;30;\\;90"))};
    // A recognisable old value, to see whether the run overwrites it.
    records[1].PowerLight = QStringLiteral("avant");
    // The returned rows are not needed here. RunSelection also writes its results into the
    // records, and those are what is checked.
    RunSelection(records, Defaults());
    // Power percentage, then light percentage: 5 units need 26700 / 35000 = 76 % of their light,
    // which takes 67 % of their power.
    QCOMPARE(records[0].PowerLight, QStringLiteral(" 67/ 76"));
    QCOMPARE(records[0].UnitCount, 5.0f);
    QCOMPARE(records[0].PowerFraction, 0.67f);
    // A rejected luminaire keeps the value of its last listing; its count and power are still stored.
    QCOMPARE(records[1].PowerLight, QStringLiteral("avant"));
    QCOMPARE(records[1].UnitCount, 13.0f);
    // 13 units give 26000 lm at most, less than the goal, so the stored fraction is capped at 1.
    QCOMPARE(records[1].PowerFraction, 1.0f);
}

void TestLuminaireSelection::goalFluxes()
{
    std::vector<LuminaireRecord> records{Record(QStringLiteral("A;60;45;10000;1000;10;\\;90")),
                                         Record(QStringLiteral("B;60;45;-8000;1000;10;\\;90")),
                                         Record(QStringLiteral("C;60;45;6550;1000;10;\\;90"))};
    const float white = MixCct(0);
    // The call fills GoalFlux and GoalPpf of each record in place. It is made again below for
    // another goal, so the second results must replace the first.
    UpdateGoalFluxes(records, 10000, white);
    // At its own colour temperature an adjustable luminaire keeps its figures.
    QVERIFY(qAbs(records[0].GoalFlux - 1000) < 0.01f);
    QVERIFY(qAbs(records[0].GoalPpf - 10) < 0.001f);
    UpdateGoalFluxes(records, 20000, white);
    // Bluer: fewer lumens, more photons.
    QVERIFY(records[0].GoalFlux < 1000 && records[0].GoalFlux > 500);
    QVERIFY(records[0].GoalPpf > 10);
    for (int i = 1; i < 3; ++i) {
        // The fixed-colour record and the one at 6550 K cannot reach 20000 K and get zeros.
        // QCOMPARE's tolerance is relative, so with an expected 0 only an exact zero passes.
        QCOMPARE(records[size_t(i)].GoalFlux, 0.0f);
        QCOMPARE(records[size_t(i)].GoalPpf, 0.0f);
    }
}

void TestLuminaireSelection::sortByName()
{
    // Puts the four-character count field in front of the name, as in a real row. The loop below
    // removes it again with mid(4).
    auto row = [](const QString& name) { return QStringLiteral("  1 ") + name; };
    std::vector<ListRow> rows{{row(QStringLiteral("zeta")), 0},  {row(QStringLiteral("Alpha")), 1},
                              {row(QStringLiteral("Éclat")), 2}, {row(QStringLiteral("beta")), 3},
                              {row(QStringLiteral("Zulu")), 4},  {row(QStringLiteral("alpha 2")), 5}};
    SortRows(rows, 1);
    QStringList order;
    for (const ListRow& r : rows)
        order << r.text.mid(4);
    // Case is ignored, so "zeta" comes before "Zulu", and a name comes before a longer one that
    // starts with it. Accented capitals are not folded to their base letter: "Éclat" goes after Z.
    QCOMPARE(order, QStringList({"Alpha", "alpha 2", "beta", "zeta", "Zulu", "Éclat"}));
    // The record indexes travel with their rows.
    QCOMPARE(rows[0].record, 1);
    QCOMPARE(rows[5].record, 2);
}

void TestLuminaireSelection::sortByFigures_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("cells"); // cell text at the column's start, one per row
    QTest::addColumn<QStringList>("sorted");
    // The two 335 W rows are ordered by the flux that follows in the text, 30.000 before 26.700.
    // The comparison therefore runs on past the column itself.
    QTest::newRow("power descending, ties by the following columns")
        << 2 << QStringList{" 335 W 26.700", " 900 W 10.000", " 335 W 30.000", "  90 W 99.000"}
        << QStringList{" 900 W 10.000", " 335 W 30.000", " 335 W 26.700", "  90 W 99.000"};
    // This is the order of descending text: a leading digit beats a leading blank, and "?" ranks
    // above the digits. Hence 105, then the unknown one, then 95.
    QTest::newRow("efficacy: unknown between three and two digits")
        << 4 << QStringList{" 80 Lm/W", "120 Lm/W", " ?? Lm/W", "105 Lm/W", " 95 Lm/W"}
        << QStringList{"120 Lm/W", "105 Lm/W", " ?? Lm/W", " 95 Lm/W", " 80 Lm/W"};
    QTest::newRow("PAR: unknown last") << 5 << QStringList{"   ???", "   230", "   ???", " 1.050", "   990"}
                                       << QStringList{" 1.050", "   990", "   230", "   ???", "   ???"};
}

void TestLuminaireSelection::sortByFigures()
{
    QFETCH(int, column);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, sorted);
    std::vector<ListRow> rows;
    for (int i = 0; i < cells.size(); ++i)
        rows.push_back({QString(kColumnStart[size_t(column)], u'x') + cells[i], i});
    SortRows(rows, column);
    QStringList got;
    for (const ListRow& r : rows)
        got << r.text.mid(kColumnStart[size_t(column)]);
    QCOMPARE(got, sorted);
}

void TestLuminaireSelection::warningText()
{
    WarningInputs w;
    // The blanks around the number are intended: the expected text has none, so the field must be
    // trimmed.
    w.luxMid = QStringLiteral(" 14000 ");
    w.tolerance = QStringLiteral("10");
    w.lo = QStringLiteral("150");
    w.la = QStringLiteral("90");
    w.h = QStringLiteral("60");
    w.maxLum = QStringLiteral("5");
    // The numeric value is given beside the text. The text is what is printed, and both are set to
    // 1 below for the singular "luminaire".
    w.maxLumValue = 5;
    w.minPercent = QStringLiteral("50");
    w.maxPercent = QStringLiteral("80");
    w.goalH = QStringLiteral("15");
    QCOMPARE(SelectionWarningText(w),
             QStringLiteral(
                 "Le logiciel va sélectionner dans sa base de données les luminaires qui correspondent aux "
                 "paramètres saisis, à savoir :\n- obtenir un éclairement moyen de 14000 lux ± 10%;\n"
                 "- sur un bac de 150 x 90 cm avec 60 cm d'eau;\n- en utilisant maximum 5 luminaires;\n"
                 "- DIY Actuelle\n- réglés à une puissance de 50 à 80%;\n- dont la longueur est moins grande "
                 "que le bac ou dont le flux perdu est inférieur à 10%.\n[B]Ceci ne constitue pas une "
                 "recommandation pour ce bac.[/B]\nLes luminaires qui ne répondent pas à ces critères "
                 "n'apparaissent pas dans la liste."));
    // The same inputs are modified, so the tank, tolerance and power range carry over. In this
    // mode the closing sentences about the recommendation and the hidden luminaires disappear.
    w.countMode = CountRejected;
    w.parGoal = true;
    w.maxLumValue = 1;
    w.maxLum = QStringLiteral("1");
    // One flag per origin box, in the order of the labels. The default flags gave "DIY Actuelle"
    // above; the third alone gives "Obsolète".
    w.fab = {false, false, true};
    w.withTemplateOnly = true;
    w.minHeight = true;
    w.lengthFilter = false;
    QCOMPARE(SelectionWarningText(w),
             QStringLiteral(
                 "Le logiciel va sélectionner dans sa base de données les luminaires qui NE correspondent "
                 "PAS aux paramètres saisis, à savoir :\n- obtenir un PAR moyen de 14000 µE/m².s ± 10%;\n"
                 "- sur un bac de 150 x 90 cm avec 60 cm d'eau;\n- en utilisant maximum 1 luminaire;\n"
                 "- Obsolète\n- réglés à une puissance de 50 à 80%;\n- pour lesquels un modèle est "
                 "disponible;\n- à une hauteur d'au moins 15cm;"));
}

namespace {
// The display texts of the window that copying and printing share. Some start with a blank on
// purpose, because the expected printed lines keep it.
ListContext Context()
{
    ListContext c;
    c.lo = QStringLiteral("150");
    c.la = QStringLiteral("90");
    c.h = QStringLiteral("60");
    c.luxMid = QStringLiteral("14000");
    c.luxTop = QStringLiteral(" 19 800");
    c.luxBot = QStringLiteral(" 9 900");
    c.lm = QStringLiteral(" 26 700");
    c.tolerance = QStringLiteral("10");
    c.maxLum = QStringLiteral("5");
    c.minPercent = QStringLiteral("50");
    c.maxPercent = QStringLiteral("80");
    c.powPercent = QStringLiteral("80");
    c.goalCct = QStringLiteral("15000");
    c.goalH = QStringLiteral("15");
    c.numOfLum = QStringLiteral(" 3");
    c.caption = QStringLiteral("Luminaires - Pelvarion");
    return c;
}
} // namespace

void TestLuminaireSelection::copyFirstLine_data()
{
    QTest::addColumn<QString>("tweak");
    QTest::addColumn<QString>("line");
    // The common start and the common clause are kept apart, so that each row spells out only what
    // its mode, sort or filters change.
    const QString bac =
        QStringLiteral("Bac de 150 x 90 x 60 cm de hauteur d'eau : éclairement moyen = 14000 lux ± 10% ");
    const QString tail =
        QStringLiteral(", dont la longueur est moins grande que le bac ou dont le flux perdu est "
                       "inférieur à 10%, classées par ordre ");
    QTest::newRow("maximum") << ""
                             << bac + "avec maximum 5 luminaires de 50 à 80% de puissance à la CCT native" +
                                    tail + "décroissant de rendement";
    QTest::newRow("exact, required power")
        << "exact"
        << bac + "avec exactement 5 luminaires à la CCT native" + tail + "décroissant de rendement";
    QTest::newRow("exact, fixed power")
        << "exactfixed"
        << bac + "avec exactement 5 luminaires à 80% de puissance à la CCT native" + tail +
               "décroissant de rendement";
    // The sort column is left at its default, yet the line says "alphabétique": in rejected mode
    // the chosen sort is not used for the wording.
    QTest::newRow("rejected, by name whatever the sort")
        << "rejected"
        << "Luminaires non retenus pour " + bac +
               "avec maximum 5 luminaires de 50 à 80% de puissance à la CCT native" + tail + "alphabétique";
    QTest::newRow("PAR goal and sort")
        << "par"
        << QStringLiteral("Bac de 150 x 90 x 60 cm de hauteur d'eau : PAR moyen = 390 µE/m².s ± 10% ") +
               "avec maximum 5 luminaires de 50 à 80% de puissance à la CCT native" + tail +
               "décroissant de PAR";
    // A maximum of "1" gives the singular "luminaire". Turning the length filter off removes its
    // clause, so the shared tail cannot be used here.
    QTest::newRow("filters and goal CCT")
        << "filters"
        << bac + "avec maximum 1 luminaire de 50 à 80% de puissance pour une CCT de 15000K, pour lesquels "
                 "un modèle est disponible, à une hauteur d'au moins 15cm, classées par ordre décroissant "
                 "de puissance";
}

void TestLuminaireSelection::copyFirstLine()
{
    QFETCH(QString, tweak);
    ListContext c = Context();
    if (tweak == QStringLiteral("exact") || tweak == QStringLiteral("exactfixed"))
        c.countMode = CountExact;
    c.fixedPower = tweak == QStringLiteral("exactfixed");
    if (tweak == QStringLiteral("rejected"))
        c.countMode = CountRejected;
    if (tweak == QStringLiteral("par")) {
        c.parGoal = true;
        // The leading blank must not show up twice: the expected line has a single space after the
        // equals sign.
        c.luxMid = QStringLiteral(" 390");
        c.sortColumn = 5;
    }
    if (tweak == QStringLiteral("filters")) {
        c.maxLum = QStringLiteral("1");
        c.goalCctChosen = c.withTemplateOnly = c.minHeight = true;
        c.lengthFilter = false;
        c.sortColumn = 2;
    }
    QTEST(CopyFirstLine(c), "line");
}

void TestLuminaireSelection::copyTitlesAndRows()
{
    QCOMPARE(CopyTitleLine(CountMaximum).size(), 126);
    QCOMPARE(PrintTitleLine(CountMaximum).size(), 126);
    // 50 characters for the count and name plus the 15 of "Raison du rejet", matching the place
    // where the reasons start in rejected rows.
    QCOMPARE(CopyTitleLine(CountRejected).size(), 65);
    // Words where the rows put their columns.
    const QString copy = CopyTitleLine(CountMaximum);
    // Positions are counted from 1. If a row field moves, its title has to move with it, and this
    // table then needs the same change.
    const QList<QPair<QString, int>> words{{"Nbre", 1},     {"Marque", 17},    {"Type", 26},  {"L/FP", 52},
                                           {"Hauteur", 58}, {"Dim.", 66},      {"Puiss", 71}, {"Flux", 79},
                                           {"Ecl.", 87},    {"surf/fond", 92}, {"Eff.", 105}, {"CCT", 116},
                                           {"PAR", 124}};
    for (const auto& w : words)
        QCOMPARE(copy.mid(w.second - 1, w.first.size()), w.first);
    QCOMPARE(CopyTitleLine(CountRejected).mid(50, 15), QStringLiteral("Raison du rejet"));
    // Index 106 is column 107, two further right than in the copied title. The two title lines are
    // separate texts and cannot replace each other.
    QCOMPARE(PrintTitleLine(CountMaximum).mid(106, 4), QStringLiteral("Eff."));

    QStringList rows;
    for (int i = 0; i < 12; ++i)
        rows << QStringLiteral("  %1 Rampe %2").arg(i % 10).arg(i) + QString(30, u' ');
    const QString text = CopyText(Context(), rows);
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    // Skipping empty parts removes the one after the final line break. What remains is the
    // description, the titles and 12 rows, hence 14.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 14);
    QVERIFY(lines[0].contains(u' ')); // the description keeps its blanks
    for (int i = 1; i < 14; ++i) {
        // From the titles on, each blank is a no-break space, which keeps the columns aligned
        // where runs of ordinary blanks might be collapsed.
        QVERIFY(!lines[i].contains(u' '));
        QVERIFY(lines[i].contains(QChar(0xA0)));
    }
    // Works on a copy, since replace() changes the string in place. Equality with the source row
    // also proves that its 30 trailing blanks were kept.
    QCOMPARE(QString(lines[2]).replace(QChar(0xA0), u' '), rows[0]);
}

void TestLuminaireSelection::printedLines()
{
    const QStringList rows{QString(126, u'r'), QString(126, u's')};
    ListContext c = Context();
    std::vector<PrintedLine> lines = PrintLines(c, rows);
    QCOMPARE(lines[0].text, QStringLiteral("Choix d'un luminaire"));
    QVERIFY(lines[0].bold && lines[0].pointSize == 14 && lines[0].column == 10);
    QCOMPARE(lines[1].column, 1);
    QCOMPARE(lines[2].text, QStringLiteral("Longueur : 150 cm - Largeur : 90 cm - Hauteur d'eau : 60 cm"));
    // The window texts are inserted as they are, with their leading blank, which explains the
    // double spaces in the expected line.
    QCOMPARE(lines[3].text,
             QStringLiteral("Eclairement moyen : 14000 Lux (Flux :  26 700lumens ) ±10% - en surface :  "
                            "19 800 - Dans le fond :  9 900 Lux"));
    QCOMPARE(lines[5].text,
             QStringLiteral(" 3 luminaires répondent aux critères par ordre décroissant de rendement"));
    QVERIFY(lines[5].bold);
    QCOMPARE(lines[7].text, PrintTitleLine(CountMaximum));
    QVERIFY(lines[7].underline);
    QCOMPARE(lines[8].text, rows[0]);
    QCOMPARE(lines.back().text, c.caption);
    // The caption ends level with the right edge of the rows, which start at column 10: 126 + 10 -
    // 22 = 114.
    QCOMPARE(lines.back().column, 126 + 10 - int(c.caption.size()));

    // Exact mode: no goal line, every luminaire.
    c.countMode = CountExact;
    lines = PrintLines(c, rows);
    // The count line is at index 4 instead of 5 because the goal line above it is left out in this
    // mode.
    QCOMPARE(lines[4].text, QStringLiteral("Tous les luminaires par ordre décroissant de rendement"));
    for (const PrintedLine& l : lines)
        QVERIFY(!l.text.startsWith(QStringLiteral("Eclairement moyen")));

    // Rejected ones: their own heading and count line, by name.
    c.countMode = CountRejected;
    lines = PrintLines(c, rows);
    QCOMPARE(lines[5].text,
             QStringLiteral(" 3 luminaires ne répondent pas aux critères par ordre alphabétique"));
    // The heading must be the one for rejected rows, as those show reasons in place of figures.
    QCOMPARE(lines[7].text, CopyTitleLine(CountRejected));

    // PAR goal and PAR sort in PAR words.
    c.countMode = CountMaximum;
    c.parGoal = true;
    c.sortColumn = 5;
    c.luxMid = QStringLiteral(" 390");
    c.lm = QStringLiteral(" 745");
    lines = PrintLines(c, rows);
    QCOMPARE(lines[3].text,
             QStringLiteral("PAR moyen :  390 µE/m².s (PPF :  745 µE/s ) ±10% - en surface :  19 800 - "
                            "Dans le fond :  9 900 µE/m².s"));
    QVERIFY(lines[5].text.endsWith(QStringLiteral("décroissant de PAR")));

    // Without rows the caption still starts at the margin or after.
    lines = PrintLines(c, {});
    // With no row the width is 0, and 0 + 10 - 22 = -12 would lie off the page, so the column is
    // held at 1.
    QCOMPARE(lines.back().column, 1);
}

// The moc output is included below because the Q_OBJECT class is declared in this .cpp and not in
// a header. Its meta-object code needs the class definition above it.
PELVARION_TEST_MAIN(TestLuminaireSelection)
#include "test_luminaireselection.moc"
