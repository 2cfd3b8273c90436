/*
 * Drives the free functions of the Dosing namespace with fixed inputs and compares what they
 * return, mostly display texts, with literal expectations. A data function fills a table and the
 * test of the same name runs once per row, reading its inputs with QFETCH and checking the
 * expected columns with QTEST. The figures chain as a dosing does: missing ppm become grams of an
 * element, then grams of salts, then days and daily volumes, and last the salinity and density
 * that the added salt leaves. The class has no fields, so no result passes from one test to the
 * next. Expected texts are exact, including the blank that numbers from 1 up carry in the salt
 * texts, as in " 11.1" against "0.831".
 */
#include "chemistry/dosing.h"
#include "support/TestEnv.h"

using namespace Dosing;

// Grams of salts, the dosing plan and the water after dosing, against figures worked by hand.
class TestDosing : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and, in a table-driven test, before each row.
    void init() { TestEnv::Fresh(); }

    // 40 ppm missing in 100 l is 4 g of calcium. Scaled by molar mass, 4 × 111.1 / 40.1 gives 11.1
    // g of CaCl2 and 4 × 147.1 / 40.1 gives 14.7 g of the dihydrate.
    void calciumSalts_data()
    {
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("desired");
        QTest::addColumn<double>("litres");
        QTest::addColumn<QString>("cacl2");
        QTest::addColumn<QString>("dihydrate");
        QTest::newRow("380 to 420 in 100 l") << 380.0 << 420.0 << 100.0 << " 11.1"
                                             << " 14.7";
        QTest::newRow("nothing missing") << 413.0 << 413.0 << 100.0 << "0"
                                         << "0";
        // A tank 30 ppm above its target must give a plain "0", not a negative weight.
        QTest::newRow("already above") << 450.0 << 420.0 << 100.0 << "0"
                                       << "0";
        // 3 ppm in 100 l is 0.3 g of calcium, or 0.831 g of CaCl2. Below 1 the text has no leading
        // blank, while the 1.1 g of dihydrate has one.
        QTest::newRow("small dose below a gram") << 410.0 << 413.0 << 100.0 << "0.831"
                                                 << " 1.1";
        QTest::newRow("large tank") << 380.0 << 420.0 << 1000.0 << " 111"
                                    << " 147";
    }

    void calciumSalts()
    {
        QFETCH(double, measured);
        QFETCH(double, desired);
        QFETCH(double, litres);
        const CalciumSalts s = CalciumSaltTexts(ElementGrams(measured, desired, litres));
        QTEST(s.cacl2, "cacl2");
        QTEST(s.cacl2_2h2o, "dihydrate");
    }

    // The wanted magnesium is raised only when it is too low for the calcium: 420 ppm calcium
    // takes 1290 up to 1 310 but leaves 1350 as it is.
    void magnesiumFollowsCalcium_data()
    {
        QTest::addColumn<double>("ca");
        QTest::addColumn<double>("mg");
        QTest::addColumn<QString>("raised"); // empty: left alone
        QTest::newRow("420 lifts 1290") << 420.0 << 1290.0 << " 1 310";
        QTest::newRow("1350 is enough") << 420.0 << 1350.0 << "";
        QTest::newRow("design magnesium is enough") << 400.0 << 1300.0 << "";
    }

    void magnesiumFollowsCalcium()
    {
        QFETCH(double, ca);
        QFETCH(double, mg);
        QFETCH(QString, raised);
        // No value means "leave it alone". value_or turns that into an empty text, so one column
        // covers both outcomes.
        const auto r = RaisedMagnesium(ca, mg);
        QCOMPARE(r.value_or(QString()), raised);
    }

    // 100 ppm in 100 l is 10 g of magnesium, which takes 83.7 g of the chloride alone. In the mix,
    // 75.8 g of chloride brings about 9.06 g and 9.51 g of sulfate about 0.94 g, so the total is
    // still 10 g.
    void magnesiumSalts_data()
    {
        QTest::addColumn<bool>("sulfate");
        QTest::addColumn<QString>("chloride");
        QTest::addColumn<QString>("sulfateGrams");
        QTest::newRow("chloride alone") << false << " 83.7"
                                        << "0";
        QTest::newRow("chloride and sulfate mix") << true << " 75.8"
                                                  << " 9.51";
    }

    void magnesiumSalts()
    {
        QFETCH(bool, sulfate);
        const MagnesiumSalts s = MagnesiumSaltTexts(ElementGrams(1250, 1350, 100), sulfate);
        QTEST(s.mgcl2_6h2o, "chloride");
        QTEST(s.mgso4_7h2o, "sulfateGrams");
    }

    void alkalinityUnits()
    {
        // One degree is worth about 17.848 ppm CaCO3: 9 × 17.848 = 160.63, and the other way 200 /
        // 17.848 = 11.2.
        QCOMPARE(PpmCaCO3TextFromKH(9), QStringLiteral(" 160.63"));
        QCOMPARE(PpmCaCO3TextFromKH(7), QStringLiteral(" 124.94"));
        QCOMPARE(PpmCaCO3TextFromKH(0), QStringLiteral("0"));
        QCOMPARE(KHTextFromPpmCaCO3(200), QStringLiteral(" 11.2"));
    }

    void carbonateSalts_data()
    {
        QTest::addColumn<bool>("bicarbonate");
        QTest::addColumn<double>("pH");
        QTest::addColumn<QString>("na2co3");
        QTest::addColumn<QString>("hydrate");
        QTest::addColumn<QString>("nahco3");
        QTest::addColumn<QString>("naoh");
        // KH 7 to 9 in 100 l: 160.63 - 124.94 = 35.69 ppm CaCO3.
        QTest::newRow("carbonate alone") << false << 8.25 << " 3.78"
                                         << " 5.06"
                                         << "0"
                                         << " 2.85";
        // With hydrogen carbonate allowed, the same alkalinity is shared out by pH, and at 8.25
        // nearly all of it comes from NaHCO3. The NaOH figure is the same in both rows, because it
        // is an alternative that does not depend on the flag.
        QTest::newRow("with hydrogen carbonate at pH 8.25") << true << 8.25 << "0.0633"
                                                            << "0.0848"
                                                            << " 5.9"
                                                            << " 2.85";
    }

    void carbonateSalts()
    {
        QFETCH(bool, bicarbonate);
        QFETCH(double, pH);
        const CarbonateSalts s = CarbonateSaltTexts(160.63 - 124.94, 100, bicarbonate, pH);
        QTEST(s.na2co3, "na2co3");
        QTEST(s.na2co3_2h2o, "hydrate");
        QTEST(s.nahco3, "nahco3");
        QTEST(s.naoh, "naoh");
    }

    void tooltips()
    {
        // The number's own sign or blank separates it from the word, so a negative shortfall reads
        // "Manque-5 ppm" with no space.
        QCOMPARE(ShortfallTip(420, 400), QStringLiteral("Manque 20 ppm"));
        QCOMPARE(ShortfallTip(400, 405), QStringLiteral("Manque-5 ppm"));
        QCOMPARE(SolubilityTip(CaCl2), QStringLiteral("Solubilité : 745g/l"));
        QStringList all;
        // Walks the enum by number, so the list below pins the order and the count of the products
        // as well as their texts. The sixth product has an empty tip.
        for (int p = 0; p < ProductCount; ++p)
            all << SolubilityTip(Product(p));
        QCOMPARE(all, QStringList({"Solubilité : 745g/l", "Solubilité : 986g/l", "Solubilité : 87g/l",
                                   "Solubilité : 300g/l", "Solubilité : 402g/l", "", "Solubilité : 1156g/l",
                                   "Solubilité : 522g/l"}));
        QCOMPARE(MaxCorrectionTip(10, "ppm"), QStringLiteral("Correction maximum : 10 ppm par jour."));
        QCOMPARE(MaxCorrectionTip(1, QStringLiteral("°")),
                 QStringLiteral("Correction maximum : 1 ° par jour."));
    }

    // The solubility of a hydrate is the anhydrous figure scaled by the ratio of molar masses. For
    // CaCl2 dihydrate, 0.745 × 147.1 / 111.1 is about 0.986, the 986g/l of its tip.
    void hydratesFollowTheMolarMasses()
    {
        QVERIFY(qAbs(Solubility(CaCl2_2H2O) - 0.745 * 147.1 / 111.1) < 1e-12);
        QVERIFY(qAbs(Solubility(Na2CO3_2H2O) - 0.3 * 142 / 106) < 1e-12);
        QVERIFY(qAbs(Solubility(MgCl2_6H2O) - 0.542 * 203.3 / 95.3) < 1e-12);
        QVERIFY(qAbs(Solubility(MgSO4_7H2O) - 0.255 * 246.4 / 120.4) < 1e-12);
    }

    // Days is the gap divided by the daily cap, rounded up: 100 / 30 = 3.33 becomes 4, and 5 / 10
    // = 0.5 becomes 1.
    void days_data()
    {
        QTest::addColumn<double>("gap");
        QTest::addColumn<double>("cap");
        QTest::addColumn<double>("days");
        QTest::newRow("calcium 40 ppm") << 40.0 << 10.0 << 4.0;
        QTest::newRow("calcium 5 ppm") << 5.0 << 10.0 << 1.0;
        QTest::newRow("magnesium 100 ppm") << 100.0 << 30.0 << 4.0;
        QTest::newRow("KH 2 degrees") << 2.0 << 1.0 << 2.0;
        QTest::newRow("nothing to add") << 0.0 << 10.0 << 0.0;
        // Rounding up moves a negative result towards zero, so -25 / 10 = -2.5 becomes -2. PlanFor
        // has to accept such a negative count.
        QTest::newRow("above the target") << -25.0 << 10.0 << -2.0;
    }

    void days()
    {
        QFETCH(double, gap);
        QFETCH(double, cap);
        QTEST(Days(gap, cap), "days");
    }

    // Grams over solubility give millilitres, these are split over the days, and the daily share
    // is rounded up to a handy step. The solution is that share times the days: 11.1 / 0.745 =
    // 14.9 ml over 4 days is 3.7 a day, hence 10 a day and 40 in all.
    void plan_data()
    {
        QTest::addColumn<QString>("grams");
        QTest::addColumn<int>("product");
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("solution");
        QTest::addColumn<QString>("perDay");
        QTest::addColumn<QString>("tip");
        QTest::newRow("calcium chloride 11.1 g") << " 11.1" << int(CaCl2) << 4.0 << " 40"
                                                 << " 10"
                                                 << "Pendant 4 jours.";
        QTest::newRow("dihydrate 14.7 g") << " 14.7" << int(CaCl2_2H2O) << 4.0 << " 40"
                                          << " 10"
                                          << "Pendant 4 jours.";
        QTest::newRow("one day is singular") << " 1.39" << int(CaCl2) << 1.0 << " 10"
                                             << " 10"
                                             << "Pendant 1 jour.";
        // 200 / 0.745 = 268 ml over 3 days is 89.5 a day, rounded up to 100, so 300 ml are
        // prepared.
        QTest::newRow("step of 50 ml") << " 200" << int(CaCl2) << 3.0 << " 300"
                                       << " 100"
                                       << "Pendant 3 jours.";
        // The blank inside " 1 000" must be skipped when the text is read back. Taken as 1 g, the
        // dose would shrink to a few millilitres a day.
        QTest::newRow("step of 5000 ml") << " 1 000" << int(NaHCO3) << 5.0 << " 25 000"
                                         << " 5 000"
                                         << "Pendant 5 jours.";
        QTest::newRow("magnesium chloride") << " 83.7" << int(MgCl2_6H2O) << 4.0 << " 80"
                                            << " 20"
                                            << "Pendant 4 jours.";
        QTest::newRow("sodium carbonate") << " 3.78" << int(Na2CO3) << 2.0 << " 20"
                                          << " 10"
                                          << "Pendant 2 jours.";
        // The grams are still there; the zero days alone must empty all three texts.
        QTest::newRow("nothing to add empties the row") << " 11.1" << int(CaCl2) << 0.0 << ""
                                                        << ""
                                                        << "";
        QTest::newRow("above target empties the row") << " 11.1" << int(CaCl2) << -2.0 << ""
                                                      << ""
                                                      << "";
        QTest::newRow("no grams") << "0" << int(CaCl2) << 4.0 << ""
                                  << ""
                                  << "";
    }

    void plan()
    {
        QFETCH(QString, grams);
        QFETCH(int, product);
        QFETCH(double, days);
        const PlanRow row = PlanFor(grams, Solubility(Product(product)), days);
        QTEST(row.solution, "solution");
        QTEST(row.perDay, "perDay");
        QTEST(row.tip, "tip");
    }

    void salinityAfterDosing()
    {
        // A hydrate counts only for its anhydrous part: 83.7 × 95.3 / 203.3 = 39.24 g, plus 3.78
        // and 11.1 makes 54.12 g.
        const double d = AddedSalt(" 83.7", "0", " 3.78", "0", " 11.1");
        QVERIFY(qAbs(d - 54.12) < 0.01);
        // 54.12 g spread over 100 l adds 0.54 to the salinity of 35.
        QCOMPARE(SalinityAfterText(35, d, 100), QStringLiteral(" 35.5"));
        QCOMPARE(GravityAt25Text(35.5).value_or("none"), QStringLiteral(" 1.0268"));
        // An empty salinity reads 0: the figures stay finite and the density is that of fresh water.
        QCOMPARE(SalinityAfterText(0, 0, 100), QStringLiteral(" 0"));
        QCOMPARE(GravityAt25Text(0).value_or("none"), QStringLiteral(" 1"));
        QVERIFY(!GravityAt25Text(-1).has_value());
        // A volume not yet corrected never divides by zero.
        QCOMPARE(SalinityAfterText(35, 10, 0), QStringLiteral(" 45"));
    }

    void naturalLevels_data()
    {
        QTest::addColumn<double>("salinity");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("mg");
        QTest::addColumn<QString>("ppm");
        QTest::addColumn<QString>("kh");
        QTest::addColumn<QString>("gravity");
        QTest::newRow("35") << 35.0 << " 413"
                            << " 1 290"
                            << " 161"
                            << " 9.02"
                            << " 1.0264";
        // Levels scale with salinity: 413 × 30 / 35 = 354. The magnesium starts from an unrounded
        // figure, since the shown 1 290 would scale to 1 106 and round to 1 110.
        QTest::newRow("30") << 30.0 << " 354"
                            << " 1 100"
                            << " 138"
                            << " 7.73"
                            << " 1.0226";
        QTest::newRow("0") << 0.0 << "0"
                           << "0"
                           << "0"
                           << "0"
                           << " 1";
    }

    void naturalLevels()
    {
        QFETCH(double, salinity);
        const SeaLevels l = NaturalLevels(salinity);
        QTEST(l.ca, "ca");
        QTEST(l.mg, "mg");
        QTEST(l.ppmCaCO3, "ppm");
        QTEST(l.kh, "kh");
        QTEST(GravityAt25Text(salinity).value_or("none"), "gravity");
    }

    void salinityOfAGravity_data()
    {
        QTest::addColumn<double>("gravity");
        QTest::addColumn<QString>("salinity");
        // The inverse of the density text, but not an exact round trip: salinity 35 shows as
        // 1.0264, and 1.0264 comes back as 35.1, because the density was rounded to four decimals.
        QTest::newRow("1.0264") << 1.0264 << " 35.1";
        QTest::newRow("1.0261") << 1.0261 << " 34.7";
        QTest::newRow("1") << 1.0 << " 0";
        QTest::newRow("out of reach") << 3.0 << "";
    }

    void salinityOfAGravity()
    {
        QFETCH(double, gravity);
        const auto s = SalinityForGravityAt25(gravity);
        // A gravity that no salinity reaches gives no value, and the test reads that as an empty
        // text.
        QTEST(s ? SalinityText(*s) : QString(), "salinity");
    }
};

// The .moc include below holds the meta-object code that Q_OBJECT needs for a class declared in a
// .cpp file, so it must stay after the class and keep this file's name.
PELVARION_TEST_MAIN(TestDosing)
#include "test_dosing.moc"
