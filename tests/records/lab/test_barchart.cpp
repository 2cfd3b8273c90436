// The analysis bar chart's geometry: bar heights, labels and colours.

#include "LabFixtures.h"
#include "records/lab/barchart.h"
#include "shell/formulas/Colour.h"
#include "support/TestEnv.h"

using namespace Lab;

namespace {
// Height given to every chart here. Bars grow from the middle, so kH / 2 = 120 is the tallest a
// bar can be in either direction.
constexpr double kH = 240;

// Baseline input for the layout tests: seawater of salinity 35 with every dose left for the test
// to fill. Each test changes its own copy, so nothing carries over from one to the next.
ChartInput Seawater()
{
    ChartInput in;
    in.width = 960;
    in.height = kH;
    in.ppt = " 35";
    in.objPPT = "35";
    in.objTol = "1.5";
    in.salinity = 35;
    in.normScale = 1;
    in.normeKHmax = "11";
    // With normeKHmax this makes alkalinity a range, 7.0 to 11, where the other elements have a
    // single norm.
    in.norme[KH] = "7.0";
    return in;
}
} // namespace

// Qt Test runs the private slots in order and repeats a test once for each row of its "_data"
// twin. BarHeight, ValueLabel and NormLabel are checked directly; the other tests go through
// LayoutBarChart and look up the result by element index, 0 being the salinity.
class TestBarChart : public QObject {
    Q_OBJECT
    ElementTable table_;
private slots:
    void initTestCase() { table_ = LabFixtures::Shipped(); }

