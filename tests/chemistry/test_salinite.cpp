// The seawater window as a user meets it: typing into its boxes and reading what they show.

#include "chemistry/RegisterChemistryTools.h"
#include "chemistry/Salinite.h"
#include "shell/core/Globals.h"
#include "shell/core/Settings.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QSignalSpy>

namespace {

// Box colours are part of the behaviour under test here, and the palette's Base role is where they
// are read.
QColor Back(QLineEdit* box)
{
    return box->palette().color(QPalette::Base);
}
// White marks a box open to typing, grey one that is closed, yellow the box the water change fills
// in, and red a negative salinity.
const QColor kWhite(255, 255, 255), kYellow(255, 255, 0), kRed(255, 0, 0), kGrey(224, 224, 224);

// The refusal texts are compared whole, accents and decimal comma included, so a change of wording
// in the window must be repeated here. Their limits are not all alike: conductivity 100 and
// gravity 1 or 1.1 are accepted, while temperature 0 or 100 is refused.
const QString kSalinity = "La salinité doit être comprise entre 0 et 100";
const QString kTemperature = "La température doit être comprise entre 0 et 100";
const QString kSalt = "Le poids de sel doit être compris entre 0 et 100";
const QString kGravity = "La densité doit être comprise entre 1 et 1,1";
const QString kConductivity = "La conductivité doit être comprise entre 0 et 100 mS/cm";

} // namespace

// Column 0 is the tank and column 1 the change water. Typing in a column recomputes that column,
// and then the water change once its inputs are there. The data tables name boxes as text, Box()
// turns the names into widgets, and Column() takes a snapshot to compare before and after.
class TestSalinite : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensFromTheLauncherTable();
    void designTextsAtLoad();
    void typedConversions_data();
    void typedConversions();
    void refusals_data();
    void refusals();
    void negativeSalinityEmptiesItsColumn();
    void yellowBoxFollowsWhatWasTypedLast();
    void oneKeystrokeOneRecompute_data();
    void oneKeystrokeOneRecompute();
    void waterChange_data();
    void waterChange();
    void waterChangeTypedBack_data();
    void waterChangeTypedBack();
    void waterChangeWithoutItsInputs_data();
    void waterChangeWithoutItsInputs();
    void typingWaitsForTheRefusal_data();
    void typingWaitsForTheRefusal();
    void reopeningStartsFromTheDesign();
    void graphIsDrawnAndKept();

private:
    QLineEdit* Box(const QString& name);
    QStringList Column(int i);
    // Owned by the fixture: made in init() and deleted in cleanup(), so form-level values such as
    // VolumeUnknown start anew in each test.
    Salinite* w = nullptr;
};

void TestSalinite::init()
{
    TestEnv::Fresh();
    // Built directly rather than through the tool table, which only the launcher test needs.
    w = new Salinite;
    w->LoadForm();
}

void TestSalinite::cleanup()
{
    delete w;
    w = nullptr;
}

// "FPSU0", "KT1", "Objectif"...
QLineEdit* TestSalinite::Box(const QString& name)
{
    // The goal exists once for both columns and has no digit at its end, so it must be caught
    // before the last character is taken for a column number.
    if (name == "Objectif")
        return w->Objectif;
    // "FmasVol1" splits into column 1 and base "FmasVol". The digit is also the index into the
    // window's arrays, so only 0 and 1 make sense.
    const int i = name.right(1).toInt();
    const QString base = name.chopped(1);
    if (base == "Vol")
        return w->Vol[i];
    if (base == "FPSU")
        return w->FPSU[i];
    if (base == "KT")
        return w->KT[i];
    if (base == "Fgl")
        return w->Fgl[i];
    if (base == "FmasVol")
        return w->FmasVol[i];
    if (base == "Fdensity")
        return w->Fdensity[i];
    if (base == "Fconductivity")
        return w->Fconductivity[i];
    if (base == "FmvWater")
        return w->FmvWater[i];
    // A misspelt name in a data row ends the run here with the name printed, rather than handing a
    // null box to the caller. qFatal() does not return, so no value is needed after it.
    qFatal("no box %s", qPrintable(name));
}

// Salinity, temperature, salt per litre, mass density, specific gravity, conductivity, pure water.
QStringList TestSalinite::Column(int i)
{
    // The positions matter: refusals() finds the typed box by the same order, and
    // typedConversions() skips the first two entries, salinity and temperature, when it looks for
    // empty results.
    return {w->FPSU[i]->text(),    w->KT[i]->text(),       w->Fgl[i]->text(),
            w->FmasVol[i]->text(), w->Fdensity[i]->text(), w->Fconductivity[i]->text(),
            w->FmvWater[i]->text()};
}

