// The seawater equations and their searches, against published check values and worked examples.

#include "chemistry/seawater.h"
#include "shell/core/RunError.h"
#include "support/TestEnv.h"

#include <cmath>

using namespace Seawater;

namespace {
double Round(double v, int decimals)
{
    const double k = std::pow(10.0, decimals);
    return std::floor(v * k + 0.5) / k;
}
} // namespace

class TestSeawater : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }

    // One-atmosphere equation of state of 1980 and the mean ocean water polynomial.
    void densities_data();
    void densities();
    void pureWaterIsSalinityZero_data();
    void pureWaterIsSalinityZero();
    void negativeSalinityIsAnError();

    // Conductivity (PSS-78 with the pressure of one atmosphere).
    void salinityFromConductivity_data();
    void salinityFromConductivity();
    void negativeConductivityIsAnError();

    // Forward conversions as the window shows them.
    void forwardConversions_data();
    void forwardConversions();

    // The stepwise searches back to salinity, and the conductivity search run after them.
    void searches_data();
    void searches();
    void searchesAtOrBelowZero_data();
    void searchesAtOrBelowZero();

    // Every search ends: beyond its ceiling it gives no result.
    void searchesOutOfReach_data();
    void searchesOutOfReach();
    void acceptedRangesAreReachable_data();
    void acceptedRangesAreReachable();
};

void TestSeawater::densities_data()
{
    QTest::addColumn<double>("salinity");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    // Published check values of the equation of state at zero sea pressure.
    QTest::newRow("S0 T5") << 0.0 << 5.0 << 999.96675 << 5e-6;
    QTest::newRow("S0 T25") << 0.0 << 25.0 << 997.04796 << 5e-6;
    QTest::newRow("S35 T5") << 35.0 << 5.0 << 1027.67547 << 5e-6;
    QTest::newRow("S35 T25") << 35.0 << 25.0 << 1023.34306 << 5e-6;
    QTest::newRow("S35 T0") << 35.0 << 0.0 << 1028.1063 << 5e-5;
    QTest::newRow("S35 T20") << 35.0 << 20.0 << 1024.763 << 5e-4;
}

void TestSeawater::densities()
{
    QFETCH(double, salinity);
    QFETCH(double, temperature);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    const double got = SeawaterDensity(static_cast<float>(salinity), static_cast<float>(temperature));
    QVERIFY2(std::fabs(got - expected) <= tolerance, qPrintable(QString::number(got, 'f', 8)));
}

void TestSeawater::pureWaterIsSalinityZero_data()
{
    QTest::addColumn<double>("temperature");
    QTest::addColumn<double>("expected");
    QTest::newRow("0 °C") << 0.0 << 999.842594;
    QTest::newRow("4 °C, the maximum") << 4.0 << 999.97496;
    QTest::newRow("25 °C") << 25.0 << 997.0480;
    QTest::newRow("30 °C") << 30.0 << 995.6511;
}

void TestSeawater::pureWaterIsSalinityZero()
{
    QFETCH(double, temperature);
    QFETCH(double, expected);
    QVERIFY(std::fabs(PureWaterDensity(temperature) - expected) < 5e-5);
    // Salinity 0 must give exactly the pure-water density: specific gravity 1 and no salt.
    QCOMPARE(SeawaterDensity(0.0f, static_cast<float>(temperature)), PureWaterDensity(temperature));
    QCOMPARE(SpecificGravity(0, temperature), 1.0);
    // 4 °C is where pure water is densest.
    QVERIFY(PureWaterDensity(4) > PureWaterDensity(3.5));
    QVERIFY(PureWaterDensity(4) > PureWaterDensity(4.5));
}

void TestSeawater::negativeSalinityIsAnError()
{
    bool raised = false;
    try {
        SeawaterDensity(-0.001f, 25.0f);
    } catch (const RunError& e) {
        raised = e.number == 5;
    }
    QVERIFY(raised);
}

