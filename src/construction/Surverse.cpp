/*
 * Builds the overflow window, turns its typed texts into the inputs of the Overflow calculation
 * and shows what comes back. A change in an input ends in Calcul, directly or after the rules for
 * filtered boxes and drain holes have adjusted the text. Calcul reads the inputs afresh, stops at
 * a refusal, and otherwise writes the result boxes and redraws the vertical hole. While the
 * parameter file is read, loading_ holds back both the calculation and the messages;
 * AfterParameters lowers it and makes the single run. Busy marks texts written by the code itself,
 * so that their handlers do not treat them as typing.
 */
#include "Surverse.h"

#include "fieldnumber.h"

#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/keyboard/TypingKept.h"
#include "shell/tool/Widgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>

using namespace Widgets;

namespace {

const QString kMinimumDiameter = QStringLiteral("Diamètre minimum de la descente");

// The result can be non-finite, so callers use comparisons that fail on such a value, or test it
// with Finite.
double Number(const QLineEdit* box)
{
    return TypedNumber(box->text());
}

// An overflow box behind the tank's back glass: comb, box and drain.
QPixmap OverflowPicture(const QSize& size, qreal ratio)
{
    // At the screen's density `ratio`; the painter works in the label's own pixels.
    QImage image = ScreenImage(size, ratio, QColor(240, 243, 246));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is a fraction of the label's size, so the picture follows a change of the
    // label without new coordinates.
    const qreal w = size.width(), h = size.height();
    const QColor water(135, 206, 234);
    // Tank water, its level a little above the comb's teeth
    p.fillRect(QRectF(w * 0.05, h * 0.18, w * 0.55, h * 0.72), water);
    // Box water, lower, draining into the pipe
    p.fillRect(QRectF(w * 0.62, h * 0.5, w * 0.25, h * 0.4), water);
    p.setPen(QPen(QColor(50, 60, 70), 2));
    p.drawRect(QRectF(w * 0.05, h * 0.1, w * 0.85, h * 0.8));
    // Comb wall with its teeth
    p.drawLine(QPointF(w * 0.6, h * 0.9), QPointF(w * 0.6, h * 0.25));
    // Four marks, 0.02 high and 0.04 apart, run from 0.10 to 0.24 of the height and so end just
    // above the wall line, whose top is at 0.25.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(w * 0.59, h * (0.1 + 0.04 * i), w * 0.02, h * 0.02));
    p.drawLine(QPointF(w * 0.87, h * 0.9), QPointF(w * 0.87, h * 0.2));
    // Drain pipe through the bottom
    p.fillRect(QRectF(w * 0.7, h * 0.9, w * 0.08, h * 0.1), water);
    p.drawLine(QPointF(w * 0.7, h * 0.9), QPointF(w * 0.7, h));
    p.drawLine(QPointF(w * 0.78, h * 0.9), QPointF(w * 0.78, h));
    p.setPen(Qt::black);
    p.drawText(QRectF(w * 0.55, h * 0.02, w * 0.4, h * 0.07), Qt::AlignCenter, QStringLiteral("Peigne"));
    p.drawText(QRectF(w * 0.6, h * 0.93, w * 0.4, h * 0.07), Qt::AlignLeft, QStringLiteral("  Descente"));
    // The painter must let go of the image before the image is moved into the pixmap.
    p.end();
    return QPixmap::fromImage(std::move(image));
}

} // namespace

