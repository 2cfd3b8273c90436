/*
 * Works out the daily dose of three solutions from the tank volume, the consumption and a test
 * dose, and turns a typed dose back into a consumption. Edits arrive as textChanged signals:
 * Calcul reads a row and writes its dose, Ajout_Change goes the other way, and the recipe handlers
 * fill a row's test-dose boxes, whose own signals then lead to Calcul. The handlers share Busy,
 * raised while one writes a box another listens to, so that the two directions do not chase each
 * other. Saved parameters load through the same signals, so the order in which they are written
 * matters.
 */
#include "Balling.h"

#include "Pictograms.h"
#include "threesolutions.h"

#include "shell/core/BusyScope.h"
#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/tool/Widgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

using namespace ThreeSolutions;

namespace {

// The row a box of index `index` recomputes: index 0 is the alkalinity row in ppm CaCO3.
int RowOf(int index)
{
    // Indexes 0 and 1 are two units of one row, so both give row 1. VolSol, Vol and Ajout hold a
    // null pointer at index 0, which Calcul would dereference if 0 reached it.
    return index == 0 ? 1 : index;
}

} // namespace

Balling::Balling() : ToolForm(QStringLiteral("Balling"), QStringLiteral("Balling"))
{
    auto* sheet = new QWidget(this);
    setCentralWidget(sheet);

    Widgets::Label(sheet, QStringLiteral("Volume total : bac + cuve technique + refuge + ..."),
                   {10, 10, 330, 22});
    VolTot = Widgets::Box(sheet, QStringLiteral("VolTot"), {340, 10, 64, 22});
    Widgets::Label(sheet, QStringLiteral("litres"), {408, 10, 50, 22});
    Mode[0] = new QRadioButton(QStringLiteral("J'utilise des solutions préparées"), sheet);
    Mode[0]->setGeometry(10, 40, 260, 22);
    Mode[1] = new QRadioButton(QStringLiteral("Je prépare les solutions moi-même"), sheet);
    Mode[1]->setGeometry(280, 40, 260, 22);

    // Rows: the alkalinity row takes four salt lines, the others two.
    const int top = 100, line = 26;
    // The first entry only fills index 0, so that rows count from 1. The others come to 100, 100 +
    // 4 × 26 + 12 = 216 and 100 + 6 × 26 + 24 = 280, measured from the top of the sheet.
    const std::array<int, 4> rowY = {0, top, top + 4 * line + 12, top + 6 * line + 24};
    const QStringList rowNames = {QString(), QStringLiteral("KH"), QStringLiteral("Ca"),
                                  QStringLiteral("Mg")};
    QFont bold = font();
    bold.setBold(true);
    for (int r = 1; r <= 3; ++r)
        Widgets::Label(sheet, rowNames[r], {10, rowY[r], 36, 22})->setFont(bold);

    // Both frames take the same rectangle, because one is shown at a time. Its height covers two
    // lines of the last row and a margin: 280 + 52 + 8 - 70 = 270.
    const int frameX = 48, frameY = 70, frameW = 500, frameH = rowY[3] + 2 * line + 8 - frameY;
    for (int f = 0; f < 2; ++f) {
        Frame[f] = new QGroupBox(sheet);
        Frame[f]->setGeometry(frameX, frameY, frameW, frameH);
        Frame[f]->setFlat(true);
    }
    // Ready-made: the test dose as a sentence, so many ml in so many litres raise by so much.
    QGroupBox* f0 = Frame[0];
    Widgets::Label(f0, QStringLiteral("Volume solution"), {4, 4, 110, 22}, Qt::AlignHCenter);
    Widgets::Label(f0, QStringLiteral("dans"), {130, 4, 90, 22}, Qt::AlignHCenter);
    Widgets::Label(f0, QStringLiteral("Augmente de"), {236, 4, 140, 22}, Qt::AlignHCenter);
    const QStringList deltaUnits = {QStringLiteral("ppm CaCO3"), QStringLiteral("°KH"),
                                    QStringLiteral("ppm de Ca"), QStringLiteral("ppm de Mg")};
    for (int r = 1; r <= 3; ++r) {
        const int y = rowY[r] - frameY;
        VolSol[r] = Widgets::Box(f0, QStringLiteral("VolSol%1").arg(r), {20, y, 56, 22});
        Widgets::Label(f0, QStringLiteral("ml"), {80, y, 30, 22});
        Vol[r] = Widgets::Box(f0, QStringLiteral("Vol%1").arg(r), {140, y, 56, 22});
        Widgets::Label(f0, QStringLiteral("litres"), {200, y, 40, 22});
        Delta[r] = Widgets::Box(f0, QStringLiteral("Delta%1").arg(r), {256, y, 56, 22});
        Widgets::Label(f0, deltaUnits[r], {316, y, 80, 22});
    }
    Delta[0] = Widgets::Box(f0, QStringLiteral("Delta0"), {256, rowY[1] + line - frameY, 56, 22});
    Widgets::Label(f0, deltaUnits[0], {316, rowY[1] + line - frameY, 80, 22});

    // Home-made: grams of each salt in millilitres of water.
    QGroupBox* f1 = Frame[1];
    Widgets::Label(f1, QStringLiteral("[grammes] de produit dans [ml] d'eau"), {4, 4, 400, 22});
    struct Salt {
        // Address of the member to fill: the member is still null when the table is built, and the
        // loop below stores the new box through it.
        QLineEdit** box;
        const char* name;
        QString label;
        Dosing::Product product;
        int row, line;
    };
    const Salt salts[] = {
        {&Na2CO3, "Na2CO3", QStringLiteral("Carbonate de sodium (Na2CO3)"), Dosing::Na2CO3, 1, 0},
        {&Na2CO3_2H2O, "Na2CO3_2H2O", QStringLiteral("Carbonate de sodium hydraté (Na2CO3 2H2O)"),
         Dosing::Na2CO3_2H2O, 1, 1},
        {&NaHCO3, "NaHCO3", QStringLiteral("Hydrogénocarbonate de sodium (NaHCO3)"), Dosing::NaHCO3, 1, 2},
        {&NaOH, "NaOH", QStringLiteral("Hydroxyde de Sodium (NaOH)"), Dosing::NaOH, 1, 3},
        {&CaCl2, "CaCl2", QStringLiteral("Chlorure de calcium (CaCl2)"), Dosing::CaCl2, 2, 0},
        {&CaCl2_2H2O, "CaCl2_2H2O", QStringLiteral("Chlorure de calcium dihydraté (CaCl2 2H2O)"),
         Dosing::CaCl2_2H2O, 2, 1},
        {&MgCL2_6H2O, "MgCL2_6H2O", QStringLiteral("Chlorure de magnésium hexahydraté (MgCl2 6H2O)"),
         Dosing::MgCl2_6H2O, 3, 0},
        {&MgSO4_7H2O, "MgSO4_7H2O", QStringLiteral("Sulfate de magnésium heptahydraté (MgSO4 7H2O)"),
         Dosing::MgSO4_7H2O, 3, 1},
    };
    for (const Salt& s : salts) {
        const int y = rowY[s.row] - frameY + s.line * line;
        Widgets::Label(f1, s.label, {4, y, 340, 22});
        *s.box = Widgets::Box(f1, QString::fromLatin1(s.name), {348, y, 56, 22});
        (*s.box)->setToolTip(ThreeSolutions::SolubilityTip(s.product));
    }
    Picture = new QLabel(f1);
    Picture->setGeometry(200, rowY[1] - frameY + 3 * line - 5, 32, 32);
    Picture->setPixmap(CorrosivePictogram());
    Picture->setToolTip(QStringLiteral("Produit corrosif à utiliser avec précaution !"));
    VolKH = Widgets::Box(f1, QStringLiteral("VolKH"), {412, rowY[1] - frameY, 56, 22});
    VolCa = Widgets::Box(f1, QStringLiteral("VolCa"), {412, rowY[2] - frameY, 56, 22});
    VolMg = Widgets::Box(f1, QStringLiteral("VolMg"), {412, rowY[3] - frameY, 56, 22});
    Widgets::Label(f1, QStringLiteral("pH"), {472, rowY[1] - frameY + 2 * line, 24, 22});
    pH = Widgets::Box(f1, QStringLiteral("pH"), {412, rowY[1] - frameY + 2 * line, 56, 22});
    // A result, not an input: RecipeKH writes it, and it is neither connected below nor listed in
    // RecipeBoxes, so it is not saved.
    pH->setReadOnly(true);
    pH->setAlignment(Qt::AlignHCenter);
    QPalette grey = pH->palette();
    grey.setColor(QPalette::Base, QColor(224, 224, 224));
    pH->setPalette(grey);

    // Consumption and dose columns beside the frames.
    const int xConso = 562, xAjout = 704;
    Widgets::Label(sheet, QStringLiteral("Consommation"), {xConso, 74, 120, 22}, Qt::AlignHCenter);
    Widgets::Label(sheet, QStringLiteral("Ajout"), {xAjout, 74, 80, 22}, Qt::AlignHCenter);
    const QStringList consoUnits = {QStringLiteral("ppm CaCO3"), QStringLiteral("°KH"), QStringLiteral("ppm"),
                                    QStringLiteral("ppm")};
    for (int r = 1; r <= 3; ++r) {
        Conso[r] = Widgets::Box(sheet, QStringLiteral("Conso%1").arg(r), {xConso, rowY[r], 56, 22});
        Widgets::Label(sheet, consoUnits[r], {xConso + 60, rowY[r], 72, 22});
        Ajout[r] = Widgets::Box(sheet, QStringLiteral("Ajout%1").arg(r), {xAjout, rowY[r], 56, 22});
        Widgets::Label(sheet, QStringLiteral("ml"), {xAjout + 60, rowY[r], 24, 22});
    }
    Conso[0] = Widgets::Box(sheet, QStringLiteral("Conso0"), {xConso, rowY[1] + line, 56, 22});
    Widgets::Label(sheet, consoUnits[0], {xConso + 60, rowY[1] + line, 72, 22});

    for (int i = 0; i <= 3; ++i) {
        connect(Conso[i], &QLineEdit::textChanged, this, [this, i] { Conso_Change(i); });
        connect(Delta[i], &QLineEdit::textChanged, this, [this, i] { Delta_Change(i); });
    }
    for (int i = 1; i <= 3; ++i) {
        connect(Vol[i], &QLineEdit::textChanged, this, [this, i] { Vol_Change(i); });
        connect(VolSol[i], &QLineEdit::textChanged, this, [this, i] { VolSol_Change(i); });
        connect(Ajout[i], &QLineEdit::textChanged, this, [this, i] { Ajout_Change(i); });
    }
    connect(VolTot, &QLineEdit::textChanged, this, [this] { VolTot_Change(); });
    for (int i = 0; i < 2; ++i)
        connect(Mode[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of mode toggles both buttons; the one going off is ignored, so Mode_Click
            // runs once.
            if (on)
                Mode_Click(i);
        });
    for (QLineEdit* b : {CaCl2, CaCl2_2H2O, VolCa})
        connect(b, &QLineEdit::textChanged, this, [this] { RecipeCa(); });
    for (QLineEdit* b : {MgCL2_6H2O, MgSO4_7H2O, VolMg})
        connect(b, &QLineEdit::textChanged, this, [this] { RecipeMg(); });
    for (QLineEdit* b : {Na2CO3, Na2CO3_2H2O, NaHCO3, NaOH, VolKH})
        connect(b, &QLineEdit::textChanged, this, [this] { RecipeKH(); });

    const int width = 794, height = frameY + frameH + 12;
    FixPageSize(*sheet, QSize(width, height));
    ResetControls();
}

