// The tank-dimension window as a user meets it: the ramp list, choosing a ramp and a lens, the
// water-height link, the ramp counts, the top view and the hand-off to the light-distribution window.

#include "lighting/catalogue/CatalogueFixture.h"
#include "lighting/distribution/DimBac.h"
#include "lighting/distribution/RegisterDistributionTools.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/PictureBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include "ShapeRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

const QColor kRed(255, 0, 0), kGrey(224, 224, 224);

QColor Back(QLineEdit* box)
{
    return box->palette().color(QPalette::Base);
}

// A ramp whose lit sources span 100 × 10 cm with a 90° beam, an unlit source far outside them, and
// the same ramp with two lenses.
void WriteSample()
{
    CatalogueFixture::WriteRamps({
        "Essai - Rampe;100;50;14000;10000;120;Essai\\Rampe;90",
        "Essai - Sans modèle;60;30;14000;4000;50;\\;90",
        "Essai - Lentilles;45;30;14000;5000;60;Essai\\Lentilles;60/90",
        "ligne sans séparateur",
    });
    const QByteArray model =
        CatalogueFixture::ModelText({{0, 0, 1, 90}, {1000, 100, 3, 60}, {5000, 5000, 0, 170}});
    CatalogueFixture::WriteFile(G_DataPath + "/Templates/Essai/Rampe.par", model);
    CatalogueFixture::WriteFile(G_DataPath + "/Templates/Essai/Lentilles 90.par", model);
}

DimBac* Open()
{
    auto* w = static_cast<DimBac*>(ToolWindowByName("DimBac"));
    w->LoadForm();
    return w;
}

// Lights the single ramp at full power for a goal of 10 000 lux.
DimBac* OpenWithRamp()
{
    DimBac* w = Open();
    Ui::Type(w->P, "100");
    Ui::Type(w->Lux, "10000");
    w->Rampe->setCurrentIndex(1);
    return w;
}

} // namespace

class TestDimBac : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listsRampsWithAModel();
    void dropDownReachesTheFootOfTheDrawing();
    void choosingARampGivesTheTank();
    void countsAndSpinRecompute();
    void countLimits_data();
    void countLimits();
    void waterHeightSetsTheGoal();
    void lensQuestion();
    void missingModelOrCatalogue();
    void drawsTheTopView();
    void aLongRampHeightDrawsWithinThePicture();
    void handOffToDistribution();
    void handOffRefusesATankWithoutWater();
};

void TestDimBac::init()
{
    TestEnv::Fresh();
    RegisterDistributionTools();
    WriteSample();
}

void TestDimBac::cleanup()
{
    TestEnv::DeleteToolWindows();
}

void TestDimBac::listsRampsWithAModel()
{
    DimBac* w = Open();
    QCOMPARE(w->Rampe->count(), 3);
    QCOMPARE(w->Rampe->itemText(0), QStringLiteral("Choisissez une rampe"));
    // Names padded with dots so that every length ends in the same column.
    QCOMPARE(w->Rampe->itemText(1), QStringLiteral("Essai - Rampe... 100cm"));
    QCOMPARE(w->Rampe->itemText(2), QStringLiteral("Essai - Lentilles 45cm"));
    QCOMPARE(w->Lumens->text(), QString());
    QCOMPARE(w->P->text(), QStringLiteral("80"));
    QCOMPARE(w->Lux->text(), QStringLiteral("20000"));
    // Before a ramp is chosen only the flux and the area follow the inputs.
    Ui::Type(w->Lux, "15000");
    QCOMPARE(w->Lumens->text(), QStringLiteral("0"));
    QCOMPARE(w->Sm->text(), QStringLiteral("0.00"));
    QCOMPARE(w->Bac[1]->text(), QString());
}

void TestDimBac::dropDownReachesTheFootOfTheDrawing()
{
    // A long catalogue: the open list runs down to the foot of the drawing, no further.
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("Essai - Rampe %1;100;50;14000;10000;120;Essai\\Rampe;90")
                     .arg(i, 2, 10, QChar(u'0'));
    CatalogueFixture::WriteRamps(lines);
    DimBac* w = Open();
    QCOMPARE(w->Rampe->count(), 61);
    const QRect shown = Ui::OpenedList(w->Rampe);
    QVERIFY(shown.isValid());
    const int foot = w->Graph->mapToGlobal(QPoint(0, w->Graph->height() - 1)).y();
    const int listBottom = w->Rampe->mapToGlobal(QPoint(0, w->Rampe->height())).y();
    QVERIFY2(shown.bottom() == foot && shown.top() == listBottom,
             qPrintable(QStringLiteral("open list %1 to %2, drawing foot %3")
                            .arg(shown.top())
                            .arg(shown.bottom())
                            .arg(foot)));
}