    void barHeight_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("norm");
        QTest::addColumn<double>("height");
        // A macro element's deviation counts ten times: 0.05 × 10 × 120 = 60, so 10 % already
        // fills the half.
        QTest::newRow("macro +5 % is half height") << int(Ca) << 420.0 * 1.05 << 420.0 << kH / 4;
        // A trace element's deviation counts once: 0.05 × 120 = 6.
        QTest::newRow("trace +5 % is 5 %") << FirstTrace << 105.0 << 100.0 << 0.05 * kH / 2;
        QTest::newRow("three times the norm is clipped") << FirstTrace << 300.0 << 100.0 << kH / 2;
        QTest::newRow("nothing where a norm is") << FirstTrace << 0.0 << 100.0 << -kH / 2;
        // No ratio exists against a norm of 0, so any amount takes the full height.
        QTest::newRow("anything where the norm is 0") << FirstTrace << 0.2 << 0.0 << kH / 2;
        QTest::newRow("nothing against nothing") << FirstTrace << 0.0 << 0.0 << 0.0;
        // The salinity is measured in tolerances: (36.2 − 35) / 1.5 = 0.8 of the half height, 96.
        QTest::newRow("salinity in tolerances") << 0 << 36.2 << 35.0 << 0.8 * kH / 2;
    }
    void barHeight()
    {
        QFETCH(int, index);
        QFETCH(double, value);
        QFETCH(double, norm);
        QFETCH(double, height);
        // The tolerance of 1.5 goes to every row, but only the expected height of index 0 is
        // worked out from it.
        QVERIFY(qAbs(BarHeight(index, value, norm, kH, 1.5) - height) < 1e-9);
    }

    void labels_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("12345") << FirstTrace << "12345"
                               << "12k";
        QTest::newRow("12.4") << FirstTrace << "12.4"
                              << "12";
        QTest::newRow("0.87") << FirstTrace << "0.87"
                              << "0.9";
        QTest::newRow("n.u.") << FirstTrace << "n.u."
                              << "U";
        QTest::newRow("0") << FirstTrace << "0"
                           << "0";
        // The salinity keeps a decimal where a trace element of similar size, 12.4, loses it.
        QTest::newRow("salinity") << 0 << "36.24"
                                  << "36.2";
    }
    void labels()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, label);
        // The label needs the text as well as its number, since "n.u." has to come out as "U".
        QCOMPARE(ValueLabel(index, text, SafeVal(text)), label);
    }

    void normLabelsFollowTheRegionalMark()
    {
        QCOMPARE(NormLabel(FirstTrace, 0.05, u'.'), "0.1");
        QCOMPARE(NormLabel(FirstTrace, 0.05, u','), "0,1");
        QCOMPARE(NormLabel(FirstTrace, 19353, u'.'), "19k");
        QCOMPARE(NormLabel(FirstTrace, 0, u','), "0");
    }

    void alkalinityAgainstItsRange_data()
    {
        QTest::addColumn<QString>("kh");
        QTest::addColumn<double>("height");
        QTest::newRow("inside: no height") << "9" << 0.0;
        // 6.3 is 10 % under the lower bound of 7.0; ten times that is the whole half, downwards.
        QTest::newRow("below: down, ten times") << "6.3" << -kH / 2;
        // 11.11 is 1 % over the upper bound of 11; ten times that is 10 % of 120, so 12 upwards.
        QTest::newRow("above: against 11") << "11.11" << 10 * 0.01 * kH / 2;
    }
    void alkalinityAgainstItsRange()
    {
        QFETCH(QString, kh);
        QFETCH(double, height);
        ChartInput in = Seawater();
        in.dose[KH] = kh;
        const ChartLayout L = LayoutBarChart(in, table_);
        const ChartBar* bar = L.Bar(KH);
        QVERIFY(bar);
        // y grows downwards, so y1 − y2 is positive for a bar that rises and negative for one that
        // hangs.
        QVERIFY(qAbs((bar->y1 - bar->y2) - height) < 1e-6);
        // Two bounds must still give a single alkalinity bar.
        QCOMPARE(std::count_if(L.bars.begin(), L.bars.end(), [](const ChartBar& b) { return b.index == KH; }),
                 1);
    }

    void salinityBarColour_data()
    {
        QTest::addColumn<QString>("goal");
        QTest::addColumn<QString>("tolerance");
        QTest::addColumn<int>("colour");
        // 1.5 × 100 / 35 = 4.29: a tolerance of 4 %, 36.2 is red beyond it.
        QTest::newRow("goal 35") << "35"
                                 << "1.5" << int(DeviationColour(" 36.2", 35, 4));
        QTest::newRow("emptied goal draws grey") << ""
                                                 << "1.5" << 0xE0E0E0;
        // A percentage past the Long range is no overflow: every deviation is within it.
        QTest::newRow("tolerance of 1E39") << "35" << QStringLiteral("1") + QString(39, u'0')
                                           << int(DeviationColour(" 36.2", 35, 2147483647));
    }
    void salinityBarColour()
    {
        QFETCH(QString, goal);
        QFETCH(QString, tolerance);
        QFETCH(int, colour);
        ChartInput in = Seawater();
        in.ppt = " 36.2";
        in.objPPT = goal;
        in.objTol = tolerance;
        const ChartBar* bar = LayoutBarChart(in, table_).Bar(0);
        QVERIFY(bar);
        QCOMPARE(bar->colour, colour);
        // Shows that the rounding matters: were 4 and 5 % to give the same colour, the first row
        // could not tell 4.29 rounded down from 4.29 rounded up.
        if (tolerance == "1.5")
            QVERIFY(colour != int(DeviationColour(" 36.2", 35, 5)));
    }

    void emptyFieldDrawsOnlyItsSymbolAndNorm()
    {
        ChartInput in = Seawater();
        // Calcium gets a norm and no dose, magnesium both, and PO4 neither.
        in.norme[Ca] = "412";
        in.dose[Mg] = "1284";
        in.norme[Mg] = "1284";
        const ChartLayout L = LayoutBarChart(in, table_);
        QVERIFY(!L.Bar(Ca));
        QVERIFY(!L.Value(Ca));
        QVERIFY(L.Symbol(Ca) && !L.Symbol(Ca)->bold);
        QCOMPARE(L.Norm(Ca)->text, "412");
        QVERIFY(L.Symbol(Mg)->bold);
        QVERIFY(!L.Symbol(PO4)); // no norm, no place on the chart
    }

    void pureWaterBarsAreRed()
    {
        ChartInput in = Seawater();
        in.salinity = 0;
        in.normScale = 0;
        in.ppt = "3.00";
        in.dose[FirstTrace] = "3";
        in.norme[FirstTrace] = "0";
        // Zero against a norm of zero is no deviation, unlike the 3 above it, so this bar must
        // have no height.
        in.dose[FirstTrace + 1] = "0";
        in.norme[FirstTrace + 1] = "0";
        const ChartLayout L = LayoutBarChart(in, table_);
        QCOMPARE(L.Bar(FirstTrace)->colour, 255);
        QCOMPARE(L.Bar(FirstTrace)->y1 - L.Bar(FirstTrace)->y2, kH / 2);
        QCOMPARE(L.Bar(FirstTrace + 1)->y1, L.Bar(FirstTrace + 1)->y2);
    }

    void valueLabelsStayInThePlot()
    {
        ChartInput in = Seawater();
        // Millions of times the norm: the bar is clipped, and its label has to stay in the plot
        // with it.
        in.dose[FirstTrace] = "1000000";
        in.norme[FirstTrace] = "0.180";
        const ChartLayout L = LayoutBarChart(in, table_);
        QVERIFY(L.Value(FirstTrace)->top >= L.my);
        // top is the label's upper edge, so the text height comes off the lower limit.
        QVERIFY(L.Value(FirstTrace)->top <= L.SH - L.my - in.textHeight);
    }

    void symbolsStandBelowThePaintedFrame()
    {
        // The frame is painted over the chart's top rows: a symbol reaching into them loses its upper
        // half. Below the frame, the symbols keep above the top grid line and the value labels.
        const ChartInput in = Seawater();
        const ChartLayout L = LayoutBarChart(in, table_);
        // The frame is measured in pixels and the layout in its own units, so tops are converted
        // before they are compared.
        const double pixelsPerUnit = in.height / L.SH;
        QVERIFY(L.Symbol(0) && L.Symbol(Ca) && L.Symbol(FirstTrace));
        for (const ChartText& symbol : L.symbols) {
            QVERIFY2(symbol.top * pixelsPerUnit >= kChartFramePixels - 1e-9, qPrintable(symbol.text));
            QVERIFY2(symbol.top + in.textHeight <= L.my, qPrintable(symbol.text));
        }
    }
};

PELVARION_TEST_MAIN(TestBarChart)
#include "test_barchart.moc"
