/*
 * Calls Usage() under a fixed clock and checks the record it leaves in the Stats folder under
 * G_DataPath. init() gives every test a new environment and the time 2024-05-02 14:03:07, so the
 * stamp 240502140307 is known beforehand. Input travels through globals (G_UserID,
 * G_PublicAddress, the launcher user name) that have to be set before the call. The outcome is
 * read back from G_TimeStamp, the files on disk, the dialogs shown and the log.
 */
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/launcher/Usage.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QDir>

namespace {
// Sorted by name, so a comparison with a list of several records does not depend on the order of
// the file system. Folders are left out, and a missing Stats folder gives an empty list.
QStringList StatsFiles()
{
    return QDir(G_DataPath + QStringLiteral("/Stats")).entryList(QDir::Files, QDir::Name);
}
} // namespace

class TestUsage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every data row as well, so one row's record cannot be counted in
    // the next.
    void init()
    {
        TestEnv::Fresh();
        SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 3, 7)));
        SetLauncherUserName(QString());
    }

    // The first line of a record holds the second argument of Usage(), the stamp, the first
    // argument and the user: ("Eau de mer", "240502") gives "240502;240502140307;Eau de mer;Marc".
    void recordNameAndContent_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("menuCaption");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("plain id") << "Marc"
                                  << "Marc"
                                  << "240502140307Marc.use"
                                  << "240502;240502140307;Eau de mer;Marc";
        // An identifier breaking the rule (kept from an earlier version) gives no part of the name;
        // the record still says who it is.
        QTest::newRow("accents: no name part") << "Hélène Bérèt"
                                               << "Hélène Bérèt"
                                               << "240502140307.use"
                                               << "240502;240502140307;Eau de mer;Hélène Bérèt";
        QTest::newRow("ê and ë too") << "Noël Rêve"
                                     << "Noël Rêve"
                                     << "240502140307.use"
                                     << "240502;240502140307;Eau de mer;Noël Rêve";
        QTest::newRow("menu caption trimmed") << "Marc"
                                              << "  Marc  "
                                              << "240502140307Marc.use"
                                              << "240502;240502140307;Eau de mer;Marc";
        // With no user the last field is empty but its semicolon stays, so the line still has four
        // fields.
        QTest::newRow("empty id") << ""
                                  << ""
                                  << "240502140307.use"
                                  << "240502;240502140307;Eau de mer;";
        // Put into the file name, the slashes and dots would lead out of Stats; inside the record
        // they are plain text and stay.
        QTest::newRow("id that would leave the folder") << "../../etc/x"
                                                        << "../../etc/x"
                                                        << "240502140307.use"
                                                        << "240502;240502140307;Eau de mer;../../etc/x";
    }
    void recordNameAndContent()
    {
        QFETCH(QString, userId);
        QFETCH(QString, menuCaption);
        QFETCH(QString, fileName);
        QFETCH(QString, firstLine);
        G_UserID = userId;
        SetLauncherUserName(menuCaption);
        G_PublicAddress = QStringLiteral("192.0.2.7");
        Usage(QStringLiteral("Eau de mer"), QStringLiteral("240502"));
        QCOMPARE(G_TimeStamp, QStringLiteral("240502140307"));
        QCOMPARE(StatsFiles(), QStringList{fileName});
        const QByteArray bytes = TestEnv::ReadBytes(G_DataPath + QStringLiteral("/Stats/") + fileName);
        // Four lines, each ended by CR LF: the record's fields, the public address, the program
        // folder and the data folder. Accents count as one byte.
        const QByteArray expected = ToAnsiForCompare(firstLine) +
                                    "\r\n192.0.2.7\r\nApp.Path : " + ToAnsiForCompare(ProgramFolder()) +
                                    "\r\nDataPath : " + ToAnsiForCompare(G_DataPath) + "\r\n";
        QCOMPARE(bytes, expected);
    }

    void fastStartDetailAndOtherNames()
    {
        G_UserID = QStringLiteral("Marc");
        SetLauncherUserName(G_UserID);
        // The second argument is copied as it stands, blanks and slash included; it need not be a
        // date.
        Usage(QStringLiteral("LumAdjust from Luminaires"), QStringLiteral("- 5/ 3"));
        const QByteArray bytes =
            TestEnv::ReadBytes(G_DataPath + QStringLiteral("/Stats/240502140307Marc.use"));
        QVERIFY(bytes.startsWith("- 5/ 3;240502140307;LumAdjust from Luminaires;Marc\r\n"));
        QCOMPARE(bytes.count("\r\n"), 4);
    }

    // The file name resolves to one second, so two calls at 14:03:07 by the same user share a name
    // and the later one wins.
    void sameSecondReplacesEarlierRecord()
    {
        G_UserID = QStringLiteral("Marc");
        SetLauncherUserName(G_UserID);
        Usage(QStringLiteral("Eau de mer"), QStringLiteral("240502"));
        Usage(QStringLiteral("Osmoseur"), QStringLiteral("240502"));
        QCOMPARE(StatsFiles(), QStringList{QStringLiteral("240502140307Marc.use")});
        QVERIFY(TestEnv::ReadBytes(G_DataPath + QStringLiteral("/Stats/240502140307Marc.use"))
                    .startsWith("240502;240502140307;Osmoseur;"));
        // One second later is a record of its own.
        SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 3, 8)));
        Usage(QStringLiteral("Balling"), QStringLiteral("240502"));
        QCOMPARE(StatsFiles(), (QStringList{QStringLiteral("240502140307Marc.use"),
                                            QStringLiteral("240502140308Marc.use")}));
    }

    // 23:05:09 must give 230509, where a twelve-hour clock would give 110509. The year 2009 keeps
    // its leading zero, and the date comes from the clock, not from the "240502" passed in.
    void stampIsTwentyFourHour()
    {
        SetShellClockForTests(QDateTime(QDate(2009, 12, 31), QTime(23, 5, 9)));
        Usage(QStringLiteral("Balling"), QStringLiteral("240502"));
        QCOMPARE(G_TimeStamp, QStringLiteral("091231230509"));
    }

    // Usage() does not create the folder, yet it still sets G_TimeStamp.
    void withoutStatsFolderNothingIsWrittenAndNothingShown()
    {
        QDir(G_DataPath + QStringLiteral("/Stats")).removeRecursively();
        Usage(QStringLiteral("Eau de mer"), QStringLiteral("240502"));
        QCOMPARE(G_TimeStamp, QStringLiteral("240502140307"));
        QVERIFY(!QDir(G_DataPath + QStringLiteral("/Stats")).exists());
        QVERIFY(Dialogs::ShownList().empty());
    }

    void unwritableRecordIsReportedWithItsPath()
    {
        Dialogs::AnswerAll(1); // the error report's boxes
        G_UserID = QStringLiteral("Marc");
        // A folder standing where the record goes: the record cannot be written.
        const QString path = G_DataPath + QStringLiteral("/Stats/240502140307Marc.use");
        QDir().mkpath(path);
        Usage(QStringLiteral("Eau de mer"), QStringLiteral("240502"));
        QVERIFY(QFileInfo(path).isDir());
        // Dialog texts and log are searched as one string, so the report may stand in either.
        const QString shown = Dialogs::Texts().join(u'\n') + FromAnsi(TestEnv::ReadBytes(LogFilePath()));
        QVERIFY2(shown.contains(QStringLiteral("Usage dans Routines - G_ParFile = ") + path),
                 qPrintable(shown));
    }

private:
    // Works without the program's own codec, so a fault there cannot hide itself. A character
    // below 256 becomes the byte of that value (é, U+00E9, gives E9), and others become a question
    // mark.
    static QByteArray ToAnsiForCompare(const QString& text)
    {
        QByteArray out;
        for (QChar c : text)
            out += char(c.unicode() < 256 ? c.unicode() : '?');
        return out;
    }
};

PELVARION_TEST_MAIN(TestUsage)
#include "test_usage.moc"
