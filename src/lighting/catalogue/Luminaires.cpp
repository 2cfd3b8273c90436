/*
 * Builds the luminaire selection window, fills it from design values and then stored ones, and
 * turns what the user types or clicks into handler calls. The constructor creates the controls
 * before it connects them. ResetControls then writes the design values silently, loads the
 * catalogue and raises SelectionLoading, which stays up while ReadParameter puts stored texts into
 * the boxes. AfterParameters checks those texts, lowers the flag, shows the window, derives the
 * dependent figures and makes sure a first selection has run. From then on the boxes themselves
 * hold the inputs, and WriteParameters saves them under the keys ReadParameter knows.
 */
#include "Luminaires.h"

#include "shell/keyboard/TypingKept.h"
#include "shell/tool/FixedPitchRows.h"

#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/formulas/LightFormulas.h"
#include "shell/tool/InputCodes.h"
#include "shell/tool/SearchBox.h"
#include "shell/tool/Widgets.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <cmath>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Beyond these a value read from the parameter file is not a tank's: more lux than sunlight
// gives many times over, more luminaires than the count searches go to.
constexpr double kLargestLux = 1e6;
constexpr double kLargestCount = 10000;

// Characters of the list font that the column labels stand over.
constexpr int kListLeft = 8;

// The rows are aligned by character count and the column labels are placed by character width, so
// the font must be fixed-pitch. The style hint and the fixed-pitch request steer Qt to a similar
// font where Courier New is not installed.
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
    // The luminaire remembered in the list and the count asked for, kept between keys and used later, follow
    // the whole number typed.
    TypingKept::Keep(this, SelectedRecord, LastCountMode);
    HelpContextID = 1;
    BuildControls();
    // Must follow BuildControls: the connections and event filters are made on the widgets it
    // creates.
    ConnectHandlers();
    // The flag is global and outlives the window, so it is lowered as soon as the window unloads.
    connect(this, &ToolForm::Unloaded, this, [] { G_FromAngles = false; });
}

