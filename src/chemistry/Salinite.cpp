/*
 * Converts between salinity, salt weight, mass density, specific gravity and conductivity for two
 * columns, 0 the tank and 1 the change water, and works out a water change. An edited box runs its
 * handler, which finds the salinity, stores it in Spsu, derives the other quantities and writes
 * their boxes. Handlers return at once while Busy is set, so code that writes boxes must set it
 * first. Density, Conductivity and MasVol are shared by both columns and hold whatever was
 * computed last, so each must be set just before it is used. AfterParameters fills the tank column
 * and draws the density graph.
 */
#include "Salinite.h"

#include "seawater.h"
#include "waterchange.h"

#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/formulas/Colour.h"
#include "shell/keyboard/TypingKept.h"
#include "shell/tool/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <cmath>

namespace {

// Colours as the program states them: red + 256 × green + 65536 × blue.
constexpr int kWhite = 0xFFFFFF;
// Red sits in the low byte: 0xFFFF is red 255 plus 256 × green 255, hence yellow, and 0xFF0000 is
// blue.
constexpr int kYellow = 0xFFFF;
constexpr int kRed = 0xFF;
constexpr int kGrey = 0xE0E0E0;
constexpr int kBlue = 0xFF0000;
constexpr int kGridGrey = 200 + 256 * 200 + 65536 * 200;

// Qt keeps red in the high byte, so a program colour must pass through here; used directly, kRed
// would come out blue.
QColor ColourOf(int value)
{
    return QColor::fromRgb(ColourToRgb(value));
}

const QString kSalinityRange = QStringLiteral("La salinité doit être comprise entre 0 et 100");
const QString kTemperatureRange = QStringLiteral("La température doit être comprise entre 0 et 100");
const QString kSaltRange = QStringLiteral("Le poids de sel doit être compris entre 0 et 100");
const QString kGravityRange = QStringLiteral("La densité doit être comprise entre 1 et 1,1");
const QString kConductivityRange = QStringLiteral("La conductivité doit être comprise entre 0 et 100 mS/cm");

using Widgets::SetBack;
using Widgets::Twips;

// The sheet the boxes stand on; it draws the arrow from the volume to change up to the goal.
class Sheet : public QWidget {
public:
    using QWidget::QWidget;
    // Both boxes are children of this sheet, set once by the constructor; while either is null no
    // arrow is drawn.
    QLineEdit* from = nullptr;
    QLineEdit* to = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!from || !to)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        const QRect a = from->geometry();
        const QRect b = to->geometry();
        // The half pixel puts the one-pixel line on pixel centres, so antialiasing does not smear
        // it over two columns.
        const qreal x = a.center().x() + 0.5;
        const qreal y = b.center().y() + 0.5;
        // The arrow points left: its tip stops 2 pixels from the goal box and the two head strokes
        // run back 5 pixels to the right.
        const qreal tip = b.right() + 2;
        p.drawLine(QPointF(x, a.top() - 1), QPointF(x, y));
        p.drawLine(QPointF(x, y), QPointF(tip, y));
        p.drawLine(QPointF(tip, y), QPointF(tip + 5, y - 4));
        p.drawLine(QPointF(tip, y), QPointF(tip + 5, y + 4));
    }
};

} // namespace

