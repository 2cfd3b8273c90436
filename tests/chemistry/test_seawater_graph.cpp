// The density graph's scales, grid and labels, without drawing.

#include "chemistry/densitygraph.h"
#include "chemistry/seawater.h"
#include "support/TestEnv.h"

#include <cmath>

using namespace DensityGraph;

// The tests go from the parts to the whole: the step and bottom of one scale, the full layout at
// the design salinity, the rules for other salinities, then the curves placed on that layout.
class TestSeawaterGraph : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and again before each data row, so no row sees
    // what another left behind.
    void init() { TestEnv::Fresh(); }
    void scaleStep_data();
    void scaleStep();
    void designGraph();
    void scalesAtOtherSalinities_data();
    void scalesAtOtherSalinities();
    void designCurvesStayInsideTheGrid();
};

void TestSeawaterGraph::scaleStep_data()
{
    QTest::addColumn<double>("range");
    QTest::addColumn<double>("count");
    QTest::addColumn<double>("unit");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("bottom");
    // The range over the count is rounded up to a multiple of the unit at its own power of ten:
    // 0.000413 / 10 = 4.13e-5 becomes 5e-5. The bottom is the last multiple of the step not above
    // low: 1.026194 / 0.00005 = 20523.9, and 20523 steps make 1.02615.
    QTest::newRow("gravity at 35") << 0.000413 << 10.0 << 5.0 << 0.00005 << 1.026194 << 1.02615;
    QTest::newRow("gravity up to ten units") << 0.00092 << 10.0 << 5.0 << 0.0001 << 1.02 << 1.02;
    QTest::newRow("mass at 35") << 3.04 << 10.0 << 1.0 << 0.4 << 1021.73 << 1021.6;
    QTest::newRow("mass, step 2.5 to 3") << 25.0 << 10.0 << 1.0 << 3.0 << 1000.0 << 999.0;
    QTest::newRow("mass, round step") << 2.0 << 10.0 << 1.0 << 0.2 << 997.05 << 997.0;
    // With a zero or negative range the expected step is the unit itself, so a step is above zero
    // in these rows too.
    QTest::newRow("no range") << 0.0 << 10.0 << 5.0 << 5.0 << 1.0 << 0.0;
    QTest::newRow("negative range") << -3.0 << 10.0 << 1.0 << 1.0 << 1021.73 << 1021.0;
}

void TestSeawaterGraph::scaleStep()
{
    QFETCH(double, range);
    QFETCH(double, count);
    QFETCH(double, unit);
    QFETCH(double, step);
    QFETCH(double, low);
    QFETCH(double, bottom);
    const double got = ScaleStep(range, count, unit);
    // The tolerance is a fraction of the step because the steps run from 0.00005 to 5; one fixed
    // tolerance would be too loose for the smallest.
    QVERIFY2(std::fabs(got - step) < step * 1e-9, qPrintable(QString::number(got, 'g', 17)));
    QVERIFY2(std::fabs(ScaleBottom(got, low) - bottom) < step * 1e-6,
             qPrintable(QString::number(ScaleBottom(got, low), 'g', 17)));
}

