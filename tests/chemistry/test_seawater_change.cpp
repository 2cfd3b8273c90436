// Planning a water change: the salinity of the new water, the volume to change, and the refusals.

#include "chemistry/waterchange.h"
#include "shell/core/Numeric.h"
#include "shell/formulas/SeawaterDensity.h"
#include "support/TestEnv.h"

#include <cmath>

using namespace WaterChange;
Q_DECLARE_METATYPE(WaterChange::Outcome)

class TestSeawaterChange : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }
    void newWaterSalinity_data();
    void newWaterSalinity();
    void volumeToChange_data();
    void volumeToChange();
    void volumeFollowsTheSalt_data();
    void volumeFollowsTheSalt();
    void volumeStaysWithinTheTank();
    void bothWaysAgree_data();
    void bothWaysAgree();
    void theSalinityComesBack_data();
    void theSalinityComesBack();
};

// All at a tank of 100 litres at 25 °C.
void TestSeawaterChange::newWaterSalinity_data()
{
    QTest::addColumn<double>("s0");
    QTest::addColumn<double>("st");
    QTest::addColumn<double>("v1");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("shown"); // the salinity as the box shows it, or the quoted difference
    QTest::newRow("raise with 10 l") << 33.0 << 35.0 << 10.0 << Outcome::Found << "52.89";
    QTest::newRow("lower with 10 l") << 36.0 << 35.0 << 10.0 << Outcome::Found << "25.98";
    QTest::newRow("whole tank") << 33.0 << 35.0 << 100.0 << Outcome::Found << "35.00";
    QTest::newRow("already at the goal") << 35.0 << 35.0 << 10.0 << Outcome::Found << "35.00";
    QTest::newRow("1 l cannot raise by 2") << 33.0 << 35.0 << 1.0 << Outcome::TooLittleToRaise << " 2";
    QTest::newRow("1 l cannot lower by 1") << 36.0 << 35.0 << 1.0 << Outcome::TooLittleToLower << " 1";
    QTest::newRow("decimal difference") << 33.5 << 35.0 << 1.0 << Outcome::TooLittleToRaise << " 1.5";
    // No volume to change: nothing to divide by, no result.
    QTest::newRow("volume 0") << 33.0 << 35.0 << 0.0 << Outcome::NotComputable << "";
    QTest::newRow("negative goal") << 33.0 << -1.0 << 10.0 << Outcome::NotComputable << "";
    QTest::newRow("negative tank") << -1.0 << 35.0 << 10.0 << Outcome::NotComputable << "";
}

void TestSeawaterChange::newWaterSalinity()
{
    QFETCH(double, s0);
    QFETCH(double, st);
    QFETCH(double, v1);
    QFETCH(Outcome, outcome);
    QFETCH(QString, shown);
    const Result r = NewWaterSalinity(s0, st, 25, 100, v1, 25);
    QCOMPARE(r.outcome, outcome);
    if (outcome == Outcome::Found) {
        QCOMPARE(FormatNumber(r.value, "0.00"), shown);
        // The found salinity is the first step of 0.001 whose density reaches the wanted one.
        QVERIFY(SeawaterDensity(float(r.value), 25.0f) >= r.wantedDensity);
        QVERIFY(r.value == 0 || SeawaterDensity(float(r.value - 0.001), 25.0f) < r.wantedDensity);
    } else if (outcome != Outcome::NotComputable) {
        QCOMPARE(Str(r.difference), shown);
    }
    if (QByteArray(QTest::currentDataTag()) == "1 l cannot raise by 2")
        QVERIFY(std::fabs(r.wantedDensity - 1172.9) < 0.1);
}

