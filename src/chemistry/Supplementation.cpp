/*
 * Works out the salts, in grams and dosing solutions, that bring an aquarium's calcium, magnesium
 * and alkalinity from measured to desired values. The box texts themselves hold the figures: a
 * change handler filters the edited box, has the Dosing functions compute gram texts from the two
 * columns and the volume, writes those, then calls Dilution, which reads them back to plan the
 * solutions and the salinity afterwards. Grams must therefore be written before Dilution runs.
 * Busy is the shared guard: while it is set, the box handlers return at once, so linked boxes can
 * be filled without answering each other.
 */
#include "Supplementation.h"

#include "CaMgKH.h"
#include "Pictograms.h"
#include "dosing.h"
#include "shell/core/BusyScope.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/launcher/Usage.h"
#include "shell/tool/ToolTable.h"
#include "shell/tool/Widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>

using namespace Dosing;

namespace {

// Yellow marks a desired magnesium that Ca_Change raised by itself; white is the normal input
// background, restored by Mg_Change and ResetControls.
const QColor kRaised(255, 255, 0);
const QColor kInput(255, 255, 255);

using Widgets::SetBack;

} // namespace

// Builds all the widgets first, then the connections, then calls ResetControls, which touches
// nearly every box and so can only run once they all exist. Positions are fixed pixels: a product
// row takes the y of the element it corrects, so moving one of the y constants moves both sides
// together.
Supplementation::Supplementation()
    : ToolForm(QStringLiteral("Supplementation"), QStringLiteral("Supplémentation"))
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    resize(935, 450);

    // Inputs: row labels, the two columns, the units.
    const int col0 = 70, col1 = 172, unit = 274, colW = 98;
    Widgets::Label(central, QStringLiteral("Mesurés"), {col0, 4, colW, 22}, Qt::AlignHCenter);
    Widgets::Label(central, QStringLiteral("Souhaités"), {col1, 4, colW, 22}, Qt::AlignHCenter);

    Widgets::Label(central, QStringLiteral("Salinité"), {4, 30, 66, 22});
    SalOld = Widgets::Box(central, QStringLiteral("SalOld"), {col0, 30, colW, 22}, Qt::AlignLeft);
    SalNew =
        Widgets::Result(Widgets::Box(central, QStringLiteral("SalNew"), {col1, 30, colW, 22}, Qt::AlignLeft));
    Widgets::Label(central, QStringLiteral("ppt"), {unit, 30, 40, 22});
    Widgets::Label(central, QStringLiteral("Densité"), {4, 56, 66, 22});
    RhoOld = Widgets::Box(central, QStringLiteral("RhoOld"), {col0, 56, colW, 22}, Qt::AlignLeft);
    RhoNew =
        Widgets::Result(Widgets::Box(central, QStringLiteral("RhoNew"), {col1, 56, colW, 22}, Qt::AlignLeft));
    Widgets::Label(central, QStringLiteral("à 25°C"), {unit, 56, 45, 22});

    auto* taux = Widgets::Label(central, QStringLiteral("Taux"), {4, 86, 66, 22});
    QFont bold = taux->font();
    bold.setBold(true);
    taux->setFont(bold);

    const int yMg = 110, yKH = 170, yCaCO3 = 222, yCa = 288, step = 26;
    // Creates the measured box (index 0) and the desired box (index 1) of one element. The
    // handlers rely on this order throughout: a correction is always box 1 minus box 0.
    const auto pair = [&](std::array<QLineEdit*, 2>& boxes, const QString& name, int y) {
        boxes[0] = Widgets::Box(central, name + QStringLiteral("0"), {col0, y, colW, 22}, Qt::AlignLeft);
        boxes[1] = Widgets::Box(central, name + QStringLiteral("1"), {col1, y, colW, 22}, Qt::AlignLeft);
    };
    Widgets::Label(central, QStringLiteral("Mg"), {4, yMg, 66, 22});
    pair(Mg, QStringLiteral("Mg"), yMg);
    Widgets::Label(central, QStringLiteral("ppm"), {unit, yMg, 40, 22});
    Widgets::Label(central, QStringLiteral("KH"), {4, yKH, 66, 22});
    pair(KH, QStringLiteral("KH"), yKH);
    Widgets::Label(central, QStringLiteral("°"), {unit, yKH, 40, 22});
    Widgets::Label(central, QStringLiteral("CaCO3"), {4, yCaCO3, 66, 22});
    pair(ppmCaCO3, QStringLiteral("ppmCaCO3"), yCaCO3);
    Widgets::Label(central, QStringLiteral("ppm"), {unit, yCaCO3, 40, 22});
    Widgets::Label(central, QStringLiteral("Ca"), {4, yCa, 66, 22});
    pair(Ca, QStringLiteral("Ca"), yCa);
    Widgets::Label(central, QStringLiteral("ppm"), {unit, yCa, 40, 22});

    Widgets::Label(central, QStringLiteral("Volume"), {4, 346, 66, 22});
    V = Widgets::Box(central, QStringLiteral("V"), {col0, 346, colW, 22}, Qt::AlignLeft);
    Widgets::Label(central, QStringLiteral("Litres"), {col1 + 6, 346, 60, 22});

    // Each button is one pixel wider than its column on both sides: for i = 0 it starts at 69 and
    // is 100 wide, around boxes that start at 70 and are 98 wide. The index passed on tells
    // ViewCaMgKH_Click which column to show.
    for (int i = 0; i < 2; ++i) {
        ViewCaMgKH[i] = new QPushButton(QStringLiteral("Voir KH, Ca, Mg"), central);
        ViewCaMgKH[i]->setGeometry((i == 0 ? col0 : col1) - 1, 384, colW + 2, 28);
        connect(ViewCaMgKH[i], &QPushButton::clicked, this, [this, i] { ViewCaMgKH_Click(i); });
    }

    // Products: one row per salt, level with the element it corrects.
    const int xName = 320, xGrams = 704, xSolution = 774, xDay = 854;
    auto* heading = Widgets::Label(central, QStringLiteral("Produits à ajouter"), {xName, 4, 300, 22});
    heading->setFont(bold);
    Widgets::Label(central, QStringLiteral("grammes"), {xGrams - 4, 30, 66, 44}, Qt::AlignHCenter);
    Widgets::Label(central, QStringLiteral("pour [ml] de solution"), {xSolution, 30, 76, 44},
                   Qt::AlignHCenter)
        ->setWordWrap(true);
    Widgets::Label(central, QStringLiteral("ajouter [ml] par jour"), {xDay, 30, 76, 44}, Qt::AlignHCenter)
        ->setWordWrap(true);

    // The three boxes of a product are, in order, grams, ml of solution and ml per day. Dilution
    // reads index 0 and writes 1 and 2, so the order must not change.
    const auto row = [&](std::array<QLineEdit*, 3>& boxes, const QString& name, int y) {
        boxes[0] = Widgets::Result(
            Widgets::Box(central, name + QStringLiteral("0"), {xGrams, y, 62, 22}, Qt::AlignLeft));
        boxes[1] = Widgets::Result(
            Widgets::Box(central, name + QStringLiteral("1"), {xSolution, y, 72, 22}, Qt::AlignLeft));
        boxes[2] = Widgets::Result(
            Widgets::Box(central, name + QStringLiteral("2"), {xDay, y, 72, 22}, Qt::AlignLeft));
    };
    Widgets::Label(central, QStringLiteral("Chlorure de magnésium hexahydraté (MgCl2 6H2O)"),
                   {xName, yMg, 380, 22});
    row(MgCl2_6H2O, QStringLiteral("MgCl2_6H2O"), yMg);
    SO4 = new QCheckBox(QStringLiteral("+ sulfate de magnésium heptahydraté (MgSO4 7H2O)"), central);
    SO4->setGeometry(xName, yMg + step, 380, 22);
    row(MgSO4_7H2O, QStringLiteral("MgSO4_7H2O"), yMg + step);

    Widgets::Label(central, QStringLiteral("Carbonate de sodium (Na2CO3)"), {xName, yKH, 380, 22});
    row(Na2CO3, QStringLiteral("Na2CO3"), yKH);
    Widgets::Label(central, QStringLiteral("OU carbonate de sodium hydraté (Na2CO3 2H2O)"),
                   {xName, yKH + step, 380, 22});
    row(Na2CO3_2H2O, QStringLiteral("Na2CO3_2H2O"), yKH + step);

    Bicarbonate = new QCheckBox(QStringLiteral("+ Hydrogénocarbonate de sodium (NaHCO3)"), central);
    Bicarbonate->setGeometry(xName, yCaCO3, 300, 22);
    LabelpH = Widgets::Label(central, QStringLiteral("pH"), {xName + 302, yCaCO3, 24, 22}, Qt::AlignRight);
    pH = Widgets::Box(central, QStringLiteral("pH"), {xName + 330, yCaCO3, 44, 22}, Qt::AlignLeft);
    row(NaHCO3, QStringLiteral("NaHCO3"), yCaCO3);
    Widgets::Label(central, QStringLiteral("OU"), {xName, yCaCO3 + step + 4, 24, 22});
    Widgets::Label(central, QStringLiteral("Hydroxyde de Sodium (NaOH)"),
                   {xName + 26, yCaCO3 + step + 4, 190, 22});
    Picture = new QLabel(central);
    Picture->setGeometry(xName + 220, yCaCO3 + step, 32, 32);
    Picture->setPixmap(CorrosivePictogram());
    Picture->setToolTip(QStringLiteral("Produit corrosif à utiliser avec précaution !"));
    row(NaOH, QStringLiteral("NaOH"), yCaCO3 + step + 4);

    Widgets::Label(central, QStringLiteral("Chlorure de calcium (CaCl2)"), {xName, yCa, 380, 22});
    row(CaCl2, QStringLiteral("CaCl2"), yCa);
    Widgets::Label(central, QStringLiteral("OU chlorure de calcium dihydraté (CaCl2 2H2O)"),
                   {xName, yCa + step, 380, 22});
    row(CaCl2_2H2O, QStringLiteral("CaCl2_2H2O"), yCa + step);

    // textChanged fires for setText as well as for typing, so a handler that writes into another
    // input box sets off that box's handler too, unless Busy is set or signals are blocked.
    for (int i = 0; i < 2; ++i) {
        connect(Ca[i], &QLineEdit::textChanged, this, [this, i] { Ca_Change(i); });
        connect(Mg[i], &QLineEdit::textChanged, this, [this, i] { Mg_Change(i); });
        connect(KH[i], &QLineEdit::textChanged, this, [this, i] { KH_Change(i); });
        connect(ppmCaCO3[i], &QLineEdit::textChanged, this, [this, i] { ppmCaCO3_Change(i); });
    }
    connect(pH, &QLineEdit::textChanged, this, [this] { pH_Change(); });
    connect(V, &QLineEdit::textChanged, this, [this] { V_Change(); });
    connect(SalOld, &QLineEdit::textChanged, this, [this] { SalOld_Change(); });
    connect(RhoOld, &QLineEdit::textChanged, this, [this] { RhoOld_Change(); });
    // textEdited fires only for the user's own typing, not for setText, so the flag tells a typed
    // density from one written by SalOld_Change or ResetControls.
    connect(RhoOld, &QLineEdit::textEdited, this, [this] { rhoOldEdited_ = true; });
    connect(RhoOld, &QLineEdit::editingFinished, this, [this] { RhoOld_Finished(); });
    connect(SO4, &QCheckBox::toggled, this, [this] { SO4_Click(); });
    connect(Bicarbonate, &QCheckBox::toggled, this, [this] { Bicarbonate_Click(); });

    ResetControls();
}