// Builds the sheet from a row table, then connects the handlers, then resets. ResetControls comes
// last because it writes to boxes that must already exist.
Salinite::Salinite() : ToolForm(QStringLiteral("Salinite"), QStringLiteral("Eau de mer"))
{
    // The salinity, density and conductivity the rules computed, and the graph's layout, kept between keys
    // and used later, follow the whole number typed.
    TypingKept::Keep(this, Spsu, Conductivity, Density, MasVol, VolumeUnknown, graph_);
    auto* sheet = new Sheet(this);
    setCentralWidget(sheet);
    QFont small = sheet->font();
    small.setPointSizeF(8);

    auto label = [&](const QString& text, const QRect& r, Qt::Alignment align) {
        QLabel* l = Widgets::Label(sheet, text, r, align);
        l->setFont(small);
        l->setWordWrap(true);
        return l;
    };
    auto box = [&](int left, int top, const QString& tip) {
        QLineEdit* b = Widgets::Box(sheet, Twips(left, top, 1215, 285));
        b->setFont(small);
        b->setToolTip(tip);
        // Results stay readable on their grey background.
        QPalette p = b->palette();
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(40, 40, 40));
        b->setPalette(p);
        return b;
    };

    // Positions are in twips, 15 to the pixel, so the columns start at 152 and 240 pixels. A
    // heading reaches 300 twips past its box on both sides, which keeps the centred text over the
    // column.
    const int left0 = 2280, left1 = 3600;
    const QRect heading0 = Twips(left0 - 300, 60, 1215 + 600, 285);
    const QRect heading1 = Twips(left1 - 300, 60, 1215 + 600, 285);
    QFont bold = small;
    bold.setBold(true);
    label(QStringLiteral("Système"), heading0, Qt::AlignHCenter | Qt::AlignVCenter)->setFont(bold);
    label(QStringLiteral("Eau à changer"), heading1, Qt::AlignHCenter | Qt::AlignVCenter)->setFont(bold);

    struct Row {
        int top;
        QString caption, unit, tip;
        // Points at the member pair that the loop below fills, so adding a row to the table
        // creates and places both boxes.
        std::array<QLineEdit*, 2>* boxes;
    };
    const QString saltKilo = QStringLiteral("Poids de sel par KILO d'eau salée");
    const QString saltLitre = QStringLiteral("Poids de sel par LITRE d'eau salée");
    const QString litre = QStringLiteral("Poids d'un litre d'eau salée");
    const QString ratio =
        QStringLiteral("Poids d'un litre d'eau salée divisé par le poids d'un litre d'eau pure");
    const std::vector<Row> rows = {
        {840, QStringLiteral("Volume"), QStringLiteral("Litres"), {}, &Vol},
        {1200, QStringLiteral("Salinité"), QStringLiteral("ppt/PSU"), saltKilo, &FPSU},
        {1560, QStringLiteral("Température"), QStringLiteral("°C"), {}, &KT},
        {1920, QStringLiteral("Poids de sel par litre d'eau salée"), QStringLiteral("g/l"), saltLitre, &Fgl},
        {2280, QStringLiteral("Masse volumique"), QStringLiteral("g/l"), litre, &FmasVol},
        {2640, QStringLiteral("Densité"), QString(), ratio, &Fdensity},
        {3000, QStringLiteral("Conductivité"), QStringLiteral("mS/cm"), {}, &Fconductivity},
        {3360, QStringLiteral("Masse volumique eau pure"), QStringLiteral("g/l"), {}, &FmvWater},
    };
    // The caption stops 90 twips, or 6 pixels, short of the tank column.
    const int labelLeft = 120, labelWidth = left0 - 120 - 90;
    const int unitLeft = left1 + 1215 + 60, unitWidth = 900;
    label(QStringLiteral("Salinité à atteindre"), Twips(labelLeft, 480 - 45, labelWidth, 375),
          Qt::AlignLeft | Qt::AlignVCenter);
    Objectif = box(left0, 480, {});
    label(QStringLiteral("ppt/PSU"), Twips(unitLeft, 480, unitWidth, 285), Qt::AlignLeft | Qt::AlignVCenter);
    for (const Row& row : rows) {
        // The caption starts 45 twips above the box and is 90 taller, so it stays centred on the
        // box while having room for a wrapped second line.
        label(row.caption, Twips(labelLeft, row.top - 45, labelWidth, 375), Qt::AlignLeft | Qt::AlignVCenter);
        (*row.boxes)[0] = box(left0, row.top, row.tip);
        (*row.boxes)[1] = box(left1, row.top, row.tip);
        if (!row.unit.isEmpty())
            label(row.unit, Twips(unitLeft, row.top, unitWidth, 285), Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Conversions from these boxes exist for the tank only; the change water shows them.
    for (auto* boxes : {&Fgl, &FmasVol, &Fdensity, &Fconductivity})
        (*boxes)[1]->setEnabled(false);
    // The density of pure water follows from the temperature alone, so these boxes have nothing to
    // convert back; they are outputs in both columns and get no handler.
    for (QLineEdit* b : FmvWater) {
        b->setEnabled(false);
        b->setReadOnly(true);
    }
    sheet->from = Vol[1];
    sheet->to = Objectif;

    Graph = new SalinitePicture(sheet);
    Graph->setGeometry(Twips(120, 3720, 5415, 4095));

    // Disabled boxes are connected too, and setText makes them emit textChanged; Busy is what
    // keeps their handlers quiet while results are written.
    for (int i = 0; i < 2; ++i) {
        connect(FPSU[i], &QLineEdit::textChanged, this, [this, i] { FPSU_Change(i); });
        connect(KT[i], &QLineEdit::textChanged, this, [this, i] { KT_Change(i); });
        connect(Fgl[i], &QLineEdit::textChanged, this, [this, i] { Fgl_Change(i); });
        connect(FmasVol[i], &QLineEdit::textChanged, this, [this, i] { FmasVol_Change(i); });
        connect(Fdensity[i], &QLineEdit::textChanged, this, [this, i] { Fdensity_Change(i); });
        connect(Fconductivity[i], &QLineEdit::textChanged, this, [this, i] { Fconductivity_Change(i); });
        connect(Vol[i], &QLineEdit::textChanged, this, [this, i] { Vol_Change(i); });
    }
    connect(Objectif, &QLineEdit::textChanged, this, [this] { Objectif_Change(); });

    // The graph's right and bottom edges plus a 120-twip margin, in pixels: 5655 / 15 = 377 wide
    // and 7935 / 15 = 529 high.
    const int width = (120 + 5415 + 120) / 15;
    const int height = (3720 + 4095 + 120) / 15;
    FixPageSize(*sheet, QSize(width, height));
    ResetControls();
}

void Salinite::ResetControls()
{
    // A new opening starts from the design texts; nothing of it is a user's edit.
    Busy = true;
    Objectif->setText(QStringLiteral("35"));
    for (int i = 0; i < 2; ++i)
        for (auto* boxes : {&Vol, &FPSU, &Fgl, &FmasVol, &Fdensity, &Fconductivity, &FmvWater})
            (*boxes)[i]->clear();
    // The volumes and the change water's salinity stay empty, so WaterChange finds too little
    // input and returns until the user fills them.
    FPSU[0]->setText(QStringLiteral("35"));
    KT[0]->setText(QStringLiteral("25"));
    KT[1]->setText(QStringLiteral("20"));
    for (QLineEdit* b : {Objectif, Vol[0], Vol[1], FPSU[0], FPSU[1], KT[0], KT[1], Fgl[0], FmasVol[0],
                         Fdensity[0], Fconductivity[0]})
        SetBack(b, kWhite);
    for (QLineEdit* b : {Fgl[1], FmasVol[1], Fdensity[1], Fconductivity[1], FmvWater[0], FmvWater[1]})
        SetBack(b, kGrey);
    // A null image drops the previous opening's graph; AfterParameters draws the new one.
    Graph->Image = QImage();
    Busy = false;
}

// Fills the tank column from its salinity and temperature. If a conversion fails it returns before
// Busy is set and before any box or the graph is touched.
void Salinite::AfterParameters()
{
    const double t = Temperature(0);
    Spsu[0] = TypedNumber(FPSU[0]->text());
    MasVol = SeawaterDensity(float(Spsu[0]), float(t));
    // Salinity is grams of salt per kilogram and MasVol grams per litre, so the product is divided
    // by 1000: 1020 g/l at 35 gives 35.7 g of salt per litre.
    const double gl = MasVol * Spsu[0] / 1000;
    if (!Density_from_Spsu(0) || !Conductivity_from_Spsu(0))
        return;
    Busy = true;
    Put(FmvWater[0], PureWaterDensity(t), "0.00");
    Put(Fgl[0], gl, "0.00");
    Put(FmasVol[0], MasVol, "0.00");
    Put(Fdensity[0], Density, "0.0000");
    Put(Fconductivity[0], Conductivity, "0.00");
    Busy = false;
    // Comes after the conversions because the graph uses Spsu[0], which Conductivity_from_Spsu may
    // have replaced.
    DrawDensityGraph();
}

// An empty box reads as 0 degrees.
double Salinite::Temperature(int i) const
{
    return TypedNumber(KT[i]->text());
}

// Writes a result with a decimal point whatever separator FormatNumber used. Set Busy before
// calling it, or the box's own handler takes the result for typing.
void Salinite::Put(QLineEdit* box, double value, const QString& pattern)
{
    box->setText(FormatNumber(value, pattern).replace(u',', u'.'));
}

// Only reports; it neither changes a box nor stops the caller, which must return by itself.
void Salinite::Refuse(const QString& text)
{
    MsgBoxLogged(text, vbCritical, windowTitle());
}

QString Salinite::MassDensityRefusal(double t) const
{
    // The box has no range of its own: the highest mass density is that of salinity 100 at the
    // column's temperature, the tank's own limit.
    const double top = SeawaterDensity(float(Seawater::kSalinityCeiling), float(t));
    return QStringLiteral("La masse volumique doit être comprise entre 0 et ") +
           FormatNumber(top, QStringLiteral("0.00")).replace(u',', u'.') + QStringLiteral(" g/l");
}

// ---- conversions ---------------------------------------------------------------------------------

bool Salinite::Spsu_from_Conductivity(int i)
{
    // Becomes true only as the last step, so leaving the lambda early reports failure and the
    // handlers stop before writing boxes. The other three conversions use the same pattern.
    bool ok = false;
    Guarded(QStringLiteral("Spsu_from_Conductivity"), [&] {
        Spsu[i] = Seawater::SalinityFromConductivity(Conductivity, Temperature(i));
        ok = true;
    });
    return ok;
}

// Sets Conductivity from Spsu[i] at the column's temperature, and changes Spsu[i] as well.
bool Salinite::Conductivity_from_Spsu(int i)
{
    bool ok = false;
    Guarded(QStringLiteral("Conductivity_from_Spsu"), [&] {
        const auto found = Seawater::ConductivityFromSalinity(Spsu[i], Temperature(i));
        if (!found) {
            // Only a salinity far beyond seawater's gets here (the change water takes any value).
            Refuse(kSalinityRange);
            return;
        }
        Conductivity = found->conductivity;
        // The salinity is replaced by the one that belongs to the conductivity found, so later
        // steps work from a matching pair.
        Spsu[i] = found->salinity;
        ok = true;
    });
    return ok;
}

// Density is the ratio to pure water, without a unit; the mass in g/l is MasVol.
bool Salinite::Density_from_Spsu(int i)
{
    bool ok = false;
    Guarded(QStringLiteral("Density_from_Spsu"), [&] {
        Density = Seawater::SpecificGravity(Spsu[i], Temperature(i));
        ok = true;
    });
    return ok;
}

// Reads the member Density, so the caller must store the typed ratio first. Spsu[i] keeps its old
// value when no salinity matches.
bool Salinite::Spsu_from_Density(int i)
{
    bool ok = false;
    Guarded(QStringLiteral("Spsu_from_Density"), [&] {
        const auto found = Seawater::SalinityFromSpecificGravity(Density, Temperature(i));
        if (!found) {
            Refuse(kGravityRange);
            return;
        }
        Spsu[i] = *found;
        ok = true;
    });
    return ok;
}

// ---- change handlers -------------------------------------------------------------------------------

void Salinite::FPSU_Change(int i)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, FPSU[i]);
    if (i == 1) {
        // The change water's salinity was typed last: the water change now finds the volume.
        VolumeUnknown = true;
        SetBack(FPSU[1], kWhite);
        // Yellow marks the box the water change will compute, white the one the user supplies.
        SetBack(Vol[1], kYellow);
    }
    // A negative salinity empties the whole column, the typed box included, rather than leaving
    // results that belong to an earlier value.
    if (TypedNumber(FPSU[i]->text()) >= 0) {
        OtherParams(i);
    } else {
        SetBack(FPSU[i], kRed);
        ClearColumn(i);
    }
    WaterChange();
}

