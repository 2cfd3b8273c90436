/*
 * Turns the choices in the boxes into a tank size and keeps the drawing in step. Changes reach
 * Calcul through the boxes' signals, and it works out flux and area, then the tank, then the
 * labels and the picture. Choosing a ramp loads its Model, runs Calcul for the area and then
 * Optim_Click, which writes a height into H and so brings Calcul round again. Model, GoalArea and
 * Result are shared between these steps, so their order matters. Dessiner_Click finally copies the
 * box texts and the ramp's figures into globals before loading the "Angles" window.
 */
#include "DimBac.h"

#include "lighting/catalogue/LuminaireRecords.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/PictureBox.h"
#include "shell/files/Door.h"
#include "shell/formulas/Colour.h"
#include "shell/formulas/LightFormulas.h"
#include "shell/keyboard/TypingKept.h"
#include "shell/launcher/Usage.h"
#include "shell/tool/ToolTable.h"
#include "shell/tool/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <cmath>

namespace {

const QColor kResultGrey(224, 224, 224);
const QColor kRed(255, 0, 0);
const QColor kPictureGrey(64, 64, 64);

double BoxValue(const QLineEdit* box)
{
    return TypedNumber(box->text());
}

using Widgets::SetBack;

// Takes its text by value, so the replacement changes a copy and the caller's string stays as it
// was.
QString Dotted(QString s)
{
    return s.replace(u',', u'.');
}

// A whole count typed in a box, halves to even; anything beyond the 16-bit range stays as it is so
// that the count checks refuse it instead of failing on it.
double CountOf(const QLineEdit* box)
{
    const double v = BoxValue(box);
    // Text that gives no finite number counts as 0, which Ramps_Change then refuses as fewer than
    // one ramp.
    if (!std::isfinite(v))
        return 0;
    // 2.5 gives 2 and 3.5 gives 4, while 40000 never reaches CLng and comes back unchanged.
    return std::abs(v) > 32767 ? v : double(CLng(v));
}

} // namespace

