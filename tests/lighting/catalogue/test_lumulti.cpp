// The combination of luminaire types as a user meets it: opened from "Choix luminaire" with one to
// three types, counts and settings typed into its boxes, and the figures it then shows.

#include "lighting/catalogue/CatalogueFixture.h"
#include "lighting/catalogue/LuMulti.h"
#include "lighting/catalogue/LuminaireSelection.h"
#include "lighting/catalogue/Luminaires.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/launcher/Usage.h"
#include "support/TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <functional>

using namespace CatalogueFixture;

namespace {

// True once a shown dialog text begins with "Erreur". It reads the list that Dialogs::Clear
// empties, so it has to be asked before that list is cleared.
bool ReporterReached()
{
    for (const QString& t : Dialogs::Texts())
        if (t.startsWith(QStringLiteral("Erreur")))
            return true;
    return false;
}

// Row 0 holds the totals and rows 1 to 3 the types. The percentage setting is not part of the
// list, so tests that care about it compare Percent separately.
QStringList Row(const LuMulti& m, int i)
{
    const size_t k = size_t(i);
    return {m.Power[k]->text(),  m.Flux[k]->text(),   m.LuxTop[k]->text(),
            m.LuxMid[k]->text(), m.LuxBot[k]->text(), m.PAR[k]->text()};
}

// A zero figure shows as a bare "0", while other figures carry a leading space, as in " 233". The
// comparison is on text, so that space matters.
const QStringList kZeros = {"0", "0", "0", "0", "0", "0"};

} // namespace

// The window is reached in two ways here. Show fills the G_Multi globals itself and opens LuMulti
// directly, which pins its arithmetic to known inputs; the catalogue tests click Combine in
// Luminaires and check what that button writes into the same globals, or that it refuses.
class TestLuMulti : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oneTypeWorkedExample();
    void rowsNotInUse();
    void countsAndSettings();
    void noUnitAtAll();
    void negativeInputsAreRefused();
    void hostileTexts();
    void fromTheCatalogue();
    void catalogueRefusals_data();
    void catalogueRefusals();
    void parGoalHandsLumens();
    void screenshot();

private:
    // Hands `types` rows (power, flux, ppf) over and shows the window; `inside` runs while it is open.
    void Show(const QList<std::array<int, 3>>& types, const std::function<void(LuMulti&)>& inside,
              const QString& required = QStringLiteral(" 27 000"));
    std::unique_ptr<Luminaires> OpenCatalogue(const QStringList& lines);
};

void TestLuMulti::init()
{
    // Fresh comes first, so that the globals set below are what the test starts from.
    TestEnv::Fresh();
    G_HideSelectionWarning = true;
    // Figures an earlier combination left behind.
    G_MultiUnitPower = {0, 999, 999, 999};
    // Slot 0 is unused in these arrays; types sit in 1 to 3. The leftovers are non-zero on
    // purpose: a row that wrongly read its old slot would show figures instead of zeros.
    G_MultiUnitFlux = {0, 99999, 99999, 99999};
    G_MultiUnitPpf = {0, 999, 999, 999};
}

void TestLuMulti::cleanup()
{
    // A standing answer of 1 (vbOK) is in place before the windows are deleted, so a box raised
    // while they go away does not wait for a user. The record is cleared last, leaving nothing for
    // the next test to find.
    Dialogs::AnswerAll(1);
    TestEnv::DeleteToolWindows();
    Dialogs::Clear();
}

// Only the slots for the given types are overwritten. With two types, slot 3 keeps the 999 and
// 99999 from init, which rowsNotInUse relies on.
void TestLuMulti::Show(const QList<std::array<int, 3>>& types, const std::function<void(LuMulti&)>& inside,
                       const QString& required)
{
    for (int n = 1; n <= int(types.size()); ++n) {
        G_MultiUnitPower[size_t(n)] = types[n - 1][0];
        G_MultiUnitFlux[size_t(n)] = types[n - 1][1];
        G_MultiUnitPpf[size_t(n)] = types[n - 1][2];
    }
    G_MultiRequiredFlux = required;
    bool shown = false;
    // The handler must be installed before ShowModal, since it stands in for the user while the
    // window is open. It returns a QVariant, so QVERIFY, which does a plain return on failure,
    // cannot be used in it directly; the checks live in void lambdas and the outcome travels
    // through a flag.
    Dialogs::Handle([&](DialogCall& call) -> QVariant {
        auto* m = qobject_cast<LuMulti*>(call.window);
        shown = m && call.name == QStringLiteral("LuMulti");
        if (shown)
            inside(*m);
        return 0;
    });
    LuMulti* w = LuMultiWindow();
    // This callback names just the rows in use and fixes surface and height, so that the expected
    // lux and PAR do not depend on the form's defaults.
    w->ShowModal([&types](LuMulti& m) {
        for (int n = 1; n <= int(types.size()); ++n)
            m.Make[size_t(n)]->setText(QStringLiteral("Essai - Type %1").arg(n));
        m.Surface->setText(QStringLiteral("1.35"));
        m.He->setText(QStringLiteral("60"));
    });
    // Without this check a window that never opened would let the test pass, because none of the
    // checks in `inside` would have run.
    QVERIFY(shown);
    QVERIFY(!w->IsLoaded());
    QVERIFY(!ReporterReached());
}

