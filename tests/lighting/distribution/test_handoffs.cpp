// The hand-offs between "Choix luminaire" and "Répartition": a luminaire with its model, count and
// power goes to the light distribution; "Trouver rampe" takes the tank to the catalogue and comes
// back with the luminaire; "Puissance" opens the ramp power dialog and takes the power back.

#include "lighting/catalogue/CatalogueFixture.h"
#include "lighting/catalogue/Luminaires.h"
#include "lighting/catalogue/RegisterCatalogueTools.h"
#include "lighting/distribution/AnglePower.h"
#include "lighting/distribution/Angles.h"
#include "lighting/distribution/DimBac.h"
#include "lighting/distribution/RegisterDistributionTools.h"
#include "shell/core/Catalogue.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

using namespace CatalogueFixture;

namespace {

// Compared word for word in powerRefused, so a change to the text in the window must be made here
// too.
const QString kUnknown = QStringLiteral("Eclairement et PAR inconnus");

// Rebuilds the encrypted tank catalogue from the plain text in the source tree. Each line is
// converted to ANSI and encrypted by itself, so the line ends stay readable between the encrypted
// records. If one line fails to encrypt, QVERIFY leaves the function before the write and no
// Tanks.key comes out of it.
void WriteTanks()
{
    const QString text = QString::fromUtf8(
        TestEnv::ReadBytes(QStringLiteral(PELVARION_SOURCE_DIR "/data/catalogues/Tanks.txt")));
    QByteArray bytes;
    for (QString line : text.split(u'\n', Qt::SkipEmptyParts)) {
        // The text may have CRLF ends. A '\r' left here would be encrypted as part of the record,
        // and the clear "\r\n" is added afterwards anyway.
        line.remove(u'\r');
        QByteArray cipher;
        QVERIFY(EncryptBytes(ToAnsi(line), KCatalogueShift, cipher));
        bytes += cipher + "\r\n";
    }
    TestEnv::WriteBytes(G_DataPath + "/Tanks.key", bytes);
}

// Looks the window up by name at each call instead of keeping a pointer, because cleanup() deletes
// the tool windows between tests. The cast gives null if the name belongs to another class.
Luminaires* Catalogue()
{
    return qobject_cast<Luminaires*>(ToolWindowByName("Luminaires"));
}

Angles* LightWindow()
{
    return qobject_cast<Angles*>(ToolWindowByName("Angles"));
}

// The row of the catalogue's list that shows the named luminaire (-1 when it is not listed).
int RowOf(Luminaires* w, const QString& name)
{
    for (int i = 0; i < w->List->count(); ++i) {
        // The list can be filtered and sorted apart from Records, so an item carries its record
        // number, counted from 1. An item without that data reads as 0, becomes -1 here and is
        // skipped.
        const int r = w->List->item(i)->data(Qt::UserRole).toInt() - 1;
        if (r >= 0 && w->Records[size_t(r)].Name == name)
            return i;
    }
    return -1;
}

// The row must exist and carry a record number: nothing is checked here, so test the result of
// RowOf first. The reference points into w->Records and lasts only as long as that vector is left
// alone.
const LuminaireRecord& RecordOf(Luminaires* w, int row)
{
    return w->Records[size_t(w->List->item(row)->data(Qt::UserRole).toInt() - 1)];
}

// Sends a real click, so selection follows the list's own rules: a plain click replaces the
// selection, and Ctrl adds to it. The position is in viewport coordinates, which is why the event
// goes to the viewport and not to the list.
void ClickRow(Luminaires* w, int row, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(w->List->viewport(), Qt::LeftButton, modifiers,
                      w->List->visualItemRect(w->List->item(row)).center());
}

// Gives one text per file in the Stats folder, so the size of the list counts files, not lines. A
// missing or empty folder gives an empty list.
QStringList StatsRecords()
{
    QStringList texts;
    QDir stats(G_DataPath + "/Stats");
    for (const QString& f : stats.entryList(QDir::Files))
        texts << QString::fromLatin1(TestEnv::ReadBytes(stats.filePath(f)));
    return texts;
}

// Called just before the action under test, so that what StatsRecords() then finds was written by
// that action and not by opening the windows.
void ClearStats()
{
    QDir stats(G_DataPath + "/Stats");
    for (const QString& f : stats.entryList(QDir::Files))
        stats.remove(f);
}

} // namespace

// The tests drive the real windows with clicks and keys, then read the G_ globals that carry the
// hand-off and the fields of the window that receives it. A dialog blocks the click that opens it,
// so its answer or handler has to be queued before that click. init() and cleanup() run around
// each test and each data row.
class TestHandOffs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void luminaireGoesToTheDistribution();
    void lensQuestion_data();
    void lensQuestion();
    void doubleClickHandsOver();
    void rampSearchRoundTrip_data();
    void rampSearchRoundTrip();
    void reportMenuOpensTheForm();
    void powerRefused_data();
    void powerRefused();
    void powerFromTheWindow();
    void powerFigures_data();
    void powerFigures();
    void activationComesBackToTheHandedPower();
    void hostileFieldsOfThePowerDialog();
    void dimensionRequestEndsWithTheLoad();
    void tankDimensionWindowLeavesNoSkipFlag();
    void reopeningKeepsTheLayoutWithACatalogueTank();
    void overflowSizesReadBackAsSaved();

private:
    Luminaires* OpenCatalogue();
    Angles* OpenDistribution();
};

