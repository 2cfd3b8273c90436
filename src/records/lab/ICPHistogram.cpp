// The history charts of the laboratory analysis window: saved analyses compared element by element,
// the legend the user drags about and the tooltip of the bar under the pointer.

#include "ICP.h"

#include "shell/core/BusyScope.h"
#include "shell/core/Log.h"
#include "shell/formulas/Colour.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

QColor ColourOf(int value)
{
    return QColor::fromRgb(ColourToRgb(value));
}

// Text sizes in the units of a picture drawn at ppuX × ppuY pixels per unit.
Lab::TextMeasure MeasureIn(const QFont& font, double ppuX, double ppuY)
{
    Lab::TextMeasure m;
    QFont bold = font;
    bold.setBold(true);
    // A scale of zero or less, as with a box that has no size yet, counts as one pixel per unit,
    // so the divisions below stay defined.
    const double sx = ppuX > 0 ? ppuX : 1;
    // The lambda holds its own copies of both fonts and of the scale, because Histogram keeps the
    // measure in legendFont_ and the tooltip calls it long after this function has returned.
    m.width = [font, bold, sx](const QString& text, bool isBold) {
        return QFontMetricsF(isBold ? bold : font).horizontalAdvance(text) / sx;
    };
    m.height = QFontMetricsF(font).height() / (ppuY > 0 ? ppuY : 1);
    return m;
}

// One font for both measuring and drawing: the legend and tooltip boxes print with it and
// MeasureIn measures it. Changing it in one place only would make the texts miss the sizes laid
// out for them.
QFont LegendFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setPointSizeF(8.25);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}

// The group whose list shows the same elements as a chart.
int GroupOfElements(int first)
{
    for (int g = 1; g <= 3; ++g)
        if (Lab::ColumnsOfGroup(g).first == first)
            return g;
    // No group starts at this element: the first one gives the list a heading.
    return 1;
}

} // namespace

// The position in pixels divided by the pixels per unit gives chart units. The mask keeps left,
// right and middle; another button, such as Back (8), is reported as 0. Without a scale nothing is
// emitted.
void HistoPicture::mousePressEvent(QMouseEvent* event)
{
    const double sx = PixelsPerUnitX(), sy = PixelsPerUnitY();
    if (sx > 0 && sy > 0)
        emit MouseDown(int(event->button()) & 7, event->position().x() / sx, event->position().y() / sy);
}

// Here the buttons add up: left and right held together give 3, which the handler does not take
// for a legend drag.
void HistoPicture::mouseMoveEvent(QMouseEvent* event)
{
    const double sx = PixelsPerUnitX(), sy = PixelsPerUnitY();
    if (sx > 0 && sy > 0)
        emit MouseMove(int(event->buttons()) & 7, event->position().x() / sx, event->position().y() / sy);
}

void ICP::MakeHistoryCharts(QMenu* history, QWidget* sheet)
{
    Histograms = history->addMenu(QStringLiteral("Histogramme"));
    const std::array<QString, 5> items = {QString(), QStringLiteral("Macro-éléments"),
                                          QStringLiteral("Oligo-éléments"), QStringLiteral("Polluants"),
                                          QStringLiteral("Tous")};
    // Entries count from 1, so Histo[0] stays null. They start disabled; EnableHistoryMenus
    // switches 1 to 3 and leaves 4 alone.
    for (int g = 1; g <= 4; ++g) {
        Histo[std::size_t(g)] = Histograms->addAction(items[std::size_t(g)]);
        Histo[std::size_t(g)]->setEnabled(false);
        connect(Histo[std::size_t(g)], &QAction::triggered, this, [this, g] { Histo_Click(g); });
    }

    // The history area covers the page; box 1 the whole of it, boxes 2 and 3 its lower two thirds.
    const QRect area(4, 4, 962, 759);
    // With a height of 759 a third is 253: box 1 runs from 4 to 763, box 2 starts at 257 and box 3
    // at 510.
    for (int b = 1; b <= 3; ++b) {
        auto* box = new HistoPicture(sheet);
        const int third = area.height() / 3;
        box->setGeometry(area.x(), b == 1 ? area.y() : area.y() + (b - 1) * third, area.width(),
                         b == 1 ? area.height() : third);
        box->BackColor = Qt::white;
        box->hide();
        GraphHisto[std::size_t(b)] = box;
    }
    HistoPicture* chart = GraphHisto[1];
    // Without tracking, Qt reports moves only while a button is held, and the tooltip would not
    // follow a plain hover.
    chart->setMouseTracking(true);
    connect(chart, &HistoPicture::MouseDown, this,
            [this](int button, double x, double y) { GraphHisto_MouseDown(1, button, 0, x, y); });
    connect(chart, &HistoPicture::MouseMove, this,
            [this](int buttons, double x, double y) { GraphHisto_MouseMove(1, buttons, 0, x, y); });

    // Legend and tooltip lie over the chart but leave the pointer to it.
    for (PictureBox** p : {&LegendHisto, &Etiquette}) {
        *p = new PictureBox(chart);
        (*p)->BackColor = Qt::white;
        (*p)->setFont(LegendFont());
        (*p)->setAttribute(Qt::WA_TransparentForMouseEvents);
        (*p)->hide();
    }
    CloseHisto = new QPushButton(QStringLiteral("X"), chart);
    QFont bold = CloseHisto->font();
    bold.setBold(true);
    CloseHisto->setFont(bold);
    CloseHisto->setGeometry(chart->width() - 17, 0, 17, 17);
    CloseHisto->hide();
    connect(CloseHisto, &QPushButton::clicked, this, [this] { CloseHisto_Click(); });
}

