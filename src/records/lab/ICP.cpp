/*
 * Runs the window in which a laboratory's water analysis is typed or imported from the clipboard,
 * then compared with norms. A changed dose is filtered, ComputeAnalysis sends the boxes' text to
 * the Lab functions and writes the results back, and Drawgraph lays out the chart from those same
 * boxes, so it has to follow the computation. Busy is shared by the text handlers: while it is up,
 * text written by the program starts no new computation. When HistoryChanged is up, closing the
 * window uploads a copy of the history.
 */
#include "ICP.h"

#include "labreport.h"

#include "chemistry/CaMgKH.h"
#include "shell/core/BusyScope.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/UnreadLines.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/formulas/Colour.h"
#include "shell/keyboard/TypingKept.h"
#include "shell/launcher/Usage.h"
#include "shell/net/Transfers.h"
#include "shell/tool/ToolTable.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

// Colours are whole numbers with red in the lowest byte, then green, then blue, the reverse of
// Qt's order; ColourOf converts them before they reach a palette or a painter.
constexpr int kWhite = 0xFFFFFF;
constexpr int kYellow = 0x00FFFF; // red + green
constexpr int kGrey = 0xE0E0E0;
const QString kRefreshTip = QStringLiteral("Cliquer sur le graphique pour le rafraîchir");

QColor ColourOf(int value)
{
    return QColor::fromRgb(ColourToRgb(value));
}

// The palette is copied from the box, changed in one role and put back, so a text colour set by
// SetFore survives. Base is the role a line edit fills its background with.
void SetBack(QLineEdit* box, int colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, ColourOf(colour));
    box->setPalette(p);
}

// Line edits draw their text with the Text role and labels with WindowText, so setting both lets
// one function serve either kind of widget.
void SetFore(QWidget* w, int colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, ColourOf(colour));
    p.setColor(QPalette::WindowText, ColourOf(colour));
    w->setPalette(p);
}

void SetBold(QWidget* w, bool bold)
{
    QFont f = w->font();
    f.setBold(bold);
    w->setFont(f);
}

} // namespace

LabPicture::LabPicture(QWidget* parent) : PictureBox(parent)
{
    BackColor = Qt::white;
}

// The click is reported on the press, not on the release, and for the left button alone.
void LabPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit Clicked();
}

