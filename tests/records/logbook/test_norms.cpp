// Norms scaled to the salinity, colours, the dose hint, derived values, and the history tables with
// their laboratory corrections.

#include "records/logbook/derived.h"
#include "records/logbook/history.h"
#include "records/logbook/norms.h"
#include "support/TestEnv.h"

#include <cmath>

using namespace Logbook;

namespace {

// Builds one logbook line as BuildHistory reads it: the date, a space, then parameters 1 to 13 in
// columns seven characters wide, blank where no value is given. With a 19-character date,
// parameter i starts at offset 20 + 7 × (i − 1), so 12 starts at 97. Indices must stay within 0 to
// 13, and one given as 0 is not written.
QString Line(const QString& date, const QList<QPair<int, QString>>& values,
             const QString& comment = QString())
{
    QString l = date + u' ';
    std::array<QString, 14> v;
    for (const auto& [i, t] : values)
        v[size_t(i)] = t;
    // rightJustified pads but does not cut: a text longer than seven characters would shift the
    // columns after it.
    for (int i = 1; i <= 13; ++i)
        l += v[size_t(i)].rightJustified(7, u' ');
    l += QStringLiteral("       ");
    if (!comment.isEmpty())
        l += QStringLiteral("   ") + comment;
    return l;
}

// Counts days from the first of January 2024, so Day(50) is 20/02/2024. A greater offset is a
// newer record, and the lists below go from the greatest offset down.
QString Day(int offset, const QString& time = "12:00:00")
{
    return QDate(2024, 1, 1).addDays(offset).toString("dd/MM/yyyy") + u' ' + time;
}

constexpr float M = MissingValue;

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// ending in _data. It calls init before each row, so each one starts from a fresh environment.
class TestNorms : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }

    void norms_data();
    void norms();
    void collapsedRangesKeepAWidth();
    void zeroGoals();
    void salinityColour_data();
    void salinityColour();
    void doseHint_data();
    void doseHint();

    void density_data();
    void density();
    void salinityFromDensity_data();
    void salinityFromDensity();

    void alkalinityCorrection();
    void partnersOnTheSameDateTakeTheNewerRatio();
    void laboratoryValuesKeepTheirSign();
    void laboratoryReferences();
    void lastValueWalksTowardsOlderRecords();
    void historyWindow_data();
    void historyWindow();
};

void TestNorms::norms_data()
{
    QTest::addColumn<float>("salinity");
    QTest::addColumn<float>("nitrate");
    QTest::addColumn<QList<double>>("expected"); // low/high of 6, 7, 8, 9
    QTest::newRow("35") << 35.0f << M << QList<double>{7, 11, 8, 20, 370, 455, 1155, 1420};
    // At 33, r = 33/35: 371.7 r / 5 = 70.1 → 70 → 350 and 454.3 r / 5 = 85.7 → 86 → 430. Range 9
    // follows from these rounded limits, not from r: 3.12 × 350 / 5 = 218.4 → 218 → 1090.
    QTest::newRow("33") << 33.0f << M << QList<double>{7, 11, 8, 20, 350, 430, 1090, 1340};
    QTest::newRow("30") << 30.0f << M << QList<double>{6, 11, 7, 20, 320, 390, 1000, 1215};
    // Worked by hand at 25: r = 5/7; Int(5 + 0.5) = 5; 371.7 r / 5 = 53.1 → 53 → 265;
    // 454.3 r / 5 = 64.9 → 65 → 325; 3.12 × 265 / 5 = 165.36 → 165 → 825; 3.12 × 325 / 5 = 202.8 → 203 →
    // 1015.
    QTest::newRow("25") << 25.0f << M << QList<double>{5, 11, 6, 20, 265, 325, 825, 1015};
    QTest::newRow("nitrate 1") << 35.0f << 1.0f << QList<double>{7, 10, 8, 20, 370, 455, 1155, 1420};
    // No nitrate brings the upper limit of 6 down to 7, where the lower one already stands, so the
    // lower one gives way by 0.001. A measured 0 is thus not the same as a missing value, which
    // leaves the limit at 11.
    QTest::newRow("nitrate 0") << 35.0f << 0.0f << QList<double>{7 - 0.001, 7, 8, 20, 370, 455, 1155, 1420};
    // At salinity 0 the upper limit of 8 still stands at 1, and that of 9 follows from it: 3.12 ×
    // 1 / 5 = 0.62 → 1 → 5.
    QTest::newRow("fresh water") << 0.0f << M << QList<double>{0, 11, 1, 20, 0, 1, 0, 5};
}

