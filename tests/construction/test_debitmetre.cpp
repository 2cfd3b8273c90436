// The flow-meter window as a user meets it: typing the measured point and the top graduation and
// reading the graduation and its flows.

#include "construction/Debitmetre.h"
#include "construction/RegisterConstructionTools.h"
#include "construction/flowmeter.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QLineEdit>
#include <cmath>

namespace {

// Both ends are included, so 1 to 9 gives nine texts; the indexes must stay within 0 to 10.
QStringList Texts(const std::array<QLineEdit*, 11>& boxes, int from, int to)
{
    QStringList t;
    for (int i = from; i <= to; ++i)
        t << boxes[i]->text();
    return t;
}

// The message expected when a flow is typed while the reference graduation is empty.
const QString kZero = QStringLiteral("La graduation ne peut pas être nulle");

} // namespace

// Each test gets a fresh environment and its own loaded window in w. Index 0 of G and D is the
// measured point, 1 to 9 are the computed marks, and 10 is the top, whose graduation is typed and
// whose flow is computed.
class TestDebitmetre : public QObject {
    Q_OBJECT
private slots:
    // Runs once, ahead of the first init(); the launcher test then asks for tool 9 and expects a
    // Debitmetre.
    void initTestCase() { RegisterConstructionTools(); }
    void init()
    {
        TestEnv::Fresh();
        w = new Debitmetre;
        w->LoadForm();
    }
    void cleanup()
    {
        delete w;
        w = nullptr;
    }