void TestSalinite::opensFromTheLauncherTable()
{
    // The tools are registered here and not for the whole class, because the other tests build
    // their window themselves. The window opened here is a second one beside the fixture's own.
    RegisterChemistryTools();
    ToolForm* form = ToolWindowByName("Salinite");
    QVERIFY2(qobject_cast<Salinite*>(form), form->metaObject()->className());
    form->LoadForm();
    QCOMPARE(form->windowTitle(), "Eau de mer - " + LauncherCaption());
    QVERIFY(form->isVisible());
    form->UnloadForm();
    // The window keeps nothing between runs.
    QVERIFY(!QFile::exists(G_DataPath + "/Eau de mer.par"));
    ResetToolWindows();
}

// The tank column agrees with itself: 35 g/kg × 1.02334 kg/l = 35.82 g/l, and 1023.34 / 997.05 =
// 1.0264. The change water starts with a temperature only, so its other boxes stay empty, pure
// water included.
void TestSalinite::designTextsAtLoad()
{
    QCOMPARE(Column(0), QStringList({"35", "25", "35.82", "1023.34", "1.0264", "53.08", "997.05"}));
    QCOMPARE(Column(1), QStringList({"", "20", "", "", "", "", ""}));
    QCOMPARE(w->Objectif->text(), "35");
    QCOMPARE(w->Vol[0]->text(), "");
    QCOMPARE(w->Vol[1]->text(), "");
    QVERIFY(Dialogs::ShownList().empty());
    // Inputs white, the change water's converted boxes and pure water grey and closed to typing.
    for (QLineEdit* b : {w->Objectif, w->Vol[0], w->Vol[1], w->FPSU[0], w->FPSU[1], w->KT[0], w->KT[1],
                         w->Fgl[0], w->FmasVol[0], w->Fdensity[0], w->Fconductivity[0]}) {
        QCOMPARE(Back(b), kWhite);
        QVERIFY(b->isEnabled());
    }
    // Only salinity and temperature can be typed for the change water; pure water is closed in
    // both columns because it is a result everywhere.
    for (QLineEdit* b :
         {w->Fgl[1], w->FmasVol[1], w->Fdensity[1], w->Fconductivity[1], w->FmvWater[0], w->FmvWater[1]}) {
        QCOMPARE(Back(b), kGrey);
        QVERIFY(!b->isEnabled());
    }
    QCOMPARE(w->FPSU[0]->toolTip(), "Poids de sel par KILO d'eau salée");
    QCOMPARE(w->Fgl[0]->toolTip(), "Poids de sel par LITRE d'eau salée");
}

// Each row types into one box and lists the whole column afterwards. The typed box keeps its text
// as typed, so 36 stays "36" and is not reformatted to "36.00"; only a comma or a stray letter is
// changed.
void TestSalinite::typedConversions_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");      // what the typed box shows afterwards
    QTest::addColumn<QStringList>("column"); // as Column(), "*" for a box not checked
    const QString any = "*";
    QTest::newRow("comma read as a point")
        << "Fdensity0"
        << "1,0264"
        << "1.0264" << QStringList{"35.04", "25", any, any, "1.0264", any, "997.05"};
    // The figures can be checked by hand: 1025 / 997.05 = 1.0280 for the gravity, and 37.20 ×
    // 1.025 = 38.13 for the salt per litre.
    QTest::newRow("mass density 1025")
        << "FmasVol0"
        << "1025"
        << "1025" << QStringList{"37.20", "25", "38.13", "1025", "1.0280", "56.02", "997.05"};
    QTest::newRow("36 g/l") << "Fgl0"
                            << "36"
                            << "36"
                            << QStringList{"35.18", "25", "36", "1023.48", "1.0265", "53.32", "997.05"};
    // Zero conductivity and gravity 1 are the low ends of their ranges. Both give a salinity of
    // 0.01 and not 0, so a test that expects a clean zero here would fail.
    QTest::newRow("conductivity 0") << "Fconductivity0"
                                    << "0"
                                    << "0" << QStringList{"0.01", "25", any, any, any, "0", "997.05"};
    QTest::newRow("conductivity 100 accepted") << "Fconductivity0"
                                               << "100"
                                               << "100" << QStringList{any, "25", any, any, any, "100", any};
    QTest::newRow("gravity 1 accepted")
        << "Fdensity0"
        << "1"
        << "1" << QStringList{"0.01", "25", "0.01", "997.06", "1", "0.00", "997.05"};
    QTest::newRow("gravity 1.1 accepted") << "Fdensity0"
                                          << "1.1"
                                          << "1.1" << QStringList{any, "25", any, any, "1.1", any, any};
    QTest::newRow("change water 35 at 20 °C")
        << "FPSU1"
        << "35"
        << "35" << QStringList{"35", "20", "35.87", "1024.76", "1.0266", "47.93", "998.21"};
    // The limit of 100 holds for the tank alone: the same 150 typed into FPSU0 is refused in
    // refusals().
    QTest::newRow("change water takes 150")
        << "FPSU1"
        << "150"
        << "150" << QStringList{"150", "20", any, any, any, any, "998.21"};
    QTest::newRow("tank at 99.9 °C") << "KT0"
                                     << "99.9"
                                     << "99.9" << QStringList{"35", "99.9", any, any, any, any, any};
    QTest::newRow("letters dropped") << "FPSU0"
                                     << "3a4"
                                     << "34" << QStringList{"34", "25", any, any, any, any, "997.05"};
}