// Derives the rest of column i from its salinity. Only the tank is held to 0 to 100; after a
// refusal the other boxes keep their previous values.
void Salinite::OtherParams(int i)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, FPSU[i]);
    Guarded(QStringLiteral("OtherParams"), [&] {
        Spsu[i] = TypedNumber(FPSU[i]->text());
        if (i == 0 && (Spsu[0] < 0 || Spsu[0] > 100)) {
            Refuse(kSalinityRange);
            return;
        }
        const double t = Temperature(i);
        const double gl = Seawater::SaltPerLitre(Spsu[i], t);
        MasVol = SeawaterDensity(float(Spsu[i]), float(t));
        // Tested before Busy is set, so a failed conversion cannot leave the window silent.
        if (!Density_from_Spsu(i) || !Conductivity_from_Spsu(i))
            return;
        // Without Busy, writing the salt weight would start Fgl_Change, which would recompute the
        // salinity from a text rounded to two decimals.
        Busy = true;
        Put(Fgl[i], gl, "0.00");
        Put(FmasVol[i], MasVol, "0.00");
        Put(Fdensity[i], Density, "0.0000");
        Put(Fconductivity[i], Conductivity, "0.00");
        Put(FmvWater[i], PureWaterDensity(t), "0.00");
        Busy = false;
        emit Recomputed(i);
    });
}

