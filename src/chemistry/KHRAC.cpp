/*
 * Works out the outlet alkalinity, the CO2 use and the size of a reactor that makes up for a
 * tank's daily consumption, and graphs the outlet KH against the flow. Typing only converts
 * between two units and clears results; the buttons compute. Regler_Click judges the flow and
 * volume typed, while Choisir_Click proposes them for a fixed gain. Figures pass from step to step
 * as box texts, so the order of writing matters: the outlet KH and its mg/l value come before
 * CO2(2) and DrawGraph. The shared flag Busy, while raised, keeps boxes written by code from
 * setting off conversions or clearing.
 */
#include "KHRAC.h"

#include "shell/core/BusyScope.h"
#include "shell/drawing/PictureBox.h"

#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/keyboard/TypingKept.h"
#include "shell/tool/Widgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>

using namespace Reactor;

namespace {

const QColor kGrey(224, 224, 224);
const QColor kRed(255, 0, 0);

// The colours go to all the palette's groups, the disabled one included, so the look does not
// depend on whether the box is enabled or has the focus.
void Paint(QLineEdit* box, const QColor& back, const QColor& text)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Text, text);
    box->setPalette(p);
}

void Normal(QLineEdit* box)
{
    Paint(box, Qt::white, Qt::black);
}

void Refused(QLineEdit* box)
{
    Paint(box, kRed, Qt::white);
}

} // namespace

