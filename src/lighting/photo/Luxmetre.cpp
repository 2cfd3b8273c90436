/*
 * Reads six entries about a photograph and its lamps and turns them into three results. The text
 * boxes hold all the data: Calcul_Click converts them with TypedNumber, gets the illuminance from
 * Photo::MeterIlluminance and derives the flux and the efficiency from it. ReadParameter and
 * WriteParameters carry the entries under five keys, and AfterParameters recalculates when a
 * parameter file was found, so the results themselves are not written. Busy silences KF_Change
 * while ResetControls empties the boxes.
 */
#include "Luxmetre.h"

#include "exposure.h"

#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/tool/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

using Widgets::Twips;

Luxmetre::Luxmetre() : ToolForm(QStringLiteral("Luxmetre"), QStringLiteral("Luxmètre"))
{
    QWidget* sheet = Widgets::Sheet(this, 8);
    QFont bold = sheet->font();
    bold.setBold(true);

    Picture1 = new PhotoBox(sheet);
    Picture1->setGeometry(Twips(120, 120, 6975, 4215));
    // The geometry must be set first: the drawing is made once at the box's size, and PhotoBox
    // paints it unscaled.
    Picture1->Image = SetUpDrawing(Picture1->size());

    auto label = [&](const QString& text, int left, int top, int width) {
        QLabel* l = Widgets::Label(sheet, text, Twips(left, top, width, 285));
        // The captions were measured for a narrower font than ours.
        QFont f = l->font();
        f.setPointSizeF(7.5);
        l->setFont(f);
        return l;
    };
    auto box = [&](int left, int top, bool result) {
        QLineEdit* b = Widgets::Box(sheet, Twips(left, top, 1095, 285));
        if (result) {
            Widgets::Result(b);
            b->setFont(bold);
        }
        return b;
    };
    // The left column of boxes stands right of its longest caption, "Puissance lumineuse [Lumens]".
    constexpr int kLeftBoxes = 2460;
    label(QStringLiteral("Longueur de l'dudidure [cm]"), 120, 4440, 2250);
    KLo = box(kLeftBoxes, 4440, false);
    label(QStringLiteral("Largeur de l'dudidure [cm]"), 3720, 4440, 2250);
    KLa = box(6000, 4440, false);
    label(QStringLiteral("Puissance électrique [W]"), 120, 4800, 2250);
    KW = box(kLeftBoxes, 4800, false);
    label(QStringLiteral("Sensibilité [ISO]"), 3720, 4800, 2250);
    KISO = box(6000, 4800, false);
    label(QStringLiteral("Vitesse 1/"), 120, 5160, 2250);
    KV = box(kLeftBoxes, 5160, false);
    label(QStringLiteral("è de seconde"), 3600, 5160, 1300);
    label(QStringLiteral("Ouverture /F"), 4920, 5160, 1050);
    KF = box(6000, 5160, false);
    Calcul = new QPushButton(QStringLiteral("Calcul"), sheet);
    Calcul->setGeometry(Twips(120, 5520, 3375, 285));
    label(QStringLiteral("Eclairement [Lux]"), 3720, 5520, 2250);
    KE = box(6000, 5520, true);
    // The caption is 2460 - 120 = 2340 twips wide, so it ends exactly where its box begins.
    label(QStringLiteral("Puissance lumineuse [Lumens]"), 120, 5880, kLeftBoxes - 120);
    KP = box(kLeftBoxes, 5880, true);
    label(QStringLiteral("Rendement [Lm/W]"), 3720, 5880, 2250);
    KR = box(6000, 5880, true);
    setTabOrder(KLo, KLa);
    setTabOrder(KLa, KW);
    setTabOrder(KW, KISO);
    setTabOrder(KISO, KV);
    setTabOrder(KV, KF);
    setTabOrder(KF, Calcul);

    connect(Calcul, &QPushButton::clicked, this, [this] { Calcul_Click(); });
    connect(KF, &QLineEdit::textChanged, this, [this] { KF_Change(); });

    const QSize client = Twips(0, 0, 7185, 6225).size();
    FixPageSize(*sheet, client);
    ResetControls();
}

