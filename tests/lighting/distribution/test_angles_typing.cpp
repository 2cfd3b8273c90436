// Hostile typing into every box of the light-distribution window, each followed by a drawing: no text
// freezes the window, closes it or reaches the error reporter. Keys typed while a drawing runs reach
// the box they were typed for; a key typed after "Dessiner" is for that button, never for a box.

#include "lighting/distribution/Angles.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/TypingSettle.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {
const QStringList kTexts = {"",        "0",      "-1",       "1e308", QString(40, u'9'), "abc",  ",",
                            "-0.0001", "1e-320", "99999999", "?",     "0.0001",          "12,5", "-",
                            ".",       "1E-5"};

// The window shown and active, every source lit by a click on "Tout allumer" and the plan drawn.
bool ShownAndLit(Angles& w)
{
    w.LoadForm();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        return false;
    QTest::mouseClick(w.Allumer, Qt::LeftButton);
    return QTest::qWaitFor([&w] { return !w.IsBusy(); });
}
} // namespace

class TestAnglesTyping : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }
    void everyBox();
    void keysTypedWhileThePlanDrawsReachTheBox_data();
    void keysTypedWhileThePlanDrawsReachTheBox();
    void aPauseKeepsWhatWasTyped_data();
    void aPauseKeepsWhatWasTyped();
    void aKeyAfterDessinerLeavesEveryBox_data();
    void aKeyAfterDessinerLeavesEveryBox();
};

void TestAnglesTyping::everyBox()
{
    Dialogs::AnswerAll(vbOK);
    Angles w;
    w.LoadForm();
    w.Allumer_Click();
    const QList<QLineEdit*> boxes = w.findChildren<QLineEdit*>();
    int index = 0;
    for (QLineEdit* box : boxes) {
        ++index;
        if (box->isReadOnly() || !box->isEnabled())
            continue;
        const QString before = box->text();
        for (const QString& text : kTexts) {
            Ui::Type(box, text);
            QVERIFY2(w.IsLoaded() && w.isVisible(),
                     qPrintable(QString::number(index) + " <- " + text + " : " + Dialogs::LastText()));
        }
        w.Calcul_Click();
        QVERIFY2(w.IsLoaded() && w.isVisible() && w.Frame->isEnabled(), qPrintable(QString::number(index)));
        Ui::Type(box, before);
    }
    for (const QString& shown : Dialogs::Texts())
        QVERIFY2(!shown.contains(QStringLiteral("Erreur")) && !shown.contains(QStringLiteral(" dans ")),
                 qPrintable(shown));
}

void TestAnglesTyping::keysTypedWhileThePlanDrawsReachTheBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("110") << QStringLiteral("110");
    QTest::newRow("125") << QStringLiteral("125");
}

void TestAnglesTyping::keysTypedWhileThePlanDrawsReachTheBox()
{
    // Every source lit, a click into the length, Ctrl+A and the new length typed at a person's pace.
    // Each key redraws the plan, which greys the boxes and lets events run: the keys that come while
    // it draws reach the length all the same, in order, and the plan follows the length as typed.
    QFETCH(QString, typed);
    Dialogs::AnswerAll(vbOK);
    Angles w;
    QVERIFY(ShownAndLit(w));
    QLineEdit* length = w.KL[1];
    QTest::mouseClick(length, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(length));

    // The keys the keyboard sends while a drawing is under way.
    int keysWhileDrawing = 0;
    const std::unique_ptr<QObject> counter(TestEnv::OnEvents([&w, &keysWhileDrawing](QObject*, QEvent* e) {
        if (e->type() == QEvent::KeyPress && e->spontaneous() && w.IsBusy())
            ++keysWhileDrawing;
    }));
    Ui::Hands hands;
    hands.Press(Qt::Key_A, Qt::ControlModifier).Type(typed).Hurry([&w] { return w.IsBusy(); });
    hands.Start();
    QTRY_VERIFY_WITH_TIMEOUT(hands.Done() && !w.IsBusy() && !Typing::Unsettled(), TestEnv::kAnswerBound);
    QVERIFY(keysWhileDrawing > 0);
    QCOMPARE(length->text(), typed);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(length));
    // The plan drawn last is the plan of the length typed: drawing it again changes nothing.
    const QString surface = w.Stot->text();
    w.Calcul_Click();
    QCOMPARE(w.Stot->text(), surface);
}

