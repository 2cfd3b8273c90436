// The tank a ramp layout lights, worked backwards from the goal illuminance: the worked layouts,
// a point source worked out by hand, the water-height link and the inputs that used to fail.

#include "lighting/distribution/tanksize.h"
#include "shell/core/Numeric.h"
#include "support/TestEnv.h"

#include <cmath>

using namespace TankSize;

namespace {
QString F0(double v)
{
    return FormatNumber(v, QStringLiteral("0"));
}
QString F1(double v)
{
    return FormatNumber(v, QStringLiteral("0.0"));
}
} // namespace

class TestTankSize : public QObject {
    Q_OBJECT
private slots:
    void layouts_data();
    void layouts();
    void pointSourceByHand();
    void waterHeightAndIlluminance();
    void lensChoices();
    void modelReading();
    void inputsThatGiveNoNumber();
};

void TestTankSize::layouts_data()
{
    QTest::addColumn<int>("n1");
    QTest::addColumn<int>("n2");
    QTest::addColumn<double>("flux");
    QTest::addColumn<double>("power");
    QTest::addColumn<double>("lux");
    QTest::addColumn<double>("spanX");
    QTest::addColumn<double>("spanY");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QString>("height"); // "" = the optimum height
    QTest::addColumn<QString>("lumens");
    QTest::addColumn<QString>("optimum");
    QTest::addColumn<QString>("tank");
    QTest::addColumn<QString>("axes"); // "E1 E2", "-" for a single ramp, "!" after an overlap

    QTest::newRow("one ramp") << 1 << 1 << 10000.0 << 100.0 << 10000.0 << 100.0 << 10.0 << 90 << ""
                              << "10000"
                              << "27.3"
                              << "155x65"
                              << "- -";
    QTest::newRow("3x2 at the optimum") << 3 << 2 << 5000.0 << 80.0 << 15000.0 << 90.0 << 12.0 << 60 << ""
                                        << "25800"
                                        << "13.2"
                                        << "316x54"
                                        << "105.2 27.2";
    QTest::newRow("3x2 high: walls touching")
        << 3 << 2 << 5000.0 << 80.0 << 15000.0 << 90.0 << 12.0 << 60 << "40"
        << "25800"
        << "13.2"
        << "293x59"
        << "78.5! 0.5!";
    QTest::newRow("3x1 high: lit width") << 3 << 1 << 5000.0 << 80.0 << 15000.0 << 90.0 << 12.0 << 60 << "40"
                                         << "12900"
                                         << "13.2"
                                         << "148x58"
                                         << "5.8! -";
}

void TestTankSize::layouts()
{
    QFETCH(int, n1);
    QFETCH(int, n2);
    QFETCH(double, flux);
    QFETCH(double, power);
    QFETCH(double, lux);
    QFETCH(double, spanX);
    QFETCH(double, spanY);
    QFETCH(int, angle);
    QFETCH(QString, height);
    Layout l{n1, n2, flux, power, lux, false, spanX, spanY, angle};
    const auto f = FluxOf(l);
    QVERIFY(f);
    QTEST(F0(Int(f->TotalFlux / 100 + 0.5) * 100), "lumens");
    const auto opt = OptimumHeight(spanX, spanY, f->GoalArea, n1, n2, angle);
    QVERIFY(opt);
    QTEST(F1(*opt), "optimum");
    // The window takes the height back from its rounded text.
    const double h = Val(height.isEmpty() ? F1(*opt) : height);
    const auto t = TankFor(l, f->GoalArea, h);
    QVERIFY(t);
    QTEST(F0(t->TankLength) + u'x' + F0(t->TankWidth), "tank");
    auto axis = [](int n, double d, bool overlap) {
        return n < 2 ? QStringLiteral("-") : F1(d) + (overlap ? QStringLiteral("!") : QString());
    };
    QTEST(axis(n1, t->Axis1, t->Overlap1) + u' ' + axis(n2, t->Axis2, t->Overlap2), "axes");
}

void TestTankSize::pointSourceByHand()
{
    // One point source of 10 000 lm with a 90° cone, goal 10 000 lux: 1 m² must be lit, a square of
    // 100 cm, reached 50 cm below the source (tan 45° = 1). At that height the tank is that square.
    Layout l{1, 1, 10000, 100, 10000, false, 0, 0, 90};
    const auto f = FluxOf(l);
    QVERIFY(f);
    QCOMPARE(f->GoalArea, 10000.0);
    QCOMPARE(OptimumSpread(0, 0, f->GoalArea, 1, 1), 50.0);
    QCOMPARE(F1(*OptimumHeight(0, 0, f->GoalArea, 1, 1, 90)), QStringLiteral("50.0"));
    const auto t = TankFor(l, f->GoalArea, 50);
    QCOMPARE(F0(t->TankLength), QStringLiteral("100"));
    QCOMPARE(F0(t->TankWidth), QStringLiteral("100"));
    // Turned a quarter turn, the spans swap in the zone but not in the optimum.
    Layout turned{1, 1, 10000, 100, 10000, true, 100, 10, 90};
    const auto tt = TankFor(turned, 10000, 27.3);
    QCOMPARE(F0(tt->LitLength), QStringLiteral("65"));
    QCOMPARE(F0(tt->TankLength), QStringLiteral("65"));
}