void TestNorms::norms()
{
    QFETCH(float, salinity);
    QFETCH(float, nitrate);
    QFETCH(QList<double>, expected);
    const NormTable t = SetNorms(salinity, Goals{}, nitrate);
    // In the row without nitrate the low limit is 6.999, and (6.999 + 7) / 2 = 6.9995 rounds to 7,
    // the middle before widening.
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(t.low[size_t(6 + k)], expected[2 * k]);
        QCOMPARE(t.high[size_t(6 + k)], expected[2 * k + 1]);
        // The middle is taken before a collapsed range is widened.
        QCOMPARE(t.mid[size_t(6 + k)], std::round((expected[2 * k] + expected[2 * k + 1]) / 2 * 100) / 100);
    }
    // Range 3 comes from the goals, 35 ± 1.5, and not from the measured salinity: it is the same
    // in the rows at 25 and at 0. Range 10 does not move either.
    QCOMPARE(t.low[3], 33.5);
    QCOMPARE(t.high[3], 36.5);
    QCOMPARE(t.low[10], 200.0);
    QCOMPARE(t.high[10], 500.0);
}

void TestNorms::collapsedRangesKeepAWidth()
{
    Goals g;
    g.tolerance = 0;
    const NormTable t = SetNorms(35, g, M);
    QCOMPARE(t.high[3], 35.0);
    // The lower limit gives way, so the upper one stays exactly on the goal.
    QCOMPARE(t.low[3], 35 - 0.001);
}

void TestNorms::zeroGoals()
{
    Goals g;
    g.goal11 = g.goal12 = g.goal13 = 0;
    const NormTable t = SetNorms(35, g, M);
    // With a goal of 0 there is nothing to scale a range from, so the upper limits take fixed
    // values.
    QCOMPARE(t.high[11], 1.0);
    QCOMPARE(t.high[12], 10.0);
    QCOMPARE(t.high[13], 0.1);
    // The middle in the table keeps the goal of 0, although the range reaches 10.
    QCOMPARE(t.mid[12], 0.0);
    // The colour's reference is the middle of the range, not the goal: 5 is green for nitrate.
    QCOMPARE(NormColour(t, g, 12, " 5"), double(0x00FF00));
    QCOMPARE(NormColour(t, g, 11, " .5"), double(0x00FF00));
}

void TestNorms::salinityColour_data()
{
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("percent");
    QTest::addColumn<double>("colour");
    // 1.5 × 100 / 35 = 4.29 → 4 %: 35.7 is half a tolerance away (yellow), 36.4 a whole one (red).
    QTest::newRow("on goal") << 1.5 << " 35" << 4 << double(0x00FF00);
    QTest::newRow("half way") << 1.5 << " 35.7" << 4 << double(0x00FFFF);
    // The distance is measured against the whole percentage: 4 % of 35 is 1.4, and 35 + 1.4 =
    // 36.4. Red is in the low byte of a colour, so 0x0000FF is red and 0x00FFFF yellow.
    QTest::newRow("one tolerance") << 1.5 << " 36.4" << 4 << double(0x0000FF);
    QTest::newRow("five percent") << 1.75 << " 35" << 5 << double(0x00FF00);
    QTest::newRow("empty") << 1.5 << "" << 4 << double(0xE0E0E0);
}

