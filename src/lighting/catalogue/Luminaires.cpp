#include "Luminaires.h"

#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/dialogs/LinePrinter.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/formulas/LightFormulas.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <cmath>
#include <limits>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Beyond these a value read from the parameter file is not a tank's: more lux than sunlight
// gives many times over, more luminaires than the count searches go to.
constexpr double kLargestLux = 1e6;
constexpr double kLargestCount = 10000;

// Characters of the list font that the column labels stand over.
constexpr int kListLeft = 8;

QLineEdit* Box(QWidget* parent, int x, int y, int w, const QString& text = {})
{
    auto* e = new QLineEdit(text, parent);
    e->setGeometry(x, y, w, 22);
    return e;
}

QLabel* Caption(QWidget* parent, const QString& text, int x, int y, int w, int h = 20)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

QRadioButton* Option(QWidget* parent, const QString& text, int x, int y, int w)
{
    auto* b = new QRadioButton(text, parent);
    b->setGeometry(x, y, w, 20);
    return b;
}

QGroupBox* Frame(QWidget* parent, const QString& title, int x, int y, int w, int h)
{
    auto* g = new QGroupBox(title, parent);
    g->setGeometry(x, y, w, h);
    return g;
}

QFont ListFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSize(9);
    return f;
}

} // namespace

Luminaires::Luminaires() : ToolForm(QStringLiteral("Luminaires"), QStringLiteral("Luminaires"))
{
    HelpContextID = 1;
    BuildControls();
    ConnectHandlers();
    connect(this, &ToolForm::Unloaded, this, [] { G_FromAngles = false; });
}