KHRAC::KHRAC() : ToolForm(QStringLiteral("KHRAC"), QStringLiteral("KH RAC"))
{
    // The graph's layout, kept between keys and used later, follows the whole number typed.
    TypingKept::Keep(this, graph_);
    auto* sheet = new QWidget(this);
    setCentralWidget(sheet);

    auto* conso = new QGroupBox(QStringLiteral("Consommation par jour"), sheet);
    conso->setGeometry(4, 4, 160, 76);
    ConsoKH = Widgets::Box(conso, QStringLiteral("ConsoKH"), {10, 22, 56, 22});
    Widgets::Label(conso, QStringLiteral("°KH"), {70, 22, 40, 22});
    Consoppm = Widgets::Box(conso, QStringLiteral("Consoppm"), {10, 48, 56, 22});
    Widgets::Label(conso, QStringLiteral("mg/l"), {70, 48, 40, 22});

    auto* grain = new QGroupBox(QStringLiteral("Granulométrie"), sheet);
    grain->setGeometry(170, 4, 96, 50);
    Substrat = new QComboBox(grain);
    Substrat->setObjectName(QStringLiteral("Substrat"));
    Substrat->setGeometry(8, 20, 80, 24);
    // The grain factor rides on each item: the flow range and the proposed volume scale with it.
    Substrat->addItem(QStringLiteral("Fin"), 5);
    Substrat->addItem(QStringLiteral("Moyen"), 10);
    Substrat->addItem(QStringLiteral("Gros"), 15);
    Substrat->setEditable(false);

    auto* debit = new QGroupBox(QStringLiteral("Débit"), sheet);
    debit->setGeometry(272, 4, 96, 50);
    Q = Widgets::Box(debit, QStringLiteral("Q"), {8, 20, 50, 22});
    Widgets::Label(debit, QStringLiteral("l/h"), {62, 20, 30, 22});

    // The tank's boxes stand at x1, the gains at xd, and the outlet's and reactor's at x2. The
    // labels of the reactor rows run from 4 to 240 and so stop short of x2 = 246.
    const int xLabel = 4, x1 = 118, xPlus = 176, xd = 188, xEq = 234, x2 = 246, xUnit = 306;
    QFont bold = font();
    bold.setBold(true);
    Widgets::Label(sheet, QStringLiteral("Dudidure +"), {x1 - 32, 84, 120, 22}, Qt::AlignHCenter)
        ->setFont(bold);
    Widgets::Label(sheet, QStringLiteral("Cuve technique"), {x1 - 32, 100, 120, 22}, Qt::AlignHCenter)
        ->setFont(bold);
    Widgets::Label(sheet, QStringLiteral("RAC"), {x2, 100, 56, 22}, Qt::AlignHCenter)->setFont(bold);

    int y = 124;
    const int step = 26;
    Widgets::Label(sheet, QStringLiteral("Volume"), {xLabel, y, 110, 22});
    // Index 1 is the tank and index 2 the reactor, here and in the rows below. The KH handlers
    // rely on this to tell an entry from a result.
    Vol[1] = Widgets::Box(sheet, QStringLiteral("Vol1"), {x1, y, 56, 22});
    Vol[2] = Widgets::Box(sheet, QStringLiteral("Vol2"), {x2, y, 56, 22});
    Widgets::Label(sheet, QStringLiteral("litres"), {xUnit, y, 60, 22});
    y += step;
    // The tank's alkalinity, the reactor's gain and its outlet, as "tank + gain = outlet".
    const auto sumRow = [&](const QString& label, const QString& name, QLineEdit** tank, QLineEdit** gain,
                            QLineEdit** outlet, const QString& unit) {
        // y is captured by reference, so each call also moves the next row down by 26. The three
        // object names come from one word: "KH" gives KH1, dKH and KH2.
        Widgets::Label(sheet, label, {xLabel, y, 110, 22});
        *tank = Widgets::Box(sheet, name + QStringLiteral("1"), {x1, y, 56, 22});
        Widgets::Label(sheet, QStringLiteral("+"), {xPlus, y, 12, 22}, Qt::AlignHCenter);
        *gain = Widgets::Box(sheet, QStringLiteral("d") + name, {xd, y, 44, 22});
        Widgets::Label(sheet, QStringLiteral("="), {xEq, y, 12, 22}, Qt::AlignHCenter);
        *outlet = Widgets::Box(sheet, name + QStringLiteral("2"), {x2, y, 56, 22});
        Widgets::Label(sheet, unit, {xUnit, y, 60, 22});
        y += step;
    };
    sumRow(QStringLiteral("KH"), QStringLiteral("KH"), &KH[1], &dKH, &KH[2], QStringLiteral("°KH"));
    sumRow(QStringLiteral("CaCO3"), QStringLiteral("KHppm"), &KHppm[1], &dKHppm, &KHppm[2],
           QStringLiteral("mg/l"));
    Widgets::Label(sheet, QStringLiteral("pH"), {xLabel, y, 110, 22});
    KpH[1] = Widgets::Box(sheet, QStringLiteral("KpH1"), {x1, y, 56, 22});
    KpH[2] = Widgets::Box(sheet, QStringLiteral("KpH2"), {x2, y, 56, 22});
    y += step;
    Widgets::Label(sheet, QStringLiteral("CO2"), {xLabel, y, 110, 22});
    KCO2[1] = Widgets::Box(sheet, QStringLiteral("KCO21"), {x1, y, 56, 22});
    KCO2[2] = Widgets::Box(sheet, QStringLiteral("KCO22"), {x2, y, 56, 22});
    Widgets::Label(sheet, QStringLiteral("mg/l"), {xUnit, y, 60, 22});
    y += step;
    const auto reactorRow = [&](const QString& label, const QString& name, const QString& unit) {
        Widgets::Label(sheet, label, {xLabel, y, 236, 22});
        QLineEdit* b = Widgets::Box(sheet, name, {x2, y, 56, 22});
        Widgets::Label(sheet, unit, {xUnit, y, 70, 22});
        y += step;
        return b;
    };
    KConsoCaCO3 = reactorRow(QStringLiteral("Consommation en CaCO3"), QStringLiteral("KConsoCaCO3"),
                             QStringLiteral("g/jour"));
    KConsoCO2 = reactorRow(QStringLiteral("Consommation en CO2"), QStringLiteral("KConsoCO2"),
                           QStringLiteral("g/jour"));
    KDebitCO2 =
        reactorRow(QStringLiteral("Débit CO2"), QStringLiteral("KDebitCO2"), QStringLiteral("bulles/min"));
    KAcid = reactorRow(QStringLiteral("Acidification du bac par le RAC"), QStringLiteral("KAcid"),
                       QStringLiteral("pH"));

    Choisir = new QPushButton(QStringLiteral("Choisir"), sheet);
    Choisir->setGeometry(x1 - 6, y + 4, 68, 28);
    Choisir->setToolTip(QStringLiteral(
        "Déterminer le volume optimal du RAC en fonction du volume du bac et de sa consommation"));
    Regler = new QPushButton(QStringLiteral("Régler"), sheet);
    Regler->setGeometry(x2 - 6, y + 4, 68, 28);
    Regler->setToolTip(QStringLiteral("Calculer le KH sortie RAC"));
    y += 40;

    Graph = new PictureBox(sheet);
    Graph->BackColor = Qt::white;
    Graph->setGeometry(xLabel + 30, y, 4695 / 15, 3255 / 15);

    // Results: grey; the first six take no entry, the last four take typing but react to nothing.
    for (QLineEdit* b : {KH[2], KHppm[2], dKH, dKHppm, KCO2[1], KCO2[2]}) {
        // A disabled box is drawn from the palette's Disabled group, so its colours have to be set
        // there.
        b->setEnabled(false);
        QPalette p = b->palette();
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(40, 40, 40));
        p.setColor(QPalette::Disabled, QPalette::Base, kGrey);
        b->setPalette(p);
    }
    for (QLineEdit* b : {KConsoCaCO3, KConsoCO2, KDebitCO2, KAcid})
        Paint(b, kGrey, Qt::black);

    connect(ConsoKH, &QLineEdit::textChanged, this, [this] { ConsoKH_Change(); });
    connect(Consoppm, &QLineEdit::textChanged, this, [this] { Consoppm_Change(); });
    connect(Q, &QLineEdit::textChanged, this, [this] { Q_Change(); });
    // KH[2] and KHppm[2] are connected as well, but their handlers return on index 2. For KpH and
    // Vol both boxes are entries, and both handlers act.
    for (int i = 1; i <= 2; ++i) {
        connect(KH[i], &QLineEdit::textChanged, this, [this, i] { KH_Change(i); });
        connect(KHppm[i], &QLineEdit::textChanged, this, [this, i] { KHppm_Change(i); });
        connect(KpH[i], &QLineEdit::textChanged, this, [this, i] { KpH_Change(i); });
        connect(Vol[i], &QLineEdit::textChanged, this, [this, i] { Vol_Change(i); });
    }
    // Connected after the items are in: the first item added becomes the current one by itself,
    // and the signal would otherwise have reached Clear before the picture existed.
    connect(Substrat, &QComboBox::currentIndexChanged, this, [this] { Substrat_Click(); });
    connect(Regler, &QPushButton::clicked, this, [this] { Regler_Click(); });
    connect(Choisir, &QPushButton::clicked, this, [this] { Choisir_Click(); });

    // Nine rows of 26 px starting at 124 bring y to 358 and the buttons add 40, so the picture
    // starts at 398 and the page is 398 + 217 + 8 = 623 px high.
    const int width = 380, height = y + 3255 / 15 + 8;
    FixPageSize(*sheet, QSize(width, height));
    ResetControls();
}

