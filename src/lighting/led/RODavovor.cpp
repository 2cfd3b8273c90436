#include "RODavovor.h"

#include "ledelectrical.h"
#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/formulas/LightFormulas.h"
#include "shell/platform/DialogHost.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>
#include <memory>

using namespace Ramp;

namespace {

constexpr int kGrey = 224;
const QString CRLF = QStringLiteral("\r\n");

QLineEdit* Box(QWidget* parent, int x, int y, bool display, int w = 62)
{
    auto* e = new QLineEdit(parent);
    e->setGeometry(x, y, w, 22);
    if (display) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, QColor(kGrey, kGrey, kGrey));
        e->setPalette(pal);
    }
    return e;
}

QLabel* Caption(QWidget* parent, const QString& text, int x, int y, int w, int h = 20)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

// Three significant digits; a figure that is no number (a division by zero) stays empty.
QString Fig(double v)
{
    return std::isfinite(v) ? Format3Sig(v) : QString();
}

double V(const QLineEdit* box)
{
    return Led::Num(box->text());
}

double Ceiling(double x)
{
    return -Int(-x);
}

} // namespace

RODavovor::RODavovor() : ToolForm(QStringLiteral("RODavovor"), QStringLiteral("RODavovor"))
{
    BuildControls();
    ConnectHandlers();
}

void RODavovor::BuildControls()
{
    central_ = new QWidget(this);
    setCentralWidget(central_);
    QWidget* c = central_;
    resize(980, 700);

    const char* inputs[] = {"Longueur", "Largeur", "Eclairement", "Lentilles", "Hauteur rampe", "CCT"};
    for (int i = 0; i < 6; ++i)
        Caption(c, QString::fromUtf8(inputs[i]), 8, 8 + 26 * i, 100);
    KL[1] = Box(c, 110, 6, false);
    KL[2] = Box(c, 110, 32, false);
    Lux = Box(c, 110, 58, false);
    Lens = Box(c, 110, 84, false);
    KH = Box(c, 110, 110, false);
    CCT = Box(c, 110, 136, false);
    Caption(c, QStringLiteral("Superficie"), 200, 8, 120);
    KS = Box(c, 330, 6, true);
    Caption(c, QStringLiteral("Flux [Lm]"), 200, 34, 120);
    Flux = Box(c, 330, 32, true);
    Caption(c, QStringLiteral("Diamètre éclairé"), 200, 60, 120);
    Dia = Box(c, 330, 58, true);
    Caption(c, QStringLiteral("Nombre minimum de LEDs"), 420, 8, 200);
    Caption(c, QStringLiteral("2 couleurs"), 420, 34, 80);
    Caption(c, QStringLiteral("1 couleur"), 420, 60, 80);
    for (int i : {1, 2, 0}) {
        const int x = 500 + (i == 0 ? 2 : i - 1) * 66;
        LEDmin2[size_t(i)] = Box(c, x, 32, true);
        LEDmin1[size_t(i)] = Box(c, x, 58, true);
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
    const int top = 196, step = 26;
    for (int r = 0; r < 11; ++r) {
        Caption(c, QString::fromUtf8(rows[r]), 8, top + 30 + r * step, 190);
        Caption(c, QString::fromUtf8(units[r]), 196, top + 30 + r * step, 56);
    }
    auto* cree = new QGroupBox(QStringLiteral("Cree"), c);
    cree->setGeometry(250, top, 250, 30 + 11 * step + 8);
    auto* multi = new QGroupBox(QStringLiteral("Multichip"), c);
    multi->setGeometry(506, top, 100, 30 + 11 * step + 8);
    auto* two = new QGroupBox(QStringLiteral("2 couleurs de Multichip"), c);
    two->setGeometry(612, top, 250, 30 + 11 * step + 8);
    auto title = [&](int index, QWidget* parent, int x, const QString& text) {
        CCTlab[size_t(index)] = Caption(parent, text, x, 14, 80, 16);
        CCTlab[size_t(index)]->setCursor(Qt::PointingHandCursor);
        CCTlab[size_t(index)]->installEventFilter(this);
    };
    auto y = [&](int row) { return 28 + row * step; };
    // Discrete columns.
    for (int i : {1, 2, 0}) {
        const int x = 8 + (i == 0 ? 2 : i - 1) * 80;
        if (i != 0) {
            CreeRatio[size_t(i)] = Box(cree, x, y(0), true, 74);
            Creetype[size_t(i)] = new QComboBox(cree);
            Creetype[size_t(i)]->setGeometry(x, y(1), 74, 22);
            CreePLED[size_t(i)] = Box(cree, x, y(2), false, 74);
            CreeILED[size_t(i)] = Box(cree, x, y(3), false, 74);
            CreeVLED[size_t(i)] = Box(cree, x, y(4), true, 74);
        }
        CreeEff[size_t(i)] = Box(cree, x, y(5), true, 74);
        CreeNum[size_t(i)] = Box(cree, x, y(6), i == 0, 74);
        CreeP[size_t(i)] = Box(cree, x, y(7), true, 74);
        CreeFlux[size_t(i)] = Box(cree, x, y(8), true, 74);
    }
    CreeLux = Box(cree, 168, y(9), true, 74);
    CreeCCT = Box(cree, 168, y(10), true, 74);
    title(1, cree, 8, QStringLiteral("6.500K"));
    title(2, cree, 88, QStringLiteral("Royal Blue"));
    title(0, cree, 168, QStringLiteral("Total"));
    // One-colour multichip.
    MCtype[3] = new QComboBox(multi);
    MCtype[3]->setGeometry(8, y(1), 84, 22);
    MCPLED[3] = Box(multi, 8, y(2), false, 84);
    MCILED[3] = Box(multi, 8, y(3), false, 84);
    MCVLED[3] = Box(multi, 8, y(4), true, 84);
    MCeff[3] = Box(multi, 8, y(5), true, 84);
    McNum[3] = Box(multi, 8, y(6), false, 84);
    MCP[3] = Box(multi, 8, y(7), true, 84);
    MCFlux[3] = Box(multi, 8, y(8), true, 84);
    MCLux[3] = Box(multi, 8, y(9), true, 84);
    MCCCT[3] = Box(multi, 8, y(10), true, 84);
    title(3, multi, 8, QStringLiteral("15.000K"));
    // Two-colour multichip.
    for (int i : {1, 2, 0}) {
        const int x = 8 + (i == 0 ? 2 : i - 1) * 80;
        if (i != 0) {
            MCratio[size_t(i)] = Box(two, x, y(0), true, 74);
            MCtype[size_t(i)] = new QComboBox(two);
            MCtype[size_t(i)]->setGeometry(x, y(1), 74, 22);
            MCPLED[size_t(i)] = Box(two, x, y(2), false, 74);
            MCILED[size_t(i)] = Box(two, x, y(3), false, 74);
            MCVLED[size_t(i)] = Box(two, x, y(4), true, 74);
        }
        MCeff[size_t(i)] = Box(two, x, y(5), true, 74);
        McNum[size_t(i)] = Box(two, x, y(6), i == 0, 74);
        MCP[size_t(i)] = Box(two, x, y(7), true, 74);
        MCFlux[size_t(i)] = Box(two, x, y(8), true, 74);
    }
    MCLux[0] = Box(two, 168, y(9), true, 74);
    MCCCT[0] = Box(two, 168, y(10), true, 74);
    title(4, two, 8, QStringLiteral("10.000K"));
    title(5, two, 88, QStringLiteral("20.000K"));
    title(6, two, 168, QStringLiteral("Total"));
    Caption(c, QStringLiteral("Liste drivers : cliquer sur le titre"), 620, 170, 300);

    ListTitle = Caption(c, QStringLiteral("Liste drivers"), 8, top + 30 + 11 * step + 20, 900);
    List = new QListWidget(c);
    List->setGeometry(8, top + 30 + 11 * step + 42, 860, 150);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSizeF(8.25);
    List->setFont(mono);
    Print = new QPushButton(QStringLiteral("Print"), c);
    Print->setGeometry(880, top + 30 + 11 * step + 42, 80, 26);
    Print->setToolTip(QStringLiteral("Ctrl pour obtenir la liste dans le presse papier"));
    Print->installEventFilter(this);
}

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
            return false;
        }
    }
    return ToolForm::eventFilter(watched, event);
}