    void opensFromTheLauncherWithItsDesignTexts()
    {
        // This test works on the launcher's own window, not on w, and resets the tool windows
        // before and after so that none is carried over to or from another test.
        ResetToolWindows();
        ToolForm* tool = ToolWindow(9);
        // This check is what makes the static_cast below valid.
        QVERIFY(dynamic_cast<Debitmetre*>(tool));
        tool->LoadForm();
        QVERIFY(tool->windowTitle().startsWith(QStringLiteral("Débitmètre - ")));
        auto* d = static_cast<Debitmetre*>(tool);
        QCOMPARE(Texts(d->G, 0, 10), QStringList({"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
        QCOMPARE(Texts(d->D, 0, 10), QStringList(11, QString()));
        QVERIFY(d->G[1]->isReadOnly() && d->D[10]->isReadOnly() && !d->G[10]->isReadOnly());
        tool->close();
        // The tool keeps nothing between openings.
        QCOMPARE(QDir(TestEnv::DataPath()).entryList({"*.par"}, QDir::Files), QStringList());
        ResetToolWindows();
    }

    void graduation_data()
    {
        QTest::addColumn<QString>("g0");
        QTest::addColumn<QString>("d0");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QStringList>("graduations");
        QTest::addColumn<QStringList>("flows");
        // The flow is d0·√(g/g0): 100·√(1/4) = 50 at mark 1 and 100·√(10/4) = 158 at the top.
        // Results show three significant digits after a leading blank.
        QTest::newRow("measured at 4")
            << "4"
            << "100"
            << "10" << QStringList({" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9"})
            << QStringList({" 50", " 70.7", " 86.6", " 100", " 112", " 122", " 132", " 141", " 150", " 158"});
        // The marks are tenths of the top, so they step by 2 here; the last flow is 100·√(20/4) =
        // 223.6, shown as 224.
        QTest::newRow("top 20") << "4"
                                << "100"
                                << "20"
                                << QStringList({" 2", " 4", " 6", " 8", " 10", " 12", " 14", " 16", " 18"})
                                << QStringList({" 70.7", " 100", " 122", " 141", " 158", " 173", " 187",
                                                " 200", " 212", " 224"});
        // Below one, the zero before the point is dropped. Rounding to three digits also holds
        // above a thousand: 1500·√(3/5) = 1161.9 is shown as 1 160.
        QTest::newRow("top 5") << "5"
                               << "1500"
                               << "5"
                               << QStringList({" .5", " 1", " 1.5", " 2", " 2.5", " 3", " 3.5", " 4", " 4.5"})
                               << QStringList({" 474", " 671", " 822", " 949", " 1 060", " 1 160", " 1 250",
                                               " 1 340", " 1 420", " 1 500"});
        // An empty d0 means the flow box is left untouched, and the computed flows then read a
        // plain "0" without the leading blank.
        QTest::newRow("no flow typed")
            << "4"
            << ""
            << "10" << QStringList({" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9"})
            << QStringList(10, "0");
        // g/g0 is negative and has no real square root, hence "?" on all ten flows; the marks
        // depend on the top alone and stay right.
        QTest::newRow("negative ratio")
            << "-4"
            << "100"
            << "10" << QStringList({" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9"})
            << QStringList(10, "?");
    }
    void graduation()
    {
        QFETCH(QString, g0);
        QFETCH(QString, d0);
        QFETCH(QString, top);
        QFETCH(QStringList, graduations);
        QFETCH(QStringList, flows);
        // The reference graduation has to be typed before the flow: a flow typed without it raises
        // a message, and the test ends by requiring that none was shown.
        Ui::Type(w->G[10], top);
        Ui::Type(w->G[0], g0);
        if (!d0.isEmpty())
            Ui::Type(w->D[0], d0);
        QCOMPARE(Texts(w->G, 1, 9), graduations);
        QCOMPARE(Texts(w->D, 1, 10), flows);
        // The variable holds the target folder. Each data row writes the same file name, so the
        // last row's picture remains.
        if (qEnvironmentVariableIsSet("PELVARION_SCREENSHOTS"))
            w->grab().save(qEnvironmentVariable("PELVARION_SCREENSHOTS") + "/debitmetre.png");
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    // The flow follows the square root of the graduation across the whole scale, whatever the
    // measured point.
    void squareRootLaw()
    {
        for (double g0 : {0.5, 3.0, 7.25})
            for (int i = 1; i <= 10; ++i) {
                const double g = FlowMeter::Graduation(i, 10);
                const auto flow = FlowMeter::FlowAt(80, g, g0);
                QVERIFY(flow);
                // Comparing squares checks the law without taking a root here: with g = g0 = 3 the
                // flow is 80 and both sides are 1.
                QVERIFY(std::fabs(*flow * *flow / (80.0 * 80.0) - g / g0) < 1e-12);
            }
        // One negative graduation, on either side, gives a ratio of -0.5 and so no flow.
        QVERIFY(!FlowMeter::FlowAt(80, -2, 4));
        QVERIFY(!FlowMeter::FlowAt(80, 2, -4));
    }

    void flowWithoutReferenceIsRefused()
    {
        Ui::Type(w->G[0], "4");
        Ui::Type(w->D[0], "100");
        // Taken from a sound point, 4 for 100, so that the later comparison would notice flows
        // being recomputed or blanked.
        const QStringList before = Texts(w->D, 1, 10);
        Ui::Clear(w->G[0]);
        // A flow is refused while the reference graduation is empty: once, when the typing settles.
        Dialogs::AnswerAll(vbOK);
        Ui::Type(w->D[0], "25");
        // Two characters are typed, yet the message must be listed once.
        QCOMPARE(Dialogs::Texts(), QStringList(1, kZero));
        // 48 is vbExclamation.
        QCOMPARE(Dialogs::ShownList().front().style, 48);
        QCOMPARE(Dialogs::ShownList().front().title, w->windowTitle());
        QCOMPARE(Texts(w->D, 1, 10), before);
        // A zero reference typed in the graduation says nothing.
        Dialogs::Clear();
        Ui::Type(w->G[0], "0");
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    void commaBecomesPoint()
    {
        Ui::Type(w->G[0], "2,5");
        QCOMPARE(w->G[0]->text(), QStringLiteral("2.5"));
        Ui::Type(w->D[0], "1,5");
        QCOMPARE(w->D[0]->text(), QStringLiteral("1.5"));
        Ui::Type(w->G[10], "7,5");
        QCOMPARE(w->G[10]->text(), QStringLiteral("7.5"));
        // A tenth of 7.5 is .75, and the top flow is 1.5·√(7.5/2.5) = 2.598, shown as 2.6. Both
        // results show that the comma entries were taken as decimals.
        QCOMPARE(w->G[1]->text(), QStringLiteral(" .75"));
        QCOMPARE(w->D[10]->text(), QStringLiteral(" 2.6"));
    }

    void absurdEntriesShowQuestionMarks()
    {
        Ui::Type(w->G[0], "4");
        // Four hundred nines overflow a double, so there is no finite flow to show.
        Ui::Type(w->D[0], QString(400, u'9'));
        QCOMPARE(w->D[10]->text(), QStringLiteral("?"));
        QVERIFY(w->isVisible());
    }

private:
    // Owned by the fixture: made in init() and deleted in cleanup(), so tests must not delete it.
    Debitmetre* w = nullptr;
};

PELVARION_TEST_MAIN(TestDebitmetre)
#include "test_debitmetre.moc"