void TestSeawater::salinityFromConductivity_data()
{
    QTest::addColumn<double>("conductivity");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    // Standard seawater misses 35 a little: the pressure is one atmosphere and T goes to the 1968 scale.
    QTest::newRow("standard seawater") << 42.914 << 15.0 << 34.993 << 5e-4;
    // The constant terms of the scale leave a little salinity at zero conductivity.
    QTest::newRow("zero at 25 °C") << 0.0 << 25.0 << 0.0123 << 5e-5;
    QTest::newRow("zero at 15 °C") << 0.0 << 15.0 << 0.008 << 1e-5;
    QTest::newRow("zero at 5 °C") << 0.0 << 5.0 << 0.00203 << 1e-5;
    // Below 15 °C the correction term is negative; near freezing it outweighs the constant, and
    // salinity is never below 0.
    QTest::newRow("zero at 1 °C clipped") << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("53.08 at 25 °C") << 53.08 << 25.0 << 35.0034 << 5e-4;
}

void TestSeawater::salinityFromConductivity()
{
    QFETCH(double, conductivity);
    QFETCH(double, temperature);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    const double got = SalinityFromConductivity(conductivity, temperature);
    QVERIFY2(std::fabs(got - expected) <= tolerance, qPrintable(QString::number(got, 'f', 6)));
    QVERIFY(got >= 0);
}

void TestSeawater::negativeConductivityIsAnError()
{
    bool raised = false;
    try {
        SalinityFromConductivity(-1, 25);
    } catch (const RunError& e) {
        raised = e.number == 5;
    }
    QVERIFY(raised);
}

void TestSeawater::forwardConversions_data()
{
    QTest::addColumn<double>("salinity");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<double>("conductivity"); // two decimals
    QTest::addColumn<double>("gravity");      // four decimals
    QTest::addColumn<double>("massDensity");  // two decimals
    QTest::addColumn<double>("saltPerLitre"); // two decimals
    QTest::addColumn<double>("pureWater");    // two decimals
    QTest::newRow("tank 35 at 25 °C") << 35.0 << 25.0 << 53.08 << 1.0264 << 1023.34 << 35.82 << 997.05;
    QTest::newRow("change water 35 at 20 °C")
        << 35.0 << 20.0 << 47.93 << 1.0266 << 1024.76 << 35.87 << 998.21;
    QTest::newRow("salinity 0") << 0.0 << 25.0 << 0.0 << 1.0 << 997.05 << 0.0 << 997.05;
}

void TestSeawater::forwardConversions()
{
    QFETCH(double, salinity);
    QFETCH(double, temperature);
    QFETCH(double, conductivity);
    QFETCH(double, gravity);
    QFETCH(double, massDensity);
    QFETCH(double, saltPerLitre);
    QFETCH(double, pureWater);
    const auto found = ConductivityFromSalinity(salinity, temperature);
    QVERIFY(found.has_value());
    QCOMPARE(Round(found->conductivity, 2), conductivity);
    QCOMPARE(Round(SpecificGravity(salinity, temperature), 4), gravity);
    QCOMPARE(Round(SeawaterDensity(float(salinity), float(temperature)), 2), massDensity);
    QCOMPARE(Round(SaltPerLitre(salinity, temperature), 2), saltPerLitre);
    QCOMPARE(Round(PureWaterDensity(temperature), 2), pureWater);
    // The search stops at the first step that reaches the salinity, never below it, never a step beyond.
    QVERIFY(found->salinity >= salinity);
    if (found->conductivity > 0)
        QVERIFY(SalinityFromConductivity(found->conductivity - 0.01, temperature) < salinity);
}

void TestSeawater::searches_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<double>("salinity"); // what the search finds
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<double>("afterSearch"); // salinity after the conductivity search on it
    QTest::newRow("gravity 1.0264") << "gravity" << 1.0264 << 25.0 << 35.04 << 1e-9 << 35.0405;
    QTest::newRow("salt per litre 36") << "salt" << 36.0 << 25.0 << 35.175 << 1e-9 << 35.1816;
    QTest::newRow("mass density 1025") << "mass" << 1025.0 << 25.0 << 37.191 << 1e-9 << 37.1958;
}

void TestSeawater::searches()
{
    QFETCH(QString, from);
    QFETCH(double, value);
    QFETCH(double, temperature);
    QFETCH(double, salinity);
    QFETCH(double, tolerance);
    QFETCH(double, afterSearch);
    std::optional<double> got;
    if (from == "gravity")
        got = SalinityFromSpecificGravity(value, temperature);
    else if (from == "salt")
        got = SalinityFromSaltPerLitre(value, temperature);
    else
        got = SalinityFromMassDensity(value, temperature);
    QVERIFY(got.has_value());
    QVERIFY2(std::fabs(*got - salinity) < tolerance + 1e-9, qPrintable(QString::number(*got, 'f', 9)));
    const auto moved = ConductivityFromSalinity(*got, temperature);
    QVERIFY(moved.has_value());
    QVERIFY2(std::fabs(moved->salinity - afterSearch) < 5e-5,
             qPrintable(QString::number(moved->salinity, 'f', 6)));
}