DimBac::DimBac() : ToolForm(QStringLiteral("DimBac"), QStringLiteral("Dimensions bac"))
{
    // The ramps' counts, the flux and the tank drawn, kept between keys and used later, follow the whole
    // number typed.
    TypingKept::Keep(this, RampCount1, RampCount2, TotalFlux, GoalArea, Result);
    auto* sheet = new QWidget(this);
    setCentralWidget(sheet);

    // The open list reaches down to the foot of the drawing, so that a long catalogue shows at once.
    Rampe = Widgets::FootedList(sheet, [this] { return Graph; });
    Rampe->setGeometry(8, 8, 380, 24);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    Rampe->setFont(fixed);
    AmaxTxt = Widgets::Result(Widgets::Box(sheet, {396, 9, 52, 22}));
    Spin = new QCheckBox(QStringLiteral("Pivoter"), sheet);
    Spin->setGeometry(460, 9, 90, 22);

    Widgets::Label(sheet, QStringLiteral("Hauteur d'eau"), {8, 44, 130, 22});
    Eau = Widgets::Box(sheet, {140, 44, 60, 22});
    Widgets::Label(sheet, QStringLiteral("cm"), {204, 44, 40, 22});
    Widgets::Label(sheet, QStringLiteral("Puissance"), {262, 44, 120, 22});
    P = Widgets::Box(sheet, {396, 44, 60, 22});
    Widgets::Label(sheet, QStringLiteral("%"), {460, 44, 40, 22});

    Widgets::Label(sheet, QStringLiteral("Eclairement"), {8, 72, 130, 22});
    Lux = Widgets::Box(sheet, {140, 72, 60, 22});
    Widgets::Label(sheet, QStringLiteral("Lux"), {204, 72, 40, 22});
    Widgets::Label(sheet, QStringLiteral("Hauteur rampe"), {262, 72, 120, 22});
    H = Widgets::Box(sheet, {396, 72, 60, 22});
    Widgets::Label(sheet, QStringLiteral("cm"), {460, 72, 40, 22});

    Widgets::Label(sheet, QStringLiteral("Longueur"), {140, 102, 70, 22}, Qt::AlignHCenter);
    Widgets::Label(sheet, QStringLiteral("Largeur"), {212, 102, 70, 22}, Qt::AlignHCenter);
    Optim = new QPushButton(QStringLiteral("Optimiser"), sheet);
    Optim->setGeometry(396, 100, 110, 26);

    Widgets::Label(sheet, QStringLiteral("Nombre rampes"), {8, 130, 130, 22});
    // Slot 0 of Ramps, E and Bac stays null so that the indices match 1 for length and 2 for
    // width; loops over them must start at 1.
    Ramps[1] = Widgets::Box(sheet, {145, 130, 60, 22});
    Ramps[2] = Widgets::Box(sheet, {217, 130, 60, 22});
    Dessiner = new QPushButton(QStringLiteral("Dessiner"), sheet);
    Dessiner->setGeometry(396, 128, 110, 26);

    Widgets::Label(sheet, QStringLiteral("Entre axes rampes"), {8, 160, 135, 22});
    E[1] = Widgets::Result(Widgets::Box(sheet, {145, 160, 60, 22}));
    E[2] = Widgets::Result(Widgets::Box(sheet, {217, 160, 60, 22}));
    Widgets::Label(sheet, QStringLiteral("cm"), {281, 160, 30, 22});
    Widgets::Label(sheet, QStringLiteral("Flux"), {330, 160, 60, 22});
    Lumens = Widgets::Result(Widgets::Box(sheet, {396, 160, 70, 22}));
    Widgets::Label(sheet, QStringLiteral("Lumens"), {470, 160, 70, 22});

    Widgets::Label(sheet, QStringLiteral("Dimensions du bac"), {8, 188, 135, 22});
    Bac[1] = Widgets::Result(Widgets::Box(sheet, {145, 188, 60, 22}));
    Bac[2] = Widgets::Result(Widgets::Box(sheet, {217, 188, 60, 22}));
    Widgets::Label(sheet, QStringLiteral("cm"), {281, 188, 30, 22});
    Sm = Widgets::Result(Widgets::Box(sheet, {396, 188, 70, 22}));
    Widgets::Label(sheet, QStringLiteral("m²"), {470, 188, 40, 22});

    // Created after the list whose foot it sets: the lambda given to FootedList reads the member
    // when it runs, not when it is made.
    Graph = new PictureBox(sheet);
    Graph->setGeometry(8, 220, 544, 300);
    Graph->BackColor = kPictureGrey;
    Graph->Cls();

    sheet->setMinimumSize(560, 528);
    // The menu bar's height is added so that the sheet still gets its full 528 pixels below it;
    // the next line makes this the smallest size of the window.
    resize(560, 528 + menuBar()->sizeHint().height());
    setMinimumSize(size());

    // Clearing and refilling the list also emits this signal, hence the loadingList_ test; without
    // it FillCatalogue would set off Rampe_Click while still adding items.
    connect(Rampe, &QComboBox::currentIndexChanged, this, [this] {
        if (!loadingList_)
            Guarded(QStringLiteral("Rampe_Click"), [this] { Rampe_Click(); });
    });
    // textChanged fires for setText as well as for typing, so values written by the code run the
    // same handlers. Optim_Click relies on this to have the tank worked out, and Eau_Change to
    // pass its lux goal on.
    connect(Eau, &QLineEdit::textChanged, this, [this] { Eau_Change(); });
    connect(Lux, &QLineEdit::textChanged, this, [this] { Lux_Change(); });
    connect(P, &QLineEdit::textChanged, this, [this] { Calcul(); });
    connect(H, &QLineEdit::textChanged, this, [this] { Calcul(); });
    connect(Spin, &QCheckBox::toggled, this, [this] { Calcul(); });
    for (int i = 1; i <= 2; ++i)
        connect(Ramps[i], &QLineEdit::textChanged, this, [this, i] { Ramps_Change(i); });
    connect(Optim, &QPushButton::clicked, this, [this] { Optim_Click(); });
    connect(Dessiner, &QPushButton::clicked, this,
            [this] { Guarded(QStringLiteral("Dessiner_Click"), [this] { Dessiner_Click(); }); });
}

// Redraws from the stored Result at the new size, with no new calculation. The picture starts at
// (8, 220) and keeps 8 pixels free on the right and at the foot, so 16 and 228 are taken off: a
// 560 by 528 sheet gives 544 by 300. The lower limit of 1 keeps the size positive in a very small
// window.
void DimBac::resizeEvent(QResizeEvent* event)
{
    ToolForm::resizeEvent(event);
    if (auto* sheet = Contents())
        Graph->resize(std::max(1, sheet->width() - 16), std::max(1, sheet->height() - 228));
    Drawgraph();
}

