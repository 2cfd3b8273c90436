// Tanks, the laboratory correction calculator and the hand-off to the Ca/Mg/alkalinity diagram.

#include "chemistry/CaMgKH.h"
#include "chemistry/RegisterChemistryTools.h"
#include "records/logbook/LogAdjust.h"
#include "records/logbook/LogBook.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "records/logbook/datafile.h"
#include "records/logbook/labadjust.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/files/LinkedWork.h"
#include "shell/tool/ToolTable.h"
#include "support/SilentShare.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <algorithm>

using namespace Logbook;

namespace {

// Three characters a column, with no separator, so short names are padded ("Ca ", "Mg "). Counted
// from 1, the position is the index used throughout the tests: 3 Sal, 6 KHb, 8 Ca, 9 Mg, 11 NO2,
// 12 NO3. Moving a name here would silently shift what the numbers in Line's value lists mean.
const QString kHeader = QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2");
// First line of a data file, above kHeader. Tests that compare only the records skip these two
// lines with mid(2).
const QString kGoals = QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"");

// Builds one record as fixed-width text. The values are pairs of column number and text, in any
// order; a number given twice keeps the last text. Numbers must stay within 1 to 13: 0 is accepted
// but not written, and a higher one would index past the array.
QString Line(const QString& date, const QList<QPair<int, QString>>& values,
             const QString& comment = QString())
{
    QString l = date + u' ';
    std::array<QString, 14> v;
    for (const auto& [i, t] : values)
        v[size_t(i)] = t;
    // Columns not given are null strings, which rightJustified turns into 7 blanks, so later
    // columns keep their place. After the 19-character date and a space, column 6 fills offsets 55
    // to 61, and "8.0" stands at 59 to 61. A text longer than 7 characters is not cut and would
    // push the rest along.
    for (int i = 1; i <= 13; ++i)
        l += v[size_t(i)].rightJustified(7, u' ');
    // The fourteenth column of kHeader, left blank in these records; without it the comment would
    // start 7 characters too early.
    l += QStringLiteral("       ");
    if (!comment.isEmpty())
        l += QStringLiteral("   ") + comment;
    return l;
}

// Data file of tank n, in that tank's own folder. The older single-tank file is "Log Book.par",
// directly in the data folder.
QString TankFile(int n)
{
    return TestEnv::DataPath() + QStringLiteral("/Log Book %1/Data.par").arg(n);
}

// A click on the scroll bar's upper arrow (towards the higher tanks), as the mouse gives it.
QPoint UpperArrow(QScrollBar* bar)
{
    // The arrow's place depends on the style and the bar's state, so the style is asked instead of
    // assuming pixels. SubLine is the arrow that lowers the value, and since the value is the
    // maximum less the tank number, a lower value is a higher tank.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()
        ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, bar)
        .center();
}

// Weekly records, newest first, as many as asked. With 5 the first line is k = 4, 29/01/2019 with
// 8 in column 6, and the last is k = 0, 01/01/2019 with 7 and the comment "note 0". The varying
// values and scattered comments make a lost, doubled or reordered record show up in a list
// comparison.
QStringList ManyRecords(int count)
{
    QStringList lines;
    const QDate first(2019, 1, 1);
    for (int k = count - 1; k >= 0; --k)
        lines << Line(first.addDays(7 * k).toString("dd/MM/yyyy") + " 09:00:00",
                      {{3, "35"}, {6, QString::number(7 + k % 3)}},
                      k % 5 ? QString() : "note " + QString::number(k));
    return lines;
}

void WriteFile(const QString& path, const QStringList& lines)
{
    // The folder has to exist before the bytes are written; mkpath also succeeds when it is
    // already there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestEnv::WriteBytes(path, JoinAnsiLines(lines));
}

} // namespace

// Drives a real LogBook window over data files written beforehand, then checks the window, the
// files on disk and the boxes shown. A test writes its files, calls Open, and sets the answers to
// the message boxes before the action that raises them, since that action does not return until
// they are answered. The Tank scroll bar runs backwards: its value is 9 less the tank number, so 8
// is tank 1, 7 is tank 2, and 9 is tank 0, the single-tank file. Window, clock, commit hook and
// dialog answers are shared state that init and cleanup set and reset around each test.
class TestTanks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void correctionArithmetic_data();
    void correctionArithmetic();
    void correctionDialog();
    void correctionDialogMenusStandAtTheRight();
    void handOff_data();
    void handOff();
    void arrowTowardsTankZeroBouncesBack();
    void switchingTanks_data();
    void switchingTanks();
    void conversionFromTheSingleTankFile();
    void failedConversionKeepsTheSingleTankFile();
    void oneClickIsOneStepWhateverBoxesOpen_data();
    void oneClickIsOneStepWhateverBoxesOpen();
    void conversionKeepsEveryRecord_data();
    void conversionKeepsEveryRecord();
    void oneWheelNotchIsOneStep_data();
    void oneWheelNotchIsOneStep();
    void aTankFolderThatDoesNotAnswerIsToldAndKept();