void TestLuMulti::oneTypeWorkedExample()
{
    Show({{150, 16000, 200}}, [](LuMulti& m) {
        QVERIFY(m.windowTitle().startsWith(QStringLiteral("Multi Lum - ")));
        QVERIFY(!m.AideMenu()->menuAction()->isVisible() && !m.ForumAction()->isVisible());
        QCOMPARE(m.Nbre[1]->text(), QStringLiteral("1"));
        Ui::Type(m.Nbre[1], QStringLiteral("2"));
        // Two units give 32 000 lm at full power and 27 000 are asked for, so 84.4 % of the flux
        // is needed, yet the setting is 77.8. The setting is a share of power, and flux does not
        // fall in proportion to it.
        QCOMPARE(m.Percent[1]->text(), QStringLiteral(" 77.8"));
        // Power: 2 × 150 × 0.778 = 233. Top lux: 27 000 / 1.35 = 20 000, halved to 10 000 at the
        // bottom, with the middle at 20 000 × √0.5, shown as 14 100. PAR follows the flux share: 2
        // × 200 × 0.844 / 1.35 = 250.
        QCOMPARE(Row(m, 1), (QStringList{" 233", " 27 000", " 20 000", " 14 100", " 10 000", " 250"}));
        QCOMPARE(Row(m, 0), Row(m, 1));
    });
}

void TestLuMulti::rowsNotInUse()
{
    // Two types: the third row has no name, no count, no setting, and shows zeros, even though the
    // hand-off record still held an earlier combination's third type.
    Show({{150, 16000, 200}, {60, 5000, 80}}, [](LuMulti& m) {
        QVERIFY(m.Make[3]->text().isEmpty());
        QVERIFY(m.Nbre[3]->text().isEmpty());
        QVERIFY(m.Percent[3]->text().isEmpty());
        QCOMPARE(Row(m, 3), kZeros);
        const QString common = m.Percent[1]->text();
        // Rows in use share one setting until one of them is edited by hand.
        QCOMPARE(m.Percent[2]->text(), common);
        // A count typed into the unused row adds nothing.
        const QStringList totals = Row(m, 0);
        Ui::Type(m.Nbre[3], QStringLiteral("4"));
        QCOMPARE(m.Percent[1]->text(), common);
        QCOMPARE(Row(m, 3), kZeros);
        QCOMPARE(Row(m, 0), totals);
    });
}

