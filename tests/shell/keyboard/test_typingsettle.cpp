// Typing settles before a box speaks: in a small tool with the usual shapes of handlers (a refusal
// with its correction under a busy flag, a question whose answer decides a correction, a handler that
// writes its own box back, one that writes another typed box), quick typing shows no box and keeps
// every key, from box to box; once the window's typing settles, by a pause, Enter, a click on what is
// not a text box or the window closing, the handlers run once more and speak as they always did.

#include "shell/core/Log.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/tool/ToolForm.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kRefusal = QStringLiteral("La valeur doit être au plus 100");
const QString kQuestion = QStringLiteral("Garder une valeur au-dessus de 50 ?");
const QString kEnded = QStringLiteral("Le plafond doit être au plus 10");
const QString kArea = QStringLiteral("La surface doit être au plus 100");
const QString kFlow = QStringLiteral("Débit trop élevé pour le tuyau");
const QString kDepth = QStringLiteral("Profondeur trop grande pour le tuyau");

class Essai : public ToolForm {
public:
    Essai() : ToolForm(QStringLiteral("Essai"), QStringLiteral("Essai de frappe"))
    {
        auto* body = new QWidget(this);
        auto* column = new QVBoxLayout(body);
        for (QLineEdit** box : {&Limit, &Result, &Asked, &Rounded, &Other, &Ceiling, &Side1, &Side2, &Pipe,
                                &Depth, &Flow})
            column->addWidget(*box = new QLineEdit(body));
        column->addWidget(Go = new QPushButton(QStringLiteral("Calculer"), body));
        setCentralWidget(body);
        connect(Limit, &QLineEdit::textChanged, this,
                [this] { Guarded("Limit_Change", [this] { Limit_Change(); }); });
        connect(Asked, &QLineEdit::textChanged, this, [this] { Asked_Change(); });
        connect(Rounded, &QLineEdit::textChanged, this, [this] { Rounded_Change(); });
        connect(Other, &QLineEdit::textChanged, this, [this] { Other_Change(); });
        connect(Ceiling, &QLineEdit::editingFinished, this, [this] { Ceiling_Finished(); });
        connect(Side1, &QLineEdit::textChanged, this, [this] { Area_Check(); });
        connect(Side2, &QLineEdit::textChanged, this, [this] { Area_Check(); });
        connect(Flow, &QLineEdit::textChanged, this, [this] { Flow_Change(); });
        connect(Depth, &QLineEdit::editingFinished, this, [this] { Depth_Finished(); });
    }
    QLineEdit *Limit, *Result, *Asked, *Rounded, *Other, *Ceiling, *Side1, *Side2, *Pipe, *Depth, *Flow;
    QPushButton* Go;
    bool Busy = false;
    int runs = 0;