private:
    LogBook* Open();
    // The window under test, owned here. Open sets it and cleanup deletes it, so a test that
    // deletes it itself must reopen or null it before returning.
    LogBook* w = nullptr;
};

void TestTanks::init()
{
    TestEnv::Fresh();
    // A fixed evening, later than the records dated the same morning, so that what depends on the
    // current time does not vary from run to run.
    SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, 30, 0)));
    RegisterLogbookTools();
    RegisterChemistryTools();
}

void TestTanks::cleanup()
{
    // Qt Test runs cleanup even when a check has failed halfway, so the failing commit hook is
    // removed here and not at the end of the test that sets it.
    SetDataFileCommitHook({});
    if (w) {
        // Has to come before the delete: a window with unsaved changes may ask about them while
        // closing, and no one is there to answer.
        Dialogs::AnswerAll(vbNo);
        delete w;
    }
    w = nullptr;
    SetShellClockForTests(QDateTime());
    TestEnv::DeleteToolWindows();
}

// Creates and loads the window on whatever files are in place, so they must be written first. The
// previous pointer is overwritten without being deleted.
LogBook* TestTanks::Open()
{
    w = new LogBook;
    w->LoadForm();
    return w;
}

void TestTanks::correctionArithmetic_data()
{
    QTest::addColumn<float>("home");
    QTest::addColumn<float>("lab");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QString>("typedHome");
    QTest::addColumn<QString>("labShown");
    QTest::addColumn<QString>("typedLab");
    QTest::addColumn<QString>("homeShown");
    // The factor is laboratory over home: 8 / 9.6 = 0.833. A typed home value is multiplied by it,
    // 10 x 0.833 = 8.33, and a typed laboratory value is divided by it, 7.5 / 0.833 = 9.0. The
    // leading blank in the results is part of the expected text.
    QTest::newRow("alkalinity") << 9.6f << 8.0f << "0.833"
                                << "10"
                                << " 8.33"
                                << "7.5"
                                << " 9";
    // Nothing can be divided by a home value of 0, so the factor is a question mark, and it
    // carries over to both conversions.
    QTest::newRow("home of 0") << 0.0f << 8.0f << "?  "
                               << "10"
                               << "?  "
                               << "7.5"
                               << "?  ";
    // A laboratory value of 0: no home value corresponds to a typed laboratory value.
    QTest::newRow("laboratory 0") << 5.0f << 0.0f << "0"
                                  << "10"
                                  << "0"
                                  << "7.5"
                                  << "?  ";
    // A missing laboratory value gives a factor of 1, so both conversions return the typed number
    // unchanged.
    QTest::newRow("no analysis") << 5.0f << MissingValue << "1"
                                 << "10"
                                 << " 10"
                                 << "7.5"
                                 << " 7.5";
}

void TestTanks::correctionArithmetic()
{
    QFETCH(float, home);
    QFETCH(float, lab);
    QFETCH(QString, factor);
    QFETCH(QString, typedHome);
    QFETCH(QString, labShown);
    QFETCH(QString, typedLab);
    QFETCH(QString, homeShown);
    QCOMPARE(FactorText(home, lab), factor);
    // The conversions start from the factor's text, already rounded to three decimals, as the
    // dialog displays it. With the unrounded ratio, the expected results could differ in the last
    // digit.
    QCOMPARE(LabFromHome(factor, typedHome), labShown);
    QCOMPARE(HomeFromLab(factor, typedLab), homeShown);
}

