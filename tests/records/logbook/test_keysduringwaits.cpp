// The keeper goes on typing while "Enregistrer > les données" waits on the tank's share (a NAS gone to
// sleep): the glance at its folder, the box that lets the keeper stop waiting, the message that follows.
// Whatever was typed or clicked meanwhile lands where it was aimed once the save is over: no box that
// came meanwhile takes it. Keys typed before the box showed wait in the window system's queue, which
// only a real display has: those rows run on X (tests/support/under_openbox.sh) and are skipped
// offscreen.

#include "records/logbook/LogBook.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "shell/core/Globals.h"
#include "shell/files/LinkedWork.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/FolderWait.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/TypeAhead.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolTable.h"
#include "support/SilentShare.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <array>
#include <functional>
#include <memory>

namespace {

QString Line(int day)
{
    QString l = QStringLiteral("%1/11/2024 10:00:00 ").arg(day, 2, 10, QLatin1Char('0'));
    const std::array<const char*, 13> values = {"24",  "26",   "35", "8.1", "8.3", "8", "7.5",
                                                "420", "1300", "",   "",    "",    ""};
    for (const char* v : values)
        l += QString::fromLatin1(v).rightJustified(7, u' ');
    return l + QStringLiteral("       ");
}

QByteArray TankBytes()
{
    QStringList lines = {QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\""),
                         QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2")};
    for (int day = 5; day >= 1; --day)
        lines << Line(day);
    return JoinAnsiLines(lines);
}

bool OnX()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// The keeper's keyboard and mouse on the X display, through the X server as a person's (xdotool).
bool XDoTool(const QStringList& arguments)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    return !xdotool.isEmpty() && QProcess::execute(xdotool, arguments) == 0;
}

QWidget* WaitBoxUp()
{
    QWidget* box = QApplication::activeModalWidget();
    return box && box->objectName() == QLatin1String(kFolderWaitName) && box->isVisible() ? box : nullptr;
}

// Runs `act` once the window thread is in the save's wait (its busy pointer up, no box yet): the
// keeper's hands while the program waits, before anything told the keeper why.
class DuringTheWait : public QObject {
public:
    explicit DuringTheWait(std::function<void()> act) : act_(std::move(act)) {}
    void Arm() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    bool Done() const { return done_; }

protected:
    void customEvent(QEvent*) override
    {
        if (done_)
            return;
        if (!QApplication::overrideCursor() || WaitBoxUp()) {
            Arm();
            return;
        }
        done_ = true;
        act_();
    }

private:
    std::function<void()> act_;
    bool done_ = false;
};

enum class Given {
    OnTheBox,         // "12" typed on the waiting box, then Escape
    OnTheBoxOnceSeen, // the same, a second after the box showed: it asks nothing, the keys are the window's
    BeforeTheBox,     // "12" typed during the glance, before the box showed
    ClickBeforeTheBox, // a click in "Sal." then "34", during the glance
    MenuKeyBeforeTheBox // Alt+F ("Fichier"), during the glance
};

} // namespace