    // A refusal, then the box written back, all under the busy flag; the result follows the box.
    void Limit_Change()
    {
        if (Busy)
            return;
        ++runs;
        FilterNumericInput(Busy, Limit);
        Busy = true;
        if (Limit->text().toDouble() > 100) {
            MsgBoxLogged(kRefusal, vbExclamation, windowTitle());
            Limit->setText(QStringLiteral("100"));
        }
        Result->setText(QString::number(2 * Limit->text().toDouble()));
        Busy = false;
    }
    // A question whose answer decides the correction.
    void Asked_Change()
    {
        if (Busy)
            return;
        Busy = true;
        if (Asked->text().toDouble() > 50 &&
            MsgBoxLogged(kQuestion, vbYesNo | vbQuestion, windowTitle()) == vbNo)
            Asked->setText(QStringLiteral("50"));
        Result->setText(Asked->text());
        Busy = false;
    }
    // A handler that solves its own box: the value comes back as what the model gives.
    void Rounded_Change()
    {
        if (Busy)
            return;
        Busy = true;
        const double v = Rounded->text().toDouble();
        Result->setText(QString::number(v * 1000, 'f', 0) + QStringLiteral(" mA"));
        Rounded->setText(QString::number(std::round(v * 1.04 * 100) / 100));
        Busy = false;
    }
    // A text after "=" is copied into the limit: another box's handler writing a box the keeper typed.
    void Other_Change()
    {
        if (Busy || !Other->text().startsWith(u'='))
            return;
        Busy = true;
        Limit->setText(Other->text().mid(1));
        Busy = false;
    }
    // One check fed by two boxes, each of which runs it.
    void Area_Check()
    {
        if (Side1->text().toDouble() * Side2->text().toDouble() > 100)
            MsgBoxLogged(kArea, vbExclamation, windowTitle());
    }
    // Refusals that name the field to mend: the cursor goes there, then the message shows.
    void Flow_Change()
    {
        if (Flow->text().toDouble() > 100) {
            Pipe->setFocus();
            MsgBoxLogged(kFlow, vbExclamation, windowTitle());
        }
    }
    void Depth_Finished()
    {
        if (Depth->text().toDouble() > 10) {
            Pipe->setFocus();
            MsgBoxLogged(kDepth, vbExclamation, windowTitle());
        }
    }
    // A check at the end of the edit, with its correction.
    void Ceiling_Finished()
    {
        if (Ceiling->text().toDouble() > 10) {
            MsgBoxLogged(kEnded, vbExclamation, windowTitle());
            Ceiling->setText(QStringLiteral("10"));
        }
    }
};

// The keys one by one, with the events handled between them as a keeper's typing leaves room for.
void Quickly(QLineEdit* box, const QString& text)
{
    for (const QChar c : text) {
        if (c == u'\b')
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClick(box, c.toLatin1());
        QCoreApplication::processEvents();
    }
}

// The keys as a keyboard sends them: each to the focus widget of the active window, wherever the
// previous key's handlers left the cursor.
void AtTheKeyboard(const QString& text)
{
    for (const QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, c.toLatin1());
        QCoreApplication::processEvents();
    }
}

int LogCount(const QString& text)
{
    return int(QString::fromLatin1(TestEnv::ReadBytes(LogFilePath())).count(text.left(12)));
}

} // namespace

class TestTypingSettle : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void quickTypingWaits_data();
    void quickTypingWaits();
    void settlesAtOnce_data();
    void settlesAtOnce();
    void fromBoxToBox_data();
    void fromBoxToBox();
    void laterTypingMakesAMessageMoot();
    void oneCheckOfTwoBoxesSpeaksOnce();
    void theEndOfAnEditWaitsToo_data();
    void theEndOfAnEditWaitsToo();
    void aKeyAfterSettlingStartsANewWait();
    void changesByCodeSpeakAtOnce();
    void closingSettlesFirst();
    void aRefusalMovesTheCursorAsItsBoxShows_data();
    void aRefusalMovesTheCursorAsItsBoxShows();
    void theKeepersMoveDuringAHandlerStands_data();
    void theKeepersMoveDuringAHandlerStands();

private:
    Essai* w = nullptr;
};

void TestTypingSettle::init()
{
    TestEnv::Fresh();
    Typing::SetSettleDelay(700);
    w = new Essai;
    w->LoadForm();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

void TestTypingSettle::cleanup()
{
    TestEnv::DeleteToolWindows();
    w = nullptr;
}

void TestTypingSettle::quickTypingWaits_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("whileTyping"); // the box before the pause
    QTest::addColumn<QString>("result");      // the other box before the pause
    QTest::addColumn<QString>("message");     // shown once at the pause, or none
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("settled"); // the box after the pause
    auto row = [](const char* name, const QString& box, const QString& typed, const QString& whileTyping,
                  const QString& result, const QString& message, int answer, const QString& settled) {
        QTest::newRow(name) << box << typed << whileTyping << result << message << answer << settled;
    };
    // A held-back box answers as one closed without a choice, and its handler runs on to its end: the
    // other boxes follow the handler's own correction until the typing settles.
    row("refused, then corrected", "Limit", "250", "250", "200", kRefusal, vbOK, "100");
    row("refusal made moot", "Limit", "250\b\b", "2", "4", "", 0, "2");
    row("accepted", "Limit", "75", "75", "150", "", 0, "75");
    row("filtered at once", "Limit", "7x5,", "75.", "150", "", 0, "75.");
    row("question, kept", "Asked", "80", "80", "50", kQuestion, vbYes, "80");
    row("question, refused", "Asked", "80", "80", "50", kQuestion, vbNo, "50");
    row("own box solved", "Rounded", "12", "12", "12000 mA", "", 0, "12.48");
}

