// The evaporation window as a keeper uses it: temperatures, humidity, air speed and tank size typed
// in, the litres per day and the curves read back, the inputs kept from one opening to the next.

#include "chemistry/Evapor.h"
#include "chemistry/RegisterChemistryTools.h"
#include "chemistry/evaporation.h"
#include "shell/core/Globals.h"
#include "shell/drawing/PictureBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QLineEdit>

namespace {
// The window marks a refused input through the palette's Base colour, so the tests read the colour
// there instead of sampling pixels.
QColor Back(QLineEdit* box)
{
    return box->palette().color(QPalette::Base);
}
const QColor kWhite(255, 255, 255), kRed(255, 0, 0);
} // namespace

class TestEvapor : public QObject {
    Q_OBJECT

    Evapor* w = nullptr;
    // A function and not a constant, so the data path is asked for at each use, after init() has
    // run.
    QString ParFile() const { return TestEnv::DataPath() + "/Evaporation.par"; }
    // Looks the window up by its registered name and loads it. A test that needs a stored file
    // must write it before this call, as damagedOrOddFiles does.
    void Open()
    {
        w = qobject_cast<Evapor*>(ToolWindowByName(QStringLiteral("Evapor")));
        QVERIFY(w);
        w->LoadForm();
    }

private slots:
    // Runs once before the first test. The window must be registered before Open() can find it by
    // name.
    void initTestCase() { RegisterChemistryTools(); }
    void init()
    {
        TestEnv::Fresh();
        ResetToolWindows();
    }
    void cleanup()
    {
        // The table tests of the formulas never call Open(), so there may be no window to unload.
        if (w)
            w->UnloadForm();
        ResetToolWindows();
        // The pointer must not outlive the window list, or the next cleanup would unload a window
        // that the test never opened.
        w = nullptr;
    }

    // In still air the litres follow the gap between the vapour pressure at the water surface and
    // that of the air. Dry air over water at 25 °C leaves the full 3.17 kPa and 6.99 l; air at 20
    // °C and 50 % leaves about 2.00 kPa and 4.41 l.
    void rates_data()
    {
        QTest::addColumn<double>("water");
        QTest::addColumn<double>("air");
        QTest::addColumn<double>("humidity");
        QTest::addColumn<double>("wind");
        QTest::addColumn<double>("surface");
        QTest::addColumn<double>("litres");
        QTest::newRow("design") << 25.0 << 20.0 << 50.0 << 0.0 << 0.72 << 4.41;
        QTest::newRow("driest air, top of the curves") << 25.0 << 15.0 << 0.0 << 0.0 << 0.72 << 6.99;
        // Air at 30 °C and 80 % holds about 3.40 kPa of vapour, more than the 3.17 kPa at the
        // water surface. The result stops at 0 and does not turn negative.
        QTest::newRow("80 % at 30 °C condenses") << 25.0 << 30.0 << 80.0 << 0.0 << 0.72 << 0.0;
        QTest::newRow("100 %, water colder than air") << 15.0 << 25.0 << 100.0 << 0.0 << 0.72 << 0.0;
        QTest::newRow("wind 1 m/s") << 25.0 << 20.0 << 50.0 << 1.0 << 0.72 << 8.29;
        QTest::newRow("no surface") << 25.0 << 20.0 << 50.0 << 0.0 << 0.0 << 0.0;
    }
    void rates()
    {
        QFETCH(double, water);
        QFETCH(double, air);
        QFETCH(double, humidity);
        QFETCH(double, wind);
        QFETCH(double, surface);
        QFETCH(double, litres);
        // Half a unit of the second decimal, the precision of the expected figures. On failure the
        // message prints the rate obtained.
        QVERIFY2(qAbs(Evaporation::Rate(water, air, humidity, wind, surface) - litres) < 0.005,
                 qPrintable(QString::number(Evaporation::Rate(water, air, humidity, wind, surface))));
    }

    // The axis starts at 0 and ends on the first whole step that reaches the top value: 12 with
    // steps of 5 takes 3 steps and ends at 15.
    void axisIsTidy_data()
    {
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("ymax");
        QTest::newRow("6.99: seven steps of 1") << 6.99 << 1.0 << 7 << 7.0;
        QTest::newRow("nothing: one step of 5") << 0.0 << 5.0 << 1 << 5.0;
        QTest::newRow("12: steps of 5") << 12.0 << 5.0 << 3 << 15.0;
        QTest::newRow("0.05") << 0.05 << 0.005 << 10 << 0.05;
        // A top of zero, below zero or infinite falls back to one step of 5, so the graph still
        // has an axis to divide by.
        QTest::newRow("negative surface") << -3.0 << 5.0 << 1 << 5.0;
        QTest::newRow("beyond reach") << qInf() << 5.0 << 1 << 5.0;
    }
    void axisIsTidy()
    {
        QFETCH(double, top);
        const Evaporation::Axis a = Evaporation::TidyAxis(top);
        QCOMPARE(a.ymin, 0.0);
        QFETCH(double, step);
        QTEST(a.n, "n");
        // Steps such as 0.005 have no exact binary form, hence a tolerance where ymin and the
        // count are compared directly.
        QVERIFY(qAbs(a.step - step) < 1e-12);
        QFETCH(double, ymax);
        QVERIFY(qAbs(a.ymax - ymax) < 1e-12);
    }