void TestSalinite::typedConversions()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, column);
    QLineEdit* b = Box(box);
    const int i = box.right(1).toInt();
    Ui::Type(b, typed);
    // Typing goes key by key, so the figures on the way must pass without a message too: 1, 10 and
    // 102 before 1025, or 1 before 1,0264.
    QVERIFY2(Dialogs::ShownList().empty(), qPrintable(Dialogs::LastText()));
    QCOMPARE(b->text(), shown);
    const QStringList after = Column(i);
    for (int k = 0; k < column.size(); ++k)
        if (column[k] != "*")
            QCOMPARE(after[k], column[k]);
    // Every other box of the column was recomputed.
    for (int k = 2; k < after.size(); ++k)
        QVERIFY2(!after[k].isEmpty(), qPrintable(QString::number(k)));
    // The other column is left alone.
    QCOMPARE(Column(1 - i),
             QStringList(i == 0 ? QStringList{"", "20", "", "", "", "", ""}
                                : QStringList{"35", "25", "35.82", "1023.34", "1.0264", "53.08", "997.05"}));
}

void TestSalinite::refusals_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed"); // the last character is the refused keystroke
    QTest::addColumn<QString>("message");
    QTest::newRow("tank salinity 150") << "FPSU0"
                                       << "150" << kSalinity;
    QTest::newRow("tank temperature 0") << "KT0"
                                        << "0" << kTemperature;
    QTest::newRow("tank temperature 100") << "KT0"
                                          << "100" << kTemperature;
    QTest::newRow("change water temperature 100") << "KT1"
                                                  << "100" << kTemperature;
    QTest::newRow("salt 101") << "Fgl0"
                              << "101" << kSalt;
    QTest::newRow("gravity 1.11") << "Fdensity0"
                                  << "1.11" << kGravity;
    QTest::newRow("conductivity 100.01") << "Fconductivity0"
                                         << "100.01" << kConductivity;
    QTest::newRow("conductivity negative") << "Fconductivity0"
                                           << "-3" << kConductivity;
    // Mass density has no range of its own; beyond salinity 100 it is refused rather than searched
    // for ever.
    QTest::newRow("mass density 10000") << "FmasVol0"
                                        << "10000"
                                        << "La masse volumique doit être comprise entre 0 et 1073.60 g/l";
}

void TestSalinite::refusals()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QLineEdit* b = Box(box);
    const int i = box.right(1).toInt();
    Dialogs::AnswerAll(vbOK); // earlier keystrokes may be refused too ("0" of a temperature)
    Ui::Type(b, typed.chopped(1));
    // Counted after the first part is typed, so messages from earlier keys do not blur the one the
    // last key must bring.
    const size_t shown = Dialogs::ShownList().size();
    // Both snapshots are taken just before the refused key. They show what the accepted part of
    // the text gave, which is what must still stand afterwards.
    const QStringList before = Column(i);
    const QStringList other = Column(1 - i);
    // TypeMore() adds to the text where Type() replaces it; the refused value is thus reached by a
    // single keystroke.
    Ui::TypeMore(b, typed.right(1));
    QCOMPARE(Dialogs::ShownList().size(), shown + 1);
    const Dialogs::Shown& d = Dialogs::ShownList().back();
    QCOMPARE(d.text, message);
    // A value out of range comes with style 16, whereas a water change that cannot work comes with
    // 48 in waterChange().
    QCOMPARE(d.style, 16);
    QCOMPARE(d.title, w->windowTitle());
    // The refused text stays where it was typed; nothing else moves.
    QCOMPARE(b->text(), typed);
    QStringList after = Column(i);
    QStringList expected = before;
    // The list follows the order of Column() without the pure water, so the index found here is
    // also the index of the typed box in the snapshot. A new converted quantity has to be put at
    // the same place in both.
    const int typedIndex =
        QStringList({"FPSU", "KT", "Fgl", "FmasVol", "Fdensity", "Fconductivity"}).indexOf(box.chopped(1));
    expected[typedIndex] = typed;
    QCOMPARE(after, expected);
    QCOMPARE(Column(1 - i), other);
}