// Creates the widgets, connects them, then calls ResetControls for the starting texts, which needs
// the boxes to exist. Symbol, Dose, Norme and Delta share one index, the element's row in the
// laboratory table: 1 is the alkalinity, 2 to 11 the macro-elements, then come the trace elements,
// the pollutants, and 40 and 41 below the frames. Symbol also uses 0 and 42 for the labels of the
// totals.
ICP::ICP() : ToolForm(QStringLiteral("ICP"), QStringLiteral("Analyse labo"))
{
    // The salinity and scale the norms were computed for, which the chart and "Ca Mg KH" use, follow
    // the whole number typed, as does whether the chloride was typed.
    TypingKept::Keep(this, ComputedSalinity, NormScale, ChlorideTyped);
    auto* sheet = new QWidget(this);
    setCentralWidget(sheet);
    QFont small = sheet->font();
    small.setPointSizeF(7.5);
    sheet->setFont(small);

    const auto label = [](QWidget* parent, const QString& text, int x, int y, int w, int h = 20,
                          Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* l = new QLabel(text, parent);
        l->setGeometry(x, y, w, h);
        l->setAlignment(a);
        return l;
    };
    // Display boxes only the program fills: light grey, read-only.
    const auto display = [](QWidget* parent, int x, int y, int w) {
        auto* b = new QLineEdit(parent);
        b->setGeometry(x, y, w, 20);
        b->setReadOnly(true);
        b->setAlignment(Qt::AlignRight);
        SetBack(b, kGrey);
        return b;
    };
    const auto input = [](QWidget* parent, int x, int y, int w) {
        auto* b = new QLineEdit(parent);
        b->setGeometry(x, y, w, 20);
        b->setAlignment(Qt::AlignRight);
        SetBack(b, kWhite);
        return b;
    };
    const auto frame = [sheet](const QString& title, int x, int y, int w, int h) {
        auto* f = new QGroupBox(title, sheet);
        f->setGeometry(x, y, w, h);
        return f;
    };
    // The offsets put the boxes under their headings: with x = 6 and a symbol 106 wide, the dose
    // starts at 114, the norm at 172 and the difference at 224, where the macro-element headings
    // stand.
    const auto elementRow = [&](QWidget* parent, int i, int x, int y, int symbolWidth) {
        Symbol[std::size_t(i)] = label(parent, QString(), x, y, symbolWidth);
        Dose[std::size_t(i)] = input(parent, x + symbolWidth + 2, y, 56);
        Norme[std::size_t(i)] = display(parent, x + symbolWidth + 60, y, 50);
        Delta[std::size_t(i)] = display(parent, x + symbolWidth + 112, y, 52);
    };

    // Macro-elements, with the alkalinity in CaCO3 above them and sulphate after sulphur.
    auto* macro = frame(QStringLiteral("Macro-éléments [ppm]"), 4, 4, 294, 320);
    label(macro, QStringLiteral("Mesures"), 114, 16, 56, 16, Qt::AlignCenter);
    label(macro, QStringLiteral("Normes"), 172, 16, 50, 16, Qt::AlignCenter);
    label(macro, QStringLiteral("Différences"), 224, 16, 60, 16, Qt::AlignCenter);
    label(macro, QStringLiteral("Alcalinité CaCO3"), 6, 34, 106);
    ppmKH = display(macro, 114, 34, 56);
    // Remembers where each macro-element row landed, so that the ion boxes can line up with it.
    // The sulphate line after element 5 takes a row of its own: element 5 is at 130, sulphate at
    // 154 and element 6 at 178.
    std::array<int, Lab::ElementCount + 1> rowY{};
    int y = 58;
    for (int i = 2; i <= 11; ++i) {
        elementRow(macro, i, 6, y, 106);
        rowY[std::size_t(i)] = y;
        y += 24;
        if (i == 5) {
            label(macro, QStringLiteral("SO4"), 6, y, 106);
            ppmSO4 = display(macro, 114, y, 56);
            y += 24;
        }
    }

    // Ions on the rows of their elements; the frame reaches down to hold the total under them.
    auto* ions = frame(QStringLiteral("Charge ionique"), 302, 4, 100, 346);
    // Takes the member pointer by reference, so that one call both creates the box and stores it.
    // Cations are written in red (255) and anions in blue (255 * 65536).
    const auto ion = [&](QLineEdit*& box, int yy, bool cation) {
        box = display(ions, 6, yy, 88);
        SetFore(box, cation ? 255 : 255 * 65536);
    };
    ion(IonsKH, 34, false);
    ion(IonsCl, rowY[2], false);
    ion(IonsNa, rowY[3], true);
    ion(IonsMg, rowY[4], true);
    ion(IonsSO4, rowY[5] + 24, false);
    ion(IonsCa, rowY[6], true);
    ion(IonsK, rowY[7], true);
    ion(IonsBr, rowY[8], false);
    ion(IonsSr, rowY[9], true);
    IonsB = display(ions, 6, rowY[10], 88);
    ion(IonsF, rowY[11], false);
    label(ions, QStringLiteral("Total"), 6, rowY[11] + 26, 30);
    Charge = display(ions, 40, rowY[11] + 26, 54);

    // Trace elements in two columns of nine, pollutants in two columns of five.
    auto* trace = frame(QStringLiteral("Oligo-éléments [ppb]"), 406, 4, 560, 250);
    auto* pollutants = frame(QStringLiteral("Polluants [ppb]"), 406, 258, 560, 146);
    for (auto* f : {trace, pollutants})
        for (int c = 0; c < 2; ++c) {
            const int x = 6 + c * 276;
            label(f, QStringLiteral("Mesure"), x + 102, 16, 56, 16, Qt::AlignCenter);
            label(f, QStringLiteral("Norme"), x + 160, 16, 50, 16, Qt::AlignCenter);
            label(f, QStringLiteral("Diff"), x + 212, 16, 52, 16, Qt::AlignCenter);
        }
    for (int i = Lab::FirstTrace; i < Lab::FirstPollutant; ++i) {
        const int k = i - Lab::FirstTrace;
        // The quotient chooses the column and the remainder the line: for k = 10, x is 282 and y
        // is 57, the second line of the second column.
        elementRow(trace, i, 6 + (k / 9) * 276, 34 + (k % 9) * 23, 100);
    }
    for (int i = Lab::FirstPollutant; i <= Lab::LastWithNorm; ++i) {
        const int k = i - Lab::FirstPollutant;
        elementRow(pollutants, i, 6 + (k / 5) * 276, 34 + (k % 5) * 22, 100);
    }

    // Alkalinity, phosphate, nitrate and the water below the frames.
    int r = 356;
    Symbol[1] = label(sheet, QString(), 10, r, 106);
    Dose[1] = input(sheet, 118, r, 56);
    Norme[1] = display(sheet, 176, r, 40);
    label(sheet, QStringLiteral("à"), 218, r, 12, 20, Qt::AlignCenter);
    NormeKHmax = display(sheet, 232, r, 40);
    Delta[1] = display(sheet, 274, r, 52);
    label(sheet, QStringLiteral("°KH"), 330, r, 30);
    r += 24;
    // Rows 40 and 41 get no norm and no difference box here, which is why the loops over all
    // elements test Norme before they use it or Delta.
    Symbol[40] = label(sheet, QString(), 10, r, 106);
    Dose[40] = input(sheet, 118, r, 56);
    label(sheet, QStringLiteral("ppm"), 178, r, 30);
    label(sheet, QStringLiteral("Temp."), 214, r, 40);
    T = input(sheet, 256, r, 40);
    label(sheet, QStringLiteral("°C"), 300, r, 20);
    r += 24;
    Symbol[41] = label(sheet, QString(), 10, r, 106);
    Dose[41] = input(sheet, 118, r, 56);
    label(sheet, QStringLiteral("ppm"), 178, r, 30);
    label(sheet, QStringLiteral("Densité"), 214, r, 40);
    SG = display(sheet, 256, r, 56);
    r += 24;
    label(sheet, QStringLiteral("Masse Vol."), 190, r, 62);
    MV = display(sheet, 256, r, 56);
    label(sheet, QStringLiteral("g/l"), 316, r, 20);
    r += 26;
    SalTDS = label(sheet, QString(), 10, r, 50);
    PPT = display(sheet, 62, r, 56);
    pptppm = label(sheet, QString(), 122, r, 28);
    ObjLab[1] = label(sheet, QStringLiteral("Objectif"), 154, r, 46);
    ObjPPT = input(sheet, 202, r, 40);
    ObjLab[2] = label(sheet, QStringLiteral("±"), 244, r, 12, 20, Qt::AlignCenter);
    ObjTol = input(sheet, 258, r, 40);
    ViewCaMgKH = new QPushButton(QStringLiteral("Voir KH, Ca, Mg"), sheet);
    ViewCaMgKH->setGeometry(304, r - 2, 98, 24);

    // Totals, laboratory, category legend and colour legends on the right.
    Symbol[0] = label(sheet, QStringLiteral("Totaux Oligo"), 470, 412, 80);
    Oligo = display(sheet, 552, 412, 70);
    Symbol[42] = label(sheet, QStringLiteral("Polluants"), 640, 412, 60);
    Polluants = display(sheet, 702, 412, 70);
    LaboList = new QComboBox(sheet);
    LaboList->setGeometry(790, 410, 176, 24);
    LaboList->setPlaceholderText(QStringLiteral("Laboratoire"));
    QLabel* essential = label(sheet, QStringLiteral("Indispensable"), 470, 438, 90);
    QLabel* optional = label(sheet, QStringLiteral("Non indispensable"), 562, 438, 110);
    QLabel* dangerous = label(sheet, QStringLiteral("Dangereux"), 676, 438, 80);
    SetFore(essential, 0);
    SetFore(optional, Lab::CategoryColour(0));
    SetFore(dangerous, Lab::CategoryColour(-1));
    const std::array<QString, 2> legendTitles = {
        QStringLiteral("Macro-éléments et oligo-éléments indispensables"),
        QStringLiteral("Oligo-éléments non indispensables et  polluants")};
    // Each heading takes about 250 px: the two frames reach left of the category legend, ending
    // at the chart's right edge, so that neither heading runs into the other.
    const int legendW = 256;
    for (int k = 0; k < 2; ++k) {
        auto* f =
            frame(legendTitles[std::size_t(k)], 966 - 2 * legendW - 4 + k * (legendW + 4), 460, legendW, 48);
        Legend[std::size_t(k)] = new LabPicture(f);
        Legend[std::size_t(k)]->setGeometry(6, 20, legendW - 12, 22);
        Legend[std::size_t(k)]->setToolTip(kRefreshTip);
        connect(Legend[std::size_t(k)], &LabPicture::Clicked, this, [this] { DrawLegends(); });
    }

    Graph = new LabPicture(sheet);
    Graph->setGeometry(4, 514, 962, 250);
    Graph->setToolTip(kRefreshTip);
    connect(Graph, &LabPicture::Clicked, this,
            [this] { Guarded(QStringLiteral("Drawgraph"), [this] { Drawgraph(); }); });

    // Each handler keeps its own copy of i, the row of its box; a captured reference would outlive
    // the loop variable.
    for (int i = 1; i <= Lab::ElementCount; ++i)
        connect(Dose[std::size_t(i)], &QLineEdit::textChanged, this, [this, i] { Dose_Change(i); });
    connect(T, &QLineEdit::textChanged, this, [this] { T_Change(); });
    connect(ObjPPT, &QLineEdit::textChanged, this, [this] { ObjPPT_Change(); });
    connect(ObjTol, &QLineEdit::textChanged, this, [this] { ObjTol_Change(); });
    connect(ViewCaMgKH, &QPushButton::clicked, this, [this] { ViewCaMgKH_Click(); });
    // The activated signal comes from the user's choice alone, even of the laboratory already
    // shown, so filling the list starts no import and the same laboratory can be imported twice
    // running.
    connect(LaboList, &QComboBox::activated, this, [this] { LaboList_Click(); });

    // The history: its menu, its list over the chart, and the label naming a saved analysis on display.
    QMenu* history = AddToolMenu(QStringLiteral("Historique"));
    Add = history->addAction(QStringLiteral("Ajouter"));
    Del = history->addAction(QStringLiteral("Supprimer"));
    BuildLists = history->addMenu(QStringLiteral("Liste"));
    // Group numbers start at 1, so the first entry is left empty to keep each title in step with
    // the number passed to BuildList_Click.
    const std::array<QString, 4> groups = {QString(), QStringLiteral("Macro-éléments"),
                                           QStringLiteral("Oligo-éléments"), QStringLiteral("Polluants")};
    for (int g = 1; g <= 3; ++g) {
        BuildList[std::size_t(g)] = BuildLists->addAction(groups[std::size_t(g)]);
        connect(BuildList[std::size_t(g)], &QAction::triggered, this,
                [this, g] { Guarded(QStringLiteral("BuildList_Click"), [this, g] { BuildList_Click(g); }); });
    }
    MakeHistoryCharts(history, sheet);
    connect(Add, &QAction::triggered, this, [this] { Add_Click(); });
    connect(Del, &QAction::triggered, this,
            [this] { Guarded(QStringLiteral("Del_Click"), [this] { Del_Click(); }); });
    Restore = history->addAction(QStringLiteral("Restaurer les données"));
    connect(Restore, &QAction::triggered, this, [this] { Restore_Click(); });

    // Covers the same rectangle as the chart and, being created after it, lies above it when
    // shown; hiding the list uncovers the chart again.
    HistoList = new QListWidget(sheet);
    HistoList->setGeometry(4, 514, 962, 250);
    HistoList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont fixed(QStringLiteral("Courier New"), 9);
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    HistoList->setFont(fixed);
    connect(HistoList, &QListWidget::itemSelectionChanged, this, [this] { HistoList_Click(); });
    HistoLabel = label(sheet, QStringLiteral("Historique"), 10, 488, 400);
    SetBold(HistoLabel, true);
    SetFore(HistoLabel, 0x0000FF); // red

    FixPageSize(*sheet, QSize(970, 768));
    ResetControls();
}

