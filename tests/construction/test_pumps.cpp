// The return pump's computations: the catalogue, the pipe's head loss, the choice of pumps, the curve
// graph's geometry and the texts handed out.

#include "construction/PumpFixture.h"
#include "construction/headloss.h"
#include "construction/pumpcatalogue.h"
#include "construction/pumpgraph.h"
#include "construction/pumplist.h"
#include "construction/pumpselection.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "support/TestEnv.h"

#include <QtTest>

using namespace Pumps;
using PumpFixture::WorkedPump;

using Sections = std::array<PipeSection, 4>;

namespace {

// The curve used in the figures below: flow = 3000 − 5·H − H²/60, which reaches zero at H = 300
// cm, for 50 W. The parse result is not checked, so WorkedPump() must stay a valid record.
PumpEntry Worked()
{
    PumpEntry p;
    ParsePumpLine(WorkedPump(), p);
    return p;
}

// Rejected lines are dropped silently. Widening comes last because the column width depends on the
// longest brand and model in the whole table.
PumpTable TableOf(const QStringList& lines)
{
    PumpTable t;
    for (const QString& l : lines) {
        PumpEntry p;
        if (ParsePumpLine(l, p))
            t.entries.push_back(p);
    }
    WidenColumns(t);
    return t;
}

// The pipe of the window's design values.
std::array<PipeSection, 4> DesignSections()
{
    // Field order is length, diameter, inner, then elbows of 90°, 45°, wide 90° and wide 45°.
    // Sections 0 and 3 stay at zero and add nothing.
    std::array<PipeSection, 4> s{};
    s[1] = {50, 32, false, 0, 0, 0, 0};
    s[2] = {250, 25, false, 1, 2, 1, 0};
    return s;
}

} // namespace

// Pumps are numbered from 1 in a table whose entry 0 is a working copy: ScalePumpCurve writes the
// slowed curve there and leaves the catalogue entry as it was.
class TestPumps : public QObject {
    Q_OBJECT
private slots:
    // Renewed before each test, so missingCatalogue finds no Pumps.key written by another one.
    void init() { TestEnv::Fresh(); }
    void catalogue_data();
    void catalogue();
    void missingCatalogue();
    void sampleCatalogueMeetsTheRules();
    void efficiencyAndScaling();
    void piping_data();
    void piping();
    void headLossNeedsAFlow();
    void fullSpeed();
    void reducedSetting();
    void rowColumns();
    void sortOrders_data();
    void sortOrders();
    void filters();
    void graphGrid_data();
    void graphGrid();
    void graphCurves();
    void operatingPointStopsAtZeroFlow();
    void labels();
    void copiedText_data();
    void copiedText();
    void copiedDutyLine_data();
    void copiedDutyLine();
    void printedLines();
};

