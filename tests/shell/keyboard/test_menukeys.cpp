// Every menu of every tool opens from the keyboard: Alt puts the keys on the bar, the arrows go along
// all of its titles (the right-hand ones included) and Return opens the menu or runs the item; Alt
// and a title's first letter opens it from a box without typing the letter into it. A dialog's own bar
// does the same.

#include "app/RegisterAllTools.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/MenuKeys.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

namespace {

// Boxes the menus raise take the answer that changes nothing.
void AnswerEveryBoxQuietly()
{
    Dialogs::HandleAll([](DialogCall& call) -> QVariant {
        return QuietAnswer(call);
    });
}

std::vector<QAction*> Titles(QMenuBar* bar)
{
    std::vector<QAction*> titles;
    for (QAction* a : bar->actions())
        if (!a->isSeparator() && a->isVisible() && a->isEnabled())
            titles.push_back(a);
    return titles;
}

// Alt pressed and released alone, where the keys are.
void PressAlt(QWidget* window)
{
    QWidget* keys = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyPress(keys, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(keys, Qt::Key_Alt, Qt::AltModifier);
}

QMenu* OpenMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void CloseMenus(QMenuBar* bar)
{
    while (QMenu* menu = OpenMenu())
        menu->hide();
    // The keys leave the bar as with Escape.
    if (bar->hasFocus() || bar->activeAction())
        QTest::keyClick(bar, Qt::Key_Escape);
}

// What Return or a letter did to a title: its menu opened, or the item ran.
bool Opened(QAction* title, const QSignalSpy& ran)
{
    if (title->menu())
        return OpenMenu() == title->menu();
    return ran.count() == 1;
}

QLineEdit* FirstBox(QWidget* window)
{
    for (QLineEdit* box : window->findChildren<QLineEdit*>())
        if (box->isVisible() && box->isEnabled() && !box->isReadOnly())
            return box;
    return nullptr;
}

// Checks the bar of `window` from the keyboard; an empty text when all is well.
QString CheckBar(QWidget* window, QMenuBar* bar)
{
    const std::vector<QAction*> titles = Titles(bar);
    if (titles.empty())
        return QStringLiteral("no menu");
    // Alt, then the arrows along the whole bar, round to the first again.
    PressAlt(window);
    if (!bar->hasFocus() || bar->activeAction() != titles.front())
        return QStringLiteral("Alt does not put the keys on the first menu");
    for (std::size_t i = 1; i <= titles.size(); ++i) {
        QTest::keyClick(bar, Qt::Key_Right);
        if (bar->activeAction() != titles[i % titles.size()])
            return QStringLiteral("Right does not reach ") + titles[i % titles.size()]->text();
    }
    CloseMenus(bar);
    // Alt, the arrows up to each title, Return.
    for (std::size_t i = 0; i < titles.size(); ++i) {
        QSignalSpy ran(titles[i], &QAction::triggered);
        // What the item before ran may have moved the activation (a window of its own shown a moment).
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return QStringLiteral("the window is no longer active after ") + titles[i - (i > 0)]->text();
        PressAlt(window);
        const QString first = bar->activeAction() ? bar->activeAction()->text() : QStringLiteral("none");
        const QString keys = QApplication::focusWidget()
                                 ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className())
                                 : QStringLiteral("nothing");
        for (std::size_t k = 0; k < i; ++k)
            QTest::keyClick(bar, Qt::Key_Right);
        if (bar->activeAction() != titles[i]) {
            CloseMenus(bar);
            return QStringLiteral("Alt and the arrows do not reach ") + titles[i]->text() +
                   QStringLiteral(" (Alt lit ") + first + QStringLiteral(", keys in ") + keys + u')';
        }
        QTest::keyClick(bar, Qt::Key_Return);
        const bool opened = Opened(titles[i], ran);
        CloseMenus(bar);
        if (!opened)
            return QStringLiteral("Return does not open ") + titles[i]->text() + QStringLiteral(" (lit: ") +
                   (bar->activeAction() ? bar->activeAction()->text() : QStringLiteral("none")) +
                   QStringLiteral(", ran %1 times)").arg(ran.count());
    }
    // Alt and the title's letter, from a box: the menu opens and the box takes no letter.
    for (QAction* title : titles) {
        const QChar letter = MenuKeys::LetterOf(title->text());
        int sharing = 0;
        for (QAction* other : titles)
            sharing += MenuKeys::LetterOf(other->text()) == letter ? 1 : 0;
        if (letter.isNull() || sharing > 1)
            continue;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return QStringLiteral("the window is no longer active before Alt+") + letter;
        QLineEdit* box = FirstBox(window);
        if (box)
            box->setFocus();
        const QString before = box ? box->text() : QString();
        QSignalSpy ran(title, &QAction::triggered);
        QWidget* keys = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(keys, Qt::Key(Qt::Key_A + (letter.unicode() - u'A')), Qt::AltModifier);
        const bool opened = Opened(title, ran);
        CloseMenus(bar);
        if (!opened)
            return QStringLiteral("Alt+") + letter + QStringLiteral(" does not open ") + title->text();
        if (box && box->text() != before)
            return QStringLiteral("Alt+") + letter + QStringLiteral(" typed into the box: ") + box->text();
    }
    return {};
}

} // namespace

class TestMenuKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllTools(); }
    void init()
    {
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
        G_HideSelectionWarning = true;
        AnswerEveryBoxQuietly();
    }
    void cleanup()
    {
        Dialogs::Clear();
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
    }

    void letters_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("letter");
        QTest::newRow("Héberger") << "Héberger"
                                  << "H";
        QTest::newRow("Aide") << "Aide"
                              << "A";
        QTest::newRow("Le Forum Tirvane") << "Le Forum Tirvane"
                                          << "L";
        QTest::newRow("Écrire") << "Écrire"
                                << "E";
        QTest::newRow("a marked letter keeps the bar's own") << "Fi&chiers"
                                                             << "";
        QTest::newRow("an escaped ampersand") << "R&&D"
                                              << "R";
        QTest::newRow("no title") << ""
                                  << "";
    }
    void letters()
    {
        QFETCH(QString, title);
        QFETCH(QString, letter);
        const QChar got = MenuKeys::LetterOf(title);
        QCOMPARE(got.isNull() ? QString() : QString(got), letter);
    }

    void everyToolsMenusOpenFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("form");
        for (const ToolEntry& e : ToolTable())
            QTest::newRow(qPrintable(e.formName)) << e.formName;
    }
    void everyToolsMenusOpenFromTheKeyboard()
    {
        QFETCH(QString, form);
        ToolForm* tool = ToolWindowByName(form);
        QVERIFY(tool);
        tool->LoadForm();
        QVERIFY(tool->isVisible());
        tool->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(tool));
        // The three common menus stand at the right end, in their order.
        const QList<QAction*> right = RightJustifiedMenus(tool->menuBar());
        QCOMPARE(right.mid(right.size() - 3),
                 (QList<QAction*>{tool->HostAction(), tool->AideMenu()->menuAction(), tool->ForumAction()}));
        // On one row, the right-hand menus at the window's right edge.
        QMenuBar* bar = tool->menuBar();
        for (QAction* a : Titles(bar))
            QCOMPARE(bar->actionGeometry(a).top(), bar->actionGeometry(Titles(bar).front()).top());
        QVERIFY(bar->actionGeometry(right.last()).right() >= bar->width() - 12 || !right.last()->isVisible());
        const QString fault = CheckBar(tool, tool->menuBar());
        QVERIFY2(fault.isEmpty(), qPrintable(form + QStringLiteral(": ") + fault));
        QVERIFY(tool->isVisible());
    }

    // Two titles with the same letter: each press goes on to the next, Return opens it.
    void sharedLetterMovesOn()
    {
        QMainWindow window;
        QMenuBar* bar = window.menuBar();
        QMenu* history = bar->addMenu(QStringLiteral("Historique"));
        history->addAction(QStringLiteral("Ajouter"));
        QAction* host = bar->addAction(QStringLiteral("Héberger"));
        bar->addMenu(QStringLiteral("Aide"))->addAction(QStringLiteral("Mode d'emploi"));
        RightJustifyLastMenus(&window, 2);
        auto* box = new QLineEdit(&window);
        window.setCentralWidget(box);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QSignalSpy ran(host, &QAction::triggered);
        QTest::keyClick(box, Qt::Key_H, Qt::AltModifier);
        QCOMPARE(bar->activeAction(), history->menuAction());
        QTest::keyClick(bar, Qt::Key_H);
        QCOMPARE(bar->activeAction(), host);
        QCOMPARE(ran.count(), 0);
        QTest::keyClick(bar, Qt::Key_Return);
        QCOMPARE(ran.count(), 1);
        QCOMPARE(box->text(), QString());
    }

    // A dialog with a bar of its own, all its menus at the right, as the lab correction's.
    void dialogsBarOpensFromTheKeyboard()
    {
        QDialog dialog;
        auto* bar = new QMenuBar(&dialog);
        bar->addAction(QStringLiteral("Héberger"));
        bar->addMenu(QStringLiteral("Aide"))->addAction(QStringLiteral("Mode d'emploi"));
        bar->addAction(QStringLiteral("Le Forum Tirvane"));
        auto* box = new QLineEdit(&dialog);
        box->setGeometry(10, 40, 100, 22);
        dialog.resize(400, 120);
        bar->setGeometry(0, 0, dialog.width(), bar->sizeHint().height());
        RightJustifyLastMenus(bar);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        box->setFocus();
        // All three stand at the right end of the bar.
        QVERIFY(bar->actionGeometry(bar->actions().last()).right() >= bar->width() - 12);
        QVERIFY(bar->actionGeometry(Titles(bar).front()).left() > bar->width() / 3);
        const QString fault = CheckBar(&dialog, bar);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

PELVARION_TEST_MAIN(TestMenuKeys)
#include "test_menukeys.moc"
