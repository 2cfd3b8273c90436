/*
 * Computes the electrical, light and colour figures of a mix of LEDs typed row by row, and draws
 * its spectrum and colour point. An edit goes through its change handler, then Calcul writes the
 * result boxes, then AllGraph draws; the graph code reads irradiances back from those boxes, so
 * Calcul has to run first. Busy is the shared guard: while it is set, boxes filled by code start
 * no new calculation. Row arrays are used from 1, and a list position below 1 means a row without
 * an LED. Files hold only the typed inputs, and the rest is worked out again on loading.
 */
#include "LEDPower.h"

#include "ledcombination.h"
#include "ledelectrical.h"
#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/FileDialogs.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"
#include "shell/formulas/Colour.h"
#include "shell/keyboard/TypingKept.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/Files.h"
#include "shell/tool/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>
#include <memory>

using namespace Led;

namespace {

// The graph is drawn in its own units: a wavelength l lies at x = l - 380 and a value v from 0 to
// 1 at y = 110 - 100v. So 400 nm is at x = 20 and a full-height peak at y = 10.
constexpr double kGraphWidth = 340, kGraphHeight = 120;
const QString kFilter = QStringLiteral("Apps (*.par)|*.par");

// Colours are packed with red in the low byte, the reverse of a Qt or HTML value: 0xFF0000 is blue
// here. PaintSwatch and GraphPixel use the same packing.
QColor ColourOf(int c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Built on the first call, not at program start, since a QFont needs the application object. A
// size in pixels keeps the labels in step with the graph, which is measured in pixels too.
const QFont& GraphFont()
{
    static const QFont f = [] {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(11);
        return font;
    }();
    return f;
}

const QFontMetrics& GraphMetrics()
{
    static const QFontMetrics m(GraphFont());
    return m;
}

// Columns of the rows, in pixels.
constexpr int kColSource = 24, kColKN = 228, kColKI = 276, kColKV = 332, kColKP = 384;
constexpr int kColLmW = 440, kColWatt = 514, kColIrrad = 588, kColLm = 662, kColLux = 736, kColPar = 810;
constexpr int kDisplayWidth = 70;
// Row i starts at 104 + 24(i - 1), so row 3 is at 152. The totals and everything below them follow
// from the same two numbers and the row count.
constexpr int kRowTop = 104, kRowStep = 24;

} // namespace

LedPicture::LedPicture(int width, int height, QWidget* parent) : PictureBox(parent)
{
    BackColor = Qt::white;
    resize(width, height);
    Blank(BackColor);
}

void LedPicture::ShowPicture(const QImage& picture)
{
    // When the screen's pixel ratio matches, the picture is taken as it is. QImage copies its data
    // only when one holder paints on it, so marks drawn later on Image leave the caller's picture
    // bare.
    const qreal ratio = devicePixelRatioF();
    if (picture.devicePixelRatio() == ratio) {
        Image = picture;
        return;
    }
    // The converted picture is kept, because Calcul shows the same chart again at each
    // recalculation. It is made anew when the source picture, the screen's pixel ratio or the
    // widget's size has changed.
    if (shownKey_ != picture.cacheKey() || shown_.devicePixelRatio() != ratio ||
        LogicalSize(shown_) != size()) {
        shown_ = OnScreenImage(picture, *this, Qt::white);
        shownKey_ = picture.cacheKey();
    }
    Image = shown_;
}

void LedPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

LEDPower::LEDPower() : ToolForm(QStringLiteral("LEDPower"), QStringLiteral("LED Power"))
{
    // The rows' deratings, the mix and the spectrum drawn, kept between keys and used later, follow the whole
    // number typed.
    TypingKept::Keep(this, RowDerating, CurrentSpectrum, MixX, MixY, GraphPenWidth);
    // The controls must exist before they are connected, and texts set while building then start
    // no handler.
    BuildControls();
    ConnectHandlers();
}

// Places the controls by hand in pixels. The last argument of the box helper marks results, which
// the window fills, apart from boxes the keeper types in. Below the rows, y runs downwards, so an
// inserted line shifts what follows, except the check boxes and the graph, which have fixed
// places.
void LEDPower::BuildControls()
{
    central_ = new QWidget(this);
    setCentralWidget(central_);
    QWidget* c = central_;
    resize(1272, 866);
    // The window's boxes are 22 pixels high; a result box is one only the window fills. A caption
    // runs on to more lines where it does not fit.
    auto box = [c](int x, int y, int width, bool result) {
        QLineEdit* b = Widgets::Box(c, QRect(x, y, width, 22), Qt::AlignLeft);
        return result ? Widgets::Result(b) : b;
    };
    auto caption = [c](const QString& text, int x, int y, int width, int height = 20,
                       Qt::Alignment align = Qt::AlignLeft) {
        return Widgets::Wrapped(Widgets::Label(c, text, QRect(x, y, width, height), align));
    };

    caption(QStringLiteral("Longueur [cm]"), 8, 8, 90);
    Lo = box(100, 6, 60, false);
    caption(QStringLiteral("Largeur [cm]"), 176, 8, 84);
    La = box(262, 6, 60, false);
    caption(QStringLiteral("Superficie éclairée [m²]"), 340, 8, 150);
    Surface = box(492, 6, 60, true);

    Widgets::Bold(caption(QStringLiteral("Sources Cree"), kColKN, 34, 200, 18, Qt::AlignCenter));
    caption(QStringLiteral("Par LED"), kColKN, 50, 200, 18, Qt::AlignCenter);
    const struct {
        const char* text;
        int x, w;
    } headings[] = {{"Nbre", kColKN, 44},
                    {"I [mA]", kColKI, 52},
                    {"U [V]", kColKV, 48},
                    {"P [W]", kColKP, 48},
                    {"Rendement [Lm/W]", kColLmW, kDisplayWidth},
                    {"Puissance [Watts]", kColWatt, kDisplayWidth},
                    {"Irradiance [W/m²]", kColIrrad, kDisplayWidth},
                    {"Flux [Lumens]", kColLm, kDisplayWidth},
                    {"Eclairement [Lux]", kColLux, kDisplayWidth},
                    {"PAR [µE/m².s]", kColPar, kDisplayWidth}};
    for (const auto& h : headings) {
        QLabel* l =
            caption(QString::fromUtf8(h.text), h.x - 2, 66, h.w + 4, 36, Qt::AlignHCenter | Qt::AlignBottom);
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        l->setFont(f);
    }

    // The function given to FootedList looks Graph up when it is called, because Graph is created
    // only further down and is not yet set here.
    for (int i = 1; i <= kRows; ++i) {
        const int y = kRowTop + (i - 1) * kRowStep;
        caption(QString::number(i), 8, y + 1, 14);
        // The open list reaches down to the foot of the graph.
        Source[size_t(i)] = Widgets::FootedList(c, [this] { return Graph; });
        Source[size_t(i)]->setGeometry(kColSource, y, 200, 22);
        Source[size_t(i)]->setToolTip(QStringLiteral("Cliquer sur une source pour tracer son spectre"));
        KN[size_t(i)] = box(kColKN, y, 44, false);
        KI[size_t(i)] = box(kColKI, y, 52, false);
        KV[size_t(i)] = box(kColKV, y, 48, true);
        KP[size_t(i)] = box(kColKP, y, 48, false);
        LmW[size_t(i)] = box(kColLmW, y, kDisplayWidth, true);
        Watt[size_t(i)] = box(kColWatt, y, kDisplayWidth, true);
        Irrad[size_t(i)] = box(kColIrrad, y, kDisplayWidth, true);
        Lm[size_t(i)] = box(kColLm, y, kDisplayWidth, true);
        Lux[size_t(i)] = box(kColLux, y, kDisplayWidth, true);
        Einstein[size_t(i)] = box(kColPar, y, kDisplayWidth, true);
    }
    int y = kRowTop + kRows * kRowStep + 4;
    Widgets::Bold(caption(QStringLiteral("Totaux"), kColSource, y + 1, 200));
    LEDtot = box(kColKN, y, 44, true);
    LmWtot = box(kColLmW, y, kDisplayWidth, true);
    Watts = box(kColWatt, y, kDisplayWidth, true);
    Irradiance = box(kColIrrad, y, kDisplayWidth, true);
    Lumens = box(kColLm, y, kDisplayWidth, true);
    LuxTot = box(kColLux, y, kDisplayWidth, true);
    PARtot = box(kColPar, y, kDisplayWidth, true);
    y += kRowStep + 4;
    caption(QStringLiteral("PUR [µE/m².s]"), kColLux - 40, y + 1, 104, 20, Qt::AlignRight | Qt::AlignTop);
    PURtot = box(kColPar, y, kDisplayWidth, true);
    Sample = new LedPicture(137, 121, c);
    Sample->move(8, y);
    y += kRowStep;
    caption(QStringLiteral("T5/HQI mêmes éclairement et CCT"), 156, y + 1, 280);
    LmWhqi = box(kColLmW, y, kDisplayWidth, true);
    Phqi[1] = box(kColWatt, y, kDisplayWidth, true);
    y += kRowStep;
    caption(QStringLiteral("T5/HQI pour mêmes PAR et CCT"), 156, y + 1, 280);
    Phqi[2] = box(kColWatt, y, kDisplayWidth, true);
    y += kRowStep;
    caption(QStringLiteral("CCT"), 156, y + 1, 60);
    CCT = box(kColLmW, y, kDisplayWidth, true);
    caption(QStringLiteral("K ±"), kColWatt + 2, y + 1, 26);
    Tp = box(kColWatt + 30, y, 50, true);
    y += kRowStep;
    caption(QStringLiteral("Profond."), 156, y + 1, 60);
    Deep = box(kColLmW, y, kDisplayWidth, true);
    caption(QStringLiteral("m"), kColLmW + kDisplayWidth + 4, y + 1, 20);
    Erase = new QPushButton(QStringLiteral("Tout effacer"), c);
    Erase->setGeometry(8, y + 12, 137, 26);

    // Reference-curve boxes: no caption of their own, a coloured ground as the legend.
    const char* legends[3] = {"Spectre de la lumière solaire sous l'eau à la profondeur calculée",
                              "Sensibilité oeil humain", "Sensibilité chlorophylle"};
    // These grounds are the only legend of the curves, so they must match the colours in
    // OeilChloro: blue for sunlight, green for the eye, magenta for chlorophyll. The order of the
    // boxes matters too, as the curves are picked by index.
    const QColor grounds[3] = {QColor(0, 0, 255), QColor(0, 255, 0), QColor(255, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        const int cy = 428 + i * 22;
        Check[size_t(i)] = new QCheckBox(c);
        Check[size_t(i)]->setGeometry(620, cy, 18, 20);
        Check[size_t(i)]->setAutoFillBackground(true);
        QPalette pal = Check[size_t(i)]->palette();
        pal.setColor(QPalette::Window, grounds[i]);
        Check[size_t(i)]->setPalette(pal);
        caption(QString::fromUtf8(legends[i]), 644, cy + 1, 440);
    }

    Graph = new LedPicture(1025, 337, c);
    Graph->move(8, 500);
    Graph->setToolTip(QStringLiteral("Cliquer sur le graphique pour le rafraîchir"));
    PL = new LedPicture(372, 418, c);
    PL->move(892, 6);
    PL->ShowPicture(ChartPicture());

    QMenu* file = AddToolMenu(QStringLiteral("Fichier"));
    Save = file->addAction(QStringLiteral("Sauver"));
    Open = file->addAction(QStringLiteral("Ouvrir"));
}

// These signals also fire when code changes a box or a list, not only on typing. That is why the
// handlers test Busy, and why Erase_Click needs only to move the list positions. Voltage boxes are
// results and have no handler.
void LEDPower::ConnectHandlers()
{
    for (int i = 1; i <= kRows; ++i) {
        connect(Source[size_t(i)], &QComboBox::currentIndexChanged, this, [this, i] { Source_Click(i); });
        connect(KN[size_t(i)], &QLineEdit::textChanged, this, [this, i] { KN_Change(i); });
        connect(KI[size_t(i)], &QLineEdit::textChanged, this, [this, i] { KI_Change(i); });
        connect(KP[size_t(i)], &QLineEdit::textChanged, this, [this, i] { KP_Change(i); });
    }
    connect(Lo, &QLineEdit::textChanged, this, [this] { Lo_Change(); });
    connect(La, &QLineEdit::textChanged, this, [this] { La_Change(); });
    connect(Graph, &LedPicture::clicked, this, [this] { Graph_Click(); });
    for (int i = 0; i < 3; ++i)
        connect(Check[size_t(i)], &QCheckBox::toggled, this, [this, i] { Check_Click(i); });
    connect(Erase, &QPushButton::clicked, this, [this] { Erase_Click(); });
    connect(Save, &QAction::triggered, this, [this] { Save_Click(); });
    connect(Open, &QAction::triggered, this, [this] { Open_Click(); });
}

QImage LEDPower::ChartPicture()
{
    // Decoded once: every recomputation starts again from the bare chart.
    static const QImage chart = [] {
        QImage img(QStringLiteral(":/led/cie1931.png"));
        // A blank chart of the same size stands in when the resource cannot be loaded, so the
        // colour marks still have a picture to be drawn on.
        if (img.isNull()) {
            img = QImage(372, 418, QImage::Format_RGB32);
            img.fill(Qt::white);
        }
        return img.convertToFormat(QImage::Format_RGB32);
    }();
    return chart;
}

QString LEDPower::MyFilesFolder()
{
    return UserFilesFolder();
}

// Brings the window to its starting state and reads the catalogue, without starting any
// calculation.
void LEDPower::ResetControls()
{
    // The blockers live until the function returns, so the handlers stay silent on every path, the
    // early return included.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QObject* o : central_->findChildren<QObject*>())
        quiet.push_back(std::make_unique<QSignalBlocker>(o));
    for (QLineEdit* e : central_->findChildren<QLineEdit*>())
        e->clear();
    for (int i = 1; i <= kRows; ++i) {
        KN[size_t(i)]->setText(QStringLiteral("0"));
        Source[size_t(i)]->clear();
    }
    Lo->setText(QStringLiteral("100"));
    La->setText(QStringLiteral("100"));
    Surface->setText(QStringLiteral("1"));
    // A ticked box hides its curve, as OeilChloro draws those left unticked. The window therefore
    // starts without reference curves.
    for (QCheckBox* b : Check)
        b->setChecked(true);
    // No depth has been found yet: the sunlight curve has nothing to show.
    Check[0]->setEnabled(false);
    Sample->Image.fill(palette().color(QPalette::Window));
    Graph->Image.fill(Qt::white);
    PL->ShowPicture(ChartPicture());
    Busy = false;

    Catalogue = ReadLedCatalogue();
    // Only noted here; AfterParameters shows the message and closes the window.
    catalogueMissing_ = !Catalogue.found;
    if (catalogueMissing_)
        return;
    QStringList names;
    for (const LedRecord& r : Catalogue.entries)
        names << r.Name;
    for (int i = 1; i <= kRows; ++i) {
        QComboBox* list = Source[size_t(i)];
        list->addItems(names);
        // Qt selects the first item when an empty list is filled, so the choice is taken back to
        // none.
        list->setCurrentIndex(-1);
    }
}

void LEDPower::AfterParameters()
{
    if (catalogueMissing_) {
        MsgBoxLogged(QStringLiteral("Base de donnée des LEDs non trouvée, connexion Internet nécessaire; le "
                                    "module 'Combinaison de LED' va se terminer"),
                     vbCritical, DesignCaption());
        G_SkipSave = true;
        UnloadForm();
        return;
    }
    show();
    // Busy covers the filling of the boxes, so the figures are worked out once at the end instead
    // of after each value.
    Busy = true;
    G_ParFile = ToolParameterFile();
    QByteArray own;
    const OwnFileRead ownRead = ReadOwnParameterFile(own);
    if (ownRead == OwnFileRead::Read) {
        const CombinationRead read = ReadCombinationBytes(own, Catalogue.LedCount);
        // Values read before the damage are still applied, then the keeper is told. Open_Click
        // differs: it refuses a damaged file and leaves the window as it was.
        ApplyCombination(read);
        if (!read.whole) {
            LogEntry(QStringLiteral("Fichier de paramètres endommagé"), QString(),
                     G_ParFile + QStringLiteral(" : ") + read.damage);
            MsgBoxLogged(QStringLiteral("Fichier invalide"), vbExclamation, windowTitle());
        }
    }
    Busy = false;
    Calcul();
    AllGraph();
}

void LEDPower::OnUnload()
{
    // A data folder that takes no file was told once at the start. A file on a share that did not
    // answer at the opening was not read, and is not written over: what the keeper changed is kept
    // aside instead (WriteOwnFile).
    if (!DataFolderWritable())
        return;
    G_ParFile = ToolParameterFile();
    // The combination is turned into bytes from the boxes as they stand at closing; a write that
    // fails is raised as an error.
    if (!WriteOwnFile(G_ParFile, WriteCombination()))
        RaiseError(RunErrors::PathNotFound, QStringLiteral("Path/File access error"));
}

bool LEDPower::HoldsOwnValues(const QByteArray& bytes)
{
    // The same reader as at loading decides, so a file cut short does not count as holding values.
    return ReadCombinationBytes(bytes, Catalogue.LedCount).whole;
}

int LEDPower::ListIndex(int row) const
{
    // The lists are filled in catalogue order, so a position serves directly as a catalogue index.
    // It is -1 when nothing is chosen, and both -1 and 0 are treated as no LED.
    return Source[size_t(row)]->currentIndex();
}

std::array<int, kRows + 1> LEDPower::ListIndexes() const
{
    std::array<int, kRows + 1> idx{};
    for (int i = 1; i <= kRows; ++i)
        idx[size_t(i)] = ListIndex(i);
    return idx;
}

std::array<double, kRows + 1> LEDPower::RowIrradiances() const
{
    // Taken from the displayed text, so these are the rounded figures on screen and are current
    // only after Calcul.
    std::array<double, kRows + 1> v{};
    for (int i = 1; i <= kRows; ++i)
        v[size_t(i)] = Num(Irrad[size_t(i)]->text());
    return v;
}

// ---------------------------------------------------------------------------------------------
// Rows

void LEDPower::Vfi(int index)
{
    Guarded(QStringLiteral("Vfi"), [this, index] {
        if (ListIndex(index) < 1)
            return;
        const Drive d =
            DriveFromCurrent(Catalogue.at(ListIndex(index)).VoltageFactor, KI[size_t(index)]->text());
        KV[size_t(index)]->setText(d.voltage);
        KP[size_t(index)]->setText(d.power);
        // Read back from the box because writing it may change it again. When Busy is clear, as
        // from Source_Click, a new power text runs KP_Change, which solves the current anew and
        // can cut it to the LED's limit.
        RowDerating[size_t(index)] = EfficacyDerating(Num(KP[size_t(index)]->text()));
    });
}

// A typed current gives the voltage and power of its row. Busy is held meanwhile so that writing
// the power does not run KP_Change and overwrite the current being typed. The last function passed
// to RunReported clears Busy, as a flag left set would stop Calcul and AllGraph from then on.
void LEDPower::KI_Change(int index)
{
    RunReported(
        this, QStringLiteral("KI_Change dans LEDPower"),
        [this, index] {
            if (ListIndex(index) < 1)
                return;
            if (!Busy) {
                Busy = true;
                if (Num(KI[size_t(index)]->text()) == 0) {
                    KV[size_t(index)]->clear();
                    KP[size_t(index)]->clear();
                } else {
                    FilterNumericInput(Busy, KI[size_t(index)]);
                    const double maxCurrent = Catalogue.at(ListIndex(index)).MaxCurrent;
                    // The limit is put in the box before Vfi runs, so voltage and power are those
                    // of the limited current: 1200 typed for an LED limited to 1000 is worked out
                    // as 1000.
                    if (Num(KI[size_t(index)]->text()) > maxCurrent) {
                        MsgBoxLogged(MaxCurrentMessage(maxCurrent), vbExclamation, windowTitle());
                        KI[size_t(index)]->setText(Str(maxCurrent));
                    }
                    Vfi(index);
                }
                Busy = false;
            }
            // Calcul and AllGraph test Busy themselves, so a call made while a file is being
            // applied does nothing here.
            Calcul();
            AllGraph();
        },
        [this] { Busy = false; });
}

// The way back from KI_Change: a typed power is solved for the current that gives it. It leaves at
// once when Busy, which is how KI_Change and Vfi can write the power without the two handlers
// calling each other in turn.
void LEDPower::KP_Change(int index)
{
    RunReported(
        this, QStringLiteral("KP_Change dans LEDPower"),
        [this, index] {
            if (ListIndex(index) < 1 || Busy)
                return;
            Busy = true;
            const size_t i = size_t(index);
            if (Num(KP[i]->text()) == 0) {
                KV[i]->clear();
                KI[i]->clear();
                // A row without power must not keep the derating of its last one, since Calcul
                // passes the stored value on with the row.
                RowDerating[i] = 0;
            } else {
                FilterNumericInput(Busy, KP[i]);
                const LedRecord& rec = Catalogue.at(ListIndex(index));
                const PowerSolution s = SolveCurrentForPower(rec.VoltageFactor, Num(KP[i]->text()));
                KV[i]->setText(Arrondi(s.voltage));
                KI[i]->setText(CurrentText(s));
                // The rounded text is compared, not the solved value. Beyond the limit Vfi works
                // forward from the maximum current, so the typed power is replaced by the one
                // reached there.
                if (Num(KI[i]->text()) > rec.MaxCurrent) {
                    MsgBoxLogged(MaxCurrentMessage(rec.MaxCurrent), vbExclamation, windowTitle());
                    KI[i]->setText(Str(rec.MaxCurrent));
                    Vfi(index);
                }
                // Worked out after the limit was applied, so it fits the power now shown and not
                // the one typed.
                RowDerating[i] = EfficacyDerating(Num(KP[i]->text()));
            }
            Busy = false;
            Calcul();
            AllGraph();
        },
        [this] { Busy = false; });
}

void LEDPower::KN_Change(int index)
{
    // Counts and tank sizes are cleaned like the other numeric boxes: a comma typed there would
    // otherwise split one value of the combination file into two.
    FilterNumericInput(Busy, KN[size_t(index)]);
    Calcul();
    AllGraph();
}

void LEDPower::Lo_Change()
{
    FilterNumericInput(Busy, Lo);
    Calcul();
    AllGraph();
}

void LEDPower::La_Change()
{
    FilterNumericInput(Busy, La);
    Calcul();
    AllGraph();
}

void LEDPower::Source_Click(int index)
{
    Guarded(QStringLiteral("Source_Click"), [this, index] {
        const size_t i = size_t(index);
        if (ListIndex(index) < 1) {
            // Taking the LED away empties the row's count and current as well as its results, so
            // no old figure is left in the row.
            for (QLineEdit* e :
                 {KN[i], KI[i], KV[i], KP[i], LmW[i], Watt[i], Irrad[i], Lm[i], Lux[i], Einstein[i]})
                e->clear();
        } else {
            Vfi(index);
        }
        // The order matters: GraphInit combines the spectrum from the irradiances Calcul writes,
        // and it wipes the graph, so the curve must come last. The keeper then sees this source
        // alone, at factor 1 with a pen of 2, until the full graph is drawn again.
        Calcul();
        GraphInit();
        OneGraph(index, 1, 2);
    });
}

// ---------------------------------------------------------------------------------------------
// Figures

void LEDPower::Calcul()
{
    Guarded(QStringLiteral("Calcul"), [this] {
        if (Busy)
            return;
        std::array<RowInput, kRows + 1> rows;
        // Passes counts and powers as typed text, together with the derating stored by Vfi or
        // KP_Change, which is not shown in any box.
        for (int i = 1; i <= kRows; ++i)
            rows[size_t(i)] = {ListIndex(i), KN[size_t(i)]->text(), KP[size_t(i)]->text(),
                               RowDerating[size_t(i)]};
        const Photometry p = ComputePhotometry(Catalogue, Lo->text(), La->text(), rows);
        Surface->setText(p.Surface);
        std::array<QString, kRows + 1> flux;
        for (int i = 1; i <= kRows; ++i) {
            // A row without figures keeps its boxes as they are, and its flux goes to the colour
            // calculation as empty text.
            const auto& f = p.rows[size_t(i)];
            if (!f)
                continue;
            Watt[size_t(i)]->setText(f->Watt);
            LmW[size_t(i)]->setText(f->LmW);
            Lm[size_t(i)]->setText(f->Lm);
            Lux[size_t(i)]->setText(f->Lux);
            Irrad[size_t(i)]->setText(f->Irrad);
            Einstein[size_t(i)]->setText(f->Einstein);
            flux[size_t(i)] = f->Lm;
        }
        LEDtot->setText(p.LEDtot);
        PARtot->setText(p.PARtot);
        LuxTot->setText(p.LuxTot);
        Lumens->setText(p.Lumens);
        Watts->setText(p.Watts);
        Irradiance->setText(p.Irradiance);
        LmWtot->setText(p.LmWtot);

        // The mixture's colour.
        const ColourFigures c =
            ComputeColour(Catalogue, ListIndexes(), flux, p.Lumens, p.Irradiance, p.PARtot, p.Surface);
        MixX = c.MixX;
        MixY = c.MixY;
        // The chart is put back bare before the marks are drawn; otherwise the points of the
        // previous mix would stay on it.
        PL->ShowPicture(ChartPicture());
        for (const ChartMark& m : c.marks)
            Plot(m.x, m.y, m.row);
        PL->update();
        CCT->setText(c.CCT);
        Tp->setText(c.Tp);
        Deep->setText(c.Deep);
        LmWhqi->setText(c.LmWhqi);
        Phqi[1]->setText(c.Phqi1);
        Phqi[2]->setText(c.Phqi2);
        // Keep leaves the sunlight box as it was. Likewise, when no swatch is given, the sample
        // keeps its last colour.
        if (c.sunlightCheck != CheckState::Keep)
            Check[0]->setEnabled(c.sunlightCheck == CheckState::Enabled);
        if (c.swatch)
            PaintSwatch(*c.swatch);
    });
}

void LEDPower::PaintSwatch(const Swatch& swatch)
{
    // Packed with red lowest, as ColourOf unpacks it: red 255, green 128 and blue 0 give 33 023.
    // The text colour is chosen from the same number so that it stands out on the ground.
    const int back = swatch.red + 256 * swatch.green + 65536 * swatch.blue;
    QImage& img = Sample->Image;
    img.fill(ColourOf(back));
    QPainter p(&img);
    p.setFont(GraphFont());
    p.setPen(ColourOf(ContrastTextColour(back)));
    const QFontMetrics fm(p.font());
    // A line's top, then an empty line between lines.
    int top = fm.height();
    for (const QString& line : swatch.lines) {
        // Each line is centred by its own width. A line wider than the sample gets a negative left
        // edge and is cut on both sides.
        const int left = (Sample->PictureSize().width() - fm.horizontalAdvance(line)) / 2;
        p.drawText(left, top + fm.ascent(), line);
        top += 2 * fm.height();
    }
    p.end();
    Sample->update();
}

// ---------------------------------------------------------------------------------------------
// Graph

double LEDPower::TextHeightUnits() const
{
    // Fonts are measured in pixels while positions are in graph units, so the height is converted.
    // In a picture 337 pixels high, a 14-pixel line takes about 5 of the 120 units.
    return GraphMetrics().height() * kGraphHeight / Graph->PictureSize().height();
}

double LEDPower::TextWidthUnits(const QString& text) const
{
    return GraphMetrics().horizontalAdvance(text) * kGraphWidth / Graph->PictureSize().width();
}

void LEDPower::GraphLine(QPainter& p, double x1, double y1, double x2, double y2, int colour, int width)
{
    const QSize size = Graph->PictureSize();
    // The two directions scale differently: at 1025 × 337 pixels a unit is about 3.01 pixels
    // across and 2.81 down. Equal distances in units are therefore not equal on screen.
    const double sx = size.width() / kGraphWidth, sy = size.height() / kGraphHeight;
    p.setPen(WholePixelPen(ColourOf(colour), width, Graph->Image.devicePixelRatio()));
    p.drawLine(QPointF(x1 * sx, y1 * sy), QPointF(x2 * sx, y2 * sy));
}

void LEDPower::GraphText(QPainter& p, double x, double y, const QString& text, int colour)
{
    const QSize size = Graph->PictureSize();
    const double sx = size.width() / kGraphWidth, sy = size.height() / kGraphHeight;
    p.setPen(ColourOf(colour));
    p.setFont(GraphFont());
    // The given y is the top of the text. Qt draws from the baseline, so the ascent is added, in
    // pixels and after scaling.
    p.drawText(QPointF(x * sx, y * sy + GraphMetrics().ascent()), text);
}

int LEDPower::GraphPixel(double x, double y) const
{
    const QSize size = Graph->PictureSize();
    const double sx = size.width() / kGraphWidth, sy = size.height() / kGraphHeight;
    const double px = std::nearbyint(sx * x), py = std::nearbyint(sy * y);
    // The negated test also turns away NaN, which would otherwise reach the conversion to int.
    // Callers get -1 for a point outside and pass it on to ContrastTextColour.
    if (!(px >= 0 && py >= 0 && px < size.width() && py < size.height()))
        return -1; // outside the picture
    const QColor c = Graph->PixelAt(QPoint(int(px), int(py)));
    if (!c.isValid())
        return -1;
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

// Draws the empty grid and refreshes CurrentSpectrum from the result boxes. Callers draw their
// curves after it, as it wipes the picture, and AllGraph relies on the spectrum it leaves behind.
void LEDPower::GraphInit()
{
    Guarded(QStringLiteral("GraphInit"), [this] {
        Graph->Image.fill(Qt::white);
        GraphPenWidth = 1;
        QPainter p(&Graph->Image);
        const int grid = 200 + 256 * 200 + 65536 * 200;
        // Lines stand every 50 nm from x = 20 to x = 320. The first one and the one at 0 % are
        // black and serve as axes; the others are grey.
        for (int l = 400; l <= 700; l += 50)
            GraphLine(p, l - 380, 110, l - 380, 10, l == 400 ? 0 : grid, 1);
        for (int v = 0; v <= 100; v += 10)
            GraphLine(p, 20, 110 - v, 320, 110 - v, v == 0 ? 0 : grid, 1);
        for (int l = 400; l <= 700; l += 50) {
            // Half the text's width is taken off to centre each label under its line. The width
            // includes the leading blank, so the digits sit slightly to the right.
            const QString t = u' ' + QString::number(l);
            GraphText(p, l - 380 - TextWidthUnits(t) / 2, 115, t, 0);
        }
        const double th = TextHeightUnits();
        for (int v = 0; v <= 100; v += 10)
            GraphText(p, 0, 110 - v - th / 2, (u' ' + QString::number(v)).rightJustified(5, u' '), 0);
        // "%" one line below the top of the 100 label, less 10 units.
        GraphText(p, 10, 110 - 100 - th / 2 + th - 10, QStringLiteral("%"), 0);
        // The painter is closed before the caller goes on, since an image takes only one painter
        // at a time and the curves open their own.
        p.end();
        CurrentSpectrum =
            CombineSpectrum(Catalogue, ListIndexes(), RowIrradiances(), Num(Irradiance->text()));
        Graph->update();
    });
}

void LEDPower::AllGraph()
{
    Guarded(QStringLiteral("AllGraph"), [this] {
        if (Busy)
            return;
        GraphInit();
        const Spectrum& s = CurrentSpectrum;
        // Without light there is nothing to scale by, so the grid stays alone: the reference
        // curves are not drawn and the PUR is left blank.
        if (s.SpectrumMax == 0) {
            PURtot->clear();
            return;
        }
        {
            // The inner block ends this painter before OneGraph and OeilChloro open theirs on the
            // same image.
            QPainter p(&Graph->Image);
            const QSize size = Graph->PictureSize();
            const double sx = size.width() / kGraphWidth, sy = size.height() / kGraphHeight;
            for (int k = 0; k < kSamples - 1; ++k) {
                const int l = Wavelength(k);
                // Each step between two samples is filled in 50 slices of 0.1 nm, so the area
                // takes a smooth outline and colour. The loop over k stops one sample early
                // because each step needs the next sample as its end.
                for (int j = 0; j < 50; ++j) {
                    const double d = j / 10.0;
                    const double v = FillValue(s, k, d);
                    const double x = l + d - 380;
                    // A 0.1 nm slice drawn with a 2-pixel outline: the slices join into one area.
                    const int left = int(std::floor(x * sx)) - 1, right = int(std::ceil((x + 0.1) * sx)) + 1;
                    // Picture rows count downwards. At a height of 337 pixels, v = 1 gives top 28
                    // and base 309. The min and max below keep the rectangle upright should a
                    // value fall under the base line.
                    const int top = int(std::lround((110 - 100 * v) * sy)), base = int(std::lround(110 * sy));
                    p.fillRect(
                        QRect(QPoint(left, std::min(top, base) - 1), QPoint(right - 1, std::max(top, base))),
                        ColourOf(FillColour(k, d)));
                }
            }
        }
        // OneGraph stores its own width here, so the reference curves come out 2 wide only if no
        // row curve was drawn in between.
        GraphPenWidth = 2;
        const auto pur = Pur(s, Num(PARtot->text()));
        PURtot->setText(pur ? Arrondi(*pur) : QString());
        const double irradiance = Num(Irradiance->text());
        const auto irrad = RowIrradiances();
        // Only rows with a spectrum shape and some total irradiance get a curve. The factor comes
        // from the row's irradiance and the total, so the curves can be compared with the filled
        // area.
        for (int i = 1; i <= kRows; ++i) {
            const double f = RowCurveFactor(s, i, irrad, irradiance);
            if (irradiance != 0 && s.ShapeSum[size_t(i)] > 0)
                OneGraph(i, f, 1);
        }
        OeilChloro();
        Graph->update();
    });
}

void LEDPower::OneGraph(int row, double factor, int penWidth)
{
    Guarded(QStringLiteral("OneGraph"), [this, row, factor, penWidth] {
        // The width is also left in the shared field, where OeilChloro picks it up.
        GraphPenWidth = penWidth;
        const int j = ListIndex(row);
        if (j < 1 || !HasShape(Catalogue.at(j)))
            return;
        const RowCurve c = RowCurveOf(Catalogue.at(j), factor);
        QPainter p(&Graph->Image);
        // The curve starts at the first sample, 400 nm, and each turn of the loop draws the
        // segment from the previous sample to this one.
        double x0 = 400, y0 = c.y[0];
        for (int k = 1; k < kSamples; ++k) {
            const double l = Wavelength(k), y = c.y[size_t(k)];
            // Each segment in the colour that stands out over what lies under its middle.
            const int under = GraphPixel((l + x0) / 2 - 380, 110 - 100 * (y + y0) / 2);
            GraphLine(p, x0 - 380, 110 - 100 * y0, l - 380, 110 - 100 * y, ContrastTextColour(under),
                      penWidth);
            x0 = l;
            y0 = y;
        }
        // The row number sits just above the peak: for a peak of 0.8 at 450 nm the curve passes at
        // (70, 30) and the label's top left corner is at (68, 25).
        const double lx = c.peakWavelength - 382, ly = 105 - 100 * c.peak;
        GraphText(p, lx, ly, u' ' + QString::number(row), ContrastTextColour(GraphPixel(lx, ly)));
        p.end();
        Graph->update();
    });
}

void LEDPower::OeilChloro()
{
    Guarded(QStringLiteral("OeilChloro"), [this] {
        const SpectralTables& t = Tables();
        QPainter p(&Graph->Image);
        // Joins the samples with straight lines at the current pen width. The colours passed in
        // have red in the low byte, so 0xFF0000 is the blue of the sunlight legend.
        auto curve = [&](const Samples& v, int colour) {
            for (int k = 0; k < kSamples - 1; ++k)
                GraphLine(p, Wavelength(k) - 380, 110 - 100 * v[size_t(k)], Wavelength(k + 1) - 380,
                          110 - 100 * v[size_t(k + 1)], colour, GraphPenWidth);
        };
        if (!Check[1]->isChecked())
            curve(t.EyeSensitivity, 0x00FF00);
        // The chlorophyll curve takes its legend's magenta, so the two curves can be told apart.
        if (!Check[2]->isChecked())
            curve(t.ChlorophyllSensitivity, 0xFF00FF);
        // The sunlight curve needs the depth the mixture gave; "???" is no depth of 0 m.
        if (Check[0]->isEnabled() && !Check[0]->isChecked() && Deep->text() != QStringLiteral("???")) {
            // SunlightCurve may give no curve for a depth, and then none is drawn.
            if (const auto sun = SunlightCurve(Num(Deep->text())))
                curve(*sun, 0xFF0000);
        }
        p.end();
        Graph->update();
    });
}

void LEDPower::Plot(double x, double y, int row)
{
    Guarded(QStringLiteral("Plot"), [this, x, y, row] {
        // Turns the chromaticity coordinates into a pixel of the chart. Plot does not refresh the
        // widget; Calcul does that once after the last mark.
        const QPointF c = ChartPoint(x, y);
        QPainter p(&PL->Image);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        // Row 0 stands for the mixture: it gets a larger dot and two lines to the chart's axes,
        // where its coordinates can be read. The other rows get a small dot and their number.
        if (row != 0) {
            p.drawEllipse(c, 2, 2);
            p.setFont(GraphFont());
            p.drawText(QPointF(c.x() - 7, c.y() - 15 + GraphMetrics().ascent()), u' ' + QString::number(row));
        } else {
            p.drawEllipse(c, 4, 4);
            p.drawLine(QPointF(c.x(), kChartBase), c);
            p.drawLine(QPointF(kChartLeft, c.y()), c);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Commands

void LEDPower::Graph_Click()
{
    // Brings back the complete picture after Source_Click or Check_Click has left only part of it
    // on the graph.
    Calcul();
    AllGraph();
}

// Redraws the grid with the reference curves alone; the filled spectrum and the row curves return
// at the next full drawing. The box's number is not needed, since OeilChloro looks at all three.
void LEDPower::Check_Click(int)
{
    GraphInit();
    OeilChloro();
}

// Moving a list to position 0 runs Source_Click, which empties the row. A list already at 0 sends
// no signal and keeps its row as it is. The tank's length and width are not touched.
void LEDPower::Erase_Click()
{
    for (int i = 1; i <= kRows; ++i)
        Source[size_t(i)]->setCurrentIndex(0);
}

QByteArray LEDPower::WriteCombination() const
{
    Combination c;
    c.length = Lo->text();
    c.width = La->text();
    // Voltage, power and derating are left out, because Vfi works them out from the LED and the
    // current when the file is read.
    for (int i = 1; i <= kRows; ++i)
        c.rows[size_t(i)] = {ListIndex(i), KN[size_t(i)]->text(), KI[size_t(i)]->text()};
    return WriteCombinationBytes(c);
}

void LEDPower::ApplyCombination(const CombinationRead& read)
{
    const Combination& c = read.values;
    int item = 0;
    // Each call uses up one value of the file, so the calls must keep the file's order: length,
    // width, then position, count and current per row. With 4 values read, row 1 gets its LED and
    // count, its current is left alone and the loop ends.
    const auto reached = [&] { return item++ < read.items; };
    if (reached())
        Lo->setText(c.length);
    if (reached())
        La->setText(c.width);
    for (int i = 1; i <= kRows; ++i) {
        const CombinationRow& r = c.rows[size_t(i)];
        if (!reached())
            break;
        // The LED comes before the count and the current, because this change runs Source_Click,
        // which empties the whole row when there is no LED.
        Source[size_t(i)]->setCurrentIndex(r.position);
        if (!reached())
            break;
        KN[size_t(i)]->setText(r.count);
        if (!reached())
            break;
        // A row without an LED has no current, as when its LED is taken away by hand; a "0"
        // there would make the next save differ from the file it was loaded from.
        if (r.position < 1)
            KI[size_t(i)]->clear();
        else
            KI[size_t(i)]->setText(r.current);
        Vfi(i);
        // A row whose current reads 0 shows no voltage and no power, as when the keeper types it.
        if (r.position >= 1 && Num(KI[size_t(i)]->text()) == 0) {
            // Clearing the power with Busy unset would run KP_Change, which in turn would clear
            // the 0 from the current box. The old value is restored rather than set to false,
            // since AfterParameters calls this with Busy already held.
            const bool wasBusy = Busy;
            Busy = true;
            KV[size_t(i)]->clear();
            KP[size_t(i)]->clear();
            Busy = wasBusy;
        }
    }
    if (!read.whole) {
        // The row the file ended in may have lost its count to the change of LED: it shows 0, as
        // a blank count reads, so that saving and reloading keep what is shown.
        for (int i = 1; i <= kRows; ++i)
            if (KN[size_t(i)]->text().isEmpty())
                KN[size_t(i)]->setText(QStringLiteral("0"));
    }
}

void LEDPower::Save_Click()
{
    Guarded(QStringLiteral("Save_Click"), [this] {
        // A file the keeper names that cannot be written is told, not reported: the combination
        // stays in the window to be saved elsewhere.
        SaveFileRequest ask;
        ask.owner = this;
        ask.title = QStringLiteral("Select File");
        ask.filter = QStringLiteral("Apps (*.par)");
        ask.callText = kFilter;
        ask.suffix = QStringLiteral("par");
        ask.caption = windowTitle();
        const QString path = AskSaveFileIn(MyFilesFolder(), QString(), ask);
        // An empty path means no file was chosen, and nothing is written.
        if (path.isEmpty())
            return;
        if (const FileOutcome written = Files::Write(path, WriteCombination()); !written.Done())
            TellNotSaved(path, written, windowTitle());
    });
}

void LEDPower::Open_Click()
{
    Guarded(QStringLiteral("Open_Click"), [this] {
        const QString folder = MyFilesFolder();
        // Ends here, before any dialog, when this check says there is nothing to open.
        if (!SavedFilesOrTell(folder, windowTitle()))
            return;
        DialogCall call;
        call.kind = DialogKind::OpenFile;
        call.title = QStringLiteral("Select File");
        call.text = kFilter;
        const QString path =
            RunDialog(call, [&]() -> QVariant {
                return OpenFileDialog(this, call.title, folder + u'/', QStringLiteral("Apps (*.par)"));
            }).toString();
        if (path.isEmpty())
            return;
        // Read whole before the window takes anything from it: a wrong pick costs only a message. On
        // a share, in a helper within the bound.
        QByteArray bytes;
        if (const FileOutcome read = Files::Read(path, bytes); !read.Done()) {
            if (!ToldShareAway(PathText::AbsoluteFolderOf(path), windowTitle(), read.Away()))
                MsgBoxLogged(FileNotReadText(path), vbExclamation, windowTitle());
            return;
        }
        const CombinationRead read = ReadCombinationBytes(bytes, Catalogue.LedCount);
        // Refused before any box changes, so the combination on screen survives a file that is cut
        // short or of another kind.
        if (!read.whole) {
            LogEntry(windowTitle(), QString(),
                     QStringLiteral("Fichier refusé : ") + path + QStringLiteral(" (") + read.damage + u')');
            MsgBoxLogged(FileInvalidText(path, QStringLiteral("une combinaison de LED complète")),
                         vbExclamation, windowTitle());
            return;
        }
        ApplyCombination(read);
        // Busy must be clear here, or both calls below would return without doing anything and the
        // window would keep the old totals and graph.
        Busy = false;
        Calcul();
        AllGraph();
    });
}