void TestTanks::correctionDialog()
{
    // The newest line, marked "ICP" in its comment, supplies the laboratory value; the line of the
    // day before supplies the home value. Column 1 has a home value only, and its laboratory box
    // is expected to be disabled.
    WriteFile(TankFile(1), {kGoals, kHeader, Line("20/11/2024 10:00:00", {{6, "8.0"}}, "ICP"),
                            Line("19/11/2024 10:00:00", {{6, "9.6"}, {1, "25"}})});
    Open();
    QString home, lab, factor, col11;
    // Starts as true so that the check below fails if the handler did not run.
    bool labEnabled = true;
    QString converted;
    // The handler runs while ICPadj_Click is still waiting on the dialog. What it reads is copied
    // out and compared afterwards, because QCOMPARE returns without a value and so cannot be used
    // in a lambda that returns a QVariant.
    Dialogs::Handle([&](DialogCall& call) {
        auto* d = qobject_cast<LogAdjust*>(call.window);
        home = d->Home[6]->text();
        lab = d->Labo[6]->text();
        factor = d->CorrFact[6]->text();
        col11 = d->Col[11]->text();
        labEnabled = d->Labo[1]->isEnabled();
        // Typing a home value recomputes the laboratory box from the factor shown: 10 x 0.833
        // gives 8.33.
        Ui::Type(d->Home[6], "10");
        converted = d->Labo[6]->text();
        return QVariant(0);
    });
    w->ICPadj_Click();
    QCOMPARE(Dialogs::ShownList().front().name, QString("LogAdjust"));
    QCOMPARE(home, QString(" 9.6"));
    QCOMPARE(lab, QString(" 8"));
    QCOMPARE(factor, QString("0.833"));
    QCOMPARE(col11, QString("NO2"));
    QVERIFY(!labEnabled);
    QCOMPARE(converted, QString(" 8.33"));
}

void TestTanks::correctionDialogMenusStandAtTheRight()
{
    Open();
    QStringList titles;
    QList<QRect> places; // in the dialog's coordinates, left to right as drawn
    int width = 0;
    Dialogs::Handle([&](DialogCall& call) {
        auto* d = qobject_cast<LogAdjust*>(call.window);
        d->show();
        // Menu positions are only settled once the window is laid out and exposed. If that fails,
        // the lists stay empty and the count of 3 below reports it.
        if (!QTest::qWaitForWindowExposed(d))
            return QVariant(0);
        width = d->width();
        for (QMenuBar* bar : d->findChildren<QMenuBar*>())
            for (QAction* a : bar->actions())
                if (!a->isSeparator() && bar->isVisible()) {
                    titles << a->text();
                    const QRect r = bar->actionGeometry(a);
                    // Each bar gives positions in its own coordinates; they are mapped to the
                    // dialog so that menus from different bars can be compared. The list runs
                    // parallel to titles.
                    places << QRect(bar->mapTo(d, r.topLeft()), r.size());
                }
        return QVariant(0);
    });
    w->ICPadj_Click();
    QCOMPARE(titles.size(), 3);
    QStringList byPlace = titles;
    // Sorts the titles by left edge, finding each rectangle through the title's index, which works
    // only while the titles are distinct.
    std::sort(byPlace.begin(), byPlace.end(), [&](const QString& a, const QString& b) {
        return places[titles.indexOf(a)].left() < places[titles.indexOf(b)].left();
    });
    QCOMPARE(byPlace, (QStringList{"Héberger", "Aide", "Le Forum Tirvane"}));
    // Together at the right end: the last ends at the dialog's edge, the first starts past its middle.
    QRect all;
    for (const QRect& r : places)
        all |= r;
    // QRect::right is the last pixel inside, so a menu flush with the edge gives width - 1; up to
    // 11 pixels of margin are accepted besides.
    QVERIFY2(all.right() >= width - 12 && all.right() < width, qPrintable(QString::number(all.right())));
    QVERIFY2(all.left() > width / 2, qPrintable(QString::number(all.left())));
}

void TestTanks::handOff_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<float>("nitrate");
    QTest::newRow("empty logbook") << QStringList{} << false << 0.0f;
    // The values are spread over two records: nitrate in the newer, the rest in the older. The
    // diagram must get the latest value of each column, not just the newest record's.
    QTest::newRow("latest values") << QStringList{Line("20/11/2024 10:00:00", {{12, "4"}}),
                                                  Line("19/11/2024 10:00:00",
                                                       {{3, "34"}, {6, "8"}, {8, "410"}, {9, "1300"}})}
                                   << true << 4.0f;
    // Nitrate is optional: without it the diagram still opens and gets 0. The empty logbook above
    // is refused instead.
    QTest::newRow("no nitrate") << QStringList{Line("19/11/2024 10:00:00",
                                                    {{3, "34"}, {6, "8"}, {8, "410"}, {9, "1300"}})}
                                << true << 0.0f;
}