void TestDimBac::choosingARampGivesTheTank()
{
    DimBac* w = OpenWithRamp();
    QCOMPARE(w->AmaxTxt->text(), QStringLiteral("90°"));
    QCOMPARE(w->Lumens->text(), QStringLiteral("10000"));
    QCOMPARE(w->Sm->text(), QStringLiteral("1.00"));
    QCOMPARE(w->H->text(), QStringLiteral("27.3"));
    QCOMPARE(w->Bac[1]->text(), QStringLiteral("155"));
    QCOMPARE(w->Bac[2]->text(), QStringLiteral("65"));
    QCOMPARE(w->E[1]->text(), QString());
    QCOMPARE(Back(w->E[1]), kGrey);
    // Emptying the height leaves the tank as it was; only the flux follows.
    Ui::Clear(w->H);
    Ui::Type(w->P, "50");
    QCOMPARE(w->Bac[1]->text(), QStringLiteral("155"));
    QCOMPARE(w->Lumens->text(), QStringLiteral("6200"));
}

void TestDimBac::countsAndSpinRecompute()
{
    DimBac* w = OpenWithRamp();
    Ui::Type(w->Ramps[1], "3");
    QVERIFY(!w->E[1]->text().isEmpty());
    QVERIFY(w->Bac[1]->text() != QStringLiteral("155"));
    // A lower goal shares a larger area: "Optimiser" raises the ramps.
    Ui::Type(w->Lux, "5000");
    w->Optim->click();
    QVERIFY(Val(w->H->text()) > 27.3);
    const QString before = w->Bac[1]->text();
    w->Spin->setChecked(true);
    QVERIFY(w->Bac[1]->text() != before);
}

void TestDimBac::countLimits_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("kept");
    QTest::newRow("none along") << 1 << "0"
                                << "Il faut au moins une rampe !"
                                << "1";
    QTest::newRow("eleven along") << 1 << "11"
                                  << "Maximum 10 rampes en longueur."
                                  << "10";
    QTest::newRow("twelve across") << 2 << "12"
                                   << "Maximum 10 rampes en largeur."
                                   << "10";
    QTest::newRow("beyond any count") << 2 << "99999"
                                      << "Maximum 10 rampes en largeur."
                                      << "10";
    QTest::newRow("not a number") << 1 << "1E400"
                                  << "Il faut au moins une rampe !"
                                  << "1";
}

void TestDimBac::countLimits()
{
    QFETCH(int, index);
    QFETCH(QString, typed);
    DimBac* w = Open();
    Dialogs::AnswerAll(1);
    w->Ramps[index]->setText(typed);
    QTEST(Dialogs::ShownList().front().text, "message");
    QTEST(w->Ramps[index]->text(), "kept");
    QVERIFY(w->isVisible());
}

void TestDimBac::waterHeightSetsTheGoal()
{
    DimBac* w = Open();
    Ui::Type(w->Eau, "60");
    QCOMPARE(w->Lux->text(), QStringLiteral("20000"));
    Ui::Type(w->Eau, "30");
    QCOMPARE(w->Lux->text(), QStringLiteral("16700"));
    Ui::Type(w->Eau, "12");
    QCOMPARE(w->Lux->text(), QStringLiteral("15000"));
    // A typed goal no longer matches the water; no height leaves the goal alone.
    Ui::Type(w->Lux, "18000");
    QCOMPARE(w->Eau->text(), QString());
    Ui::Type(w->Eau, "0");
    QCOMPARE(w->Lux->text(), QStringLiteral("18000"));
    // A height whose illuminance is beyond any number changes nothing either.
    w->Eau->setText("9999999");
    QCOMPARE(w->Lux->text(), QStringLiteral("18000"));
}

void TestDimBac::lensQuestion()
{
    DimBac* w = Open();
    Dialogs::Answer(2);
    w->Rampe->setCurrentIndex(2);
    const auto& shown = Dialogs::ShownList().back();
    QCOMPARE(shown.buttons.mid(0, 2), (QStringList{"60°", "90°"}));
    QCOMPARE(G_TemplateName, QStringLiteral("Essai\\Lentilles 90"));
    QCOMPARE(w->AmaxTxt->text(), QStringLiteral("90°"));
    // Closing the question chooses nothing.
    w->Rampe->setCurrentIndex(1);
    Dialogs::Answer(0);
    G_TemplateName.clear();
    w->Rampe->setCurrentIndex(2);
    QCOMPARE(G_TemplateName, QString());
}

void TestDimBac::missingModelOrCatalogue()
{
    QFile::remove(G_DataPath + "/Templates/Essai/Rampe.par");
    DimBac* w = Open();
    Dialogs::Answer(1);
    w->Rampe->setCurrentIndex(1);
    QCOMPARE(Dialogs::LastText(),
             QStringLiteral(
                 "Modèle Essai\\Rampe indisponible, téléchargez les modèles dans le module Répartition."));
    QCOMPARE(w->H->text(), QString());
    w->UnloadForm();

    QFile::remove(G_DataPath + "/Ramps.key");
    Dialogs::Answer(1);
    w->LoadForm();
    QVERIFY(Dialogs::LastText().startsWith("Base de donnée des luminaires non trouvée"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbCritical));
    QVERIFY(!w->IsLoaded());
    QVERIFY(!G_SkipSave);
}