// Creates the widgets at fixed pixel positions; texts and checked states come later, from
// ResetControls. Only the list, its labels and the window size are computed, because they depend
// on the width of the list font. Children of a frame are placed relative to that frame, the others
// relative to the central widget.
void Luminaires::BuildControls()
{
    central_ = new QWidget(this);
    setCentralWidget(central_);
    QWidget* c = central_;
    // The window's usual heights: a box 22 pixels, a label and an option 20; a box's text on the left.
    auto box = [](QWidget* parent, int x, int y, int w) {
        return Widgets::Box(parent, QRect(x, y, w, 22), Qt::AlignLeft);
    };
    auto label = [](QWidget* parent, const QString& text, int x, int y, int w) {
        return Widgets::Label(parent, text, QRect(x, y, w, 20));
    };
    auto option = [](QWidget* parent, const QString& text, int x, int y, int w) {
        return Widgets::Option(parent, text, QRect(x, y, w, 20));
    };

    QGroupBox* bac = Widgets::Frame(c, QStringLiteral("Bac"), QRect(8, 4, 200, 130));
    label(bac, QStringLiteral("Longueur [cm]"), 8, 20, 118);
    Lo = box(bac, 128, 19, 64);
    label(bac, QStringLiteral("Largeur [cm]"), 8, 46, 118);
    La = box(bac, 128, 45, 64);
    label(bac, QStringLiteral("Hauteur d'eau [cm]"), 8, 72, 118);
    H = box(bac, 128, 71, 64);
    label(bac, QStringLiteral("Surface [m²]"), 8, 98, 118);
    Surface = box(bac, 128, 97, 64);

    QGroupBox* goal = Widgets::Frame(c, QStringLiteral("Objectif"), QRect(216, 4, 290, 160));
    Flux[0] = option(goal, QStringLiteral("Eclairement"), 8, 18, 120);
    Flux[1] = option(goal, QStringLiteral("PAR"), 150, 18, 80);
    FluxLabel[2] = label(goal, {}, 8, 44, 170);
    LuxMid = box(goal, 190, 43, 90);
    FluxLabel[3] = label(goal, {}, 8, 70, 170);
    LuxTop = box(goal, 190, 69, 90);
    FluxLabel[1] = label(goal, {}, 8, 96, 170);
    LuxBot = box(goal, 190, 95, 90);
    FluxLabel[0] = label(goal, {}, 8, 122, 170);
    Lm = box(goal, 190, 121, 90);

    QGroupBox* cct = Widgets::Frame(c, QStringLiteral("CCT"), QRect(514, 4, 150, 74));
    ColTemp[0] = option(cct, QStringLiteral("Native"), 8, 20, 120);
    ColTemp[1] = option(cct, QString(), 8, 46, 20);
    GoalCCT = box(cct, 30, 45, 70);
    label(cct, QStringLiteral("K"), 104, 46, 20);

    QGroupBox* tol = Widgets::Frame(c, QStringLiteral("Tolérance"), QRect(514, 84, 150, 50));
    Tolerance = box(tol, 8, 20, 60);
    label(tol, QStringLiteral("%"), 72, 21, 20);

    QGroupBox* count = Widgets::Frame(c, QStringLiteral("Nombre de luminaires"), QRect(672, 4, 164, 100));
    // The positions 0, 1 and 2 are the values of CountMaximum, CountExact and CountRejected, and
    // the same index is handed to Exact_Click; the order cannot change without the enum.
    Exact[0] = option(count, QStringLiteral("Maximum"), 8, 20, 110);
    Exact[1] = option(count, QStringLiteral("Exactement"), 8, 44, 110);
    Exact[2] = option(count, QStringLiteral("Non retenus"), 8, 68, 110);
    MaxLum = box(count, 108, 43, 48);
    MaxLum->setToolTip(QStringLiteral("Pour voir toutes les rampes saisir 999%"));

    FrameMinMax = Widgets::Frame(c, QStringLiteral("Puissance"), QRect(672, 108, 164, 56));
    label(FrameMinMax, QStringLiteral("de"), 8, 23, 20);
    MinPercent = box(FrameMinMax, 28, 22, 44);
    label(FrameMinMax, QStringLiteral("à"), 78, 23, 14);
    MaxPercent = box(FrameMinMax, 92, 22, 44);
    label(FrameMinMax, QStringLiteral("%"), 142, 23, 16);
    // Takes exactly the rectangle of FrameMinMax: one or the other is shown, never both.
    // ResetControls starts with the range frame visible, to go with the mode "Maximum".
    FramePower = Widgets::Frame(c, QStringLiteral("Puissance"), QRect(672, 108, 164, 56));
    Dimmer[0] = option(FramePower, QString(), 8, 23, 20);
    PowPercent = box(FramePower, 28, 22, 40);
    label(FramePower, QStringLiteral("%"), 72, 23, 14);
    Dimmer[1] = option(FramePower, QStringLiteral("Requise"), 88, 23, 74);

    QGroupBox* fab = Widgets::Frame(c, QStringLiteral("Fabrication"), QRect(844, 4, 166, 82));
    const QStringList fabCaptions = {QStringLiteral("DIY"), QStringLiteral("Actuelle"),
                                     QStringLiteral("Obsolète")};
    for (int i = 0; i < 3; ++i) {
        Fab[size_t(i)] = new QCheckBox(fabCaptions[i], fab);
        Fab[size_t(i)]->setGeometry(8, 18 + 20 * i, 130, 20);
    }
    QGroupBox* model = Widgets::Frame(c, QStringLiteral("Modèle"), QRect(844, 90, 166, 74));
    WithTempl[0] = option(model, QStringLiteral("Si modèle disponible"), 8, 22, 156);
    WithTempl[1] = option(model, QStringLiteral("Tous les luminaires"), 8, 46, 156);

    QGroupBox* height = Widgets::Frame(c, QStringLiteral("Hauteur"), QRect(8, 170, 200, 50));
    MinH[0] = option(height, QStringLiteral("min"), 8, 22, 50);
    GoalH = box(height, 60, 21, 40);
    label(height, QStringLiteral("cm"), 104, 22, 24);
    MinH[1] = option(height, QStringLiteral("Toutes"), 130, 22, 66);

    QGroupBox* length = Widgets::Frame(c, QStringLiteral("Longueur"), QRect(216, 170, 448, 50));
    Length[0] = option(length, QStringLiteral("< bac ou flux perdu < 10%"), 8, 22, 200);
    Length[1] = option(length, QStringLiteral("Toutes les longueurs"), 220, 22, 200);

    ViewLight = new QPushButton(QStringLiteral("Répartition"), c);
    ViewLight->setGeometry(8, 230, 100, 26);
    AdjCCT = new QPushButton(QStringLiteral("Ajuster CCT"), c);
    AdjCCT->setGeometry(114, 230, 100, 26);
    Combine = new QPushButton(QStringLiteral("Combiner"), c);
    Combine->setGeometry(220, 230, 100, 26);
    Imprimer = new QPushButton(QStringLiteral("Print"), c);
    Imprimer->setGeometry(326, 230, 80, 26);
    Imprimer->setToolTip(QStringLiteral("Ctrl pour obtenir la liste dans le presse papier"));
    Searched = new SearchBox(c, QRect(672, 176, 164, 22));
    label(c, QStringLiteral("Nombre :"), 848, 177, 60);
    NumOfLum = box(c, 912, 176, 60);
    NumOfLum->setReadOnly(true);
    for (QLineEdit* grey : {Surface, LuxBot, Lm})
        Widgets::Result(grey);

    // The sort labels stand over the columns of the fixed-pitch list.
    List = new QListWidget(c);
    List->setFont(ListFont());
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row is one line of the same fixed-pitch font: the list lays out 2 000 rows from the size
    // of one instead of measuring each at every keystroke.
    List->setUniformItemSizes(true);
    List->setItemDelegate(new FixedPitchRows(List));
    // In a fixed-pitch font the advance of one letter holds for every character. It is kept as a
    // fraction so that the error does not grow along the row: at 7.2 pixels, column 70 falls at 69
    // × 7.2 = 496, whereas a width rounded to 7 would give 483.
    const double cw = QFontMetricsF(List->font()).horizontalAdvance(u'M');
    const int frame = List->frameWidth() + 3;
    // Turns a 1-based character column into a pixel position in the window, adding the list's left
    // edge and its frame. kColumnStart counts the characters before a field instead, so column 70
    // here is the same place as its value 69 for the power.
    auto over = [&](int column) { return kListLeft + frame + int((column - 1) * cw); };
    const int titleY = 266;
    Trier = label(c, QStringLiteral("Trier =>"), kListLeft, titleY, 60);
    struct Place {
        int column;
        QString text;
    };
    // Entry 0 is left empty so that the index of a title is its sort column, 1 for the name to 5
    // for the PAR.
    const Place titles[6] = {{0, {}},
                             {17, QStringLiteral("Marque - Type")},
                             {70, QStringLiteral("Puiss.")},
                             {79, QStringLiteral("Flux")},
                             {104, QStringLiteral("Eff.")},
                             {122, QStringLiteral("PAR")}};
    for (int i = 1; i <= 5; ++i) {
        Title[size_t(i)] = label(c, titles[i].text, over(titles[i].column), titleY, 100);
        // The bold twin lies at the same place as the plain label. Showing one and hiding the
        // other marks the sorted column without moving anything.
        TitleBold[size_t(i)] = label(c, titles[i].text, over(titles[i].column), titleY, 100);
        QFont bold = TitleBold[size_t(i)]->font();
        bold.setBold(true);
        TitleBold[size_t(i)]->setFont(bold);
        for (QLabel* l : {Title[size_t(i)], TitleBold[size_t(i)]}) {
            l->adjustSize();
            l->setCursor(Qt::PointingHandCursor);
            // A QLabel has no click signal; eventFilter catches the mouse release on it and starts
            // the sort.
            l->installEventFilter(this);
        }
    }
    // Headings that cannot be sorted on. The first two share column 51, since a rejected row has
    // its reasons where a retained row has figures; ResetControls hides the first and shows the
    // others.
    const Place others[6] = {{51, QStringLiteral("Raison du rejet")},
                             {51, QStringLiteral("L/FP")},
                             {57, QStringLiteral("Hauteur")},
                             {85, QStringLiteral("Eclairement surface/fond")},
                             {65, QStringLiteral("Dim")},
                             {113, QStringLiteral("CCT")}};
    for (int i = 0; i <= 5; ++i) {
        Titre[size_t(i)] = label(c, others[i].text, over(others[i].column), titleY, 10);
        QFont small = Titre[size_t(i)]->font();
        // The illuminance heading is much longer than its neighbours and is set smaller to fit
        // between them.
        small.setPointSizeF(small.pointSizeF() * (i == 3 ? 0.8 : 0.9));
        Titre[size_t(i)]->setFont(small);
        Titre[size_t(i)]->adjustSize();
    }
    // Room for a whole row of 126 characters, the value of kRowWidth, plus both frames and the
    // vertical scroll bar. The horizontal scroll bar is switched off, so a wider row would be cut
    // without a way to reach its end.
    const int listWidth = int(126 * cw) + 2 * frame + List->verticalScrollBar()->sizeHint().width() + 4;
    List->setGeometry(kListLeft, titleY + 20, listWidth, 300);

    DB = menuBar()->addAction(QStringLiteral("Base de données"));

    // The frames alone need 1018 pixels: the rightmost ones start at 844, are 166 wide and leave a
    // margin of 8. A wide list font can ask for more, and the larger of the two wins.
    keptWidth_ = qMax(1018, kListLeft * 2 + listWidth);
    // Everything above the list, with the menu bar and a small bottom margin. It serves as the
    // minimum height, so the inputs stay reachable when the list is squeezed to nothing.
    heightWithoutList_ = titleY + 20 + menuBar()->sizeHint().height() + 8;
    resize(keptWidth_, heightWithoutList_ + 360);
    setFixedWidth(keptWidth_);
    setMinimumHeight(heightWithoutList_);
}