class TestKeysDuringWaits : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        TestEnv::Fresh();
        SetShellClockForTests(QDateTime(QDate(2024, 11, 20), QTime(21, 30, 0)));
        RegisterLogbookTools();
        SetLauncherUserName("maree");
    }

    void cleanup()
    {
        Dialogs::AnswerAll(vbNo);
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        SetShellClockForTests(QDateTime());
        TypeAhead::SetClockForTests({});
        TestEnv::DeleteToolWindows();
    }

    void keysGivenAsASaveWaitsLandWhereAimed_data()
    {
        QTest::addColumn<int>("given");
        QTest::newRow("typed on the waiting box") << int(Given::OnTheBox);
        QTest::newRow("typed on the waiting box once seen") << int(Given::OnTheBoxOnceSeen);
        QTest::newRow("typed before the waiting box showed") << int(Given::BeforeTheBox);
        QTest::newRow("a click and keys before the waiting box showed") << int(Given::ClickBeforeTheBox);
        QTest::newRow("a menu's key before the waiting box showed") << int(Given::MenuKeyBeforeTheBox);
    }
    // "Log Book 1" is a link to a share that went to sleep after the tank was read; the cursor is in
    // "Temp. max.", emptied; "Fichier > Enregistrer > les données": the box that lets the keeper stop
    // waiting comes, and "Ne plus attendre" is pressed (Escape). What was typed meanwhile is in its box
    // once the save is over, and nowhere else.
    void keysGivenAsASaveWaitsLandWhereAimed()
    {
        QFETCH(int, given);
        const auto how = Given(given);
        const bool onTheBox = how == Given::OnTheBox || how == Given::OnTheBoxOnceSeen;
        // Every look at the type-ahead's clock is a second after the one before: the keys come a second
        // after the box first painted.
        if (how == Given::OnTheBoxOnceSeen)
            TypeAhead::SetClockForTests([t = qint64(0)]() mutable { return t += 1000; });
        if (!onTheBox && !OnX())
            QSKIP("keys waiting in the window system's queue need a real X display (under_openbox.sh)");
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        TestEnv::WriteBytes(nas + QStringLiteral("/bac1/Data.par"), TankBytes());
        QVERIFY(QFile::link(nas + QStringLiteral("/bac1"), G_DataPath + QStringLiteral("/Log Book 1")));
        QStringList told;
        bool waitShown = false;
        Dialogs::HandleAll([&](DialogCall& call) -> QVariant {
            if (call.kind == DialogKind::Modal && call.name == QLatin1String(kFolderWaitName)) {
                waitShown = true;
                return call.real();
            }
            told << call.text;
            return int(vbOK);
        });
        auto w = std::make_unique<LogBook>();
        w->LoadForm();
        QVERIFY(w->IsLoaded());
        QCOMPARE(w->Records->count(), 5);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get(), TestEnv::kAnswerBound));
        // A record changed: there is something to save.
        Ui::Type(w->Param[1], QStringLiteral("25"));
        w->Add->click();
        QCOMPARE(w->Records->count(), 6);
        QVERIFY(w->FileSave->isEnabled());
        QLineEdit* tmax = w->Param[2];
        QLineEdit* sal = w->Param[3];
        Ui::Clear(sal);
        Ui::Clear(tmax);
        QTRY_VERIFY(tmax->hasFocus());
        told.clear();

        SilentShare share(nas);
        if (!share.Silent())
            QSKIP(qPrintable(share.Refusal()));
        share.Watch(TestEnv::kAnswerBound);

        DuringTheWait before([how, sal] {
            if (how == Given::BeforeTheBox) {
                QVERIFY(XDoTool({QStringLiteral("type"), QStringLiteral("12")}));
            } else if (how == Given::ClickBeforeTheBox) {
                const QPoint at = sal->mapToGlobal(sal->rect().center());
                QVERIFY(XDoTool({QStringLiteral("mousemove"), QString::number(at.x()),
                                 QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
                QVERIFY(XDoTool({QStringLiteral("type"), QStringLiteral("34")}));
            } else if (how == Given::MenuKeyBeforeTheBox) {
                QVERIFY(XDoTool({QStringLiteral("key"), QStringLiteral("alt+f")}));
            }
        });
        Ui::Hands hands;
        hands.WaitFor([] {
            QWidget* box = WaitBoxUp();
            return box && QGuiApplication::focusWindow() == box->windowHandle();
        });
        if (onTheBox)
            hands.Type(QStringLiteral("12"));
        hands.Press(Qt::Key_Escape);
        bool saved = false;
        // From the event loop, as the keeper's menu runs it.
        QTimer::singleShot(0, w.get(), [&] {
            before.Arm();
            w->FileSave->trigger();
            saved = true;
        });
        hands.Start();
        QTRY_VERIFY(saved);
        QVERIFY2(waitShown, qPrintable(told.join(u'\n')));
        QVERIFY(hands.Done());
        QVERIFY(onTheBox || before.Done());
        QVERIFY2(!share.Held(), "the save waited on the share beyond the box");
        QVERIFY2(told.size() == 1 && told.front().contains(QStringLiteral("ne répond pas")),
                 qPrintable(told.join(u'\n')));

        if (how == Given::ClickBeforeTheBox) {
            QTRY_COMPARE(sal->text(), QStringLiteral("34"));
            QVERIFY(TestEnv::HoldsFor(300, [tmax] { return tmax->text().isEmpty(); }));
        } else if (how == Given::MenuKeyBeforeTheBox) {
            // The menu it opens, as it would have without the wait; no box took a letter of it.
            QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) &&
                        static_cast<QMenu*>(QApplication::activePopupWidget())->title().contains(
                            QStringLiteral("Fichier")));
            QApplication::activePopupWidget()->close();
            QVERIFY(tmax->text().isEmpty() && sal->text().isEmpty());
        } else {
            QTRY_COMPARE(tmax->text(), QStringLiteral("12"));
            QVERIFY(TestEnv::HoldsFor(300, [sal] { return sal->text().isEmpty(); }));
        }
        QCOMPARE(w->Records->count(), 6);

        share.BringBack();
        QFile::remove(G_DataPath + QStringLiteral("/Log Book 1"));
    }
};

PELVARION_TEST_MAIN(TestKeysDuringWaits)
#include "test_keysduringwaits.moc"
