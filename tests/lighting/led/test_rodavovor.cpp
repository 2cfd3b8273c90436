// The "Conception rampe LED" window as a user meets it: the design at opening, the checks of the
// geometry and the colour temperature, the limits of the LED columns, the driver list, the copy and
// the printed report.

#include "lighting/led/LedFixture.h"
#include "lighting/led/RODavovor.h"
#include "lighting/led/RegisterLedTools.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

namespace {

const QStringList kLines = {
    QStringLiteral("Blanc froid Essai;100;0.38;1;1500;0;0.85;0.9;1;1"),
    QStringLiteral("Blanc neutre Essai;110;0.36;1;1000;0;1;0.95;0.85;2"),
    QStringLiteral("450 Bleu royal Essai;12;0.48;1;1000;0;0.1;0.05;1;0"),
    QStringLiteral("500 Cyan Essai;60;0.3;1;700;0;0;1;0.8;0"),
};

QColor Back(const QLineEdit* box)
{
    return box->palette().color(QPalette::Base);
}

// The underlined texts of a report line, in order.
QStringList Underlined(const RODavovor::ReportLine& line)
{
    QStringList out;
    for (const auto& [first, last] : line.underlined)
        out << line.text.mid(first, last - first);
    return out;
}

// The first report line whose text, blanks trimmed, starts with `start`.
const RODavovor::ReportLine* LineStarting(const std::vector<RODavovor::ReportLine>& lines,
                                          const QString& start)
{
    for (const auto& l : lines)
        if (l.text.trimmed().startsWith(start))
            return &l;
    return nullptr;
}

// A word of a PDF page as pdftotext -bbox places it, in points from the page's top left corner.
struct PdfWord {
    QString text;
    QRectF box;
};

// The words of each page of a PDF file; empty when pdftotext cannot read it.
std::vector<std::vector<PdfWord>> PdfWords(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<std::vector<PdfWord>> pages;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0) == QStringLiteral("<page ")) {
            pages.emplace_back();
            continue;
        }
        if (pages.empty())
            continue;
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        pages.back().push_back({m.captured(5), QRectF(topLeft, bottomRight)});
    }
    return pages;
}

QString WithoutBlanks(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    return text.remove(blanks);
}

} // namespace

class TestRODavovor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensWithTheDesign();
    void opensFromTheLauncherTable();
    void missingCatalogueClosesWithoutSaving();
    void emptyRoyalBlueListKeepsTheWindow();
    void geometryChecks();
    void colourTemperature();
    void zeroGoalRefused();
    void aLedChosenSaysTheMissingSizeOnce_data();
    void aLedChosenSaysTheMissingSizeOnce();
    void discreteCurrentLimit();
    void multichipPowerLimit();
    void typedPowerKeepsEveryKey();
    void driverList();
    void clipboardCopy();
    void noLayoutIsSaidAndNotPrinted();
    void ledWithoutEfficacyIsSaid();
    void reportToPdf();
    void reportUnderlines();
    void reportStaysInsideThePage_data();
    void reportStaysInsideThePage();
    void parameterFileRoundTrip();

private:
    RODavovor* Open();
    RODavovor* w = nullptr;
};

void TestRODavovor::init()
{
    TestEnv::Fresh();
    ResetToolWindows();
    LedFixture::WriteLeds(kLines);
    w = nullptr;
}

void TestRODavovor::cleanup()
{
    Dialogs::AnswerAll(1);
    if (w)
        w->UnloadForm();
    delete w;
    w = nullptr;
    Dialogs::Clear();
}

RODavovor* TestRODavovor::Open()
{
    if (!w)
        w = new RODavovor;
    w->LoadForm();
    return w;
}

