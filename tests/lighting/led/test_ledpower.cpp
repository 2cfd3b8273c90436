// The "Combinaison de LED" window as a user meets it: choosing LEDs, typing counts, currents and
// powers, reading the figures, the graph and the chart, saving and opening combinations.

#include "lighting/led/LEDPower.h"
#include "lighting/led/LedFixture.h"
#include "lighting/led/RegisterLedTools.h"
#include "lighting/led/ledelectrical.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/FileDialogs.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/Files.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <array>
#include <cmath>

using namespace Led;

namespace {

const QStringList kLines = {
    QStringLiteral("450 Bleu royal Essai;30;0.45;1;3000;0;0.1;0.05;1;0"),
    QStringLiteral("Blanc Essai;100;0.3;1;1000;0;1;1;1;1"),
    QString(),
    QStringLiteral("Noire Essai;50;0.3;1;700;0;0;0;0;2"),
    QStringLiteral("Blanc inconnu Essai;80;0.3;1;700;0;1;1;1;9"),
};

QByteArray Lines(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

// True when a pixel of this colour lies within `r` pixels of (x, y).
bool ColourNear(const QImage& img, int x, int y, QRgb colour, int r = 2)
{
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (img.rect().contains(x + dx, y + dy) &&
                (img.pixel(x + dx, y + dy) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

// A graph point in pixels: λ at x = λ − 380, a relative value r at y = 110 − 100 r.
QPoint GraphPixel(const QImage& img, double nm, double r)
{
    return {int(std::lround((nm - 380) * img.width() / 340.0)),
            int(std::lround((110 - 100 * r) * img.height() / 120.0))};
}

} // namespace

class TestLedPower : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensEmpty();
    void opensFromTheLauncherTable();
    void openListsReachTheFootOfTheGraph();
    void missingCatalogueClosesWithoutSaving();
    void rowFromCurrent();
    void pickingAnLedSolvesTheShownPower();
    void rowWithoutLedIgnoresTyping();
    void currentLimits();
    void powerLimit();
    void countsAndSizesAreFiltered();
    void mixtureOnTheChartAndSwatch();
    void chartIsotherms_data();
    void chartIsotherms();
    void rowsThatGiveNoColourNeverFail();
    void graphFillAndPur();
    void referenceCurves();
    void closingAndReopening();
    void eraseKeepsEmptyItems();
    void badFiles_data();
    void badFiles();
    void damagedParameterFile();
    void savedCombinationsOpenAgain_data();
    void savedCombinationsOpenAgain();
    void openWithoutSavedFiles();
    void saveAndOpen();
    void saveWhereItCannotBeWritten();
    void saveOverAnExistingCombinationAsks();

private:
    LEDPower* Open();
    // Every box's text and every list's choice, in the window's order.
    QStringList WindowValues() const;
    // The same with every box read as the window reads it: a box that holds no number reads 0.
    QStringList WindowNumbers() const;
    void Choose(int row, int position) { w->Source[size_t(row)]->setCurrentIndex(position); }
    LEDPower* w = nullptr;
};

void TestLedPower::init()
{
    TestEnv::Fresh();
    ResetToolWindows();
    LedFixture::WriteLeds(kLines);
    w = nullptr;
}

void TestLedPower::cleanup()
{
    Dialogs::AnswerAll(1);
    if (w)
        w->UnloadForm();
    delete w;
    w = nullptr;
    Dialogs::Clear();
}

LEDPower* TestLedPower::Open()
{
    if (!w)
        w = new LEDPower;
    w->LoadForm();
    return w;
}

QStringList TestLedPower::WindowValues() const
{
    QStringList values;
    for (const QLineEdit* box : w->findChildren<QLineEdit*>())
        values << box->objectName() + u'=' + box->text();
    for (int i = 1; i <= kRows; ++i)
        values << QString::number(w->Source[size_t(i)]->currentIndex());
    return values;
}

QStringList TestLedPower::WindowNumbers() const
{
    QStringList values;
    for (const QLineEdit* box : w->findChildren<QLineEdit*>()) {
        const double v = TypedNumber(box->text());
        values << (std::isfinite(v) ? QString::number(v, 'g', 15) : box->text());
    }
    for (int i = 1; i <= kRows; ++i)
        values << QString::number(w->Source[size_t(i)]->currentIndex());
    return values;
}

void TestLedPower::opensEmpty()
{
    Open();
    QVERIFY(w->IsLoaded() && w->isVisible());
    QVERIFY(w->windowTitle().startsWith(QStringLiteral("LED Power - ")));
    for (int i = 1; i <= kRows; ++i) {
        QCOMPARE(w->Source[size_t(i)]->count(), 6);
        QCOMPARE(w->Source[size_t(i)]->currentIndex(), -1);
        QCOMPARE(w->KN[size_t(i)]->text(), QStringLiteral("0"));
    }
    QVERIFY(w->Source[1]->itemText(0).isEmpty() && w->Source[1]->itemText(5).isEmpty());
    QCOMPARE(w->Source[1]->itemText(2), QStringLiteral("Blanc Essai"));
    QCOMPARE(w->Lo->text(), QStringLiteral("100"));
    QCOMPARE(w->Surface->text(), QStringLiteral(" 1"));
    QCOMPARE(w->LEDtot->text(), QStringLiteral("0"));
    QVERIFY(w->PURtot->text().isEmpty());
    QCOMPARE(w->CCT->text(), QStringLiteral("???"));
    QCOMPARE(w->Tp->text(), QStringLiteral("?%"));
    QVERIFY(Dialogs::ShownList().empty());
}

void TestLedPower::openListsReachTheFootOfTheGraph()
{
    // A short catalogue opens as it is; a long one runs down to the foot of the graph, from any row.
    const auto openAt = [this](int row) { return Ui::OpenedList(w->Source[size_t(row)]); };
    Open();
    const int foot = w->Graph->mapToGlobal(QPoint(0, w->Graph->height() - 1)).y();
    QVERIFY(openAt(1).isValid() && openAt(1).bottom() < foot);

    QStringList many = kLines;
    for (int i = 0; i < 80; ++i)
        many << QStringLiteral("Essai %1;100;0.3;1;1000;0;1;1;1;1").arg(i);
    w->UnloadForm();
    delete w;
    w = nullptr;
    LedFixture::WriteLeds(many);
    Open();
    QCOMPARE(w->Source[1]->count(), many.size() + 1);
    for (const int row : {1, 9}) {
        const QRect shown = openAt(row);
        const int below =
            w->Source[size_t(row)]->mapToGlobal(QPoint(0, w->Source[size_t(row)]->height())).y();
        QVERIFY2(shown.bottom() == foot && shown.top() == below,
                 qPrintable(QStringLiteral("row %1: open list %2 to %3, graph foot %4")
                                .arg(row)
                                .arg(shown.top())
                                .arg(shown.bottom())
                                .arg(foot)));
    }
    // A window standing partly below the screen: the open list stops at the screen's foot.
    const int screenFoot = w->screen()->availableGeometry().bottom();
    w->move(w->x(), screenFoot - w->Source[1]->mapTo(w, QPoint(0, 0)).y() - 200);
    QTRY_VERIFY(w->Graph->mapToGlobal(QPoint(0, w->Graph->height())).y() > screenFoot);
    QCOMPARE(openAt(1).bottom(), screenFoot);
}

void TestLedPower::opensFromTheLauncherTable()
{
    RegisterLedTools();
    ToolForm* tool = ToolWindowByName(QStringLiteral("LEDPower"));
    QVERIFY(qobject_cast<LEDPower*>(tool));
    tool->LoadForm();
    QVERIFY(tool->IsLoaded());
    tool->UnloadForm();
}

void TestLedPower::missingCatalogueClosesWithoutSaving()
{
    QFile::remove(G_DataPath + QStringLiteral("/LEDs.key"));
    Dialogs::Answer(vbOK);
    Open();
    QVERIFY(!w->IsLoaded());
    QVERIFY(!w->isVisible());
    QCOMPARE(Dialogs::LastText(),
             QStringLiteral("Base de donnée des LEDs non trouvée, connexion Internet "
                            "nécessaire; le module 'Combinaison de LED' va se terminer"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbCritical));
    QCOMPARE(Dialogs::ShownList().back().title, QStringLiteral("LED Power"));
    QVERIFY(!QFile::exists(G_DataPath + QStringLiteral("/LED Power.par")));
    QVERIFY(!G_SkipSave);
}

void TestLedPower::rowFromCurrent()
{
    Open();
    Ui::Type(w->Lo, QStringLiteral("120"));
    Ui::Type(w->La, QStringLiteral("60"));
    Choose(1, 1);
    Ui::Type(w->KN[1], QStringLiteral("10"));
    Ui::Type(w->KI[1], QStringLiteral("700"));
    QCOMPARE(w->KV[1]->text(), QStringLiteral(" 3.04"));
    QCOMPARE(w->KP[1]->text(), QStringLiteral(" 2.13"));
    QVERIFY(qAbs(w->RowDerating[1] - 0.89098) < 5e-5);
    QCOMPARE(w->Surface->text(), QStringLiteral("0.72"));
    QCOMPARE(QStringList({w->Watt[1]->text(), w->LmW[1]->text(), w->Lm[1]->text(), w->Lux[1]->text(),
                          w->Irrad[1]->text(), w->Einstein[1]->text()}),
             QStringList({" 21.3", " 26.7", " 569", " 791", " 11.9", " 44.6"}));
    QCOMPARE(w->PARtot->text(), QStringLiteral(" 44.6"));
    QCOMPARE(w->PURtot->text(), QStringLiteral(" 42.7"));
    QCOMPARE(w->LEDtot->text(), QStringLiteral(" 10"));

    // A white row on the same area, then the totals of the two.
    Choose(3, 2);
    Ui::Type(w->KN[3], QStringLiteral("20"));
    Ui::Type(w->KI[3], QStringLiteral("350"));
    QCOMPARE(w->KP[3]->text(), QStringLiteral(" 1.02"));
    QCOMPARE(QStringList({w->Watts->text(), w->Lumens->text(), w->LmWtot->text(), w->LuxTot->text(),
                          w->Irradiance->text(), w->PARtot->text()}),
             QStringList({" 41.7", " 2 610", " 62.6", " 3 620", " 20.4", " 84.2"}));
    QVERIFY(Dialogs::ShownList().empty());

    // Back to the empty item: the row's boxes are emptied and the totals go without it.
    Choose(3, 0);
    QVERIFY(w->KN[3]->text().isEmpty() && w->KP[3]->text().isEmpty() && w->Lm[3]->text().isEmpty());
    QCOMPARE(w->Watts->text(), QStringLiteral(" 21.3"));
}

void TestLedPower::pickingAnLedSolvesTheShownPower()
{
    // The current typed before the LED is picked: the power shown is solved back into a current.
    Open();
    Ui::Type(w->KI[2], QStringLiteral("700"));
    QVERIFY(w->KV[2]->text().isEmpty());
    Choose(2, 1);
    QCOMPARE(w->KI[2]->text(), QStringLiteral(" 702"));
    QCOMPARE(w->KV[2]->text(), QStringLiteral(" 3.04"));
    QCOMPARE(w->KP[2]->text(), QStringLiteral("2.13"));
}

void TestLedPower::rowWithoutLedIgnoresTyping()
{
    Open();
    Ui::Type(w->KP[5], QStringLiteral("3"));
    QVERIFY(w->KV[5]->text().isEmpty() && w->KI[5]->text().isEmpty());
    QVERIFY(w->Watt[5]->text().isEmpty());
}

void TestLedPower::currentLimits()
{
    Open();
    Choose(1, 2); // 1000 mA at most
    Ui::Type(w->KI[1], QStringLiteral("1000"));
    QVERIFY(Dialogs::ShownList().empty());
    QCOMPARE(w->KV[1]->text(), QStringLiteral(" 3.13"));
    Dialogs::Answer(vbOK);
    Ui::Type(w->KI[1], QStringLiteral("1001"));
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Le courant ne peut pas dépasser 1000 mA."));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    QCOMPARE(w->KI[1]->text(), QStringLiteral(" 1000"));
    QCOMPARE(w->KP[1]->text(), QStringLiteral(" 3.13"));
    // A current of 0 or text that is no number empties voltage and power, keeping the derating.
    const double derating = w->RowDerating[1];
    Ui::Type(w->KI[1], QStringLiteral("abc"));
    QVERIFY(w->KV[1]->text().isEmpty() && w->KP[1]->text().isEmpty());
    QCOMPARE(w->RowDerating[1], derating);
}

void TestLedPower::powerLimit()
{
    Open();
    Choose(1, 1);
    Ui::Type(w->KP[1], QStringLiteral("10"));
    QCOMPARE(w->KI[1]->text(), QStringLiteral(" 2854"));
    QCOMPARE(w->KV[1]->text(), QStringLiteral(" 3.5"));
    QVERIFY(Dialogs::ShownList().empty());
    Dialogs::Answer(vbOK);
    Ui::Type(w->KP[1], QStringLiteral("25"));
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Le courant ne peut pas dépasser 3000 mA."));
    QCOMPARE(w->KI[1]->text(), QStringLiteral(" 3000"));
    QCOMPARE(w->KV[1]->text(), QStringLiteral(" 3.52"));
    QCOMPARE(w->KP[1]->text(), QStringLiteral(" 10.6"));
    // A power of 0 empties voltage and current and drops the derating.
    Ui::Type(w->KP[1], QStringLiteral("0"));
    QVERIFY(w->KI[1]->text().isEmpty() && w->KV[1]->text().isEmpty());
    QCOMPARE(w->RowDerating[1], 0.0);
}

void TestLedPower::countsAndSizesAreFiltered()
{
    // A comma in a count or a size would split one value of the combination file in two.
    Open();
    Choose(1, 1);
    Ui::Type(w->Lo, QStringLiteral("1,5m"));
    QCOMPARE(w->Lo->text(), QStringLiteral("1.5"));
    Ui::Type(w->KN[1], QStringLiteral("1,2"));
    QCOMPARE(w->KN[1]->text(), QStringLiteral("1.2"));
    Ui::Type(w->KN[1], QStringLiteral("abc"));
    QVERIFY(w->KN[1]->text().isEmpty());
    QCOMPARE(w->LEDtot->text(), QStringLiteral("0"));
}

void TestLedPower::mixtureOnTheChartAndSwatch()
{
    Open();
    const QImage bare = LEDPower::ChartPicture();
    Choose(4, 2); // a neutral white: D65
    Ui::Type(w->KN[4], QStringLiteral("10"));
    Ui::Type(w->KI[4], QStringLiteral("700"));
    QCOMPARE(w->CCT->text(), QStringLiteral(" 6 500"));
    QCOMPARE(w->Deep->text(), QStringLiteral("-1.37"));
    QVERIFY(w->Check[0]->isEnabled());
    // The mixture at (157.4, 251.7) with its lines to both axes; the row's own mark beside it.
    const QImage& chart = w->PL->Image;
    QVERIFY(chart != bare);
    QCOMPARE(qGray(chart.pixel(157, 320)) < 80, true);
    QCOMPARE(qGray(bare.pixel(157, 320)) < 80, false);
    QVERIFY(qMin(qGray(chart.pixel(90, 251)), qGray(chart.pixel(90, 252))) < 80);
    QCOMPARE(w->Sample->Image.pixel(3, 3) & 0xFFFFFF, 0xFFFFFFu);

    // Without LEDs the figures go back to their question marks and the chart to its bare picture.
    Choose(4, 0);
    QCOMPARE(w->CCT->text(), QStringLiteral("???"));
    QVERIFY(w->PL->Image == bare);
}

void TestLedPower::chartIsotherms_data()
{
    // Published chromaticities of the Planckian locus (CIE 1931, 2°); the infinitely hot body ends it.
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("branches"); // black lines leaving the point
    QTest::newRow("6000 K") << 0.3221 << 0.3318 << 4;
    QTest::newRow("2500 K") << 0.4770 << 0.4137 << 4;
    QTest::newRow("infinity") << 0.2399 << 0.2342 << 3;
}

void TestLedPower::chartIsotherms()
{
    // The locus and an isotherm crossing it leave the point as four black lines; at the hot end, where
    // the locus stops, as three. They are counted as runs of occupied 10° sectors on a ring around it.
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, branches);
    const QImage chart = LEDPower::ChartPicture();
    const QPointF at(32 + 401 * x, 384 - 402 * y);
    std::array<bool, 36> occupied{};
    for (int j = int(at.y()) - 8; j <= int(at.y()) + 8; ++j)
        for (int i = int(at.x()) - 8; i <= int(at.x()) + 8; ++i) {
            const QPointF d = QPointF(i + 0.5, j + 0.5) - at;
            const double r = std::hypot(d.x(), d.y());
            if (r < 4 || r > 8 || qGray(chart.pixel(i, j)) >= 128)
                continue;
            const double degrees = std::atan2(d.y(), d.x()) * 180 / M_PI + 180;
            occupied[size_t(std::min(35, int(degrees / 10)))] = true;
        }
    int runs = 0;
    for (size_t k = 0; k < occupied.size(); ++k)
        runs += occupied[k] && !occupied[(k + occupied.size() - 1) % occupied.size()];
    QCOMPARE(runs, branches);
}

void TestLedPower::rowsThatGiveNoColourNeverFail()
{
    // An LED without colour and an LED of an unknown spectrum type: figures show what they can,
    // nothing reaches the error reporter (an unscripted dialog would end the test).
    Open();
    Choose(1, 3);
    Ui::Type(w->KN[1], QStringLiteral("10"));
    Ui::Type(w->KI[1], QStringLiteral("500"));
    QCOMPARE(w->CCT->text(), QStringLiteral("???"));
    QVERIFY(!w->Lm[1]->text().isEmpty());
    Choose(2, 4);
    Ui::Type(w->KN[2], QStringLiteral("10"));
    Ui::Type(w->KI[2], QStringLiteral("500"));
    QVERIFY(w->IsLoaded());
    QVERIFY(Dialogs::ShownList().empty());
    // A size beyond every number.
    Ui::Type(w->Lo, QString(320, u'9'));
    QCOMPARE(w->Surface->text(), QStringLiteral("?"));
    QVERIFY(w->IsLoaded());
    QVERIFY(Dialogs::ShownList().empty());
}

void TestLedPower::graphFillAndPur()
{
    Open();
    Choose(1, 1);
    Ui::Type(w->KN[1], QStringLiteral("10"));
    Ui::Type(w->KI[1], QStringLiteral("700"));
    const QImage& g = w->Graph->Image;
    // Under the 450 nm peak the fill shows that wavelength's own colour.
    const QPoint under = GraphPixel(g, 451, 0.55);
    const QRgb c = g.pixel(under);
    QVERIFY2(qBlue(c) > 200 && qRed(c) < 40 && qGreen(c) < 20, qPrintable(QString::number(c, 16)));
    // Far from the peak only the white ground.
    QCOMPARE(g.pixel(GraphPixel(g, 652, 0.55)) & 0xFFFFFF, 0xFFFFFFu);
    QCOMPARE(w->PURtot->text(), Arrondi(Num(w->PARtot->text()) * 0.957));
    // Picking a row draws the frame and that row only: no fill.
    Choose(2, 2);
    QVERIFY(g.pixel(under) != c);
}

void TestLedPower::referenceCurves()
{
    Open();
    const QImage& g = w->Graph->Image;
    const QPoint eye = GraphPixel(g, 555, 1), chlorophyll = GraphPixel(g, 440, 1);
    QVERIFY(!ColourNear(g, eye.x(), eye.y(), qRgb(0, 255, 0)));
    w->Check[1]->setChecked(false);
    QVERIFY(ColourNear(g, eye.x(), eye.y(), qRgb(0, 255, 0)));
    QVERIFY(!ColourNear(g, chlorophyll.x(), chlorophyll.y(), qRgb(255, 0, 255)));
    // The chlorophyll curve in its legend's magenta.
    w->Check[2]->setChecked(false);
    QVERIFY(ColourNear(g, chlorophyll.x(), chlorophyll.y(), qRgb(255, 0, 255)));
    QVERIFY(!ColourNear(g, chlorophyll.x(), chlorophyll.y(), qRgb(0, 255, 0)));
    // Ticking the eye's box again leaves only the chlorophyll curve.
    w->Check[1]->setChecked(true);
    QVERIFY(!ColourNear(g, eye.x(), eye.y(), qRgb(0, 255, 0)));
    // The sunlight curve needs a depth: its box is disabled while there is none.
    auto sunlightShown = [&g] {
        for (int y = 20; y < 40; ++y)
            for (int x = 0; x < g.width(); ++x)
                if ((g.pixel(x, y) & 0xFFFFFF) == 0x0000FFu)
                    return true;
        return false;
    };
    QVERIFY(!w->Check[0]->isEnabled());
    w->Check[0]->setChecked(false);
    QVERIFY(!sunlightShown());
    // A white mixture finds a depth: the box is enabled and its curve peaks near full scale.
    Choose(1, 2);
    Ui::Type(w->KN[1], QStringLiteral("10"));
    Ui::Type(w->KI[1], QStringLiteral("700"));
    QVERIFY(w->Check[0]->isEnabled());
    QVERIFY(sunlightShown());
    w->Check[0]->setChecked(true);
    QVERIFY(!sunlightShown());
}

void TestLedPower::closingAndReopening()
{
    Open();
    Ui::Type(w->Lo, QStringLiteral("120"));
    Ui::Type(w->La, QStringLiteral("60"));
    Choose(1, 1);
    Ui::Type(w->KN[1], QStringLiteral("10"));
    Ui::Type(w->KI[1], QStringLiteral("0.5"));
    Choose(2, 2);
    Ui::Type(w->KN[2], QStringLiteral("12"));
    Ui::Type(w->KI[2], QStringLiteral("700"));
    const QString watts = w->Watts->text();
    w->UnloadForm();
    QStringList expected = {"120", "60", " 1 ", "10", "0.5", " 2 ", "12", "700"};
    for (int i = 3; i <= kRows; ++i)
        expected << "-1 "
                 << "0"
                 << "";
    QCOMPARE(TestEnv::ReadBytes(G_DataPath + QStringLiteral("/LED Power.par")), Lines(expected));

    Open();
    QCOMPARE(w->Lo->text(), QStringLiteral("120"));
    QCOMPARE(w->Source[1]->currentIndex(), 1);
    QCOMPARE(w->KI[1]->text(), QStringLiteral(".5"));
    QCOMPARE(w->KN[2]->text(), QStringLiteral("12"));
    QCOMPARE(w->KI[2]->text(), QStringLiteral("700"));
    QCOMPARE(w->KP[2]->text(), QStringLiteral(" 2.13"));
    QCOMPARE(w->Source[3]->currentIndex(), -1);
    QCOMPARE(w->KN[3]->text(), QStringLiteral("0"));
    QCOMPARE(w->Watts->text(), watts);
    QVERIFY(Dialogs::ShownList().empty());
}

void TestLedPower::eraseKeepsEmptyItems()
{
    Open();
    Choose(1, 1);
    Ui::Type(w->KN[1], QStringLiteral("10"));
    QTest::mouseClick(w->Erase, Qt::LeftButton);
    for (int i = 1; i <= kRows; ++i)
        QCOMPARE(w->Source[size_t(i)]->currentIndex(), 0);
    QVERIFY(w->KN[1]->text().isEmpty());
    QCOMPARE(w->Lo->text(), QStringLiteral("100"));
    const QByteArray saved = w->WriteCombination();
    QVERIFY(saved.startsWith("100\r\n100\r\n 0 \r\n\r\n\r\n 0 \r\n"));
}

void TestLedPower::badFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("cut short") << Lines({"90", "80", " 1 ", "5"});
    QTest::newRow("count not a number") << Lines({"90", "80", " 1 ", "abc", "700"});
    QTest::newRow("position beyond the list")
        << Lines({"90", "80", " 1 ", "3", "700", " 1 ", "3", "700", " 0 ", "", "", " 6 ", "4", "500"});
    QTest::newRow("position below -1") << Lines({"90", "80", "-2 "});
    QTest::newRow("position beyond 16 bits") << Lines({"90", "80", "70000"});
    QTest::newRow("empty file") << QByteArray();
}

void TestLedPower::badFiles()
{
    // The file is read whole before the window takes anything from it: a refused one leaves every
    // box and list as it was, and the message names the file.
    QFETCH(QByteArray, file);
    Open();
    Ui::Type(w->Lo, QStringLiteral("120"));
    for (int i = 1; i <= 5; ++i) {
        Choose(i, 2);
        Ui::Type(w->KN[size_t(i)], QStringLiteral("7"));
    }
    Ui::Type(w->KI[1], QStringLiteral("350"));
    const QStringList shown = WindowValues();
    QDir().mkpath(LEDPower::MyFilesFolder());
    const QString path = LEDPower::MyFilesFolder() + QStringLiteral("/essai.par");
    TestEnv::WriteBytes(path, file);
    Dialogs::Answer(path);
    Dialogs::Answer(vbOK);
    w->Open_Click();
    QCOMPARE(Dialogs::LastText(), FileInvalidText(path, QStringLiteral("une combinaison de LED complète")));
    QVERIFY(Dialogs::LastText().startsWith(QStringLiteral("Fichier invalide : essai.par")));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    QCOMPARE(WindowValues(), shown);
    QVERIFY(w->IsLoaded());
}

// A parameter file cut short keeps the values read before the fault; rows not reached keep what
// they held.
void TestLedPower::damagedParameterFile()
{
    Open();
    for (int i = 1; i <= 3; ++i) {
        Choose(i, 2);
        Ui::Type(w->KN[size_t(i)], QStringLiteral("7"));
    }
    w->UnloadForm();
    const QString par = G_DataPath + QStringLiteral("/LED Power.par");
    TestEnv::WriteBytes(par, Lines({"90", "80", " 1 ", "5", "350", " 1 "}));
    Dialogs::Answer(vbOK);
    Open();
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Fichier invalide"));
    QCOMPARE(w->Lo->text(), QStringLiteral("90"));
    QCOMPARE(w->Source[1]->currentIndex(), 1);
    QCOMPARE(w->KN[1]->text(), QStringLiteral("5"));
    QCOMPARE(w->KI[1]->text(), QStringLiteral("350"));
    QCOMPARE(w->Source[2]->currentIndex(), 1);
    QCOMPARE(w->KN[2]->text(), QStringLiteral("0"));
    QVERIFY(w->isVisible());
}

// What a keeper saved opens again to the same window, through its "Sauver" and "Ouvrir": a count left
// at a lone "." or a current at a lone "-" (no number yet, read as 0), and the file saved again by
// an editor that put its byte-order mark in front.
void TestLedPower::savedCombinationsOpenAgain_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("marked");
    QTest::newRow("a lone point in Nbre") << "."
                                          << "700" << false;
    QTest::newRow("a lone minus in I") << "12"
                                       << "-" << false;
    QTest::newRow("a minus after the count") << "12-"
                                             << "350" << false;
    QTest::newRow("byte-order mark in front") << "12"
                                              << "700" << true;
    QTest::newRow("both") << "."
                          << "-" << true;
}