void TestNorms::salinityColour()
{
    QFETCH(double, tolerance);
    QFETCH(QString, text);
    QFETCH(int, percent);
    QFETCH(double, colour);
    Goals g;
    g.tolerance = tolerance;
    QCOMPARE(SalinityTolerancePercent(g), percent);
    QCOMPARE(NormColour(SetNorms(35, g, M), g, 3, text), colour);
}

void TestNorms::doseHint_data()
{
    QTest::addColumn<float>("nitrate");
    QTest::addColumn<float>("phosphate");
    QTest::addColumn<QString>("dose");
    QTest::newRow("above 10") << 12.0f << M << " 3.00";
    // The limit is strict: exactly 10 already falls to the lower dose.
    QTest::newRow("10") << 10.0f << M << " 2.00";
    QTest::newRow("low nitrate, phosphate high") << 0.3f << 0.05f << " 2.00";
    QTest::newRow("low nitrate, phosphate 0.04") << 0.3f << 0.04f << " 1.00";
    QTest::newRow("very low") << 0.2f << M << "0.50";
    // Without nitrate the phosphate is not consulted: even 0.5 leaves the smallest dose. Doses
    // from 1 up carry a leading space, those below do not.
    QTest::newRow("no nitrate") << M << 0.5f << "0.50";
}

void TestNorms::doseHint()
{
    QFETCH(float, nitrate);
    QFETCH(float, phosphate);
    QFETCH(QString, dose);
    QCOMPARE(DoseHint(nitrate, phosphate), dose);
}

void TestNorms::density_data()
{
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("tMin");
    QTest::addColumn<double>("tMax");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("mv");
    QTest::addColumn<QString>("rho");
    QTest::newRow("35 at 24/26") << 35.0 << 24.0 << 26.0 << "Densité à  25°C"
                                 << "1023.3"
                                 << "1.0264";
    // A second temperature of 0 means none was given: the mean stays 25 instead of falling to
    // 12.5.
    QTest::newRow("one temperature") << 35.0 << 25.0 << 0.0 << "Densité à  25°C"
                                     << "1023.3"
                                     << "1.0264";
    QTest::newRow("pure water") << 0.0 << 25.0 << 25.0 << "Densité à  25°C"
                                << "997"
                                << "1";
    QTest::newRow("negative salinity") << -3.0 << 25.0 << 25.0 << "Densité à  25°C"
                                       << "?"
                                       << "?";
}

void TestNorms::density()
{
    QFETCH(double, s);
    QFETCH(double, tMin);
    QFETCH(double, tMax);
    QFETCH(QString, caption);
    QFETCH(QString, mv);
    QFETCH(QString, rho);
    const double t = MeanTemperature(tMin, tMax);
    QCOMPARE(DensityCaption(t), caption);
    const DensityTexts texts = DensityFor(s, t);
    QCOMPARE(texts.massDensity, mv);
    QCOMPARE(texts.specificGravity, rho);
}

void TestNorms::salinityFromDensity_data()
{
    QTest::addColumn<double>("target");
    QTest::addColumn<bool>("gravity");
    QTest::addColumn<QString>("salinity"); // "" when none
    QTest::newRow("mass density") << 1023.3 << false << " 35";
    // Four decimals of gravity are coarser than a tenth of salinity, so 1.0264, the text given for
    // 35, comes back as 35.1.
    QTest::newRow("specific gravity") << 1.0264 << true << " 35.1";
    QTest::newRow("below pure water") << 990.0 << false << " 0";
    QTest::newRow("gravity 1") << 1.0 << true << " 0";
    QTest::newRow("absurd") << 1e12 << false << "";
}

void TestNorms::salinityFromDensity()
{
    QFETCH(double, target);
    QFETCH(bool, gravity);
    QFETCH(QString, salinity);
    const std::optional<double> s = SalinityForDensity(target, 25, gravity);
    // A null QString equals an empty one, so a target without a solution matches the row's "".
    QCOMPARE(s ? SalinityText(*s) : QString(), salinity);
}

