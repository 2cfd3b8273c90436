// The LED ramp designer's computation: geometry and minimum counts, the multichip split, the column
// models and their limits, the white/royal-blue mix, and the driver layouts of a column.

#include "lighting/led/rampdesign.h"
#include "shell/core/Numeric.h"
#include "support/TestEnv.h"

using namespace Ramp;

// Checks the ramp computation without opening a window: each test calls free functions of the Ramp
// namespace and compares the result with figures worked out beforehand. A slot ending in _data
// fills a table, and Qt Test runs the slot of the same name once per row, QFETCH and QTEST finding
// the columns by their names. Most expectations are display strings, so rounding, thousands blanks
// and the leading blank of a positive number are part of what is checked. The tests share no state
// and can run in any order.
class TestRampDesign : public QObject {
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void diameterOfZero();
    void discreteColumn_data();
    void discreteColumn();
    void multichipColumn_data();
    void multichipColumn();
    void multichipPowerLimit_data();
    void multichipPowerLimit();
    void messages();
    void multichipMixCct();
    void discreteCounts();
    void driverLayouts();
    void smallCounts_data();
    void smallCounts();
    void firstStrongEnoughDriver();
    void printerRow();
    void clipboardText_data();
    void clipboardText();
};

// Each count triple holds the total first, then its two factors, each rounded up. At 60° and 30 cm
// the circle is 2·30·tan(30°) = 34.6 cm: 150/34.6 = 4.3 gives 5, 90/34.6 = 2.6 gives 3, hence 15.
// The second triple multiplies the sides by √2 first: 6.1 gives 7, 3.7 gives 4, hence 28.
void TestRampDesign::geometry_data()
{
    QTest::addColumn<double>("lens");
    QTest::addColumn<double>("cct");
    QTest::addColumn<QString>("dia");
    QTest::addColumn<QStringList>("min1"); // [0], [1], [2]
    QTest::addColumn<QStringList>("min2");
    QTest::addColumn<QStringList>("ratio"); // [1], [2]
    QTest::newRow("design values") << 60.0 << 15000.0 << " 34.6" << QStringList{" 15", " 5", " 3"}
                                   << QStringList{" 28", " 7", " 4"} << QStringList{" 29", " 71"};
    // The colour temperature moves only the ratio, never the circle or the counts. The two ends of
    // the range take a single multichip colour, while 15 000 K, halfway in kelvins, gives 29/71
    // rather than 50/50.
    QTest::newRow("10000 K") << 60.0 << 10000.0 << " 34.6" << QStringList{" 15", " 5", " 3"}
                             << QStringList{" 28", " 7", " 4"} << QStringList{" 100", " 0"};
    QTest::newRow("20000 K") << 60.0 << 20000.0 << " 34.6" << QStringList{" 15", " 5", " 3"}
                             << QStringList{" 28", " 7", " 4"} << QStringList{" 0", " 100"};
    // Worked by hand: 30° at 30 cm, 60 tan(15°) = 16.08 cm; 150/16.1 = 9.3, 90/16.1 = 5.6;
    // √2·150/16.1 = 13.2, √2·90/16.1 = 7.9.
    QTest::newRow("30 degrees") << 30.0 << 15000.0 << " 16.1" << QStringList{" 60", " 10", " 6"}
                                << QStringList{" 112", " 14", " 8"} << QStringList{" 29", " 71"};
}

void TestRampDesign::geometry()
{
    QFETCH(double, lens);
    QFETCH(double, cct);
    const Geometry g = ComputeGeometry(150, 90, 20000, lens, 30, cct);
    // These two depend on neither the lens nor the colour temperature, so they hold for every row:
    // 150 cm × 90 cm = 1.35 m², and 1.35 × 20 000 lux = 27 000 lm.
    QCOMPARE(g.KS, QStringLiteral(" 1.35"));
    QCOMPARE(g.Flux, QStringLiteral(" 27 000"));
    QTEST(g.Dia, "dia");
    QTEST(QStringList({g.LEDmin1[0], g.LEDmin1[1], g.LEDmin1[2]}), "min1");
    QTEST(QStringList({g.LEDmin2[0], g.LEDmin2[1], g.LEDmin2[2]}), "min2");
    QTEST(QStringList({g.MCratio[1], g.MCratio[2]}), "ratio");
}

