/*
 * Computes the litres a tank loses to evaporation per day and draws that loss against the air
 * temperature, one curve per humidity. Typing in a box runs its change handler, which refuses a
 * figure out of range or works out the surface again, and Calcul then reads the boxes afresh,
 * writes the rate and redraws the picture. The boxes themselves hold the inputs; beside them only
 * the layout in graph_ and a count of drawings are kept. Calcul must fill graph_ and lend its
 * painter through painter_ before DrawLineGraph can draw. ResetControls restores the defaults with
 * the handlers silenced, and AfterParameters runs the calculation this held back.
 */
#include "Evapor.h"

#include "shell/drawing/PictureBox.h"

#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/keyboard/TypingKept.h"
#include "shell/tool/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <cmath>

using namespace Evaporation;

namespace {

const QColor kInput(255, 255, 255);
const QColor kRefused(255, 0, 0);
const QColor kGrid(200, 200, 200);
const QColor kBlue(0, 0, 255);

using Widgets::SetBack;

// The picture's user scale onto its pixels; pens and fonts stay in pixels. Points far outside the
// picture (a figure beyond reason) are held at a distance the painter handles.
struct Canvas {
    QPainter& p;
    qreal sx, sy;
    // User units become pixels first and are clamped afterwards: with sx = 1/15, x = 3,000,000
    // would be pixel 200,000 and is held at 100,000. The clamp does not catch a NaN, so Line and
    // Print test their coordinates before coming here.
    QPointF At(qreal x, qreal y) const
    {
        return {std::clamp(x * sx, -1e5, 1e5), std::clamp(y * sy, -1e5, 1e5)};
    }
    // Font metrics are in pixels, so they are divided by the scale to fit sums in user units: at
    // sx = 1/15 a text 30 px wide counts 450. The painter's current font is measured, so it has to
    // be set first.
    qreal TextWidth(const QString& s) const { return p.fontMetrics().horizontalAdvance(s) / sx; }
    qreal TextHeight() const { return p.fontMetrics().height() / sy; }
    void Line(qreal x1, qreal y1, qreal x2, qreal y2, const QColor& c)
    {
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
            return;
        // Only the colour changes. The width stays as the caller set it, 1 for the grid and 2 for
        // the curves.
        QPen pen = p.pen();
        pen.setColor(c);
        p.setPen(pen);
        p.drawLine(At(x1, y1), At(x2, y2));
    }
    void Print(qreal x, qreal y, const QString& s, const QColor& c)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        // Setting a plain colour also puts the pen back to width 1, so thicker lines need their
        // pen set after the last text.
        p.setPen(c);
        p.drawText(
            QRectF(At(x, y), QSizeF(p.fontMetrics().horizontalAdvance(s) + 2, p.fontMetrics().height())),
            Qt::AlignLeft | Qt::AlignTop, s);
    }
};

} // namespace

