// Combining luminaire types without the window: the common setting, the figures of a row and of the
// totals as shown, and what "Combiner" hands over for a selection.

#include "lighting/catalogue/LuminaireSelection.h"
#include "lighting/catalogue/lumcombination.h"
#include "shell/formulas/LightFormulas.h"
#include "support/TestEnv.h"

using namespace LumCombination;

namespace {
LuminaireRecord Record(const QString& name, float power, float cct, int status, float flux, float ppf)
{
    LuminaireRecord r;
    r.Name = name;
    r.UnitPower = power;
    r.Cct = cct;
    r.CctStatus = status;
    r.NativeFlux = flux;
    r.NativePpf = ppf;
    return r;
}
} // namespace

class TestLumCombination : public QObject {
    Q_OBJECT
private slots:
    void commonSetting_data();
    void commonSetting();
    void oneTypeWorkedExample();
    void rowFigures_data();
    void rowFigures();
    void totals();
    void selection_data();
    void selection();
    void goalColourTemperatureFigures();
    void requiredFluxWithParGoal();
};

void TestLumCombination::commonSetting_data()
{
    QTest::addColumn<double>("required");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("setting");
    QTest::newRow("27 000 lm from 2 x 16 000") << 27000.0 << 32000.0 << " 77.8";
    QTest::newRow("all of it") << 32000.0 << 32000.0 << " 100";
    QTest::newRow("units too weak") << 40000.0 << 32000.0 << " 141";
    QTest::newRow("no unit") << 27000.0 << 0.0 << "";
}

void TestLumCombination::commonSetting()
{
    QFETCH(double, required);
    QFETCH(double, total);
    QFETCH(QString, setting);
    QCOMPARE(CommonSetting(required, total), setting);
}

void TestLumCombination::oneTypeWorkedExample()
{
    // The figures follow from the setting as shown, 77.8: the flux comes back to the 27 000 asked for.
    const Unit unit{150, 16000, 200};
    const RowTexts r = RowValues(QStringLiteral("77.8"), 2, unit, 1.35, 60);
    QCOMPARE(r.power, QStringLiteral(" 233"));
    QCOMPARE(r.flux, QStringLiteral(" 27 000"));
    QCOMPARE(r.luxTop, QStringLiteral(" 20 000"));
    QCOMPARE(r.luxMid, QStringLiteral(" 14 100"));
    QCOMPARE(r.luxBot, QStringLiteral(" 10 000"));
    QCOMPARE(r.par, QStringLiteral(" 250"));
    const RowTexts empty = RowValues(QString(), 0, Unit{}, 1.35, 60);
    const RowTexts t = Totals({r, empty, empty});
    QCOMPARE(t.power, r.power);
    QCOMPARE(t.flux, r.flux);
    QCOMPARE(t.luxTop, r.luxTop);
    QCOMPARE(t.luxMid, r.luxMid);
    QCOMPARE(t.luxBot, r.luxBot);
    QCOMPARE(t.par, r.par);
}

void TestLumCombination::rowFigures_data()
{
    QTest::addColumn<QString>("percent");
    QTest::addColumn<double>("count");
    QTest::addColumn<int>("ppf");
    QTest::addColumn<QString>("flux");
    QTest::addColumn<QString>("par");
    QTest::newRow("row not in use") << "" << 0.0 << 100 << "0"
                                    << "0";
    QTest::newRow("no photon flux known") << "100" << 1.0 << 0 << " 10 000"
                                          << "0";
    QTest::newRow("negative photon flux") << "100" << 1.0 << -5 << " 10 000"
                                          << "???";
    QTest::newRow("setting that could not be worked out") << "?" << 1.0 << 100 << "?"
                                                          << "?";
    QTest::newRow("count beyond the double range") << "100" << qQNaN() << 100 << "?"
                                                   << "?";
}

void TestLumCombination::rowFigures()
{
    QFETCH(QString, percent);
    QFETCH(double, count);
    QFETCH(int, ppf);
    QFETCH(QString, flux);
    QFETCH(QString, par);
    const RowTexts r = RowValues(percent, count, Unit{100, 10000, ppf}, 1, 60);
    QCOMPARE(r.flux, flux);
    QCOMPARE(r.par, par);
}

void TestLumCombination::totals()
{
    const Unit unit{100, 10000, 100};
    const RowTexts a = RowValues(QStringLiteral("50"), 1, unit, 1, 60);
    const RowTexts b = RowValues(QStringLiteral("100"), 2, unit, 1, 60);
    const RowTexts none = RowValues(QString(), 0, unit, 1, 60);
    // Sums of the figures as shown.
    RowTexts t = Totals({a, b, none});
    QCOMPARE(t.power, QStringLiteral(" 250"));
    QCOMPARE(t.flux, QStringLiteral(" 26 200")); // 6 180 + 20 000
    QCOMPARE(t.par, QStringLiteral(" 262"));
    // One unknown PAR makes the total unknown; one figure that could not be worked out too.
    RowTexts bad = b;
    bad.par = QStringLiteral("???");
    QCOMPARE(Totals({a, bad, none}).par, QStringLiteral("???"));
    bad.flux = QStringLiteral("?");
    QCOMPARE(Totals({a, bad, none}).flux, QStringLiteral("?"));
}

