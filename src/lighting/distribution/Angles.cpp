/*
 * Builds the light-layout window, fills it with design values, connects its boxes to their
 * handlers and then loads a layout into it. The flag designing_ mutes most of the connected input
 * handlers while ResetControls writes its values, whereas Loading marks a load in progress and
 * does not stop those handlers from being called. Form_Load starts from a named model, the tank
 * chosen last or the user's own parameter file, and falls back on the design values; OnUnload
 * writes that parameter file again. During a drawing the input frame is disabled, and that state
 * decides whether Esc asks for a stop and whether the window may close.
 */
#include "Angles.h"

#include "graphlayout.h"
#include "layoutfile.h"

#include "lighting/catalogue/LuminaireRecords.h"

#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/Door.h"
#include "shell/keyboard/TypingKept.h"
#include "shell/tool/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <cmath>

using namespace Distribution;

namespace {
// The row of four buttons set out in BuildControls has to fit this width: it starts at 4, steps by
// 93 and ends at 4 + 3 * 93 + 90 = 373.
constexpr int FrameWidthPx = 380;
constexpr int FrameHeightPx = 500;
} // namespace

namespace {
// An empty path counts as an absent model, so a refused name takes the same way through Form_Load
// as a file that is not there.
bool ModelPresent(const QString& path)
{
    return !path.isEmpty() && Files::Exists(path);
}
} // namespace

// Gives a number that can be compared without a test for NaN. Text that TypedNumber cannot read
// becomes 1e308, or -1e308 if its first character after any blanks is a minus sign, so it acts as
// an extreme value in comparisons instead of making them all false.
double BoxNumber(const QLineEdit* box)
{
    const QString text = box->text();
    const double v = TypedNumber(text);
    if (std::isnan(v))
        return text.trimmed().startsWith(u'-') ? -1e308 : 1e308;
    return v;
}

// Turns a click into the picture's own scale before passing it on, so receivers do not depend on
// the size in pixels. With a width of 400 and a ScaleWidth of 1000, a click at pixel 100 is
// reported as x = 250. A picture without width or height reports 0 on that axis instead of
// dividing by zero.
void AnglesPicture::mousePressEvent(QMouseEvent* event)
{
    // Left is 1 and right is 2; whatever other button was pressed is reported as 4.
    const int button = event->button() == Qt::LeftButton ? 1 : event->button() == Qt::RightButton ? 2 : 4;
    const QPointF p = event->position();
    const double x = width() > 0 ? p.x() * ScaleWidth / width() : 0;
    const double y = height() > 0 ? p.y() * ScaleHeight / height() : 0;
    emit MouseDown(button, x, y);
}

Angles::Angles() : ToolForm(QStringLiteral("Angles"), QStringLiteral("Angles"))
{
    // The source pattern, the figures of the plan and its scales, kept between keys and used later, follow
    // the whole number typed.
    TypingKept::Keep(this, n, Split, Src, LitCount, AutoWanted, AutoTotal, MeanAngle, GlassMm, WaterMm, SandMm, LitArea,
                     TankArea, LostFraction, ScaleX, ScaleY, SpotXmin, SpotXmax, SpotYmin, SpotYmax, Rmax,
                     PixelScaleX, PixelScaleY, Overlap);
    // The order counts: the handlers can only be connected to widgets that exist, and
    // ResetControls may run after the connections because it raises designing_ while it writes.
    BuildControls();
    ConnectHandlers();
    ResetControls();
    // ResetControls returns with Loading raised, so the constructor has to lower it; Form_Load
    // raises it again for the real load.
    Loading = false;
    // The keyboard starts in the first box the keeper types in, the tank's length: the tank list
    // above it shows no mark of the keyboard, and a number typed there was lost (the arrows changed
    // the tank). The window's opening, and the return from a box its load raised, show it selected.
    KL[1]->setFocus(Qt::OtherFocusReason);
}

// The filter is taken off the application object, not off a child of this window, since
// eventFilter has to see keys whichever widget holds the keyboard. Qt ignores the call if no
// filter was installed.
Angles::~Angles()
{
    qApp->removeEventFilter(this);
}

