/*
 * Builds the LED ramp window, ties its boxes to their handlers and carries it from reset to first
 * display. The text boxes are the store of the design: handlers read numbers from them and write
 * results back, and a write that changes a box's text can start a further handler. ResetControls
 * puts in defaults and loads the catalogue, ReadParameter then overwrites the goals, and
 * AfterParameters either shows the window and runs Calcul1 or closes it when the catalogue was not
 * found. Busy is the shared flag by which handlers tell a typed value from one written by code.
 */
#include "RODavovor.h"

#include "ledelectrical.h"
#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/TypingKept.h"
#include "shell/tool/Widgets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <memory>

using namespace Ramp;

RODavovor::RODavovor() : ToolForm(QStringLiteral("RODavovor"), QStringLiteral("RODavovor"))
{
    // The tank's surface and the cheapest drivers' cost, kept between keys and used later, follow the whole
    // number typed.
    TypingKept::Keep(this, TankSurface, MinCost);
    // The controls have to exist before ConnectHandlers runs, because it connects the pointers
    // that BuildControls stores.
    BuildControls();
    ConnectHandlers();
}

// The arrays share one numbering: 1 and 2 are the two colours, 0 their total, 3 the one-colour
// multichip. Slots without a box stay null, for example KL[0], MCtype[0], MCPLED[0], MCratio[3]
// and MCLux[1], so loops over these arrays name their indices instead of running over the whole
// array.
void RODavovor::BuildControls()
{
    // The design boxes, lists and labels all descend from this widget; ResetControls finds them
    // through it to silence and clear them.
    central_ = new QWidget(this);
    setCentralWidget(central_);
    QWidget* c = central_;
    // The window's boxes are 22 pixels high; a result box is one only the window fills.
    auto box = [](QWidget* parent, int x, int y, bool result, int width = 62) {
        QLineEdit* b = Widgets::Box(parent, QRect(x, y, width, 22), Qt::AlignLeft);
        return result ? Widgets::Result(b) : b;
    };
    auto caption = [](QWidget* parent, const QString& text, int x, int y, int width, int height = 20) {
        return Widgets::Label(parent, text, QRect(x, y, width, height));
    };

    // Captions sit 2 pixels lower than their boxes to line up with the text: the sixth is at 8 +
    // 26 * 5 = 138, its box at 136.
    const char* inputs[] = {"Longueur", "Largeur", "Eclairement", "Lentilles", "Hauteur rampe", "CCT"};
    for (int i = 0; i < 6; ++i)
        caption(c, QString::fromUtf8(inputs[i]), 8, 8 + 26 * i, 100);
    KL[1] = box(c, 110, 6, false);
    KL[2] = box(c, 110, 32, false);
    Lux = box(c, 110, 58, false);
    Lens = box(c, 110, 84, false);
    KH = box(c, 110, 110, false);
    CCT = box(c, 110, 136, false);
    caption(c, QStringLiteral("Superficie"), 200, 8, 120);
    KS = box(c, 330, 6, true);
    caption(c, QStringLiteral("Flux [Lm]"), 200, 34, 120);
    Flux = box(c, 330, 32, true);
    caption(c, QStringLiteral("Diamètre éclairé"), 200, 60, 120);
    Dia = box(c, 330, 58, true);
    caption(c, QStringLiteral("Nombre minimum de LEDs"), 420, 8, 200);
    caption(c, QStringLiteral("2 couleurs"), 420, 34, 80);
    caption(c, QStringLiteral("1 couleur"), 420, 60, 80);
    // Index 0 is placed last so that the total stands to the right of its two colours: x is 500
    // for 1, 566 for 2 and 632 for 0.
    for (int i : {1, 2, 0}) {
        const int x = 500 + (i == 0 ? 2 : i - 1) * 66;
        LEDmin2[size_t(i)] = box(c, x, 32, true);
        LEDmin1[size_t(i)] = box(c, x, 58, true);
    }

    // Rows of the design columns.
    const char* rows[] = {"Proportion blanc/bleu pour CCT",
                          "Type de LED",
                          "Puissance par LED",
                          "Courant par LED",
                          "Tension par LED",
                          "Rendement",
                          "Nombre de LEDs",
                          "Puissance totale",
                          "Flux",
                          "Eclairement",
                          "CCT"};
    const char* units[] = {"% Watts", "", "Watts", "mA", "Volts", "Lm/W", "", "Watts", "Lumens", "Lux", "K"};
    // Row captions belong to the central widget while the boxes belong to the groups, so both must
    // use the same step. Caption r is at top + 30 + 26 * r, and its box at 28 + 26 * r inside a
    // group that starts at top, again 2 pixels higher.
    const int top = 196, step = 26;
    for (int r = 0; r < 11; ++r) {
        caption(c, QString::fromUtf8(rows[r]), 8, top + 30 + r * step, 190);
        // The units stand a little right of the row captions: the longest caption ends just short of
        // them.
        caption(c, QString::fromUtf8(units[r]), 198, top + 30 + r * step, 52);
    }
    // The drop-downs' columns are as wide as the longest name they list (the catalogue's LED names,
    // the multichip types) with the drop-down's arrow; the other columns keep their width.
    constexpr int creeTypeW = 192, chipTypeW = 100, totalW = 74, gap = 6;
    const int groupH = 30 + 11 * step + 8;
    auto* cree = new QGroupBox(QStringLiteral("Cree"), c);
    // The width is the left margin, two colour columns with their gaps, the total and the right
    // margin: 8 + 2 * 198 + 74 + 8 = 486.
    cree->setGeometry(250, top, 8 + 2 * (creeTypeW + gap) + totalW + 8, groupH);
    auto* multi = new QGroupBox(QStringLiteral("Multichip"), c);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the gap of 6.
    // The first group covers 250 to 735, so this one starts at 742.
    multi->setGeometry(cree->geometry().right() + 1 + 6, top, 8 + chipTypeW + 8, groupH);
    auto* two = new QGroupBox(QStringLiteral("2 couleurs de Multichip"), c);
    two->setGeometry(multi->geometry().right() + 1 + 6, top, 8 + 2 * (chipTypeW + gap) + totalW + 8, groupH);
    // The column captions end just above the first row of boxes.
    auto title = [&](int index, QWidget* parent, int x, const QString& text) {
        CCTlab[size_t(index)] = caption(parent, text, x, 13, 80, 15);
        CCTlab[size_t(index)]->setCursor(Qt::PointingHandCursor);
        // A QLabel has no click signal, so the window watches the label's events and eventFilter
        // picks out the mouse release.
        CCTlab[size_t(index)]->installEventFilter(this);
    };
    auto y = [&](int row) { return 28 + row * step; };
    // Discrete columns.
    // A group's columns: the two colours' columns of width `typeW`, then the total's.
    auto columnX = [&](int i, int typeW) { return 8 + (i == 0 ? 2 : i - 1) * (typeW + gap); };
    auto columnW = [&](int i, int typeW) { return i == 0 ? totalW : typeW; };
    for (int i : {1, 2, 0}) {
        const int x = columnX(i, creeTypeW), w = columnW(i, creeTypeW);
        if (i != 0) {
            CreeRatio[size_t(i)] = box(cree, x, y(0), true, w);
            Creetype[size_t(i)] = new QComboBox(cree);
            Creetype[size_t(i)]->setGeometry(x, y(1), w, 22);
            CreePLED[size_t(i)] = box(cree, x, y(2), false, w);
            CreeILED[size_t(i)] = box(cree, x, y(3), false, w);
            CreeVLED[size_t(i)] = box(cree, x, y(4), true, w);
        }
        CreeEff[size_t(i)] = box(cree, x, y(5), true, w);
        // The two colours' counts can be typed over; the total is a result box that CountChange
        // fills with their sum.
        CreeNum[size_t(i)] = box(cree, x, y(6), i == 0, w);
        CreeP[size_t(i)] = box(cree, x, y(7), true, w);
        CreeFlux[size_t(i)] = box(cree, x, y(8), true, w);
    }
    CreeLux = box(cree, columnX(0, creeTypeW), y(9), true, totalW);
    CreeCCT = box(cree, columnX(0, creeTypeW), y(10), true, totalW);
    title(1, cree, columnX(1, creeTypeW), QStringLiteral("6.500K"));
    title(2, cree, columnX(2, creeTypeW), QStringLiteral("Royal Blue"));
    title(0, cree, columnX(0, creeTypeW), QStringLiteral("Total"));
    // One-colour multichip.
    MCtype[3] = new QComboBox(multi);
    // The one-colour design takes slot 3 of the multichip arrays, so the same handlers serve it as
    // serve columns 1 and 2.
    MCtype[3]->setGeometry(8, y(1), chipTypeW, 22);
    MCPLED[3] = box(multi, 8, y(2), false, chipTypeW);
    MCILED[3] = box(multi, 8, y(3), false, chipTypeW);
    MCVLED[3] = box(multi, 8, y(4), true, chipTypeW);
    MCeff[3] = box(multi, 8, y(5), true, chipTypeW);
    McNum[3] = box(multi, 8, y(6), false, chipTypeW);
    MCP[3] = box(multi, 8, y(7), true, chipTypeW);
    MCFlux[3] = box(multi, 8, y(8), true, chipTypeW);
    MCLux[3] = box(multi, 8, y(9), true, chipTypeW);
    MCCCT[3] = box(multi, 8, y(10), true, chipTypeW);
    title(3, multi, 8, QStringLiteral("15.000K"));
    // Two-colour multichip.
    for (int i : {1, 2, 0}) {
        const int x = columnX(i, chipTypeW), w = columnW(i, chipTypeW);
        if (i != 0) {
            MCratio[size_t(i)] = box(two, x, y(0), true, w);
            MCtype[size_t(i)] = new QComboBox(two);
            MCtype[size_t(i)]->setGeometry(x, y(1), w, 22);
            MCPLED[size_t(i)] = box(two, x, y(2), false, w);
            MCILED[size_t(i)] = box(two, x, y(3), false, w);
            MCVLED[size_t(i)] = box(two, x, y(4), true, w);
        }
        MCeff[size_t(i)] = box(two, x, y(5), true, w);
        McNum[size_t(i)] = box(two, x, y(6), i == 0, w);
        MCP[size_t(i)] = box(two, x, y(7), true, w);
        MCFlux[size_t(i)] = box(two, x, y(8), true, w);
    }
    // Illuminance and colour temperature exist only for the mix of both colours, so slots 1 and 2
    // of these arrays get no box.
    MCLux[0] = box(two, columnX(0, chipTypeW), y(9), true, totalW);
    MCCCT[0] = box(two, columnX(0, chipTypeW), y(10), true, totalW);
    title(4, two, columnX(1, chipTypeW), QStringLiteral("10.000K"));
    title(5, two, columnX(2, chipTypeW), QStringLiteral("20.000K"));
    title(6, two, columnX(0, chipTypeW), QStringLiteral("Total"));
    caption(c, QStringLiteral("Liste drivers : cliquer sur le titre"), 620, 170, 300);

    ListTitle = caption(c, QStringLiteral("Liste drivers"), 8, top + 30 + 11 * step + 20, 900);
    List = new QListWidget(c);
    List->setGeometry(8, top + 30 + 11 * step + 42, 860, 150);
    QFont mono(QStringLiteral("Courier New"));
    // Where Courier New is not installed, the hint makes Qt look for another typewriter-style
    // font, so that text aligned by characters keeps its columns.
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSizeF(8.25);
    List->setFont(mono);
    Print = new QPushButton(QStringLiteral("Print"), c);
    Print->setGeometry(880, top + 30 + 11 * step + 42, 80, 26);
    Print->setToolTip(QStringLiteral("Ctrl pour obtenir la liste dans le presse papier"));
    // The clicked signal does not carry the keyboard modifiers; the release event caught in
    // eventFilter does, and Print_MouseUp needs them.
    Print->installEventFilter(this);
    // The window holds the widened columns and the whole driver list below them.
    resize(std::max(980, two->geometry().right() + 1 + 12),
           List->geometry().bottom() + 1 + 8 + menuBar()->sizeHint().height());
}