void TestTanks::handOff()
{
    QFETCH(QStringList, records);
    QFETCH(bool, opened);
    QFETCH(float, nitrate);
    WriteFile(TankFile(1), QStringList{kGoals, kHeader} + records);
    Open();
    // An answer is set only when the refusal message is due.
    if (!opened)
        Dialogs::Answer(vbOK);
    w->ViewCaMgKH_Click();
    auto* diagram = qobject_cast<CaMgKH*>(ToolWindowByName("CaMgKH"));
    QCOMPARE(diagram->IsLoaded(), opened);
    if (!opened) {
        QCOMPARE(Dialogs::LastText(),
                 QString("Le module CaMgKH a besoin de la salinité, du KH et des taux de Ca et de Mg"));
        return;
    }
    QCOMPARE(diagram->SalValue, 34.0f);
    QCOMPARE(diagram->KHValue, 8.0f);
    QCOMPARE(diagram->CaValue, 410.0f);
    QCOMPARE(diagram->MgValue, 1300.0f);
    QCOMPARE(diagram->NO3Value, nitrate);
    diagram->UnloadForm();
}

void TestTanks::arrowTowardsTankZeroBouncesBack()
{
    Open();
    QCOMPARE(w->Tank->value(), 8);
    // Value 9 would be tank 0, which stands for the single-tank file. There is none here, so the
    // bar returns to 8 with no box opened.
    w->Tank->setValue(9);
    QCOMPARE(w->Tank->value(), 8);
    QCOMPARE(w->TankNr->text(), QString("1"));
    QVERIFY(Dialogs::ShownList().empty());
}

void TestTanks::switchingTanks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Non drops the changes") << int(vbNo) << false;
    QTest::newRow("Oui saves them") << int(vbYes) << true;
}

void TestTanks::switchingTanks()
{
    QFETCH(int, answer);
    QFETCH(bool, saved);
    WriteFile(TankFile(2), {kGoals, kHeader, Line("02/11/2024 10:00:00", {{1, "22"}})});
    Open();
    Ui::Type(w->Param[1], "25");
    w->Add_Click();
    // Answers are used up in the order the boxes appear: the save question, then the two upload
    // failures if something was saved, then the folder message. An answer missing or out of place
    // would go to the wrong box.
    Dialogs::Answer(answer);
    if (saved) {
        Dialogs::Answer(vbOK); // the bar charts' upload failure
        Dialogs::Answer(vbOK); // the data file's
    }
    Dialogs::Answer(vbOK); // the folder message
    w->Tank->setValue(7);
    QCOMPARE(w->TankNr->text(), QString("2"));
    QCOMPARE(Dialogs::LastText(), "Répertoire du bac n°2\r\n" + TestEnv::DataPath() + "/Log Book 2");
    // Tank 1 had no file before, so its existence tells whether the new record was saved or
    // dropped.
    QCOMPARE(QFile::exists(TankFile(1)), saved);
    QCOMPARE(w->Records->count(), 1);
    QCOMPARE(w->Param[1]->text(), QString(" 22.0"));
    QVERIFY(!w->FileSave->isEnabled());
    // A tank never used: its folder is made, its list is empty.
    Dialogs::Answer(vbOK);
    // Value 4 is tank 5. Nothing has been edited since the last switch, so no save question comes
    // and one answer is enough.
    w->Tank->setValue(4);
    QVERIFY(QDir(TestEnv::DataPath() + "/Log Book 5").exists());
    QCOMPARE(w->Records->count(), 0);
}

