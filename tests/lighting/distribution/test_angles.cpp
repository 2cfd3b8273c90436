// The light-distribution window as a user meets it: its design values, the plan and its figures at
// each keystroke, the checks of "Dessiner", busy mode with Esc and the close guard.

#include "lighting/distribution/Angles.h"
#include "lighting/distribution/RegisterDistributionTools.h"
#include "shell/core/Globals.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Reads the colour the window has painted behind a text box, which is how the tests see a warning
// or a locked box.
QColor Back(QLineEdit* box)
{
    return box->palette().color(QPalette::Base);
}
const QColor kRed(255, 0, 0), kGrey(224, 224, 224), kWhite(255, 255, 255);
// Compared whole by Open(), so its wording has to follow the window's message to the letter.
const QString kNoTanks = "Base de donnée des bacs non trouvée, connexion Internet nécessaire.";

// A picture that shows more than its background.
bool Drawn(const PictureBox* g)
{
    // A picture that has never been made counts as blank, the same as one holding its background
    // alone.
    const QImage& im = g->Image;
    if (im.isNull())
        return false;
    // Both sides of the comparison below get a full alpha byte, so a picture format without alpha
    // cannot differ from the background by that byte alone.
    const QRgb back = g->BackColor.rgb();
    // Every third pixel each way is enough for spots and sections. A horizontal line one pixel
    // high shows only when its row is a multiple of 3.
    for (int y = 0; y < im.height(); y += 3)
        for (int x = 0; x < im.width(); x += 3)
            if ((im.pixel(x, y) | 0xFF000000) != (back | 0xFF000000))
                return true;
    return false;
}
} // namespace

// Each test, and each data row, runs between its own init() and cleanup() and makes its window
// with Open(), so no test sees another's typing. Drawings run inside the click that starts them: a
// test acts in the middle of one from a LayerStarted handler, then checks the window once the
// click has returned.
class TestAngles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensWithItsDesign();
    void lightingAllShowsTheFigures();
    void keystrokesRecompute();
    void sourcesWithoutBeamGiveNoFigures();
    void drawingChecks_data();
    void drawingChecks();
    void drawingRunsLayersInBusyMode();
    void escapeStopsTheDrawing();
    void closingWhileDrawingIsRefused();
    void sourceOutsideTheTankStopsTheDrawing();
    void failureMidDrawingEndsBusyMode();
    void pointAndDistributedSwitches();
    void clicksOnThePlan();
    void severalRampsOverANarrowTank();

private:
    void Open();
    // Owned by the fixture, and null until Open() has run.
    Angles* w = nullptr;
};

void TestAngles::init()
{
    TestEnv::Fresh();
    RegisterDistributionTools();
}

// Runs after a failed test too. The null keeps the next cleanup from deleting the same window
// twice when a test stops before Open().
void TestAngles::cleanup()
{
    delete w;
    w = nullptr;
}

// The answer is queued first because LoadForm() shows its message before it returns. w is set
// before the check, so a test that goes on after a failure here still has a window.
void TestAngles::Open()
{
    Dialogs::Answer(1); // no tank catalogue in a fresh data folder
    w = new Angles;
    w->LoadForm();
    QCOMPARE(Dialogs::LastText(), kNoTanks);
}

void TestAngles::opensWithItsDesign()
{
    QVERIFY(ToolWindowByName("Angles"));
    // This first window only proves that the tool table knows the name. It goes before Open()
    // makes the one under test.
    delete ToolWindowByName("Angles");
    ResetToolWindows();
    Open();
    QCOMPARE(w->KL[1]->text(), QStringLiteral("150"));
    QCOMPARE(w->KL[2]->text(), QStringLiteral("90"));
    QCOMPARE(w->KN[1]->text(), QStringLiteral("10"));
    QCOMPARE(w->KDs[2]->text(), QStringLiteral("0")); // one row: no spacing across
    QCOMPARE(w->Tank->count(), 2);
    QCOMPARE(w->SurvPos->count(), 4);
    QCOMPARE(w->n[1], 10);
    // Ten sources take eleven records: sources are numbered from 1 and record 0 stands unused.
    QCOMPARE(w->Src.size(), std::size_t(11));
    QCOMPARE(w->LitCount, 0LL);
    QCOMPARE(w->Allumer->text(), QStringLiteral("Tout allumer"));
    QVERIFY(w->windowTitle().startsWith("Angles - "));
    QVERIFY(!w->KW[1]->isEnabled());
    QCOMPARE(Back(w->KW[1]), kGrey);
    QVERIFY(!w->SrcNum->isEnabled());
    QVERIFY(w->Mode[0]->isChecked());
    QCOMPARE(w->SourceColours[3][1], 45);
    QCOMPARE(w->SourceColours[1][3], 255);
    // Sources are placed around the plan's centre, 135 mm apart.
    QCOMPARE(w->Src[2].X - w->Src[1].X, 135);
    // With no source lit, both sections stay blank.
    QVERIFY(!Drawn(w->Graph[1]) && !Drawn(w->Graph[2]));
}

