// The inputs of the light-distribution window, its source editing modes, the automatic layout and the
// optimisations, as a user meets them: values written into the real boxes and the answers read back.

#include "lighting/distribution/Angles.h"
#include "shell/core/Globals.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
QColor Back(QLineEdit* box)
{
    return box->palette().color(QPalette::Base);
}
const QColor kGrey(224, 224, 224), kWhite(255, 255, 255);
const QString kRampTooLongCount =
    "La rampe ne peut pas être plus longue que le bac;\nle nombre de sources va être ajusté.";
} // namespace

class TestAnglesInputs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void limitsAndCorrections_data();
    void limitsAndCorrections();
    void rampCountOverNegativeLengths();
    void spacingCorrectedToWhatTheTankHolds_data();
    void spacingCorrectedToWhatTheTankHolds();
    void oneClickTellsAMessageOnce_data();
    void oneClickTellsAMessageOnce();
    void whichInputsForgetTheTank_data();
    void whichInputsForgetTheTank();
    void strutsAndOverflowFields();
    void modes();
    void automaticLayout_data();
    void automaticLayout();
    void automaticLayoutNeedsTwoSources();
    void heightForTheTankArea();
    void rampDistanceButtons();
    void optimalAngle_data();
    void optimalAngle();
    void extentWithoutSources();

private:
    QLineEdit* Box(const QString& name);
    Angles* w = nullptr;
};

void TestAnglesInputs::init()
{
    TestEnv::Fresh();
    Dialogs::Answer(1); // no tank catalogue in a fresh data folder
    w = new Angles;
    w->LoadForm();
}

void TestAnglesInputs::cleanup()
{
    delete w;
    w = nullptr;
}

// "KL1", "KA0", "KY", "StrutN"...
QLineEdit* TestAnglesInputs::Box(const QString& name)
{
    const QMap<QString, QLineEdit*> single = {
        {"KH", w->KH},         {"KE", w->KE},        {"KV", w->KV},         {"KI", w->KI},
        {"KS", w->KS},         {"KY", w->KY},        {"StrutN", w->StrutN}, {"StrutD", w->StrutD},
        {"StrutW", w->StrutW}, {"SrcNum", w->SrcNum}};
    if (single.contains(name))
        return single[name];
    const int i = name.right(1).toInt();
    const QString base = name.chopped(1);
    if (base == "KL")
        return w->KL[i];
    if (base == "KN")
        return w->KN[i];
    if (base == "KDs")
        return w->KDs[i];
    if (base == "KW")
        return w->KW[i];
    if (base == "KR")
        return w->KR[i];
    if (base == "KDr")
        return w->KDr[i];
    if (base == "KA")
        return w->KA[i];
    if (base == "KBelt")
        return w->KBelt[i];
    if (base == "KSurv")
        return w->KSurv[i];
    return nullptr;
}