void Luminaires::BuildControls()
{
    central_ = new QWidget(this);
    setCentralWidget(central_);
    QWidget* c = central_;

    QGroupBox* bac = Frame(c, QStringLiteral("Bac"), 8, 4, 200, 130);
    Caption(bac, QStringLiteral("Longueur [cm]"), 8, 20, 118);
    Lo = Box(bac, 128, 19, 64);
    Caption(bac, QStringLiteral("Largeur [cm]"), 8, 46, 118);
    La = Box(bac, 128, 45, 64);
    Caption(bac, QStringLiteral("Hauteur d'eau [cm]"), 8, 72, 118);
    H = Box(bac, 128, 71, 64);
    Caption(bac, QStringLiteral("Surface [m²]"), 8, 98, 118);
    Surface = Box(bac, 128, 97, 64);

    QGroupBox* goal = Frame(c, QStringLiteral("Objectif"), 216, 4, 290, 160);
    Flux[0] = Option(goal, QStringLiteral("Eclairement"), 8, 18, 120);
    Flux[1] = Option(goal, QStringLiteral("PAR"), 150, 18, 80);
    FluxLabel[2] = Caption(goal, {}, 8, 44, 170);
    LuxMid = Box(goal, 190, 43, 90);
    FluxLabel[3] = Caption(goal, {}, 8, 70, 170);
    LuxTop = Box(goal, 190, 69, 90);
    FluxLabel[1] = Caption(goal, {}, 8, 96, 170);
    LuxBot = Box(goal, 190, 95, 90);
    FluxLabel[0] = Caption(goal, {}, 8, 122, 170);
    Lm = Box(goal, 190, 121, 90);

    QGroupBox* cct = Frame(c, QStringLiteral("CCT"), 514, 4, 150, 74);
    ColTemp[0] = Option(cct, QStringLiteral("Native"), 8, 20, 120);
    ColTemp[1] = Option(cct, QString(), 8, 46, 20);
    GoalCCT = Box(cct, 30, 45, 70);
    Caption(cct, QStringLiteral("K"), 104, 46, 20);

    QGroupBox* tol = Frame(c, QStringLiteral("Tolérance"), 514, 84, 150, 50);
    Tolerance = Box(tol, 8, 20, 60);
    Caption(tol, QStringLiteral("%"), 72, 21, 20);

    QGroupBox* count = Frame(c, QStringLiteral("Nombre de luminaires"), 672, 4, 164, 100);
    Exact[0] = Option(count, QStringLiteral("Maximum"), 8, 20, 110);
    Exact[1] = Option(count, QStringLiteral("Exactement"), 8, 44, 110);
    Exact[2] = Option(count, QStringLiteral("Non retenus"), 8, 68, 110);
    MaxLum = Box(count, 108, 43, 48);
    MaxLum->setToolTip(QStringLiteral("Pour voir toutes les rampes saisir 999"));

    FrameMinMax = Frame(c, QStringLiteral("Puissance"), 672, 108, 164, 56);
    Caption(FrameMinMax, QStringLiteral("de"), 8, 23, 20);
    MinPercent = Box(FrameMinMax, 28, 22, 44);
    Caption(FrameMinMax, QStringLiteral("à"), 78, 23, 14);
    MaxPercent = Box(FrameMinMax, 92, 22, 44);
    Caption(FrameMinMax, QStringLiteral("%"), 142, 23, 16);
    FramePower = Frame(c, QStringLiteral("Puissance"), 672, 108, 164, 56);
    Dimmer[0] = Option(FramePower, QString(), 8, 23, 20);
    PowPercent = Box(FramePower, 28, 22, 40);
    Caption(FramePower, QStringLiteral("%"), 72, 23, 14);
    Dimmer[1] = Option(FramePower, QStringLiteral("Requise"), 88, 23, 74);

    QGroupBox* fab = Frame(c, QStringLiteral("Fabrication"), 844, 4, 166, 82);
    const QStringList fabCaptions = {QStringLiteral("DIY"), QStringLiteral("Actuelle"),
                                     QStringLiteral("Obsolète")};
    for (int i = 0; i < 3; ++i) {
        Fab[size_t(i)] = new QCheckBox(fabCaptions[i], fab);
        Fab[size_t(i)]->setGeometry(8, 18 + 20 * i, 130, 20);
    }
    QGroupBox* model = Frame(c, QStringLiteral("Modèle"), 844, 90, 166, 74);
    WithTempl[0] = Option(model, QStringLiteral("Si modèle disponible"), 8, 22, 156);
    WithTempl[1] = Option(model, QStringLiteral("Tous les luminaires"), 8, 46, 156);

    QGroupBox* height = Frame(c, QStringLiteral("Hauteur"), 8, 170, 200, 50);
    MinH[0] = Option(height, QStringLiteral("min"), 8, 22, 50);
    GoalH = Box(height, 60, 21, 40);
    Caption(height, QStringLiteral("cm"), 104, 22, 24);
    MinH[1] = Option(height, QStringLiteral("Toutes"), 130, 22, 66);

    QGroupBox* length = Frame(c, QStringLiteral("Longueur"), 216, 170, 448, 50);
    Length[0] = Option(length, QStringLiteral("< bac ou flux perdu < 10%"), 8, 22, 200);
    Length[1] = Option(length, QStringLiteral("Toutes les longueurs"), 220, 22, 200);

    ViewLight = new QPushButton(QStringLiteral("Répartition"), c);
    ViewLight->setGeometry(8, 230, 100, 26);
    AdjCCT = new QPushButton(QStringLiteral("Ajuster CCT"), c);
    AdjCCT->setGeometry(114, 230, 100, 26);
    Combine = new QPushButton(QStringLiteral("Combiner"), c);
    Combine->setGeometry(220, 230, 100, 26);
    Imprimer = new QPushButton(QStringLiteral("Print"), c);
    Imprimer->setGeometry(326, 230, 80, 26);
    Imprimer->setToolTip(QStringLiteral("Ctrl pour obtenir la liste dans le presse papier"));
    Searched = Box(c, 672, 176, 164);
    Caption(c, QStringLiteral("Nombre :"), 848, 177, 60);
    NumOfLum = Box(c, 912, 176, 60);
    NumOfLum->setReadOnly(true);
    for (QLineEdit* grey : {Surface, LuxBot, Lm}) {
        grey->setReadOnly(true);
        QPalette p = grey->palette();
        p.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
        grey->setPalette(p);
    }

    // The sort labels stand over the columns of the fixed-pitch list.
    List = new QListWidget(c);
    List->setFont(ListFont());
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row is one line of the same fixed-pitch font: the list lays out 2 000 rows from the size
    // of one instead of measuring each at every keystroke.
    List->setUniformItemSizes(true);
    const double cw = QFontMetricsF(List->font()).horizontalAdvance(u'M');
    const int frame = List->frameWidth() + 3;
    auto over = [&](int column) { return kListLeft + frame + int((column - 1) * cw); };
    const int titleY = 266;
    Trier = Caption(c, QStringLiteral("Trier =>"), kListLeft, titleY, 60);
    struct Place {
        int column;
        QString text;
    };
    const Place titles[6] = {{0, {}},
                             {17, QStringLiteral("Marque - Type")},
                             {70, QStringLiteral("Puiss.")},
                             {79, QStringLiteral("Flux")},
                             {104, QStringLiteral("Eff.")},
                             {122, QStringLiteral("PAR")}};
    for (int i = 1; i <= 5; ++i) {
        Title[size_t(i)] = Caption(c, titles[i].text, over(titles[i].column), titleY, 100);
        TitleBold[size_t(i)] = Caption(c, titles[i].text, over(titles[i].column), titleY, 100);
        QFont bold = TitleBold[size_t(i)]->font();
        bold.setBold(true);
        TitleBold[size_t(i)]->setFont(bold);
        for (QLabel* l : {Title[size_t(i)], TitleBold[size_t(i)]}) {
            l->adjustSize();
            l->setCursor(Qt::PointingHandCursor);
            l->installEventFilter(this);
        }
    }
    const Place others[6] = {{51, QStringLiteral("Raison du rejet")},
                             {51, QStringLiteral("L/FP")},
                             {57, QStringLiteral("Hauteur")},
                             {85, QStringLiteral("Eclairement surface/fond")},
                             {65, QStringLiteral("Dim")},
                             {113, QStringLiteral("CCT")}};
    for (int i = 0; i <= 5; ++i) {
        Titre[size_t(i)] = Caption(c, others[i].text, over(others[i].column), titleY, 10);
        QFont small = Titre[size_t(i)]->font();
        small.setPointSizeF(small.pointSizeF() * (i == 3 ? 0.8 : 0.9));
        Titre[size_t(i)]->setFont(small);
        Titre[size_t(i)]->adjustSize();
    }
    const int listWidth = int(126 * cw) + 2 * frame + List->verticalScrollBar()->sizeHint().width() + 4;
    List->setGeometry(kListLeft, titleY + 20, listWidth, 300);

    DB = menuBar()->addAction(QStringLiteral("Base de données"));

    keptWidth_ = qMax(1018, kListLeft * 2 + listWidth);
    heightWithoutList_ = titleY + 20 + menuBar()->sizeHint().height() + 8;
    resize(keptWidth_, heightWithoutList_ + 360);
    setFixedWidth(keptWidth_);
    setMinimumHeight(heightWithoutList_);
}