// Puts the page back to its opening state: boxes emptied, default figures written, history and
// chart dropped. Busy is held throughout, because each text written to a connected box would
// otherwise start a computation on a half-reset page.
void ICP::ResetControls()
{
    BusyScope busy(Busy);
    for (int i = 1; i <= Lab::ElementCount; ++i) {
        Symbol[std::size_t(i)]->setText(QString());
        Dose[std::size_t(i)]->clear();
        if (Norme[std::size_t(i)]) {
            Norme[std::size_t(i)]->clear();
            Delta[std::size_t(i)]->clear();
            SetBack(Delta[std::size_t(i)], kGrey);
            SetFore(Delta[std::size_t(i)], 0);
        }
    }
    SetBack(Dose[Lab::Cl], kWhite);
    for (QLineEdit* b : {Oligo, Polluants, ppmSO4, ppmKH, IonsNa, IonsCa, IonsMg, IonsK, IonsSr, IonsSO4,
                         IonsKH, IonsBr, IonsF, IonsCl, Charge})
        b->clear();
    // ComputeAnalysis never writes this box, so its fixed text is set here instead of being
    // emptied with the others.
    IonsB->setText(QStringLiteral("[B(OH)3] = 0"));
    // The temperature, the salinity target and its tolerance are inputs for the computation or the
    // chart, so they start with a usable number; the other figures only stand until
    // ComputeAnalysis replaces them.
    NormeKHmax->setText(QStringLiteral("11"));
    T->setText(QStringLiteral("25"));
    SG->setText(QStringLiteral("1026.4"));
    MV->setText(QStringLiteral("1023.34"));
    PPT->setText(QStringLiteral("35"));
    SalTDS->setText(QStringLiteral("Salinité"));
    pptppm->setText(QStringLiteral("ppt"));
    ObjPPT->setText(QStringLiteral("35"));
    ObjTol->setText(QStringLiteral("1.5"));
    // ComputeAnalysis hides the target boxes when the water is not seawater, so they are shown
    // again here.
    for (QWidget* w : {static_cast<QWidget*>(ObjPPT), static_cast<QWidget*>(ObjTol),
                       static_cast<QWidget*>(ObjLab[1]), static_cast<QWidget*>(ObjLab[2])})
        w->setVisible(true);
    LaboList->clear();
    HistoList->clear();
    HistoList->hide();
    HistoLabel->hide();
    HistoLabel->setText(QStringLiteral("Historique"));
    AnalysisHistory = {};
    // With the flag down, closing the window before another change sends nothing to the server.
    HistoryChanged = false;
    HistoryGroup = 0;
    Graph->Image = QImage();
    Graph->update();
    chart_ = {};
    ResetHistoryCharts();
}