void TestDimBac::drawsTheTopView()
{
    DimBac* w = OpenWithRamp();
    Ui::Type(w->Ramps[1], "3");
    Ui::Type(w->Ramps[2], "2");
    const QImage& im = w->Graph->Image;
    // The tank in the middle of the view: its water blue, its rim green, lit zones over it.
    const QColor centre = im.pixelColor(im.width() / 2, im.height() / 2);
    QVERIFY2(centre != QColor(64, 64, 64), qPrintable(centre.name()));
    bool green = false;
    for (int x = 0; x < im.width() && !green; ++x)
        green = im.pixelColor(x, im.height() / 2) == QColor(0, 255, 0);
    QVERIFY(green);
    // A larger window draws the view again at its new size.
    w->resize(w->width() + 100, w->height() + 60);
    QCOMPARE(w->Graph->Image.width(), w->Graph->width());
    if (const QString shots = qEnvironmentVariable("PELVARION_SHOTS"); !shots.isEmpty())
        w->grab().save(shots + "/dimbac.png");
}

void TestDimBac::aLongRampHeightDrawsWithinThePicture()
{
    // Ten ramps each way under a long number typed in "Hauteur rampe": the corners of every lit zone
    // are circles of some 400 000 pixels, whose edges cross the picture. The view asks the painter for
    // nothing much larger than the picture (400 such circles filled whole froze the window for close
    // to a minute, and a digit more for ten), and still shows them: the lit zones cover the picture.
    DimBac* w = OpenWithRamp();
    Ui::Type(w->Ramps[1], "10");
    Ui::Type(w->Ramps[2], "10");
    w->H->setText("1396527"); // one change, as a paste
    const QSize size = w->Graph->size();
    const double k =
        TankSize::ViewScale(w->Result.TankLength, w->Result.TankWidth, size.width(), size.height());
    QVERIFY2(w->Result.Spread / k > 1e5, qPrintable(QString::number(w->Result.Spread / k)));
    ShapeRecorder asked(size);
    {
        QPainter p(&asked);
        w->DrawTopView(p, size);
    }
    QVERIFY(!asked.filled.isEmpty());
    for (const QRectF& r : asked.All())
        QVERIFY2(r.width() <= size.width() + 8 && r.height() <= size.height() + 8,
                 qPrintable(QStringLiteral("%1 x %2").arg(r.width()).arg(r.height())));
    const QImage& im = w->Graph->Image;
    int lit = 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            lit += im.pixelColor(x, y) == QColor(177, 177, 255);
    QVERIFY2(lit > im.width() * im.height() / 2, qPrintable(QString::number(lit)));
}

void TestDimBac::handOffToDistribution()
{
    DimBac* w = Open();
    Ui::Type(w->P, "100");
    w->Rampe->setCurrentIndex(1);
    // Without water, the goal of 20 000 lux gives 60 cm of water and a 64 cm tank.
    Ui::Type(w->Lux, "20000");
    Dialogs::AnswerAll(1);
    w->Dessiner->click();
    QCOMPARE(w->Eau->text(), QStringLiteral("60"));
    QCOMPARE(G_HandWaterHeight, QStringLiteral("60"));
    QCOMPARE(G_HandTankHeight, QStringLiteral(" 64"));
    QCOMPARE(G_PowerLight, QStringLiteral("100/ 100"));
    QCOMPARE(G_LumFlux, QStringLiteral("10000"));
    QCOMPARE(G_RampCounts[1], QStringLiteral("1"));
    QCOMPARE(G_TemplateName, QStringLiteral("Essai\\Rampe"));
    ToolForm* angles = ToolWindowByName("Angles");
    QVERIFY(angles && angles->IsLoaded());
}

void TestDimBac::handOffRefusesATankWithoutWater()
{
    DimBac* w = Open();
    Dialogs::Answer(1);
    w->Dessiner->click();
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Vous devez d'abord choisir une rampe !"));

    w->Rampe->setCurrentIndex(1);
    // Below 14 000 lux no water height can be worked out: refused, nothing handed over.
    for (const QString& goal : {QStringLiteral("10000"), QStringLiteral("0"), QStringLiteral("-5")}) {
        Ui::Type(w->Lux, goal);
        G_FromDimBac = false;
        Dialogs::Answer(1);
        w->Dessiner->click();
        QVERIFY(Dialogs::LastText().startsWith("Indiquez la hauteur d'eau"));
        QVERIFY(!G_FromDimBac);
        QVERIFY(w->isVisible());
        ToolForm* angles = ToolWindowByName("Angles");
        QVERIFY(!angles || !angles->IsLoaded());
    }
}

PELVARION_TEST_MAIN(TestDimBac)
#include "test_dimbac.moc"