void KHRAC::ResetControls()
{
    // Signals stay off until the method returns, so no conversion runs and nothing is cleared
    // while the boxes are half filled.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QObject* o : findChildren<QLineEdit*>())
        quiet.push_back(std::make_unique<QSignalBlocker>(o));
    // The grain list is silenced as well, since choosing its default item below would otherwise
    // call Substrat_Click.
    quiet.push_back(std::make_unique<QSignalBlocker>(Substrat));
    for (QLineEdit* b : findChildren<QLineEdit*>())
        b->clear();
    // With the handlers silent, both units are written by hand and have to agree: 0.9 °KH with 16
    // mg/l here, 7 °KH with 125 mg/l below.
    ConsoKH->setText(QStringLiteral("0.9"));
    Consoppm->setText(QStringLiteral("16"));
    Q->setText(QStringLiteral("4.2"));
    Vol[1]->setText(QStringLiteral("900"));
    Vol[2]->setText(QStringLiteral("5"));
    KH[1]->setText(QStringLiteral("7"));
    KHppm[1]->setText(QStringLiteral("125"));
    KpH[1]->setText(QStringLiteral("8.2"));
    KpH[2]->setText(QStringLiteral("6.6"));
    for (QLineEdit* b : {ConsoKH, Consoppm, Q, Vol[1], Vol[2], KH[1], KHppm[1], KpH[1], KpH[2]})
        Normal(b);
    Paint(KAcid, kGrey, Qt::black);
    // A window closed by a failure in the middle of a button must not open with its handlers inert.
    Busy = false;
    // Item 1 carries the grain factor 10.
    Substrat->setCurrentIndex(1);
    Graph->Cls();
    graph_.reset();
}

