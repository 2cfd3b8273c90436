// Where the keyboard is, in a small tool with the usual shapes: two boxes, a record list with
// "Ajouter" that disables itself once the record is added, "Supprimer" next to it that deletes, a
// button that hides itself, a frame hidden by its own button, and a plain button to Tab to.
//   - A button that disables or hides itself gives the keyboard back to the box last typed in (else
//     the window's first box), its text selected, never to the next button: a Space typed at once
//     acts on nothing.
//   - The keeper's own Tab and clicks, and a handler's own setFocus, are left as they are.
//   - A window larger than the screen is shown in a scroll area, which never takes the keyboard: the
//     window opens with it where it has it on a screen that holds it whole.
//   - A window opened again starts with the keyboard where it started at its first opening.

#include "shell/keyboard/FocusKeeper.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/tool/ToolForm.h"
#include "support/TestEnv.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

class Fiche : public ToolForm {
public:
    // `wide`: the contents are larger than any screen the tests run on. `focusOn`: the box the window's
    // construction puts the keyboard on (-1: none, Qt then gives it the first control).
    explicit Fiche(bool wide = false, int focusOn = -1, bool withBoxes = true)
        : ToolForm(QStringLiteral("Fiche"), QStringLiteral("Fiche d'essai"))
    {
        auto* body = new QWidget(this);
        auto* column = new QVBoxLayout(body);
        if (withBoxes) {
            for (QLineEdit** box : {&First, &Second}) {
                *box = new QLineEdit(body);
                column->addWidget(*box);
            }
        }
        Add = new QPushButton(QStringLiteral("Ajouter"), body);
        Del = new QPushButton(QStringLiteral("Supprimer"), body);
        Hider = new QPushButton(QStringLiteral("Masquer"), body);
        Frame = new QGroupBox(QStringLiteral("Cadre"), body);
        auto* inFrame = new QVBoxLayout(Frame);
        CloseFrame = new QPushButton(QStringLiteral("Fermer le cadre"), Frame);
        inFrame->addWidget(CloseFrame);
        Own = new QPushButton(QStringLiteral("Vers la seconde case"), body);
        All = new QPushButton(QStringLiteral("Tous les graphiques"), body);
        for (QWidget* w : std::initializer_list<QWidget*>{Add, Del, Hider, Frame, Own, All})
            column->addWidget(w);
        if (wide)
            body->setMinimumSize(2600, 1500);
        setCentralWidget(body);
        connect(Add, &QPushButton::clicked, this, [this] {
            ++records;
            Add->setEnabled(false);
            Del->setEnabled(true);
        });
        connect(Del, &QPushButton::clicked, this, [this] {
            --records;
            Add->setEnabled(true);
        });
        connect(Hider, &QPushButton::clicked, Hider, &QWidget::hide);
        connect(CloseFrame, &QPushButton::clicked, Frame, &QWidget::hide);
        // A handler that puts the keyboard where it wants it: that choice wins.
        connect(Own, &QPushButton::clicked, this, [this] {
            if (Second)
                Second->setFocus();
            Own->setEnabled(false);
        });
        connect(All, &QPushButton::clicked, this, [this] { ++opened; });
        if (focusOn == 0 && First)
            First->setFocus();
        if (focusOn == 1 && Second)
            Second->setFocus();
    }
    QLineEdit* First = nullptr;
    QLineEdit* Second = nullptr;
    QPushButton *Add, *Del, *Hider, *CloseFrame, *Own, *All;
    QGroupBox* Frame;
    int records = 0;
    int opened = 0;
};

// Opens the window as the launcher does and waits for it to be the keeper's window.
void Open(ToolForm* w)
{
    w->LoadForm();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCoreApplication::processEvents();
}

QString Named(QWidget* w)
{
    if (!w)
        return QStringLiteral("no control");
    if (auto* b = qobject_cast<QPushButton*>(w))
        return QStringLiteral("the button ") + b->text();
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
}

} // namespace