Evapor::Evapor() : ToolForm(QStringLiteral("Evapor"), QStringLiteral("Evaporation"))
{
    // The graph's layout, kept between keys and used later, follows the whole number typed.
    TypingKept::Keep(this, graph_);
    auto* sheet = new QWidget(this);
    setCentralWidget(sheet);

    struct Row {
        QLineEdit** box;
        const char* name;
        QString label, unit;
    };
    const Row rows[] = {
        {&HumRel, "HumRel", QStringLiteral("Humidité relative"), QStringLiteral("%")},
        {&Tair, "Tair", QStringLiteral("Température air"), QStringLiteral("°C")},
        {&Teau, "Teau", QStringLiteral("Température eau"), QStringLiteral("°C")},
        {&Wind, "Wind", QStringLiteral("Vitesse du vent"), QStringLiteral("m/s")},
        {&Lo, "Lo", QStringLiteral("Longueur du bac"), QStringLiteral("cm")},
        {&La, "La", QStringLiteral("Largeur du bac"), QStringLiteral("cm")},
        {&S, "S", QStringLiteral("Superficie du bac"), QStringLiteral("m²")},
        {&KEvap, "KEvap", QStringLiteral("Evaporation"), QStringLiteral("Litres/jour")},
    };
    // Four rows to a column: i = 5 (La) lands in column 1 at x = 246, y = 38.
    for (int i = 0; i < 8; ++i) {
        const int column = i / 4, y = 10 + (i % 4) * 28, x = 10 + column * 236;
        Widgets::Label(sheet, rows[i].label, {x, y, 120, 22});
        *rows[i].box = Widgets::Box(sheet, QString::fromLatin1(rows[i].name), {x + 122, y, 56, 22});
        // "Litres/jour" takes 61 px; the window, 500 wide, still holds it.
        Widgets::Label(sheet, rows[i].unit, {x + 182, y, 61, 22});
    }
    for (QLineEdit* result : {S, KEvap})
        Widgets::Result(result);

    Graph = new PictureBox(sheet);
    Graph->BackColor = Qt::white;
    Graph->setGeometry((500 - 6735 / 15) / 2, 130, 6735 / 15, 4095 / 15);

    // S and KEvap get no handler, so writing a result starts nothing. Lo_Change has to call Calcul
    // itself for that reason.
    connect(HumRel, &QLineEdit::textChanged, this, [this] { HumRel_Change(); });
    connect(Teau, &QLineEdit::textChanged, this, [this] { Teau_Change(); });
    connect(Wind, &QLineEdit::textChanged, this, [this] { Wind_Change(); });
    connect(Tair, &QLineEdit::textChanged, this, [this] { Tair_Change(); });
    connect(Lo, &QLineEdit::textChanged, this, [this] { Lo_Change(); });
    connect(La, &QLineEdit::textChanged, this, [this] { La_Change(); });

    const int width = 500, height = 140 + 4095 / 15;
    FixPageSize(*sheet, QSize(width, height));
    // Comes last because it writes to the boxes and clears the picture, which must exist by then.
    ResetControls();
}

void Evapor::ResetControls()
{
    // The blockers live until the method returns. Without them a setText would run Calcul while
    // other boxes still hold old or empty texts.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QLineEdit* box : findChildren<QLineEdit*>())
        quiet.push_back(std::make_unique<QSignalBlocker>(box));
    HumRel->setText(QStringLiteral("50"));
    Tair->setText(QStringLiteral("20"));
    Teau->setText(QStringLiteral("25"));
    Wind->setText(QStringLiteral("0"));
    Lo->setText(QStringLiteral("120"));
    La->setText(QStringLiteral("60"));
    // Lo_Change is silent here too, so the surface is written by hand and has to match the sides:
    // 120 cm x 60 cm = 7200 cm² = 0.72 m².
    S->setText(QStringLiteral("0.72"));
    KEvap->clear();
    for (QLineEdit* box : {HumRel, Tair, Teau, Wind, Lo, La})
        SetBack(box, kInput);
    Graph->Cls();
}

bool Evapor::ReadParameter(const QString& key, ListReader& in)
{
    for (QLineEdit* box : {HumRel, Tair, Teau, Wind, Lo, La}) {
        // The box's object name is the key, both here and in WriteParameters, so renaming a box in
        // the constructor would orphan the figure stored under the old name.
        if (key == box->objectName()) {
            box->setText(in.Next());
            return true;
        }
    }
    return false;
}

// S and KEvap are left out because both are worked out from these six.
void Evapor::WriteParameters(LineWriter& out)
{
    for (QLineEdit* box : {HumRel, Tair, Teau, Wind, Lo, La})
        out.Text(box->objectName()).Text(box->text()).EndLine();
}

void Evapor::AfterParameters()
{
    Calcul();
}

void Evapor::CloseAfterFailure()
{
    // Has to precede UnloadForm, so that the flag no longer stands in the way of writing the
    // inputs when the form closes.
    G_SkipSave = false;
    UnloadForm();
}