// A negative salinity is not refused by a message as 150 is: the box turns red and the whole
// column but its temperature empties, the typed text included. The second half checks that the
// water change then counts the tank as 0.
void TestSalinite::negativeSalinityEmptiesItsColumn()
{
    Dialogs::AnswerAll(vbOK);
    // A planned water change first, so that the emptied tank would show in its result.
    Ui::Type(w->FPSU[0], "33");
    // The volumes come after the tank's salinity. Litre for litre the new water needs about (35 ×
    // 100 − 33 × 90) / 10 = 53, a rough check on the 52.86 below.
    Ui::Type(w->Vol[0], "100");
    Ui::Type(w->Vol[1], "10");
    // Ten litres of the new water at the window's first 20 °C, the tank at 25 °C.
    QCOMPARE(w->FPSU[1]->text(), "52.86");

    Ui::Type(w->FPSU[0], "-5");
    QCOMPARE(Back(w->FPSU[0]), kRed);
    QCOMPARE(Column(0), QStringList({"", "25", "", "", "", "", ""}));
    // The emptied tank salinity reads 0: ten litres cannot bring such a tank up to the goal.
    QCOMPARE(Dialogs::LastText(), "Volume à changer insuffisant pour augmenter la salinité de 35 ppt.");
    // With enough water changed, the new water's salinity is the one for a tank at 0.
    Ui::Type(w->Vol[1], "60");
    // From a tank at 0, sixty litres must carry all the salt: about 35 × 100 / 60 = 58.3 by plain
    // litres, near the exact figure.
    QCOMPARE(w->FPSU[1]->text(), "57.94");

    // The change water turns red the same way, and white again with the next salinity.
    Ui::Type(w->FPSU[1], "-2");
    QCOMPARE(Back(w->FPSU[1]), kRed);
    QCOMPARE(Column(1), QStringList({"", "20", "", "", "", "", ""}));
    // A new salinity is enough to leave the red state, and the conversions return with it.
    Ui::Type(w->FPSU[1], "30");
    QCOMPARE(Back(w->FPSU[1]), kWhite);
    QCOMPARE(w->Fdensity[1]->text().isEmpty(), false);
    // The only messages allowed here are about the water change; an error report would contain the
    // word looked for.
    for (const auto& d : Dialogs::ShownList())
        QVERIFY2(!d.text.contains("Erreur") && !d.text.contains("erreur"), qPrintable(d.text));
}

// The water change has two unknowns, of which the user gives one. Typing the new water's salinity
// makes the volume the result and VolumeUnknown true; typing the volume does the reverse. The
// yellow box always has to be the one not typed last, even while inputs are still lacking, as here
// with no tank volume.
void TestSalinite::yellowBoxFollowsWhatWasTypedLast()
{
    QCOMPARE(Back(w->Vol[1]), kWhite);
    QCOMPARE(Back(w->FPSU[1]), kWhite);
    Ui::Type(w->FPSU[1], "40");
    QCOMPARE(Back(w->Vol[1]), kYellow);
    QCOMPARE(Back(w->FPSU[1]), kWhite);
    QVERIFY(w->VolumeUnknown);
    Ui::Type(w->Vol[1], "10");
    QCOMPARE(Back(w->Vol[1]), kWhite);
    QCOMPARE(Back(w->FPSU[1]), kYellow);
    QVERIFY(!w->VolumeUnknown);
    // Typing in the tank column, the goal or the tank volume keeps the mode.
    Ui::Type(w->FPSU[0], "34");
    Ui::Type(w->Objectif, "34");
    // The change water's temperature belongs to neither side of that choice, so it leaves the mode
    // alone as well.
    Ui::Type(w->KT[1], "22");
    QCOMPARE(Back(w->FPSU[1]), kYellow);
    QVERIFY(!w->VolumeUnknown);
}

// The expected count is the number of keys: 36.5 has four and gives four. Replacing the old text
// adds none, and neither does turning the comma into a point, although that changes the box's text
// a second time.
void TestSalinite::oneKeystrokeOneRecompute_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("recomputes");
    QTest::newRow("salinity") << "FPSU0"
                              << "36.5" << 4;
    QTest::newRow("comma rewritten, not recomputed twice") << "Fdensity0"
                                                           << "1,0264" << 6;
    QTest::newRow("temperature") << "KT0"
                                 << "22" << 2;
    QTest::newRow("mass density") << "FmasVol0"
                                  << "1025" << 4;
    QTest::newRow("salt per litre") << "Fgl0"
                                    << "36" << 2;
    QTest::newRow("conductivity") << "Fconductivity0"
                                  << "50" << 2;
    QTest::newRow("change water salinity") << "FPSU1"
                                           << "35" << 2;
    QTest::newRow("change water temperature") << "KT1"
                                              << "18" << 2;
    // The goal and the volumes only feed the water change.
    QTest::newRow("goal") << "Objectif"
                          << "36" << 0;
    QTest::newRow("volume") << "Vol0"
                            << "200" << 0;
}