void TestAngles::lightingAllShowsTheFigures()
{
    Open();
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    QCOMPARE(w->LitCount, 10LL);
    QCOMPARE(w->MeanAngle, 45LL);
    QCOMPARE(w->SrcNum->text(), QStringLiteral(" 10"));
    QCOMPARE(w->Allumer->text(), QStringLiteral("Tout éteindre"));
    // 150 cm by 90 cm is 1.35 square metres.
    QCOMPARE(w->Stot->text(), QStringLiteral(" 1.35"));
    QCOMPARE(w->Secl->text(), QStringLiteral("0.22"));
    // 0.22 of 1.35 is 16.3%, so 17% cannot be had by rounding from the two figures shown.
    QCOMPARE(w->KEff->text(), QStringLiteral(" 17%"));
    QCOMPARE(Back(w->KEff), kRed);
    // A computed fraction, so it is held to a tolerance and not to an exact zero.
    QVERIFY(std::abs(w->LostFraction) < 1e-12);
    QVERIFY(Drawn(w->Graph[0]));
    QVERIFY(Drawn(w->Graph[1]) && Drawn(w->Graph[2]));
    QVERIFY(w->Frame->isEnabled() && !w->IsBusy());

    // The same button puts everything out: its label names what the next click will do.
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    QCOMPARE(w->LitCount, 0LL);
    QCOMPARE(w->Secl->text(), QStringLiteral("0"));
    QCOMPARE(w->KEff->text(), QStringLiteral("0"));
    QCOMPARE(w->Allumer->text(), QStringLiteral("Tout allumer"));
    // "Tout allumer" again brings back the saved design.
    w->Src[3].SavedColour = 2;
    // Only source 3 is given a saved colour here, so a button that lit every source afresh would
    // give 10 lit instead of 1.
    w->Src[3].SavedAngle = 90;
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    QCOMPARE(w->Src[3].Colour, short(2));
    QCOMPARE(w->Src[3].Angle, short(90));
    QCOMPARE(w->Src[4].Colour, short(0));
    QCOMPARE(w->LitCount, 1LL);
}

void TestAngles::keystrokesRecompute()
{
    Open();
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    // Higher sources: wider spots, more of the tank lit.
    Ui::Type(w->KY, "40");
    QCOMPARE(w->Secl->text(), QStringLiteral("0.49"));
    Ui::Type(w->KL[2], "60");
    // 1.50 m by 0.60 m.
    QCOMPARE(w->Stot->text(), QStringLiteral("0.90"));
    // Two ramps across 30 cm apart: twice the sources, copies at -150 and +150 mm.
    Ui::Type(w->KR[2], "2");
    Ui::Type(w->KDr[2], "30");
    // Ten sources on each of two ramps.
    QCOMPARE(w->LitCount, 20LL);
    QCOMPARE(w->SpotYmax - w->SpotYmin, 300.0);
    QVERIFY(w->Adjust[2]->isEnabled());
    // Ramps wider than their spacing turn the spacing red.
    Ui::Type(w->KR[1], "2");
    // Ten sources 135 mm apart span 9 x 135 = 1215 mm. A spacing of 1000 mm makes the two ramps
    // overlap, while the 1300 mm typed next clears them.
    Ui::Type(w->KDr[1], "100");
    QCOMPARE(Back(w->KDr[1]), kRed);
    Ui::Type(w->KDr[1], "130");
    QCOMPARE(Back(w->KDr[1]), kWhite);
    QVERIFY(Dialogs::Pending() == 0);
}

// Lit sources whose angle gives no beam leave the figures empty, unlike a plan with nothing lit,
// which shows "0".
void TestAngles::sourcesWithoutBeamGiveNoFigures()
{
    Open();
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    for (std::size_t k = 1; k < w->Src.size(); ++k)
        w->Src[k].Angle = -10;
    w->CalculNecessaire();
    // An error reported on the way would have closed the window, as
    // failureMidDrawingEndsBusyMode() shows.
    QVERIFY(w->isVisible());
    QCOMPARE(w->Secl->text(), QString());
    QCOMPARE(w->KEff->text(), QString());
    QCOMPARE(Dialogs::ShownList().size(), std::size_t(1)); // only the missing-catalogue message
}

