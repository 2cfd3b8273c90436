/*
 * Charts calcium and magnesium against alkalinity, and keeps the salinity, density and mass
 * density boxes describing one water. An edit is filtered, its partner boxes are rewritten while
 * Busy silences their signals, and the chart is then redrawn from the texts; a change of
 * temperature rewrites the densities alone. Salinity and SpecificGravity hold the last accepted
 * water, to which a refused density returns. The chart is drawn into an image in units of its own,
 * which paintEvent copies to the screen; Clear must come before Scale, and Scale before any
 * drawing or text measuring.
 */
#include "CaMgKH.h"

#include "camgkh_diagram.h"
#include "shell/core/BusyScope.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/formulas/SeawaterDensity.h"
#include "shell/tool/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantList>

using namespace CaMgKHDiagram;

namespace {

const QColor kGreen(0, 255, 0);
const QColor kGrey(200, 200, 200);
const QColor kDarkGrey(100, 100, 100);
const QColor kBlack(0, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

} // namespace

// ---------------------------------------------------------------------------------------------
// Picture box

CaMgKHGraph::CaMgKHGraph(QWidget* parent) : QWidget(parent), font_(QStringLiteral("Arial"), 8)
{
    // Qt no longer erases the background, so paintEvent has to cover the whole rectangle, as both
    // of its branches do.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CaMgKHGraph::Clear()
{
    // The image is renewed first because Scale takes its size from it. Bold is switched off in
    // case the previous drawing stopped halfway through its bold labels.
    RenewScreenImage(image_, *this, Qt::white);
    font_.setBold(false);
    update();
}

void CaMgKHGraph::Scale(double width, double height)
{
    // In the box's own pixels: the picture's density is the painter's business.
    const QSize pixels = LogicalSize(image_);
    // Pixels per unit on each axis: an image of 820 by 500 with a scale of 20 by 100 gives 41
    // across and 5 down. The vertical axis is not flipped, so y grows downwards.
    transform_ = QTransform::fromScale(pixels.width() / width, pixels.height() / height);
}

void CaMgKHGraph::Line(double x1, double y1, double x2, double y2, const QColor& colour)
{
    QPainter p(&image_);
    // One pixel of the box whatever the user scale, in whole pixels of the screen.
    p.setPen(WholePixelPen(colour, 1, image_.devicePixelRatio()));
    p.drawLine(Map(x1, y1), Map(x2, y2));
}

void CaMgKHGraph::FillBox(double x1, double y1, double x2, double y2, const QColor& colour)
{
    QPainter p(&image_);
    p.setPen(WholePixelPen(colour, 1, image_.devicePixelRatio()));
    p.setBrush(colour);
    // Normalized, so the two corners may come in any order; a negative width or height would
    // otherwise result.
    p.drawRect(QRectF(Map(x1, y1), Map(x2, y2)).normalized());
}

void CaMgKHGraph::FillArea(const std::vector<QPointF>& outline, const QColor& colour)
{
    QPainter p(&image_);
    p.setPen(WholePixelPen(colour, 1, image_.devicePixelRatio()));
    p.setBrush(colour);
    QPolygonF polygon;
    for (const QPointF& point : outline)
        polygon << transform_.map(point);
    p.drawPolygon(polygon);
}

void CaMgKHGraph::Circle(double x, double y, double radius, const QColor& colour)
{
    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 0));
    p.setBrush(colour);
    // One pixel radius serves both directions, so the mark stays round although the axes have
    // different scales. At 41 pixels per unit, a radius of 0.1 is 4.1 pixels.
    const double r = radius * transform_.m11(); // the radius is measured along the x axis
    p.drawEllipse(Map(x, y), r, r);
}

void CaMgKHGraph::Print(double x, double y, const QString& text)
{
    QPainter p(&image_);
    p.setFont(font_);
    p.setPen(Qt::black);
    const QPointF at = Map(x, y);
    // Callers give the top left corner of the text while drawText expects the baseline, hence the
    // added ascent.
    p.drawText(QPointF(at.x(), at.y() + QFontMetricsF(font_).ascent()), text);
}

