// The reverse-osmosis window as a keeper uses it: the membrane's rating, the pressure and the
// temperature typed in, production, rejection, restrictor and quality read back.

#include "chemistry/Osmo.h"
#include "chemistry/RegisterChemistryTools.h"
#include "chemistry/osmosis.h"
#include "shell/core/Globals.h"
#include "shell/drawing/PictureBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <limits>

namespace {
// Reads the fill colour from the palette's Base role. The tests tell a box's state by it: white
// for a sound input, red for the one at fault, grey for a result.
QColor Back(QLineEdit* box)
{
    return box->palette().color(QPalette::Base);
}
} // namespace

// Every test gets its window from the tool table in init() and gives it back in cleanup(), so no
// typed value carries over to the next test. The tests type into the boxes and read the texts
// back; the two that need exact limits call the Osmosis functions directly.
class TestOsmo : public QObject {
    Q_OBJECT

    Osmo* w = nullptr;
    // The order is fixed, since the expected lists are compared by position. Quality comes last
    // and stays empty until the TDS boxes are filled.
    QStringList Results() const
    {
        return {w->Qgj->text(), w->Qlh->text(), w->Ret->text(), w->Restr->text(), w->Quality->text()};
    }

private slots:
    // Runs once before the first test; init() finds the window by name only if the table has been
    // filled by then.
    void initTestCase() { RegisterChemistryTools(); }
    void init()
    {
        TestEnv::Fresh();
        ResetToolWindows();
        // The cast gives null if the table holds another class under this name, and the check
        // below then stops the test. The pointer is borrowed: nothing in this class deletes the
        // window.
        w = qobject_cast<Osmo*>(ToolWindowByName(QStringLiteral("Osmo")));
        QVERIFY(w);
        w->LoadForm();
    }
    void cleanup()
    {
        w->UnloadForm();
        ResetToolWindows();
        w = nullptr;
    }

