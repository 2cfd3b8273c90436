// A tool window opened and closed again and again from the launcher must leave nothing behind: no
// object on the launcher or the application, no window of the window system, no link from its window
// to the application. Each closing used to keep one such link (and the window's drawing surface), so
// memory grew at every opening.

#include "app/RegisterAllTools.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/launcher/Main.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWindow>

namespace {

// The receivers of a signal, which QObject only tells the sender itself.
struct Peek : QObject {
    static int Receivers(const QObject* sender, const char* signal)
    {
        return (sender->*(&Peek::receivers))(signal);
    }
};

// The links from a tool's window to the application.
int LinksToTheApplication(ToolForm* tool)
{
    QWindow* window = tool->windowHandle();
    return window ? Peek::Receivers(window, SIGNAL(focusObjectChanged(QObject*))) : 0;
}

struct Census {
    qsizetype launcherObjects = 0;
    qsizetype applicationObjects = 0;
    qsizetype widgets = 0;
    qsizetype windows = 0;
    qsizetype toolObjects = 0;
    bool operator==(const Census&) const = default;
};

Census Count(const Main& launcher, const ToolForm* tool)
{
    return {launcher.findChildren<QObject*>().size(), qApp->findChildren<QObject*>().size(),
            QApplication::allWidgets().size(), QGuiApplication::allWindows().size(),
            tool->findChildren<QObject*>().size()};
}

void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestReopening : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestEnv::Fresh();
        RegisterAllTools();
        QDir server(QStringLiteral(PELVARION_BINARY_DIR "/server-root"));
        for (const QString& key : server.entryList({QStringLiteral("*.key")}, QDir::Files))
            QFile::copy(server.filePath(key), G_DataPath + u'/' + key);
        // The disclaimer, the unreachable server, the information boxes of a tool and the fast-start
        // question: every one is answered so that the tool opens.
        Dialogs::AnswerAll(int(vbYes));
    }
    void cleanup()
    {
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
        RegisterAllTools();
    }

    void openingAndClosingLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("bare"); // the frame alone, with none of the tool's controls
        QTest::newRow("bare frame") << "Verre" << true;
        QTest::newRow("Choix luminaire") << "Luminaires" << false;
        QTest::newRow("Salinité") << "Salinite" << false;
    }
    void openingAndClosingLeavesNothingBehind()
    {
        QFETCH(QString, form);
        QFETCH(bool, bare);
        if (bare)
            RegisterToolWindow(form, {});
        const int index = ToolIndex(form);
        QVERIFY(index > 0);
        Main launcher;
        QVERIFY(launcher.Form_Load());
        ToolForm* tool = ToolWindow(index);
        auto openAndClose = [&] {
            launcher.Programme_Click(index);
            QVERIFY(tool->IsLoaded() && tool->isVisible());
            Settle();
            QCOMPARE(LinksToTheApplication(tool), 1);
            QVERIFY(tool->close());
            Settle();
            // Closed, the tool gives its native window back; its controls stay.
            QVERIFY(!tool->windowHandle());
            QVERIFY(!tool->IsLoaded());
        };
        openAndClose();
        openAndClose();
        const Census before = Count(launcher, tool);
        for (int i = 0; i < 30; ++i) {
            openAndClose();
            if (QTest::currentTestFailed())
                return;
        }
        const Census after = Count(launcher, tool);
        QCOMPARE(after.launcherObjects, before.launcherObjects);
        QCOMPARE(after.applicationObjects, before.applicationObjects);
        QCOMPARE(after.widgets, before.widgets);
        QCOMPARE(after.windows, before.windows);
        QCOMPARE(after.toolObjects, before.toolObjects);
    }
};

PELVARION_TEST_MAIN(TestReopening)
#include "test_reopening.moc"