double CaMgKHGraph::TextWidth(const QString& text) const
{
    // Converts pixels back to chart units: a text 82 pixels wide at 41 pixels per unit measures 2.
    // The result depends on the current scale and boldness, so measure with the same settings as
    // the text is printed with.
    return QFontMetricsF(font_).horizontalAdvance(text) / transform_.m11();
}

double CaMgKHGraph::TextHeight(const QString&) const
{
    // The height of a line in the current font, the same for any text.
    return QFontMetricsF(font_).height() / transform_.m22();
}

QVariant CaMgKHGraph::Kept() const
{
    // The two belong together: later drawing on the restored image needs the scale it was drawn
    // with.
    return QVariantList{image_, transform_};
}

void CaMgKHGraph::PutBack(const QVariant& kept)
{
    const QVariantList v = kept.toList();
    if (v.size() != 2)
        return;
    image_ = v[0].value<QImage>();
    transform_ = v[1].value<QTransform>();
    update();
}

void CaMgKHGraph::SetBold(bool bold)
{
    font_.setBold(bold);
}

void CaMgKHGraph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // No image exists until the first Clear, so the box is plain white until then.
    if (image_.isNull())
        p.fillRect(rect(), Qt::white);
    else
        p.drawImage(rect(), image_);
}

void CaMgKHGraph::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void CaMgKHGraph::resizeEvent(QResizeEvent*)
{
    // A new size needs a new drawing; until then the old one is stretched.
    update();
}

// ---------------------------------------------------------------------------------------------
// Window

CaMgKH::CaMgKH() : ToolForm(QStringLiteral("CaMgKH"), QStringLiteral("Ca Mg KH"))
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    resize(830, 660);

    Widgets::Label(central, QStringLiteral("Salinité [g/kg]"), {5, 8, 110, 22}, Qt::AlignRight);
    gKg = Widgets::Box(central, QStringLiteral("gKg"), {120, 8, 65, 22}, Qt::AlignLeft);
    Widgets::Label(central, QStringLiteral("Densité"), {5, 34, 110, 22}, Qt::AlignRight);
    Rho = Widgets::Box(central, QStringLiteral("Rho"), {120, 34, 65, 22}, Qt::AlignLeft);
    Widgets::Label(central, QStringLiteral("MV [g/l]"), {5, 60, 110, 22}, Qt::AlignRight);
    MV = Widgets::Box(central, QStringLiteral("MV"), {120, 60, 65, 22}, Qt::AlignLeft);
    Label[1] = Widgets::Label(central, QStringLiteral("@"), {190, 47, 18, 22}, Qt::AlignHCenter);
    Temp = Widgets::Box(central, QStringLiteral("Temp"), {210, 47, 40, 22}, Qt::AlignLeft);
    Label[0] = Widgets::Label(central, QStringLiteral("°C"), {253, 47, 25, 22}, Qt::AlignLeft);

    Label11_3 = new QLabel(
        QStringLiteral(
            "Entrez la salinité, la densité ou la masse volumique, le KH ou le taux de CaCO3, les taux "
            "de calcium et de magnésium;   ces deux derniers doivent se trouver dans le rectangle vert "
            "ou au moins dans la bande oblique claire"),
        central);
    Label11_3->setGeometry(300, 6, 520, 78);
    Label11_3->setWordWrap(true);
    Label11_3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    const int row = 94;
    Widgets::Label(central, QStringLiteral("Alcalinité KH"), {0, row, 85, 22}, Qt::AlignRight);
    KH = Widgets::Box(central, QStringLiteral("KH"), {88, row, 55, 22}, Qt::AlignLeft);
    Widgets::Label(central, QStringLiteral("ppm CaCO3"), {145, row, 75, 22}, Qt::AlignRight);
    ppm = Widgets::Box(central, QStringLiteral("ppm"), {223, row, 55, 22}, Qt::AlignLeft);
    Widgets::Label(central, QStringLiteral("Calcium [ppm]"), {280, row, 95, 22}, Qt::AlignRight);
    Ca = Widgets::Box(central, QStringLiteral("Ca"), {378, row, 60, 22}, Qt::AlignLeft);
    Widgets::Label(central, QStringLiteral("Magnésium [ppm]"), {440, row, 110, 22}, Qt::AlignRight);
    Mg = Widgets::Box(central, QStringLiteral("Mg"), {553, row, 60, 22}, Qt::AlignLeft);
    Widgets::Label(central, QStringLiteral("NO3 [ppm]"), {615, row, 80, 22}, Qt::AlignRight);
    NO3 = Widgets::Box(central, QStringLiteral("NO3"), {698, row, 60, 22}, Qt::AlignLeft);

    Graph = new CaMgKHGraph(central);
    Graph->setObjectName(QStringLiteral("Graph"));
    Graph->setGeometry(5, 124, 820, 500);
    Graph->setToolTip(QStringLiteral("Cliquer sur le graphique pour le rafraîchir"));

    connect(gKg, &QLineEdit::textChanged, this, [this] { gKg_Change(); });
    connect(Rho, &QLineEdit::textChanged, this, [this] { Rho_Change(); });
    connect(MV, &QLineEdit::textChanged, this, [this] { MV_Change(); });
    connect(Temp, &QLineEdit::textChanged, this, [this] { Temp_Change(); });
    connect(KH, &QLineEdit::textChanged, this, [this] { KH_Change(); });
    connect(ppm, &QLineEdit::textChanged, this, [this] { ppm_Change(); });
    connect(Ca, &QLineEdit::textChanged, this, [this] { Ca_Change(); });
    connect(Mg, &QLineEdit::textChanged, this, [this] { Mg_Change(); });
    connect(NO3, &QLineEdit::textChanged, this, [this] { NO3_Change(); });
    connect(Graph, &CaMgKHGraph::clicked, this, [this] { Graph_Click(); });

    ResetControls();
}