// Maps a product number to its row of boxes, so that loops over ProductCount can reach them. The
// Dosing:: prefix on the cases is needed because the members of the same names hide the
// enumerators inside this class. The default stands for MgSO4_7H2O but also catches any other
// value: a product added to the enumeration without a case here would silently write into the
// magnesium sulfate row.
std::array<QLineEdit*, 3>& Supplementation::ProductBoxes(int product)
{
    switch (Product(product)) {
    case Dosing::CaCl2: return CaCl2;
    case Dosing::CaCl2_2H2O: return CaCl2_2H2O;
    case Dosing::NaHCO3: return NaHCO3;
    case Dosing::Na2CO3: return Na2CO3;
    case Dosing::Na2CO3_2H2O: return Na2CO3_2H2O;
    case Dosing::NaOH: return NaOH;
    case Dosing::MgCl2_6H2O: return MgCl2_6H2O;
    default: return MgSO4_7H2O;
    }
}

void Supplementation::ResetControls()
{
    // A new opening starts from the design texts with nothing computed, as a fresh window would:
    // no handler runs for these writes.
    std::vector<QObject*> all;
    // findChildren also returns the result boxes, so every line edit in the window is silenced.
    // The blockers live in a vector and release their widgets when the function returns, after the
    // last write.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        all.push_back(box);
    all.push_back(SO4);
    all.push_back(Bicarbonate);
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QObject* o : all)
        quiet.push_back(std::make_unique<QSignalBlocker>(o));

    // Both columns get the same figures, so there is nothing to correct and the zeros in the
    // product rows agree with them. No conversion runs here, so linked texts must be kept
    // consistent by hand: 9 degrees of KH goes with 160.63 ppm, about 17.85 ppm per degree, and
    // salinity 35 goes with 1.0261.
    for (int i = 0; i < 2; ++i) {
        Mg[i]->setText(QStringLiteral("1290"));
        KH[i]->setText(QStringLiteral("9"));
        ppmCaCO3[i]->setText(QStringLiteral("160.63"));
        Ca[i]->setText(QStringLiteral("413"));
        for (QLineEdit* box : {Mg[i], KH[i], ppmCaCO3[i], Ca[i]}) {
            box->setToolTip(QString());
            SetBack(box, kInput);
        }
    }
    V->setText(QStringLiteral("100"));
    pH->setText(QStringLiteral("8.25"));
    SalOld->setText(QStringLiteral("35"));
    RhoOld->setText(QStringLiteral("1.0261"));
    SalNew->setText(QStringLiteral("35"));
    RhoNew->setText(QStringLiteral("1.0261"));
    for (int p = 0; p < ProductCount; ++p) {
        auto& boxes = ProductBoxes(p);
        for (QLineEdit* box : boxes) {
            box->setText(QStringLiteral("0"));
            box->setToolTip(QString());
        }
    }
    SO4->setChecked(false);
    Bicarbonate->setChecked(false);
    // Hidden explicitly, because the blocked toggled signal does not reach Bicarbonate_Click,
    // which normally matches the pH box to the checkbox.
    pH->setVisible(false);
    LabelpH->setVisible(false);
    Busy = false;
    rhoOldEdited_ = false;
}