// Vol and pH each take two values from the reader, the tank's first, in the order WriteParameters
// puts them; a change in one method needs the same change in the other. Consoppm has no key of its
// own: ConsoKH_Change writes it when the text of ConsoKH changes. An unknown key gives false and
// takes nothing from the reader.
bool KHRAC::ReadParameter(const QString& key, ListReader& in)
{
    if (key == QStringLiteral("ConsoKH")) {
        ConsoKH->setText(in.Next());
    } else if (key == QStringLiteral("Vol")) {
        Vol[1]->setText(in.Next());
        Vol[2]->setText(in.Next());
    } else if (key == QStringLiteral("KH")) {
        KH[1]->setText(in.Next());
    } else if (key == QStringLiteral("KHppm")) {
        KHppm[1]->setText(in.Next());
    } else if (key == QStringLiteral("pH")) {
        KpH[1]->setText(in.Next());
        KpH[2]->setText(in.Next());
    } else if (key == QStringLiteral("Q")) {
        Q->setText(in.Next());
    } else {
        return false;
    }
    return true;
}

// Only entries are stored. The results depend on a button being pressed and are not written.
void KHRAC::WriteParameters(LineWriter& out)
{
    out.Text(QStringLiteral("ConsoKH")).Text(ConsoKH->text()).EndLine();
    out.Text(QStringLiteral("Vol")).Text(Vol[1]->text()).Text(Vol[2]->text()).EndLine();
    out.Text(QStringLiteral("KH")).Text(KH[1]->text()).EndLine();
    out.Text(QStringLiteral("KHppm")).Text(KHppm[1]->text()).EndLine();
    out.Text(QStringLiteral("pH")).Text(KpH[1]->text()).Text(KpH[2]->text()).EndLine();
    out.Text(QStringLiteral("Q")).Text(Q->text()).EndLine();
}

void KHRAC::Handled(const QString& procedure, const std::function<void()>& f)
{
    // The buttons raise Busy by plain assignment, so an exception in the middle would leave it
    // raised and the handlers inert. The last argument gives RunReported the means to lower it.
    RunReported(this, procedure + QStringLiteral(" dans KHRAC"), f, [this] { Busy = false; });
}

double KHRAC::Grain() const
{
    // The number stored with the selected item: 5, 10 or 15.
    return Substrat->currentData().toDouble();
}

void KHRAC::Message(const QString& text, int style)
{
    MsgBoxLogged(text, style, windowTitle());
}

// ---- typing ----------------------------------------------------------------------------------------

// A figure typed in `from` that `to` shows in its other unit: filters the typing, clears the results
// and writes `to` with its own handler held back.
void KHRAC::Convert(const QString& procedure, QLineEdit* from, QLineEdit* to, QString (*text)(double))
{
    Handled(procedure, [this, from, to, text] {
        // The order counts. Filtering comes first so that the figure read below is the filtered
        // text, and Clear comes before the BusyScope because it does nothing while Busy is raised.
        FilterNumericInput(Busy, from);
        Clear();
        // Lasts to the end of the block. Typing 0.9 in ConsoKH writes Consoppm, whose handler then
        // sees Busy and returns instead of converting the figure back.
        BusyScope busy(Busy);
        to->setText(text(TypedNumber(from->text())));
    });
}