void CaMgKH::ResetControls()
{
    // A new opening starts from the design texts, which agree with each other (35 g/kg at 25 °C,
    // 8 dKH); writing them computes nothing.
    BusyScope busy(Busy);
    // The water the boxes show, not one a refusal of the last opening left behind.
    Salinity = 35;
    SpecificGravity = 1.0264;
    gKg->setText(QStringLiteral("35"));
    Rho->setText(QStringLiteral("1.0264"));
    MV->setText(QStringLiteral("1023.3"));
    Temp->setText(QStringLiteral("25"));
    KH->setText(QStringLiteral("8"));
    // Partner of the 8 dKH above: one degree is about 17.85 ppm CaCO3, and 8 × 17.85 is about 143.
    ppm->setText(QStringLiteral("143"));
    Ca->setText(QStringLiteral("400"));
    Mg->setText(QStringLiteral("1300"));
    NO3->setText(QStringLiteral("?"));
}

void CaMgKH::AfterParameters()
{
    // Zero means that no values were handed in, and the texts already in the boxes are drawn.
    if (SalValue != 0) {
        // Handed-in values: no floor and no message, whatever they are. The paired boxes follow so
        // that the window never shows two different waters at once.
        BusyScope busy(Busy);
        gKg->setText(SignPlaceTextSingle(SalValue));
        KH->setText(SignPlaceTextSingle(KHValue));
        Ca->setText(SignPlaceTextSingle(CaValue));
        Mg->setText(SignPlaceTextSingle(MgValue));
        NO3->setText(Format3Sig(NO3Value));
        ppm->setText(PpmTextFromKH(KHValue));
        // A negative salinity has no density: the window keeps the water it had for the paired boxes
        // and for the refusals that go back to it.
        if (SalValue >= 0) {
            Salinity = SalValue;
            WritePairedDensities();
        }
    }
    DrawGraph();
}

QVariant CaMgKH::KeptWater() const
{
    // Holds the numbers behind the boxes, not their texts. PutBackWater reads them in this same
    // order and ignores a list of any other length.
    return QVariantList{Salinity, SpecificGravity, KHMax};
}

void CaMgKH::PutBackWater(const QVariant& kept)
{
    const QVariantList v = kept.toList();
    if (v.size() != 3)
        return;
    Salinity = v[0].toDouble();
    SpecificGravity = v[1].toDouble();
    KHMax = v[2].toInt();
}

void CaMgKH::Handled(const QString& location, const std::function<void()>& f)
{
    RunReported(this, location, f, [this] { Busy = false; });
}

double CaMgKH::Temperature() const
{
    return TypedNumber(Temp->text());
}