// Sets the fixed tips: solubility on the gram boxes, and the largest correction on the measured
// boxes. It has to follow ResetControls, which blanks these same tips. The handlers write their
// shortfall tips on the desired boxes, so they do not overwrite the ones set here.
void Supplementation::AfterParameters()
{
    // No computation at load: every result keeps its design text until the first edit.
    for (int p = 0; p < ProductCount; ++p)
        ProductBoxes(p)[0]->setToolTip(SolubilityTip(Product(p)));
    Ca[0]->setToolTip(MaxCorrectionTip(10, QStringLiteral("ppm")));
    Mg[0]->setToolTip(MaxCorrectionTip(30, QStringLiteral("ppm")));
    KH[0]->setToolTip(MaxCorrectionTip(1, QStringLiteral("°")));
    // Adding 0.5 before Int rounds to the nearest whole number: a factor of 17.85 becomes 18.35
    // and shows as 18, the ppm equivalent of the one-degree limit on the KH box.
    ppmCaCO3[0]->setToolTip(MaxCorrectionTip(Int(kPpmPerDKH + 0.5), QStringLiteral("ppm")));
}

// Common wrapper for the handlers' work. The callback handed to RunReported clears Busy; if Busy
// stayed set, every guarded handler would return immediately and the boxes would stop responding.
// Handlers call each other, so these wrappers nest.
void Supplementation::Handled(const QString& location, const std::function<void()>& f)
{
    RunReported(this, location, f, [this] { Busy = false; });
}