// Places the widgets at fixed pixel positions, with y as a running cursor that moves down one row
// at a time, so a new row shifts all those after it. The parents given here own the widgets. No
// tab order is set in this method, so the order of creation also guides the Tab key.
void Angles::BuildControls()
{
    QMenu* file = AddToolMenu(QStringLiteral("Fichiers"));
    Save = file->addAction(QStringLiteral("Sauver"));
    Open = file->addAction(QStringLiteral("Ouvrir"));
    TemplateUse = file->addAction(QStringLiteral("Modèles"));

    sheet_ = new QWidget(this);
    setCentralWidget(sheet_);
    QFont small = font();
    small.setPointSizeF(8);
    sheet_->setFont(small);

    for (int i = 0; i < 3; ++i) {
        Graph[i] = new AnglesPicture(sheet_);
        Graph[i]->BackColor = QColor(64, 64, 64);
        QFont f = small;
        f.setPointSizeF(7);
        Graph[i]->setFont(f);
    }
    Graph[0]->setToolTip(QStringLiteral(
        "Click gauche pour allumer en blanc, bleu ou Royal Blue; droit pour changer l'angle."));

    // Holds the input fields, so that disabling this one widget locks them together. Form_KeyPress
    // and Form_QueryUnload read its enabled state as the sign that a drawing is running.
    Frame = new QWidget(sheet_);
    Frame->setGeometry(0, 0, FrameWidthPx, FrameHeightPx);

    auto label = [&](const QString& text, int x, int y, int w) {
        return Widgets::Label(Frame, text, {x, y, w, 19});
    };
    // The text colour of the disabled state is set dark because locked boxes still show values to
    // be read; SetEnabledGrey changes only the background.
    auto box = [&](int x, int y, int w = 56) {
        QLineEdit* b = Widgets::Box(Frame, {x, y, w, 19});
        QPalette p = b->palette();
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(40, 40, 40));
        b->setPalette(p);
        return b;
    };
    // The columns from c1 on stand 60 apart for boxes 56 wide, which leaves a gap of 4; the last
    // one ends at 320 + 56 = 376, inside the frame's 380.
    const int c0 = 4, c1 = 140, c2 = 200, c3 = 260, c4 = 320, lw = 134;
    int y = 4;
    // A row of the two directions: its caption, then the length box and the width box.
    auto pair = [&](const QString& text, std::array<QLineEdit*, 3>& boxes) {
        // Index 1 is the length and 2 the width, and boxes[0] gets no widget, so loops over these
        // arrays must run from 1 to 2. KA is different: it uses 0 to 2. The caption is returned so
        // that a caller can add a tooltip to it.
        QLabel* caption = label(text, c0, y, lw);
        boxes[1] = box(c1, y);
        boxes[2] = box(c2, y);
        return caption;
    };
    // The open list runs over the whole height of the input frame.
    Tank = Widgets::FootedList(Frame, [this] { return Frame; });
    Tank->setGeometry(c0, y, FrameWidthPx - 8, 21);
    y += 26;
    pair(QStringLiteral("Longueur, Largeur (cm)"), KL);
    y += 21;
    label(QStringLiteral("Hauteur, Hauteur d'eau"), c0, y, lw);
    KH = box(c1, y);
    KE = box(c2, y);
    y += 21;
    label(QStringLiteral("Epaisseur du verre"), c0, y, lw);
    KV = box(c1, y);
    label(QStringLiteral("Indice réfraction"), c2 + 4, y, 110);
    KI = box(c4, y);
    y += 21;
    label(QStringLiteral("Hauteur sable"), c0, y, lw);
    KS = box(c1, y);
    y += 21;
    pair(QStringLiteral("Largeur ceinture"), KBelt);
    y += 21;
    SurvPos = new QComboBox(Frame);
    SurvPos->setGeometry(c0, y, lw - 6, 20);
    KSurv[1] = box(c1, y);
    KSurv[2] = box(c2, y);
    for (int i = 1; i <= 2; ++i)
        KSurv[i]->setToolTip(QStringLiteral("Négatif si externe"));
    y += 21;
    label(QStringLiteral("Renforts : Nombre"), c0, y, lw);
    StrutN = box(c1, y);
    label(QStringLiteral("Distance"), c2, y, 60)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StrutD = box(c3 + 4, y);
    y += 21;
    label(QStringLiteral("Largeur"), c2, y, 60)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StrutW = box(c3 + 4, y);
    y += 25;
    pair(QStringLiteral("Nombre de sources"), KN);
    y += 21;
    pair(QStringLiteral("Distance entre sources"), KDs);
    y += 21;
    pair(QStringLiteral("Dimension de la source"), KW);
    y += 21;
    label(QStringLiteral("Type de source"), c0, y, lw);
    for (int i = 1; i <= 2; ++i) {
        // The second check box stands clear of the first one's caption.
        const int x = i == 1 ? c1 : c2 + 14;
        Ponctuelle[i] = new QCheckBox(Frame);
        Ponctuelle[i]->setGeometry(x, y, 16, 19);
        PRlabel[i] = label(QStringLiteral("Ponctuelle"), x + 16, y, 60);
    }
    y += 21;
    Aopt = new QPushButton(QStringLiteral("Angles de source"), Frame);
    Aopt->setGeometry(c0, y - 1, lw - 6, 21);
    Aopt->setToolTip(QStringLiteral("Calculer l'angle optimal"));
    KA[0] = box(c1, y);
    KA[1] = box(c2, y);
    KA[2] = box(c3, y);
    y += 21;
    label(QStringLiteral("Hauteur source"), c0, y, lw);
    KY = box(c1, y);
    // The three buttons are made together but belong to two rows: the first goes beside the source
    // height now, the other two are moved once y has reached the row of the ramp distances.
    for (int i = 0; i < 3; ++i) {
        Adjust[i] = new QPushButton(QStringLiteral("H"), Frame);
        Adjust[i]->setFixedSize(26, 20);
    }
    Adjust[0]->move(c2, y - 1);
    Adjust[0]->setToolTip(QStringLiteral(
        "Ajuster la hauteur afin que la superficie éclairée soit égale à la superficie du bac"));
    y += 21;
    pair(QStringLiteral("Nombre de rampes"), KR);
    y += 21;
    pair(QStringLiteral("Distance entre rampes"), KDr)->setToolTip(QStringLiteral("entre axes"));
    Adjust[1]->move(c3, y - 1);
    Adjust[2]->move(c3 + 28, y - 1);
    for (int i = 1; i <= 2; ++i)
        Adjust[i]->setToolTip(QStringLiteral("Ajuster la distance"));
    y += 23;
    Pivot = new QCheckBox(QStringLiteral("Pivoter"), Frame);
    Pivot->setGeometry(c0, y, 80, 19);
    // Both radio buttons have Frame as parent, which is enough for Qt to make them exclusive:
    // checking one unchecks the other.
    Mode[0] = new QRadioButton(QStringLiteral("Man"), Frame);
    Mode[0]->setGeometry(c1, y, 56, 19);
    Mode[1] = new QRadioButton(QStringLiteral("- Auto"), Frame);
    Mode[1]->setGeometry(c2, y, 60, 19);
    label(QStringLiteral("Total"), c3, y, 56)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SrcNum = box(c4, y);
    y += 21;
    LimRef = new QCheckBox(QStringLiteral("Limite réfraction"), Frame);
    LimRef->setGeometry(c0, y, 130, 19);
    Contour = new QCheckBox(QStringLiteral("Contour"), Frame);
    Contour->setGeometry(c1, y, 90, 19);
    y += 21;
    Ident = new QLineEdit(Frame);
    Ident->setGeometry(c0, y, FrameWidthPx - 8, 19);
    Ident->setAlignment(Qt::AlignCenter);
    y += 23;
    label(QStringLiteral("Superficie bac, éclairée"), c0, y, lw)->setToolTip(QStringLiteral("m²"));
    Stot = box(c1, y);
    Secl = box(c2, y);
    KEff = box(c3, y);
    for (QLineEdit* b : {Stot, Secl, KEff})
        b->setReadOnly(true);

    // The buttons and the progress bar share the bottom of the frame's corner; they are not in the
    // frame, so busy mode hides them rather than greying them.
    const int by = FrameHeightPx - 24;
    // These buttons are made after Frame and are its siblings, so they stack above it where they
    // overlap and receive the clicks there.
    Calcul = new QPushButton(QStringLiteral("Dessiner"), sheet_);
    Allumer = new QPushButton(QStringLiteral("Tout allumer"), sheet_);
    RampSearch = new QPushButton(QStringLiteral("Trouver rampe"), sheet_);
    PowAdj = new QPushButton(QStringLiteral("Puissance"), sheet_);
    int bx = 4;
    for (QPushButton* b : {Calcul, Allumer, RampSearch, PowAdj}) {
        b->setGeometry(bx, by, 90, 22);
        bx += 93;
    }
    // Both labels take the same place, and the second stacks over the first. Filling the
    // background must be switched on, or the Window colours set below would not be painted.
    for (int i = 0; i < 2; ++i) {
        ProgressBar[i] = new QLabel(sheet_);
        ProgressBar[i]->setGeometry(4, by + 2, FrameWidthPx - 8, 17);
        ProgressBar[i]->setAutoFillBackground(true);
        ProgressBar[i]->hide();
    }
    ProgressBar[0]->setText(QStringLiteral("Pour arrêter presser Echap."));
    ProgressBar[0]->setAlignment(Qt::AlignCenter);
    QPalette p0 = ProgressBar[0]->palette();
    p0.setColor(QPalette::Window, Qt::white);
    p0.setColor(QPalette::WindowText, Qt::red);
    ProgressBar[0]->setPalette(p0);
    QPalette p1 = ProgressBar[1]->palette();
    p1.setColor(QPalette::Window, p1.color(QPalette::Highlight));
    p1.setColor(QPalette::WindowText, p1.color(QPalette::HighlightedText));
    ProgressBar[1]->setPalette(p1);

    // The menu bar takes its height from the window, so it is added to keep the full 780 for the
    // sheet.
    resize(1180, 780 + menuBar()->sizeHint().height());
}

