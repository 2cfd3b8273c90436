// The LED ramp design window's driver lists, their copy to the clipboard, and the printed report.

#include "RODavovor.h"

#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/LinePrinter.h"
#include "shell/dialogs/MsgBox.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace Ramp;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The boxes of a column that has a driver list: 1 and 2 the discrete LEDs, 3 the one-colour
// multichip, 4 and 5 the two multichip colours.
struct ColumnSource {
    QLineEdit *count, *volts, *current;
    QComboBox* type;
    QLineEdit *power, *flux, *efficacy;
    QString kind; // as the list title and the report name the LEDs
};

// The struct holds pointers to the window's own boxes, so a value read through it is the one on
// screen at that moment. The index is not checked here: ShowDriverList turns away anything outside
// 1 to 5 before calling, and ReportLines passes only 1 to 5.
ColumnSource SourceOf(const RODavovor& w, int index)
{
    if (index <= 2) {
        const size_t i = size_t(index);
        return {w.CreeNum[i], w.CreeVLED[i], w.CreeILED[i], w.Creetype[i],
                w.CreeP[i],   w.CreeFlux[i], w.CreeEff[i],  QStringLiteral(" Cree ")};
    }
    // Columns 4 and 5 use multichip elements 1 and 2 (4 - 3 = 1, 5 - 3 = 2), while column 3 keeps
    // element 3.
    const size_t i = size_t(index == 3 ? 3 : index - 3);
    return {w.McNum[i], w.MCVLED[i], w.MCILED[i], w.MCtype[i],
            w.MCP[i],   w.MCFlux[i], w.MCeff[i],  QStringLiteral(" Multichip ")};
}

// A count with a fraction, or beyond what can be wired, lists nothing.
std::vector<DriverLayout> LayoutsFor(double n, double volts, double ma)
{
    // 12 passes; 12.5 fails because Int gives 12. The range test must come before the cast below,
    // since converting a double outside the range of int is undefined behaviour.
    const bool whole = n == Int(n) && n >= 0 && n <= kMaxLayoutLeds;
    return whole ? DriverLayouts(int(n), volts, ma) : std::vector<DriverLayout>{};
}

} // namespace

void RODavovor::CCTlab_Click(int index)
{
    ShowDriverList(index, true);
}

// Fills the list for one column and leaves its state behind for the printing code: List,
// ListTitle, MinCost and ListColumn. ReportLines calls it again for each column it prints, with
// sayWhenEmpty false, which silences only the message for a nonzero count that no layout can
// supply.
void RODavovor::ShowDriverList(int index, bool sayWhenEmpty)
{
    Guarded(QStringLiteral("CCTlab_Click"), [this, index, sayWhenEmpty] {
        if (index < 1 || index > 5)
            return;
        const ColumnSource c = SourceOf(*this, index);
        List->clear();
        const double n = V(c.count);
        const std::vector<DriverLayout> layouts = LayoutsFor(n, V(c.volts), V(c.current));
        // Kept in the window because ReportLines hands it to PrinterValues after calling this
        // method; it must come from the same layouts as the lines listed below.
        MinCost = MinimumCost(layouts);
        ListTitle->setText(QStringLiteral("Drivers et configurations possibles pour ") + c.count->text() +
                           c.kind + c.type->currentText() + u' ' + CCTlab[size_t(index)]->text());
        if (n == 0) {
            MsgBoxLogged(QStringLiteral("Pas besoin de driver puisqu'il n'y a aucune LED !"), vbExclamation,
                         windowTitle());
            return;
        }
        for (const DriverLayout& l : layouts)
            List->addItem(ScreenLine(l, MinCost));
        List->show();
        ListTitle->show();
        // Print_MouseUp takes 0 here as "no list chosen yet", and DesignText and ReportLines pick
        // the design to print from it. A zero count has already returned above, so it does not get
        // this far.
        ListColumn = index;
        if (layouts.empty() && sayWhenEmpty)
            MsgBoxLogged(QStringLiteral("Aucune configuration de drivers ne peut alimenter ") +
                             c.count->text().trimmed() + QStringLiteral(" LEDs.") + u'\n' +
                             QStringLiteral("Choisissez un autre nombre de LEDs : un nombre premier, par "
                                            "exemple, ne se répartit pas en groupes égaux."),
                         vbExclamation, windowTitle());
    });
}

// Words the design that ListColumn belongs to, not the single column: 1 and 2 both give the two
// discrete LEDs together, 3 the one-colour multichip, and other values the two multichip colours.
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

// PrintReport uses this path both to name the device in its question and to print, so the user
// confirms the same target that is then used.
QString RODavovor::PdfPath()
{
    return G_DataPath + QStringLiteral("/MyFiles/RODavovor.pdf");
}