// Fills the window and shows it. The element table comes first, since names, norms and the import
// depend on it. The history is read before its menus are enabled, because its outcome decides
// whether they are.
void ICP::AfterParameters()
{
    ElementTable = Lab::ReadElementTable();
    if (!ElementTable.found) {
        MsgBoxLogged(QStringLiteral("Base de donnée des Laboratoires non trouvée, connexion Internet "
                                    "nécessaire; le module 'Analyse Labo' va se terminer"),
                     vbCritical, DesignCaption());
        // The return matters: the steps after it read the element table, which was not found.
        UnloadForm();
        return;
    }
    // The laboratories are added in table order, so a position in the list is the laboratory
    // number that LaboList_Click passes to ReadReport.
    for (int k = 0; k < Lab::LaboratoryCount; ++k)
        LaboList->addItem(ElementTable.laboratory(k));
    ShowCatalogue();
    // A history linked to a share is read in a helper within the bound; one that does not answer is
    // told, and left as it is (a save reads it again first, and writes nothing it could not read).
    bool missing = false;
    bool away = false;
    LoadHistory(&missing, &away);
    if (away)
        MsgBoxLogged(ToolFileAwayText(G_ParFile), vbExclamation, windowTitle());
    EnableHistoryMenus(!missing && !away);
    // Emptying a filled chloride box counts as typing, because Dose_Change sets the flag before it
    // tests Busy. It is lowered here so that the first computation does not take the chloride for
    // a typed one.
    ChlorideTyped = false;
    show();
    DrawLegends();
    // Told once, over the window, as it opens the history: a save or a deletion reads it again and
    // keeps those lines as they stand.
    if (AnalysisHistory.unread > 0)
        MsgBoxLogged(UnreadLinesText(AnalysisHistory.unread, HistoryPath()), vbExclamation, windowTitle());
}

// Writes a name for every row of the table, but norms and category colours only up to
// LastWithNorm, since the rows after it have no norm box; the smaller bound also covers a table
// that ends sooner.
void ICP::ShowCatalogue()
{
    BusyScope busy(Busy);
    const int n = ElementTable.n();
    for (int r = 1; r <= n; ++r) {
        const Lab::LabElement& e = ElementTable.row(r);
        Symbol[std::size_t(r)]->setText(e.name + QStringLiteral(" ") + e.symbol);
    }
    // The keeper's regional setting, not the program's French default.
    const QChar decimal = QLocale::system().decimalPoint().at(0);
    for (int r = 1; r <= std::min(n, Lab::LastWithNorm); ++r) {
        const Lab::LabElement& e = ElementTable.row(r);
        SetFore(Symbol[std::size_t(r)], Lab::CategoryColour(e.category));
        // At load the norms show in the regional way; the first computation writes them with ".".
        Norme[std::size_t(r)]->setText(Lab::NormText(e.norm).replace(u'.', decimal));
    }
}

