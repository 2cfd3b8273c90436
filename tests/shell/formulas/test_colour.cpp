// Colour arithmetic: every tool colours its result fields and picks text colours through these.

#include "shell/core/RunError.h"
#include "shell/formulas/Colour.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <cmath>

// Checks the shell's colour arithmetic against worked values: HSV to a packed colour, deviation
// and contrast colours, HSL on a 240 scale, chromaticity and colour temperature. Qt Test calls a
// slot ending in _data first, then its namesake once for each row, so a column's name and type
// must match the QFETCH that reads it. Packed colours are ints with red in the low byte;
// ColourToRgb gives the order with red high. The tests share no state, and the observer check
// alone needs a data file.
class TestColour : public QObject {
    Q_OBJECT
private slots:
    void hsvToRgb_data();
    void hsvToRgb();
    void deviationColour_data();
    void deviationColour();
    void contrastTextColour_data();
    void contrastTextColour();
    void rgbToHsl240_data();
    void rgbToHsl240();
    void chromaticityOfWhite();
    void chromaticityOfBlackIsAnError();
    void cctFromXy_data();
    void cctFromXy();
    void cctAgreesWithCieObserverWhitePoints();
    void colourToRgbSwapsChannels();
};

void TestColour::hsvToRgb_data()
{
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("sat");
    QTest::addColumn<int>("val");
    QTest::addColumn<int>("colour");
    QTest::newRow("red") << 0 << 100 << 100 << 255;
    // At hue 30 green is halfway up: 255 * 0.5 = 127.5, which must become 128. Green sits in the
    // second byte, hence the factor 256.
    QTest::newRow("orange, half step goes to even 128") << 30 << 100 << 100 << (255 + 256 * 128);
    QTest::newRow("60 belongs to the first sector") << 60 << 100 << 100 << 65535;
    QTest::newRow("green") << 120 << 100 << 100 << 65280;
    QTest::newRow("cyan") << 180 << 100 << 100 << (65280 + 16711680);
    QTest::newRow("blue") << 240 << 100 << 100 << 16711680;
    QTest::newRow("magenta") << 300 << 100 << 100 << (255 + 16711680);
    QTest::newRow("360 is red again") << 360 << 100 << 100 << 255;
    QTest::newRow("white") << 0 << 0 << 100 << 16777215;
    QTest::newRow("black") << 200 << 100 << 0 << 0;
    // Hue 360 is still valid and equals 0; one degree more gives black and is not wrapped round to
    // hue 1.
    QTest::newRow("above 360 is black") << 361 << 100 << 100 << 0;
    QTest::newRow("negative hue is black") << -1 << 100 << 100 << 0;
    // value 50: max = 127.5 -> 128 (even), min = 64 for saturation 50
    QTest::newRow("half value half saturation") << 0 << 50 << 50 << (128 + 256 * 64 + 65536 * 64);
}

void TestColour::hsvToRgb()
{
    QFETCH(int, hue);
    QFETCH(int, sat);
    QFETCH(int, val);
    QFETCH(int, colour);
    QCOMPARE(HsvToRgb(hue, sat, val), colour);
}

// Between the special cases the rows fit a hue falling from 120 (green) on the goal to 0 (red) at
// the tolerance, a percentage of the goal. 10.5 against 10 is 5 % off: red for tolerance 5, but
// hue 60, yellow, for tolerance 10.
void TestColour::deviationColour_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("goal");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<double>("colour");
    // 14737632 is 0xE0E0E0. Empty text has a colour of its own, unlike "abc", which reads 0 and so
    // lies 100 % off the goal.
    QTest::newRow("empty is light grey") << "" << 10.0 << 5 << 14737632.0;
    QTest::newRow("on goal is green") << "10" << 10.0 << 5 << 65280.0;
    QTest::newRow("far beyond tolerance is red") << "12" << 10.0 << 5 << 255.0;
    QTest::newRow("exactly the tolerance is red") << "10.5" << 10.0 << 5 << 255.0;
    QTest::newRow("below goal by the tolerance is red") << "9.5" << 10.0 << 5 << 255.0;
    QTest::newRow("half tolerance is yellow") << "10.5" << 10.0 << 10 << 65535.0;
    // With goal 0 there is no relative deviation to form, so this row and the next fix the answer:
    // green for 0, red for 3.
    QTest::newRow("goal 0, value 0 is green") << "0" << 0.0 << 5 << 65280.0;
    QTest::newRow("goal 0, value 3 is red") << "3" << 0.0 << 5 << 255.0;
    QTest::newRow("negative tolerance is red") << "10" << 10.0 << -1 << 255.0;
    // tolerance 0: d = v / goal / 2 = 0.5 -> hue 60 -> yellow
    QTest::newRow("tolerance 0 halves the ratio") << "10" << 10.0 << 0 << 65535.0;
    QTest::newRow("text with a unit reads its leading number") << "10 ppm" << 10.0 << 5 << 65280.0;
    QTest::newRow("text without a number reads 0") << "abc" << 10.0 << 5 << 255.0;
}

