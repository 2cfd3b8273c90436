// "Pompes de remontée" on a laptop's screen (tests/support/laptop-screen.json), at 100 % and at
// 150 % (the CTest registration sets QT_SCALE_FACTOR): larger than the screen, it shows in a scroll
// area. Scrolled to the bottom (and the right) and closed, it opens again scrolled as it was left,
// while the keyboard goes back to its first box: the scroll area shows that box, where the keeper's
// first keys go.

#include "app/RegisterAllTools.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

bool Open(ToolForm* w)
{
    w->LoadForm();
    w->activateWindow();
    const bool active = QTest::qWaitForWindowActive(w);
    QCoreApplication::processEvents();
    return active;
}

bool InSight(QWidget* control, QScrollArea* area)
{
    const QRect place(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
    return area->viewport()->rect().contains(place);
}

} // namespace

class TestReopenScrolled : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterAllTools();
        Typing::SetSettleDelay(30);
    }
    void init()
    {
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
        Dialogs::HandleAll(QuietAnswer);
    }
    void cleanup()
    {
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
    }
    void pumpsShowTheirKeyboardOpenedAgain();
};

void TestReopenScrolled::pumpsShowTheirKeyboardOpenedAgain()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    qInfo("screen %dx%d (scale %.2f)", screen->availableGeometry().width(),
          screen->availableGeometry().height(), screen->devicePixelRatio());
    ToolForm* w = ToolWindowByName(QStringLiteral("Pompes"));
    QVERIFY(w);
    QVERIFY(Open(w));
    auto* area = w->findChild<QScrollArea*>(QStringLiteral("FitToScreen"));
    QVERIFY2(area, "Pompes holds whole on this screen: the case tells nothing");
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY2(box && box->window() == w, "Pompes opens with the keyboard in no box");
    QVERIFY(InSight(box, area));
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
        bar->setValue(bar->maximum());
    QVERIFY2(!InSight(box, area), "the box stays in sight scrolled to the bottom: the case tells nothing");

    w->UnloadForm();
    QCoreApplication::processEvents();
    QVERIFY(Open(w));
    QCOMPARE(QApplication::focusWidget(), box);
    QVERIFY2(InSight(box, area), "opened again, the box that has the keyboard is out of sight");
    // The keeper's first keys go into the box shown, in place of what it shows.
    for (const char key : {'3', '6'})
        QTest::keyClick(QApplication::focusWidget(), key);
    QCOMPARE(box->text(), QStringLiteral("36"));
}

PELVARION_TEST_MAIN(TestReopenScrolled)
#include "test_reopenscrolled.moc"