void TestTanks::conversionFromTheSingleTankFile()
{
    const QStringList lines = {kGoals, kHeader, Line("02/11/2019 10:00:00", {{6, "8.2"}}, "ancien bac")};
    WriteFile(TestEnv::DataPath() + "/Log Book.par", lines);
    Open();
    QCOMPARE(w->TankNr->text(), QString("0"));
    // With a single-tank file present the window opens on tank 0, at the bar's top value, instead
    // of tank 1.
    QCOMPARE(w->Tank->value(), 9);
    Dialogs::Answer(vbYes); // manage several tanks
    Dialogs::Answer(vbOK);  // the bar charts' upload failure
    Dialogs::Answer(vbOK);  // the data file's
    Dialogs::Answer(vbOK);  // the folder message
    w->Tank->setValue(8);
    QCOMPARE(w->TankNr->text(), QString("1"));
    QVERIFY(!QFile::exists(TestEnv::DataPath() + "/Log Book.par"));
    // The old file is moved into tank 1's folder under its own name, and its lines are also the
    // content of the new Data.par.
    QCOMPARE(ReadAnsiLinesFromFile(TestEnv::DataPath() + "/Log Book 1/Log Book.par"), lines);
    QCOMPARE(ReadAnsiLinesFromFile(TankFile(1)), lines);
    QCOMPARE(w->Records->count(), 1);
    QVERIFY(Dialogs::Texts()[0].startsWith("Gestion de plusieurs bacs.\nTous les fichiers"));
    // The forum's banner is fetched under the please-wait window, which is gone again; without a
    // server it fails with no message and no file.
    QVERIFY(FromAnsi(TestEnv::ReadBytes(LogFilePath())).contains("Réorganisation des fichiers"));
    QVERIFY(!WaitWindow());
    QVERIFY(!QFile::exists(TestEnv::DataPath() + "/LeForumTirvane700.jpg"));
}

void TestTanks::failedConversionKeepsTheSingleTankFile()
{
    const QStringList lines = {kGoals, kHeader, Line("02/11/2019 10:00:00", {{6, "8.2"}})};
    WriteFile(TestEnv::DataPath() + "/Log Book.par", lines);
    const QByteArray before = TestEnv::ReadBytes(TestEnv::DataPath() + "/Log Book.par");
    Open();
    // Makes the commit of a data file report failure. It is set after Open so that only the
    // conversion meets it.
    SetDataFileCommitHook([] { return false; });
    Dialogs::AnswerAll(vbYes);
    w->Tank->setValue(8);
    // Compared byte for byte: a failed conversion must not even rewrite the old file, and the
    // window stays on tank 0 with its record.
    QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + "/Log Book.par"), before);
    QCOMPARE(w->TankNr->text(), QString("0"));
    QVERIFY(Dialogs::Texts().join("|").contains("est conservé."));
    QCOMPARE(w->Records->count(), 1);
}

void TestTanks::oneClickIsOneStepWhateverBoxesOpen_data()
{
    QTest::addColumn<bool>("singleTankFile");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<int>("answer"); // to every question
    QTest::addColumn<QString>("tank");
    // The start is tank 1, or tank 0 when there is a single-tank file, so one step ends on 2 or on
    // 1. Declining the conversion stays on 0.
    QTest::newRow("folder message") << false << false << int(vbNo) << "2";
    QTest::newRow("save question, Non") << false << true << int(vbNo) << "2";
    QTest::newRow("save question, Oui") << false << true << int(vbYes) << "2";
    QTest::newRow("conversion, Oui") << true << false << int(vbYes) << "1";
    QTest::newRow("conversion, Non") << true << false << int(vbNo) << "0";
    QTest::newRow("save and conversion, Oui") << true << true << int(vbYes) << "1";
}