    void opensWithTheDesignResultAndCurves()
    {
        Open();
        // The texts read before any typing are the design inputs: 120 by 60 gives 0.72, and the
        // 4.41 of the rate table shows as 4.4 with one decimal.
        QCOMPARE(w->windowTitle(), QStringLiteral("Evaporation - ") + LauncherCaption());
        QCOMPARE(QStringList({w->HumRel->text(), w->Tair->text(), w->Teau->text(), w->Wind->text(),
                              w->Lo->text(), w->La->text(), w->S->text(), w->KEvap->text()}),
                 QStringList({"50", "20", "25", "0", "120", "60", "0.72", "4.4"}));
        const Evaporation::Layout& g = w->GraphLayout();
        // The axis is set by the driest curve: its 6.99 tops out at 7, giving seven steps and
        // eight labels.
        QCOMPARE(g.axis.n, 7);
        QCOMPARE(g.rateLabels(), QStringList({"0.0", "1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0"}));
        QCOMPARE(g.temperatureLabels().first(), QStringLiteral("15"));
        QCOMPARE(g.temperatureLabels().last(), QStringLiteral("30"));
        QCOMPARE(g.temperatureLabels().size(), 16);
        QCOMPARE(Evaporation::CurveTemperatures(g).size(), size_t(30));
        // The curves are drawn in blue inside the plot: the 0 % curve lies flat at 6.99.
        const QImage& img = w->Graph->Image;
        // The layout works in its own units, so these factors turn its positions into pixels of
        // the image.
        const double sx = img.width() / g.SW, sy = img.height() / g.SH;
        // Completely dry air holds no vapour at any temperature, so the 0 % curve is level and can
        // be sampled at any point along it.
        const QColor atCurve = img.pixelColor(int(g.X(22.25) * sx), int(g.Y(6.99) * sy));
        // Limits instead of an exact colour leave room for smoothing at the edge of the line.
        QVERIFY2(atCurve.blue() > 200 && atCurve.red() < 100, qPrintable(atCurve.name()));
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    void typedInputs_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("evap");
        // The rate grows with the surface: 4.41 × 1.20 / 0.72 is about 7.35, shown as 7.4.
        QTest::newRow("200 x 60") << "Lo"
                                  << "200"
                                  << "1.20"
                                  << "7.4";
        QTest::newRow("width 50") << "La"
                                  << "50"
                                  << "0.60"
                                  << "3.7";
        QTest::newRow("empty length") << "Lo"
                                      << ""
                                      << "0.00"
                                      << "0.0";
        QTest::newRow("damp air") << "HumRel"
                                  << "100"
                                  << "0.72"
                                  << "1.8";
        QTest::newRow("warm air") << "Tair"
                                  << "30"
                                  << "0.72"
                                  << "2.3";
    }
    void typedInputs()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        Open();
        // The box is found by its Qt object name, so the names in the table must match those in
        // the window.
        Ui::Type(w->findChild<QLineEdit*>(box), text);
        QTEST(w->S->text(), "surface");
        QTEST(w->KEvap->text(), "evap");
    }

    void outOfRangeTurnsRed_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("humidity 101") << "HumRel"
                                      << "101";
        QTest::newRow("humidity -1") << "HumRel"
                                     << "-1";
        QTest::newRow("water 101") << "Teau"
                                   << "101";
        QTest::newRow("water -1") << "Teau"
                                  << "-1";
        QTest::newRow("wind -1") << "Wind"
                                 << "-1";
        // 400 nines are far beyond the largest double, about 1.8e308, so the input cannot be read
        // as a finite number.
        QTest::newRow("air beyond any number") << "Tair" << QString(400, u'9');
    }
    void outOfRangeTurnsRed()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        Open();
        auto* b = w->findChild<QLineEdit*>(box);
        const QString before = b->text();
        Ui::Type(b, text);
        QCOMPARE(Back(b), kRed);
        QCOMPARE(w->KEvap->text(), QStringLiteral("?"));
        // While it stands red, another box's change computes nothing from it and the graph keeps
        // its last state.
        const int drawings = w->Drawings();
        Ui::Type(box == "Lo" ? w->La : w->Lo, "100");
        QCOMPARE(w->KEvap->text(), QStringLiteral("?"));
        QCOMPARE(w->Drawings(), drawings);
        // The size is put back first, while the result is still "?". Restoring the refused box
        // then has to bring back the design result of 4.4 by itself.
        Ui::Type(box == "Lo" ? w->La : w->Lo, box == "Lo" ? "60" : "120");
        Ui::Type(b, before);
        QCOMPARE(Back(b), kWhite);
        QCOMPARE(w->KEvap->text(), QStringLiteral("4.4"));
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    void absurdSizeShowsAQuestionMark()
    {
        Open();
        // Too long for a double, so the surface itself has no value, and the rate that depends on
        // it shows "?" as well.
        Ui::Type(w->Lo, QString(400, u'9'));
        QCOMPARE(w->S->text(), QStringLiteral("?"));
        QCOMPARE(w->KEvap->text(), QStringLiteral("?"));
        Ui::Type(w->Lo, "120");
        QCOMPARE(w->KEvap->text(), QStringLiteral("4.4"));
    }

    void inputsAreKeptByteForByte()
    {
        Open();
        Ui::Type(w->HumRel, "60");
        Ui::Type(w->Wind, "0.5");
        Ui::Type(w->Lo, "90");
        w->close();
        // Closing writes the six inputs in a fixed order, one quoted key and value per line with
        // CRLF ends. The surface is not among them; after loading it is worked out again, 90 by 60
        // giving 0.54.
        QCOMPARE(TestEnv::ReadBytes(ParFile()),
                 QByteArray("\"HumRel\",\"60\"\r\n\"Tair\",\"20\"\r\n\"Teau\",\"25\"\r\n\"Wind\",\"0.5\"\r\n"
                            "\"Lo\",\"90\"\r\n\"La\",\"60\"\r\n"));
        w->LoadForm();
        QCOMPARE(QStringList({w->HumRel->text(), w->Wind->text(), w->Lo->text(), w->S->text()}),
                 QStringList({"60", "0.5", "90", "0.54"}));
        // Rate takes the water temperature before the air temperature, while the file stores the
        // air first.
        QCOMPARE(w->KEvap->text(), Evaporation::RateText(Evaporation::Rate(25, 20, 60, 0.5, 0.54)));
    }

    void damagedOrOddFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("inputs"); // HumRel, Tair, Lo
        QTest::addColumn<QString>("evap");
        // The last key has no value, so the air temperature keeps its design 20 while the humidity
        // before it is still taken.
        QTest::newRow("cut after a key")
            << QByteArray("\"HumRel\",\"70\"\r\n\"Tair\"") << QStringList({"70", "20", "120"}) << "3.4";
        // Only the unknown word itself is skipped, not its whole line: after "Old" the reader
        // meets "Lo" as a key and takes 100 for it.
        QTest::newRow("unknown keys skipped") << QByteArray("\"Old\",\"Lo\",\"100\"\r\n\"Tair\",\"22\"\r\n")
                                              << QStringList({"50", "22", "100"}) << "3.4";
        // A stored humidity out of range is refused as a typed one is, not computed with.
        QTest::newRow("humidity out of range")
            << QByteArray("\"HumRel\",\"150\"\r\n") << QStringList({"150", "20", "120"}) << "?";
    }
    void damagedOrOddFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, inputs);
        TestEnv::WriteBytes(ParFile(), file);
        Open();
        QVERIFY(w->isVisible());
        QCOMPARE(QStringList({w->HumRel->text(), w->Tair->text(), w->Lo->text()}), inputs);
        QTEST(w->KEvap->text(), "evap");
        QVERIFY(Dialogs::Texts().isEmpty());
        // The next closing writes a whole file again.
        w->close();
        // The width is the last item written, so a file ending with it was written to the end.
        QVERIFY(TestEnv::ReadBytes(ParFile()).endsWith("\"La\",\"60\"\r\n"));
    }

    // Closing through CloseAfterFailure keeps what was typed and leaves G_SkipSave down, so a
    // later close is not kept from saving.
    void closingAfterAFailureStillWritesAndClearsTheFlag()
    {
        Open();
        Ui::Type(w->Tair, "24");
        w->CloseAfterFailure();
        QVERIFY(!G_SkipSave);
        QVERIFY(!w->isVisible());
        QVERIFY(TestEnv::ReadBytes(ParFile()).contains("\"Tair\",\"24\""));
    }
};

PELVARION_TEST_MAIN(TestEvapor)
#include "test_evapor.moc"
