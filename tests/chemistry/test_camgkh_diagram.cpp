/*
 * Checks the computations behind the diagram directly, with no window opened. Box texts go through
 * InputsFromTexts into ComputeGeometry, and the resulting Geometry is compared on its axis ends,
 * target rectangle, band edges and captions. The remaining tests call the label, unit conversion
 * and density functions with plain numbers and compare the exact text, leading spaces included.
 * Tables in the _data slots feed the slot of the same name, one run per row, and no test relies on
 * the result of another.
 */
#include "chemistry/camgkh_diagram.h"
#include "shell/core/RunError.h"
#include "support/TestEnv.h"

using namespace CaMgKHDiagram;

// The diagram's layout and paired-box texts, checked against figures worked out by hand.
class TestCaMgKHDiagram : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before each data row, so a row
    // starts from a fresh environment.
    void init() { TestEnv::Fresh(); }

    // Five input texts come first, then seven expected figures, streamed in the order of the
    // columns. The literal types matter: khMax is an int column and the others are double, so an
    // axis end must be written 300.0 and not 300. In 400 + 107 * 7 / 15.0 the product 749 is an
    // integer and the division is not, which gives 449.93 instead of a truncated 449.
    void geometry_data()
    {
        QTest::addColumn<QString>("gKg");
        QTest::addColumn<QString>("kh");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("mg");
        QTest::addColumn<QString>("no3");
        QTest::addColumn<int>("khMax");
        QTest::addColumn<double>("caMin");
        QTest::addColumn<double>("caMax");
        QTest::addColumn<double>("khLo");
        QTest::addColumn<double>("khHi");
        QTest::addColumn<double>("caLo");
        QTest::addColumn<double>("caHi");
        // The window's first drawing: everything in the design range.
        QTest::newRow("design values")
            << "35"
            << "8"
            << "400"
            << "1300"
            << "?" << 15 << 300.0 << 500.0 << 7.0 << 11.0 << 380.0 << 400 + 107 * 7 / 15.0;
        // Nitrate narrows the target from the right: 3 x NO3 + 7, between 7 k and 11.
        QTest::newRow("no nitrate") << "35"
                                    << "8"
                                    << "400"
                                    << "1300"
                                    << "0" << 15 << 300.0 << 500.0 << 7.0 << 7.0 << 380.0
                                    << 400 + 107 * 7 / 15.0;
        // 3 x 1 + 7 = 10 lies between the limits, so this row shows the formula itself with
        // neither limit applied.
        QTest::newRow("nitrate 1") << "35"
                                   << "8"
                                   << "400"
                                   << "1300"
                                   << "1" << 15 << 300.0 << 500.0 << 7.0 << 10.0 << 380.0
                                   << 400 + 107 * 7 / 15.0;
        // 3 x 1.34 + 7 = 11.02, just past the upper limit, so the edge is cut to 11.
        QTest::newRow("nitrate 1.34")
            << "35"
            << "8"
            << "400"
            << "1300"
            << "1.34" << 15 << 300.0 << 500.0 << 7.0 << 11.0 << 380.0 << 400 + 107 * 7 / 15.0;
        // 3 x -5 + 7 = -8 is raised to khLo, so the target shrinks to zero width and never turns
        // inside out.
        QTest::newRow("negative nitrate")
            << "35"
            << "8"
            << "400"
            << "1300"
            << "-5" << 15 << 300.0 << 500.0 << 7.0 << 7.0 << 380.0 << 400 + 107 * 7 / 15.0;
        // Three times this value is beyond a 32-bit integer, so the limit has to hold without the
        // product wrapping round to a large positive number.
        QTest::newRow("huge negative nitrate")
            << "35"
            << "8"
            << "400"
            << "1300"
            << "-1000000000" << 15 << 300.0 << 500.0 << 7.0 << 7.0 << 380.0 << 400 + 107 * 7 / 15.0;
        // Empty is not the same as 0 here: it leaves the right edge at 11, as "?" does, while "0"
        // pulls it to 7.
        QTest::newRow("empty nitrate")
            << "35"
            << "8"
            << "400"
            << "1300"
            << "" << 15 << 300.0 << 500.0 << 7.0 << 11.0 << 380.0 << 400 + 107 * 7 / 15.0;
        // The KH axis ends one whole degree past the KH, never before 15.
        QTest::newRow("KH 14") << "35"
                               << "14"
                               << "400"
                               << "1300"
                               << "?" << 15 << 300.0 << 500.0 << 7.0 << 11.0 << 380.0 << 400 + 107 * 7 / 15.0;
        // 14.1 rounds up to 15 and one more degree makes 16. The new axis length also enters caHi,
        // which is why the divisor changes from 15 to 16.
        QTest::newRow("KH 14.1") << "35"
                                 << "14.1"
                                 << "400"
                                 << "1300"
                                 << "?" << 16 << 300.0 << 500.0 << 7.0 << 11.0 << 380.0
                                 << 400 + 107 * 7 / 16.0;
        QTest::newRow("KH 20") << "35"
                               << "20"
                               << "400"
                               << "1300"
                               << "?" << 21 << 300.0 << 500.0 << 7.0 << 11.0 << 380.0 << 400 + 107 * 7 / 21.0;
        // Everything scales with salinity / 35; salinity 0 keeps a tiny factor.
        QTest::newRow("salinity 30") << "30"
                                     << "8"
                                     << "400"
                                     << "1300"
                                     << "?" << 15 << 250.0 << 450.0 << 6.0 << 11.0 << 380 * 30 / 35.0
                                     << 30 / 35.0 * (400 + 107 * 6 / 15.0);
        // The factor is 0.001 instead of 0, hence khLo 7 x 0.001 = 0.007 and caLo 0.38. The axis
        // top comes from the magnesium: 1300 / 3.118 = 416.9, lifted to 425. The right edge stays
        // at 11, unscaled.
        QTest::newRow("salinity 0") << "0"
                                    << "8"
                                    << "400"
                                    << "1300"
                                    << "?" << 15 << 0.0 << 425.0 << 0.007 << 11.0 << 0.38
                                    << 0.001 * (400 + 107 * 0.007 / 15);
        // Calcium or magnesium beyond the design range lift the axis top to the next 25.
        QTest::newRow("calcium 600") << "35"
                                     << "8"
                                     << "600"
                                     << "1300"
                                     << "?" << 15 << 300.0 << 600.0 << 7.0 << 11.0 << 380.0
                                     << 400 + 107 * 7 / 15.0;
        // Magnesium is placed on the calcium axis by dividing by 3.118: 2000 / 3.118 = 641.4, so
        // the top becomes 650. A value already on a multiple of 25, such as the calcium of 600
        // above, gets no extra step.
        QTest::newRow("magnesium 2000")
            << "35"
            << "8"
            << "400"
            << "2000"
            << "?" << 15 << 300.0 << 650.0 << 7.0 << 11.0 << 380.0 << 400 + 107 * 7 / 15.0;
        // The axis bottom moves the other way, down to the multiple of 25 below the value: 260
        // gives 250.
        QTest::newRow("low calcium") << "35"
                                     << "8"
                                     << "260"
                                     << "1300"
                                     << "?" << 15 << 250.0 << 500.0 << 7.0 << 11.0 << 380.0
                                     << 400 + 107 * 7 / 15.0;
        // A box that holds no number keeps the design axis whatever the other value.
        QTest::newRow("calcium empty")
            << "35"
            << "8"
            << ""
            << "2000"
            << "?" << 15 << 300.0 << 500.0 << 7.0 << 11.0 << 380.0 << 400 + 107 * 7 / 15.0;
        QTest::newRow("magnesium text")
            << "35"
            << "8"
            << "600"
            << "abc"
            << "?" << 15 << 300.0 << 500.0 << 7.0 << 11.0 << 380.0 << 400 + 107 * 7 / 15.0;
    }

    void geometry()
    {
        QFETCH(QString, gKg);
        QFETCH(QString, kh);
        QFETCH(QString, ca);
        QFETCH(QString, mg);
        QFETCH(QString, no3);
        const Geometry g = ComputeGeometry(InputsFromTexts(gKg, kh, ca, mg, no3));
        // QTEST fetches the expected column by its name, so these three need no QFETCH. The axis
        // ends are whole steps of 25; the target edges below come from divisions and are compared
        // within 1e-9.
        QTEST(g.khMax, "khMax");
        QTEST(g.caMin, "caMin");
        QTEST(g.caMax, "caMax");
        QFETCH(double, khLo);
        QFETCH(double, khHi);
        QFETCH(double, caLo);
        QFETCH(double, caHi);
        QVERIFY(qAbs(g.khLo - khLo) < 1e-9);
        QVERIFY(qAbs(g.khHi - khHi) < 1e-9);
        QVERIFY(qAbs(g.caLo - caLo) < 1e-9);
        QVERIFY(qAbs(g.caHi - caHi) < 1e-9);
        // The plot always spans y 220 (axis bottom) to 20 (axis top).
        QCOMPARE(g.Y(g.caMin), 220.0);
        QCOMPARE(g.Y(g.caMax), 20.0);
        // The user scale is three units wider than the KH axis, 18 for an axis ending at 15. Code
        // that turns user units into pixels has to divide by this width.
        QCOMPARE(g.ScaleWidth(), double(g.khMax + 3));
    }

    // The target's top edge meets the upper band line at khLo. Its lower right corner clears the
    // lower line only narrowly: 310 + 95 x 11 / 15 = 379.67 against a caLo of 380, so a small
    // change to either constant can push the corner out of the band.
    void targetSitsInTheBand()
    {
        const Geometry g = ComputeGeometry(InputsFromTexts("35", "8", "400", "1300", "?"));
        QVERIFY(qAbs(g.caHi - g.BandHigh(g.khLo)) < 1e-9);
        QVERIFY(qAbs(g.BandLow(g.khHi) - (310 + 1045 / 15.0)) < 1e-9);
        QVERIFY(g.BandLow(g.khHi) < g.caLo);
        // No nitrate pulls the target's right edge to 7 and lifts the lower band edge by 95 x 4 / 15.
        const Geometry low = ComputeGeometry(InputsFromTexts("35", "8", "400", "1300", "0"));
        // The lower line depends on khHi as well as on KH. Moving khHi from 11 to 7 raises it by
        // 95 x 4 / 15 = 25.33, measured here at KH 3.
        QVERIFY(qAbs(low.BandLow(3) - g.BandLow(3) - 95 * 4 / 15.0) < 1e-9);
    }

    // Each refused row has a single negative value, so a missing check on one input cannot hide
    // behind another. Zero must stay drawable, because empty boxes read as 0.
    void negativeInputsCannotBeDrawn_data()
    {
        QTest::addColumn<QString>("gKg");
        QTest::addColumn<QString>("kh");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("mg");
        QTest::addColumn<bool>("drawable");
        QTest::newRow("design") << "35"
                                << "8"
                                << "400"
                                << "1300" << true;
        QTest::newRow("empty boxes read 0") << ""
                                            << ""
                                            << ""
                                            << "" << true;
        QTest::newRow("salinity") << "-1"
                                  << "8"
                                  << "400"
                                  << "1300" << false;
        QTest::newRow("KH") << "35"
                            << "-0.1"
                            << "400"
                            << "1300" << false;
        QTest::newRow("calcium") << "35"
                                 << "8"
                                 << "-400"
                                 << "1300" << false;
        QTest::newRow("magnesium") << "35"
                                   << "8"
                                   << "400"
                                   << "-1" << false;
    }

    void negativeInputsCannotBeDrawn()
    {
        QFETCH(QString, gKg);
        QFETCH(QString, kh);
        QFETCH(QString, ca);
        QFETCH(QString, mg);
        QTEST(CanDraw(InputsFromTexts(gKg, kh, ca, mg, "?")), "drawable");
    }

    // The axis end is limited to a signed 16-bit range: 32766 + 1 = 32767 still fits, while 32767
    // + 1 must raise RunError with the Overflow number. QFAIL is reached only when nothing was
    // thrown.
    void khBeyondItsAxisOverflows()
    {
        QCOMPARE(ComputeGeometry(InputsFromTexts("35", "32766", "400", "1300", "?")).khMax, 32767);
        try {
            ComputeGeometry(InputsFromTexts("35", "32767", "400", "1300", "?"));
            QFAIL("no overflow");
        } catch (const RunError& e) {
            QCOMPARE(e.number, int(RunErrors::Overflow));
        }
    }

    void axisLabels()
    {
        QStringList ppm, kh;
        for (int h = 0; h <= 15; ++h) {
            ppm << PpmAxisLabel(h);
            kh << KHAxisLabel(h);
        }
        // One degree is 17.848 ppm, rounded to a whole number and padded to three characters: 4 x
        // 17.848 = 71.39 gives " 71" and 15 x 17.848 = 267.72 gives "268".
        QCOMPARE(ppm.join(u'|'),
                 QStringLiteral("  0| 18| 36| 54| 71| 89|107|125|143|161|178|196|214|232|250|268"));
        QCOMPARE(kh.first(), QStringLiteral("  0"));
        QCOMPARE(kh.last(), QStringLiteral(" 15"));
        QStringList mg;
        for (int c = 300; c <= 500; c += 25)
            mg << MgAxisLabel(c);
        // Each label is the calcium mark times 3.118, padded to five characters: 325 x 3.118 =
        // 1013.35 gives " 1013".
        QCOMPARE(mg.join(u'|'), QStringLiteral("  935| 1013| 1091| 1169| 1247| 1325| 1403| 1481| 1559"));
        QCOMPARE(CaAxisLabel(325), QStringLiteral(" 325"));
    }

    void targetCaptions()
    {
        // Calcium 449.93 is shown as 450, and the magnesium captions are the calcium edges times
        // 3.118: 380 gives 1184.8, shown as 1185, and 449.93 gives 1402.9, shown as 1403. The
        // spaces are part of the expected text, including the one after the 7.
        const TargetCaptions t = CaptionsOf(ComputeGeometry(InputsFromTexts("35", "8", "400", "1300", "?")));
        QCOMPARE(QStringList({t.khLo, t.khHi, t.caLo, t.caHi, t.mgLo, t.mgHi}),
                 QStringList({" 7 ", " 11", " 380", " 450", " 1185", " 1403"}));
    }

    void alkalinityPair_data()
    {
        QTest::addColumn<double>("kh");
        QTest::addColumn<QString>("ppm");
        QTest::newRow("design") << 8.0 << " 143";
        QTest::newRow("9") << 9.0 << " 161";
        QTest::newRow("0") << 0.0 << " 0";
        // This KH is worth exactly half a ppm. It must round up to 1, where rounding halves to the
        // even number would give 0.
        QTest::newRow("half up") << 0.5 / 17.848 << " 1";
    }

    void alkalinityPair()
    {
        QFETCH(double, kh);
        QTEST(PpmTextFromKH(kh), "ppm");
    }

    void khFromPpm()
    {
        // 150 / 17.848 = 8.404 keeps one decimal, while 143 / 17.848 = 8.012 rounds to 8 and is
        // shown without ".0".
        QCOMPARE(KHTextFromPpm(150), QStringLiteral(" 8.4"));
        QCOMPARE(KHTextFromPpm(143), QStringLiteral(" 8"));
        QCOMPARE(KHTextFromPpm(0), QStringLiteral(" 0"));
    }

    void densitiesOfASalinity_data()
    {
        QTest::addColumn<double>("salinity");
        QTest::addColumn<double>("temp");
        QTest::addColumn<QString>("gravity");
        QTest::addColumn<QString>("massDensity");
        QTest::newRow("design") << 35.0 << 25.0 << " 1.0264"
                                << " 1023.3";
        QTest::newRow("floor") << 30.0 << 25.0 << " 1.0226"
                               << " 1019.6";
        // With no salt the gravity is exactly 1 while the mass density is 997, which shows that
        // the two scales are related but not interchangeable.
        QTest::newRow("fresh water") << 0.0 << 25.0 << " 1"
                                     << " 997";
    }

    void densitiesOfASalinity()
    {
        QFETCH(double, salinity);
        QFETCH(double, temp);
        QTEST(GravityText(GravityAt(salinity, temp)), "gravity");
        QTEST(MassDensityText(MassDensityAt(salinity, temp)), "massDensity");
    }

    // The searches turn a density back into a salinity at 25 degrees. The trip is not exact,
    // because the shown gravity is rounded: salinity 35 shows 1.0264, which leads back to 35.1.
    // Anything lighter than pure water gives 0, whereas a density too high to reach gives no
    // value. The search applies no floor of 30, as 1.022 gives 29.3.
    void salinitySearches_data()
    {
        QTest::addColumn<bool>("byGravity");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("salinity"); // empty: out of reach
        QTest::newRow("gravity 1.0264") << true << 1.0264 << " 35.1";
        QTest::newRow("gravity 1.0244") << true << 1.0244 << " 32.4";
        QTest::newRow("gravity floor") << true << 1.022 << " 29.3";
        QTest::newRow("gravity of pure water") << true << 1.0 << " 0";
        QTest::newRow("gravity below pure water") << true << 0.5 << " 0";
        QTest::newRow("gravity out of reach") << true << 10264.0 << "";
        QTest::newRow("mass density 1021.8") << false << 1021.8 << " 33";
        QTest::newRow("mass density of pure water") << false << 997.0 << " 0";
        QTest::newRow("mass density out of reach") << false << 5000.0 << "";
    }

    void salinitySearches()
    {
        QFETCH(bool, byGravity);
        QFETCH(double, value);
        QFETCH(QString, salinity);
        const auto found = byGravity ? SalinityForGravity(value, 25) : SalinityForMassDensity(value, 25);
        // Whether a value exists is compared first, so a search that wrongly finds or misses a
        // salinity fails here, and the optional is read only when it is filled.
        QCOMPARE(found.has_value(), !salinity.isEmpty());
        if (found)
            QCOMPARE(SalinityText(*found), salinity);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included below, after
// the class definition.
PELVARION_TEST_MAIN(TestCaMgKHDiagram)
#include "test_camgkh_diagram.moc"