// Connects the widgets to the handlers. Since only designing_ is tested here, texts that Form_Load
// sets do run the Change handlers, even though Loading is true at that time.
void Angles::ConnectHandlers()
{
    // The inner lambda keeps its own copies of the name and the handler, because it runs long
    // after this method has returned.
    auto onText = [this](QLineEdit* box, const QString& name, std::function<void()> handler) {
        connect(box, &QLineEdit::textChanged, this, [this, name, handler] {
            if (!designing_)
                Guarded(name, handler);
        });
    };
    for (int i = 1; i <= 2; ++i) {
        onText(KL[i], QStringLiteral("KL_Change"), [this, i] { KL_Change(i); });
        onText(KBelt[i], QStringLiteral("KBelt_Change"), [this, i] { KBelt_Change(i); });
        onText(KSurv[i], QStringLiteral("KSurv_Change"), [this, i] { KSurv_Change(i); });
        onText(KN[i], QStringLiteral("KN_Change"), [this, i] { KN_Change(i); });
        onText(KDs[i], QStringLiteral("KDs_Change"), [this, i] { KDs_Change(i); });
        onText(KW[i], QStringLiteral("KW_Change"), [this, i] { KW_Change(i); });
        onText(KR[i], QStringLiteral("KR_Change"), [this, i] { KR_Change(i); });
        onText(KDr[i], QStringLiteral("KDr_Change"), [this, i] { KDr_Change(i); });
        // The toggled signal also comes when code changes the tick, not just on a click, hence the
        // test of designing_.
        connect(Ponctuelle[i], &QCheckBox::toggled, this, [this, i] {
            if (!designing_)
                Ponctuelle_Click(i);
        });
    }
    for (int i = 0; i <= 2; ++i) {
        onText(KA[i], QStringLiteral("KA_Change"), [this, i] { KA_Change(i); });
        connect(Adjust[i], &QPushButton::clicked, this, [this, i] { Adjust_Click(i); });
        connect(Graph[i], &AnglesPicture::MouseDown, this,
                [this, i](int button, double x, double y) { Graph_MouseDown(i, button, x, y); });
    }
    onText(KH, QStringLiteral("KH_Change"), [this] { KH_Change(); });
    onText(KE, QStringLiteral("KE_Change"), [this] { KE_Change(); });
    onText(KV, QStringLiteral("KV_Change"), [this] { KV_Change(); });
    onText(KI, QStringLiteral("KI_Change"), [this] { KI_Change(); });
    onText(KS, QStringLiteral("KS_Change"), [this] { KS_Change(); });
    onText(KY, QStringLiteral("KY_Change"), [this] { KY_Change(); });
    onText(StrutN, QStringLiteral("StrutN_Change"), [this] { StrutN_Change(); });
    onText(StrutD, QStringLiteral("StrutD_Change"), [this] { StrutD_Change(); });
    onText(StrutW, QStringLiteral("StrutW_Change"), [this] { StrutW_Change(); });
    // Clearing the list signals index -1, which is no choice and is skipped. Adding to an empty
    // list makes its first item current and signals 0, so filling it does reach SurvPos_Click
    // unless designing_ is set.
    connect(SurvPos, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!designing_ && index >= 0)
            Guarded(QStringLiteral("SurvPos_Click"), [this] { SurvPos_Click(); });
    });
    connect(Tank, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!designing_ && index >= 0)
            Guarded(QStringLiteral("Tank_Click"), [this] { Tank_Click(); });
    });
    // A switch between the two modes toggles both buttons, one off and one on; the test of checked
    // leaves a single Mode_Click for it.
    for (int i = 0; i < 2; ++i)
        connect(Mode[i], &QRadioButton::toggled, this, [this, i](bool checked) {
            if (!designing_ && checked)
                Mode_Click(i);
        });
    connect(Pivot, &QCheckBox::toggled, this, [this] {
        if (!designing_)
            Guarded(QStringLiteral("Pivot_Click"), [this] { Pivot_Click(); });
    });
    connect(Calcul, &QPushButton::clicked, this, [this] { Calcul_Click(); });
    connect(Allumer, &QPushButton::clicked, this, [this] { Allumer_Click(); });
    connect(Aopt, &QPushButton::clicked, this, [this] { Aopt_Click(); });
    ConnectFileMenu();
    ConnectHandOffs();
}

