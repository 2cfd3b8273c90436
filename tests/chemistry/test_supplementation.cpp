/*
 * Drives the dosing window through its own widgets and compares texts, tooltips, colours and
 * messages with fixed expectations. Open fetches the registered window by name, loads it and keeps
 * it in w, which the checks read and cleanup unloads. Index 0 of a pair of boxes is the measured
 * level and index 1 the desired one; an edit to either is followed by new grams and a new plan. A
 * test that expects a message queues its answer before the edit that raises it. The last tests
 * pass a column on to the diagram window and take a picture.
 */
#include "chemistry/CaMgKH.h"
#include "chemistry/RegisterChemistryTools.h"
#include "chemistry/Supplementation.h"
#include "shell/core/Numeric.h"
#include "shell/core/Settings.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The dosing window as a keeper uses it: measured and desired levels typed into the boxes, the
// grams, the plan and the water after dosing read back from the window.
class TestSupplementation : public QObject {
    Q_OBJECT

    Supplementation* w = nullptr;

    // A test calls this before touching w, which is null until then. The lookup by name relies on
    // the registration done in initTestCase.
    Supplementation* Open()
    {
        w = qobject_cast<Supplementation*>(ToolWindowByName(QStringLiteral("Supplementation")));
        w->LoadForm();
        return w;
    }
    // The three boxes of one salt, in order: the grams, then the two figures of the plan. The
    // second is the third times the days in the tooltip: 40 = 10 x 4 for calcium, 80 = 20 x 4 for
    // magnesium.
    static QStringList Texts(const std::array<QLineEdit*, 3>& boxes)
    {
        return {boxes[0]->text(), boxes[1]->text(), boxes[2]->text()};
    }
    static QColor Back(QLineEdit* box) { return box->palette().color(QPalette::Base); }
    // Pasting brings the whole text in one edit, so "-3" does not pass through a lone "-" on the
    // way. Selecting everything first makes the paste replace the old text instead of adding to
    // it.
    static void Paste(QLineEdit* box, const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }

private slots:
    // Runs once, before the first test. The registration outlasts ResetToolWindows, since later
    // tests still find the window by name.
    void initTestCase() { RegisterChemistryTools(); }
    void init()
    {
        TestEnv::Fresh();
        ResetToolWindows();
    }
    void cleanup()
    {
        // Qt Test runs cleanup after a failed test too, and w is still null if the failure came
        // before Open. The window is unloaded before the reset, and w is cleared so that the next
        // cleanup cannot reach an old window.
        if (w)
            w->UnloadForm();
        ResetToolWindows();
        w = nullptr;
    }