void TestPumps::catalogue_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("brands"); // entries 1..n as read, widened
    QTest::addColumn<QStringList>("models");
    QTest::addColumn<int>("skipped");

    // Brand, model, flow at zero head, shut-off head, linear and quadratic coefficients, power.
    // The curve closes: 1000 − 5·100 − 0.05·100² = 0.
    const QString a = QStringLiteral("Ab;M1;1000;100;-5;-0.05;10");
    const QString b = QStringLiteral("Abcd;Mod2;1000;100;-5;-0.05;10");
    QTest::newRow("records in file order, brands widened")
        << QStringList{a, b} << QStringList{"Ab  ", "Abcd"} << QStringList{"M1  ", "Mod2"} << 0;
    // Empty lines and lines without a separator are passed over and not counted as skipped; that
    // count is for records that were begun but cannot be used.
    QTest::newRow("empty line: no ghost pump")
        << QStringList{a, QString(), b} << QStringList{"Ab  ", "Abcd"} << QStringList{"M1  ", "Mod2"} << 0;
    QTest::newRow("line without a separator is not a record")
        << QStringList{QStringLiteral("Catalogue des pompes"), a} << QStringList{"Ab"} << QStringList{"M1"}
        << 0;
    // Only the mark is taken off. The blank before it stays in the model, which is then widened to
    // the four characters of "Mod2".
    QTest::newRow("obsolete mark keeps its blank")
        << QStringList{QStringLiteral("Ab;XY Ø;1000;100;-5;-0.05;10"), b} << QStringList{"Ab  ", "Abcd"}
        << QStringList{"XY  ", "Mod2"} << 0;
    QTest::newRow("cut record skipped and logged")
        << QStringList{a, QStringLiteral("Ab;Court;1000;100"), b} << QStringList{"Ab  ", "Abcd"}
        << QStringList{"M1  ", "Mod2"} << 1;
    QTest::newRow("power 0 would divide the efficiency")
        << QStringList{QStringLiteral("Ab;P0;1000;100;-5;-0.05;0"), b} << QStringList{"Abcd"}
        << QStringList{"Mod2"} << 1;
    // 40000 is above 32767, the largest signed 16-bit value. The record is refused instead of
    // wrapping to a negative flow.
    QTest::newRow("flow beyond its 16 bits") << QStringList{QStringLiteral("Ab;Big;40000;100;-5;-0.05;10"), b}
                                             << QStringList{"Abcd"} << QStringList{"Mod2"} << 1;
    QTest::newRow("flow beyond the double range")
        << QStringList{QStringLiteral("Ab;Big;1E400;100;-5;-0.05;10"), b} << QStringList{"Abcd"}
        << QStringList{"Mod2"} << 1;
    // 310 digits exceed the double range of about 1.8E308, so this coefficient has no finite
    // value, like the flow 1E400 above.
    QTest::newRow("coefficient of 310 digits")
        << QStringList{QStringLiteral("Ab;Big;1000;100;-") + QString(310, u'9') + QStringLiteral(";-0.05;10"),
                       b}
        << QStringList{"Abcd"} << QStringList{"Mod2"} << 1;
    QTest::newRow("shut-off head 0 is no curve") << QStringList{QStringLiteral("Ab;H0;1000;0;-5;-0.05;10"), a}
                                                 << QStringList{"Ab"} << QStringList{"M1"} << 1;
    // An empty file is still found, with no pumps and nothing skipped; missingCatalogue covers the
    // other case.
    QTest::newRow("empty file") << QStringList{} << QStringList{} << QStringList{} << 0;
}

void TestPumps::catalogue()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, brands);
    QFETCH(QStringList, models);
    QFETCH(int, skipped);
    PumpFixture::WritePumps(lines);
    const PumpCatalogue c = ReadPumpCatalogue(G_DataPath + QStringLiteral("/Pumps.key"));
    QVERIFY(c.found);
    QCOMPARE(c.table.PumpCount(), int(brands.size()));
    QCOMPARE(c.skipped.size(), skipped);
    // Pump numbers start at 1 while the expected lists start at 0, hence d - 1.
    for (int d = 1; d <= c.table.PumpCount(); ++d) {
        QCOMPARE(c.table[d].Brand, brands[d - 1]);
        QCOMPARE(c.table[d].Model, models[d - 1]);
        // Just one row carries the mark, on its first record; all other pumps must come out as
        // current.
        QCOMPARE(c.table[d].Obsolete, lines.join(u'\n').contains(QStringLiteral("XY Ø")) && d == 1);
    }
    // The working entry starts empty.
    QCOMPARE(c.table[0].ZeroHeadFlow, 0);
    QVERIFY(c.table[0].Brand.isEmpty());
    // A skipped record must also leave a trace in the log, with the file's name and the word for
    // its line.
    if (skipped)
        QVERIFY(TestEnv::ReadBytes(LogFilePath()).contains("Pumps.key ligne"));
}

void TestPumps::missingCatalogue()
{
    QVERIFY(!ReadPumpCatalogue(G_DataPath + QStringLiteral("/Pumps.key")).found);
}