class TestKeyboardPlace : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestEnv::Fresh();
        Typing::SetSettleDelay(30);
    }
    void cleanup() { TestEnv::DeleteToolWindows(); }

    void aButtonThatGoesAwayGivesTheKeyboardBack_data();
    void aButtonThatGoesAwayGivesTheKeyboardBack();
    void aWindowWithoutBoxesKeepsItOnNoControl();
    void whileAnotherWindowIsActiveToo_data();
    void whileAnotherWindowIsActiveToo();
    void theKeepersTabAndAHandlersChoiceStand();
    void aScrollAreaNeverTakesTheKeyboard_data();
    void aScrollAreaNeverTakesTheKeyboard();
    void aReopenedWindowStartsWhereItFirstDid_data();
    void aReopenedWindowStartsWhereItFirstDid();
};

void TestKeyboardPlace::aButtonThatGoesAwayGivesTheKeyboardBack_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("typedInSecond"); // else nothing was typed: the first box takes it
    for (const char* button : {"Ajouter", "Masquer", "Fermer le cadre"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 after typing").arg(button))) << button << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, nothing typed").arg(button))) << button << false;
    }
}

void TestKeyboardPlace::aButtonThatGoesAwayGivesTheKeyboardBack()
{
    QFETCH(QString, button);
    QFETCH(bool, typedInSecond);
    auto* w = new Fiche;
    Open(w);
    if (typedInSecond)
        Ui::Type(w->Second, QStringLiteral("12"));
    w->Del->setEnabled(false);
    QPushButton* clicked = button == "Ajouter" ? w->Add : button == "Masquer" ? w->Hider : w->CloseFrame;
    QTest::mouseClick(clicked, Qt::LeftButton);
    QVERIFY(!clicked->isEnabled() || !clicked->isVisible());
    QWidget* expected = typedInSecond ? w->Second : w->First;
    QVERIFY2(QApplication::focusWidget() == expected,
             qPrintable(QStringLiteral("the keyboard is on ") + Named(QApplication::focusWidget())));
    // A Space sent where the keyboard is acts on no button: the record stays, nothing opens.
    // The box shows its text selected, as Tab leaves it: the Space replaces it.
    const int records = w->records;
    QCOMPARE(static_cast<QLineEdit*>(expected)->selectedText(), static_cast<QLineEdit*>(expected)->text());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(w->records, records);
    QCOMPARE(w->opened, 0);
    QCOMPARE(static_cast<QLineEdit*>(expected)->text(), QStringLiteral(" "));
}

void TestKeyboardPlace::aWindowWithoutBoxesKeepsItOnNoControl()
{
    auto* w = new Fiche(false, -1, false);
    Open(w);
    QTest::mouseClick(w->Add, Qt::LeftButton);
    QCOMPARE(w->records, 1);
    QVERIFY(!w->Add->isEnabled());
    QVERIFY2(QApplication::focusWidget() == nullptr,
             qPrintable(QStringLiteral("the keyboard is on ") + Named(QApplication::focusWidget())));
    QTest::keyClick(w, Qt::Key_Space);
    QCOMPARE(w->records, 1);
    QCOMPARE(w->opened, 0);
}

void TestKeyboardPlace::whileAnotherWindowIsActiveToo_data()
{
    QTest::addColumn<bool>("hidden"); // else disabled
    QTest::newRow("disabled") << false;
    QTest::newRow("hidden") << true;
}

void TestKeyboardPlace::whileAnotherWindowIsActiveToo()
{
    // The button's handler raised a box (another window has the activation) before the button went
    // away: once the window is active again, the keyboard is in the box typed in.
    QFETCH(bool, hidden);
    auto* w = new Fiche;
    Open(w);
    Ui::Type(w->Second, QStringLiteral("4"));
    QPushButton* button = hidden ? w->Hider : w->Add;
    button->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), button);
    QWidget box;
    box.setWindowTitle(QStringLiteral("Une question"));
    box.show();
    box.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    if (hidden)
        button->hide();
    else
        button->setEnabled(false);
    box.hide();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY2(QApplication::focusWidget() == w->Second,
             qPrintable(QStringLiteral("the keyboard is on ") + Named(QApplication::focusWidget())));
}

