// The logbook window as a reef keeper meets it: opening the tank, typing a record, adding,
// rewriting, deleting, the derived boxes and goals, and the data file kept whole.

#include "records/logbook/LogBook.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "records/logbook/datafile.h"
#include "records/logbook/logrecord.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/core/UnreadLines.h"
#include "shell/dialogs/DateTime.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "shell/tool/ToolTable.h"
#include "support/ClockZones.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

using namespace Logbook;

namespace {

const QString kHeader = QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2");
const QString kGoals = QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"");
const QDateTime kNow(QDate(2024, 11, 20), QTime(21, 30, 0));

QString Line(const QString& date, const QList<QPair<int, QString>>& values,
             const QString& comment = QString(), bool withComment = false)
{
    QString l = date + u' ';
    std::array<QString, 14> v;
    for (const auto& [i, t] : values)
        v[size_t(i)] = t;
    for (int i = 1; i <= 13; ++i)
        l += v[size_t(i)].rightJustified(7, u' ');
    l += QStringLiteral("       ");
    if (withComment || !comment.isEmpty())
        l += QStringLiteral("   ") + comment;
    return l;
}

QString TankFile(int n = 1)
{
    return TestEnv::DataPath() + QStringLiteral("/Log Book %1/Data.par").arg(n);
}

void WriteTank(const QStringList& lines, int n = 1)
{
    QDir().mkpath(QFileInfo(TankFile(n)).absolutePath());
    TestEnv::WriteBytes(TankFile(n), JoinAnsiLines(lines));
}

bool Edited(QWidget* box)
{
    return box->palette().color(QPalette::Base) == QColor(Qt::white);
}

} // namespace

class TestLogBook : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensFromTheLauncherTable();
    void firstStartCreatesTheTankFolder();
    void legacyFileOpensTankZeroAndIsNoParameterFile();
    void loadShowsTheNewestRecordWithoutMarkingChanges();
    void savingWritesTheFileBackByteForByte();
    void addTakesOnlyEditedFieldsDatedNow();
    void addComputesRh2FromEditedFields();
    void tooWideValueIsRefused();
    void longCommentIsCutTo255();
    void commentLineBreaksStayInOneRecord();
    void updateReSortsStably();
    void updateWritesWhatTheKeeperChanged();
    void dateDialogRewritesTheRecord_data();
    void dateDialogRewritesTheRecord();
    void aDateDialogLeftUntouchedChangesNothing_data();
    void aDateDialogLeftUntouchedChangesNothing();
    void deleteShowsTheNextRecord();
    void noButtonsOwnActionHandsTheKeyboardOn_data();
    void noButtonsOwnActionHandsTheKeyboardOn();
    void reopenedItStartsWhereItFirstDid_data();
    void reopenedItStartsWhereItFirstDid();
    void aNumberTypedAtOnceIsRecorded_data();
    void aNumberTypedAtOnceIsRecorded();
    void emptyBoxIsNotMeasured();
    void derivedBoxes();
    void typedDensityGivesTheSalinity();
    void goalChecks_data();
    void goalChecks();
    void renameUserColumn_data();
    void renameUserColumn();
    void closing_data();
    void closing();
    void failedSaveKeepsTheWindowAndTheFile();
    void anotherWritersVersionIsKeptApart();
    void aWriteAtTheLastMomentIsKeptApartToo();
    void aSaveTheDiskDidNotConfirmIsStillTheWindows();
    void aSaveSaysOnlyWhatHappened_data();
    void aSaveSaysOnlyWhatHappened();
    void closingWithTheLauncherAsksToo();
    void historyGraphStates();
    void historyNeedsTwoPoints();
    void redoxDiagramNeedsRedoxAndPh();
    void redoxPointLabelsBoldAtTenPoints();
    void datesAtTheClocksChangesAreListedInEveryZone_data();
    void datesAtTheClocksChangesAreListedInEveryZone();
    void anHourTheClocksSkipStaysAsChosen();

private:
    LogBook* Open();
    LogBook* w = nullptr;
};

void TestLogBook::init()
{
    TestEnv::Fresh();
    SetShellClockForTests(kNow);
    RegisterLogbookTools();
    Dialogs::Clear();
}

void TestLogBook::cleanup()
{
    SetDataFileCommitHook({});
    SetWriteStepHookForTests({});
    SetWriteFailureForTests({});
    if (w) {
        Dialogs::AnswerAll(vbNo);
        delete w;
    }
    w = nullptr;
    SetShellClockForTests(QDateTime());
    TestEnv::DeleteToolWindows();
}

LogBook* TestLogBook::Open()
{
    w = new LogBook;
    w->LoadForm();
    return w;
}

void TestLogBook::opensFromTheLauncherTable()
{
    ToolForm* form = ToolWindow(4);
    QVERIFY(qobject_cast<LogBook*>(form));
    form->LoadForm();
    QVERIFY(form->isVisible());
    QVERIFY(form->windowTitle().startsWith("Log Book - "));
    form->UnloadForm();
}

void TestLogBook::firstStartCreatesTheTankFolder()
{
    Open();
    QVERIFY(QDir(TestEnv::DataPath() + "/Log Book 1").exists());
    QCOMPARE(w->TankNr->text(), QString("1"));
    QCOMPARE(w->Records->count(), 0);
    QVERIFY(!w->FileSave->isEnabled());
    QCOMPARE(w->Param[0]->text(), QString());
    QCOMPARE(w->Param[3]->text(), QString(" 0.0"));
    QVERIFY(!Edited(w->Param[3]));
}

void TestLogBook::legacyFileOpensTankZeroAndIsNoParameterFile()
{
    const QByteArray legacy =
        JoinAnsiLines({kGoals, kHeader, Line("02/03/2019 10:00:00", {{6, "8.2"}}, "vieux \"bac\"")});
    TestEnv::WriteBytes(TestEnv::DataPath() + "/Log Book.par", legacy);
    Open();
    QCOMPARE(w->TankNr->text(), QString("0"));
    QCOMPARE(w->Records->count(), 1);
    QCOMPARE(w->Param[6]->text(), QString(" 8.2"));
    w->UnloadForm();
    // The frame keeps no parameter file under the logbook's name: the legacy tank stays as it was.
    QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + "/Log Book.par"), legacy);
}

void TestLogBook::loadShowsTheNewestRecordWithoutMarkingChanges()
{
    WriteTank({"\"GoalSal\",\"1\",\"4\",\"0.1\",\"34\",\"1\"", "TmiTmxSalpHmpHsKHbKHRCa Mg ORPSr NO3PO4rH2",
               Line("20/11/2024 19:00:00", {{3, "34.5"}, {6, "8.1"}, {12, "2"}}, "nouveau"),
               Line("10/11/2024 19:00:00", {{3, "35.2"}})});
    Open();
    QCOMPARE(w->Records->count(), 2);
    QCOMPARE(w->Records->currentRow(), 0);
    QCOMPARE(w->Param[0]->text(), QString("20/11/2024 19:00:00"));
    QCOMPARE(w->Param[3]->text(), QString(" 34.5"));
    QCOMPARE(w->Comment->toPlainText(), QString("nouveau"));
    QCOMPARE(w->Goal[3]->text(), QString("34"));
    QCOMPARE(w->ObjTol->text(), QString("1"));
    QCOMPARE(w->Goal[12]->text(), QString("4"));
    QCOMPARE(w->Col[11]->text(), QString("Sr  [ppm]"));
    QCOMPARE(w->ParamCodes[11], QString("Sr "));
    QCOMPARE(w->CaCO3[6]->text(), QString(" 145"));
    QCOMPARE(w->NO3PO4X->text(), QString(" 2.00"));
    QVERIFY(!w->FileSave->isEnabled());
    QVERIFY(!Edited(w->Param[3]));
    QVERIFY(w->Del->isEnabled());
    QVERIFY(!w->Add->isEnabled());
    QVERIFY(Dialogs::ShownList().empty());
}