void TestPumps::sampleCatalogueMeetsTheRules()
{
    const QStringList lines = PumpFixture::SampleLines();
    PumpFixture::WritePumps(lines);
    const PumpCatalogue c = ReadPumpCatalogue(G_DataPath + QStringLiteral("/Pumps.key"));
    QCOMPARE(c.table.PumpCount(), int(lines.size()));
    QVERIFY(c.skipped.isEmpty());
    bool obsolete = false, blankBeforeMark = false;
    for (const QString& l : lines)
        blankBeforeMark = blankBeforeMark || l.contains(QStringLiteral(" Ø;"));
    for (int d = 1; d <= c.table.PumpCount(); ++d) {
        const PumpEntry& p = c.table[d];
        obsolete = obsolete || p.Obsolete;
        // Widened names beyond 16 and 25 characters would push the figures to the right of their
        // heads.
        QVERIFY(p.Brand.size() <= 16 && p.Model.size() <= 25); // the heads line up with the rows
        // Every curve ends at zero flow at its shut-off head.
        QVERIFY2(std::fabs(PumpCurve(p, p.ShutOffHead)) < 1, qPrintable(p.Model));
        QVERIFY(p.BestEfficiency > 0);
    }
    // Keeps the sample useful: it must go on holding an obsolete pump and a mark with a blank
    // before it.
    QVERIFY(obsolete && blankBeforeMark);
    bool shortBrand = false, longBrand = false;
    for (int d = 1; d <= c.table.PumpCount(); ++d) {
        // Trimmed because the brands were all widened to one width on reading; the raw sizes would
        // be equal.
        shortBrand = shortBrand || c.table[d].Brand.trimmed().size() <= 3;
        longBrand = longBrand || c.table[d].Brand.trimmed().size() >= 12;
    }
    QVERIFY(shortBrand && longBrand);
    // The widest brand and model are those the column heads stand over.
    QCOMPARE(c.table[1].Brand.size(), 16);
    QCOMPARE(c.table[1].Model.size(), 25);
}

void TestPumps::efficiencyAndScaling()
{
    PumpTable t;
    t.entries.push_back(Worked());
    // At 165 cm the flow is 1721 l/h, or 7.74 W of lifted water for 50 W taken: 15.48 %. The
    // stored figure is the whole number 15.
    QCOMPARE(int(t[1].BestEfficiency), 15); // 15.48 at 165 cm
    // Flow and head both scale with √0.64 = 0.8: 3000 becomes 2400 and 300 becomes 240. The linear
    // coefficient stays at −5 and the quadratic one is divided by 0.8, from −1/60 to −1/48.
    ScalePumpCurve(t, 1, 0.64);
    QCOMPARE(t[0].ShutOffHead, 240.0f);
    QCOMPARE(t[0].ZeroHeadFlow, 2400);
    QVERIFY(std::fabs(t[0].CoefA - (-1.0 / 48)) < 1e-6);
    QVERIFY(std::fabs(t[0].CoefB - (-5)) < 1e-4);
    // By hand: 2400 − 5·120 − 120²/48 = 2400 − 600 − 300 = 1500.
    QVERIFY(std::fabs(PumpCurve(t[0], 120) - 1500) < 0.01);
}

