// The standard message box closed without a button: a yes/no question waits for its answer, a box
// with a cancel-like button closes as that button.

#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

namespace {

enum class Gesture { Escape, CloseButton };

// Escape as the keyboard gives it: to the widget with the focus, from where it reaches the box.
void PressEscape(QMessageBox* box)
{
    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
    QTest::keyClick(target, Qt::Key_Escape);
}

// The title bar's close button: the window system asks the window to close.
void PressCloseButton(QMessageBox* box)
{
    box->windowHandle()->close();
}

} // namespace

class TestQuestions : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }

    void closedWithoutAButton_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("gesture");
        QTest::addColumn<int>("closedAs"); // 0: the box stays open
        QTest::newRow("Oui/Non, Escape") << int(vbYesNo + vbQuestion) << int(Gesture::Escape) << 0;
        QTest::newRow("Oui/Non, close button") << int(vbYesNo + vbQuestion) << int(Gesture::CloseButton) << 0;
        QTest::newRow("Oui/Non/Annuler, Escape")
            << int(vbYesNoCancel + vbQuestion) << int(Gesture::Escape) << int(vbCancel);
        QTest::newRow("Oui/Non/Annuler, close button")
            << int(vbYesNoCancel + vbQuestion) << int(Gesture::CloseButton) << int(vbCancel);
        QTest::newRow("OK/Annuler, close button")
            << int(vbOKCancel + vbExclamation) << int(Gesture::CloseButton) << int(vbCancel);
        QTest::newRow("OK, Escape") << int(vbInformation) << int(Gesture::Escape) << int(vbOK);
    }
    void closedWithoutAButton()
    {
        QFETCH(int, style);
        QFETCH(int, gesture);
        QFETCH(int, closedAs);
        const QString text = QStringLiteral("Voulez-vous sauver les modifications avant de changer de bac ?");
        bool stayedOpen = false;
        Dialogs::Handle([&](DialogCall& call) {
            // Once the box is up: the gesture, twice, then, if it is still there, the keeper's answer.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                for (int k = 0; k < 2 && box->isVisible(); ++k) {
                    if (Gesture(gesture) == Gesture::Escape)
                        PressEscape(box);
                    else
                        PressCloseButton(box);
                    QCoreApplication::processEvents();
                }
                stayedOpen = box->isVisible();
                if (stayedOpen)
                    box->button(QMessageBox::Yes)->click();
            });
            return call.real();
        });
        const int answer = MsgBoxLogged(text, style, QStringLiteral("Log Book"));
        QCOMPARE(stayedOpen, closedAs == 0);
        QCOMPARE(answer, closedAs == 0 ? int(vbYes) : closedAs);
        // The answer logged is the one given, never a "Non" nobody chose.
        const QString log = FromAnsi(TestEnv::ReadBytes(LogFilePath()));
        QVERIFY2(log.contains(AnswerName(answer)), qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("Non")), 0);
    }

    // The three-button dialog from the keyboard: its default button (the first, or the second when
    // asked) has the focus, Enter or Space presses the button with the focus, Tab moves on to the next.
    void threeButtonsFromTheKeyboard_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("answer");
        QTest::newRow("Enter") << 48 << QList<int>{Qt::Key_Return} << 1;
        QTest::newRow("Space") << 48 << QList<int>{Qt::Key_Space} << 1;
        QTest::newRow("Tab, Enter") << 48 << QList<int>{Qt::Key_Tab, Qt::Key_Return} << 2;
        QTest::newRow("Tab twice, Enter") << 48 << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << 3;
        QTest::newRow("second by default, Enter") << int(48 | vbDefaultButton2) << QList<int>{Qt::Key_Return} << 2;
        QTest::newRow("second by default, Tab, Enter")
            << int(48 | vbDefaultButton2) << QList<int>{Qt::Key_Tab, Qt::Key_Return} << 3;
    }
    void threeButtonsFromTheKeyboard()
    {
        QFETCH(int, style);
        QFETCH(QList<int>, keys);
        QFETCH(int, answer);
        int defaultButton = -1;
        QString focused;
        Dialogs::Handle([&](DialogCall& call) {
            defaultButton = static_cast<MyMsgBox*>(call.window)->DefaultButton();
            QTimer::singleShot(0, [&] {
                QWidget* box = QApplication::activeModalWidget();
                QVERIFY(box);
                QVERIFY(QTest::qWaitForWindowActive(box));
                if (QWidget* f = box->focusWidget())
                    focused = f->property("text").toString();
                // The keeper reads the box before answering it: a Tab typed as it rose was meant for
                // the window under it.
                QTest::qWait(700);
                for (const int key : keys) {
                    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
                    QTest::keyClick(target, Qt::Key(key));
                    QCoreApplication::processEvents();
                }
                if (box->isVisible())
                    box->close();
            });
            return call.real();
        });
        const int got =
            MsgBoxEx(style, QStringLiteral("Pelvarion - AVERTISSEMENT"),
                     QStringLiteral("Les résultats sont des estimations."), QStringLiteral("J'ai compris"),
                     QStringLiteral("Plus tard"), QStringLiteral("Je refuse"));
        const int first = style & vbDefaultButton2 ? 2 : 1;
        QCOMPARE(focused, first == 2 ? QStringLiteral("Plus tard") : QStringLiteral("J'ai compris"));
        // What a script reads as Enter's answer is the button Enter presses.
        QCOMPARE(defaultButton, first);
        QCOMPARE(got, answer);
    }
};

PELVARION_TEST_MAIN(TestQuestions)
#include "test_questions.moc"