// Each picture is a colour scale with green in the middle for a value on target, turning red
// towards the right edge for an excess. The first also turns red towards the left for a shortage,
// while the second stays green there, so a shortage is shown as acceptable for its group.
void ICP::DrawLegends()
{
    for (int k = 0; k < 2; ++k) {
        LabPicture* pic = Legend[std::size_t(k)];
        QImage image = ScreenImage(*pic, Qt::white);
        QPainter p(&image);
        const double sw = pic->width(), sh = pic->height();
        const double w = sw / 120;
        // The strips of the right half are given from right to left, hence the min and the
        // absolute width. One extra pixel makes neighbours overlap, so that fractional edges leave
        // no white line between them.
        const auto box = [&p, sh](double x1, double x2, int colour) {
            p.fillRect(QRectF(std::min(x1, x2), 0, std::fabs(x2 - x1) + 1, sh), ColourOf(colour));
        };
        if (k == 1)
            box(0, sw / 2, HsvToRgb(120, 100, 100));
        // Hue runs from 0, red, to 119, nearly green, over half the width. On a picture 244 wide
        // each strip advances by about 1.02, so step 60 starts 61 from the left edge and its
        // mirror image 61 from the right.
        for (int i = 0; i < 120; ++i) {
            const int c = HsvToRgb(i, 100, 100);
            if (k == 0)
                box(i * w / 2, (i + 1) * w / 2, c);
            box(sw - i * w / 2, sw - (i + 1) * w / 2, c);
        }
        QFont f = font();
        f.setPointSizeF(7.5);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0, 0, 255));
        const QFontMetricsF fm(f);
        // The point given to drawText lies on the baseline, so the ascent is added to the top of
        // the line to centre the text in height.
        const auto centred = [&](const QString& text, double x) {
            p.drawText(QPointF(x - fm.horizontalAdvance(text) / 2, sh / 2 - fm.height() / 2 + fm.ascent()),
                       text);
        };
        centred(QStringLiteral("OK"), sw / 2);
        centred(QStringLiteral("Manque"), sw / 4);
        centred(QStringLiteral("Excès"), 3 * sw / 4);
        p.end();
        pic->Image = image;
        pic->update();
    }
}

// The chloride's colour and flag are settled before the Busy test, so they also follow text
// written by the program. A value from the ion balance turns the box yellow and leaves
// ChlorideTyped alone; any other, typed or imported, turns it white and raises the flag.
void ICP::Dose_Change(int index)
{
    if (index == Lab::Cl) {
        if (ChlorideFromBalance) {
            SetBack(Dose[Lab::Cl], kYellow);
        } else {
            SetBack(Dose[Lab::Cl], kWhite);
            ChlorideTyped = true;
        }
    }
    if (Busy)
        return;
    Guarded(QStringLiteral("Dose_Change"), [this, index] {
        // Held over filtering, computing and drawing, so that a box rewritten along the way does
        // not enter this handler's computation a second time.
        BusyScope busy(Busy);
        FilterNumericInput(Busy, Dose[std::size_t(index)]);
        ComputeAnalysis();
        Drawgraph();
    });
}

// Only filters the typing: the temperature is picked up when ComputeAnalysis next runs.
void ICP::T_Change()
{
    if (Busy)
        return;
    Guarded(QStringLiteral("T_Change"), [this] { FilterNumericInput(Busy, T); });
}

// The target enters the chart but not the computation, so a redraw is enough.
void ICP::ObjPPT_Change()
{
    if (Busy)
        return;
    Guarded(QStringLiteral("ObjPPT_Change"), [this] {
        FilterNumericInput(Busy, ObjPPT);
        Drawgraph();
    });
}

void ICP::ObjTol_Change()
{
    if (Busy)
        return;
    Guarded(QStringLiteral("ObjTol_Change"), [this] {
        FilterNumericInput(Busy, ObjTol);
        const double tol = TypedNumber(ObjTol->text());
        // The negated test also catches NaN, which fails every comparison, and isfinite refuses an
        // infinite tolerance; in each case the box falls back to 1.5.
        if (!(tol > 0) || !std::isfinite(tol)) {
            MsgBoxLogged(QStringLiteral("La tolérance ne peut pas être nulle"), vbCritical, windowTitle());
            ObjTol->setText(QStringLiteral("1.5")); // its own change draws the chart
            return;
        }
        Drawgraph();
    });
}

// Hands the current analysis to the Ca Mg KH diagram. The diagram is unloaded first and its values
// are set before it is loaded again, so that it opens with this analysis and not with what it
// showed before.
void ICP::ViewCaMgKH_Click()
{
    Guarded(QStringLiteral("ViewCaMgKH_Click"), [this] {
        auto* diagram = qobject_cast<CaMgKH*>(ToolWindowByName(QStringLiteral("CaMgKH")));
        // The cast gives null when no such window is found or when it is of another type; the
        // button then does nothing.
        if (!diagram)
            return;
        diagram->UnloadForm();
        const auto value = [](QLineEdit* box) {
            const double v = TypedNumber(box->text());
            return std::isfinite(v) ? float(v) : 0.0f;
        };
        // The salinity comes from the last valid computation and not from the PPT box, which may
        // read "?". A dose that is not a finite number is passed as 0.
        diagram->SalValue = float(ComputedSalinity);
        diagram->KHValue = value(Dose[Lab::KH]);
        diagram->CaValue = value(Dose[Lab::Ca]);
        diagram->MgValue = value(Dose[Lab::Mg]);
        diagram->NO3Value = value(Dose[Lab::NO3]);
        diagram->LoadForm();
        Usage(QStringLiteral("Ca Mg KH"), G_Version);
    });
}