void TestAnglesInputs::limitsAndCorrections_data()
{
    QTest::addColumn<QString>("before"); // "box=text;box=text" written first
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("other"); // "box=text" that must hold afterwards
    const QString highKY =
        "La rampe est trop haute (maximum 2 fois la hauteur d'eau).\r\nLa hauteur va être ajustée.";
    const QString lowKY = "La rampe est trop basse (minimum = 1 cm).\r\nLa hauteur va être ajustée.";
    QTest::newRow("KR 0 becomes 1") << ""
                                    << "KR1"
                                    << "0" << QStringList{} << " 1"
                                    << "";
    QTest::newRow("KR 2.7 becomes 2") << ""
                                      << "KR1"
                                      << "2.7" << QStringList{} << " 2"
                                      << "";
    QTest::newRow("KN 150: 100, then the ramp")
        << ""
        << "KN1"
        << "150" << QStringList{"Le nombre de sources ne peut pas être supérieur à 100", kRampTooLongCount}
        << " 11"
        << "KW1= 135";
    QTest::newRow("KN 20 with 13.5 over 150") << ""
                                              << "KN1"
                                              << "20" << QStringList{kRampTooLongCount} << " 11"
                                              << "KW1= 135";
    QTest::newRow("KN 8 fits") << ""
                               << "KN1"
                               << "8" << QStringList{} << " 8"
                               << "KW1= 94.5";
    QTest::newRow("KDs 20 with 10 over 150")
        << ""
        << "KDs1"
        << "20"
        << QStringList{"La rampe ne peut pas être plus longue que le bac;\nla distance entre sources va être "
                       "ajustée."}
        << " 15"
        << "KW1= 135";
    QTest::newRow("KA 0") << ""
                          << "KA0"
                          << "0" << QStringList{"L'angle de source doit être supérieur à 0°"} << "1"
                          << "";
    QTest::newRow("KA 0.5") << ""
                            << "KA1"
                            << "0.5" << QStringList{"L'angle de source doit être supérieur à 0°"} << "1"
                            << "";
    QTest::newRow("KA 180") << ""
                            << "KA2"
                            << "180" << QStringList{"L'angle doit être inférieur à 180°"} << "179"
                            << "";
    QTest::newRow("KA 179") << ""
                            << "KA0"
                            << "179" << QStringList{} << "179"
                            << "";
    QTest::newRow("KY 120") << ""
                            << "KY"
                            << "120" << QStringList{} << "120"
                            << "";
    QTest::newRow("KY 121") << ""
                            << "KY"
                            << "121" << QStringList{highKY} << "65"
                            << "";
    QTest::newRow("KY 0.5") << ""
                            << "KY"
                            << "0.5" << QStringList{lowKY} << "1"
                            << "";
    // A tank taller than twice its water: the tank height would still be too high.
    QTest::newRow("KY 125 under a tall tank") << "KH=130"
                                              << "KY"
                                              << "125" << QStringList{highKY} << " 120"
                                              << "";
    // Water under half a centimetre leaves no height between the two limits: one correction, which
    // no other follows (they sent the height back and forth until the stack ran out).
    QTest::newRow("KY 3 over 2 mm of water") << "KE=0.2;KH=0.5"
                                             << "KY"
                                             << "3" << QStringList{highKY} << " 1"
                                             << "";
    QTest::newRow("KY 0.3 over 2 mm of water") << "KE=0.2;KH=0.5"
                                               << "KY"
                                               << "0.3" << QStringList{lowKY} << "1"
                                               << "";
    QTest::newRow("KE filtered") << ""
                                 << "KE"
                                 << "5a0" << QStringList{} << "50"
                                 << "";
    // An extent beyond the range of numbers could not be saved and read back.
    QTest::newRow("KW beyond numbers refused")
        << "KN2=2;KDs2=20"
        << "KW2" << QString("1" + QString(400, '0'))
        << QStringList{"La dimension de la source est trop grande."} << " 40"
        << "KDs2= 20";
    QTest::newRow("KW shares the extent") << "KN2=2"
                                          << "KW2"
                                          << "50" << QStringList{} << "50"
                                          << "KDs2= 25";
}

void TestAnglesInputs::limitsAndCorrections()
{
    QFETCH(QString, before);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    QFETCH(QString, other);
    for (const QString& pair : before.split(';', Qt::SkipEmptyParts))
        Box(pair.section('=', 0, 0))->setText(pair.section('=', 1));
    const std::size_t shown = Dialogs::ShownList().size();
    for (int k = 0; k < messages.size(); ++k)
        Dialogs::Answer(1);
    Box(box)->setText(text); // one change, as a paste
    QCOMPARE(Dialogs::Texts().mid(static_cast<int>(shown)), messages);
    QTEST(Box(box)->text(), "result");
    if (!other.isEmpty())
        QCOMPARE(Box(other.section('=', 0, 0))->text(), other.section('=', 1));
    QVERIFY(w->isVisible());
}

// Two negative lengths (a tank the plan refuses at each computation) make the ramp's count larger
// than the limit of 100: one correction, which no refusal of that limit follows.
void TestAnglesInputs::rampCountOverNegativeLengths()
{
    Dialogs::AnswerAll(1);
    w->KDs[1]->setText("-1");
    w->KL[1]->setText("-1000");
    Dialogs::Clear();
    Dialogs::Answer(1);
    Dialogs::Answer(1);
    w->KN[1]->setText("5");
    QCOMPARE(Dialogs::Texts(),
             QStringList({kRampTooLongCount, "La longueur ou la largeur ne peut pas être inférieure à 1"}));
    QCOMPARE(w->KN[1]->text(), QStringLiteral(" 100"));
    QCOMPARE(w->KW[1]->text(), QStringLiteral("-99"));
}

