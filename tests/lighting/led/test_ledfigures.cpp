// The LED combination's figures without a window: three-digit display, the electrical model of a
// row, the row and total photometry, and the mixture's colour figures.

#include "lighting/led/ledelectrical.h"
#include "lighting/led/ledphotometry.h"
#include "support/TestEnv.h"

#include <limits>

using namespace Led;

namespace {

// Checks the LED calculations by calling them directly on small catalogues built in memory. Record
// and Catalogue make the input; the electrical tests then turn a current into voltage, power and
// derating or search the current for a power, and the photometry tests feed power and derating
// into row figures and totals. The colour tests take those figures as display text and derive the
// mixture from them. Most expected values are therefore texts in the three-digit form of Arrondi,
// and a change to that form shows up in nearly all the tests.
LedRecord Record(const QString& name, double efficacy, double radiant, double r = 1, double g = 1,
                 double b = 1, int type = 0)
{
    LedRecord rec;
    rec.Name = name;
    rec.Efficacy = efficacy;
    rec.RadiantEfficiency = radiant;
    rec.VoltageFactor = 1;
    rec.MaxCurrent = 1500;
    rec.Red = r;
    rec.Green = g;
    rec.Blue = b;
    rec.SpectrumType = type;
    return rec;
}

LedCatalogue Catalogue(const std::vector<LedRecord>& records)
{
    LedCatalogue cat;
    cat.found = true;
    cat.LedCount = int(records.size());
    // The blank entry 0 puts the first record at position 1, the numbering the rows use; LedCount
    // leaves the blank out.
    cat.entries.push_back({});
    cat.entries.insert(cat.entries.end(), records.begin(), records.end());
    return cat;
}

} // namespace

// Each slot builds its own catalogue and inputs, so the slots can run alone or in another order.
class TestLedFigures : public QObject {
    Q_OBJECT
private slots:
    void arrondi_data();
    void arrondi();
    void driveFromCurrent_data();
    void driveFromCurrent();
    void currentFromPower_data();
    void currentFromPower();
    void maxCurrentMessage();
    void rowAndTotals();
    void totalsAddShownValues();
    void noAreaEmptiesTheAreaFigures();
    void sunlightDepth_data();
    void sunlightDepth();
    void metalHalideEfficacy();
    void swatch_data();
    void swatch();
    void mixture();
    void mixtureWithoutFigures();
};

void TestLedFigures::arrondi_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << "0";
    // A positive result of 1 or more carries a leading space; zero, results below 1 and negative
    // numbers carry none.
    QTest::newRow("3.0372") << 3.0372 << " 3.04";
    QTest::newRow("2.128") << 2.128 << " 2.13";
    QTest::newRow("0.5") << 0.5 << "0.5";
    QTest::newRow("0.04567") << 0.04567 << "0.0457";
    // The form follows the rounded value: 0.9996 becomes 1 at three digits and so gains the space
    // of numbers from 1 up.
    QTest::newRow("0.9996") << 0.9996 << " 1";
    QTest::newRow("304.2") << 304.2 << " 304";
    // Rounding can also add a digit: 999.6 becomes 1000, which is then grouped in thousands.
    QTest::newRow("999.6") << 999.6 << " 1 000";
    QTest::newRow("1234.5") << 1234.5 << " 1 230";
    QTest::newRow("12345") << 12345.0 << " 12 300";
    QTest::newRow("1234567") << 1234567.0 << " 1 230 000";
    QTest::newRow("8.32E+11") << 8.32e11 << " 832 000 000 000";
    // At this size the text changes to an exponent, while 8.32E+11 above is still written out in
    // full.
    QTest::newRow("8.32E+15") << 8.32e15 << " 8.32E+15";
    QTest::newRow("-4.9495") << -4.9495 << "-4.95";
    QTest::newRow("-0.375") << -0.375 << "-0.375";
    // Negative numbers are rounded to three digits too, but their thousands are not grouped.
    QTest::newRow("-1234") << -1234.0 << "-1230";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "?";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "?";
}

void TestLedFigures::arrondi()
{
    QFETCH(double, value);
    QTEST(Arrondi(value), "text");
}