void TestRODavovor::opensWithTheDesign()
{
    Open();
    QVERIFY(w->IsLoaded() && w->isVisible());
    QVERIFY(Dialogs::ShownList().empty());
    QCOMPARE(w->KS->text(), QStringLiteral(" 1.35"));
    QCOMPARE(w->Flux->text(), QStringLiteral(" 27 000"));
    QCOMPARE(w->Dia->text(), QStringLiteral(" 34.6"));
    QCOMPARE(w->LEDmin1[0]->text(), QStringLiteral(" 15"));
    QCOMPARE(w->LEDmin2[0]->text(), QStringLiteral(" 28"));
    QCOMPARE(w->MCratio[1]->text(), QStringLiteral(" 29"));
    QCOMPARE(w->MCratio[2]->text(), QStringLiteral(" 71"));
    // Only type-1 whites and 450-499 nm blues are offered.
    QCOMPARE(w->Creetype[1]->count(), 1);
    QCOMPARE(w->Creetype[2]->count(), 1);
    QCOMPARE(w->Creetype[2]->currentText(), QStringLiteral("450 Bleu royal Essai"));
    // Each discrete LED starts at its maximum current; the multichips at their rated power.
    QCOMPARE(Val(w->CreeILED[1]->text()), 1500.0);
    QCOMPARE(Val(w->CreeILED[2]->text()), 1000.0);
    QVERIFY(qAbs(Val(w->MCPLED[1]->text()) - 10) < 0.3); // the power at the current found
    // The designs reach the goal flux.
    QVERIFY(Val(w->CreeFlux[0]->text()) >= 20000);
    QVERIFY(Val(w->MCFlux[0]->text()) >= 27000);
    QVERIFY(Val(w->MCFlux[3]->text()) >= 27000);
    QVERIFY(Val(w->CreeNum[1]->text()) > 0 && Val(w->CreeNum[2]->text()) > 0);
}

void TestRODavovor::opensFromTheLauncherTable()
{
    RegisterLedTools();
    ToolForm* tool = ToolWindowByName(QStringLiteral("RODavovor"));
    QVERIFY(qobject_cast<RODavovor*>(tool));
    tool->LoadForm();
    QVERIFY(tool->IsLoaded());
    tool->UnloadForm();
}

void TestRODavovor::missingCatalogueClosesWithoutSaving()
{
    QFile::remove(G_DataPath + QStringLiteral("/LEDs.key"));
    Dialogs::Answer(vbOK);
    Open();
    QVERIFY(!w->IsLoaded());
    QVERIFY(Dialogs::LastText().startsWith(QStringLiteral("Base de donnée des LEDs non trouvée")));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbCritical));
    QVERIFY(!QFile::exists(G_DataPath + QStringLiteral("/RODavovor.par")));
    QVERIFY(!G_SkipSave);
}

void TestRODavovor::emptyRoyalBlueListKeepsTheWindow()
{
    LedFixture::WriteLeds({kLines[0], kLines[1], kLines[3], QStringLiteral("Ligne abîmée;1;2")});
    Dialogs::Answer(vbOK);
    Open();
    QVERIFY(w->IsLoaded());
    QVERIFY(Dialogs::LastText().contains(QStringLiteral("Royal Blue")));
    QCOMPARE(w->Creetype[2]->count(), 0);
    QVERIFY(w->CreeVLED[2]->text().isEmpty());
    QVERIFY(!w->MCFlux[0]->text().isEmpty());
}

void TestRODavovor::geometryChecks()
{
    Open();
    Dialogs::Answer(vbOK);
    w->Lens->setText(QStringLiteral("180"));
    QCOMPARE(Dialogs::LastText(), QStringLiteral("L'angle doit être comprise entre 1 et 179°"));
    QCOMPARE(w->Lens->text(), QStringLiteral("90"));
    Dialogs::Answer(vbOK);
    w->KH->setText(QStringLiteral("0.5"));
    QCOMPARE(Dialogs::LastText(), QStringLiteral("La rampe doit être au-dessus de l'eau !"));
    QCOMPARE(w->KH->text(), QStringLiteral("1"));
    const int shown = int(Dialogs::ShownList().size());
    w->Lens->setText(QStringLiteral("179"));
    QCOMPARE(int(Dialogs::ShownList().size()), shown + 0);
    // A lit circle that rounds to nothing leaves the counts empty instead of failing.
    Dialogs::AnswerAll(vbOK);
    w->Lens->setText(QStringLiteral("1"));
    w->KH->setText(QStringLiteral("1"));
    QCOMPARE(w->Dia->text(), QStringLiteral(" 0"));
    QVERIFY(w->LEDmin1[0]->text().isEmpty());
    QVERIFY(w->IsLoaded());
}