void TestRampDesign::diameterOfZero()
{
    // 1 cm at 1° lights a circle that rounds to nothing: the counts stay empty, nothing divides by 0.
    const Geometry g = ComputeGeometry(150, 90, 20000, 1, 1, 15000);
    QCOMPARE(g.Dia, QStringLiteral(" 0"));
    QVERIFY(g.LEDmin1[0].isEmpty() && g.LEDmin2[0].isEmpty());
}

// The figures are volts, watts and lm/W. Power is voltage times current, 2.91 V × 0.35 A = 1.02 W,
// and efficacy falls as the current rises. At 0 mA the voltage stays at 2.78 V, and the zero power
// is written without a leading blank.
void TestRampDesign::discreteColumn_data()
{
    QTest::addColumn<double>("current");
    QTest::addColumn<QStringList>("figures");
    QTest::newRow("350 mA") << 350.0 << QStringList{" 2.91", " 1.02", " 99.9"};
    QTest::newRow("1000 mA") << 1000.0 << QStringList{" 3.13", " 3.13", " 80.8"};
    QTest::newRow("0 mA") << 0.0 << QStringList{" 2.78", "0", " 111"};
}

void TestRampDesign::discreteColumn()
{
    QFETCH(double, current);
    const ColumnFigures f = DiscreteColumn(1, 100, current);
    QTEST(QStringList({f.voltage, f.power, f.efficacy}), "figures");
}

void TestRampDesign::multichipColumn_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("t");
    QTest::addColumn<QStringList>("figures");
    QTest::newRow("10W 3px3s, 10 000 K") << 0 << 600.0 << 10.0 << QStringList{" 9.31", " 5.59", " 92.8"};
    QTest::newRow("10W 3px3s, 20 000 K") << 0 << 600.0 << 20.0 << QStringList{" 9.31", " 5.59", " 76.2"};
    QTest::newRow("20W 5px4s") << 2 << 1000.0 << 10.0 << QStringList{" 12.4", " 12.4", " 92.8"};
}

void TestRampDesign::multichipColumn()
{
    QFETCH(int, type);
    QFETCH(double, current);
    QFETCH(double, t);
    const ColumnFigures f = MultichipColumn(kMultichips[size_t(type)], current, t);
    QTEST(QStringList({f.voltage, f.power, f.efficacy}), "figures");
    // Independent of the row. The efficacy at 15 lies well below the middle of 92.8 and 76.2, so
    // it does not follow a straight line between the two ends.
    QVERIFY(qAbs(MultichipEfficacy(15) - 77.0185) < 1e-9);
}

void TestRampDesign::multichipPowerLimit_data()
{
    QTest::addColumn<double>("power");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("refused");
    QTest::newRow("10.9 W accepted") << 10.9 << " 1 150" << false;
    QTest::newRow("11 W refused") << 11.0 << " 1 160" << true;
    QTest::newRow("12 W refused") << 12.0 << "" << true;
}

void TestRampDesign::multichipPowerLimit()
{
    // As the power box does it: the current found for the power, against 10 % above the rating.
    QFETCH(double, power);
    QFETCH(QString, current);
    const MultichipType& t = kMultichips[0];
    const MultichipSolution s = SolveMultichipPower(t, power);
    const QString volts = Format3Sig(t.series * s.chipVoltage);
    const QString amps = Format3Sig(1000 * t.parallel * s.stringCurrent);
    // An empty current marks a row where only the refusal matters; the voltage is then left
    // unchecked too.
    if (!current.isEmpty()) {
        QCOMPARE(volts, QStringLiteral(" 9.53"));
        QCOMPARE(amps, current);
    }
    // The limit is tested on the rounded figures, not on the power asked for. 10.9 W gives 9.53 V
    // × 1150 mA = 10.96 W, under the 11 W limit; 11 W gives 9.53 V × 1160 mA = 11.05 W and is
    // refused.
    QTEST(Val(amps) * Val(volts) / 1000 > 1.1 * t.watts, "refused");
}