Surverse::Surverse() : ToolForm(QStringLiteral("Surverse"), QStringLiteral("Surverse"))
{
    // The drawing's scale, kept between keys and used later, follows the whole number typed.
    TypingKept::Keep(this, scale_);
    QWidget* sheet = Widgets::Sheet(this, 7.5);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    // One row of a frame: label, box, unit, at a top inside the frame.
    auto row = [&](QWidget* frame, const QString& label, int labelW, int top, bool result,
                   const QString& unit, int boxW = 700) {
        Label(frame, label, Twips(60, top, labelW, 285), right);
        // The box starts 60 twips after its label and the unit 45 after the box: with a label of
        // 900, the box runs from 1020 to 1720 and the unit starts at 1765.
        const QRect place = Twips(60 + labelW + 60, top, boxW, 285);
        QLineEdit* b = result ? Result(Box(frame, place)) : Input(Box(frame, place));
        if (!unit.isEmpty())
            Label(frame, unit, Twips(60 + labelW + 60 + boxW + 45, top, 600, 285));
        return b;
    };

    auto* tank = new QGroupBox(QStringLiteral("Dudidure"), sheet);
    tank->setGeometry(Twips(120, 0, 2535, 1695));
    KLo = row(tank, QStringLiteral("Longueur"), 900, 270, false, QStringLiteral("cm"));
    KLa = row(tank, QStringLiteral("Largeur"), 900, 630, false, QStringLiteral("cm"));
    Khe = row(tank, QStringLiteral("Hauteur"), 900, 990, false, QStringLiteral("cm"));
    KQ = row(tank, QStringLiteral("Débit"), 900, 1350, false, QStringLiteral("l/h"));

    auto* vertical = new QGroupBox(QStringLiteral("Trou vertical"), sheet);
    vertical->setGeometry(Twips(2760, 0, 4335, 1695));
    // The labels take the width "Volume excédentaire" needs; boxes and units follow them.
    const int verticalLabelW = 1590;
    HolesV = row(vertical, QStringLiteral("Nombre de trous"), verticalLabelW, 270, false, {}, 480);
    KDv = row(vertical, QStringLiteral("Diamètre"), verticalLabelW, 630, false, QStringLiteral("mm"), 480);
    Khv = row(vertical, QStringLiteral("Hauteur d'eau"), verticalLabelW, 990, true, QStringLiteral("mm"), 480);
    KV = row(vertical, QStringLiteral("Volume excédentaire"), verticalLabelW, 1350, true, QStringLiteral("Litres"),
             480);
    TV = new HolePicture(vertical);
    // Placed from the frame's right edge, with 60 twips to spare: 4335 - 1485 - 60 = 2790. The
    // picture is square, which DrawHole needs to keep the hole round.
    TV->setGeometry(Twips(4335 - 1485 - 60, 180, 1485, 1485));

    Picture1 = new QLabel(sheet);
    Picture1->setGeometry(Twips(120, 1800, 4335, 4335));
    // Drawn once, to the size the label has now, so the geometry must be set before this line.
    Picture1->setPixmap(OverflowPicture(Picture1->size(), Picture1->devicePixelRatioF()));

    auto* box = new QGroupBox(QStringLiteral("Surverse"), sheet);
    box->setGeometry(Twips(4560, 1920, 2535, 975));
    SurvLo = row(box, QStringLiteral("Longueur"), 1350, 270, false, QStringLiteral("cm"));
    SurvLa = row(box, QStringLiteral("Largeur"), 1350, 630, false, QStringLiteral("cm"));
    auto* comb = new QGroupBox(QStringLiteral("Peigne"), sheet);
    comb->setGeometry(Twips(4560, 3120, 2535, 975));
    KS = row(comb, QStringLiteral("Longueur peigne"), 1350, 270, false, QStringLiteral("cm"));
    KP = row(comb, QStringLiteral("Passage"), 1350, 630, false, QStringLiteral("%"));
    KP->setAlignment(Qt::AlignHCenter);
    auto* drain = new QGroupBox(QStringLiteral("Descente"), sheet);
    drain->setGeometry(Twips(4560, 4320, 2535, 1335));
    KD = row(drain, QStringLiteral("Diamètre"), 1350, 270, false, QStringLiteral("mm"));
    Holes = row(drain, QStringLiteral("Nbre de trous"), 1350, 630, false, {});
    Dia = row(drain, QStringLiteral("Diam d'un trou"), 1350, 990, false, QStringLiteral("mm"));
    KD->setToolTip(QStringLiteral("Diamètre de la descente ou d'un trou"));
    for (QLineEdit* b : {Dia, KDv, Khv, KV})
        b->setToolTip(kMinimumDiameter);

    // Result rows: label, box(es), unit.
    auto result = [&](const QString& label, int left, int labelW, int top, int boxW) {
        Label(sheet, label, Twips(left, top, labelW, 285), right);
        return Result(Box(sheet, Twips(left + labelW + 60, top, boxW, 285)));
    };
    auto unit = [&](const QString& text, int left, int top) {
        Label(sheet, text, Twips(left, top, 600, 285));
    };
    // The upper end of a range, "à" centred in the gap left of its box.
    auto upTo = [&](int top) {
        const QRect place = Twips(6120, top, 600, 285).translated(4, 0);
        // At 15 twips to the pixel, a lower box ends at (5430 + 600) / 15 = 402 and the upper one
        // starts at 6120 / 15 + 4 = 412. The 10 pixels between them hold the "à".
        const int gapLeft = place.x() - 10;
        Label(sheet, QStringLiteral("à"), QRect(gapLeft, place.y(), place.x() - gapLeft, place.height()),
              Qt::AlignHCenter);
        return Result(Box(sheet, place));
    };
    Kh2 = result(QStringLiteral("h2"), 4560, 1500, 5880, 600);
    unit(QStringLiteral("mm"), 6780, 5880);
    // The lower ends stand 6 px left of the h2 column to leave "à" its room.
    KH1min = result(QStringLiteral("h1 de"), 4560 - 90, 900, 6240, 600);
    KH1max = upTo(6240);
    unit(QStringLiteral("mm"), 6780, 6240);
    KVmin = result(QStringLiteral("Volume excédentaire de"), 3360 - 90, 2100, 6600, 600);
    KVmax = upTo(6600);
    unit(QStringLiteral("Litres"), 6780, 6600);
    VSmin = result(QStringLiteral("+ volume surverse de"), 3360 - 90, 2100, 6960, 600);
    VSmax = upTo(6960);
    unit(QStringLiteral("Litres"), 6780, 6960);
    Kspeed = result(QStringLiteral("Vitesse de l'eau"), 0, 1850, 6240, 620);
    unit(QStringLiteral("m/s"), 2560, 6240);
    KspeedLim = result(QStringLiteral("Limite"), 0, 1850, 6600, 620);
    unit(QStringLiteral("m/s"), 2560, 6600);
    KPeeling = result(QStringLiteral("Risque de décollement"), 0, 1850, 6960, 620);
    unit(QStringLiteral("%"), 2560, 6960);

    for (QLineEdit* b : {KLo, KLa, Khe, KQ, KS, KD, HolesV, KDv})
        connect(b, &QLineEdit::textChanged, this, [this] { Changed(); });
    // These three boxes pass through the numeric filter first; the box is captured by value
    // because one handler serves them all.
    for (QLineEdit* b : {KP, SurvLa, SurvLo})
        connect(b, &QLineEdit::textChanged, this, [this, b] { Filtered_Change(b); });
    connect(Holes, &QLineEdit::textChanged, this, [this] { Holes_Change(); });
    connect(Dia, &QLineEdit::textChanged, this, [this] { Dia_Change(); });

    const QRect client = Twips(0, 0, 7260, 7395);
    FixPageSize(*sheet, client.size());
    // Comes last because it writes into the boxes and the picture made above.
    ResetControls();
}

