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
    const Result r = NewWaterSalinity(s0, st, 25, 100, v1);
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
    QTest::newRow("raise with 40 at 20 °C") << 33.0 << 35.0 << 40.0 << 20.0 << Outcome::Found << "22.4";
    QTest::newRow("raise with 40 at 25 °C") << 33.0 << 35.0 << 40.0 << 25.0 << Outcome::Found << "28.5";
    QTest::newRow("lower with pure water") << 36.0 << 35.0 << 0.0 << 25.0 << Outcome::Found << "2.8";
    QTest::newRow("at the goal already") << 35.0 << 35.0 << 40.0 << 25.0 << Outcome::Found << "0.0";
    QTest::newRow("raise with weaker water") << 33.0 << 35.0 << 30.0 << 25.0 << Outcome::MustBeAbove << "";
    QTest::newRow("lower with saltier water") << 36.0 << 35.0 << 36.0 << 25.0 << Outcome::MustBeBelow << "";
    QTest::newRow("same water as the tank") << 35.0 << 35.0 << 35.0 << 25.0 << Outcome::SameDensity << "";
    QTest::newRow("negative new water") << 33.0 << 35.0 << -2.0 << 25.0 << Outcome::NotComputable << "";
    QTest::newRow("negative goal") << 33.0 << -35.0 << 40.0 << 25.0 << Outcome::NotComputable << "";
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

PELVARION_TEST_MAIN(TestSeawaterChange)
#include "test_seawater_change.moc"