void TestColour::deviationColour()
{
    QFETCH(QString, text);
    QFETCH(double, goal);
    QFETCH(int, tolerance);
    QFETCH(double, colour);
    QCOMPARE(DeviationColour(text, goal, tolerance), colour);
}

void TestColour::contrastTextColour_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("text");
    // 65793 is 0x010101, so the product puts the same grey level in all three channels. The switch
    // from white to black text lies between levels 127 and 128.
    QTest::newRow("grey 127 gets white") << (127 * 65793) << 0xFFFFFF;
    QTest::newRow("grey 128 gets black") << (128 * 65793) << 0;
    QTest::newRow("black gets white") << 0 << 0xFFFFFF;
    QTest::newRow("white gets black") << 16777215 << 0;
    // One full channel is enough for black text when it is green, but not when it is red or blue,
    // so a plain average of the channels would fail these rows.
    QTest::newRow("pure green gets black") << 65280 << 0;
    QTest::newRow("pure red gets white") << 255 << 0xFFFFFF;
    QTest::newRow("pure blue gets white") << 16711680 << 0xFFFFFF;
}

void TestColour::contrastTextColour()
{
    QFETCH(int, colour);
    QFETCH(int, text);
    QCOMPARE(ContrastTextColour(colour), text);
}

void TestColour::rgbToHsl240_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("l");
    // The scale ends at 239 and fractions are cut: 239 / 2 = 119.5 gives 119, and green's hue 239
    // / 3 = 79.67 gives 79.
    QTest::newRow("red") << 255 << 0 << 0 << 0 << 239 << 119;
    QTest::newRow("green") << 0 << 255 << 0 << 79 << 239 << 119;
    QTest::newRow("blue") << 0 << 0 << 255 << 159 << 239 << 119;
    // A sixth of a turn below red is -239 / 6 = -39.83; cut to -39 and raised by 240 it gives 201.
    // Adding 240 before cutting would give 200.
    QTest::newRow("magenta wraps below zero") << 255 << 0 << 255 << 201 << 239 << 119;
    // 128 / 255 * 239 = 119.97 still gives 119, so rounding to nearest would fail here. Greys have
    // no hue of their own and report 0.
    QTest::newRow("grey 128") << 128 << 128 << 128 << 0 << 0 << 119;
    QTest::newRow("white") << 255 << 255 << 255 << 0 << 0 << 239;
    QTest::newRow("black") << 0 << 0 << 0 << 0 << 0 << 0;
}

void TestColour::rgbToHsl240()
{
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(int, h);
    QFETCH(int, s);
    QFETCH(int, l);
    // No row expects -1, so an output that RgbToHsl240 leaves unwritten fails the comparison.
    int hue = -1, sat = -1, light = -1;
    RgbToHsl240(r, g, b, hue, sat, light);
    QCOMPARE(hue, h);
    QCOMPARE(sat, s);
    QCOMPARE(light, l);
}

void TestColour::chromaticityOfWhite()
{
    double x = 0, y = 0, z = 0;
    RgbToChromaticity(255, 255, 255, x, y, z);
    QVERIFY(std::fabs(x - 0.312727) < 5e-7);
    QVERIFY(std::fabs(y - 0.329023) < 5e-7);
    QVERIFY(std::fabs(x + y + z - 1) < 1e-12);
    // Any common scale gives the same point.
    double x1 = 0, y1 = 0, z1 = 0;
    RgbToChromaticity(1, 1, 1, x1, y1, z1);
    QVERIFY(std::fabs(x1 - x) < 1e-12 && std::fabs(y1 - y) < 1e-12);
    // The computed white point lies slightly off the D65 row of cctFromXy_data, hence 6499 and not
    // 6500.
    QCOMPARE(qRound(CctFromXy(x, y)), 6499);
}