void TestSalinite::oneKeystrokeOneRecompute()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, recomputes);
    // Attached after init() has loaded the window, so recomputations made while loading are not
    // counted.
    QSignalSpy spy(w, &Salinite::Recomputed);
    Ui::Type(Box(box), typed);
    QCOMPARE(spy.count(), recomputes);
    // The flag must be down again when the keystroke is done, also after the window has rewritten
    // a box itself.
    QVERIFY(!w->Busy);
}

// Exactly one of v1 and sc is filled in each row, and the empty one is the box to be found. In the
// first row litre arithmetic gives (35 × 100 − 33 × 90) / 10 = 53 against the 52.89 expected,
// which is a quick way to judge a new row.
void TestSalinite::waterChange_data()
{
    QTest::addColumn<QString>("s0");
    QTest::addColumn<QString>("goal");
    QTest::addColumn<QString>("v1"); // mode with the volume given
    QTest::addColumn<QString>("sc"); // mode with the new water given
    QTest::addColumn<QString>("t1"); // the new water's; the tank is at 25 °C
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("message");
    QTest::newRow("salinity to raise") << "33"
                                       << "35"
                                       << "10"
                                       << ""
                                       << "25"
                                       << "52.89"
                                       << "";
    QTest::newRow("salinity to lower") << "36"
                                       << "35"
                                       << "10"
                                       << ""
                                       << "25"
                                       << "25.98"
                                       << "";
    // With the whole tank replaced nothing of the old water remains, so the new water must be at
    // the goal itself.
    QTest::newRow("whole tank") << "33"
                                << "35"
                                << "100"
                                << ""
                                << "25"
                                << "35.00"
                                << "";
    // One litre in a hundred would have to hold about 35 × 100 − 33 × 99 = 233 ppt.
    QTest::newRow("1 l cannot raise") << "33"
                                      << "35"
                                      << "1"
                                      << ""
                                      << "25"
                                      << ""
                                      << "Volume à changer insuffisant pour augmenter la salinité de 2 ppt.";
    // Lowering by one litre asks for about 35 × 100 − 36 × 99 = −64 ppt: even pure water is not
    // weak enough.
    QTest::newRow("1 l cannot lower") << "36"
                                      << "35"
                                      << "1"
                                      << ""
                                      << "25"
                                      << ""
                                      << "Volume à changer insuffisant pour diminuer la salinité de 1 ppt.";
    // Litres of a colder water hold more of it, of a warmer one less.
    QTest::newRow("salinity, 10 l at 5 °C") << "33"
                                            << "35"
                                            << "10"
                                            << ""
                                            << "5"
                                            << "52.80"
                                            << "";
    QTest::newRow("salinity, 10 l at 35 °C") << "33"
                                             << "35"
                                             << "10"
                                             << ""
                                             << "35"
                                             << "52.96"
                                             << "";
    // By plain litres, 100 × (35 − 33) / (40 − 33) = 28.6; the exact 28.5 is the same at 20 and 25
    // °C to the one decimal shown.
    QTest::newRow("volume, new water at 20 °C") << "33"
                                                << "35"
                                                << ""
                                                << "40"
                                                << "20"
                                                << "28.5"
                                                << "";
    QTest::newRow("volume, new water at 25 °C") << "33"
                                                << "35"
                                                << ""
                                                << "40"
                                                << "25"
                                                << "28.5"
                                                << "";
    // Warmer than the tank, the new water is lighter, not less salty.
    QTest::newRow("volume, new water at 35 °C") << "33"
                                                << "35"
                                                << ""
                                                << "36"
                                                << "35"
                                                << "66.9"
                                                << "";
    // Pure water is a valid choice, not a missing input: 100 × (36 − 35) / 36 = 2.8.
    QTest::newRow("volume of pure water") << "36"
                                          << "35"
                                          << ""
                                          << "0"
                                          << "25"
                                          << "2.8"
                                          << "";
    // A tank already at its goal needs no water, and this is a result of 0.0 rather than a
    // message.
    QTest::newRow("volume at the goal") << "35"
                                        << "35"
                                        << ""
                                        << "40"
                                        << "25"
                                        << "0.0"
                                        << "";
    QTest::newRow("weaker water cannot raise")
        << "33"
        << "35"
        << ""
        << "30"
        << "25"
        << ""
        << "Pour augmenter la salinité celle de l'eau à changer doit être supérieure ou égale à l'objectif.";
    // The new water equals the tank here too, but the goal is lower, so the message about lowering
    // is the one expected. The same-water message belongs to the row below, where tank, goal and
    // new water are all at 35.
    QTest::newRow("saltier water cannot lower")
        << "36"
        << "35"
        << ""
        << "36"
        << "25"
        << ""
        << "Pour diminuer la salinité celle de l'eau à changer doit être inférieure ou égale à l'objectif.";
    QTest::newRow("same water as the tank") << "35"
                                            << "35"
                                            << ""
                                            << "35"
                                            << "25"
                                            << ""
                                            << "Il n'est pas possible de modifier la salinité du bac en "
                                               "utilisant de l'eau de même salinité que le bac.";
}