// The hand-off globals belong to the process, not to a window, so a value left by one test would
// look like a hand-off to the next. They are reset here, and the catalogues are written before a
// test loads a window.
void TestHandOffs::init()
{
    TestEnv::Fresh();
    RegisterDistributionTools();
    RegisterCatalogueTools();
    G_HideSelectionWarning = true;
    G_TemplateName.clear();
    G_FromAngles = G_FromDimBac = false;
    G_HandTankIndex = 0;
    // Empty matters here: OpenCatalogue() reads an empty tank length as 0 and then expects the
    // start-up message.
    for (QString* s : {&G_HandTankLength, &G_HandTankWidth, &G_HandTankHeight, &G_HandWaterHeight, &G_LumFlux,
                       &G_LumPPF, &G_PowerLight, &G_HandStrutCount, &G_HandStrutSpacing, &G_HandStrutWidth,
                       &G_HandSandHeight, &G_HandBelt1, &G_HandBelt2, &G_HandOverflowPos,
                       &G_HandOverflowSize1, &G_HandOverflowSize2, &G_RampCounts[1], &G_RampCounts[2]})
        s->clear();
    G_TankIndex = 0;
    AnglePower::PowerPercent = AnglePower::LightPercent = 0;
    // Fields are separated by semicolons. For "Essai - Rampe" the fifth, 14000, comes back as
    // G_LumFlux and the sixth, 75, as G_LumPPF. The seventh is the model, where a lone backslash
    // means none, and the last lists the lens angles separated by slashes. Flux and PPF differ
    // from line to line, so a hand-off of the wrong luminaire shows in the figures.
    WriteRamps({QStringLiteral("Essai - Sans modèle;90;80;15000;13900;70;\\;90"),
                QStringLiteral("Essai - Rampe;90;80;15000;14000;75;Essai\\Rampe;90"),
                QStringLiteral("Essai - Lentilles;90;80;15000;14100;76;Essai\\Lentilles;60/90/120"),
                QStringLiteral("Essai - Lentille libre;90;80;15000;14200;77;Essai\\Libre;60/large")});
    // A short ramp, so that two of them fit side by side in the tanks used here.
    const QByteArray model = ModelText({{-135, 0, 1, 90}, {135, 0, 1, 90}})
                                 .replace("\"KW\",\"108\",\"47\"", "\"KW\",\"40\",\"10\"");
    // With several lenses the file name is the model, a space and the chosen lens, as in
    // "Lentilles 90"; with one lens it is the model alone. All six files hold the same layout, so
    // only G_TemplateName tells which one was chosen.
    for (const char* name :
         {"Rampe", "Lentilles 60", "Lentilles 90", "Lentilles 120", "Libre 60", "Libre large"})
        WriteFile(G_DataPath + "/Templates/Essai/" + name + ".par", model);
    WriteTanks();
}

// The blanket answer comes first, so that a dialog raised while the windows go down does not wait
// for a user. Clearing the dialogs comes last, so that neither this answer nor an unused one
// reaches the next test.
void TestHandOffs::cleanup()
{
    Dialogs::AnswerAll(1);
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
    Dialogs::Clear();
}

// Queues the answer to the start-up message only when no tank length has been handed over. Queued
// without need, it would stay behind and answer the next dialog of the test instead.
Luminaires* TestHandOffs::OpenCatalogue()
{
    Luminaires* w = Catalogue();
    if (Val(G_HandTankLength) <= 0)
        Dialogs::Answer(vbOK); // "Vous avez démarré dans le module 'Luminaires'..."
    w->LoadForm();
    return w;
}

// Queues no answer of its own. A test that makes loading ask something, such as a missing model,
// must queue its answers before calling this.
Angles* TestHandOffs::OpenDistribution()
{
    Angles* w = LightWindow();
    w->LoadForm();
    return w;
}

// Follows one luminaire from the catalogue's list through the globals to the distribution's
// fields, then hands over a second time to check that the first layout does not survive.
void TestHandOffs::luminaireGoesToTheDistribution()
{
    SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 0)));
    Luminaires* w = OpenCatalogue();
    Ui::Type(w->Lo, "120");
    const int plain = RowOf(w, "Essai - Sans modèle"), model = RowOf(w, "Essai - Rampe");
    QVERIFY(plain >= 0 && model >= 0);
    // Two rows selected, the first without a model: the second one goes.
    ClickRow(w, plain);
    // Ctrl keeps the first row selected. The hand-over must then pass over the row without a model
    // instead of stopping at it.
    ClickRow(w, model, Qt::ControlModifier);
    QVERIFY(w->List->item(plain)->isSelected() && w->List->item(model)->isSelected());
    QVERIFY(w->ViewLight->isEnabled());
    const LuminaireRecord& r = RecordOf(w, model);
    const QString row = w->List->item(model)->text();
    ClearStats();
    QTest::mouseClick(w->ViewLight, Qt::LeftButton);

    QCOMPARE(G_TemplateName, QStringLiteral("Essai\\Rampe"));
    QCOMPARE(G_HandTankLength, QStringLiteral("120"));
    QCOMPARE(G_HandTankWidth, w->La->text());
    QCOMPARE(G_HandWaterHeight, w->H->text());
    // Numbers turned into text keep a leading space in the place of the sign, so 14000 is handed
    // over as " 14000". The tank length above was typed and is passed on as it stands, without the
    // space.
    QCOMPARE(G_LumFlux, QStringLiteral(" 14000"));
    QCOMPARE(G_LumPPF, QStringLiteral(" 75"));
    // The luminaire count is in the first three characters of the row. A "®" there is turned into
    // a space, so that only the number is compared.
    QCOMPARE(G_RampCounts[1], row.left(3).replace(QStringLiteral("®"), QStringLiteral(" ")));
    QCOMPARE(G_RampCounts[2], QStringLiteral("1"));
    QVERIFY(G_PowerLight.contains(u'/'));
    QCOMPARE(G_PowerLight, r.PowerLight);
    QVERIFY(StatsRecords().join(QString()).contains("Angles from Luminaires"));

    // The light distribution took the model (two sources 27 cm apart) and the catalogue's tank.
    Angles* a = LightWindow();
    QVERIFY(a->IsLoaded() && a->isVisible());
    QVERIFY(!Dialogs::Texts().join(u'|').contains("indisponible"));
    QCOMPARE(a->KN[1]->text(), QStringLiteral("2"));
    // The model puts its sources at -135 and 135, which is 270 apart, and the field shows a tenth
    // of that.
    QCOMPARE(a->KDs[1]->text(), QStringLiteral("27"));
    QCOMPARE(a->KL[1]->text(), QStringLiteral("120"));
    QCOMPARE(a->KE->text(), w->H->text());
    // Only the product is compared: the count may be split between the two fields in different
    // ways, and each split that gives the same total passes.
    QCOMPARE(Val(a->KR[1]->text()) * Val(a->KR[2]->text()), Val(G_RampCounts[1]));
    QVERIFY(w->IsLoaded()); // the catalogue stays open

    // Handing another luminaire over reloads the distribution afresh.
    a->KN[1]->setText("5");
    // A plain click drops the earlier double selection. The 5 written by hand above must give way
    // to the model's 2, which shows that the window was loaded again and not just brought to the
    // front.
    ClickRow(w, model);
    QTest::mouseClick(w->ViewLight, Qt::LeftButton);
    QCOMPARE(a->KN[1]->text(), QStringLiteral("2"));
}