void RODavovor::Paint(QLineEdit* box, bool red)
{
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, red ? QColor(255, 0, 0) : QColor(kGrey, kGrey, kGrey));
    box->setPalette(pal);
}

const MultichipType* RODavovor::TypeOf(int column) const
{
    const int k = MCtype[size_t(column)]->currentIndex();
    if (k < 0 || k >= int(kMultichips.size()))
        return nullptr;
    return &kMultichips[size_t(k)];
}

void RODavovor::ResetControls()
{
    {
        std::vector<std::unique_ptr<QSignalBlocker>> quiet;
        for (QObject* o : central_->findChildren<QObject*>())
            quiet.push_back(std::make_unique<QSignalBlocker>(o));
        for (QLineEdit* e : central_->findChildren<QLineEdit*>())
            e->clear();
        for (QLineEdit* e : {CreeNum[0], McNum[0], CreeCCT, MCCCT[0], MCCCT[3]})
            Paint(e, false);
        KL[1]->setText(QStringLiteral("150"));
        KL[2]->setText(QStringLiteral("90"));
        Lux->setText(QStringLiteral("20000"));
        Lens->setText(QStringLiteral("60"));
        KH->setText(QStringLiteral("30"));
        CCT->setText(QStringLiteral("15000"));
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
    LedSel = {};
    ListColumn = 0;
    Catalogue = Led::ReadLedCatalogue();
    catalogueMissing_ = !Catalogue.found;
    if (!catalogueMissing_)
        FillLists();
}

void RODavovor::FillLists()
{
    {
        const QSignalBlocker a(Creetype[1]), b(Creetype[2]);
        for (int j = 1; j <= Catalogue.LedCount; ++j) {
            const Led::LedRecord& r = Catalogue.at(j);
            if (r.Name.isEmpty() && r.SpectrumType == 0 && r.Efficacy == 0)
                continue; // an empty entry
            const double peak = Led::PeakWavelength(r.Name);
            if (r.SpectrumType == 1)
                Creetype[1]->addItem(r.Name, j);
            else if (r.SpectrumType == 0 && peak >= 450 && peak < 500)
                Creetype[2]->addItem(r.Name, j);
        }
        Creetype[1]->setCurrentIndex(-1);
        Creetype[2]->setCurrentIndex(-1);
    }
    for (int i : {1, 2}) {
        QComboBox* list = Creetype[size_t(i)];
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

bool RODavovor::ReadParameter(const QString& key, ListReader& in)
{
    if (catalogueMissing_)
        return false;
    if (key == QStringLiteral("L")) {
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
        G_SkipSave = true;
        UnloadForm();
        return;
    }
    show();
    ListColumn = 0;
    Calcul1();
}

// ---------------------------------------------------------------------------------------------
// Geometry and goal

void RODavovor::KL_Change(int)
{
    Calcul1();
}

void RODavovor::Lux_Change()
{
    Calcul1();
}

void RODavovor::Lens_Change()
{
    Guarded(QStringLiteral("Lens_Change"), [this] {
        const double v = V(Lens);
        if (v < 1 || v > 179) {
            MsgBoxLogged(QStringLiteral("L'angle doit être comprise entre 1 et 179°"), vbExclamation,
                         windowTitle());
            Lens->setText(QStringLiteral("90"));
        }
        Calcul1();
    });
}

void RODavovor::KH_Change()
{
    const double v = V(KH);
    if (v < 1) {
        MsgBoxLogged(QStringLiteral("La rampe doit être au-dessus de l'eau !"), vbExclamation, windowTitle());
        KH->setText(QStringLiteral("1"));
    }
    Calcul1();
}

void RODavovor::CCT_Change()
{
    Guarded(QStringLiteral("CCT_Change"), [this] {
        const double v = V(CCT);
        if (!(v >= 10000 && v <= 20000)) {
            for (QLineEdit* e : {CreeCCT, MCCCT[0], MCCCT[3]}) {
                e->clear();
                Paint(e, true);
            }
            return;
        }
        MCCCT[3]->setText(Str(v));
        QString t = Str(v).mid(1);
        if (t.size() > 3)
            t.insert(t.size() - 3, u'.');
        CCTlab[3]->setText(t + u'K');
        MCVfi(3);
        Calcul1();
        for (QLineEdit* e : {CreeCCT, MCCCT[0], MCCCT[3]})
            Paint(e, false);
    });
}

// ---------------------------------------------------------------------------------------------
// Design computation

void RODavovor::Calcul1()
{
    Guarded(QStringLiteral("Calcul1"), [this] {
        const QString caption = windowTitle();
        if (V(KL[1]) == 0) {
            MsgBoxLogged(QStringLiteral("La longueur ne peut pas être nulle"), vbExclamation, caption);
            return;
        }
        if (V(KL[2]) == 0) {
            MsgBoxLogged(QStringLiteral("La largeur ne peut pas être nulle"), vbExclamation, caption);
            return;
        }
        if (V(Lux) == 0) {
            MsgBoxLogged(QStringLiteral("L'éclairement ne peut pas être nul"), vbExclamation, caption);
            return;
        }
        // A size beyond every number reads as no number: nothing is computed from it.
        for (const QLineEdit* box : {KL[1], KL[2], Lux, Lens, KH, CCT})
            if (!std::isfinite(V(box)))
                return;
        const Geometry g = ComputeGeometry(V(KL[1]), V(KL[2]), V(Lux), V(Lens), V(KH), V(CCT));
        TankSurface = g.surface;
        KS->setText(g.KS);
        Flux->setText(g.Flux);
        Dia->setText(g.Dia);
        for (int i : {1, 2, 0}) {
            LEDmin1[size_t(i)]->setText(g.LEDmin1[size_t(i)]);
            LEDmin2[size_t(i)]->setText(g.LEDmin2[size_t(i)]);
        }
        MCratio[2]->setText(g.MCratio[2]);
        MCratio[1]->setText(g.MCratio[1]);
        CreenumEval();
        MCnumEval();
        Calcul2();
    });
}

void RODavovor::CreenumEval()
{
    Guarded(QStringLiteral("CreenumEval"), [this] {
        if (!(V(CreePLED[1]) > 0 && V(CreePLED[2]) > 0))
            return;
        TankSurface = V(KL[1]) * V(KL[2]) / 10000;
        const double flux = V(Lux) * TankSurface;
        // No goal, no flux or an LED without efficacy: the counts are left as they are.
        const auto mix =
            DiscreteCounts(flux, V(CreePLED[1]), V(CreeEff[1]), V(CreePLED[2]), V(CreeEff[2]), V(CCT));
        if (!mix) {
            // An LED of the catalogue without efficacy gives no light to mix: the design stays empty,
            // and the user is told which LED is the cause.
            for (int i = 1; i <= 2; ++i)
                if (flux > 0 && !(V(CreeEff[size_t(i)]) > 0)) {
                    MsgBoxLogged(QStringLiteral("L'efficacité de la LED ") +
                                     Creetype[size_t(i)]->currentText() +
                                     QStringLiteral(" est nulle : la conception à LEDs discrètes est "
                                                    "impossible."),
                                 vbExclamation, windowTitle());
                    break;
                }
            return;
        }
        Busy = true;
        CreeNum[1]->setText(Str(Int(mix->white + 0.5)));
        Busy = false;
        CreeNum[2]->setText(Str(Int(mix->blue + 0.5)));
        CreeRatio[1]->setText(Fig(mix->whiteShare * 100));
        CreeRatio[2]->setText(Fig((1 - mix->whiteShare) * 100));
    });
}

void RODavovor::MCnumEval()
{
    Guarded(QStringLiteral("MCnumEval"), [this] {
        const QString zeroPower = QStringLiteral("La puissance par LED ne peut pas être nulle");
        const double p1 = V(MCPLED[1]), p2 = V(MCPLED[2]), p3 = V(MCPLED[3]);
        const double e1 = V(MCeff[1]), e2 = V(MCeff[2]), e3 = V(MCeff[3]);
        const double r1 = V(MCratio[1]), r2 = V(MCratio[2]);
        const double flux = V(Flux);
        // Each pass adds one LED; the first guess starts just below the answer, and the bound keeps an
        // absurd goal from holding the window.
        constexpr int kMaxPasses = 2000;
        if (p1 == 0 || p2 == 0) {
            MsgBoxLogged(zeroPower, vbExclamation, windowTitle());
        } else {
            if (r1 != 0 && e1 > 0) {
                const double guess = Int(flux / (e2 * p1 * r2 / r1 + e1 * p1)) - 1;
                if (std::isfinite(guess))
                    McNum[1]->setText(Str(guess));
            } else if (r1 == 0 && e2 > 0) {
                const double guess = Int(flux / (e1 * p2 * r1 / r2 + e2 * p2)) - 1;
                if (std::isfinite(guess))
                    McNum[2]->setText(Str(guess));
            }
            MCFlux[0]->setText(QStringLiteral("0"));
            for (int pass = 0; pass < kMaxPasses && flux > V(MCFlux[0]); ++pass) {
                // A count so large that one more LED is the same number can never close the gap.
                if (V(McNum[r1 != 0 ? 1 : 2]) + 1 == V(McNum[r1 != 0 ? 1 : 2]))
                    break;
                if (r1 != 0) {
                    McNum[1]->setText(Str(V(McNum[1]) + 1));
                    McNum[2]->setText(Str(Ceiling(V(McNum[1]) * p1 / p2 * r2 / r1)));
                } else {
                    McNum[2]->setText(Str(V(McNum[2]) + 1));
                    McNum[1]->setText(Str(Ceiling(V(McNum[2]) * p2 / p1 * r1 / r2)));
                }
                if (V(MCFlux[0]) == 0)
                    break;
            }
        }
        if (p3 == 0) {
            MsgBoxLogged(zeroPower, vbExclamation, windowTitle());
            return;
        }
        if (e3 == 0)
            return;
        MCFlux[3]->setText(QStringLiteral("0"));
        const double guess = Int(flux / e3 / p3) - 1;
        if (std::isfinite(guess))
            McNum[3]->setText(Str(guess));
        for (int pass = 0; pass < kMaxPasses && flux > V(MCFlux[3]); ++pass) {
            if (V(McNum[3]) + 1 == V(McNum[3]))
                break;
            McNum[3]->setText(Str(V(McNum[3]) + 1));
            if (V(MCFlux[3]) == 0)
                break;
        }
    });
}

void RODavovor::Calcul2()
{
    Guarded(QStringLiteral("Calcul2"), [this] {
        const QString caption = windowTitle();
        if (V(KL[1]) == 0) {
            MsgBoxLogged(QStringLiteral("La longueur ne peut pas être nulle"), vbExclamation, caption);
            return;
        }
        if (V(KL[2]) == 0) {
            MsgBoxLogged(QStringLiteral("La largeur ne peut pas être nulle"), vbExclamation, caption);
            return;
        }
        TankSurface = V(KL[1]) * V(KL[2]) / 10000;
        for (int i : {1, 2})
            CreeP[size_t(i)]->setText(Fig(V(CreePLED[size_t(i)]) * V(CreeNum[size_t(i)])));
        CreeP[0]->setText(Fig(V(CreeP[1]) + V(CreeP[2])));
        if (V(CreeP[0]) > 0)
            CreeEff[0]->setText(
                Fig((V(CreeEff[1]) * V(CreeP[1]) + V(CreeP[2]) * V(CreeEff[2])) / V(CreeP[0])));
        for (int i : {1, 2, 0})
            CreeFlux[size_t(i)]->setText(Fig(V(CreeP[size_t(i)]) * V(CreeEff[size_t(i)])));
        CreeLux->setText(Fig(V(CreeFlux[0]) / TankSurface));
        if (V(CreeFlux[0]) > 0) {
            const float c = MixCct(float(V(CreeFlux[2]) / V(CreeFlux[0])));
            CreeCCT->setText(c > 0 ? Fig(c) : QStringLiteral("?"));
        }
        for (int i : {1, 2})
            MCP[size_t(i)]->setText(Fig(V(MCPLED[size_t(i)]) * V(McNum[size_t(i)])));
        MCP[0]->setText(Fig(V(MCP[1]) + V(MCP[2])));
        MCP[3]->setText(Fig(V(MCPLED[3]) * V(McNum[3])));
        if (V(MCP[0]) > 0)
            MCeff[0]->setText(Fig((V(MCeff[1]) * V(MCP[1]) + V(MCP[2]) * V(MCeff[2])) / V(MCP[0])));
        for (int i : {1, 2, 0, 3})
            MCFlux[size_t(i)]->setText(Fig(V(MCP[size_t(i)]) * V(MCeff[size_t(i)])));
        MCLux[0]->setText(Fig(V(MCFlux[0]) / TankSurface));
        if (V(MCP[0]) > 0)
            MCCCT[0]->setText(MultichipMixCct(V(MCP[2]), V(MCP[0])));
        MCLux[3]->setText(Fig(V(MCFlux[3]) / TankSurface));
        ShowDriverList(ListColumn, false);
    });
}

// ---------------------------------------------------------------------------------------------
// Column model and per-LED inputs

void RODavovor::CreeVfi(int index)
{
    Guarded(QStringLiteral("CreeVfi"), [this, index] {
        const int sel = LedSel[size_t(index)];
        if (sel <= 0)
            return; // no LED of this kind in the catalogue: the column stays empty
        const Led::LedRecord& r = Catalogue.at(sel);
        const ColumnFigures f = DiscreteColumn(r.VoltageFactor, r.Efficacy, V(CreeILED[size_t(index)]));
        CreeVLED[size_t(index)]->setText(f.voltage);
        CreePLED[size_t(index)]->setText(f.power);
        CreeEff[size_t(index)]->setText(f.efficacy);
    });
}

void RODavovor::MCVfi(int index)
{
    Guarded(QStringLiteral("MCVfi"), [this, index] {
        const MultichipType* type = TypeOf(index);
        if (!type)
            return;
        const double t = index == 1 ? 10 : index == 2 ? 20 : V(CCT) / 1000;
        const ColumnFigures f = MultichipColumn(*type, V(MCILED[size_t(index)]), t);
        MCVLED[size_t(index)]->setText(f.voltage);
        MCPLED[size_t(index)]->setText(f.power);
        MCeff[size_t(index)]->setText(f.efficacy);
    });
}

void RODavovor::CreeILED_Change(int index)
{
    RunReported(
        this, QStringLiteral("CreeILED_Change dans RODavovor"),
        [this, index] {
            const size_t i = size_t(index);
            if (LedSel[i] <= 0)
                return;
            if (!Busy) {
                Busy = true;
                FilterNumericInput(Busy, CreeILED[i]);
                const double max = Catalogue.at(LedSel[i]).MaxCurrent;
                if (V(CreeILED[i]) == 0) {
                    CreeVLED[i]->clear();
                    CreePLED[i]->clear();
                } else if (V(CreeILED[i]) > max) {
                    MsgBoxLogged(DiscreteLimitMessage(max), vbExclamation, windowTitle());
                    CreeILED[i]->setText(Str(max));
                }
            }
            CreeVfi(index);
            Busy = false;
            Calcul2();
        },
        [this] { Busy = false; });
}

void RODavovor::CreePLED_Change(int index)
{
    RunReported(
        this, QStringLiteral("CreePLED_Change dans RODavovor"),
        [this, index] {
            const size_t i = size_t(index);
            if (Busy || LedSel[i] <= 0)
                return;
            Busy = true;
            FilterNumericInput(Busy, CreePLED[i]);
            const double p = V(CreePLED[i]);
            const Led::LedRecord& r = Catalogue.at(LedSel[i]);
            if (p == 0) {
                CreeVLED[i]->clear();
                CreeILED[i]->clear();
                CreeEff[i]->clear();
            } else {
                const Led::PowerSolution s = Led::SolveCurrentForPower(r.VoltageFactor, p);
                CreeVLED[i]->setText(Fig(s.voltage));
                CreeILED[i]->setText(Led::CurrentText(s));
                if (V(CreeILED[i]) > r.MaxCurrent) {
                    MsgBoxLogged(DiscreteLimitMessage(r.MaxCurrent), vbExclamation, windowTitle());
                    CreeILED[i]->setText(Str(r.MaxCurrent));
                }
            }
            Busy = false;
            Calcul2();
        },
        [this] { Busy = false; });
}

void RODavovor::MCILED_Change(int index)
{
    RunReported(
        this, QStringLiteral("MCILED_Change dans RODavovor"),
        [this, index] {
            const size_t i = size_t(index);
            if (!TypeOf(index))
                return;
            // Left clear on purpose: the power written by the column model then runs its handler in
            // full, which turns it back into a current and checks the power limit.
            if (!Busy) {
                FilterNumericInput(Busy, MCILED[i]);
                if (V(MCILED[i]) == 0) {
                    MCVLED[i]->clear();
                    MCPLED[i]->clear();
                }
            }
            MCVfi(index);
            Busy = false;
            Calcul2();
        },
        [this] { Busy = false; });
}

void RODavovor::MCPLED_Change(int index)
{
    RunReported(
        this, QStringLiteral("MCPLED_Change dans RODavovor"),
        [this, index] {
            const size_t i = size_t(index);
            const MultichipType* type = TypeOf(index);
            if (!type)
                return;
            if (Busy) {
                Calcul2();
                return;
            }
            Busy = true;
            FilterNumericInput(Busy, MCPLED[i]);
            const double p = V(MCPLED[i]);
            if (p == 0) {
                MCVLED[i]->clear();
                MCILED[i]->clear();
                MCeff[i]->clear();
            } else {
                const MultichipSolution s = SolveMultichipPower(*type, p);
                MCVLED[i]->setText(Fig(type->series * s.chipVoltage));
                MCILED[i]->setText(Fig(1000 * type->parallel * s.stringCurrent));
                if (V(MCILED[i]) * V(MCVLED[i]) / 1000 > 1.1 * type->watts) {
                    MsgBoxLogged(MultichipLimitMessage(type->watts), vbExclamation, windowTitle());
                    MCPLED[i]->setText(Fig(type->watts));
                    MCILED[i]->setText(Fig(V(MCPLED[i]) * 1000 / V(MCVLED[i])));
                }
            }
            Busy = false;
            Calcul2();
        },
        [this] { Busy = false; });
}

void RODavovor::CreeNum_Change(int index)
{
    RunReported(
        this, QStringLiteral("CreeNum_Change dans RODavovor"),
        [this, index] {
            if (Busy)
                return;
            Busy = true;
            if (index != 0) {
                CreeNum[0]->setText(Fig(V(CreeNum[1]) + V(CreeNum[2])));
                Calcul2();
                Paint(CreeNum[0], V(LEDmin2[0]) > V(CreeNum[0]));
            }
            Busy = false;
        },
        [this] { Busy = false; });
}

void RODavovor::McNum_Change(int index)
{
    RunReported(
        this, QStringLiteral("McNum_Change dans RODavovor"),
        [this, index] {
            if (Busy)
                return;
            Busy = true;
            if (index != 0) {
                McNum[0]->setText(Fig(V(McNum[1]) + V(McNum[2])));
                Calcul2();
                if (index != 3)
                    Paint(McNum[0], V(LEDmin2[0]) > V(McNum[0]));
            }
            Busy = false;
        },
        [this] { Busy = false; });
}

void RODavovor::Creetype_Click(int index)
{
    const int item = Creetype[size_t(index)]->currentIndex();
    LedSel[size_t(index)] = item < 0 ? 0 : Creetype[size_t(index)]->itemData(item).toInt();
    CreeILED_Change(index);
    CreenumEval();
}

void RODavovor::MCtype_Click(int index)
{
    Guarded(QStringLiteral("MCtype_Click"), [this, index] {
        const MultichipType* type = TypeOf(index);
        if (!type)
            return;
        MCPLED[size_t(index)]->setText(Fig(type->watts));
        MCPLED_Change(index);
        MCnumEval();
    });
}

// ---------------------------------------------------------------------------------------------
// Drivers and report

namespace {

struct ColumnSource {
    QLineEdit *count, *volts, *current;
    QComboBox* type;
};

} // namespace

void RODavovor::CCTlab_Click(int index)
{
    ShowDriverList(index, true);
}

void RODavovor::ShowDriverList(int index, bool sayWhenEmpty)
{
    Guarded(QStringLiteral("CCTlab_Click"), [this, index, sayWhenEmpty] {
        if (index < 1 || index > 5)
            return;
        const ColumnSource c = index == 1   ? ColumnSource{CreeNum[1], CreeVLED[1], CreeILED[1], Creetype[1]}
                               : index == 2 ? ColumnSource{CreeNum[2], CreeVLED[2], CreeILED[2], Creetype[2]}
                               : index == 3 ? ColumnSource{McNum[3], MCVLED[3], MCILED[3], MCtype[3]}
                               : index == 4 ? ColumnSource{McNum[1], MCVLED[1], MCILED[1], MCtype[1]}
                                            : ColumnSource{McNum[2], MCVLED[2], MCILED[2], MCtype[2]};
        List->clear();
        const double n = V(c.count);
        // A count with a fraction, or beyond what can be wired, lists nothing.
        const bool whole = n == Int(n) && n >= 0 && n <= kMaxLayoutLeds;
        const std::vector<DriverLayout> layouts =
            whole ? DriverLayouts(int(n), V(c.volts), V(c.current)) : std::vector<DriverLayout>{};
        MinCost = MinimumCost(layouts);
        ListTitle->setText(QStringLiteral("Drivers et configurations possibles pour ") + c.count->text() +
                           (index <= 2 ? QStringLiteral(" Cree ") : QStringLiteral(" Multichip ")) +
                           c.type->currentText() + u' ' + CCTlab[size_t(index)]->text());
        if (n == 0) {
            MsgBoxLogged(QStringLiteral("Pas besoin de driver puisqu'il n'y a aucune LED !"), vbExclamation,
                         windowTitle());
            return;
        }
        for (const DriverLayout& l : layouts)
            List->addItem(ScreenLine(l, MinCost));
        List->show();
        ListTitle->show();
        ListColumn = index;
        if (layouts.empty() && sayWhenEmpty)
            MsgBoxLogged(QStringLiteral("Aucune configuration de drivers ne peut alimenter ") +
                             c.count->text().trimmed() + QStringLiteral(" LEDs.") + u'\n' +
                             QStringLiteral("Choisissez un autre nombre de LEDs : un nombre premier, par "
                                            "exemple, ne se répartit pas en groupes égaux."),
                         vbExclamation, windowTitle());
    });
}

QString RODavovor::DesignText() const
{
    auto count = [](const QLineEdit* box) { return Str(V(box)); };
    if (ListColumn == 1 || ListColumn == 2) {
        // The report names the LEDs chosen in the two lists.
        return count(CreeNum[1]) + u' ' + Creetype[1]->currentText() + QStringLiteral(" +") +
               count(CreeNum[2]) + u' ' + Creetype[2]->currentText() + u' ';
    }
    if (ListColumn == 3)
        return count(McNum[3]) + QStringLiteral(" Multichip ") + CCT->text() + u'K';
    return count(McNum[1]) + QStringLiteral(" Multichip 10.000 et") + count(McNum[2]) +
           QStringLiteral(" 20.000K");
}

QString RODavovor::PdfPath()
{
    return G_DataPath + QStringLiteral("/MyFiles/RODavovor.pdf");
}

void RODavovor::Print_MouseUp(Qt::KeyboardModifiers modifiers)
{
    Guarded(QStringLiteral("Print_Click"), [this, modifiers] {
        if (ListColumn == 0) {
            MsgBoxLogged(
                QStringLiteral("Sélectionnez d'abord une liste à imprimer en cliquant sur le titre d'une "
                               "colonne"),
                vbExclamation, windowTitle());
            return;
        }
        if (List->count() == 0) {
            MsgBoxLogged(
                QStringLiteral("La liste des drivers est vide : il n'y a rien à imprimer ni à copier."),
                vbExclamation, windowTitle());
            return;
        }
        if (modifiers == Qt::ControlModifier) {
            QStringList lines;
            for (int i = 0; i < List->count(); ++i)
                lines << List->item(i)->text();
            QGuiApplication::clipboard()->clear();
            QGuiApplication::clipboard()->setText(ClipboardText(lines));
            MsgBoxLogged(QStringLiteral("La liste est dans le presse-papier"), vbInformation, windowTitle());
            return;
        }
        PrintReport();
    });
}

void RODavovor::PrintReport()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    const bool toPdf = info.isNull();
    const QString device = toPdf ? QDir::toNativeSeparators(PdfPath()) : info.printerName();
    if (MsgBoxLogged(QStringLiteral("Voulez-vous imprimer les combinaisons de drivers") + CRLF +
                         QStringLiteral("pour ") + DesignText() + CRLF + QStringLiteral("sur l'imprimante ") +
                         device + QStringLiteral(" ?"),
                     vbQuestion + vbYesNo, windowTitle()) != vbYes)
        return;

    // The report as lines of text at character columns, each with its style.
    struct Line {
        QString text;
        bool bold = false, underline = false, title = false;
    };
    std::vector<Line> lines;
    QString current;
    auto tab = [&current, &lines](int column) {
        if (current.size() > column - 1) {
            lines.push_back({current});
            current.clear();
        }
        current = current.leftJustified(column - 1, u' ');
    };
    auto end = [&current, &lines](bool bold = false, bool underline = false) {
        lines.push_back({current, bold, underline});
        current.clear();
    };
    tab(10);
    current += QStringLiteral("ROD avovor");
    lines.push_back({current, true, false, true});
    current.clear();
    end();
    tab(15);
    current += QStringLiteral("Dudidure : ") + KL[1]->text() + QStringLiteral(" x ") + KL[2]->text() +
               QStringLiteral(" cm = ") + KS->text() + QStringLiteral(" m²");
    end();
    tab(15);
    current += QStringLiteral("Lentilles : ") + Lens->text() + QStringLiteral("° à ") + KH->text() +
               QStringLiteral(" cm de l'eau");
    end();
    tab(15);
    current += QStringLiteral("Objectif CCT :") + Format3Sig(V(CCT)) + QStringLiteral("K éclairement :") +
               Format3Sig(V(Lux)) + QStringLiteral(" Lux");
    end();
    const int design = ListColumn <= 2 ? 1 : ListColumn == 3 ? 3 : 4;
    tab(15);
    QString total;
    bool warn = false;
    QString count, minimum;
    if (design == 1) {
        current += QStringLiteral("Résultat CCT :") + CreeCCT->text() + QStringLiteral("K éclairement :") +
                   CreeLux->text() + QStringLiteral(" Lux");
        total = QStringLiteral("Total :") + DesignText() + CreeP[0]->text() + QStringLiteral("W ") +
                CreeFlux[0]->text() + QStringLiteral(" Lumens ") + CreeEff[0]->text() +
                QStringLiteral(" Lm/W");
        warn = V(LEDmin2[0]) > V(CreeNum[0]);
        count = CreeNum[0]->text();
        minimum = LEDmin2[0]->text();
    } else if (design == 3) {
        current += QStringLiteral("Résultat CCT : ") + MCCCT[3]->text() + QStringLiteral("K éclairement : ") +
                   MCLux[3]->text() + QStringLiteral(" Lux");
        total = QStringLiteral("Total :") + DesignText() + MCP[3]->text() + QStringLiteral("W ") +
                MCFlux[3]->text() + QStringLiteral(" Lumens ") + MCeff[3]->text() + QStringLiteral(" Lm/W");
        warn = V(LEDmin1[0]) > V(McNum[3]);
        count = McNum[3]->text();
        minimum = LEDmin1[0]->text();
    } else {
        current += QStringLiteral("Résultat CCT : ") + MCCCT[0]->text() + QStringLiteral("K éclairement : ") +
                   MCLux[0]->text() + QStringLiteral(" Lux");
        total = QStringLiteral("Total :") + DesignText() + MCP[0]->text() + QStringLiteral("W ") +
                MCFlux[0]->text() + QStringLiteral(" Lumens ") + MCeff[0]->text() + QStringLiteral(" Lm/W");
        warn = V(LEDmin2[0]) > V(McNum[0]);
        count = McNum[0]->text();
        minimum = LEDmin2[0]->text();
    }
    end();
    end();
    tab(design == 1 ? 11 : 10);
    current += total;
    end(true, true);
    if (warn) {
        end();
        tab(10);
        current += QStringLiteral("! Nombre total de LEDs (") + count +
                   QStringLiteral(") inférieur au nombre préconisé (") + minimum + QStringLiteral(") !");
        end(true);
    }
    const std::vector<int> columns = design == 1   ? std::vector<int>{1, 2}
                                     : design == 3 ? std::vector<int>{3}
                                                   : std::vector<int>{4, 5};
    for (int c : columns) {
        ShowDriverList(c, false);
        if (c != 3) {
            end();
            tab(10);
            if (c <= 2)
                current += CreeNum[size_t(c)]->text() + QStringLiteral(" Cree ") + CCTlab[size_t(c)]->text() +
                           CreeP[size_t(c)]->text() + QStringLiteral("W ") + CreeFlux[size_t(c)]->text() +
                           QStringLiteral(" Lumens ") + CreeEff[size_t(c)]->text() + QStringLiteral(" Lm/W");
            else
                current += McNum[size_t(c - 3)]->text() + QStringLiteral(" Multichip ") +
                           CCTlab[size_t(c)]->text() + MCP[size_t(c - 3)]->text() + QStringLiteral("W ") +
                           MCFlux[size_t(c - 3)]->text() + QStringLiteral(" Lumens ") +
                           MCeff[size_t(c - 3)]->text() + QStringLiteral(" Lm/W");
            end(true);
        }
        end();
        tab(11);
        current += QStringLiteral("Coût");
        tab(19);
        current += QStringLiteral("             DRIVERs             ");
        tab(56);
        current += QStringLiteral("              LEDs              ");
        end();
        const char* heads[] = {"rel.",    "Nbre",  "Puissance", "Tension", "Courant",
                               "Parall.", "Série", "Tension",   "Courant"};
        const int at[] = {11, 19, 25, 36, 45, 56, 65, 72, 81};
        for (int h = 0; h < 9; ++h) {
            tab(at[h]);
            current += QString::fromUtf8(heads[h]);
        }
        end();
        const bool multi = c >= 3;
        const int k = c == 1 ? 1 : c == 2 ? 2 : c == 3 ? 3 : c - 3;
        const double volts = multi ? V(MCVLED[size_t(k)]) : V(CreeVLED[size_t(k)]);
        const double ma = multi ? V(MCILED[size_t(k)]) : V(CreeILED[size_t(k)]);
        const double n = multi ? V(McNum[size_t(k)]) : V(CreeNum[size_t(k)]);
        const bool whole = n == Int(n) && n >= 0 && n <= kMaxLayoutLeds;
        const std::vector<DriverLayout> layouts =
            whole ? DriverLayouts(int(n), volts, ma) : std::vector<DriverLayout>{};
        if (layouts.empty() && n > 0) {
            // An empty table would read as a column that needs no driver.
            tab(11);
            current += QStringLiteral("Aucune configuration de drivers ne peut alimenter ") +
                       Str(n).trimmed() + QStringLiteral(" LEDs.");
            end(true);
        }
        for (const DriverLayout& l : layouts) {
            const QStringList values = PrinterValues(l, MinCost, volts, ma);
            for (int v = 0; v < values.size(); ++v) {
                tab(kPrinterColumns[size_t(v)]);
                current += values[v];
            }
            end();
        }
    }
    end();
    tab(42);
    current += windowTitle() + QStringLiteral(" - Pelvarion, conception de rampes LED");
    end();

    QPrinter printer(QPrinter::HighResolution);
    QString target = device;
    if (toPdf) {
        QDir().mkpath(QFileInfo(PdfPath()).absolutePath());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(PdfPath());
    } else {
        printer.setPrinterName(info.printerName());
    }
    QPainter p;
    if (!p.begin(&printer)) {
        MsgBoxLogged(
            QStringLiteral("Pas d'imprimante trouvée ou elle n'est pas prête ou elle manque de papier"),
            vbExclamation, windowTitle());
        return;
    }
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    double y = 0;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    for (const Line& l : lines) {
        QFont f = font;
        f.setPointSize(l.title ? 14 : 9);
        f.setBold(l.bold);
        f.setUnderline(l.underline);
        p.setFont(f);
        const QFontMetricsF m(f, &printer);
        if (y + m.height() > page.height()) {
            printer.newPage();
            y = 0;
        }
        p.drawText(QPointF(0, y + m.ascent()), l.text);
        y += m.height();
    }
    p.end();
}