void TestKeyboardPlace::theKeepersTabAndAHandlersChoiceStand()
{
    auto* w = new Fiche;
    Open(w);
    Ui::Type(w->First, QStringLiteral("3"));
    // Tab from a button that shows and is enabled goes on to the next one, as ever.
    w->Del->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(w->Del, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->Hider);
    // A handler that puts the keyboard in a box of its choice, then disables its button: its choice.
    QTest::mouseClick(w->Own, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), w->Second);
    // A click on a button that stays enabled leaves the keyboard on it.
    QTest::mouseClick(w->Del, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), w->Del);
}

void TestKeyboardPlace::aScrollAreaNeverTakesTheKeyboard_data()
{
    QTest::addColumn<int>("focusOn");
    QTest::newRow("no control chosen") << -1;
    QTest::newRow("the first box chosen") << 0;
    QTest::newRow("the second box chosen") << 1;
}

void TestKeyboardPlace::aScrollAreaNeverTakesTheKeyboard()
{
    QFETCH(int, focusOn);
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QVERIFY(screen->availableGeometry().width() < 2600);
    // The same window whole on the screen, then too large for it: the keyboard is in the same box.
    int landed[2] = {-1, -1};
    for (const bool wide : {false, true}) {
        auto* w = new Fiche(wide, focusOn);
        Open(w);
        auto* scroller = w->findChild<QScrollArea*>(QStringLiteral("FitToScreen"));
        QCOMPARE(scroller != nullptr, wide);
        QWidget* keys = QApplication::focusWidget();
        QVERIFY2(keys && keys->window() == w &&
                     (!scroller || (keys != scroller && keys != scroller->viewport())),
                 qPrintable(QStringLiteral("the keyboard is on ") + Named(keys)));
        QTest::keyClick(keys, '5');
        const QLineEdit* boxes[2] = {w->First, w->Second};
        for (int i = 0; i < 2; ++i)
            if (boxes[i]->text() == QStringLiteral("5"))
                landed[wide ? 1 : 0] = i;
        QVERIFY2(landed[wide ? 1 : 0] >= 0, "the key landed in no box");
        if (wide) {
            // Tab still goes on to the next control, and the scroll area follows it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* next = QApplication::focusWidget();
            QVERIFY(next && next != scroller && next != scroller->viewport() && next->window() == w);
        }
        delete w;
    }
    QCOMPARE(landed[1], landed[0]);
    QCOMPARE(landed[0], focusOn < 0 ? 0 : focusOn);
}

void TestKeyboardPlace::aReopenedWindowStartsWhereItFirstDid_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("focusOn");
    QTest::addColumn<QString>("leftOn"); // the control the keyboard is on at closing
    for (const bool wide : {false, true})
        for (const int focusOn : {-1, 1})
            for (const char* left : {"Tous les graphiques", "Supprimer", "second box"})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2, left on %3")
                                   .arg(wide ? "scrolled" : "whole",
                                        focusOn < 0 ? "no control chosen" : "second box chosen", left)))
                    << wide << focusOn << QString::fromLatin1(left);
}

void TestKeyboardPlace::aReopenedWindowStartsWhereItFirstDid()
{
    QFETCH(bool, wide);
    QFETCH(int, focusOn);
    QFETCH(QString, leftOn);
    auto* w = new Fiche(wide, focusOn);
    Open(w);
    QWidget* first = QApplication::focusWidget();
    QVERIFY(first && first->window() == w);
    QWidget* left = leftOn == "Supprimer"    ? static_cast<QWidget*>(w->Del)
                    : leftOn == "second box" ? static_cast<QWidget*>(w->Second)
                                             : static_cast<QWidget*>(w->All);
    QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(4, left->height() / 2));
    QCOMPARE(QApplication::focusWidget(), left);
    w->UnloadForm();
    QCoreApplication::processEvents();
    Open(w);
    QVERIFY2(QApplication::focusWidget() == first,
             qPrintable(QStringLiteral("reopened with the keyboard on ") +
                        Named(QApplication::focusWidget()) + QStringLiteral(", first opened on ") +
                        Named(first)));
    const int opened = w->opened;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(w->opened, opened);
}

PELVARION_TEST_MAIN(TestKeyboardPlace)
#include "test_keyboardplace.moc"