void Luminaires::ConnectHandlers()
{
    auto onText = [this](QLineEdit* box, void (Luminaires::*handler)()) {
        connect(box, &QLineEdit::textChanged, this, [this, handler] { (this->*handler)(); });
    };
    onText(Lo, &Luminaires::Lo_Change);
    onText(La, &Luminaires::La_Change);
    onText(H, &Luminaires::H_Change);
    onText(LuxMid, &Luminaires::LuxMid_Change);
    onText(LuxTop, &Luminaires::LuxTop_Change);
    onText(LuxBot, &Luminaires::LuxBot_Change);
    onText(Lm, &Luminaires::Lm_Change);
    onText(GoalCCT, &Luminaires::GoalCCT_Change);
    onText(MaxLum, &Luminaires::MaxLum_Change);
    onText(Tolerance, &Luminaires::Tolerance_Change);
    onText(PowPercent, &Luminaires::PowPercent_Change);
    onText(MaxPercent, &Luminaires::MaxPercent_Change);
    onText(MinPercent, &Luminaires::MinPercent_Change);
    connect(MaxPercent, &QLineEdit::editingFinished, this, [this] { MaxPercent_EditingFinished(); });

    // Each option array is one exclusive group; its handler runs when an option becomes chosen,
    // from a click or from code.
    auto group = [this](auto& options, void (Luminaires::*handler)(int)) {
        auto* g = new QButtonGroup(this);
        for (int i = 0; i < int(options.size()); ++i) {
            g->addButton(options[size_t(i)], i);
            connect(options[size_t(i)], &QRadioButton::toggled, this, [this, handler, i](bool on) {
                if (on)
                    (this->*handler)(i);
            });
        }
    };
    group(Exact, &Luminaires::Exact_Click);
    group(Flux, &Luminaires::Flux_Click);
    group(ColTemp, &Luminaires::ColTemp_Click);
    group(Dimmer, &Luminaires::Dimmer_Click);
    group(WithTempl, &Luminaires::WithTempl_Click);
    group(MinH, &Luminaires::MinH_Click);
    group(Length, &Luminaires::Length_Click);
    for (int i = 0; i < 3; ++i)
        connect(Fab[size_t(i)], &QCheckBox::toggled, this, [this, i] { Fab_Click(i); });

    connect(List, &QListWidget::itemSelectionChanged, this, [this] {
        if (!fillingList_)
            List_Click();
    });
    connect(ViewLight, &QPushButton::clicked, this,
            [this] { Guarded(QStringLiteral("ViewLight_Click"), [this] { ViewLight_Click(); }); });
    connect(DB, &QAction::triggered, this,
            [this] { Guarded(QStringLiteral("DB_Click"), [this] { DB_Click(); }); });
    connect(AdjCCT, &QPushButton::clicked, this, [this] { AdjCCT_Click(); });
    connect(Combine, &QPushButton::clicked, this, [this] { Combine_Click(); });
    List->viewport()->installEventFilter(this);
    Imprimer->installEventFilter(this);
    Searched->installEventFilter(this);
}

double Luminaires::Num(const QLineEdit* box) const
{
    // A figure beyond the double range reads as NaN: what follows from it shows "?" or is refused.
    return ValOrNaN(box->text());
}

int Luminaires::CountMode() const
{
    if (Exact[1]->isChecked())
        return CountExact;
    if (Exact[2]->isChecked())
        return CountRejected;
    return CountMaximum;
}

void Luminaires::ResetControls()
{
    // Design values, as the window opens: no handler runs for them.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QObject* o : central_->findChildren<QObject*>())
        quiet.push_back(std::make_unique<QSignalBlocker>(o));
    Lo->setText(QStringLiteral("150"));
    La->setText(QStringLiteral("90"));
    H->setText(QStringLiteral("60"));
    Surface->setText(QStringLiteral("1.35"));
    LuxTop->setText(QStringLiteral("20 000"));
    LuxMid->setText(QStringLiteral("14000"));
    LuxBot->setText(QStringLiteral("13 500"));
    Lm->setText(QStringLiteral("27 000"));
    Tolerance->setText(QStringLiteral("10"));
    MaxLum->setText(QStringLiteral("5"));
    MinPercent->setText(QStringLiteral("50"));
    MaxPercent->setText(QStringLiteral("80"));
    PowPercent->setText(QStringLiteral("80"));
    GoalH->setText(QStringLiteral("15"));
    GoalCCT->setText(QStringLiteral("15000"));
    Searched->setText(QStringLiteral("Chercher"));
    NumOfLum->setText(QStringLiteral("0"));
    Exact[0]->setChecked(true);
    Flux[0]->setChecked(true);
    ColTemp[0]->setChecked(true);
    Dimmer[1]->setChecked(true);
    WithTempl[1]->setChecked(true);
    MinH[1]->setChecked(true);
    Length[0]->setChecked(true);
    Fab[0]->setChecked(true);
    Fab[1]->setChecked(true);
    Fab[2]->setChecked(false);
    FluxLabel[0]->setText(QStringLiteral("Flux [Lm]"));
    FluxLabel[1]->setText(QStringLiteral("dans le fond [Lux]"));
    FluxLabel[2]->setText(QStringLiteral("Eclairement moyen [Lux]"));
    FluxLabel[3]->setText(QStringLiteral("en surface [Lux]"));
    FrameMinMax->show();
    FramePower->hide();
    List->clear();
    for (int i = 1; i <= 5; ++i) {
        Title[size_t(i)]->setVisible(i != 4);
        TitleBold[size_t(i)]->setVisible(i == 4);
        Titre[size_t(i)]->show();
    }
    Titre[0]->hide();
    Trier->show();
    SetHandOffs(false, false);
    Combine->setEnabled(true);
    quiet.clear();

    LastCountMode = 0;
    SelectedRecord = 0;
    LoadCatalogue();
    // The stored inputs are read next: their boxes must not start the selection one by one.
    SelectionLoading = true;
}

void Luminaires::LoadCatalogue()
{
    G_WhiteLedCct = MixCct(0);
    Records.clear();
    SkippedLines.clear();
    SortColumn = 4;
    G_ParFile = G_DataPath + QStringLiteral("/Ramps.key");
    const RampsFile file = ReadRampsFile(G_ParFile);
    catalogueMissing_ = !file.found;
    if (!file.found)
        return;
    Records = file.records;
    SkippedLines = file.skipped;
    ReadModels(Records, G_DataPath);
}

bool Luminaires::ReadParameter(const QString& key, ListReader& in)
{
    if (key == QStringLiteral("Flux")) {
        Flux[in.Next() == QStringLiteral("0") ? 0 : 1]->setChecked(true);
    } else if (key == QStringLiteral("LoLa")) {
        Lo->setText(in.Next());
        La->setText(in.Next());
    } else if (key == QStringLiteral("H")) {
        H->setText(in.Next());
    } else if (key == QStringLiteral("Lux")) {
        LuxMid->setText(in.Next());
    } else if (key == QStringLiteral("Tol")) {
        Tolerance->setText(in.Next());
    } else if (key == QStringLiteral("Max")) {
        MaxLum->setText(in.Next());
    } else {
        return false;
    }
    return true;
}