void TestAnglesTyping::aPauseKeepsWhatWasTyped_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("ramps") << 0 << QStringLiteral("12") << QStringLiteral("3");
    QTest::newRow("length") << 1 << QStringLiteral("12") << QStringLiteral("5");
}

void TestAnglesTyping::aPauseKeepsWhatWasTyped()
{
    // "12", a pause to look at the plan, then "3": the drawing the pause starts greys the boxes and
    // gives the keyboard back, and the box it gives back must not show "12" selected for the "3" to
    // replace.
    QFETCH(int, box);
    QFETCH(QString, before);
    QFETCH(QString, after);
    Dialogs::AnswerAll(vbOK);
    Angles w;
    QVERIFY(ShownAndLit(w));
    QLineEdit* typedIn = box == 0 ? w.KR[1] : w.KL[1];
    QTest::mouseClick(typedIn, Qt::LeftButton);
    QTest::keyClick(typedIn, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typedIn, before);
    QTRY_VERIFY_WITH_TIMEOUT(!Typing::Unsettled() && !w.IsBusy(), TestEnv::kAnswerBound);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(typedIn));
    QTest::keyClicks(typedIn, after);
    QTRY_VERIFY_WITH_TIMEOUT(!Typing::Unsettled() && !w.IsBusy(), TestEnv::kAnswerBound);
    // The count is written back at the pause with the blank in front that whole numbers get.
    QCOMPARE(typedIn->text().trimmed(), before + after);
}

void TestAnglesTyping::aKeyAfterDessinerLeavesEveryBox_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("whileDrawing"); // the key comes while the drawing runs, else once it ended
    QTest::newRow("length, key while drawing") << 1 << QStringLiteral("150") << true;
    QTest::newRow("length, key after drawing") << 1 << QStringLiteral("150") << false;
    QTest::newRow("ramps, key while drawing") << 0 << QStringLiteral("3") << true;
    QTest::newRow("ramps, key after drawing") << 0 << QStringLiteral("3") << false;
}

void TestAnglesTyping::aKeyAfterDessinerLeavesEveryBox()
{
    // A number typed in a box with Entrée, a click on "Dessiner", then "9": the keeper pressed the
    // button, and the "9" is for it. Every box keeps what it showed, and the keyboard is on the button.
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(bool, whileDrawing);
    Dialogs::AnswerAll(vbOK);
    Angles w;
    QVERIFY(ShownAndLit(w));
    QLineEdit* typedIn = box == 0 ? w.KR[1] : w.KL[1];
    QTest::mouseClick(typedIn, Qt::LeftButton);
    QTest::keyClick(typedIn, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typedIn, typed);
    QTest::keyClick(typedIn, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!Typing::Unsettled() && !w.IsBusy(), TestEnv::kAnswerBound);
    // The boxes the keeper types in; the results the drawing writes are its own.
    QHash<QLineEdit*, QString> shown;
    for (QLineEdit* b : w.findChildren<QLineEdit*>())
        if (!b->isReadOnly())
            shown.insert(b, b->text());

    Ui::Hands hands;
    if (whileDrawing) {
        hands.WaitFor([&w] { return w.IsBusy(); }).Type(QStringLiteral("9")).Hurry([&w] {
            return w.IsBusy();
        });
        hands.Start();
    }
    QTest::mouseClick(w.Calcul, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.IsBusy(), TestEnv::kAnswerBound);
    if (!whileDrawing) {
        hands.Type(QStringLiteral("9"));
        hands.Start();
    }
    QTRY_VERIFY_WITH_TIMEOUT(hands.Done() && !w.IsBusy() && !Typing::Unsettled(), TestEnv::kAnswerBound);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Calcul));
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        QVERIFY2(it.key()->text() == it.value(),
                 qPrintable(it.key()->objectName() + ": " + it.value() + " -> " + it.key()->text()));
}

PELVARION_TEST_MAIN(TestAnglesTyping)
#include "test_angles_typing.moc"