void TestLedPower::savedCombinationsOpenAgain()
{
    QFETCH(QString, count);
    QFETCH(QString, current);
    QFETCH(bool, marked);
    Open();
    Ui::Type(w->Lo, QStringLiteral("120"));
    Ui::Type(w->La, QStringLiteral("60"));
    Choose(1, 1);
    Ui::Type(w->KN[1], QStringLiteral("10"));
    Ui::Type(w->KI[1], QStringLiteral("500"));
    Choose(2, 2);
    Ui::Type(w->KN[2], count);
    Ui::Type(w->KI[2], current);
    Choose(3, 1);
    Ui::Type(w->KN[3], QStringLiteral("4"));
    Ui::Type(w->KI[3], QStringLiteral("350"));
    const QStringList numbers = WindowNumbers();
    QVERIFY(!w->Lumens->text().isEmpty() && w->Lumens->text() != QStringLiteral("0"));

    // "Sauver" and "Ouvrir" of the window's menu, their file dialogs answered with the keeper's file.
    const QString path = LEDPower::MyFilesFolder() + QStringLiteral("/bac.par");
    Dialogs::Answer(path);
    w->Save->trigger();
    QCOMPARE(Dialogs::ShownList().back().kind, DialogKind::SaveFile);
    QVERIFY(QFile::exists(path));
    if (marked)
        TestEnv::WriteBytes(path, "\xEF\xBB\xBF" + TestEnv::ReadBytes(path));

    QTest::mouseClick(w->Erase, Qt::LeftButton);
    Ui::Type(w->Lo, QStringLiteral("90"));
    QVERIFY(WindowNumbers() != numbers);
    Dialogs::Answer(path);
    w->Open->trigger();
    QCOMPARE(Dialogs::ShownList().back().kind, DialogKind::OpenFile);
    QCOMPARE(int(Dialogs::ShownList().size()), 2); // no message: the file opened whole
    QCOMPARE(WindowNumbers(), numbers);
}