// textChanged also fires when code calls setText with a different text, not only on typing. The
// handlers rely on this to pass results along, and on Busy to stop the exchange. Writing the text
// a box already holds fires nothing.
void RODavovor::ConnectHandlers()
{
    for (int i : {1, 2}) {
        connect(KL[size_t(i)], &QLineEdit::textChanged, this, [this, i] { KL_Change(i); });
        connect(Creetype[size_t(i)], &QComboBox::currentIndexChanged, this, [this, i] { Creetype_Click(i); });
        connect(CreeILED[size_t(i)], &QLineEdit::textChanged, this, [this, i] { CreeILED_Change(i); });
        connect(CreePLED[size_t(i)], &QLineEdit::textChanged, this, [this, i] { CreePLED_Change(i); });
    }
    for (int i : {0, 1, 2}) {
        connect(CreeNum[size_t(i)], &QLineEdit::textChanged, this, [this, i] { CreeNum_Change(i); });
    }
    for (int i : {1, 2, 3}) {
        connect(MCtype[size_t(i)], &QComboBox::currentIndexChanged, this, [this, i] { MCtype_Click(i); });
        connect(MCILED[size_t(i)], &QLineEdit::textChanged, this, [this, i] { MCILED_Change(i); });
        connect(MCPLED[size_t(i)], &QLineEdit::textChanged, this, [this, i] { MCPLED_Change(i); });
    }
    for (int i : {0, 1, 2, 3})
        connect(McNum[size_t(i)], &QLineEdit::textChanged, this, [this, i] { McNum_Change(i); });
    connect(Lux, &QLineEdit::textChanged, this, [this] { Lux_Change(); });
    connect(Lens, &QLineEdit::textChanged, this, [this] { Lens_Change(); });
    connect(KH, &QLineEdit::textChanged, this, [this] { KH_Change(); });
    connect(CCT, &QLineEdit::textChanged, this, [this] { CCT_Change(); });
}

