// The three-solution window as a keeper uses it: test doses or recipes, consumptions and volume
// typed in, the daily doses, the consumption behind a typed dose and the alkalinity solution's pH
// read back; both modes kept in Balling.par.

#include "chemistry/Balling.h"
#include "chemistry/RegisterChemistryTools.h"
#include "chemistry/threesolutions.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

// Drives a real window through typed text and clicks, then compares what its boxes show and the
// bytes of its parameter file. Row 1 is alkalinity, 2 calcium and 3 magnesium; index 0 of Delta
// and Conso is the alkalinity row again in a second unit. Results the window computes mostly begin
// with a blank, as in " 100", while typed text stays as entered, so the expected strings also tell
// which of the two a box holds.
class TestBalling : public QObject {
    Q_OBJECT

    Balling* w = nullptr;
    QString ParFile() const { return TestEnv::DataPath() + "/Balling.par"; }
    void Open()
    {
        // The cast gives null for the bare frame that an unregistered tool opens as, so the check
        // below also proves that registration worked.
        w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        w->LoadForm();
    }
    QLineEdit* Box(const QString& name) const { return w->findChild<QLineEdit*>(name); }
    void ReadyMade()
    {
        // Clicks near the left edge, on the button itself: a radio button reacts over its
        // indicator and text, and the middle of a wide one may lie outside both.
        QTest::mouseClick(w->Mode[0], Qt::LeftButton, {}, QPoint(5, w->Mode[0]->height() / 2));
        QVERIFY(w->Mode[0]->isChecked());
    }
    // The calcium row's test dose: 10 ml in 100 litres raise by 5 ppm; 10 ppm a day in 500 litres.
    void CalciumRow()
    {
        Ui::Type(w->VolSol[2], "10");
        Ui::Type(w->Vol[2], "100");
        Ui::Type(w->Delta[2], "5");
        Ui::Type(w->Conso[2], "10");
        Ui::Type(w->VolTot, "500");
    }
    QStringList Doses() const { return {w->Ajout[1]->text(), w->Ajout[2]->text(), w->Ajout[3]->text()}; }

private slots:
    // Registers the factories once for the whole run; ResetToolWindows leaves them in place, so
    // later tests still get real windows.
    void initTestCase() { RegisterChemistryTools(); }
    // Runs before each test and each data row. The instance is shared through the tool table, so
    // without the reset a window could carry its boxes over into the next case.
    void init()
    {
        TestEnv::Fresh();
        ResetToolWindows();
    }
    void cleanup()
    {
        // `w` is null when the test failed before the window was obtained. The window is unloaded
        // while it still exists; the reset then deletes it, and the pointer is cleared so that the
        // next cleanup cannot follow it.
        if (w)
            w->UnloadForm();
        ResetToolWindows();
        w = nullptr;
    }

    void freshWindow()
    {
        Open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Balling - ") + LauncherCaption());
        // A new window starts in home-made mode, with the recipe frame showing. Tests that need
        // typed test doses therefore call ReadyMade first.
        QVERIFY(w->Mode[1]->isChecked());
        QVERIFY(w->Frame[1]->isVisible());
        QVERIFY(!w->Frame[0]->isVisible());
        // The search goes through nested frames too, so boxes of the hidden mode are checked as
        // well; the message names the box that fails.
        for (QLineEdit* b : w->findChildren<QLineEdit*>())
            QVERIFY2(b->text().isEmpty(), qPrintable(b->objectName()));
        QCOMPARE(w->Na2CO3->toolTip(), QStringLiteral("Solubilité : 300g/l"));
        QCOMPARE(w->Na2CO3_2H2O->toolTip(), QStringLiteral("Solubilité : 402g/l"));
        QCOMPARE(w->NaHCO3->toolTip(), QStringLiteral("Solubilité : 87g/l"));
        QCOMPARE(w->NaOH->toolTip(), QStringLiteral("Solubilité : 1090g/l"));
        QCOMPARE(w->CaCl2->toolTip(), QStringLiteral("Solubilité : 745g/l"));
        QCOMPARE(w->CaCl2_2H2O->toolTip(), QStringLiteral("Solubilité : 986g/l"));
        QCOMPARE(w->MgCL2_6H2O->toolTip(), QStringLiteral("Solubilité : 1156g/l"));
        QCOMPARE(w->MgSO4_7H2O->toolTip(), QStringLiteral("Solubilité : 522g/l"));
        QCOMPARE(w->Picture->toolTip(), QStringLiteral("Produit corrosif à utiliser avec précaution !"));
        QVERIFY(w->pH->isReadOnly());
    }