// Besides hiding the chart, this forgets its layout, so the pointer handlers have no old bars to
// find, and sends the legend back to the top-left corner.
void ICP::ResetHistoryCharts()
{
    CloseHisto_Click();
    histo_ = {};
    HistorySeaWater = false;
    HistoryBarWidth = 0;
    legendAt_ = QPointF(0, 0);
    EnableHistoryMenus(false);
}

void ICP::Histo_Click(int index)
{
    const Lab::HistoItem item = Lab::HistoItemOf(index);
    if (item.last < item.first)
        return; // "Tous" is never offered
    // Box 3 serves as the measure of a third: 3 × 253 gives box 1 its 759 pixels again.
    GraphHisto[1]->resize(GraphHisto[1]->width(), 3 * GraphHisto[3]->height());
    Histogram(1, item.title, item.first, item.last);
    // Done after Histogram, which raises the legend: the button must end on top of it. If no chart
    // came up, no button is shown.
    if (GraphHisto[1]->isVisible()) {
        CloseHisto->show();
        CloseHisto->raise();
    }
}

void ICP::Histogram(int slot, const QString& title, int first, int last)
{
    if (slot < 1 || slot > 3)
        return;
    Guarded(QStringLiteral("Histogram"), [&] {
        // The analyses: the list's selection, or the newest of one water when nothing is selected.
        if (HistoList->count() == 0)
            ListBuild(GroupOfElements(first), first, last);
        // Row 0 is the heading and the last row the hint, so records occupy rows 1 to count - 2:
        // with 5 records, 7 rows, of which 1 to 5 are read.
        const auto selectedLines = [this] {
            std::vector<int> lines;
            for (int i = 1; i <= HistoList->count() - 2; ++i)
                if (HistoList->item(i)->isSelected())
                    lines.push_back(i);
            return lines;
        };
        std::vector<int> lines = selectedLines();
        if (lines.empty()) {
            // This also closes any open chart and raises the list, so it has to come before the
            // box is shown and raised below. While HistoryGroup is 0 it rebuilds nothing and shows
            // the list as filled above.
            BuildList_Click(HistoryGroup);
            {
                // Chosen by the chart, not clicked: the page keeps what it shows.
                const BusyScope busy(Busy);
                // Record numbers start at 0 and list rows at 1, hence r + 1; a number beyond the
                // last record row is skipped.
                for (int r : Lab::NewestOfOneWater(AnalysisHistory))
                    if (r + 1 <= HistoList->count() - 2)
                        HistoList->item(r + 1)->setSelected(true);
            }
            lines = selectedLines();
        }

        PictureBox* box = GraphHisto[std::size_t(slot)];
        const double W = box->WidthTwips() / double(PictureBox::TwipsPerPixel);
        const double H = box->HeightTwips() / double(PictureBox::TwipsPerPixel);
        Lab::HistoChartInput in;
        in.W = W;
        in.H = H;
        in.first = first;
        in.last = last;
        in.title = title;
        in.history = &AnalysisHistory;
        in.selected = lines;
        in.listCount = HistoList->count();
        in.objPPT = ObjPPT->text();
        // Texts are measured before the layout exists, so the scale is worked out here: 5 % more
        // units than pixels across, 40 more down. For 962 × 759 pixels that is about 0.95 pixel
        // per unit both ways. The measures fit only while the layout returns a matching SW and SH.
        const double ppuX = W / (W + W / 20), ppuY = H / (H + 40);
        in.chart = MeasureIn(GraphHisto[1]->font(), ppuX, ppuY);
        in.legend = legendFont_ = MeasureIn(LegendFont(), ppuX, ppuY);
        // Kept in a member because the mouse handlers read the bars, sizes and scale of this
        // layout until the next chart.
        histo_ = Lab::LayoutHistoChart(in, ElementTable);
        const Lab::HistoChart& c = histo_;
        HistorySeaWater = c.seaWater;
        HistoryBarWidth = c.barWidth;

        // The scale must be set before anything is drawn or converted: the layout's coordinates
        // and the PixelX and PixelY calls below depend on it.
        box->ScaleWidth = c.SW;
        box->ScaleHeight = c.SH;
        box->Cls();
        box->show();
        box->raise();
        // Drawing order is stacking order: grid, labels, norms, then the bars over the norms.
        box->BeginBatch();
        for (const Lab::HistoLine& l : c.grid)
            box->Line(l.x1, l.y1, l.x2, l.y2, ColourOf(l.colour));
        for (const Lab::HistoText& t : c.labels)
            box->Print(t.x, t.y, t.text, ColourOf(t.colour));
        for (const Lab::HistoBox& b : c.norms)
            box->FillBox(b.x1, b.y1, b.x2, b.y2, ColourOf(b.colour));
        for (const Lab::HistoBox& b : c.bars)
            box->FillBox(b.x1, b.y1, b.x2, b.y2, ColourOf(b.colour));
        box->EndBatch();
        // The plain font is put back after the title, since the next chart measures its labels
        // with this box's font.
        QFont plain = box->font(), bold = plain;
        bold.setBold(true);
        box->setFont(bold);
        box->Print(c.title.x, c.title.y, c.title.text, ColourOf(c.title.colour));
        box->setFont(plain);
        box->Refresh();

        // The legend where the user left it, moved up when it would reach below the chart.
        const QSizeF size = c.legendSize;
        // The legend gets the chart's units but its own origin; at least one pixel is kept each
        // way.
        LegendHisto->resize(std::max(1, box->PixelX(size.width())), std::max(1, box->PixelY(size.height())));
        LegendHisto->ScaleWidth = size.width();
        LegendHisto->ScaleHeight = size.height();
        legendAt_.setY(Lab::LegendTopAfterDrawing(legendAt_.y(), size.height(), c.SH));
        PlaceLegend(legendAt_);
        LegendHisto->Cls();
        for (const Lab::HistoText& t : c.legendTexts)
            LegendHisto->Print(t.x, t.y, t.text, ColourOf(t.colour));
        for (const Lab::HistoBox& b : c.legendSwatches)
            LegendHisto->FillBox(b.x1, b.y1, b.x2, b.y2, ColourOf(b.colour));
        LegendHisto->show();
        LegendHisto->raise();

        // A tooltip left from the previous chart would describe a bar that is gone. Its size is
        // set once here; pointer moves only refill and move it.
        Etiquette->hide();
        Etiquette->resize(std::max(1, box->PixelX(c.tooltipSize.width())),
                          std::max(1, box->PixelY(c.tooltipSize.height())));
        Etiquette->ScaleWidth = c.tooltipSize.width();
        Etiquette->ScaleHeight = c.tooltipSize.height();
        CloseHisto->move(GraphHisto[1]->width() - CloseHisto->width(), 0);
    });
}