// Recomputes the calcium salts from both columns; index only selects the box to filter. V_Change
// also calls it directly, to redo the grams for a new volume, and Busy must be clear for that call
// to do anything.
void Supplementation::Ca_Change(int index)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, Ca[index]);
    Handled(QStringLiteral("Ca_Change dans Supplementation"), [this] {
        const double measured = TypedNumber(Ca[0]->text());
        const double desired = TypedNumber(Ca[1]->text());
        Ca[1]->setToolTip(ShortfallTip(desired, measured));
        const CalciumSalts s = CalciumSaltTexts(ElementGrams(measured, desired, TypedNumber(V->text())));
        CaCl2_2H2O[0]->setText(s.cacl2_2h2o);
        CaCl2[0]->setText(s.cacl2);
        // More calcium needs the magnesium of natural seawater beside it; the desired magnesium is
        // raised, never lowered, and shown in yellow so the keeper sees it was changed for them.
        if (const auto raised = RaisedMagnesium(desired, TypedNumber(Mg[1]->text()))) {
            Mg[1]->setText(*raised); // Mg_Change(1) runs in full
            // Must come after the setText, since the Mg_Change(1) it triggers ends by painting the
            // box white and would wipe out the yellow.
            SetBack(Mg[1], kRaised);
        }
        Dilution();
    });
}

