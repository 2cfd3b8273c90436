// Light formulas: the dimmer response, water transmission and the white + royal-blue LED mix that the
// luminaire catalogue and the colour-temperature adjustment rely on.

#include "shell/formulas/LightFormulas.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <cmath>

// Checks the dimmer curve and its inverse, the light left under water, and the colour temperature
// of a white and blue LED mix. The last two subjects build on each other: MixCct gives the
// temperature for a blue fraction, and BlueFractionForCct looks for the fraction that reaches a
// target, so its result is fed back into MixCct. Expected values come with a tolerance suited to
// their size, since MixCct works in float and its results range from 0 to about 3e18.
class TestLightFormulas : public QObject {
    Q_OBJECT
private slots:
    void dimmerCurve_data();
    void dimmerCurve();
    void dimmerInverseUndoesCurve();
    void waterTransmission_data();
    void waterTransmission();
    void mixCct_data();
    void mixCct();
    void blueFraction_data();
    void blueFraction();
    void blueFractionUnreachableEndsJustAboveOne();
};

void TestLightFormulas::dimmerCurve_data()
{
    QTest::addColumn<double>("light");
    QTest::addColumn<double>("power");
    QTest::newRow("off") << 0.0 << 0.0;
    QTest::newRow("full") << 1.0 << 1.0;
    // The rows fit power = (light + light * light) / 2: here (0.5 + 0.25) / 2 = 0.375, and for 1.2
    // it is (1.2 + 1.44) / 2 = 1.32.
    QTest::newRow("half light") << 0.5 << 0.375;
    QTest::newRow("golden ratio light needs half power") << 0.6180339887498949 << 0.5;
    QTest::newRow("above full (stepped up)") << 1.2 << 1.32;
}

void TestLightFormulas::dimmerCurve()
{
    QFETCH(double, light);
    QFETCH(double, power);
    QVERIFY(std::fabs(DimmerCurve(light) - power) < 1e-12);
    // The same row is read backwards, so each pair must hold in both directions, even above full
    // light.
    QVERIFY(std::fabs(DimmerCurveInverse(power) - light) < 1e-12);
}

void TestLightFormulas::dimmerInverseUndoesCurve()
{
    QCOMPARE(DimmerCurveInverse(0), 0.0);
    QCOMPARE(DimmerCurveInverse(1), 1.0);
    for (int i = 0; i <= 100; ++i) {
        // Computed afresh from i, so that no rounding error builds up over the steps.
        const double l = i / 100.0;
        QVERIFY(std::fabs(DimmerCurveInverse(DimmerCurve(l)) - l) < 1e-12);
    }
}

void TestLightFormulas::waterTransmission_data()
{
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("within");
    QTest::newRow("surface") << 0.0 << 1.0 << 0.0;
    // Equal depths take equal shares: 0.70710557 squared is the 0.49999828 expected at 60 cm.
    QTest::newRow("30 cm") << 30.0 << 0.70710557 << 1e-7;
    QTest::newRow("60 cm is about half") << 60.0 << 0.49999828 << 1e-8;
    QTest::newRow("100 cm") << 100.0 << 0.31498 << 1e-5;
}

void TestLightFormulas::waterTransmission()
{
    QFETCH(double, depth);
    QFETCH(double, left);
    QFETCH(double, within);
    QVERIFY2(std::fabs(WaterTransmission(depth) - left) <= within,
             qPrintable(QString::number(WaterTransmission(depth), 'g', 12)));
}

void TestLightFormulas::mixCct_data()
{
    QTest::addColumn<float>("p");
    QTest::addColumn<double>("cct");
    QTest::addColumn<double>("within");
    QTest::newRow("white LED alone") << 0.0f << 6667.0 << 0.5;
    QTest::newRow("10 % blue") << 0.1f << 8436.8 << 0.1;
    QTest::newRow("20 % blue") << 0.2f << 12870.6 << 0.1;
    QTest::newRow("30 % blue") << 0.3f << 56299.0 << 1.0;
    // The temperature climbs steeply up to here and then drops to 0 in the next row, so it does
    // not rise over the whole range of p.
    QTest::newRow("40 % blue runs away") << 0.4f << 3.1e18 << 0.1e18;
    QTest::newRow("41 % blue leaves the band") << 0.41f << 0.0 << 0.0;
    QTest::newRow("half blue is outside") << 0.5f << 0.0 << 0.0;
    QTest::newRow("all blue is outside") << 1.0f << 0.0 << 0.0;
}

void TestLightFormulas::mixCct()
{
    QFETCH(float, p);
    QFETCH(double, cct);
    QFETCH(double, within);
    const float got = MixCct(p);
    QVERIFY2(std::fabs(double(got) - cct) <= within, qPrintable(QString::number(got, 'g', 10)));
}

void TestLightFormulas::blueFraction_data()
{
    QTest::addColumn<float>("target");
    QTest::addColumn<int>("steps");
    // The white LED alone already gives 6667 K, yet the answer is one step, 0.001, and not 0.
    QTest::newRow("below the white LED stops at the first step") << 6000.0f << 1;
    QTest::newRow("10000 K") << 10000.0f << 149;
    QTest::newRow("20000 K") << 20000.0f << 253;
}

void TestLightFormulas::blueFraction()
{
    QFETCH(float, target);
    QFETCH(int, steps);
    const float p = BlueFractionForCct(target);
    // The allowance covers float rounding but is a fiftieth of a step, so a result one step off
    // still fails.
    QVERIFY2(std::fabs(double(p) - steps / 1000.0) < 2e-5, qPrintable(QString::number(p, 'g', 10)));
    // The step before did not reach the target, this one does.
    QVERIFY(MixCct(p) >= target);
    // With a single step the fraction before is about 0, where the white LED already exceeds the
    // target, so this check would fail.
    if (steps > 1)
        QVERIFY(MixCct(p - 0.001f) < target);
}

void TestLightFormulas::blueFractionUnreachableEndsJustAboveOne()
{
    // 1e30 lies far above the 3.1e18 of the 40 % row. The search must still end, at most about one
    // step beyond 1, so a fraction of 1 or more here means the target was not reached.
    const float p = BlueFractionForCct(1e30f);
    QVERIFY2(p >= 1.0f && p < 1.0015f, qPrintable(QString::number(p, 'g', 10)));
}

PELVARION_TEST_MAIN(TestLightFormulas)
#include "test_lightformulas.moc"