void TestTankSize::waterHeightAndIlluminance()
{
    QCOMPARE(LuxForWaterHeight(60), 20000.0);
    QCOMPARE(LuxForWaterHeight(30), 16700.0);
    QCOMPARE(LuxForWaterHeight(12), 15000.0);
    QVERIFY(std::isnan(LuxForWaterHeight(1e7)));
    QCOMPARE(F0(WaterHeightForLux(20000)), QStringLiteral("60"));
    QCOMPARE(F0(WaterHeightForLux(15000)), QStringLiteral("12"));
    QVERIFY(WaterHeightForLux(10000) < 0);
    QVERIFY(std::isnan(WaterHeightForLux(0)));
    QVERIFY(std::isnan(WaterHeightForLux(-5)));
}

void TestTankSize::lensChoices()
{
    QCOMPARE(LensChoices("60"), QStringList());
    QCOMPARE(LensChoices("60/90"), (QStringList{"60", "90"}));
    QCOMPARE(LensChoices("40/60/90"), (QStringList{"40", "60", "90"}));
    QCOMPARE(LensChoices("40/60/90/120"), (QStringList{"40", "60", "90/120"}));
}

void TestTankSize::modelReading()
{
    const QString head =
        "Ident : Essai\r\n\"KE\",\"60\",0,0\r\n\"KN\",\"3\",\"1\",0\r\n\"Sources\",0,0,0\r\n";
    // An unlit source far away changes neither the extent nor the widest beam.
    RampModel m = ParseRampModel(head + " 100  50  1  90 \r\n 1100  150  3  60 \r\n 9000  9000  0  170 \r\n");
    QCOMPARE(int(m.Sources.size()), 3);
    QCOMPARE(m.SourceSpanX(), 100.0);
    QCOMPARE(m.SourceSpanY(), 10.0);
    QCOMPARE(m.MaxAngle, 90);
    QCOMPARE(m.DrawnCount(), 3);
    // A damaged value ends the list there; a value beyond the format's range is damaged too.
    m = ParseRampModel(head + " 100  50  1  90 \r\n 1100  x  3  60 \r\n");
    QCOMPARE(int(m.Sources.size()), 1);
    m = ParseRampModel(head + " 100  50  1  90 \r\n 99999999  0  3  60 \r\n");
    QCOMPARE(int(m.Sources.size()), 1);
    // No lit source: nothing spans, no beam, so no height is offered.
    m = ParseRampModel(head + " 100  50  0  90 \r\n");
    QVERIFY(!m.AnyLit);
    QCOMPARE(m.SourceSpanX(), 0.0);
    QVERIFY(!OptimumHeight(m.SourceSpanX(), m.SourceSpanY(), 10000, 1, 1, m.MaxAngle));
    QVERIFY(!ReadRampModel(TestEnv::Root() + "/none.par"));
}

void TestTankSize::inputsThatGiveNoNumber()
{
    // Below -12.5 % the dimmer curve has no value; a flux beyond 32 bits has no total either.
    QVERIFY(!FluxOf(Layout{1, 1, 5000, -50, 15000, false, 90, 12, 60}));
    QVERIFY(!FluxOf(Layout{10, 10, 1e9, 100, 15000, false, 90, 12, 60}));
    // A goal of 0 lights no area; a negative goal gives a negative area, no zone, no tank, no failure.
    QCOMPARE(FluxOf(Layout{1, 1, 5000, 80, 0, false, 90, 12, 60})->GoalArea, 0.0);
    const Layout negative{3, 2, 5000, 80, -15000, false, 90, 12, 60};
    const double area = FluxOf(negative)->GoalArea;
    QVERIFY(area < 0);
    QCOMPARE(OptimumSpread(90, 12, area, 3, 2), 0.0);
    const auto t = TankFor(negative, area, 40);
    QVERIFY(t);
    QVERIFY(std::isfinite(t->TankLength));
}

PELVARION_TEST_MAIN(TestTankSize)
#include "test_tanksize.moc"