void TestRampDesign::messages()
{
    QCOMPARE(DiscreteLimitMessage(1500), QStringLiteral("Le courant ne peut pas dépasser  1500 mA."));
    QCOMPARE(MultichipLimitMessage(10), QStringLiteral("La puissance ne peut pas dépasser 10 W."));
}

void TestRampDesign::multichipMixCct()
{
    // The arguments are the 20 000 K part and the total, so 71 of 100 leads back to the 15 000 K
    // for which the geometry test expects 29/71.
    QCOMPARE(MultichipMixCct(0, 50), QStringLiteral(" 10 000"));
    QCOMPARE(MultichipMixCct(50, 50), QStringLiteral("20 000")); // no step reaches a share of 100
    QCOMPARE(MultichipMixCct(71, 100), QStringLiteral(" 15 000"));
}

void TestRampDesign::discreteCounts()
{
    // 27 000 lm from white LEDs of 3.13 W at 80.8 lm/W and royal blue of 3.13 W at 12 lm/W.
    const auto m = DiscreteCounts(27000, 3.13, 80.8, 3.13, 12, 15000);
    QVERIFY(m);
    // One white LED gives 3.13 × 80.8 = 252.9 lm, so whites alone would need 106.8 of them. The
    // royal blues supply part of the flux, which keeps the white count below that.
    QVERIFY(m->white > 1 && m->white < 27000 / (3.13 * 80.8));
    QVERIFY(m->blue >= 1);
    QVERIFY(m->whiteShare > 0 && m->whiteShare < 1);
    // A flux below one white LED's: the search starts from one LED.
    const auto small = DiscreteCounts(10, 3.13, 80.8, 3.13, 12, 15000);
    QVERIFY(small && small->white <= 1.0);
    // No light from an LED, or no goal: no proposal instead of a division by zero.
    QVERIFY(!DiscreteCounts(27000, 3.13, 0, 3.13, 12, 15000));
    QVERIFY(!DiscreteCounts(0, 3.13, 80.8, 3.13, 12, 15000));
    QVERIFY(!DiscreteCounts(27000, 0, 80.8, 3.13, 12, 15000));
}

// A string takes a driver voltage at or above its own, and the wattage must cover that driver
// voltage times the total current. Two groups of 6 need 18.8 V, so 24 V × 2 A = 48 W, which 45 W
// cannot feed and 60 W can. Strings of 2 LEDs, at 6.3 V, are not offered here. The percentage is
// the cost of all the drivers against the cheapest layout: 22/12 = 183 %.
void TestRampDesign::driverLayouts()
{
    const std::vector<DriverLayout> l = DriverLayouts(12, 3.13, 1000);
    const int min = MinimumCost(l);
    QCOMPARE(min, 12);
    QStringList lines;
    for (const DriverLayout& d : l)
        lines << ScreenLine(d, min);
    QCOMPARE(lines, QStringList({"  100%  1 Driver  P= 45W V=42V  12 LEDs en série",
                                 "  100%  1 Driver  P= 60W V=24V   2 groupes // de  6 en série",
                                 "  100%  1 Driver  P= 45W V=15V   3 groupes // de  4 en série",
                                 "  100%  1 Driver  P= 60W V=12V   4 groupes // de  3 en série",
                                 "  183%  2 Drivers P= 25W V=24V   6 LEDs en série",
                                 "  183%  2 Drivers P= 25W V=12V   2 groupes // de  3 en série",
                                 "  250%  3 Drivers P= 16W V=15V   4 LEDs en série",
                                 "  333%  4 Drivers P= 12W V=12V   3 LEDs en série"}));
}