// The tank volume is typed last, and its last key separately, so that one keystroke alone sets off
// the calculation for 100 litres and either its result or its single message can be pinned on it.
void TestSalinite::waterChange()
{
    QFETCH(QString, s0);
    QFETCH(QString, goal);
    QFETCH(QString, v1);
    QFETCH(QString, sc);
    QFETCH(QString, t1);
    QFETCH(QString, result);
    QFETCH(QString, message);
    // Everything but the tank volume first: without it nothing is computed yet.
    Ui::Type(w->FPSU[0], s0);
    Ui::Type(w->Objectif, goal);
    Ui::Type(w->KT[1], t1);
    if (!v1.isEmpty())
        Ui::Type(w->Vol[1], v1);
    else
        Ui::Type(w->FPSU[1], sc);
    QVERIFY(Dialogs::ShownList().empty());
    // Set only after the check that nothing was shown so far; the volumes 1 and 10 on the way to
    // 100 may bring messages of their own.
    Dialogs::AnswerAll(vbOK);
    Ui::Type(w->Vol[0], "10");
    const size_t shown = Dialogs::ShownList().size();
    // Read while the tank holds 10 litres. In the rows with 1 litre to change this is the
    // proportion of 10 in 100, which works, so the box has a figure that the refusal must leave
    // standing.
    const QString before = (v1.isEmpty() ? w->Vol[1] : w->FPSU[1])->text();
    Ui::TypeMore(w->Vol[0], "0");
    QLineEdit* yellow = v1.isEmpty() ? w->Vol[1] : w->FPSU[1];
    // The yellow marks the box to be found whether or not a figure could be found for it.
    QCOMPARE(Back(yellow), kYellow);
    if (message.isEmpty()) {
        QCOMPARE(Dialogs::ShownList().size(), shown);
        QCOMPARE(yellow->text(), result);
    } else {
        QCOMPARE(Dialogs::ShownList().size(), shown + 1);
        const Dialogs::Shown& d = Dialogs::ShownList().back();
        QCOMPARE(d.text, message);
        QCOMPARE(d.style, 48);
        QCOMPARE(d.title, w->windowTitle());
        // A refusal leaves the result as it was.
        QCOMPARE(yellow->text(), before);
    }
    // The typed inputs are never rewritten by the calculation.
    QCOMPARE(w->Vol[0]->text(), "100");
    // The box that was given must still hold its text exactly; a reformatted or recalculated input
    // would show up here.
    QCOMPARE((v1.isEmpty() ? w->FPSU[1] : w->Vol[1])->text(), v1.isEmpty() ? sc : v1);
    QVERIFY(!w->Busy);
}

// By plain litres the first rows need 450 × (35 − 32.63) / (40 − 32.63) = 144.7. Around that the
// volume climbs with the new water's temperature, 144.0 at 15 °C to 144.9 at 35 °C, because a warm
// litre weighs less and more litres are needed.
void TestSalinite::waterChangeTypedBack_data()
{
    QTest::addColumn<QStringList>("tank"); // volume, temperature, salinity
    QTest::addColumn<QString>("goal");
    QTest::addColumn<QString>("sc");
    QTest::addColumn<QString>("t1");
    QTest::addColumn<QString>("volume"); // shown for the new water
    QTest::addColumn<QString>("back");   // the new water's salinity shown for that volume typed back
    QTest::newRow("40 ppt at 15 °C into 450 l at 27 °C")
        << QStringList{"450", "27", "32.63"} << "35" << "40" << "15" << "144.0" << "40.00";
    QTest::newRow("40 ppt at 20 °C into 450 l at 27 °C")
        << QStringList{"450", "27", "32.63"} << "35" << "40" << "20" << "144.2" << "40.00";
    QTest::newRow("40 ppt at 27 °C into 450 l at 27 °C")
        << QStringList{"450", "27", "32.63"} << "35" << "40" << "27" << "144.5" << "40.00";
    QTest::newRow("40 ppt at 35 °C into 450 l at 27 °C")
        << QStringList{"450", "27", "32.63"} << "35" << "40" << "35" << "144.9" << "40.00";
    // The shown volume is a little more than the exact one: the water typed back may be a hair saltier.
    QTest::newRow("fresh water at 18 °C into 2000 l at 26 °C")
        << QStringList{"2000", "26", "36"} << "34" << "0" << "18" << "111.6" << "0.01";
    QTest::newRow("fresh water at 26 °C into 2000 l at 26 °C")
        << QStringList{"2000", "26", "36"} << "34" << "0" << "26" << "111.8" << "0.01";
}