void TestSeawater::searchesAtOrBelowZero_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<double>("value");
    QTest::newRow("salt per litre 0") << "salt" << 0.0;
    QTest::newRow("salt per litre -3") << "salt" << -3.0;
    QTest::newRow("mass density of pure water") << "mass" << PureWaterDensity(25);
    QTest::newRow("mass density 0") << "mass" << 0.0;
    QTest::newRow("gravity 1") << "gravity" << 1.0;
    QTest::newRow("gravity 0.5") << "gravity" << 0.5;
    QTest::newRow("conductivity search to 0") << "conductivity" << 0.0;
}

void TestSeawater::searchesAtOrBelowZero()
{
    QFETCH(QString, from);
    QFETCH(double, value);
    if (from == "conductivity") {
        const auto found = ConductivityFromSalinity(value, 25);
        QVERIFY(found.has_value());
        QCOMPARE(found->conductivity, 0.0);
        return;
    }
    const auto got = from == "salt"   ? SalinityFromSaltPerLitre(value, 25)
                     : from == "mass" ? SalinityFromMassDensity(value, 25)
                                      : SalinityFromSpecificGravity(value, 25);
    QVERIFY(got.has_value());
    QCOMPARE(*got, 0.0);
}

void TestSeawater::searchesOutOfReach_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("temperature");
    QTest::newRow("mass density 10000") << "mass" << 10000.0 << 25.0;
    QTest::newRow("mass density just above salinity 100")
        << "mass" << SeawaterDensity(100.0f, 25.0f) + 0.01 << 25.0;
    QTest::newRow("mass density infinite") << "mass" << double(INFINITY) << 25.0;
    QTest::newRow("salt per litre 1000") << "salt" << 1000.0 << 25.0;
    QTest::newRow("gravity 2") << "gravity" << 2.0 << 25.0;
    QTest::newRow("conductivity search for salinity 1e6") << "conductivity" << 1e6 << 25.0;
    QTest::newRow("conductivity search at a refused temperature") << "conductivity" << 35.0 << 1e6;
}

void TestSeawater::searchesOutOfReach()
{
    QFETCH(QString, from);
    QFETCH(double, value);
    QFETCH(double, temperature);
    if (from == "conductivity")
        QVERIFY(!ConductivityFromSalinity(value, temperature).has_value());
    else if (from == "salt")
        QVERIFY(!SalinityFromSaltPerLitre(value, temperature).has_value());
    else if (from == "mass")
        QVERIFY(!SalinityFromMassDensity(value, temperature).has_value());
    else
        QVERIFY(!SalinityFromSpecificGravity(value, temperature).has_value());
}

void TestSeawater::acceptedRangesAreReachable_data()
{
    QTest::addColumn<double>("temperature");
    for (double t : {0.1, 5.0, 15.0, 25.0, 40.0, 70.0, 99.9})
        QTest::newRow(qPrintable(QString::number(t) + " °C")) << t;
}

void TestSeawater::acceptedRangesAreReachable()
{
    // Whatever the window accepts in its boxes must still find a salinity: the ceilings only stop
    // values no accepted input can ask for.
    QFETCH(double, temperature);
    QVERIFY(SalinityFromSpecificGravity(1.1, temperature).has_value());
    QVERIFY(SalinityFromSaltPerLitre(100, temperature).has_value());
    const auto top = SalinityFromMassDensity(SeawaterDensity(100.0f, float(temperature)), temperature);
    QVERIFY(top.has_value());
    QVERIFY(std::fabs(*top - 100) < 0.0015);
    // The tank's conductivity box takes up to 100 mS/cm, and the change water any salinity the window
    // can produce; the conductivity search must find them again.
    QVERIFY(ConductivityFromSalinity(SalinityFromConductivity(100, temperature), temperature).has_value());
    QVERIFY(ConductivityFromSalinity(kWideSalinityCeiling, temperature).has_value());
    QVERIFY(ConductivityFromSalinity(150, temperature).has_value());
}

PELVARION_TEST_MAIN(TestSeawater)
#include "test_seawater.moc"