// Rewrites both density boxes from Salinity at the temperature shown. Callers must hold Busy, or
// the writes would run MV_Change and Rho_Change and work the salinity out again from displayed
// text. Gravity is relative to pure water at the same temperature: 1023.3 over 997.0 gives about
// 1.0264.
void CaMgKH::WritePairedDensities()
{
    const double rho = MassDensityAt(Salinity, Temperature());
    SpecificGravity = rho / PureWaterDensity(Temperature());
    MV->setText(MassDensityText(rho));
    Rho->setText(GravityText(SpecificGravity));
}

void CaMgKH::gKg_Change()
{
    if (Busy)
        return;
    // Filtering comes first, so that the text read below and the one quoted in the failure
    // location are the filtered one.
    FilterNumericInput(Busy, gKg);
    Handled(QStringLiteral("gKg_Change dans CaMgKH ") + gKg->text(), [this] {
        {
            BusyScope busy(Busy);
            Salinity = TypedNumber(gKg->text());
            // Every change is checked: while the keeper types on, the refusal and the floor wait for
            // the pause, and the other boxes show the floor's water meanwhile.
            if (Salinity < kSalinityFloor) {
                MsgBoxLogged(QStringLiteral("La salinité ne peut pas être inférieure à 30 g/kg"),
                             vbExclamation, windowTitle());
                gKg->setText(QStringLiteral("30"));
                Salinity = kSalinityFloor;
            }
            WritePairedDensities();
        }
        DrawGraph();
    });
}

void CaMgKH::Rho_Change()
{
    if (Busy)
        return;
    FilterNumericInput(Busy, Rho);
    Handled(QStringLiteral("Rho_Change dans CaMgKH ") + Rho->text(), [this] {
        {
            BusyScope busy(Busy);
            double sg = TypedNumber(Rho->text());
            if (sg < kGravityFloor) {
                MsgBoxLogged(QStringLiteral("La densité ne peut pas être inférieure à 1,022"), vbExclamation,
                             windowTitle());
                Rho->setText(QStringLiteral("1.022"));
                sg = kGravityFloor;
            }
            const auto found = SalinityForGravity(sg, Temperature());
            if (!found) {
                // Beyond any seawater: refused, and the box goes back to the water shown before.
                MsgBoxLogged(QStringLiteral("Aucune eau de mer n'atteint cette densité : elle est refusée."),
                             vbExclamation, windowTitle());
                // Neither Salinity nor SpecificGravity has been touched yet, so this restores the
                // last accepted water in both boxes. The return also skips the redraw, as the
                // salinity has not changed.
                WritePairedDensities();
                return;
            }
            SpecificGravity = sg;
            Salinity = *found;
            gKg->setText(SalinityText(Salinity));
            MV->setText(MassDensityText(MassDensityAt(Salinity, Temperature())));
        }
        DrawGraph();
    });
}

void CaMgKH::MV_Change()
{
    if (Busy)
        return;
    FilterNumericInput(Busy, MV);
    Handled(QStringLiteral("MV_Change dans CaMgKH ") + MV->text(), [this] {
        {
            BusyScope busy(Busy);
            const double m = TypedNumber(MV->text());
            const auto found = SalinityForMassDensity(m, Temperature());
            if (!found) {
                MsgBoxLogged(
                    QStringLiteral("Aucune eau de mer n'atteint cette masse volumique : elle est refusée."),
                    vbExclamation, windowTitle());
                WritePairedDensities();
                return;
            }
            Salinity = *found;
            // Taken from the typed density itself, not from the salinity found, so the gravity
            // matches what the MV box shows.
            SpecificGravity = m / PureWaterDensity(Temperature());
            gKg->setText(SalinityText(Salinity));
            Rho->setText(GravityText(SpecificGravity));
        }
        DrawGraph();
    });
}

void CaMgKH::Temp_Change()
{
    if (Busy)
        return;
    FilterNumericInput(Busy, Temp);
    Handled(QStringLiteral("Temp_Change dans CaMgKH ") + Temp->text(), [this] {
        // A negative salinity has no density: it stays in its box alone (refused there, or handed in),
        // and the window keeps the water it had for the refusals that go back to it.
        const double typed = TypedNumber(gKg->text());
        if (typed < 0)
            return;
        // The salinity is held and the densities follow the temperature. It is read back from its
        // box, so after an entry in Rho or MV the displayed text becomes the value used. No redraw
        // is needed, since the chart does not use the temperature.
        Salinity = typed;
        BusyScope busy(Busy);
        WritePairedDensities();
    });
}

