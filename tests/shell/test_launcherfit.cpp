// The launcher and the questions of its start on small screens: CTest runs this on a laptop's screen
// (1366 x 728 once its task bar is taken) at 100 % and at 150 % (911 x 485 points), and on a desktop's
// 1920 x 1200 at 200 % (960 x 600 points). Every window can be reached whole: its frame stands on the
// screen's work area, and each of its buttons stands on the screen or inside a scroll area that can
// bring it there; the scroll area never takes the keyboard. The picture "Héberger" publishes of a tool
// shown in a scroll area holds the whole tool, as a screen that holds it whole gives it.

#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/errors/Capture.h"
#include "shell/errors/WindowPicture.h"
#include "shell/launcher/Main.h"
#include "shell/launcher/UserIdentifier.h"
#include "shell/platform/DialogHost.h"
#include "shell/platform/WindowFrame.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"
#include "support/TestServer.h"

#include <QAbstractButton>
#include <QDir>
#include <QImageReader>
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

    void hostedPictureHoldsTheWholeTool()
    {
        // "Règlage" (KH RAC) is taller than a laptop's screen at 150 % and a desktop's at 200 %: it
        // shows in a scroll area, here scrolled to its far end. "Héberger", "URL" publishes the whole
        // tool all the same: its menu bar over its whole page, the size in points a screen that holds
        // it whole gives, under the caption strip.
        TestServer stand;
        QVERIFY(stand.Start());
        int index = 0;
        for (const ToolEntry& e : ToolTable())
            if (e.formName == QLatin1String("KHRAC"))
                index = e.index;
        ToolForm* tool = ToolWindow(index);
        QVERIFY(tool);
        tool->LoadForm();
        tool->show();
        QVERIFY(QTest::qWaitForWindowExposed(tool));
        QWidget* page = tool->Contents();
        const QSize design = page->minimumSize();
        const int bar = tool->menuBar()->sizeHint().height();
        auto* scroller = qobject_cast<QScrollArea*>(tool->centralWidget());
        const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        QCOMPARE(scroller != nullptr, scale > 1);
        if (scroller) {
            QVERIFY(tool->height() < design.height());
            scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
            scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
        QCOMPARE(page->size(), design);

        // The caption strip of the tool's font, as a window of known size shows it.
        QWidget probe;
        probe.setFont(tool->font());
        probe.resize(40, 30);
        const int strip = CaptureForm(&probe).height() - 30;
        const QSize whole(design.width(), strip + bar + design.height());

        const QImage picture = CaptureForm(tool);
        QCOMPARE(picture.size(), whole);
        // Below the strip and the bar stands the page from its top-left corner, not the part the
        // scroll area shows.
        QImage shown = page->grab().toImage();
        shown = shown.scaled(design, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB32);
        shown.setDevicePixelRatio(1);
        QCOMPARE(picture.copy(QRect(QPoint(0, strip + bar), design)), shown);

        Dialogs::Clear();
        Dialogs::Answer(2); // "URL"
        Dialogs::AnswerAll(int(vbOK));
        Shelter(tool);
        const QStringList kept =
            QDir(G_DataPath + QStringLiteral("/MyFiles")).entryList({QStringLiteral("*.jpg")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(QImageReader(G_DataPath + QStringLiteral("/MyFiles/") + kept.front()).size(), whole);
        QCOMPARE(stand.Stored(QStringLiteral("Shelter")), kept);
    }

private:
    QStringList questions_;
    QStringList faults_;
};

PELVARION_TEST_MAIN(TestLauncherFit)
#include "test_launcherfit.moc"