void Balling::ResetControls()
{
    // Each opening starts from the design state: home-made mode, every box empty.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    // Signals stay blocked until the function returns and the blockers are destroyed. Otherwise
    // clearing a salt box could run its recipe handler, which writes a test dose into boxes meant
    // to end up empty.
    for (QLineEdit* b : findChildren<QLineEdit*>())
        quiet.push_back(std::make_unique<QSignalBlocker>(b));
    for (QRadioButton* m : Mode)
        quiet.push_back(std::make_unique<QSignalBlocker>(m));
    for (QLineEdit* b : findChildren<QLineEdit*>())
        b->clear();
    Mode[1]->setChecked(true);
    // Set by hand, because the blocked buttons cannot reach Mode_Click.
    Frame[1]->setVisible(true);
    Frame[0]->setVisible(false);
    Busy = false;
}

void Balling::CloseAfterFailure()
{
    // Lowered before the unload, so that the parameters are still written after a failure.
    G_SkipSave = false;
    UnloadForm();
}

// Runs a handler's body through RunReported under the handler's name, and passes along an action
// that lowers Busy. A flag left up would make Calcul, Ajout_Change and ConvertAlkalinity return at
// once from then on.
void Balling::Handled(const QString& procedure, const std::function<void()>& f)
{
    RunReported(this, procedure + QStringLiteral(" dans Balling"), f, [this] { Busy = false; });
}