void Surverse::ResetControls()
{
    // Design texts go in without running a handler: nothing is computed before the load's one run.
    const std::pair<QLineEdit*, const char*> design[] = {
        {KLo, "120"}, {KLa, "60"}, {Khe, "60"},  {KQ, "1500"}, {SurvLo, "20"}, {SurvLa, "10"}, {KS, "30"},
        {KP, "66"},   {KD, "40"},  {Holes, "4"}, {Dia, "15"},  {HolesV, "1"},  {KDv, "40"}};
    for (const auto& [b, text] : design) {
        // Lives for one turn of the loop, so each box answers to typing again as soon as its text
        // is in.
        const QSignalBlocker quiet(b);
        b->setText(QString::fromLatin1(text));
    }
    for (QLineEdit* b :
         {Kh2, KH1min, KH1max, KVmin, KVmax, VSmin, VSmax, Kspeed, KspeedLim, KPeeling, Khv, KV}) {
        b->clear();
        SetBack(b, kGrey);
    }
    // No level has been computed for the design texts, so the picture is emptied along with the
    // results.
    TV->Image = QImage();
    TV->update();
}

// Handles one key of the parameter file and takes as many values as WriteParameters wrote under
// it. An unknown key takes none and returns false. The texts go in with their handlers active:
// Changed does nothing while loading_ is up, but Holes_Change still adjusts Dia.
bool Surverse::ReadParameter(const QString& key, ListReader& in)
{
    loading_ = true;
    struct Key {
        const char* name;
        QLineEdit* first;
        QLineEdit* second;
    };
    const Key keys[] = {{"LoLa", KLo, KLa},  {"Sdim", SurvLo, SurvLa},    {"Holes", Holes, nullptr},
                        {"Q", KQ, nullptr},  {"S", KS, nullptr},          {"D", KD, nullptr},
                        {"P", KP, nullptr},  {"HolesV", HolesV, nullptr}, {"Dv", KDv, nullptr},
                        {"He", Khe, nullptr}};
    for (const Key& k : keys)
        if (key == QLatin1String(k.name)) {
            // Next moves through the file, so the first box must be filled before the second, in
            // the order in which they were written.
            k.first->setText(in.Next());
            if (k.second)
                k.second->setText(in.Next());
            return true;
        }
    return false;
}

