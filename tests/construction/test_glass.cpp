// The glass computations on their own: plate factors, standard sheets, deflections, belts and the
// rock graph's scale, checked against hand-worked plate and beam formulas.

#include "construction/glass.h"
#include "support/TestEnv.h"

#include <cmath>

class TestGlass : public QObject {
    Q_OBJECT
private slots:
    void standardSheet_data()
    {
        QTest::addColumn<double>("thickness");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("negative") << -4.0 << " 3";
        QTest::newRow("2.8 exactly") << 2.8 << " 3";
        QTest::newRow("just above 2.8") << 2.81 << " 4";
        QTest::newRow("7.7") << 7.7 << " 8";
        QTest::newRow("14.1") << 14.1 << " 15";
        QTest::newRow("18 exactly") << 18.0 << " 19";
        QTest::newRow("above 18") << 18.01 << "?";
    }
    void standardSheet()
    {
        QFETCH(double, thickness);
        QFETCH(QString, sheet);
        QCOMPARE(Glass::StandardThickness(thickness), sheet);
    }

    // A simply supported plate under uniform pressure: t = b·√(β·p/σ), with β = 0.6102 for sides
    // 2 : 1 and 0.2874 for a square (the classical plate tables) and the 6 N/mm² the glass is
    // allowed to work at. 600 mm wide under 550 mm of water: 14.05 mm.
    void bottomAgainstPlateTables_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("beta");
        QTest::newRow("2 : 1") << 1200 << 0.6102;
        QTest::newRow("square") << 600 << 0.2874;
        QTest::newRow("3 : 1") << 1800 << 0.7134;
    }
    void bottomAgainstPlateTables()
    {
        QFETCH(int, length);
        QFETCH(double, beta);
        const double p = 550 * 9.81e-6;
        const double byHand = 600 * std::sqrt(beta * p / 6);
        const double t = Glass::ComputeThicknesses(length, 600, 550).bottomEdges;
        QVERIFY2(std::fabs(t / byHand - 1) < 0.01,
                 qPrintable(QString::number(t) + " / " + QString::number(byHand)));
    }

    // However long the bottom, its thickness never falls: the fit is held at the edge of its range.
    void longBottomKeepsItsThickness()
    {
        double last = 0;
        for (int length = 600; length <= 12000; length += 300) {
            const double t = Glass::ComputeThicknesses(length, 600, 550).bottomEdges;
            QVERIFY(t >= last - 1e-12);
            last = t;
        }
        // Never a thin sheet: past 18 mm no standard sheet is thick enough.
        QCOMPARE(Glass::StandardThickness(last), QStringLiteral("?"));
        // Tall narrow sides do not lose thickness either.
        const auto tall = Glass::ComputeThicknesses(1200, 100, 900);
        QVERIFY(tall.belted[2] > 0 && tall.freeTop[2] > 0);
    }

    // The belt is a beam over the side's length carrying the third of the pane's water load that
    // the top edge takes: q = ρ·g·h²/6 N/m, M = q·L²/8, width w = √(6·M / (σ·k)) at 6 N/mm².
    void beltBySimpleStatics_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("water");
        QTest::addColumn<double>("k");
        QTest::newRow("length side") << 1200 << 550 << 10.0;
        QTest::newRow("width side") << 600 << 550 << 8.0;
        QTest::newRow("deep") << 2000 << 800 << 15.0;
    }
    void beltBySimpleStatics()
    {
        QFETCH(int, side);
        QFETCH(int, water);
        QFETCH(double, k);
        const double h = water / 1000.0, L = side / 1000.0;
        const double q = 1000 * 9.81 * h * h / 6; // N/m
        const double M = q * L * L / 8 * 1000;    // N·mm
        const double byHand = std::sqrt(6 * M / (6 * k));
        const auto w = Glass::BeltWidth(side, water, k);
        QVERIFY(w);
        QVERIFY(std::fabs(*w - byHand) < 1e-9);
        QVERIFY(!Glass::BeltWidth(side, water, 0));
        QVERIFY(!Glass::BeltWidth(side, water, -1));
    }

    void deflectionsOutsideTheirFit()
    {
        // Before anything is known there is no deflection; beyond the fitted ratios neither.
        QVERIFY(!Glass::FreeTopSag(0, 550, 10));
        QVERIFY(!Glass::BeltedSag(1200, 0, 10));
        QVERIFY(!Glass::BottomSag(1200, 0, 550, 10));
        QVERIFY(!Glass::FreeTopSag(7000, 550, 10));
        QVERIFY(!Glass::BeltedSag(7000, 550, 10));
        QVERIFY(!Glass::BottomSag(7000, 600, 550, 10));
        QVERIFY(Glass::FreeTopSag(3300, 550, 10));
        QVERIFY(*Glass::FreeTopSag(3300, 550, 10) > 0);
    }

    void massScale_data()
    {
        QTest::addColumn<double>("allLive");
        QTest::addColumn<double>("top");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("design tank") << 120 * 60 * 55 / 7000.0 << 60.0
                                     << QStringList(
                                            {"    0", "   10", "   20", "   30", "   40", "   50", "   60"});
        QTest::newRow("small") << 23 * 10 * 70 / 7000.0 << 2.5
                               << QStringList({"  0.0", "  0.5", "  1.0", "  1.5", "  2.0", "  2.5"});
        QTest::newRow("tiny") << 0.33 << 0.35
                              << QStringList({" 0.00", " 0.05", " 0.10", " 0.15", " 0.20", " 0.25", " 0.30",
                                              " 0.35"});
    }
    void massScale()
    {
        QFETCH(double, allLive);
        QFETCH(double, top);
        QFETCH(QStringList, labels);
        const Glass::MassScale scale = Glass::ScaleFor(allLive);
        QVERIFY(std::fabs(scale.top - top) < 1e-9);
        QStringList shown;
        for (int i = 0; i <= scale.steps; ++i)
            shown << Glass::ScaleLabel(scale, i);
        QCOMPARE(shown, labels);
    }
};

PELVARION_TEST_MAIN(TestGlass)
#include "test_glass.moc"