// Collects the text of every dose with the temperature, lets Lab::ComputeAnalysis do the
// arithmetic, and copies the returned page into the boxes. It does not draw: callers follow it
// with Drawgraph, which reads the norms written here.
void ICP::ComputeAnalysis()
{
    ++ComputeCount;
    Lab::AnalysisInput in;
    for (int i = 1; i <= Lab::ElementCount; ++i)
        in.dose[std::size_t(i)] = Dose[std::size_t(i)]->text();
    in.temperature = T->text();
    in.chlorideTyped = ChlorideTyped;
    const Lab::AnalysisPage page = Lab::ComputeAnalysis(in, ElementTable);

    // The caller may already hold Busy, as Dose_Change does, or not, as after an import, so the
    // former value is put back rather than false.
    const bool wasBusy = Busy;
    Busy = true;
    // The early return leaves ComputedSalinity, NormScale and the norm and difference boxes at
    // their last valid values.
    if (!page.valid) {
        // Nothing a laboratory could send: the results say so and the rest of the page stays.
        for (QLineEdit* b : {Oligo, Polluants, ppmSO4, ppmKH, IonsNa, IonsCa, IonsMg, IonsK, IonsSr, IonsSO4,
                             IonsKH, IonsBr, IonsF, IonsCl, Charge, PPT, MV, SG})
            b->setText(QStringLiteral("?"));
        Busy = wasBusy;
        return;
    }
    Oligo->setText(page.oligo);
    Polluants->setText(page.polluants);
    ppmSO4->setText(page.ppmSO4);
    ppmKH->setText(page.ppmKH);
    IonsNa->setText(page.ionsNa);
    IonsCa->setText(page.ionsCa);
    IonsMg->setText(page.ionsMg);
    IonsK->setText(page.ionsK);
    IonsSr->setText(page.ionsSr);
    IonsSO4->setText(page.ionsSO4);
    IonsKH->setText(page.ionsKH);
    IonsBr->setText(page.ionsBr);
    IonsF->setText(page.ionsF);
    // The flag is up only around this one write and lets Dose_Change tell a chloride derived from
    // the ion balance from a typed one. Without it, the derived value would count as typed at the
    // next computation and no longer follow the other ions.
    if (page.chloride) {
        ChlorideFromBalance = true;
        Dose[Lab::Cl]->setText(*page.chloride);
        ChlorideFromBalance = false;
    }
    IonsCl->setText(page.ionsCl);
    Charge->setText(page.charge);
    SetFore(Charge, page.chargeColour);
    SalTDS->setText(page.salTDS);
    pptppm->setText(page.pptppm);
    PPT->setText(page.ppt);
    for (QWidget* w : {static_cast<QWidget*>(ObjPPT), static_cast<QWidget*>(ObjTol),
                       static_cast<QWidget*>(ObjLab[1]), static_cast<QWidget*>(ObjLab[2])})
        w->setVisible(page.seawater);
    MV->setText(page.mv);
    SG->setText(page.sg);
    // Kept as numbers for Drawgraph, and the salinity for the Ca Mg KH diagram too, so that
    // neither has to read it back from the displayed text.
    ComputedSalinity = page.salinity;
    NormScale = page.normScale;
    for (int i = 1; i <= Lab::LastWithNorm; ++i) {
        const Lab::NormCell& cell = page.cells[std::size_t(i)];
        // A row that was not reached keeps the texts and colours of an earlier computation.
        if (!cell.reached)
            continue;
        Norme[std::size_t(i)]->setText(cell.norm);
        Delta[std::size_t(i)]->setText(cell.delta);
        SetBack(Delta[std::size_t(i)], cell.back);
        SetFore(Delta[std::size_t(i)], cell.text);
        SetBold(Delta[std::size_t(i)], cell.bold);
    }
    // The alkalinity's norm is a range, so its two bounds and its difference are written whether
    // or not its cell was reached; its colours still come from the loop above.
    Norme[Lab::KH]->setText(page.cells[Lab::KH].norm);
    NormeKHmax->setText(page.normeKHmax);
    Delta[Lab::KH]->setText(page.cells[Lab::KH].delta);
    Busy = wasBusy;
}

// Gathers the boxes' text with the salinity and scale of the last valid computation, has the chart
// laid out and paints it. Since its input is what the boxes show, a click on the chart can redraw
// it without computing the analysis again.
void ICP::Drawgraph()
{
    Lab::ChartInput in;
    in.width = Graph->width();
    in.height = Graph->height();
    for (int i = 1; i <= Lab::ElementCount; ++i) {
        in.dose[std::size_t(i)] = Dose[std::size_t(i)]->text();
        if (Norme[std::size_t(i)])
            in.norme[std::size_t(i)] = Norme[std::size_t(i)]->text();
    }
    in.ppt = PPT->text();
    in.normeKHmax = NormeKHmax->text();
    in.objPPT = ObjPPT->text();
    in.objTol = ObjTol->text();
    in.salinity = ComputedSalinity;
    in.normScale = NormScale;
    QFont f = font();
    f.setPointSize(6);
    // A box without height takes a factor of 1, which avoids a division by zero.
    const double ppuY = in.height > 0 ? (in.height + 2 * in.height / 6) / in.height : 1;
    in.textHeight = QFontMetricsF(f).height() * ppuY;
    in.decimal = QLocale::system().decimalPoint().at(0);
    // The layout is kept in a member, from which PaintChart takes all its positions and figures.
    chart_ = Lab::LayoutBarChart(in, ElementTable);
    PaintChart();
}