void Luminaires::WriteParameters(LineWriter& out)
{
    QString lux = LuxMid->text();
    lux.remove(u' ');
    out.Text(QStringLiteral("Flux"))
        .Text(Flux[0]->isChecked() ? QStringLiteral("0") : QStringLiteral("1"))
        .EndLine();
    out.Text(QStringLiteral("LoLa")).Text(Lo->text()).Text(La->text()).EndLine();
    out.Text(QStringLiteral("H")).Text(H->text()).EndLine();
    out.Text(QStringLiteral("Lux")).Text(lux).EndLine();
    out.Text(QStringLiteral("Tol")).Text(Tolerance->text()).EndLine();
    out.Text(QStringLiteral("Max")).Text(MaxLum->text()).EndLine();
}

void Luminaires::AfterParameters()
{
    const QString caption = windowTitle();
    if (catalogueMissing_) {
        SelectionLoading = false;
        MsgBoxLogged(
            QStringLiteral("Base de donnée des luminaires non trouvée, connexion Internet nécessaire; le "
                           "module 'Luminaires' va se terminer"),
            vbCritical, caption);
        G_SkipSave = true;
        UnloadForm();
        return;
    }
    if (QFile::exists(ToolParameterFile())) {
        // The file's values meet the checks a typed value meets: a value the box would refuse goes
        // back to its design value, so a damaged file cannot ask for a goal no search can end.
        struct Restored {
            QLineEdit* box;
            bool (*accepted)(double);
            const char* design;
        };
        const Restored restored[] = {
            {Lo, [](double v) { return v > 0 && std::isfinite(v); }, "150"},
            {La, [](double v) { return v > 0 && std::isfinite(v); }, "90"},
            {H, [](double v) { return v > 0 && v <= 100; }, "60"},
            {Tolerance, [](double v) { return v >= 0 && v <= 99; }, "10"},
            {LuxMid, [](double v) { return v >= 0 && v <= kLargestLux; }, "14000"},
            {MaxLum, [](double v) { return v >= 0 && v <= kLargestCount; }, "5"},
        };
        for (const Restored& r : restored)
            if (!r.accepted(Num(r.box))) {
                LogEntry(QStringLiteral("Form_Load dans Luminaires"), QStringLiteral("valeur refusée"),
                         ToolParameterFile() + QStringLiteral(" : ") + r.box->text());
                r.box->setText(QString::fromLatin1(r.design));
            }
        LuxTop->setText(Format3Sig(Num(LuxMid) / WaterTransmission(Num(H) / 2)));
    }
    SelectionLoading = false;
    show();

    const int runsBefore = selectionRuns_;
    if (Val(G_HandTankLength) > 0) {
        Lo->setText(G_HandTankLength);
        La->setText(G_HandTankWidth);
        H->setText(G_HandWaterHeight);
    } else {
        MsgBoxLogged(QStringLiteral("Vous avez démarré dans le module 'Luminaires'.") + CRLF +
                         QStringLiteral("Il vaut mieux l'appeler à partir du module 'Répartition'."),
                     vbInformation, caption);
    }
    GoalCCT_Change();
    Surface->setText(FormatLike(Num(Lo) * Num(La) / 10000, 1));
    LuxBot->setText(Format3Sig(Num(LuxTop) * WaterTransmission(Num(H))));
    Lm->setText(Format3Sig(Num(LuxTop) * Num(Surface)));
    // When the restored inputs give the same required flux as the one already shown, no box changes
    // and the window would open on an empty list: run the selection once in that case.
    if (selectionRuns_ == runsBefore)
        Lm_Change();
    LastCountMode = 0;
}

void Luminaires::OnUnload() {}

SelectionInputs Luminaires::ReadInputs() const
{
    SelectionInputs in;
    in.requiredFlux = Num(Lm);
    in.tolerance = Num(Tolerance);
    in.surface = Num(Surface);
    in.tankLength = Num(Lo);
    in.tankWidth = Num(La);
    in.waterHeight = Num(H);
    in.maxLum = Num(MaxLum);
    in.countMode = CountMode();
    in.parGoal = Flux[1]->isChecked();
    in.goalCct = ColTemp[1]->isChecked();
    in.goalCctK = float(Num(GoalCCT));
    in.fixedPower = Dimmer[0]->isChecked();
    in.powPercent = Num(PowPercent);
    in.minPercent = float(Num(MinPercent));
    in.maxPercent = float(Num(MaxPercent));
    for (int i = 0; i < 3; ++i)
        in.fab[size_t(i)] = Fab[size_t(i)]->isChecked();
    in.withTemplateOnly = WithTempl[0]->isChecked();
    in.minHeight = MinH[0]->isChecked();
    in.goalHeight = Num(GoalH);
    in.lengthFilter = Length[0]->isChecked();
    in.whiteLedCct = G_WhiteLedCct;
    in.maxLumText = MaxLum->text();
    in.minPercentText = MinPercent->text();
    in.maxPercentText = MaxPercent->text();
    in.goalHeightText = GoalH->text();
    return in;
}