// Each row puts one box just past its limit and leaves the others at their design values, so a
// single check can answer.
void TestAngles::drawingChecks_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("length 9.9") << "KL1"
                                << "9.9"
                                << "La longueur ou la largeur ne peut pas être inférieure à 10";
    QTest::newRow("width 1001") << "KL2"
                                << "1001"
                                << "La longueur ou la largeur ne peut pas être supérieure à 1000";
    QTest::newRow("water 63") << "KE"
                              << "63"
                              << "Le niveau d'eau ne peut pas être supérieur à la hauteur interne de "
                                 "l'dudidure : hauteur d'eau max = 62cm.";
    QTest::newRow("index 1.9") << "KI"
                               << "1.9"
                               << "L'indice de réfraction du verre est compris entre 1.38 et 1.89";
}

void TestAngles::drawingChecks()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    Open();
    // Any name other than the first three falls to KI, so a row for a new box needs its own case
    // here.
    QLineEdit* b = box == "KL1" ? w->KL[1] : box == "KL2" ? w->KL[2] : box == "KE" ? w->KE : w->KI;
    Dialogs::AnswerAll(1);
    Ui::Type(b, text);
    // Counted after the typing, so that a message raised by the keys is not taken for the one the
    // click must show.
    const std::size_t before = Dialogs::ShownList().size();
    int layers = 0;
    connect(w, &Angles::LayerStarted, w, [&] { ++layers; });
    QTest::mouseClick(w->Calcul, Qt::LeftButton);
    QCOMPARE(Dialogs::ShownList().size(), before + 1);
    QTEST(Dialogs::LastText(), "message");
    QVERIFY(w->Frame->isEnabled());
    // The refusal comes before any layer has started.
    QCOMPARE(layers, 0);
}

void TestAngles::drawingRunsLayersInBusyMode()
{
    Open();
    // Nothing lit: the plan and bare sections, then the message.
    Dialogs::Answer(1);
    QTest::mouseClick(w->Calcul, Qt::LeftButton);
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Aucune source allumée"));
    QVERIFY(Drawn(w->Graph[1]));

    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    w->LimRef->setChecked(true);
    QStringList layers;
    // All three start false, so a look that never happens during the drawing fails the test.
    bool busyMenus = false, frameOff = false, buttonsHidden = false;
    connect(w, &Angles::LayerStarted, w, [&](const QString& layer) { layers << layer; });
    // Inside the beams layer the window is busy: look from the progress bar's first step.
    connect(w, &Angles::LayerStarted, w, [&](const QString& layer) {
        if (layer != "Faisceaux")
            return;
        // Queued, so it runs when the drawing next lets events through and not inside the signal
        // itself, where busy mode may not be complete.
        QMetaObject::invokeMethod(
            w,
            [&] {
                frameOff = !w->Frame->isEnabled();
                buttonsHidden = !w->Calcul->isVisible() && w->ProgressBar[0]->isVisible();
                busyMenus = !w->HostAction()->isEnabled() && !w->Open->isEnabled();
            },
            Qt::QueuedConnection);
    });
    QTest::mouseClick(w->Calcul, Qt::LeftButton);
    // The order counts as well as the names.
    QCOMPARE(layers, (QStringList{"Faisceaux", "Réfraction", "Sources"}));
    QVERIFY(frameOff);
    QVERIFY(buttonsHidden);
    QVERIFY(busyMenus);
    // Everything busy mode changed is put back by the time the click returns.
    QVERIFY(w->Frame->isEnabled() && w->Calcul->isVisible() && !w->ProgressBar[0]->isVisible());
    QVERIFY(w->HostAction()->isEnabled());
    QVERIFY(Drawn(w->Graph[1]) && Drawn(w->Graph[2]));
}