void CaMgKH::KH_Change()
{
    if (Busy)
        return;
    FilterNumericInput(Busy, KH);
    Handled(QStringLiteral("KH_Change dans CaMgKH ") + KH->text(), [this] {
        {
            BusyScope busy(Busy);
            // KH and ppm are one quantity in two units, and each handler rewrites the other box.
            // Busy keeps ppm_Change from converting back: 10 dKH gives about 178.5 ppm, and a
            // rounded return could alter the KH being typed.
            ppm->setText(PpmTextFromKH(TypedNumber(KH->text())));
        }
        DrawGraph();
    });
}

void CaMgKH::ppm_Change()
{
    if (Busy)
        return;
    FilterNumericInput(Busy, ppm);
    Handled(QStringLiteral("ppm_Change dans CaMgKH ") + ppm->text(), [this] {
        {
            BusyScope busy(Busy);
            KH->setText(KHTextFromPpm(TypedNumber(ppm->text())));
        }
        DrawGraph();
    });
}

void CaMgKH::Ca_Change()
{
    if (Busy)
        return;
    FilterNumericInput(Busy, Ca);
    // Calcium has no partner box to rewrite, so Busy is not raised and the chart alone follows.
    // Magnesium and nitrate work the same way.
    Handled(QStringLiteral("Ca_Change dans CaMgKH ") + Ca->text(), [this] { DrawGraph(); });
}

void CaMgKH::Mg_Change()
{
    if (Busy)
        return;
    FilterNumericInput(Busy, Mg);
    Handled(QStringLiteral("Mg_Change dans CaMgKH ") + Mg->text(), [this] { DrawGraph(); });
}

void CaMgKH::NO3_Change()
{
    if (Busy)
        return;
    FilterNumericInput(Busy, NO3);
    Handled(QStringLiteral("NO3_Change dans CaMgKH ") + NO3->text(), [this] { DrawGraph(); });
}

void CaMgKH::Graph_Click()
{
    DrawGraph();
}

void CaMgKH::DrawGraph()
{
    Guarded(QStringLiteral("DrawGraph"), [this] { DrawInto(*Graph); });
}