// ---- doses ---------------------------------------------------------------------------------------------

void Balling::ConvertAlkalinity(std::array<QLineEdit*, 4>& boxes, int index)
{
    // Calcium and magnesium have a single unit and leave here. For alkalinity, writing the partner
    // box fires its own change signal, and Busy ends that nested call here instead of letting it
    // convert back over the text being typed.
    if (Busy || index > 1)
        return;
    // The scope closes with this function, so the Calcul that the caller runs next finds Busy
    // lowered and does compute.
    BusyScope busy(Busy);
    if (index == 1)
        boxes[0]->setText(PpmText(TypedNumber(boxes[1]->text())));
    else
        boxes[1]->setText(KHText(TypedNumber(boxes[0]->text())));
}

void Balling::Conso_Change(int index)
{
    Handled(QStringLiteral("Conso_Change"), [this, index] {
        ConvertAlkalinity(Conso, index);
        Calcul(RowOf(index));
    });
}

void Balling::Delta_Change(int index)
{
    Handled(QStringLiteral("Delta_Change"), [this, index] {
        ConvertAlkalinity(Delta, index);
        Calcul(RowOf(index));
        // A test dose changed by hand no longer follows from the salts, so the recipe of that row
        // is emptied. ClearRecipe decides by the mode whether this applies.
        ClearRecipe(RowOf(index));
    });
}

