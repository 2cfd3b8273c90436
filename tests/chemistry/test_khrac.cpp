// The calcium-reactor window as a keeper uses it: the tank and reactor typed in, "Régler" and
// "Choisir" pressed, the results, colours, messages and outlet graph read back; the reactor's
// formulas checked on their own.

#include "chemistry/KHRAC.h"
#include "chemistry/RegisterChemistryTools.h"
#include "chemistry/reactor.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/PictureBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Reactor;

namespace {
// Reads the background from the palette, where the window sets red for a refused value and white
// or grey otherwise.
QColor Back(QLineEdit* box)
{
    return box->palette().color(QPalette::Base);
}
const QColor kWhite(255, 255, 255), kRed(255, 0, 0), kGrey(224, 224, 224);
// The file as written from the design values. "Vol" and "pH" each carry two values on one line,
// the tank's first and the reactor's second. Consumption is stored in °KH only, while the tank's
// KH is stored in both units.
const QString kDesignFile =
    "\"ConsoKH\",\"0.9\"\r\n\"Vol\",\"900\",\"5\"\r\n\"KH\",\"7\"\r\n\"KHppm\",\"125\"\r\n"
    "\"pH\",\"8.2\",\"6.6\"\r\n\"Q\",\"4.2\"\r\n";
} // namespace

class TestKHRAC : public QObject {
    Q_OBJECT

    KHRAC* w = nullptr;
    QString ParFile() const { return TestEnv::DataPath() + "/KH RAC.par"; }
    void Open()
    {
        w = qobject_cast<KHRAC*>(ToolWindowByName(QStringLiteral("KHRAC")));
        QVERIFY(w);
        w->LoadForm();
    }
    // The nine results in a fixed order that the expected lists rely on: first the outlet figures,
    // then the daily consumptions and the CO2 flow, last the acidification. Joined together they
    // tell whether anything at all was computed.
    QStringList Results() const
    {
        return {w->KH[2]->text(),     w->dKH->text(),       w->KHppm[2]->text(),
                w->dKHppm->text(),    w->KCO2[2]->text(),   w->KConsoCaCO3->text(),
                w->KConsoCO2->text(), w->KDebitCO2->text(), w->KAcid->text()};
    }
    void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

private slots:
    // Registration comes once, before any test asks for the window by name.
    void initTestCase() { RegisterChemistryTools(); }
    void init()
    {
        TestEnv::Fresh();
        ResetToolWindows();
    }
    void cleanup()
    {
        // The tests of bare formulas open no window, so the pointer may still be null here.
        if (w)
            w->UnloadForm();
        ResetToolWindows();
        w = nullptr;
    }