void TestSeawaterGraph::designGraph()
{
    // The window at load: salinity 35 moved by the conductivity search, the box of 5415 × 4095 twips.
    const double s = Seawater::ConductivityFromSalinity(35, 25)->salinity;
    const Layout g = LayOut(s, "35", 5415, 4095);
    // The plot is the box at 15 twips to the pixel: 5415 / 15 = 361 and 4095 / 15 = 273. The scale
    // then adds a quarter of the width on each side and three twelfths of the height.
    QCOMPARE(g.plotWidth, 361.0f);
    QCOMPARE(g.plotHeight, 273.0f);
    QCOMPARE(g.scaleWidth, 361.0f + 2 * 90.25f);
    QCOMPARE(g.scaleHeight, 273.0f + 3 * 22.75f);

    QCOMPARE(g.gravity.nsteps, 10);
    QVERIFY(std::fabs(g.gravity.step - 0.00005) < 1e-12);
    QVERIFY(std::fabs(g.gravity.ymin - 1.02615) < 1e-6);
    QVERIFY(std::fabs(g.gravity.ymax - 1.02665) < 1e-6);
    QCOMPARE(g.gravity.labels,
             QStringList({" 1.02615", " 1.02620", " 1.02625", " 1.02630", " 1.02635", " 1.02640", " 1.02645",
                          " 1.02650", " 1.02655", " 1.02660", " 1.02665"}));

    // Both scales have ten steps because they share the horizontal lines: eleven lines, each with
    // one label on either scale.
    QCOMPARE(g.mass.nsteps, 10);
    QVERIFY(std::fabs(g.mass.step - 0.4) < 1e-9);
    QVERIFY(std::fabs(g.mass.ymin - 1021.6) < 1e-3);
    QVERIFY(std::fabs(g.mass.ymax - 1025.6) < 1e-3);
    QCOMPARE(g.mass.labels, QStringList({" 1021.6", " 1022.0", " 1022.4", " 1022.8", " 1023.2", " 1023.6",
                                         " 1024.0", " 1024.4", " 1024.8", " 1025.2", " 1025.6"}));

    QCOMPARE(g.temperatureLabels,
             QStringList({" 20", " 21", " 22", " 23", " 24", " 25", " 26", " 27", " 28", " 29", " 30"}));
    QCOMPARE(int(g.horizontalLines.size()), 11);
    QCOMPARE(g.horizontalLines.front(), 0.0f);
    // Grid lines are counted from the plot's own corner, while X and Y include the margin, as the
    // check of X(25) shows.
    QCOMPARE(g.horizontalLines.back(), g.plotHeight);
    QCOMPARE(int(g.verticalLines.size()), 11);
    QCOMPARE(g.verticalLines[g.blackVertical], g.plotWidth / 2);
    QCOMPARE(g.X(25), g.marginX + g.plotWidth / 2);
    QCOMPARE(g.salinityTitle, QString("Salinité : 35 [ppt]"));
}

void TestSeawaterGraph::scalesAtOtherSalinities_data()
{
    QTest::addColumn<double>("salinity");
    for (double s : {0.0, 0.5, 10.0, 25.0, 35.0, 42.0, 60.0, 100.0})
        QTest::newRow(qPrintable(QString::number(s))) << s;
}

void TestSeawaterGraph::scalesAtOtherSalinities()
{
    // The window draws the graph at load only, for the design salinity; any other salinity must
    // still give scales that rise from bottom to top with one label per grid line. (Below salinity 1
    // the gravity step is finer than the labels' five decimals, so neighbours may read alike.)
    QFETCH(double, salinity);
    const Layout g = LayOut(salinity, "x", 5415, 4095);
    for (const Scale* s : {&g.gravity, &g.mass}) {
        QVERIFY(s->nsteps >= 1);
        QVERIFY(s->ymax > s->ymin);
        QCOMPARE(s->labels.size(), s->nsteps + 1);
        for (int i = 1; i < s->labels.size(); ++i)
            QVERIFY(s->labels[i].toDouble() >= s->labels[i - 1].toDouble());
        QCOMPARE(int(g.horizontalLines.size()), s->nsteps + 1);
    }
    // Specific gravity sets the grid, so its curve always starts inside it.
    if (salinity == 0)
        QCOMPARE(g.gravity.labels.front(), QString(" 1.00000"));
    // Y grows downwards. One margin lies above the plot and two below, so its lower edge is at
    // scaleHeight - 2 * marginY; the 0.01 absorbs float rounding.
    const float y30 = g.Y(GravityAt(salinity, 30), g.gravity);
    QVERIFY(y30 <= g.scaleHeight - 2 * g.marginY + 0.01f);
}

void TestSeawaterGraph::designCurvesStayInsideTheGrid()
{
    const double s = Seawater::ConductivityFromSalinity(35, 25)->salinity;
    const Layout g = LayOut(s, "35", 5415, 4095);
    const float top = g.marginY - 0.01f;
    const float bottom = g.scaleHeight - 2 * g.marginY + 0.01f;
    // The whole degrees from 20 to 30 are the labelled temperatures, so both curves are checked at
    // each vertical line.
    for (int t = 20; t <= 30; ++t) {
        const float yg = g.Y(GravityAt(s, t), g.gravity);
        const float ym = g.Y(MassAt(s, t), g.mass);
        QVERIFY2(yg >= top && yg <= bottom, qPrintable(QString("gravity at %1: %2").arg(t).arg(yg)));
        QVERIFY2(ym >= top && ym <= bottom, qPrintable(QString("mass at %1: %2").arg(t).arg(ym)));
    }
}

PELVARION_TEST_MAIN(TestSeawaterGraph)
#include "test_seawater_graph.moc"