// The size of one drain hole has no key of its own. When the stored count changes the Holes box,
// Holes_Change works Dia out from KD, so the line for D must stay ahead of the one for Holes.
void Surverse::WriteParameters(LineWriter& out)
{
    out.Text(QStringLiteral("LoLa")).Text(KLo->text()).Text(KLa->text()).EndLine();
    out.Text(QStringLiteral("Q")).Text(KQ->text()).EndLine();
    out.Text(QStringLiteral("S")).Text(KS->text()).EndLine();
    out.Text(QStringLiteral("D")).Text(KD->text()).EndLine();
    out.Text(QStringLiteral("P")).Text(KP->text()).EndLine();
    out.Text(QStringLiteral("Sdim")).Text(SurvLo->text()).Text(SurvLa->text()).EndLine();
    out.Text(QStringLiteral("Holes")).Text(Holes->text()).EndLine();
    out.Text(QStringLiteral("HolesV")).Text(HolesV->text()).EndLine();
    out.Text(QStringLiteral("Dv")).Text(KDv->text()).EndLine();
    // The tank height came later: readers that do not know the key pass over it.
    out.Text(QStringLiteral("He")).Text(Khe->text()).EndLine();
}

void Surverse::AfterParameters()
{
    // The stored values went in without computing; one run now, which tells the keeper at once of a
    // stored design at risk.
    loading_ = false;
    // Without a parameter file the design texts stay, with empty results, until an input changes.
    // The flag is lowered before this run, since otherwise Tell would be silent and Refuse would
    // not move the focus.
    if (ParameterFileFound())
        Calcul();
}

void Surverse::Tell(const QString& text)
{
    if (!loading_)
        MsgBoxLogged(text, vbExclamation, windowTitle());
}

void Surverse::Refuse(const Overflow::Refusal& refusal)
{
    using Overflow::Field;
    // Stays null for Field::None, in which case the message is shown and the focus is left where
    // it is.
    QLineEdit* focus = nullptr;
    // There is no default case, so a compiler can warn when Overflow gains a field that has no box
    // here.
    switch (refusal.focus) {
    case Field::None: break;
    case Field::KLo: focus = KLo; break;
    case Field::KLa: focus = KLa; break;
    case Field::Khe: focus = Khe; break;
    case Field::KQ: focus = KQ; break;
    case Field::SurvLo: focus = SurvLo; break;
    case Field::SurvLa: focus = SurvLa; break;
    case Field::KS: focus = KS; break;
    case Field::KP: focus = KP; break;
    case Field::KD: focus = KD; break;
    case Field::Dia: focus = Dia; break;
    case Field::KDv: focus = KDv; break;
    }
    // The focus moves before the message opens, so that the keyboard is in the box to correct once
    // the message is closed.
    if (focus && !loading_)
        focus->setFocus();
    Tell(refusal.text);
}

void Surverse::Changed()
{
    // Each key of a load passes here; holding back avoids computing with a mixture of stored and
    // design values.
    if (!loading_)
        Calcul();
}

void Surverse::Filtered_Change(QLineEdit* box)
{
    // A change made while Busy is up comes from the code, and the run that raised the flag does
    // the computing.
    if (Busy)
        return;
    Guarded(QStringLiteral("KP_Change"), [&] {
        FilterNumericInput(Busy, box);
        // Follows the filter, so that Calcul reads the text the filter has left in the box.
        Changed();
    });
}

