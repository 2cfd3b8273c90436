// The analysis computation: balance, charge, alkalinity, salinity and the differences to the norms,
// worked from our shipped catalogue.

#include "LabFixtures.h"
#include "records/lab/analysis.h"
#include "shell/formulas/SeawaterDensity.h"
#include "support/TestEnv.h"

using namespace Lab;

namespace {

// Feeds typed doses through ComputeAnalysis and compares the finished page, mostly as display
// text. Page builds the input from pairs of element index and text, with 25 °C unless told
// otherwise, and the shipped element table supplies the rest. The cases go from an empty page
// through single ions to full seawater, where the chloride is worked out from the charge balance
// and the salinity from the dissolved solids. SteppedSalinity is a slow reference search against
// which SalinityFromSolids is checked.
AnalysisInput Page(std::initializer_list<std::pair<int, QString>> values, const QString& t = "25")
{
    AnalysisInput in;
    in.temperature = t;
    for (const auto& [i, text] : values)
        in.dose[std::size_t(i)] = text;
    return in;
}

// The search as the program has always run it: 0.001 ppt at a time from 0.
double SteppedSalinity(double tds, double t)
{
    double s = 0;
    // Density × s / 1000 turns ppt into grams per litre, so the loop ends at the first step that
    // holds the given solids. The cap of 2,000,000 steps ends it at about 2000 ppt at the latest.
    // The density is taken in single precision, which can decide the step on which the search
    // stops.
    for (int k = 0; k < 2000000 && tds > SeawaterDensity(float(s), float(t)) * s / 1000; ++k)
        s += 0.001;
    return s;
}

} // namespace

class TestAnalysis : public QObject {
    Q_OBJECT
    ElementTable table_;
private slots:
    // Runs once before the tests. They share this table, so a test that needs other norms has to
    // work on a copy.
    void initTestCase() { table_ = LabFixtures::Shipped(); }

    void emptyPage()
    {
        const AnalysisPage p = ComputeAnalysis(Page({}), table_);
        QVERIFY(p.valid);
        QCOMPARE(p.oligo, "0.0");
        QCOMPARE(p.polluants, "0.0");
        QCOMPARE(p.ionsNa, "+0");
        QCOMPARE(p.ionsCl, "-0");
        QCOMPARE(p.charge, "0");
        QCOMPARE(p.salTDS, "TDS");
        QCOMPARE(p.pptppm, "ppm");
        QCOMPARE(p.ppt, "0.00");
        QVERIFY(!p.seawater);
        // No chloride is offered, because the balance of an empty page is 0.
        QVERIFY(!p.chloride);
        QCOMPARE(p.cells[Ca].norm, "0");
        QCOMPARE(p.cells[Ca].delta, "");
        QCOMPARE(p.cells[KH].norm, "0.0");
        // The plain "11" is the limit without nitrate. Once a nitrate value is given the text has
        // a decimal, as in "11.0".
        QCOMPARE(p.normeKHmax, "11");
        QCOMPARE(p.cells[KH].delta, "0");
    }

    void balanceFillsChloride_data()
    {
        QTest::addColumn<QString>("sodium");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("chloride");
        // Sodium alone: its meq/l is the balance.
        QTest::newRow("balance 1 fills nothing") << "22.98976928" << false << "";
        // 1.01 × 22.98976928 = 23.2196669728, a balance of 1.01 meq/l. The chloride to match is
        // 1.01 × 35.453 = 35.8, shown as 36. A balance of exactly 1 is not enough.
        QTest::newRow("balance 1.01 fills 36") << "23.2196669728" << false << "36";
        // 2300 ppm of sodium is about 100 meq/l, far above the limit, so the flag alone is what
        // stops the fill.
        QTest::newRow("typed chloride is never overwritten") << "2300" << true << "";
    }
    void balanceFillsChloride()
    {
        QFETCH(QString, sodium);
        QFETCH(bool, typed);
        QFETCH(QString, chloride);
        AnalysisInput in = Page({{Na, sodium}});
        in.chlorideTyped = typed;
        const AnalysisPage p = ComputeAnalysis(in, table_);
        QCOMPARE(p.chloride.value_or(QString()), chloride);
    }

    void remainingCharge_data()
    {
        QTest::addColumn<QString>("sodium");
        QTest::addColumn<QString>("chloride");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("colour");
        // 0.99 × 22.98976928 = 22.7598715872. A remainder below 1 meq/l in either direction reads
        // "0" in black.
        QTest::newRow("0.99") << "22.7598715872"
                              << ""
                              << "0" << 0;
        // The limit itself counts: exactly 1 meq/l is shown. The colour has red in the low byte,
        // so 255 is red for a surplus of cations and 255 × 65536 is blue for a surplus of anions.
        QTest::newRow("+1") << "22.98976928"
                            << ""
                            << "+ 1" << 255;
        QTest::newRow("-1") << ""
                            << "35.453"
                            << "-1" << 255 * 65536;
        QTest::newRow("-0.99") << ""
                               << "35.09847"
                               << "0" << 0;
    }
    void remainingCharge()
    {
        QFETCH(QString, sodium);
        QFETCH(QString, chloride);
        QFETCH(QString, text);
        QFETCH(int, colour);
        AnalysisInput in = Page({{Na, sodium}, {Cl, chloride}});
        // Marking the chloride as typed keeps the automatic fill out, so the charge comes from the
        // given doses alone.
        in.chlorideTyped = true;
        const AnalysisPage p = ComputeAnalysis(in, table_);
        QCOMPARE(p.charge, text);
        QCOMPARE(p.chargeColour, colour);
    }

