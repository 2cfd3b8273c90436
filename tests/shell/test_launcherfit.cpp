// The launcher and the questions of its start on small screens: CTest runs this on a laptop's screen
// (1366 x 728 once its task bar is taken) at 100 % and at 150 % (911 x 485 points), and on a desktop's
// 1920 x 1200 at 200 % (960 x 600 points). Every window can be reached whole: its frame stands on the
// screen's work area, and each of its buttons stands on the screen or inside a scroll area that can
// bring it there; the scroll area never takes the keyboard.

#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/launcher/Main.h"
#include "shell/launcher/UserIdentifier.h"
#include "shell/platform/DialogHost.h"
#include "shell/platform/WindowFrame.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {

QRect WorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The faults of a top-level window: its frame (the usual one while no window manager drew it) off
// the work area, or for a window the program does not place itself (`placed` false: Qt centres it
// on its owner) larger than the work area; and each of its buttons that cannot be brought on the
// screen and inside the window.
QStringList Unreachable(QWidget* window, bool placed)
{
    QStringList faults;
    const QRect area = WorkArea();
    QMargins frame = WindowFrame(window);
    if (frame.isNull())
        frame = kUsualWindowFrame;
    const QRect outer = window->geometry().marginsAdded(frame);
    const bool off = placed ? !area.contains(outer)
                            : outer.width() > area.width() || outer.height() > area.height() ||
                                  !area.contains(window->geometry());
    if (off)
        faults << QStringLiteral("frame %1,%2 %3x%4 off the work area %5x%6")
                      .arg(outer.x())
                      .arg(outer.y())
                      .arg(outer.width())
                      .arg(outer.height())
                      .arg(area.width())
                      .arg(area.height());
    const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || b->text().isEmpty())
            continue;
        QScrollArea* scroller = nullptr;
        for (QWidget* p = b->parentWidget(); p && p != window && !scroller; p = p->parentWidget())
            scroller = qobject_cast<QScrollArea*>(p);
        QRect shown(b->mapToGlobal(QPoint(0, 0)), b->size());
        if (scroller) {
            scroller->ensureWidgetVisible(b, 0, 0);
            shown = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
            const QRect viewport(scroller->viewport()->mapToGlobal(QPoint(0, 0)),
                                 scroller->viewport()->size());
            if (!viewport.contains(shown))
                faults << QStringLiteral("\"%1\" cannot be scrolled into view").arg(b->text());
        }
        if (!inside.contains(shown) || !area.contains(shown))
            faults << QStringLiteral("\"%1\" at %2,%3 is off the window or the screen")
                          .arg(b->text())
                          .arg(shown.x())
                          .arg(shown.y());
    }
    return faults;
}

} // namespace