void TestLuMulti::countsAndSettings()
{
    Show({{150, 16000, 200}, {60, 5000, 0}}, [](LuMulti& m) {
        // The units give 16 000 + 5 000 = 21 000 lm for 27 000 asked, so this first setting is
        // already above 100. Dropping row 2 leaves 16 000 and must push it higher.
        const double first = Val(m.Percent[1]->text());
        // A type without a known photon flux shows PAR 0 and adds nothing to the total.
        QCOMPARE(m.PAR[2]->text(), QStringLiteral("0"));
        QCOMPARE(m.PAR[0]->text(), m.PAR[1]->text());
        // Row 2 to 0 units: its setting empties, its figures are 0, the others' setting rises.
        Ui::Type(m.Nbre[2], QStringLiteral("0"));
        QVERIFY(m.Percent[2]->text().isEmpty());
        QCOMPARE(Row(m, 2), kZeros);
        QVERIFY(Val(m.Percent[1]->text()) > first);
        // A setting typed by hand changes that row and the totals only.
        Ui::Type(m.Nbre[2], QStringLiteral("1"));
        const QStringList row1 = Row(m, 1);
        // At 100 the row shows its full unit figures, 5 000 lm and 60 W for one unit, which makes
        // the expected texts below exact.
        Ui::Type(m.Percent[2], QStringLiteral("100"));
        QCOMPARE(Row(m, 1), row1);
        QCOMPARE(m.Flux[2]->text(), QStringLiteral(" 5 000"));
        QCOMPARE(m.Power[2]->text(), QStringLiteral(" 60"));
        QCOMPARE(Val(m.Flux[0]->text()), Val(m.Flux[1]->text()) + 5000);
        // The next count change sets every row to the common setting again.
        Ui::Type(m.Nbre[1], QStringLiteral("3"));
        QCOMPARE(m.Percent[2]->text(), m.Percent[1]->text());
        // Units that cannot deliver the flux even at full power: a setting above 100.
        Ui::Type(m.Nbre[1], QStringLiteral("1"));
        Ui::Type(m.Nbre[2], QStringLiteral("0"));
        // One unit of 16 000 lm remains against 27 000 asked. The setting is not capped at 100, so
        // the user can see that the units fall short.
        QVERIFY(Val(m.Percent[1]->text()) > 100);
    });
}

void TestLuMulti::noUnitAtAll()
{
    Show({{150, 16000, 200}}, [](LuMulti& m) {
        Dialogs::AnswerAll(vbOK);
        // Counted inside the window, so that dialogs shown while opening it do not enter the
        // difference checked at the end.
        const int before = int(Dialogs::Texts().size());
        Ui::Type(m.Nbre[1], QStringLiteral("0"));
        QCOMPARE(Dialogs::LastText(), QStringLiteral("Il faut au moins 1 luminaire !"));
        QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
        QCOMPARE(Dialogs::ShownList().back().title, m.windowTitle());
        QVERIFY(m.Percent[1]->text().isEmpty());
        for (int i = 0; i <= 3; ++i)
            QCOMPARE(Row(m, i), kZeros);
        // Each change while the total stays 0 says it again; a count that is not a number counts 0.
        Ui::Type(m.Nbre[1], QStringLiteral("x"));
        QCOMPARE(int(Dialogs::Texts().size()), before + 2);
    });
}

void TestLuMulti::negativeInputsAreRefused()
{
    Show({{150, 16000, 200}}, [](LuMulti& m) {
        Dialogs::AnswerAll(vbOK);
        Ui::Type(m.Nbre[1], QStringLiteral("-2"));
        // Searched among all texts, so the check does not depend on this box being the last one
        // shown.
        QVERIFY(
            Dialogs::Texts().contains(QStringLiteral("Le nombre de luminaires ne peut pas être négatif.")));
        QCOMPARE(m.Nbre[1]->text(), QStringLiteral("1"));
        QVERIFY(Val(m.Flux[1]->text()) > 0);
        Ui::Type(m.Percent[1], QStringLiteral("-5"));
        QCOMPARE(Dialogs::LastText(), QStringLiteral("La puissance ne peut pas être négative."));
        // A refused count goes to 1, but a refused setting goes to 0. The row then shows zeros
        // although it still has one unit.
        QCOMPARE(m.Percent[1]->text(), QStringLiteral("0"));
        QCOMPARE(Row(m, 1), kZeros);
    });
}

void TestLuMulti::hostileTexts()
{
    Show({{150, 16000, 200}, {60, 5000, 80}}, [](LuMulti& m) {
        Dialogs::AnswerAll(vbOK);
        // Several texts sit just past a numeric limit: 32768 for signed 16 bits, 2147483648 for
        // signed 32 bits, 1 followed by 39 zeros for a float, and 1E400 or 310 nines for a double.
        // 1e-400 is too small for a double and underflows to zero.
        const QStringList texts = {QString(),
                                   "-",
                                   "-0",
                                   "1E400",
                                   "-1E400",
                                   "1e-400",
                                   "NaN",
                                   ",5",
                                   "1 000",
                                   "\"",
                                   QStringLiteral("é°µ"),
                                   "32768",
                                   "2147483648",
                                   QString(310, u'9'),
                                   "1" + QString(39, u'0'),
                                   "0.0000000001",
                                   "3"};
        // Each text is typed over what the previous one left, so the sequence is tested too. The
        // closing "3" leaves an ordinary value in a box before the next box takes its turn.
        for (QLineEdit* box : {m.Nbre[1], m.Nbre[2], m.Nbre[3], m.Percent[1], m.Percent[2], m.Percent[3]}) {
            for (const QString& t : texts) {
                Ui::Type(box, t);
                QVERIFY2(m.IsLoaded() && m.isVisible(), qPrintable(t));
                QVERIFY2(!ReporterReached(), qPrintable(t));
                for (int i = 0; i <= 3; ++i)
                    for (const QString& shown : Row(m, i))
                        QVERIFY2(!shown.contains(QStringLiteral("nan"), Qt::CaseInsensitive) &&
                                     !shown.contains(QStringLiteral("inf"), Qt::CaseInsensitive),
                                 qPrintable(t + " → " + shown));
            }
        }
    });
}