void TestLogBook::savingWritesTheFileBackByteForByte()
{
    const QStringList lines = {
        kGoals, kHeader, Line("20/11/2024 19:05:00", {{1, "25.5"}, {3, "35.1"}}, "pompe® nettoyée¶œillet"),
        Line("19/11/2024 00:00:00", {{12, "2.5"}, {13, "0.03"}}),
        Line("18/11/2024 07:00:00", {{6, "8.2"}}, QString(), true)};
    WriteTank(lines);
    const QByteArray before = TestEnv::ReadBytes(TankFile());
    Open();
    Dialogs::AnswerAll(vbOK); // the server is not there: the uploads' failures are reported
    QVERIFY(w->FileSave_Click());
    QCOMPARE(TestEnv::ReadBytes(TankFile()), before);
    QVERIFY(Dialogs::LastText().startsWith("Impossible de sauver les paramètres sur le serveur "));
    QVERIFY(!w->FileSave->isEnabled());
}

void TestLogBook::addTakesOnlyEditedFieldsDatedNow()
{
    WriteTank({kGoals, kHeader, Line("10/11/2024 19:00:00", {{1, "25"}, {3, "35"}, {10, "380"}}, "ancien")});
    Open();
    Ui::Type(w->Param[4], "8.2");
    Ui::Type(w->Param[5], "8,4");
    QVERIFY(w->Add->isEnabled());
    QVERIFY(!w->Del->isEnabled());
    QTest::mouseClick(w->Add, Qt::LeftButton);
    QCOMPARE(w->Records->count(), 2);
    const QString line = w->Records->item(0)->text();
    QCOMPARE(line.left(19), QString("20/11/2024 21:30:00"));
    QCOMPARE(ValueField(line, 4), QString("   8.20"));
    QCOMPARE(ValueField(line, 5), QString("   8.40"));
    for (int i : {1, 2, 3, 6, 10, 13})
        QCOMPARE(ValueField(line, i), kBlankValue);
    QCOMPARE(line.mid(111, 7), kBlankValue); // no Redox edited: no rH2
    QCOMPARE(line.size(), 118);              // no comment part
    QVERIFY(w->FileSave->isEnabled());
    QCOMPARE(w->Records->currentRow(), 0);
    QVERIFY(!Edited(w->Param[4]));
}

void TestLogBook::addComputesRh2FromEditedFields()
{
    Open();
    Ui::Type(w->Param[4], "8.0");
    Ui::Type(w->Param[5], "8.3");
    Ui::Type(w->Param[10], "350");
    Ui::Type(w->Param[13], "0.05");
    w->Add_Click();
    const QString line = w->Records->item(0)->text();
    QCOMPARE(line.mid(111, 7), QString("   35.0"));
    QCOMPARE(ValueField(line, 13), QString("   0.05"));
    QCOMPARE(ValueField(line, 10), QString("    350"));
}

void TestLogBook::tooWideValueIsRefused()
{
    Open();
    Ui::Type(w->Param[8], "123456789");
    Dialogs::Answer(vbOK);
    w->Add_Click();
    QCOMPARE(Dialogs::LastText(), QString("Valeur de Calcium [ppm] trop élevée"));
    QCOMPARE(Dialogs::ShownList().back().style, 48);
    QCOMPARE(w->Records->count(), 0);
    QVERIFY(!w->FileSave->isEnabled());
}

void TestLogBook::longCommentIsCutTo255()
{
    Open();
    Dialogs::Answer(vbOK);
    w->Comment->setFocus();
    w->Comment->insertPlainText(QString(300, u'a'));
    QCOMPARE(Dialogs::LastText(), QString("Le commentaire ne peut pas contenir plus de 255 caractères"));
    QCOMPARE(w->Comment->toPlainText(), QString(255, u'a'));
    Ui::Type(w->Param[1], "25");
    w->Add_Click();
    QCOMPARE(w->Records->item(0)->text().size(), 121 + 255);
}

void TestLogBook::commentLineBreaksStayInOneRecord()
{
    Open();
    w->Comment->setFocus();
    w->Comment->insertPlainText(QString("changement d'eau") + QChar(0x2029) + "filtre\nrincé");
    Ui::Type(w->Param[1], "25");
    w->Add_Click();
    const QString line = w->Records->item(0)->text();
    QCOMPARE(line.mid(121), QString("changement d'eau¶filtre¶rincé"));
    QCOMPARE(w->Comment->toPlainText(), QString("changement d'eau\nfiltre\nrincé"));
    Dialogs::AnswerAll(vbOK);
    w->FileSave_Click();
    QCOMPARE(ReadAnsiLinesFromFile(TankFile()).size(), 3);
}

void TestLogBook::updateReSortsStably()
{
    WriteTank({kGoals, kHeader, Line("20/11/2024 10:00:00", {{1, "1"}}),
               Line("15/11/2024 10:00:00", {{1, "2"}}), Line("15/11/2024 10:00:00", {{1, "3"}}),
               Line("01/11/2024 10:00:00", {{1, "4"}})});
    Open();
    // The newest record, moved one year back, goes below every newer record.
    w->Busy = true;
    w->Param[0]->setText("20/11/2023 10:00:00");
    w->Busy = false;
    Ui::Type(w->Param[1], "9");
    w->Update_Click();
    QStringList order;
    for (int r = 0; r < w->Records->count(); ++r)
        order << ValueField(w->Records->item(r)->text(), 1).trimmed();
    QCOMPARE(order, QStringList({"2", "3", "4", "9.0"}));
    QCOMPARE(w->Param[1]->text(), QString(" 2.0"));
    QVERIFY(w->FileSave->isEnabled());
    QVERIFY(!w->Add->isEnabled() && !w->Update->isEnabled() && !w->Del->isEnabled());
}

void TestLogBook::updateWritesWhatTheKeeperChanged()
{
    WriteTank({kGoals, kHeader,
               Line("20/11/2024 10:00:00",
                    {{3, "35.12"}, {4, "8.234"}, {5, "8.1"}, {8, "n.m."}, {10, "412.5"}}, "ancien")});
    Open();
    QVERIFY(w->Param[8]->text().trimmed().isEmpty()); // no number: not a measured 0
    Ui::Type(w->Param[5], "8.4");
    Ui::Clear(w->Param[3]);
    w->Comment->setFocus();
    w->Comment->selectAll();
    w->Comment->insertPlainText("nouveau");
    w->Update_Click();
    const QString line = w->Records->item(0)->text();
    QCOMPARE(ValueField(line, 5), QString("   8.40"));
    QCOMPARE(ValueField(line, 3), kBlankValue); // emptied by the keeper: not measured
    QCOMPARE(ValueField(line, 4), QString("  8.234"));
    QCOMPARE(ValueField(line, 8), QString("   n.m."));
    QCOMPARE(ValueField(line, 10), QString("  412.5"));
    // A pH changed: rH2 is computed again from the values as they now stand.
    QCOMPARE(line.mid(111, 7), RH2Field(8.234, 8.4, 412.5));
    QCOMPARE(line.mid(118), QString("   nouveau"));
}