void TestAnglesInputs::spacingCorrectedToWhatTheTankHolds_data()
{
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("spacing"); // what the correction writes
    QTest::newRow("150 cm, 10 sources: each in the middle of its share") << "150"
                                                                         << "10"
                                                                         << " 15";
    QTest::newRow("-10 cm, 10 sources: the longest spacing it holds") << "-10"
                                                                      << "10"
                                                                      << "-1.12";
    QTest::newRow("-9 cm, 10 sources") << "-9"
                                       << "10"
                                       << "-1";
    QTest::newRow("-10 cm, 1 source: no spacing") << "-10"
                                                  << "1"
                                                  << "0";
}

void TestAnglesInputs::spacingCorrectedToWhatTheTankHolds()
{
    // A spacing the tank's length cannot hold is told once and corrected to one the same check
    // accepts: over a negative length the share of the length was refused in turn, and its box came
    // back at the later changes.
    QFETCH(QString, length);
    QFETCH(QString, count);
    Dialogs::AnswerAll(1);
    Ui::Type(w->KN[1], count);
    Ui::Type(w->KL[1], length);
    const QString rampTooLong =
        "La rampe ne peut pas être plus longue que le bac;\nla distance entre sources va être ajustée.";
    const auto told = [&rampTooLong] { return static_cast<int>(Dialogs::Texts().count(rampTooLong)); };
    const int before = told();
    Ui::Type(w->KDs[1], "25");
    QCOMPARE(told() - before, 1);
    QTEST(w->KDs[1]->text(), "spacing");
    const double n = BoxNumber(w->KN[1]);
    QVERIFY(!(BoxNumber(w->KL[1]) < BoxNumber(w->KDs[1]) * (n - 1)) || n < 2);
    // Later changes, in the window and in the spacing's own row.
    Ui::Type(w->KA[0], "50");
    Ui::Type(w->KY, "30");
    w->Calcul_Click();
    Ui::Type(w->KW[1], w->KW[1]->text());
    QCOMPARE(told() - before, 1);
}

void TestAnglesInputs::oneClickTellsAMessageOnce_data()
{
    QTest::addColumn<QString>("before"); // "box=text;box=text" written first
    QTest::addColumn<int>("box");        // the "Ponctuelle" box clicked, twice
    QTest::addColumn<QString>("message");
    const QString small = "La longueur ou la largeur ne peut pas être inférieure à 1";
    const QString large = "La longueur ou la largeur ne peut pas être supérieure à 1000";
    QTest::newRow("length 0.5, the length's box") << "KL1=0.5" << 1 << small;
    QTest::newRow("length 0.5, the width's box") << "KL1=0.5" << 2 << small;
    QTest::newRow("width 2000, the length's box") << "KL2=2000" << 1 << large;
}

void TestAnglesInputs::oneClickTellsAMessageOnce()
{
    // A "Ponctuelle" box clicked over a tank the plan refuses: its handlers redraw the plan several
    // times, and the refusal is told once a click, not once a redraw.
    QFETCH(QString, before);
    QFETCH(int, box);
    QFETCH(QString, message);
    Dialogs::AnswerAll(1);
    for (const QString& pair : before.split(';', Qt::SkipEmptyParts))
        Box(pair.section('=', 0, 0))->setText(pair.section('=', 1));
    for (int click = 0; click < 2; ++click) {
        const int shown = static_cast<int>(Dialogs::Texts().size());
        QTest::mouseClick(w->Ponctuelle[box], Qt::LeftButton);
        Ui::Pause();
        const QStringList told = Dialogs::Texts().mid(shown);
        QCOMPARE(told.count(message), 1);
        QCOMPARE(QSet<QString>(told.begin(), told.end()).size(), told.size());
    }
}

void TestAnglesInputs::whichInputsForgetTheTank_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("forgets");
    for (const char* b : {"KL1", "KL2", "KH", "KBelt1", "KBelt2", "StrutN"})
        QTest::newRow(b) << b << true;
    for (const char* b : {"KE", "KV", "KS", "KI", "KY", "KN1", "KR1", "KDr2", "KA0"})
        QTest::newRow(b) << b << false;
}