    // One °KH is about 17.85 mg/l. Numbers from 1 up carry a leading blank and smaller ones do
    // not: 36 / 17.85 gives " 2.02", and 16 / 17.85 gives "0.9".
    void conversions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0.9 °KH/day") << ConsoppmText(0.9) << " 16";
        QTest::newRow("16 mg/l/day") << ConsoKHText(16) << "0.9";
        QTest::newRow("36 mg/l/day") << ConsoKHText(36) << " 2.02";
        QTest::newRow("-9 mg/l/day") << ConsoKHText(-9) << "-0.5";
        QTest::newRow("7 °KH") << KHppmText(7) << " 125";
        QTest::newRow("125 mg/l") << KHText(125) << " 7";
        QTest::newRow("143 mg/l") << KHText(143) << " 8";
        QTest::newRow("fall") << AcidificationText(-0.13) << "-0.13";
        QTest::newRow("rise") << AcidificationText(0.05) << "0.05";
        QTest::newRow("none") << AcidificationText(0) << "0";
        QTest::newRow("large fall") << AcidificationText(-1.5) << "-1.5";
        // The second argument of AllowedFlow stands for the grain: 5, 10 or 15. The limits fit 5
        // and 15 divided by it, times the reactor volume, so fine grain allows 1 to 3 volumes an
        // hour and coarse grain 0.333 to 1. The double blank before the 1 comes from the number's
        // own leading blank.
        QTest::newRow("Fin") << FlowRangeMessage(AllowedFlow(5, 5), 5)
                             << "Le débit du RAC doit être compris entre  1 et 3 fois son volume par heure";
        QTest::newRow("Moyen")
            << FlowRangeMessage(AllowedFlow(5, 10), 5)
            << "Le débit du RAC doit être compris entre 0.5 et 1.5 fois son volume par heure";
        QTest::newRow("Gros")
            << FlowRangeMessage(AllowedFlow(5, 15), 5)
            << "Le débit du RAC doit être compris entre 0.333 et 1 fois son volume par heure";
    }
    void conversions()
    {
        QFETCH(QString, text);
        QTEST(text, "expected");
    }

    // The figures fit 1.5 times the flow at which the outlet would reach 40 °KH. For a tank at 39,
    // 0.9 × 900 / 24 = 33.75, divided by the 1 degree left and times 1.5, is 50.6 litres.
    void minimumVolume_data()
    {
        QTest::addColumn<double>("tankKH");
        QTest::addColumn<double>("vmin"); // -1: refused
        QTest::newRow("design") << 7.0 << 1.5;
        QTest::newRow("39") << 39.0 << 50.6;
        // At 40 the room left is zero and above it negative, so no value is returned instead of a
        // division by zero or a negative volume.
        QTest::newRow("40") << 40.0 << -1.0;
        QTest::newRow("45") << 45.0 << -1.0;
    }
    void minimumVolume()
    {
        QFETCH(double, tankKH);
        QFETCH(double, vmin);
        const auto v = MinimumVolume(0.9, 900, 10, tankKH);
        QCOMPARE(v.has_value(), vmin >= 0);
        // Dereferenced only when a value is there. The returned volume is already rounded to one
        // decimal.
        if (v)
            QCOMPARE(*v, vmin);
    }

    void designRegler()
    {
        Open();
        QCOMPARE(w->windowTitle(), QStringLiteral("KH RAC - ") + LauncherCaption());
        QCOMPARE(w->Substrat->currentText(), QStringLiteral("Moyen"));
        QVERIFY(!w->Substrat->isEditable());
        // Opening the window computes nothing; the results wait for a button.
        QVERIFY(Results().join("").isEmpty());
        Click(w->Regler);
        // The 16 mg/l a day over 900 l make 14.4 g of CaCO3 a day, or 600 mg an hour, worth 33.6
        // °KH in one litre. At 4.2 l/h that is a rise of 8, so a tank at 7 gives an outlet of 15.
        // The CO2 is 14.4 × 44 / 100 = 6.3 g.
        QCOMPARE(Results(),
                 QStringList({" 15", " 8", " 268", " 143", " 113.4", " 14.4", " 6.3", " 22", "-0.13"}));
        QCOMPARE(Back(w->KAcid), kGrey);
        QCOMPARE(Back(w->Q), kWhite);
        QCOMPARE(Back(w->Vol[2]), kWhite);
        QVERIFY(Dialogs::Texts().isEmpty());

        // The outlet graph of the design values.
        QVERIFY(w->GraphShown());
        const GraphLayout& g = *w->GraphShown();
        // A reactor of 5 l with medium grain allows 2.5 to 7.5 l/h, and the axis widens that to
        // whole flows, 2 to 8. The curve is 33.6 / flow + 7, so it runs from 23.8 down to 11.2 and
        // its axis from 11 to 24.
        QCOMPARE(QList<double>({g.qlow, g.qhigh, g.xmin, g.xmax, g.ymin, g.ymax}),
                 QList<double>({2.5, 7.5, 2, 8, 11, 24}));
        // These are a fifth of the two axis spans, 6 and 13.
        QVERIFY(qAbs(g.mx - 1.2) < 1e-9 && qAbs(g.my - 2.6) < 1e-9);
        // The spans plus twice the figures above: 6 + 2.4 and 13 + 5.2. The looser tolerance suits
        // values held as float.
        QVERIFY(qAbs(g.SW - 8.4f) < 1e-5 && qAbs(g.SH - 18.2f) < 1e-5);
        QCOMPARE(g.flowLabels, QStringList({"  2", "  3", "  4", "  5", "  6", "  7", "  8"}));
        // Every second degree gets a label, so the last one is 23 although the axis ends at 24.
        // The mg/l labels are the same marks converted.
        QCOMPARE(g.khLabels, QStringList({" 11", " 13", " 15", " 17", " 19", " 21", " 23"}));
        QCOMPARE(g.ppmLabels, QStringList({"  196", "  232", "  268", "  303", "  339", "  375", "  411"}));
        QVERIFY(!g.curve.empty());
        QCOMPARE(g.curve.front().x1, 2.0);
        QVERIFY(qAbs(g.curve.front().y1 - 23.8) < 1e-9);
        // The curve is drawn in short segments, so its last end may miss 8 slightly.
        QVERIFY(qAbs(g.curve.back().x2 - 8) < 0.05);
        QVERIFY(qAbs(g.curve.back().y2 - 11.2) < 0.05);
        // Red before the range, green inside it, red after; the segments crossing an end are red.
        for (const auto& s : g.curve)
            QCOMPARE(s.inRange, s.x1 >= 2.5 && s.x2 <= 7.5);
        QVERIFY(std::any_of(g.curve.begin(), g.curve.end(), [](const auto& s) { return s.inRange; }));
        // The mark stands at the flow typed in and the outlet just computed.
        QCOMPARE(QList<double>({g.markX, g.markY}), QList<double>({4.2, 15}));
        // Drawn: the circle's outline is blue, a green stretch lies on the curve at 5 l/h.
        const QImage& img = w->Graph->Image;
        const double sx = img.width() / double(g.SW), sy = img.height() / double(g.SH);
        bool green = false;
        // Looks two pixels up and down, because rounding to whole pixels can put the sample just
        // beside the line.
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor c = img.pixelColor(int(g.X(5) * sx), int(g.Y(33.6 / 5 + 7) * sy) + dy);
            green = green || (c.green() > 200 && c.red() < 100);
        }
        QVERIFY(green);
    }

    void acidificationWarning_data()
    {
        QTest::addColumn<QString>("pH");
        QTest::addColumn<QString>("acid");
        QTest::addColumn<bool>("warned");
        // A fall of exactly 0.2 passes without a word; the warning starts beyond it, at -0.21.
        QTest::newRow("-0.2 exactly") << "6.4"
                                      << "-0.2" << false;
        QTest::newRow("-0.21") << "6.37"
                               << "-0.21" << true;
        QTest::newRow("too small a rise to show") << "9"
                                                  << "0" << false;
    }
    void acidificationWarning()
    {
        QFETCH(QString, pH);
        QFETCH(bool, warned);
        Open();
        Ui::Type(w->KpH[2], pH);
        // The answer is queued before the click, because the message comes up while the click is
        // being handled.
        if (warned)
            Dialogs::Answer(vbOK);
        Click(w->Regler);
        QTEST(w->KAcid->text(), "acid");
        // The result box normally stands grey, not white like the inputs, and turns red with the
        // warning.
        QCOMPARE(Back(w->KAcid), warned ? kRed : kGrey);
        QCOMPARE(
            Dialogs::Texts(),
            warned ? QStringList({"Débit RAC trop élevé ou pH trop faible : risque d'acidification du bac."})
                   : QStringList());
    }

    void choisirPerGrain_data()
    {
        QTest::addColumn<int>("grain");
        QTest::addColumn<QString>("volume");
        // The volume puts the flow of 4.2 l/h in the middle of the grain's range: 2 volumes an
        // hour for fine grain, 1 for medium and two thirds for coarse, hence 2.1, 4.2 and 6.3
        // litres.
        QTest::newRow("Fin") << 0 << " 2.1";
        QTest::newRow("Moyen") << 1 << " 4.2";
        QTest::newRow("Gros") << 2 << " 6.3";
    }
    void choisirPerGrain()
    {
        QFETCH(int, grain);
        QFETCH(QString, volume);
        Open();
        // A tank value other than the one expected below, to show that "Choisir" replaces it with
        // its own 7.
        Ui::Type(w->KH[1], "8");
        w->Substrat->setCurrentIndex(grain);
        Dialogs::Answer(vbOK);
        Click(w->Choisir);
        // "Choisir" works from a fixed tank of 7 and rise of 8, so the outlet is 15 and the flow
        // 33.6 / 8 = 4.2. Its rise in mg/l reads 142, where "Régler" shows 143.
        QCOMPARE(QStringList({w->KH[1]->text(), w->KHppm[1]->text(), w->dKH->text(), w->dKHppm->text(),
                              w->KH[2]->text(), w->KHppm[2]->text()}),
                 QStringList({"7", "125", "8", "142", "15", "268"}));
        QCOMPARE(w->Q->text(), QStringLiteral(" 4.2"));
        QCOMPARE(w->Vol[2]->text(), volume);
        QCOMPARE(w->KCO2[1]->text(), QStringLiteral(" 1.3"));
        QCOMPARE(w->KConsoCaCO3->text(), QStringLiteral(" 14.4"));
        QCOMPARE(w->KConsoCO2->text(), QStringLiteral(" 6.3"));
        QCOMPARE(w->KCO2[2]->text(), QString()); // not "Choisir"'s to compute
        QCOMPARE(Dialogs::ShownList().back().style, int(vbInformation));
        // The volume text brings its own leading blank, so the sentence before it ends without
        // one.
        QCOMPARE(Dialogs::LastText(),
                 "Choisissez un RAC dont le volume est égal ou un peu supérieur à" + volume + " litres");
        QVERIFY(w->GraphShown());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no consumption") << "ConsoKH"
                                        << "0"
                                        << "Vous n'avez pas besoin de RAC";
        // An empty box counts as zero, and a negative volume gets the same message as none.
        QTest::newRow("no tank") << "Vol1"
                                 << ""
                                 << "Le volume du bac ne peut pas être nul";
        QTest::newRow("negative tank") << "Vol1"
                                       << "-5"
                                       << "Le volume du bac ne peut pas être nul";
    }
    void refusals()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Open();
        Ui::Type(w->findChild<QLineEdit*>(box), text);
        // Kept before the clicks, since an accepted "Choisir" writes a flow of its own. That text
        // would be " 4.2" with a blank, so even an equal figure would be noticed.
        const QString q = w->Q->text(), kh = w->KH[1]->text();
        // Both buttons share the same checks, and either must stop before it writes a result.
        for (QPushButton* b : {w->Regler, w->Choisir}) {
            Dialogs::Answer(vbOK);
            Click(b);
            QCOMPARE(Dialogs::LastText(), message);
        }
        QVERIFY(Results().join("").isEmpty());
        QCOMPARE(w->Q->text(), q);
        QCOMPARE(w->KH[1]->text(), kh);
    }

    void flowAndReactorChecks_data()
    {
        QTest::addColumn<int>("grain");
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("reactor");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("qRed");
        QTest::addColumn<bool>("volRed");
        const QString range = "Le débit du RAC doit être compris entre ";
        // Fine grain with 5 litres asks for at least 5 l/h, so the design flow of 4.2 is too low.
        QTest::newRow("Fin, below") << 0 << "4.2"
                                    << "5" << QStringList({range + " 1 et 3 fois son volume par heure"})
                                    << true << false;
        QTest::newRow("Gros, above") << 2 << "6"
                                     << "5" << QStringList({range + "0.333 et 1 fois son volume par heure"})
                                     << true << false;
        // The lower limit itself is allowed: 0.5 × 5 = 2.5.
        QTest::newRow("flow at the low end") << 1 << "2.5"
                                             << "5" << QStringList() << false << false;
        QTest::newRow("empty flow") << 1 << ""
                                    << "5" << QStringList({range + "0.5 et 1.5 fois son volume par heure"})
                                    << true << false;
        // 0.5 l/h is just inside the range of a one-litre reactor, so only the outlet fails: 33.6
        // / 0.5 + 7 = 74.2 °KH. The second message follows because 1 litre is under the minimum of
        // 1.5.
        QTest::newRow("outflow above 40")
            << 1 << "0.5"
            << "1"
            << QStringList({"KH sortie RAC trop élevé du à un débit RAC trop faible",
                            "RAC sous-dimensionné : volume RAC minimum =  1.5 litres."})
            << true << true;
    }
    void flowAndReactorChecks()
    {
        QFETCH(int, grain);
        QFETCH(QString, flow);
        QFETCH(QString, reactor);
        QFETCH(QStringList, messages);
        Open();
        Ui::Type(w->Q, flow);
        Ui::Type(w->Vol[2], reactor);
        w->Substrat->setCurrentIndex(grain);
        // The number of messages varies from none to two by row, so one answer serves them all.
        Dialogs::AnswerAll(vbOK);
        Click(w->Regler);
        QCOMPARE(Dialogs::Texts(), messages);
        QTEST(Back(w->Q) == kRed, "qRed");
        QTEST(Back(w->Vol[2]) == kRed, "volRed");
        // An empty flow counts as zero, and the outlet stays blank instead of being divided by it.
        if (flow.isEmpty())
            QCOMPARE(w->KH[2]->text(), QString());
    }

    void tankAtFortyIsRefused_data()
    {
        QTest::addColumn<QString>("tankKH");
        // The boundary belongs to the refused side: at exactly 40 there is no rise left.
        QTest::newRow("40, no room left") << "40";
        QTest::newRow("45") << "45";
    }
    // A tank already at 40 °KH or more: no reactor can raise it; the window says so instead of
    // dividing by nothing, and a graph whose axis starts at no flow stays blank.
    void tankAtFortyIsRefused()
    {
        QFETCH(QString, tankKH);
        Open();
        Ui::Type(w->KH[1], tankKH);
        Ui::Type(w->Q, "0.5");
        Dialogs::AnswerAll(vbOK);
        Click(w->Regler);
        QVERIFY(Dialogs::Texts().contains(
            "Le KH du bac doit rester inférieur à 40 °KH : aucun RAC ne peut le dépasser."));
        // No minimum volume exists for such a tank, so the message that quotes one must not
        // appear.
        QVERIFY(!Dialogs::Texts().join("").contains("minimum"));
        QVERIFY(!w->GraphShown());
        QVERIFY(w->isVisible());
        QVERIFY(!GraphLayoutFor45().has_value());
    }

    void typingConvertsAndClears()
    {
        Open();
        // A decimal comma is turned into a point as it is typed, and the other unit follows at
        // once.
        Ui::Type(w->ConsoKH, "1,2");
        QCOMPARE(w->ConsoKH->text(), QStringLiteral("1.2"));
        QCOMPARE(w->Consoppm->text(), QStringLiteral(" 21"));
        Ui::Type(w->Consoppm, "36");
        QCOMPARE(w->ConsoKH->text(), QStringLiteral(" 2.02"));
        Ui::Type(w->KH[1], "8");
        QCOMPARE(w->KHppm[1]->text(), QStringLiteral(" 143"));
        Ui::Type(w->KHppm[1], "125");
        QCOMPARE(w->KH[1]->text(), QStringLiteral(" 7"));
        // Trailing letters stay in this box and only the leading number is converted. The pH box
        // further down removes them.
        Ui::Type(w->KHppm[1], "143x");
        QCOMPARE(w->KHppm[1]->text(), QStringLiteral("143x"));
        QCOMPARE(w->KH[1]->text(), QStringLiteral(" 8"));

        // 1 l/h is under the allowed 2.5, which turns the box red, yet the graph is still drawn,
        // so the next typing has both to clear.
        Ui::Type(w->Q, "1");
        Dialogs::AnswerAll(vbOK);
        Click(w->Regler);
        QCOMPARE(Back(w->Q), kRed);
        QVERIFY(w->GraphShown());
        const QString dkh = w->dKH->text();
        // Any change of an input makes the outlet figures stale, so they, the red and the graph go
        // at once, and no new check runs until a button is pressed.
        Ui::TypeMore(w->Q, "0");
        QVERIFY(Results().mid(0, 1).join("").isEmpty());
        QCOMPARE(w->KHppm[2]->text(), QString());
        QCOMPARE(w->KAcid->text(), QString());
        QCOMPARE(w->dKH->text(), dkh); // the rise keeps its last text
        QCOMPARE(Back(w->Q), kWhite);
        QVERIFY(!w->GraphShown());
        Ui::Type(w->KpH[1], "8,1a");
        QCOMPARE(w->KpH[1]->text(), QStringLiteral("8.1"));
    }

    void parameterFile()
    {
        Open();
        w->close();
        QCOMPARE(TestEnv::ReadBytes(ParFile()), kDesignFile.toLatin1());
        // The stored KH in mg/l wins over the stored °KH; an unknown line is skipped item by item.
        TestEnv::WriteBytes(ParFile(), "\"Old\",\"KH\",\"3\"\r\n\"ConsoKH\",\"1.2\"\r\n\"KH\",\"9\"\r\n"
                                       "\"KHppm\",\"143\"\r\n\"Q\",\"3\"\r\n");
        w->LoadForm();
        QCOMPARE(QStringList({w->ConsoKH->text(), w->Consoppm->text(), w->KH[1]->text(), w->KHppm[1]->text(),
                              w->Q->text(), w->Vol[1]->text()}),
                 QStringList({"1.2", " 21", " 8", "143", "3", "900"}));
        QVERIFY(Results().join("").isEmpty());
        w->close();
        // The °KH is saved as its box shows it, so the converted " 8" keeps its leading blank in
        // the file.
        QCOMPARE(TestEnv::ReadBytes(ParFile()),
                 QByteArray(
                     "\"ConsoKH\",\"1.2\"\r\n\"Vol\",\"900\",\"5\"\r\n\"KH\",\" 8\"\r\n\"KHppm\",\"143\"\r\n"
                     "\"pH\",\"8.2\",\"6.6\"\r\n\"Q\",\"3\"\r\n"));
        // A window closed after a failure writes nothing and clears the flag; the next close writes.
        w->LoadForm();
        Ui::Type(w->Q, "7");
        // The flag holds for a single close: that close writes nothing, leaving the 3 in the file,
        // and puts the flag down again.
        G_SkipSave = true;
        w->close();
        QVERIFY(!G_SkipSave);
        QVERIFY(TestEnv::ReadBytes(ParFile()).endsWith("\"Q\",\"3\"\r\n"));
        w->LoadForm();
        // Typed again because loading brought back the stored 3.
        Ui::Type(w->Q, "7");
        w->close();
        QVERIFY(TestEnv::ReadBytes(ParFile()).endsWith("\"Q\",\"7\"\r\n"));
    }

    // Busy keeps the boxes from converting, so a flag left up would leave the window deaf to
    // typing. Loading must put it down, which the conversion of 8 to 143 then proves.
    void loadingClearsAStuckBusyFlag()
    {
        Open();
        w->close();
        w->Busy = true; // left by a button that failed half-way
        w->LoadForm();
        QVERIFY(!w->Busy);
        Ui::Type(w->KH[1], "8");
        QCOMPARE(w->KHppm[1]->text(), QStringLiteral(" 143"));
    }

private:
    // Repeats the refused case: flow 0.5, reactor 5, medium grain 10, tank 45. With whole-number
    // ends the flow axis would start at 0, where a curve that divides by the flow has no value, so
    // no layout is returned.
    static std::optional<GraphLayout> GraphLayoutFor45() { return LayOutGraph(0.5, 5, 10, 45, 50, 4695); }
};

// As a Q_OBJECT class living in a .cpp file, TestKHRAC needs the .moc include below, placed after
// its declaration.
PELVARION_TEST_MAIN(TestKHRAC)
#include "test_khrac.moc"
