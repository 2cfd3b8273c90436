// Lux and PAR of the laid-out ramps at the four levels of the tank, and the power/light text.

#include "lighting/distribution/rampPower.h"
#include "support/TestEnv.h"

using namespace Distribution;

// Checks ramp light figures and the power/light text against fixed expected values, without
// opening a window. A data table feeds one comparison of the formatted lux and PAR lists, so
// leading spaces, thousands gaps and rounding count as part of the result. The remaining tests
// cover the light percentage at reduced power and both directions of the text conversion.
class TestRampPower : public QObject {
    Q_OBJECT
private slots:
    void figures_data()
    {
        QTest::addColumn<double>("power");
        QTest::addColumn<double>("lit");
        QTest::addColumn<double>("tank");
        QTest::addColumn<double>("ppf");
        QTest::addColumn<QStringList>("lux");
        QTest::addColumn<QStringList>("par");
        // Two units of 10 000 give 20 000: over the lit 0.5 that is 40 000, over the whole tank 20
        // 000, then about 0.707 and 0.5 of that further down.
        QTest::newRow("lit area half the tank")
            << 100.0 << 0.5 << 1.0 << 200.0 << QStringList{" 40 000", " 20 000", " 14 100", " 10 000"}
            << QStringList{" 800", " 400", " 283", " 200"};
        // With a lit area of 2 over a tank of 1, the second level is also divided by 2, so it
        // cannot exceed the first.
        QTest::newRow("lit area beyond the tank")
            << 100.0 << 2.0 << 1.0 << 200.0 << QStringList{" 10 000", " 10 000", " 7 070", " 5 000"}
            << QStringList{" 200", " 200", " 141", " 100"};
        QTest::newRow("no PPF") << 100.0 << 1.0 << 1.0 << 0.0
                                << QStringList{" 20 000", " 20 000", " 14 100", " 10 000"}
                                << QStringList{"0", "0", "0", "0"};
        // A negative PPF blanks the PAR texts, whereas zero prints "0"; lux is unaffected by
        // either.
        QTest::newRow("negative PPF")
            << 100.0 << 1.0 << 1.0 << -1.0 << QStringList{" 20 000", " 20 000", " 14 100", " 10 000"}
            << QStringList{"", "", "", ""};
        // A zero tank area blanks all eight texts, even the first level, although the lit area is
        // valid.
        QTest::newRow("tank area 0") << 100.0 << 1.0 << 0.0 << 200.0 << QStringList{"", "", "", ""}
                                     << QStringList{"", "", "", ""};
    }
    void figures()
    {
        QFETCH(double, power);
        QFETCH(double, lit);
        QFETCH(double, tank);
        QFETCH(double, ppf);
        QFETCH(QStringList, lux);
        QFETCH(QStringList, par);
        const PowerFigures f = RampPowerFigures(power, 2, lit, tank, 60, 10000, ppf);
        QCOMPARE(QStringList(f.lux.begin(), f.lux.end()), lux);
        QCOMPARE(QStringList(f.par.begin(), f.par.end()), par);
    }

    void lightAtPower()
    {
        // Light does not fall in proportion to power: 80 % power still gives about 86 % light.
        QVERIFY(std::abs(RampPowerFigures(80, 1, 1, 1, 60, 1, 1).lightPercent - 86.0) < 0.1);
        QCOMPARE(RampPowerFigures(0, 1, 1, 1, 60, 1, 1).lightPercent, 0.0);
        QCOMPARE(PowerLightText(80, 86.02), QStringLiteral(" 80/ 86"));
    }

    void powerLightText()
    {
        const PowerLight p = ParsePowerLight(" 80/ 87");
        QVERIFY(p.hasSlash);
        QCOMPARE(p.power, 80.0);
        QCOMPARE(p.light, 87.0);
        // Without a slash the number is ignored: "80" reads as 100/100, the same as an empty text.
        for (const QString& t : {QString(), QStringLiteral("80")}) {
            const PowerLight q = ParsePowerLight(t);
            QVERIFY(!q.hasSlash);
            QCOMPARE(q.power, 100.0);
            QCOMPARE(q.light, 100.0);
        }
    }
};

PELVARION_TEST_MAIN(TestRampPower)
#include "test_rampPower.moc"