// Both outputs need a chosen column and a list with lines, so these two checks come before the
// split between clipboard and printer.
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
        // An exact comparison: Ctrl alone copies the list, while Ctrl with Shift does not match
        // and goes on to the printed report.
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

// Builds the report like a typewriter: tab moves to a column, put adds text, and end closes the
// line. It is not a pure query, because ShowDriverList is run for each printed column, so the
// window's list, title and MinCost change on the way.
std::vector<RODavovor::ReportLine> RODavovor::ReportLines()
{
    // The report as lines of text at character columns. A text is underlined on its own: the
    // blanks that only reach the next column are not.
    std::vector<ReportLine> lines;
    ReportLine current;
    bool bold = false;
    // Bold belongs to the whole line and is taken when the line ends, so the flag must be set
    // before end, not just before put. Calling end with nothing written gives a blank line. The
    // fresh ReportLine also clears the title flag and the underlines for the next line.
    auto end = [&] {
        current.bold = bold;
        lines.push_back(std::move(current));
        current = ReportLine();
    };
    // Columns count from 1: tab(10) pads to 9 characters, so the next text starts at the tenth.
    // Text already past the target starts a new line instead of being cut: with 12 characters
    // written, tab(11) ends the line and pads the new one to 10.
    auto tab = [&](int column) {
        if (current.text.size() > column - 1)
            end();
        current.text = current.text.leftJustified(column - 1, u' ');
    };
    // The range is recorded before the text is appended, as start and one past the end: "Objectif"
    // after tab(15) gives 14 and 22.
    auto put = [&](const QString& text, bool underline = false) {
        if (underline && !text.isEmpty())
            current.underlined.emplace_back(int(current.text.size()), int(current.text.size() + text.size()));
        current.text += text;
    };
    bold = true;
    tab(10);
    put(QStringLiteral("ROD avovor"));
    // Must be set before end, which stores the line and resets it; PrintReport gives the line with
    // this flag its larger size.
    current.title = true;
    end();
    end();
    bold = false;
    tab(15);
    put(QStringLiteral("Dudidure : ") + KL[1]->text() + QStringLiteral(" x ") + KL[2]->text() +
        QStringLiteral(" cm = ") + KS->text() + QStringLiteral(" m²"));
    end();
    tab(15);
    put(QStringLiteral("Lentilles : ") + Lens->text() + QStringLiteral("° à ") + KH->text() +
        QStringLiteral(" cm de l'eau"));
    end();
    tab(15);
    put(QStringLiteral("Objectif"), true);
    put(QStringLiteral(" CCT :") + Format3Sig(V(CCT)) + QStringLiteral("K éclairement :") +
        Format3Sig(V(Lux)) + QStringLiteral(" Lux"));
    end();
    // Folds the column into its design: 1 and 2 become 1, 3 stays 3, 4 and 5 become 4. It is fixed
    // here, before the loop below lets ShowDriverList rewrite ListColumn.
    const int design = ListColumn <= 2 ? 1 : ListColumn == 3 ? 3 : 4;
    // The design's result boxes; the discrete design's figures follow their colons without a space.
    struct DesignBoxes {
        QLineEdit *cct, *lux, *power, *flux, *efficacy, *count, *minimum;
        QString gap;
    };
    // Starts with the two-colour multichip design, whose overall figures are in element 0; the
    // other two designs replace the whole set. Only the one-colour multichip takes its minimum
    // count from LEDmin1.
    DesignBoxes d{MCCCT[0], MCLux[0], MCP[0], MCFlux[0], MCeff[0], McNum[0], LEDmin2[0], QStringLiteral(" ")};
    if (design == 1)
        d = {CreeCCT, CreeLux, CreeP[0], CreeFlux[0], CreeEff[0], CreeNum[0], LEDmin2[0], QString()};
    else if (design == 3)
        d = {MCCCT[3], MCLux[3], MCP[3], MCFlux[3], MCeff[3], McNum[3], LEDmin1[0], QStringLiteral(" ")};
    tab(15);
    put(QStringLiteral("Résultat"), true);
    put(QStringLiteral(" CCT :") + d.gap + d.cct->text() + QStringLiteral("K éclairement :") + d.gap +
        d.lux->text() + QStringLiteral(" Lux"));
    const QString total = QStringLiteral("Total :") + DesignText() + d.power->text() + QStringLiteral("W ") +
                          d.flux->text() + QStringLiteral(" Lumens ") + d.efficacy->text() +
                          QStringLiteral(" Lm/W");
    // Strictly greater: a minimum of 24 against 20 LEDs prints the warning, 24 against 24 does
    // not.
    const bool warn = V(d.minimum) > V(d.count);
    const QString count = d.count->text(), minimum = d.minimum->text();
    end();
    end();
    bold = true;
    tab(design == 1 ? 11 : 10);
    put(total, true);
    end();
    if (warn) {
        end();
        tab(10);
        put(QStringLiteral("! Nombre total de LEDs (") + count +
            QStringLiteral(") inférieur au nombre préconisé (") + minimum + QStringLiteral(") !"));
        end();
    }
    const std::vector<int> columns = design == 1   ? std::vector<int>{1, 2}
                                     : design == 3 ? std::vector<int>{3}
                                                   : std::vector<int>{4, 5};
    for (int c : columns) {
        // Called for its effect on MinCost, which PrinterValues receives below; without it, the
        // second column's costs would be worked out with the first column's minimum. It returns no
        // layouts, so they are computed again further down from the same boxes.
        ShowDriverList(c, false);
        const ColumnSource s = SourceOf(*this, c);
        bold = true;
        // The one-colour multichip needs no heading of its own: its count, power, flux and
        // efficacy come from the same boxes as the total line already printed.
        if (c != 3) {
            end();
            tab(10);
            put(s.count->text() + s.kind + CCTlab[size_t(c)]->text() + s.power->text() +
                QStringLiteral("W ") + s.flux->text() + QStringLiteral(" Lumens ") + s.efficacy->text() +
                QStringLiteral(" Lm/W"));
            end();
        }
        bold = false;
        end();
        tab(11);
        put(QStringLiteral("Coût"));
        tab(19);
        // The blanks are part of the underlined text, unlike those that tab adds, so the rule runs
        // across the driver headings on the next line.
        put(QStringLiteral("             DRIVERs             "), true);
        tab(56);
        put(QStringLiteral("              LEDs              "), true);
        end();
        const char* heads[] = {"rel.",    "Nbre",  "Puissance", "Tension", "Courant",
                               "Parall.", "Série", "Tension",   "Courant"};
        // Paired by index with heads, and the loop below runs to a fixed 9: a new heading needs an
        // entry in both arrays and a new bound.
        const int at[] = {11, 19, 25, 36, 45, 56, 65, 72, 81};
        for (int h = 0; h < 9; ++h) {
            tab(at[h]);
            put(QString::fromUtf8(heads[h]), true);
        }
        end();
        const double volts = V(s.volts), ma = V(s.current), n = V(s.count);
        const std::vector<DriverLayout> layouts = LayoutsFor(n, volts, ma);
        if (layouts.empty() && n > 0) {
            // An empty table would read as a column that needs no driver.
            bold = true;
            tab(11);
            put(QStringLiteral("Aucune configuration de drivers ne peut alimenter ") + Str(n).trimmed() +
                QStringLiteral(" LEDs."));
            end();
            bold = false;
        }
        for (const DriverLayout& l : layouts) {
            const QStringList values = PrinterValues(l, MinCost, volts, ma);
            // kPrinterColumns must hold at least as many entries as PrinterValues returns. A value
            // that runs past the next column pushes the rest of the row onto a new line, through
            // tab.
            for (int v = 0; v < values.size(); ++v) {
                tab(kPrinterColumns[size_t(v)]);
                put(values[v]);
            }
            end();
        }
    }
    bold = false;
    end();
    tab(42);
    put(windowTitle() + QStringLiteral(" - Pelvarion, conception de rampes LED"));
    end();
    return lines;
}

// Asks before building the report, so a refusal leaves the window's list as it was.
void RODavovor::PrintReport()
{
    if (MsgBoxLogged(QStringLiteral("Voulez-vous imprimer les combinaisons de drivers") + CRLF +
                         QStringLiteral("pour ") + DesignText() + CRLF + QStringLiteral("sur l'imprimante ") +
                         PrintDevice(PdfPath()) + QStringLiteral(" ?"),
                     vbQuestion + vbYesNo, windowTitle()) != vbYes)
        return;
    std::vector<PrintedLine> printed;
    // The loop keeps the returned vector alive until it finishes, so the texts and underlines can
    // be moved out of it rather than copied.
    for (ReportLine& l : ReportLines())
        printed.push_back({std::move(l.text), 1, l.bold, false, l.title ? 14 : 9, std::move(l.underlined)});
    PrintFixedPitch(
        printed, PdfPath(), QStringLiteral("ROD avovor"), false, windowTitle(),
        QStringLiteral("Pas d'imprimante trouvée ou elle n'est pas prête ou elle manque de papier"));
}
