// The change handlers of the light-distribution window: limits with their messages and corrections,
// the inputs that depend on each other, the catalogue tank forgotten when a tank dimension changes,
// and the redraw after every change.

#include "Angles.h"

#include <QScopeGuard>

#include <cmath>

#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Distribution;

namespace {
double V(const QLineEdit* box)
{
    return BoxNumber(box);
}

// The spacing the ramp-length check corrects to: each of `count` sources in the middle of an equal
// share of the length, with three significant figures. A length that refuses that spacing as well (a
// negative one) gets the longest spacing it accepts, rounded down, and a single source, which no
// spacing makes fit such a length, none: a correction the check refused in turn came back at every
// later change of the box.
QString HeldSpacing(double length, int count)
{
    const QString share = Format3Sig(length / count);
    if (!(length < TypedNumber(share) * (count - 1)))
        return share;
    const double longest = length / (count - 1);
    if (count < 2 || !std::isfinite(longest) || longest == 0)
        return QStringLiteral("0");
    const double scale = std::pow(10.0, 2 - std::floor(std::log10(std::fabs(longest))));
    return Format3Sig(std::floor(longest * scale) / scale);
}
} // namespace

void Angles::ForgetTank()
{
    if (Loading)
        return;
    Tank->setCurrentIndex(0);
    Tank_Click();
}

// A tank size the keeper types is no longer the catalogue tank's; one filled by the program (a layout
// file, a catalogue tank) only moves the pictures.
void Angles::TankSizeChange()
{
    if (Loading) {
        LayOut();
        return;
    }
    ForgetTank();
    LayOut();
    CalculNecessaire();
}

// A layer thickness (glass, water, sand), kept in millimetres for the drawing.
void Angles::LayerChange(QLineEdit* box, float& mm)
{
    if (Loading)
        return;
    FilterNumericInput(Loading, box);
    mm = static_cast<float>(V(box) * 10);
    LayOut();
    CalculNecessaire();
}

void Angles::KBelt_Change(int)
{
    if (Loading)
        return;
    ForgetTank();
    CalculNecessaire();
}

void Angles::KDr_Change(int)
{
    if (Loading)
        return;
    CalculNecessaire();
}

void Angles::KDs_Change(int i)
{
    if (Loading)
        return;
    Loading = true;
    if (V(KL[i]) < V(KDs[i]) * (n[i] - 1)) {
        MsgBoxLogged(QStringLiteral("La rampe ne peut pas être plus longue que le bac;") + u'\n' +
                         QStringLiteral("la distance entre sources va être ajustée."),
                     vbExclamation, Caption());
        if (n[i] != 0)
            KDs[i]->setText(HeldSpacing(V(KL[i]), n[i]));
    }
    if (!KW[i]->isEnabled())
        KW[i]->setText(Str(V(KDs[i]) * (n[i] - 1)));
    Loading = false;
    if (SpacingRecompute)
        return;
    SpacingRecompute = true;
    const auto done = qScopeGuard([this] { SpacingRecompute = false; });
    CalculNecessaire();
}

void Angles::KR_Change(int i)
{
    if (Loading)
        return;
    Loading = true;
    if (V(KR[i]) == 0)
        KR[i]->setText(Str(1));
    KR[i]->setText(Str(Int(V(KR[i]))));
    Loading = false;
    CalculNecessaire();
    Adjust[i]->setEnabled(V(KR[i]) > 1);
}

void Angles::KS_Change()
{
    LayerChange(KS, SandMm);
}

void Angles::KSurv_Change(int)
{
    TankSizeChange();
}

void Angles::KA_Change(int i)
{
    if (V(KA[i]) < 1) {
        MsgBoxLogged(QStringLiteral("L'angle de source doit être supérieur à 0°"), vbExclamation, Caption());
        KA[i]->setText(QStringLiteral("1"));
    } else if (V(KA[i]) > 179) {
        MsgBoxLogged(QStringLiteral("L'angle doit être inférieur à 180°"), vbExclamation, Caption());
        KA[i]->setText(QStringLiteral("179"));
    }
    CalculNecessaire();
}

void Angles::KE_Change()
{
    LayerChange(KE, WaterMm);
}

void Angles::KH_Change()
{
    TankSizeChange();
}

void Angles::KI_Change()
{
    if (Loading)
        return;
    FilterNumericInput(Loading, KI);
    CalculNecessaire();
}

