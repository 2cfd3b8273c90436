// No key the keeper types is lost while the program works: the keys typed after a box is answered and
// before the window that comes has the keyboard go, in order, to that window; the keys typed as a
// window opens, before its own box shows, go where the keeper was typing. The keys go through the
// window system, at a person's pace, to the window that has the keyboard as each is pressed, and at
// the program's next turn of events while a window opens (a machine too busy to keep up).

#include "app/RegisterAllTools.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/launcher/Main.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The catalogue fetches of the launcher's load may complain of an unreachable server: answered OK.
// The other boxes show for real, and the keeper answers them from the keyboard.
QVariant RealBox(DialogCall& call)
{
    if (call.kind == DialogKind::MessageBox && call.text.startsWith(QStringLiteral("Erreur lors du")))
        return int(vbOK);
    return call.real();
}

// A box is up and has the keyboard: the keeper sees it.
bool BoxUp()
{
    QWidget* box = QApplication::activeModalWidget();
    return box && box->isVisible() && QApplication::activeWindow() == box;
}

} // namespace

class TestTypeAhead : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllTools(); }
    void init()
    {
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
        ResetToolWindows();
        G_UserID = QStringLiteral("Marc");
        SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 0, 0)));
    }
    void cleanup()
    {
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
        SetShellClockForTests(QDateTime());
    }
    void keysAfterTheQuestionGoToTheToolThatOpens_data();
    void keysAfterTheQuestionGoToTheToolThatOpens();
};

void TestTypeAhead::keysAfterTheQuestionGoToTheToolThatOpens_data()
{
    QTest::addColumn<int>("index");
    for (const int index : {10, 11, 15, 19})
        QTest::newRow(qPrintable(ToolTable()[size_t(index - 1)].formName)) << index;
}

void TestTypeAhead::keysAfterTheQuestionGoToTheToolThatOpens()
{
    // Five tools started a moment ago: the launcher asks whether the keeper means to start another.
    // Entrée on the tool's button, Entrée on the question, then "27" at once: the tool opens, and the
    // "27" replaces what its first box showed.
    QFETCH(int, index);
    Dialogs::Answer(1); // the disclaimer
    Main main;
    QVERIFY(main.Form_Load());
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    G_StartCount = 5;
    Dialogs::HandleAll(RealBox);
    main.Programme[index]->setFocus(Qt::TabFocusReason);

    Ui::Hands hands(60);
    hands.Press(Qt::Key_Return).WaitFor(BoxUp).Press(Qt::Key_Return).Type(QStringLiteral("27"));
    // From the answer on, the tool opens: a busy machine takes longer to show it than the keeper
    // takes to type.
    hands.Hurry([&main, index] {
        QPointer<ToolForm> tool = main.Tools[index];
        return !QApplication::activeModalWidget() && !(tool && tool->isActiveWindow());
    });
    hands.Start();
    QTRY_VERIFY_WITH_TIMEOUT(hands.Done(), TestEnv::kAnswerBound);
    QPointer<ToolForm> tool = main.Tools[index];
    QVERIFY(tool && tool->IsLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(tool->isActiveWindow(), TestEnv::kAnswerBound);
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QCOMPARE(box->window(), static_cast<QWidget*>(tool));
    QTRY_COMPARE(box->text(), QStringLiteral("27"));
    QVERIFY(Dialogs::Texts().filter(QStringLiteral("Vous avez démarré")).size() == 1);
}

PELVARION_TEST_MAIN(TestTypeAhead)
#include "test_typeahead.moc"
