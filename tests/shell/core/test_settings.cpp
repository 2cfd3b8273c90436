/*
 * Checks how the program's settings are stored and read, through SetKeyDataValue and
 * GetKeyDataValue, and what SettingsReadTrouble tells when the file cannot be read whole. The
 * tests share one state, the settings file under the configuration folder, which they prepare by
 * hand as bytes, a pipe, a folder or a link before calling the program. The outcome is then
 * checked from outside as well, by a separate QSettings or by the raw bytes on disk. Where the
 * trouble is asked for, a value is read first, since the trouble told is that of a read.
 */
#include "shell/core/Settings.h"
#include "support/FaultyDoor.h"
#include "support/PipeEnd.h"
#include "support/SlowShare.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <sys/stat.h>

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each row of its table. The
    // tests count on it: one of them requires that no settings file stands when it begins, and the
    // rows of a table all write to the same file.
    void init() { TestEnv::Fresh(); }

    void valuesReadBackUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("read");
        QTest::newRow("user id") << "UserID" << "Jérôme Récif" << "Jérôme Récif";
        QTest::newRow("version") << "InfoVer" << "240502" << "240502";
        QTest::newRow("program folder") << "AppPath" << "/opt/pelvarion" << "/opt/pelvarion";
        QTest::newRow("forum") << "LeForumTirvane" << "240502" << "240502";
        QTest::newRow("euro and oe") << "Templates" << "œ€" << "œ€";
        // A character the code page lacks comes back as "?", one for one, and the store still
        // answers true. The rows above show that é, œ and € are within it.
        QTest::newRow("outside the code page") << "UserID" << "Ωmega" << "?mega";
        QTest::newRow("blanks kept") << "UserID" << " a b " << " a b ";
        QTest::newRow("empty reads empty") << "InfoVer" << "" << "";
        // The longest value that reads back. One character more, in the next row, reads as empty;
        // it is not cut down to 1024.
        QTest::newRow("1024 characters whole") << "UserID" << QString(1024, u'x') << QString(1024, u'x');
        QTest::newRow("1025 characters read as missing") << "UserID" << QString(1025, u'x') << "";
    }
    void valuesReadBackUnchanged()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, read);
        // Asked of all the rows, the one of 1025 characters included: the length limit shows when
        // reading, not as a refused store.
        QVERIFY(SetKeyDataValue(name, value));
        QCOMPARE(GetKeyDataValue(name), read);
    }

    void valueOutlivesTheRun()
    {
        QVERIFY(SetKeyDataValue(QStringLiteral("UserID"), QStringLiteral("Noël")));
        // What another run reads: the file on disk, under the organisation and application name.
        QSettings other(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
        // The value must have reached the disk by the time the store answers; nothing here flushes
        // it.
        QVERIFY(QFile::exists(other.fileName()));
        // Also a guard for whoever runs the tests: the file must lie in the test's own folder, not
        // among their real settings.
        QVERIFY(other.fileName().startsWith(TestEnv::Root()));
        QCOMPARE(other.value(QStringLiteral("UserID")).toString(), QStringLiteral("Noël"));
    }

    void missingValuesAndKeyReadEmpty()
    {
        QCOMPARE(GetKeyDataValue(QStringLiteral("UserID")), QString());
        // Making a QSettings object creates no file, so the check below speaks only of the read
        // above it.
        QSettings settings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
        QVERIFY(!QFile::exists(settings.fileName())); // reading never creates the settings
        QVERIFY(SetKeyDataValue(QStringLiteral("InfoVer"), QStringLiteral("240101")));
        // The other way to be missing: the file now stands, holding InfoVer, but has no such name
        // in it.
        QCOMPARE(GetKeyDataValue(QStringLiteral("LeForumTirvane")), QString());
    }

    void valuesThatAreNotTextReadEmpty_data()
    {
        QTest::addColumn<QVariant>("stored");
        // QSettings writes these in forms of its own: the list as "a, b", the bytes as
        // @ByteArray(...), the size as @Size(3 4). The reader must give none of those forms back
        // as if it were the keeper's text.
        QTest::newRow("list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")});
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02"));
        QTest::newRow("size") << QVariant(QSize(3, 4));
    }
    void valuesThatAreNotTextReadEmpty()
    {
        QFETCH(QVariant, stored);
        {
            // The inner block matters: QSettings writes what is pending when it is destroyed, so
            // the value is in the file before the program reads it.
            QSettings settings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
            settings.setValue(QStringLiteral("UserID"), stored);
        }
        QCOMPARE(GetKeyDataValue(QStringLiteral("UserID")), QString());
    }

    void unwritableSettingsAnswerFalse()
    {
        // The settings folder is a plain file: nothing can be created below it.
        const QString blocked = TestEnv::Root() + QStringLiteral("/blocked");
        // A file where a folder is needed stops even an administrator's account, which a read-only
        // folder would not.
        TestEnv::WriteBytes(blocked, "x");
        // Applies to QSettings objects made after this call, so it has to come before the store.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked);
        QVERIFY(!SetKeyDataValue(QStringLiteral("LeForumTirvane"), QStringLiteral("240502")));
    }

    // A pipe under the name of a settings file (the program's, or the organisation's read beside it)
    // is never opened in a way that waits for its other end: the settings read as missing and are not
    // written, and the run goes on. The pipe stays as it was.
    void aPipeForSettingsIsNeverWaitedOn_data()
    {
        // QSettings, given an organisation and an application, also looks in the organisation's
        // own file for values the first one lacks. Either name can therefore be opened by a simple
        // read.
        QTest::addColumn<QString>("name");
        QTest::newRow("the program's") << "Pelvarion/Pelvarion.conf";
        QTest::newRow("the organisation's") << "Pelvarion.conf";
    }
    void aPipeForSettingsIsNeverWaitedOn()
    {
        QFETCH(QString, name);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Pelvarion")));
        const QString pipe = folder + u'/' + name;
        // mkfifo answers 0 when the pipe is made. A plain blocking open of a pipe waits until
        // someone opens the other end, which is the wait this test rules out.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QByteArray settings = "[General]\nUserID=intrus\n";
        {
            // The other end is given well-formed settings. Had the program taken them from the
            // pipe, UserID would read "intrus", so the empty answer shows the pipe was not used as
            // a file.
            PipeEnd otherEnd(pipe, PipeEnd::Role::Writer, settings);
            QCOMPARE(GetKeyDataValue(QStringLiteral("UserID")), QString());
            QVERIFY(!SetKeyDataValue(QStringLiteral("UserID"), QStringLiteral("gardien")));
        }
        struct stat still {};
        // lstat looks at the name itself without opening it, so the check cannot wait on the pipe.
        // A store that put a new file in its place would leave a regular file here and fail the
        // next line.
        QCOMPARE(::lstat(QFile::encodeName(pipe).constData(), &still), 0);
        QVERIFY(S_ISFIFO(still.st_mode));
    }

    // A settings file that stands but cannot be read whole holds what the keeper set, the identifier
    // among it: it is told as unread, with why, and never written over by the program's few values.
    // What could be read of it still reads. A missing file is none of that: it is made at the first
    // value stored.
    void anUnreadFileIsNeverWrittenOver_data()
    {
        // How the file stands: "missing" and "folder" take no bytes, "file" is left as written,
        // "refused" and "away" are written and then made to fail through the door.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("trouble");
        QTest::addColumn<QString>("userID"); // as read
        const QByteArray marc = "[General]\nUserID=Marc\n";
        QTest::newRow("missing") << "missing" << QByteArray() << int(SettingsTrouble::None) << "";
        QTest::newRow("read whole") << "file" << marc << int(SettingsTrouble::None) << "Marc";
        // The UserID line is intact, yet nothing is read from a file with zeros in it. Compare the
        // row of a line it cannot take, where the trouble is Damaged too but Marc still reads.
        QTest::newRow("zeros") << "file" << QByteArray(marc + QByteArray(32, '\0'))
                               << int(SettingsTrouble::Damaged) << "";
        QTest::newRow("no settings in it")
            << "file" << QByteArray("\x89PNG\r\n\x1a\n") << int(SettingsTrouble::Damaged) << "";
        QTest::newRow("a line it cannot take")
            << "file" << QByteArray(marc + "pas un réglage\n") << int(SettingsTrouble::Damaged) << "Marc";
        // The byte-order mark, both notes and the blank line are accepted; the last line alone
        // makes this file damaged.
        QTest::newRow("a line it cannot take among notes")
            << "file" << QByteArray("\xEF\xBB\xBF# à moi\n" + marc + "\n; fin\npas un réglage\n")
            << int(SettingsTrouble::Damaged) << "Marc";
        QTest::newRow("refused") << "refused" << marc << int(SettingsTrouble::Refused) << "";
        QTest::newRow("on a share away") << "away" << marc << int(SettingsTrouble::Away) << "";
        QTest::newRow("a folder") << "folder" << QByteArray() << int(SettingsTrouble::NotAFile) << "";
    }
    void anUnreadFileIsNeverWrittenOver()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(int, trouble);
        QFETCH(QString, userID);
        const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Pelvarion/Pelvarion.conf");
        // Makes a folder under the settings file's own name, not merely the folder above it.
        if (kind == u"folder")
            QVERIFY(QDir().mkpath(conf));
        else if (kind != u"missing")
            TestEnv::WriteBytes(conf, bytes);
        // Made after the file is laid down, so that the preparation does not meet the faults set
        // below.
        FaultyDoor door;
        // The fault is set for reads only. The store further down must then be refused because the
        // file went unread, not because writing failed.
        if (kind == u"refused")
            door.Fail(conf, FaultyDoor::Fault::Refused, FaultyDoor::Reads);
        if (kind == u"away")
            door.LieAway(conf).Fail(conf, FaultyDoor::Fault::Away, FaultyDoor::Reads);
        QCOMPARE(GetKeyDataValue(QStringLiteral("UserID")), userID);
        // Asked after the read above, which is what meets the trouble.
        const SettingsUnread unread = SettingsReadTrouble();
        QCOMPARE(int(unread.trouble), trouble);
        // The file is named only when there is trouble; with None both the name and the cause are
        // empty.
        QCOMPARE(unread.file, trouble == int(SettingsTrouble::None) ? QString() : conf);
        QCOMPARE(SettingsTroubleCause(unread).isEmpty(), trouble == int(SettingsTrouble::None));
        const bool unreadFile = trouble != int(SettingsTrouble::None);
        // A missing file counts as no trouble, so the store succeeds there and creates it. All the
        // unread kinds must answer false.
        QCOMPARE(SetKeyDataValue(QStringLiteral("UserID"), QStringLiteral("recif-nouveau")), !unreadFile);
        // The faults are lifted first, so that what follows looks at the file as it really stands.
        door.Heal();
        // Three endings: the folder is still a folder, an unread file has the very bytes it was
        // given, and in the two rows without trouble the new value reads back.
        if (kind == u"folder")
            QVERIFY(QFileInfo(conf).isDir());
        else if (unreadFile)
            QCOMPARE(TestEnv::ReadBytes(conf), bytes);
        else
            QCOMPARE(GetKeyDataValue(QStringLiteral("UserID")), QStringLiteral("recif-nouveau"));
    }

    // What the keeper writes by hand for themselves (a byte-order mark as a Windows editor leaves it,
    // notes, blank lines, their own order and line ends) is no damage: the values read, and a value
    // stored takes its place among the keeper's lines, which all stay.
    void theKeepersOwnLinesStayAndAreNoDamage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The whole file expected, byte for byte. UserID keeps its line and changes value; InfoVer
        // is new and gets a line of its own.
        QTest::addColumn<QByteArray>("stored"); // after UserID=Lea and InfoVer=240502 are stored
        QTest::newRow("byte-order mark and a note first")
            << QByteArray("\xEF\xBB\xBF# mes réglages\n[General]\nUserID=Marc\n")
            << QByteArray("\xEF\xBB\xBF# mes réglages\n[General]\nUserID=Lea\nInfoVer=240502\n");
        // With no section line, the values at the top already count as the general ones: no
        // [General] is added, and the mark stays ahead of the first name.
        QTest::newRow("byte-order mark before the first value")
            << QByteArray("\xEF\xBB\xBFUserID=Marc\n")
            << QByteArray("\xEF\xBB\xBFUserID=Lea\nInfoVer=240502\n");
        // The new line goes right after the last value, ahead of the blank line and the closing
        // note, not at the very end of the file.
        QTest::newRow("notes and blank lines, no section")
            << QByteArray("; réglages de Marc\n\nServerRoot=http://127.0.0.1:9\nUserID=Marc\n\n# fin\n")
            << QByteArray("; réglages de Marc\n\nServerRoot=http://127.0.0.1:9\nUserID=Lea\nInfoVer=240502\n"
                          "\n# fin\n");
        // The added line takes the file's own line end, \r\n, so the file does not end up with two
        // kinds.
        QTest::newRow("Windows line ends")
            << QByteArray("# note\r\n[General]\r\nUserID=Marc\r\n")
            << QByteArray("# note\r\n[General]\r\nUserID=Lea\r\nInfoVer=240502\r\n");
        // The "#" makes the first line a note although it holds the same name; the store must
        // change the UserID below it.
        QTest::newRow("a note holding =")
            << QByteArray("#UserID=ancien\n[General]\nUserID=Marc\n")
            << QByteArray("#UserID=ancien\n[General]\nUserID=Lea\nInfoVer=240502\n");
        QTest::newRow("another section before")
            << QByteArray("[Autre]\nCouleur=bleu\n\n# le mien\n[General]\nUserID=Marc\n")
            << QByteArray("[Autre]\nCouleur=bleu\n\n# le mien\n[General]\nUserID=Lea\nInfoVer=240502\n");
        // With neither a section nor a value to go by, [General] is added after the note and the
        // values follow it.
        QTest::newRow("no value yet")
            << QByteArray("# vide pour le moment\n")
            << QByteArray("# vide pour le moment\n[General]\nUserID=Lea\nInfoVer=240502\n");
    }
    void theKeepersOwnLinesStayAndAreNoDamage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, stored);
        const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Pelvarion/Pelvarion.conf");
        TestEnv::WriteBytes(conf, bytes);
        // The value is not looked at: this read is made for the trouble asked for on the next
        // line.
        GetKeyDataValue(QStringLiteral("UserID"));
        QCOMPARE(int(SettingsReadTrouble().trouble), int(SettingsTrouble::None));
        // The order of the two stores shows in the "no value yet" row, where neither name has a
        // line to take over and UserID must come first.
        QVERIFY(SetKeyDataValue(QStringLiteral("UserID"), QStringLiteral("Lea")));
        QVERIFY(SetKeyDataValue(QStringLiteral("InfoVer"), QStringLiteral("240502")));
        QCOMPARE(TestEnv::ReadBytes(conf), stored);
        QCOMPARE(GetKeyDataValue(QStringLiteral("UserID")), QStringLiteral("Lea"));
        QCOMPARE(GetKeyDataValue(QStringLiteral("InfoVer")), QStringLiteral("240502"));
        // Asked again after the stores and reads: the file as the program left it must still be
        // one it can take whole.
        QCOMPARE(int(SettingsReadTrouble().trouble), int(SettingsTrouble::None));
    }

    // A file the reader truly cannot take is told with the line to mend, counted as the keeper's
    // editor counts it.
    void aDamagedFileNamesItsLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("cause");
        // Counted from 1, notes and blank lines included: note, blank, [General], UserID, then the
        // faulty line as the fifth. The byte-order mark is no line of its own.
        QTest::newRow("a line without =")
            << QByteArray("\xEF\xBB\xBF# à moi\n\n[General]\nUserID=Marc\npas un réglage\n")
            << "il est endommagé (sa ligne 5, « pas un réglage », n'est pas un réglage)";
        QTest::newRow("zeros after a power cut")
            << QByteArray("[General]\nUserID=Marc\n" + QByteArray(16, '\0'))
            << "il est endommagé (sa ligne 3 contient des zéros, ce qu'une coupure de courant laisse d'un "
               "fichier en cours d'écriture)";
        // The first byte is not valid UTF-8 and is quoted as U+FFFD; the line end after PNG is
        // left out of the quotation.
        QTest::newRow("a picture")
            << QByteArray("\x89PNG\r\n\x1a\n")
            << "il est endommagé (sa ligne 1, « \uFFFDPNG », n'est pas un réglage)";
    }
    void aDamagedFileNamesItsLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, cause);
        const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Pelvarion/Pelvarion.conf");
        TestEnv::WriteBytes(conf, bytes);
        GetKeyDataValue(QStringLiteral("UserID"));
        QCOMPARE(SettingsTroubleCause(SettingsReadTrouble()), cause);
    }

    // The settings kept on a NAS that answers, slowly, linked from where the program finds them (a
    // dot-file manager's way): read and written there through the files' door, the link kept, the
    // keeper's other values kept.
    void settingsLinkedOntoAShareAreReadAndWrittenThere()
    {
        // Two views of the same files: disk holds the real ones, and nas is where SlowShare is to
        // show them, each answer delayed.
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(nas));
        QVERIFY(QDir().mkpath(disk));
        TestEnv::WriteBytes(disk + QStringLiteral("/Pelvarion.conf"),
                            "[General]\nUserID=Marc\nServerRoot=http://127.0.0.1:9\n");
        const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Pelvarion/Pelvarion.conf");
        QVERIFY(QDir().mkpath(QFileInfo(conf).path()));
        // The link is made while nas is still empty. A symbolic link needs no target yet, and this
        // one finds its file once the share answers.
        QVERIFY(QFile::link(nas + QStringLiteral("/Pelvarion.conf"), conf));
        SlowShare share(nas, disk, std::chrono::milliseconds(100));
        // A machine that cannot provide the share gives a skipped test with the reason, not a
        // failure.
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        QCOMPARE(GetKeyDataValue(QStringLiteral("UserID")), QStringLiteral("Marc"));
        QVERIFY(SetKeyDataValue(QStringLiteral("InfoVer"), QStringLiteral("240502")));
        QCOMPARE(GetKeyDataValue(QStringLiteral("InfoVer")), QStringLiteral("240502"));
        share.BringBack();
        // A store that replaced the file by its name in the configuration folder would have left a
        // plain file here in place of the link.
        QVERIFY(QFileInfo(conf).isSymLink());
        // Read from the disk side, past the link and the share: the new value arrived there, and
        // UserID and ServerRoot came through the store unchanged.
        QSettings there(disk + QStringLiteral("/Pelvarion.conf"), QSettings::IniFormat);
        QCOMPARE(there.value(QStringLiteral("InfoVer")).toString(), QStringLiteral("240502"));
        QCOMPARE(there.value(QStringLiteral("UserID")).toString(), QStringLiteral("Marc"));
        QCOMPARE(there.value(QStringLiteral("ServerRoot")).toString(), QStringLiteral("http://127.0.0.1:9"));
    }
};

PELVARION_TEST_MAIN(TestSettings)
#include "test_settings.moc"
