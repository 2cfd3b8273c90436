// The logbook window: its controls, laid out once, and the looks of its entry boxes.

#include "LogBook.h"

#include "shell/core/Globals.h"
#include "shell/tool/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>

using namespace Logbook;

namespace {

// IsEdited recognises an edited box by its white background, so this colour may be changed to
// anything but white.
const QColor kStoredBack(51, 153, 255);
constexpr int kColumnLeft = 150;
constexpr int kColumnStep = 64;
constexpr int kBoxWidth = 60;
// Graph[1] ends at 230 + 249 = 479, which leaves seven pixels above the list.
constexpr int kRecordsTop = 486;

// Columns count from 1: column 1 starts at 150, column 3 at 278 and column 13 at 918.
int ColumnX(int i)
{
    return kColumnLeft + (i - 1) * kColumnStep;
}

} // namespace

// Creates the controls, connects them, and calls ResetControls last. The starting values therefore
// already set off the connected signals, and it is the Busy flag that marks them as not coming
// from the user.
LogBook::LogBook() : ToolForm(QStringLiteral("LogBook"), QStringLiteral("Log Book"))
{
    auto* sheet = new QWidget(this);
    setCentralWidget(sheet);
    QFont small = sheet->font();
    small.setPointSizeF(8);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSizeF(8.5);

    auto label = [&](const QString& text, const QRect& r,
                     Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* l = new QLabel(text, sheet);
        l->setFont(small);
        l->setGeometry(r);
        l->setAlignment(align);
        l->setWordWrap(true);
        return l;
    };
    // Every box made here reports its mouse presses to eventFilter, since QLineEdit has no signal
    // for a press.
    auto box = [&](const QRect& r) {
        auto* b = new QLineEdit(sheet);
        b->setGeometry(r);
        b->setAlignment(Qt::AlignRight);
        b->setFont(fixed);
        b->installEventFilter(this);
        return b;
    };

    // The date column and the thirteen value columns.
    Label8 = label(QStringLiteral("Cliquez pour histogramme =====> Date/heure"), QRect(4, 0, 142, 35),
                   Qt::AlignRight | Qt::AlignBottom);
    QFont tiny = small;
    tiny.setPointSizeF(7);
    Label8->setFont(tiny);
    // Slot 0 is the date and slots 1 to kParams are the values, so loops over Param must choose
    // whether to start at 0 or 1.
    Param[0] = box(QRect(4, 36, 142, 22));
    Param[0]->setReadOnly(true);
    Param[0]->setAlignment(Qt::AlignCenter);
    for (int i = 1; i <= kParams; ++i) {
        Col[size_t(i)] = label(DefaultCaptions()[size_t(i)], QRect(ColumnX(i), 2, kBoxWidth + 2, 32),
                               Qt::AlignHCenter | Qt::AlignBottom);
        // Wider only where one of its words needs it ("Magnésium"): the others keep wrapping as designed
        // and stay apart from their neighbours.
        Widgets::CentreOnWords(Col[size_t(i)], Col[size_t(i)]->geometry());
        Col[size_t(i)]->setCursor(Qt::PointingHandCursor);
        // A QLabel has no click signal; eventFilter turns a press on a caption into Col_MouseDown.
        Col[size_t(i)]->installEventFilter(this);
        Param[size_t(i)] = box(QRect(ColumnX(i), 36, kBoxWidth, 22));
    }

    // Derived values and goals under their columns.
    label(QStringLiteral("MV"), QRect(ColumnX(1), 62, 2 * kColumnStep - 4, 22),
          Qt::AlignRight | Qt::AlignVCenter);
    MV = box(QRect(ColumnX(3), 62, kBoxWidth, 22));
    label(QStringLiteral("g/l"), QRect(ColumnX(4), 62, 40, 22));
    RhoTemp = label(QStringLiteral("Densité à 25°C"), QRect(ColumnX(1) - 40, 88, 2 * kColumnStep + 36, 22),
                    Qt::AlignRight | Qt::AlignVCenter);
    Rho = box(QRect(ColumnX(3), 88, kBoxWidth, 22));
    // Reaches left into the free room after "g/l" to stand on one line.
    label(QStringLiteral("Equiv. CaCO3"), QRect(ColumnX(5) - 16, 62, kColumnStep - 4 + 16, 22),
          Qt::AlignRight | Qt::AlignVCenter);
    // Indexed by column, like Param, so the boxes for columns 6 and 7 sit in slots 6 and 7.
    CaCO3[6] = box(QRect(ColumnX(6), 62, kBoxWidth, 22));
    CaCO3[7] = box(QRect(ColumnX(7), 62, kBoxWidth, 22));
    label(QStringLiteral("ppm"), QRect(ColumnX(8), 62, 40, 22));
    label(QStringLiteral("Objectifs"), QRect(ColumnX(1), 114, 2 * kColumnStep - 4, 22),
          Qt::AlignRight | Qt::AlignVCenter);
    Goal[3] = box(QRect(ColumnX(3), 114, kBoxWidth, 22));
    label(QStringLiteral("±"), QRect(ColumnX(4), 114, 10, 22));
    // Moved right by 12 to make room for the sign and narrowed by as much, so its right edge still
    // lines up with column 4.
    ObjTol = box(QRect(ColumnX(4) + 12, 114, kBoxWidth - 12, 22));
    label(QStringLiteral("Objectif"), QRect(ColumnX(10), 62, kColumnStep - 4, 22),
          Qt::AlignRight | Qt::AlignVCenter);
    // Goal is indexed by column as well. Only slots 3, 11, 12 and 13 receive a box, so code that
    // walks the array has to name them, as the connections below do.
    for (int i = 11; i <= 13; ++i)
        Goal[size_t(i)] = box(QRect(ColumnX(i), 62, kBoxWidth, 22));
    label(QStringLiteral("NO3PO4X ml/jour/100L"), QRect(ColumnX(10), 88, 3 * kColumnStep - 4, 22),
          Qt::AlignRight | Qt::AlignVCenter);
    NO3PO4X = box(QRect(ColumnX(13), 88, kBoxWidth, 22));
    NO3PO4X->setReadOnly(true);
    rHpHgraph = label(QStringLiteral("rH2 <== afficher le graphique"),
                      QRect(ColumnX(10), 114, 3 * kColumnStep, 22), Qt::AlignLeft | Qt::AlignVCenter);
    rHpHgraph->setCursor(Qt::PointingHandCursor);
    rHpHgraph->installEventFilter(this);
    // Lies on top of the rHpHgraph label, which spans columns 10 to 12 on the same line, and so
    // starts hidden.
    xxxName = box(QRect(ColumnX(11), 114, kBoxWidth, 22));
    xxxName->setAlignment(Qt::AlignCenter);
    xxxName->hide();

    // The tank.
    label(QStringLiteral("Bac n°"), QRect(4, 62, 44, 22));
    TankNr = box(QRect(50, 62, 36, 22));
    TankNr->setReadOnly(true);
    TankNr->setAlignment(Qt::AlignCenter);
    {
        QPalette p = TankNr->palette();
        p.setColor(QPalette::Base, QColor(192, 192, 192));
        TankNr->setPalette(p);
    }
    Tank = new TankScrollBar(Qt::Vertical, sheet);
    Tank->setGeometry(90, 62, 16, 48);
    Tank->setRange(0, kLogBookTanks);

    // The comment and the buttons.
    label(QStringLiteral("Commentaires"), QRect(4, 140, 200, 16));
    Comment = new QPlainTextEdit(sheet);
    Comment->setGeometry(4, 158, 590, 64);
    Comment->setFont(small);
    // In a QPlainTextEdit the mouse presses arrive at the viewport, so a filter on the widget
    // itself would miss them.
    Comment->viewport()->installEventFilter(this);
    auto button = [&](const QString& text, const QRect& r) {
        auto* b = new QPushButton(text, sheet);
        b->setGeometry(r);
        b->setFont(small);
        return b;
    };
    Add = button(QStringLiteral("Ajouter"), QRect(604, 158, 90, 26));
    Update = button(QStringLiteral("Modifier"), QRect(700, 158, 90, 26));
    Del = button(QStringLiteral("Supprimer"), QRect(796, 158, 90, 26));
    ICPadj = button(QStringLiteral("Correction ICP"), QRect(604, 194, 90, 26));
    ViewCaMgKH = button(QStringLiteral("Voir KH, Ca, Mg"), QRect(699, 194, 92, 26));
    PHP = button(QStringLiteral("Tous les graphiques"), QRect(796, 194, 120, 26));

    // Pictures and their options.
    Graph[1] = new LogPicture(sheet);
    Graph[1]->setGeometry(4, 230, 756, 249);
    Graph[2] = new LogPicture(sheet);
    Graph[2]->setGeometry(4, 230, 533, 100);
    Graph[3] = new LogPicture(sheet);
    Graph[3]->setGeometry(4, 336, 533, 40);
    Legend0 = new LogPicture(sheet);
    Legend0->setGeometry(4, 382, 533, 20);
    for (int i = 1; i <= 3; ++i) {
        QPalette p = Graph[size_t(i)]->palette();
        p.setColor(QPalette::Window, i == 1 ? palette().color(QPalette::Button) : QColor(151, 197, 255));
        Graph[size_t(i)]->setPalette(p);
        // With auto fill off, Qt does not paint the Window colour set above by itself.
        Graph[size_t(i)]->setAutoFillBackground(false);
        QFont chart(i == 1 ? QStringLiteral("Arial") : QStringLiteral("Courier New"));
        chart.setPointSizeF(8.25);
        Graph[size_t(i)]->ChartFont = chart;
    }
    // Being a child of Graph[1], it is positioned in the picture's own coordinates and disappears
    // with it. It is also hidden when the mouse leaves the picture.
    Legend1 = new QLabel(Graph[1]);
    Legend1->setAutoFillBackground(true);
    {
        QPalette p = Legend1->palette();
        p.setColor(QPalette::Window, QColor(224, 224, 224));
        Legend1->setPalette(p);
        Legend1->setFont(small);
        Legend1->setMargin(3);
        Legend1->hide();
    }
    connect(Graph[1], &LogPicture::left, Legend1, &QWidget::hide);
    connect(Graph[1], &LogPicture::moved, this, [this](QPointF at) {
        Guarded(QStringLiteral("Graph_MouseMove"), [this, at] { Graph_MouseMove(at); });
    });
    BarSizeFrame = new QGroupBox(QStringLiteral("Taille graphiques"), sheet);
    BarSizeFrame->setGeometry(770, 230, 150, 60);
    BarSizeFrame->setFont(small);
    // Radio buttons exclude each other among the children of one parent. Each pair needs its own
    // frame; placed directly on the sheet, all of them would form a single group.
    GraphSize[1] = new QRadioButton(QStringLiteral("Grand"), BarSizeFrame);
    GraphSize[1]->setGeometry(8, 18, 130, 18);
    GraphSize[2] = new QRadioButton(QStringLiteral("Petits"), BarSizeFrame);
    GraphSize[2]->setGeometry(8, 38, 130, 18);
    BarStyleFrame = new QGroupBox(QStringLiteral("Type de données"), sheet);
    BarStyleFrame->setGeometry(770, 296, 150, 60);
    BarStyleFrame->setFont(small);
    DataStyle[0] = new QRadioButton(QStringLiteral("Mesurées"), BarStyleFrame);
    DataStyle[0]->setGeometry(8, 18, 130, 18);
    DataStyle[1] = new QRadioButton(QStringLiteral("Corrigées"), BarStyleFrame);
    DataStyle[1]->setGeometry(8, 38, 130, 18);
    // Occupies the same place as the size and data frames, so whoever shows it has to hide those
    // two, and the reverse. ResetControls restores the pair.
    HistoFrame = new QGroupBox(QStringLiteral("Historique depuis"), sheet);
    HistoFrame->setGeometry(770, 230, 200, 130);
    HistoFrame->setFont(small);
    HistoMonth = new QComboBox(HistoFrame);
    HistoMonth->setGeometry(8, 20, 56, 22);
    HistoYear = new QComboBox(HistoFrame);
    HistoYear->setGeometry(70, 20, 80, 22);
    HistOption[0] = new QRadioButton(QStringLiteral("Normes"), HistoFrame);
    HistOption[0]->setGeometry(8, 50, 120, 18);
    HistOption[1] = new QRadioButton(QStringLiteral("Zoom"), HistoFrame);
    HistOption[1]->setGeometry(8, 70, 120, 18);
    Trend = new QCheckBox(QStringLiteral("Tendance"), HistoFrame);
    Trend->setGeometry(8, 96, 120, 18);
    HistoFrame->hide();

    Records = new QListWidget(sheet);
    Records->setFont(fixed);
    Records->setUniformItemSizes(true);
    Records->setGeometry(4, kRecordsTop, 982, 200);
    Records->setSelectionMode(QAbstractItemView::SingleSelection);

    // Menus: "Fichier" before the three common ones.
    QMenu* file = AddToolMenu(QStringLiteral("Fichier"));
    QMenu* save = file->addMenu(QStringLiteral("Enregistrer"));
    FileSave = save->addAction(QStringLiteral("les données"));
    HostCurrent = save->addAction(QStringLiteral("le graphique sélectionné"));
    HostAll = save->addAction(QStringLiteral("tous les graphiques"));
    Restore = file->addAction(QStringLiteral("Restaurer les données"));
    connect(HostCurrent, &QAction::triggered, this, [this] { HostCurrent_Click(); });
    connect(HostAll, &QAction::triggered, this, [this] { HostAll_Click(); });
    connect(Restore, &QAction::triggered, this, [this] { Restore_Click(); });

    // Events.
    connect(FileSave, &QAction::triggered, this, [this] { FileSave_Click(); });
    connect(ICPadj, &QPushButton::clicked, this, [this] { ICPadj_Click(); });
    connect(ViewCaMgKH, &QPushButton::clicked, this, [this] { ViewCaMgKH_Click(); });
    connect(PHP, &QPushButton::clicked, this, [this] { PHP_Click(); });
    // A step of the arrows, the keys or the wheel shows first as an action, before the value moves.
    connect(Tank, &QAbstractSlider::actionTriggered, this, [this] {
        // Qt has already moved sliderPosition here but not yet value. At either end of the range a
        // step changes nothing, the two are equal and no flag is left behind to colour a later
        // change made by code.
        if (Tank->sliderPosition() != Tank->value())
            tankUserStep_ = true;
    });
    // The exchange reads the flag and clears it in one step, so the next change counts as the
    // user's only if another action comes first.
    connect(Tank, &QScrollBar::valueChanged, this,
            [this] { TankMoved(std::exchange(tankUserStep_, false)); });
    connect(Records, &QListWidget::currentRowChanged, this, [this] { Records_Click(); });
    connect(Add, &QPushButton::clicked, this, [this] { Add_Click(); });
    connect(Update, &QPushButton::clicked, this, [this] { Update_Click(); });
    connect(Del, &QPushButton::clicked, this, [this] { Del_Click(); });
    for (int i = 0; i <= kParams; ++i) {
        // textChanged also fires when code sets the text, while textEdited fires only for the
        // user's own input. That is why the edited look hangs on the second signal and not on this
        // one.
        connect(Param[size_t(i)], &QLineEdit::textChanged, this, [this, i] { Param_Change(i); });
        // What the user types is an edit of that box, however the caret got there.
        connect(Param[size_t(i)], &QLineEdit::textEdited, this, [this, i] {
            if (i > 0)
                SetEditedLook(Param[size_t(i)]);
        });
    }
    connect(Comment, &QPlainTextEdit::textChanged, this, [this] { Comment_Change(); });
    connect(MV, &QLineEdit::textChanged, this, [this] { MV_Change(); });
    connect(Rho, &QLineEdit::textChanged, this, [this] { Rho_Change(); });
    connect(MV, &QLineEdit::textEdited, this, [this] { SetEditedLook(Param[3]); });
    // A density typed by hand also counts as an edit of column 3, so both boxes change their look.
    connect(Rho, &QLineEdit::textEdited, this, [this] {
        SetEditedLook(Rho);
        SetEditedLook(Param[3]);
    });
    // The same link as for the density: typing an equivalent marks the parameter box of its column
    // too.
    for (int i : {6, 7}) {
        connect(CaCO3[size_t(i)], &QLineEdit::textChanged, this, [this, i] { CaCO3_Change(i); });
        connect(CaCO3[size_t(i)], &QLineEdit::textEdited, this, [this, i] {
            SetEditedLook(CaCO3[size_t(i)]);
            SetEditedLook(Param[size_t(i)]);
        });
    }
    for (int i : {3, 11, 12, 13})
        connect(Goal[size_t(i)], &QLineEdit::textChanged, this, [this, i] { Goal_Change(i); });
    connect(ObjTol, &QLineEdit::textChanged, this, [this] { ObjTol_Change(); });
    // The check waits for Enter or the loss of focus. On each keystroke it would judge half-typed
    // figures, such as the "3" on the way to "35".
    for (QLineEdit* b : {Goal[3], ObjTol})
        connect(b, &QLineEdit::editingFinished, this,
                [this] { Guarded(QStringLiteral("Goal_Change"), [this] { CheckGoals(); }); });
    // Switching a pair emits toggled twice, once for the button going off and once for the one
    // coming on. Testing the argument keeps it to one call per switch; the history options and the
    // graph sizes below rely on the same test.
    connect(DataStyle[0], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            DataStyle_Click(0);
    });
    connect(DataStyle[1], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            DataStyle_Click(1);
    });
    // This signal also fires when code fills the list: adding the first item to an empty box moves
    // its index from -1 to 0.
    connect(HistoMonth, &QComboBox::currentIndexChanged, this, [this] { HistoRedraw(); });
    connect(HistoYear, &QComboBox::currentIndexChanged, this, [this] { HistoRedraw(); });
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(HistOption[0]), static_cast<QAbstractButton*>(HistOption[1])})
        connect(b, &QAbstractButton::toggled, this, [this](bool on) {
            if (on)
                HistoRedraw();
        });
    connect(Trend, &QCheckBox::toggled, this, [this] { HistoRedraw(); });
    for (int i : {1, 2})
        connect(GraphSize[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                GraphSize_Click(i);
        });

    designWidth_ = 990;
    setFixedWidth(designWidth_);
    // The menu bar's height is added because kRecordsTop is measured on the sheet, which begins
    // below the bar. The minimum keeps about 80 pixels for the list.
    setMinimumHeight(kRecordsTop + 80 + menuBar()->sizeHint().height());
    resize(designWidth_, kRecordsTop + 210 + menuBar()->sizeHint().height());
    ResetControls();
}

