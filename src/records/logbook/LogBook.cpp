#include "LogBook.h"

#include "LogAdjust.h"
#include "datafile.h"
#include "derived.h"
#include "logrecord.h"

#include "chemistry/CaMgKH.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/DateTime.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/errors/ErrorReport.h"
#include "shell/formulas/Colour.h"
#include "shell/launcher/Usage.h"
#include "shell/net/Transfers.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Logbook;

namespace {

const QColor kStoredBack(51, 153, 255);
constexpr int kColumnLeft = 150;
constexpr int kColumnStep = 64;
constexpr int kBoxWidth = 60;
constexpr int kRecordsTop = 486;

int ColumnX(int i)
{
    return kColumnLeft + (i - 1) * kColumnStep;
}

} // namespace

LogPicture::LogPicture(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
}

void LogPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!Image.isNull())
        p.drawImage(0, 0, Image);
}

void LogPicture::Clear(double width, double height)
{
    if (Image.size() != size())
        Image = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Image.fill(palette().color(QPalette::Window));
    ScaleWidth = width > 0 ? width : 1;
    ScaleHeight = height > 0 ? height : 1;
    update();
}

namespace {

QColor Colour(int value)
{
    return QColor::fromRgb(ColourToRgb(value));
}

} // namespace

void LogPicture::Line(double x1, double y1, double x2, double y2, int colour, int penWidth, bool dotted)
{
    QPainter p(&Image);
    p.setPen(QPen(Colour(colour), penWidth, dotted ? Qt::DotLine : Qt::SolidLine));
    const double sx = Image.width() / ScaleWidth, sy = Image.height() / ScaleHeight;
    p.drawLine(QPointF(x1 * sx, y1 * sy), QPointF(x2 * sx, y2 * sy));
}

void LogPicture::Circle(double x, double y, double radius, int colour, int fill, int penWidth)
{
    QPainter p(&Image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Colour(colour), penWidth));
    p.setBrush(Colour(fill));
    const double sx = Image.width() / ScaleWidth, sy = Image.height() / ScaleHeight;
    const double r = radius * sy;
    p.drawEllipse(QPointF(x * sx, y * sy), r, r);
}

void LogPicture::Box(double x1, double y1, double x2, double y2, int colour, int penWidth)
{
    QPainter p(&Image);
    p.setPen(QPen(Colour(colour), penWidth));
    const double sx = Image.width() / ScaleWidth, sy = Image.height() / ScaleHeight;
    p.drawRect(QRectF(QPointF(x1 * sx, y1 * sy), QPointF(x2 * sx, y2 * sy)).normalized());
}

void LogPicture::FilledBox(double x1, double y1, double x2, double y2, int colour, bool hatched)
{
    QPainter p(&Image);
    p.setPen(QPen(Colour(colour), 1));
    p.setBrush(QBrush(Colour(colour), hatched ? Qt::DiagCrossPattern : Qt::SolidPattern));
    const double sx = Image.width() / ScaleWidth, sy = Image.height() / ScaleHeight;
    p.drawRect(QRectF(QPointF(x1 * sx, y1 * sy), QPointF(x2 * sx, y2 * sy)).normalized());
}

void LogPicture::Text(double x, double y, const QString& text, int colour, bool bold)
{
    QPainter p(&Image);
    QFont f = ChartFont;
    f.setBold(bold);
    p.setFont(f);
    p.setPen(Colour(colour));
    const double sx = Image.width() / ScaleWidth, sy = Image.height() / ScaleHeight;
    const QFontMetricsF m(f);
    p.drawText(QPointF(x * sx, y * sy + m.ascent()), text);
}

double LogPicture::TextWidth(const QString& text, bool bold) const
{
    QFont f = ChartFont;
    f.setBold(bold);
    return QFontMetricsF(f).horizontalAdvance(text) * ScaleWidth / std::max(1, width());
}

double LogPicture::TextHeight(const QString&, bool bold) const
{
    QFont f = ChartFont;
    f.setBold(bold);
    return QFontMetricsF(f).height() * ScaleHeight / std::max(1, height());
}

QPointF LogPicture::ToUser(QPointF pixel) const
{
    return QPointF(pixel.x() * ScaleWidth / std::max(1, width()),
                   pixel.y() * ScaleHeight / std::max(1, height()));
}

void LogPicture::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->position(), event->button());
}

void LogPicture::mouseMoveEvent(QMouseEvent* event)
{
    emit moved(event->position());
}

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
    Param[0] = box(QRect(4, 36, 142, 22));
    Param[0]->setReadOnly(true);
    Param[0]->setAlignment(Qt::AlignCenter);
    for (int i = 1; i <= kParams; ++i) {
        Col[size_t(i)] = label(DefaultCaptions()[size_t(i)], QRect(ColumnX(i), 2, kBoxWidth + 2, 32),
                               Qt::AlignHCenter | Qt::AlignBottom);
        Col[size_t(i)]->setCursor(Qt::PointingHandCursor);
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
    label(QStringLiteral("Equiv. CaCO3"), QRect(ColumnX(5), 62, kColumnStep - 4, 22),
          Qt::AlignRight | Qt::AlignVCenter);
    CaCO3[6] = box(QRect(ColumnX(6), 62, kBoxWidth, 22));
    CaCO3[7] = box(QRect(ColumnX(7), 62, kBoxWidth, 22));
    label(QStringLiteral("ppm"), QRect(ColumnX(8), 62, 40, 22));
    label(QStringLiteral("Objectifs"), QRect(ColumnX(1), 114, 2 * kColumnStep - 4, 22),
          Qt::AlignRight | Qt::AlignVCenter);
    Goal[3] = box(QRect(ColumnX(3), 114, kBoxWidth, 22));
    label(QStringLiteral("±"), QRect(ColumnX(4), 114, 10, 22));
    ObjTol = box(QRect(ColumnX(4) + 12, 114, kBoxWidth - 12, 22));
    label(QStringLiteral("Objectif"), QRect(ColumnX(10), 62, kColumnStep - 4, 22),
          Qt::AlignRight | Qt::AlignVCenter);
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
    Tank->setRange(0, 9);

    // The comment and the buttons.
    label(QStringLiteral("Commentaires"), QRect(4, 140, 200, 16));
    Comment = new QPlainTextEdit(sheet);
    Comment->setGeometry(4, 158, 590, 64);
    Comment->setFont(small);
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
    ViewCaMgKH = button(QStringLiteral("Voir KH, Ca, Mg"), QRect(700, 194, 90, 26));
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
        Graph[size_t(i)]->setAutoFillBackground(false);
        QFont chart(i == 1 ? QStringLiteral("Arial") : QStringLiteral("Courier New"));
        chart.setPointSizeF(8.25);
        Graph[size_t(i)]->ChartFont = chart;
    }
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
        if (Tank->sliderPosition() != Tank->value())
            tankUserStep_ = true;
    });
    connect(Tank, &QScrollBar::valueChanged, this,
            [this] { TankMoved(std::exchange(tankUserStep_, false)); });
    connect(Records, &QListWidget::currentRowChanged, this, [this] { Records_Click(); });
    connect(Add, &QPushButton::clicked, this, [this] { Add_Click(); });
    connect(Update, &QPushButton::clicked, this, [this] { Update_Click(); });
    connect(Del, &QPushButton::clicked, this, [this] { Del_Click(); });
    for (int i = 0; i <= kParams; ++i) {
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
    connect(Rho, &QLineEdit::textEdited, this, [this] {
        SetEditedLook(Rho);
        SetEditedLook(Param[3]);
    });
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
    for (QLineEdit* b : {Goal[3], ObjTol})
        connect(b, &QLineEdit::editingFinished, this,
                [this] { Guarded(QStringLiteral("Goal_Change"), [this] { CheckGoals(); }); });
    connect(DataStyle[0], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            DataStyle_Click(0);
    });
    connect(DataStyle[1], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            DataStyle_Click(1);
    });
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
    setMinimumHeight(kRecordsTop + 80 + menuBar()->sizeHint().height());
    resize(designWidth_, kRecordsTop + 210 + menuBar()->sizeHint().height());
    ResetControls();
}