// Paints chart_ from back to front: grid, bars, texts, then the zero line, so that the bars do not
// cover their figures or the axis. Positions are in layout units and pass through P, which scales
// them to the image.
void ICP::PaintChart()
{
    const Lab::ChartLayout& L = chart_;
    // At the screen's density; the chart is laid out in the box's own pixels.
    QImage image = ScreenImage(*Graph, Qt::white);
    // A layout without a size would make the scales below divide by zero; the box gets a plain
    // white picture instead.
    if (L.SW <= 0 || L.SH <= 0) {
        Graph->Image = image;
        Graph->update();
        return;
    }
    QPainter p(&image);
    const QSize size = LogicalSize(image);
    const double sx = size.width() / L.SW, sy = size.height() / L.SH;
    const auto P = [sx, sy](double x, double y) { return QPointF(x * sx, y * sy); };
    const auto line = [&](double x1, double y1, double x2, double y2, const QColor& c, int w = 1,
                          Qt::PenStyle style = Qt::SolidLine) {
        p.setPen(WholePixelPen(c, w, image.devicePixelRatio(), style));
        p.drawLine(P(x1, y1), P(x2, y2));
    };
    QFont f = font();
    f.setPointSize(6);
    QFont bold = f;
    bold.setBold(true);
    // The position is in layout units but the width of the text is in pixels, so half of it is
    // subtracted after scaling. Adding the ascent moves from the top of the line to the baseline
    // that drawText expects. Without centring, cx is the left edge.
    const auto text = [&](const QString& t, double cx, double top, int colour, bool isBold,
                          bool centred = true) {
        p.setFont(isBold ? bold : f);
        p.setPen(ColourOf(colour));
        const QFontMetricsF fm(p.font());
        const double x = cx * sx - (centred ? fm.horizontalAdvance(t) / 2 : 0);
        p.drawText(QPointF(x, top * sy + fm.ascent()), t);
    };

    for (int v = -100; v <= 100; v += 25)
        line(L.mx, L.Y(v), L.SW, L.Y(v), QColor(200, 200, 200));
    // The two ends of a bar can come in either order, so they are sorted to give the rectangle a
    // positive height.
    for (const Lab::ChartBar& b : L.bars)
        p.fillRect(QRectF(P(b.x1, std::min(b.y1, b.y2)), P(b.x2, std::max(b.y1, b.y2))), ColourOf(b.colour));
    for (const auto* texts : {&L.values, &L.symbols, &L.norms})
        for (const Lab::ChartText& t : *texts)
            text(t.text, t.cx, t.top, t.colour, t.bold);
    line(L.mx, L.y0, L.SW, L.y0, Qt::black);
    const QFontMetricsF fm(f);
    // Labels stand at every second grid line. Half a line height, divided by sy to bring it into
    // layout units, centres each label on its line.
    for (int v = -100; v <= 100; v += 50) {
        const QString label = Str(v).rightJustified(5, u' ') + QStringLiteral("%");
        text(label, 0, L.Y(v) - fm.height() / sy / 2, 0, false, false);
    }
    // Solid lines part the macro-elements, the trace elements and the pollutants, each a quarter
    // step to the left of its slot, 12 or 30. The dotted ones at 19 and 34 divide the last two
    // groups again and end L.my short of the bottom.
    for (int g : {12, 30})
        line(L.mx + g * L.step - L.step / 4, 0, L.mx + g * L.step - L.step / 4, L.SH, Qt::black);
    for (int g : {19, 34})
        line(L.mx + g * L.step - L.step / 4, 0, L.mx + g * L.step - L.step / 4, L.SH - L.my, Qt::black, 1,
             Qt::DotLine);
    const double titleTop = L.SH - 1.2 * fm.height() / sy;
    text(QStringLiteral("Macro-éléments [ppm] x 10"), 6 * L.step, titleTop, 0, true);
    // Slot 21 is halfway between the lines at 12 and 30; the next title is centred in the same way
    // between slot 30 and the right edge.
    text(QStringLiteral("Oligo-éléments [ppb]"), 21 * L.step, titleTop, 0, true);
    text(QStringLiteral("Polluants [ppb]"), (30 * L.step + L.SW) / 2, titleTop, 0, true);
    // The frame is drawn whole, then its top and left sides are drawn again in a paler blue, which
    // gives the chart a shaded edge.
    p.setPen(WholePixelPen(QColor(150, 150, 255), Lab::kChartFramePixels, image.devicePixelRatio()));
    p.drawRect(QRectF(P(0, 0), P(L.SW - 1, L.SH - 1)));
    line(0, 0, L.SW, 0, QColor(230, 230, 255), Lab::kChartFramePixels);
    line(0, 0, 0, L.SH, QColor(230, 230, 255), Lab::kChartFramePixels);
    p.end();
    Graph->Image = image;
    Graph->update();
}