// Base set without a colour group applies to the active, inactive and disabled states alike, so
// the colour holds whether or not the box is locked.
void Angles::SetBack(QLineEdit* box, int r, int g, int b)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, QColor(r, g, b));
    box->setPalette(p);
}

// Keeps the lock and its colour in step: white when the box can be typed in, grey when it cannot.
// A bare setEnabled would leave the old colour behind.
void Angles::SetEnabledGrey(QLineEdit* box, bool enabled)
{
    box->setEnabled(enabled);
    if (enabled)
        SetBack(box, 255, 255, 255);
    else
        SetBack(box, 224, 224, 224);
}

// Puts the window back to its design values with the handlers muted. Whatever a handler would have
// adjusted, such as which boxes are locked, must therefore be set here explicitly. It returns with
// Loading true, whatever it was before.
void Angles::ResetControls()
{
    // Design values, as the window has them before any event of its own runs.
    const bool wasLoading = Loading;
    Loading = true;
    designing_ = true;
    auto text = [](QLineEdit* b, const char* t) { b->setText(QString::fromUtf8(t)); };
    Tank->clear();
    SurvPos->clear();
    text(KL[1], "150");
    text(KL[2], "90");
    text(KH, "65");
    text(KE, "60");
    text(KV, "1");
    text(KI, "1.5");
    text(KS, "2");
    for (int i = 1; i <= 2; ++i) {
        KBelt[i]->clear();
        KSurv[i]->clear();
        SetEnabledGrey(KSurv[i], false);
        SetEnabledGrey(KBelt[i], true);
    }
    StrutN->clear();
    StrutD->clear();
    StrutW->clear();
    // The strut count has just been emptied, so its spacing and width start locked.
    SetEnabledGrey(StrutD, false);
    SetEnabledGrey(StrutW, false);
    text(KN[1], "10");
    text(KN[2], "1");
    text(KDs[1], "13.5");
    text(KDs[2], "23.5");
    text(KW[1], "108");
    text(KW[2], "47");
    // Ponctuelle is ticked without its click handler running, so the locks that go with it are set
    // by hand: KW is locked, while KN and KDs stay open.
    for (int i = 1; i <= 2; ++i) {
        SetEnabledGrey(KN[i], true);
        SetEnabledGrey(KDs[i], true);
        SetEnabledGrey(KW[i], false);
        Ponctuelle[i]->setChecked(true);
        PRlabel[i]->setText(QStringLiteral("Ponctuelle"));
    }
    text(KA[0], "45");
    text(KA[1], "60");
    text(KA[2], "90");
    for (QLineEdit* b : KA) {
        b->setVisible(true);
        SetEnabledGrey(b, true);
    }
    text(KY, "20");
    SetBack(KY, 255, 255, 255);
    text(KR[1], "1");
    text(KR[2], "1");
    text(KDr[1], "0");
    text(KDr[2], "0");
    for (int i = 1; i <= 2; ++i)
        SetBack(KDr[i], 255, 255, 255);
    for (QLineEdit* b : {KL[1], KL[2], KH, KE, KV, KI, KS, StrutN, KY, KR[1], KR[2], KDr[1], KDr[2]})
        SetEnabledGrey(b, true);
    Pivot->setChecked(false);
    Mode[0]->setChecked(true);
    text(SrcNum, "4");
    SetEnabledGrey(SrcNum, false);
    LimRef->setChecked(false);
    Contour->setChecked(false);
    Ident->clear();
    text(Stot, "0");
    text(Secl, "0");
    KEff->clear();
    for (QLineEdit* b : {Stot, Secl, KEff})
        SetBack(b, 224, 224, 224);
    Adjust[1]->setEnabled(false);
    Adjust[2]->setEnabled(false);
    Allumer->setText(QStringLiteral("Tout allumer"));
    for (QLabel* l : ProgressBar)
        l->hide();
    for (QPushButton* b : {Calcul, Allumer, RampSearch, PowAdj})
        b->show();
    // The enabled frame also ends the busy state as Form_QueryUnload sees it, so the window can be
    // closed again.
    Frame->setEnabled(true);
    for (AnglesPicture* g : Graph) {
        g->setEnabled(true);
        g->BackColor = QColor(64, 64, 64);
        g->Cls();
    }
    Loading = wasLoading;
    designing_ = false;

    // The pattern must exist before the window shows: showing it places the sources.
    const long long count = Nearest(BoxNumber(KN[1]) * BoxNumber(KN[2]));
    // Holds one record more than there are sources: the design values 10 and 1 give 11. The count
    // is clamped before the cast, since a negative number would turn into a huge unsigned size.
    Src.assign(static_cast<std::size_t>(std::clamp<long long>(count, 0, 10000)) + 1, SourceRecord{});
    // With Loading up, resizeEvent acts even before the window counts as loaded, and by then Src
    // has been filled for it.
    Loading = true;
}