void LogBook::resizeEvent(QResizeEvent* event)
{
    ToolForm::resizeEvent(event);
    // The width is the design's; the list takes whatever height the window is given.
    if (Records && centralWidget())
        Records->setGeometry(4, kRecordsTop, designWidth_ - 8,
                             std::max(40, centralWidget()->height() - kRecordsTop - 4));
}

void LogBook::ResetControls()
{
    Busy = true;
    Records->clear();
    for (QLineEdit* b : Param)
        b->clear();
    Comment->clear();
    ParamCodes = DefaultCodes();
    for (int i = 1; i <= kParams; ++i)
        Col[size_t(i)]->setText(DefaultCaptions()[size_t(i)]);
    xxxName->clear();
    xxxName->hide();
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
    DataStyle[0]->setChecked(true);
    DataStyle[1]->setEnabled(false);
    HistOption[1]->setChecked(true);
    Trend->setChecked(true);
    GraphSize[1]->setChecked(true);
    GraphSize_Click(1);
    HistoFrame->hide();
    BarSizeFrame->show();
    BarStyleFrame->show();
    FileSave->setEnabled(false);
    DamagedLines.clear();
    recordFloor_ = 0;
    History = BuildHistory({});
    readFailed_ = false;
    askedOnClosing_ = false;
    HistoMode = 0;
    HistoFirst = 0;
    Busy = false;
}

// ---------------------------------------------------------------------------------------------
// Looks of the entry boxes

void LogBook::SetStoredLook(QWidget* box)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, kStoredBack);
    p.setColor(QPalette::Text, Qt::white);
    box->setPalette(p);
}

void LogBook::SetEditedLook(QWidget* box)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    box->setPalette(p);
}

bool LogBook::IsEdited(QWidget* box) const
{
    return box->palette().color(QPalette::Base) == QColor(Qt::white);
}

bool LogBook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        for (int i = 1; i <= kParams; ++i)
            if (watched == Col[size_t(i)]) {
                Col_MouseDown(i, mouse->button());
                return true;
            }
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
        if (watched == Param[0] && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            Param_Click(0);
    }
    return ToolForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Load, records and saving

void LogBook::AfterParameters()
{
    Form_Load();
}

void LogBook::ChooseTank()
{
    if (QFile::exists(G_DataPath + QStringLiteral("/Log Book.par"))) {
        TankNr->setText(QStringLiteral("0"));
        return;
    }
    TankFolder = G_DataPath + QStringLiteral("/Log Book 1");
    QDir().mkpath(TankFolder);
    if (QDir(TankFolder).exists()) {
        TankNr->setText(QStringLiteral("1"));
        return;
    }
    MsgBoxLogged(
        QStringLiteral("Vous avez installé le logiciel dans le répertoire ") + ProgramFolder() +
            QStringLiteral("\n\n- soit ce répertoire est bloqué par une autre application : fermez les "
                           "autres applications qui pourraient l'utiliser;\n- soit vous n'avez pas la "
                           "permission d'accéder à ce répertoire : créez un répertoire dédié, par "
                           "exemple '") +
            G_DataPath + QStringLiteral("' et déplacez-y ") + ProgramFolder() +
            QStringLiteral("\n\nLe carnet ne peut pas s'ouvrir."),
        vbCritical, windowTitle());
    TankNr->clear();
}

void LogBook::Form_Load()
{
    SetNorms(35);
    ChooseTank();
    if (TankNr->text().isEmpty()) {
        // Without a folder for the tank nothing can be kept: the window does not stay open.
        G_SkipSave = true;
        UnloadForm();
        return;
    }
    Busy = true;
    Tank->setValue(Tank->maximum() - int(SafeVal(TankNr->text())));
    Param[0]->setText(DateText(ShellNow()));
    Busy = false;
    ReadParams();
    if (!IsLoaded())
        return;
    BuildHisto();
    HistoFirst = 0;
    DrawLegend();
    HistoMode = 0;
    Records_Click();
    FileSave->setEnabled(false);
}

void LogBook::ReadParams()
{
    const QString user = LauncherUserName().trimmed();
    if (TankNr->text() != QStringLiteral("0")) {
        TankFolder = G_DataPath + QStringLiteral("/Log Book ") + TankNr->text();
        DataFile = TankFolder + QStringLiteral("/Data.par");
        PublishName = user + u'-' + TankNr->text();
    } else {
        TankFolder = G_DataPath;
        DataFile = G_DataPath + QStringLiteral("/Log Book.par");
        PublishName = user;
    }
    G_ParFile = DataFile;
    readFailed_ = false;
    DamagedLines.clear();
    recordFloor_ = 0;
    if (!QFile::exists(DataFile)) {
        SetRecords({});
        return;
    }
    QFile file(DataFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // The tank's records stay where they are: nothing is written over a file that did not read.
        readFailed_ = true;
        SetRecords({});
        ReportError(this, QStringLiteral("ReadParams dans LogBook"), RunErrors::PathNotFound,
                    QStringLiteral("Lecture impossible de ") + DataFile);
        return;
    }
    const DataFileContent content = ParseDataFile(file.readAll());
    file.close();
    // The goals as the file gives them, without the checks of typed goals that would mark the file
    // as changed; a goal no check would let through is put back to its design value.
    Busy = true;
    if (content.goal11)
        Goal[11]->setText(*content.goal11);
    if (content.goal12)
        Goal[12]->setText(*content.goal12);
    if (content.goal13)
        Goal[13]->setText(*content.goal13);
    if (content.goal3)
        Goal[3]->setText(*content.goal3);
    if (content.tolerance)
        ObjTol->setText(*content.tolerance);
    const double goal3 = SafeVal(Goal[3]->text());
    if (!(goal3 > 0) || goal3 > 1e6)
        Goal[3]->setText(QStringLiteral("35"));
    const double tol = SafeVal(ObjTol->text());
    if (!(tol >= SafeVal(Goal[3]->text()) / 100) || tol > 1e6)
        ObjTol->setText(QStringLiteral("1.5"));
    for (int i : {11, 12, 13})
        if (!std::isfinite(SafeVal(Goal[size_t(i)]->text())))
            Goal[size_t(i)]->setText(QString());
    Busy = false;
    if (content.userCode)
        xxxName->setText(*content.userCode);
    if (!xxxName->text().isEmpty()) {
        ParamCodes[11] = xxxName->text();
        Col[11]->setText(xxxName->text() + QStringLiteral(" [ppm]"));
    }
    DamagedLines = content.damagedLines;
    if (!DamagedLines.isEmpty())
        LogEntry(
            QStringLiteral("Log Book"), QString(),
            DataFile + QStringLiteral(" : ") + QString::number(DamagedLines.size()) +
                QStringLiteral(" ligne(s) illisible(s) gardée(s) telles quelles à la fin du fichier :\n") +
                DamagedLines.join(u'\n'));
    SetRecords(content.records);
    recordFloor_ = content.records.size();
    Busy = true;
    if (!content.records.isEmpty())
        Param[0]->setText(content.records.last().left(kDateWidth));
    Busy = false;
}