void TestSeawaterChange::volumeToChange_data()
{
    QTest::addColumn<double>("s0");
    QTest::addColumn<double>("st");
    QTest::addColumn<double>("sc");
    QTest::addColumn<double>("t1");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("shown");
    QTest::newRow("raise with 40 at 20 °C") << 33.0 << 35.0 << 40.0 << 20.0 << Outcome::Found << "28.5";
    QTest::newRow("raise with 40 at 25 °C") << 33.0 << 35.0 << 40.0 << 25.0 << Outcome::Found << "28.5";
    QTest::newRow("lower with pure water") << 36.0 << 35.0 << 0.0 << 25.0 << Outcome::Found << "2.8";
    QTest::newRow("at the goal already") << 35.0 << 35.0 << 40.0 << 25.0 << Outcome::Found << "0.0";
    QTest::newRow("raise with weaker water") << 33.0 << 35.0 << 30.0 << 25.0 << Outcome::MustBeAbove << "";
    QTest::newRow("lower with saltier water") << 36.0 << 35.0 << 36.0 << 25.0 << Outcome::MustBeBelow << "";
    QTest::newRow("same water as the tank") << 35.0 << 35.0 << 35.0 << 25.0 << Outcome::SameDensity << "";
    QTest::newRow("negative new water") << 33.0 << 35.0 << -2.0 << 25.0 << Outcome::NotComputable << "";
    QTest::newRow("negative goal") << 33.0 << -35.0 << 40.0 << 25.0 << Outcome::NotComputable << "";
    // Temperatures the window refuses but leaves in the box: their "densities" are none.
    QTest::newRow("new water at -200 °C") << 33.0 << 35.0 << 40.0 << -200.0 << Outcome::NotComputable << "";
    QTest::newRow("new water at -150 °C") << 33.0 << 35.0 << 40.0 << -150.0 << Outcome::NotComputable << "";
}

void TestSeawaterChange::volumeToChange()
{
    QFETCH(double, s0);
    QFETCH(double, st);
    QFETCH(double, sc);
    QFETCH(double, t1);
    QFETCH(Outcome, outcome);
    QFETCH(QString, shown);
    const Result r = VolumeToChange(s0, st, 25, sc, t1, 100);
    QCOMPARE(r.outcome, outcome);
    if (outcome == Outcome::Found)
        QCOMPARE(FormatNumber(r.value, "0.0"), shown);
}

// A keeper's changes. Done as the box says, each brings the tank to its goal: salt weighed against
// mass, the tank's litres left at its temperature and the new water's at its own. The new water's
// temperature moves the volume only by the mass of its litres.
void TestSeawaterChange::volumeFollowsTheSalt_data()
{
    QTest::addColumn<double>("s0");
    QTest::addColumn<double>("st");
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("sc");
    QTest::addColumn<double>("t1");
    QTest::addColumn<double>("v0");
    QTest::addColumn<QString>("shown");
    // Only the whole tank brings 32.63 to 35 with water at 35: 450 l at 27 °C, fewer litres cold.
    QTest::newRow("35 ppt at 20 °C, 450 l") << 32.63 << 35.0 << 27.0 << 35.0 << 20.0 << 450.0 << "449.1";
    QTest::newRow("35 ppt at 27 °C, 450 l") << 32.63 << 35.0 << 27.0 << 35.0 << 27.0 << 450.0 << "450.0";
    QTest::newRow("40 ppt at 15 °C, 450 l") << 32.63 << 35.0 << 27.0 << 40.0 << 15.0 << 450.0 << "144.0";
    QTest::newRow("40 ppt at 20 °C, 450 l") << 32.63 << 35.0 << 27.0 << 40.0 << 20.0 << 450.0 << "144.2";
    QTest::newRow("40 ppt at 27 °C, 450 l") << 32.63 << 35.0 << 27.0 << 40.0 << 27.0 << 450.0 << "144.5";
    QTest::newRow("36 ppt at 35 °C, tank at 25 °C")
        << 33.0 << 35.0 << 25.0 << 36.0 << 35.0 << 100.0 << "66.9";
    QTest::newRow("pure water at 5 °C") << 36.0 << 35.0 << 25.0 << 0.0 << 5.0 << 100.0 << "2.8";
    QTest::newRow("pure water at 25 °C") << 36.0 << 35.0 << 25.0 << 0.0 << 25.0 << 100.0 << "2.8";
}

