#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/PleaseWait.h"
#include "support/TestEnv.h"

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
        wait->Timer_Timer();
        QVERIFY(!wait->isVisible());
        const QList<bool> shownText = {true, false, true, false};
        wait->Timer_Timer();
        QVERIFY(wait->isVisible());
        for (bool visible : shownText) {
            QCOMPARE(wait->Msg->isVisible(), visible);
            wait->Timer_Timer();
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
};

PELVARION_TEST_MAIN(TestPleaseWait)
#include "test_pleasewait.moc"