// The answer is the number of the button, counted from 1; 0 stands for closing the question and -1
// for expecting no question. The dialog has three buttons, and one without a lens has an empty
// caption. A numeric lens gets a degree sign, any other text is shown as it is: "60/large" gives
// "60°", "large" and "".
void TestHandOffs::lensQuestion_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("model"); // empty: nothing handed over
    QTest::newRow("three lenses, the second")
        << "Essai - Lentilles" << 2 << QStringList{"60°", "90°", "120°"} << "Essai\\Lentilles 90";
    QTest::newRow("three lenses, the third")
        << "Essai - Lentilles" << 3 << QStringList{"60°", "90°", "120°"} << "Essai\\Lentilles 120";
    QTest::newRow("a lens that is no number")
        << "Essai - Lentille libre" << 2 << QStringList{"60°", "large", ""} << "Essai\\Libre large";
    QTest::newRow("closed without a choice")
        << "Essai - Lentilles" << 0 << QStringList{"60°", "90°", "120°"} << QString();
    QTest::newRow("one lens: no question") << "Essai - Rampe" << -1 << QStringList() << "Essai\\Rampe";
}

void TestHandOffs::lensQuestion()
{
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(QStringList, buttons);
    QFETCH(QString, model);
    Luminaires* w = OpenCatalogue();
    const int row = RowOf(w, name);
    QVERIFY(row >= 0);
    ClickRow(w, row);
    // A marker value: if it is still there after the click, nothing was handed over.
    G_TemplateName = "avant";
    // Opening the catalogue has already shown a message. Counting from here keeps that one from
    // being taken for the lens question.
    const std::size_t shown = Dialogs::ShownList().size();
    if (answer >= 0)
        Dialogs::Answer(answer);
    QTest::mouseClick(w->ViewLight, Qt::LeftButton);
    if (answer < 0) {
        // Other kinds of dialog may appear here; what a single lens rules out is the question with
        // its own buttons.
        QVERIFY(std::none_of(Dialogs::ShownList().begin() + long(shown), Dialogs::ShownList().end(),
                             [](const Dialogs::Shown& s) { return s.kind == DialogKind::MessageBoxEx; }));
    } else {
        const Dialogs::Shown& question = Dialogs::ShownList()[shown];
        QCOMPARE(question.kind, DialogKind::MessageBoxEx);
        QCOMPARE(question.style, 32);
        QCOMPARE(question.text, QStringLiteral("Ce luminaire existe avec différents angles de lentilles,\r\n"
                                               "choisissez l'angle pour la simulation."));
        QCOMPARE(question.buttons, buttons);
    }
    // Holds after a choice and after a cancelled question alike: the catalogue must be usable
    // again.
    QVERIFY(w->isEnabled());
    if (model.isEmpty()) {
        QCOMPARE(G_TemplateName, QStringLiteral("avant"));
        QVERIFY(!LightWindow()->IsLoaded());
    } else {
        QCOMPARE(G_TemplateName, model);
        QVERIFY(LightWindow()->IsLoaded());
        QVERIFY(!Dialogs::Texts().join(u'|').contains("indisponible"));
    }
}

