// The charts' arithmetic: the history window, the value axis, the trend text, the bar heights and
// colours, and the Redox and pH diagram's coordinates.

#include "records/logbook/barchart.h"
#include "records/logbook/histograph.h"
#include "support/TestEnv.h"

using namespace Logbook;

namespace {

// Records what is drawn, with fixed text sizes.
class Recorder : public ChartCanvas {
public:
    // One FilledBox call, kept in the order of drawing, so that a test finds the first bar of the
    // strip at index 0. FilledBox fills it by position: the order of the fields must stay that of
    // its arguments.
    struct Fill {
        double x1, y1, x2, y2;
        int colour;
        bool hatched;
    };
    double PixelWidth() const override { return w; }
    double PixelHeight() const override { return h; }
    void Clear(double, double) override { fills.clear(), texts.clear(); }
    // Lines, circles and plain boxes are dropped, so fills.size() counts filled boxes alone,
    // whatever grid or frame is drawn around them.
    void Line(double, double, double, double, int, int, bool) override {}
    void Circle(double, double, double, int, int, int) override {}
    void Box(double, double, double, double, int, int) override {}
    void FilledBox(double x1, double y1, double x2, double y2, int colour, bool hatched) override
    {
        fills.push_back({x1, y1, x2, y2, colour, hatched});
    }
    void Text(double, double, const QString& t, int colour, bool) override { texts.push_back({t, colour}); }
    // Six units a character and a height of 12 whatever the font of the machine: "100%" is 24 wide
    // everywhere.
    double TextWidth(const QString& t, bool) const override { return 6.0 * t.size(); }
    double TextHeight(const QString&, bool) const override { return 12; }
    // The strip tests below reckon with 533 written out, so another width here must be carried
    // into them.
    double w = 533, h = 40;
    std::vector<Fill> fills;
    std::vector<std::pair<QString, int>> texts;
};

} // namespace

// Qt Test runs each private slot as a test; one with a twin ending in _data runs once for each row
// the twin adds, and QFETCH reads the columns by name and type.
class TestCharts : public QObject {
    Q_OBJECT
private slots:
    void historyWindow_data();
    void historyWindow();
    void axisSteps_data();
    void axisSteps();
    void slopeText_data();
    void slopeText();
    void leastSquaresByHand();
    void barHeights_data();
    void barHeights();
    void percentLabels();
    void stripRh2Colour_data();
    void stripRh2Colour();
    void stripPacksTheValues();
    void redoxDiagramCoordinates();
    void nearestPoint_data();
    void nearestPoint();
};

void TestCharts::historyWindow_data()
{
    QTest::addColumn<QDate>("newest");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("months");
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("grid");
    QTest::newRow("15 March from January")
        << QDate(2024, 3, 15) << 2024 << 1 << QDate(2023, 12, 16) << 3 << 3 << 6;
    // June 2024 is later than the newest record, so the window falls back to the one month that
    // ends with it, 16 February to 15 March.
    QTest::newRow("start after the newest")
        << QDate(2024, 3, 15) << 2024 << 6 << QDate(2024, 2, 16) << 1 << 1 << 4;
    QTest::newRow("twelve months") << QDate(2024, 3, 31) << 2023 << 4 << QDate(2023, 4, 1) << 12 << 6 << 6;
    // July 2020 to March 2024 is 45 months, widened to 48: the start moves back to 1 April 2020,
    // and 8 labels stand 6 months apart.
    QTest::newRow("45 months") << QDate(2024, 3, 31) << 2020 << 7 << QDate(2020, 4, 1) << 48 << 8 << 8;
    // March 2019 to March 2024 is 61 months, widened to 72: 6 labels, one a year.
    QTest::newRow("61 months") << QDate(2024, 3, 31) << 2019 << 3 << QDate(2018, 4, 1) << 72 << 6 << 6;
}

void TestCharts::historyWindow()
{
    QFETCH(QDate, newest);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QDate, start);
    QFETCH(int, months);
    QFETCH(int, labels);
    QFETCH(int, grid);
    const HistoryWindow w = WindowFor(newest, year, month);
    // The end is the day after the newest record, so that day lies whole inside the window. In
    // each row start plus months gives this end: 16 December plus 3 months is 16 March.
    QCOMPARE(w.end, newest.addDays(1));
    QCOMPARE(w.start, start);
    QCOMPARE(w.months, months);
    QCOMPARE(w.labels, labels);
    QCOMPARE(w.grid, grid);
}