void TestSeawaterChange::volumeFollowsTheSalt()
{
    QFETCH(double, s0);
    QFETCH(double, st);
    QFETCH(double, t0);
    QFETCH(double, sc);
    QFETCH(double, t1);
    QFETCH(double, v0);
    QFETCH(QString, shown);
    const Result r = VolumeToChange(s0, st, t0, sc, t1, v0);
    QCOMPARE(r.outcome, Outcome::Found);
    QCOMPARE(FormatNumber(r.value, "0.0"), shown);
    // Within a thousandth of the goal, far below what a hydrometer or a refractometer tells apart.
    const double kept = (v0 - r.value) * SeawaterDensity(float(s0), float(t0));
    const double added = r.value * SeawaterDensity(float(sc), float(t1));
    const double reached = (s0 * kept + sc * added) / (kept + added);
    QVERIFY2(std::fabs(reached - st) <= st / 1000, qPrintable(QString::number(reached, 'f', 4)));
}

// Whenever the goal lies between the tank and the new water, the volume is one the tank can take: no
// more than the whole tank's worth of the new water, at any temperature of either water the window
// accepts.
void TestSeawaterChange::volumeStaysWithinTheTank()
{
    // Tank, goal, new water.
    const double waters[][3] = {{33, 35, 36}, {33, 35, 35}, {32.63, 35, 40}, {36, 35, 0},     {36, 35, 34.9},
                                {0, 35, 100}, {100, 35, 0}, {35, 35, 40},    {33, 33.001, 90}};
    for (const auto& w : waters) {
        for (double t0 : {1.0, 10.0, 25.0, 40.0, 99.0}) {
            for (double t1 : {1.0, 4.0, 15.0, 20.0, 27.0, 35.0, 60.0, 99.0}) {
                const Result r = VolumeToChange(w[0], w[1], t0, w[2], t1, 450);
                const QString where = QString::asprintf("%g -> %g with %g, tank %g °C, new water %g °C: %g",
                                                        w[0], w[1], w[2], t0, t1, r.value);
                // The whole tank's mass of the new water, in its own litres.
                const double wholeTank =
                    450 * SeawaterDensity(float(w[2]), float(t0)) / SeawaterDensity(float(w[2]), float(t1));
                QVERIFY2(r.outcome == Outcome::Found, qPrintable(where));
                QVERIFY2(r.value >= 0 && r.value <= wholeTank * (1 + 1e-12), qPrintable(where));
            }
        }
    }
}

// The new water's salinity found for a volume gives that volume back, the new water's litres counted
// at its own temperature both ways.
void TestSeawaterChange::bothWaysAgree_data()
{
    QTest::addColumn<double>("s0");
    QTest::addColumn<double>("st");
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("v0");
    QTest::addColumn<double>("v1");
    QTest::addColumn<double>("t1"); // the new water's
    QTest::newRow("raise with 10 of 100 l") << 33.0 << 35.0 << 25.0 << 100.0 << 10.0 << 25.0;
    QTest::newRow("lower with 10 of 100 l") << 36.0 << 35.0 << 25.0 << 100.0 << 10.0 << 25.0;
    QTest::newRow("raise with 144.5 of 450 l") << 32.63 << 35.0 << 27.0 << 450.0 << 144.5 << 27.0;
    QTest::newRow("lower with 3 of 100 l") << 36.0 << 35.0 << 25.0 << 100.0 << 3.0 << 25.0;
    QTest::newRow("raise with 10 l at 20 °C") << 33.0 << 35.0 << 25.0 << 100.0 << 10.0 << 20.0;
    QTest::newRow("raise with 144.0 l at 15 °C") << 32.63 << 35.0 << 27.0 << 450.0 << 144.0 << 15.0;
    QTest::newRow("raise with 60 l at 35 °C") << 33.0 << 35.0 << 25.0 << 100.0 << 60.0 << 35.0;
    QTest::newRow("lower with 112 of 2000 l at 18 °C") << 36.0 << 34.0 << 26.0 << 2000.0 << 112.0 << 18.0;
    QTest::newRow("lower with 10 l at 4 °C, tank at 29 °C") << 36.0 << 35.0 << 29.0 << 100.0 << 10.0 << 4.0;
    QTest::newRow("lower with 10 l at 40 °C, tank at 10 °C") << 36.0 << 35.0 << 10.0 << 100.0 << 10.0 << 40.0;
    QTest::newRow("half the tank at 60 °C") << 30.0 << 35.0 << 25.0 << 450.0 << 225.0 << 60.0;
}