void Luminaires::Lm_Change()
{
    if (SelectionLoading)
        return;
    ++selectionRuns_;
    Guarded(QStringLiteral("Lm_Change"), [this] {
        SelectedRecord = 0;
        for (int i = 0; i < List->count(); ++i)
            if (List->item(i)->isSelected())
                SelectedRecord = List->item(i)->data(Qt::UserRole).toInt();
        // The list empties before a message only: otherwise its rows are rewritten in place.
        auto emptyList = [this] {
            fillingList_ = true;
            List->clear();
            fillingList_ = false;
            NumOfLum->setText(QStringLiteral("0"));
        };
        const SelectionInputs in = ReadInputs();
        const QString caption = windowTitle();
        const QString refusal = SelectionRefusal(in);
        if (!refusal.isEmpty()) {
            emptyList();
            MsgBoxLogged(refusal, vbExclamation, caption);
            return;
        }
        if (in.countMode != CountExact && !G_HideSelectionWarning) {
            WarningInputs w;
            w.countMode = in.countMode;
            w.parGoal = in.parGoal;
            w.luxMid = LuxMid->text();
            w.tolerance = Tolerance->text();
            w.lo = Lo->text();
            w.la = La->text();
            w.h = H->text();
            w.maxLum = MaxLum->text();
            w.maxLumValue = in.maxLum;
            w.minPercent = MinPercent->text();
            w.maxPercent = MaxPercent->text();
            w.goalH = GoalH->text();
            for (int i = 0; i < 3; ++i) {
                w.fab[size_t(i)] = in.fab[size_t(i)];
                w.fabCaptions[size_t(i)] = Fab[size_t(i)]->text();
            }
            w.withTemplateOnly = in.withTemplateOnly;
            w.minHeight = in.minHeight;
            w.lengthFilter = in.lengthFilter;
            emptyList();
            const int answer = MsgBoxEx(vbExclamation, caption + QStringLiteral(" - AVERTISSEMENT"),
                                        SelectionWarningText(w), QStringLiteral("J'ai compris"),
                                        QStringLiteral("J'ai compris, ne plus montrer ce message"),
                                        QStringLiteral("Annuler"));
            if (answer == 2)
                G_HideSelectionWarning = true;
            if (answer == 3)
                return;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::vector<ListRow> rows = RunSelection(Records, in);
        // The new rows are sorted before they enter the list (the order a sort of the filled list would
        // give), so a keystroke fills the list once.
        const int column = in.countMode == CountRejected ? 1 : SortColumn;
        SortRows(rows, column);
        FillList(rows);
        QApplication::restoreOverrideCursor();
        SortList(column, true);
        SelectRemembered();
    });
}

void Luminaires::FillList(const std::vector<ListRow>& rows)
{
    fillingList_ = true;
    List->setUpdatesEnabled(false);
    // The rows already there are rewritten, only the difference is added or taken away: a keystroke
    // over 2 000 luminaires neither frees nor builds the whole list.
    const int count = int(rows.size());
    while (List->count() > count)
        delete List->takeItem(List->count() - 1);
    for (int i = 0; i < count; ++i) {
        const ListRow& row = rows[size_t(i)];
        QListWidgetItem* item = i < List->count() ? List->item(i) : nullptr;
        if (!item) {
            item = new QListWidgetItem(row.text);
            item->setData(Qt::UserRole, row.record + 1);
            List->addItem(item);
            continue;
        }
        if (item->text() != row.text)
            item->setText(row.text);
        if (item->data(Qt::UserRole).toInt() != row.record + 1)
            item->setData(Qt::UserRole, row.record + 1);
    }
    List->setUpdatesEnabled(true);
    fillingList_ = false;
    NumOfLum->setText(rows.empty() ? QStringLiteral("0") : SignPlaceText(double(rows.size())));
}

std::vector<ListRow> Luminaires::TakeRows() const
{
    std::vector<ListRow> rows;
    rows.reserve(size_t(List->count()));
    for (int i = 0; i < List->count(); ++i)
        rows.push_back({List->item(i)->text(), List->item(i)->data(Qt::UserRole).toInt() - 1});
    return rows;
}

QStringList Luminaires::Rows() const
{
    QStringList rows;
    for (int i = 0; i < List->count(); ++i)
        rows << List->item(i)->text();
    return rows;
}

void Luminaires::SetHandOffs(bool viewLight, bool adjCct)
{
    viewLightAllowed_ = viewLight;
    adjCctAllowed_ = adjCct;
    ViewLight->setEnabled(viewLight);
    AdjCCT->setEnabled(adjCct);
}

void Luminaires::SelectRemembered()
{
    bool found = false;
    fillingList_ = true;
    // One clearing and the remembered row selected, rather than every row told apart.
    if (!List->selectedItems().isEmpty())
        List->clearSelection();
    if (SelectedRecord != 0)
        for (int i = 0; i < List->count(); ++i)
            if (List->item(i)->data(Qt::UserRole).toInt() == SelectedRecord) {
                List->item(i)->setSelected(true);
                found = true;
            }
    fillingList_ = false;
    SetHandOffs(found, adjCctAllowed_);
}

void Luminaires::Title_Click(int index)
{
    SortList(index, false);
}

void Luminaires::SortList(int index, bool alreadySorted)
{
    Guarded(QStringLiteral("Title_Click"), [this, index, alreadySorted] {
        int column = index;
        if (Exact[2]->isChecked()) {
            for (int i = 1; i <= 5; ++i) {
                Titre[size_t(i)]->hide();
                Title[size_t(i)]->hide();
                TitleBold[size_t(i)]->hide();
            }
            Titre[0]->show();
            TitleBold[1]->show();
            Trier->hide();
            column = 1;
        } else {
            Titre[0]->hide();
            Trier->show();
            SortColumn = index;
            for (int i = 1; i <= 5; ++i) {
                Titre[size_t(i)]->show();
                TitleBold[size_t(i)]->setVisible(i == index);
                Title[size_t(i)]->setVisible(i != index);
            }
        }
        for (int i = 0; i < List->count(); ++i)
            if (List->item(i)->isSelected())
                SelectedRecord = List->item(i)->data(Qt::UserRole).toInt();
        if (List->count() < 2)
            return;
        if (!alreadySorted) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            std::vector<ListRow> rows = TakeRows();
            SortRows(rows, column);
            fillingList_ = true;
            List->setUpdatesEnabled(false);
            for (int i = 0; i < int(rows.size()); ++i) {
                QListWidgetItem* item = List->item(i);
                item->setText(rows[size_t(i)].text);
                item->setData(Qt::UserRole, rows[size_t(i)].record + 1);
            }
            List->setUpdatesEnabled(true);
            QApplication::restoreOverrideCursor();
        }
        fillingList_ = true;
        bool found = false;
        if (!List->selectedItems().isEmpty())
            List->clearSelection();
        for (int i = 0; i < List->count(); ++i)
            if (List->item(i)->data(Qt::UserRole).toInt() == SelectedRecord) {
                List->item(i)->setSelected(true);
                found = true;
            }
        fillingList_ = false;
        if (found)
            SetHandOffs(true, adjCctAllowed_);
    });
}