class TestLauncherFit : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestEnv::Fresh();
        ResetToolWindows();
        G_UserID = QStringLiteral("Marc");
        questions_.clear();
        faults_.clear();
        // The start's questions are checked as they show, then answered as a keeper goes on: the
        // disclaimer accepted, any other box with its first button.
        Dialogs::HandleAll([this](DialogCall& call) -> QVariant {
            if (call.window) {
                call.window->show();
                QCoreApplication::processEvents();
                const QString name = call.name.isEmpty() ? call.title : call.name;
                questions_ << name;
                for (const QString& fault : Unreachable(call.window, false))
                    faults_ << name + QStringLiteral(": ") + fault;
                call.window->hide();
            }
            switch (call.kind) {
            case DialogKind::MessageBox: return int(vbOK);
            case DialogKind::MessageBoxEx: return 1;
            case DialogKind::Modal: return 0;
            case DialogKind::OpenFile:
            case DialogKind::SaveFile: return QString();
            case DialogKind::Printer: return false;
            case DialogKind::OpenUrl: return true;
            }
            return QVariant();
        });
    }
    void cleanup()
    {
        Dialogs::Clear();
        ResetToolWindows();
    }

    void launcherAndItsQuestionsReachedWhole()
    {
        const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), scale);
        Main main;
        QVERIFY(main.Form_Load());
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY2(questions_.size() >= 1, "the disclaimer shows");
        AskUserID(&main, true);
        QVERIFY(questions_.contains(QStringLiteral("UserIdentifier")));

        for (const QString& fault : Unreachable(&main, true))
            faults_ << QStringLiteral("launcher: ") + fault;
        for (int i = 1; i <= 23; ++i)
            QVERIFY2(main.Programme[i]->isVisibleTo(&main), qPrintable(main.Programme[i]->text()));
        for (const QString& fault : faults_)
            qWarning("unreachable: %s", qPrintable(fault));
        QVERIFY2(faults_.isEmpty(), qPrintable(QStringLiteral("%1 faults (above)").arg(faults_.size())));

        // A launcher the screen holds whole has no scroll area; one it cannot hold has one, which
        // never takes the keyboard, and the buttons keep their size.
        const QSize room = WorkArea().size().shrunkBy(kUsualWindowFrame);
        const bool fits = main.Contents()->width() <= room.width() &&
                          main.Contents()->height() + main.menuBar()->height() <= room.height();
        auto* scroller = qobject_cast<QScrollArea*>(main.centralWidget());
        QCOMPARE(scroller != nullptr, !fits);
        if (scroller) {
            QCOMPARE(scroller->focusPolicy(), Qt::NoFocus);
            QCOMPARE(scroller->viewport()->focusPolicy(), Qt::NoFocus);
            QCOMPARE(scroller->widget(), main.Contents());
            for (int i = 1; i <= 23; ++i)
                QVERIFY(main.Programme[i]->height() >= main.Programme[i]->minimumHeight());
        }
    }

    // Tab from the last button comes back to the first, at the top of the scrolled launcher: the first
    // frame's title shows whole with it, and so does each frame's with a button of its first row the
    // keyboard reaches from either end of the page.
    void keyboardShowsTheFrameTitleWithItsFirstRow()
    {
        Main main;
        QVERIFY(main.Form_Load());
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* scroller = qobject_cast<QScrollArea*>(main.centralWidget());
        if (!scroller)
            QSKIP("the screen holds the launcher whole: nothing scrolls");
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QScrollBar* bar = scroller->verticalScrollBar();
        QWidget* viewport = scroller->viewport();
        // The frame's title and the button, from the frame's top to the button's bottom, in sight.
        auto inSight = [&](QGroupBox* frame, QWidget* button) {
            const QPoint top = frame->mapTo(viewport, QPoint(0, 0));
            const QPoint bottom = button->mapTo(viewport, QPoint(0, button->height()));
            return top.y() >= 0 && bottom.y() <= viewport->height();
        };
        auto frameOf = [](QWidget* button) { return qobject_cast<QGroupBox*>(button->parentWidget()); };

        QPushButton* last = main.Programme[23];
        last->setFocus(Qt::TabFocusReason);
        bar->setValue(bar->maximum());
        QTest::keyClick(last, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), main.Programme[1]);
        QVERIFY2(
            inSight(main.Frames[0], main.Programme[1]),
            qPrintable(
                QStringLiteral("the first frame's title is cut: the page shows from %1").arg(bar->value())));

        for (int i = 1; i <= 23; ++i) {
            QPushButton* b = main.Programme[i];
            QGroupBox* frame = frameOf(b);
            if (!frame || b->y() > main.Programme[1]->y() + 1)
                continue;
            for (int start : {bar->minimum(), bar->maximum()}) {
                main.Programme[23]->setFocus(Qt::TabFocusReason);
                bar->setValue(start);
                b->setFocus(Qt::TabFocusReason);
                QVERIFY2(inSight(frame, b),
                         qPrintable(b->text() + QStringLiteral(": its frame's title is cut")));
            }
        }
    }

private:
    QStringList questions_;
    QStringList faults_;
};

PELVARION_TEST_MAIN(TestLauncherFit)
#include "test_launcherfit.moc"