void Balling::Vol_Change(int index)
{
    Handled(QStringLiteral("Vol_Change"), [this, index] {
        Calcul(index);
        ClearRecipe(index);
    });
}

void Balling::VolSol_Change(int index)
{
    Handled(QStringLiteral("VolSol_Change"), [this, index] {
        Calcul(index);
        ClearRecipe(index);
    });
}

void Balling::VolTot_Change()
{
    for (int i = 1; i <= 3; ++i)
        Calcul(i);
}

void Balling::Calcul(int i)
{
    // While Busy is up, another handler is writing the row. A consumption just derived from a
    // typed dose, for instance, must not be turned back into that dose.
    if (Busy)
        return;
    Handled(QStringLiteral("Calcul"), [this, i] {
        // Keeps the write to Ajout from running Ajout_Change, which would replace the typed
        // consumption with a recomputed one.
        BusyScope busy(Busy);
        const auto dose = DailyDose(TypedNumber(VolSol[i]->text()), TypedNumber(Conso[i]->text()),
                                    TypedNumber(Delta[i]->text()), TypedNumber(VolTot->text()),
                                    TypedNumber(Vol[i]->text()));
        Ajout[i]->setText(dose ? Sig3(*dose) : QString());
    });
}

void Balling::Ajout_Change(int i)
{
    if (Busy)
        return;
    Handled(QStringLiteral("Ajout_Change"), [this, i] {
        BusyScope busy(Busy);
        const auto conso = ConsumptionForDose(TypedNumber(Ajout[i]->text()), TypedNumber(VolSol[i]->text()),
                                              TypedNumber(Delta[i]->text()), TypedNumber(VolTot->text()),
                                              TypedNumber(Vol[i]->text()));
        Conso[i]->setText(conso ? Sig3(*conso) : QString());
        // The write to Conso[1] does fire Conso_Change, but with Busy up that converts nothing, so
        // the ppm box is refreshed here.
        if (i == 1)
            Conso[0]->setText(PpmText(TypedNumber(Conso[1]->text())));
    });
}