void TestSeawaterChange::bothWaysAgree()
{
    QFETCH(double, s0);
    QFETCH(double, st);
    QFETCH(double, t0);
    QFETCH(double, v0);
    QFETCH(double, v1);
    QFETCH(double, t1);
    const Result salinity = NewWaterSalinity(s0, st, t0, v0, v1, t1);
    QCOMPARE(salinity.outcome, Outcome::Found);
    const Result volume = VolumeToChange(s0, st, t0, salinity.value, t1, v0);
    QCOMPARE(volume.outcome, Outcome::Found);
    // The salinity was found in steps of 0.001: the volume comes back within what that step moves.
    QVERIFY2(std::fabs(volume.value - v1) <= v1 / 1000, qPrintable(QString::number(volume.value, 'f', 4)));
}

// The volume found for a new water's salinity gives that salinity back, to the search's step, whatever
// the temperatures of the tank and of the new water.
void TestSeawaterChange::theSalinityComesBack_data()
{
    QTest::addColumn<double>("s0");
    QTest::addColumn<double>("st");
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("v0");
    QTest::addColumn<double>("sc");
    QTest::addColumn<double>("t1"); // the new water's
    const double temperatures[] = {1, 4, 15, 18, 20, 25, 27, 35, 60, 99};
    const struct {
        const char* name;
        double s0, st, t0, v0, sc;
    } waters[] = {{"32.63 to 35 with 40, 450 l at 27 °C", 32.63, 35, 27, 450, 40},
                  {"36 to 34 with fresh water, 2000 l at 26 °C", 36, 34, 26, 2000, 0},
                  {"33 to 35 with 36, 100 l at 25 °C", 33, 35, 25, 100, 36},
                  {"36 to 35 with 30, 100 l at 10 °C", 36, 35, 10, 100, 30},
                  {"20 to 35 with 90, 300 l at 30 °C", 20, 35, 30, 300, 90}};
    for (const auto& w : waters)
        for (double t1 : temperatures)
            QTest::addRow("%s, new water at %g °C", w.name, t1) << w.s0 << w.st << w.t0 << w.v0 << w.sc << t1;
}

void TestSeawaterChange::theSalinityComesBack()
{
    QFETCH(double, s0);
    QFETCH(double, st);
    QFETCH(double, t0);
    QFETCH(double, v0);
    QFETCH(double, sc);
    QFETCH(double, t1);
    const Result volume = VolumeToChange(s0, st, t0, sc, t1, v0);
    QCOMPARE(volume.outcome, Outcome::Found);
    const Result salinity = NewWaterSalinity(s0, st, t0, v0, volume.value, t1);
    QCOMPARE(salinity.outcome, Outcome::Found);
    QVERIFY2(std::fabs(salinity.value - sc) <= 0.0015, qPrintable(QString::number(salinity.value, 'f', 4)));
}

PELVARION_TEST_MAIN(TestSeawaterChange)
#include "test_seawater_change.moc"