void TestTypingSettle::quickTypingWaits()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, whileTyping);
    QFETCH(QString, result);
    QFETCH(QString, message);
    QFETCH(int, answer);
    QFETCH(QString, settled);
    QLineEdit* b = box == "Limit" ? w->Limit : box == "Asked" ? w->Asked : w->Rounded;
    b->setFocus();
    Quickly(b, typed);
    QVERIFY(Dialogs::ShownList().empty());
    QCOMPARE(b->text(), whileTyping);
    QCOMPARE(b->cursorPosition(), int(whileTyping.size()));
    QCOMPARE(w->Result->text(), result);
    QVERIFY(!w->Busy);
    QCOMPARE(Typing::Unsettled(), b);
    QCOMPARE(LogCount(kRefusal) + LogCount(kQuestion), 0); // a box not shown is not logged

    if (!message.isEmpty())
        Dialogs::Answer(answer);
    Ui::Pause();
    QCOMPARE(Dialogs::Texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(b->text(), settled);
    QCOMPARE(LogCount(message.isEmpty() ? kRefusal : message), message.isEmpty() ? 0 : 1);
    QVERIFY(!Typing::Unsettled());
    QVERIFY(!w->Busy);
}

void TestTypingSettle::settlesAtOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("settles");
    QTest::newRow("pause") << "pause" << true;
    QTest::newRow("Enter") << "Enter" << true;
    QTest::newRow("a click on a button") << "button" << true;
    QTest::newRow("a key on a button") << "button key" << true;
    // Moving on to another box of the window is no pause: the message waits for the window's.
    QTest::newRow("Tab") << "Tab" << false;
    QTest::newRow("a click into another box") << "click" << false;
    QTest::newRow("focus on another box") << "focus" << false;
    QTest::newRow("a key in another box") << "other box" << false;
}

void TestTypingSettle::settlesAtOnce()
{
    QFETCH(QString, how);
    QFETCH(bool, settles);
    Typing::SetSettleDelay(how == "pause" ? 50 : 60000);
    QSignalSpy settled(Typing::Notifier(), &TypingNotifier::Settled);
    w->Limit->setFocus();
    Quickly(w->Limit, "300");
    QVERIFY(Dialogs::ShownList().empty());
    Dialogs::Answer(vbOK);
    if (how == "pause") {
        // The wait runs through the event loop: nothing shows until the pause is long enough.
        QVERIFY(settled.wait(TestEnv::kAnswerBound));
    } else if (how == "Enter") {
        QTest::keyClick(w->Limit, Qt::Key_Return);
    } else if (how == "button") {
        QTest::mouseClick(w->Go, Qt::LeftButton);
    } else if (how == "button key") {
        w->Go->setFocus();
        QTest::keyClick(w->Go, Qt::Key_Space);
    } else if (how == "Tab") {
        QTest::keyClick(w->Limit, Qt::Key_Tab);
        QVERIFY(!w->Limit->hasFocus());
    } else if (how == "click") {
        QTest::mouseClick(w->Other, Qt::LeftButton);
        QVERIFY(w->Other->hasFocus());
    } else if (how == "focus") {
        w->Other->setFocus();
    } else {
        QTest::keyClick(w->Other, 'a');
        QCOMPARE(w->Other->text(), "a");
    }
    if (!settles) {
        QCOMPARE(settled.size(), 0);
        QVERIFY(Dialogs::ShownList().empty());
        QCOMPARE(w->Limit->text(), "300");
        QVERIFY(Typing::Unsettled());
        Ui::Pause();
    }
    QCOMPARE(settled.size(), 1);
    QCOMPARE(Dialogs::Texts(), QStringList{kRefusal});
    QCOMPARE(w->Limit->text(), "100");
    QCOMPARE(w->Result->text(), "200");
    QVERIFY(!Typing::Unsettled());
}