    void alkalinityInCaCO3_data()
    {
        QTest::addColumn<QString>("kh");
        QTest::addColumn<QString>("t");
        QTest::addColumn<QString>("ppm");
        QTest::newRow("7 dKH at 25") << "7"
                                     << "25"
                                     << " 132";
        QTest::newRow("7 dKH at 20") << "7"
                                     << "20"
                                     << " 134";
        // The conversion is not a fixed factor. At 25 °C, 7 dKH gives 132, about 18.9 per degree,
        // while 10 dKH gives 19.1 per degree, and colder water raises the figure as well.
        QTest::newRow("10 dKH at 25") << "10"
                                      << "25"
                                      << " 191";
    }
    void alkalinityInCaCO3()
    {
        QFETCH(QString, kh);
        QFETCH(QString, t);
        QFETCH(QString, ppm);
        QCOMPARE(ComputeAnalysis(Page({{KH, kh}}, t), table_).ppmKH, ppm);
    }

    void ionTexts()
    {
        const AnalysisPage p = ComputeAnalysis(Page({{Na, "10780"}, {S, "90"}}), table_);
        // 10780 / 22.98976928 = 468.9 meq/l, shown as 469.
        QCOMPARE(p.ionsNa, "+ 469");
        // The dose is given as sulphur and shown as sulphate: 90 × 96.062 / 32.065 = 269.6, shown
        // as 270.
        QCOMPARE(p.ppmSO4, " 270");
    }