void Angles::AfterParameters()
{
    Form_Load();
}

// Takes one of three ways after filling the lists. A name in G_TemplateName loads that model,
// applies the values handed over and draws. Otherwise a catalogue tank chosen earlier is selected
// again on top of the user's own file. Otherwise the own file alone is loaded, or the sources are
// laid out from the design values if there is no such file.
void Angles::Form_Load()
{
    // The frame has put the caption and the menus in place and shown the window (which placed the
    // sources through the resize); what follows fills the lists and takes the requests of other tools.
    Loading = true;
    AutoWanted = 0;
    AutoTotal.clear();
    // The tank-dimension tool's request holds for this load only, whatever becomes of it: a model
    // found missing must not send the next luminaire hand-off down the tank-dimension path.
    const bool fromDimBac = G_FromDimBac;
    G_FromDimBac = false;
    {
        // Filling the list is no choice of a tank: the first item added becomes the current one,
        // and its change must not overwrite the tank chosen last (G_TankIndex).
        const QSignalBlocker filling(Tank);
        Tank->addItem(QStringLiteral("Choisissez un bac commercial"));
        FilePath = G_DataPath + QStringLiteral("/Tanks.key");
        if (!Files::Exists(FilePath)) {
            MsgBoxLogged(
                QStringLiteral("Base de donnée des bacs non trouvée, connexion Internet nécessaire."),
                vbExclamation, Caption());
            // Without the catalogue an index kept from earlier points at nothing, and -1 makes the
            // test for a chosen tank further down fail.
            G_TankIndex = -1;
        } else {
            FillTankList();
        }
        // This entry must stay last and the prompt first, because the code below relies on both
        // places. With three catalogue tanks the list has 5 entries, and only the indexes 1 to 3
        // are tanks.
        Tank->addItem(QStringLiteral("Mon bac ne figure pas dans la liste"));
    }

    // SourceColours is filled from column 1 on, while this table starts at 0, hence the k - 1:
    // SourceColours[2][3] becomes 255.
    const int colours[4][3] = {{0, 0, 0}, {230, 240, 255}, {0, 96, 255}, {45, 0, 255}};
    for (int c = 0; c < 4; ++c)
        for (int k = 1; k <= 3; ++k)
            SourceColours[c][k] = colours[c][k - 1];
    CheckModelsVersion();

    const QStringList positions = {QStringLiteral("Pas de surverse"), QStringLiteral("Surverse Gauche"),
                                   QStringLiteral("Surverse Centre"), QStringLiteral("Surverse Droite")};
    // If the list is empty, the first entry becomes current here and SurvPos_Click runs at once;
    // the line after it then changes nothing.
    SurvPos->addItems(positions);
    SurvPos->setCurrentIndex(0);

    if (!G_TemplateName.isEmpty()) {
        if (!Mode[0]->isChecked()) {
            Mode[0]->setChecked(true);
            Mode[0]->setFocus();
        }
        // The model's name comes from a catalogue: its backslashes separate folders, and a name that
        // would leave the models folder counts as a model that is not there.
        FilePath = ModelFilePath(G_DataPath + QStringLiteral("/Templates"), G_TemplateName, QString());
        // No download is offered where it could keep nothing: the model stays unavailable, as after "Non".
        if (!ModelPresent(FilePath) && DataFolderWritable() &&
            MsgBoxLogged(QStringLiteral("Modèle ") + G_TemplateName + QStringLiteral(" indisponible") +
                             u'\n' + QStringLiteral("Voulez-vous télécharger les modèles ?"),
                         vbYesNo + vbQuestion, Caption()) == vbYes)
            DownloadTemplates();
        // Looked up afresh, because the question may have been declined or the download may not
        // have brought this model.
        if (ModelPresent(FilePath)) {
            LoadParams(false);
            // Raised again after LoadParams, so that the values handed over are still written as
            // part of the load.
            Loading = true;
            // The tank-dimension tool hands over the ramp distances and the source height as well,
            // so this path takes them as they are and neither searches for a spacing nor adjusts
            // the height.
            if (fromDimBac) {
                KL[1]->setText(G_HandTankLength);
                KL[2]->setText(G_HandTankWidth);
                KE->setText(G_HandWaterHeight);
                KH->setText(G_HandTankHeight);
                KR[1]->setText(G_RampCounts[1]);
                KR[2]->setText(G_RampCounts[2]);
                KDr[1]->setText(G_RampDistances[1]);
                KDr[2]->setText(G_RampDistances[2]);
                KY->setText(G_SourceHeight);
                // In this method CalculNecessaire is called only after Loading has been lowered;
                // keep that order on each path.
                Loading = false;
                CalculNecessaire();
            } else {
                // An index below 1 means no catalogue tank, so the dimensions come one by one from
                // the values handed over. From 1 on, the tank is picked in the list instead, and
                // an index beyond the list leaves the tank as LoadParams left it.
                if (G_HandTankIndex < 1) {
                    KL[1]->setText(G_HandTankLength);
                    KL[2]->setText(G_HandTankWidth);
                    KE->setText(G_HandWaterHeight);
                    StrutN->setText(G_HandStrutCount);
                    StrutD->setText(G_HandStrutSpacing);
                    StrutW->setText(G_HandStrutWidth);
                    KS->setText(G_HandSandHeight);
                    KBelt[1]->setText(G_HandBelt1);
                    KBelt[2]->setText(G_HandBelt2);
                    QString pos = G_HandOverflowPos;
                    if (IsNumericText(pos)) {
                        G_HandOverflowPos = pos;
                        // The position arrives as text: "2" selects Surverse Centre, the third
                        // entry. A number outside the list, such as 4, leaves the selection alone,
                        // but the two sizes are still taken over.
                        const long long index = Nearest(Val(pos));
                        if (index >= 0 && index < SurvPos->count())
                            SurvPos->setCurrentIndex(static_cast<int>(index));
                        KSurv[1]->setText(G_HandOverflowSize1);
                        KSurv[2]->setText(G_HandOverflowSize2);
                    }
                    // The tank must be at least as high as water, sand and glass together. With 60
                    // + 2 + 1 = 63 and a height of 60 handed over, the box gets 66; a height of 65
                    // is kept. An unreadable height that gives NaN compares false and is passed on
                    // as typed.
                    const double sum = BoxNumber(KE) + BoxNumber(KS) + BoxNumber(KV);
                    if (sum > TypedNumber(G_HandTankHeight))
                        KH->setText(Str(sum + 3));
                    else
                        KH->setText(G_HandTankHeight);
                } else if (G_HandTankIndex < Tank->count()) {
                    Tank->setCurrentIndex(G_HandTankIndex);
                    // setCurrentIndex signals only a change, so this call makes sure the tank is
                    // applied even if it was already the current one.
                    Tank_Click();
                }
                Pivot->setChecked(false);
                KR[1]->setText(G_RampCounts[1]);
                KR[2]->setText(G_RampCounts[2]);
                // Several ramps are tried in three arrangements, a negative RampSpacing meaning
                // that they do not fit. Counts of 3 and 1 are tried as they stand, then pivoted,
                // then unpivoted with the counts swapped to 1 and 3; only if that fails too does
                // the message appear. The Adjust button left enabled is the one for the direction
                // that holds the several ramps.
                if (BoxNumber(KR[1]) > 1) {
                    Adjust[1]->setEnabled(true);
                    Adjust[2]->setEnabled(false);
                    if (RampSpacing(1, 0) < 0) {
                        Pivot->setChecked(true);
                        if (RampSpacing(1, 1) < 0) {
                            Pivot->setChecked(false);
                            // Both texts are copied before either box is written, since the first
                            // write would destroy a value the swap still needs.
                            const QString k1 = KR[1]->text(), k2 = KR[2]->text();
                            G_RampCounts[1] = k2;
                            G_RampCounts[2] = k1;
                            KR[1]->setText(G_RampCounts[1]);
                            KR[2]->setText(G_RampCounts[2]);
                            Adjust[2]->setEnabled(true);
                            Adjust[1]->setEnabled(false);
                            if (RampSpacing(2, 0) < 0)
                                MsgBoxLogged(QStringLiteral("Rampe trop grande pour en placer") +
                                                 KR[2]->text() + QStringLiteral(" automatiquement."),
                                             vbExclamation, Caption());
                        }
                    }
                }
                Loading = false;
                CalculNecessaire();
                // Does what the button beside the source height does. It comes after
                // CalculNecessaire, and only on this path, because the other one received its
                // source height from the tool.
                Adjust_Click(0);
            }
        } else {
            MsgBoxLogged(QStringLiteral("Modèle ") + G_TemplateName +
                             QStringLiteral(" toujours indisponible."),
                         vbExclamation, Caption());
            Loading = false;
        }
        Loading = false;
        // Reached with or without the model, so a missing one still ends in a drawing of what the
        // boxes hold. The return then skips the user's own parameter file.
        Calcul_Click();
        return;
    }

    const int chosenTank = G_TankIndex;
    FilePath = G_DataPath + u'/' + FormName() + QStringLiteral(".par");
    // Read once, whole: a link to a share is read in a helper within the bound, and one that does
    // not answer is told and left as it is.
    QByteArray own;
    // The result has more than two outcomes: Missing means no file, Read means that own holds its
    // bytes, and otherwise the file could not be read. LoadLayout is called for the last two alike
    // and learns from its first argument which one it was.
    const OwnFileRead ownRead = ReadOwnParameterFile(own);
    // The last item asks for a missing tank to be reported: it is no tank to come back to.
    if (chosenTank > 0 && chosenTank < Tank->count() - 1) {
        // The catalogue tank chosen last comes back; the rest of the layout (sources, ramps, heights)
        // is the user's own file, which the closing would otherwise overwrite with design values.
        if (ownRead != OwnFileRead::Missing)
            LoadLayout(ownRead == OwnFileRead::Read, own, true);
        // Selected after the layout has been loaded, so that what Tank_Click sets has the last
        // word over the values from the file.
        if (Tank->currentIndex() != chosenTank)
            Tank->setCurrentIndex(chosenTank);
        Loading = false;
        CalculNecessaire();
        return;
    }
    // The prompt is normally current already and would give no signal, so Tank_Click is called
    // directly.
    Tank->setCurrentIndex(0);
    Tank_Click();
    if (ownRead != OwnFileRead::Missing) {
        LoadLayout(ownRead == OwnFileRead::Read, own, true);
        Loading = false;
        CalculNecessaire();
    } else {
        // There is no file yet, so the figures are derived here from the design values in the
        // boxes. The factor 10 turns centimetres into millimetres: a water height of 60 becomes
        // 600.
        n[1] = SourcesAlong(BoxNumber(KN[1]));
        n[2] = SourcesAlong(BoxNumber(KN[2]));
        WaterMm = static_cast<float>(BoxNumber(KE) * 10);
        GlassMm = static_cast<float>(BoxNumber(KV) * 10);
        SandMm = static_cast<float>(BoxNumber(KS) * 10);
        // The layout comes before the sources are placed, the same order as in Form_Resize.
        LayOut();
        InitSources(true);
    }
    Loading = false;
    Graph[1]->Cls();
    Graph[2]->Cls();
}