// Sets the size of one drain hole from the count and the pipe diameter, replacing whatever Dia
// held, then computes.
void Surverse::Holes_Change()
{
    Guarded(QStringLiteral("Holes_Change"), [&] {
        const double n = Number(Holes);
        // Written as a negation so that a text which is not a number is refused as well as a count
        // below 1.
        if (!(n >= 1)) {
            Tell(QStringLiteral("Il faut au moins un trou !"));
            Holes->setText(QStringLiteral("1"));
            return; // the count's own run, for the value 1, has computed
        }
        const double kd = Number(KD);
        if (!Construction::Finite(kd) || !Construction::Finite(n)) {
            Dia->setText(QStringLiteral("?"));
        } else if (n == 1) {
            // A single hole is the pipe less 3 mm, never below zero: 40 gives 37, and 2 gives 0.
            Dia->setText(Str(Max(0.0, kd - 3)));
        } else {
            // Several holes share half of the pipe's circumference, and each is cut down to a
            // whole millimetre: 40 * 3.14159 / 4 / 2 = 15.7 gives 15.
            Dia->setText(Str(Int(kd * 3.14159 / n / 2)));
        }
        // Needed even though writing Dia can compute by itself: an unchanged text sends no signal.
        // On a 40 mm pipe, 18 and 20 holes both give 3, yet the new count must reach Calcul.
        Changed();
    });
}

void Surverse::Dia_Change()
{
    Guarded(QStringLiteral("Dia_Change"), [&] {
        // The largest hole allowed is the one for which all the holes together take half the
        // circumference. For a 40 mm pipe with 4 holes this is 15.7, so 15.5 stands while 16 is
        // refused and becomes 15. A count of zero gives no finite limit, and the check is passed
        // over.
        const double m = Number(KD) * 3.14159 / Number(Holes) / 2;
        if (!Busy && Construction::Finite(m) && Number(Dia) > m) {
            Tell(QStringLiteral("Les trous ne peuvent pas dépasser") + Str(Int(m)) + QStringLiteral(" mm"));
            // Not checked again: on a pipe beyond 15 digits the cap is written rounded, a little above
            // itself, and would be refused once more.
            Busy = true;
            // Busy switches off only the check here, not the calculation: the handler run by this
            // text still reaches Changed, which is why this run can return without computing.
            Dia->setText(Str(Int(m)));
            Busy = false;
            return; // the capped value's own run has computed
        }
        Changed();
    });
}

// Passes the texts on as numbers in the units of the boxes (cm, l/h, %, mm) without checking them.
// Calcul must put the result through InputRefusal before using it.
Overflow::Inputs Surverse::ReadInputs() const
{
    Overflow::Inputs in;
    in.Lt = Number(KLo);
    in.Wt = Number(KLa);
    in.Ht = Number(Khe);
    in.Q = Number(KQ);
    in.Lb = Number(SurvLo);
    in.Wb = Number(SurvLa);
    in.S = Number(KS);
    in.P = Number(KP);
    in.n = Number(Holes);
    // This is the diameter of one drain hole, not of the pipe. KD is not among the inputs; the
    // rules in Holes_Change and Dia_Change tie it to Dia.
    in.D = Number(Dia);
    in.nv = Number(HolesV);
    in.Dv = Number(KDv);
    return in;
}

// Both refusals return before a box is written, so the results on show stay those of the last
// complete run and never mix two sets of inputs.
void Surverse::Calcul()
{
    using namespace Overflow;
    Guarded(QStringLiteral("Calcul"), [this] {
        const Inputs in = ReadInputs();
        if (const auto refusal = InputRefusal(in)) {
            Refuse(*refusal);
            return;
        }
        const Heads h = ComputeHeads(in);
        // Every comparison with NaN is false, so the size test alone would let it through; the
        // Finite test catches it.
        if (h.ho > kLargestOrificeHead || !Construction::Finite(h.ho)) {
            Refuse(OrificeRefusal());
            return;
        }
        KH1min->setText(WholeText(h.h1min));
        KH1max->setText(WholeText(h.h1max));
        Kh2->setText(WholeText(h.h2()));
        const auto h2 = Whole(h.h2());
        // Height, length and width are brought to decimetres, whose product is litres: 50 mm over
        // a box of 20 by 10 cm is 0.5 * 2 * 1 = 1 litre. The whole h2 is used, so the volume
        // agrees with the height shown; when there is none, "?" appears.
        VSmin->setText(h2 ? WholeText(((*h2 / 100.0) * in.Lb / 10) * in.Wb / 10) : QStringLiteral("?"));
        // The upper end takes the tank's full height, already in cm: 60 over a box of 20 by 10
        // gives 6 * 2 * 1 = 12 litres.
        VSmax->setText(WholeText(((in.Ht / 10) * in.Lb / 10) * in.Wb / 10));
        // Millimetres times cm times cm, divided by 10000, gives litres: 10 mm over 120 by 60 cm
        // is 7.2 before WholeText.
        KVmin->setText(WholeText(h.h1min * in.Lt * in.Wt / 10000));
        KVmax->setText(WholeText(h.h1max * in.Lt * in.Wt / 10000));
        const Speed s = CombSpeed(in, h);
        auto sig = [](double v) { return Construction::Finite(v) ? Format3Sig(v) : QStringLiteral("?"); };
        Kspeed->setText(sig(s.v));
        KspeedLim->setText(sig(s.limit));
        // A ratio of 1 shows as 100, the point above which the warning at the end is given.
        KPeeling->setText(sig(s.ratio * 100));

        // The vertical holes are worked out in metres, so 40 mm goes in as 0.04.
        const double dv = in.Dv / 1000;
        const VerticalLevel level = VerticalHoleLevel(dv, in.nv, in.Q);
        SetBack(Khv, level.full ? kRed : kGrey);
        Khv->setText(WholeText(level.h * 1000));
        // Here the level is in metres, hence a divisor other than the one for KVmin: 0.04 * 120 *
        // 60 / 10 = 28.8 litres.
        KV->setText(WholeText(level.h * in.Lt * in.Wt / 10));
        // Must follow the writing of Khv, whose text the drawing uses as its label.
        DrawHole(dv, level.h);
        // The warning stands beside the results it is about: every box of this run is written, and
        // the drawing made, before it opens.
        if (s.ratio > 1)
            Tell(SpeedWarning(in));
    });
}

