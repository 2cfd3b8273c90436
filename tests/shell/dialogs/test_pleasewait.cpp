#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/net/Transfers.h"
#include "support/TestEnv.h"
#include "support/TestServer.h"

#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace {
QString LogText()
{
    return FromAnsi(TestEnv::ReadBytes(LogFilePath()));
}
const QString kSearch =
    QStringLiteral("Recherche d'une nouvelle version éventuelle\r\nmerci de patienter ...");
const QString kTransfer = QStringLiteral("Transfert des images sur le serveur\r\nmerci de patienter ...");

// The wait on the screen with its message, its ticks given by hand at the times of `now` (in
// milliseconds), which the test moves on.
Wait* ShownWait(const qint64& now)
{
    SetWaitMessage(kTransfer);
    Wait* wait = WaitWindow();
    wait->Timer->stop();
    wait->Clock = [&now] { return now; };
    wait->Timer_Timer();
    wait->Timer_Timer();
    if (!QTest::qWaitForWindowExposed(wait))
        return nullptr;
    QCoreApplication::processEvents();
    return wait;
}

// Whether the screen shows the wait's message: read from what was last painted into the window, as the
// keeper sees it until the next painting, not from what its widgets would paint now.
bool ScreenShowsWords(Wait* wait)
{
    const QRect words = wait->Msg->geometry();
    const QImage seen = wait->screen()
                            ->grabWindow(wait->winId(), words.x(), words.y(), words.width(), words.height())
                            .toImage();
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            if (qGray(seen.pixel(x, y)) < 96)
                return true;
    return false;
}
} // namespace