// textChanged also fires when code sets a text, but only if the text really differs. ResetControls
// therefore has to block signals, and AfterParameters cannot count on a handler running when it
// writes a value that is already there.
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
    // Besides each keystroke, this box reports the end of typing, on Enter or when the focus
    // leaves. Only then is the figure complete: 80 passes through 8 while it is typed.
    connect(MaxPercent, &QLineEdit::editingFinished, this, [this] { MaxPercent_EditingFinished(); });

    // Each option array is one exclusive group; its handler runs when an option becomes chosen,
    // from a click or from code.
    auto group = [this](auto& options, void (Luminaires::*handler)(int)) {
        Widgets::Exclusive(this, options, [this, handler](int i) { (this->*handler)(i); });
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

    // Refilling the list changes its selection too; the flag keeps that from being taken for a
    // choice by the user.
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
    // Mouse events of a list go to its viewport, not to the list widget, so the filter has to sit
    // there.
    List->viewport()->installEventFilter(this);
    // The print button is watched through the filter because its handler needs the mouse button
    // and the modifier keys; Ctrl asks for the clipboard instead of the printer.
    Imprimer->installEventFilter(this);
    // A row's name column is searched; the row found is the one selected and remembered.
    Searched->SearchIn(
        List, [](const QString& row) { return row.mid(kColumnStart[1], 46); },
        QItemSelectionModel::ClearAndSelect,
        [this](int row) { SelectedRecord = List->item(row)->data(Qt::UserRole).toInt(); });
}