void LogBook::SetRecords(const QStringList& lines)
{
    const bool saved = Busy;
    Busy = true;
    Records->clear();
    Records->addItems(lines);
    Busy = saved;
}

QStringList LogBook::RecordLines() const
{
    QStringList lines;
    lines.reserve(Records->count());
    for (int i = 0; i < Records->count(); ++i)
        lines << Records->item(i)->text();
    return lines;
}

bool LogBook::Unsaved() const
{
    return FileSave->isEnabled();
}

void LogBook::SelectRecord(int row)
{
    if (Records->currentRow() != row)
        Records->setCurrentRow(row);
    else
        Records_Click();
}

void LogBook::Records_Click()
{
    if (Busy)
        return;
    Busy = true;
    RunReported(
        this, QStringLiteral("Records_Click dans LogBook"),
        [this] {
            BarSizeFrame->show();
            BarStyleFrame->show();
            HistoFrame->hide();
            Legend1->hide();
            Del->setEnabled(true);
            Add->setEnabled(false);
            Update->setEnabled(false);
            const int row = Records->currentRow();
            const QString line = row >= 0 && row < Records->count() ? Records->item(row)->text() : QString();
            Param[0]->setText(line.left(kDateWidth));
            for (int i = 1; i <= kParams; ++i) {
                const QString v = line.mid(ValueColumn(i) - 1, kValueWidth);
                Param[size_t(i)]->setText(v == kBlankValue ? kBlankValue
                                                           : DecArrondi(SafeVal(v), NormHigh(i)));
                SetStoredLook(Param[size_t(i)]);
            }
            NO3PO4XDose();
            SetStoredLook(CaCO3[6]);
            SetStoredLook(CaCO3[7]);
            SetStoredLook(Rho);
            Comment->setPlainText(LineComment(line));
            SetStoredLook(Comment);
            SetStoredLook(Param[0]);
            DrawBar();
        },
        [this] { Busy = false; });
    Busy = false;
}

bool LogBook::FileSave_Click()
{
    bool written = false;
    Guarded(QStringLiteral("FileSave_Click"), [&] {
        CheckGoals();
        if (readFailed_) {
            MsgBoxLogged(QStringLiteral("Les données de ce bac n'ont pas pu être lues : elles ne sont pas "
                                        "enregistrées, pour ne pas effacer le fichier ") +
                             DataFile,
                         vbExclamation, windowTitle());
            return;
        }
        if (Records->count() < recordFloor_) {
            // Fewer records than were read and none deleted: something went wrong in the window,
            // and the file still holds them all. It is not written over.
            LogEntry(QStringLiteral("Log Book"), QString(),
                     DataFile + QStringLiteral(" : ") + QString::number(Records->count()) +
                         QStringLiteral(" relevé(s) à enregistrer pour ") + QString::number(recordFloor_) +
                         QStringLiteral(" lu(s) : enregistrement refusé"));
            MsgBoxLogged(QStringLiteral("La liste ne contient que ") + QString::number(Records->count()) +
                             QStringLiteral(" relevé(s) alors que ") + QString::number(recordFloor_) +
                             QStringLiteral(" ont été lus et aucun n'a été supprimé : le fichier ") +
                             DataFile + QStringLiteral(" n'est pas modifié, pour ne rien perdre."),
                         vbCritical, windowTitle());
            return;
        }
        DataFileOutput out;
        out.goal11 = Goal[11]->text();
        out.goal12 = Goal[12]->text();
        out.goal13 = Goal[13]->text();
        out.goal3 = Goal[3]->text();
        out.tolerance = ObjTol->text();
        for (int i = 1; i <= kParams; ++i)
            out.codes[size_t(i)] = ParamCodes[size_t(i)];
        out.records = RecordLines();
        out.damagedLines = DamagedLines;
        G_ParFile = DataFile;
        QDir().mkpath(QFileInfo(DataFile).absolutePath());
        if (!WriteDataFile(DataFile, DataFileBytes(out))) {
            // The records stay in the window and the old file on disk: the user can try again.
            MsgBoxLogged(
                QStringLiteral("Impossible d'enregistrer le fichier ") + DataFile +
                    QStringLiteral("\nLes données restent dans la fenêtre ; l'ancien fichier n'a pas "
                                   "été modifié."),
                vbCritical, windowTitle());
            return;
        }
        written = true;
        recordFloor_ = Records->count();
        int measured = 0;
        for (int i = 1; i <= kParams; ++i)
            if (LastValue(i) != MissingValue)
                ++measured;
        // Published under the keeper's identifier only: without one it would be another keeper's file.
        if (measured > 0 && KeeperIdentified(windowTitle())) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            SetWaitMessage(QStringLiteral("Transfert des images sur le serveur\r\nmerci de patienter ..."));
            HistoFrame->hide();
            Legend1->hide();
            HostOne();
            const QString name = ServerName();
            if (!UploadFile(DataFile, QStringLiteral("LogBooks/") + name + QStringLiteral(".par"))) {
                UnloadWait();
                QApplication::restoreOverrideCursor();
                MsgBoxLogged(QStringLiteral("Impossible de sauver les paramètres sur le serveur \r\n") +
                                 G_UploadResult,
                             vbExclamation, windowTitle());
            } else {
                const QString folder = ServerRoot() + QStringLiteral("/Dudidure/PLVN/LogBooks/");
                const QString report =
                    QStringLiteral(
                        "Les données et graphiques ont été sauvés sur le serveur.\n\nLe presse-papier "
                        "contient le lien vers le fichier des paramètres\n") +
                    folder + name +
                    QStringLiteral(
                        "\n\npour les graphiques à barres il faut ajouter\n.1.jpg pour la petite "
                        "barre\n.2.jpg pour le petit graphique\n.Bar.jpg pour le grand graphique.");
                QString fullReport = report;
                if (Records->count() > 1 &&
                    MsgBoxLogged(QStringLiteral("Voulez-vous sauver les histogrammes ?"),
                                 vbYesNo + vbQuestion, windowTitle()) == vbYes) {
                    HostAll_Click();
                    fullReport += QStringLiteral("\n\nPour les histogrammes il faut ajouter\n.CaMg.jpg pour "
                                                 "CaMgKH\n.KH.jpg pour KH et "
                                                 "Calcium\n.NO23.jpg pour Nitrites et Nitrates\n.ORP.jpg "
                                                 "pour Redox et rH\n.pH.jpg pour pH "
                                                 "matin et soir\n.PO4.jpg pour Phosphates et "
                                                 "Nitrates\n.PSU.jpg pour la Salinité\n.Temp.jpg "
                                                 "pour les Températures min et max.");
                }
                QGuiApplication::clipboard()->clear();
                QGuiApplication::clipboard()->setText(folder + name + QStringLiteral(".par"));
                UnloadWait();
                QApplication::restoreOverrideCursor();
                MsgBoxLogged(fullReport, vbInformation, windowTitle());
            }
        }
        FileSave->setEnabled(false);
    });
    return written;
}