void TestAnglesInputs::whichInputsForgetTheTank()
{
    QFETCH(QString, box);
    Dialogs::AnswerAll(1);
    w->Loading = true;
    w->Tank->setCurrentIndex(1);
    w->Loading = false;
    Box(box)->setText("3");
    QTEST(w->Tank->currentIndex() == 0, "forgets");
    // The same value arriving while the window fills itself keeps the tank.
    w->Tank->setCurrentIndex(1);
    w->Loading = true;
    Box(box)->setText("4");
    w->Loading = false;
    QCOMPARE(w->Tank->currentIndex(), 1);
}

void TestAnglesInputs::strutsAndOverflowFields()
{
    w->StrutN->setText("3");
    QVERIFY(w->StrutD->isEnabled() && w->StrutW->isEnabled());
    w->StrutD->setText("40");
    w->StrutW->setText("5");
    w->StrutN->setText("1");
    QVERIFY(!w->StrutD->isEnabled() && w->StrutD->text().isEmpty());
    QCOMPARE(Back(w->StrutD), kGrey);
    QVERIFY(w->StrutW->isEnabled() && w->StrutW->text() == "5");
    w->StrutN->setText("0");
    QVERIFY(!w->StrutW->isEnabled() && w->StrutW->text().isEmpty());

    w->SurvPos->setCurrentIndex(2);
    QVERIFY(w->KSurv[1]->isEnabled());
    QCOMPARE(Back(w->KSurv[2]), kWhite);
    w->KSurv[1]->setText("-10");
    w->SurvPos->setCurrentIndex(0);
    QVERIFY(!w->KSurv[1]->isEnabled() && w->KSurv[1]->text().isEmpty());
    QCOMPARE(Back(w->KSurv[1]), kGrey);
}

void TestAnglesInputs::modes()
{
    w->Mode[1]->setChecked(true);
    QVERIFY(w->SrcNum->isEnabled() && !w->KN[1]->isEnabled() && !w->KDs[2]->isEnabled());
    QVERIFY(w->KA[1]->isHidden() && w->KA[2]->isHidden() && !w->KA[0]->isHidden());
    // A click on the plan shows the distributed angles again.
    w->Graph_MouseDown(0, 1, 0, 0);
    QVERIFY(!w->KA[1]->isHidden());
    w->Mode[0]->setChecked(true);
    QVERIFY(!w->SrcNum->isEnabled() && w->KN[1]->isEnabled());
    QCOMPARE(Back(w->SrcNum), kGrey);
    // Manual mode with sources spread along the length hides the point angle.
    w->Ponctuelle[1]->setChecked(false);
    QVERIFY(w->KA[0]->isHidden() && !w->KA[1]->isHidden());
    // Choosing the automatic mode turns both directions to points.
    w->Mode[1]->setChecked(true);
    QVERIFY(w->Ponctuelle[1]->isChecked());
    QCOMPARE(w->Split, 0);
}

void TestAnglesInputs::automaticLayout_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("grid"); // KN1, KN2, KDs1, KDs2, KW1, KW2, KY
    QTest::addColumn<int>("colour");
    QTest::newRow("height raised") << 6 << QStringList{" 5", " 2", " 29.5", " 58.2", " 118", " 58.2", " 36"}
                                   << 2;
    QTest::newRow("height kept") << 7 << QStringList{" 5", " 3", " 32.9", " 35.7", " 131.6", " 71.4", "20"}
                                 << 2;
}

void TestAnglesInputs::automaticLayout()
{
    QFETCH(int, answer);
    QFETCH(QStringList, grid);
    QFETCH(int, colour);
    w->Mode[1]->setChecked(true);
    Ui::Type(w->SrcNum, "12");
    Dialogs::Answer(answer);
    QTest::mouseClick(w->Calcul, Qt::LeftButton);
    QVERIFY(Dialogs::ShownList().back().text.startsWith(
        "La répartition n'est pas optimale avec la hauteur de source spécifiée.\nVoulez-vous"));
    const QStringList got = {w->KN[1]->text(), w->KN[2]->text(), w->KDs[1]->text(), w->KDs[2]->text(),
                             w->KW[1]->text(), w->KW[2]->text(), w->KY->text()};
    QCOMPARE(got, grid);
    const int count = grid[0].toInt() * grid[1].toInt();
    QCOMPARE(w->LitCount, static_cast<long long>(count));
    QCOMPARE(w->SrcNum->text(), QStringLiteral(" %1").arg(count));
    for (int k = 1; k <= count; ++k) {
        QCOMPARE(w->Src[k].Colour, short(colour));
        QCOMPARE(w->Src[k].SavedColour, short(colour));
        QCOMPARE(w->Src[k].Angle, short(45));
    }
    QVERIFY(w->KA[1]->isHidden());
    QVERIFY(w->Frame->isEnabled());
}

