// The history bar charts: which analyses they compare, their logarithmic scale, bars, norms,
// legend and tooltip, computed and then met in the window through its menu and the pointer.

#include "LabFixtures.h"
#include "records/lab/ICP.h"
#include "records/lab/histochart.h"
#include "shell/core/Numeric.h"
#include "shell/formulas/Colour.h"
#include "support/TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <map>

using namespace Lab;

namespace {

const QString kRo = QString(PureWaterMark);

// One saved analysis: fields by element index (0 the salinity or dissolved solids).
QString Record(const QString& date, const std::map<int, QString>& values)
{
    QStringList items = {date};
    for (int k = 0; k <= ElementCount; ++k)
        items << (values.count(k) ? values.at(k) : QString());
    return RecordLine(items);
}

QByteArray File(const QStringList& records)
{
    QByteArray bytes;
    for (const QString& r : records)
        bytes += ToAnsi(r) + "\r\n";
    return bytes;
}

History Of(const QStringList& records)
{
    return ReadHistory(File(records));
}

// A plain font: six units a character (seven in bold), ten a line.
TextMeasure Plain()
{
    TextMeasure m;
    m.width = [](const QString& t, bool bold) { return (bold ? 7.0 : 6.0) * t.size(); };
    m.height = 10;
    return m;
}

HistoChartInput Input(const History& h, int item, std::vector<int> selected)
{
    const HistoItem it = HistoItemOf(item);
    HistoChartInput in;
    in.W = 800;
    in.H = 600;
    in.first = it.first;
    in.last = it.last;
    in.title = it.title;
    in.history = &h;
    in.selected = std::move(selected);
    in.listCount = int(h.records.size()) + 2;
    in.objPPT = "35";
    in.chart = Plain();
    in.legend = Plain();
    return in;
}

// Dated one day apart, newest first: "dd/05/2024 12:00", a reverse-osmosis mark where asked.
QString Date(int day, bool ro = false)
{
    return QStringLiteral("%1/05/2024").arg(day, 2, 10, QChar(u'0')) + (ro ? kRo : QStringLiteral(" ")) +
           "12:00";
}

} // namespace

class TestHistoChart : public QObject {
    Q_OBJECT
    ElementTable table_;
    ICP* w = nullptr;

private slots:
    void initTestCase() { table_ = LabFixtures::Shipped(); }