// A double click must follow the same rule as the button: without a model the button is disabled
// and the distribution stays closed, with a model the luminaire goes over.
void TestHandOffs::doubleClickHandsOver()
{
    Luminaires* w = OpenCatalogue();
    const int plain = RowOf(w, "Essai - Sans modèle"), model = RowOf(w, "Essai - Rampe");
    const QPoint plainAt = w->List->visualItemRect(w->List->item(plain)).center();
    // A single click goes first, as with a real mouse, so the row is already selected when the
    // double click arrives.
    QTest::mouseClick(w->List->viewport(), Qt::LeftButton, {}, plainAt);
    QTest::mouseDClick(w->List->viewport(), Qt::LeftButton, {}, plainAt);
    QVERIFY(w->List->item(plain)->isSelected());
    QVERIFY(!w->ViewLight->isEnabled());
    QVERIFY(!LightWindow()->IsLoaded());
    const QPoint modelAt = w->List->visualItemRect(w->List->item(model)).center();
    QTest::mouseClick(w->List->viewport(), Qt::LeftButton, {}, modelAt);
    QTest::mouseDClick(w->List->viewport(), Qt::LeftButton, {}, modelAt);
    QVERIFY(LightWindow()->IsLoaded());
    QCOMPARE(G_TemplateName, QStringLiteral("Essai\\Rampe"));
}

void TestHandOffs::rampSearchRoundTrip_data()
{
    QTest::addColumn<bool>("catalogueTank");
    QTest::newRow("catalogue tank") << true;
    QTest::newRow("typed tank") << false;
}

// Goes from the distribution to the catalogue and back with the same tank, once picked from the
// tank list and once typed field by field. Both windows stay open meanwhile, and G_FromAngles
// marks the search until the catalogue closes.
void TestHandOffs::rampSearchRoundTrip()
{
    QFETCH(bool, catalogueTank);
    SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 0)));
    Angles* a = OpenDistribution();
    const int tank = a->Tank->findText("Thalassine Atoll 120");
    // Entry 0 stands for a tank that is not from the catalogue, and findText gives -1 when the
    // name is missing, so a usable index is above 0.
    QVERIFY(tank > 0);
    if (catalogueTank) {
        a->Tank->setCurrentIndex(tank);
        QCOMPARE(a->KL[1]->text(), QStringLiteral("120"));
    } else {
        // The typed length 118 and height 58 differ from the 120 and 60 of the catalogue tank, so
        // a mix-up between the two sources would show on the way back.
        Ui::Type(a->KL[1], "118");
        Ui::Type(a->KL[2], "60");
        Ui::Type(a->KH, "58");
        Ui::Type(a->KE, "50");
        Ui::Type(a->KS, "3");
        Ui::Type(a->KBelt[1], "6");
        Ui::Type(a->KBelt[2], "7");
        Ui::Type(a->StrutN, "2");
        Ui::Type(a->StrutD, "30");
        Ui::Type(a->StrutW, "5");
        a->SurvPos->setCurrentIndex(1);
        Ui::Type(a->KSurv[1], "20");
        Ui::Type(a->KSurv[2], "15");
        QCOMPARE(a->Tank->currentIndex(), 0);
    }
    // Copied before the search, so the catalogue's boxes are compared with what the user saw when
    // leaving.
    const QString length = a->KL[1]->text(), width = a->KL[2]->text(), water = a->KE->text();
    ClearStats();
    QTest::mouseClick(a->RampSearch, Qt::LeftButton);
    Luminaires* w = Catalogue();
    QVERIFY(w->IsLoaded());
    QVERIFY(G_FromAngles);
    QCOMPARE(G_HandTankIndex, catalogueTank ? tank : 0);
    // The overflow position travels as the index of its list written as a number: index 1, chosen
    // above for the typed tank, becomes " 1".
    QCOMPARE(G_HandOverflowPos, catalogueTank ? QStringLiteral(" 2") : QStringLiteral(" 1"));
    QCOMPARE(w->Lo->text(), length);
    QCOMPARE(w->La->text(), width);
    // Compared as numbers, because the text may gain a leading space on the way.
    QCOMPARE(Val(w->H->text()), Val(water));
    QCOMPARE(StatsRecords().size(), qsizetype(1));
    QVERIFY(StatsRecords().first().contains("Luminaires from Angles"));
    QVERIFY(a->IsLoaded());

    // A second search while the catalogue is open is the same visit: no new record.
    ClearStats();
    QTest::mouseClick(a->RampSearch, Qt::LeftButton);
    QVERIFY(w->IsLoaded() && G_FromAngles);
    QVERIFY(StatsRecords().isEmpty());

    // The narrow tank asks for one luminaire dimmed beyond 80 % whose light spills over the sides: the
    // user widens the criteria.
    Ui::Type(w->MaxPercent, "100");
    // Has to be queued before the click below, since the question comes up inside that click.
    Dialogs::Answer(1); // "Montrer tous les luminaires même ceux qui sont trop longs pour le bac ?"
    w->Length[1]->click();
    // Looked up only now: changing the criteria fills the list again, and a row number taken
    // earlier could point to another luminaire.
    const int row = RowOf(w, "Essai - Rampe");
    QVERIFY(row >= 0);
    ClickRow(w, row);
    QTest::mouseClick(w->ViewLight, Qt::LeftButton);
    QVERIFY(a->IsLoaded());
    QCOMPARE(a->KN[1]->text(), QStringLiteral("2"));
    // A catalogue tank comes back through its index and brings its sizes with it. A typed tank has
    // index 0, so each of its fields has to come back by itself.
    if (catalogueTank) {
        QCOMPARE(a->Tank->currentIndex(), tank);
        QCOMPARE(a->KL[1]->text(), QStringLiteral("120"));
        QCOMPARE(a->KH->text(), QStringLiteral("60"));
    } else {
        QCOMPARE(a->Tank->currentIndex(), 0);
        QCOMPARE(a->KL[1]->text(), QStringLiteral("118"));
        QCOMPARE(a->KL[2]->text(), QStringLiteral("60"));
        QCOMPARE(a->KE->text(), QStringLiteral("50"));
        QCOMPARE(a->KH->text(), QStringLiteral("58"));
        QCOMPARE(a->KS->text(), QStringLiteral("3"));
        QCOMPARE(a->KBelt[1]->text(), QStringLiteral("6"));
        QCOMPARE(a->KBelt[2]->text(), QStringLiteral("7"));
        QCOMPARE(a->StrutN->text(), QStringLiteral("2"));
        QCOMPARE(a->StrutD->text(), QStringLiteral("30"));
        QCOMPARE(a->StrutW->text(), QStringLiteral("5"));
        QCOMPARE(a->SurvPos->currentIndex(), 1);
        QCOMPARE(a->KSurv[1]->text(), QStringLiteral("20"));
        QCOMPARE(a->KSurv[2]->text(), QStringLiteral("15"));
    }

    // Closing the catalogue ends the search.
    w->UnloadForm();
    // Left set, the flag would make a later, independent visit to the catalogue look like a ramp
    // search.
    QVERIFY(!G_FromAngles);
}