void TestSalinite::waterChangeTypedBack()
{
    // The volume a new water's salinity asks, typed back in, gives that salinity back, the new water
    // at any temperature: both ways count its litres at its own.
    QFETCH(QStringList, tank);
    QFETCH(QString, goal);
    QFETCH(QString, sc);
    QFETCH(QString, t1);
    QFETCH(QString, volume);
    QFETCH(QString, back);
    Dialogs::AnswerAll(vbOK);
    // The list holds volume, temperature and salinity, but the volume is typed last, once the
    // other inputs are complete.
    Ui::Type(w->KT[0], tank[1]);
    Ui::Type(w->FPSU[0], tank[2]);
    Ui::Type(w->Objectif, goal);
    Ui::Type(w->KT[1], t1);
    Ui::Type(w->FPSU[1], sc);
    Ui::Type(w->Vol[0], tank[0]);
    QCOMPARE(Back(w->Vol[1]), kYellow);
    QCOMPARE(w->Vol[1]->text(), volume);
    // Starts the list of messages afresh, so the check below sees only those of the typing back;
    // the answers are set again after it.
    Dialogs::Clear();
    Dialogs::AnswerAll(vbOK);
    // The same figure is already in the box, yet typing it turns the mode round: the volume
    // becomes the given value and the new water's salinity the one to find.
    Ui::Type(w->Vol[1], volume);
    QCOMPARE(Back(w->FPSU[1]), kYellow);
    // No message may come from the full volume or from figures on the way to it, such as the 1 and
    // 14 of 144.0.
    QCOMPARE(Dialogs::Texts(), QStringList());
    QCOMPARE(w->FPSU[1]->text(), back);
    Dialogs::Clear();
}

// In each pair the longer text passes through the shorter one: 200 begins with 2, 40 with 4. The
// short one left standing is refused, while as a step towards the long one it must bring nothing.
void TestSalinite::typingWaitsForTheRefusal_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // the start of the one message at the pause, or none
    // Only the start of each message is compared, so the amount at the end of the first may vary.
    const QString tooLittle = QStringLiteral("Volume à changer insuffisant pour augmenter la salinité de");
    const QString weaker = QStringLiteral("Pour augmenter la salinité celle de l'eau à changer doit être supérieure");
    // For 396 litres from 34 to 35, 200 l need about 34 + 396 / 200 = 36 ppt, but 2 l would need
    // 232.
    QTest::newRow("200 l of change water") << "Vol1" << "200" << "";
    QTest::newRow("2 l of change water") << "Vol1" << "2" << tooLittle;
    QTest::newRow("change water at 40 ppt") << "FPSU1" << "40" << "";
    QTest::newRow("change water at 4 ppt") << "FPSU1" << "4" << weaker;
}

void TestSalinite::typingWaitsForTheRefusal()
{
    // 396 l from 34 to 35 ppt with water at 36 ppt: the keys that pass through a refused value on the
    // way to the one meant are all kept, and no box opens under them.
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Dialogs::AnswerAll(vbOK);
    Ui::Type(w->FPSU[0], "34");
    Ui::Type(w->Objectif, "35");
    Ui::Type(w->FPSU[1], "36");
    Ui::Type(w->Vol[0], "396");
    Dialogs::Clear();
    QLineEdit* b = Box(box);
    b->setFocus();
    // Selecting the old text lets the first key replace it; emptying the box first would be a
    // change of its own.
    b->selectAll();
    Ui::Keys(b, typed);
    // Checked before the pause: the message must wait until the typing stops, so it must not have
    // opened yet.
    QVERIFY(Dialogs::ShownList().empty());
    QCOMPARE(b->text(), typed);
    // An answer is prepared only where a message is due.
    if (!message.isEmpty())
        Dialogs::Answer(vbOK);
    Ui::Pause();
    QCOMPARE(Dialogs::Texts().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QVERIFY2(Dialogs::LastText().startsWith(message), qPrintable(Dialogs::LastText()));
    QCOMPARE(b->text(), typed);
    // The flag must be down again once the message has been answered.
    QVERIFY(!w->Busy);
}

// Typed text that empties the result is listed in one step or two: "-3" is entered as "-" and then
// "3", while an empty text means clearing the box.
void TestSalinite::waterChangeWithoutItsInputs_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::newRow("volume to change 0") << "Vol1"
                                        << "0";
    QTest::newRow("volume to change emptied") << "Vol1"
                                              << "";
    QTest::newRow("negative goal") << "Objectif"
                                   << "-3";
}