void TestLogBook::dateDialogRewritesTheRecord_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("dialogStarts"); // "" when the dialog does not open
    QTest::newRow("a record's date") << "10/11/2024 19:00:00"
                                     << "10/11/2024 19:00:00";
    QTest::newRow("before 2000") << "10/11/1999 19:00:00"
                                 << "10/11/1999 19:00:00";
    QTest::newRow("after this year") << "10/11/2031 19:00:00"
                                     << "10/11/2031 19:00:00";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLogBook::dateDialogRewritesTheRecord()
{
    QFETCH(QString, shown);
    QFETCH(QString, dialogStarts);
    WriteTank(
        {kGoals, kHeader, Line("12/11/2024 19:00:00", {{1, "1"}}), Line("10/11/2024 19:00:00", {{1, "2"}})});
    Open();
    w->Busy = true;
    w->Param[0]->setText(shown);
    w->Busy = false;
    QString started;
    bool editedWhileChosen = false;
    if (!dialogStarts.isEmpty())
        Dialogs::Handle([&](DialogCall& call) {
            started = call.text;
            editedWhileChosen = Edited(w->Param[0]);
            auto* dialog = qobject_cast<DateTime*>(call.window);
            dialog->DTYear->setCurrentText("2024");
            dialog->DTMonth->setCurrentText("10");
            dialog->DTDay->setCurrentText("01");
            dialog->DTHour->setCurrentText("08");
            dialog->DTmin->setCurrentText("00");
            dialog->DTSec->setCurrentText("00");
            return QVariant(1);
        });
    QVERIFY(!Edited(w->Param[0]));
    QTest::mouseClick(w->Param[0], Qt::LeftButton);
    QCOMPARE(started, dialogStarts);
    if (dialogStarts.isEmpty()) {
        // The click alone gives the date field the edited look.
        QVERIFY(Edited(w->Param[0]));
        QCOMPARE(w->Records->item(0)->text().left(19), QString("12/11/2024 19:00:00"));
        return;
    }
    QVERIFY(editedWhileChosen);
    // The record takes the chosen date and its place in the list at once.
    QCOMPARE(w->Records->item(0)->text().left(19), QString("10/11/2024 19:00:00"));
    QCOMPARE(w->Records->item(1)->text().left(19), QString("01/10/2024 08:00:00"));
}

void TestLogBook::aDateDialogLeftUntouchedChangesNothing_data()
{
    QTest::addColumn<QString>("date");
    QTest::newRow("this year") << "10/11/2024 19:00:00";
    QTest::newRow("before 2000") << "10/11/1999 19:00:00";
    // Written on a computer whose clock was ahead of this one's.
    QTest::newRow("after this year") << "10/11/2031 19:00:00";
}

void TestLogBook::aDateDialogLeftUntouchedChangesNothing()
{
    QFETCH(QString, date);
    WriteTank({kGoals, kHeader, Line(date, {{1, "25"}})});
    Open();
    QCOMPARE(w->Param[0]->text(), date);
    QString started;
    QString shown;
    Dialogs::Handle([&](DialogCall& call) {
        started = call.text;
        auto* dialog = qobject_cast<DateTime*>(call.window);
        shown = dialog->DTDay->currentText() + u'/' + dialog->DTMonth->currentText() + u'/' +
                dialog->DTYear->currentText() + u' ' + dialog->DTHour->currentText() + u':' +
                dialog->DTmin->currentText() + u':' + dialog->DTSec->currentText();
        return Dialogs::EscapeBox(call);
    });
    QTest::mouseClick(w->Param[0], Qt::LeftButton);
    QCOMPARE(started, date);
    QCOMPARE(shown, date);
    QCOMPARE(w->Param[0]->text(), date);
    QCOMPARE(w->Records->count(), 1);
    QCOMPARE(w->Records->item(0)->text().left(19), date);
    // Nothing was changed: closing asks nothing.
    Dialogs::Clear();
    Dialogs::AnswerAll(vbNo);
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY2(Dialogs::Texts().isEmpty(), qPrintable(Dialogs::Texts().join(u'\n')));
}

void TestLogBook::deleteShowsTheNextRecord()
{
    WriteTank(
        {kGoals, kHeader, Line("12/11/2024 19:00:00", {{1, "1"}}), Line("10/11/2024 19:00:00", {{1, "2"}})});
    Open();
    QTest::mouseClick(w->Del, Qt::LeftButton);
    QCOMPARE(w->Records->count(), 1);
    QCOMPARE(w->Param[1]->text(), QString(" 2.0"));
    QVERIFY(w->Del->isEnabled());
    QVERIFY(w->FileSave->isEnabled());
    w->Del_Click();
    QCOMPARE(w->Records->count(), 0);
    QVERIFY(!w->Del->isEnabled());
    QCOMPARE(w->Param[1]->text(), QString(" 2.0"));
    w->Del_Click(); // nothing selected: nothing happens
    QCOMPARE(w->Records->count(), 0);
}

void TestLogBook::noButtonsOwnActionHandsTheKeyboardOn_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Ajouter") << "Ajouter";
    QTest::newRow("Modifier") << "Modifier";
    QTest::newRow("Supprimer") << "Supprimer";
}

void TestLogBook::noButtonsOwnActionHandsTheKeyboardOn()
{
    // Added, rewritten or deleted with the mouse: the button disables itself, and the keyboard goes
    // back to the box typed in, never on to the next button, where one Space would delete a record.
    QFETCH(QString, button);
    WriteTank(
        {kGoals, kHeader, Line("12/11/2024 19:00:00", {{1, "1"}}), Line("10/11/2024 19:00:00", {{1, "2"}})});
    Open();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QPushButton* clicked = button == "Ajouter" ? w->Add : button == "Modifier" ? w->Update : w->Del;
    if (clicked != w->Del)
        Ui::Type(w->Param[4], "8.2");
    QVERIFY(clicked->isEnabled());
    QTest::mouseClick(clicked, Qt::LeftButton);
    // "Supprimer" comes back at once for the record shown next.
    QVERIFY(clicked == w->Del || !clicked->isEnabled());
    auto records = [this] {
        QStringList lines;
        for (int i = 0; i < w->Records->count(); ++i)
            lines << w->Records->item(i)->text();
        return lines;
    };
    const QStringList kept = records();
    QCOMPARE(kept.size(), button == "Ajouter" ? 3 : button == "Modifier" ? 2 : 1);
    QWidget* keys = QApplication::focusWidget();
    auto* onButton = qobject_cast<QAbstractButton*>(keys);
    QVERIFY2(!onButton,
             qPrintable("the keyboard went on to the button " + (onButton ? onButton->text() : "")));
    if (clicked != w->Del)
        QCOMPARE(keys, static_cast<QWidget*>(w->Param[4]));
    const std::size_t shown = Dialogs::ShownList().size();
    const qsizetype opened = Dialogs::OpenedUrls().size();
    QTest::keyClick(keys ? keys : static_cast<QWidget*>(w), Qt::Key_Space);
    QCOMPARE(records(), kept);
    QCOMPARE(Dialogs::ShownList().size(), shown);
    QCOMPARE(Dialogs::OpenedUrls().size(), opened);
}

