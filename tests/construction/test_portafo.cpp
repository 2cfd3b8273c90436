// The overhang window: the greatest overhang, the coefficient of a typed overhang with its colour
// and message, the refusals and the ".par" file.

#include "construction/Portafo.h"
#include "construction/RegisterConstructionTools.h"
#include "construction/overhang.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace {

// Packs the box's background as red + 256·green + 65536·blue, the same packing as Rgb(), so the
// two compare as plain integers: 255, 72, 0 gives 255 + 18432 = 18687.
int Back(QLineEdit* box)
{
    const QColor c = box->palette().color(QPalette::Base);
    return c.red() + 256 * c.green() + 65536 * c.blue();
}
int Rgb(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

// Compared letter for letter with the dialogs. This one goes with style 64, kUnsafe with style 48.
const QString kTooLow = QStringLiteral("Coefficient de sécurité trop faible");
const QString kUnsafe = QStringLiteral("Coefficient de sécurité insuffisant : diminuez le porte à faux !");

} // namespace

class TestPortafo : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test; firstStartHasEmptyFields later asks the tool table for
    // number 6 and needs this registration.
    void initTestCase() { RegisterConstructionTools(); }
    // The environment is renewed before the window exists because LoadForm() reads the parameter
    // file: a ".par" left by parameterFileRoundTrip would otherwise fill the fields of the next
    // test.
    void init()
    {
        TestEnv::Fresh();
        w = new Portafo;
        w->LoadForm();
    }
    void cleanup()
    {
        // The fixture owns the window, so it has to outlive the close() in parameterFileRoundTrip,
        // which goes on using it.
        delete w;
        w = nullptr;
    }

    // The strip's bending stress 6M/t² against 600/s kg/cm², worked by hand for the 120/50/60/55 cm
    // tank with a 12 mm bottom, 10 mm panes and 100 kg: P = 0.1455 + 100/340 kg/cm, water
    // 0.056375 kg/cm², x = (√(P² + 0.056375·1.44/3·187.5) − P) / 0.056375 = 32.91 cm.
    void greatestOverhangByHand()
    {
        // Glass is in centimetres here (1.2 and 1.0) but typed in millimetres in the window (12
        // and 10). The 100 kg are spread over the perimeter 2·(120 + 50) = 340 cm.
        Overhang::Tank t{120, 50, 60, 55, 1.2, 1.0, Overhang::EdgeLoad(100, 120, 50)};
        const double P = 0.002425 * 60 + 100.0 / 340;
        // Positive root of 0.056375·x²/2 + P·x = M, where 187.5 = 600/3.2 is the allowed stress
        // and M = 187.5·1.44/6 = 45.
        const double byHand = (std::sqrt(P * P + 0.056375 * 1.44 / 3 * 187.5) - P) / 0.056375;
        QVERIFY(std::fabs(Overhang::MaxOverhang(t, 3.2) - byHand) < 1e-9);
        QVERIFY(std::fabs(byHand - 32.911) < 0.001);
        // At the greatest overhang the moment at the stand's edge is exactly the allowed one.
        const double x = Overhang::MaxOverhang(t, 4);
        // The water is a spread load, hence x²/2, while the pane and the added weight act at the
        // far edge, hence P·x. With coefficient 4 the allowed moment is 150·1.44/6 = 36.
        const double moment = 0.056375 * x * x / 2 + P * x;
        QVERIFY(std::fabs(moment - 600.0 / 4 * 1.44 / 6) < 1e-9);
    }

    // The warning band, pass by pass, from the accumulated step.
    void colourBand_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("colour");
        // Up to 2.5 the colour is pure red. Green then climbs through 72, 144 and 217 with red
        // full, after which red falls through the same values until 3.2 is pure green.
        QTest::newRow("24") << 24 << " 2.4" << Rgb(255, 0, 0);
        QTest::newRow("25") << 25 << " 2.5" << Rgb(255, 0, 0);
        QTest::newRow("26") << 26 << " 2.6" << Rgb(255, 72, 0);
        QTest::newRow("27") << 27 << " 2.7" << Rgb(255, 144, 0);
        QTest::newRow("28") << 28 << " 2.8" << Rgb(255, 217, 0);
        QTest::newRow("29") << 29 << " 2.9" << Rgb(217, 255, 0);
        QTest::newRow("30") << 30 << " 3" << Rgb(144, 255, 0);
        QTest::newRow("31") << 31 << " 3.1" << Rgb(72, 255, 0);
        QTest::newRow("32") << 32 << " 3.2" << Rgb(0, 255, 0);
        // Eight additions of 0.1 give 0.7999999999999999, and eleven give 1.0999999999999999. The
        // text is cut, not rounded, so they read .7 and 1.
        QTest::newRow("8") << 8 << " .7" << Rgb(255, 0, 0);
        QTest::newRow("11") << 11 << " 1" << Rgb(255, 0, 0);
    }
    void colourBand()
    {
        QFETCH(int, passes);
        QFETCH(QString, shown);
        QFETCH(int, colour);
        double s = 0;
        // Adding step by step keeps the rounding error under test; 0.1 * 8 would give 0.8 and lose
        // the " .7" case.
        for (int i = 0; i < passes; ++i)
            s += 0.1;
        QCOMPARE(Overhang::OneDecimalDown(s), shown);
        QCOMPARE(Overhang::CoefficientColour(s), colour);
    }

    void rating_data()
    {
        QTest::addColumn<QString>("overhang");
        QTest::addColumn<QString>("coeff");
        QTest::addColumn<int>("colour");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("style");
        // 33 cm is already past the 32.91 cm of coefficient 3.2, yet it rates 3.2: the exact value
        // is 144/45.2 = 3.19 and the search stops on the next tenth up.
        QTest::newRow("safe") << "33"
                              << " 3.2" << Rgb(0, 255, 0) << "" << 0;
        QTest::newRow("just short") << "34"
                                    << " 3.1" << Rgb(72, 255, 0) << kTooLow << 64;
        // 2.5 and 2.4 are the same red, so the message and its style are what tell these two rows
        // apart.
        QTest::newRow("band's lower edge") << "38.5"
                                           << " 2.5" << Rgb(255, 0, 0) << kTooLow << 64;
        QTest::newRow("unsafe") << "39"
                                << " 2.4" << Rgb(255, 0, 0) << kUnsafe << 48;
        // The exact value is 144/20.07 = 7.18, so the search stops at step 7.2, whose accumulated
        // sum falls just short and is cut to 7.1.
        QTest::newRow("short") << "20"
                               << " 7.1" << Rgb(0, 255, 0) << "" << 0;
    }
    void rating()
    {
        QFETCH(QString, overhang);
        QFETCH(QString, coeff);
        QFETCH(int, colour);
        QFETCH(QString, message);
        QFETCH(int, style);
        TypeDesignTank();
        Ui::Type(w->KPAF, overhang);
        // The answer must be queued before the click, which opens the message box. Rows without a
        // message queue none.
        if (!message.isEmpty())
            Dialogs::Answer(vbOK);
        w->Calcul->click();
        // The same in all rows: the greatest overhang depends on the tank and not on the typed
        // overhang.
        QCOMPARE(w->KPAFM->text(), QStringLiteral(" 32.9"));
        QCOMPARE(w->Coeff->text(), coeff);
        if (qEnvironmentVariableIsSet("PELVARION_SCREENSHOTS"))
            w->grab().save(qEnvironmentVariable("PELVARION_SCREENSHOTS") + "/portafo.png");
        QCOMPARE(Back(w->Coeff), colour);
        QCOMPARE(Dialogs::Texts(), message.isEmpty() ? QStringList() : QStringList({message}));
        if (!message.isEmpty()) {
            QCOMPARE(Dialogs::ShownList().front().style, style);
            QCOMPARE(Dialogs::ShownList().front().title, w->windowTitle());
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("fields"); // Lo La H W EF EV CH PAF
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("keepsMax"); // the greatest overhang is still given
        const QStringList ok = {"120", "50", "60", "55", "12", "10", "100", "30"};
        // Copies the accepted fields and spoils one, so a row's message can come from that field
        // alone; i follows the column order Lo La H W EF EV CH PAF.
        auto with = [&](int i, const QString& v) {
            QStringList f = ok;
            f[i] = v;
            return f;
        };
        // With all eight fields empty a single message is expected, the length's: checking stops
        // at the first refusal.
        QTest::newRow("empty") << QStringList(8, QString()) << "Longueur trop petite" << false;
        QTest::newRow("width") << with(1, "9.9") << "Largeur trop petite" << false;
        QTest::newRow("height") << with(2, "") << "Hauteur trop petite" << false;
        QTest::newRow("water") << with(3, "5") << "Hauteur d'eau trop petite" << false;
        QTest::newRow("wider than long")
            << with(1, "121") << "La largeur ne peut pas être supérieure à la longueur" << false;
        QTest::newRow("water at the rim")
            << with(3, "60") << "La hauteur d'eau doit être inférieure à la hauteur du bac" << false;
        QTest::newRow("negative glass")
            << with(4, "-12") << "L'épaisseur du verre ne peut pas être négative" << false;
        QTest::newRow("negative load")
            << with(6, "-500") << "La charge additionnelle ne peut pas être négative" << false;
        // The overhang is refused after the greatest one has been worked out and shown, hence true
        // here and in the next row.
        QTest::newRow("no overhang") << with(7, "") << "Le porte à faux doit être supérieur à 0" << true;
        QTest::newRow("negative overhang")
            << with(7, "-3") << "Le porte à faux doit être supérieur à 0" << true;
    }
    void refusals()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QFETCH(bool, keepsMax);
        // Same order as the "fields" column; a swap would put values in the wrong boxes and change
        // which message comes first.
        QLineEdit* boxes[] = {w->Longueur, w->Largeur, w->Hauteur, w->Water, w->KEF, w->KEV, w->KCH, w->KPAF};
        for (int i = 0; i < 8; ++i)
            Ui::Type(boxes[i], fields[i]);
        Dialogs::Answer(vbOK);
        w->Calcul->click();
        QCOMPARE(Dialogs::Texts(), QStringList({message}));
        QCOMPARE(Dialogs::ShownList().front().style, 16);
        QCOMPARE(w->KPAFM->text().isEmpty(), !keepsMax);
        QCOMPARE(w->Coeff->text(), QString());
        // A refusal leaves the coefficient box empty and light grey, with none of the rating
        // colours.
        QCOMPARE(Back(w->Coeff), Rgb(224, 224, 224));
    }

    void limitsAccepted()
    {
        // Width equal to length and water just below the rim pass; the rim typed with a decimal comma.
        for (auto [box, text] : {std::pair{w->Longueur, "50"},
                                 {w->Largeur, "50"},
                                 {w->Hauteur, "60,5"},
                                 {w->Water, "59.9"},
                                 {w->KEF, "12"},
                                 {w->KEV, "10"},
                                 {w->KPAF, "5"}})
            Ui::Type(box, QString::fromUtf8(text));
        w->Calcul->click();
        QVERIFY(Dialogs::Texts().isEmpty());
        QVERIFY(!w->Coeff->text().isEmpty());
    }

    void zeroBottomStopsAtFirstStep()
    {
        TypeDesignTank();
        // Zero thickness is not refused, only a negative one. With t = 0 the root reduces to √(P²)
        // − P = 0, so 1 cm is already too much at the first step, 0.1.
        Ui::Type(w->KEF, "0");
        Ui::Type(w->KPAF, "1");
        Dialogs::Answer(vbOK);
        w->Calcul->click();
        QCOMPARE(w->Coeff->text(), QStringLiteral(" .1"));
        QCOMPARE(Back(w->Coeff), Rgb(255, 0, 0));
        QCOMPARE(Dialogs::Texts(), QStringList({kUnsafe}));
    }

    // A tiny overhang would need a coefficient in the millions: the search gives up at 1000.
    void searchIsBounded()
    {
        TypeDesignTank();
        Ui::Type(w->KPAF, "0.0001");
        w->Calcul->click();
        // No number is shown once the bound is passed, but the box is still green and no message
        // comes up.
        QCOMPARE(w->Coeff->text(), QStringLiteral("> 1000"));
        QCOMPARE(Back(w->Coeff), Rgb(0, 255, 0));
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    void typingComputesNothing()
    {
        TypeDesignTank();
        Ui::Type(w->KPAF, "33");
        QVERIFY(w->KPAFM->text().isEmpty());
        QVERIFY(w->Coeff->text().isEmpty());
    }

    void parameterFileRoundTrip()
    {
        TypeDesignTank();
        Ui::Type(w->KPAF, "12,5");
        w->close();
        const QString path = TestEnv::DataPath() + "/.par";
        // Quoted name and value pairs ending in CR LF, with the text as typed: "12,5" keeps its
        // comma. The two results are not saved.
        QCOMPARE(TestEnv::ReadBytes(path),
                 QByteArray("\"Lo\",\"120\"\r\n\"La\",\"50\"\r\n\"H\",\"60\"\r\n\"W\",\"55\"\r\n"
                            "\"EF\",\"12\"\r\n\"EV\",\"10\"\r\n\"CH\",\"100\"\r\n"
                            "\"PAF\",\"12,5\"\r\n"));
        // Unknown items are passed over and the results come back only with a click.
        TestEnv::WriteBytes(path, TestEnv::ReadBytes(path) + "\"Old\",\"7\"\r\n");
        w->LoadForm();
        QCOMPARE(w->Longueur->text(), QStringLiteral("120"));
        QCOMPARE(w->KPAF->text(), QStringLiteral("12,5"));
        QVERIFY(w->KPAFM->text().isEmpty());
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    void firstStartHasEmptyFields()
    {
        QVERIFY(!QFile::exists(TestEnv::DataPath() + "/.par"));
        for (QLineEdit* b : {w->Longueur, w->Largeur, w->Hauteur, w->Water, w->KEF, w->KEV, w->KCH, w->KPAF})
            QVERIFY(b->text().isEmpty());
        ResetToolWindows();
        ToolForm* tool = ToolWindow(6);
        // The cast fails unless number 6 is registered as this window.
        QVERIFY(dynamic_cast<Portafo*>(tool));
        ResetToolWindows();
    }

private:
    // The tank worked by hand above, with glass in millimetres. KPAF is left to the caller, and
    // nothing is computed before a click.
    void TypeDesignTank()
    {
        Ui::Type(w->Longueur, "120");
        Ui::Type(w->Largeur, "50");
        Ui::Type(w->Hauteur, "60");
        Ui::Type(w->Water, "55");
        Ui::Type(w->KEF, "12");
        Ui::Type(w->KEV, "10");
        Ui::Type(w->KCH, "100");
    }
    Portafo* w = nullptr;
};

PELVARION_TEST_MAIN(TestPortafo)
#include "test_portafo.moc"
