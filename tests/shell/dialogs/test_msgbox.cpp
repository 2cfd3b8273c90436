// Where the message boxes open: over the window that raised them, centred on it as a desktop's
// boxes are, never in the middle of the screen over another window; and whole on the screen when
// that window stands near its edge.

#include "shell/core/Globals.h"
#include "shell/dialogs/BoxOwner.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

enum class Box { Message, Question, ThreeButtons };

// What the box looked like when it showed.
struct Seen {
    QRect frame;
    QWidget* parent = nullptr;
    bool shown = false;
};

// Raises the box the way the program does, reads it once it shows, then answers it.
Seen Raise(Box kind)
{
    Seen seen;
    Dialogs::Handle([&seen](DialogCall& call) -> QVariant {
        QTimer::singleShot(0, [&seen] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            seen = {box->frameGeometry(), box->parentWidget(), box->isVisible()};
            // A yes/no question cannot be closed by its frame: it is answered.
            const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
            if (!buttons.isEmpty())
                buttons.last()->click();
            else
                box->close();
        });
        return call.real();
    });
    switch (kind) {
    case Box::Message:
        MsgBoxLogged(QStringLiteral("Valeur hors limites"), vbExclamation, QStringLiteral("Essai"));
        break;
    case Box::Question:
        MsgBoxLogged(QStringLiteral("Effacer la ligne ?"), vbYesNo + vbQuestion, QStringLiteral("Essai"));
        break;
    case Box::ThreeButtons:
        MsgBoxEx(vbExclamation, QStringLiteral("Essai - AVERTISSEMENT"), QStringLiteral("Choix incertain"),
                 QStringLiteral("Continuer"), QStringLiteral("Revoir"), QStringLiteral("Annuler"));
        break;
    }
    return seen;
}

} // namespace