void TestLogBook::reopenedItStartsWhereItFirstDid_data()
{
    QTest::addColumn<bool>("deleteAll");
    QTest::newRow("its records deleted with the mouse") << true;
    QTest::newRow("the keyboard left on Tous les graphiques") << false;
}

void TestLogBook::reopenedItStartsWhereItFirstDid()
{
    // Closed with the keyboard anywhere, the window opens again with it where it first had it: on a
    // box, where a digit typed at once goes, never on "Tous les graphiques", where a Space opens the
    // browser.
    QFETCH(bool, deleteAll);
    WriteTank(
        {kGoals, kHeader, Line("12/11/2024 19:00:00", {{1, "1"}}), Line("10/11/2024 19:00:00", {{1, "2"}})});
    Open();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QWidget* first = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit*>(first));
    if (deleteAll) {
        while (w->Records->count() > 0 && w->Del->isEnabled())
            QTest::mouseClick(w->Del, Qt::LeftButton);
        QCOMPARE(w->Records->count(), 0);
        Dialogs::Answer(vbNo); // "Voulez-vous sauver les modifications ?"
    } else {
        w->PHP->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->PHP));
    }
    w->close();
    QVERIFY(!w->isVisible());
    w->LoadForm();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(QApplication::focusWidget(), first);
    const QString before = static_cast<QLineEdit*>(first)->text();
    const qsizetype opened = Dialogs::OpenedUrls().size();
    QTest::keyClick(QApplication::focusWidget(), '5');
    QVERIFY(static_cast<QLineEdit*>(first)->text() != before);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(Dialogs::OpenedUrls().size(), opened);
}

void TestLogBook::aNumberTypedAtOnceIsRecorded_data()
{
    QTest::addColumn<QString>("stored");     // the minimum temperature of the one record on file, if any
    QTest::addColumn<bool>("unreadLine");    // the file also holds a line no reader takes: a box is raised
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");     // "Ajouter" or "Modifier"
    QTest::addColumn<QList<double>>("recorded"); // the minimum temperatures on file after the button
    QTest::newRow("no record, 25") << "" << false << "25" << "Ajouter" << QList<double>{25.0};
    QTest::newRow("over a stored 25.0, 26") << "25.0" << false << "26" << "Ajouter" << QList<double>{25.0, 26.0};
    QTest::newRow("a stored 25.5 rewritten, 27") << "25.5" << false << "27" << "Modifier" << QList<double>{27.0};
    QTest::newRow("a stored 25.5 rewritten after the unreadable line's box, 27")
        << "25.5" << true << "27" << "Modifier" << QList<double>{27.0};
    QTest::newRow("no record after the unreadable line's box, 25")
        << "" << true << "25" << "Ajouter" << QList<double>{25.0};
}

void TestLogBook::aNumberTypedAtOnceIsRecorded()
{
    // The window opens with the keyboard in "Temp. min.", its text selected: the keeper's first key
    // replaces what it shows (0.0, or the newest record's value), and the button records what was
    // typed. The same when the file holds a line no reader takes: the box that tells it is answered
    // with Return, and the keyboard comes back to "Temp. min." with its text selected all the same.
    QFETCH(QString, stored);
    QFETCH(bool, unreadLine);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QList<double>, recorded);
    QStringList lines = {kGoals, kHeader};
    if (!stored.isEmpty())
        lines << Line("12/11/2024 19:00:00", {{1, stored}});
    if (unreadLine)
        lines << QStringLiteral("Relevé noté dans un tableur : 25,5 degrés");
    WriteTank(lines);
    if (unreadLine)
        Dialogs::Handle(Dialogs::ReturnInBox);
    Open();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(Dialogs::Pending(), 0);
    QCOMPARE(Dialogs::Texts(), unreadLine ? QStringList{UnreadLinesText(1, TankFile())} : QStringList());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->Param[1]));
    for (const QChar c : typed)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QCOMPARE(w->Param[1]->text(), typed);
    QTest::mouseClick(button == "Ajouter" ? w->Add : w->Update, Qt::LeftButton);
    QList<double> values;
    for (int i = 0; i < w->Records->count(); ++i)
        values << SafeVal(ValueField(w->Records->item(i)->text(), 1));
    std::sort(values.begin(), values.end());
    QCOMPARE(values, recorded);
}

void TestLogBook::emptyBoxIsNotMeasured()
{
    Open();
    Ui::Type(w->Param[3], "35");
    Ui::Type(w->Param[6], "8");
    Ui::Clear(w->Param[6]);
    QCOMPARE(w->CaCO3[6]->text(), kBlankValue);
    w->Add_Click();
    const QString line = w->Records->item(0)->text();
    QCOMPARE(ValueField(line, 6), kBlankValue);
    QCOMPARE(ValueField(line, 3), QString("   35.0"));
}

void TestLogBook::derivedBoxes()
{
    Open();
    Ui::Type(w->Param[1], "24");
    Ui::Type(w->Param[2], "26");
    Ui::Type(w->Param[3], "35");
    QCOMPARE(w->RhoTemp->text(), QString("Densité à  25°C"));
    QCOMPARE(w->MV->text(), QString("1023.3"));
    QCOMPARE(w->Rho->text(), QString("1.0264"));
    Ui::Type(w->CaCO3[6], "146");
    QCOMPARE(w->Param[6]->text(), QString(" 8.2"));
    QVERIFY(Edited(w->Param[6]));
    Ui::Type(w->Param[7], "10");
    QCOMPARE(w->CaCO3[7]->text(), QString(" 179"));
    // A latest nitrate of 0 lowers the upper KH norm to 7: two decimals.
    w->Records->addItem(Line("01/11/2024 10:00:00", {{12, "0"}}));
    w->BuildHisto();
    Ui::Type(w->CaCO3[6], "146");
    QCOMPARE(w->Param[6]->text(), QString(" 8.18"));
}

void TestLogBook::typedDensityGivesTheSalinity()
{
    Open();
    Ui::Type(w->Param[1], "25");
    Ui::Type(w->MV, "1023.3");
    QCOMPARE(w->Param[3]->text(), QString("35"));
    QCOMPARE(w->MV->text(), QString("1023.3"));
    QCOMPARE(w->Rho->text(), QString("1.0264"));
    QVERIFY(Edited(w->Param[3]));
    // The specific gravity of 35 stays just below 1.0264: the search stops at 35.1.
    Ui::Type(w->Rho, "1.0264");
    QCOMPARE(w->Param[3]->text(), QString("35.1"));
    QCOMPARE(w->Rho->text(), QString("1.0264"));
    QCOMPARE(w->MV->text(), QString("1023.4"));
    // A number no salinity reaches leaves the salinity alone, at once.
    w->MV->setText("99999999");
    QCOMPARE(w->Param[3]->text(), QString("35.1"));
    Ui::Type(w->MV, "900");
    QCOMPARE(w->Param[3]->text(), QString("0"));
    QCOMPARE(w->Rho->text(), QString("1"));
}