void CaMgKH::DrawInto(CaMgKHGraph& p)
{
    const Inputs in = InputsFromTexts(gKg->text(), KH->text(), Ca->text(), Mg->text(), NO3->text());
    // Both refusals come before Clear, so the previous picture stays in place when the texts
    // cannot be drawn.
    if (!CanDraw(in)) {
        MsgBoxLogged(
            QStringLiteral("Le module CaMgKH a besoin de la salinité, du KH et des taux de Ca et de Mg"),
            vbExclamation, windowTitle());
        return;
    }
    // Checked before the geometry is computed and before the loops below, which run longer as the
    // KH and calcium ranges grow.
    if (const QString tooLarge = TooLargeToDraw(in); !tooLarge.isEmpty()) {
        MsgBoxLogged(tooLarge, vbExclamation, windowTitle());
        return;
    }
    const Geometry g = ComputeGeometry(in);
    KHMax = g.khMax;
    const double width = g.ScaleWidth();

    p.Clear();
    p.Scale(width, kScaleHeight);

    // Painted from back to front: the target, the grey areas, the grid, then marks and texts. Each
    // layer covers the ones before it, so the order decides what stays visible.
    p.FillBox(g.X(g.khLo), g.Y(g.caLo), g.X(g.khHi), g.Y(g.caHi), kGreen);
    // Grey outside the band; the band and the target stay clear.
    p.FillArea(GreyBelowBand(g), kGrey);
    p.FillArea(GreyAboveBand(g), kGrey);

    for (int h = 0; h <= KHMax; ++h)
        p.Line(g.X(h), kPlotBottom, g.X(h), kPlotTop, h == 0 ? kBlack : kDarkGrey);
    // One line every 25 ppm with both ends included when the range is a multiple of 25: 350 to 500
    // gives 7 lines. The 1.5 units left free at each side hold the calcium and magnesium labels.
    for (double c = g.caMin; c <= g.caMax; c += 25)
        p.Line(1.5, g.Y(c), width - 1.5, g.Y(c), c == g.caMin ? kBlack : kDarkGrey);

    // Both rows of KH and ppm labels move left by this width, which sets them around their grid
    // line instead of starting on it.
    const double labelShift = p.TextWidth(QStringLiteral(" 0"));
    for (int h = 0; h <= KHMax; ++h)
        p.Print(g.X(h) - labelShift, kPlotBottom, KHAxisLabel(h));
    p.Print(width / 2 - p.TextWidth(QStringLiteral("KH")) / 2, kScaleHeight - 10, QStringLiteral("KH"));
    for (int h = 0; h <= KHMax; ++h)
        p.Print(g.X(h) - labelShift, 10, PpmAxisLabel(h));
    p.Print(width / 2 - p.TextWidth(QStringLiteral("ppm CaCO3")) / 2, 0, QStringLiteral("ppm CaCO3"));
    for (double c = g.caMin; c <= g.caMax; c += 25) {
        const QString text = CaAxisLabel(c);
        p.Print(0.75, g.Y(c) - p.TextHeight(text) / 2, text);
    }
    p.Print(0.375, kScaleHeight / 2, QStringLiteral("Ca"));
    for (double c = g.caMin; c <= g.caMax; c += 25) {
        // The right axis shares the calcium grid: each label gives the magnesium for the calcium
        // level c.
        const QString text = MgAxisLabel(c);
        p.Print(width - 1.5, g.Y(c) - p.TextHeight(text) / 2, text);
    }
    p.Print(width - 0.75, kScaleHeight / 2, QStringLiteral("Mg"));

    // The 1.5 is the left margin of the grid, so a KH of 8 stands at 9.5.
    const double x = in.kh + 1.5;
    p.Line(x, kPlotBottom, x, kPlotTop, kYellow);
    // Set before the labels are measured, because bold text is wider and the calcium label is
    // placed by its width.
    p.SetBold(true);
    if (in.caIsNumber) {
        const double y = g.Y(in.ca);
        p.Circle(x, y, 0.1, kRed);
        const QString text = QStringLiteral("Ca : ") + Ca->text();
        // The calcium label ends just left of the yellow line and the magnesium label starts just
        // right of it, so they stay apart even when both marks fall at the same height.
        p.Print(x - p.TextWidth(text) - 0.1, y - 2, text);
    }
    if (in.mgIsNumber) {
        // Magnesium is placed on the calcium scale by dividing by the ratio. With a ratio of 3.25,
        // for example, 1300 ppm would sit level with 400 ppm of calcium, and the marks would
        // coincide.
        const double y = g.Y(in.mg / kMgPerCa);
        p.Circle(x, y, 0.1, kBlue);
        p.Print(x + 0.2, y - 2, QStringLiteral("Mg : ") + Mg->text());
    }
    p.Print(x + 0.2, kPlotBottom - p.TextHeight(KH->text()), QStringLiteral("KH : ") + KH->text());
    p.Print(x + 0.2, kPlotTop, QStringLiteral("Alcalinité : ") + ppm->text());
    p.SetBold(false);

    const TargetCaptions t = CaptionsOf(g);
    const double middle = g.Y((g.caHi + g.caLo) / 2);
    // Captions surround the target: low KH and calcium to its left, high KH and magnesium to its
    // right. Left-hand ones are moved back by their own width so that they end at the edge, and
    // the upper ones are raised by a line so that they sit above it.
    p.Print(g.X(g.khLo) - p.TextWidth(t.khLo), middle, t.khLo);
    p.Print(g.X(g.khHi), middle, t.khHi);
    p.Print(g.X(g.khLo) - p.TextWidth(t.caLo), g.Y(g.caLo), t.caLo);
    p.Print(g.X(g.khLo) - p.TextWidth(t.caHi), g.Y(g.caHi) - p.TextHeight(t.caHi), t.caHi);
    p.Print(g.X(g.khHi), g.Y(g.caLo), t.mgLo);
    p.Print(g.X(g.khHi), g.Y(g.caHi) - p.TextHeight(t.mgHi), t.mgHi);
}