// Refreshes the shortfall tip and leaves the grams to SO4_Click, which reads both magnesium boxes
// itself.
void Supplementation::Mg_Change(int index)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, Mg[index]);
    Handled(QStringLiteral("Mg_Change dans Supplementation"), [this, index] {
        Mg[1]->setToolTip(ShortfallTip(TypedNumber(Mg[1]->text()), TypedNumber(Mg[0]->text())));
        SO4_Click();
        // A new desired value, typed by the user, is no longer an automatic one, so the yellow
        // goes. When the change comes from Ca_Change, that method paints the box yellow again
        // straight afterwards.
        if (index == 1)
            SetBack(Mg[1], kInput);
    });
}

// Computes the magnesium salts, both for the checkbox and for Mg_Change and V_Change. Both gram
// boxes are rewritten each time, so no figure from the previous checkbox state remains. There is
// no Busy test: a direct call always recomputes.
void Supplementation::SO4_Click()
{
    Handled(QStringLiteral("SO4_Click dans Supplementation"), [this] {
        const double grams =
            ElementGrams(TypedNumber(Mg[0]->text()), TypedNumber(Mg[1]->text()), TypedNumber(V->text()));
        const MagnesiumSalts s = MagnesiumSaltTexts(grams, SO4->isChecked());
        MgCl2_6H2O[0]->setText(s.mgcl2_6h2o);
        MgSO4_7H2O[0]->setText(s.mgso4_7h2o);
        Dilution();
    });
}

// KH and ppm CaCO3 are two views of the same alkalinity, and the ppm pair is the one the salts are
// computed from. The ppm box of the same column therefore has to be updated before
// Bicarbonate_Click reads it.
void Supplementation::KH_Change(int index)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, KH[index]);
    Handled(QStringLiteral("KH_Change dans Supplementation"), [this, index] {
        {
            // Without Busy, writing the ppm box would start ppmCaCO3_Change, which would convert
            // back and replace the KH text while the user is typing it. The inner scope ends
            // before the recomputation, so Busy covers this write only.
            BusyScope busy(Busy);
            ppmCaCO3[index]->setText(PpmCaCO3TextFromKH(TypedNumber(KH[index]->text())));
        }
        Bicarbonate_Click();
    });
}

// Mirror of KH_Change: the ppm text is the source, and the KH box of the same column is rewritten
// under Busy so that it does not convert back.
void Supplementation::ppmCaCO3_Change(int index)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, ppmCaCO3[index]);
    Handled(QStringLiteral("ppmCaCO3_Change dans Supplementation"), [this, index] {
        ppmCaCO3[1]->setToolTip(
            ShortfallTip(TypedNumber(ppmCaCO3[1]->text()), TypedNumber(ppmCaCO3[0]->text())));
        {
            BusyScope busy(Busy);
            KH[index]->setText(KHTextFromPpmCaCO3(TypedNumber(ppmCaCO3[index]->text())));
        }
        Bicarbonate_Click();
    });
}

// Brings the pH into 1 to 14 before it is used. A correction is written with Busy clear, so this
// handler runs again for the corrected text; the outer call then reads the box afresh. Typing 15
// gives one message, the box becomes 14, and both passes compute with 14.
void Supplementation::pH_Change()
{
    if (Busy)
        return;
    FilterNumericInput(Busy, pH);
    Handled(QStringLiteral("pH_Change dans Supplementation"), [this] {
        if (TypedNumber(pH->text()) < 1) {
            MsgBoxLogged(QStringLiteral("Le pH ne peut pas être inférieur à 1."), vbExclamation,
                         windowTitle());
            pH->setText(QStringLiteral("1"));
        }
        if (TypedNumber(pH->text()) > 14) {
            MsgBoxLogged(QStringLiteral("Le pH ne peut pas être supérieur à 14."), vbExclamation,
                         windowTitle());
            pH->setText(QStringLiteral("14"));
        }
        Bicarbonate_Click();
    });
}