// The path is built anew because FilePath may still point at the catalogue or at a model. It must
// match the one Form_Load builds, or the layout would not be found at the next opening.
void Angles::OnUnload()
{
    FilePath = G_DataPath + u'/' + FormName() + QStringLiteral(".par");
    WriteOwnFile(FilePath, ToAnsi(LightLayoutText(CurrentLayout())));
}

// Builds its bytes exactly as OnUnload does; a change to the format in one has to be made in the
// other.
QByteArray Angles::OwnFileBytes()
{
    return ToAnsi(LightLayoutText(CurrentLayout()));
}

// Bytes are accepted only if the reader reports a whole layout, and the current source counts n[1]
// and n[2] go into that reading.
bool Angles::HoldsOwnValues(const QByteArray& bytes)
{
    return ReadLightLayout(bytes, n[1], n[2]).whole;
}

// Converts the tank's length and width from centimetres to whole millimetres. Rounding comes after
// the factor 10, so one decimal survives: 150 gives 1500 and 90.5 gives 905.
void Angles::LayOut()
{
    GraphInit(static_cast<int>(Nearest(BoxNumber(KL[1]) * 10)),
              static_cast<int>(Nearest(BoxNumber(KL[2]) * 10)));
}

void Angles::Form_Resize()
{
    LayOut();
    InitSources(false);
}