void Balling::Mode_Click(int index)
{
    // Nothing is recomputed: the test-dose boxes of frame 0 feed Calcul in both modes, hidden or
    // not, so the doses stay as they were.
    Frame[index]->setVisible(true);
    Frame[1 - index]->setVisible(false);
}

void Balling::ClearRecipe(int index)
{
    // In home-made mode the recipe is the source: its handlers write Vol, Delta and VolSol, and
    // without this test those writes would come back here and erase the salts being typed. In
    // ready-made mode the clearing goes no further, since the recipe handlers return at once.
    if (Mode[1]->isChecked())
        return;
    switch (index) {
    case 1:
        for (QLineEdit* b : {Na2CO3, Na2CO3_2H2O, NaHCO3, NaOH, VolKH})
            b->clear();
        break;
    case 2:
        for (QLineEdit* b : {CaCl2, CaCl2_2H2O, VolCa})
            b->clear();
        break;
    case 3:
        for (QLineEdit* b : {MgCL2_6H2O, MgSO4_7H2O, VolMg})
            b->clear();
        break;
    default: break;
    }
}

// ---- home-made recipes -------------------------------------------------------------------------------

void Balling::RecipeCa()
{
    // In ready-made mode the test dose is typed by the keeper, and salts loaded from the file must
    // not overwrite it.
    if (!Mode[1]->isChecked())
        return;
    Handled(QStringLiteral("RecipeCa"), [this] {
        // The recipe is expressed as a test dose: the millilitres that raise 100 litres by 1 ppm.
        // Busy is not raised, because the signals of these boxes are what recompute Ajout[2]. The
        // dose may briefly mix old and new texts; the last box to change leaves it computed from
        // all three.
        Vol[2]->setText(QStringLiteral("100"));
        Delta[2]->setText(QStringLiteral("1"));
        const auto v = CalciumTestVolume(TypedNumber(CaCl2->text()), TypedNumber(CaCl2_2H2O->text()),
                                         TypedNumber(VolCa->text()));
        VolSol[2]->setText(v ? Sig3(*v) : QString());
    });
}

void Balling::RecipeMg()
{
    if (!Mode[1]->isChecked())
        return;
    Handled(QStringLiteral("RecipeMg"), [this] {
        Vol[3]->setText(QStringLiteral("100"));
        Delta[3]->setText(QStringLiteral("1"));
        const auto v = MagnesiumTestVolume(TypedNumber(MgCL2_6H2O->text()), TypedNumber(MgSO4_7H2O->text()),
                                           TypedNumber(VolMg->text()));
        // Without a result the volume is emptied, so that no test dose from an earlier recipe
        // stays behind.
        VolSol[3]->setText(v ? Sig3(*v) : QString());
    });
}

void Balling::RecipeKH()
{
    if (!Mode[1]->isChecked())
        return;
    Handled(QStringLiteral("RecipeKH"), [this] {
        // Row 1 counts in °KH, so the test dose is 1 °KH in 100 litres. Writing Delta[1] also
        // fills Delta[0] with its ppm equivalent, through Delta_Change.
        Vol[1]->setText(QStringLiteral("100"));
        Delta[1]->setText(QStringLiteral("1"));
        AlkalinitySalts s;
        s.na2co3 = TypedNumber(Na2CO3->text());
        s.na2co3_2h2o = TypedNumber(Na2CO3_2H2O->text());
        s.nahco3 = TypedNumber(NaHCO3->text());
        s.naoh = TypedNumber(NaOH->text());
        const double water = TypedNumber(VolKH->text());
        const auto v = AlkalinityTestVolume(s, water);
        VolSol[1]->setText(v ? Sig3(*v) : QString());
        pH->setText(AlkalinitySolutionPH(s, water));
    });
}

// ---- parameter file -------------------------------------------------------------------------------------