void TestHandOffs::reportMenuOpensTheForm()
{
    Luminaires* w = OpenCatalogue();
    // Starts from another kind, so that the "R" checked below can only come from the menu.
    G_NewObsKind = "P";
    QString heading;
    // The handler runs while the form is open, and the heading is copied out because the form may
    // be gone afterwards. It takes the first label found among the form's children, so a label
    // created before the heading would break this test.
    Dialogs::Handle([&heading](DialogCall& call) {
        heading = call.window->findChild<QLabel*>()->text();
        return QVariant(0);
    });
    w->DB->trigger();
    QCOMPARE(G_NewObsKind, QStringLiteral("R"));
    QCOMPARE(Dialogs::ShownList().back().kind, DialogKind::Modal);
    QCOMPARE(Dialogs::ShownList().back().name, QStringLiteral("NewObs"));
    QCOMPARE(heading, QStringLiteral("Signaler une rampe obsolète ou absente de la DB"));
    QVERIFY(w->IsLoaded());
}

// Each row spoils one condition and leaves the rest valid. "1E400" is larger than a double can
// hold, whose limit is about 1.8E308, and must be refused like a missing flux. The last row has a
// valid flux but no source lit.
void TestHandOffs::powerRefused_data()
{
    QTest::addColumn<QString>("flux");
    QTest::addColumn<bool>("lit");
    QTest::newRow("no luminaire handed over") << "" << true;
    QTest::newRow("flux 0") << " 0" << true;
    QTest::newRow("flux beyond the numbers") << "1E400" << true;
    QTest::newRow("nothing lit") << " 10000" << false;
}

void TestHandOffs::powerRefused()
{
    QFETCH(QString, flux);
    QFETCH(bool, lit);
    G_LumFlux = flux;
    Angles* a = OpenDistribution();
    if (lit)
        QTest::mouseClick(a->Allumer, Qt::LeftButton);
    const std::size_t shown = Dialogs::ShownList().size();
    Dialogs::Answer(vbOK);
    QTest::mouseClick(a->PowAdj, Qt::LeftButton);
    // Exactly one more dialog: the refusal was shown and the power dialog did not open after it.
    QCOMPARE(Dialogs::ShownList().size(), shown + 1);
    QCOMPARE(Dialogs::LastText(), kUnknown);
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    QVERIFY(a->IsLoaded());
}

// Takes the power through the real window: the distribution fills the dialog's fields, the slider
// is moved with the keyboard, and closing writes the result to G_PowerLight.
void TestHandOffs::powerFromTheWindow()
{
    SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 0)));
    G_LumFlux = " 10000";
    G_LumPPF = " 200";
    G_PowerLight = " 80/ 87";
    Angles* a = OpenDistribution();
    QTest::mouseClick(a->Allumer, Qt::LeftButton);
    Ui::Type(a->KR[1], "2");
    Ui::Type(a->KDr[1], "70");
    ClearStats();
    QString fields, before, after;
    Dialogs::Handle([&](DialogCall& call) {
        // A handler has to return a QVariant, while a failing QCOMPARE does a plain return. The
        // values are therefore copied out here and compared after the dialog has closed.
        auto* d = qobject_cast<AnglePower*>(call.window);
        if (!d)
            return QVariant(0);
        fields =
            QStringList{d->KR->text(), d->Heau->text(), d->Stot->text(), d->Secl->text(), d->windowTitle()}
                .join(u'|');
        before = d->Percent->text();
        // Ten steps up the slider: ten points more power.
        d->Cursor->setFocus();
        for (int k = 0; k < 10; ++k)
            QTest::keyClick(d->Cursor, Qt::Key_Up);
        after = d->Percent->text();
        // A picture is saved only when the environment variable names a folder; an ordinary run
        // writes none.
        if (const QString shots = qEnvironmentVariable("PELVARION_SHOTS"); !shots.isEmpty())
            d->grab().save(shots + "/anglepower.png");
        return QVariant(0);
    });
    QTest::mouseClick(a->PowAdj, Qt::LeftButton);
    QCOMPARE(Dialogs::ShownList().back().name, QStringLiteral("AnglePower"));
    QCOMPARE(fields, QStringList({" 2", a->KE->text(), a->Stot->text(), a->Secl->text(),
                                  "Angle Power - " + LauncherCaption()})
                         .join(u'|'));
    QCOMPARE(before, QStringLiteral("80"));
    QCOMPARE(after, QStringLiteral("90"));
    // 90 % of the power gives 93 % of the light.
    QCOMPARE(G_PowerLight, QStringLiteral(" 90/ 93"));
    QVERIFY(StatsRecords().join(QString()).contains("Power from angles"));
    QVERIFY(a->IsLoaded());
}