// The timer is driven by hand: each Timer_Timer() call is one 500 ms tick.
class TestPleaseWait : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }
    void cleanup() { UnloadWait(); }

    void hiddenUntilTheSecondTickThenBlinks()
    {
        SetWaitMessage(kSearch);
        Wait* wait = WaitWindow();
        QVERIFY(wait);
        QCOMPARE(wait->windowTitle(), QStringLiteral("Merci de patienter ..."));
        QCOMPARE(wait->Msg->text(), kSearch);
        QCOMPARE(wait->Timer->interval(), 500);
        QVERIFY(wait->Timer->isActive());
        QVERIFY(!wait->isVisible());
        // The ticks come on time by the wait's own clock, however long a busy machine takes between
        // the test's steps: the blink is told from a late tick by that clock alone.
        wait->Timer->stop();
        qint64 now = 0;
        wait->Clock = [&now] { return now; };
        const auto tick = [&] {
            now += 500;
            wait->Timer_Timer();
        };
        tick();
        QVERIFY(!wait->isVisible());
        const QList<bool> shownText = {true, false, true, false};
        tick();
        QVERIFY(wait->isVisible());
        for (bool visible : shownText) {
            QCOMPARE(wait->Msg->isVisible(), visible);
            tick();
        }
    }

    void quickOperationShowsNothingButIsLogged()
    {
        SetWaitMessage(kSearch);
        Wait* wait = WaitWindow();
        wait->Timer_Timer();
        QVERIFY(!wait->isVisible());
        UnloadWait();
        QVERIFY(!WaitWindow());
        QVERIFY(LogText().contains(
            QStringLiteral(" Recherche d'une nouvelle version éventuelle\r\nmerci de patienter")));
    }

    void eachNewMessageIsLoggedOnceAndKeepsTheBlink()
    {
        SetWaitMessage(QStringLiteral("Envoi\r\nmerci de patienter ..."));
        Wait* wait = WaitWindow();
        wait->Timer_Timer();
        wait->Timer_Timer();
        SetWaitMessage(QStringLiteral("Envoi\r\nmerci de patienter ..."));
        SetWaitMessage(QStringLiteral("Arrêt du logiciel\r\nmerci, à bientôt !"));
        QCOMPARE(WaitWindow(), wait);
        QCOMPARE(wait->TickState, 2);
        QVERIFY(wait->isVisible());
        QCOMPARE(wait->Msg->text(), QStringLiteral("Arrêt du logiciel\r\nmerci, à bientôt !"));
        QCOMPARE(LogText().count(QStringLiteral("Envoi\r\n")), 1);
        QCOMPARE(LogText().count(QStringLiteral("Arrêt du logiciel")), 1);
    }

    void nextMessageAfterUnloadStartsAfresh()
    {
        SetWaitMessage(kSearch);
        WaitWindow()->Timer_Timer();
        WaitWindow()->Timer_Timer();
        UnloadWait();
        SetWaitMessage(kSearch);
        QCOMPARE(WaitWindow()->TickState, 0);
        QVERIFY(!WaitWindow()->isVisible());
        QCOMPARE(LogText().count(QStringLiteral("Recherche d'une nouvelle version")), 2);
    }

    void placedCentredOneHeightBelowTheTop()
    {
        SetWaitMessage(kSearch);
        Wait* wait = WaitWindow();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(wait->y(), area.top() + wait->height());
        QVERIFY(qAbs(wait->x() + wait->width() / 2 - area.center().x()) <= 1);
        // Once shown, the longest line of the start-up message fits in its label.
        wait->Timer_Timer();
        wait->Timer_Timer();
        // The bold first line must fit whole beside the picture.
        QVERIFY(wait->Msg->width() >= wait->Msg->fontMetrics().horizontalAdvance(
                                          QStringLiteral("Recherche d'une nouvelle version éventuelle")));
        if (qEnvironmentVariableIsSet("PELVARION_SCREENSHOTS"))
            wait->grab().save(qEnvironmentVariable("PELVARION_SCREENSHOTS") + QStringLiteral("/wait.png"));
    }

    void eachBlinkIsOnTheScreenAtOnce()
    {
        // The loop turns freely: the message blinks half a second on, half a second off, and each tick
        // paints at once, before the program's work that the turn may lead to.
        qint64 now = 0;
        Wait* wait = ShownWait(now);
        QVERIFY(wait);
        QVERIFY(ScreenShowsWords(wait));
        for (bool words : {false, true, false, true}) {
            now += 500;
            wait->Timer_Timer();
            QCOMPARE(ScreenShowsWords(wait), words);
        }
    }

    void wordsStayWhileTheProgramWorksBetweenTurns()
    {
        // The program works two seconds at a time between turns of the event loop: each tick comes
        // late, and what it leaves on the screen lasts through the work that follows. Once the loop
        // turns freely again, the message blinks again.
        qint64 now = 0;
        Wait* wait = ShownWait(now);
        QVERIFY(wait);
        for (int turn = 0; turn < 4; ++turn) {
            now += 2000;
            wait->Timer_Timer();
            QCoreApplication::processEvents();
            QVERIFY2(ScreenShowsWords(wait), qPrintable(QStringLiteral("blank after turn %1").arg(turn)));
        }
        now += 500;
        wait->Timer_Timer();
        QVERIFY(!ScreenShowsWords(wait));
    }

    void wordsBackAsATransferEnds()
    {
        // A slow server: the blink's dark half comes while the upload waits, and the program goes on
        // working once the answer is in. The message is on the screen as the upload returns.
        TestServer stand;
        QVERIFY(stand.Start());
        stand.server.delayAnswers(300);
        qint64 now = 0;
        Wait* wait = ShownWait(now);
        QVERIFY(wait);
        bool dark = false;
        QTimer::singleShot(0, wait, [&] {
            now += 500;
            wait->Timer_Timer();
            dark = !ScreenShowsWords(wait);
        });
        const QString file = TestEnv::Root() + QStringLiteral("/a.use");
        TestEnv::WriteBytes(file, "a;b\r\n");
        QVERIFY(UploadFile(file, QStringLiteral("Usage/a.use")));
        QVERIFY(dark);
        QVERIFY(ScreenShowsWords(wait));
    }

    void wordsBackAsABoxIsAnswered()
    {
        // A box of the operation stands over the wait in the blink's dark half; once it is answered the
        // operation goes on, the message on the screen.
        qint64 now = 0;
        Wait* wait = ShownWait(now);
        QVERIFY(wait);
        bool dark = false;
        Dialogs::Handle([&](DialogCall& call) {
            now += 500;
            wait->Timer_Timer();
            dark = !ScreenShowsWords(wait);
            return Dialogs::ReturnInBox(call);
        });
        MsgBoxLogged(QStringLiteral("Voulez-vous sauver les histogrammes ?"), vbYesNo + vbQuestion,
                     QStringLiteral("Log Book"));
        QVERIFY(dark);
        QVERIFY(ScreenShowsWords(wait));
    }
};

PELVARION_TEST_MAIN(TestPleaseWait)
#include "test_pleasewait.moc"