void TestRODavovor::colourTemperature()
{
    Open();
    Ui::Type(w->CCT, QStringLiteral("12500"));
    QCOMPARE(w->CCTlab[3]->text(), QStringLiteral("12.500K"));
    const QString flux = w->MCFlux[0]->text();
    Ui::TypeMore(w->CCT, QStringLiteral("0"));
    QVERIFY(w->CreeCCT->text().isEmpty() && w->MCCCT[0]->text().isEmpty() && w->MCCCT[3]->text().isEmpty());
    QCOMPARE(Back(w->MCCCT[0]), QColor(255, 0, 0));
    QCOMPARE(w->MCFlux[0]->text(), flux);
    Ui::Type(w->CCT, QStringLiteral("20000"));
    QCOMPARE(Back(w->MCCCT[0]), QColor(224, 224, 224));
    QCOMPARE(w->MCratio[2]->text(), QStringLiteral(" 100"));
    QVERIFY(Dialogs::ShownList().empty());
}

void TestRODavovor::zeroGoalRefused()
{
    Open();
    Dialogs::AnswerAll(vbOK);
    const QString flux = w->Flux->text();
    Ui::Clear(w->Lux);
    QCOMPARE(Dialogs::LastText(), QStringLiteral("L'éclairement ne peut pas être nul"));
    QCOMPARE(w->Flux->text(), flux);
    Ui::Clear(w->KL[1]);
    QCOMPARE(Dialogs::LastText(), QStringLiteral("La longueur ne peut pas être nulle"));
    QVERIFY(w->IsLoaded());
}

void TestRODavovor::aLedChosenSaysTheMissingSizeOnce_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("column");
    QTest::newRow("largeur, multichip") << 2 << QStringLiteral("La largeur ne peut pas être nulle") << 1;
    QTest::newRow("longueur, multichip") << 1 << QStringLiteral("La longueur ne peut pas être nulle") << 2;
    QTest::newRow("largeur, one colour") << 2 << QStringLiteral("La largeur ne peut pas être nulle") << 3;
}

void TestRODavovor::aLedChosenSaysTheMissingSizeOnce()
{
    // Another multichip LED writes its column's power, voltage and count, and each write runs the
    // design, which says the size is missing: one key, one box.
    QFETCH(int, side);
    QFETCH(QString, message);
    QFETCH(int, column);
    Open();
    Dialogs::AnswerAll(vbOK);
    Ui::Type(w->KL[size_t(side)], QStringLiteral("0"));
    QTest::keyClick(w->KL[size_t(side)], Qt::Key_Return);
    QCOMPARE(Dialogs::Texts(), QStringList{message});
    QComboBox* list = w->MCtype[size_t(column)];
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex(), 1);
    QCOMPARE(Dialogs::Texts(), (QStringList{message, message}));
    // The next key is another action: it says it again, once.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex(), 2);
    QCOMPARE(Dialogs::Texts(), (QStringList{message, message, message}));
}

void TestRODavovor::discreteCurrentLimit()
{
    Open();
    Dialogs::AnswerAll(vbOK);
    Ui::Type(w->CreeILED[1], QStringLiteral("1600"));
    QVERIFY(Dialogs::Texts().contains(QStringLiteral("Le courant ne peut pas dépasser  1500 mA.")));
    QCOMPARE(Val(w->CreeILED[1]->text()), 1500.0);
    // 350 mA with a factor of 1: 2.91 V, 1.02 W, 100 lm/W derated to 99.9.
    Ui::Type(w->CreeILED[1], QStringLiteral("350"));
    QCOMPARE(w->CreeVLED[1]->text(), QStringLiteral(" 2.91"));
    QCOMPARE(w->CreePLED[1]->text(), QStringLiteral(" 1.02"));
    QCOMPARE(w->CreeEff[1]->text(), QStringLiteral(" 99.9"));
}