void TestTypingSettle::fromBoxToBox_data()
{
    QTest::addColumn<bool>("byClick"); // else Tab, then the focus put on the box
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("asked"); // after the pause
    QTest::newRow("Tab, question kept") << false << int(vbYes) << "80";
    QTest::newRow("click, question refused") << true << int(vbNo) << "50";
}

void TestTypingSettle::fromBoxToBox()
{
    // Two boxes typed one after the other without a pause: each keeps its keys, no box opens, and at
    // the window's pause each speaks once, in the order they were typed.
    QFETCH(bool, byClick);
    QFETCH(int, answer);
    Typing::SetSettleDelay(60000);
    QSignalSpy settled(Typing::Notifier(), &TypingNotifier::Settled);
    w->Limit->setFocus();
    Quickly(w->Limit, "300");
    if (byClick) {
        QTest::mouseClick(w->Asked, Qt::LeftButton);
    } else {
        QTest::keyClick(w->Limit, Qt::Key_Tab);
        w->Asked->setFocus();
    }
    Quickly(w->Asked, "80");
    QVERIFY(Dialogs::ShownList().empty());
    QCOMPARE(w->Limit->text(), "300");
    QCOMPARE(w->Asked->text(), "80");
    QCOMPARE(Typing::Unsettled(), w->Asked);
    QCOMPARE(settled.size(), 0);

    Dialogs::Answer(vbOK);
    Dialogs::Answer(answer);
    Ui::Pause();
    QCOMPARE(Dialogs::Texts(), (QStringList{kRefusal, kQuestion}));
    QCOMPARE(w->Limit->text(), "100");
    QTEST(w->Asked->text(), "asked");
    QCOMPARE(settled.size(), 1);
    QVERIFY(!w->Busy);
}

void TestTypingSettle::laterTypingMakesAMessageMoot()
{
    // The limit owes its refusal, but the next box's handler writes the limit: the keeper's 300 is
    // gone, and so is the refusal about it.
    w->Limit->setFocus();
    Quickly(w->Limit, "300");
    QTest::mouseClick(w->Other, Qt::LeftButton);
    Quickly(w->Other, "=7");
    QCOMPARE(w->Limit->text(), "7");
    Ui::Pause();
    QVERIFY(Dialogs::ShownList().empty());
    QCOMPARE(w->Limit->text(), "7");
    QCOMPARE(w->Other->text(), "=7");
}

void TestTypingSettle::oneCheckOfTwoBoxesSpeaksOnce()
{
    // Both sides owe the area's warning at the pause: it shows once, and again at the next pause.
    w->Side2->setText("10");
    w->Side1->setFocus();
    Quickly(w->Side1, "20");
    QTest::keyClick(w->Side1, Qt::Key_Tab);
    w->Side2->setFocus();
    Quickly(w->Side2, "6"); // over the 10 it held, which Tab selected
    QVERIFY(Dialogs::ShownList().empty());
    Dialogs::AnswerAll(vbOK);
    Ui::Pause();
    QCOMPARE(Dialogs::Texts(), QStringList{kArea});
    QCOMPARE(LogCount(kArea), 1);
    Quickly(w->Side2, "0");
    Ui::Pause();
    QCOMPARE(Dialogs::Texts(), (QStringList{kArea, kArea}));
}