// The blockers last until the method returns, so none of these writes starts Calcul or a message
// box. The result boxes need no blocker, as no handler is connected to them.
void DimBac::ResetControls()
{
    // Only the boxes go back to their design values; the model and the results stay for the next
    // opening, as the window's state outlives its closing.
    QSignalBlocker b1(Eau), b2(P), b3(Lux), b4(H), b5(Ramps[1]), b6(Ramps[2]), b7(Spin);
    AmaxTxt->clear();
    Spin->setChecked(false);
    Eau->clear();
    P->setText(QStringLiteral("80"));
    Lux->setText(QStringLiteral("20000"));
    H->clear();
    Ramps[1]->setText(QStringLiteral("1"));
    Ramps[2]->setText(QStringLiteral("1"));
    for (int i = 1; i <= 2; ++i) {
        E[i]->clear();
        Bac[i]->clear();
    }
    Lumens->clear();
    Sm->clear();
}

void DimBac::AfterParameters()
{
    FillCatalogue();
}

// Builds the record vectors and the list together, so that list item k and slot k of the vectors
// describe the same ramp. Rampe_Click, CurrentLayout and Dessiner_Click index the vectors with the
// list position and depend on this.
void DimBac::FillCatalogue()
{
    G_ParFile = G_DataPath + QStringLiteral("/Ramps.key");
    if (!Files::Exists(G_ParFile)) {
        MsgBoxLogged(
            QStringLiteral("Base de donnée des luminaires non trouvée, connexion Internet nécessaire; "
                           "le module 'DimBac' va se terminer"),
            vbCritical, windowTitle());
        // Set before UnloadForm so that the flag already holds while the form closes.
        G_SkipSave = true;
        UnloadForm();
        return;
    }
    const RampsFile file = ReadRampsFile(G_ParFile);
    // Slot 0 is a blank that pairs with the "Choisissez une rampe" item. Assigning, not appending,
    // also drops the records of an earlier filling.
    RampNames.assign(1, QString());
    RampLengths.assign(1, QString());
    RampPPF.assign(1, QString());
    RampTemplates.assign(1, QString());
    RampLensAngles.assign(1, QString());
    RampFlux.assign(1, 0);
    LabelWidth = 0;
    for (const LuminaireRecord& r : file.records) {
        // Records without a template are skipped before anything is pushed, so positions count
        // only the kept ramps and the vectors stay equally long.
        if (!r.HasTemplate())
            continue;
        RampNames.push_back(r.Name);
        RampLengths.push_back(Str(Val(r.LengthCm)));
        RampPPF.push_back(SignPlaceTextSingle(r.NativePpf).trimmed());
        RampTemplates.push_back(r.Template);
        RampLensAngles.push_back(r.LensAngles);
        // CLng is reached only for a finite flux whose size is below the largest 32-bit integer;
        // anything else is stored as 0.
        const double flux = std::isfinite(r.NativeFlux) && std::abs(r.NativeFlux) < 2147483647.0
                                ? double(CLng(r.NativeFlux))
                                : 0;
        RampFlux.push_back(flux);
        // The widest name and length together, in characters, set the width to which the list pads
        // its items.
        LabelWidth = std::max(LabelWidth, int(r.Name.size() + RampLengths.back().size()));
    }
    loadingList_ = true;
    Rampe->clear();
    Rampe->addItem(QStringLiteral("Choisissez une rampe"));
    for (size_t k = 1; k < RampNames.size(); ++k) {
        // The dots fill the gap so that the lengths end in one column, which works because the
        // list uses a fixed-width font. With LabelWidth 20, a name of 9 characters and a length of
        // 3 get 8 dots.
        const int dots = std::max(0, LabelWidth - int(RampNames[k].size()) - int(RampLengths[k].size()));
        Rampe->addItem(RampNames[k] + QString(dots, u'.') + RampLengths[k] + QStringLiteral("cm"));
    }
    Rampe->setCurrentIndex(0);
    loadingList_ = false;
    // Read again from the boxes because ResetControls writes them with signals blocked, so
    // Ramps_Change does not run to update the counts.
    RampCount1 = int(CountOf(Ramps[1]));
    RampCount2 = int(CountOf(Ramps[2]));
}