void TestRampDesign::smallCounts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("volts");
    QTest::addColumn<double>("milliamps");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one LED") << 1 << 3.13 << 1000.0
                             << QStringList{"  100%  1 Driver  P= 12W V=12V une LED par driver"};
    // 2 × 3.13 = 6.26 V is accepted here because no longer string can be made from two LEDs; with
    // 12 LEDs such strings are left out.
    QTest::newRow("two LEDs, one string below 9 V")
        << 2 << 3.13 << 1000.0 << QStringList{"  100%  1 Driver  P= 12W V=12V   2 LEDs en série"};
    QTest::newRow("six LEDs at 700 mA")
        << 6 << 3.04 << 700.0
        << QStringList{"  100%  1 Driver  P= 18W V=24V   6 LEDs en série",
                       "  100%  1 Driver  P= 18W V=12V   2 groupes // de  3 en série",
                       "  200%  2 Drivers P= 12W V=12V   3 LEDs en série"};
    QTest::newRow("no LED") << 0 << 3.13 << 1000.0 << QStringList{};
}

void TestRampDesign::smallCounts()
{
    QFETCH(int, count);
    QFETCH(double, volts);
    QFETCH(double, milliamps);
    const std::vector<DriverLayout> l = DriverLayouts(count, volts, milliamps);
    QStringList lines;
    // MinimumCost is called inside the loop, so it is not run on the empty list of the "no LED"
    // row.
    for (const DriverLayout& d : l)
        lines << ScreenLine(d, MinimumCost(l));
    QTEST(lines, "lines");
}

// The single 3 V LED goes on a 12 V driver, and the current is chosen so that 12 V × 155000/12 mA
// makes exactly 155 W. The layout's driver field is an index into kDriverWatts, not a wattage.
void TestRampDesign::firstStrongEnoughDriver()
{
    // A need of 155 W takes the 160 W driver (cost 20), not the cheaper 185 W one (cost 19).
    const std::vector<DriverLayout> l = DriverLayouts(1, 3, 155000.0 / 12);
    QCOMPARE(int(l.size()), 1);
    QCOMPARE(kDriverWatts[size_t(l[0].driver)], 160);
    QCOMPARE(l[0].cost, 20);
}

void TestRampDesign::printerRow()
{
    const std::vector<DriverLayout> l = DriverLayouts(12, 3.13, 1000);
    // The first five values describe the driver, the last four the LEDs. The driver's current is
    // 45 W / 42 V = 1.07 A, shown as 1.1 A; the string's own voltage is 12 × 3.13 = 37.56 V.
    QCOMPARE(PrinterValues(l[0], MinimumCost(l), 3.13, 1000),
             QStringList({"  100%", "  1", " 45W", "42V", " 1.1A", "  1", " 12", "37.6V", " 1.0A"}));
}

// Runs of dots vanish, along with a blank after three of them but not after two, while the lone
// dot of a decimal number stays. Even a single line ends with CR LF.
void TestRampDesign::clipboardText_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("three dots and a blank") << "a... b"
                                            << "ab\r\n";
    QTest::newRow("two dots and a blank") << "a.. b"
                                          << "a b\r\n";
    QTest::newRow("four dots") << "a....b"
                               << "ab\r\n";
    QTest::newRow("decimal point kept") << "1.5A"
                                        << "1.5A\r\n";
}

void TestRampDesign::clipboardText()
{
    QFETCH(QString, line);
    QTEST(ClipboardText({line}), "text");
}

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included after it,
// or the slots' meta-object code would be missing at link time.
PELVARION_TEST_MAIN(TestRampDesign)
#include "test_rampdesign.moc"
