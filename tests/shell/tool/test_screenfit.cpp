// The scroll area a window larger than its room gets: the page keeps its size, the window takes what
// the room allows, and a page that fits across never scrolls sideways behind its vertical bar.

#include "shell/tool/ScreenFit.h"
#include "support/TestEnv.h"

#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>

namespace {

constexpr QSize kPage(400, 300);

// A window whose page needs `kPage`, at that size.
struct Window {
    QMainWindow window;
    QWidget* page = new QWidget;
    Window()
    {
        page->setMinimumSize(kPage);
        window.setCentralWidget(page);
        window.resize(kPage);
    }
};

} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void aWindowThatFitsKeepsItsPage()
    {
        Window w;
        QCOMPARE(ScrollWhenLarger(w.window, nullptr, QSize(1000, 1000)), nullptr);
        QCOMPARE(w.window.centralWidget(), w.page);
    }

    // Fitted once to a room too narrow (a frame larger than the one kept for, a screen changed), then
    // again to one wide enough but too short: the window is given the width of its page and its
    // vertical bar, so that the bar never covers the page's right behind a horizontal bar.
    void fittedAgainWhereItNeedsAVerticalBar_data()
    {
        QTest::addColumn<QSize>("first");
        QTest::addColumn<QSize>("again");
        QTest::addColumn<bool>("across"); // the page is wider than the room: it scrolls sideways too
        QTest::newRow("too narrow, then too short") << QSize(390, 1000) << QSize(1000, 250) << false;
        QTest::newRow("too narrow, then too short and as wide as the page")
            << QSize(390, 1000) << QSize(kPage.width(), 250) << true;
        QTest::newRow("too short, then shorter") << QSize(1000, 280) << QSize(1000, 200) << false;
    }
    void fittedAgainWhereItNeedsAVerticalBar()
    {
        QFETCH(QSize, first);
        QFETCH(QSize, again);
        QFETCH(bool, across);
        Window w;
        QScrollArea* scroller = ScrollWhenLarger(w.window, nullptr, first);
        QVERIFY(scroller);
        QCOMPARE(scroller->widget(), w.page);
        QCOMPARE(ScrollWhenLarger(w.window, scroller, again), scroller);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const int bar = scroller->verticalScrollBar()->sizeHint().width();
        QVERIFY2(w.window.width() <= again.width() && w.window.height() <= again.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(w.window.width()).arg(w.window.height())));
        QCOMPARE(w.window.width(), std::min(kPage.width() + bar, again.width()));
        QVERIFY(w.page->width() >= kPage.width() && w.page->height() >= kPage.height());
        QCOMPARE(scroller->horizontalScrollBar()->maximum() > 0, across);
        QVERIFY(scroller->verticalScrollBar()->maximum() > 0);
    }
};

PELVARION_TEST_MAIN(TestScreenFit)
#include "test_screenfit.moc"