void TestTypingSettle::theEndOfAnEditWaitsToo_data()
{
    QTest::addColumn<bool>("byClick"); // else Tab
    QTest::newRow("Tab") << false;
    QTest::newRow("click") << true;
}

void TestTypingSettle::theEndOfAnEditWaitsToo()
{
    // Leaving a box for the next one ends its edit: what that raises waits for the window's pause too,
    // and the box keeps what was typed until then.
    QFETCH(bool, byClick);
    Typing::SetSettleDelay(60000);
    w->Ceiling->setFocus();
    Quickly(w->Ceiling, "50");
    if (byClick)
        QTest::mouseClick(w->Limit, Qt::LeftButton);
    else
        QTest::keyClick(w->Ceiling, Qt::Key_Tab);
    w->Limit->setFocus();
    QVERIFY(!w->Ceiling->hasFocus());
    Quickly(w->Limit, "7");
    QVERIFY(Dialogs::ShownList().empty());
    QCOMPARE(w->Ceiling->text(), "50");
    QCOMPARE(w->Limit->text(), "7");
    Dialogs::Answer(vbOK);
    Ui::Pause();
    QCOMPARE(Dialogs::Texts(), QStringList{kEnded});
    QCOMPARE(w->Ceiling->text(), "10");
    QCOMPARE(w->Limit->text(), "7");
}

void TestTypingSettle::aKeyAfterSettlingStartsANewWait()
{
    Typing::SetSettleDelay(50);
    QSignalSpy settled(Typing::Notifier(), &TypingNotifier::Settled);
    w->Limit->setFocus();
    Quickly(w->Limit, "20");
    QVERIFY(settled.wait(TestEnv::kAnswerBound));
    QVERIFY(Dialogs::ShownList().empty()); // 20 is accepted: nothing was owed
    Quickly(w->Limit, "00");
    QCOMPARE(w->Limit->text(), "2000");
    QVERIFY(Dialogs::ShownList().empty());
    QCOMPARE(Typing::Unsettled(), w->Limit);
    Dialogs::Answer(vbOK);
    QVERIFY(settled.wait(TestEnv::kAnswerBound));
    QCOMPARE(Dialogs::Texts(), QStringList{kRefusal});
    QCOMPARE(w->Limit->text(), "100");
}

void TestTypingSettle::changesByCodeSpeakAtOnce()
{
    // Loading, hand-offs and buttons write boxes by code: the message shows at the write.
    Dialogs::Answer(vbOK);
    w->Limit->setText("500");
    QCOMPARE(Dialogs::Texts(), QStringList{kRefusal});
    QCOMPARE(w->Limit->text(), "100");
    QVERIFY(!Typing::Unsettled());
    // Even while another box is being typed in.
    w->Asked->setFocus();
    Quickly(w->Asked, "1");
    Dialogs::Answer(vbOK);
    w->Limit->setText("600");
    QCOMPARE(Dialogs::Texts().size(), 2);
    QCOMPARE(w->Asked->text(), "1");
}

void TestTypingSettle::closingSettlesFirst()
{
    // What the keeper typed last, in every box, is checked before the window keeps it.
    w->Limit->setFocus();
    Quickly(w->Limit, "900");
    QTest::mouseClick(w->Asked, Qt::LeftButton);
    Quickly(w->Asked, "70");
    Dialogs::Answer(vbOK);
    Dialogs::Answer(vbNo);
    w->close();
    QCOMPARE(Dialogs::Texts(), (QStringList{kRefusal, kQuestion}));
    QCOMPARE(w->Limit->text(), "100");
    QCOMPARE(w->Asked->text(), "50");
    QVERIFY(!Typing::Unsettled());
}