void Luminaires::TitleBold_Click(int index)
{
    Title_Click(index);
}

void Luminaires::List_Click()
{
    bool view = false, adjust = false;
    for (int i = 0; i < List->count(); ++i) {
        if (!List->item(i)->isSelected())
            continue;
        const int r = List->item(i)->data(Qt::UserRole).toInt() - 1;
        if (r < 0 || r >= int(Records.size()))
            continue;
        const LuminaireRecord& rec = Records[size_t(r)];
        if (rec.HasTemplate())
            view = true;
        if (!(rec.Cct < G_WhiteLedCct) && !(rec.PowerFraction > 1) && rec.CctStatus == 0)
            adjust = true;
    }
    SetHandOffs(view, adjust);
}

// ---- Inputs ----

void Luminaires::Lo_Change()
{
    if (SelectionLoading)
        return;
    FilterNumericInput(SelectionLoading, Lo);
    if (!(Num(Lo) > 0)) {
        MsgBoxLogged(QStringLiteral("La longueur du bac doit être supérieure à zéro"), vbExclamation,
                     windowTitle());
        Lo->setText(QStringLiteral("150"));
    }
    Surface->setText(FormatLike(Num(Lo) * Num(La) / 10000, 1));
    Lm->setText(Format3Sig(Num(Surface) * Num(LuxTop)));
}

void Luminaires::La_Change()
{
    if (SelectionLoading)
        return;
    FilterNumericInput(SelectionLoading, La);
    if (!(Num(La) > 0)) {
        MsgBoxLogged(QStringLiteral("La largeur du bac doit être supérieure à zéro"), vbExclamation,
                     windowTitle());
        La->setText(QStringLiteral("90"));
    }
    Surface->setText(FormatLike(Num(Lo) * Num(La) / 10000, 1));
    Lm->setText(Format3Sig(Num(Surface) * Num(LuxTop)));
}

void Luminaires::H_Change()
{
    if (SelectionLoading)
        return;
    FilterNumericInput(SelectionLoading, H);
    if (!(Num(H) > 0) || Num(H) > 100) {
        MsgBoxLogged(QStringLiteral("La hauteur d'eau doit être comprise entre 0 et 100 cm"), vbExclamation,
                     windowTitle());
        H->setText(QStringLiteral("60"));
    }
    LuxTop->setText(Format3Sig(Num(LuxMid) / WaterTransmission(Num(H) / 2)));
}

void Luminaires::LuxMid_Change()
{
    if (!SelectionLoading) {
        SelectionLoading = true;
        LuxTop->setText(Format3Sig(Num(LuxMid) / WaterTransmission(Num(H) / 2)));
        SelectionLoading = false;
    }
    Lm_Change();
}

void Luminaires::LuxTop_Change()
{
    LuxBot->setText(Format3Sig(Num(LuxTop) * WaterTransmission(Num(H))));
    if (!SelectionLoading) {
        SelectionLoading = true;
        LuxMid->setText(Format3Sig(Num(LuxTop) * WaterTransmission(Num(H) / 2)));
        SelectionLoading = false;
        if (Flux[0]->isChecked() && Num(LuxTop) > 20000)
            MsgBoxEx(
                vbExclamation, windowTitle(),
                QStringLiteral("Eclairement à la surface du bac : ") + LuxTop->text() +
                    QStringLiteral(" Lux.[B]Il est inutile de fournir un éclairement supérieur à 20.000 Lux, "
                                   "les coraux ne pousseront pas davantage.[/B]"),
                QStringLiteral("J'ai compris"));
    }
    Lm->setText(Format3Sig(Num(Surface) * Num(LuxTop)));
}

void Luminaires::LuxBot_Change()
{
    if (Flux[0]->isChecked() && Num(LuxBot) < 5000)
        MsgBoxEx(
            vbExclamation, windowTitle(),
            QStringLiteral("Eclairement dans le fond du bac : ") + LuxBot->text() +
                QStringLiteral(" Lux.[B]La plupart des coraux ne poussent plus sous un éclairement inférieur "
                               "à 5.000 Lux.[/B]"),
            QStringLiteral("J'ai compris"));
}

void Luminaires::Flux_Click(int index)
{
    const double g = Num(GoalCCT);
    const double k = LuxPerPar(g);
    if (index != 0) {
        TraceAdd(QStringLiteral("Mode PAR dans Luminaires"));
        FluxLabel[0]->setText(QStringLiteral("PPF [µE/s]"));
        FluxLabel[1]->setText(QStringLiteral("dans le fond [µE/m².s]"));
        FluxLabel[2]->setText(QStringLiteral("PAR moyen [µE/m².s]"));
        FluxLabel[3]->setText(QStringLiteral("en surface [µE/m².s]"));
        LuxMid->setText(Format3Sig(5 * Int(Num(LuxMid) / k / 5 + 0.5)));
    } else {
        TraceAdd(QStringLiteral("Mode Eclairement dans Luminaires"));
        FluxLabel[0]->setText(QStringLiteral("Flux [Lm]"));
        FluxLabel[1]->setText(QStringLiteral("dans le fond [Lux]"));
        FluxLabel[2]->setText(QStringLiteral("Eclairement moyen [Lux]"));
        FluxLabel[3]->setText(QStringLiteral("en surface [Lux]"));
        LuxMid->setText(Format3Sig(100 * Int(Num(LuxMid) * k / 100 + 0.5)));
    }
}

void Luminaires::GoalCCT_Change()
{
    UpdateGoalFluxes(Records, float(Num(GoalCCT)), G_WhiteLedCct);
    if (ColTemp[1]->isChecked())
        Lm_Change();
}