// Handles the releases on column titles and on Print, which were registered in BuildControls;
// other events go on to ToolForm.
bool RODavovor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 7; ++i)
            if (watched == CCTlab[size_t(i)]) {
                CCTlab_Click(i); // the "Total" titles do nothing
                return true;
            }
        if (watched == Print) {
            Print_MouseUp(static_cast<QMouseEvent*>(event)->modifiers());
            // Returning false lets the button have the event too, so that it pops back up;
            // swallowing it would leave it pressed.
            return false;
        }
    }
    return ToolForm::eventFilter(watched, event);
}

QString RODavovor::Fig(double v)
{
    return std::isfinite(v) ? Format3Sig(v) : QString();
}

// A computed figure read back through here has only the digits that were written in its box, so
// later steps work with the rounded value shown on screen.
double RODavovor::V(const QLineEdit* box)
{
    return Led::Num(box->text());
}

void RODavovor::Paint(QLineEdit* box, bool red)
{
    Widgets::SetBack(box, red ? Widgets::kRed : Widgets::kGrey);
}

// The row number is used directly as an index into kMultichips, so the lists must keep the table's
// order, as FillLists fills them. The result points into that table and is null while no row is
// selected.
const MultichipType* RODavovor::TypeOf(int column) const
{
    const int k = MCtype[size_t(column)]->currentIndex();
    if (k < 0 || k >= int(kMultichips.size()))
        return nullptr;
    return &kMultichips[size_t(k)];
}