// The usual row has 2 luminaires of 10000, 20000 in all. Spread over the tank area 1 this gives
// the second figure, 20 000; over the lit area 0.5 the first, 40 000. The third and fourth are
// 0.707 and 0.5 times the second. PAR goes the same way from 2 times 200: 800, 400, 283, 200.
// Figures are rounded to three digits.
void TestHandOffs::powerFigures_data()
{
    QTest::addColumn<QString>("powerLight");
    QTest::addColumn<QStringList>("fields"); // KR, Secl, Stot, Heau
    QTest::addColumn<QString>("ppf");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QStringList>("lux");
    QTest::addColumn<QStringList>("par");
    QTest::addColumn<QString>("written");
    const QStringList usual = {" 2", "0.5", " 1", "60"};
    QTest::newRow("full power, half the tank lit")
        << " 100/ 100" << usual << " 200"
        << "100" << 100 << QStringList{" 40 000", " 20 000", " 14 100", " 10 000"}
        << QStringList{" 800", " 400", " 283", " 200"} << " 100/ 100";
    // Without a text of the form power/light the dialog starts at 100; the next row shows that a
    // lone "80" is not read as a power either.
    QTest::newRow("no power/light text")
        << "" << usual << " 200"
        << "100" << 100 << QStringList{" 40 000", " 20 000", " 14 100", " 10 000"}
        << QStringList{" 800", " 400", " 283", " 200"} << " 100/ 100";
    QTest::newRow("no slash") << "80" << usual << " 200"
                              << "100" << 100 << QStringList{" 40 000", " 20 000", " 14 100", " 10 000"}
                              << QStringList{" 800", " 400", " 283", " 200"} << " 100/ 100";
    // The dialog works out the light from the power and does not keep the light it was handed: 87
    // goes in, 86 comes out. The figures follow it: 40 000 times 0.86 is 34 400.
    QTest::newRow("80 percent") << " 80/ 87" << usual << " 200"
                                << "80" << 100 << QStringList{" 34 400", " 17 200", " 12 200", " 8 600"}
                                << QStringList{" 688", " 344", " 243", " 172"} << " 80/ 86";
    // The slider normally ends at 100. A larger handed power moves the end up to it, so that
    // opening the dialog does not cut the value.
    QTest::newRow("130 percent widens the slider")
        << "130/ 100" << usual << " 200"
        << "130" << 130 << QStringList{" 47 500", " 23 800", " 16 800", " 11 900"}
        << QStringList{" 951", " 475", " 336", " 238"} << " 130/ 118";
    QTest::newRow("no power") << " 0/ 0" << usual << " 200"
                              << "0" << 100 << QStringList{"0", "0", "0", "0"}
                              << QStringList{"0", "0", "0", "0"} << " 0/ 0";
    // When the lit area is larger than the tank, the second figure is spread over the lit area
    // too: 20000 over 2 gives 10 000 for both.
    QTest::newRow("lit area beyond the tank")
        << " 100/ 100" << QStringList{" 2", "2", " 1", "60"} << " 200"
        << "100" << 100 << QStringList{" 10 000", " 10 000", " 7 070", " 5 000"}
        << QStringList{" 200", " 200", " 141", " 100"} << " 100/ 100";
    QTest::newRow("no PPF") << " 100/ 100" << usual << " 0"
                            << "100" << 100 << QStringList{" 40 000", " 20 000", " 14 100", " 10 000"}
                            << QStringList{"0", "0", "0", "0"} << " 100/ 100";
    // A PPF of 0 shows zeros, a negative one leaves the PAR boxes empty; the lux figures do not
    // depend on it.
    QTest::newRow("negative PPF") << " 100/ 100" << usual << "-1"
                                  << "100" << 100 << QStringList{" 40 000", " 20 000", " 14 100", " 10 000"}
                                  << QStringList{"", "", "", ""} << " 100/ 100";
    // With no tank area all eight boxes stay empty, even the first one, whose lit area is valid.
    // The power is still written back.
    QTest::newRow("tank area 0") << " 100/ 100" << QStringList{" 2", "0.5", "0", "60"} << " 200"
                                 << "100" << 100 << QStringList{"", "", "", ""} << QStringList{"", "", "", ""}
                                 << " 100/ 100";
    // A negative power is raised to 0, and its light is worked out again from that.
    QTest::newRow("negative power") << "-5/-11" << usual << " 200"
                                    << "0" << 100 << QStringList{"0", "0", "0", "0"}
                                    << QStringList{"0", "0", "0", "0"} << " 0/ 0";
    // 1E300 is a valid double, so it is cut to the slider's largest end, 32760. The light is then
    // 2510 %, and 40 000 times 25.1, rounded to three digits, gives 1 000 000.
    QTest::newRow("power beyond the slider")
        << "1E300/ 1" << usual << " 200" << QString::number(AnglePower::kLargestMax)
        << AnglePower::kLargestMax << QStringList{" 1 000 000", " 502 000", " 355 000", " 251 000"}
        << QStringList{" 20 100", " 10 000", " 7 100", " 5 020"} << " 32760/ 2510";
    // 1E400 does not fit a double, so it counts as no power at all and gives 100, unlike the row
    // above, which is cut to the limit.
    QTest::newRow("power beyond the numbers")
        << "1E400/ 1" << usual << " 200"
        << "100" << 100 << QStringList{" 40 000", " 20 000", " 14 100", " 10 000"}
        << QStringList{" 800", " 400", " 283", " 200"} << " 100/ 100";
}