void TestLogBook::goalChecks_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("kept");
    QTest::newRow("salinity goal 0") << "goal"
                                     << "0"
                                     << "L'objectif salinité ne peut pas être nul"
                                     << "35";
    QTest::newRow("salinity goal emptied") << "goal"
                                           << ""
                                           << "L'objectif salinité ne peut pas être nul"
                                           << "35";
    QTest::newRow("tolerance too small")
        << "tol"
        << "0.3"
        << "La tolérance ne peut pas être inférieure à l'objectif Salinité / 100"
        << "1.5";
    QTest::newRow("tolerance accepted") << "tol"
                                        << "0.35"
                                        << ""
                                        << "0.35";
}

void TestLogBook::goalChecks()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, kept);
    Open();
    QLineEdit* target = box == "goal" ? w->Goal[3] : w->ObjTol;
    Dialogs::AnswerAll(vbOK);
    Ui::Type(target, typed);
    QVERIFY(Dialogs::ShownList().empty()); // nothing is refused while the user types
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(target->text(), kept);
    if (message.isEmpty()) {
        QVERIFY(Dialogs::ShownList().empty());
    } else {
        QCOMPARE(Dialogs::ShownList().front().text, message);
        QCOMPARE(Dialogs::ShownList().front().style, 16);
    }
    QVERIFY(w->FileSave->isEnabled());
}

void TestLogBook::renameUserColumn_data()
{
    QTest::addColumn<int>("first");   // the three-button question
    QTest::addColumn<bool>("typed");  // a code typed in the yellow box
    QTest::addColumn<int>("confirm"); // the yes/no confirmation
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("blanked");
    QTest::newRow("replaced") << 1 << true << int(vbYes) << "Sr  [ppm]" << true;
    QTest::newRow("refused at the end") << 1 << true << int(vbNo) << "NO2 [ppm]" << false;
    QTest::newRow("box closed") << 1 << false << 0 << "NO2 [ppm]" << false;
    QTest::newRow("question closed") << 0 << false << 0 << "NO2 [ppm]" << false;
    QTest::newRow("Non") << 2 << false << 0 << "NO2 [ppm]" << false;
}

void TestLogBook::renameUserColumn()
{
    QFETCH(int, first);
    QFETCH(bool, typed);
    QFETCH(int, confirm);
    QFETCH(QString, caption);
    QFETCH(bool, blanked);
    WriteTank({kGoals, kHeader, Line("12/11/2024 19:00:00", {{11, "0.1"}, {12, "3"}})});
    Open();
    Dialogs::Answer(first);
    if (first == 1)
        Dialogs::Handle([&](DialogCall& call) {
            if (typed)
                Ui::Type(call.window->findChild<QLineEdit*>("xxxName"), "Sr ");
            return QVariant(0);
        });
    if (confirm)
        Dialogs::Answer(confirm);
    w->Col_MouseDown(11, Qt::RightButton);
    QCOMPARE(Dialogs::Pending(), 0);
    QCOMPARE(w->Col[11]->text(), caption);
    const QString line = w->Records->item(0)->text();
    QCOMPARE(ValueField(line, 11), blanked ? kBlankValue : QString("    0.1"));
    QCOMPARE(ValueField(line, 12), QString("      3"));
    QCOMPARE(w->FileSave->isEnabled(), blanked);
    if (blanked) {
        Dialogs::AnswerAll(vbOK);
        w->FileSave_Click();
        QCOMPARE(ReadAnsiLinesFromFile(TankFile())[1], QString("TmiTmxSalpHmpHsKHbKHRCa Mg ORPSr NO3PO4rH2"));
    }
}

void TestLogBook::closing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("Oui") << int(vbYes) << true;
    QTest::newRow("Non") << int(vbNo) << false;
    QTest::newRow("closed") << 0 << false;
}

void TestLogBook::closing()
{
    QFETCH(int, answer);
    QFETCH(bool, written);
    Open();
    Ui::Type(w->Param[1], "25");
    w->Add_Click();
    Dialogs::Answer(answer);
    if (written) {
        Dialogs::Answer(vbOK); // the bar charts' upload failure
        Dialogs::Answer(vbOK); // the data file's
    }
    w->close();
    QVERIFY(!w->isVisible());
    QCOMPARE(Dialogs::ShownList().front().text, QString("Voulez-vous sauver les modifications ?"));
    QCOMPARE(QFile::exists(TankFile()), written);
}

void TestLogBook::closingWithTheLauncherAsksToo()
{
    Open();
    Ui::Type(w->Param[1], "25");
    w->Add_Click();
    Dialogs::Answer(vbYes);
    Dialogs::AnswerAll(vbOK); // the uploads' failures
    w->UnloadForm();
    QCOMPARE(Dialogs::ShownList().front().text, QString("Voulez-vous sauver les modifications ?"));
    QVERIFY(QFile::exists(TankFile()));
    // Through the close box the question is asked once.
    Dialogs::Clear();
    w->LoadForm();
    Ui::Type(w->Param[1], "26");
    w->Add_Click();
    Dialogs::Answer(vbNo);
    w->close();
    QCOMPARE(int(Dialogs::ShownList().size()), 1);
}

void TestLogBook::failedSaveKeepsTheWindowAndTheFile()
{
    WriteTank({kGoals, kHeader, Line("12/11/2024 19:00:00", {{1, "1"}})});
    const QByteArray before = TestEnv::ReadBytes(TankFile());
    Open();
    Ui::Type(w->Param[1], "25");
    w->Add_Click();
    SetDataFileCommitHook([] { return false; });
    Dialogs::Answer(vbYes);
    Dialogs::Answer(vbOK);
    w->close();
    QVERIFY(w->isVisible());
    QVERIFY(Dialogs::LastText().startsWith("Impossible d'enregistrer le fichier "));
    QCOMPARE(TestEnv::ReadBytes(TankFile()), before);
    QCOMPARE(w->Records->count(), 2);
    QVERIFY(w->FileSave->isEnabled());
}

void TestLogBook::anotherWritersVersionIsKeptApart()
{
    // Thirty records, newest first, then another program (or this one on another computer sharing
    // the data folder) writes the file while the window is open.
    QStringList lines = {kGoals, kHeader};
    for (int d = 0; d < 30; ++d)
        lines << Line(QDate(2024, 11, 19).addDays(-d).toString("dd/MM/yyyy") + " 19:00:00",
                      {{1, QString::number(24 + d % 3)}, {6, "8.1"}});
    WriteTank(lines);
    Open();
    QCOMPARE(w->Records->count(), 30);
    QStringList theirs = lines;
    theirs[2 + 5] = Line("14/11/2024 19:00:00", {{1, "25"}, {6, "7.7"}});
    theirs.insert(2, Line("20/11/2024 08:00:00", {{3, "35.3"}}, "mesure de l'autre poste"));
    const QByteArray theirBytes = JoinAnsiLines(theirs);
    TestEnv::WriteBytes(TankFile(), theirBytes);

    // The keeper changes another record and saves.
    w->Records->setCurrentRow(10);
    QCOMPARE(w->Param[0]->text(), QString("09/11/2024 19:00:00"));
    Ui::Type(w->Param[6], "9.3");
    w->Update_Click();
    Dialogs::AnswerAll(vbOK);
    QVERIFY(w->FileSave_Click());

    const DataFileContent saved = ParseDataFile(TestEnv::ReadBytes(TankFile()));
    QCOMPARE(saved.records.size(), 30);
    const auto record = [&saved](const QString& date) {
        for (const QString& line : saved.records)
            if (line.startsWith(date))
                return line;
        return QString();
    };
    QCOMPARE(ValueField(record("09/11/2024"), 6), QString("    9.3"));
    QCOMPARE(ValueField(record("14/11/2024"), 6), QString("    8.1"));
    const QString kept = TestEnv::DataPath() + "/Log Book 1/Data autre version 20241120-213000.par";
    QCOMPARE(TestEnv::ReadBytes(kept), theirBytes);
    QVERIFY(Dialogs::Texts().contains(
        "Le fichier " + TankFile() +
        " avait été modifié par un autre programme depuis son ouverture : cette autre version est conservée "
        "sous " + kept + " et vos relevés sont enregistrés."));

    // What the window wrote itself is no other writer's: the next save keeps nothing more.
    Dialogs::Clear();
    Ui::Type(w->Param[6], "9.4");
    w->Update_Click();
    Dialogs::AnswerAll(vbOK);
    QVERIFY(w->FileSave_Click());
    QCOMPARE(QDir(TestEnv::DataPath() + "/Log Book 1").entryList({"Data autre version*"}, QDir::Files).size(), 1);
    for (const QString& text : Dialogs::Texts())
        QVERIFY2(!text.contains("autre programme"), qPrintable(text));
}