    // With 50 GPD and ratio 4 the waste is 4 × 133.45 = 533.8 ml/min, which lies between the
    // bounds 335 and 635 and so asks for the 420 restrictor.
    void opensWithTheDesignResults()
    {
        QCOMPARE(w->windowTitle(), QStringLiteral("Osmoseur - ") + LauncherCaption());
        QCOMPARE(QStringList({w->GPD->text(), w->P->text(), w->T->text(), w->RO->text()}),
                 QStringList({"50", "3.45", "25", "4"}));
        QCOMPARE(Results(), QStringList({"50.0", "8.0", "97.0", "420", ""}));
        QVERIFY(!w->MarkerAt());
        QCOMPARE(Back(w->GPD), QColor(255, 255, 255));
        QCOMPARE(Back(w->Qgj), QColor(224, 224, 224));
        QVERIFY(w->Qgj->isReadOnly());
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    // The waste grows in proportion to both rating and ratio. 50 GPD gives 133.45 ml/min of
    // production, so ratio 2 wastes 266.9; 75 GPD at ratio 4 wastes 1.5 × 533.8 = 800.7.
    void restrictorFollowsTheWasteFlow_data()
    {
        QTest::addColumn<QString>("gpd");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QString>("restr");
        QTest::newRow("75 GPD, 800.7 ml/min") << "75"
                                              << "4"
                                              << "850";
        QTest::newRow("100 GPD, 1067.6 ml/min") << "100"
                                                << "4"
                                                << "1000";
        QTest::newRow("ratio 2, 266.9 ml/min") << "50"
                                               << "2"
                                               << "250";
        // Only the ratio moves from the design: 5 × 133.45 = 667.25 ml/min passes 635, so the
        // restrictor goes from 420 to 850.
        QTest::newRow("ratio alone") << "50"
                                     << "5"
                                     << "850";
    }
    void restrictorFollowsTheWasteFlow()
    {
        QFETCH(QString, gpd);
        QFETCH(QString, ratio);
        Ui::Type(w->GPD, gpd);
        Ui::Type(w->RO, ratio);
        QTEST(w->Restr->text(), "restr");
    }

    // A flow equal to a bound still takes the smaller restrictor, and only a flow above it takes
    // the next. The 335.5 row also rules out comparing whole numbers: cut to 335, it would give
    // 250 instead of 420.
    void restrictorBoundsAreStrict_data()
    {
        QTest::addColumn<double>("waste");
        QTest::addColumn<QString>("restr");
        QTest::newRow("925") << 925.0 << "850";
        QTest::newRow("925.01") << 925.01 << "1000";
        QTest::newRow("635") << 635.0 << "420";
        QTest::newRow("335") << 335.0 << "250";
        QTest::newRow("335.5") << 335.5 << "420";
    }
    void restrictorBoundsAreStrict()
    {
        QFETCH(double, waste);
        QTEST(Osmosis::Restrictor(waste), "restr");
    }

    void qualityAndItsMarker_data()
    {
        QTest::addColumn<QString>("tdsOut");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<double>("marker");
        QTest::newRow("10") << "10"
                            << "72" << 0.7224;
        QTest::newRow("5") << "5"
                           << "86" << 0.8612;
        QTest::newRow("50 is never below 0") << "50"
                                             << "0" << 0.0;
    }
    void qualityAndItsMarker()
    {
        QFETCH(QString, tdsOut);
        QFETCH(double, marker);
        Ui::Type(w->TDSin, "300");
        Ui::Type(w->TDSout, tdsOut);
        QTEST(w->Quality->text(), "quality");
        QVERIFY(w->MarkerAt());
        // The expected markers are rounded to four decimals, hence the tolerance.
        QVERIFY(qAbs(*w->MarkerAt() - marker) < 1e-3);
        // The marker is black, the bar beside it coloured; emptying the feed TDS takes it away.
        const QImage& bar = w->Legend->Image;
        // The bound keeps the sampled column inside the image: a marker of 1 would otherwise point
        // one pixel past the right edge. The variable is a reference to the picture's own image,
        // so the last check reads the bar as it stands after the clearing.
        QCOMPARE(bar.pixelColor(qBound(0, int(marker * bar.width()), bar.width() - 1), bar.height() / 2),
                 QColor(Qt::black));
        Ui::Clear(w->TDSin);
        QCOMPARE(w->Quality->text(), QString());
        QVERIFY(!w->MarkerAt());
        // In the row with marker 0 this very pixel was black a moment ago, so red shows that the
        // bar was really redrawn.
        QCOMPARE(bar.pixelColor(0, bar.height() / 2), QColor(255, 0, 0));
    }

    // No rating, or a pressure too low to produce anything: the input at fault turns red, the others
    // stay white, and the figures of the last sound inputs stay; a sound value brings everything back.
    void noProductionKeepsTheLastResults_data()
    {
        // The box and red columns hold object names, which findChild() and the colour loop look
        // up; renaming a field's object breaks these rows.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("red");
        QTest::newRow("rating 0") << "GPD"
                                  << "0"
                                  << "GPD";
        QTest::newRow("rating empty") << "GPD"
                                      << ""
                                      << "GPD";
        QTest::newRow("rating not a number") << "GPD"
                                             << "abc"
                                             << "GPD";
        QTest::newRow("0.3 bar") << "P"
                                 << "0.3"
                                 << "P";
        QTest::newRow("0.34 bar") << "P"
                                  << "0.34"
                                  << "P";
        QTest::newRow("no pressure") << "P"
                                     << ""
                                     << "P";
        // A negative rating at a pressure too low would multiply two faults into a production.
        QTest::newRow("negative rating") << "GPD"
                                         << "-75"
                                         << "GPD";
    }
    void noProductionKeepsTheLastResults()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, red);
        // A rating other than the design's 50 makes the test tell kept results from results reset
        // to the design.
        Ui::Type(w->GPD, "75");
        const QStringList before = Results();
        Ui::Type(w->findChild<QLineEdit*>(box), text);
        for (QLineEdit* input : {w->GPD, w->P, w->T})
            QCOMPARE(Back(input), input->objectName() == red ? QColor(255, 0, 0) : QColor(255, 255, 255));
        QCOMPARE(Results(), before);
        if (box == "GPD") {
            Ui::Type(w->P, "0.3"); // a second fault: the rating stays the one shown
            QCOMPARE(Back(w->GPD), QColor(255, 0, 0));
        }
        QCOMPARE(Results(), before);
        // Both inputs are typed again because the rating rows leave two faults behind; the results
        // are sound only once the pressure is back too.
        Ui::Type(w->GPD, "50");
        Ui::Type(w->P, "3.45");
        for (QLineEdit* input : {w->GPD, w->P, w->T})
            QCOMPARE(Back(input), QColor(255, 255, 255));
        QCOMPARE(Results(), QStringList({"50.0", "8.0", "97.0", "420", ""}));
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    // The rating is judged before the pressure: the rows with 0 or -50 GPD at 0.3 bar have both at
    // fault and expect Rating. The limit lies between 0.34 and 0.35 bar.
    void inputAtFault_data()
    {
        QTest::addColumn<double>("gpd");
        QTest::addColumn<double>("bar");
        QTest::addColumn<double>("celsius");
        QTest::addColumn<int>("fault");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("design") << 50.0 << 3.45 << 25.0 << int(Osmosis::Fault::None);
        QTest::newRow("just above 0.345 bar") << 50.0 << 0.35 << 25.0 << int(Osmosis::Fault::None);
        QTest::newRow("0.34 bar") << 50.0 << 0.34 << 25.0 << int(Osmosis::Fault::Pressure);
        QTest::newRow("negative pressure") << 50.0 << -2.0 << 25.0 << int(Osmosis::Fault::Pressure);
        QTest::newRow("rating 0 at 0.3 bar") << 0.0 << 0.3 << 25.0 << int(Osmosis::Fault::Rating);
        QTest::newRow("negative rating at 0.3 bar") << -50.0 << 0.3 << 25.0 << int(Osmosis::Fault::Rating);
        QTest::newRow("freezing water still produces") << 50.0 << 3.45 << -20.0 << int(Osmosis::Fault::None);
        QTest::newRow("temperature no number") << 50.0 << 3.45 << nan << int(Osmosis::Fault::Temperature);
    }
    void inputAtFault()
    {
        QFETCH(double, gpd);
        QFETCH(double, bar);
        QFETCH(double, celsius);
        QFETCH(int, fault);
        QCOMPARE(int(Osmosis::InputAtFault(gpd, bar, celsius)), fault);
        // Compute() must give a result exactly when no input is at fault, so the two functions
        // cannot drift apart.
        QCOMPARE(Osmosis::Compute(gpd, bar, celsius, 4, 300, 10).has_value(),
                 fault == int(Osmosis::Fault::None));
    }