void TestLumCombination::selection_data()
{
    QTest::addColumn<QStringList>("names"); // selected rows: A movable, F fixed at 10000 K, B huge
    QTest::addColumn<bool>("goalChosen");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("rows");
    QTest::newRow("one") << QStringList{"A"} << false << "" << 1;
    QTest::newRow("three") << QStringList{"A", "A", "F"} << false << "" << 3;
    QTest::newRow("none") << QStringList{} << false << "Vous devez sélectionner au moins un luminaire." << 0;
    QTest::newRow("four") << QStringList{"A", "A", "A", "A"} << false
                          << "Vous ne pouvez pas sélectionner plus de 3 luminaires" << 0;
    QTest::newRow("fixed colour at another goal")
        << QStringList{"A", "F"} << true
        << "Il n'est pas possible de combiner la rampe Essai - F à une CCT différente de la CCT native." << 0;
    QTest::newRow("fixed colour after the count is past 3")
        << QStringList{"A", "A", "A", "A", "F"} << true
        << "Il n'est pas possible de combiner la rampe Essai - F à une CCT différente de la CCT native." << 0;
    QTest::newRow("power beyond the record")
        << QStringList{"A", "B"} << false
        << "Les caractéristiques de la rampe Essai - B sont hors des limites de la combinaison." << 0;
}

void TestLumCombination::selection()
{
    QFETCH(QStringList, names);
    QFETCH(bool, goalChosen);
    QFETCH(QString, refusal);
    QFETCH(int, rows);
    const float white = MixCct(0);
    LuminaireRecord a = Record(QStringLiteral("Essai - A"), 75.5f, 15000, 0, 16000.5f, 210);
    a.GoalFlux = 15500.4f;
    a.GoalPpf = 230.6f;
    const LuminaireRecord f = Record(QStringLiteral("Essai - F"), 60, 10000, 1, 9000, 120);
    const LuminaireRecord b = Record(QStringLiteral("Essai - B"), 40000, 15000, 0, 9000, 120);
    std::vector<const LuminaireRecord*> selected;
    for (const QString& n : names)
        selected.push_back(n == "A" ? &a : n == "F" ? &f : &b);
    const HandOff h = CombineSelection(selected, goalChosen, 12000, white);
    QCOMPARE(h.refusal, refusal);
    QCOMPARE(int(h.rows.size()), rows);
    if (rows > 0) {
        QCOMPARE(h.rows[0].first, QStringLiteral("Essai - A"));
        // Whole numbers, halves to the even neighbour.
        QCOMPARE(h.rows[0].second.power, 76);
        QCOMPARE(h.rows[0].second.flux, goalChosen ? 15500 : 16000);
        QCOMPARE(h.rows[0].second.ppf, goalChosen ? 231 : 210);
    }
}

void TestLumCombination::goalColourTemperatureFigures()
{
    const float white = MixCct(0);
    // A luminaire whose colour cannot move, asked for at its own colour temperature, gives its own
    // light there: its goal figures (kept at 0 for such luminaires) are not what it gives.
    LuminaireRecord f = Record(QStringLiteral("Essai - F"), 60, 10000, 1, 9000, 120);
    const HandOff h = CombineSelection({&f}, true, 10000, white);
    QVERIFY(h.refusal.isEmpty());
    QCOMPARE(h.rows[0].second.flux, 9000);
    QCOMPARE(h.rows[0].second.ppf, 120);
    // Below the white reference LED no mix reaches another colour temperature either.
    LuminaireRecord warm = Record(QStringLiteral("Essai - Chaud"), 60, 5000, 0, 9000, 120);
    QVERIFY(!CombineSelection({&warm}, true, 12000, white).refusal.isEmpty());
    QCOMPARE(CombineSelection({&warm}, true, 5000, white).rows[0].second.flux, 9000);
    // With the native option every luminaire gives its native figures.
    QCOMPARE(CombineSelection({&warm}, false, 12000, white).rows[0].second.flux, 9000);
}

void TestLumCombination::requiredFluxWithParGoal()
{
    // Lux goal: the flux as shown goes through unchanged.
    QCOMPARE(RequiredFluxText(QStringLiteral(" 27 000"), false, 15000), QStringLiteral(" 27 000"));
    // PAR goal: 400 µmol/s of light at 15 000 K carry 400 × 36.042 lm.
    QCOMPARE(LuxPerPar(15000), 36.042);
    QCOMPARE(RequiredFluxText(QStringLiteral(" 400"), true, 15000), QStringLiteral(" 14 400"));
    QCOMPARE(RequiredFluxText(QStringLiteral("1 250"), true, 10000), QStringLiteral(" 53 500"));
}

PELVARION_TEST_MAIN(TestLumCombination)
#include "test_lumcombination.moc"