void TestLedPower::openWithoutSavedFiles()
{
    Open();
    Dialogs::Answer(vbOK);
    w->Open_Click();
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Aucun fichier sauvé"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbInformation));
    QCOMPARE(int(Dialogs::ShownList().size()), 1); // no file dialog
    QDir().mkpath(LEDPower::MyFilesFolder());
    Dialogs::Answer(vbOK);
    w->Open_Click();
    QCOMPARE(int(Dialogs::ShownList().size()), 2);
}

void TestLedPower::saveAndOpen()
{
    Open();
    Choose(1, 1);
    Ui::Type(w->KN[1], QStringLiteral("8"));
    Ui::Type(w->KI[1], QStringLiteral("350"));
    const QString lumens = w->Lumens->text();
    QVERIFY(!QDir(LEDPower::MyFilesFolder()).exists());
    const QString path = LEDPower::MyFilesFolder() + QStringLiteral("/bac");
    Dialogs::Answer(path);
    w->Save_Click();
    QCOMPARE(Dialogs::ShownList().back().kind, DialogKind::SaveFile);
    QCOMPARE(Dialogs::ShownList().back().title, QStringLiteral("Select File"));
    QVERIFY(QFile::exists(path + QStringLiteral(".par")));
    // Cancelling the dialog writes nothing.
    Dialogs::Answer(QString());
    w->Save_Click();

    QTest::mouseClick(w->Erase, Qt::LeftButton);
    QCOMPARE(w->Lumens->text(), QStringLiteral("0"));
    Dialogs::Answer(path + QStringLiteral(".par"));
    w->Open_Click();
    QCOMPARE(w->Source[1]->currentIndex(), 1);
    QCOMPARE(w->KN[1]->text(), QStringLiteral("8"));
    QCOMPARE(w->KI[1]->text(), QStringLiteral("350"));
    QCOMPARE(w->Lumens->text(), lumens);
    QCOMPARE(w->Source[2]->currentIndex(), -1);
}