// A good figure only starts Calcul, which looks at the other inputs again, so one box turning
// white brings no rate while another is still red. A refused figure leaves the last curves in
// place; only the rate turns to "?".
void Evapor::RangeChange(QLineEdit* box, bool inRange)
{
    if (inRange) {
        SetBack(box, kInput);
        Calcul();
    } else {
        SetBack(box, kRefused);
        KEvap->setText(QStringLiteral("?"));
    }
}

void Evapor::HumRel_Change()
{
    RangeChange(HumRel, HumidityInRange(TypedNumber(HumRel->text())));
}

void Evapor::Teau_Change()
{
    RangeChange(Teau, WaterTemperatureInRange(TypedNumber(Teau->text())));
}

void Evapor::Wind_Change()
{
    RangeChange(Wind, WindInRange(TypedNumber(Wind->text())));
}

void Evapor::Tair_Change()
{
    // No range of its own: only a figure beyond any number is refused.
    RangeChange(Tair, !std::isnan(TypedNumber(Tair->text())));
}

void Evapor::Lo_Change()
{
    // The calculation takes the surface from the text in S, so that text must be written before
    // Calcul runs.
    S->setText(SurfaceText(TypedNumber(Lo->text()), TypedNumber(La->text())));
    Calcul();
}

void Evapor::La_Change()
{
    Lo_Change();
}

double Evapor::Surface() const
{
    // "?" stands for a surface beyond reach, which must not read as an empty tank.
    return S->text() == QStringLiteral("?") ? std::nan("") : TypedNumber(S->text());
}

// Wind and surface come from the boxes at each call, while the temperatures and the humidity are
// arguments. The curves can thus vary the latter and still share the former with the main figure.
double Evapor::EvaporationRate(double waterT, double airT, double humidity) const
{
    return Rate(waterT, airT, humidity, TypedNumber(Wind->text()), Surface());
}

// Repeats the handlers' own tests, all together. Lo and La are absent because a surface beyond
// reach arrives as NaN through Surface.
bool Evapor::InputsInRange() const
{
    return HumidityInRange(TypedNumber(HumRel->text())) &&
           WaterTemperatureInRange(TypedNumber(Teau->text())) && WindInRange(TypedNumber(Wind->text())) &&
           !std::isnan(TypedNumber(Tair->text()));
}