bool LogBook::QueryUnload()
{
    askedOnClosing_ = true;
    if (!FileSave->isEnabled())
        return true;
    if (MsgBoxLogged(QStringLiteral("Voulez-vous sauver les modifications ?"), vbYesNo + vbQuestion,
                     windowTitle()) != vbYes)
        return true;
    // A save that failed keeps the window open: closing it would lose the records.
    askedOnClosing_ = FileSave_Click();
    return askedOnClosing_;
}

void LogBook::OnUnload()
{
    // Closed without its close box (the launcher closing its tools): the question is asked all the
    // same, so that the records typed since the last save are not lost without a word.
    if (!askedOnClosing_ && FileSave->isEnabled() &&
        MsgBoxLogged(QStringLiteral("Voulez-vous sauver les modifications ?"), vbYesNo + vbQuestion,
                     windowTitle()) == vbYes)
        FileSave_Click();
    askedOnClosing_ = false;
}

void LogBook::DataStyle_Click(int)
{
    DrawBar();
}

void LogBook::GraphSize_Click(int index)
{
    const bool large = index == 1;
    Graph[1]->setVisible(large);
    Graph[2]->setVisible(!large);
    Graph[3]->setVisible(!large);
    Legend0->setVisible(!large);
}

QString LogBook::AskNewCode(const QString& old)
{
    QDialog dialog(this);
    dialog.setWindowTitle(windowTitle());
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(
        QStringLiteral("Nouveau nom de la colonne ") + old + QStringLiteral(" (3 caractères)"), &dialog);
    auto* box = new QLineEdit(&dialog);
    box->setObjectName(QStringLiteral("xxxName"));
    box->setMaxLength(3);
    box->setAlignment(Qt::AlignCenter);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 0));
    box->setPalette(p);
    layout->addWidget(text);
    layout->addWidget(box);
    QObject::connect(box, &QLineEdit::textChanged, &dialog, [&dialog, box] {
        if (box->text().size() >= 3)
            dialog.accept();
    });
    DialogCall call;
    call.kind = DialogKind::Modal;
    call.name = QStringLiteral("NomParametre");
    call.title = dialog.windowTitle();
    call.text = text->text();
    call.window = &dialog;
    RunDialog(call, [&]() -> QVariant { return dialog.exec(); });
    QString code = box->text().left(3);
    bool clean = code.size() == 3;
    for (QChar c : code)
        if (c.category() == QChar::Other_Control || c == u'¶' || !IsAnsiEncodable(QString(c)))
            clean = false;
    return dialog.result() == QDialog::Accepted && clean ? code : QString();
}