    void doseAndItsInverse()
    {
        Open();
        ReadyMade();
        CalciumRow();
        QCOMPARE(w->Ajout[2]->text(), QStringLiteral(" 100"));
        // Works backwards: 200 ml is twice the 100 ml that went with 10 ppm a day, so the
        // consumption becomes 20. The dose keeps its typed form without a blank, which shows that
        // the new consumption did not write it again.
        Ui::Type(w->Ajout[2], "200");
        QCOMPARE(w->Conso[2]->text(), QStringLiteral(" 20"));
        QCOMPARE(w->Ajout[2]->text(), QStringLiteral("200"));
        // Only that row follows a change of its consumption; the total volume moves all three.
        Ui::Type(w->VolSol[3], "10");
        Ui::Type(w->Vol[3], "100");
        Ui::Type(w->Delta[3], "5");
        Ui::Type(w->Conso[3], "3");
        // Magnesium: 10 ml × (3 / 5) × (500 / 100) = 30 ml. Calcium still reads "200" without a
        // blank, so it was not recomputed.
        QCOMPARE(Doses(), QStringList({"", "200", " 30"}));
        Ui::Type(w->Conso[3], "6");
        QCOMPARE(Doses(), QStringList({"", "200", " 60"}));
        Ui::Type(w->VolTot, "1000");
        // Doubling the total volume doubles the doses: 10 × (20 / 5) × (1000 / 100) = 400 for
        // calcium and 10 × (6 / 5) × 10 = 120 for magnesium. The blank in " 400" shows that the
        // typed dose has now been replaced by a computed one.
        QCOMPARE(Doses(), QStringList({"", " 400", " 120"}));
        // No raise stated: no dose, whatever the rest.
        Ui::Clear(w->Delta[2]);
        QCOMPARE(w->Ajout[2]->text(), QString());
        Ui::Type(w->Delta[2], "0");
        QCOMPARE(w->Ajout[2]->text(), QString());
    }

    void alkalinityUnits()
    {
        Open();
        ReadyMade();
        Ui::Type(w->VolSol[1], "20");
        Ui::Type(w->Vol[1], "100");
        Ui::Type(w->Delta[1], "1");
        QCOMPARE(w->Delta[0]->text(), QStringLiteral(" 17.8"));
        Ui::Type(w->VolTot, "100");
        Ui::Type(w->Conso[1], "1");
        QCOMPARE(w->Conso[0]->text(), QStringLiteral(" 17.8"));
        QCOMPARE(w->Ajout[1]->text(), QStringLiteral(" 20"));
        Ui::Type(w->Conso[0], "100");
        QCOMPARE(w->Conso[1]->text(), QStringLiteral(" 5.6"));
        QCOMPARE(w->Ajout[1]->text(), QStringLiteral(" 112")); // from the 5.6 shown
        // 40 ml is twice the 20 ml that raise 100 litres by 1, hence 2. The other unit shows 35.7
        // and not 35.6, so it is converted with a finer factor than the 17.8 shown for 1.
        Ui::Type(w->Ajout[1], "40");
        QCOMPARE(w->Conso[1]->text(), QStringLiteral(" 2"));
        QCOMPARE(w->Conso[0]->text(), QStringLiteral(" 35.7"));
        // Emptying one unit writes "0" in its twin rather than emptying it. For the raise, that 0
        // then leaves the dose empty.
        Ui::Clear(w->Conso[1]);
        QCOMPARE(w->Conso[0]->text(), QStringLiteral("0"));
        Ui::Clear(w->Delta[0]);
        QCOMPARE(w->Delta[1]->text(), QStringLiteral("0"));
        QCOMPARE(w->Ajout[1]->text(), QString());
        // A French keeper's half unit a day: the comma stays as typed and reads as the point.
        Ui::Type(w->Delta[1], "1");
        Ui::Type(w->Conso[1], "0,5");
        QCOMPARE(w->Conso[1]->text(), QStringLiteral("0,5"));
        QCOMPARE(w->Conso[0]->text(), QStringLiteral(" 8.92"));
        QCOMPARE(w->Ajout[1]->text(), QStringLiteral(" 10"));
    }