void TestRODavovor::multichipPowerLimit()
{
    Open();
    Dialogs::AnswerAll(vbOK);
    // Pasted whole: each keystroke would rewrite the box with the power found.
    w->MCPLED[1]->setText(QStringLiteral("10.9"));
    QVERIFY(!Dialogs::Texts().contains(QStringLiteral("La puissance ne peut pas dépasser 10 W.")));
    QCOMPARE(w->MCILED[1]->text(), QStringLiteral(" 1 150"));
    w->MCPLED[1]->setText(QStringLiteral("11"));
    QVERIFY(Dialogs::Texts().contains(QStringLiteral("La puissance ne peut pas dépasser 10 W.")));
    QVERIFY(qAbs(Val(w->MCPLED[1]->text()) - 10) < 0.3);
    QVERIFY(w->IsLoaded());
}

void TestRODavovor::typedPowerKeepsEveryKey()
{
    // Each key solves the power into a current, and the current back into a power: under the typing
    // the box keeps the keys, and the limit speaks once the typing settles.
    Open();
    Dialogs::Clear();
    w->MCPLED[1]->setFocus();
    w->MCPLED[1]->selectAll();
    Ui::Keys(w->MCPLED[1], QStringLiteral("12"));
    QVERIFY(Dialogs::ShownList().empty());
    QCOMPARE(w->MCPLED[1]->text(), QStringLiteral("12"));
    Dialogs::Answer(vbOK);
    Ui::Pause();
    QCOMPARE(Dialogs::Texts(), QStringList{QStringLiteral("La puissance ne peut pas dépasser 10 W.")});
    QVERIFY(qAbs(Val(w->MCPLED[1]->text()) - 10) < 0.3);
    QVERIFY(!w->Busy);
    // An accepted power is turned into the power of the current found once the typing settles.
    w->MCPLED[1]->selectAll();
    Ui::Keys(w->MCPLED[1], QStringLiteral("9"));
    QCOMPARE(w->MCPLED[1]->text(), QStringLiteral("9"));
    Ui::Pause();
    QVERIFY(qAbs(Val(w->MCPLED[1]->text()) - 9) < 0.3);
    QCOMPARE(Dialogs::Texts().size(), 1);
}

void TestRODavovor::driverList()
{
    Open();
    QVERIFY(!w->List->isVisible());
    // 62 LEDs (twice a prime) have no layout within the table's voltages: an empty list.
    w->CreeNum[1]->setText(QStringLiteral("62"));
    Dialogs::Answer(vbOK);
    w->CCTlab_Click(1);
    QCOMPARE(w->List->count(), 0);
    QVERIFY(Dialogs::LastText().startsWith(
        QStringLiteral("Aucune configuration de drivers ne peut alimenter 62 LEDs.")));
    w->CreeNum[1]->setText(QStringLiteral("12"));
    QCOMPARE(w->ListColumn, 1);
    QVERIFY(w->List->isVisible() && w->List->count() > 0);
    QVERIFY(w->ListTitle->text().startsWith(QStringLiteral("Drivers et configurations possibles pour ")));
    QVERIFY(w->ListTitle->text().contains(QStringLiteral(" Cree Blanc froid Essai 6.500K")));
    QVERIFY(w->List->item(0)->text().startsWith(QStringLiteral("  100%")));
    // The list shows whole, its bottom edge within the window.
    QVERIFY2(w->List->geometry().bottom() < w->List->parentWidget()->height(),
             qPrintable(QStringLiteral("%1 / %2").arg(w->List->geometry().bottom()).arg(w->List->parentWidget()->height())));
    if (const QString shots = qEnvironmentVariable("PELVARION_SHOTS"); !shots.isEmpty())
        w->grab().save(shots + "/rodavovor.png");
    // A "Total" title does nothing; a column without LEDs says so and keeps the list shown.
    w->CCTlab_Click(0);
    QCOMPARE(w->ListColumn, 1);
    Dialogs::AnswerAll(vbOK);
    Ui::Type(w->McNum[3], QStringLiteral("0"));
    w->CCTlab_Click(3);
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Pas besoin de driver puisqu'il n'y a aucune LED !"));
    QCOMPARE(w->ListColumn, 1);
}