// A combination saved where it cannot be written: "MyFiles" that cannot be made, or a folder that
// refuses the file (a name taken by a file: the tests run with every right). One message names the
// file and its folder; the window keeps its rows; nothing is reported.
void TestLedPower::saveWhereItCannotBeWritten()
{
    Open();
    Choose(1, 1);
    Ui::Type(w->KN[1], QStringLiteral("8"));
    const QString lumens = w->Lumens->text();
    const QString folder = LEDPower::MyFilesFolder();
    TestEnv::WriteBytes(folder, "un fichier, pas un répertoire");
    Dialogs::Answer(vbOK);
    w->Save_Click();
    QCOMPARE(Dialogs::LastText().section(u'\n', 0, 0), "Impossible de créer le répertoire " + folder + ".");

    QFile::remove(folder);
    const QString blocked = folder + QStringLiteral("/Rampes");
    TestEnv::WriteBytes(blocked, "x");
    Dialogs::Answer(blocked + QStringLiteral("/bac"));
    Dialogs::Answer(vbOK);
    w->Save_Click();
    QCOMPARE(Dialogs::LastText().section(u'\n', 0, 0),
             "Impossible d'enregistrer le fichier bac.par dans le répertoire " + blocked + ".");
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    for (const QString& text : Dialogs::Texts())
        QVERIFY2(!TestEnv::IsReporterMessage(text), qPrintable(text));
    QVERIFY(w->IsLoaded() && w->isVisible());
    QCOMPARE(w->Source[1]->currentIndex(), 1);
    QCOMPARE(w->KN[1]->text(), QStringLiteral("8"));
    QCOMPARE(w->Lumens->text(), lumens);
    QCOMPARE(QDir(G_DataPath).entryList({"*.err", "*.jpg"}), QStringList());
}