void TestPumps::piping_data()
{
    QTest::addColumn<Sections>("sections");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QList<double>>("totals"); // KLtot 0..3, KL(0), fittings 90, 45, wide 90, wide 45

    // Lengths are brought to the 32 mm reference pipe. The 250 cm of 25 mm count for 858, about
    // (32/25)⁵ = 3.44 times as much, so the total is 50 + 858 = 908.
    QTest::newRow("design values") << DesignSections() << int(PipingState::Accepted) << QStringLiteral(" 32")
                                   << QList<double>{1652, 50, 466, 0, 908, 1, 2, 1, 0};
    auto inner = DesignSections();
    inner[1].diameter = 0;
    inner[2].inner = true;
    // An inner diameter gets 3.6 mm added: 25 becomes 28.6. Section 1 has no diameter, so its 50
    // cm show in its own figure but not in the totals 497 and 250.
    QTest::newRow("inner 25 mm counts as 28.6")
        << inner << int(PipingState::Accepted) << QStringLiteral(" 28.6")
        << QList<double>{497, 50, 497, 0, 250, 1, 2, 1, 0};
    std::array<PipeSection, 4> wide{};
    wide[1] = {100, 100.4, false, 0, 0, 0, 0};
    // The diameter is rounded to whole millimetres before it meets the limit: 100.4 passes as 100,
    // 100.6 is refused as 101.
    QTest::newRow("100.4 mm accepted as 100")
        << wide << int(PipingState::Accepted) << QStringLiteral(" 100") << QList<double>{};
    wide[1].diameter = 100.6;
    QTest::newRow("100.6 mm refused as 101")
        << wide << int(PipingState::TooWide) << QStringLiteral(" 101") << QList<double>{};
    QTest::newRow("no pipe at all") << Sections{} << int(PipingState::Accepted) << QStringLiteral("0")
                                    << QList<double>{0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::array<PipeSection, 4> noDiameter{};
    noDiameter[1] = {120, 0, false, 2, 0, 0, 0};
    // The two elbows are counted, but without a diameter they add no equivalent length: the
    // section stays at 120 and the total at 0.
    QTest::newRow("length without diameter")
        << noDiameter << int(PipingState::Accepted) << QStringLiteral("0")
        << QList<double>{0, 120, 0, 0, 0, 2, 0, 0, 0};
    auto negative = DesignSections();
    // −3.6 with the 3.6 of an inner diameter gives exactly 0, a section that must be refused and
    // not treated as absent.
    negative[3].diameter = -3.6;
    negative[3].inner = true;
    auto huge = DesignSections();
    // 1e308 is still a finite number of elbows, yet the section is refused. The reference diameter
    // has been settled by then and still reads 32.
    huge[2].c90 = 1e308;
    QTest::newRow("fittings beyond any pipe")
        << huge << int(PipingState::BadSection) << QStringLiteral(" 32") << QList<double>{};
    QTest::newRow("diameter brought to 0")
        << negative << int(PipingState::BadSection) << QString() << QList<double>{};
}

void TestPumps::piping()
{
    QFETCH(Sections, sections);
    QFETCH(int, state);
    QFETCH(QString, reference);
    QFETCH(QList<double>, totals);
    const PipingResult r = ComputePiping(sections);
    QCOMPARE(int(r.state), state);
    QCOMPARE(r.referenceText, reference);
    // Rows without totals check the state and the reference text alone.
    if (totals.isEmpty())
        return;
    const QList<double> got{r.equivalent[0], r.equivalent[1], r.equivalent[2],
                            r.equivalent[3], r.length,        r.c90,
                            r.c45,           r.l90,           r.l45};
    QCOMPARE(got, totals);
}

void TestPumps::headLossNeedsAFlow()
{
    const PipingResult r = ComputePiping(DesignSections());
    // 2590 l/h is the design duty, 3.5 times 740 litres. The rounded 216 cm is the loss printed in
    // rowColumns.
    QVERIFY(std::fabs(r.piping.HeadLoss(2590) - 215.58) < 0.01);
    QCOMPARE(CLng(r.piping.HeadLoss(2590)), 216LL);
    // A flow of zero or less gives NaN, not 0, so it cannot pass for a pipe without loss;
    // FigureText turns it into a question mark.
    QVERIFY(std::isnan(r.piping.HeadLoss(0)));
    QVERIFY(std::isnan(r.piping.HeadLoss(-5)));
    QCOMPARE(Piping{}.HeadLoss(1000), 0.0); // no pipe, no loss
    QCOMPARE(FigureText(std::nan("")), QStringLiteral("?"));
}

void TestPumps::fullSpeed()
{
    PumpTable t;
    t.entries.push_back(Worked());
    WidenColumns(t);
    Duty duty;
    duty.fullSpeed = true;
    duty.V = 740;
    duty.H = 200;
    const std::vector<ListedPump> rows = SelectPumps(t, duty);
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(t[1].Setting, 1.0);
    QCOMPARE(rows[0].d, 1);
    // The turnover is 1340/740 = 1.8. The loss reads 0 cm because the duty has no pipe, and the
    // point in the flow separates thousands.
    QVERIFY2(rows[0].text.endsWith(QStringLiteral(" 100%   50 W  1.340 l/h  1.8    0 cm")),
             qPrintable(rows[0].text));
    // Beyond the shut-off head: not listed.
    duty.H = 301;
    QVERIFY(SelectPumps(t, duty).empty());
    QCOMPARE(t[1].Setting, -1.0);
}

void TestPumps::reducedSetting()
{
    PumpTable t;
    t.entries.push_back(Worked());
    WidenColumns(t);
    Match m = MatchReduced(t, 1, 1000, 200);
    // The setting goes in whole percents and stays under the wanted flow: at 82 % the factor is
    // √0.82 = 0.9055, and 2716.6 − 1000 − 736.2 = 980 l/h.
    QVERIFY(std::fabs(m.s - 0.82) < 1e-9);
    QCOMPARE(CLng(m.flow), 980LL);
    Duty duty;
    duty.V = 740;
    duty.Q = 1000;
    duty.Hd = 200;
    const std::vector<ListedPump> rows = SelectPumps(t, duty);
    QCOMPARE(int(rows.size()), 1);
    // The power follows the setting: 82 % of 50 W is 41 W.
    QVERIFY2(rows[0].text.contains(QStringLiteral("  82%   41 W    980 l/h")), qPrintable(rows[0].text));
    // It gives 1001.4 at 83 %: one step higher gives more than wanted.
    ScalePumpCurve(t, 1, 0.83);
    QVERIFY(PumpCurve(t[0], 200) > 1000);
    // More than its zero-head flow: not listed.
    duty.Q = 3001;
    QVERIFY(SelectPumps(t, duty).empty());
    QCOMPARE(t[1].Setting, -1.0);
}

void TestPumps::rowColumns()
{
    PumpEntry p = Worked();
    p.Brand = QStringLiteral("A");
    p.Model = QStringLiteral("B");
    // With one letter each for brand and model, the figures start at character 3, after the blank
    // between the names.
    QCOMPARE(PumpRow(p, 1, 2590, 740, 216).mid(3), QStringLiteral(" 100%   50 W  2.590 l/h  3.5  216 cm"));
    p.Obsolete = true;
    // The mark takes the place of the blank between brand and model, so an obsolete pump's figures
    // stay in their columns.
    QCOMPARE(PumpRow(p, 1, 2590, 740, 216).left(3), QStringLiteral("AØB"));
    QCOMPARE(ListTitle().size(), 74);
}

void TestPumps::sortOrders_data()
{
    QTest::addColumn<bool>("fullSpeed");
    QTest::addColumn<QStringList>("order");
    // Full speed: largest flow first. Reduced: lowest power first.
    QTest::newRow("full speed") << true << QStringList{"Grosse", "Moyenne", "Sobre", "Petite"};
    // Rated power does not decide here. To give 1500 l/h at 100 cm, Grosse runs at about 19 % of
    // 70 W, or 13 W, and comes before Moyenne, at about 32 % of 48 W, or 15 W.
    QTest::newRow("reduced") << false << QStringList{"Sobre", "Grosse", "Moyenne", "Petite"};
}

void TestPumps::sortOrders()
{
    QFETCH(bool, fullSpeed);
    QFETCH(QStringList, order);
    PumpTable t = TableOf({QStringLiteral("Essai;Moyenne;4000;350;-4;-0.0212245;48"),
                           QStringLiteral("Essai;Petite;2000;250;-3;-0.02;25"),
                           QStringLiteral("Essai;Grosse;6000;400;-6;-0.0225;70"),
                           QStringLiteral("Essai;Sobre;2600;300;-4;-0.0155556;10")});
    Duty duty;
    duty.fullSpeed = fullSpeed;
    duty.V = 740;
    duty.H = 100;
    duty.Q = 1500;
    duty.Hd = 100;
    int key = 0;
    std::vector<ListedPump> rows = SelectPumps(t, duty, &key);
    QCOMPARE(int(rows.size()), 4);
    // The key is a position counted from the row's end, which keeps it independent of the name
    // widths. The figures fill the last 36 characters: power starts 6 into them and flow 13.
    QCOMPARE(key, fullSpeed ? 36 - 13 : 36 - 6);
    QStringList got;
    for (const ListedPump& r : rows)
        got << r.text.mid(6, 8).trimmed();
    QCOMPARE(got, order);
    // Catalogue order when the sort is off.
    duty.sorted = false;
    rows = SelectPumps(t, duty, &key);
    QCOMPARE(key, 0);
    QCOMPARE(rows[0].d, 1);
    QCOMPARE(rows[3].d, 4);
}

void TestPumps::filters()
{
    PumpTable t = TableOf({WorkedPump(), WorkedPump(QStringLiteral("Essai"), QStringLiteral("Vieille Ø"))});
    Duty duty;
    duty.V = 740;
    duty.Q = 1000;
    duty.Hd = 200;
    // Current pumps are listed by default and obsolete ones are not, so just one of the two
    // appears.
    QCOMPARE(int(SelectPumps(t, duty).size()), 1);
    duty.obsolete = true;
    QCOMPARE(int(SelectPumps(t, duty).size()), 2);
    duty.current = duty.obsolete = false;
    // A value other than −1 shows the difference between a pump that was filtered out, which keeps
    // it, and one that was tried and failed, which gets −1.
    t[1].Setting = 0.5;
    QVERIFY(SelectPumps(t, duty).empty());
    QCOMPARE(t[1].Setting, 0.5); // left out: its setting is not touched
}

void TestPumps::graphGrid_data()
{
    QTest::addColumn<double>("W");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("lines");
    QTest::newRow("3000") << 3000.0 << 1000.0 << 4;
    QTest::newRow("12000") << 12000.0 << 1000.0 << 13;
    // Beyond 12000 the step doubles. The lines then run 0, 2000 … 12000, seven with the one at
    // zero, and the last stays below the 12500 edge.
    QTest::newRow("12500") << 12500.0 << 2000.0 << 7;
}

void TestPumps::graphGrid()
{
    QFETCH(double, W);
    QFETCH(double, step);
    QFETCH(int, lines);
    QCOMPARE(FlowStep(W), step);
    const std::vector<double> flows = GridFlows(W);
    QCOMPARE(int(flows.size()), lines);
    QCOMPARE(flows.back(), step * (lines - 1));
    QCOMPARE(GridHeads(300), (std::vector<double>{0, 100, 200, 300}));
    QCOMPARE(FlowNumber(1000), QStringLiteral(" 1000"));
    // Axis numbers are filled with blanks on the left to five characters, so they line up.
    QCOMPARE(HeadNumber(0), QStringLiteral("    0"));
    QCOMPARE(HeadNumber(200), QStringLiteral("  200"));
}

void TestPumps::graphCurves()
{
    PumpTable t = TableOf({WorkedPump(), QStringLiteral("Essai;Autre;5000;200;-10;-0.075;60")});
    // Each axis takes its own maximum: the flow comes from the second pump and the head from the
    // first.
    const GraphExtents x = ExtentsOf(t, {1, 2});
    QCOMPARE(x.W, 5000.0);
    QCOMPARE(x.H, 300.0);
    const std::vector<QPointF> curve = CurvePoints(t[1]);
    QCOMPARE(int(curve.size()), 302);
    // Points hold flow in x and head in y. The last must sit on the head axis at the shut-off
    // head, otherwise the drawn curve would stop short.
    QVERIFY(std::fabs(curve.back().x()) < 0.01 && curve.back().y() == 300);
    // The best efficiency reaches the top of the head axis; an efficiency of 0 draws nothing.
    const std::vector<QPointF> eff = EfficiencyPoints(t[1], 300, t[1].BestEfficiency);
    double top = 0;
    for (const QPointF& pt : eff)
        top = std::max(top, pt.y());
    // The scale divides by the stored whole figure 15 while the curve peaks at 15.48, so the top
    // is 309.6, a little above the axis.
    QVERIFY(std::fabs(top - 300 * 15.48 / 15) < 1);
    QVERIFY(EfficiencyPoints(t[1], 300, 0).empty());
    const std::vector<QPointF> pipe = PipingPoints(Piping{32, 1652}, 244, 3000);
    // The pipe's curve starts at the lift itself, although HeadLoss has no value at zero flow.
    QCOMPARE(pipe.front(), QPointF(0, 244));
    QCOMPARE(pipe.back().x(), 2991.0);
}

void TestPumps::operatingPointStopsAtZeroFlow()
{
    PumpTable t = TableOf({WorkedPump()});
    // Without a pipe there is no loss, so the point lies where the pump's curve crosses the 200 cm
    // height.
    const auto op = OperatingPoint(t[1], 300, Piping{}, 200);
    QVERIFY(op);
    QCOMPARE(op->y(), 200.0);
    QVERIFY(std::fabs(op->x() - PumpCurve(t[1], 200)) < 1e-9);
    // A curve scaled so low that its flow is gone before it meets the height: no point, no failure.
    ScalePumpCurve(t, 1, 0.25);
    QVERIFY(!OperatingPoint(t[0], t[1].ShutOffHead, Piping{32, 1000}, 200));
}

void TestPumps::labels()
{
    PumpEntry p = Worked();
    p.Brand = QStringLiteral("A   ");
    p.Model = QStringLiteral("B  ");
    // The blanks that widened the names are taken off again. The figure in brackets is the
    // turnover, 2500/740 = 3.4.
    QCOMPARE(FullPowerLabel(p, 2500, 250, 740), QStringLiteral("A B 100% 50W 2500 l/h (3.4) @ 250 cm"));
    // The power is rounded: 85 % of 50 W is 42.5, shown as 43.
    QCOMPARE(ReducedLabel(p, 0.85, 2000, 150, 740), QStringLiteral("A B 85% 43W 2000 l/h (2.7) @ 150 cm"));
    // With no volume there is nothing to divide by, and the turnover is left out with its
    // brackets.
    QCOMPARE(FullPowerLabel(p, 2500, 250, 0), QStringLiteral("A B 100% 50W 2500 l/h @ 250 cm"));
}

void TestPumps::copiedText_data()
{
    QTest::addColumn<QStringList>("fittings"); // totals 90, 45, wide 90, wide 45
    QTest::addColumn<QString>("line2");
    QTest::newRow("design") << QStringList{" 1", " 2", " 1", " 0"}
                            << QStringLiteral("Remontée de 244cm dans 908cm de tuyau de 32mm avec coudes : "
                                              "1 de 90° 2 de 45° 1 large 90°.");
    // Zero counts are left out, and when all four are zero the words "avec coudes" go as well.
    QTest::newRow("no fittings") << QStringList{" 0", " 0", " 0", " 0"}
                                 << QStringLiteral("Remontée de 244cm dans 908cm de tuyau de 32mm.");
    QTest::newRow("only wide 90") << QStringList{" 0", " 0", " 2", " 0"}
                                  << QStringLiteral(
                                         "Remontée de 244cm dans 908cm de tuyau de 32mm avec coudes : "
                                         "2 large 90°.");
    QTest::newRow("wide 45 too") << QStringList{" 0", " 0", " 0", " 3"}
                                 << QStringLiteral(
                                        "Remontée de 244cm dans 908cm de tuyau de 32mm avec coudes : "
                                        "3 large 45°.");
}

void TestPumps::copiedText()
{
    QFETCH(QStringList, fittings);
    QFETCH(QString, line2);
    ListContext c{"740",       "3.5",       "2590",      "244",
                  " 908",      " 32",       fittings[0], fittings[1],
                  fittings[2], fittings[3], ListTitle(), "Pompes de remontée - Pelvarion",
                  false};
    const QString text = CopyText(c, {QStringLiteral("A B  82%")});
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The last row ends in CR LF too, so the split gives an empty fifth piece.
    QCOMPARE(lines.size(), 5); // three heads, one row, then the last line end
    QCOMPARE(lines[0], QStringLiteral("Bac de 740 litres : T.O. de 3.5 (2590 l/h) à 2590 (2590 l/h)."));
    QCOMPARE(lines[1], line2);
    // In the heads and the rows the blanks become no-break spaces, so runs of them survive pasting
    // and the columns hold. The two sentences above keep ordinary blanks.
    QCOMPARE(lines[2], QString(ListTitle()).replace(u' ', QChar(0xA0)));
    QCOMPARE(lines[3], QStringLiteral("A\u00a0B\u00a0\u00a082%"));
}

void TestPumps::copiedDutyLine_data()
{
    QTest::addColumn<QStringList>("duty"); // volume, turnover, flow: the boxes' texts
    QTest::addColumn<QString>("line1");
    QTest::newRow("design") << QStringList{"740", "3.5", "2590"}
                            << QStringLiteral("Bac de 740 litres : T.O. de 3.5 (2590 l/h) à 2590 (2590 l/h).");
    QTest::newRow("flow typed over the turnover's")
        << QStringList{"740", "3.5", "3000"}
        << QStringLiteral("Bac de 740 litres : T.O. de 3.5 (2590 l/h) à 3000 (3000 l/h).");
    QTest::newRow("outer blanks, decimal comma")
        << QStringList{" 1000 ", "2,5", " 2500,4 "}
        << QStringLiteral("Bac de 1000 litres : T.O. de 2,5 (2500 l/h) à 2500,4 (2500 l/h).");
    // The first flow is worked from the turnover as shown: 3.3 · 300 = 990, although 1000 l/h on
    // 300 litres is 3.33.
    QTest::newRow("turnover rounded in its box")
        << QStringList{"300", "3.3", "1000"}
        << QStringLiteral("Bac de 300 litres : T.O. de 3.3 (990 l/h) à 1000 (1000 l/h).");
}

void TestPumps::copiedDutyLine()
{
    // The first copied line: the turnover with its flow, " à ", the flow box as it reads, and its flow.
    QFETCH(QStringList, duty);
    QFETCH(QString, line1);
    ListContext c;
    c.KV = duty[0];
    c.KTO = duty[1];
    c.KQ = duty[2];
    QCOMPARE(CopyText(c, {}).split(QStringLiteral("\r\n")).first(), line1);
}

void TestPumps::printedLines()
{
    ListContext c{"740", "3.5", "2590", "244", " 908",      " 32",
                  " 1",  " 2",  " 1",   " 4",  ListTitle(), "Pompes de remontée - Pelvarion",
                  false};
    std::vector<PrintedLine> v = PrintLines(c, {"r1", "r2"});
    QCOMPARE(int(v.size()), 15);
    // The heading is the window's title without its " - Pelvarion" ending.
    QVERIFY(v[0].bold && v[0].pointSize == 14 && v[0].text == QStringLiteral("Pompes de remontée"));
    QCOMPARE(v[6].text,
             QStringLiteral("Nombre de coudes 90° :  1 - 45° :  2 - Large 90° :  1 - Large 45° :  4"));
    // The sentence over the list depends on the mode: the full speed case below expects another
    // text at the same place, even with no rows.
    QVERIFY(v[8].bold && v[8].text.startsWith(QStringLiteral("Débit et stabilité OK")));
    QVERIFY(v[10].underline && v[10].text == ListTitle());
    QCOMPARE(v[14].column, 17);
    c.fullSpeed = true;
    v = PrintLines(c, {});
    QVERIFY(v[8].text.startsWith(QStringLiteral("Toutes les pompes")));
}

PELVARION_TEST_MAIN(TestPumps)
#include "test_pumps.moc"