void TestRODavovor::clipboardCopy()
{
    Open();
    Dialogs::Answer(vbOK);
    w->Print_MouseUp(Qt::ControlModifier);
    QVERIFY(Dialogs::LastText().startsWith(QStringLiteral("Sélectionnez d'abord une liste")));
    w->CCTlab_Click(4);
    Dialogs::Answer(vbOK);
    w->Print_MouseUp(Qt::ControlModifier);
    QCOMPARE(Dialogs::LastText(), QStringLiteral("La liste est dans le presse-papier"));
    const QString text = QGuiApplication::clipboard()->text();
    QCOMPARE(text.count(QStringLiteral("\r\n")), w->List->count());
    QVERIFY(text.startsWith(w->List->item(0)->text()));
}

// Our own catalogue's design proposes a prime count of royal blues, which no driver layout feeds: the
// user is told, and neither an empty copy nor an empty report is made.
void TestRODavovor::noLayoutIsSaidAndNotPrinted()
{
    LedFixture::WriteLeds(LedFixture::SampleLines());
    Open();
    QVERIFY(Dialogs::ShownList().empty());
    const QString blues = w->CreeNum[2]->text().trimmed();
    QCOMPARE(blues, QStringLiteral("199"));
    Dialogs::Answer(vbOK);
    w->CCTlab_Click(2);
    QCOMPARE(w->List->count(), 0);
    QCOMPARE(Dialogs::LastText(),
             QStringLiteral("Aucune configuration de drivers ne peut alimenter 199 LEDs.") + QChar(10) +
                 QStringLiteral("Choisissez un autre nombre de LEDs : un nombre premier, "
                                "par exemple, ne se répartit pas en groupes égaux."));
    for (Qt::KeyboardModifiers m :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        Dialogs::Answer(vbOK);
        w->Print_MouseUp(m);
        QCOMPARE(Dialogs::LastText(),
                 QStringLiteral("La liste des drivers est vide : il n'y a rien à imprimer ni à copier."));
    }
    QVERIFY(!QFile::exists(RODavovor::PdfPath()));
    // A count one layout can feed lists it again.
    Ui::Type(w->CreeNum[2], QStringLiteral("200"));
    w->CCTlab_Click(2);
    QVERIFY(w->List->count() > 0);
}

// A catalogue LED with an efficacy of 0 gives no light: the discrete design cannot be worked out,
// and the user learns which LED is the cause.
void TestRODavovor::ledWithoutEfficacyIsSaid()
{
    LedFixture::WriteLeds(
        {QStringLiteral("Blanc froid Essai;0;0.38;1;1500;0;0.85;0.9;1;1"), kLines[1], kLines[2], kLines[3]});
    Dialogs::AnswerAll(vbOK);
    Open();
    QVERIFY(w->IsLoaded());
    bool said = false;
    for (const auto& shown : Dialogs::ShownList())
        said = said || shown.text == QStringLiteral("L'efficacité de la LED Blanc froid Essai est nulle : la "
                                                    "conception à LEDs discrètes est impossible.");
    QVERIFY(said);
    // The multichip designs, which need no catalogue LED, are still worked out.
    QVERIFY(Val(w->MCFlux[3]->text()) >= 27000);
}