void TestLogBook::aWriteAtTheLastMomentIsKeptApartToo()
{
    // Another program saves the file in place (it empties it and writes into it) once the window's
    // new content is whole on disk, just before it takes the name, and goes on writing after the
    // save: the keeper is told of one kept copy, which exists and holds that version whole.
    WriteTank({kGoals, kHeader, Line("12/11/2024 19:00:00", {{1, "24"}}),
               Line("11/11/2024 19:00:00", {{1, "25"}})});
    Open();
    w->Records->setCurrentRow(0);
    Ui::Type(w->Param[1], "26");
    w->Update_Click();
    QStringList lines = {kGoals, kHeader};
    for (int d = 0; d < 300; ++d)
        lines << Line(QDate(2024, 11, 13).addDays(-d).toString("dd/MM/yyyy") + " 08:00:00", {{3, "35.2"}},
                      "RELEVES DE L'EDITEUR, ");
    const QByteArray theirs = JoinAnsiLines(lines);
    QFile editor(TankFile());
    SetDataFileCommitHook([&] {
        if (!editor.open(QIODevice::WriteOnly))
            return false;
        editor.write(theirs.left(22));
        return editor.flush();
    });
    Dialogs::AnswerAll(vbOK);
    QVERIFY(w->FileSave_Click());
    editor.write(theirs.mid(22));
    editor.close();
    QCOMPARE(editor.error(), QFileDevice::NoError);

    const QString folder = TestEnv::DataPath() + "/Log Book 1/";
    const QString kept = folder + "Data autre version 20241120-213000.par";
    QCOMPARE(TestEnv::ReadBytes(kept), theirs);
    const DataFileContent saved = ParseDataFile(TestEnv::ReadBytes(TankFile()));
    // The keeper's records, with the change typed.
    QCOMPARE(saved.records.size(), 2);
    QVERIFY(saved.records[0].startsWith("12/11/2024 19:00:00"));
    QVERIFY(saved.records[1].startsWith("11/11/2024 19:00:00"));
    QCOMPARE(ValueField(saved.records[0], 1).trimmed().toDouble(), 26.0);
    QVERIFY(Dialogs::Texts().contains(
        "Le fichier " + TankFile() +
        " avait été modifié par un autre programme depuis son ouverture : cette autre version est conservée "
        "sous " +
        kept + " et vos relevés sont enregistrés."));
    QCOMPARE(QDir(folder).entryList({"Data*"}, QDir::Files).size(), 2);
}

// The folder's sync fails (a failing disk) once the new file has its name: the keeper is told the
// save is made but not confirmed, and the next save knows that file as the window's own.
void TestLogBook::aSaveTheDiskDidNotConfirmIsStillTheWindows()
{
    WriteTank({kGoals, kHeader, Line("12/11/2024 19:00:00", {{1, "24"}})});
    Open();
    Ui::Type(w->Param[1], "25");
    w->Add_Click();
    SetWriteFailureForTests([](WriteCall call) { return call == WriteCall::FolderSync; });
    Dialogs::AnswerAll(vbOK);
    QVERIFY(w->FileSave_Click());
    SetWriteFailureForTests({});
    QCOMPARE(ParseDataFile(TestEnv::ReadBytes(TankFile())).records.size(), 2);
    QVERIFY(Dialogs::Texts().contains(
        "Le fichier " + TankFile() +
        " a été enregistré, mais le disque n'a pas confirmé l'écriture : en cas de coupure de courant, "
        "l'ancienne version pourrait revenir.\nVérifiez le disque, puis enregistrez à nouveau."));
    for (const QString& text : Dialogs::Texts())
        QVERIFY2(!text.contains("n'a pas été modifié"), qPrintable(text));
    // The save can be made again, and the window closes without losing anything.
    QVERIFY(w->FileSave->isEnabled());

    Dialogs::Clear();
    w->Records->setCurrentRow(0);
    Ui::Type(w->Param[1], "26");
    w->Update_Click();
    Dialogs::AnswerAll(vbOK);
    QVERIFY(w->FileSave_Click());
    const DataFileContent saved = ParseDataFile(TestEnv::ReadBytes(TankFile()));
    QCOMPARE(saved.records.size(), 2);
    QCOMPARE(ValueField(saved.records[0], 1).trimmed().toDouble(), 26.0);
    QCOMPARE(QDir(TestEnv::DataPath() + "/Log Book 1").entryList({"Data autre version*"}, QDir::Files),
             QStringList());
    for (const QString& text : Dialogs::Texts())
        QVERIFY2(!text.contains("autre programme"), qPrintable(text));
    QVERIFY(!w->FileSave->isEnabled());
}

// Each save tells only what happened. A reader on the file ("tail -F") or a file system that grants
// no lease (a share, another account's file) is no other program changing it: nothing is said, and
// the copy of what the window read kept for want of a lease does not pile up (the next save and the
// closing remove it). A save that fails says why (a full disk), and where the version in place
// could not be set aside or the new file could not take its name, no other program is blamed:
// the version put back under the name is whole, and the keeper reads that it was not modified.
void TestLogBook::aSaveSaysOnlyWhatHappened_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("told"); // the failure's message ("%1": the tank's folder); empty: saved
    const QString unchanged = "\nLes données restent dans la fenêtre ; l'ancien fichier n'a pas été modifié.";
    QTest::newRow("a reader") << "reader" << QString();
    QTest::newRow("no lease") << "no lease" << QString();
    QTest::newRow("disk full") << "disk full"
                               << "\nLe disque est plein." + unchanged;
    QTest::newRow("last rename fails") << "last rename"
                                       << "\nLe disque a signalé une erreur d'écriture." + unchanged;
    QTest::newRow("set-aside fails") << "set-aside"
                                     << "\nLe disque a signalé une erreur d'écriture." + unchanged;
    QTest::newRow("no version can take the name back")
        << "put back"
        << "\nLe disque a signalé une erreur d'écriture.\nLes données restent dans la fenêtre ; le "
           "fichier n'a pas pu reprendre son nom : la version précédente est conservée sous %1/Data autre "
           "version 20241120-213000.par et le nouveau fichier sera mis en place au prochain démarrage du "
           "logiciel.";
}