void Angles::KL_Change(int)
{
    TankSizeChange();
}

void Angles::KN_Change(int i)
{
    if (V(KN[i]) > MaxSourcesAlong) {
        MsgBoxLogged(QStringLiteral("Le nombre de sources ne peut pas être supérieur à 100"), vbExclamation,
                     Caption());
        KN[i]->setText(QStringLiteral("100"));
    }
    if (Loading)
        return;
    Loading = true;
    if (V(KL[i]) < V(KDs[i]) * (V(KN[i]) - 1)) {
        MsgBoxLogged(QStringLiteral("La rampe ne peut pas être plus longue que le bac;") + u'\n' +
                         QStringLiteral("le nombre de sources va être ajusté."),
                     vbExclamation, Caption());
        // Within the limit of 100 just checked: two negative lengths give a count above it, which
        // would be refused in turn.
        KN[i]->setText(Str(Min(double(MaxSourcesAlong), Max(1.0, V(KL[i]) / V(KDs[i])))));
    }
    KN[i]->setText(Str(Max(1.0, Int(V(KN[i])))));
    n[i] = SourcesAlong(V(KN[i]));
    KW[i]->setText(Str(V(KDs[i]) * (n[i] - 1)));
    Loading = false;
    InitSources(true);
    CalculNecessaire();
}

void Angles::KV_Change()
{
    LayerChange(KV, GlassMm);
}

void Angles::KW_Change(int i)
{
    if (Loading)
        return;
    Loading = true;
    // An extent beyond the range of numbers (which the window draws as the largest one) could not be
    // saved and read back: the extent the spacing gives stands again.
    if (!std::isfinite(TypedNumber(KW[i]->text()))) {
        MsgBoxLogged(QStringLiteral("La dimension de la source est trop grande."), vbExclamation, Caption());
        KW[i]->setText(Str(V(KDs[i]) * n[i]));
    }
    // A direction without sources has no share to give.
    if (n[i] != 0)
        KDs[i]->setText(Str(V(KW[i]) / n[i]));
    Loading = false;
    CalculNecessaire();
}

void Angles::KY_Change()
{
    if (Loading)
        return;
    // One correction, not checked again: under half a centimetre of water no height meets both
    // limits, and each correction would call for the other without end. The 1 cm minimum wins.
    const auto correct = [this](const QString& height) {
        Loading = true;
        KY->setText(height);
        Loading = false;
    };
    if (V(KY) > 2 * V(KE)) {
        MsgBoxLogged(QStringLiteral("La rampe est trop haute (maximum 2 fois la hauteur d'eau).") +
                         QStringLiteral("\r\n") + QStringLiteral("La hauteur va être ajustée."),
                     vbExclamation, Caption());
        // The tank height only when it is itself in range.
        correct(V(KH) >= 1 && V(KH) <= 2 * V(KE) ? KH->text() : Str(Max(1.0, 2 * V(KE))));
    } else if (V(KY) < 1) {
        MsgBoxLogged(QStringLiteral("La rampe est trop basse (minimum = 1 cm).") + QStringLiteral("\r\n") +
                         QStringLiteral("La hauteur va être ajustée."),
                     vbExclamation, Caption());
        correct(QStringLiteral("1"));
    }
    SetBack(KY, 255, 255, 255);
    LayOut();
    CalculNecessaire();
}

void Angles::StrutD_Change()
{
    if (Loading)
        return;
    ForgetTank();
    CalculNecessaire();
}

void Angles::StrutN_Change()
{
    // The distance between struts needs two of them, their width one.
    const auto needs = [this](QLineEdit* box, int struts) {
        if (V(StrutN) < struts) {
            box->clear();
            SetEnabledGrey(box, false);
        } else {
            SetEnabledGrey(box, true);
        }
    };
    needs(StrutD, 2);
    needs(StrutW, 1);
    ForgetTank();
    CalculNecessaire();
}

void Angles::StrutW_Change()
{
    if (Loading)
        return;
    CalculNecessaire();
}

void Angles::SurvPos_Click()
{
    const bool none = SurvPos->currentIndex() <= 0;
    for (int i = 1; i <= 2; ++i) {
        // Sizes filled by the program (a layout file, a catalogue tank) stay as they were written,
        // so that a layout reads back as it was saved.
        if (none && !Loading)
            KSurv[i]->clear();
        SetEnabledGrey(KSurv[i], !none);
    }
    ForgetTank();
    CalculNecessaire();
}