void TestTanks::oneClickIsOneStepWhateverBoxesOpen()
{
    QFETCH(bool, singleTankFile);
    QFETCH(bool, unsaved);
    QFETCH(int, answer);
    QFETCH(QString, tank);
    const QStringList records = ManyRecords(5);
    if (singleTankFile)
        WriteFile(TestEnv::DataPath() + "/Log Book.par", QStringList{kGoals, kHeader} + records);
    else
        WriteFile(TankFile(1), QStringList{kGoals, kHeader} + records);
    WriteFile(TankFile(2), {kGoals, kHeader, Line("02/11/2024 10:00:00", {{1, "22"}})});
    Open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    if (unsaved)
        Ui::Type(w->Goal[12], "6");
    // While each box is open, the press keeps repeating and the keeper clicks again: neither may
    // start a second switch, and the press no longer repeats once a box is up.
    int boxes = 0;
    QStringList repeating;
    // Called for each box while the switch is still in progress and the mouse button still down.
    // It tries a programmed step and a full click, then lets pending events run, so that a step
    // merely postponed would happen too.
    Dialogs::HandleAll([&](DialogCall& call) {
        ++boxes;
        if (w->Tank->Repeating())
            repeating << call.text;
        w->Tank->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QTest::mousePress(w->Tank, Qt::LeftButton, {}, UpperArrow(w->Tank));
        QTest::mouseRelease(w->Tank, Qt::LeftButton, {}, UpperArrow(w->Tank));
        QCoreApplication::processEvents();
        // A box with the yes/no bits gets the row's answer, any other gets OK.
        return call.style & vbYesNo ? QVariant(answer) : QVariant(vbOK);
    });
    QTest::mousePress(w->Tank, Qt::LeftButton, {}, UpperArrow(w->Tank));
    // The step may come through the event loop after the press, hence the wait. The button is
    // released only afterwards, so the press is a held one throughout the boxes.
    QTRY_VERIFY(boxes > 0);
    QTest::mouseRelease(w->Tank, Qt::LeftButton, {}, UpperArrow(w->Tank));
    QCoreApplication::processEvents();
    QVERIFY2(repeating.isEmpty(), qPrintable(repeating.join(" | ")));
    QCOMPARE(w->TankNr->text(), tank);
    // The arrow stands at the tank shown, tank 0 included when it is kept.
    QCOMPARE(w->Tank->value(), w->Tank->maximum() - tank.toInt());
    // One folder message means one completed step, even when the conversion was declined.
    QCOMPARE(Dialogs::Texts().filter("Répertoire du bac n°").size(), 1);
    // A tank's folder is made on its first visit, so a folder from 3 upwards would betray a
    // further step. Folder 2 is there from the start.
    for (int n = 3; n <= 9; ++n)
        QVERIFY2(!QDir(TestEnv::DataPath() + QString("/Log Book %1").arg(n)).exists(),
                 qPrintable(QString::number(n)));
    // The tank shown is the one its number says, its records and no other's.
    if (tank == "2") {
        QCOMPARE(w->Records->count(), 1);
        QCOMPARE(w->Param[0]->text(), QString("02/11/2024 10:00:00"));
        QCOMPARE(ReadAnsiLinesFromFile(TankFile(1)).mid(2), records);
    } else {
        QCOMPARE(w->Records->count(), records.size());
        QCOMPARE(w->Param[0]->text(), records.front().left(19));
    }
    if (tank == "1")
        QCOMPARE(ReadAnsiLinesFromFile(TankFile(1)).mid(2), records);
}

void TestTanks::conversionKeepsEveryRecord_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<int>("save");       // answer to the save question
    QTest::addColumn<int>("conversion"); // answer to the conversion question
    QTest::addColumn<int>("others");     // answer to every other box
    // Gives 18 rows: 2 conversion answers by 3 for the other boxes, once for the saved case and
    // twice for the unsaved one.
    for (bool unsaved : {false, true})
        for (int save : {int(vbYes), int(vbNo)})
            for (int conversion : {int(vbYes), int(vbNo)})
                for (int others : {int(vbOK), int(vbYes), int(vbNo)}) {
                    if (!unsaved && save == vbNo)
                        continue; // no save question to answer
                    QTest::addRow("%s%s, conversion %s, others %d", unsaved ? "unsaved, save " : "saved",
                                  unsaved ? (save == vbYes ? "Oui" : "Non") : "",
                                  conversion == vbYes ? "Oui" : "Non", others)
                        << unsaved << save << conversion << others;
                }
}

void TestTanks::conversionKeepsEveryRecord()
{
    QFETCH(bool, unsaved);
    QFETCH(int, save);
    QFETCH(int, conversion);
    QFETCH(int, others);
    const QString legacy = TestEnv::DataPath() + "/Log Book.par";
    const QStringList records = ManyRecords(37);
    WriteFile(legacy, QStringList{kGoals, kHeader} + records);
    Open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Records->count(), 37);
    if (unsaved)
        Ui::Type(w->Goal[12], "6");
    // Boxes are recognised by how their text begins, since which ones open, and in what order,
    // depends on the row.
    Dialogs::HandleAll([&](DialogCall& call) {
        if (call.text.startsWith("Voulez-vous sauver les modifications"))
            return QVariant(save);
        if (call.text.startsWith("Gestion de plusieurs bacs."))
            return QVariant(conversion);
        // Whatever else opens (upload failures, the histograms' question) meets the same press.
        w->Tank->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return QVariant(others);
    });
    QTest::mousePress(w->Tank, Qt::LeftButton, {}, UpperArrow(w->Tank));
    QTRY_VERIFY(!Dialogs::ShownList().empty());
    QTest::mouseRelease(w->Tank, Qt::LeftButton, {}, UpperArrow(w->Tank));
    QCoreApplication::processEvents();
    if (conversion == vbYes) {
        QCOMPARE(w->TankNr->text(), QString("1"));
        QCOMPARE(ParseDataFile(TestEnv::ReadBytes(TankFile(1))).records, records);
        // The single-tank file is kept, and the keeper is told where.
        QVERIFY(!QFile::exists(legacy));
        const QString kept = TestEnv::DataPath() + "/Log Book 1/Log Book.par";
        QCOMPARE(ParseDataFile(TestEnv::ReadBytes(kept)).records, records);
        QVERIFY(Dialogs::Texts().filter("Répertoire du bac n°1").join("").contains("conservé sous " + kept));
    } else {
        QCOMPARE(w->TankNr->text(), QString("0"));
        // Only the records are compared: saving the edited goal before declining the conversion
        // may rightly change the file's first line.
        QCOMPARE(ParseDataFile(TestEnv::ReadBytes(legacy)).records, records);
        QVERIFY(!QFile::exists(TankFile(1)));
    }
    QCOMPARE(w->Records->count(), 37);
    for (int n = 2; n <= 9; ++n)
        QVERIFY(!QDir(TestEnv::DataPath() + QString("/Log Book %1").arg(n)).exists());
}