void TestTypingSettle::aRefusalMovesTheCursorAsItsBoxShows_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("leave");     // Tab after the keys, and on into the next box (the flow's)
    QTest::addColumn<QString>("message"); // shown at the pause, the cursor then in the pipe's box
    QTest::newRow("refused at the third key, typed on") << "Flow"
                                                         << "15000" << false << kFlow;
    QTest::newRow("refusal made moot") << "Flow"
                                       << "150\b\b" << false << "";
    QTest::newRow("refused at the end of the edit") << "Depth"
                                                    << "50" << true << kDepth;
}

void TestTypingSettle::aRefusalMovesTheCursorAsItsBoxShows()
{
    // The refusal puts the cursor in the field it names: not under the keeper's fingers, where the
    // next keys would land in that field, but when its box shows at the pause.
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, leave);
    QFETCH(QString, message);
    Typing::SetSettleDelay(60000);
    QLineEdit* b = box == "Flow" ? w->Flow : w->Depth;
    w->Pipe->setText("40");
    b->setFocus();
    QSignalSpy pipeEdited(w->Pipe, &QLineEdit::textChanged);
    QSignalSpy pipeLeft(w->Pipe, &QLineEdit::editingFinished);
    QString expected;
    for (const QChar c : typed) {
        if (c == u'\b') {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            expected.chop(1);
        } else {
            AtTheKeyboard(QString(c));
            expected += c;
        }
    }
    QWidget* next = b;
    if (leave) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        next = QApplication::focusWidget();
        QCOMPARE(next, w->Flow);
        AtTheKeyboard("7");
    }
    QVERIFY(Dialogs::ShownList().empty());
    QCOMPARE(b->text(), expected);
    QCOMPARE(w->Pipe->text(), "40");
    QCOMPARE(pipeEdited.size(), 0);
    QCOMPARE(QApplication::focusWidget(), next);
    // The box the cursor never reached never saw it come or go.
    QCOMPARE(pipeLeft.size(), 0);

    if (!message.isEmpty())
        Dialogs::Answer(vbOK);
    Ui::Pause();
    QCOMPARE(Dialogs::Texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(QApplication::focusWidget(), message.isEmpty() ? next : static_cast<QWidget*>(w->Pipe));
    QCOMPARE(b->text(), expected);
    QCOMPARE(w->Pipe->text(), "40");
}

void TestTypingSettle::theKeepersMoveDuringAHandlerStands_data()
{
    QTest::addColumn<QString>("move");
    QTest::newRow("a click into the next box") << "click";
    QTest::newRow("Tab") << "Tab";
    QTest::newRow("Shift+Tab") << "Backtab";
}

void TestTypingSettle::theKeepersMoveDuringAHandlerStands()
{
    // A handler that lets events run while it works: the keeper's click into another box, or Tab,
    // arrives meanwhile. Only the moves the handlers make are held back: the keeper's goes through,
    // and the next key lands where the keeper put the cursor.
    QFETCH(QString, move);
    Typing::SetSettleDelay(60000);
    QLineEdit* from = move == "Backtab" ? w->Side2 : w->Side1;
    QLineEdit* to = move == "Backtab" ? w->Side1 : w->Side2;
    bool moved = false;
    const QMetaObject::Connection during = connect(from, &QLineEdit::textChanged, w, [&] {
        if (moved)
            return;
        moved = true;
        if (move == "click")
            QTest::mouseClick(to, Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                            move == "Backtab" ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
    });
    from->setFocus();
    AtTheKeyboard("2");
    disconnect(during);
    QVERIFY(moved);
    QCOMPARE(QApplication::focusWidget(), to);
    AtTheKeyboard("7");
    QCOMPARE(from->text(), "2");
    QCOMPARE(to->text(), "7");
    Ui::Pause();
    QCOMPARE(QApplication::focusWidget(), to);
    QVERIFY(Dialogs::ShownList().empty());
}

PELVARION_TEST_MAIN(TestTypingSettle)
#include "test_typingsettle.moc"