void TestSalinite::waterChangeWithoutItsInputs()
{
    // Nothing to divide by, or a goal with no density: the result box empties, no message, no error.
    QFETCH(QString, box);
    QFETCH(QString, typed);
    Dialogs::AnswerAll(vbOK); // "1" of the volume is too little on the way to "10"
    Ui::Type(w->FPSU[0], "33");
    Ui::Type(w->Vol[0], "100");
    Ui::Type(w->Vol[1], "10");
    // Ten litres of the new water at the window's first 20 °C, the tank at 25 °C.
    QCOMPARE(w->FPSU[1]->text(), "52.86");
    if (!typed.isEmpty())
        Ui::Type(Box(box), typed.chopped(1));
    // Counted after the first part, so only the step that takes the input away has to be silent.
    const size_t shown = Dialogs::ShownList().size();
    if (typed.isEmpty())
        Ui::Clear(Box(box));
    else
        Ui::TypeMore(Box(box), typed.right(1));
    QCOMPARE(Dialogs::ShownList().size(), shown);
    QCOMPARE(w->FPSU[1]->text(), "");
    QVERIFY(w->isVisible()); // not closed by an error report
    // Giving the input back brings the result back.
    Ui::Type(w->Vol[1], "10");
    // Both inputs are typed again whichever one the row spoiled, so every row returns to the same
    // state and the same 52.86.
    Ui::Type(w->Objectif, "35");
    QCOMPARE(w->FPSU[1]->text(), "52.86");
}

// Unloads and loads the same object, unlike the other tests, which get a new one. Typing in FPSU1
// first sets the mode, so that its survival can be seen.
void TestSalinite::reopeningStartsFromTheDesign()
{
    Ui::Type(w->FPSU[0], "30");
    Ui::Type(w->FPSU[1], "40");
    QVERIFY(w->VolumeUnknown);
    w->UnloadForm();
    QVERIFY(!w->isVisible());
    w->LoadForm();
    QCOMPARE(Column(0), QStringList({"35", "25", "35.82", "1023.34", "1.0264", "53.08", "997.05"}));
    QCOMPARE(Column(1), QStringList({"", "20", "", "", "", "", ""}));
    // No box is yellow after loading although the mode is still set; the colour returns only with
    // typing.
    QCOMPARE(Back(w->Vol[1]), kWhite);
    QCOMPARE(Back(w->FPSU[1]), kWhite);
    // The mode is a form-level value: it outlives the closing.
    QVERIFY(w->VolumeUnknown);
    QVERIFY(!QFile::exists(G_DataPath + "/Eau de mer.par"));
}

// The graph is drawn for the salinity the window opens with, 35 ppt, and typing another one must
// leave the picture alone.
void TestSalinite::graphIsDrawnAndKept()
{
    const QImage& img = w->Graph->Image;
    QCOMPARE(img.size(), QSize(361, 273));
    int blue = 0, red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Each comparison adds 1 for a matching pixel. The wide margins count strong blue or
            // red only, not pale pixels where a line blends into its background.
            blue += c.blue() > 200 && c.red() < 80 && c.green() < 80;
            red += c.red() > 200 && c.blue() < 80 && c.green() < 80;
        }
    // Two curves and their labels.
    QVERIFY(blue > 200);
    QVERIFY(red > 200);
    // The titles and labels are read from the layout, since text cannot be compared in the pixels;
    // the leading blank in the labels is part of the expected text.
    const auto& g = w->GraphLayout();
    QCOMPARE(g.salinityTitle, QString("Salinité : 35 [ppt]"));
    QCOMPARE(g.gravity.labels.front(), QString(" 1.02615"));
    QCOMPARE(g.mass.labels.back(), QString(" 1025.6"));
    // Later changes do not redraw it.
    const QImage before = img.copy();
    Ui::Type(w->FPSU[0], "30");
    QCOMPARE(w->Graph->Image, before);
    // What a person sees.
    QVERIFY(w->grab().save(TestEnv::Root() + "/salinite.png"));
}

PELVARION_TEST_MAIN(TestSalinite)
#include "test_salinite.moc"