// Saving over a combination asks first: No shows the dialog again and keeps the old file.
void TestLedPower::saveOverAnExistingCombinationAsks()
{
    Open();
    const QString path = LEDPower::MyFilesFolder() + QStringLiteral("/bac.par");
    Dialogs::Answer(path);
    w->Save_Click();
    const QByteArray first = TestEnv::ReadBytes(path);
    QVERIFY(!first.isEmpty());

    Choose(1, 1);
    Dialogs::Answer(path);
    Dialogs::Answer(vbNo);
    Dialogs::Answer(QString());
    w->Save_Click();
    const std::vector<Dialogs::Shown>& shown = Dialogs::ShownList();
    QCOMPARE(shown[shown.size() - 2].kind, DialogKind::MessageBox);
    QVERIFY(shown[shown.size() - 2].text.startsWith("Le fichier bac.par existe déjà dans le répertoire "));
    QCOMPARE(shown.back().kind, DialogKind::SaveFile);
    QCOMPARE(TestEnv::ReadBytes(path), first);

    Dialogs::Answer(path);
    Dialogs::Answer(vbYes);
    w->Save_Click();
    QCOMPARE(TestEnv::ReadBytes(path), w->WriteCombination());
    QVERIFY(TestEnv::ReadBytes(path) != first);
}

PELVARION_TEST_MAIN(TestLedPower)
#include "test_ledpower.moc"