double Luminaires::Num(const QLineEdit* box) const
{
    // A figure beyond the double range reads as NaN: what follows from it shows "?" or is refused.
    return TypedNumber(box->text());
}

// Reads the mode from the options themselves. With neither of the last two checked the answer is
// CountMaximum, so there is a valid mode even before an option has been chosen.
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
    // The search is recursive, so it also reaches the boxes and options inside the frames. A
    // blocker works for as long as it exists, which is why they are all held in the vector.
    for (QObject* o : central_->findChildren<QObject*>())
        quiet.push_back(std::make_unique<QSignalBlocker>(o));
    Lo->setText(QStringLiteral("150"));
    La->setText(QStringLiteral("90"));
    H->setText(QStringLiteral("60"));
    // With the handlers silent nothing is recomputed, so the derived texts must already agree with
    // the others: 150 × 90 / 10000 = 1.35 m² here, and 20 000 × 1.35 = 27 000 for the flux below.
    // Change one design value and its dependants have to be changed by hand.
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
    Searched->Reset();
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
        // Column 4, the efficacy, is shown as the sorted one. This must match the value
        // LoadCatalogue gives SortColumn.
        Title[size_t(i)]->setVisible(i != 4);
        TitleBold[size_t(i)]->setVisible(i == 4);
        Titre[size_t(i)]->show();
    }
    Titre[0]->hide();
    Trier->show();
    SetHandOffs(false, false);
    Combine->setEnabled(true);
    // Destroys the blockers: from here on a changed box runs its handler again.
    quiet.clear();

    LastCountMode = 0;
    SelectedRecord = 0;
    LoadCatalogue();
    // The stored inputs are read next: their boxes must not start the selection one by one.
    SelectionLoading = true;
}