// Finds the ramp's model file, asking for a lens angle first where the catalogue lists several
// choices, then replaces Model and recalculates. Each early return comes before Model is assigned,
// so a cancelled question or an unreadable file leaves the earlier model in place.
void DimBac::Rampe_Click()
{
    const int i = Rampe->currentIndex();
    if (i < 1 || i >= int(RampNames.size()))
        return;
    QString model = RampTemplates[i];
    const QStringList angles = TankSize::LensChoices(RampLensAngles[i]);
    if (!angles.isEmpty()) {
        // Gives an empty caption for a missing angle, and the same test then checks the answer.
        // With two angles, button(2) is empty, so an answer of 3 is refused before angles[2] could
        // be read.
        auto button = [&](int k) {
            return k < angles.size() && !angles[k].isEmpty() ? angles[k] + QStringLiteral("°") : QString();
        };
        const int answer =
            MsgBoxEx(vbQuestion, windowTitle(),
                     QStringLiteral("Ce luminaire existe avec différents angles de lentilles,") +
                         QStringLiteral("\r\n") + QStringLiteral("choisissez l'angle pour la simulation."),
                     button(0), button(1), button(2));
        // Closing the question without a button, or an answer without an angle, chooses nothing.
        if (answer < 1 || answer > 3 || button(answer - 1).isEmpty())
            return;
        // The angle is added as the catalogue writes it, without the degree sign shown on the
        // button: template "X" with angle "60" gives "X 60".
        model += u' ' + angles[answer - 1];
    }
    G_TemplateName = model;
    G_ParFile = ModelFilePath(G_DataPath + QStringLiteral("/Templates"), model, QString());
    if (G_ParFile.isEmpty() || !Files::Exists(G_ParFile)) {
        MsgBoxLogged(QStringLiteral("Modèle ") + RampTemplates[i] +
                         QStringLiteral(" indisponible, téléchargez les modèles dans le module Répartition."),
                     vbExclamation, windowTitle());
        Graph->Cls();
        return;
    }
    const std::optional<TankSize::RampModel> read = TankSize::ReadRampModel(G_ParFile);
    if (!read) {
        MsgBoxLogged(QStringLiteral("Modèle ") + RampTemplates[i] +
                         QStringLiteral(" indisponible, téléchargez les modèles dans le module Répartition."),
                     vbExclamation, windowTitle());
        return;
    }
    Model = *read;
    AmaxTxt->setText(Model.AnyLit ? FormatNumber(Model.MaxAngle, QStringLiteral("0")) + QStringLiteral("°")
                                  : QString());
    // Must come before Optim_Click, which takes GoalArea as it stands: this call brings the area
    // up to date with the new ramp's flux. When H is already filled it also works out a tank for
    // the old height, soon replaced if the best height differs.
    Calcul();
    Optim_Click();
}

// Derives the lux goal from the water height. Written as !(eau > 0) so that NaN is turned away
// along with zero and negative heights.
void DimBac::Eau_Change()
{
    const double eau = BoxValue(Eau);
    if (!(eau > 0) || LuxFromEau)
        return;
    const double lux = TankSize::LuxForWaterHeight(eau);
    if (!std::isfinite(lux))
        return;
    // setText runs Lux_Change before it returns. The flag tells that handler the goal came from
    // the water height; otherwise it would clear the box the user is typing in.
    LuxFromEau = true;
    Lux->setText(Dotted(FormatNumber(lux, QStringLiteral("0"))));
    LuxFromEau = false;
}

void DimBac::Lux_Change()
{
    // A goal typed directly no longer matches the water height shown, so that box is emptied;
    // Dessiner_Click can then deduce a height from the new goal.
    if (!LuxFromEau)
        Eau->clear();
    Calcul();
}

// Reads both counts whichever box changed, so the index is not needed.
void DimBac::Ramps_Change(int)
{
    // Clamped as a double before the cast, so a huge number cannot overflow the int: 40000 becomes
    // 32767, which the check above 10 still refuses.
    RampCount1 = int(std::clamp(CountOf(Ramps[1]), -32768.0, 32767.0));
    RampCount2 = int(std::clamp(CountOf(Ramps[2]), -32768.0, 32767.0));
    // Each check reads the count as it is then: a correction's own change handler counts again.
    const auto limit = [this](const int& count, int i, const QString& direction) {
        // Typing 0 shows the message and writes "1"; that runs Ramps_Change again, which sets the
        // member to 1. As count is a reference, the test against 10 below then sees 1, not the 0
        // that was typed.
        if (count < 1) {
            MsgBoxLogged(QStringLiteral("Il faut au moins une rampe !"), vbExclamation, windowTitle());
            Ramps[i]->setText(QStringLiteral("1"));
        }
        if (count > 10) {
            MsgBoxLogged(QStringLiteral("Maximum 10 rampes en ") + direction + u'.', vbExclamation,
                         windowTitle());
            Ramps[i]->setText(QStringLiteral("10"));
        }
    };
    limit(RampCount1, 1, QStringLiteral("longueur"));
    limit(RampCount2, 2, QStringLiteral("largeur"));
    Calcul();
}