// Keeps the column's salinity and recomputes what depends on temperature.
void Salinite::KT_Change(int i)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, KT[i]);
    Guarded(QStringLiteral("KT_Change"), [&] {
        const double t = Temperature(i);
        // Both ends are refused, so an emptied box, read as 0, is too. The negated form also
        // catches a value that is not a number, since comparisons with it are false.
        if (!(t > 0 && t < 100)) {
            Refuse(kTemperatureRange);
            return;
        }
        // Runs before the salinity is read: when the change water's salinity is the unknown, this
        // call rewrites its box, and the next line must pick up the new value.
        WaterChange();
        Spsu[i] = TypedNumber(FPSU[i]->text());
        // Conductivity goes first because it may adjust Spsu[i], and the density should follow the
        // adjusted salinity.
        if (!Conductivity_from_Spsu(i) || !Density_from_Spsu(i))
            return;
        const double gl = Seawater::SaltPerLitre(Spsu[i], t);
        const double mass = SeawaterDensity(float(Spsu[i]), float(t));
        Busy = true;
        Put(Fgl[i], gl, "0.00");
        Put(FmvWater[i], PureWaterDensity(t), "0.00");
        Put(FmasVol[i], mass, "0.00");
        Put(Fconductivity[i], Conductivity, "0.00");
        Put(Fdensity[i], Density, "0.0000");
        Busy = false;
        emit Recomputed(i);
    });
}

