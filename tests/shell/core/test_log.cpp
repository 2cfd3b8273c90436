/*
 * Checks the log file and the message boxes that write to it, comparing the exact bytes on disk
 * wherever layout matters. Each test starts from a fresh environment and calls a log, trace or box
 * function. It then reads back the file that LogFilePath names, or looks at the returned text or
 * value. Boxes need someone to press a button, so an answer or a handler is registered with
 * Dialogs before the box is opened. The path, the trace counter and the last box answer are
 * globals, which is why the reset before each test matters.
 */
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QPushButton>

class TestLog : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }

    void entryLayoutByteForByte()
    {
        SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 3, 7)));
        LogEntry(QStringLiteral("Start Luxy"), QStringLiteral("OK"), QStringLiteral("a [B]b[/B] c"));
        const QByteArray bytes = TestEnv::ReadBytes(LogFilePath());
        // The clock is pinned above so that the date and time in the heading can be spelled out.
        // The bold tags are stripped from the body, and lines end in CR LF.
        QCOMPARE(bytes, QByteArray("\r\n========== 24/05/02 14:03:07 Start Luxy   Reply : OK\r\na b c\r\n"));
    }

    void replyStartsAtNextPrintZone()
    {
        const QString text = LogEntryText(QStringLiteral("Start Luxy"), QStringLiteral("X"), {},
                                          QDateTime(QDate(2024, 5, 2), QTime(14, 3, 7)));
        // The 2 is the leading CR LF. The title ends at column 39, so the next 14-column zone
        // starts at 42.
        QCOMPARE(text.indexOf(QStringLiteral("Reply : ")), 2 + 42);
    }

    void doubledLineFeedsFoldOnce()
    {
        const QString text = LogEntryText(QStringLiteral("T"), {}, QStringLiteral("a\n\n\nb"), QDateTime::currentDateTime());
        // Pairs are folded in a single pass: of three line feeds the first two become one and the
        // third stays, leaving two.
        QVERIFY(text.endsWith(QStringLiteral("a\n\nb\r\n")));
    }

    void hundredAndFirstTraceFlushesHundred()
    {
        for (int i = 0; i < 100; ++i)
            TraceAdd(QStringLiteral("Calcul_Click dans Angles %1").arg(i));
        // Traces stay in memory until the 101st call, which writes the hundred held ones and
        // leaves the index at 0.
        QVERIFY(TestEnv::ReadBytes(LogFilePath()).isEmpty());
        TraceAdd(QStringLiteral("Mode PAR dans Luminaires"));
        const QString log = QString::fromLatin1(TestEnv::ReadBytes(LogFilePath()));
        QCOMPARE(log.count(QStringLiteral("\r\n==========")), 100);
        QCOMPARE(G_TraceIndex, 0);
    }

    void unwritableLogNeverFailsTheCaller()
    {
        G_DataPath = TestEnv::Root() + QStringLiteral("/missing/folder");
        LogEntry(QStringLiteral("T"), {}, QStringLiteral("text"));
        TraceAdd(QStringLiteral("x"));
        QVERIFY(!QFile::exists(LogFilePath()));
    }

    void loggedBoxWritesFrenchAnswer()
    {
        Dialogs::Answer(vbYes);
        QCOMPARE(MsgBoxLogged(QStringLiteral("Continuer ?"), 36, QStringLiteral("Titre")), int(vbYes));
        const QString log = QString::fromLatin1(TestEnv::ReadBytes(LogFilePath()));
        QVERIFY(log.contains(QStringLiteral("Reply : Oui\r\nContinuer ?\r\n")));
    }

    void threeButtonBoxAnswersPressedButtonOrZero()
    {
        // A stale answer is planted so that returning it instead of 0 would show.
        G_MsgBoxAnswer = 2;
        Dialogs::Answer(0); // closed by the frame
        QCOMPARE(MsgBoxEx(64, QStringLiteral("T"), QStringLiteral("x"), QStringLiteral("Oui"), QStringLiteral("Non")), 0);
        Dialogs::Answer(2);
        QCOMPARE(MsgBoxEx(64, QStringLiteral("T"), QStringLiteral("un [B]deux[/B]"), QStringLiteral("A"),
                          QStringLiteral("B"), QStringLiteral("C")),
                 2);
        QVERIFY(QString::fromLatin1(TestEnv::ReadBytes(LogFilePath())).contains(QStringLiteral("Reply : B")));
    }

    // The box's lines reach the CR LF log as CR LF lines, blank ones included, whatever line ends the
    // caller used.
    void threeButtonBoxLogsItsLinesWithBlankOnes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("logged");
        // Without a bold part the logged text ends in three CR LF; with one, two blank lines
        // surround the bold text and a single CR LF ends the entry.
        QTest::newRow("LF") << "un\n\ndeux\ntrois" << QByteArray("un\r\n\r\ndeux\r\ntrois\r\n\r\n\r\n");
        QTest::newRow("CR LF") << "un\r\n\r\ndeux\r\ntrois" << QByteArray("un\r\n\r\ndeux\r\ntrois\r\n\r\n\r\n");
        QTest::newRow("bold part") << "un\n\n[B]gras\n\nfin[/B]\n\nsuite"
                                   << QByteArray("un\r\n\r\n\r\ngras\r\n\r\nfin\r\n\r\n\r\nsuite\r\n");
    }
    void threeButtonBoxLogsItsLinesWithBlankOnes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, logged);
        Dialogs::Answer(1);
        QCOMPARE(MsgBoxEx(64, QStringLiteral("T"), text, QStringLiteral("Oui"), QStringLiteral("Non")), 1);
        const QByteArray log = TestEnv::ReadBytes(LogFilePath());
        QVERIFY2(log.endsWith("Reply : Oui\r\n" + logged), log.constData());
        QVERIFY(!QByteArray(log).replace("\r\n", "").contains('\n'));
    }

    void threeButtonBoxKeepsLongCaptionsInside()
    {
        // Starts false so that the test fails if the handler never runs.
        bool inside = false;
        Dialogs::Handle([&](DialogCall& call) {
            auto* box = static_cast<MyMsgBox*>(call.window);
            inside = true;
            for (int i = 1; i <= 3; ++i) {
                const QRect r = box->Cmd[i]->geometry();
                inside = inside && r.left() >= 0 && r.right() < box->width() &&
                         r.width() >= box->Cmd[i]->sizeHint().width();
            }
            return QVariant(1);
        });
        MsgBoxEx(48, QStringLiteral("Pelvarion - AVERTISSEMENT"), QStringLiteral("Avant toute utilisation..."),
                 QStringLiteral("J'ai compris"), QStringLiteral("J'ai compris, ne plus montrer l'information"),
                 QStringLiteral("Je refuse"));
        QVERIFY(inside);
    }
};

PELVARION_TEST_MAIN(TestLog)
#include "test_log.moc"