// Gathers the inputs of a calculation in one place, so that Calcul and Optim_Click work from the
// same rules.
TankSize::Layout DimBac::CurrentLayout() const
{
    TankSize::Layout l;
    // The stored counts can be outside 1 to 10 while a refusal message is still open, so they are
    // limited here too.
    l.N1 = std::clamp(RampCount1, 1, 10);
    l.N2 = std::clamp(RampCount2, 1, 10);
    const int i = Rampe->currentIndex();
    // With no ramp chosen the index is 0 or -1, and the flux is then 0.
    l.RampFlux = i >= 1 && i < int(RampFlux.size()) ? RampFlux[i] : 0;
    l.PowerPercent = BoxValue(P);
    l.GoalLux = BoxValue(Lux);
    l.Spin = Spin->isChecked();
    l.SpanX = Model.SourceSpanX();
    l.SpanY = Model.SourceSpanY();
    l.MaxAngle = Model.MaxAngle;
    return l;
}

void DimBac::Calcul()
{
    Guarded(QStringLiteral("Calcul"), [this] { CalculBody(); });
}

// Works in stages, and stops at the first one lacking its inputs: flux and area need no height,
// the tank needs a chosen ramp and a height.
void DimBac::CalculBody()
{
    const TankSize::Layout layout = CurrentLayout();
    const std::optional<TankSize::LayoutFlux> flux = TankSize::FluxOf(layout);
    // TotalFlux and GoalArea are assigned only after this test, so they keep their last valid
    // values.
    if (!flux) {
        // A power or a flux that gives no number: nothing below can be worked out.
        Lumens->setText(QStringLiteral("?"));
        Sm->setText(QStringLiteral("?"));
        return;
    }
    TotalFlux = flux->TotalFlux;
    GoalArea = flux->GoalArea;
    // Rounds to the nearest hundred for display only; TotalFlux keeps its full value. 12349 shows
    // as 12300 and 12350 as 12400.
    Lumens->setText(FormatNumber(Int(TotalFlux / 100 + 0.5) * 100, QStringLiteral("0")));
    // The area is held in square centimetres and shown in square metres: 12000 gives 1.20.
    Sm->setText(Dotted(FormatNumber(GoalArea / 10000, QStringLiteral("0.00"))));
    if (Rampe->currentIndex() < 1 || H->text().isEmpty())
        return;
    // A height that is not finite never reaches TankFor; it takes the same path as a height for
    // which no tank exists.
    const double height = BoxValue(H);
    const std::optional<TankSize::Tank> tank =
        std::isfinite(height) ? TankSize::TankFor(layout, GoalArea, height) : std::nullopt;
    if (!tank) {
        for (int i = 1; i <= 2; ++i) {
            Bac[i]->setText(QStringLiteral("?"));
            E[i]->setText(QStringLiteral("?"));
            // The grey is put back because an earlier overlap may have left the box red.
            SetBack(E[i], kResultGrey);
        }
        return;
    }
    Result = *tank;
    // Must precede Drawgraph, which takes the texts of its dimension labels from the Bac and E
    // boxes filled here.
    ShowResults();
    Drawgraph();
}

void DimBac::ShowResults()
{
    Bac[1]->setText(FormatNumber(Result.TankLength, QStringLiteral("0")));
    Bac[2]->setText(FormatNumber(Result.TankWidth, QStringLiteral("0")));
    // Slot 0 only pads these arrays, so that i matches the numbering of the boxes.
    const std::array<int, 3> counts{0, RampCount1, RampCount2};
    const std::array<double, 3> axes{0, Result.Axis1, Result.Axis2};
    const std::array<bool, 3> overlaps{false, Result.Overlap1, Result.Overlap2};
    for (int i = 1; i <= 2; ++i) {
        // A single ramp in a direction has no neighbour and so no distance: the box is emptied and
        // loses any red. From two ramps on, red marks zones that overlap in that direction.
        if (counts[i] < 2) {
            E[i]->clear();
            SetBack(E[i], kResultGrey);
        } else {
            E[i]->setText(Dotted(FormatNumber(axes[i], QStringLiteral("0.0"))));
            SetBack(E[i], overlaps[i] ? kRed : kResultGrey);
        }
    }
}