// The base class handles the resize first. The sources are placed again only when the window is
// loaded or loading; at other times nothing more happens.
void Angles::resizeEvent(QResizeEvent* event)
{
    ToolForm::resizeEvent(event);
    if (IsLoaded() || Loading)
        Guarded(QStringLiteral("Form_Resize"), [this] { Form_Resize(); });
}

// Key 27 is Esc. Only a flag is set here, so the drawing goes on until it looks at StopRequested
// itself; with the frame enabled the key does nothing.
void Angles::Form_KeyPress(int key)
{
    if (key == 27 && !Frame->isEnabled())
        StopRequested = true;
}

// Events are let through during a drawing by LetEventsRun, so a request to close can arrive in the
// middle of one. Returning false refuses it, and the message tells the user to press Esc first.
bool Angles::Form_QueryUnload()
{
    if (!Frame->isEnabled()) {
        MsgBoxLogged(QStringLiteral("Dessin en cours,") + u'\n' +
                         QStringLiteral("pour l'arrêter presser Echap."),
                     vbOKOnly, Caption());
        return false;
    }
    return true;
}

bool Angles::eventFilter(QObject* watched, QEvent* event)
{
    // While a drawing runs, Esc anywhere in the window asks it to stop.
    if (event->type() == QEvent::KeyPress && busy_) {
        // Objects that are no widgets are offered here too and give a null pointer. The comparison
        // of windows leaves Esc alone when it is pressed in another window, and returning true
        // keeps the key from the widget that had the keyboard.
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Form_KeyPress(27);
            return true;
        }
    }
    return ToolForm::eventFilter(watched, event);
}

// Draws first, so that the base class takes over with a drawing made from the present contents of
// the boxes.
void Angles::Host_Click()
{
    Calcul_Click();
    ToolForm::Host_Click();
}

// Lets waiting events through at the first call and then only when 15 ms have passed, so a tight
// loop can call it often at little cost. Calls at 0, 5, 14 and 16 ms process events at 0 and 16,
// if the handling itself takes no time. Handlers of this window can run inside the call, so
// callers must expect its state to change.
void Angles::LetEventsRun()
{
    // The flag is tested first because the clock has not been started before the first pass.
    if (!eventsRanOnce_ || eventsClock_.elapsed() >= 15) {
        eventsRanOnce_ = true;
        QCoreApplication::processEvents();
        // Restarted after the events, so the time their handlers took does not count towards the
        // next 15 ms.
        eventsClock_.restart();
    }
}