    void opensWithTheDesignWaterAndNothingComputed()
    {
        Open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Supplémentation - ") + LauncherCaption());
        // Both columns open with the same levels, so nothing is missing. The two alkalinity boxes
        // agree through 17.848 ppm per degree: 9 x 17.848 = 160.63.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(
                QStringList({w->Mg[i]->text(), w->KH[i]->text(), w->ppmCaCO3[i]->text(), w->Ca[i]->text()}),
                QStringList({"1290", "9", "160.63", "413"}));
        QCOMPARE(QStringList({w->V->text(), w->SalOld->text(), w->RhoOld->text(), w->SalNew->text(),
                              w->RhoNew->text()}),
                 QStringList({"100", "35", "1.0261", "35", "1.0261"}));
        // A plan of "0" marks a window that has not computed yet: once computed, a salt that is
        // not needed shows "0" grams and two empty boxes, as in planDays.
        QCOMPARE(Texts(w->CaCl2), QStringList({"0", "0", "0"}));
        QCOMPARE(Texts(w->MgSO4_7H2O), QStringList({"0", "0", "0"}));
        QVERIFY(!w->SO4->isChecked());
        QVERIFY(!w->Bicarbonate->isChecked());
        // isHidden reads the widget's own flag, whereas isVisible would also depend on the window
        // being on screen.
        QVERIFY(w->pH->isHidden());
        QCOMPARE(Back(w->CaCl2[0]), QColor(224, 224, 224));
        // The guidance a keeper gets by hovering.
        QCOMPARE(w->CaCl2[0]->toolTip(), QStringLiteral("Solubilité : 745g/l"));
        QCOMPARE(w->MgCl2_6H2O[0]->toolTip(), QStringLiteral("Solubilité : 1156g/l"));
        QCOMPARE(w->NaOH[0]->toolTip(), QString());
        QCOMPARE(w->Ca[0]->toolTip(), QStringLiteral("Correction maximum : 10 ppm par jour."));
        QCOMPARE(w->Mg[0]->toolTip(), QStringLiteral("Correction maximum : 30 ppm par jour."));
        QCOMPARE(w->KH[0]->toolTip(), QStringLiteral("Correction maximum : 1 ° par jour."));
        QCOMPARE(w->ppmCaCO3[0]->toolTip(), QStringLiteral("Correction maximum : 18 ppm par jour."));
        QCOMPARE(w->Picture->toolTip(), QStringLiteral("Produit corrosif à utiliser avec précaution !"));
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    void calciumRaisesTheMagnesium()
    {
        Open();
        Ui::Type(w->Ca[0], "380");
        Ui::Type(w->Ca[1], "420");
        // 40 ppm missing in 100 l is 4 g of calcium, and CaCl2 weighs about 2.77 times its
        // calcium: 11.1 g. At 10 ppm a day at most, 40 ppm take the 4 days of the tooltip. The
        // texts are compared exactly, blanks included.
        QCOMPARE(Texts(w->CaCl2), QStringList({" 11.1", " 40", " 10"}));
        QCOMPARE(Texts(w->CaCl2_2H2O), QStringList({" 14.7", " 40", " 10"}));
        QCOMPARE(w->CaCl2[2]->toolTip(), QStringLiteral("Pendant 4 jours."));
        QCOMPARE(w->Ca[1]->toolTip(), QStringLiteral("Manque 40 ppm"));
        // 420 x 3.12 = 1310.4 is above the desired 1290: raised, cleaned of its thousands blank, yellow.
        QCOMPARE(w->Mg[1]->text(), QStringLiteral("1310"));
        QCOMPARE(Back(w->Mg[1]), QColor(255, 255, 0));
        QCOMPARE(w->Mg[1]->toolTip(), QStringLiteral("Manque 20 ppm"));
        QCOMPARE(w->MgCl2_6H2O[0]->text(), QStringLiteral(" 16.7"));
        // The keeper's own edit of that box takes it back to white.
        Ui::Type(w->Mg[1], "1350");
        QCOMPARE(Back(w->Mg[1]), QColor(255, 255, 255));
        // With enough magnesium already desired, nothing changes.
        Ui::Type(w->Ca[1], "425");
        // 425 x 3.12 = 1326 is under the 1350 just typed, so the rule that raised the box before
        // leaves both its text and its colour alone.
        QCOMPARE(w->Mg[1]->text(), QStringLiteral("1350"));
        QCOMPARE(Back(w->Mg[1]), QColor(255, 255, 255));
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    void planDays_data()
    {
        QTest::addColumn<QString>("measured");
        QTest::addColumn<QString>("desired");
        QTest::addColumn<QStringList>("cacl2");
        QTest::addColumn<QString>("tip");
        QTest::newRow("one day is singular")
            << "380"
            << "385" << QStringList({" 1.39", " 10", " 10"}) << "Pendant 1 jour.";
        // A desired level equal to or below the measured one gives no dose: 0 grams, an empty plan
        // and no tooltip, and not a negative amount.
        QTest::newRow("nothing missing") << "413"
                                         << "413" << QStringList({"0", "", ""}) << "";
        QTest::newRow("desired below measured") << "430"
                                                << "413" << QStringList({"0", "", ""}) << "";
    }

    void planDays()
    {
        QFETCH(QString, measured);
        QFETCH(QString, desired);
        Open();
        Ui::Type(w->Ca[0], measured);
        Ui::Type(w->Ca[1], desired);
        QTEST(Texts(w->CaCl2), "cacl2");
        QTEST(w->CaCl2[2]->toolTip(), "tip");
    }

    void magnesiumSaltsWithAndWithoutSulfate()
    {
        Open();
        Ui::Type(w->Mg[0], "1250");
        Ui::Type(w->Mg[1], "1350");
        // 100 ppm at 30 ppm a day is 3.33 days, rounded up to 4 so that the daily limit holds.
        QCOMPARE(Texts(w->MgCl2_6H2O), QStringList({" 83.7", " 80", " 20"}));
        QCOMPARE(Texts(w->MgSO4_7H2O), QStringList({"0", "", ""}));
        QCOMPARE(w->MgCl2_6H2O[2]->toolTip(), QStringLiteral("Pendant 4 jours."));
        // A check box reacts only over its indicator and label. The click goes near the left edge,
        // because the middle of a wide box may lie outside both.
        QTest::mouseClick(w->SO4, Qt::LeftButton, {}, QPoint(5, w->SO4->height() / 2));
        QVERIFY(w->SO4->isChecked());
        // The sulfate takes over part of the magnesium without changing the total: 9.51 g of it
        // carry about 0.94 g of magnesium, as do the 7.9 g of chloride that drop out (83.7 -
        // 75.8).
        QCOMPARE(w->MgCl2_6H2O[0]->text(), QStringLiteral(" 75.8"));
        QCOMPARE(w->MgSO4_7H2O[0]->text(), QStringLiteral(" 9.51"));
    }

    void alkalinitySalts()
    {
        Open();
        Ui::Type(w->KH[0], "7");
        // Typing in KH rewrites the ppm box, 7 x 17.848 = 124.94, but the rewritten box must not
        // write back: KH keeps the "7" as typed.
        QCOMPARE(w->ppmCaCO3[0]->text(), QStringLiteral(" 124.94"));
        QCOMPARE(w->KH[0]->text(), QStringLiteral("7"));
        // 2 degrees missing are 35.7 ppm as CaCO3, or 3.57 g in 100 l; Na2CO3 weighs 1.06 times as
        // much, hence 3.78 g. At 1 degree a day this takes 2 days.
        QCOMPARE(Texts(w->Na2CO3), QStringList({" 3.78", " 20", " 10"}));
        QCOMPARE(w->Na2CO3[2]->toolTip(), QStringLiteral("Pendant 2 jours."));
        QCOMPARE(w->Na2CO3_2H2O[0]->text(), QStringLiteral(" 5.06"));
        QCOMPARE(w->NaOH[0]->text(), QStringLiteral(" 2.85"));
        QCOMPARE(w->NaHCO3[0]->text(), QStringLiteral("0"));

        QTest::mouseClick(w->Bicarbonate, Qt::LeftButton, {}, QPoint(5, w->Bicarbonate->height() / 2));
        QVERIFY(!w->pH->isHidden());
        QVERIFY(!w->LabelpH->isHidden());
        // With bicarbonate chosen, nearly all the alkalinity comes from NaHCO3 and only a trace
        // from Na2CO3. Unchecking must bring back the earlier figures exactly.
        QCOMPARE(w->Na2CO3[0]->text(), QStringLiteral("0.0633"));
        QCOMPARE(w->NaHCO3[0]->text(), QStringLiteral(" 5.9"));

        QTest::mouseClick(w->Bicarbonate, Qt::LeftButton, {}, QPoint(5, w->Bicarbonate->height() / 2));
        QVERIFY(w->pH->isHidden());
        QCOMPARE(w->Na2CO3[0]->text(), QStringLiteral(" 3.78"));
        QCOMPARE(w->NaHCO3[0]->text(), QStringLiteral("0"));
    }

    void ppmCaCO3WritesKH()
    {
        Open();
        Ui::Type(w->ppmCaCO3[1], "200");
        // The link works in this direction too: 200 / 17.848 = 11.2. The tooltip counts from the
        // measured box: 200 - 160.63 = 39.37.
        QCOMPARE(w->KH[1]->text(), QStringLiteral(" 11.2"));
        QCOMPARE(w->ppmCaCO3[1]->toolTip(), QStringLiteral("Manque 39.37 ppm"));
        // Typing in KH leaves that tooltip as it was.
        Ui::Type(w->KH[1], "12");
        QCOMPARE(w->ppmCaCO3[1]->text(), QStringLiteral(" 214.18"));
        QCOMPARE(w->ppmCaCO3[1]->toolTip(), QStringLiteral("Manque 39.37 ppm"));
    }

    void boundsOfPHAndVolume_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after");
        // An emptied box is treated like a 0: the same message, and the nearest allowed value
        // written back.
        QTest::newRow("pH emptied") << "pH"
                                    << ""
                                    << "Le pH ne peut pas être inférieur à 1."
                                    << "1";
        QTest::newRow("pH 0") << "pH"
                              << "0"
                              << "Le pH ne peut pas être inférieur à 1."
                              << "1";
        QTest::newRow("pH 15") << "pH"
                               << "15"
                               << "Le pH ne peut pas être supérieur à 14."
                               << "14";
        QTest::newRow("volume emptied") << "V"
                                        << ""
                                        << "Le volume ne peut pas être inférieur à un litre."
                                        << "1";
        QTest::newRow("volume 0") << "V"
                                  << "0"
                                  << "Le volume ne peut pas être inférieur à un litre."
                                  << "1";
    }