void TestNorms::alkalinityCorrection()
{
    // Newest first: home 8.8, laboratory 8.0, home 9.6, home 10.0, laboratory 8.0, home 10.0, dated
    // 50, 40, 39, 20, 10 and 9 days after the first of January.
    const QStringList lines = {Line(Day(50), {{6, "8.8"}}),        Line(Day(40), {{6, "8.0"}}, "analyse ICP"),
                               Line(Day(39), {{6, "9.6"}}),        Line(Day(20), {{6, "10.0"}}),
                               Line(Day(10), {{6, "8.0"}}, "ICP"), Line(Day(9), {{6, "10.0"}})};
    const HistoryTables t = BuildHistory(lines);
    QVERIFY(t.hasLaboratory);
    QCOMPARE(t.Count(), 6);
    // Home values are multiplied by the ratio of laboratory to home, and laboratory values stay as
    // they are. Record 1 is newer than any analysis and takes the newest ratio unchanged: 8.8 ×
    // 8.0 / 9.6 = 7.33.
    const QList<float> corrected = {7.33f, 8.0f, 8.0f, 8.1f, 8.0f, 8.0f};
    for (int j = 1; j <= 6; ++j)
        QCOMPARE(t.corrected[size_t(j)][6], corrected[j - 1]);
    // The values are single precision, as the tables hold them.
    QVERIFY(qAbs(CorrectionFactor(t, 6, 1) - 8.0 / 9.6) < 1e-6);
    // Record 4, on day 20, lies 19 days into the 30 between the home partners of days 39 and 9, so
    // its factor moves from 0.8333 towards 0.8: 0.8333 − 0.0333 × 19 / 30 = 0.8122. Its 10.0
    // becomes 8.12, held as 8.1.
    QVERIFY(qAbs(CorrectionFactor(t, 6, 4) - (8.0 / 9.6 + (0.8 - 8.0 / 9.6) * 19.0 / 30.0)) < 1e-6);
    QVERIFY(qAbs(CorrectionFactor(t, 6, 6) - 0.8) < 1e-6);
    QVERIFY(t.measured[2][6].laboratory);
    QVERIFY(!t.measured[3][6].laboratory);
    // Parameters without a corrected series.
    QCOMPARE(t.corrected[1][7], M);
}

void TestNorms::partnersOnTheSameDateTakeTheNewerRatio()
{
    // The home value of record 2 lies between two analyses whose home partners were measured at the
    // same moment: no time to interpolate over, the newer ratio 8 / 10 stands.
    const QString same = "08:00:00";
    // The analysis of day 10 pairs with the home 10 of day 5, which gives 0.8, and record 2
    // becomes 10 × 0.8 = 8.
    const QStringList lines = {Line(Day(10), {{12, "8"}}, "ICP"), Line(Day(5, same), {{12, "10"}}),
                               Line(Day(5, same), {{12, "9"}}, "ICP"), Line(Day(5, same), {{12, "9"}})};
    const HistoryTables t = BuildHistory(lines);
    QCOMPARE(CorrectionFactor(t, 12, 2), 0.8);
    QCOMPARE(t.corrected[2][12], 8.0f);
}

void TestNorms::laboratoryValuesKeepTheirSign()
{
    const QStringList lines = {Line(Day(3), {{10, "-50"}}), Line(Day(2), {{13, "0"}}, "ICP"),
                               Line(Day(1), {{13, "0.04"}})};
    const HistoryTables t = BuildHistory(lines);
    QCOMPARE(LastValue(t, 10, 1, 1), -50.0f);
    // Record 1 holds no value for 13, so the search goes on to record 2 and stops at its 0, which
    // counts as a value and not as missing.
    QCOMPARE(LastValue(t, 13, 1, 1), 0.0f);
    QVERIFY(t.measured[2][13].laboratory);
    QCOMPARE(t.corrected[2][13], 0.0f);
    // A home value of 0 is never a partner and rounds with the reference 999.
    QCOMPARE(LastValue(t, 13, 2, 3), 0.0f);
}