void TestLedFigures::driveFromCurrent_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("voltage");
    QTest::addColumn<QString>("power");
    QTest::addColumn<double>("derating");
    // The power is volts times amperes: 3.04 × 0.7 = 2.128, shown as 2.13. The derating falls as
    // the power rises, from 0.99920 at 1.02 W to 0.8076 at 3.13 W.
    QTest::newRow("700 mA") << "700"
                            << " 3.04"
                            << " 2.13" << 0.89098;
    QTest::newRow("350 mA") << "350"
                            << " 2.91"
                            << " 1.02" << 0.99920;
    QTest::newRow("1000 mA") << "1000"
                             << " 3.13"
                             << " 3.13" << 0.8076;
}

void TestLedFigures::driveFromCurrent()
{
    QFETCH(QString, current);
    QFETCH(double, derating);
    const Drive d = DriveFromCurrent(1, current);
    QTEST(d.voltage, "voltage");
    QTEST(d.power, "power");
    // The margin is half a unit of the fourth decimal, the precision of the shortest expected
    // value, 0.8076.
    QVERIFY2(qAbs(d.derating - derating) < 5e-5, qPrintable(QString::number(d.derating, 'g', 8)));
    // At no power the factor is above 1, so an LED driven very gently exceeds its catalogue
    // efficacy.
    QCOMPARE(EfficacyDerating(0), 1.1132);
}

void TestLedFigures::currentFromPower_data()
{
    QTest::addColumn<double>("power");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("voltage");
    // Solving does not exactly undo DriveFromCurrent: 700 mA shows 2.13 W, yet 2.13 W solves to
    // 702 mA, because the shown power is already rounded.
    QTest::newRow("2.13 W") << 2.13 << " 702"
                            << " 3.04";
    QTest::newRow("1 W") << 1.0 << " 344"
                         << " 2.91";
    // The current shown is one less than the number of steps taken, and it is not rounded to three
    // digits as other figures are.
    QTest::newRow("10 W: 2855 steps show 2854") << 10.0 << " 2854"
                                                << " 3.5";
    // The empty voltage means that no voltage is compared for this row; its step count is checked
    // instead.
    QTest::newRow("25 W: beyond every LED") << 25.0 << " 11792" << QString();
    QTest::newRow("negative") << -1.0 << " 0"
                              << "0.1";
}

void TestLedFigures::currentFromPower()
{
    QFETCH(double, power);
    QFETCH(QString, voltage);
    const PowerSolution s = SolveCurrentForPower(1, power);
    QTEST(CurrentText(s), "current");
    if (!voltage.isEmpty())
        QCOMPARE(Arrondi(s.voltage), voltage);
    if (power == 25)
        QCOMPARE(s.steps, 11793);
    // A factor of 0 ends the search after one step, whatever the power.
    QVERIFY(SolveCurrentForPower(0, power).steps <= 1);
}

void TestLedFigures::maxCurrentMessage()
{
    QCOMPARE(MaxCurrentMessage(1500), QStringLiteral("Le courant ne peut pas dépasser 1500 mA."));
}