// A figure the buttons read but nothing recomputes as it is typed: the results it fed are cleared.
void KHRAC::ClearAndFilter(const QString& procedure, QLineEdit* box)
{
    Handled(procedure, [this, box] {
        // Clear tests Busy itself and the filter is skipped by the test below, so this may run
        // while a button fills the box, as Choisir_Click does with Q and Vol[2].
        Clear();
        if (!Busy)
            FilterNumericInput(Busy, box);
    });
}

void KHRAC::ConsoKH_Change()
{
    if (Busy)
        return;
    Convert(QStringLiteral("ConsoKH_Change"), ConsoKH, Consoppm, ConsoppmText);
}

void KHRAC::Consoppm_Change()
{
    if (Busy)
        return;
    Convert(QStringLiteral("Consoppm_Change"), Consoppm, ConsoKH, ConsoKHText);
}

void KHRAC::KH_Change(int index)
{
    // Box 2 shows a result of the buttons, which must neither be converted nor clear the other
    // results.
    if (index != 1 || Busy)
        return;
    Convert(QStringLiteral("KH_Change"), KH[1], KHppm[1], KHppmText);
}

void KHRAC::KHppm_Change(int index)
{
    if (Busy || index != 1)
        return;
    Handled(QStringLiteral("KHppm_Change"), [this] {
        Clear();
        // Raised only after Clear, which would otherwise return early and leave the old results
        // standing. From here on KH_Change ignores the text written below.
        BusyScope busy(Busy);
        KH[1]->setText(KHText(TypedNumber(KHppm[1]->text())));
    });
}

void KHRAC::KpH_Change(int index)
{
    ClearAndFilter(QStringLiteral("KpH_Change"), KpH[index]);
}

void KHRAC::Q_Change()
{
    ClearAndFilter(QStringLiteral("Q_Change"), Q);
}

void KHRAC::Vol_Change(int index)
{
    ClearAndFilter(QStringLiteral("Vol_Change"), Vol[index]);
}

void KHRAC::Substrat_Click()
{
    // The grain factor enters the flow range, the volumes and the graph, so results found for
    // another grain no longer hold.
    Clear();
}

void KHRAC::Clear()
{
    // A button at work writes to connected boxes, and clearing at that moment would wipe the
    // figures it has just set.
    if (Busy)
        return;
    for (QLineEdit* b : {KH[2], KHppm[2], KCO2[1], KCO2[2], KConsoCO2, KDebitCO2, KConsoCaCO3, KAcid})
        b->setText(QString());
    // Red on these two boxes is the verdict of Regler_Click on the earlier figures, so it goes
    // away with them.
    Normal(Q);
    Normal(Vol[2]);
    Paint(KAcid, kGrey, Qt::black);
    Graph->Cls();
    graph_.reset();
}

// ---- the two buttons ---------------------------------------------------------------------------------

// Both buttons size a reactor from the daily consumption `c` and the tank volume `v`: with no
// consumption there is nothing to size, with no volume nothing to size it for. Says which, and
// returns false, in those cases.
bool KHRAC::SizingPossible(double c, double v)
{
    if (c == 0) {
        Message(QStringLiteral("Vous n'avez pas besoin de RAC"), vbExclamation);
        return false;
    }
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // volumes.
    if (!(v > 0)) {
        Message(QStringLiteral("Le volume du bac ne peut pas être nul"), vbExclamation);
        return false;
    }
    return true;
}