    void boundsOfPHAndVolume()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Open();
        // The pH box is hidden until bicarbonate is chosen, so it has to be shown before anything
        // is typed into it.
        if (box == "pH")
            w->Bicarbonate->setChecked(true);
        // The answer must be waiting before the typing, because the message comes up while the
        // edit is being handled.
        Dialogs::Answer(vbOK);
        // The data rows name the box by its Qt object name, so renaming pH or V in the window
        // breaks this lookup.
        QLineEdit* edit = w->findChild<QLineEdit*>(box);
        Ui::Type(edit, typed);
        QCOMPARE(Dialogs::Texts(), QStringList({message}));
        QCOMPARE(Dialogs::ShownList().front().style, 48);
        QCOMPARE(Dialogs::ShownList().front().title, w->windowTitle());
        QTEST(edit->text(), "after");
    }

    void volumeRecomputesEverything()
    {
        Open();
        Ui::Type(w->Ca[0], "380");
        // Magnesium is set before calcium, so the 420 x 3.12 = 1310 asked for by the calcium stays
        // below 1350 and does not touch it.
        Ui::Type(w->Mg[1], "1350");
        Ui::Type(w->Ca[1], "420");
        Ui::Type(w->KH[0], "7");
        Ui::Type(w->V, "1000");
        // Ten times the volume needs ten times the grams: 11.1 becomes 111 and 3.78 becomes 37.8.
        // Magnesium lacks 60 ppm, which is 60 g in 1000 l and so 502 g of the salt.
        QCOMPARE(w->CaCl2[0]->text(), QStringLiteral(" 111"));
        QCOMPARE(w->Na2CO3[0]->text(), QStringLiteral(" 37.8"));
        QCOMPARE(w->MgCl2_6H2O[0]->text(), QStringLiteral(" 502"));
    }

    void salinityAfterDosing()
    {
        Open();
        Ui::Type(w->Mg[0], "1250");
        Ui::Type(w->Mg[1], "1350");
        Ui::Type(w->KH[0], "7");
        Ui::Type(w->Ca[0], "380");
        Ui::Type(w->Ca[1], "420");
        // The doses are checked first: QCOMPARE leaves the test at a mismatch, so the salinity and
        // density below are judged only for these known grams.
        QCOMPARE(QStringList({w->CaCl2[0]->text(), w->Na2CO3[0]->text(), w->MgCl2_6H2O[0]->text()}),
                 QStringList({" 11.1", " 3.78", " 83.7"}));
        QCOMPARE(w->SalNew->text(), QStringLiteral(" 35.5"));
        QCOMPARE(w->RhoNew->text(), QStringLiteral(" 1.0268"));
    }

    void measuredSalinityFillsTheDesiredColumn_data()
    {
        QTest::addColumn<QString>("salinity");
        QTest::addColumn<QStringList>("desired"); // Ca Mg ppm KH, then RhoOld
        QTest::newRow("35") << "35" << QStringList({" 413", "1 290", " 161", " 9.02", " 1.0264"});
        // The levels follow the salinity in proportion and are shown to three figures: 413 x 30 /
        // 35 = 354 and 161 x 30 / 35 = 138.
        QTest::newRow("30") << "30" << QStringList({" 354", "1 100", " 138", " 7.73", " 1.0226"});
        // An empty salinity reads 0: no failure, fresh-water figures.
        QTest::newRow("emptied") << "" << QStringList({"0", "0", "0", "0", " 1"});
    }

    void measuredSalinityFillsTheDesiredColumn()
    {
        QFETCH(QString, salinity);
        QFETCH(QStringList, desired);
        Open();
        Ui::Type(w->SalOld, salinity);
        QStringList shown = {w->Ca[1]->text(), w->Mg[1]->text(), w->ppmCaCO3[1]->text(), w->KH[1]->text(),
                             w->RhoOld->text()};
        // Only the outer blanks go; the one between the thousands stays and is part of the
        // expected "1 290".
        shown[1] = shown[1].trimmed();
        QCOMPARE(shown, desired);
        QVERIFY(Dialogs::Texts().isEmpty());
        QVERIFY(!w->SalNew->text().isEmpty());
        QVERIFY(!w->RhoNew->text().isEmpty());
    }

    void negativeSalinityIsRefused()
    {
        Open();
        Dialogs::Answer(vbOK);
        Paste(w->SalOld, "-3");
        Ui::Pause(); // the keeper stops typing
        QCOMPARE(Dialogs::Texts(), QStringList({"La salinité ne peut pas être négative."}));
        // The refused value is replaced by 0, and the density follows it to 1, so the two boxes
        // still agree after the message.
        QCOMPARE(w->SalOld->text(), QStringLiteral("0"));
        QCOMPARE(w->RhoOld->text(), QStringLiteral(" 1"));
        QVERIFY(w->IsLoaded());
        // The window goes on working.
        Ui::Type(w->SalOld, "35");
        QCOMPARE(w->RhoOld->text(), QStringLiteral(" 1.0264"));
    }

    void measuredDensityGivesTheSalinity_data()
    {
        QTest::addColumn<QString>("density");
        QTest::addColumn<QString>("salinity");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown"); // RhoOld afterwards
        // Not the exact reverse of typing 35: the density shown for 35 is rounded to four
        // decimals, and reading 1.0264 back gives 35.1.
        QTest::newRow("1.0264") << "1.0264"
                                << " 35.1"
                                << ""
                                << "1.0264";
        QTest::newRow("1.0261") << "1.0261"
                                << " 34.7"
                                << ""
                                << "1.0261";
        QTest::newRow("1") << "1"
                           << " 0"
                           << ""
                           << "1";
        QTest::newRow("0.99") << "0.99"
                              << " 0"
                              << "La densité ne peut pas être inférieure à 1,000"
                              << "1";
        // Here no nearest value is used: the salinity stays at 35, and the density box is
        // rewritten with the one computed for it, 1.0264, not the 1.0261 it opened with.
        QTest::newRow("beyond any seawater")
            << "5"
            << "35"
            << "Aucune eau de mer n'atteint cette densité : elle est refusée."
            << " 1.0264";
    }

    void measuredDensityGivesTheSalinity()
    {
        QFETCH(QString, density);
        QFETCH(QString, message);
        Open();
        // An answer is queued only for the rows that expect a message; the others check that the
        // list of messages stays empty.
        if (!message.isEmpty())
            Dialogs::Answer(vbOK);
        Paste(w->RhoOld, density);
        QTest::keyClick(w->RhoOld, Qt::Key_Return);
        QCOMPARE(Dialogs::Texts(), message.isEmpty() ? QStringList() : QStringList({message}));
        QTEST(w->SalOld->text(), "salinity");
        QTEST(w->RhoOld->text(), "shown");
        // The desired column and the grams keep their values.
        QCOMPARE(w->Ca[1]->text(), QStringLiteral("413"));
    }

    void handOffToTheDiagram_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<float>("salinity");
        QTest::addColumn<float>("kh");
        QTest::addColumn<float>("ca");
        QTest::addColumn<float>("mg");
        QTest::newRow("measured") << 0 << 35.0f << 7.0f << 380.0f << 1290.0f;
        // The desired column carries what the window worked out, not only what was typed:
        // magnesium raised to 420 x 3.12 = 1310, and a salinity above the measured 35 because the
        // doses add salt.
        QTest::newRow("desired") << 1 << 35.2f << 9.0f << 420.0f << 1310.0f;
    }

    void handOffToTheDiagram()
    {
        QFETCH(int, column);
        Open();
        auto* diagram = qobject_cast<CaMgKH*>(ToolWindowByName(QStringLiteral("CaMgKH")));
        // The hand-off has no nitrate to give, so a value already in the diagram must survive it,
        // both in the field and in its box.
        diagram->NO3Value = 7; // left by an earlier caller
        diagram->LoadForm();
        Ui::Type(diagram->Ca, "999"); // a typed value the hand-off replaces
        Ui::Type(w->KH[0], "7");
        Ui::Type(w->Ca[0], "380");
        Ui::Type(w->Ca[1], "420");
        QTest::mouseClick(w->ViewCaMgKH[column], Qt::LeftButton);
        QVERIFY(diagram->IsLoaded());
        QTEST(diagram->SalValue, "salinity");
        QTEST(diagram->KHValue, "kh");
        QTEST(diagram->CaValue, "ca");
        QTEST(diagram->MgValue, "mg");
        QCOMPARE(diagram->NO3Value, 7.0f);
        QCOMPARE(diagram->NO3->text(), QStringLiteral(" 7"));
        QFETCH(float, ca);
        QCOMPARE(diagram->Ca->text(), Str(ca));
        QVERIFY(Dialogs::Texts().isEmpty());
        // The opening is counted under the diagram's name with the program version.
        const QStringList records = QDir(TestEnv::DataPath() + "/Stats").entryList({"*.use"}, QDir::Files);
        // One record is expected although the test also loaded both windows itself.
        QCOMPARE(records.size(), 1);
        const QByteArray record = TestEnv::ReadBytes(TestEnv::DataPath() + "/Stats/" + records.first());
        QVERIFY(record.contains("Ca Mg KH"));
        QVERIFY(record.contains("240502"));
        // cleanup unloads only w, so the diagram has to be unloaded here.
        diagram->UnloadForm();
    }

    void screenshot()
    {
        Open();
        Ui::Type(w->Mg[0], "1250");
        Ui::Type(w->KH[0], "7");
        Ui::Type(w->Ca[0], "380");
        Ui::Type(w->Ca[1], "420");
        w->Bicarbonate->setChecked(true);
        const QPixmap shot = w->grab();
        QVERIFY(!shot.isNull());
        const QString dir = qEnvironmentVariable("PELVARION_SCREENSHOT_DIR");
        // The picture is written only when the environment variable names a folder; otherwise the
        // test just checks that the window can be rendered.
        if (!dir.isEmpty())
            shot.save(dir + QStringLiteral("/supplementation.png"));
    }
};

PELVARION_TEST_MAIN(TestSupplementation)
#include "test_supplementation.moc"