void Luxmetre::ResetControls()
{
    // clear() on KF emits textChanged; with Busy up, KF_Change returns before filtering.
    Busy = true;
    for (QLineEdit* b : {KLo, KLa, KW, KISO, KV, KF, KE, KP, KR})
        b->clear();
    Busy = false;
}

// Keys may come in any order, but LoLa takes two values, length then width, as WriteParameters
// puts them. An unknown key consumes nothing and returns false.
bool Luxmetre::ReadParameter(const QString& key, ListReader& in)
{
    if (key == QStringLiteral("LoLa")) {
        KLo->setText(in.Next());
        KLa->setText(in.Next());
    } else if (key == QStringLiteral("W")) {
        KW->setText(in.Next());
    } else if (key == QStringLiteral("V")) {
        KV->setText(in.Next());
    } else if (key == QStringLiteral("ISO")) {
        KISO->setText(in.Next());
    } else if (key == QStringLiteral("F")) {
        KF->setText(in.Next());
    } else {
        return false;
    }
    return true;
}

void Luxmetre::WriteParameters(LineWriter& out)
{
    out.Text(QStringLiteral("LoLa")).Text(KLo->text()).Text(KLa->text()).EndLine();
    out.Text(QStringLiteral("W")).Text(KW->text()).EndLine();
    out.Text(QStringLiteral("V")).Text(KV->text()).EndLine();
    out.Text(QStringLiteral("ISO")).Text(KISO->text()).EndLine();
    out.Text(QStringLiteral("F")).Text(KF->text()).EndLine();
}

void Luxmetre::AfterParameters()
{
    // A first run has no file: empty fields, no results, no message.
    if (ParameterFileFound())
        Calcul_Click();
}

void Luxmetre::KF_Change()
{
    if (Busy)
        return;
    Guarded(QStringLiteral("KF_Change"), [this] { FilterNumericInput(Busy, KF); });
}

void Luxmetre::Calcul_Click()
{
    Guarded(QStringLiteral("Calcul_Click"), [this] {
        // Centimetres become metres, so that lux times lo * la gives lumens: 120 cm is used as
        // 1.2.
        const double lo = TypedNumber(KLo->text()) / 100, la = TypedNumber(KLa->text()) / 100;
        // The speed box holds the denominator alone: 125 stands for 1/125 second.
        const double n = TypedNumber(KF->text()), v = TypedNumber(KV->text());
        const double iso = TypedNumber(KISO->text());
        // Written as a negated test so that a NaN is refused too. A refusal returns before any
        // result box is touched.
        if (!(iso >= 1)) {
            KISO->setFocus();
            MsgBoxLogged(QStringLiteral("La sensibilité ISO ne peut pas être inférieure à 1"), vbExclamation,
                         windowTitle());
            return;
        }
        const double w = TypedNumber(KW->text());
        // Besides refusing small values, this keeps the division by w below away from zero.
        if (!(w >= 1)) {
            KW->setFocus();
            MsgBoxLogged(QStringLiteral("La puissance électrique ne peut pas être inférieure à 1 watt"),
                         vbExclamation, windowTitle());
            return;
        }
        // Values too large for the formulas show "?" and nothing else.
        auto put = [](QLineEdit* box, double value, const QString& text) {
            // A NaN or an infinity also ends up as "?", as does a magnitude of 1e15 or more.
            box->setText(std::isfinite(value) && std::fabs(value) < 1e15 ? text : QStringLiteral("?"));
        };
        const double e = Photo::MeterIlluminance(n, v, iso);
        put(KE, e, Photo::HundredsDotted(e));
        // 500 lux over 120 x 50 cm gives 500 * 1.2 * 0.5 = 300 lumens; with 30 W the efficiency is
        // 10.
        const double flux = e * lo * la;
        put(KP, flux, Photo::HundredsDotted(flux));
        // The size test looks at the unrounded quotient, while the text shows its whole part: 2000
        // lumens for 30 W show 66.
        put(KR, flux / w, Str(Int(flux / w)));
    });
}