// Brings the window back to its defaults, then loads the catalogue and selects the first LEDs. The
// defaults go in silently; the selections made by FillLists do run the handlers.
void RODavovor::ResetControls()
{
    {
        // Without these blockers each default would start a computation on half-filled boxes. They
        // are released at the end of this inner block, before FillLists, which needs the signals.
        std::vector<std::unique_ptr<QSignalBlocker>> quiet;
        for (QObject* o : central_->findChildren<QObject*>())
            quiet.push_back(std::make_unique<QSignalBlocker>(o));
        for (QLineEdit* e : central_->findChildren<QLineEdit*>())
            e->clear();
        // These are the boxes that can have been painted red, by a count below the minimum or a
        // colour temperature out of range.
        for (QLineEdit* e : {CreeNum[0], McNum[0], CreeCCT, MCCCT[0], MCCCT[3]})
            Paint(e, false);
        KL[1]->setText(QStringLiteral("150"));
        KL[2]->setText(QStringLiteral("90"));
        Lux->setText(QStringLiteral("20000"));
        Lens->setText(QStringLiteral("60"));
        KH->setText(QStringLiteral("30"));
        CCT->setText(QStringLiteral("15000"));
        // FillLists selects the types one column after another, and each selection runs MCnumEval,
        // which reports a zero power in any column. A starting value of 10 keeps the columns not
        // yet selected from raising that message.
        for (int i : {1, 2, 3})
            MCPLED[size_t(i)]->setText(QStringLiteral("10"));
        CCTlab[3]->setText(QStringLiteral("15.000K"));
        MCCCT[3]->setText(Str(15000)); // what the goal's own handler shows for the design goal
        for (QComboBox* b : {Creetype[1], Creetype[2], MCtype[1], MCtype[2], MCtype[3]})
            b->clear();
        List->clear();
        List->hide();
        ListTitle->hide();
    }
    Busy = false;
    // Zero means no LED chosen, as catalogue entries are numbered from 1.
    LedSel = {};
    ListColumn = 0;
    Catalogue = Led::ReadLedCatalogue();
    // Only noted here: ReadParameter then refuses its keys, and AfterParameters tells the user and
    // closes the window.
    catalogueMissing_ = !Catalogue.found;
    if (!catalogueMissing_)
        FillLists();
}