void TestNorms::laboratoryReferences()
{
    const QStringList lines = {Line(Day(3), {{12, "2.0"}}, "ICP"), Line(Day(2), {{12, "1.8"}}, "ICP"),
                               Line(Day(1), {{12, "1.5"}, {3, "35"}})};
    const HistoryTables t = BuildHistory(lines);
    QCOMPARE(t.labReference[12], 2.0f);
    // The home reference is the next value after the newest analysis, even when it is an analysis
    // too: 1.8, not the home 1.5.
    QCOMPARE(t.homeReference[12], 1.8f);
    // Without any analysis: the newest value, and no laboratory value.
    QCOMPARE(t.homeReference[3], 35.0f);
    QCOMPARE(t.labReference[3], M);
    // The mark is case-sensitive: "icp" leaves the record a home one, while "analyse ICP" above
    // counts as laboratory.
    const HistoryTables none = BuildHistory({Line(Day(1), {{12, "1.5"}}, "icp")});
    QVERIFY(!none.hasLaboratory);
    QCOMPARE(none.corrected[1][12], M);
}

void TestNorms::lastValueWalksTowardsOlderRecords()
{
    const QStringList lines = {Line(Day(3), {{1, "25"}}), Line(Day(2), {{12, "4"}}),
                               Line(Day(1), {{12, "6"}})};
    const HistoryTables t = BuildHistory(lines);
    QCOMPARE(LastValue(t, 12, 1, 1), 4.0f);
    // The search starts at the given record and never turns back to newer ones, so the 4 of record
    // 2 is passed over.
    QCOMPARE(LastValue(t, 12, 1, 3), 6.0f);
    QCOMPARE(LastValue(t, 2, 1, 1), M);
    // An empty history has no record 1 to start from and still answers with the missing value.
    QCOMPARE(LastValue(BuildHistory({}), 12, 1, 1), M);
    // No laboratory value anywhere: no corrected series.
    QCOMPARE(LastValue(t, 12, 2, 1), M);
}

void TestNorms::historyWindow_data()
{
    QTest::addColumn<QString>("newest");
    QTest::addColumn<QString>("oldest");
    QTest::addColumn<QList<int>>("years");
    QTest::addColumn<int>("yearIndex");
    QTest::addColumn<int>("monthIndex");
    // Today is 15 May 2024.
    QTest::newRow("fifteen months") << "01/05/2024 10:00:00"
                                    << "10/03/2023 10:00:00" << QList<int>{2024, 2023} << 1 << 4;
    QTest::newRow("five months") << "01/05/2024 10:00:00"
                                 << "10/01/2024 10:00:00" << QList<int>{2024} << 0 << 0;
    // The years run without a gap from the newest record to the oldest, 2025 included though
    // nothing is dated in it.
    QTest::newRow("dated after this year") << "01/02/2026 10:00:00"
                                           << "10/01/2024 10:00:00" << QList<int>{2026, 2025, 2024} << 2 << 0;
}

void TestNorms::historyWindow()
{
    QFETCH(QString, newest);
    QFETCH(QString, oldest);
    QFETCH(QList<int>, years);
    QFETCH(int, yearIndex);
    QFETCH(int, monthIndex);
    // Both indices count from 0 and the years go newest first. In the first row, 1 and 4 mean May
    // 2023, twelve months before the date passed as today; in the others that month precedes the
    // oldest record, and the window opens in January 2024.
    const HistoryWindowLists w =
        DefaultHistoryWindow({Line(newest, {{1, "25"}}), Line(oldest, {{1, "25"}})}, QDate(2024, 5, 15));
    QCOMPARE(QList<int>(w.years.begin(), w.years.end()), years);
    QCOMPARE(w.yearIndex, yearIndex);
    QCOMPARE(w.monthIndex, monthIndex);
}

PELVARION_TEST_MAIN(TestNorms)
#include "test_norms.moc"