// Index 1 stops after the tank's CO2. Index 2 goes on to the daily figures and the effect on the
// tank's pH, and needs KH[2], KHppm[2] and Q to hold their new texts already, since everything is
// read from the boxes.
void KHRAC::CO2(int index)
{
    const double kh = TypedNumber(KH[index]->text());
    const double pH = TypedNumber(KpH[index]->text());
    // When there is no result, the box keeps the text it had.
    if (const auto co2 = FreeCO2(kh, pH))
        KCO2[index]->setText(Plain(*co2));
    if (index != 2)
        return;
    const Consumption c = DailyConsumption(TypedNumber(KHppm[1]->text()), TypedNumber(KHppm[2]->text()),
                                           TypedNumber(Q->text()));
    KConsoCaCO3->setText(Plain(RoundUp(c.caco3, 1)));
    KConsoCO2->setText(Plain(RoundUp(c.co2, 1)));
    // Adding a half before taking the whole part rounds to the nearest bubble: 12.4 gives 12 and
    // 12.6 gives 13.
    KDebitCO2->setText(Plain(Int(c.bubbles + 0.5)));

    const auto change =
        Acidification(TypedNumber(Q->text()), TypedNumber(Vol[1]->text()), TypedNumber(KpH[1]->text()), pH);
    if (!change) {
        // No sound mixture to speak of (a flow of more than half the tank each hour, say).
        KAcid->setText(QStringLiteral("?"));
        Paint(KAcid, kGrey, Qt::black);
        return;
    }
    KAcid->setText(AcidificationText(*change));
    // The text is read back so that the colour and the warning follow the figure on display. The
    // limit itself is accepted: -0.2 stays grey, -0.3 turns red.
    if (TypedNumber(KAcid->text()) < -0.2) {
        Paint(KAcid, kRed, Qt::white);
        Message(QStringLiteral("Débit RAC trop élevé ou pH trop faible : risque d'acidification du bac."),
                vbExclamation);
    } else {
        Paint(KAcid, kGrey, Qt::black);
    }
}

void KHRAC::Regler_Click()
{
    Handled(QStringLiteral("Regler_Click"), [this] {
        const double c = TypedNumber(ConsoKH->text());
        const double v = TypedNumber(Vol[1]->text());
        if (!SizingPossible(c, v))
            return;
        const double q = TypedNumber(Q->text());
        // False for zero and for NaN alike. The outlet figures are then left alone, but the checks
        // of flow and volume below still take place.
        if (q > 0) {
            Busy = true;
            const double kh1 = TypedNumber(KH[1]->text());
            KH[2]->setText(Plain(OutflowKH(v, c, q, kh1)));
            // Read back from the box, so that the gain and the mg/l value start from the same
            // outlet KH the user sees.
            const double kh2 = TypedNumber(KH[2]->text());
            dKH->setText(Plain(kh2 - kh1));
            KHppm[2]->setText(KHppmText(kh2));
            dKHppm->setText(Plain(TypedNumber(KHppm[2]->text()) - TypedNumber(KHppm[1]->text())));
            // Must follow the writing of KH[2] and KHppm[2], from which it takes the daily
            // consumption and the outlet's CO2.
            CO2(2);
            DrawGraph();
            Busy = false;
        }
        // Without a reactor volume there is neither a flow range nor a size to judge.
        const double vr = TypedNumber(Vol[2]->text());
        if (!(vr > 0))
            return;
        const FlowRange range = AllowedFlow(vr, Grain());
        // Comparisons with NaN are false, so a flow that is no number would slip past the first
        // two tests; the third catches it. A flow out of range is reported ahead of a high outlet
        // KH, so at most one of these two messages appears.
        if (q < range.low || q > range.high || std::isnan(q)) {
            Refused(Q);
            Message(FlowRangeMessage(range, vr), vbExclamation);
        } else if (TypedNumber(KH[2]->text()) > kHighestOutflowKH) {
            Refused(Q);
            Message(QStringLiteral("KH sortie RAC trop élevé du à un débit RAC trop faible"), vbExclamation);
        } else {
            Normal(Q);
        }
        // Judged apart from the flow, so one click can bring a message about each. A volume equal
        // to the minimum is accepted.
        const auto vmin = MinimumVolume(c, v, Grain(), TypedNumber(KH[1]->text()));
        if (!vmin) {
            // No reactor brings a tank at 40 °KH or more any higher: say so instead of sizing one.
            Message(QStringLiteral("Le KH du bac doit rester inférieur à 40 °KH : aucun RAC ne peut le "
                                   "dépasser."),
                    vbExclamation);
        } else if (vr < *vmin) {
            Refused(Vol[2]);
            Message(QStringLiteral("RAC sous-dimensionné : volume RAC minimum = ") + Plain(*vmin) +
                        QStringLiteral(" litres."),
                    vbExclamation);
        } else {
            Normal(Vol[2]);
        }
    });
}