// Fills each list with signals blocked, then selects the first row with signals on, so that the
// selection handlers compute the columns once the items are there.
void RODavovor::FillLists()
{
    {
        const QSignalBlocker a(Creetype[1]), b(Creetype[2]);
        for (int j = 1; j <= Catalogue.LedCount; ++j) {
            const Led::LedRecord& r = Catalogue.at(j);
            if (r.Name.isEmpty() && r.SpectrumType == 0 && r.Efficacy == 0)
                continue; // an empty entry
            const double peak = Led::PeakWavelength(r.Name);
            // The item carries the catalogue number j because skipped entries make row numbers and
            // catalogue numbers differ; Creetype_Click reads it back.
            if (r.SpectrumType == 1)
                Creetype[1]->addItem(r.Name, j);
            else if (r.SpectrumType == 0 && peak >= 450 && peak < 500)
                Creetype[2]->addItem(r.Name, j);
        }
        // A combo box selects its first item by itself when filled. Going back to -1 makes the
        // later setCurrentIndex(0) a real change, without which currentIndexChanged would not
        // fire.
        Creetype[1]->setCurrentIndex(-1);
        Creetype[2]->setCurrentIndex(-1);
    }
    for (int i : {1, 2}) {
        QComboBox* list = Creetype[size_t(i)];
        // The opened list may be wider than the closed box, which leaves room for long names.
        list->view()->setMinimumWidth(2 * list->width());
        if (list->count() > 0) {
            list->setCurrentIndex(0);
        } else {
            MsgBoxLogged(
                i == 1 ? QStringLiteral("Aucune LED blanche dans la base de donnée des LEDs : la colonne "
                                        "\"6.500K\" reste vide.")
                       : QStringLiteral("Aucune LED bleu royal dans la base de donnée des LEDs : la colonne "
                                        "\"Royal Blue\" reste vide."),
                vbExclamation, DesignCaption());
        }
    }
    // Starts each LED at its highest current. The text change runs CreeILED_Change, which fills in
    // voltage, power and efficacy; the counts follow when AfterParameters calls Calcul1.
    for (int i : {1, 2})
        if (LedSel[size_t(i)] > 0)
            CreeILED[size_t(i)]->setText(Str(Catalogue.at(LedSel[size_t(i)]).MaxCurrent));
    for (int i : {1, 2, 3}) {
        QComboBox* list = MCtype[size_t(i)];
        {
            const QSignalBlocker quiet(list);
            list->clear();
            for (const MultichipType& t : kMultichips)
                list->addItem(QString::fromUtf8(t.name));
            list->setCurrentIndex(-1);
        }
        list->setCurrentIndex(0);
    }
}

// Each setText that changes a box runs its handler, so the goals are checked and the design
// recomputed while loading. False is returned for a key not known here, and for any key when the
// catalogue is missing.
bool RODavovor::ReadParameter(const QString& key, ListReader& in)
{
    if (catalogueMissing_)
        return false;
    if (key == QStringLiteral("L")) {
        // Length comes before width, in the order WriteParameters writes them.
        KL[1]->setText(in.Next());
        KL[2]->setText(in.Next());
    } else if (key == QStringLiteral("Lux")) {
        Lux->setText(in.Next());
    } else if (key == QStringLiteral("Lens")) {
        Lens->setText(in.Next());
    } else if (key == QStringLiteral("KH")) {
        KH->setText(in.Next());
    } else if (key == QStringLiteral("CCT")) {
        CCT->setText(in.Next());
    } else {
        return false;
    }
    return true;
}

// Only the goals are saved. LED types, currents and counts are not, so on loading the design is
// computed anew from the first LED of each list.
void RODavovor::WriteParameters(LineWriter& out)
{
    out.Text(QStringLiteral("L")).Text(KL[1]->text()).Text(KL[2]->text()).EndLine();
    out.Text(QStringLiteral("Lux")).Text(Lux->text()).EndLine();
    out.Text(QStringLiteral("Lens")).Text(Lens->text()).EndLine();
    out.Text(QStringLiteral("KH")).Text(KH->text()).EndLine();
    out.Text(QStringLiteral("CCT")).Text(CCT->text()).EndLine();
}

void RODavovor::AfterParameters()
{
    if (catalogueMissing_) {
        MsgBoxLogged(QStringLiteral("Base de donnée des LEDs non trouvée, connexion Internet nécessaire; le "
                                    "module 'Conception rampe LED' va se terminer"),
                     vbCritical, DesignCaption());
        // Set before UnloadForm so that the flag is already up while the form closes.
        G_SkipSave = true;
        UnloadForm();
        return;
    }
    show();
    ListColumn = 0;
    // Needed even when loading changed no box, since equal texts fire no handler and the defaults
    // were set with signals blocked.
    Calcul1();
}
