// The glass-thickness window as a user meets it: dimensions typed, thicknesses, sheets,
// deflections, belts, the rock split with its graph, and "Verre.par".

#include "construction/RegisterConstructionTools.h"
#include "construction/Verre.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QLineEdit>

namespace {

// Packs red in the lowest byte, so pure red (255, 0, 0) gives 255, the value of kRed, and not
// 0xFF0000 as in the usual RGB order.
int Back(QLineEdit* box)
{
    const QColor c = box->palette().color(QPalette::Base);
    return c.red() + 256 * c.green() + 65536 * c.blue();
}
constexpr int kWhite = 0xFFFFFF, kGrey = 0xE0E0E0, kRed = 0xFF;

} // namespace

// Every test starts from a newly loaded window holding the design of 120 x 60 cm with 55 cm of
// water. Results appear only once a change in a box has started a run, so most tests type 55 into
// KH first, even though it is already shown. Index 1 is the length side and index 2 the width side
// in the KL, KE3, KE4, KF3, KF4 and KLR boxes.
class TestVerre : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterConstructionTools(); }
    void init()
    {
        // Must come before LoadForm, which reads Verre.par from the data folder and would
        // otherwise start from what an earlier test stored.
        TestEnv::Fresh();
        w = new Verre;
        w->LoadForm();
    }
    void cleanup()
    {
        delete w;
        w = nullptr;
    }

    void firstOpeningShowsTheDesign()
    {
        QCOMPARE(w->KH->text(), QStringLiteral("55"));
        QCOMPARE(w->KL[1]->text(), QStringLiteral("120"));
        QCOMPARE(w->KL[2]->text(), QStringLiteral("60"));
        QCOMPARE(w->KER[1]->text(), QStringLiteral("10"));
        // Loading fills in the dimensions and belts but computes nothing: results, masses and
        // graph stay empty until the first change.
        for (QLineEdit* b : {w->KEF[0], w->KEFStd[0], w->KE3[1], w->KF3[1], w->KLR[1], w->PV, w->PM})
            QVERIFY(b->text().isEmpty());
        QVERIFY(w->StoneG->Image.isNull());
        QVERIFY(Dialogs::Texts().isEmpty());
        ResetToolWindows();
        QVERIFY(dynamic_cast<Verre*>(ToolWindow(5)));
        ResetToolWindows();
    }

    void designTank()
    {
        Ui::Type(w->KH, "55");
        // Each pair is a computed thickness and the sheet chosen for it, leading blank included.
        // The choice is not a plain round-up to the next sheet: 6.8 gives 8, but 7.9 gives 10.
        QCOMPARE(Row(w->KEF[0], w->KEFStd[0]), QStringList({" 14.1", " 15"}));
        QCOMPARE(Row(w->KEF[1], w->KEFStd[1]), QStringList({" 6.5", " 8"}));
        QCOMPARE(Row(w->KE4[1], w->KE4Std[1]), QStringList({" 9.3", " 10"}));
        QCOMPARE(Row(w->KE3[1], w->KE3Std[1]), QStringList({" 10.2", " 12"}));
        QCOMPARE(Row(w->KE4[2], w->KE4Std[2]), QStringList({" 6.8", " 8"}));
        QCOMPARE(Row(w->KE3[2], w->KE3Std[2]), QStringList({" 7.9", " 10"}));
        QCOMPARE(Row(w->KER[1], w->KER[2]), QStringList({" 10", " 8"}));
        // Deflections: only the length side with a free top sags beyond 1/300 of 1200 mm.
        QCOMPARE(w->KF3[1]->text(), QStringLiteral(" 5.8"));
        // 1200 mm / 300 allows 4 mm; 5.8 is above it and turns red, while the 0.4 of the boxes
        // below stays grey.
        QCOMPARE(Back(w->KF3[1]), kRed);
        for (QLineEdit* b : {w->KF4[1], w->KF3[2], w->KF4[2]}) {
            QCOMPARE(b->text(), QStringLiteral("0.4"));
            QCOMPARE(Back(b), kGrey);
        }
        QCOMPARE(w->KFF->text(), QStringLiteral("0.2"));
        QCOMPARE(Back(w->KFF), kGrey);
        QCOMPARE(Row(w->KLR[1], w->KLR[2]), QStringList({" 94", " 53"}));
        // The rock split starts all live.
        QCOMPARE(Row(w->PV, w->PM), QStringList({"56.6", "0.0"}));
        // Optional picture for a person to look at: the variable holds the target folder, and the
        // test does not depend on the save succeeding.
        if (qEnvironmentVariableIsSet("PELVARION_SCREENSHOTS"))
            w->grab().save(qEnvironmentVariable("PELVARION_SCREENSHOTS") + "/verre.png");
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    // 125 cm keeps the 12 mm sheet of 120 cm: its deflection and belt still follow the new length.
    void unchangedSheetFollowsTheDimensions()
    {
        Ui::Type(w->KH, "55");
        // Typing would pass through 1 and 12 cm and could change the sheet on the way, hiding a
        // refresh that only happens when the sheet's text changes.
        w->KL[1]->setText(QStringLiteral("125")); // pasted: one change
        QCOMPARE(w->KE3Std[1]->text(), QStringLiteral(" 12"));
        // Expected texts come from the same formulas, in millimetres: 125 cm is 1250 and 55 cm is
        // 550. The second argument of FormatLike sets the decimals: 99 gives one, 999 gives none.
        QCOMPARE(w->KF3[1]->text(), FormatLike(*Glass::FreeTopSag(1250, 550, 12), 99));
        QCOMPARE(w->KLR[1]->text(), FormatLike(*Glass::BeltWidth(1250, 550, 10), 999));
        QCOMPARE(w->KFF->text(), FormatLike(*Glass::BottomSag(1250, 600, 550, 15), 99));
    }

    void dimensionRefusals_data()
    {
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("water");
        QTest::addColumn<int>("red"); // 0 none, 1 length, 2 width, 3 water
        // Together with the next row this pins the lower limit: 0.9 cm is refused, 1 cm is
        // accepted.
        QTest::newRow("9 mm") << "0.9"
                              << "60"
                              << "55" << 1;
        QTest::newRow("10 mm") << "1"
                               << "60"
                               << "55" << 0;
        QTest::newRow("empty width") << "120"
                                     << ""
                                     << "55" << 2;
        // Only the first refused dimension is marked, in the order length, width, water: the water
        // of 0 stays white here.
        QTest::newRow("length and water refused") << "0"
                                                  << "60"
                                                  << "0" << 1;
        QTest::newRow("water with a decimal comma") << "120"
                                                    << "60"
                                                    << "55,5" << 0;
        // In millimetres this is 9,999,999,990, above the 2,147,483,647 a signed 32-bit integer
        // can hold.
        QTest::newRow("beyond a 32-bit count") << "999999999"
                                               << "60"
                                               << "55" << 1;
        QTest::newRow("hundreds of digits") << QString(400, u'9') << "60"
                                            << "55" << 1;
    }
    void dimensionRefusals()
    {
        QFETCH(QString, length);
        QFETCH(QString, width);
        QFETCH(QString, water);
        QFETCH(int, red);
        Ui::Type(w->KH, "55"); // a first run on the design
        const QString before = w->KEF[0]->text();
        // Every keystroke starts its own run, so the colours checked below are those of the last
        // one, with all three texts in place.
        Ui::Type(w->KL[1], length);
        Ui::Type(w->KL[2], width);
        Ui::Type(w->KH, water);
        QLineEdit* fields[3] = {w->KL[1], w->KL[2], w->KH};
        for (int f = 0; f < 3; ++f)
            QCOMPARE(Back(fields[f]), red == f + 1 ? kRed : kWhite);
        // Other rows pass through accepted values on the way (9, then 99, for the long numbers)
        // and so change the results. With an empty width, the length typed just before ends on 120
        // again, which brings back the design's thickness before the refusals start.
        if (length == "0" || width.isEmpty())
            QCOMPARE(w->KEF[0]->text(), before); // every keystroke refused: the design's results stay
        QVERIFY(Dialogs::Texts().isEmpty());
        QVERIFY(w->isVisible());
        // The next accepted run turns the field white again.
        Ui::Type(w->KL[1], "120");
        Ui::Type(w->KL[2], "60");
        Ui::Type(w->KH, "55");
        for (QLineEdit* f : fields)
            QCOMPARE(Back(f), kWhite);
    }

    void refusedRunKeepsTheResults()
    {
        Ui::Type(w->KH, "55");
        // A length other than the design's 120 shows that the results kept are those of the last
        // accepted run, not those of the design.
        Ui::Type(w->KL[1], "100");
        const QString kept = w->KEF[0]->text();
        Ui::Type(w->KL[1], "0.5"); // "0", "0.", "0.5": all refused
        QCOMPARE(w->KEF[0]->text(), kept);
        QCOMPARE(Back(w->KL[1]), kRed);
    }

    void sheetCheck_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("refused");
        QTest::newRow("question mark") << "?" << true;
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("negative") << "-3" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("19") << "19" << false;
    }
    void sheetCheck()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, refused);
        Ui::Type(w->KH, "55");
        // Each of these sheets drives one deflection: KE3Std[1] gives KF3[1], KE4Std[2] gives
        // KF4[2] and KEFStd[0] gives KFF. A refused sheet turns red and empties its deflection
        // instead of leaving the old figure.
        for (QLineEdit* std : {w->KE3Std[1], w->KE4Std[2], w->KEFStd[0]}) {
            Ui::Type(std, sheet);
            QCOMPARE(Back(std), refused ? kRed : kWhite);
        }
        QCOMPARE(w->KF3[1]->text().isEmpty(), refused);
        QCOMPARE(w->KF4[2]->text().isEmpty(), refused);
        QCOMPARE(w->KFF->text().isEmpty(), refused);
        if (!refused)
            QCOMPARE(Back(w->KF3[1]), kGrey); // 19 mm sags less than 4 mm
    }

    void bottomOnItsSurface()
    {
        Ui::Type(w->KH, "55"); // theoretical 6.5 mm
        // A sheet thinner than the computed 6.5 mm is marked red; the next check shows that one of
        // exactly 6.5 is enough.
        Ui::Type(w->KEFStd[1], "6");
        QCOMPARE(Back(w->KEFStd[1]), kRed);
        Ui::Type(w->KEFStd[1], "6.5");
        QCOMPARE(Back(w->KEFStd[1]), kWhite);
    }

    void deflectionBeforeAnyComputation()
    {
        // The dimensions are on screen, but no run has accepted them yet, so a valid sheet gives
        // no deflection and is not marked as wrong either.
        Ui::Type(w->KE3Std[1], "10");
        Ui::Type(w->KE4Std[2], "10");
        Ui::Type(w->KEFStd[0], "10");
        QVERIFY(w->KF3[1]->text().isEmpty());
        QVERIFY(w->KF4[2]->text().isEmpty());
        QVERIFY(w->KFF->text().isEmpty());
        QCOMPARE(Back(w->KE3Std[1]), kWhite);
    }

    // A long shallow tank: its length side lies beyond the fitted ratios, so no deflection is given
    // rather than a flat 0; the bottom keeps a real sheet.
    void beyondTheFits()
    {
        // Ends at 700 cm of length for 50 cm of water, a ratio of 14.
        Ui::Type(w->KL[1], "700");
        Ui::Type(w->KH, "50");
        QCOMPARE(w->KF3[1]->text(), QStringLiteral("?"));
        QCOMPARE(Back(w->KF3[1]), kRed);
        QCOMPARE(w->KF4[1]->text(), QStringLiteral("?"));
        QCOMPARE(w->KFF->text(), QStringLiteral("?"));
        QVERIFY(w->KEF[0]->text().toDouble() > 14);
        QVERIFY(w->KEFStd[0]->text() != QStringLiteral(" 3"));
    }

    void belt_data()
    {
        QTest::addColumn<QString>("belt");
        QTest::addColumn<QString>("width");
        // A thicker belt may be narrower: 15 mm needs 77 where the design's 10 mm needs 94. A belt
        // that is empty, zero or no number gives "?" rather than an old width.
        QTest::newRow("15") << "15"
                            << " 77";
        QTest::newRow("empty") << ""
                               << "?";
        QTest::newRow("zero") << "0"
                              << "?";
        QTest::newRow("question mark") << "?"
                                       << "?";
    }
    void belt()
    {
        QFETCH(QString, belt);
        QFETCH(QString, width);
        Ui::Type(w->KH, "55");
        Ui::Type(w->KER[1], belt);
        QCOMPARE(w->KLR[1]->text(), width);
    }

    void rockSplit()
    {
        Ui::Type(w->KH, "55");
        Ui::Type(w->PM, "10");
        // The two masses lie on a straight line from 56.6 (PV alone) to 39.6 (PM alone). PM 10
        // gives 56.6 x (1 - 10 / 39.6) = 42.3, and PV 28 gives 39.6 x (1 - 28 / 56.6) = 20.0.
        QCOMPARE(w->PV->text(), QStringLiteral("42.3"));
        Ui::Type(w->PV, "28");
        QCOMPARE(w->PM->text(), QStringLiteral("20.0"));
        // Above the 56.6 end the line is followed without clamping: 39.6 x (1 - 60 / 56.6) = -2.4.
        // The axis then runs to 60 in 6 steps of 10.
        Ui::Type(w->PV, "60");
        QCOMPARE(w->PM->text(), QStringLiteral("-2.4"));
        QCOMPARE(w->YTop, 60.0);
        QCOMPARE(w->YSteps, 6);
    }

    void mouseOverTheGraph()
    {
        Ui::Type(w->KH, "55");
        // Positions outside the plot are held at its ends: left of the margin gives PM 0, right of
        // the plot gives PV 0. Halfway across gives half of 56.6, which is 28.3.
        w->StoneG_MouseMove(w->MarginX - 5, 10);
        QCOMPARE(w->PV->text(), QStringLiteral("56.6"));
        QCOMPARE(w->PM->text(), QStringLiteral("0.0"));
        w->StoneG_MouseMove(w->MarginX + w->PlotW + 5, 10);
        QCOMPARE(w->PV->text(), QStringLiteral("0.0"));
        QCOMPARE(w->PM->text(), QStringLiteral("39.6"));
        w->StoneG_MouseMove(w->MarginX + w->PlotW / 2, 10);
        QCOMPARE(w->PV->text(), QStringLiteral("28.3"));
        // A real mouse over the picture, in pixels.
        QTest::mouseMove(w->StoneG, QPoint(1, 5));
        // The direct call before left 28.3 here, so the change back to 56.6 proves that the
        // widget's own mouse event reaches the handler.
        QCOMPARE(w->PV->text(), QStringLiteral("56.6"));
    }

    void emptyDimensionKeepsTheMasses()
    {
        Ui::Type(w->KH, "55");
        Ui::Type(w->PM, "10");
        // Without a width there is no line to follow: the masses keep their texts, and PM still
        // reads "10" as typed, because only the other box is ever rewritten.
        Ui::Clear(w->KL[2]);
        QCOMPARE(w->PV->text(), QStringLiteral("42.3"));
        QCOMPARE(w->PM->text(), QStringLiteral("10"));
        // The graph is blank: one colour over the whole picture.
        const QImage& g = w->StoneG->Image;
        // A blank graph is still a picture, unlike the null image of a window that has not
        // computed yet.
        QVERIFY(!g.isNull());
        // Sampling every seventh pixel both ways keeps the check short.
        for (int y = 0; y < g.height(); y += 7)
            for (int x = 0; x < g.width(); x += 7)
                QCOMPARE(g.pixel(x, y), g.pixel(0, 0));
        // While the graph is blank, neither the mouse nor a typed mass may move the other mass.
        w->StoneG_MouseMove(w->MarginX, 10);
        QCOMPARE(w->PV->text(), QStringLiteral("42.3"));
        Ui::Type(w->PV, "5");
        QCOMPARE(w->PM->text(), QStringLiteral("10"));
    }

    void parameterFile()
    {
        Ui::Type(w->KH, "55");
        // Closing is what writes the file; the bytes below fix its layout: quoted fields, CRLF
        // line ends, and the belts with their leading blank.
        w->close();
        const QString path = TestEnv::DataPath() + "/Verre.par";
        QCOMPARE(TestEnv::ReadBytes(path),
                 QByteArray("\"KH\",\"55\"\r\n\"KL\",\"120\",\"60\"\r\n\"KR\",\" 10\",\" 8\"\r\n"));
        // Stored dimensions that differ from the design reset the split and compute everything;
        // the stored belts give the belt widths.
        TestEnv::WriteBytes(
            path, "\"Old\",\"1\"\r\n\"KH\",\"40\"\r\n\"KL\",\"100\",\"50\"\r\n\"KR\",\"12\",\"6\"\r\n");
        // The same object is loaded again after its close. The unknown "Old" line must not stop
        // the lines after it from being read.
        w->LoadForm();
        QCOMPARE(Row(w->KH, w->KL[1]), QStringList({"40", "100"}));
        // The stored belt survives the run that the stored dimensions start.
        QCOMPARE(w->KER[1]->text(), QStringLiteral("12"));
        QVERIFY(!w->KEF[0]->text().isEmpty());
        QCOMPARE(w->PV->text(), QStringLiteral("28.6"));
        QCOMPARE(w->KLR[2]->text(), QStringLiteral(" 37"));
        QVERIFY(!w->StoneG->Image.isNull());
        QVERIFY(Dialogs::Texts().isEmpty());
        w->close();
        // Stored dimensions equal to the design: thicknesses and belts, but no split yet.
        TestEnv::WriteBytes(path, "\"KH\",\"55\"\r\n\"KL\",\"120\",\"60\"\r\n\"KR\",\" 10\",\" 8\"\r\n");
        w->LoadForm();
        QCOMPARE(w->KEF[0]->text(), QStringLiteral(" 14.1"));
        QCOMPARE(w->KLR[2]->text(), QStringLiteral(" 53"));
        // The load before left 28.6 in this box, so an empty text also shows that loading clears
        // an earlier split.
        QVERIFY(w->PV->text().isEmpty());
    }

    void unloadFailureNamesTheWindowsUnload()
    {
        // A folder in the place of the parameter file: the unload cannot write it.
        QVERIFY(QDir().mkpath(TestEnv::DataPath() + "/Verre.par"));
        // The answer must be ready before close, which raises the message while it unloads.
        Dialogs::AnswerAll(vbOK);
        w->close();
        QVERIFY(!Dialogs::Texts().isEmpty());
        QVERIFY2(Dialogs::LastText().contains(QStringLiteral(" procédure Form_UnLoad dans Verre")),
                 qPrintable(Dialogs::LastText()));
        // A failed save is reported but does not keep the window open.
        QVERIFY(!w->isVisible());
    }

private:
    static QStringList Row(QLineEdit* a, QLineEdit* b) { return {a->text(), b->text()}; }
    // Created in init and deleted in cleanup, so it is valid only while a test runs.
    Verre* w = nullptr;
};

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included here,
// after the declaration.
PELVARION_TEST_MAIN(TestVerre)
#include "test_verre.moc"