void Evapor::Calcul()
{
    Guarded(QStringLiteral("Calcul"), [this] {
        // While a box stands red, no figure is computed from it, whichever box changed last (a stored
        // value out of range included).
        if (!InputsInRange()) {
            KEvap->setText(QStringLiteral("?"));
            return;
        }
        const double teau = TypedNumber(Teau->text());
        const double rate = EvaporationRate(teau, TypedNumber(Tair->text()), TypedNumber(HumRel->text()));
        KEvap->setText(RateText(rate));

        // Fifteen user units to a pixel: the 449 x 273 px picture is laid out as 6735 x 4095. The
        // result goes into the member before any drawing because DrawLineGraph reads it there.
        graph_ =
            LayOut(Graph->width() * 15, Graph->height() * 15, teau, TypedNumber(Wind->text()), Surface());
        const Layout& g = graph_;
        Graph->Cls();
        QPainter painter(&Graph->Image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = Graph->font();
        font.setPointSizeF(7.5);
        painter.setFont(font);
        Canvas c{painter, Graph->width() / qreal(g.SW), Graph->height() / qreal(g.SH)};

        painter.setPen(QPen(Qt::black, 1));
        // The lower axis stands two margins above the bottom edge, which leaves room for the
        // temperature labels and the title under them.
        const qreal bottom = g.SH - 2 * g.mY;
        for (int k = 0; k <= g.axis.n; ++k)
            c.Line(g.mX, bottom - k * g.H / g.axis.n, g.SW - g.mX, bottom - k * g.H / g.axis.n,
                   k == 0 ? QColor(Qt::black) : kGrid);
        for (int j = 0; j <= 15; ++j)
            c.Line(g.mX + j * g.W / 15, bottom, g.mX + j * g.W / 15, g.mY,
                   j == 0 ? QColor(Qt::black) : kGrid);

        const QStringList temperatures = g.temperatureLabels();
        for (int j = 0; j < temperatures.size(); ++j)
            c.Print(g.mX + j * g.W / 15 - c.TextWidth(temperatures[j]) / 2, g.SH - 2 * c.TextHeight(),
                    temperatures[j], Qt::black);
        const QStringList rates = g.rateLabels();
        for (int k = 0; k < rates.size(); ++k)
            c.Print(g.SW - c.TextWidth(rates[k]), bottom - k * g.H / g.axis.n - c.TextHeight() / 2, rates[k],
                    kBlue);
        // The percentages are right-aligned in a column as wide as "100%", each at the height
        // where its curve starts, at g.xmin.
        const qreal column = c.TextWidth(QStringLiteral("100%"));
        for (int h : kHumidities) {
            const QString text = FormatNumber(h, QStringLiteral("0")).replace(u',', u'.') + u'%';
            c.Print(column - c.TextWidth(text), g.Y(EvaporationRate(teau, g.xmin, h)) - c.TextHeight() / 2,
                    text, kBlue);
        }

        painter.setPen(QPen(kBlue, 2));
        // The painter is a local of this call, so the pointer is lent for the curves alone and
        // then taken back. DrawLineGraph returns at once when it finds null.
        painter_ = &painter;
        for (int h : kHumidities)
            DrawLineGraph(h);
        painter_ = nullptr;

        const double tair = TypedNumber(Tair->text());
        const QPointF mark(g.X(tair), g.Y(rate));
        // The air temperature has no range, so the mark may fall outside the picture, where At
        // holds it. The ellipse does not pass through Line, so the test for finite figures is made
        // here.
        if (std::isfinite(mark.x()) && std::isfinite(mark.y())) {
            painter.setPen(QPen(kBlue, 2));
            painter.setBrush(Qt::white);
            painter.drawEllipse(c.At(mark.x(), mark.y()), 4 * c.sx, 4 * c.sy);
            painter.setBrush(Qt::NoBrush);
        }

        // The bold font reaches the painter before the titles are measured, so that centring and
        // right alignment use the bold widths.
        font.setBold(true);
        painter.setFont(font);
        c.Print(0, 0, QStringLiteral("Humidité relative"), kBlue);
        c.Print(g.SW - c.TextWidth(QStringLiteral("Litres/jour")), 0, QStringLiteral("Litres/jour"), kBlue);
        c.Print(g.SW / 2 - c.TextWidth(QStringLiteral("Evaporation")) / 2, 0, QStringLiteral("Evaporation"),
                Qt::black);
        c.Print(g.SW / 2 - c.TextWidth(QStringLiteral("Température air")) / 2, g.SH - c.TextHeight(),
                QStringLiteral("Température air"), Qt::black);
        painter.end();
        // Counts completed drawings; an input out of range returns before this point.
        ++drawings_;
        Graph->update();
    });
}

void Evapor::DrawLineGraph(double humidity)
{
    Guarded(QStringLiteral("DrawLineGraph"), [&] {
        if (!painter_)
            return;
        const Layout& g = graph_;
        const double teau = TypedNumber(Teau->text());
        Canvas c{*painter_, Graph->width() / qreal(g.SW), Graph->height() / qreal(g.SH)};
        const qreal y0 = g.Y(EvaporationRate(teau, g.xmin, humidity));
        // A short tick leads from the humidity's label to the edge of the plot.
        c.Line(0.85 * g.mX, y0, g.mX, y0, kBlue);
        qreal x = g.mX, y = y0;
        // Each point is joined to the one before it. A point that is not finite costs the segments
        // that touch it, and the curve resumes at the next finite pair.
        for (double t : CurveTemperatures(g)) {
            const qreal nx = g.X(t), ny = g.Y(EvaporationRate(teau, t, humidity));
            c.Line(x, y, nx, ny, kBlue);
            x = nx;
            y = ny;
        }
    });
}