// Finds the salinity that gives the typed grams per litre at this temperature, then derives the
// other boxes from it.
void Salinite::Fgl_Change(int i)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, Fgl[i]);
    const double gl = TypedNumber(Fgl[i]->text());
    if (i == 0 && (gl < 0 || gl > 100)) {
        Refuse(kSaltRange);
        return;
    }
    Guarded(QStringLiteral("Fgl_change"), [&] {
        const double t = Temperature(i);
        const auto found = Seawater::SalinityFromSaltPerLitre(gl, t);
        if (!found) {
            Refuse(kSaltRange);
            return;
        }
        Spsu[i] = *found;
        if (!Conductivity_from_Spsu(i) || !Density_from_Spsu(i))
            return;
        Busy = true;
        // The typed box is left out of the writes here, as in the other handlers, so the user's
        // text is not reformatted under the cursor.
        Put(FPSU[i], Spsu[i], "0.00");
        Put(Fconductivity[i], Conductivity, "0.00");
        Put(FmvWater[i], PureWaterDensity(t), "0.00");
        Put(Fdensity[i], Density, "0.0000");
        Put(FmasVol[i], SeawaterDensity(float(Spsu[i]), float(t)), "0.00");
        Busy = false;
        emit Recomputed(i);
    });
}

void Salinite::FmasVol_Change(int i)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, FmasVol[i]);
    Guarded(QStringLiteral("FmasVol_Change"), [&] {
        const double t = Temperature(i);
        // Unbounded in the design: 10 000 g/l would step the salinity for millions of steps. Beyond
        // what salinity 100 gives, the value is refused like any other out-of-range box.
        const auto found = Seawater::SalinityFromMassDensity(TypedNumber(FmasVol[i]->text()), t);
        if (!found) {
            Refuse(MassDensityRefusal(t));
            return;
        }
        // From here the salinity leads and the typed mass density is not used again.
        Spsu[i] = *found;
        if (!Conductivity_from_Spsu(i) || !Density_from_Spsu(i))
            return;
        const double gl = Seawater::SaltPerLitre(Spsu[i], t);
        Busy = true;
        Put(Fgl[i], gl, "0.00");
        Put(FPSU[i], Spsu[i], "0.00");
        Put(Fconductivity[i], Conductivity, "0.00");
        Put(FmvWater[i], PureWaterDensity(t), "0.00");
        Put(Fdensity[i], Density, "0.0000");
        Busy = false;
        emit Recomputed(i);
    });
}

void Salinite::Fdensity_Change(int i)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, Fdensity[i]);
    Guarded(QStringLiteral("Fdensity_Change"), [&] {
        Density = TypedNumber(Fdensity[i]->text());
        // Applies to both columns, unlike the tank-only limits of the other boxes. Typing 1.026
        // passes at each stage, as 1, 1.0 and 1.02 are all in range, while 1026 is refused from
        // its second digit.
        if (Density < 1 || Density > 1.1) {
            Refuse(kGravityRange);
            return;
        }
        // The order matters: the first call turns Density into Spsu[i], which the second needs.
        if (!Spsu_from_Density(i) || !Conductivity_from_Spsu(i))
            return;
        const double t = Temperature(i);
        Busy = true;
        Put(FmasVol[i], SeawaterDensity(float(Spsu[i]), float(t)), "0.00");
        Put(FPSU[i], Spsu[i], "0.00");
        Put(Fconductivity[i], Conductivity, "0.00");
        Put(FmvWater[i], PureWaterDensity(t), "0.00");
        Put(Fgl[i], Seawater::SaltPerLitre(Spsu[i], t), "0.00");
        Busy = false;
        emit Recomputed(i);
    });
}