void Surverse::DrawHole(double dv, double h)
{
    // At the screen's density; the drawing works in the box's own pixels.
    QImage image = ScreenImage(*TV, Qt::white);
    const QSize size = LogicalSize(image);
    // The larger of the two lengths, so that both the hole and a level above it fit. With a hole
    // of 0.04 and a level of 0.05, the circle takes 80 % of the height.
    scale_ = float(Max(dv, h));
    // With nothing to scale by, the drawing is skipped and the blank image replaces the old
    // picture.
    if (scale_ > 0 && Construction::Finite(scale_)) {
        const double S = scale_;
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // From here on coordinates are metres with y running downwards, so a height above the
        // hole's bottom is written as S minus that height.
        p.setTransform(QTransform::fromScale(size.width() / S, size.height() / S));
        // A pen of width 0 stays one pixel wide under the transform; a width of 1 would be a whole
        // metre.
        p.setPen(QPen(QColor(135, 206, 234), 0));
        for (const Overflow::Chord& c : Overflow::WaterChords(dv, h))
            p.drawLine(QPointF(S / 2 - c.c / 2, S - c.y), QPointF(S / 2 + c.c / 2, S - c.y));
        // The outline comes after the water chords so that it lies on top of them.
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(S / 2, S - dv / 2), dv / 2, dv / 2);
        // The arrow heads at both ends of the level's dotted line are a tenth of the scale, so
        // they look the same for holes of different sizes.
        const double m = S * 0.1;
        p.setPen(QPen(Qt::black, 0, Qt::DotLine));
        p.drawLine(QPointF(S / 2, S), QPointF(S / 2, S - h));
        p.setPen(QPen(Qt::black, 0));
        p.drawLine(QPointF(S / 2, S), QPointF(S / 2 - m / 2, S - m));
        p.drawLine(QPointF(S / 2, S), QPointF(S / 2 + m / 2, S - m));
        p.drawLine(QPointF(S / 2, S - h), QPointF(S / 2 - m / 2, S - h + m));
        p.drawLine(QPointF(S / 2, S - h), QPointF(S / 2 + m / 2, S - h + m));
        // The label in pixels, so that its size does not follow the hole's.
        p.resetTransform();
        // Pixels per metre, taken from the height and used across as well, which fits because the
        // picture is square.
        const double k = size.height() / S;
        const QFontMetricsF fm(p.font());
        // The middle of the dotted line, moved up by half the text's height, gives the top of the
        // label. drawText wants the baseline, so the ascent is added below.
        const double y = ((S - h) + S) / 2 * k - fm.height() / 2;
        p.drawText(QPointF(S / 2 * k, y + fm.ascent()), Khv->text());
    }
    // Outside the block, so that the blank image is shown too; by now the painter has been
    // destroyed and no longer holds the image.
    TV->Image = image;
    TV->update();
}