void TestColour::chromaticityOfBlackIsAnError()
{
    double x = 0, y = 0, z = 0;
    bool raised = false;
    // Black has no light to divide by, so no chromaticity exists. The call must raise RunError;
    // returning normally leaves the flag false and fails the test.
    try {
        RgbToChromaticity(0, 0, 0, x, y, z);
    } catch (const RunError&) {
        raised = true;
    }
    QVERIFY(raised);
}

void TestColour::cctFromXy_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("cct");
    QTest::addColumn<double>("within");
    QTest::newRow("D65") << 0.31271 << 0.32902 << 6500.0 << 1.0;
    // A point outside the range that CctFromXy covers gives 0, not an error, so a caller must test
    // for 0 before using the result as a temperature.
    QTest::newRow("below x band") << 0.2 << 0.2 << 0.0 << 0.0;
    QTest::newRow("at 0.64 is outside") << 0.64 << 0.33 << 0.0 << 0.0;
    QTest::newRow("far off the locus") << 0.31 << 0.45 << 0.0 << 0.0;
    // Near the second set's pole the exponentials would overflow: the guard answers instead.
    QTest::newRow("exponent guard on the blue side") << 0.21 << 0.1891 << 100000000.0 << 0.0;
}

void TestColour::cctFromXy()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, cct);
    QFETCH(double, within);
    const double got = CctFromXy(x, y);
    // A tolerance of 0 marks the rows whose answer is a fixed value, 0 or the guard's 100000000,
    // and not a computed temperature.
    if (within == 0)
        QCOMPARE(got, cct);
    else
        QVERIFY2(std::fabs(got - cct) <= within, qPrintable(QString::number(got)));
}

// Black bodies integrated over the CIE 1931 2° observer land on their own temperature, within 1 %.
void TestColour::cctAgreesWithCieObserverWhitePoints()
{
    QFile f(QStringLiteral(PELVARION_SOURCE_DIR "/../../shared/data/cie1931-2deg-1nm.csv"));
    if (!f.open(QIODevice::ReadOnly))
        QSKIP("CIE observer table not available");
    std::vector<QList<QByteArray>> rows;
    // Drops the first line of the table, so that only the lines after it become rows.
    f.readLine();
    while (!f.atEnd())
        rows.push_back(f.readLine().trimmed().split(','));
    for (double kelvin : {4000.0, 5000.0, 6500.0, 10000.0, 20000.0}) {
        double X = 0, Y = 0, Z = 0;
        for (const QList<QByteArray>& cols : rows) {
            // Skips short lines, such as a blank one at the end, before columns 0 to 3 are read.
            if (cols.size() < 4)
                continue;
            // Despite its name the variable holds metres, the unit that c2 (metre kelvin)
            // requires. At 500 nm and 5000 K the exponent is 0.014388 / (5e-7 * 5000) = 5.755.
            const double nm = cols[0].toDouble() * 1e-9;
            const double c2 = 1.4388e-2; // Planck's law, relative
            const double s = 1 / (std::pow(nm, 5) * (std::exp(c2 / (nm * kelvin)) - 1));
            X += s * cols[1].toDouble();
            Y += s * cols[2].toDouble();
            Z += s * cols[3].toDouble();
        }
        // Dividing by the sum cancels any constant factor, which is why the spectrum can stay
        // relative and the sums need no wavelength step.
        const double x = X / (X + Y + Z), y = Y / (X + Y + Z);
        QVERIFY2(std::fabs(CctFromXy(x, y) / kelvin - 1) < 0.01,
                 qPrintable(QString::number(CctFromXy(x, y))));
    }
}

void TestColour::colourToRgbSwapsChannels()
{
    QCOMPARE(ColourToRgb(0x0000FF), 0xFF0000u);
    QCOMPARE(ColourToRgb(0xE0E0E0), 0xE0E0E0u);
    // Three different bytes show that the outer two change places and the middle one stays; the
    // grey above would pass without any swap.
    QCOMPARE(ColourToRgb(0x123456), 0x563412u);
}

PELVARION_TEST_MAIN(TestColour)
#include "test_colour.moc"