    // Reverse-osmosis water: every norm is 0 and the difference is the value itself.
    void differencesInPureWater_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("delta");
        QTest::addColumn<bool>("bold");
        QTest::newRow("0.05") << "0.05"
                              << "+5.0%" << false;
        // Below 1 the value is shown as a percentage, 0.1 being 10%. From 0.1 on the decimal is
        // dropped, and from 1 on the plain number appears in bold.
        QTest::newRow("0.1 takes the next range") << "0.1"
                                                  << "+ 10%" << false;
        QTest::newRow("0.5") << "0.5"
                             << "+ 50%" << false;
        QTest::newRow("1 takes the bold form") << "1"
                                               << "+1" << true;
        // A text that is not a number gives no difference at all, which is not the same as a
        // difference of 0.
        QTest::newRow("n.u. leaves it empty") << "n.u."
                                              << "" << false;
    }
    void differencesInPureWater()
    {
        QFETCH(QString, value);
        QFETCH(QString, delta);
        QFETCH(bool, bold);
        const AnalysisPage p = ComputeAnalysis(Page({{FirstPollutant, value}}), table_);
        QVERIFY(!p.seawater);
        QCOMPARE(p.cells[FirstPollutant].delta, delta);
        QCOMPARE(p.cells[FirstPollutant].bold, bold);
    }

    void nitrateSetsTheAlkalinityLimit_data()
    {
        QTest::addColumn<QString>("nitrate");
        QTest::addColumn<QString>("limit");
        QTest::newRow("2 ppm") << "2"
                               << "11.0";
        QTest::newRow("1 ppm") << "1"
                               << "10.0";
        QTest::newRow("none") << ""
                              << "11";
    }
    void nitrateSetsTheAlkalinityLimit()
    {
        QFETCH(QString, nitrate);
        QFETCH(QString, limit);
        QCOMPARE(ComputeAnalysis(Page({{NO3, nitrate}}), table_).normeKHmax, limit);
    }

    // Reference seawater (the published composition at salinity 35, mg/kg), chloride left to the
    // balance. By hand: cations Na 468.95 + Mg 105.66 + Ca 20.56 + K 10.205 + Sr 0.180 = 605.55 meq/l;
    // anions SO4 2 × 2711.9 / 96.062 = 56.46, KH 7 / 2.8 = 2.5, Br 0.839, F 0.068: 59.87 meq/l;
    // chloride 35.453 × 545.68 = 19346 ppm. The solids, with 25.2 of boric acid and 132 of
    // alkalinity, come to 35.17 g/l (the mg/kg read as mg/l), which seawater of 34.38 ppt holds at
    // 25 °C. More alkalinity takes its charge from the chloride.
    void referenceSeawater_data()
    {
        QTest::addColumn<QString>("kh");
        QTest::addColumn<QString>("chloride");
        QTest::addColumn<QString>("salinity");
        QTest::addColumn<QString>("alkalinityDelta");
        // The low end of the alkalinity range is 7 × 34.38 / 35 = 6.9.
        QTest::newRow("7 dKH") << "7"
                               << "19346"
                               << " 34.38"
                               << "0";
        // One dKH is 1 / 2.8 meq/l, worth 35.453 / 2.8 = 12.66 ppm of chloride. Half a degree less
        // than 7 therefore adds 6.3: 19346 + 6 = 19352. The alkalinity falls short of the range by
        // 6.9 - 6.5 = 0.4.
        QTest::newRow("6.5 dKH") << "6.5"
                                 << "19352"
                                 << " 34.38"
                                 << "-0.4";
        // 9 dKH lies inside the range, so the difference is 0. The salinity drops its trailing
        // zero, 34.4 and not 34.40.
        QTest::newRow("9 dKH") << "9"
                               << "19321"
                               << " 34.4"
                               << "0";
        // Five degrees more take 5 × 12.66 = 63 ppm from the chloride. Without nitrate the upper
        // limit is 11, and unlike the low end it is not scaled with salinity, so the excess is 12
        // - 11 = 1.0.
        QTest::newRow("12 dKH") << "12"
                                << "19283"
                                << " 34.41"
                                << "+1.0";
    }
    void referenceSeawater()
    {
        QFETCH(QString, kh);
        QFETCH(QString, chloride);
        QFETCH(QString, salinity);
        QFETCH(QString, alkalinityDelta);
        const AnalysisPage p = ComputeAnalysis(Page({{KH, kh},
                                                     {Na, "10781"},
                                                     {Mg, "1284"},
                                                     {S, "905"},
                                                     {Ca, "412"},
                                                     {K, "399"},
                                                     {Br, "67"},
                                                     {Sr, "7.9"},
                                                     {B, "4.4"},
                                                     {F, "1.3"}}),
                                               table_);
        QCOMPARE(p.chloride.value_or(QString()), chloride);
        QCOMPARE(p.ppt, salinity);
        QVERIFY(p.seawater);
        QCOMPARE(p.salTDS, "Salinité");
        QCOMPARE(p.charge, "0");
        QCOMPARE(p.cells[KH].delta, alkalinityDelta);
    }

    void salinitySearchMatchesTheStepwiseOne_data()
    {
        QTest::addColumn<double>("tds");
        QTest::addColumn<double>("t");
        // With no solids the search ends before its first step, and the result has to be exactly
        // 0.
        QTest::newRow("none") << 0.0 << 25.0;
        QTest::newRow("brackish") << 0.5 << 25.0;
        QTest::newRow("sea at 25") << 35.8 << 25.0;
        QTest::newRow("sea at 0") << 35.8 << 0.0;
        QTest::newRow("brine") << 80.0 << 28.0;
    }
    void salinitySearchMatchesTheStepwiseOne()
    {
        QFETCH(double, tds);
        QFETCH(double, t);
        const std::optional<double> s = SalinityFromSolids(tds, t);
        QVERIFY(s);
        // The reference adds 0.001 thousands of times and QCOMPARE allows a relative difference of
        // about 1e-12, so a result one step away fails.
        QCOMPARE(*s, SteppedSalinity(tds, t));
    }

    void absurdTotalsShowNoResult_data()
    {
        QTest::addColumn<QString>("sodium");
        QTest::newRow("beyond any brine") << "900000000";
        // 400 digits exceed the range of a double, about 1.8e308. The page must be marked invalid,
        // as it is for a finite total that no salinity can match.
        QTest::newRow("beyond the number range") << QString(400, u'9');
    }
    void absurdTotalsShowNoResult()
    {
        QFETCH(QString, sodium);
        QVERIFY(!ComputeAnalysis(Page({{Na, sodium}}), table_).valid);
    }

    void elementWithoutNormIsPassedOver()
    {
        // The norms are changed on a copy, which leaves table_ intact for the other tests.
        ElementTable t = table_;
        t.rows[FirstTrace].norm = 0;
        t.rows[FirstTrace + 1].norm = -2;
        // These three cations carry about 595 meq/l. The balance adds some 35.453 × 595 = 21,100
        // ppm of chloride, and the page counts as seawater.
        const AnalysisPage p = ComputeAnalysis(
            Page({{Na, "10781"}, {Mg, "1284"}, {Ca, "412"}, {FirstTrace, "3"}, {FirstTrace + 1, "3"}}), t);
        QVERIFY(p.seawater);
        QVERIFY(!p.cells[FirstTrace].reached);
        QVERIFY(!p.cells[FirstTrace + 1].reached);
        // This neighbour keeps its shipped norm and is reached without any dose, so skipping the
        // two elements before it must not end the pass over the table.
        QVERIFY(p.cells[FirstTrace + 2].reached);
    }
};

PELVARION_TEST_MAIN(TestAnalysis)
#include "test_analysis.moc"