    // A dose typed while the test dose or the total volume reads 0 has no consumption behind it.
    void inverseWithoutItsDivisors_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("no test-dose volume") << "VolSol2";
        QTest::newRow("no total volume") << "VolTot";
    }
    void inverseWithoutItsDivisors()
    {
        QFETCH(QString, box);
        Open();
        ReadyMade();
        CalciumRow();
        Ui::Type(Box(box), "0");
        Ui::Type(w->Ajout[2], "50");
        // The box held 10 from CalciumRow, so an empty one shows that the old figure was cleared
        // and not just left alone. No message may appear either.
        QCOMPARE(w->Conso[2]->text(), QString());
        QVERIFY(Dialogs::Texts().isEmpty());
        QVERIFY(w->isVisible());
    }

    void readyMadeTestDoseEmptiesItsRecipe()
    {
        Open();
        Ui::Type(w->CaCl2, "50");
        Ui::Type(w->CaCl2_2H2O, "20");
        Ui::Type(w->VolCa, "500");
        Ui::Type(w->VolMg, "500");
        // Home-made: the recipe is what sets the test dose, which it keeps.
        Ui::Type(w->Vol[2], "200");
        QCOMPARE(w->CaCl2->text(), QStringLiteral("50"));
        // Taken just before the change of mode, to show that switching by itself alters neither
        // the test dose nor the recipe. It is typing a test dose in ready-made mode that empties
        // the recipe.
        const QStringList before = {w->VolSol[2]->text(), w->Vol[2]->text(), w->Delta[2]->text()};
        ReadyMade();
        QCOMPARE(QStringList({w->VolSol[2]->text(), w->Vol[2]->text(), w->Delta[2]->text()}), before);
        QCOMPARE(w->CaCl2->text(), QStringLiteral("50"));
        Ui::Type(w->Vol[2], "150");
        QCOMPARE(QStringList({w->CaCl2->text(), w->CaCl2_2H2O->text(), w->VolCa->text()}),
                 QStringList({"", "", ""}));
        QCOMPARE(w->VolMg->text(), QStringLiteral("500")); // another row's recipe stays
        // A recipe typed in ready-made mode changes no test dose.
        Ui::Type(w->MgCL2_6H2O, "100");
        QCOMPARE(w->VolSol[3]->text(), QString());
    }

    // The recipe gives the millilitres that raise 100 litres by 1. For calcium and magnesium this
    // is the volume holding 0.1 g of the element, as worked out in the rows checked by hand.
    void recipes_data()
    {
        QTest::addColumn<QStringList>("typed"); // box=value pairs
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("volSol");
        QTest::addColumn<QString>("pH"); // alkalinity row only
        QTest::newRow("CaCl2 2H2O") << QStringList({"CaCl2_2H2O=100", "VolCa=1000"}) << 2 << " 3.67"
                                    << "";
        QTest::newRow("MgCl2 6H2O") << QStringList({"MgCL2_6H2O=100", "VolMg=1000"}) << 3 << " 8.37"
                                    << "";
        // By hand: 50 g × 40.1 / 111.1 = 18.05 g of calcium in 500 ml, 0.1 g in 2.77 ml.
        QTest::newRow("CaCl2 by hand") << QStringList({"CaCl2=50", "VolCa=500"}) << 2 << " 2.77"
                                       << "";
        // By hand: 100 g × 24.3 / 246.4 = 9.862 g of magnesium in 1000 ml, 0.1 g in 10.1 ml.
        QTest::newRow("MgSO4 7H2O by hand") << QStringList({"MgSO4_7H2O=100", "VolMg=1000"}) << 3 << " 10.1"
                                            << "";
        // 106 g of Na2CO3 in a litre is one mole, which counts twice for alkalinity. 84 g of
        // NaHCO3 is also one mole but counts once, so it takes twice the volume: 35.7 ml against
        // 17.8.
        QTest::newRow("Na2CO3") << QStringList({"Na2CO3=106", "VolKH=1000"}) << 1 << " 17.8"
                                << " 12.2";
        QTest::newRow("NaHCO3") << QStringList({"NaHCO3=84", "VolKH=1000"}) << 1 << " 35.7"
                                << "8.31";
        // One mole of each salt in the litre makes three equivalents, and 35.7 / 3 = 11.9 ml.
        QTest::newRow("both carbonates")
            << QStringList({"NaHCO3=84", "Na2CO3=106", "VolKH=1000"}) << 1 << " 11.9"
            << " 10.3";
        // Grams and millilitres typed with a decimal comma: the same concentrations as above.
        QTest::newRow("CaCl2, decimal comma") << QStringList({"CaCl2=0,5", "VolCa=5"}) << 2 << " 2.77"
                                              << "";
        // 8.4 g in 100 ml is the 84 g per litre used above. If the comma ended the number, 8 g
        // would give 37.5 ml instead of 35.7.
        QTest::newRow("NaHCO3, decimal comma") << QStringList({"NaHCO3=8,4", "VolKH=100"}) << 1 << " 35.7"
                                               << "8.31";
        QTest::newRow("MgCl2 6H2O, decimal comma")
            << QStringList({"MgCL2_6H2O=2,5", "VolMg=25"}) << 3 << " 8.37"
            << "";
        // 4 g of NaOH is 0.1 mole: 35.7 / 0.1 = 357 ml, and the pH is 14 + log10(0.1) = 13.
        QTest::newRow("NaOH 4 g") << QStringList({"NaOH=4", "VolKH=1000"}) << 1 << " 357"
                                  << " 13";
        QTest::newRow("NaOH 40 g") << QStringList({"NaOH=40", "VolKH=1000"}) << 1 << " 35.7"
                                   << " 14";
        // The alkalinities add up: 0.1 from the hydroxide and 2 × 10 / 142 = 0.141 from the
        // carbonate, so 35.7 / 0.241 = 148 ml. The pH of this mixture is shown as "?" and not as a
        // number.
        QTest::newRow("NaOH with a carbonate")
            << QStringList({"NaOH=4", "Na2CO3_2H2O=10", "VolKH=1000"}) << 1 << " 148"
            << "?";
        // The degenerate recipes differ: no salt or a negative amount leaves the volume empty,
        // while a salt without water gives "0". The pH reads "?" in these three rows.
        QTest::newRow("no salt") << QStringList({"VolKH=1000"}) << 1 << ""
                                 << "?";
        QTest::newRow("no water") << QStringList({"Na2CO3=106"}) << 1 << "0"
                                  << "?";
        QTest::newRow("negative hydroxide") << QStringList({"NaOH=-4", "VolKH=1000"}) << 1 << ""
                                            << "?";
    }
    void recipes()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, row);
        Open();
        // Total volume and consumption go in before the recipe, so the dose checked at the end can
        // come only from the recipe's own update.
        Ui::Type(w->VolTot, "100");
        Ui::Type(w->Conso[row], "2");
        for (const QString& pair : typed)
            Ui::Type(Box(pair.section('=', 0, 0)), pair.section('=', 1));
        QCOMPARE(w->Vol[row]->text(), QStringLiteral("100"));
        QCOMPARE(w->Delta[row]->text(), QStringLiteral("1"));
        QTEST(w->VolSol[row]->text(), "volSol");
        // The pH belongs to the alkalinity solution, so the last column is not compared for
        // calcium and magnesium.
        if (row == 1)
            QTEST(w->pH->text(), "pH");
        // The dose follows the recipe: twice the test dose for 2 units a day in 100 litres.
        const double volSol = Val(w->VolSol[row]->text());
        // The dose comes from the rounded volume on screen: for Na2CO3, 17.8 × 2 = 35.6, where the
        // unrounded volume would give 35.7.
        QCOMPARE(w->Ajout[row]->text(), ThreeSolutions::Sig3(volSol * 2));
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    void homeMadeFileRoundTrip()
    {
        Open();
        Ui::Type(w->VolTot, "500");
        Ui::Type(w->Conso[1], "1");
        Ui::Type(w->Conso[2], "10");
        Ui::Type(w->Conso[3], "3");
        Ui::Type(w->CaCl2_2H2O, "100");
        Ui::Type(w->VolCa, "1000");
        Ui::Type(w->Na2CO3, "106");
        Ui::Type(w->VolKH, "1000");
        const QStringList doses = Doses();
        // Alkalinity: 17.8 × 1 × (500 / 100) = 89. Calcium: 3.67 × 10 × 5 = 183.5, shown to three
        // figures as 184. Magnesium has a consumption but no recipe, hence no dose.
        QCOMPARE(doses, QStringList({" 89", " 184", ""}));
        w->close();
        // The exact bytes matter: fields are quoted, lines end in CR LF, and computed values keep
        // their blank. Home-made mode writes its recipe before the test doses. The key is
        // MgCl2_6H2O, although the box is named MgCL2_6H2O. Doses, pH and the second alkalinity
        // unit are not stored.
        QCOMPARE(
            TestEnv::ReadBytes(ParFile()),
            QByteArray(
                "\"VolTot\",\"500\"\r\n\"Conso\",\"1\",\"10\",\"3\"\r\n\"Mode\",\" 1\"\r\n"
                "\"Na2CO3\",\"106\"\r\n\"Na2CO3_2H2O\",\"\"\r\n\"NaHCO3\",\"\"\r\n\"NaOH\",\"\"\r\n"
                "\"VolKH\",\"1000\"\r\n\"CaCl2\",\"\"\r\n\"CaCl2_2H2O\",\"100\"\r\n\"VolCa\",\"1000\"\r\n"
                "\"MgCl2_6H2O\",\"\"\r\n\"MgSO4_7H2O\",\"\"\r\n\"VolMg\",\"\"\r\n"
                "\"VolSol\",\" 17.8\",\" 3.67\",\"\"\r\n\"Vol\",\"100\",\"100\",\"\"\r\n"
                "\"Delta\",\"1\",\"1\",\"\"\r\n"));
        // The same window is loaded again from the file it has just written. The pH and the second
        // alkalinity unit are absent from that file, so the values checked below must have been
        // recomputed.
        w->LoadForm();
        QVERIFY(w->Mode[1]->isChecked());
        QVERIFY(w->Frame[1]->isVisible());
        QCOMPARE(Doses(), doses);
        QCOMPARE(w->pH->text(), QStringLiteral(" 12.2"));
        QCOMPARE(w->Conso[0]->text(), QStringLiteral(" 17.8"));
        QCOMPARE(w->Delta[0]->text(), QStringLiteral(" 17.8"));
        QCOMPARE(w->VolCa->text(), QStringLiteral("1000"));
    }

    void readyMadeFileRoundTrip()
    {
        Open();
        Ui::Type(w->VolMg, "500"); // a home-made recipe left behind the test doses
        ReadyMade();
        CalciumRow();
        w->close();
        const QByteArray file = TestEnv::ReadBytes(ParFile());
        // Ready-made mode writes "0" and puts the test doses ahead of the recipe. The third Vol
        // and Delta hold 100 and 1 because typing VolMg in home-made mode set them, even without a
        // salt; they stay through the change of mode.
        QVERIFY(file.startsWith("\"VolTot\",\"500\"\r\n\"Conso\",\"\",\"10\",\"\"\r\n\"Mode\",\"0\"\r\n"
                                "\"VolSol\",\"\",\"10\",\"\"\r\n\"Vol\",\"\",\"100\",\"100\"\r\n"
                                "\"Delta\",\"\",\"5\",\"1\"\r\n\"Na2CO3\",\"\"\r\n"));
        QVERIFY(file.endsWith("\"VolMg\",\"500\"\r\n"));
        w->LoadForm();
        QVERIFY(w->Mode[0]->isChecked());
        QVERIFY(w->Frame[0]->isVisible());
        QVERIFY(!w->Frame[1]->isVisible());
        QCOMPARE(w->Ajout[2]->text(), QStringLiteral(" 100"));
        QCOMPARE(w->VolMg->text(), QStringLiteral("500"));
        QCOMPARE(w->Vol[3]->text(), QStringLiteral("100"));
    }

    void modeLine_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("homeMade");
        // Home-made mode is recognised by the exact text " 1", blank included. A plain "1" opens
        // in ready-made mode.
        QTest::newRow("\"1\" without its blank") << QByteArray("\"Mode\",\"1\"\r\n") << false;
        QTest::newRow("\" 1\"") << QByteArray("\"Mode\",\" 1\"\r\n") << true;
        // Without a mode line the window keeps its home-made default. The unknown key is passed
        // over, and the volume after it is still read.
        QTest::newRow("no mode line, unknown keys")
            << QByteArray("\"Old\",\"x\"\r\n\"VolTot\",\"300\"\r\n") << true;
        // The file ends where the mode's value should be. The window must still open, keep the 300
        // read before the cut and stay in home-made mode.
        QTest::newRow("cut after a key") << QByteArray("\"VolTot\",\"300\"\r\n\"Mode\"") << true;
    }
    void modeLine()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, homeMade);
        // Written before Open, because the file is read while the form loads.
        TestEnv::WriteBytes(ParFile(), file);
        Open();
        QVERIFY(w->isVisible());
        QCOMPARE(w->Mode[1]->isChecked(), homeMade);
        QCOMPARE(w->Frame[1]->isVisible(), homeMade);
        if (file.contains("300"))
            QCOMPARE(w->VolTot->text(), QStringLiteral("300"));
    }

    void closingAfterAFailureStillWritesAndClearsTheFlag()
    {
        Open();
        Ui::Type(w->VolTot, "250");
        w->CloseAfterFailure();
        // G_SkipSave is a global that outlives this window, so it has to be false again after the
        // close. The file check shows that the typed 250 was saved all the same.
        QVERIFY(!G_SkipSave);
        QVERIFY(TestEnv::ReadBytes(ParFile()).startsWith("\"VolTot\",\"250\"\r\n"));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output is included by hand, below
// the class it refers to.
PELVARION_TEST_MAIN(TestBalling)
#include "test_balling.moc"