std::unique_ptr<Luminaires> TestLuMulti::OpenCatalogue(const QStringList& lines)
{
    WriteRamps(lines);
    // The answer is queued before LoadForm, because the information box comes up during loading.
    Dialogs::Answer(vbOK); // the start-up information of the catalogue
    auto cat = std::make_unique<Luminaires>();
    cat->LoadForm();
    return cat;
}

void TestLuMulti::fromTheCatalogue()
{
    // The third, fifth and sixth fields come back below as unit power, flux and photon flux. Rampe
    // B has 0 in the sixth, a type without a known photon flux.
    auto cat = OpenCatalogue({QStringLiteral("Essai - Rampe A;90;75.5;15000;16000.5;210;\\;90"),
                              QStringLiteral("Essai - Rampe B;90;60;12000;9000;0;\\;90")});
    QVERIFY(cat->Combine->isEnabled());
    QCOMPARE(cat->List->count(), 2);
    cat->List->selectAll();
    bool shown = false;
    auto check = [&](LuMulti* m) {
        QStringList names = {m->Make[1]->text(), m->Make[2]->text()};
        names.sort();
        QCOMPARE(names, (QStringList{"Essai - Rampe A", "Essai - Rampe B"}));
        QVERIFY(m->Make[3]->text().isEmpty());
        QCOMPARE(m->Surface->text(), cat->Surface->text());
        QCOMPARE(m->He->text(), cat->H->text());
        QCOMPARE(G_MultiRequiredFlux, cat->Lm->text());
        // The order of the rows is not assumed: `a` is whichever of 1 and 2 holds Rampe A, and 3 -
        // a is the other.
        const size_t a = m->Make[1]->text() == QStringLiteral("Essai - Rampe A") ? 1 : 2;
        // Halves round to the even neighbour: 75.5 becomes 76, while 16000.5 becomes 16000 and not
        // 16001.
        QCOMPARE(G_MultiUnitPower[a], 76);
        QCOMPARE(G_MultiUnitFlux[a], 16000);
        QCOMPARE(G_MultiUnitPpf[a], 210);
        QCOMPARE(G_MultiUnitPpf[3 - a], 0);
        // The catalogue clears the slot it does not use; init had left 99999 there.
        QCOMPARE(G_MultiUnitFlux[3], 0);
        // Together at the common setting they give what the catalogue asks for.
        const double asked = Val(cat->Lm->text());
        // The 1 % margin absorbs the rounding of the displayed figures.
        QVERIFY(std::fabs(Val(m->Flux[0]->text()) - asked) < 0.01 * asked);
    };
    Dialogs::Handle([&](DialogCall& call) -> QVariant {
        auto* m = qobject_cast<LuMulti*>(call.window);
        shown = m != nullptr;
        if (m)
            check(m);
        return 0;
    });
    QTest::mouseClick(cat->Combine, Qt::LeftButton);
    QVERIFY(shown);
    QVERIFY(!ReporterReached());
    QVERIFY(TestEnv::ReadBytes(UsageRecordPath()).contains("MultiLum from Luminaires"));
    cat->UnloadForm();
}

void TestLuMulti::catalogueRefusals_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("goal");
    QTest::addColumn<QString>("message");
    QTest::newRow("none") << 0 << false << "Vous devez sélectionner au moins un luminaire.";
    QTest::newRow("four") << 4 << false << "Vous ne pouvez pas sélectionner plus de 3 luminaires";
    // The message contains the luminaire's name, so it must match the "Essai - Fixe" line written
    // in the test below.
    QTest::newRow("fixed colour at another goal")
        << 1 << true
        << "Il n'est pas possible de combiner la rampe Essai - Fixe à une CCT différente de la CCT native.";
}