// Computes all the carbonate salts, whichever box or checkbox changed, and shows the pH only while
// bicarbonate is chosen. The other handlers call it as their common last step for alkalinity.
void Supplementation::Bicarbonate_Click()
{
    Handled(QStringLiteral("Bicarbonate_Click dans Supplementation"), [this] {
        // The need is in ppm CaCO3 and never negative: from 160.63 to 178.48 it is 17.85, while a
        // desired value below the measured one gives 0, as these salts can only add alkalinity.
        const double dA = Max(0.0, TypedNumber(ppmCaCO3[1]->text()) - TypedNumber(ppmCaCO3[0]->text()));
        const bool withBicarbonate = Bicarbonate->isChecked();
        pH->setVisible(withBicarbonate);
        LabelpH->setVisible(withBicarbonate);
        const CarbonateSalts s =
            CarbonateSaltTexts(dA, TypedNumber(V->text()), withBicarbonate, TypedNumber(pH->text()));
        NaHCO3[0]->setText(s.nahco3);
        Na2CO3[0]->setText(s.na2co3);
        Na2CO3_2H2O[0]->setText(s.na2co3_2h2o);
        NaOH[0]->setText(s.naoh);
        Dilution();
    });
}

// The volume enters every gram figure, so all three groups are redone. A value under one litre is
// replaced by 1 first; that write runs this handler again, and the outer call then repeats the
// work with the corrected text.
void Supplementation::V_Change()
{
    if (Busy)
        return;
    FilterNumericInput(Busy, V);
    Handled(QStringLiteral("V_Change dans Supplementation"), [this] {
        if (TypedNumber(V->text()) < 1) {
            MsgBoxLogged(QStringLiteral("Le volume ne peut pas être inférieur à un litre."), vbExclamation,
                         windowTitle());
            V->setText(QStringLiteral("1"));
        }
        Bicarbonate_Click();
        // Placed before SO4_Click because it may raise the desired magnesium, which SO4_Click then
        // reads. Each of the three calls ends in Dilution, so the last one sees the new grams of
        // all groups.
        Ca_Change(1);
        SO4_Click();
    });
}

// Opens the Ca Mg KH diagram on one column: index 0 passes the measured values with SalOld, index
// 1 the desired values with the computed SalNew. The values are set between UnloadForm and
// LoadForm, so they are in place when the form loads. Nothing happens if the lookup yields no
// CaMgKH window.
void Supplementation::ViewCaMgKH_Click(int index)
{
    Handled(QStringLiteral("ViewCaMgKH_Click dans Supplementation"), [this, index] {
        auto* diagram = qobject_cast<CaMgKH*>(ToolWindowByName(QStringLiteral("CaMgKH")));
        if (!diagram)
            return;
        diagram->UnloadForm();
        diagram->SalValue = float(TypedNumber((index == 0 ? SalOld : SalNew)->text()));
        diagram->KHValue = float(TypedNumber(KH[index]->text()));
        diagram->CaValue = float(TypedNumber(Ca[index]->text()));
        diagram->MgValue = float(TypedNumber(Mg[index]->text()));
        diagram->LoadForm();
        Usage(QStringLiteral("Ca Mg KH"), G_Version);
    });
}

// Last step of the recomputations: turns the gram texts into a solution volume and daily dose for
// each product, then works out the salinity and density after dosing. The boxes it writes have no
// change handler, so it needs no Busy and starts nothing else.
void Supplementation::Dilution()
{
    Handled(QStringLiteral("Dilution dans Supplementation"), [this] {
        // Desired minus measured, in the unit of the group: ppm for calcium and magnesium, degrees
        // for alkalinity. It is not clamped, so it is negative when the measured value is the
        // higher one. Products of one group share the same gap and so the same number of days.
        const auto gap = [this](Group g) {
            switch (g) {
            case Calcium: return TypedNumber(Ca[1]->text()) - TypedNumber(Ca[0]->text());
            case Alkalinity: return TypedNumber(KH[1]->text()) - TypedNumber(KH[0]->text());
            case Magnesium: return TypedNumber(Mg[1]->text()) - TypedNumber(Mg[0]->text());
            }
            return 0.0;
        };
        for (int p = 0; p < ProductCount; ++p) {
            const Group g = GroupOf(Product(p));
            const double days = Days(gap(g), DailyCap(g));
            auto& boxes = ProductBoxes(p);
            const PlanRow row = PlanFor(boxes[0]->text(), Solubility(Product(p)), days);
            boxes[1]->setText(row.solution);
            boxes[2]->setText(row.perDay);
            boxes[2]->setToolTip(row.tip);
        }
        // Only one salt of each choice is counted. The rows marked OU (Na2CO3_2H2O, NaOH,
        // CaCl2_2H2O) replace another salt, and adding them would count the same correction twice.
        const double added = AddedSalt(MgCl2_6H2O[0]->text(), MgSO4_7H2O[0]->text(), Na2CO3[0]->text(),
                                       NaHCO3[0]->text(), CaCl2[0]->text());
        SalNew->setText(SalinityAfterText(TypedNumber(SalOld->text()), added, TypedNumber(V->text())));
        // Reads back the SalNew text written just above, so the order matters. The box is left
        // empty when no density can be given for that salinity.
        RhoNew->setText(GravityAt25Text(TypedNumber(SalNew->text())).value_or(QString()));
    });
}