void TestTanks::oneWheelNotchIsOneStep_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("notch"); // 1 rolls up, towards the higher tanks; -1 down
    QTest::addColumn<int>("to");
    QTest::newRow("tank 1, up") << 1 << 1 << 2;
    QTest::newRow("tank 1, down: bounces") << 1 << -1 << 1;
    QTest::newRow("tank 2, up") << 2 << 1 << 3;
    QTest::newRow("tank 2, down") << 2 << -1 << 1;
    QTest::newRow("tank 9, up: bounces") << 9 << 1 << 9;
    QTest::newRow("tank 9, down") << 9 << -1 << 8;
}

void TestTanks::oneWheelNotchIsOneStep()
{
    QFETCH(int, from);
    QFETCH(int, notch);
    QFETCH(int, to);
    Open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    if (from != 1) {
        Dialogs::Answer(vbOK); // the folder message
        // The starting tank is reached before anything is edited, so only the folder message has
        // to be answered.
        w->Tank->setValue(w->Tank->maximum() - from);
    }
    QCOMPARE(w->TankNr->text(), QString::number(from));
    // An edit not saved yet: a step asks about it as a click does, a bounce asks nothing.
    Ui::Type(w->Goal[12], "6");
    QVERIFY(w->FileSave->isEnabled());
    // Forgets the folder message of the move to the starting tank, so that the list checked below
    // holds the boxes of this notch alone.
    Dialogs::Clear();
    Dialogs::HandleAll(
        [](DialogCall& call) { return call.style & vbYesNo ? QVariant(vbNo) : QVariant(vbOK); });
    const QPoint at = w->Tank->rect().center();
    // One notch is DefaultDeltasPerStep, 120 eighths of a degree. Rolling up is positive and
    // lowers the bar's value, which raises the tank number: from tank 2, +120 goes to 3 and -120
    // to 1.
    QWheelEvent roll(at, w->Tank->mapToGlobal(at), QPoint(),
                     QPoint(0, notch * QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->Tank, &roll);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(w->TankNr->text(), QString::number(to));
    QCOMPARE(w->Tank->value(), w->Tank->maximum() - to);
    if (to == from) {
        QVERIFY(Dialogs::ShownList().empty());
    } else {
        QCOMPARE(Dialogs::Texts(),
                 QStringList({"Voulez-vous sauver les modifications avant de changer de bac ?",
                              QStringLiteral("Répertoire du bac n°%1\r\n").arg(to) + TestEnv::DataPath() +
                                  QStringLiteral("/Log Book %1").arg(to)}));
    }
    // Only the tanks started from and arrived at may have a folder. Tank 1 is left out of the
    // check, being the one opened first.
    for (int n = 2; n <= 9; ++n)
        QCOMPARE(QDir(TestEnv::DataPath() + QString("/Log Book %1").arg(n)).exists(), n == from || n == to);
    // The arrow keeps pointing the right way: a click on its upper arrow goes one tank up.
    if (to < 9) {
        Dialogs::Clear();
        Dialogs::HandleAll(
            [](DialogCall& call) { return call.style & vbYesNo ? QVariant(vbNo) : QVariant(vbOK); });
        QTest::mouseClick(w->Tank, Qt::LeftButton, {}, UpperArrow(w->Tank));
        QTRY_COMPARE(w->TankNr->text(), QString::number(to + 1));
        QCOMPARE(w->Tank->value(), w->Tank->maximum() - to - 1);
    }
}

PELVARION_TEST_MAIN(TestTanks)
#include "test_tanks.moc"

// "Log Book 1" a link to a NAS switched off: the Log Book says so, naming the folder, and shows the tank
// empty, its records neither read nor written over; another tank is chosen, saved, and the Log Book
// closed, none of it waiting on the share. Back, the share holds tank 1's records as they were.
void TestTanks::aTankFolderThatDoesNotAnswerIsToldAndKept()
{
    const QString nas = TestEnv::Root() + "/nas";
    const QString link = TestEnv::DataPath() + "/Log Book 1";
    QStringList tank1 = {kGoals, kHeader};
    for (int day = 1; day <= 5; ++day)
        tank1 << Line(QStringLiteral("%1/11/2024 10:00:00").arg(day, 2, 10, QLatin1Char('0')), {{1, "24"}});
    // Written while the share still answers; the bytes kept here are the reference for the last
    // comparison.
    WriteFile(nas + "/bac1/Data.par", tank1);
    const QByteArray stored = TestEnv::ReadBytes(nas + "/bac1/Data.par");
    QVERIFY(QFile::link(nas + "/bac1", link));
    WriteFile(TankFile(2), {kGoals, kHeader, Line("02/11/2024 10:00:00", {{1, "22"}})});
    const QString away = "Le dossier du bac n°1 (" + link + ") ne répond pas";
    // Counts the boxes naming the unanswering folder over everything shown so far, so the expected
    // number rises from 1 to 2 on the second visit.
    const auto toldAway = [&away] {
        return std::count_if(Dialogs::ShownList().begin(), Dialogs::ShownList().end(),
                             [&away](const Dialogs::Shown& s) { return s.text.startsWith(away); });
    };

    SilentShare share(nas);
    // Where a silent share cannot be set up the test is skipped with the reason, not failed.
    if (!share.Silent())
        QSKIP(qPrintable(share.Refusal()));
    // Answering no to the save question lets the window leave tank 1 with its unsaved record
    // without trying to write there.
    Dialogs::HandleAll([](DialogCall& call) {
        return QVariant(int(call.text.startsWith("Voulez-vous sauver") ? vbNo : vbOK));
    });
    // Set before Open so that loading, switching, saving and closing are all covered by the check
    // on Held.
    share.Watch(TestEnv::kAnswerBound);
    Open();
    QVERIFY(w->IsLoaded());
    QCOMPARE(w->TankNr->text(), QString("1"));
    QCOMPARE(toldAway(), 1);
    QCOMPARE(w->Records->count(), 0);

    // Tank 2 answers: its records, a new one, saved.
    w->Tank->setValue(7);
    QCOMPARE(w->TankNr->text(), QString("2"));
    QCOMPARE(w->Records->count(), 1);
    Ui::Type(w->Param[1], "25");
    w->Add_Click();
    QVERIFY(w->FileSave_Click());
    QCOMPARE(ParseDataFile(TestEnv::ReadBytes(TankFile(2))).records.size(), qsizetype(2));

    // Back to tank 1: told again, and nothing is saved there.
    w->Tank->setValue(8);
    QCOMPARE(w->TankNr->text(), QString("1"));
    QCOMPARE(toldAway(), 2);
    QCOMPARE(w->Records->count(), 0);
    Ui::Type(w->Param[1], "26");
    w->Add_Click();
    // The save must report failure: tank 1 looks empty only because it could not be read, and
    // writing that list would replace its five records.
    QVERIFY(!w->FileSave_Click());
    // Closed before the share returns, so that closing too is tried against silence.
    w->UnloadForm();
    QVERIFY2(!share.Held(), "the Log Book waited on the share that does not answer");

    share.BringBack();
    // The looks still held there come back, as they do once a share answers again.
    QVERIFY(SettledAside(TestEnv::kAnswerBound));
    QCOMPARE(TestEnv::ReadBytes(nas + "/bac1/Data.par"), stored);
    // The link itself must survive; a real folder in its place would hide the records on the
    // share.
    QVERIFY(QFileInfo(link).isSymLink());
    // Empties the list of boxes, so that the count of 0 at the end concerns only the second
    // opening.
    Dialogs::Clear();
    Dialogs::AnswerAll(vbOK);
    // Open overwrites the pointer, so the first window has to be deleted here.
    delete w;
    Open();
    QCOMPARE(w->TankNr->text(), QString("1"));
    QCOMPARE(w->Records->count(), 5);
    QCOMPARE(toldAway(), 0);
}