// Stores the typed value in the shared Conductivity, from which the salinity is computed; density,
// salt weight and mass follow from that salinity.
void Salinite::Fconductivity_Change(int i)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, Fconductivity[i]);
    Guarded(QStringLiteral("Fconductivity_change"), [&] {
        Conductivity = TypedNumber(Fconductivity[i]->text());
        if (i == 0 && (Conductivity < 0 || Conductivity > 100)) {
            Refuse(kConductivityRange);
            return;
        }
        if (!Spsu_from_Conductivity(i) || !Density_from_Spsu(i))
            return;
        const double t = Temperature(i);
        Busy = true;
        Put(FPSU[i], Spsu[i], "0.00");
        Put(FmasVol[i], SeawaterDensity(float(Spsu[i]), float(t)), "0.00");
        Put(Fdensity[i], Density, "0.0000");
        Put(FmvWater[i], PureWaterDensity(t), "0.00");
        Put(Fgl[i], Seawater::SaltPerLitre(Spsu[i], t), "0.00");
        Busy = false;
        emit Recomputed(i);
    });
}

// The goal enters only the water change, so neither column is recomputed.
void Salinite::Objectif_Change()
{
    if (Busy)
        return;
    FilterNumericInput(Busy, Objectif);
    WaterChange();
}

// Typing the tank's volume keeps the current unknown; only the change water's volume switches it.
void Salinite::Vol_Change(int i)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, Vol[i]);
    if (i == 1) {
        // The volume was typed last: the water change now finds the new water's salinity.
        VolumeUnknown = false;
        SetBack(FPSU[1], kYellow);
        SetBack(Vol[1], kWhite);
    }
    WaterChange();
}

// Empties the salinity and what derives from it, but leaves the temperature and volume as typed.
void Salinite::ClearColumn(int i)
{
    Busy = true;
    for (QLineEdit* b : {Fdensity[i], Fconductivity[i], FmasVol[i], FmvWater[i], Fgl[i], FPSU[i]})
        b->clear();
    Busy = false;
}

// ---- water change ----------------------------------------------------------------------------------