void TestLogBook::aSaveSaysOnlyWhatHappened()
{
    QFETCH(QString, situation);
    QFETCH(QString, told);
    WriteTank({kGoals, kHeader, Line("12/11/2024 19:00:00", {{1, "24"}})});
    const QByteArray before = TestEnv::ReadBytes(TankFile());
    const QString folder = TestEnv::DataPath() + "/Log Book 1";
    Open();
    int moves = 0;
    SetWriteFailureErrorForTests(situation == "disk full" ? ENOSPC : EIO);
    SetWriteFailureForTests([&](WriteCall call) {
        if (situation == "no lease")
            return call == WriteCall::Lease;
        if (situation == "disk full")
            return call == WriteCall::Write;
        if (call == WriteCall::LastRename)
            return situation == "put back" || (situation == "last rename" && moves++ == 0);
        if (call == WriteCall::SetAside)
            return situation == "set-aside";
        return situation != "reader" &&
               TestEnv::FileSystemRefuses(TestEnv::FileSystem::NoExchangeLinks, call);
    });
    for (int save = 1; save <= 3; ++save) {
        // A reader following the file's name has it open at each save.
        QFile reader(TankFile());
        QVERIFY(situation != "reader" || reader.open(QIODevice::ReadOnly));
        Dialogs::Clear();
        Ui::Type(w->Param[1], QString::number(24 + save));
        w->Add_Click();
        Dialogs::AnswerAll(vbOK);
        const bool saved = w->FileSave_Click();
        for (const QString& text : Dialogs::Texts())
            QVERIFY2(!text.contains("autre programme"), qPrintable(text));
        if (!told.isEmpty()) {
            QVERIFY(!saved);
            QVERIFY2(Dialogs::LastText() == "Impossible d'enregistrer le fichier " + TankFile() + told.arg(folder),
                     qPrintable(Dialogs::LastText()));
            if (situation != "put back")
                QCOMPARE(TestEnv::ReadBytes(TankFile()), before);
            QVERIFY(w->FileSave->isEnabled());
            return;
        }
        QVERIFY(saved);
        QCOMPARE(ParseDataFile(TestEnv::ReadBytes(TankFile())).records.size(), save + 1);
        // Nothing said of the file (the publication's own messages aside).
        QVERIFY2(Dialogs::Texts().filter(TankFile()).isEmpty(), qPrintable(Dialogs::Texts().join(" | ")));
        // At most the copy of the version this save replaced, the window's own.
        QVERIFY2(QDir(folder).entryList({"Data autre version*"}, QDir::Files).size() <=
                     (situation == "no lease" ? 1 : 0),
                 qPrintable(QDir(folder).entryList(QDir::Files).join(", ")));
    }
    // The closing leaves no copy of the tank's file.
    w->close();
    QCOMPARE(QDir(folder).entryList({"Data*"}, QDir::Files), QStringList{"Data.par"});
}

void TestLogBook::historyGraphStates()
{
    WriteTank({kGoals, kHeader, Line("12/11/2024 19:00:00", {{6, "8.1"}, {7, "15"}, {10, "350"}}),
               Line("05/11/2024 19:00:00", {{6, "8.4"}, {7, "16"}, {10, "360"}}, "ICP"),
               Line("01/11/2024 19:00:00", {{6, "8.9"}, {7, "17"}, {10, "340"}})});
    Open();
    w->Col_MouseDown(6, Qt::LeftButton);
    QVERIFY(w->HistoFrame->isVisible());
    QVERIFY(!w->BarSizeFrame->isVisible());
    QCOMPARE(w->HistoMode, 1);
    QCOMPARE(w->HistoFirst, 6);
    const double min = w->Axis.min, max = w->Axis.max;
    // The Redox as second parameter is ignored: the first axis stays.
    w->Col_MouseDown(10, Qt::LeftButton);
    QCOMPARE(w->HistoMode, 1);
    QCOMPARE(w->HistoParam[2], 0);
    QCOMPARE(w->Axis.min, min);
    QCOMPARE(w->Axis.max, max);
    // The tooltip shows the home point nearest to the mouse (the laboratory value is no point).
    QCOMPARE(int(w->PointTable.size()), 2);
    w->Graph_MouseMove(QPointF(w->Graph[1]->width() - 1, 10));
    QVERIFY(w->Legend1->isVisible());
    QVERIFY(w->Legend1->text().contains("KH bac : 8.1"));
    // Its date as French writes it, never "12 Nov 2024".
    QVERIFY(w->Legend1->text().contains("12/11/2024"));
    QStringList pointDates;
    for (const auto& point : w->PointTable)
        pointDates << point.DateText;
    pointDates.sort();
    QCOMPARE(pointDates, (QStringList{"01/11/2024 19:00", "12/11/2024 19:00"}));
    // Corrected by the older analysis: 8.1 × 8.4 / 8.9 = 7.6449, two decimals.
    QVERIFY(w->Legend1->text().contains("(7.64)"));
    // KH of the reactor shares the tank KH's scale.
    w->Col_MouseDown(7, Qt::LeftButton);
    QCOMPARE(w->HistoMode, 0);
    QCOMPARE(w->HistoParam[2], 7);
    QVERIFY(w->Axis.max >= 17);
    // A Redox graph is complete at once.
    w->Col_MouseDown(10, Qt::LeftButton);
    QCOMPARE(w->HistoMode, 0);
    QCOMPARE(int(w->HistoRH2.size()), 1 + 3);
    // Switching the trend redraws the first parameter alone.
    w->Trend->setChecked(false);
    QCOMPARE(w->HistoParam[1], 10);
    QVERIFY(Dialogs::ShownList().empty());
    // Selecting a record brings the bar charts back.
    w->Records->setCurrentRow(1);
    QVERIFY(!w->HistoFrame->isVisible());
}

void TestLogBook::historyNeedsTwoPoints()
{
    WriteTank({kGoals, kHeader, Line("12/11/2024 19:00:00", {{6, "8.1"}}),
               Line("05/11/2024 19:00:00", {{7, "16"}})});
    Open();
    Dialogs::Answer(vbOK);
    w->Col_MouseDown(6, Qt::LeftButton);
    QVERIFY(Dialogs::LastText().startsWith(
        "Pour tracer l'histogramme il faut au moins 2 points.\nDans les données KH bac"));
    QCOMPARE(w->HistoMode, 0);
    QVERIFY(!w->HistoFrame->isVisible());
}

void TestLogBook::redoxDiagramNeedsRedoxAndPh()
{
    Open();
    Dialogs::Answer(vbOK);
    w->rHpHgraph_Click();
    QCOMPARE(Dialogs::LastText(),
             QString("Pour dessiner le graphique Redox/pH il faut connaître le Redox et le pH !"));
    Ui::Type(w->Param[5], "8.3");
    Ui::Type(w->Param[10], "350");
    w->rHpHgraph_Click();
    QCOMPARE(int(Dialogs::ShownList().size()), 1);
    QVERIFY(w->GraphSize[1]->isChecked());
    QVERIFY(w->Graph[1]->isVisible());
}