// A resize can arrive before the list exists, hence the test on Records. The list reaches to four
// pixels above the bottom edge but is at least 40 high: contents of 696 give 696 - 486 - 4 = 206.
void LogBook::resizeEvent(QResizeEvent* event)
{
    ToolForm::resizeEvent(event);
    // The width is the design's; the list takes whatever height the window is given.
    if (Records && Contents())
        Records->setGeometry(4, kRecordsTop, designWidth_ - 8,
                             std::max(40, Contents()->height() - kRecordsTop - 4));
}

// Brings the window back to its empty starting state. It uses the controls without testing them,
// so all must have been created, and it holds Busy from the first change to the last because
// nearly every line here emits a signal.
void LogBook::ResetControls()
{
    Busy = true;
    Records->clear();
    for (QLineEdit* b : Param)
        b->clear();
    Comment->clear();
    // The codes and the captions go back to their defaults together, so that a heading does not
    // stay over a column whose code has changed.
    ParamCodes = DefaultCodes();
    for (int i = 1; i <= kParams; ++i)
        Col[size_t(i)]->setText(DefaultCaptions()[size_t(i)]);
    xxxName->clear();
    xxxName->hide();
    // Together with the tolerance set below, the line reads 35 ± 1.5, that is 33.5 to 36.5.
    Goal[3]->setText(QStringLiteral("35"));
    Goal[11]->setText(QStringLiteral("0"));
    Goal[12]->setText(QStringLiteral("5"));
    Goal[13]->setText(QStringLiteral("0.05"));
    ObjTol->setText(QStringLiteral("1.5"));
    MV->clear();
    Rho->clear();
    CaCO3[6]->clear();
    CaCO3[7]->clear();
    NO3PO4X->clear();
    RhoTemp->setText(QStringLiteral("Densité à 25°C"));
    TankNr->setText(QStringLiteral("1"));
    // Selected before the other button is disabled, so the disabled one is not left as the current
    // choice.
    DataStyle[0]->setChecked(true);
    DataStyle[1]->setEnabled(false);
    HistOption[1]->setChecked(true);
    Trend->setChecked(true);
    GraphSize[1]->setChecked(true);
    // Called directly because setChecked emits nothing when the button is already checked, as it
    // may be on a later reset; the layout would then stay as it was.
    GraphSize_Click(1);
    HistoFrame->hide();
    BarSizeFrame->show();
    BarStyleFrame->show();
    FileSave->setEnabled(false);
    DamagedLines.clear();
    recordFloor_ = 0;
    // Building from an empty list replaces the figures of the records shown before.
    History = BuildHistory({});
    readFailed_ = false;
    tankAway_ = false;
    askedOnClosing_ = false;
    keptBytes_.clear();
    HistoMode = 0;
    HistoFirst = 0;
    // Released only after the last control and field is set, so no handler sees Busy off while the
    // state is half reset.
    Busy = false;
}