void Salinite::WaterChange()
{
    if (Busy)
        return;
    QString tankVolume = Vol[0]->text(), goal = Objectif->text();
    QString newSalinity = FPSU[1]->text(), newVolume = Vol[1]->text();
    // Needs the tank's volume, the goal and at least one figure for the change water. It returns
    // without a message, since the user may still be filling the boxes.
    if (!IsNumericText(tankVolume) || !IsNumericText(goal) ||
        !(IsNumericText(newSalinity) || IsNumericText(newVolume)))
        return;
    Busy = true;
    // Cleared on every way out, an error raised by a density included: a Busy left set would
    // silence every box of the window.
    struct ClearBusy {
        bool& busy;
        ~ClearBusy() { busy = false; }
    } clearBusy{Busy};
    const double st = TypedNumber(Objectif->text());
    const double v0 = TypedNumber(Vol[0]->text());
    const double s0 = TypedNumber(FPSU[0]->text());
    const double t0 = Temperature(0);
    // The box that receives the answer; the other of the pair is an input.
    QLineEdit* result = VolumeUnknown ? Vol[1] : FPSU[1];
    // An emptied tank salinity (a negative one was typed) reads 0, as any empty box does. The mode's
    // own input must be there: without it there is no result rather than a wrong one.
    const bool inputs = std::isfinite(s0) && IsNumericText(VolumeUnknown ? newSalinity : newVolume);
    ::WaterChange::Result r;
    if (inputs) {
        // The two functions take their arguments in different orders, the tank's volume last in
        // one and fourth in the other. They are plain numbers, so the compiler would not notice a
        // swap.
        if (VolumeUnknown)
            r = ::WaterChange::VolumeToChange(s0, st, t0, TypedNumber(FPSU[1]->text()), Temperature(1), v0);
        else
            r = ::WaterChange::NewWaterSalinity(s0, st, t0, v0, TypedNumber(Vol[1]->text()), Temperature(1));
    }
    if (!VolumeUnknown && r.outcome != ::WaterChange::Outcome::NotComputable)
        MasVol = r.wantedDensity;
    using ::WaterChange::Outcome;
    // Only the first two cases touch the result box; the others explain why the change cannot work
    // and leave its text alone.
    switch (r.outcome) {
    case Outcome::Found:
        if (VolumeUnknown) {
            // Busy matters here: otherwise Vol_Change would take this for typing and make the
            // salinity the unknown.
            Put(Vol[1], r.value, "0.0");
        } else {
            // Keeps the full value, while the box shows two decimals.
            Spsu[1] = r.value;
            Put(FPSU[1], r.value, "0.00");
        }
        break;
    case Outcome::NotComputable: result->clear(); break;
    case Outcome::TooLittleToLower:
        MsgBoxLogged(QStringLiteral("Volume à changer insuffisant pour diminuer la salinité de") +
                         Str(r.difference) + QStringLiteral(" ppt."),
                     vbExclamation, windowTitle());
        break;
    case Outcome::TooLittleToRaise:
        MsgBoxLogged(QStringLiteral("Volume à changer insuffisant pour augmenter la salinité de") +
                         Str(r.difference) + QStringLiteral(" ppt."),
                     vbExclamation, windowTitle());
        break;
    case Outcome::MustBeAbove:
        MsgBoxLogged(
            QStringLiteral("Pour augmenter la salinité celle de l'eau à changer doit être supérieure ou "
                           "égale à l'objectif."),
            vbExclamation, windowTitle());
        break;
    case Outcome::MustBeBelow:
        MsgBoxLogged(
            QStringLiteral("Pour diminuer la salinité celle de l'eau à changer doit être inférieure ou "
                           "égale à l'objectif."),
            vbExclamation, windowTitle());
        break;
    case Outcome::SameDensity:
        MsgBoxLogged(
            QStringLiteral("Il n'est pas possible de modifier la salinité du bac en utilisant de l'eau "
                           "de même salinité que le bac."),
            vbExclamation, windowTitle());
        break;
    }
    Busy = false;
}

// ---- density graph ---------------------------------------------------------------------------------

namespace {

// The graph's user scale mapped onto the picture's pixels. Pens and fonts stay in pixels, as a
// picture box draws them whatever its scale.
struct Canvas {
    QPainter& p;
    QTransform toPixels;
    // Font metrics come in pixels but positions are in graph units; at 15 units per pixel a text
    // 40 pixels wide takes 600 units.
    qreal unitsPerPixelX, unitsPerPixelY;

    QPointF At(qreal x, qreal y) const { return toPixels.map(QPointF(x, y)); }
    qreal TextWidth(const QString& s) const { return p.fontMetrics().horizontalAdvance(s) * unitsPerPixelX; }
    qreal TextHeight() const { return p.fontMetrics().height() * unitsPerPixelY; }
    // Changes only the pen's colour, so the width set by the caller remains.
    void Line(qreal x1, qreal y1, qreal x2, qreal y2, int colour)
    {
        QPen pen = p.pen();
        pen.setColor(ColourOf(colour));
        p.setPen(pen);
        p.drawLine(At(x1, y1), At(x2, y2));
    }
    // The position is the text's top left corner, not its baseline. Two spare pixels keep the last
    // letter from being cut.
    void Print(qreal x, qreal y, const QString& s, int colour)
    {
        p.setPen(ColourOf(colour));
        const QPointF topLeft = At(x, y);
        p.drawText(
            QRectF(topLeft, QSizeF(p.fontMetrics().horizontalAdvance(s) + 2, p.fontMetrics().height())),
            Qt::AlignLeft | Qt::AlignTop, s);
    }
};

} // namespace