// Imports a report from the chosen laboratory through the clipboard: instructions, reading, a
// question about the water where needed, then the doses. An early way out leaves completed false,
// so nothing is computed again. The doses on show stay as well, except after a report in the wrong
// language, which empties them.
void ICP::LaboList_Click()
{
    const int k = LaboList->currentIndex();
    // The index is -1 while the list shows only its placeholder.
    if (k < 0 || k >= Lab::LaboratoryCount)
        return;
    const QString laboratory = LaboList->currentText();
    const Lab::ReportRules rules = Lab::RulesFor(laboratory);
    const QString caption = windowTitle();
    bool completed = false;
    bool pointer = false;
    // Held over the whole import, so that the doses are written without a computation for each; a
    // single one follows at the end.
    Busy = true;
    RunReported(
        this, QStringLiteral("Import_Click dans ICP"),
        [&] {
            // Only a report copied from now on is read.
            QGuiApplication::clipboard()->clear();
            const QString lf = QStringLiteral("\n");
            const QString text =
                QStringLiteral("[B]Pour importer le résultat d'une analyse[/B]") + lf +
                QStringLiteral("1. Affichez le résultat au format PDF") +
                (rules.viewableInBrowser ? QStringLiteral(" ou dans votre navigateur") : QString()) + lf +
                QStringLiteral("2. En maintenant la touche Ctrl enfoncée poussez sur «A»") + lf +
                QStringLiteral("3. En maintenant la touche Ctrl enfoncée poussez sur «C»") + lf +
                QStringLiteral("4. Cliquez sur Importer");
            // Only "Importer" goes on: the box closed without it leaves the analysis as it is.
            if (MsgBoxEx(64, caption, text, QStringLiteral("Importer"), QStringLiteral("Annuler")) != 1)
                return;
            const QString page = QGuiApplication::clipboard()->text();
            if (page.isEmpty()) {
                MsgBoxLogged(
                    QStringLiteral("Aucune donnée trouvée.") + lf +
                        QStringLiteral("Il est probable que vous n'ayez pas respecté la procédure décrite."),
                    48, caption);
                return;
            }
            // Empties the doses and greys their boxes; those the report fills turn white again, so
            // a grey box marks an element it did not give. The colour is set after clear, because
            // emptying the chloride makes Dose_Change paint it white.
            const auto clearAnalysis = [this] {
                for (int e = 1; e <= Lab::ElementCount; ++e) {
                    Dose[std::size_t(e)]->clear();
                    SetBack(Dose[std::size_t(e)], kGrey);
                    if (Norme[std::size_t(e)]) {
                        Norme[std::size_t(e)]->clear();
                        Delta[std::size_t(e)]->clear();
                    }
                }
            };
            const QStringList lines = Lab::PastedLines(page);
            const Lab::ReportSections sections = Lab::ScanReport(lines);
            if (rules.needsFrench && !sections.french) {
                clearAnalysis();
                MsgBoxLogged(QStringLiteral("Vous devez sélectionner la version française des résultats."),
                             48, caption);
                return;
            }
            Lab::WaterChoice choice = Lab::NoChoice;
            // Whichever laboratory wrote it, a report with both waters is read for the one the user wants.
            // Closed without a choice, the question reads nothing and the analysis shown stays.
            if ((sections.sea && sections.ro) || rules.alwaysAsksWater) {
                const int answer = MsgBoxEx(
                    64, caption,
                    QStringLiteral("Le rapport contient le résultat de l'analyse de l'eau de mer et de "
                                   "l'eau osmosée;") +
                        lf + QStringLiteral("Lequel voulez-vous examiner ?"),
                    QStringLiteral("Eau de mer"), QStringLiteral("Eau osmosée"));
                if (answer != 1 && answer != 2)
                    return;
                choice = answer == 2 ? Lab::RoWater : Lab::SeaWater;
            }
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Qt stacks override cursors, so each one set needs its own restore; the flag tells
            // the end of the method whether there is one to take off.
            pointer = true;
            clearAnalysis();
            // Lowered after the clearing, which may have raised it, and before the doses are
            // written: a chloride found in the report raises it again through Dose_Change and so
            // counts as typed.
            ChlorideTyped = false;
            const auto got = Lab::ReadReport(lines, rules, k, ElementTable, choice);
            for (int e = 1; e <= Lab::ElementCount; ++e)
                if (got[std::size_t(e)]) {
                    Dose[std::size_t(e)]->setText(*got[std::size_t(e)]);
                    SetBack(Dose[std::size_t(e)], kWhite);
                }
            completed = true;
        },
        [&] { Busy = false; });
    Busy = false;
    // The wait cursor stays on during this step and is taken off once the chart is drawn.
    if (completed)
        Guarded(QStringLiteral("Import_Click"), [this] {
            ComputeAnalysis();
            Drawgraph();
        });
    if (pointer)
        QApplication::restoreOverrideCursor();
}

// Sends a copy of the history to the server if it has changed. QueryUnload and AfterUnload both
// call it, and lowering the flag before the upload makes the second call do nothing.
void ICP::Form_QueryUnload()
{
    if (!HistoryChanged)
        return;
    // One attempt per change, however the window closes; "ICP.log" is only read here.
    HistoryChanged = false;
    const QString caption = windowTitle();
    // Sent under the keeper's identifier only: without one it would land in another keeper's file.
    if (!KeeperIdentified(caption))
        return;
    if (UploadFile(HistoryPath(), HistoryServerName(), ClosingUploadTimeout))
        MsgBoxLogged(QStringLiteral("Une copie de l'historique a été sauvée sur le serveur.\r\nVous pourrez "
                                    "ainsi le récupérer via le menu Historique - Restaurer les données"),
                     vbInformation, caption);
    else
        MsgBoxLogged(QStringLiteral("Impossible de sauver l'historique sur le serveur.\r\n") + G_UploadResult,
                     vbExclamation, caption);
}

bool ICP::QueryUnload()
{
    // The copy is sent while the window still shows; the closing goes on whatever the outcome.
    Guarded(QStringLiteral("Form_QueryUnload"), [this] { Form_QueryUnload(); });
    return true;
}

// After a closing that went through QueryUnload the flag is already down, so nothing is sent
// twice.
void ICP::AfterUnload()
{
    // Closed by the launcher or after a failure: the copy is sent all the same.
    Guarded(QStringLiteral("Form_QueryUnload"), [this] { Form_QueryUnload(); });
}