// Proposes a height through the H box instead of storing it, so that a proposed height and a typed
// one are handled alike. It uses the GoalArea left by the last successful Calcul.
void DimBac::Optim_Click()
{
    Guarded(QStringLiteral("Optim_Click"), [this] {
        TraceAdd(QStringLiteral("Optim_Click dans DimBac"));
        const TankSize::Layout layout = CurrentLayout();
        Result.Spread = TankSize::OptimumSpread(layout.SpanX, layout.SpanY, GoalArea, layout.N1, layout.N2);
        const std::optional<double> height = TankSize::OptimumHeight(layout.SpanX, layout.SpanY, GoalArea,
                                                                     layout.N1, layout.N2, layout.MaxAngle);
        // The tank is worked out from this rounded text: a best height of 31.26 is written as 31.3
        // and read back as such. Without a height the box is emptied, and Calcul stops after flux
        // and area. Qt emits textChanged only when the text differs, which is why the equal case
        // below calls Calcul itself.
        const QString text = height ? Dotted(FormatNumber(*height, QStringLiteral("0.0"))) : QString();
        // The same height for another ramp or another count still has to give that ramp's tank.
        if (H->text() == text)
            Calcul();
        else
            H->setText(text);
    });
}

// Checks the ramp, the power and the water height first and writes the handover globals only when
// all three pass, so a refusal leaves the globals as they were.
void DimBac::Dessiner_Click()
{
    TraceAdd(QStringLiteral("Dessiner_Click dans DimBac"));
    if (ToolForm* angles = ToolWindowByName(QStringLiteral("Angles")); angles && angles->IsLoaded())
        angles->UnloadForm();
    const int i = Rampe->currentIndex();
    if (i < 1 || i >= int(RampNames.size())) {
        MsgBoxLogged(QStringLiteral("Vous devez d'abord choisir une rampe !"), vbExclamation, windowTitle());
        return;
    }
    // The box holds a percentage and the curve takes a fraction, so 80 is passed as 0.8. The
    // finite test must come first, because the result is turned into a whole percentage below.
    const double light = DimmerCurveInverse(BoxValue(P) / 100);
    if (!std::isfinite(light)) {
        MsgBoxLogged(QStringLiteral("Cette puissance ne donne aucun éclairement."), vbExclamation,
                     windowTitle());
        return;
    }
    // Copied before the water height is filled in: setting Eau runs Eau_Change, Lux_Change and
    // Calcul, which may rewrite the Bac boxes.
    const QString tankLength = Bac[1]->text(), tankWidth = Bac[2]->text();
    if (Eau->text().isEmpty()) {
        const double water = TankSize::WaterHeightForLux(BoxValue(Lux));
        // Below half a centimetre the height would round to "0" and be refused by the next check
        // anyway.
        if (std::isfinite(water) && water >= 0.5)
            Eau->setText(FormatNumber(water, QStringLiteral("0")));
    }
    // No water, or none that can be worked out from a goal below 14 000 lux: the light-distribution
    // window would be handed a tank without water.
    if (!(BoxValue(Eau) > 0)) {
        MsgBoxLogged(QStringLiteral("Indiquez la hauteur d'eau : un éclairement inférieur à 14000 lux ne "
                                    "permet pas de la déduire."),
                     vbExclamation, windowTitle());
        Eau->setFocus();
        return;
    }
    G_SourceHeight = H->text();
    G_HandTankLength = tankLength;
    G_HandTankWidth = tankWidth;
    G_GoalLux = Lux->text();
    G_HandWaterHeight = Eau->text();
    // The tank handed over is 4 cm higher than its water: 50 cm of water gives 54.
    G_HandTankHeight = Str(BoxValue(Eau) + 4);
    G_RampCounts[1] = Ramps[1]->text();
    G_RampCounts[2] = Ramps[2]->text();
    G_RampDistances[1] = E[1]->text();
    G_RampDistances[2] = E[2]->text();
    G_LumFlux = Str(RampFlux[i]).trimmed();
    G_LumPPF = RampPPF[i];
    // Joins the typed power and the light it gives, separated by a slash. Int drops the fraction,
    // so a light of 0.456 gives 45.
    G_PowerLight = P->text() + u'/' + Str(Int(100 * light));
    // Set, like the values above, before LoadForm, so that they are in place when the window
    // loads.
    G_FromDimBac = true;
    if (ToolForm* angles = ToolWindowByName(QStringLiteral("Angles")))
        angles->LoadForm();
    Usage(QStringLiteral("Angles from DimBac"), G_Version);
}