void TestLedFigures::rowAndTotals()
{
    const LedCatalogue cat = Catalogue({Record(QStringLiteral("450 Bleu royal"), 30, 0.45),
                                        Record(QStringLiteral("Blanc froid"), 100, 0.3, 1, 1, 1, 1)});
    std::array<RowInput, kRows + 1> rows;
    // A row holds the LED's position, the count, the power per LED as text and the derating. The
    // caller supplies the derating.
    rows[1] = {1, QStringLiteral("10"), QStringLiteral("2.13"), EfficacyDerating(2.13)};
    Photometry p = ComputePhotometry(cat, QStringLiteral("120"), QStringLiteral("60"), rows);
    // The sizes are typed in centimetres: 1.2 m × 0.6 m = 0.72 m².
    QCOMPARE(p.Surface, QStringLiteral("0.72"));
    QVERIFY(p.rows[1]);
    const RowFigures& blue = *p.rows[1];
    // Traced: 10 × 2.13 = 21.3 W, 30 × 0.89098 = 26.7 lm/W, and their product is 569 lm. The 791
    // lux comes from the flux before rounding, since 569 / 0.72 would show 790.
    QCOMPARE(QStringList({blue.Watt, blue.LmW, blue.Lm, blue.Lux, blue.Irrad, blue.Einstein}),
             QStringList({" 21.3", " 26.7", " 569", " 791", " 11.9", " 44.6"}));
    // A row with no LED chosen yields no figures at all, rather than zeros.
    QVERIFY(!p.rows[2]);

    rows[3] = {2, QStringLiteral("20"), QStringLiteral("1.02"), EfficacyDerating(1.02)};
    p = ComputePhotometry(cat, QStringLiteral("120"), QStringLiteral("60"), rows);
    const RowFigures& white = *p.rows[3];
    QCOMPARE(QStringList({white.Watt, white.LmW, white.Lm, white.Lux, white.Irrad, white.Einstein}),
             QStringList({" 20.4", " 99.9", " 2 040", " 2 830", " 8.49", " 39.6"}));
    // The totals agree with the rows' shown figures added and rounded again: 569 + 2040 = 2609
    // shows 2 610, and 791 + 2830 = 3621 shows 3 620. The overall efficacy is total flux over
    // total power, 2610 / 41.7 = 62.6.
    QCOMPARE(QStringList({p.LEDtot, p.Watts, p.Lumens, p.LmWtot, p.LuxTot, p.Irradiance, p.PARtot}),
             QStringList({" 30", " 41.7", " 2 610", " 62.6", " 3 620", " 20.4", " 84.2"}));
}

void TestLedFigures::totalsAddShownValues()
{
    const LedCatalogue cat = Catalogue({Record(QStringLiteral("450 Bleu"), 30, 0.45)});
    std::array<RowInput, kRows + 1> rows;
    rows[1] = {1, QStringLiteral("1"), QStringLiteral("12.34"), 1};
    rows[2] = {1, QStringLiteral("1"), QStringLiteral("4.564"), 1};
    Photometry p = ComputePhotometry(cat, QStringLiteral("100"), QStringLiteral("100"), rows);
    QCOMPARE(p.rows[1]->Watt, QStringLiteral(" 12.3"));
    QCOMPARE(p.rows[2]->Watt, QStringLiteral(" 4.56"));
    QCOMPARE(p.Watts, QStringLiteral(" 16.9"));

    // 1234 LEDs in all; a row with an empty power shows zeros and its efficacy alone.
    rows[1] = {1, QStringLiteral("1000"), QString(), 1.1132};
    rows[2] = {1, QStringLiteral("234"), QString(), 1.1132};
    p = ComputePhotometry(cat, QStringLiteral("100"), QStringLiteral("100"), rows);
    // Even a count of LEDs goes through the three-digit display, so 1234 is shown as 1 230.
    QCOMPARE(p.LEDtot, QStringLiteral(" 1 230"));
    QCOMPARE(p.rows[1]->Watt, QStringLiteral("0"));
    QCOMPARE(p.rows[1]->Lm, QStringLiteral("0"));
    QCOMPARE(p.rows[1]->Einstein, QStringLiteral("0"));
    // The efficacy needs no power: 30 × 1.1132 = 33.4.
    QCOMPARE(p.rows[1]->LmW, QStringLiteral(" 33.4"));
    QVERIFY(p.LmWtot.isEmpty()); // no power: no overall efficacy
}

void TestLedFigures::noAreaEmptiesTheAreaFigures()
{
    const LedCatalogue cat = Catalogue({Record(QStringLiteral("450 Bleu"), 30, 0.45)});
    std::array<RowInput, kRows + 1> rows;
    rows[1] = {1, QStringLiteral("10"), QStringLiteral("2.13"), 0.89};
    const Photometry p = ComputePhotometry(cat, QStringLiteral("120"), QString(), rows);
    QCOMPARE(p.Surface, QStringLiteral("0"));
    // With no width the area is 0, and flux or irradiance per square metre has no value. The row's
    // boxes are left empty while the totals show 0; the lumens need no area and stay.
    QVERIFY(p.rows[1]->Lux.isEmpty() && p.rows[1]->Irrad.isEmpty() && p.rows[1]->Einstein.isEmpty());
    QCOMPARE(p.LuxTot, QStringLiteral("0"));
    QCOMPARE(p.PARtot, QStringLiteral("0"));
    QCOMPARE(p.Lumens, QStringLiteral(" 569"));
    // A size beyond every number shows "?" instead of stopping the window.
    const Photometry huge = ComputePhotometry(cat, QString(400, u'9'), QStringLiteral("100"), rows);
    QCOMPARE(huge.Surface, QStringLiteral("?"));
}