void TestCharts::axisSteps_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("newMin");
    QTest::addColumn<double>("newMax");
    QTest::addColumn<double>("divisions");
    QTest::newRow("12 to 47") << 12.0 << 47.0 << 0.0 << 10.0 << 50.0 << 8.0;
    // With the count of divisions given, it is kept and the top moves: 8 steps of 0.5 from 0 reach
    // 4, well past 1.9.
    QTest::newRow("0.2 to 1.9 in 8") << 0.2 << 1.9 << 8.0 << 0.0 << 4.0 << 8.0;
    // One value: d = 8 / 10, e = 1, m = 8, step 1; 8 to 8 takes one division.
    QTest::newRow("one value") << 8.0 << 8.0 << 0.0 << 8.0 << 9.0 << 1.0;
    // 7.9 to 8.4: d = 0.05, e = 2, m = 5, step 0.05; 7.9 / 0.05 = 158 → 7.9, 10 divisions.
    QTest::newRow("pH") << 7.9 << 8.4 << 0.0 << 7.9 << 8.4 << 10.0;
}

void TestCharts::axisSteps()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, n);
    QFETCH(double, newMin);
    QFETCH(double, newMax);
    QFETCH(double, divisions);
    AxisRange a{min, max, 10};
    AxisSteps(a, n);
    // AxisSteps rewrites the range in place. Its ends may be multiples of a step such as 0.05,
    // which a double can't hold exactly, hence the tolerance.
    QVERIFY(qAbs(a.min - newMin) < 1e-9);
    QVERIFY(qAbs(a.max - newMax) < 1e-9);
    QCOMPARE(a.divisions, divisions);
}

void TestCharts::slopeText_data()
{
    QTest::addColumn<double>("k");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.012") << 0.012 << " +0.012/j";
    QTest::newRow("-0.012") << -0.012 << " -0.012/j";
    // The decimals shrink as the slope grows: three for 0.012, one for 2.46 (rounded to 2.5), none
    // for 25. The spaces before and after the sign are part of the text compared.
    QTest::newRow("-2.46") << -2.46 << " - 2.5/j";
    QTest::newRow("25") << 25.0 << " + 25/j";
    QTest::newRow("one per ten days") << 0.1 << " +0.1/j";
    // A slope too small to show gives an empty text, not a zero with a sign.
    QTest::newRow("flat") << 1e-7 << "";
}

void TestCharts::slopeText()
{
    QFETCH(double, k);
    QFETCH(QString, text);
    QCOMPARE(SlopeText(k), text);
}

void TestCharts::leastSquaresByHand()
{
    // (0, 10), (1, 12), (2, 11), (3, 15): Σx 6, Σy 48, Σxy 79, Σx² 14; b = (4·79 − 6·48) / (4·14 − 36)
    // = 28 / 20 = 1.4; a = (48 − 1.4·6) / 4 = 9.9: a rise of 1.4 a day.
    double a = 0, b = 0;
    // The sums go in as n, Σx, Σy, Σxy, Σx²; the intercept comes back in a and the slope in b.
    QVERIFY(LeastSquares(4, 6, 48, 79, 14, a, b));
    QVERIFY(qAbs(b - 1.4) < 1e-12);
    QVERIFY(qAbs(a - 9.9) < 1e-12);
    QCOMPARE(SlopeText(b), QString(" + 1.4/j"));
    // One point (3, 4): n·Σx² − (Σx)² = 9 − 9 = 0, so no line can be drawn and the answer is
    // false.
    QVERIFY(!LeastSquares(1, 3, 4, 12, 9, a, b));
    QVERIFY(!LeastSquares(3, 6, 4, 8, 12, a, b)); // all at x = 2
}

void TestCharts::barHeights_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("height");
    // KH 7 to 11 on a 249-pixel plot: centre 9, half range 2.
    QTest::newRow("on the centre") << 9.0 << 0;
    // Half of 249 is 124.5, and the bar takes 124 whole pixels; values past the bound stay there,
    // and those under the centre give negative heights.
    QTest::newRow("high bound") << 11.0 << 124;
    QTest::newRow("beyond") << 20.0 << 124;
    QTest::newRow("low bound") << 7.0 << -124;
    QTest::newRow("half way up") << 10.0 << 62;
}

void TestCharts::barHeights()
{
    QFETCH(double, value);
    QFETCH(int, height);
    QCOMPARE(BarHeight(value, 9, 2, 249), height);
}

void TestCharts::percentLabels()
{
    // Each label is padded on the left to six characters, so the percent signs line up.
    QCOMPARE(PercentLabel(-100), QString(" -100%"));
    QCOMPARE(PercentLabel(0), QString("    0%"));
    QCOMPARE(PercentLabel(40), QString("   40%"));
    // A zero-goal value at its high bound: H - 1, not H.
    QCOMPARE(ZeroGoalBarHeight(1, 1, 249), 248);
    // A zero-goal bar has no negative side: a value under zero gives height 0.
    QCOMPARE(ZeroGoalBarHeight(-3, 1, 249), 0);
}