void Luminaires::ColTemp_Click(int)
{
    Lm_Change();
}
void Luminaires::Dimmer_Click(int)
{
    Lm_Change();
}
void Luminaires::MaxLum_Change()
{
    Lm_Change();
}

void Luminaires::RangeCheck(QLineEdit* box, bool refused, const QString& message, const QString& reset)
{
    if (refused) {
        MsgBoxLogged(message, vbExclamation, windowTitle());
        box->setText(reset);
    }
    Lm_Change();
}

void Luminaires::Tolerance_Change()
{
    const double v = Num(Tolerance);
    RangeCheck(Tolerance, v < 0 || v > 99, QStringLiteral("La tolérance doit être comprise entre 0 et 99%."),
               QStringLiteral("10"));
}

void Luminaires::PowPercent_Change()
{
    const double v = Num(PowPercent);
    RangeCheck(PowPercent, !(v > 0) || v > 100,
               QStringLiteral("Le pourcentage de puissance") + CRLF +
                   QStringLiteral("doit être compris entre 1 et 100%"),
               QStringLiteral("100"));
}

void Luminaires::MaxPercent_Change()
{
    const double v = Num(MaxPercent);
    const QString reset = SignPlaceText(Max(Num(MinPercent), 80.0));
    // Below the minimum is judged when the edit ends: every maximum above a two-digit minimum
    // starts with a digit below it, so a keystroke check would refuse "100" at its "1".
    RangeCheck(MaxPercent, v < 0 || v > 100,
               QStringLiteral("Le pourcentage de puissance lumineuse doit être compris entre 0 et 100%"),
               reset);
}

void Luminaires::MaxPercent_EditingFinished()
{
    if (!(Num(MaxPercent) < Num(MinPercent)))
        return;
    RangeCheck(
        MaxPercent, true,
        QStringLiteral("Le pourcentage maximum de puissance lumineuse ne peut pas être inférieur au minimum"),
        SignPlaceText(Max(Num(MinPercent), 80.0)));
}

void Luminaires::MinPercent_Change()
{
    const double v = Num(MinPercent);
    const QString reset = SignPlaceText(Min(Num(MaxPercent), 60.0));
    if (v < 0 || v > 100)
        RangeCheck(MinPercent, true,
                   QStringLiteral("Le pourcentage de puissance lumineuse doit être compris entre 0 et 100%"),
                   reset);
    else
        RangeCheck(MinPercent, v > Num(MaxPercent),
                   QStringLiteral(
                       "Le pourcentage minimum de puissance lumineuse ne peut pas être supérieur au maximum"),
                   reset);
}

void Luminaires::Exact_Click(int index)
{
    if (!Exact[0]->isChecked()) {
        const QString q =
            Exact[1]->isChecked()
                ? QStringLiteral("Voulez-vous voir toutes les rampes de la base de données[B]même celles "
                                 "qui ne répondent pas aux critères ?[/B]")
                : QStringLiteral("Voulez-vous voir les rampes[B]qui NE répondent PAS aux critères ?[/B]");
        if (MsgBoxEx(32, windowTitle(), q, QStringLiteral("Oui"), QStringLiteral("Non")) == 2) {
            Exact[size_t(LastCountMode)]->setChecked(true);
            return;
        }
    }
    if (index != LastCountMode) {
        LastCountMode = index;
        FrameMinMax->setVisible(!Exact[1]->isChecked());
        FramePower->setVisible(Exact[1]->isChecked());
        Lm_Change();
    }
}

void Luminaires::Fab_Click(int index)
{
    if (!Fab[0]->isChecked() && !Fab[1]->isChecked() && !Fab[2]->isChecked()) {
        MsgBoxLogged(QStringLiteral("Au moins un des 3 types de fabrication doit être coché"), vbExclamation,
                     windowTitle());
        Fab[size_t(index)]->setChecked(true);
    }
    Lm_Change();
}

void Luminaires::Length_Click(int)
{
    if (!Length[0]->isChecked()) {
        if (MsgBoxEx(32, windowTitle(),
                     QStringLiteral(
                         "Montrer tous les luminaires[B]même ceux qui sont trop longs pour le bac ?[/B]"),
                     QStringLiteral("Oui"), QStringLiteral("Non")) == 2)
            Length[0]->setChecked(true);
    }
    Lm_Change();
}

void Luminaires::MinH_Click(int)
{
    if (MinH[0]->isChecked() && WithTempl[1]->isChecked()) {
        const int answer = MsgBoxLogged(QStringLiteral("Le logiciel peut calculer la hauteur d'un luminaire "
                                                       "seulement si un modèle est disponible.") +
                                            CRLF +
                                            QStringLiteral("Voulez-vous limiter la sélection aux rampes pour "
                                                           "lesquels un modèle de répartition existe ?"),
                                        vbYesNo + vbQuestion, windowTitle());
        if (answer == vbNo)
            MinH[1]->setChecked(true);
        else
            WithTempl[0]->setChecked(true);
    }
    Lm_Change();
}

void Luminaires::WithTempl_Click(int)
{
    if (WithTempl[0]->isChecked() && MinH[1]->isChecked()) {
        if (MsgBoxLogged(
                QStringLiteral(
                    "Montrer seulement les luminaires pour lesquels un modèle de répartition existe ?"),
                vbYesNo + vbQuestion, windowTitle()) == vbNo)
            WithTempl[1]->setChecked(true);
    }
    if (WithTempl[1]->isChecked() && MinH[0]->isChecked()) {
        const int answer = MsgBoxLogged(
            QStringLiteral("Le logiciel peut seulement calculer la hauteur des luminaires pour lesquels un "
                           "modèle existe") +
                CRLF + QStringLiteral("Voulez vous voir tous les luminaires sans restriction de hauteur ?"),
            vbYesNo + vbQuestion, windowTitle());
        if (answer == vbNo)
            WithTempl[0]->setChecked(true);
        else
            MinH[1]->setChecked(true);
    }
    Lm_Change();
}