class TestMsgBox : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }
    void cleanup() { Dialogs::Clear(); }

    void boxCentresOnTheWindowThatRaisedIt_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<bool>("centred");
        // A tool away from the middle of the screen, where the launcher stands.
        const QRect tool(80, 120, 700, 500);
        // A small window in the screen's corner: a box centred on it would reach past the edges.
        const QRect corner(0, 0, 160, 90);
        QTest::newRow("message over a tool") << int(Box::Message) << tool << true;
        QTest::newRow("question over a tool") << int(Box::Question) << tool << true;
        QTest::newRow("three buttons over a tool") << int(Box::ThreeButtons) << tool << true;
        QTest::newRow("message in a corner") << int(Box::Message) << corner << false;
        QTest::newRow("question in a corner") << int(Box::Question) << corner << false;
        QTest::newRow("three buttons in a corner") << int(Box::ThreeButtons) << corner << false;
    }

    void boxCentresOnTheWindowThatRaisedIt()
    {
        QFETCH(int, kind);
        QFETCH(QRect, window);
        QFETCH(bool, centred);
        // The launcher in the middle of the screen, and the keeper's tool, active, elsewhere.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget launcher;
        launcher.setGeometry(
            QRect(QPoint(0, 0), QSize(400, 300)).translated(screen.center() - QPoint(200, 150)));
        launcher.show();
        QWidget tool;
        tool.setGeometry(window);
        tool.show();
        tool.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&tool));

        const Seen seen = Raise(Box(kind));
        QVERIFY2(seen.shown, "the box never showed");
        QCOMPARE(seen.parent, &tool);
        QVERIFY2(screen.contains(seen.frame), qPrintable(QStringLiteral("box at %1,%2 %3x%4")
                                                             .arg(seen.frame.x())
                                                             .arg(seen.frame.y())
                                                             .arg(seen.frame.width())
                                                             .arg(seen.frame.height())));
        if (centred) {
            // Halves rounded either way.
            const QPoint off = seen.frame.center() - tool.frameGeometry().center();
            QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
                     qPrintable(QStringLiteral("box centre off by %1, %2").arg(off.x()).arg(off.y())));
        }
    }

    void boxBeforeTheLauncherIsActiveCentresOnIt()
    {
        // The launcher shown and not yet made active (the window manager's answer comes later): the
        // start-up's boxes stand over it, not in the middle of the screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QMainWindow launcher;
        launcher.setGeometry(QRect(screen.left() + 10, screen.bottom() - 410, 400, 400));
        launcher.show();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.hide();
        QTRY_VERIFY(!QApplication::activeWindow());
        for (const Box kind : {Box::Message, Box::ThreeButtons}) {
            const Seen seen = Raise(kind);
            QVERIFY(seen.shown);
            QCOMPARE(seen.parent, &launcher);
            const QPoint off = seen.frame.center() - launcher.frameGeometry().center();
            QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
                     qPrintable(QStringLiteral("box centre off by %1, %2").arg(off.x()).arg(off.y())));
        }
        // Two main windows and neither active: no guess.
        QMainWindow second;
        second.show();
        QTRY_VERIFY(!QApplication::activeWindow() || QApplication::activeWindow() == &second);
        if (!QApplication::activeWindow())
            QCOMPARE(Raise(Box::Message).parent, nullptr);
    }

    void boxRaisedWhileAWindowOpensStandsOverIt_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("toolShown");
        QTest::newRow("message, tool shown") << int(Box::Message) << true;
        QTest::newRow("question, tool shown") << int(Box::Question) << true;
        QTest::newRow("three buttons, tool shown") << int(Box::ThreeButtons) << true;
        // A tool that closes itself before it shows (its catalogue missing): its box stands over the
        // launcher the keeper is still in.
        QTest::newRow("message, tool not shown") << int(Box::Message) << false;
        QTest::newRow("three buttons, tool not shown") << int(Box::ThreeButtons) << false;
    }

    void boxRaisedWhileAWindowOpensStandsOverIt()
    {
        QFETCH(int, kind);
        QFETCH(bool, toolShown);
        // The launcher is still the active window while the tool it opens loads: the window manager
        // makes the tool active only later.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QMainWindow launcher;
        // Both wide enough for the boxes, which centre on them whole.
        launcher.setGeometry(QRect(QPoint(), QSize(500, 350)).translated(screen.center() - QPoint(250, 175)));
        launcher.show();
        QMainWindow tool;
        tool.setGeometry(QRect(screen.right() - 710, screen.top() + 40, 700, 500));
        auto* sheet = new QWidget(&tool);
        tool.setCentralWidget(sheet);
        auto* first = new QLineEdit(sheet);
        auto* second = new QLineEdit(sheet);
        second->move(0, 40);
        second->setFocus();
        if (toolShown)
            tool.show();
        launcher.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&launcher));
        QWidget* const owner = toolShown ? static_cast<QWidget*>(&tool) : &launcher;

        Seen seen;
        {
            const OpeningWindow opening(&tool);
            seen = Raise(Box(kind));
        }
        QVERIFY(seen.shown);
        QCOMPARE(seen.parent, owner);
        const QPoint off = seen.frame.center() - owner->frameGeometry().center();
        QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
                 qPrintable(QStringLiteral("box centre off by %1, %2").arg(off.x()).arg(off.y())));
        // Answered: the window it stood over is the active one, its focus where it was.
        QTRY_COMPARE(QApplication::activeWindow(), owner);
        // And stays so once what the answer left to the event loop has run.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), owner);
        if (toolShown) {
            QCOMPARE(QApplication::focusWidget(), second);
            QVERIFY(!first->hasFocus());
        }
        // Once the window has opened, a box stands over the active window again.
        launcher.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&launcher));
        QCOMPARE(Raise(Box::Message).parent, &launcher);
    }

    void whatTheAnswerDoesNextWins_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("kind");
        QTest::newRow("nothing: the window and its cursor come back") << "nothing" << int(Box::Message);
        QTest::newRow("a window opened") << "open" << int(Box::Question);
        QTest::newRow("an open window brought forward") << "forward" << int(Box::ThreeButtons);
        QTest::newRow("the cursor put in another box") << "cursor" << int(Box::Message);
    }

    void whatTheAnswerDoesNextWins()
    {
        // Once a box is answered, its handler goes on: the window it opens or brings forward stays the
        // active one, the box it puts the cursor in keeps it. Only a handler that does neither gives the
        // window the box stood over the activation and its cursor back. (The offscreen platform has no
        // window manager: the box does it, as it does for a box over a window still opening.)
        QFETCH(QString, next);
        QFETCH(int, kind);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QMainWindow tool;
        tool.setGeometry(QRect(screen.left() + 40, screen.top() + 40, 600, 400));
        auto* sheet = new QWidget(&tool);
        tool.setCentralWidget(sheet);
        auto* first = new QLineEdit(sheet);
        auto* second = new QLineEdit(sheet);
        second->move(0, 40);
        QMainWindow other;
        other.setGeometry(QRect(screen.left() + 200, screen.top() + 100, 600, 400));
        if (next == "forward")
            other.show();
        tool.show();
        tool.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&tool));
        second->setFocus();

        QCOMPARE(Raise(Box(kind)).parent, &tool);
        // What the handler does once the box has returned, before the event loop runs again.
        QWidget* expectedWindow = &tool;
        QWidget* expectedFocus = second;
        if (next == "open") {
            other.show();
            expectedWindow = &other;
            expectedFocus = nullptr;
        } else if (next == "forward") {
            other.raise();
            other.activateWindow();
            expectedWindow = &other;
            expectedFocus = nullptr;
        } else if (next == "cursor") {
            first->setFocus();
            expectedFocus = first;
        }
        QTRY_COMPARE(QApplication::activeWindow(), expectedWindow);
        // And stays so once what the answer left to the event loop has run.
        QVERIFY(TestEnv::HoldsFor(50, [&] { return QApplication::activeWindow() == expectedWindow; }));
        if (expectedFocus)
            QCOMPARE(QApplication::focusWidget(), expectedFocus);
        QCOMPARE(tool.focusWidget(), next == "cursor" ? first : second);
    }

    void boxWithoutAnActiveWindowStandsInTheScreen()
    {
        // Raised before any window is active (a start-up message): on the screen, whole.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const Seen seen = Raise(Box::Message);
        QVERIFY(seen.shown);
        QVERIFY(screen.contains(seen.frame));
    }

    // The boxes an action's steps raise to tell something wait and show as one box at its end, with
    // the gravest icon; a question shows at once; an inner gathering adds to the outer one.
    void oneBoxForAllItsSteps()
    {
        Dialogs::AnswerAll(vbYes);
        {
            OneBoxForAll outer;
            QCOMPARE(MsgBoxLogged("Enregistrement impossible.", vbCritical, "Log Book"), int(vbOK));
            QCOMPARE(MsgBoxLogged("Continuer ?", vbYesNo + vbQuestion, "Log Book"), int(vbYes));
            {
                OneBoxForAll inner;
                MsgBoxLogged("Les relevés restent dans la fenêtre.", vbInformation, "Log Book");
            }
            QCOMPARE(Dialogs::Texts(), QStringList{"Continuer ?"});
        }
        const auto& shown = Dialogs::ShownList();
        QCOMPARE(shown.size(), size_t(2));
        QCOMPARE(shown.back().text,
                 QString("Enregistrement impossible.\n\nLes relevés restent dans la fenêtre."));
        QCOMPARE(shown.back().style, int(vbCritical));
        QCOMPARE(shown.back().title, QString("Log Book"));
        // Nothing held: nothing shown.
        Dialogs::Clear();
        Dialogs::AnswerAll(vbOK);
        {
            OneBoxForAll none;
        }
        QVERIFY(Dialogs::ShownList().empty());
    }
};

PELVARION_TEST_MAIN(TestMsgBox)
#include "test_msgbox.moc"