void TestRODavovor::reportToPdf()
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a printer is set up here: the report would go to it");
    Open();
    // The whites' list: the royal blues of this catalogue come to a count no driver layout feeds.
    w->CreeNum[1]->setText(QStringLiteral("12"));
    w->CCTlab_Click(1);
    QVERIFY(w->List->count() > 0);
    Dialogs::Answer(vbNo);
    w->Print_MouseUp(Qt::NoModifier);
    QVERIFY(!QFile::exists(RODavovor::PdfPath()));
    Dialogs::Answer(vbYes);
    w->Print_MouseUp(Qt::ShiftModifier | Qt::ControlModifier);
    QVERIFY(Dialogs::ShownList().back().text.contains(QStringLiteral("Blanc froid Essai")));
    QVERIFY(QFile::exists(RODavovor::PdfPath()));
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), RODavovor::PdfPath(), QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        QSKIP("pdftotext is not available");
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY(text.contains(QStringLiteral("ROD avovor")));
    // The report names the LEDs chosen, both discrete columns, white first.
    QVERIFY(text.contains(QStringLiteral("Blanc froid Essai")));
    QVERIFY(text.contains(QStringLiteral("450 Bleu royal Essai")));
    QVERIFY(text.indexOf(QStringLiteral("6.500K")) < text.indexOf(QStringLiteral("Royal Blue")));
    QVERIFY(text.contains(QStringLiteral("DRIVERs")));
    QCOMPARE(w->ListColumn, 2);
}

// The headings of the report stand underlined on their own; the blanks that only reach a column do not.
void TestRODavovor::reportUnderlines()
{
    Open();
    w->CreeNum[1]->setText(QStringLiteral("12"));
    w->CCTlab_Click(1);
    const std::vector<RODavovor::ReportLine> lines = w->ReportLines();
    const auto* goal = LineStarting(lines, QStringLiteral("Objectif"));
    const auto* result = LineStarting(lines, QStringLiteral("Résultat"));
    const auto* total = LineStarting(lines, QStringLiteral("Total :"));
    const auto* groups = LineStarting(lines, QStringLiteral("Coût"));
    const auto* heads = LineStarting(lines, QStringLiteral("rel."));
    QVERIFY(goal && result && total && groups && heads);
    QCOMPARE(Underlined(*goal), QStringList{QStringLiteral("Objectif")});
    QCOMPARE(goal->text.indexOf(QStringLiteral("Objectif")), 14);
    QVERIFY(!goal->bold);
    QCOMPARE(Underlined(*result), QStringList{QStringLiteral("Résultat")});
    QCOMPARE(Underlined(*total), QStringList{total->text.trimmed()});
    QVERIFY(total->bold);
    QCOMPARE(Underlined(*groups), (QStringList{QStringLiteral("             DRIVERs             "),
                                               QStringLiteral("              LEDs              ")}));
    QCOMPARE(groups->text.indexOf(QStringLiteral("             DRIVERs")), 18);
    QCOMPARE(Underlined(*heads), (QStringList{"rel.", "Nbre", "Puissance", "Tension", "Courant", "Parall.",
                                              "Série", "Tension", "Courant"}));
    QVERIFY(!groups->bold && !heads->bold);
    // Both discrete columns have their table, each under its own headings.
    int tables = 0;
    for (const auto& l : lines)
        tables += Underlined(l).value(0) == QStringLiteral("rel.");
    QCOMPARE(tables, 2);
    // Nothing else is underlined.
    int underlinedLines = 0;
    for (const auto& l : lines)
        underlinedLines += !l.underlined.empty();
    QCOMPARE(underlinedLines, 3 + 2 * 2);
}

void TestRODavovor::reportStaysInsideThePage_data()
{
    QTest::addColumn<QString>("whites");
    QTest::addColumn<QString>("blues");
    QTest::newRow("the design proposed") << QString() << QString();
    // Counts near the most a driver table is worked out for: figures of seven and more digits.
    QTest::newRow("a large design") << QStringLiteral("99990") << QStringLiteral("99996");
}