    void barValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value"); // 0: no bar
        QTest::newRow("number") << "412" << 412.0;
        QTest::newRow("leading blanks") << "  0.03" << 0.03;
        QTest::newRow("not measured") << "n.u." << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("negative") << "-2" << 0.0;
        QTest::newRow("beyond any number") << QString(400, u'9') << 0.0;
    }
    void barValue()
    {
        QFETCH(QString, field);
        QFETCH(double, value);
        const auto v = BarValue(field);
        QCOMPARE(v.value_or(0), value);
    }

    void scale_data()
    {
        QTest::addColumn<double>("vmin");
        QTest::addColumn<double>("vmax");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::newRow("0.02 to 480") << 0.02 << 480.0 << -2.0 << 2.7;
        QTest::newRow("a whole top") << 3.0 << 100.0 << 0.0 << 2.0;
        QTest::newRow("1000 on its own decade") << 1000.0 << 1000.0 << 2.0 << 3.0;
        // A smallest value on a power of ten would stand on the baseline with no height.
        QTest::newRow("0.1 to 50") << 0.1 << 50.0 << -2.0 << 1.7;
        // lo = hi: one value of 1 (or several, all 10), the scale still has its height.
        QTest::newRow("a single 1") << 1.0 << 1.0 << -1.0 << 0.0;
        QTest::newRow("all 10") << 10.0 << 10.0 << 0.0 << 1.0;
    }
    void scale()
    {
        QFETCH(double, vmin);
        QFETCH(double, vmax);
        QFETCH(double, lo);
        QFETCH(double, hi);
        const LogScale s = ScaleFor(vmin, vmax, 600);
        QCOMPARE(s.lo, lo);
        QVERIFY2(qAbs(s.hi - hi) < 1e-12, qPrintable(QString::number(s.hi)));
        QCOMPARE(s.Y(std::pow(10.0, lo)), 600.0);
        QVERIFY(qAbs(s.Y(std::pow(10.0, hi))) < 1e-9);
        QVERIFY(s.Y(vmin) < 600 - 1); // every bar has a height
        QVERIFY(s.Y(vmax) >= -1e-9);
    }

    void rankColours_data()
    {
        QTest::addColumn<int>("j");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("hue");
        QTest::newRow("newest red") << 0 << 4 << 0;
        QTest::newRow("second of four") << 1 << 4 << 90;
        QTest::newRow("last of four") << 3 << 4 << 270;
        QTest::newRow("half down to even") << 1 << 16 << 22; // 22.5
        QTest::newRow("half up to even") << 3 << 16 << 68;   // 67.5
        QTest::newRow("third of seven") << 2 << 7 << 103;    // 102.86
    }
    void rankColours()
    {
        QFETCH(int, j);
        QFETCH(int, count);
        QFETCH(int, hue);
        QCOMPARE(RankColour(j, count), HsvToRgb(hue, 100, 100));
    }

    // Fifteen analyses, a third of them of osmosis water: the ten newest of the newest one's water.
    void tenNewestOfOneWater_data()
    {
        QTest::addColumn<bool>("newestRo");
        QTest::addColumn<std::vector<int>>("chosen");
        QTest::newRow("seawater") << false << std::vector<int>{0, 1, 3, 4, 6, 7, 9, 10, 12, 13};
        QTest::newRow("osmosis water") << true << std::vector<int>{0, 3, 6, 9, 12};
    }
    void tenNewestOfOneWater()
    {
        QFETCH(bool, newestRo);
        QFETCH(std::vector<int>, chosen);
        QStringList records;
        for (int r = 0; r < 15; ++r)
            records << Record(Date(28 - r, newestRo ? r % 3 == 0 : r % 3 == 2), {{Ca, "400"}});
        QCOMPARE(NewestOfOneWater(Of(records)), chosen);
        QVERIFY(NewestOfOneWater(History{}).empty());
    }

    // Four analyses: hues 0, 90, 180, 270, the newest rightmost in its slot; a value that was not
    // measured leaves its place empty and the others keep theirs.
    void barsKeepTheirPlaces()
    {
        const History h = Of({Record(Date(4), {{0, "35.1"}, {Ca, "420"}, {Mg, "1300"}}),
                              Record(Date(3), {{0, "34.8"}, {Ca, "n.u."}, {Mg, "1250"}}),
                              Record(Date(2), {{0, "35.0"}, {Ca, "400"}, {Mg, "1280"}}),
                              Record(Date(1), {{0, "34.5"}, {Ca, "410"}, {Mg, ""}})});
        const HistoChart c = LayoutHistoChart(Input(h, 1, {1, 2, 3, 4}), table_);
        QCOMPARE(c.count, 4);
        QVERIFY(c.seaWater);
        QCOMPARE(c.barWidth, 0.9 * c.dX / 5);
        const int ca = Ca - c.first, mg = Mg - c.first;
        for (int i = 1; i <= 4; ++i) {
            const double x = c.L + (ca + 1) * c.dX - (i - 1 + 1.5) * c.barWidth;
            if (i == 2) {
                QVERIFY(c.Bar(ca, i).IsEmpty());
                continue;
            }
            QCOMPARE(c.Bar(ca, i).X, x);
        }
        QVERIFY(c.Bar(mg, 4).IsEmpty());
        QCOMPARE(c.Bar(mg, 1).X, c.L + (mg + 1) * c.dX - 1.5 * c.barWidth);
        // The newest stands right of the others, in red; bars never reach the slot's left tenth.
        const HistoBox* newest = nullptr;
        for (const HistoBox& b : c.bars)
            if (qAbs(b.x1 - c.Bar(ca, 1).X) < 1e-9)
                newest = &b;
        QVERIFY(newest);
        QCOMPARE(newest->colour, HsvToRgb(0, 100, 100));
        QCOMPARE(int(c.bars.size()), 3 * 4 - 2);
        for (const HistoBox& b : c.bars)
            QCOMPARE(b.colour == HsvToRgb(0, 100, 100) || b.colour == HsvToRgb(90, 100, 100) ||
                         b.colour == HsvToRgb(180, 100, 100) || b.colour == HsvToRgb(270, 100, 100),
                     true);
        QVERIFY(c.Bar(ca, 4).X > c.L + (ca + 0.1) * c.dX);
        // What the tooltip reads.
        QCOMPARE(c.Bar(0, 1).DateText, "04/05/2024");
        QCOMPARE(c.Bar(0, 1).TimeText, "12:00");
        QCOMPARE(c.Bar(0, 1).ValueText, "Sal:35.1");
        QCOMPARE(c.Bar(ca, 3).ValueText, "Ca:400");
    }

    // Decade labels 0.01 to 100, the top at 10^2.7, minor lines of the last decade stopping a line
    // below the top edge.
    void gridOfADecadeScale()
    {
        const History h = Of({Record(Date(2), {{FirstTrace, "0.02"}, {FirstTrace + 1, "480"}})});
        const HistoChart c = LayoutHistoChart(Input(h, 2, {1}), table_);
        QCOMPARE(c.scale.lo, -2.0);
        QVERIFY(qAbs(c.scale.hi - 2.7) < 1e-12);
        QStringList decades;
        for (const HistoText& t : c.labels)
            if (t.x + 6 * t.text.size() <= c.labelWidth + 1e-9 && t.y < c.Baseline())
                decades << t.text;
        QCOMPARE(decades, QStringList({"0.01 ", "0.1 ", " 1 ", " 10 ", " 100 "}));
        double highestMinor = c.SH;
        for (const HistoLine& l : c.grid) {
            QVERIFY(l.y1 >= 10 - 1e-9); // never within a line of the top edge
            if (l.colour != 128 * 0x010101)
                highestMinor = std::min(highestMinor, l.y1);
        }
        QVERIFY(qAbs(highestMinor - c.scale.Y(400)) < 1e-9); // 500 would be within a line of the top
        QCOMPARE(c.labelWidth, 6.0 * Format3Sig(std::pow(10.0, 2.7) * 10).size());
    }

    void normBoxes_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("ro");
        QTest::addColumn<QString>("smallest");
        QTest::addColumn<std::vector<int>>("withNorm"); // elements with a box
        QTest::addColumn<QString>("firstLabel");
        QTest::newRow("seawater macro")
            << 1 << false << "1" << std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} << "Sal   ";
        QTest::newRow("osmosis water macro") << 1 << true << "1" << std::vector<int>{} << "TDS   ";
        QTest::newRow("pollutants: none for PO4 and NO3")
            << 3 << false << "0.03" << std::vector<int>{30, 31, 32, 33, 34, 35, 36, 37, 38, 39} << "   Al ";
        // From 0.2 the scale starts at 0.1: norms of 0.1 and 0.05 are not above it.
        QTest::newRow("norms at or under the bottom")
            << 3 << false << "0.2" << std::vector<int>{30, 31, 32, 36, 37} << "   Al ";
    }
    void normBoxes()
    {
        QFETCH(int, item);
        QFETCH(bool, ro);
        QFETCH(QString, smallest);
        QFETCH(std::vector<int>, withNorm);
        QFETCH(QString, firstLabel);
        const HistoItem it = HistoItemOf(item);
        const History h = Of({Record(Date(9, ro), {{it.first, smallest}, {it.first + 1, "12"}, {NO3, "3"}})});
        HistoChartInput in = Input(h, item, {1});
        in.objPPT = "34.5";
        const HistoChart c = LayoutHistoChart(in, table_);
        QCOMPARE(c.seaWater, !ro);
        std::vector<int> boxed;
        for (const HistoBox& b : c.norms) {
            const int k = it.first + int(std::floor((b.x1 - c.L) / c.dX));
            boxed.push_back(k);
            QCOMPARE(b.x1, c.L + (k - it.first + 0.1) * c.dX);
            QCOMPARE(b.y1, c.Baseline());
            const double norm = k == 0 ? 34.5 : table_.row(k).norm;
            QVERIFY(qAbs(b.y2 - c.scale.Y(norm)) < 1e-9);
        }
        QCOMPARE(boxed, withNorm);
        const int labelCount = it.last - it.first + 1;
        const HistoText& label = c.labels[c.labels.size() - std::size_t(labelCount)];
        QCOMPARE(label.text, firstLabel);
        QCOMPARE(label.y, c.SH - 15);
    }

    // Nothing measured, no history, a chart of one value: a scale with height, nothing drawn out of it.
    void chartsWithLittleToShow_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<std::vector<int>>("selected");
        QTest::addColumn<int>("bars");
        QTest::newRow("empty history") << QStringList() << std::vector<int>{} << 0;
        QTest::newRow("no value in the group")
            << QStringList{Record(Date(3), {{Ca, "n.u."}})} << std::vector<int>{1} << 0;
        QTest::newRow("one value of 1")
            << QStringList{Record(Date(3), {{Ca, "1"}})} << std::vector<int>{1} << 1;
        QTest::newRow("the hint line selected")
            << QStringList{Record(Date(3), {{Ca, "1"}})} << std::vector<int>{2} << 0;
    }
    void chartsWithLittleToShow()
    {
        QFETCH(QStringList, records);
        QFETCH(std::vector<int>, selected);
        QFETCH(int, bars);
        const History h = Of(records);
        const HistoChart c = LayoutHistoChart(Input(h, 1, selected), table_);
        QVERIFY(c.scale.hi > c.scale.lo);
        QCOMPARE(int(c.bars.size()), bars);
        for (const HistoBox& b : c.bars)
            QVERIFY(b.y2 < b.y1 - 1 && b.y2 >= 0);
        for (const HistoBox& b : c.norms)
            QVERIFY(std::isfinite(b.y2) && b.y2 >= -1e-9 && b.y2 <= c.Baseline());
        QCOMPARE(c.legendSize.height(), std::max(1, c.count) * 10.0 - 3);
    }

    void legendKeptInside_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("place");
        // Chart 840 × 640.
        QTest::newRow("centred on the pointer") << 400.0 << 300.0 << QSizeF(100, 40) << QPointF(350, 280);
        QTest::newRow("bottom-right corner") << 835.0 << 636.0 << QSizeF(100, 40) << QPointF(740, 600);
        QTest::newRow("top-left corner") << 3.0 << 2.0 << QSizeF(100, 40) << QPointF(0, 0);
        QTest::newRow("taller than the chart") << 400.0 << 600.0 << QSizeF(100, 700) << QPointF(350, 0);
    }
    void legendKeptInside()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, place);
        QCOMPARE(LegendPlace(x, y, 840, 640, size), place);
    }

    void legendMovesUpAfterDrawing_data()
    {
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("after");
        QTest::newRow("fits") << 500.0 << 100.0 << 500.0;
        QTest::newRow("reaches below") << 600.0 << 100.0 << 540.0;
        QTest::newRow("taller than the chart") << 10.0 << 900.0 << 0.0;
    }
    void legendMovesUpAfterDrawing()
    {
        QFETCH(double, top);
        QFETCH(double, height);
        QFETCH(double, after);
        QCOMPARE(LegendTopAfterDrawing(top, height, 640), after);
    }

    // The bar strictly under the pointer, between its top and the baseline.
    void tooltipHitTest_data()
    {
        QTest::addColumn<double>("dx"); // from the bar's left edge, in bar widths
        QTest::addColumn<double>("dy"); // units below the bar's top; 1e9: on the baseline
        QTest::addColumn<bool>("hit");
        QTest::newRow("inside") << 0.5 << 5.0 << true;
        QTest::newRow("on its left edge") << 0.0 << 5.0 << false;
        QTest::newRow("past its right edge") << 1.01 << 5.0 << false;
        QTest::newRow("above its top") << 0.5 << -1.0 << false;
        QTest::newRow("on the baseline") << 0.5 << 1e9 << false;
    }
    void tooltipHitTest()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(bool, hit);
        const History h = Of({Record(Date(2), {{0, "35.2"}, {Ca, "420"}}), Record(Date(1), {{Mg, "1250"}})});
        const HistoChart c = LayoutHistoChart(Input(h, 1, {1, 2}), table_);
        // The salinity bar of the first slot is a bar like the others.
        for (const auto& [p, i] : std::vector<std::pair<int, int>>{{0, 1}, {Ca, 1}}) {
            const HistoryBar& b = c.Bar(p, i);
            const double y = dy > 1e8 ? c.Baseline() : b.Y + dy;
            const auto found = BarUnder(c, b.X + dx * c.barWidth, y);
            QCOMPARE(bool(found), hit);
            if (found)
                QVERIFY(found->p == p && found->i == i);
        }
        // The column of the value labels has no bar.
        QVERIFY(!BarUnder(c, c.labelWidth / 2, c.Baseline() - 5));
    }

    // Near the top the tooltip hangs under the bar's top, its mark on its upper edge; lower, it
    // stands above with the mark on its lower edge.
    void tooltipPlacement_data()
    {
        QTest::addColumn<double>("top");
        QTest::addColumn<bool>("below");
        QTest::addColumn<double>("boxTop");
        QTest::newRow("high bar") << 39.0 << true << 49.0;
        QTest::newRow("low bar") << 300.5 << false << 260.0;
        QTest::newRow("just four lines down") << 40.0 << false << 0.0;
    }
    void tooltipPlacement()
    {
        QFETCH(double, top);
        QFETCH(bool, below);
        QFETCH(double, boxTop);
        const HistoryBar bar{100.3, top, "04/05/2024", "12:00", "Ca:420"};
        const QSizeF box(60, 32);
        const Tooltip t = TooltipFor(bar, 8, box, Plain());
        QCOMPARE(t.left, std::floor(100.3 + 4 - 30));
        QCOMPARE(t.below, below);
        QCOMPARE(t.top, boxTop);
        QCOMPARE(t.mark1.x1, 30.0);
        QCOMPARE(t.mark1.y1, below ? 0.0 : 32.0);
        QCOMPARE(t.mark2.x2, 33.0);
        QCOMPARE(t.texts.size(), std::size_t(3));
        QCOMPARE(t.texts[0].text, "04/05/2024");
        QCOMPARE(t.texts[0].y, below ? 5.0 : 0.0);
        QCOMPARE(t.texts[1].x, 30.0 - 15); // centred under the date
        QCOMPARE(t.texts[2].text, "Ca:420");
        QCOMPARE(t.texts[2].y, t.texts[0].y + 20);
    }

    // The window: the menu, the automatic choice, the legend and the tooltip under the pointer.
    void init()
    {
        TestEnv::Fresh();
        TestEnv::WriteBytes(TestEnv::DataPath() + "/Labos.key",
                            LabFixtures::Scrambled(LabFixtures::ShippedClearLines()));
    }
    void cleanup()
    {
        delete w;
        w = nullptr;
        TestEnv::DeleteToolWindows();
    }

    void chartsThroughTheMenu()
    {
        // Twelve seawater analyses and three of osmosis water, in no particular order.
        QStringList records;
        for (int d = 1; d <= 12; ++d)
            records << Record(Date(d), {{0, QString::number(34 + d / 10.0)},
                                        {Ca, QString::number(390 + d)},
                                        {Mg, QString::number(1250 + 5 * d)},
                                        {KH, "7.5"},
                                        {FirstTrace, "180"}});
        for (int d : {13, 20, 25})
            records << Record(Date(d, true), {{0, "12"}, {Ca, "0.5"}});
        TestEnv::WriteBytes(TestEnv::DataPath() + "/ICP.log", File(records));

        w = new ICP;
        w->LoadForm();
        QVERIFY(w->Histo[1]->isEnabled() && w->Histo[3]->isEnabled());
        QVERIFY(!w->Histo[4]->isEnabled());
        QVERIFY(w->Histograms->actions().contains(w->Histo[1]));

        // Nothing selected and the newest is of osmosis water: its three, no seawater one.
        w->Histo[1]->trigger();
        QVERIFY(w->GraphHisto[1]->isVisible() && w->CloseHisto->isVisible());
        QVERIFY(w->LegendHisto->isVisible());
        QCOMPARE(w->HistoryChart().count, 3);
        QVERIFY(!w->HistorySeaWater);
        QCOMPARE(w->HistoList->selectedItems().size(), 3);
        QVERIFY(w->HistoList->item(1)->isSelected() && w->HistoList->item(2)->isSelected());
        QVERIFY(!w->HistoLabel->isVisible()); // chosen by the chart, not loaded into the page
        QCOMPARE(w->Dose[Ca]->text(), "");

        // The user picks seawater analyses in the list; the trace elements draw them.
        w->BuildList[1]->trigger();
        QVERIFY(!w->GraphHisto[1]->isVisible());
        w->HistoList->clearSelection();
        for (int line : {4, 5, 6, 7})
            w->HistoList->item(line)->setSelected(true);
        w->Histo[1]->trigger();
        QCOMPARE(w->HistoryChart().count, 4);
        QVERIFY(w->HistorySeaWater);
        QCOMPARE(w->HistoryBarWidth, w->HistoryChart().barWidth);
        QVERIFY(w->GraphHisto[1]->grab().save(TestEnv::Root() + "/histogram.png"));

        // Resting on the calcium bar of the newest of them shows its date, time and value.
        const HistoChart& c = w->HistoryChart();
        const HistoryBar& bar = c.Bar(Ca, 4);
        QCOMPARE(bar.ValueText, "Ca:402");
        const auto pixel = [&](double x, double y) {
            return QPoint(w->GraphHisto[1]->PixelX(x), w->GraphHisto[1]->PixelY(y));
        };
        QTest::mouseMove(w->GraphHisto[1], pixel(bar.X + c.barWidth / 2, (bar.Y + c.Baseline()) / 2));
        QVERIFY(w->Etiquette->isVisible());
        QCOMPARE(w->ShownTooltip().texts[0].text, "12/05/2024");
        QCOMPARE(w->ShownTooltip().texts[1].text, "12:00");
        QCOMPARE(w->ShownTooltip().texts[2].text, "Ca:402");
        // Off the bars it goes.
        QTest::mouseMove(w->GraphHisto[1], pixel(c.labelWidth / 2, c.Baseline() - 5));
        QVERIFY(!w->Etiquette->isVisible());

        // A left click puts the legend there, inside the chart; "X" closes everything.
        QTest::mouseClick(w->GraphHisto[1], Qt::LeftButton, {},
                          QPoint(w->GraphHisto[1]->width() - 2, w->GraphHisto[1]->height() - 2));
        QVERIFY(qAbs(w->LegendPosition().x() + c.legendSize.width() - c.SW) < 1e-9);
        QVERIFY(qAbs(w->LegendPosition().y() + c.legendSize.height() - c.SH) < 1e-9);
        w->Histo[2]->trigger(); // another group, the same analyses
        QCOMPARE(w->HistoryChart().count, 4);
        QCOMPARE(w->HistoryChart().first, FirstTrace);
        QTest::mouseClick(w->CloseHisto, Qt::LeftButton);
        QVERIFY(!w->GraphHisto[1]->isVisible() && !w->LegendHisto->isVisible());
        QVERIFY(w->IsLoaded());
    }

    // No "ICP.log": no chart to choose. An empty one (every analysis deleted): an empty chart, the
    // norms alone, and nothing for the pointer.
    void chartsOfNoAnalysis_data()
    {
        QTest::addColumn<bool>("file");
        QTest::newRow("no history file") << false;
        QTest::newRow("empty history file") << true;
    }
    void chartsOfNoAnalysis()
    {
        QFETCH(bool, file);
        if (file)
            TestEnv::WriteBytes(TestEnv::DataPath() + "/ICP.log", QByteArray());
        w = new ICP;
        w->LoadForm();
        QCOMPARE(w->Histograms->isEnabled(), file);
        for (int g = 1; g <= 4; ++g)
            QCOMPARE(w->Histo[std::size_t(g)]->isEnabled(), file && g < 4);
        if (!file)
            return;
        w->Histo[3]->trigger();
        QVERIFY(w->GraphHisto[1]->isVisible());
        QCOMPARE(w->HistoryChart().count, 0);
        QVERIFY(w->HistoryChart().bars.empty());
        QCOMPARE(int(w->HistoryChart().norms.size()), 10);
        QTest::mouseMove(w->GraphHisto[1],
                         QPoint(w->GraphHisto[1]->width() / 2, w->GraphHisto[1]->height() / 2));
        QVERIFY(!w->Etiquette->isVisible());
        QVERIFY(w->IsLoaded());
    }
};

PELVARION_TEST_MAIN(TestHistoChart)
#include "test_histochart.moc"