void TestLedFigures::sunlightDepth_data()
{
    QTest::addColumn<double>("cct");
    QTest::addColumn<QString>("depth");
    // The depth grows more negative as the colour temperature rises, and is slightly positive at
    // 5900 K.
    QTest::newRow("10000") << 10000.0 << "-4.95";
    QTest::newRow("6500") << 6500.0 << "-1.38";
    QTest::newRow("8000") << 8000.0 << "-3.28";
    QTest::newRow("20000") << 20000.0 << "-10";
    QTest::newRow("5900") << 5900.0 << "0.181";
    // At this temperature the function returns no value, which the test turns into an empty text.
    QTest::newRow("5800: none") << 5800.0 << "";
}

void TestLedFigures::sunlightDepth()
{
    QFETCH(double, cct);
    const auto d = SunlightDepth(cct);
    QTEST(d ? Arrondi(*d) : QString(), "depth");
}

void TestLedFigures::metalHalideEfficacy()
{
    QCOMPARE(Arrondi(MetalHalideEfficacy(10000)), QStringLiteral(" 69.8"));
    QCOMPARE(Arrondi(MetalHalideEfficacy(25000)), QStringLiteral(" 14.3"));
    // The same flux and the same PAR over 0.72 m² at 69.8 lm/W.
    QCOMPARE(Arrondi(2610 / 69.8), QStringLiteral(" 37.4"));
    // 84.2 and 0.72 are the PAR total and the area from rowAndTotals, 69.8 the efficacy at 10000
    // K: 3031.2 / 69.8 = 43.4.
    QCOMPARE(Arrondi(84.2 * 50 * 0.72 / 69.8), QStringLiteral(" 43.4"));
}

void TestLedFigures::swatch_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<QStringList>("lines");
    // The numeric channels and the text can differ by one: red is 255 in the field and 254 in the
    // line. The hexadecimal form follows the text, FE being 254.
    QTest::newRow("D65") << 0.3127 << 0.3290 << 255 << 255 << 255
                         << QStringList{"R= 254 G= 254 B= 255", "#FEFEFF", "x=0.313 y=0.329"};
    // This point asks for less than no green; the channel is held at 0, in the number as in the
    // text.
    QTest::newRow("green below 0") << 0.16 << 0.03 << 20 << 0 << 255
                                   << QStringList{"R= 20 G= 0 B= 255", "#1400FF", "x=0.16 y=0.03"};
    QTest::newRow("warm") << 0.45 << 0.41 << 255 << 114 << 30
                          << QStringList{"R= 255 G= 113 B= 30", "#FF711E", "x=0.45 y=0.41"};
}

void TestLedFigures::swatch()
{
    QFETCH(double, x);
    QFETCH(double, y);
    const Swatch s = SwatchOf(x, y);
    QTEST(s.red, "red");
    QTEST(s.green, "green");
    QTEST(s.blue, "blue");
    QTEST(s.lines, "lines");
}