// Every word of the printed report stands inside the printable area, and the total line, which
// names both LEDs, is printed whole.
void TestRODavovor::reportStaysInsideThePage()
{
    QFETCH(QString, whites);
    QFETCH(QString, blues);
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a printer is set up here: the report would go to it");
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not available");
    LedFixture::WriteLeds(LedFixture::SampleLines());
    Dialogs::AnswerAll(vbOK);
    Open();
    // The longest names of the catalogue.
    for (QComboBox* type : {w->Creetype[1], w->Creetype[2]}) {
        int longest = 0;
        for (int i = 1; i < type->count(); ++i)
            if (type->itemText(i).size() > type->itemText(longest).size())
                longest = i;
        type->setCurrentIndex(longest);
    }
    if (!whites.isEmpty()) {
        Ui::Type(w->CreeNum[1], whites);
        Ui::Type(w->CreeNum[2], blues);
    }
    w->CCTlab_Click(1);
    QVERIFY(w->List->count() > 0);
    Dialogs::Clear();
    Dialogs::Answer(vbYes);
    w->Print_MouseUp(Qt::NoModifier);
    QVERIFY(Dialogs::LastText().startsWith(QStringLiteral("Voulez-vous imprimer")));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);
    const auto pages = PdfWords(RODavovor::PdfPath());
    QVERIFY(!pages.empty());
    QString printed;
    for (auto page : pages) {
        // In reading order: pdftotext lists a line's pieces as it groups them.
        std::stable_sort(page.begin(), page.end(), [](const PdfWord& a, const PdfWord& b) {
            return qRound(a.box.top()) != qRound(b.box.top()) ? a.box.top() < b.box.top()
                                                              : a.box.left() < b.box.left();
        });
        for (const PdfWord& word : page) {
            // A quarter of a point for the rounding of the positions pdftotext reads.
            QVERIFY2(area.contains(word.box.adjusted(0.25, 0.25, -0.25, -0.25)),
                     qPrintable(QStringLiteral("\"%1\" at %2, %3 – %4, %5 outside %6, %7 – %8, %9")
                                    .arg(word.text)
                                    .arg(word.box.left())
                                    .arg(word.box.top())
                                    .arg(word.box.right())
                                    .arg(word.box.bottom())
                                    .arg(area.left())
                                    .arg(area.top())
                                    .arg(area.right())
                                    .arg(area.bottom())));
            printed += word.text;
        }
    }
    const std::vector<RODavovor::ReportLine> lines = w->ReportLines();
    const auto* total = LineStarting(lines, QStringLiteral("Total :"));
    QVERIFY(total);
    QVERIFY(total->text.contains(w->Creetype[1]->currentText()));
    QVERIFY2(WithoutBlanks(printed).contains(WithoutBlanks(total->text)), qPrintable(total->text));
    if (!whites.isEmpty())
        QVERIFY(total->text.contains(QStringLiteral(" 99990 ")));
}

void TestRODavovor::parameterFileRoundTrip()
{
    Open();
    Ui::Type(w->KL[1], QStringLiteral("120"));
    Ui::Type(w->CCT, QStringLiteral("14000"));
    w->UnloadForm();
    const QByteArray file = TestEnv::ReadBytes(G_DataPath + QStringLiteral("/RODavovor.par"));
    QCOMPARE(file,
             QByteArray("\"L\",\"120\",\"90\"\r\n\"Lux\",\"20000\"\r\n\"Lens\",\"60\"\r\n\"KH\",\"30\"\r\n"
                        "\"CCT\",\"14000\"\r\n"));
    Open();
    QCOMPARE(w->KL[1]->text(), QStringLiteral("120"));
    QCOMPARE(w->CCTlab[3]->text(), QStringLiteral("14.000K"));
}

PELVARION_TEST_MAIN(TestRODavovor)
#include "test_rodavovor.moc"