// Only hides: layout and legend position survive for the next chart. The legend, tooltip and
// button are hidden by name because, as children of box 1, they would otherwise reappear with it.
void ICP::CloseHisto_Click()
{
    for (int b = 1; b <= 3; ++b)
        GraphHisto[std::size_t(b)]->hide();
    LegendHisto->hide();
    Etiquette->hide();
    CloseHisto->hide();
}

// The position is kept in chart units and turned into pixels only for the move, relative to box 1,
// the legend's parent.
void ICP::PlaceLegend(QPointF at)
{
    legendAt_ = at;
    LegendHisto->move(GraphHisto[1]->PixelX(at.x()), GraphHisto[1]->PixelY(at.y()));
}

void ICP::GraphHisto_MouseDown(int index, int button, int, double x, double y)
{
    // A left press anywhere on the chart brings the legend to the pointer, not only a press on the
    // legend itself.
    if (index != 1 || button != 1)
        return;
    PlaceLegend(Lab::LegendPlace(x, y, histo_.SW, histo_.SH, histo_.legendSize));
}

void ICP::GraphHisto_MouseMove(int index, int button, int, double x, double y)
{
    Guarded(QStringLiteral("GraphHisto_MouseMove"), [&] {
        const QSizeF size = histo_.legendSize;
        // No drag state is stored: each move with only the left button held and the pointer
        // strictly inside the legend places it anew. A move outside it falls through to the
        // tooltip.
        if (index == 1 && button == 1 && legendAt_.x() < x && x < legendAt_.x() + size.width() &&
            legendAt_.y() < y && y < legendAt_.y() + size.height()) {
            PlaceLegend(Lab::LegendPlace(x, y, histo_.SW, histo_.SH, size));
            return;
        }
        // Hidden before the search, so that leaving a bar for empty ground leaves no tooltip
        // behind.
        Etiquette->hide();
        const auto hit = Lab::BarUnder(histo_, x, y);
        if (!hit)
            return;
        const Lab::HistoryBar& bar = histo_.Bar(hit->p, hit->i);
        // Measured with the legend's font, which the tooltip box also uses, and kept so that
        // ShownTooltip can return it.
        tip_ = Lab::TooltipFor(bar, histo_.barWidth, histo_.tooltipSize, legendFont_);
        const Lab::Tooltip& tip = tip_;
        Etiquette->Cls();
        const QColor ink = palette().color(QPalette::Highlight);
        for (const Lab::HistoText& t : tip.texts)
            Etiquette->Print(t.x, t.y, t.text, ink);
        for (const Lab::HistoLine& l : {tip.mark1, tip.mark2})
            Etiquette->Line(l.x1, l.y1, l.x2, l.y2, ink);
        Etiquette->move(GraphHisto[1]->PixelX(tip.left), GraphHisto[1]->PixelY(tip.top));
        Etiquette->show();
        Etiquette->raise();
    });
}