void TestLuMulti::catalogueRefusals()
{
    QFETCH(int, rows);
    QFETCH(bool, goal);
    QFETCH(QString, message);
    QStringList lines;
    lines << QStringLiteral("Essai - Fixe;90;60;-10000;9000;100;\\;90");
    for (int i = 0; i < 4; ++i)
        lines << QStringLiteral("Essai - Rampe %1;90;60;15000;%2;100;\\;90").arg(i).arg(9000 + 100 * i);
    auto cat = OpenCatalogue(lines);
    if (goal) {
        // Such a luminaire is only listed among the rejected ones, where it can still be selected.
        Dialogs::AnswerAll(vbOK);
        cat->ColTemp[1]->setChecked(true);
        Ui::Type(cat->GoalCCT, QStringLiteral("12000"));
        cat->Exact[2]->setChecked(true);
        Dialogs::Clear();
    }
    cat->List->clearSelection();
    int picked = 0;
    for (int i = 0; i < cat->List->count() && picked < rows; ++i) {
        const bool fixed = cat->List->item(i)->text().contains(QStringLiteral("Fixe"));
        // `goal` also chooses which kind to pick: the fixed luminaire when a goal is set,
        // otherwise only the ordinary ones, of which there are four, just enough for the "four"
        // case.
        if (fixed == goal) {
            cat->List->item(i)->setSelected(true);
            ++picked;
        }
    }
    // Guards the setup: if the list held too few matching entries, the refusal below would be
    // tested on the wrong selection.
    QCOMPARE(picked, rows);
    Dialogs::Answer(vbOK);
    QTest::mouseClick(cat->Combine, Qt::LeftButton);
    QCOMPARE(Dialogs::LastText(), message);
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    // A refusal must stop at the message; a modal entry here would mean that the combination
    // window opened anyway.
    for (const Dialogs::Shown& s : Dialogs::ShownList())
        QVERIFY(s.kind != DialogKind::Modal);
    cat->UnloadForm();
}

void TestLuMulti::parGoalHandsLumens()
{
    auto cat = OpenCatalogue({QStringLiteral("Essai - Rampe A;90;75;15000;16000;210;\\;90")});
    Dialogs::AnswerAll(vbOK);
    cat->Flux[1]->setChecked(true); // PAR goal: Lm now holds a photon flux in µmol/s
    Ui::Type(cat->GoalCCT, QStringLiteral("15000"));
    QVERIFY(cat->FluxLabel[0]->text().startsWith(QStringLiteral("PPF")));
    const double ppf = Val(cat->Lm->text());
    QVERIFY(ppf > 0);
    cat->List->selectAll();
    QCOMPARE(cat->List->selectedItems().size(), 1);
    Dialogs::Clear();
    bool shown = false;
    // The window is closed at once, since only the flux handed over in the global matters here.
    Dialogs::Handle([&](DialogCall& call) -> QVariant {
        shown = qobject_cast<LuMulti*>(call.window) != nullptr;
        return 0;
    });
    QTest::mouseClick(cat->Combine, Qt::LeftButton);
    QVERIFY(shown);
    // 36.042 lm per µmol/s at 15 000 K.
    QCOMPARE(G_MultiRequiredFlux, Format3Sig(ppf * 36.042));
    // Independent of the exact factor and its rounding: had the photon flux been passed on
    // unconverted, the value would equal ppf and fail here.
    QVERIFY(Val(G_MultiRequiredFlux) > 20 * ppf);
    cat->UnloadForm();
}

void TestLuMulti::screenshot()
{
    Show({{150, 16000, 200}, {60, 5000, 80}}, [](LuMulti& m) {
        Ui::Type(m.Nbre[1], QStringLiteral("2"));
        const QImage shot = m.grab().toImage();
        // The picture is always written under the test root; a second copy is made only when the
        // environment variable names a directory.
        QVERIFY(shot.save(TestEnv::Root() + QStringLiteral("/lumulti.png")));
        if (!qEnvironmentVariableIsEmpty("PELVARION_SHOT_DIR"))
            shot.save(qEnvironmentVariable("PELVARION_SHOT_DIR") + QStringLiteral("/lumulti.png"));
    });
}

PELVARION_TEST_MAIN(TestLuMulti)
#include "test_lumulti.moc"
