// Hostile typing into every box of the logbook, adding, rewriting and drawing after each text: no
// text freezes the window, closes it, reaches the error reporter or breaks a record line.

#include "records/logbook/LogBook.h"
#include "records/logbook/logrecord.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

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
};

PELVARION_TEST_MAIN(TestLogBookTyping)
#include "test_typing.moc"
