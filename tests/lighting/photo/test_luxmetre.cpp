// The lux meter as a user meets it: typing the camera's settings, pressing "Calcul", and the
// parameter file that brings the inputs back.

#include "lighting/photo/Luxmetre.h"
#include "lighting/photo/RegisterPhotoTools.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
// The exact texts of the two refusals. The rows of refusals_data() pair each text with the box
// that must then hold the focus.
const QString kIso = "La sensibilité ISO ne peut pas être inférieure à 1";
const QString kPower = "La puissance électrique ne peut pas être inférieure à 1 watt";
} // namespace

// Qt Test runs init() and cleanup() around each test and around each row of a data table, so a row
// starts with its own loaded window and no typed value or result carries over. Inputs go in
// through Fill(); results come out after a click on Calcul or, when a parameter file exists, after
// LoadForm().
class TestLuxmetre : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterPhotoTools(); }
    void init();
    void cleanup();

    void firstOpeningIsEmptyAndQuiet();
    void results_data();
    void results();
    void refusals_data();
    void refusals();
    void typingComputesNothing();
    void apertureIsCleaned();
    void parameterFileRoundTrip();
    void unknownKeyInFrontIsPassedOver();

private:
    void Fill(const QStringList& values); // Lo La W ISO V F
    Luxmetre* w = nullptr;
};

void TestLuxmetre::init()
{
    // LoadForm() reads the parameter file, so the environment is renewed first: values saved by an
    // earlier test would otherwise give a result at opening, and firstOpeningIsEmptyAndQuiet()
    // would fail.
    TestEnv::Fresh();
    ResetToolWindows();
    w = qobject_cast<Luxmetre*>(ToolWindowByName("Luxmetre"));
    QVERIFY(w);
    w->LoadForm();
}

void TestLuxmetre::cleanup()
{
    // A row that queued an answer for a dialog which did not appear fails here, even if its own
    // checks passed.
    QCOMPARE(Dialogs::Pending(), 0);
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
    w = nullptr;
}

void TestLuxmetre::Fill(const QStringList& values)
{
    // This order is the one the rows of inputs follow, and six values are expected. An empty value
    // has to empty its box, since refusals() fills the form a second time over valid figures.
    QLineEdit* boxes[6] = {w->KLo, w->KLa, w->KW, w->KISO, w->KV, w->KF};
    for (int i = 0; i < 6; ++i)
        Ui::Type(boxes[i], values[i]);
}

void TestLuxmetre::firstOpeningIsEmptyAndQuiet()
{
    // The window is reachable by its number as well as by its name, and both must give the same
    // object.
    QCOMPARE(ToolWindow(12), w);
    QVERIFY(w->windowTitle().startsWith("Luxmètre - "));
    QVERIFY(Dialogs::ShownList().empty());
    QVERIFY(w->KE->text().isEmpty());
}

void TestLuxmetre::results_data()
{
    // KE is independent of the tank and of the power. KP is KE times the surface, with 100 by 100
    // counting as one, so those rows show KE and KP equal. KR is KP per watt, taken before
    // rounding: the first row shows 300 for 50 W, yet 5 and not 6.
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("results"); // KE KP KR
    QTest::newRow("f/4 1/60 ISO 100")
        << QStringList{"120", "60", "50", "100", "60", "4"} << QStringList{" 400", " 300", " 5"};
    QTest::newRow("f/8 1/125") << QStringList{"150", "60", "100", "100", "125", "8"}
                               << QStringList{" 3.100", " 2.800", " 28"};
    QTest::newRow("f/16 1/500") << QStringList{"100", "100", "100", "100", "500", "16"}
                                << QStringList{" 49.900", " 49.900", " 499"};
    // Empty dimensions are no error: the surface is zero, so KP and KR fall to 0 while KE stays
    // that of the f/8 row.
    QTest::newRow("empty tank") << QStringList{"", "", "100", "100", "125", "8"}
                                << QStringList{" 3.100", " 0", " 0"};
    // The value 1 is the lowest accepted for ISO and W; the illuminance is then too small to reach
    // a hundred and shows as 0.
    QTest::newRow("ISO 1 and W 1") << QStringList{"10", "10", "1", "1", "1", "1"}
                                   << QStringList{" 0", " 0", " 0"};
    // KR is the telling figure here: a speed cut to 12 would still round KE to 500, but would
    // bring KR below 48.
    QTest::newRow("speed 12,5 reads 12.5")
        << QStringList{"100", "100", "10", "100", "12,5", "10"} << QStringList{" 500", " 500", " 48"};
    // The square of 1E200 is beyond a double, so the results show a question mark instead of a
    // number, and no dialog appears.
    QTest::newRow("too large") << QStringList{"1E300", "1E300", "1", "1", "1E300", "1E200"}
                               << QStringList{"?", "?", "?"};
}