// ---------------------------------------------------------------------------------------------
// Looks of the entry boxes

void LogBook::SetStoredLook(QWidget* box)
{
    // The look is also the record of the box's state: IsEdited reads the background back, so
    // giving this look to a box makes it count as unedited.
    QPalette p = box->palette();
    p.setColor(QPalette::Base, kStoredBack);
    p.setColor(QPalette::Text, Qt::white);
    box->setPalette(p);
}

// The text colour has to change along with the background, since the white text of the stored look
// would be invisible on white.
void LogBook::SetEditedLook(QWidget* box)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    box->setPalette(p);
}

// There is no separate flag. A box that has been given neither look answers by the style's own
// background, which is white in many light themes.
bool LogBook::IsEdited(QWidget* box) const
{
    return box->palette().color(QPalette::Base) == QColor(Qt::white);
}

// Handles presses on the watched controls. Returning true for the captions and the graph label
// ends the event there; for the entry boxes it continues to ToolForm and the control, so the caret
// is still placed as usual.
bool LogBook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Starts at 1 because the date column has no entry in Col; its heading is Label8, which is
        // not watched.
        for (int i = 1; i <= kParams; ++i)
            if (watched == Col[size_t(i)]) {
                // The button is passed on, so Col_MouseDown can tell a left press from a right
                // one.
                Col_MouseDown(i, mouse->button());
                return true;
            }
        // No return here: the box must still receive the press after Param_MouseDown has run.
        for (int i = 0; i <= kParams; ++i)
            if (watched == Param[size_t(i)])
                Param_MouseDown(i);
        if (watched == Rho)
            Rho_MouseDown();
        if (watched == CaCO3[6])
            CaCO3_MouseDown(6);
        if (watched == CaCO3[7])
            CaCO3_MouseDown(7);
        if (watched == Comment->viewport())
            Comment_MouseDown();
        if (watched == rHpHgraph) {
            rHpHgraph_Click();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // The date box reacts twice to a left click: Param_MouseDown(0) on the press and
        // Param_Click(0) on the release. Other buttons cause only the first.
        if (watched == Param[0] && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            Param_Click(0);
    }
    return ToolForm::eventFilter(watched, event);
}