// Takes the measured salinity as the reference: the desired column is filled with the natural
// levels for it, and the measured density follows. For -3, the message appears, the box becomes 0,
// the nested call does all the work for 0, and this call returns without using -3.
void Supplementation::SalOld_Change()
{
    if (Busy)
        return;
    FilterNumericInput(Busy, SalOld);
    const double s = TypedNumber(SalOld->text());
    if (s < 0) {
        // Seawater has no density below salinity 0; refuse the figure instead of failing on it.
        MsgBoxLogged(QStringLiteral("La salinité ne peut pas être négative."), vbExclamation, windowTitle());
        SalOld->setText(QStringLiteral("0")); // runs this handler again for 0
        return;
    }
    Handled(QStringLiteral("SalOld_Change dans Supplementation"), [this, s] {
        {
            // Five linked boxes change together here. Busy keeps their handlers from running on a
            // half-filled column, and keeps RhoOld_Change from writing a converted salinity back
            // over the one being typed.
            BusyScope busy(Busy);
            const SeaLevels l = NaturalLevels(s);
            Ca[1]->setText(l.ca);
            Mg[1]->setText(l.mg);
            ppmCaCO3[1]->setText(l.ppmCaCO3);
            KH[1]->setText(l.kh);
            RhoOld->setText(GravityAt25Text(s).value_or(QString()));
        }
        Dilution();
    });
}

// Converts a typed density to the measured salinity. Busy is held for the whole body, so writing
// SalOld does not start SalOld_Change, which would rewrite the density under the user's cursor.
void Supplementation::RhoOld_Change()
{
    if (Busy)
        return;
    FilterNumericInput(Busy, RhoOld);
    Handled(QStringLiteral("RhoOld_Change dans Supplementation"), [this] {
        BusyScope busy(Busy);
        double rho = TypedNumber(RhoOld->text());
        if (rho < 1) {
            MsgBoxLogged(QStringLiteral("La densité ne peut pas être inférieure à 1,000"), vbExclamation,
                         windowTitle());
            RhoOld->setText(QStringLiteral("1"));
            // With Busy set, the corrected text does not run this handler again, so the local
            // value has to be corrected as well for the conversion below.
            rho = 1;
        }
        // When no salinity matches, the old one is kept and nothing is said yet, as the figure may
        // be half typed; RhoOld_Finished judges it once editing ends.
        if (const auto s = SalinityForGravityAt25(rho))
            SalOld->setText(Dosing::SalinityText(*s));
    });
}

// Rejects a typed density that no salinity matches, when the user presses Return or leaves the
// box. It acts only on a density edited by hand, and only while the form is loaded.
void Supplementation::RhoOld_Finished()
{
    if (!rhoOldEdited_ || finishing_ || !IsLoaded())
        return;
    rhoOldEdited_ = false;
    // Tests whether a salinity was found, not its value: a density that corresponds to salinity 0
    // is accepted.
    if (SalinityForGravityAt25(TypedNumber(RhoOld->text())))
        return;
    // The message box takes the focus from RhoOld, which can emit editingFinished again; the flag
    // stops that second call from showing another message.
    finishing_ = true;
    MsgBoxLogged(QStringLiteral("Aucune eau de mer n'atteint cette densité : elle est refusée."),
                 vbExclamation, windowTitle());
    Handled(QStringLiteral("RhoOld_Change dans Supplementation"), [this] {
        // Back to the density of the salinity shown, which the refused figure never changed.
        BusyScope busy(Busy);
        RhoOld->setText(GravityAt25Text(TypedNumber(SalOld->text())).value_or(QStringLiteral("1")));
    });
    finishing_ = false;
}
