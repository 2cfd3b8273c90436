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
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>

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

// From the answer on, until the tool opened has the keyboard: a busy machine takes longer to show it
// than the keeper takes to type.
std::function<bool()> ToolNotYetShown(Main& main, int index)
{
    return [&main, index] {
        QPointer<ToolForm> tool = main.Tools[index];
        return !QApplication::activeModalWidget() && !(tool && tool->isActiveWindow());
    };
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
    void keysAroundTheOpeningBoxGoToTheToolsBox_data();
    void keysAroundTheOpeningBoxGoToTheToolsBox();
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
    hands.Hurry(ToolNotYetShown(main, index));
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

void TestTypeAhead::keysAroundTheOpeningBoxGoToTheToolsBox_data()
{
    // The tool opened from the launcher with Entrée tells, in a box, that lines of its records could
    // not be read. The keeper types "27" on the box, as it rose over the keys typed for the tool, or
    // answers it with Entrée and types "27" at once: either way the "27" replaces what the tool's box
    // showed, whatever the load wrote there since.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("onTheBox");
    const QByteArray logbook = "\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"\r\n"
                               "TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2\r\n"
                               "31/02/2020 19:00:00    25.5           35.0\r\n"
                               "18/11/2024 19:00:00    24.5           35.1\r\n";
    const QByteArray lab = "# export du tableur\r\n";
    QTest::newRow("Log Book, typed on its box") << 4 << "Log Book 1/Data.par" << logbook << true;
    QTest::newRow("Log Book, typed after its box") << 4 << "Log Book 1/Data.par" << logbook << false;
    QTest::newRow("Analyse labo, typed on its box") << 14 << "ICP.log" << lab << true;
    QTest::newRow("Analyse labo, typed after its box") << 14 << "ICP.log" << lab << false;
}

void TestTypeAhead::keysAroundTheOpeningBoxGoToTheToolsBox()
{
    QFETCH(int, index);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, onTheBox);
    const QString path = TestEnv::DataPath() + u'/' + file;
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestEnv::WriteBytes(path, bytes);
    Dialogs::Answer(1); // the disclaimer
    Main main;
    QVERIFY(main.Form_Load());
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    Dialogs::HandleAll(RealBox);
    main.Programme[index]->setFocus(Qt::TabFocusReason);

    // Where the tool's keyboard is as its box rises.
    QPointer<QWidget> place;
    const std::unique_ptr<QObject> watch(TestEnv::OnEvents([&main, index, &place](QObject* o, QEvent* e) {
        QPointer<ToolForm> tool = main.Tools[index];
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isModal() && tool &&
            !place)
            place = tool->focusWidget();
    }));
    Ui::Hands hands(60);
    hands.Press(Qt::Key_Return).WaitFor(BoxUp);
    if (onTheBox)
        hands.Type(QStringLiteral("27")).Press(Qt::Key_Return);
    else
        hands.Press(Qt::Key_Return).Type(QStringLiteral("27"));
    hands.Hurry(ToolNotYetShown(main, index));
    hands.Start();
    QTRY_VERIFY_WITH_TIMEOUT(hands.Done(), TestEnv::kAnswerBound);
    QPointer<ToolForm> tool = main.Tools[index];
    QVERIFY(tool && tool->IsLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(tool->isActiveWindow(), TestEnv::kAnswerBound);
    auto* box = qobject_cast<QLineEdit*>(place.data());
    QVERIFY2(box, "the tool's keyboard was on no box as its box rose");
    QTRY_COMPARE(box->text(), QStringLiteral("27"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
}

PELVARION_TEST_MAIN(TestTypeAhead)
#include "test_typeahead.moc"