// Runs the dialog without the distribution window. The four fields are set after Form_Load and
// before ShowModal, in the place of the window that normally fills them, and the figures are read
// while the dialog is open.
void TestHandOffs::powerFigures()
{
    QFETCH(QString, powerLight);
    QFETCH(QStringList, fields);
    QFETCH(QString, ppf);
    QFETCH(QString, percent);
    QFETCH(int, maximum);
    QFETCH(QStringList, lux);
    QFETCH(QStringList, par);
    QFETCH(QString, written);
    G_LumFlux = " 10000";
    G_LumPPF = ppf;
    G_PowerLight = powerLight;
    AnglePower d;
    d.Form_Load();
    d.KR->setText(fields[0]);
    d.Secl->setText(fields[1]);
    d.Stot->setText(fields[2]);
    d.Heau->setText(fields[3]);
    QStringList shownLux, shownPar;
    QString shownPercent;
    int shownMax = 0;
    Dialogs::Handle([&](DialogCall&) {
        for (int k = 0; k < 4; ++k) {
            shownLux << d.Lux[size_t(k)]->text();
            shownPar << d.PAR[size_t(k)]->text();
        }
        shownPercent = d.Percent->text();
        shownMax = d.Cursor->maximum();
        return QVariant(0);
    });
    d.ShowModal();
    QCOMPARE(shownPercent, percent);
    QCOMPARE(shownMax, maximum);
    QCOMPARE(shownLux, lux);
    QCOMPARE(shownPar, par);
    // Nothing moved the slider, yet closing writes the text again in its normal form: an empty one
    // becomes " 100/ 100".
    QCOMPARE(G_PowerLight, written);
}

// Moves the slider, then lets a second dialog open and close over this one. On coming back the
// slider returns to the power in G_PowerLight, which the move to 50 has not changed.
void TestHandOffs::activationComesBackToTheHandedPower()
{
    G_LumFlux = " 10000";
    G_PowerLight = " 80/ 86";
    AnglePower d;
    d.Form_Load();
    d.KR->setText(" 1");
    d.Secl->setText("1");
    d.Stot->setText("1");
    QString moved, back;
    Dialogs::Handle([&](DialogCall&) {
        d.Cursor->setValue(50);
        moved = d.Percent->text();
        // Queued inside the handler, because the menu command below opens a dialog of its own
        // while this one is still open.
        Dialogs::Answer(3); // "Annuler" in the hosting question
        d.Host->trigger();
        back = d.Percent->text();
        return QVariant(0);
    });
    d.ShowModal();
    QCOMPARE(moved, QStringLiteral("50"));
    QCOMPARE(back, QStringLiteral("80"));
    QCOMPARE(G_PowerLight, QStringLiteral(" 80/ 86"));
    // The next opening starts from the design slider and reads the power handed last.
    AnglePower again;
    again.Form_Load();
    Dialogs::Handle([&](DialogCall&) {
        moved = again.Percent->text();
        return QVariant(0);
    });
    again.ShowModal();
    QCOMPARE(again.Cursor->maximum(), 100);
    QCOMPARE(moved, QStringLiteral("80"));
}

void TestHandOffs::hostileFieldsOfThePowerDialog()
{
    // Nothing recomputes on the editable fields themselves; the slider then reads whatever they hold.
    G_LumFlux = " 10000";
    G_LumPPF = " 200";
    G_PowerLight = " 100/ 100";
    AnglePower d;
    d.Form_Load();
    d.KR->setText(" 2");
    QStringList seen;
    Dialogs::Handle([&](DialogCall&) {
        // Each text goes into all three fields: too large for a double, negative, not a number,
        // empty, too small for a double, and tiny but valid.
        for (const char* text : {"1E400", "-1", "abc", "", "1e-400", "0.0000001"}) {
            Ui::Type(d.Heau, text);
            Ui::Type(d.Stot, text);
            Ui::Type(d.Secl, text);
            d.Cursor->setFocus();
            // Typing in the fields computes nothing; this one step down is what makes the dialog
            // read them.
            QTest::keyClick(d.Cursor, Qt::Key_Down);
            seen << d.Lux[0]->text();
        }
        return QVariant(0);
    });
    d.ShowModal();
    for (const QString& s : seen)
        QVERIFY2(!s.contains(u'?') && !s.contains("nan", Qt::CaseInsensitive) && !s.contains("inf"),
                 qPrintable(s));
    // Six texts with one step down each take the slider from 100 to 94, so no bad field stopped it
    // from moving.
    QCOMPARE(G_PowerLight.left(4), QStringLiteral(" 94/"));
}