void TestLogBook::redoxPointLabelsBoldAtTenPoints()
{
    Open();
    Ui::Type(w->Param[5], "8.3");
    Ui::Type(w->Param[10], "350");
    w->rHpHgraph_Click();
    QVERIFY(Dialogs::ShownList().empty());
    // The point's labels are the only black ink of the right half above the pH scale: "ORP=350" over
    // the point, "pHs=8.30" and "rH2=..." beside it, one line under the other.
    const QImage& image = w->Graph[1]->Image;
    int top = -1, bottom = -1;
    for (int j = 0; j < image.height() * 85 / 100; ++j)
        for (int i = image.width() / 2; i < image.width(); ++i) {
            const QColor c = image.pixelColor(i, j);
            if (c.red() < 60 && c.green() < 60 && c.blue() < 60) {
                top = top < 0 ? j : top;
                bottom = j;
                break;
            }
        }
    QVERIFY(top >= 0);
    // The picture keeps its own size for what is drawn next.
    QFont label = w->Graph[1]->ChartFont;
    QCOMPARE(label.pointSizeF(), 8.25);
    QVERIFY(!label.bold());
    // From the top of "ORP" to the foot of "rH2": two lines and a capital of the bold 10 pt font.
    label.setPointSizeF(10);
    label.setBold(true);
    const QFontMetricsF m(label);
    const double expected = 2 * m.height() + m.capHeight();
    QVERIFY2(std::abs(bottom - top + 1 - expected) <= 3,
             qPrintable(QString("ink %1 px, expected %2").arg(bottom - top + 1).arg(expected)));
}

void TestLogBook::datesAtTheClocksChangesAreListedInEveryZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("januaryOffset");
    for (const TestEnv::ClockZone& zone : TestEnv::kClockZones)
        QTest::newRow(zone.name) << QByteArray(zone.name) << zone.januaryOffset;
}

// A tank written at the hours the clocks of Paris, New York and Chatham skip or repeat, opened in each
// zone: every record is listed and drawn as written, and a save gives the file back byte for byte.
void TestLogBook::datesAtTheClocksChangesAreListedInEveryZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, januaryOffset);
    const TestEnv::ZoneForTest inZone(zone.constData());
    QCOMPARE(TestEnv::ZoneForTest::JanuaryOffset(), januaryOffset);
    SetShellClockForTests(QDateTime(QDate(2026, 12, 1), QTime(20, 0)));

    QStringList records;
    for (const TestEnv::ChangeHourDate& date : TestEnv::kChangeHourDates)
        records << Line(date.text, {{6, QString::number(6 + records.size())}}, date.name);
    SortNewestFirst(records);
    WriteTank(QStringList{kGoals, kHeader} + records);
    const QByteArray before = TestEnv::ReadBytes(TankFile());
    Dialogs::AnswerAll(vbOK); // a box here would say a line could not be read: it is answered, then read
    Open();
    QCOMPARE(Dialogs::Texts(), QStringList());
    QStringList listed;
    for (int i = 0; i < w->Records->count(); ++i)
        listed << w->Records->item(i)->text();
    QCOMPARE(listed, records);
    QCOMPARE(w->Param[0]->text(), records.first().left(19));

    w->Col_MouseDown(6, Qt::LeftButton);
    QVERIFY(w->HistoFrame->isVisible());
    QStringList drawn, written;
    for (const auto& point : w->PointTable)
        drawn << point.DateText;
    for (const QString& record : records)
        written << record.left(16);
    drawn.sort();
    written.sort();
    QCOMPARE(drawn, written);

    Dialogs::AnswerAll(vbOK); // the server is not there: the uploads' failures are reported
    QVERIFY(w->FileSave_Click());
    QCOMPARE(TestEnv::ReadBytes(TankFile()), before);
}

// The keeper in Paris dates a record in the night the clocks go forward, saves and opens the tank again,
// then opens it with the computer set to New York.
void TestLogBook::anHourTheClocksSkipStaysAsChosen()
{
    const QString chosen = QStringLiteral("29/03/2026 02:30:00");
    std::optional<TestEnv::ZoneForTest> inZone;
    inZone.emplace("Europe/Paris");
    QCOMPARE(TestEnv::ZoneForTest::JanuaryOffset(), 3600);
    SetShellClockForTests(QDateTime(QDate(2026, 4, 2), QTime(20, 0)));
    WriteTank({kGoals, kHeader, Line("29/03/2026 19:00:00", {{6, "8.3"}}),
               Line("28/03/2026 02:30:00", {{6, "8.1"}}), Line("27/03/2026 02:30:00", {{6, "8.0"}})});
    Open();
    QCOMPARE(w->Param[0]->text(), QString("29/03/2026 19:00:00"));
    Dialogs::Handle([&](DialogCall& call) {
        auto* dialog = qobject_cast<DateTime*>(call.window);
        dialog->DTHour->setCurrentText("02");
        dialog->DTmin->setCurrentText("30");
        return QVariant(1);
    });
    QTest::mouseClick(w->Param[0], Qt::LeftButton);
    QCOMPARE(w->Param[0]->text(), chosen);
    QCOMPARE(w->Records->count(), 3);
    QCOMPARE(w->Records->item(0)->text().left(19), chosen);
    Dialogs::AnswerAll(vbOK); // the server is not there: the uploads' failures are reported
    QVERIFY(w->FileSave_Click());
    const QByteArray saved = TestEnv::ReadBytes(TankFile());
    QVERIFY(saved.contains(("\r\n" + chosen + "    ").toLatin1()));

    // Opened again, here and then in New York: the record is listed, drawn a calendar day from its
    // neighbours, and the dialog starts from its date.
    for (const char* zone : {"Europe/Paris", "America/New_York"}) {
        inZone.reset();
        inZone.emplace(zone);
        Dialogs::AnswerAll(vbNo);
        delete w;
        w = nullptr;
        Dialogs::Clear();
        Dialogs::AnswerAll(vbOK);
        Open();
        QVERIFY2(Dialogs::Texts().isEmpty(), qPrintable(Dialogs::Texts().join(u'\n')));
        QCOMPARE(w->Records->count(), 3);
        QCOMPARE(w->Records->item(0)->text().left(19), chosen);
        QCOMPARE(w->Param[0]->text(), chosen);
        w->Col_MouseDown(6, Qt::LeftButton);
        QCOMPARE(int(w->PointTable.size()), 3);
        std::vector<std::pair<QString, int>> points;
        for (const auto& point : w->PointTable)
            points.emplace_back(point.DateText, point.X);
        std::sort(points.begin(), points.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        QCOMPARE(points[2].first, chosen.left(16));
        QVERIFY2(
            std::abs((points[1].second - points[0].second) - (points[2].second - points[1].second)) <= 1,
            qPrintable(
                QString("%1, %2, %3").arg(points[0].second).arg(points[1].second).arg(points[2].second)));
        w->Records->setCurrentRow(0);
        QString started;
        Dialogs::Handle([&](DialogCall& call) {
            started = call.text;
            return QVariant(1);
        });
        QTest::mouseClick(w->Param[0], Qt::LeftButton);
        QCOMPARE(started, chosen);
        QCOMPARE(w->Param[0]->text(), chosen);
        Dialogs::AnswerAll(vbOK);
        QVERIFY(w->FileSave_Click());
        QCOMPARE(TestEnv::ReadBytes(TankFile()), saved);
    }
}

PELVARION_TEST_MAIN(TestLogBook)
#include "test_logbook.moc"
