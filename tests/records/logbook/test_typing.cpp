// Hostile typing into every box of the logbook, adding, rewriting and drawing after each text: no
// text freezes the window, closes it, reaches the error reporter or breaks a record line. A goal the
// keeper types that the logbook refuses is told in one box, shown for real, and not again.

#include "records/logbook/LogBook.h"
#include "records/logbook/logrecord.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QStringList kTexts = {"",     "0",      "-1",      "1e308",  QString(400, u'9'),
                            "abc",  ",",      "-0.0001", "1e-320", "99999999",
                            "?",    "0.0001", "12,5",    "-",      ".",
                            "1E-5", "40",     "-40",     "\"",     "8.2"};

const QString kToleranceRefused =
    QStringLiteral("La tolérance ne peut pas être inférieure à l'objectif Salinité / 100");

void WriteGoals()
{
    QDir().mkpath(TestEnv::DataPath() + "/Log Book 1");
    Logbook::RecordInput in;
    in.date = "10/11/2024 10:00:00";
    in.values[3] = "35";
    TestEnv::WriteBytes(
        TestEnv::DataPath() + "/Log Book 1/Data.par",
        JoinAnsiLines({"\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"",
                       "TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2", Logbook::BuildRecordLine(in)}));
}

} // namespace

class TestLogBookTyping : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestEnv::Fresh();
        SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, 30, 0)));
    }
    void cleanup() { SetShellClockForTests(QDateTime()); }

    void everyBox()
    {
        QDir().mkpath(TestEnv::DataPath() + "/Log Book 1");
        Logbook::RecordInput in;
        in.date = "10/11/2024 10:00:00";
        in.values[3] = "35";
        in.values[4] = "8.1";
        in.values[10] = "350";
        TestEnv::WriteBytes(
            TestEnv::DataPath() + "/Log Book 1/Data.par",
            JoinAnsiLines({"\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"",
                           "TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2", Logbook::BuildRecordLine(in)}));
        LogBook w;
        w.LoadForm();
        Dialogs::AnswerAll(vbOK);
        const QList<QLineEdit*> boxes = w.findChildren<QLineEdit*>();
        for (QLineEdit* box : boxes) {
            if (box->isReadOnly() || !box->isEnabled() || !box->isVisible())
                continue;
            for (const QString& text : kTexts) {
                Ui::Type(box, text);
                QTest::keyClick(box, Qt::Key_Return);
                w.Add_Click();
                w.Update_Click();
                w.Col_MouseDown(3, Qt::LeftButton);
                w.rHpHgraph_Click();
                QVERIFY2(w.IsLoaded() && w.isVisible(), qPrintable(box->objectName() + " <- " + text));
            }
        }
        w.Comment->setPlainText(QString(300, u'x') + "\r\n\u2028\t\"");
        w.Add_Click();
        for (int r = 0; r < w.Records->count(); ++r) {
            const QString line = w.Records->item(r)->text();
            QVERIFY2(Logbook::LineDate(line).isValid(), qPrintable(line));
            QVERIFY2(line.size() >= 118 && line.size() <= 376, qPrintable(line));
            for (int i = 1; i <= Logbook::kParams; ++i) {
                const QString v = Logbook::ValueField(line, i);
                QVERIFY2(v == Logbook::kBlankValue || std::isfinite(Logbook::SafeVal(v)), qPrintable(line));
            }
        }
        for (const QString& shown : Dialogs::Texts())
            QVERIFY2(!shown.contains(QStringLiteral("Erreur")) &&
                         !shown.contains(QStringLiteral(" dans LogBook")),
                     qPrintable(shown));
        Dialogs::AnswerAll(vbNo);
        w.UnloadForm();
    }

    void aRefusedGoalIsToldOnce_data()
    {
        QTest::addColumn<bool>("goal"); // typed in the salinity goal, else in the tolerance
        QTest::addColumn<QString>("typed");
        QTest::newRow("salinity goal 350") << true << "350";
        QTest::newRow("salinity goal 500") << true << "500";
        QTest::newRow("salinity goal 1308") << true << "1308";
        QTest::newRow("tolerance 0.3") << false << "0.3";
    }

    void aRefusedGoalIsToldOnce()
    {
        // The refusal's box shows for real and takes the keyboard from the goal boxes, as on the
        // keeper's screen; the keeper answers it with Entrée. Tab leaves the box typed in.
        QFETCH(bool, goal);
        QFETCH(QString, typed);
        WriteGoals();
        LogBook w;
        w.LoadForm();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // One box is expected: any other is unscripted and ends the test at once with its text.
        Dialogs::Handle(Dialogs::ReturnInBox);
        QLineEdit* box = goal ? w.Goal[3] : w.ObjTol;
        Ui::Keys(box, QString());
        box->selectAll();
        Ui::Keys(box, typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Ui::Pause();
        QTRY_VERIFY(QApplication::activeWindow() == &w);
        QCOMPARE(Dialogs::Texts().filter(kToleranceRefused).size(), 1);
        // What stays passes the check: neither Entrée in either box nor the keyboard leaving the
        // window brings the refusal back.
        QVERIFY(w.ObjTol->text().toDouble() >= w.Goal[3]->text().toDouble() / 100);
        for (QLineEdit* again : {w.Goal[3], w.ObjTol}) {
            again->setFocus();
            QTest::keyClick(again, Qt::Key_Return);
            Ui::Pause();
        }
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        Ui::Pause();
        QCOMPARE(Dialogs::Texts().filter(kToleranceRefused).size(), 1);
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        Dialogs::AnswerAll(vbNo);
        w.UnloadForm();
    }
};

PELVARION_TEST_MAIN(TestLogBookTyping)
#include "test_typing.moc"