void KHRAC::Choisir_Click()
{
    Handled(QStringLiteral("Choisir_Click"), [this] {
        const double c = TypedNumber(ConsoKH->text());
        const double v = TypedNumber(Vol[1]->text());
        if (!SizingPossible(c, v))
            return;
        // Needed because KH[1], KHppm[1], Q and Vol[2] have live handlers: writing Q, for one,
        // would otherwise clear the outlet KH from which the flow has just been computed.
        Busy = true;
        // The proposal assumes a tank at 7 °KH raised by 8 to 15 °KH, and replaces whatever tank
        // alkalinity was typed.
        KH[1]->setText(QStringLiteral("7"));
        KHppm[1]->setText(QStringLiteral("125"));
        dKH->setText(QStringLiteral("8"));
        dKHppm->setText(QStringLiteral("142"));
        KH[2]->setText(QStringLiteral("15"));
        KHppm[2]->setText(QStringLiteral("268"));
        // Each step reads what the one before it wrote: the flow comes from the two KH boxes, then
        // the volume from the flow.
        Q->setText(Plain(ChosenFlow(v, c, TypedNumber(KH[1]->text()), TypedNumber(KH[2]->text()))));
        Vol[2]->setText(Plain(ChosenVolume(Grain(), TypedNumber(Q->text()))));
        CO2(1);
        const Consumption daily = DailyConsumption(TypedNumber(KHppm[1]->text()),
                                                   TypedNumber(KHppm[2]->text()), TypedNumber(Q->text()));
        // Written unrounded at first because the next line computes the CO2 from this text.
        // Rounding either figure has to wait until both are in place.
        KConsoCaCO3->setText(Plain(daily.caco3));
        // One mole of CO2 (44 g) goes with one mole of CaCO3 (100.1 g), so 20.02 g of CaCO3 a day
        // take 20.02 * 44 / 100.1 = 8.8 g of CO2.
        KConsoCO2->setText(Plain(TypedNumber(KConsoCaCO3->text()) * 44 / 100.1));
        KConsoCaCO3->setText(Plain(RoundUp(TypedNumber(KConsoCaCO3->text()), 1)));
        KConsoCO2->setText(Plain(RoundUp(TypedNumber(KConsoCO2->text()), 1)));
        DrawGraph();
        // Lowered before the message, so that the handlers are live again by the time it is shown.
        Busy = false;
        Message(QStringLiteral("Choisissez un RAC dont le volume est égal ou un peu supérieur à") +
                    Vol[2]->text() + QStringLiteral(" litres"),
                vbInformation);
    });
}

// ---- the outlet KH graph --------------------------------------------------------------------------------