void LogBook::Col_MouseDown(int index, Qt::MouseButton button)
{
    if (index != 11 || button != Qt::RightButton) {
        DrawHisto(index, false);
        return;
    }
    Guarded(QStringLiteral("Col_MouseDown"), [&] {
        const QString old = xxxName->text().isEmpty() ? ParamCodes[11] : xxxName->text();
        const int answer =
            MsgBoxEx(vbQuestion, windowTitle(),
                     QStringLiteral("Vous pouvez remplacer la colonne ") + old +
                         QStringLiteral(
                             " par un paramètre de votre choix, vous pourrez choisir le nom de ce paramètre "
                             "(3 caractères) dans la case jaune qui va apparaître.[B]Attention : les données "
                             "que vous avez enregistrées dans la colonne ") +
                         old + QStringLiteral(" seront perdues ![/B]\nVoulez-vous remplacer ") + old +
                         QStringLiteral(" par autre chose ?"),
                     QStringLiteral("Oui"), QStringLiteral("Non"));
        if (answer == 1) {
            const QString code = AskNewCode(old);
            if (!code.isEmpty() && MsgBoxLogged(QStringLiteral("Voulez-vous remplacer ") + old +
                                                    QStringLiteral(" par ") + code + QStringLiteral(" ?"),
                                                vbYesNo + vbQuestion, windowTitle()) == vbYes) {
                xxxName->setText(code);
                for (int r = 0; r < Records->count(); ++r) {
                    QString line = Records->item(r)->text();
                    if (line.size() < ValueColumn(12) - 1)
                        line = line.leftJustified(ValueColumn(12) - 1, u' ');
                    line.replace(ValueColumn(11) - 1, kValueWidth, kBlankValue);
                    Records->item(r)->setText(line);
                }
                FileSave->setEnabled(true);
            } else {
                xxxName->setText(old);
            }
            xxxName->hide();
        }
        if (!xxxName->text().isEmpty()) {
            ParamCodes[11] = xxxName->text();
            Col[11]->setText(xxxName->text() + QStringLiteral(" [ppm]"));
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Entry and editing

QString LogBook::ValueText(int i)
{
    return Param[size_t(i)]->text();
}

void LogBook::Add_Click()
{
    Guarded(QStringLiteral("Add_Click"), [this] {
        TraceAdd(QStringLiteral("Add_Click dans LogBook"));
        Param[0]->setText(DateText(ShellNow()));
        RecordInput in;
        in.date = Param[0]->text();
        for (int i = 1; i <= kParams; ++i) {
            QLineEdit* box = Param[size_t(i)];
            const bool edited = IsEdited(box);
            if (!IsBlankValue(box->text())) {
                const QString rounded = DecArrondi(SafeVal(box->text()), NormHigh(i));
                // A value no number can hold must not be stored as an empty field.
                if (edited && rounded == QStringLiteral("?")) {
                    MsgBoxLogged(QStringLiteral("Valeur de ") + Col[size_t(i)]->text() +
                                     QStringLiteral(" trop élevée"),
                                 vbExclamation, windowTitle());
                    return;
                }
                if (rounded != QStringLiteral("?"))
                    box->setText(rounded);
            }
            if (edited) {
                const QString text = box->text();
                if (text.size() > kValueWidth) {
                    MsgBoxLogged(QStringLiteral("Valeur de ") + Col[size_t(i)]->text() +
                                     QStringLiteral(" trop élevée"),
                                 vbExclamation, windowTitle());
                    return;
                }
                in.values[size_t(i)] = text;
            }
        }
        auto editedValue = [this, &in](int i) {
            return IsEdited(Param[size_t(i)]) ? SafeVal(in.values[size_t(i)]) : 0.0;
        };
        in.pHm = editedValue(4);
        in.pHs = editedValue(5);
        in.orp = editedValue(10);
        if (IsEdited(Comment))
            in.comment = Comment->toPlainText();
        Busy = true;
        Records->insertItem(0, BuildRecordLine(in));
        Busy = false;
        BuildHisto();
        Busy = true;
        Records->setCurrentRow(0);
        Busy = false;
        FileSave->setEnabled(true);
        Add->setEnabled(false);
        Records_Click();
    });
}

void LogBook::Update_Click()
{
    Guarded(QStringLiteral("Update_Click"), [this] {
        TraceAdd(QStringLiteral("Update_Click dans LogBook"));
        const int row = Records->currentRow();
        if (row < 0 || row >= Records->count())
            return;
        RecordInput in;
        in.date = Param[0]->text();
        for (int i = 1; i <= kParams; ++i) {
            QLineEdit* box = Param[size_t(i)];
            if (!IsBlankValue(box->text())) {
                const QString rounded = DecArrondi(SafeVal(box->text()), NormHigh(i));
                if (rounded == QStringLiteral("?")) {
                    MsgBoxLogged(QStringLiteral("Valeur de ") + Col[size_t(i)]->text() +
                                     QStringLiteral(" trop élevée"),
                                 vbExclamation, windowTitle());
                    return;
                }
                box->setText(rounded);
                const QString text = box->text();
                if (text.size() > kValueWidth) {
                    MsgBoxLogged(QStringLiteral("Valeur de ") + Col[size_t(i)]->text() +
                                     QStringLiteral(" trop élevée"),
                                 vbExclamation, windowTitle());
                    return;
                }
                in.values[size_t(i)] = text;
            }
        }
        in.pHm = SafeVal(in.values[4]);
        in.pHs = SafeVal(in.values[5]);
        in.orp = SafeVal(in.values[10]);
        in.comment = Comment->toPlainText();
        QStringList lines = RecordLines();
        lines[row] = BuildRecordLine(in);
        SortNewestFirst(lines);
        SetRecords(lines);
        BuildHisto();
        Del->setEnabled(false);
        Add->setEnabled(false);
        Update->setEnabled(false);
        FileSave->setEnabled(true);
    });
}

void LogBook::Del_Click()
{
    Guarded(QStringLiteral("Del_Click"), [this] {
        TraceAdd(QStringLiteral("Del_Click dans LogBook"));
        const int row = Records->currentRow();
        // With no record selected there is nothing to delete (the window opened on an empty list).
        if (row < 0 || row >= Records->count())
            return;
        Del->setEnabled(false);
        Busy = true;
        delete Records->takeItem(row);
        Busy = false;
        recordFloor_ = std::max<qsizetype>(0, recordFloor_ - 1);
        FileSave->setEnabled(true);
        BuildHisto();
    });
}

void LogBook::Param_Click(int index)
{
    if (index != 0)
        return;
    Guarded(QStringLiteral("Param_Click"), [this] {
        const QString date = Param[0]->text();
        // An empty date belongs to no record: there is nothing to date.
        if (date.trimmed().isEmpty())
            return;
        const QDateTime when = LineDate(date);
        const int thisYear = ShellNow().date().year();
        G_DateTimeText = when.isValid() && when.date().year() >= 2000 && when.date().year() <= thisYear
                             ? date.left(kDateWidth)
                             : DateText(ShellNow());
        ShowDateTime(this);
        Param[0]->setText(G_DateTimeText);
        Update_Click();
    });
}

void LogBook::Param_Change(int index)
{
    if (Busy)
        return;
    Busy = true;
    RunReported(
        this, QStringLiteral("Param_Change dans LogBook"),
        [this, index] {
            if (index >= 1 && index <= kParams) {
                QLineEdit* box = Param[size_t(index)];
                FilterNumericInput(Busy, box);
                if (index <= 3) {
                    ShowDensity();
                } else if (index == 6 || index == 7) {
                    const double v = SafeVal(box->text());
                    CaCO3[size_t(index)]->setText(
                        IsBlankValue(box->text()) ? kBlankValue : Logbook::DecArrondi(v / kKhPerCaCO3, 999));
                } else if (index == 12 || index == 13) {
                    NO3PO4XDose();
                }
            }
            EditMode();
        },
        [this] { Busy = false; });
    Busy = false;
    Guarded(QStringLiteral("DrawBar"), [this] { DrawBar(); });
}

void LogBook::Param_MouseDown(int index)
{
    if (index == 0)
        return;
    SetEditedLook(Param[size_t(index)]);
    if (index == 3)
        SetEditedLook(Rho);
    if (index == 6 || index == 7)
        SetEditedLook(CaCO3[size_t(index)]);
}

void LogBook::Comment_Change()
{
    if (Busy)
        return;
    Guarded(QStringLiteral("Comment_Change"), [this] {
        // What the user types is an edit, whether or not the box was clicked first.
        SetEditedLook(Comment);
        const QString text = Comment->toPlainText();
        if (StoredCommentUncut(text).size() <= kCommentMax) {
            EditMode();
            return;
        }
        MsgBoxLogged(QStringLiteral("Le commentaire ne peut pas contenir plus de 255 caractères"),
                     vbExclamation, windowTitle());
        Comment->setPlainText(CutComment(text, kCommentMax));
        QTextCursor end = Comment->textCursor();
        end.movePosition(QTextCursor::End);
        Comment->setTextCursor(end);
    });
}

void LogBook::Comment_MouseDown()
{
    SetEditedLook(Comment);
}

void LogBook::EditMode()
{
    Del->setEnabled(false);
    Add->setEnabled(true);
    Update->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Derived values and goals

void LogBook::ShowDensity()
{
    if (Param[3]->text() == kBlankValue || IsBlankValue(Param[3]->text())) {
        MV->setText(kBlankValue);
        Rho->setText(kBlankValue);
        return;
    }
    const double t = MeanTemperature(SafeVal(Param[1]->text()), SafeVal(Param[2]->text()));
    RhoTemp->setText(DensityCaption(t));
    const DensityTexts texts = DensityFor(SafeVal(Param[3]->text()), t);
    // The box the user is typing a density into keeps what is typed: rewriting it at each keystroke
    // would make the next digit land after the rewritten number.
    if (typingDensity_ != MV)
        MV->setText(texts.massDensity);
    if (typingDensity_ != Rho)
        Rho->setText(texts.specificGravity);
}

void LogBook::DensityTyped(QLineEdit* box, bool gravity)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, box);
    if (box->text().isEmpty() || box->text() == kBlankValue)
        return;
    Busy = true;
    const double target = SafeVal(box->text());
    const double t = MeanTemperature(SafeVal(Param[1]->text()), SafeVal(Param[2]->text()));
    RhoTemp->setText(DensityCaption(t));
    const std::optional<double> s = SalinityForDensity(target, t, gravity);
    EditMode();
    Busy = false;
    // A density no salinity reaches leaves the salinity as it was.
    if (s) {
        typingDensity_ = box;
        Param[3]->setText(SalinityText(*s));
        typingDensity_ = nullptr;
    }
}

void LogBook::MV_Change()
{
    DensityTyped(MV, false);
}

void LogBook::Rho_Change()
{
    DensityTyped(Rho, true);
}

void LogBook::Rho_MouseDown()
{
    SetEditedLook(Rho);
    SetEditedLook(Param[3]);
}

void LogBook::CaCO3_Change(int index)
{
    if (Busy)
        return;
    Busy = true;
    RunReported(
        this, QStringLiteral("CaCO3_Change dans LogBook"),
        [this, index] {
            const QString text = CaCO3[size_t(index)]->text();
            if (text == kBlankValue)
                Param[size_t(index)]->setText(kBlankValue);
            else
                Param[size_t(index)]->setText(DecArrondi(SafeVal(text) * kKhPerCaCO3, NormHigh(index)));
            DrawBar();
            EditMode();
        },
        [this] { Busy = false; });
    Busy = false;
}

void LogBook::CaCO3_MouseDown(int index)
{
    SetEditedLook(CaCO3[size_t(index)]);
    SetEditedLook(Param[size_t(index)]);
}

void LogBook::Goal_Change(int index)
{
    if (Busy)
        return;
    Guarded(QStringLiteral("Goal_Change"), [this, index] {
        FilterNumericInput(Busy, Goal[size_t(index)]);
        FileSave->setEnabled(true);
        DrawBar();
    });
}

void LogBook::ObjTol_Change()
{
    if (Busy)
        return;
    Guarded(QStringLiteral("ObjTol_Change"), [this] {
        FilterNumericInput(Busy, ObjTol);
        FileSave->setEnabled(true);
        DrawBar();
    });
}

void LogBook::CheckGoals()
{
    // Checked when the edit ends rather than at each keystroke, so that "0.35" can be typed.
    if (!(SafeVal(Goal[3]->text()) > 0)) {
        MsgBoxLogged(QStringLiteral("L'objectif salinité ne peut pas être nul"), vbCritical, windowTitle());
        Goal[3]->setText(QStringLiteral("35"));
    }
    if (!(SafeVal(ObjTol->text()) >= SafeVal(Goal[3]->text()) / 100)) {
        MsgBoxLogged(QStringLiteral("La tolérance ne peut pas être inférieure à l'objectif Salinité / 100"),
                     vbCritical, windowTitle());
        ObjTol->setText(QStringLiteral("1.5"));
    }
}

// ---------------------------------------------------------------------------------------------
// Parameters, norms and history

Logbook::Goals LogBook::CurrentGoals() const
{
    auto number = [](QLineEdit* box) {
        const double v = SafeVal(box->text());
        return std::isfinite(v) ? v : 0.0;
    };
    Goals g;
    g.salinity = number(Goal[3]);
    g.tolerance = number(ObjTol);
    g.goal11 = number(Goal[11]);
    g.goal12 = number(Goal[12]);
    g.goal13 = number(Goal[13]);
    return g;
}

void LogBook::SetNorms(float s)
{
    if (!xxxName->text().isEmpty()) {
        ParamCodes[11] = xxxName->text();
        Col[11]->setText(xxxName->text() + QStringLiteral(" [ppm]"));
    }
    const float nitrate = LastValue(12);
    // A negative nitrate is no measurement the alkalinity bound can follow.
    Norms = Logbook::SetNorms(s, CurrentGoals(),
                              nitrate == MissingValue ? MissingValue : std::max(0.0f, nitrate));
}

double LogBook::NormHigh(int i) const
{
    const double h = Norms.high[size_t(i)];
    // Rounding needs a non-zero reference; a goal of 0 typed on a zero-goal parameter keeps one.
    return h != 0 && std::isfinite(h) ? h : 999;
}

double LogBook::NormLow(int i) const
{
    return Norms.low[size_t(i)];
}

double LogBook::NormColour(int i, const QString& text) const
{
    return Logbook::NormColour(Norms, CurrentGoals(), i, text);
}

QString LogBook::DecArrondi(double value, double reference) const
{
    return Logbook::DecArrondi(value, reference);
}

float LogBook::LastValue(int i) const
{
    const int series = DataStyle[0]->isChecked() ? 1 : 2;
    return Logbook::LastValue(History, i, series, Records->currentRow() + 1);
}

void LogBook::NO3PO4XDose()
{
    NO3PO4X->setText(DoseHint(LastValue(12), LastValue(13)));
}

void LogBook::BuildHisto()
{
    const QStringList lines = RecordLines();
    RunReported(
        this, QStringLiteral("BuildHisto dans LogBook"),
        [&] {
            DataStyle[0]->setChecked(true);
            DataStyle[1]->setEnabled(false);
            History = BuildHistory(lines);
            for (int p = 0; p <= kParams; ++p)
                for (int k = 0; k < 3; ++k)
                    G_IcpReference[size_t(p)][size_t(k)] = p == 0 || k == 0 ? 0 : MissingValue;
            if (lines.isEmpty())
                return;
            for (int p = 1; p <= kParams; ++p) {
                G_IcpReference[size_t(p)][1] = History.homeReference[size_t(p)];
                G_IcpReference[size_t(p)][2] = History.labReference[size_t(p)];
            }
            DataStyle[1]->setEnabled(History.hasLaboratory);
            const HistoryWindowLists window = DefaultHistoryWindow(lines, ShellNow().date());
            const bool saved = Busy;
            Busy = true;
            HistoYear->clear();
            for (int y : window.years)
                HistoYear->addItem(QString::number(y));
            HistoMonth->clear();
            for (int m = 1; m <= 12; ++m)
                HistoMonth->addItem(QStringLiteral("%1").arg(m, 2, 10, QChar(u'0')));
            Busy = saved;
            SelectRecord(0);
            Busy = true;
            ShowDensity();
            for (int i : {6, 7})
                CaCO3[size_t(i)]->setText(
                    Param[size_t(i)]->text() == kBlankValue
                        ? kBlankValue
                        : Logbook::DecArrondi(SafeVal(Param[size_t(i)]->text()) / kKhPerCaCO3, 999));
            Busy = saved;
            HistoYear->setCurrentIndex(window.yearIndex);
            HistoMonth->setCurrentIndex(window.monthIndex);
        },
        [this] { Busy = false; });
}

// ---------------------------------------------------------------------------------------------
// Pictures

void LogBook::DrawLegend()
{
    const int w = Legend0->width();
    const int h = Legend0->height();
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const double step = w / 120.0;
    for (int i = 0; i < 120; ++i) {
        const QColor colour = QColor::fromRgb(ColourToRgb(HsvToRgb(i, 100, 100)));
        p.fillRect(QRectF(i * step / 2, 0, step / 2 + 0.5, h), colour);
        p.fillRect(QRectF(w - (i + 1) * step / 2, 0, step / 2 + 0.5, h), colour);
    }
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(8);
    p.setFont(bold);
    p.setPen(QColor(0, 0, 255));
    const QFontMetricsF metrics(bold);
    auto centred = [&](const QString& text, double x) {
        p.drawText(QPointF(x - metrics.horizontalAdvance(text) / 2,
                           h / 2.0 - metrics.height() / 2 + metrics.ascent()),
                   text);
    };
    centred(QStringLiteral("OK"), w / 2.0);
    centred(QStringLiteral("Manque"), w / 4.0);
    centred(QStringLiteral("Excès"), 3 * w / 4.0);
    p.end();
    Legend0->Image = image;
    Legend0->update();
}

Logbook::BarInputs LogBook::ChartInputs()
{
    BarInputs in;
    for (int i = 1; i <= kParams; ++i)
        in.values[size_t(i)] = LastValue(i);
    in.rh2 = ComputeRH2(in.values[4], in.values[5], in.values[10]);
    in.norms = Norms;
    in.goals = CurrentGoals();
    in.codes = ParamCodes;
    in.corrected = DataStyle[1]->isChecked();
    in.footerLeft = QStringLiteral("Log Book ") + G_Version;
    in.footerCentre = PublishName + QStringLiteral(" @ ") + Param[0]->text().left(10);
    in.footerRight = QStringLiteral("Le Forum Tirvane");
    return in;
}

void LogBook::DrawBar()
{
    const double s = SafeVal(Param[3]->text());
    SetNorms(s == 0 || !std::isfinite(s) ? 35.0f : float(s));
    const BarInputs in = ChartInputs();
    DrawBarGraph(*Graph[1], 1, in);
    DrawBarGraph(*Graph[2], 2, in);
    DrawStrip(*Graph[3], in);
}

// ---------------------------------------------------------------------------------------------
// Laboratory correction, diagram hand-off, tanks

void LogBook::ICPadj_Click()
{
    Guarded(QStringLiteral("ICPadj_Click"), [this] {
        G_Param11Name = ParamCodes[11];
        Usage(QStringLiteral("LogAdjust from LogBook"), G_Version);
        ShowLogAdjust(this);
    });
}

void LogBook::ViewCaMgKH_Click()
{
    Guarded(QStringLiteral("ViewCaMgKH_Click"), [this] {
        auto* diagram = qobject_cast<CaMgKH*>(ToolWindowByName(QStringLiteral("CaMgKH")));
        if (!diagram)
            return;
        diagram->UnloadForm();
        diagram->SalValue = LastValue(3);
        diagram->KHValue = LastValue(6);
        diagram->CaValue = LastValue(8);
        diagram->MgValue = LastValue(9);
        // Without any nitrate value the diagram gets 0, never the mark of a missing value.
        const float nitrate = LastValue(12);
        diagram->NO3Value = nitrate == MissingValue ? 0 : nitrate;
        if (diagram->SalValue != MissingValue && diagram->KHValue != MissingValue &&
            diagram->CaValue != MissingValue && diagram->MgValue != MissingValue)
            diagram->LoadForm();
        else
            MsgBoxLogged(
                QStringLiteral("Le module CaMgKH a besoin de la salinité, du KH et des taux de Ca et de Mg"),
                vbExclamation, windowTitle());
        Usage(QStringLiteral("Ca Mg KH"), G_Version);
    });
}

void LogBook::PHP_Click()
{
    ShellOpen(ServerRoot() + QStringLiteral("/Dudidure/PLVN/LogBooks.php"));
}

void LogBook::TankMoved(bool byUser)
{
    if (Busy)
        return;
    if (!byUser || tankChanging_) {
        Tank_Change();
        return;
    }
    // A press on the arrow: the switch opens boxes, so it runs once the press is over, and the press
    // does not repeat under them. A further step while it waits is no second switch.
    Tank->StopRepeat();
    if (tankQueued_) {
        Busy = true;
        Tank->setValue(tankPosition_);
        Busy = false;
        return;
    }
    tankQueued_ = true;
    tankPosition_ = Tank->value();
    QTimer::singleShot(0, this, [this] {
        tankQueued_ = false;
        if (IsLoaded())
            Tank_Change();
    });
}

void LogBook::Tank_Change()
{
    if (Busy)
        return;
    if (tankChanging_) {
        // The switch under way is the only one: a step while its boxes are open is put back.
        Tank->StopRepeat();
        Busy = true;
        Tank->setValue(tankPosition_);
        Busy = false;
        return;
    }
    tankChanging_ = true;
    tankPosition_ = Tank->value();
    // The records shown, taken before any box opens: they are what the conversion writes to tank 1.
    const QStringList recordsShown = RecordLines();
    const QStringList damagedShown = DamagedLines;
    Guarded(QStringLiteral("Tank_Change"), [&] {
        const int tankZero = Tank->maximum();
        auto putBack = [this](int position) {
            tankPosition_ = position;
            Busy = true;
            Tank->setValue(position);
            Busy = false;
        };
        if (Tank->value() == tankZero) {
            putBack(tankZero - 1);
            return;
        }
        const int current = int(SafeVal(TankNr->text()));
        if (FileSave->isEnabled() &&
            MsgBoxLogged(QStringLiteral("Voulez-vous sauver les modifications avant de changer de bac ?"),
                         vbYesNo + vbQuestion, windowTitle()) == vbYes) {
            // A save that failed keeps the window on its tank: leaving would lose the records.
            if (!FileSave_Click()) {
                putBack(tankZero - current);
                return;
            }
        }
        QString keptAs; // where the single-tank file is kept once converted
        if (TankNr->text() == QStringLiteral("0")) {
            const int answer = MsgBoxLogged(
                QStringLiteral(
                    "Gestion de plusieurs bacs.\nTous les fichiers relatifs à votre bac vont être renommés "
                    "sur votre PC et sur le serveur;\nsi vous utilisez des graphiques, par exemple comme "
                    "signature sur un forum, vous devrez aussi modifier cette signature.\n\nVoulez-vous "
                    "vraiment gérer plusieurs bacs ?"),
                vbYesNo + vbQuestion, windowTitle());
            if (answer == vbYes) {
                const QString folder = G_DataPath + QStringLiteral("/Log Book 1");
                QDir().mkpath(folder);
                if (QDir(folder).exists()) {
                    const QString legacy = G_DataPath + QStringLiteral("/Log Book.par");
                    const QString target = folder + QStringLiteral("/Data.par");
                    // A tank 1 that already holds records is kept aside, not written over.
                    if (QFile::exists(target)) {
                        QFile::remove(folder + QStringLiteral("/Data.bak"));
                        QFile::copy(target, folder + QStringLiteral("/Data.bak"));
                    }
                    // Tank 1 receives the records taken before the questions, whatever the boxes
                    // since then led to.
                    SetRecords(recordsShown);
                    DamagedLines = damagedShown;
                    TankFolder = folder;
                    TankNr->setText(QStringLiteral("1"));
                    PublishName = LauncherUserName().trimmed() + QStringLiteral("-1");
                    DataFile = target;
                    FileSave->setEnabled(true);
                    const bool written = FileSave_Click();
                    QFile check(target);
                    const bool readBack = written && check.open(QIODevice::ReadOnly) &&
                                          ParseDataFile(check.readAll()).records == recordsShown;
                    check.close();
                    if (readBack) {
                        // Only now that tank 1 holds the records may the single-tank file leave the
                        // data folder; it is kept in tank 1's folder, never deleted.
                        keptAs = KeepSingleTankFile(legacy, folder);
                        putBack(tankZero - 1);
                    } else {
                        MsgBoxLogged(QStringLiteral("Les données n'ont pas pu être recopiées dans ") +
                                         target + QStringLiteral("\nLe fichier ") + legacy +
                                         QStringLiteral(" est conservé."),
                                     vbExclamation, windowTitle());
                        TankNr->setText(QStringLiteral("0"));
                        TankFolder = G_DataPath;
                        DataFile = legacy;
                        PublishName = LauncherUserName().trimmed();
                        SetRecords(recordsShown);
                        DamagedLines = damagedShown;
                        putBack(tankZero - 1);
                        return;
                    }
                } else {
                    TankFolder = folder;
                }
            }
        } else {
            TankNr->setText(QString::number(tankZero - Tank->value()));
            Busy = true;
            for (int i = 1; i <= kParams; ++i)
                Param[size_t(i)]->setText(kBlankValue);
            Busy = false;
            ReadParams();
            if (!IsLoaded())
                return;
            FileSave->setEnabled(false);
            QDir().mkpath(TankFolder);
        }
        if (!QDir(TankFolder).exists()) {
            MsgBoxLogged(QStringLiteral("Impossible de trouver le répertoire ") + TankFolder, vbExclamation,
                         windowTitle());
            return;
        }
        QString folderText =
            QStringLiteral("Répertoire du bac n°") + TankNr->text() + QStringLiteral("\r\n") + TankFolder;
        if (!keptAs.isEmpty())
            folderText += QStringLiteral("\r\n\r\nL'ancien fichier du carnet est conservé sous ") + keptAs;
        MsgBoxLogged(folderText, vbInformation, windowTitle());
        BuildHisto();
        if (Records->count() > 0) {
            SelectRecord(0);
        } else {
            for (int i = 1; i <= 3; ++i)
                Graph[size_t(i)]->Clear(1, 1);
        }
    });
    tankChanging_ = false;
}

QString LogBook::KeepSingleTankFile(const QString& legacy, const QString& folder)
{
    QString kept = folder + QStringLiteral("/Log Book.par");
    if (QFile::exists(kept))
        kept = folder + QStringLiteral("/Log Book ") +
               ShellNow().toString(QStringLiteral("yyyyMMdd-hhmmss")) + QStringLiteral(".par");
    if (QFile::rename(legacy, kept) || (QFile::copy(legacy, kept) && QFile::remove(legacy))) {
        LogEntry(QStringLiteral("Log Book"), QString(),
                 QStringLiteral("Fichier à bac unique converti en bac 1, conservé sous ") + kept);
        return kept;
    }
    // It could not move: it stays where it was, whole, and is named as such.
    LogEntry(QStringLiteral("Log Book"), QString(),
             QStringLiteral("Impossible de déplacer ") + legacy + QStringLiteral(" vers ") + kept);
    return legacy;
}

// ---------------------------------------------------------------------------------------------
// Publication on the server

QString LogBook::ServerName() const
{
    return CleanNamePart(PublishName);
}

bool LogBook::HostOne()
{
    bool ok = true;
    RunReported(this, QStringLiteral("HostOne dans LogBook"), [&] {
        const QString s = ServerName();
        const QString prefix =
            TankNr->text() == QStringLiteral("0") ? TankFolder + u'/' + s + u'.' : TankFolder + u'/';
        QDir().mkpath(TankFolder);
        if (HistoFrame->isVisible()) {
            ImageName = HistoryImageName(HistoParam[1]);
            if (ImageName.isEmpty()) {
                ok = false;
                return;
            }
            Graph[1]->Image.save(prefix + ImageName, "JPG");
            if (!UploadFile(prefix + ImageName, QStringLiteral("LogBooks/") + s + u'.' + ImageName)) {
                ok = false;
                MsgBoxLogged(QStringLiteral("Impossible de sauver l'histogramme sur le serveur \r\n") +
                                 G_UploadResult,
                             vbExclamation, windowTitle());
            }
            return;
        }
        ImageName = QStringLiteral("Bar.jpg");
        DrawBar();
        GraphSize_Click(2);
        Graph[3]->Image.save(prefix + QStringLiteral("1.jpg"), "JPG");
        Graph[2]->Image.save(prefix + QStringLiteral("2.jpg"), "JPG");
        GraphSize_Click(1);
        Graph[1]->Image.save(prefix + QStringLiteral("Bar.jpg"), "JPG");
        for (const QString& name :
             {QStringLiteral("Bar.jpg"), QStringLiteral("2.jpg"), QStringLiteral("1.jpg")})
            if (!UploadFile(prefix + name, QStringLiteral("LogBooks/") + s + u'.' + name))
                ok = false;
        if (!ok)
            MsgBoxLogged(QStringLiteral("Impossible de sauver les bar charts sur le serveur \r\n") +
                             G_UploadResult,
                         vbExclamation, windowTitle());
    });
    return ok;
}

void LogBook::HostCurrent_Click()
{
    RunReported(this, QStringLiteral("HostCurrent_Click dans LogBook"), [this] {
        if (!KeeperIdentified(windowTitle()))
            return;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        SetWaitMessage(QStringLiteral("Transfert de l'image sur le serveur\r\nmerci de patienter ..."));
        const bool bars = !HistoFrame->isVisible();
        const bool ok = HostOne();
        QApplication::restoreOverrideCursor();
        UnloadWait();
        // Only this publication's own success puts a link on the clipboard.
        if (!ok)
            return;
        const QString s = ServerName();
        const QString address =
            ServerRoot() + QStringLiteral("/Dudidure/PLVN/LogBooks/") + s + u'.' + ImageName;
        const QString local =
            (TankNr->text() == QStringLiteral("0") ? TankFolder + u'/' + s + u'.' : TankFolder + u'/') +
            ImageName;
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(address);
        QString text = QStringLiteral("L'image a été sauvée sur ") + local +
                       QStringLiteral("\net transférée sur ") + address +
                       QStringLiteral("\nLe presse-papier contient ce lien.");
        if (bars)
            text += QStringLiteral(
                "\nDans le nom du fichier, remplacer .Bar par .2 pour un graphique plus petit ou "
                "par .1 pour une barre.");
        MsgBoxLogged(text, vbInformation, windowTitle());
    });
}

void LogBook::HostAll_Click()
{
    RunReported(this, QStringLiteral("HostAll_Click dans LogBook"), [this] {
        if (!KeeperIdentified(windowTitle()))
            return;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        SetWaitMessage(QStringLiteral("Transfert des images sur le serveur\r\nmerci de patienter ..."));
        auto pair = [this](int a, int b) {
            HistoMode = 0;
            DrawHisto(a, true);
            if (HistoMode == 1)
                DrawHisto(b, true);
            if (HistoMode == 0 && HistoParam[2] == b && HistoFrame->isVisible())
                HostOne();
        };
        pair(4, 5);
        pair(11, 12);
        pair(13, 12);
        pair(6, 7);
        pair(8, 9);
        HistoMode = 0;
        HistoParam[1] = 0;
        DrawHisto(10, true);
        if (HistoMode == 0 && HistoParam[1] == 10)
            HostOne();
        HistoMode = 0;
        HistoParam[1] = 0;
        DrawHisto(3, true);
        if (HistoMode == 1)
            HostOne();
        pair(1, 2);
        QApplication::restoreOverrideCursor();
        UnloadWait();
    });
}

void LogBook::Restore_Click()
{
    RunReported(this, QStringLiteral("Restore_Click dans LogBook"), [this] {
        if (!KeeperIdentified(windowTitle()))
            return;
        if (MsgBoxEx(vbQuestion, windowTitle(),
                     QStringLiteral(
                         "Êtes vous certain de vouloir restaurer les données à partir du serveur ?[B]Si oui "
                         "vos données actuelles seront perdues ![/B]"),
                     QStringLiteral("Oui"), QStringLiteral("Non")) != 1)
            return;
        const QString url =
            ServerRoot() + QStringLiteral("/Dudidure/PLVN/LogBooks/") + ServerName() + QStringLiteral(".par");
        // The tank's file is replaced only by a whole data file, and the one it replaces is kept as
        // "Data.bak".
        const QString backup =
            TankFolder + (TankNr->text() == QStringLiteral("0") ? QStringLiteral("/Log Book.bak")
                                                                : QStringLiteral("/Data.bak"));
        const ServerRestore restore =
            RestoreFromServer(url, DataFile, backup, IsWholeDataFile, WriteDataFile);
        switch (restore.outcome) {
        case ServerRestore::Restored: break;
        case ServerRestore::DownloadFailed:
            MsgBoxLogged(DownloadErrorText(url, restore.code), vbExclamation, windowTitle());
            return;
        case ServerRestore::NotWhole:
            MsgBoxLogged(
                QStringLiteral("Le fichier reçu de ") + url +
                    QStringLiteral(" n'est pas un fichier de données complet : vos données n'ont pas été "
                                   "modifiées."),
                vbExclamation, windowTitle());
            return;
        case ServerRestore::NotSaved:
            MsgBoxLogged(QStringLiteral("Impossible d'enregistrer le fichier ") + DataFile, vbCritical,
                         windowTitle());
            return;
        }
        Busy = true;
        Tank->setValue(Tank->maximum() - int(SafeVal(TankNr->text())));
        Param[0]->setText(DateText(ShellNow()));
        Busy = false;
        ReadParams();
        if (!IsLoaded())
            return;
        BuildHisto();
        HistoFirst = 0;
        FileSave->setEnabled(false);
    });
}