void TestCharts::stripRh2Colour_data()
{
    QTest::addColumn<float>("rh2");
    QTest::addColumn<int>("colour");
    QTest::newRow("28 is red") << 28.0f << Rgb(255, 0, 0);
    // The bound itself belongs to red; green starts just above it.
    QTest::newRow("28.1 is green") << 28.1f << Rgb(0, 255, 0);
}

void TestCharts::stripRh2Colour()
{
    QFETCH(float, rh2);
    QFETCH(int, colour);
    Recorder r;
    BarInputs in;
    in.values.fill(MissingValue);
    in.rh2 = rh2;
    in.norms = SetNorms(35, Goals{}, MissingValue);
    DrawStrip(r, in);
    // A mismatch here leaves the test at once, so fills[0] is read only when there is a box.
    QCOMPARE(int(r.fills.size()), 1);
    QCOMPARE(r.fills[0].colour, colour);
    // A single value fills the strip's width (90 % of it).
    QVERIFY(qAbs((r.fills[0].x2 - r.fills[0].x1) - 0.9 * 533) < 1e-9);
}

void TestCharts::stripPacksTheValues()
{
    Recorder r;
    BarInputs in;
    in.values.fill(MissingValue);
    // Places 3 and 12 are far apart, yet their bars stand side by side: places with a missing
    // value take no room.
    in.values[3] = 35;
    in.values[12] = 5;
    in.corrected = true;
    in.norms = SetNorms(35, Goals{}, MissingValue);
    in.codes[3] = "Sal";
    in.codes[12] = "NO3";
    DrawStrip(r, in);
    QCOMPARE(int(r.fills.size()), 2);
    QVERIFY(r.fills[0].hatched);
    QCOMPARE(r.fills[0].colour, Rgb(0, 255, 0)); // on the goal
    // Two bars share the width, 266.5 each, so the second is centred at 1.5 · 266.5 = 399.75.
    QVERIFY(qAbs((r.fills[1].x1 + r.fills[1].x2) / 2 - 1.5 * 533 / 2) < 1e-9);
}

void TestCharts::redoxDiagramCoordinates()
{
    QCOMPARE(RedoxX(7.8, 0.775), 0.05);
    // x is the pH less 7.75 here: 8.5 gives 0.75 and 8.1 gives 0.35.
    QVERIFY(qAbs(RedoxX(8.5, 0.775) - 0.75) < 1e-12);
    QVERIFY(qAbs(RedoxX(8.1, 0.775) - 0.35) < 1e-12);
    // y runs downward, one unit a millivolt: 100 lies at 525, near the bottom, and 600 at 25.
    QCOMPARE(RedoxY(100, 575), 525.0);
    QCOMPARE(RedoxY(600, 575), 25.0);
    QCOMPARE(RedoxY(350, 575), 275.0);
    // The bands at pH 7.8 and 8.5.
    QVERIFY(qAbs(IsoPotential(28, 7.8) - 172) < 1e-9);
    // All six values fit 30 · first argument − 60 · pH − 200: for 42 at pH 7.8, 1260 − 468 − 200 =
    // 592.
    QVERIFY(qAbs(IsoPotential(42, 7.8) - 592) < 1e-9);
    QVERIFY(qAbs(IsoPotential(31.5, 7.8) - 277) < 1e-9);
    QVERIFY(qAbs(IsoPotential(38.5, 7.8) - 487) < 1e-9);
    QVERIFY(qAbs(IsoPotential(28, 8.5) - 130) < 1e-9);
    QVERIFY(qAbs(IsoPotential(38.5, 8.5) - 445) < 1e-9);
}

void TestCharts::nearestPoint_data()
{
    QTest::addColumn<double>("mouse");
    QTest::addColumn<int>("point");
    // Points at x 700 (newest), 500 and 100 (oldest).
    QTest::newRow("right of the newest middle") << 650.0 << 0;
    // The change from one point to the next is half way between them: (700 + 500) / 2 = 600, so
    // 650 gives point 0 and 590 point 1.
    QTest::newRow("just left of it") << 590.0 << 1;
    // The last middle is (500 + 100) / 2 = 300; anything left of it stays on the oldest point.
    QTest::newRow("left of the oldest middle") << 250.0 << 2;
    QTest::newRow("far left") << 0.0 << 2;
}

void TestCharts::nearestPoint()
{
    QFETCH(double, mouse);
    QFETCH(int, point);
    QCOMPARE(NearestPoint({700, 500, 100}, mouse), point);
    // Without points the answer is -1, which must not be used as an index.
    QCOMPARE(NearestPoint({}, mouse), -1);
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here,
// after the class, or the link fails.
PELVARION_TEST_MAIN(TestCharts)
#include "test_charts.moc"