std::array<std::pair<QString, QLineEdit*>, 11> Balling::RecipeBoxes() const
{
    // These keys serve both writing and reading, so changing one would leave the value in existing
    // files unread. They are not the object names: the key is MgCl2_6H2O where the box is named
    // MgCL2_6H2O.
    return {{{QStringLiteral("Na2CO3"), Na2CO3},
             {QStringLiteral("Na2CO3_2H2O"), Na2CO3_2H2O},
             {QStringLiteral("NaHCO3"), NaHCO3},
             {QStringLiteral("NaOH"), NaOH},
             {QStringLiteral("VolKH"), VolKH},
             {QStringLiteral("CaCl2"), CaCl2},
             {QStringLiteral("CaCl2_2H2O"), CaCl2_2H2O},
             {QStringLiteral("VolCa"), VolCa},
             {QStringLiteral("MgCl2_6H2O"), MgCL2_6H2O},
             {QStringLiteral("MgSO4_7H2O"), MgSO4_7H2O},
             {QStringLiteral("VolMg"), VolMg}}};
}

void Balling::WriteParBlock(LineWriter& out, bool recipe)
{
    if (recipe) {
        for (const auto& [key, box] : RecipeBoxes())
            out.Text(key).Text(box->text()).EndLine();
        return;
    }
    const std::pair<QString, std::array<QLineEdit*, 4>*> rows[] = {{QStringLiteral("VolSol"), &VolSol},
                                                                   {QStringLiteral("Vol"), &Vol},
                                                                   {QStringLiteral("Delta"), &Delta}};
    for (const auto& [key, boxes] : rows)
        out.Text(key).Text((*boxes)[1]->text()).Text((*boxes)[2]->text()).Text((*boxes)[3]->text()).EndLine();
}

void Balling::WriteParameters(LineWriter& out)
{
    // The doses are not written: loading the volume, the consumption and the test doses computes
    // them again.
    out.Text(QStringLiteral("VolTot")).Text(VolTot->text()).EndLine();
    out.Text(QStringLiteral("Conso"))
        .Text(Conso[1]->text())
        .Text(Conso[2]->text())
        .Text(Conso[3]->text())
        .EndLine();
    // The block that the mode recomputes from comes first, so the other one, read after it, is what
    // its boxes finally hold.
    const bool homeMade = Mode[1]->isChecked();
    // Mode goes before both blocks, because the handlers they fire while loading look at Mode[1].
    // The space in " 1" belongs to the value, as ReadParameter compares the whole text.
    out.Text(QStringLiteral("Mode")).Text(homeMade ? QStringLiteral(" 1") : QStringLiteral("0")).EndLine();
    // In home-made mode the salts come first and compute test doses, which the saved ones then
    // replace. In ready-made mode the test doses come first, since loading them clears the salts,
    // and the salts that follow compute nothing.
    WriteParBlock(out, homeMade);
    WriteParBlock(out, !homeMade);
}

bool Balling::ReadParameter(const QString& key, ListReader& in)
{
    if (key == QStringLiteral("VolTot")) {
        VolTot->setText(in.Next());
        return true;
    }
    const std::pair<QString, std::array<QLineEdit*, 4>*> rows[] = {{QStringLiteral("Conso"), &Conso},
                                                                   {QStringLiteral("VolSol"), &VolSol},
                                                                   {QStringLiteral("Vol"), &Vol},
                                                                   {QStringLiteral("Delta"), &Delta}};
    for (const auto& [name, boxes] : rows) {
        // Whole keys are compared, so "Vol" catches neither "VolTot" nor "VolSol". The three
        // values are taken in the order they are written, rows 1 to 3.
        if (key == name) {
            for (int i = 1; i <= 3; ++i)
                (*boxes)[i]->setText(in.Next());
            return true;
        }
    }
    if (key == QStringLiteral("Mode")) {
        const bool homeMade = in.Next() == QStringLiteral(" 1");
        Mode[homeMade ? 1 : 0]->setChecked(true);
        return true;
    }
    for (const auto& [name, box] : RecipeBoxes()) {
        if (key == name) {
            box->setText(in.Next());
            return true;
        }
    }
    // No box has this key, and nothing has been taken from the reader.
    return false;
}