void KHRAC::DrawGraph()
{
    // The old drawing goes before the new layout is tried, so a layout that cannot be made does
    // not leave an outdated graph on show.
    Graph->Cls();
    graph_ = LayOutGraph(TypedNumber(Q->text()), TypedNumber(Vol[2]->text()), Grain(),
                         TypedNumber(KH[1]->text()), TypedNumber(KH[2]->text()), Graph->width() * 15);
    if (!graph_)
        return; // nothing to scale: the picture stays blank
    const GraphLayout& g = *graph_;
    QPainter p(&Graph->Image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = Graph->font();
    font.setPointSizeF(7.5);
    p.setFont(font);
    const qreal sx = Graph->width() / qreal(g.SW), sy = Graph->height() / qreal(g.SH);
    // Turns user units into pixels and holds them within 100,000 px of the origin on each axis, so
    // that an extreme outlet KH does not give the painter coordinates beyond its reach.
    const auto at = [&](double x, double y) {
        return QPointF(std::clamp(x * sx, -1e5, 1e5), std::clamp(y * sy, -1e5, 1e5));
    };
    // Turns pixels back into user units, so that text sizes can enter the same sums as g.SW and
    // g.mx. It measures the font set above; at 15 units per pixel a text 20 px wide counts 300.
    const auto width = [&](const QString& s) { return p.fontMetrics().horizontalAdvance(s) / sx; };
    const auto height = [&](const QString&) { return p.fontMetrics().height() / sy; };
    const auto print = [&](double x, double y, const QString& s, const QColor& colour = Qt::black) {
        p.setPen(colour);
        p.drawText(
            QRectF(at(x, y), QSizeF(p.fontMetrics().horizontalAdvance(s) + 2, p.fontMetrics().height())),
            Qt::AlignLeft | Qt::AlignTop, s);
    };
    // Sets the whole pen, colour and width, so a text printed just before has no influence on the
    // line.
    const auto line = [&](double x1, double y1, double x2, double y2, const QColor& colour, qreal pen) {
        p.setPen(QPen(colour, pen));
        p.drawLine(at(x1, y1), at(x2, y2));
    };
    const QColor grid(100, 100, 100);

    const QString title = QStringLiteral("Alcalinité sortie RAC");
    print(g.SW / 2 - width(title) / 2, height(title) / 2, title);
    // The first flow and the first KH give the two black axes, the others the grey grid.
    for (size_t k = 0; k < g.flows.size(); ++k)
        line(g.X(g.flows[k]), g.SH - g.my, g.X(g.flows[k]), g.my, k == 0 ? QColor(Qt::black) : grid, 1);
    for (size_t k = 0; k < g.khs.size(); ++k)
        line(g.mx, g.Y(g.khs[k]), g.SW - g.mx, g.Y(g.khs[k]), k == 0 ? QColor(Qt::black) : grid, 1);
    // Labels share the index k with their lines, so the layout has to supply one label for each
    // flow. The shift to the left is a fixed two characters, whatever the label's length.
    for (size_t k = 0; k < g.flows.size(); ++k)
        print(g.X(g.flows[k]) - width(QStringLiteral(" 0")), g.SH - g.my, g.flowLabels[int(k)]);
    const QString flowTitle = QStringLiteral("Débit [l/h]");
    print(g.SW / 2 - width(flowTitle) / 2, g.SH - 0.5 * g.my, flowTitle);
    for (size_t k = 0; k < g.khs.size(); ++k)
        print(g.mx / 2, g.Y(g.khs[k]) - height(g.khLabels[int(k)]) / 2, g.khLabels[int(k)]);
    print(width(QStringLiteral(" ")), height(QStringLiteral("KH")) / 2, QStringLiteral("KH"));
    // The same horizontal lines are labelled a second time at the right edge, in ppm of CaCO3
    // instead of KH.
    for (size_t k = 0; k < g.khs.size(); ++k)
        print(g.SW - g.mx, g.Y(g.khs[k]) - height(g.ppmLabels[int(k)]) / 2, g.ppmLabels[int(k)]);
    print(g.SW - width(QStringLiteral("ppm CaCO3 ")), height(QStringLiteral("ppm CaCO3")) / 2,
          QStringLiteral("ppm CaCO3"));

    // Drawn after the grid so that the curve lies over it. Each segment carries its own verdict,
    // so the curve can change from green to red along its length.
    for (const GraphLayout::Segment& s : g.curve)
        line(g.X(s.x1), g.Y(s.y1), g.X(s.x2), g.Y(s.y2), s.inRange ? QColor(0, 255, 0) : QColor(255, 0, 0),
             2);

    // The white filling hides the curve under the mark. Both radii use sx, which keeps the mark
    // round even where the vertical scale differs.
    p.setPen(QPen(QColor(0, 0, 255), 2));
    p.setBrush(Qt::white);
    p.drawEllipse(at(g.X(g.markX), g.Y(g.markY)), g.markRadius * sx, g.markRadius * sx);
    p.setBrush(Qt::NoBrush);
    // The caption takes its figures from the boxes, so KH[2] and Q have to be written before this
    // method is called.
    print(g.X(g.markX) + width(QStringLiteral("K")), g.Y(g.markY) - height(QStringLiteral("K")) / 2,
          QStringLiteral("KH ") + KH[2]->text() + QStringLiteral(" @ ") + Q->text() + QStringLiteral(" l/h"));
    // The painter lets go of the image before the widget is asked to show it.
    p.end();
    Graph->update();
}