// Empties the table before reading, so nothing of an earlier catalogue survives when the file is
// not found. That case is only noted in catalogueMissing_; AfterParameters tells the user and
// closes the window.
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
    // Works on Records and so comes after they have been taken over from the file.
    ReadModels(Records, G_DataPath);
}

// Takes from the reader as many values as the key carries, two for LoLa and one for the others. An
// unknown key returns false before anything is read. The texts go into the boxes unchecked;
// AfterParameters judges them once they are all in.
bool Luminaires::ReadParameter(const QString& key, ListReader& in)
{
    if (key == QStringLiteral("Flux")) {
        // Anything but "0" chooses the PAR goal, an empty or damaged value included.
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

// Keys and value order mirror ReadParameter: a key added or reordered in one must be changed in
// the other, or the saved input is lost or lands in the wrong box.
void Luminaires::WriteParameters(LineWriter& out)
{
    QString lux = LuxMid->text();
    // Figures are shown with a blank between thousands; "14 000" is stored as "14000".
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

// Finishes the opening once the stored inputs are in their boxes. The order matters: the values
// are checked and LuxTop is derived while SelectionLoading is still up, then the flag drops, and
// only then do the tank handed over and the derived figures reach the boxes.
void Luminaires::AfterParameters()
{
    const QString caption = windowTitle();
    if (catalogueMissing_) {
        SelectionLoading = false;
        MsgBoxLogged(
            QStringLiteral("Base de donnée des luminaires non trouvée, connexion Internet nécessaire; le "
                           "module 'Luminaires' va se terminer"),
            vbCritical, caption);
        // Raised before UnloadForm so that it is already in force while the window closes.
        G_SkipSave = true;
        UnloadForm();
        return;
    }
    if (ParameterFileFound()) {
        // The file's values meet the checks a typed value meets: a value the box would refuse goes
        // back to its design value, so a damaged file cannot ask for a goal no search can end.
        struct Restored {
            // A box, the test its number must pass, and the text put back when it fails. The tests
            // capture nothing, so they convert to plain function pointers.
            QLineEdit* box;
            bool (*accepted)(double);
            const char* design;
        };
        // A figure too large for a double reads as NaN, and NaN fails every comparison, so it is
        // refused by each of these tests. The length and width have no upper bound and need
        // isfinite to keep infinity out as well. The design texts repeat those of ResetControls
        // and must stay equal to them.
        const Restored restored[] = {
            {Lo, [](double v) { return v > 0 && std::isfinite(v); }, "150"},
            {La, [](double v) { return v > 0 && std::isfinite(v); }, "90"},
            {H, [](double v) { return v > 0 && v <= 100; }, "60"},
            {Tolerance, [](double v) { return v >= 0 && v <= 99; }, "10"},
            {LuxMid, [](double v) { return v >= 0 && v <= kLargestLux; }, "14000"},
            {MaxLum, [](double v) { return v >= 0 && v <= kLargestCount; }, "5"},
        };
        for (const Restored& r : restored)
            if (!r.accepted(Num(r.box)) || Refuses(r.box)) {
                // Logged before the box is overwritten, because the entry quotes the refused text.
                LogEntry(QStringLiteral("Form_Load dans Luminaires"), QStringLiteral("valeur refusée"),
                         ToolParameterFile() + QStringLiteral(" : ") + r.box->text());
                r.box->setText(QString::fromLatin1(r.design));
            }
        // The stored figure is the mean illuminance, taken as the light at half the water height:
        // for 60 cm the transmission through 30 cm applies. Dividing by it leads back up to the
        // surface value, which is not stored. It needs the checked H and LuxMid, hence its place
        // after the loop.
        LuxTop->setText(Format3Sig(Num(LuxMid) / WaterTransmission(Num(H) / 2)));
    }
    SelectionLoading = false;
    show();

    // Taken before the first write that may start a selection, so that the end of the method can
    // tell whether one has run.
    const int runsBefore = selectionRuns_;
    // A positive length means that another module has handed over its tank, whose three dimensions
    // then replace the stored ones. An empty or zero text leaves the stored tank and brings up the
    // advice to start elsewhere.
    if (TypedNumber(G_HandTankLength) > 0) {
        Lo->setText(G_HandTankLength);
        La->setText(G_HandTankWidth);
        H->setText(G_HandWaterHeight);
    } else {
        MsgBoxLogged(QStringLiteral("Vous avez démarré dans le module 'Luminaires'.") + CRLF +
                         QStringLiteral("Il vaut mieux l'appeler à partir du module 'Répartition'."),
                     vbInformation, caption);
    }
    GoalCCT_Change();
    // Centimetres times centimetres over 10000 gives m². The surface is written before the flux
    // two lines below, which multiplies by it: 20 000 lux on 1.35 m² make 27 000 lm. The bottom
    // value uses the whole water height, unlike the mean.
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

// Handles the mouse where Qt has no signal with enough detail. Only right-button presses and
// releases on the list are swallowed; the rest goes on to the base class, so the print button
// still pops up and a left click still selects. The tests on the viewport come before the general
// release test, which is left to the column titles.
bool Luminaires::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Imprimer && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        Imprimer_MouseUp(InputCodes::ButtonOf(mouse->button()), InputCodes::ShiftOf(mouse->modifiers()));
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
        // The copy starts on release, and the event stops here like the press before it, so the
        // list sees neither half of the click.
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
            List_MouseUp(2, InputCodes::ShiftOf(mouse->modifiers()));
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // Starts at 1 because the index is passed on as the sort column. Of the two labels at a
        // place only the visible one receives the mouse, so the handler called tells whether the
        // column was already the sorted one.
        for (int i = 1; i <= 5; ++i) {
            if (watched == Title[size_t(i)])
                Title_Click(i);
            else if (watched == TitleBold[size_t(i)])
                TitleBold_Click(i);
        }
    }
    return ToolForm::eventFilter(watched, event);
}

// Stretches the list down to the bottom of the window. A resize can arrive before BuildControls
// has created the widgets, hence the early return.
void Luminaires::resizeEvent(QResizeEvent* event)
{
    ToolForm::resizeEvent(event);
    if (!List || !central_)
        return;
    // Fixed width; the list takes the height below the inputs.
    const int client = central_->height();
    // With the list's top at 286, a client height of 500 gives it 214 pixels. At 286 or less the
    // height would be zero or negative, so the list keeps its last size.
    if (client > List->y())
        List->setGeometry(List->x(), List->y(), List->width(), client - List->y());
}