void TestAngles::escapeStopsTheDrawing()
{
    Open();
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    QStringList layers;
    // The key is posted, not sent: it waits in the queue until the drawing handles events, as a
    // real key would. The queue takes ownership of the event.
    connect(w, &Angles::LayerStarted, w, [&](const QString& layer) {
        layers << layer;
        if (layer == "Faisceaux")
            QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    QTest::mouseClick(w->Calcul, Qt::LeftButton);
    // Esc during the beams keeps the later layers from starting.
    QCOMPARE(layers, QStringList{"Faisceaux"});
    QVERIFY(w->StopRequested);
    QVERIFY(w->Frame->isEnabled() && !w->IsBusy() && w->Calcul->isVisible());
    // Lighting the sources had already drawn both sections, so blank ones here mean the stopped
    // drawing left nothing half done.
    QVERIFY(!Drawn(w->Graph[1]) && !Drawn(w->Graph[2]));
    // Esc with no drawing running changes nothing.
    w->StopRequested = false;
    // The flag stays up after a stopped drawing, so it is lowered first. Otherwise this key could
    // not be seen to leave it alone.
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!w->StopRequested);
}

void TestAngles::closingWhileDrawingIsRefused()
{
    Open();
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    bool stayed = false;
    connect(w, &Angles::LayerStarted, w, [&](const QString& layer) {
        if (layer != "Faisceaux")
            return;
        // Queued just ahead of the attempt to close, for the message that refuses it.
        Dialogs::Answer(1);
        QMetaObject::invokeMethod(
            w,
            [&] {
                w->close();
                stayed = w->isVisible() && w->IsLoaded();
            },
            Qt::QueuedConnection);
    });
    QTest::mouseClick(w->Calcul, Qt::LeftButton);
    // Stays false if the attempt was never made, so this also proves that it took place.
    QVERIFY(stayed);
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Dessin en cours,\npour l'arrêter presser Echap."));
    QVERIFY(w->isVisible());
    // Once the drawing is over the window closes as usual.
    w->close();
    // Closing unloads the window without destroying it, and cleanup() still has it to delete.
    QVERIFY(!w->IsLoaded());
}

void TestAngles::sourceOutsideTheTankStopsTheDrawing()
{
    Open();
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    Ui::Type(w->KR[1], "2");
    // Two ramps 200 cm apart are centred 1000 mm either side of the middle, while the tank ends at
    // 750 mm.
    Ui::Type(w->KDr[1], "200");
    QStringList layers;
    connect(w, &Angles::LayerStarted, w, [&](const QString& layer) { layers << layer; });
    Dialogs::Answer(1);
    QTest::mouseClick(w->Calcul, Qt::LeftButton);
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Au moins une source se trouve hors du bac !"));
    // The queued answer was used, so the message really waited for one.
    QCOMPARE(Dialogs::Pending(), 0);
    // The position is found out during the beams layer and not by the checks before it.
    QCOMPARE(layers, QStringList{"Faisceaux"});
    // Ends through the same flag as Esc, and unlike a failure it leaves the window open.
    QVERIFY(w->StopRequested);
    QVERIFY(w->Frame->isEnabled() && !w->IsBusy() && w->Calcul->isVisible());
    QVERIFY(!Drawn(w->Graph[1]) && !Drawn(w->Graph[2]));
    QVERIFY(w->isVisible());
}

void TestAngles::failureMidDrawingEndsBusyMode()
{
    Open();
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    // A colour no source can have (as a damaged layout could hold): the drawing fails, and the
    // window leaves its busy mode before the error reporter closes it.
    w->Src[3].Colour = 7;
    // Starts true, so the test fails if no message is ever shown.
    bool busyWhenReported = true;
    // Looks at the window at the moment of the message. Checking after Dessiner() returns would
    // not tell whether busy mode ended before the report or after it.
    Dialogs::Handle([&](DialogCall&) {
        busyWhenReported = w->IsBusy() || !w->Frame->isEnabled();
        return QVariant(1);
    });
    Dialogs::AnswerAll(1);
    w->Dessiner("Faisceaux");
    QVERIFY(!busyWhenReported);
    // The report carries the counts and the number of the source being drawn, here the damaged
    // one.
    QVERIFY(Dialogs::LastText().contains("Dessiner dans Angles - n(1) = 10; n(2) = 1; srcnr = 3"));
    QVERIFY(!w->IsLoaded());
    QVERIFY(!w->IsBusy() && w->Frame->isEnabled());
}

void TestAngles::pointAndDistributedSwitches()
{
    Open();
    w->Ponctuelle[1]->setChecked(false);
    // Split holds the direction that is distributed, 1 or 2, and 0 when both are made of points.
    QCOMPARE(w->Split, 1);
    QCOMPARE(w->KN[1]->text(), QStringLiteral("1"));
    QCOMPARE(w->KDs[1]->text(), QStringLiteral("0"));
    QCOMPARE(w->PRlabel[1]->text(), QStringLiteral("Répartie"));
    QVERIFY(w->KW[1]->isEnabled() && !w->KN[1]->isEnabled());
    // isHidden() tells that the control itself was hidden, whatever the state of its parents.
    QVERIFY(w->KA[0]->isHidden());
    // Nothing was lit: every source is now lit white.
    QCOMPARE(w->LitCount, 1LL);
    QVERIFY(Drawn(w->Graph[0]));
    // Unchecking the other direction puts the first back to points.
    w->Ponctuelle[2]->setChecked(false);
    QVERIFY(w->Ponctuelle[1]->isChecked());
    QCOMPARE(w->Split, 2);
    QCOMPARE(w->PRlabel[1]->text(), QStringLiteral("Ponctuelle"));
    w->Ponctuelle[2]->setChecked(true);
    QCOMPARE(w->Split, 0);
    QCOMPARE(w->KN[2]->text(), QStringLiteral("2"));
    // Back to points, the direction gets two sources as far apart as the width in KW[2].
    QCOMPARE(w->KDs[2]->text(), w->KW[2]->text());
}

void TestAngles::clicksOnThePlan()
{
    Open();
    QTest::mouseClick(w->Allumer, Qt::LeftButton); // draws the plan once
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    // A reference, so each click's effect is read straight from the record. It holds only while
    // the counts stay the same, since laying out another number of sources may move the records.
    const auto& s = w->Src[4];
    QList<int> colours;
    for (int i = 0; i < 4; ++i) {
        // The place is in the plan's millimetres: 10 mm off centre still reaches source 4, and
        // source 5 is 125 mm away.
        w->Graph_MouseDown(0, 1, s.X + 10, s.Y);
        colours << s.Colour;
    }
    QCOMPARE(colours, (QList<int>{1, 2, 3, 0}));
    QList<int> angles;
    w->Graph_MouseDown(0, 2, s.X, s.Y); // off: white, angle kept
    angles << s.Angle;
    for (int i = 0; i < 3; ++i) {
        w->Graph_MouseDown(0, 2, s.X, s.Y);
        angles << s.Angle;
    }
    // The first click only lights the source and keeps 45, the next two step to 60 and 90, and the
    // last comes round to 45.
    QCOMPARE(angles, (QList<int>{45, 60, 90, 45}));
    // Each click is saved too, so lighting everything again would bring this design back.
    QCOMPARE(s.SavedColour, s.Colour);
    QVERIFY(w->Frame->isEnabled());
    // Sections take no click.
    w->Graph_MouseDown(1, 1, s.X, s.Y);
    // Still the white given by the right clicks. On the plan, this left click would have made it
    // 2.
    QCOMPARE(s.Colour, short(1));
}

void TestAngles::severalRampsOverANarrowTank()
{
    // These are shared by the whole program, so they are set before the window loads and emptied
    // at the end.
    G_LumFlux = " 10000";
    G_LumPPF = " 200";
    G_PowerLight = " 80/ 87";
    Open();
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    Ui::Type(w->KL[2], "30");
    Ui::Type(w->KR[1], "3");
    Ui::Type(w->KDr[1], "9");
    Ui::Type(w->KR[2], "4");
    // Four ramps 6 cm apart sit at -90, -30, 30 and 90 mm, inside the 300 mm width. Lengthwise the
    // end sources reach 607.5 + 90 = 697.5 mm of the 750 available, so no source outside the tank
    // stops the drawing.
    Ui::Type(w->KDr[2], "6");
    Dialogs::AnswerAll(1);
    QTest::mouseClick(w->Calcul, Qt::LeftButton);
    QVERIFY(Drawn(w->Graph[1]) && Drawn(w->Graph[2]));
    QVERIFY(w->Frame->isEnabled() && !w->IsBusy());
    // Naming an existing folder in this variable keeps a picture of the window for the eye. The
    // result of the test does not depend on it.
    if (const QString shots = qEnvironmentVariable("PELVARION_SHOTS"); !shots.isEmpty())
        w->grab().save(shots + "/angles-narrow.png");
    G_LumFlux.clear();
    G_LumPPF.clear();
    G_PowerLight.clear();
}

// The class with its Q_OBJECT lives in this source file and not in a header, so its moc output has
// to be included after it.
PELVARION_TEST_MAIN(TestAngles)
#include "test_angles.moc"