    void ratingBeyondAnyNumberIsRefusedQuietly()
    {
        // A double ends near 1.8e308, so 400 nines are beyond it. The earlier digits still form
        // numbers that fit, and the window has to get through those as well.
        Ui::Type(w->GPD, QString(400, u'9'));
        QCOMPARE(Back(w->GPD), QColor(255, 0, 0));
        QVERIFY(Dialogs::Texts().isEmpty());
        QVERIFY(w->isVisible());
    }

    void reopeningStartsFromTheDesignAndClearsTheSkipFlag()
    {
        Ui::Type(w->GPD, "100");
        Ui::Type(w->TDSin, "300");
        // Raised by hand so that the check after close() proves the closing lowers it; left up, it
        // would carry into whatever reads it next.
        G_SkipSave = true;
        w->close();
        QVERIFY(!G_SkipSave);
        QVERIFY(!QFile::exists(TestEnv::DataPath() + "/Osmoseur.par"));
        // The same window object is loaded again, so its boxes must be refilled rather than merely
        // be new.
        w->LoadForm();
        QCOMPARE(w->GPD->text(), QStringLiteral("50"));
        QCOMPARE(w->TDSin->text(), QString());
        QCOMPARE(Results(), QStringList({"50.0", "8.0", "97.0", "420", ""}));
    }
};

PELVARION_TEST_MAIN(TestOsmo)
#include "test_osmo.moc"