void TestLedFigures::mixture()
{
    // A neutral LED (equal linear channels) sits on the D65 white point.
    const LedCatalogue cat = Catalogue({Record(QStringLiteral("Blanc"), 100, 0.3, 1, 1, 1, 1),
                                        Record(QStringLiteral("450 Bleu"), 30, 0.45, 0.1, 0.05, 1)});
    std::array<int, kRows + 1> idx{};
    // -1 marks a row with no choice made. A zero-filled array would point at the blank entry 0
    // instead.
    idx.fill(-1);
    idx[2] = 1;
    std::array<QString, kRows + 1> flux;
    flux[2] = QStringLiteral(" 2 040");
    ColourFigures c = ComputeColour(cat, idx, flux, QStringLiteral(" 2 040"), QStringLiteral(" 8.49"),
                                    QStringLiteral(" 39.6"), QStringLiteral("0.72"));
    // One mark belongs to the LED's own row and one to the mixture, which is filed under row 0, a
    // number no real row uses.
    QCOMPARE(int(c.marks.size()), 2);
    QCOMPARE(c.marks[0].row, 2);
    QCOMPARE(c.marks[1].row, 0);
    QVERIFY(qAbs(c.MixX - 0.3127) < 1e-4 && qAbs(c.MixY - 0.3290) < 1e-4);
    QCOMPARE(c.CCT, QStringLiteral(" 6 500"));
    // sunlightDepth expects -1.38 for exactly 6500 K, so this depth comes from the temperature
    // before it was rounded for display.
    QCOMPARE(c.Deep, QStringLiteral("-1.37")); // D65 lies just below 6 500 K
    QCOMPARE(c.sunlightCheck, CheckState::Enabled);
    QCOMPARE(c.LmWhqi, Arrondi(MetalHalideEfficacy(6500)));
    QVERIFY(c.swatch);
    QCOMPARE(QList<int>({c.swatch->red, c.swatch->green, c.swatch->blue}), QList<int>({255, 255, 255}));
    QVERIFY(c.Tp.endsWith(u'%') && c.Tp != QStringLiteral("?%"));

    // Adding blue pulls the mixture towards it and warms nothing: a higher colour temperature.
    idx[5] = 2;
    flux[5] = QStringLiteral(" 569");
    c = ComputeColour(cat, idx, flux, QStringLiteral(" 2 610"), QStringLiteral(" 20.4"),
                      QStringLiteral(" 84.2"), QStringLiteral("0.72"));
    // Rows 2 and 5 each have a mark, and the mixture adds the third.
    QCOMPARE(int(c.marks.size()), 3);
    // Num has to read past the thousands space of the shown text, or a value such as 7 000 would
    // count as 7.
    QVERIFY(Num(c.CCT) > 6500);
}

void TestLedFigures::mixtureWithoutFigures()
{
    const LedCatalogue cat = Catalogue({Record(QStringLiteral("Noire"), 100, 0.3, 0, 0, 0, 1),
                                        Record(QStringLiteral("Blanc"), 100, 0.3, 1, 1, 1, 1)});
    // Here the unused rows stay at 0, the blank entry, and they must add no mark either.
    std::array<int, kRows + 1> idx{};
    std::array<QString, kRows + 1> flux;
    // An LED without colour has no chromaticity: no mark, no mixture, never a division by zero.
    idx[1] = 1;
    flux[1] = QStringLiteral(" 100");
    ColourFigures c = ComputeColour(cat, idx, flux, QStringLiteral(" 100"), QStringLiteral(" 1"),
                                    QStringLiteral(" 4"), QStringLiteral(" 1"));
    QVERIFY(c.marks.empty());
    // Each figure that depends on the mixture falls back to question marks, and the percentage
    // keeps its sign.
    QCOMPARE(QStringList({c.CCT, c.Tp, c.Deep, c.LmWhqi, c.Phqi1, c.Phqi2}),
             QStringList({"???", "?%", "???", "???", "???", "???"}));
    QVERIFY(!c.swatch);
    QCOMPARE(c.sunlightCheck, CheckState::Keep);

    // Irradiance without flux: the flux weights have no value; the row is marked, no mixture.
    idx[1] = 2;
    flux[1] = QStringLiteral("0");
    c = ComputeColour(cat, idx, flux, QStringLiteral("0"), QStringLiteral(" 5"), QStringLiteral(" 20"),
                      QStringLiteral(" 1"));
    // The one mark is the row's own; a mixture would have added a second.
    QCOMPARE(int(c.marks.size()), 1);
    QCOMPARE(c.CCT, QStringLiteral("???"));
    QVERIFY(!c.swatch);

    // No irradiance: rows are still marked.
    c = ComputeColour(cat, idx, flux, QStringLiteral(" 100"), QStringLiteral("0"), QStringLiteral("0"),
                      QStringLiteral(" 1"));
    QCOMPARE(int(c.marks.size()), 1);
    QCOMPARE(c.CCT, QStringLiteral("???"));
}

PELVARION_TEST_MAIN(TestLedFigures)
#include "test_ledfigures.moc"