void Luminaires::Searched_Click()
{
    if (Searched->text() == QStringLiteral("Chercher"))
        Searched->clear();
}

int Luminaires::Searched_KeyPress(int keyAscii)
{
    if (keyAscii == 13) {
        const QString wanted = Searched->text().toUpper();
        for (int i = SearchPosition + 1; i < List->count(); ++i) {
            const QString name = List->item(i)->text().mid(kColumnStart[1], 46);
            if (name.toUpper().contains(wanted)) {
                List->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
                SelectedRecord = List->item(i)->data(Qt::UserRole).toInt();
                SearchPosition = i;
                return 0;
            }
        }
        return keyAscii;
    }
    SearchPosition = -1;
    List->clearSelection();
    return keyAscii;
}

// ---- Copy and print ----

ListContext Luminaires::ReadListContext() const
{
    ListContext c;
    c.lo = Lo->text();
    c.la = La->text();
    c.h = H->text();
    c.luxMid = LuxMid->text();
    c.luxTop = LuxTop->text();
    c.luxBot = LuxBot->text();
    c.lm = Lm->text();
    c.tolerance = Tolerance->text();
    c.maxLum = MaxLum->text();
    c.minPercent = MinPercent->text();
    c.maxPercent = MaxPercent->text();
    c.powPercent = PowPercent->text();
    c.goalCct = GoalCCT->text();
    c.goalH = GoalH->text();
    c.numOfLum = NumOfLum->text();
    c.caption = windowTitle();
    c.countMode = CountMode();
    c.fixedPower = Dimmer[0]->isChecked();
    c.goalCctChosen = ColTemp[1]->isChecked();
    c.withTemplateOnly = WithTempl[0]->isChecked();
    c.minHeight = MinH[0]->isChecked();
    c.lengthFilter = Length[0]->isChecked();
    c.parGoal = Flux[1]->isChecked();
    c.sortColumn = SortColumn;
    return c;
}

void Luminaires::Imprimer_MouseUp(int, int shift)
{
    if (shift == 2)
        CopyList();
    else
        PrintList();
}

void Luminaires::List_MouseUp(int button, int)
{
    if (button != 2)
        return;
    QString text;
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->isSelected())
            text += List->item(i)->text() + CRLF;
    QClipboard* clip = QGuiApplication::clipboard();
    clip->clear();
    clip->setText(text);
}

void Luminaires::CopyList()
{
    const int answer =
        MsgBoxEx(32, windowTitle(), QStringLiteral("Que voulez-vous copier dans le presse papier ?"),
                 QStringLiteral("Les luminaires sélectionnés"), QStringLiteral("Toute la liste"));
    const bool all = answer == 2;
    QStringList rows;
    for (int i = 0; i < List->count(); ++i)
        if (all || List->item(i)->isSelected())
            rows << List->item(i)->text();
    QClipboard* clip = QGuiApplication::clipboard();
    clip->clear();
    if (rows.isEmpty()) {
        MsgBoxLogged(QStringLiteral("Aucun luminaire sélectionné"), vbExclamation, windowTitle());
        return;
    }
    clip->setText(CopyText(ReadListContext(), rows));
    MsgBoxLogged(QStringLiteral("La liste est dans le presse-papier (") + QString::number(rows.size()) +
                     QStringLiteral(" luminaires)"),
                 vbInformation, windowTitle());
}

QString Luminaires::PdfPath()
{
    return G_DataPath + QStringLiteral("/MyFiles/Luminaires.pdf");
}

void Luminaires::PrintList()
{
    const QString device = PrintDevice(PdfPath());
    const QStringList rows = Rows();
    if (MsgBoxLogged(QStringLiteral("Voulez-vous imprimer les ") + SignPlaceText(rows.size()) +
                         QStringLiteral(" luminaires") + CRLF + QStringLiteral("sur l'imprimante ") + device +
                         QStringLiteral(" ?"),
                     vbYesNo + vbQuestion, windowTitle()) == vbNo)
        return;

    PrintFixedPitch(PrintLines(ReadListContext(), rows), PdfPath(), QStringLiteral("Choix d'un luminaire"),
                    true, windowTitle());
}

// ---- Events ----

bool Luminaires::eventFilter(QObject* watched, QEvent* event)
{
    auto shiftOf = [](Qt::KeyboardModifiers m) {
        return (m & Qt::ShiftModifier ? 1 : 0) + (m & Qt::ControlModifier ? 2 : 0) +
               (m & Qt::AltModifier ? 4 : 0);
    };
    auto buttonOf = [](Qt::MouseButton b) {
        return b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 1;
    };
    if (watched == Searched) {
        if (event->type() == QEvent::MouseButtonPress)
            Searched_Click();
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const int ascii = enter ? 13 : (key->text().isEmpty() ? -1 : key->text().at(0).unicode());
            if (ascii != -1 && Searched_KeyPress(ascii) == 0)
                return true;
        }
    } else if (watched == Imprimer && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        Imprimer_MouseUp(buttonOf(mouse->button()), shiftOf(mouse->modifiers()));
    } else if (watched == List->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            List_DblClick();
    } else if (watched == List->viewport() &&
               (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        // Only a mouse event may be read as one: the viewport also receives paint and resize events.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The right button copies; it must not change which rows are selected.
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton)
            return true;
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
            List_MouseUp(2, shiftOf(mouse->modifiers()));
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 1; i <= 5; ++i) {
            if (watched == Title[size_t(i)])
                Title_Click(i);
            else if (watched == TitleBold[size_t(i)])
                TitleBold_Click(i);
        }
    }
    return ToolForm::eventFilter(watched, event);
}

void Luminaires::resizeEvent(QResizeEvent* event)
{
    ToolForm::resizeEvent(event);
    if (!List || !central_)
        return;
    // Fixed width; the list takes the height below the inputs.
    const int client = central_->height();
    if (client > List->y())
        List->setGeometry(List->x(), List->y(), List->width(), client - List->y());
}