void TestHandOffs::dimensionRequestEndsWithTheLoad()
{
    // The tank-dimension tool asked for a model that is not there: the request is over all the same,
    // and the next luminaire takes the luminaire path (its tank comes from the catalogue's boxes).
    G_FromDimBac = true;
    G_TemplateName = "Essai\\Absent";
    // Answers are used in the order of the dialogs: no to the download, then OK to the message
    // that the model is still missing. The comparison below checks the same order.
    Dialogs::Answer(vbNo);
    Dialogs::Answer(vbOK);
    Dialogs::Answer(vbOK); // the design layout is drawn: nothing lit
    OpenDistribution();
    QCOMPARE(Dialogs::Texts().mid(Dialogs::Texts().size() - 3),
             QStringList({"Modèle Essai\\Absent indisponible\nVoulez-vous télécharger les modèles ?",
                          "Modèle Essai\\Absent toujours indisponible.", "Aucune source allumée"}));
    QVERIFY(!G_FromDimBac);

    // A decoy: if the request were still open, this distance would be taken and appear in KDr[1],
    // which is checked at the end of this part.
    G_RampDistances[1] = "999";
    G_HandTankIndex = 0;
    Luminaires* w = OpenCatalogue();
    Ui::Type(w->Lo, "130");
    ClickRow(w, RowOf(w, "Essai - Rampe"));
    QTest::mouseClick(w->ViewLight, Qt::LeftButton);
    Angles* a = LightWindow();
    QCOMPARE(a->KL[1]->text(), QStringLiteral("130"));
    QVERIFY(a->KDr[1]->text() != QStringLiteral("999"));

    // A model name that would leave the models folder counts as a missing model.
    a->UnloadForm();
    G_TemplateName = "../../Essai/Rampe";
    WriteFile(G_DataPath + "/../../Essai/Rampe.par", ModelText({{0, 0, 1, 90}}));
    Dialogs::Answer(vbNo);
    Dialogs::Answer(vbOK);
    Dialogs::Answer(vbOK);
    a->LoadForm();
    // Second from the end, because the message about nothing being lit still follows it.
    QCOMPARE(Dialogs::Texts().at(Dialogs::Texts().size() - 2),
             QStringLiteral("Modèle ../../Essai/Rampe toujours indisponible."));
}

void TestHandOffs::tankDimensionWindowLeavesNoSkipFlag()
{
    // Without the ramp catalogue the tank-dimension window closes itself while loading, so this
    // test goes through the early way out.
    QFile::remove(G_DataPath + "/Ramps.key");
    ToolForm* dimbac = ToolWindowByName("DimBac");
    Dialogs::Answer(vbOK); // the missing catalogue closes the window
    dimbac->LoadForm();
    QVERIFY(!dimbac->IsLoaded());
    // The flag is shared by the windows. Left set here, it would make the next one close without
    // saving.
    QVERIFY(!G_SkipSave);
    // The next window to close still saves its file.
    Angles* a = OpenDistribution();
    // Removed while the window is open, so that finding the file afterwards proves that this
    // closing wrote it.
    QFile::remove(G_DataPath + "/Angles.par");
    a->UnloadForm();
    QVERIFY(QFile::exists(G_DataPath + "/Angles.par"));
}

void TestHandOffs::reopeningKeepsTheLayoutWithACatalogueTank()
{
    Angles* a = OpenDistribution();
    const int tank = a->Tank->findText("Thalassine Atoll 120");
    // The tank is chosen before the other values are typed, as choosing it fills in fields.
    // Loading must bring back both, without the tank undoing the typed layout.
    a->Tank->setCurrentIndex(tank);
    Ui::Type(a->KY, "35");
    Ui::Type(a->KN[1], "4");
    QTest::mouseClick(a->Allumer, Qt::LeftButton);
    QCOMPARE(a->LitCount, 4LL);
    a->UnloadForm();
    const QByteArray saved = TestEnv::ReadBytes(G_DataPath + "/Angles.par");

    a->LoadForm();
    QCOMPARE(a->Tank->currentIndex(), tank);
    QCOMPARE(a->KL[1]->text(), QStringLiteral("120"));
    QCOMPARE(a->KY->text(), QStringLiteral("35"));
    // The leading space shows that the value came from the file through a number; it was typed as
    // "4".
    QCOMPARE(a->KN[1]->text(), QStringLiteral(" 4"));
    QCOMPARE(a->LitCount, 4LL);
    a->UnloadForm();
    // Closing again without a change must give the same bytes, so values do not drift from one
    // opening to the next.
    QCOMPARE(TestEnv::ReadBytes(G_DataPath + "/Angles.par"), saved);
}

void TestHandOffs::overflowSizesReadBackAsSaved()
{
    // A tank with one overflow size of 0 has no overflow, but its sizes stay in the disabled boxes.
    Angles* a = OpenDistribution();
    a->Tank->setCurrentIndex(a->Tank->findText("Corallia Vasque 80"));
    QCOMPARE(a->SurvPos->currentIndex(), 0);
    QCOMPARE(a->KSurv[1]->text(), QStringLiteral("30"));
    // Leaving the catalogue tank keeps its sizes in the boxes, and so there is something to save
    // although no overflow is chosen.
    a->Tank->setCurrentIndex(0);
    QCOMPARE(a->KSurv[2]->text(), QStringLiteral("0"));
    const QString first = G_DataPath + "/MyFiles/vasque.par", second = G_DataPath + "/MyFiles/encore.par";
    Dialogs::Answer(first);
    a->Save->trigger();
    // Another position first, so that reading the file changes it back to "Pas de surverse".
    a->SurvPos->setCurrentIndex(2);
    Dialogs::Answer(first);
    a->Open->trigger();
    QCOMPARE(a->SurvPos->currentIndex(), 0);
    QCOMPARE(a->KSurv[1]->text(), QStringLiteral("30"));
    QCOMPARE(a->KSurv[2]->text(), QStringLiteral("0"));
    // The sizes were read back into disabled boxes: having no overflow must not keep the file's
    // values out of them.
    QVERIFY(!a->KSurv[1]->isEnabled());
    Dialogs::Answer(second);
    a->Save->trigger();
    // Saving, opening and saving again must give identical files, which also covers the fields not
    // checked one by one above.
    QCOMPARE(TestEnv::ReadBytes(second), TestEnv::ReadBytes(first));
}

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// class, for the slots to be found and linked.
PELVARION_TEST_MAIN(TestHandOffs)
#include "test_handoffs.moc"