// Draws the grid, the scales and both curves into the picture's image. The density scale stands on
// the left in blue, the mass scale on the right in red, and temperature runs along the bottom.
void Salinite::DrawDensityGraph()
{
    // The layout gets the size in twips: 361 by 273 pixels become 5415 by 4095.
    graph_ = DensityGraph::LayOut(Spsu[0], FPSU[0]->text(), Graph->width() * 15, Graph->height() * 15);
    const DensityGraph::Layout& g = graph_;
    // Done before the painter opens, because an image must not be replaced while it is being
    // painted on.
    Graph->Blank(Qt::white);
    QPainter painter(&Graph->Image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = Graph->font();
    font.setPointSizeF(7.5);
    painter.setFont(font);
    const qreal sx = Graph->width() / qreal(g.scaleWidth);
    const qreal sy = Graph->height() / qreal(g.scaleHeight);
    Canvas c{painter, QTransform::fromScale(sx, sy), 1 / sx, 1 / sy};

    // The y axis points down, so heights are subtracted from this line. The two margins below it
    // hold the temperature labels and the axis title.
    const qreal bottom = g.scaleHeight - 2 * g.marginY;
    painter.setPen(QPen(Qt::black, 1));
    // The first line is the base of the plot and is black; the rest are grid grey.
    for (size_t k = 0; k < g.horizontalLines.size(); ++k)
        c.Line(g.marginX, bottom - g.horizontalLines[k], g.scaleWidth - g.marginX,
               bottom - g.horizontalLines[k], k == 0 ? 0 : kGridGrey);
    for (size_t k = 0; k < g.verticalLines.size(); ++k) {
        const qreal x = g.marginX + g.verticalLines[k];
        c.Line(x, bottom, x, g.marginY, int(k) == g.blackVertical ? 0 : kGridGrey);
    }
    for (int i = 0; i < g.temperatureLabels.size(); ++i) {
        const QString& text = g.temperatureLabels[i];
        // Labels stand a tenth of the plot apart, centred on their position, and one text line
        // above the axis title.
        c.Print(g.marginX + i * g.plotWidth / 10 - c.TextWidth(text) / 2, g.scaleHeight - 2 * c.TextHeight(),
                text, 0);
    }
    // Each label is raised by half its height so that its middle meets its level on the scale.
    for (int i = 0; i < g.gravity.labels.size(); ++i)
        c.Print(0, bottom - i * g.plotHeight / g.gravity.nsteps - c.TextHeight() / 2, g.gravity.labels[i],
                kBlue);

    // Lends the local painter to DrawLineGraph, which draws nothing without one; it is taken back
    // below before the painter is destroyed.
    painter_ = &painter;
    DrawLineGraph(kBlue);

    for (int i = 0; i < g.mass.labels.size(); ++i)
        c.Print(g.scaleWidth - g.marginX, bottom - i * g.plotHeight / g.mass.nsteps - c.TextHeight() / 2,
                g.mass.labels[i], kRed);
    DrawLineGraph(kRed);

    // Set before the titles are measured, since TextWidth uses the painter's current font and bold
    // text is wider.
    font.setBold(true);
    painter.setFont(font);
    c.Print(0, 0, QStringLiteral("Densité"), kBlue);
    const QString mv = QStringLiteral("M.V. [g/l]");
    c.Print(g.scaleWidth - c.TextWidth(mv), 0, mv, kRed);
    c.Print(g.scaleWidth / 2 - c.TextWidth(g.salinityTitle) / 2, 0, g.salinityTitle, 0);
    const QString axis = QStringLiteral("Température [°C]");
    c.Print(g.scaleWidth / 2 - c.TextWidth(axis) / 2, g.scaleHeight - c.TextHeight(), axis, 0);
    painter_ = nullptr;
    painter.end();
    Graph->update();
}

// The colour also selects the curve: kBlue plots specific gravity and any other value plots mass
// density, each on its own scale. Changing the caller's blue alone would therefore plot the wrong
// quantity.
void Salinite::DrawLineGraph(int colour)
{
    Guarded(QStringLiteral("DrawLineGraph"), [&] {
        const DensityGraph::Layout& g = graph_;
        const bool gravity = colour == kBlue;
        const DensityGraph::Scale& scale = gravity ? g.gravity : g.mass;
        auto value = [&](double t) {
            return gravity ? DensityGraph::GravityAt(Spsu[0], t) : DensityGraph::MassAt(Spsu[0], t);
        };
        if (!painter_)
            return;
        QPainter& painter = *painter_;
        painter.setPen(QPen(ColourOf(colour), 2));
        const QTransform toPixels = QTransform::fromScale(Graph->width() / qreal(g.scaleWidth),
                                                          Graph->height() / qreal(g.scaleHeight));
        QPointF previous = toPixels.map(QPointF(g.X(g.tmin), g.Y(value(g.tmin), scale)));
        // Joins points one degree apart with straight segments; a range from 10 to 30 would give
        // 20 of them.
        for (int t = int(g.tmin) + 1; t <= int(g.tmax); ++t) {
            const QPointF next = toPixels.map(QPointF(g.X(t), g.Y(value(t), scale)));
            painter.drawLine(previous, next);
            previous = next;
        }
    });
}