void TestLuxmetre::results()
{
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, results);
    Fill(inputs);
    w->Calcul->click();
    QCOMPARE(QStringList({w->KE->text(), w->KP->text(), w->KR->text()}), results);
    QVERIFY(Dialogs::ShownList().empty());
}

void TestLuxmetre::refusals_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("ISO 0.5") << QStringList{"100", "100", "100", "0.5", "60", "4"} << kIso << "KISO";
    // Both ISO and W are wrong in this row; the ISO message proves which check comes first.
    QTest::newRow("ISO empty, ISO first") << QStringList{"100", "100", "", "", "60", "4"} << kIso << "KISO";
    QTest::newRow("W 0.9") << QStringList{"100", "100", "0.9", "100", "60", "4"} << kPower << "KW";
    // A number too large to be read as a double is refused as an ISO below 1, unlike the 1E300 of
    // the results table, which is still a valid double.
    QTest::newRow("ISO beyond a double")
        << QStringList{"100", "100", "10", "9E999", "60", "4"} << kIso << "KISO";
}

void TestLuxmetre::refusals()
{
    QFETCH(QStringList, inputs);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // A valid calculation comes first, so that there is a result on screen which the refusal must
    // leave alone.
    Fill({"120", "60", "50", "100", "60", "4"});
    w->Calcul->click();
    w->activateWindow();
    Fill(inputs);
    // The answer is queued before the click because the message box opens, and has to be closed,
    // while the click is still being handled.
    Dialogs::Answer(vbOK);
    w->Calcul->click();
    QCOMPARE(Dialogs::LastText(), message);
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    // The earlier results stay.
    QCOMPARE(w->KE->text(), QString(" 400"));
    QLineEdit* expected = focus == "KISO" ? w->KISO : w->KW;
    QCOMPARE(w->focusWidget(), expected);
}

void TestLuxmetre::typingComputesNothing()
{
    Fill({"120", "60", "50", "100", "60", "4"});
    QVERIFY(w->KE->text().isEmpty());
}

// A comma becomes a point, and characters that cannot belong to a number are dropped. Cleaning
// rewrites the text, so the caret has to be kept: had it jumped to the end, the 7 would have given
// 5.67.
void TestLuxmetre::apertureIsCleaned()
{
    Ui::Type(w->KF, "5,6");
    QCOMPARE(w->KF->text(), QString("5.6"));
    Ui::Type(w->KF, "f/8x");
    QCOMPARE(w->KF->text(), QString("8"));
    // A letter refused in the middle leaves the caret where the keeper was typing: the next digit
    // lands after the 5, as meant.
    Ui::Type(w->KF, "5.6");
    w->KF->setCursorPosition(1);
    Ui::Keys(w->KF, "x7");
    Ui::Pause();
    QCOMPARE(w->KF->text(), QString("57.6"));
}

void TestLuxmetre::parameterFileRoundTrip()
{
    Fill({"150", "60", "100", "100", "125", "8"});
    w->UnloadForm();
    const QString path = TestEnv::DataPath() + "/Luxmètre.par";
    // Unloading writes one line per key, ended by CR LF, with both dimensions under a single key.
    // The order differs from that of Fill(): the speed comes before the ISO.
    QCOMPARE(TestEnv::ReadBytes(path),
             QByteArray("\"LoLa\",\"150\",\"60\"\r\n\"W\",\"100\"\r\n\"V\",\"125\"\r\n"
                        "\"ISO\",\"100\"\r\n\"F\",\"8\"\r\n"));
    w->LoadForm();
    QCOMPARE(w->KLo->text(), QString("150"));
    QCOMPARE(w->KF->text(), QString("8"));
    // Computed once after reading.
    QCOMPARE(w->KE->text(), QString(" 3.100"));
    QCOMPARE(w->KR->text(), QString(" 28"));
}

void TestLuxmetre::unknownKeyInFrontIsPassedOver()
{
    // Unloading comes first because it writes the parameter file itself and would overwrite the
    // one prepared here. The keys after the unknown one are in reverse order, so the values can
    // only be matched by key; they are those of the first results row.
    w->UnloadForm();
    TestEnv::WriteBytes(TestEnv::DataPath() + "/Luxmètre.par",
                        "\"Old\",\"x\"\r\n\"F\",\"4\"\r\n\"ISO\",\"100\"\r\n\"V\",\"60\"\r\n\"W\",\"50\"\r\n"
                        "\"LoLa\",\"120\",\"60\"\r\n");
    w->LoadForm();
    QCOMPARE(QStringList({w->KE->text(), w->KP->text(), w->KR->text()}), QStringList({" 400", " 300", " 5"}));
}

PELVARION_TEST_MAIN(TestLuxmetre)
#include "test_luxmetre.moc"