void TestAnglesInputs::automaticLayoutNeedsTwoSources()
{
    w->Mode[1]->setChecked(true);
    Ui::Type(w->SrcNum, "1");
    Dialogs::Answer(1);
    QTest::mouseClick(w->Calcul, Qt::LeftButton);
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Il faut au moins deux sources !"));
    QCOMPARE(w->KN[1]->text(), QStringLiteral("10"));
}

void TestAnglesInputs::heightForTheTankArea()
{
    Dialogs::Answer(1);
    w->Adjust_Click(0);
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Aucune source allumée"));
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    // One row 1215 mm long at 45°: radius 374.4 mm for the 1.35 m² of the tank.
    QTest::mouseClick(w->Adjust[0], Qt::LeftButton);
    QCOMPARE(w->KY->text(), QStringLiteral(" 90.4"));
    QCOMPARE(w->KEff->text(), QStringLiteral(" 100%"));
    // Belts wider than half the tank: no height makes the areas equal.
    w->KBelt[1]->setText("80");
    Dialogs::Answer(1);
    QTest::mouseClick(w->Adjust[0], Qt::LeftButton);
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Cette rampe est trop grande pour ce bac."));
    QCOMPARE(w->KY->text(), QStringLiteral(" 90.4"));
}

void TestAnglesInputs::rampDistanceButtons()
{
    w->KR[1]->setText("2");
    QVERIFY(w->Adjust[1]->isEnabled());
    // Ramps 108 cm long along a 150 cm tank: no room for two.
    Dialogs::Answer(1);
    QTest::mouseClick(w->Adjust[1], Qt::LeftButton);
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Rampe trop grande pour placer  2 rampes sur 150 cm"));
    QCOMPARE(w->KDr[1]->text(), QStringLiteral("0"));
    // Four sources make a ramp 40.5 cm long: the free lengths along and across come out equal.
    w->KN[1]->setText("4");
    QTest::mouseClick(w->Adjust[1], Qt::LeftButton);
    QCOMPARE(w->KDr[1]->text(), QStringLiteral(" 66.5"));
}

void TestAnglesInputs::optimalAngle_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("angle");
    QTest::newRow("simulate") << 2 << 124;
    QTest::newRow("keep") << 1 << 45;
    QTest::newRow("closed by its frame") << 0 << 45;
}

void TestAnglesInputs::optimalAngle()
{
    QFETCH(int, answer);
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    Dialogs::Answer(answer);
    QTest::mouseClick(w->Aopt, Qt::LeftButton);
    const Dialogs::Shown& d = Dialogs::ShownList().back();
    QVERIFY2(d.text.startsWith("Angle optimal à une hauteur de 20cm :  123.7°\n"), qPrintable(d.text));
    QVERIFY(d.text.contains("[B]Voulez-vous simuler la rampe avec cet angle ?[/B]"));
    QTEST(static_cast<int>(w->Src[4].Angle), "angle");
    // "Tout éteindre" then "Tout allumer" brings the initial angle back, as the question says.
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    QCOMPARE(w->Src[4].Angle, short(45));
}

void TestAnglesInputs::extentWithoutSources()
{
    // A direction left without sources (as a damaged layout can leave it) has no share to give.
    w->n[2] = 0;
    w->Ponctuelle[2]->blockSignals(true);
    w->KW[2]->setEnabled(true);
    w->KW[2]->setText("30");
    QVERIFY(w->isVisible());
    QCOMPARE(Dialogs::ShownList().size(), std::size_t(1));
}

PELVARION_TEST_MAIN(TestAnglesInputs)
#include "test_angles_inputs.moc"
