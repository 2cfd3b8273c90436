// What a start and a save settle of the program's own copies (a record it keeps of the names it sets
// versions aside under) and of what a killed or failing save left: only the program's own copies
// go, and every version another program or the keeper put there is kept and named.

#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/files/AtomicWrite.h"
#include "support/PipeEnd.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QScopeGuard>
#include <QSettings>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using TestEnv::FolderFiles;
using TestEnv::TankFileHolding;

class TestOwnCopies : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }
    void cleanup()
    {
        SetWriteStepHookForTests({});
        SetWriteFailureForTests({});
    }

    // Another program's version set aside by a save, which is then killed before its caller could
    // write a word: the journal names the version already, and nothing of it is lost.
    void anotherProgramsVersionIsNamedWhateverTheKill_data()
    {
        QTest::addColumn<int>("fileSystem");
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems)
            QTest::newRow(name) << int(fileSystem);
    }
    void anotherProgramsVersionIsNamedWhateverTheKill()
    {
        QFETCH(int, fileSystem);
        const QString path = TankFileHolding("another program's\r\n");
        const QString folder = QFileInfo(path).absolutePath();
        ReplacedVersion replaced;
        replaced.keepAs = folder + "/Data autre version 20241120-213000.par";
        replaced.known = [](const QByteArray& old) { return old == "as the window read it\r\n"; };
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        // Killed once the new file has its name: what the writer settles is settled, its caller
        // never runs.
        SetWriteStepHookForTests([](WriteStep step) { return step != WriteStep::Renamed; });
        WriteFileAtomically(path, "the window's records\r\n", {}, &replaced);
        SetWriteStepHookForTests({});
        SetWriteFailureForTests({});
        QCOMPARE(TestEnv::ReadBytes(replaced.keepAs), QByteArray("another program's\r\n"));
        QVERIFY2(FromAnsi(TestEnv::ReadBytes(LogFilePath())).contains(replaced.keepAs),
                 qPrintable(FromAnsi(TestEnv::ReadBytes(LogFilePath()))));
        RemoveWriteLeftoversUnder(TestEnv::DataPath(), 2);
        RemoveOwnCopiesLeft();
        QCOMPARE(TestEnv::ReadBytes(replaced.keepAs), QByteArray("another program's\r\n"));
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("the window's records\r\n"));
    }
    // A program that opens the version taken out for writing while the writer looks at it (after the
    // lease was granted, before the name goes) writes into a file that must keep its name: the
    // writer sees the lease being broken and keeps the version.
    void anOpenForWritingDuringTheLookKeepsTheVersion()
    {
        const QString path = TankFileHolding("as read");
        const QString folder = QFileInfo(path).absolutePath();
        ReplacedVersion replaced;
        replaced.keepAs = folder + "/Data autre version 20241120-213000.par";
        int opened = -2;
        replaced.known = [&](const QByteArray& old) {
            // Another program's open: refused at once (no waiting), the lease's break begun.
            opened =
                ::open(QFile::encodeName(replaced.keepAs).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (opened >= 0)
                ::close(opened);
            return old == "as read";
        };
        QVERIFY(WriteFileAtomically(path, "new", {}, &replaced));
        if (opened >= 0)
            QSKIP("this file system grants no lease");
        QVERIFY(replaced.kept);
        QCOMPARE(TestEnv::ReadBytes(replaced.keepAs), QByteArray("as read"));
    }
    // A copy noted as the program's own that a write under way holds (another copy of the program
    // giving its new file that name for an instant) is not removed, and stays noted: once the writer
    // lets it go, a later look removes it.
    void aCopyAWriterHoldsIsLeftToIt()
    {
        const QString path = TankFileHolding("goals\r\nheader\r\nrecord 1\r\n");
        const QString copy = QFileInfo(path).absolutePath() + "/Data autre version 20241120-213000.par";
        TestEnv::WriteBytes(copy, "goals\r\nheader\r\n");
        TestEnv::WriteBytes(TestEnv::DataPath() + "/.pelvarion-copies",
                            QFile::encodeName(copy) + '\t' + QFile::encodeName(path) + '\n');
        const int writer = ::open(QFile::encodeName(copy).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(writer >= 0);
        QCOMPARE(::flock(writer, LOCK_EX | LOCK_NB), 0);
        QCOMPARE(RemoveOwnCopiesLeft(), QStringList());
        QVERIFY(QFileInfo::exists(copy));
        ::close(writer);
        QCOMPARE(RemoveOwnCopiesLeft(), QStringList{copy});
        QVERIFY(!QFileInfo::exists(copy));
    }
    // A save notes its copy before it sets the version in place aside under that name: a start's
    // settling that reads the record in between (on its thread, a save of the window meanwhile) leaves
    // the note to the save. The version the save then keeps (no lease to prove that nobody holds it)
    // stays in the record, and a later look removes it; before, it was in no record, for ever.
    void aNoteOfASaveUnderWayIsLeftToIt_data()
    {
        QTest::addColumn<int>("fileSystem");
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems)
            QTest::newRow(name) << int(fileSystem);
    }
    void aNoteOfASaveUnderWayIsLeftToIt()
    {
        QFETCH(int, fileSystem);
        const QString path = TankFileHolding("as read\r\n");
        ReplacedVersion replaced;
        replaced.keepAs = QFileInfo(path).absolutePath() + "/Data autre version 20241120-213000.par";
        replaced.known = [](const QByteArray& old) { return old == "as read\r\n"; };
        const auto refuses = TestEnv::FileSystem(fileSystem);
        QStringList settledMeanwhile;
        bool looked = false;
        SetWriteFailureForTests([&](WriteCall call) {
            // The first move toward the kept name, asked before it is tried: the note stands, its
            // name does not yet.
            if (!looked && (call == WriteCall::NoReplaceRename || call == WriteCall::HardLink ||
                            call == WriteCall::Exchange || call == WriteCall::SetAside)) {
                looked = true;
                settledMeanwhile = RemoveOwnCopiesLeft();
            }
            return call == WriteCall::Lease || TestEnv::FileSystemRefuses(refuses, call);
        });
        QVERIFY(WriteFileAtomically(path, "new\r\n", {}, &replaced));
        SetWriteFailureForTests({});
        QVERIFY(looked);
        QCOMPARE(settledMeanwhile, QStringList());
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("new\r\n"));
        QCOMPARE(TestEnv::ReadBytes(replaced.keepAs), QByteArray("as read\r\n"));
        QVERIFY2(TestEnv::ReadBytes(TestEnv::DataPath() + "/.pelvarion-copies").contains(QFile::encodeName(replaced.keepAs)),
                 "the copy kept is in no record");
        QCOMPARE(RemoveOwnCopiesLeft(), QStringList{replaced.keepAs});
        QVERIFY(!QFileInfo::exists(replaced.keepAs));
    }
    // A linked file whose save could put neither the new file nor the version set aside back under
    // the name (no exchange, I/O errors): the next start puts the new file in place, beside the link's
    // file in its own folder outside the data folder, as the failing save said it would.
    void aLinkedFileLeftEmptyIsFilledAtTheNextStart()
    {
        const QString synced = TestEnv::Root() + "/Synced";
        QDir().mkpath(synced);
        const QString path = TankFileHolding("x");
        QFile::remove(path);
        TestEnv::WriteBytes(synced + "/Data.par", "as read");
        QCOMPARE(::symlink(QFile::encodeName(synced + "/Data.par").constData(),
                           QFile::encodeName(path).constData()),
                 0);
        ReplacedVersion replaced;
        replaced.keepAs = KeptCopyPath(QFileInfo(path).absolutePath() + "/Data autre version.par");
        replaced.known = [](const QByteArray& old) { return old == "as read"; };
        SetWriteFailureForTests([](WriteCall call) {
            return call == WriteCall::LastRename ||
                   TestEnv::FileSystemRefuses(TestEnv::FileSystem::NoExchangeLinks, call);
        });
        QVERIFY(!WriteFileAtomically(path, "new", {}, &replaced));
        SetWriteFailureForTests({});
        QVERIFY(replaced.emptied);
        QVERIFY(!QFileInfo::exists(synced + "/Data.par"));
        RemoveWriteLeftoversUnder(TestEnv::DataPath(), 2);
        RemoveOwnCopiesLeft();
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("new"));
        QCOMPARE(TestEnv::ReadBytes(replaced.keepAs), QByteArray("as read"));
        QCOMPARE(FolderFiles(synced), QStringList({QFileInfo(replaced.keepAs).fileName(), "Data.par"}));
    }
    // The record of the program's copies is read within a bound: what stands past it (a record
    // grown by damage or by hand) is neither read nor kept, and what it names stays untouched.
    void aRecordIsReadWithinItsBound()
    {
        const QString path = TankFileHolding("goals\r\nheader\r\n");
        const QString copy = QFileInfo(path).absolutePath() + "/Data autre version 20241120-213000.par";
        TestEnv::WriteBytes(copy, "goals\r\n");
        const QByteArray line = QFile::encodeName(copy) + '\t' + QFile::encodeName(path) + '\n';
        QByteArray record;
        for (int k = 0; record.size() < 1024 * 1024; ++k)
            record +=
                QFile::encodeName(TestEnv::DataPath()) + "/nothing " + QByteArray::number(k) + "\tnone\n";
        TestEnv::WriteBytes(TestEnv::DataPath() + "/.pelvarion-copies", record + line);
        QCOMPARE(RemoveOwnCopiesLeft(), QStringList());
        QCOMPARE(TestEnv::ReadBytes(copy), QByteArray("goals\r\n"));
        QVERIFY(!QFileInfo::exists(TestEnv::DataPath() + "/.pelvarion-copies"));
        // Within the bound, the same line is the program's own copy.
        TestEnv::WriteBytes(TestEnv::DataPath() + "/.pelvarion-copies", line);
        QCOMPARE(RemoveOwnCopiesLeft(), QStringList{copy});
    }
    // A record may name files of any size, line after line (hard links to one large file): one look
    // reads within a budget, whatever the files named, and the lines past it wait, their files
    // untouched, for a later look, which takes the next ones.
    void aRecordIsCheckedWithinABudget()
    {
        const QString path = TankFileHolding("goals\r\nheader\r\n");
        const QString folder = QFileInfo(path).absolutePath();
        const QString record = TestEnv::DataPath() + "/.pelvarion-copies";
        // A copy and its file read for each line: two lines fill the budget.
        const QByteArray large(kOwnCopiesReadBudget / 3, 'x');
        const QString big = TestEnv::Root() + "/large.bin";
        TestEnv::WriteBytes(big, large);
        QByteArray lines;
        QStringList copies;
        for (int k = 0; k < 6; ++k) {
            copies << folder + QStringLiteral("/Data autre version 20240101-10101%1.par").arg(k);
            QCOMPARE(::link(QFile::encodeName(big).constData(), QFile::encodeName(copies.last()).constData()),
                     0);
            lines += QFile::encodeName(copies.last()) + '\t' + QFile::encodeName(path) + '\n';
        }
        TestEnv::WriteBytes(record, lines);
        QList<qsizetype> left;
        for (int look = 0; look < 4; ++look) {
            QCOMPARE(RemoveOwnCopiesLeft(), QStringList());
            left << TestEnv::ReadBytes(record).count('\n');
        }
        QCOMPARE(left, (QList<qsizetype>{4, 2, 0, 0}));
        for (const QString& copy : copies)
            QCOMPARE(QFileInfo(copy).size(), qint64(large.size()));
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("goals\r\nheader\r\n"));
    }

    // A file of the program's own in the data folder that a sync tool or a dot-file manager made a
    // link (to another tank's records here): a save notes its copies in the record and journals the
    // other program's version it found, and the next start reads the record, but nothing is written
    // or read through the link. The record is replaced by a file of the program's; the journal, which
    // is only ever appended to, is left out while the link stands.
    void aFileOfTheProgramsIsNeverWrittenThroughALink_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fileSystem");
        for (const auto& [label, fileSystem] : TestEnv::kFileSystems) {
            QTest::addRow("record, %s", label) << ".pelvarion-copies" << int(fileSystem);
            QTest::addRow("journal, %s", label) << "Log" << int(fileSystem);
        }
    }
    void aFileOfTheProgramsIsNeverWrittenThroughALink()
    {
        QFETCH(QString, name);
        QFETCH(int, fileSystem);
        const QString data = TestEnv::DataPath();
        const QString other = data + "/Log Book 2/Data.par";
        QByteArray records = "\"GoalSal\",\"35\"\r\nCa Mg KH rH2\r\n";
        for (int day = 1; day <= 400; ++day)
            records += QByteArray::number(day) + "/1/2024 420 1300 8\r\n";
        TestEnv::WriteBytes(other, records);
        QVERIFY(QFile::link(other, data + u'/' + name));
        const QString path = TankFileHolding("another program's\r\n");
        ReplacedVersion replaced;
        replaced.keepAs = KeptCopyPath(QFileInfo(path).absolutePath() + "/Data autre version.par");
        replaced.known = [](const QByteArray& old) { return old == "as the window read it\r\n"; };
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        QVERIFY(WriteFileAtomically(path, "the window's records\r\n", {}, &replaced));
        SetWriteFailureForTests({});
        QCOMPARE(replaced.Others(), QStringList{replaced.keepAs});
        QCOMPARE(TestEnv::ReadBytes(other), records);
        RemoveWriteLeftoversUnder(data, 2);
        RemoveOwnCopiesLeft();
        QCOMPARE(TestEnv::ReadBytes(other), records);
        QCOMPARE(TestEnv::ReadBytes(replaced.keepAs), QByteArray("another program's\r\n"));
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("the window's records\r\n"));
        QCOMPARE(QFileInfo(data + u'/' + name).isSymLink(), name == "Log");
    }

    // A record or a journal that is no regular file (a pipe) is never opened in a way that waits for
    // its other end, nor read or written: the start goes on.
    void aPipeIsNeitherReadNorWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("record") << ".pelvarion-copies";
        QTest::newRow("journal") << "Log";
    }
    void aPipeIsNeitherReadNorWritten()
    {
        QFETCH(QString, name);
        const QString path = TankFileHolding("goals\r\nheader\r\n");
        const QString copy = QFileInfo(path).absolutePath() + "/Data autre version 20241120-213000.par";
        TestEnv::WriteBytes(copy, "goals\r\n");
        const QString pipe = TestEnv::DataPath() + u'/' + name;
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const bool record = name == ".pelvarion-copies";
        // A line naming a copy of the program's own, which a reader of the pipe would remove.
        PipeEnd otherEnd(pipe, record ? PipeEnd::Role::Writer : PipeEnd::Role::Reader,
                         QFile::encodeName(copy) + '\t' + QFile::encodeName(path) + '\n');
        const QStringList removed = record ? RemoveOwnCopiesLeft() : QStringList();
        if (!record)
            LogEntry("Démarrage", QString(), "a line of the journal");
        QCOMPARE(otherEnd.LetGo(), QByteArray());
        QCOMPARE(removed, QStringList());
        QCOMPARE(TestEnv::ReadBytes(copy), QByteArray("goals\r\n"));
        struct stat still {};
        QCOMPARE(::lstat(QFile::encodeName(pipe).constData(), &still), 0);
        QVERIFY(S_ISFIFO(still.st_mode));
    }

    // The record of the program's own copies is a hint: whatever a damaged record, a data folder
    // brought from another computer or a hand edit puts there, a start removes only a copy of the
    // program's naming, beside the file it was set aside from (as the system resolves both), never
    // that file, while the copy holds what was recorded (or, noted before the set-aside, nothing the
    // file lacks) and the file stands. Every other line goes from the record; its file stays whole.
    void aRecordIsAHintNeverAnOrder_data()
    {
        QTest::addColumn<QString>("copy");     // relative to the tank folder, unless absolute or "../"
        QTest::addColumn<QString>("target");   // likewise
        QTest::addColumn<QString>("content");  // "lines": two lines of Data.par; "trimmed": one
        QTest::addColumn<QString>("recorded"); // "": noted before the set-aside; "whole": with the
                                               // digest of Data.par's lines as set aside
        QTest::addColumn<bool>("removed");
        const QString kept = QStringLiteral("Data autre version 20240101-101010.par");
        QTest::newRow("Data.par against itself") << "Data.par"
                                                 << "Data.par"
                                                 << ""
                                                 << "" << false;
        QTest::newRow("outside, absolute") << "@ROOT/outside/Data autre version 20240101-101010.par"
                                           << "Data.par"
                                           << "lines"
                                           << "" << false;
        QTest::newRow("../ from the working folder") << "../victim.txt"
                                                     << "Data.par"
                                                     << "lines"
                                                     << "" << false;
        QTest::newRow("through a linked folder") << "Lien/" + kept << "Lien/Data.par"
                                                 << "lines"
                                                 << "" << false;
        QTest::newRow("the keeper's backup") << "Data.par.backup"
                                             << "Data.par"
                                             << "lines"
                                             << "" << false;
        QTest::newRow("empty, its file missing") << kept << "Absent.par"
                                                 << ""
                                                 << "" << false;
        QTest::newRow("the journal") << "@DATA/Log"
                                     << "Data.par"
                                     << ""
                                     << "" << false;
        QTest::newRow("the settings") << "@CONF"
                                      << "@CONF.bak"
                                      << ""
                                      << "" << false;
        QTest::newRow("trimmed in place") << kept << "Data.par"
                                          << "trimmed"
                                          << "whole" << false;
        QTest::newRow("a kept name in another folder") << "@DATA/" + kept << "Data.par"
                                                       << "lines"
                                                       << "" << false;
        QTest::newRow("own, noted before the set-aside") << kept << "Data.par"
                                                         << "lines"
                                                         << "" << true;
        QTest::newRow("own, settled") << kept << "Data.par"
                                      << "lines"
                                      << "whole" << true;
    }
    void aRecordIsAHintNeverAnOrder()
    {
        QFETCH(QString, copy);
        QFETCH(QString, target);
        QFETCH(QString, content);
        QFETCH(QString, recorded);
        QFETCH(bool, removed);
        const QString data = TestEnv::DataPath();
        const QString tank = data + QStringLiteral("/Log Book 1");
        const QString settings =
            QSettings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion")).fileName();
        const QByteArray lines = "\"GoalSal\",\"35\"\r\nCa Mg KH rH2\r\n";
        TestEnv::WriteBytes(tank + QStringLiteral("/Data.par"), lines + "1/2/2024 420 1300 8\r\n");
        TestEnv::WriteBytes(data + QStringLiteral("/Log"), "the keeper's journal\r\n");
        TestEnv::WriteBytes(settings, "[General]\nUserID=reef\n");
        TestEnv::WriteBytes(settings + QStringLiteral(".bak"), "[General]\nUserID=reef\n");
        QDir().mkpath(TestEnv::Root() + QStringLiteral("/elsewhere"));
        TestEnv::WriteBytes(TestEnv::Root() + QStringLiteral("/elsewhere/Data.par"), lines);
        QVERIFY(QFile::link(TestEnv::Root() + QStringLiteral("/elsewhere"), tank + QStringLiteral("/Lien")));
        QDir().mkpath(TestEnv::Root() + QStringLiteral("/work"));
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(TestEnv::Root() + QStringLiteral("/work"));
        const auto back = qScopeGuard([&cwd] { QDir::setCurrent(cwd); });
        const auto where = [&](QString path) {
            path.replace(QStringLiteral("@ROOT"), TestEnv::Root())
                .replace(QStringLiteral("@DATA"), data)
                .replace(QStringLiteral("@CONF"), settings);
            return path.startsWith(u'/') || path.startsWith(QStringLiteral("../")) ? path
                                                                                   : tank + u'/' + path;
        };
        const QString copyPath = where(copy);
        const QString onDisk =
            copy.startsWith(QStringLiteral("../")) ? TestEnv::Root() + u'/' + copy.mid(3) : copyPath;
        QByteArray bytes = content == "lines"     ? lines
                           : content == "trimmed" ? lines.left(lines.indexOf('\n') + 1)
                                                  : QByteArray();
        if (!QFileInfo::exists(onDisk) || !content.isEmpty())
            TestEnv::WriteBytes(onDisk, bytes);
        bytes = TestEnv::ReadBytes(onDisk);
        QByteArray line = QFile::encodeName(copyPath) + '\t' + QFile::encodeName(where(target));
        if (recorded == "whole") {
            // What was set aside: the size and time it had then.
            const QFileInfo info(onDisk);
            line += '\t' + QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex() + '\t' +
                    QByteArray::number(lines.size()) + '\t' +
                    QByteArray::number(content == "trimmed" ? info.lastModified().toMSecsSinceEpoch() - 5000
                                                            : info.lastModified().toMSecsSinceEpoch());
        }
        TestEnv::WriteBytes(data + QStringLiteral("/.pelvarion-copies"), line + '\n');
        // The start.
        RemoveWriteLeftoversUnder(data, 2);
        RemoveOwnCopiesLeft();
        QCOMPARE(QFileInfo::exists(onDisk), !removed);
        if (!removed)
            QCOMPARE(TestEnv::ReadBytes(onDisk), bytes);
        QCOMPARE(TestEnv::ReadBytes(tank + QStringLiteral("/Data.par")), lines + "1/2/2024 420 1300 8\r\n");
        QCOMPARE(TestEnv::ReadBytes(TestEnv::Root() + QStringLiteral("/elsewhere/Data.par")), lines);
        QVERIFY(QFileInfo(tank + QStringLiteral("/Lien")).isSymLink());
        QCOMPARE(TestEnv::ReadBytes(settings), QByteArray("[General]\nUserID=reef\n"));
        QVERIFY(TestEnv::ReadBytes(data + QStringLiteral("/Log")).startsWith("the keeper's journal\r\n"));
        // Looked at once: the next start finds no line left.
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/.pelvarion-copies")));
    }

    // A save that left the name empty (no exchange; neither the new file nor the version set aside
    // could take the name back) tells the keeper where that version is kept: it is theirs from then
    // on, and no closing removes it, with the file missing or back. A second such save leaves one
    // new file waiting, the latest, which holds all the first held; the next start puts it in place.
    void aVersionNamedAfterAFailedPutBackIsTheKeepers()
    {
        const QString path = TankFileHolding("as read\r\n");
        const QString folder = QFileInfo(path).absolutePath();
        SetWriteFailureForTests([](WriteCall call) {
            return call == WriteCall::LastRename ||
                   TestEnv::FileSystemRefuses(TestEnv::FileSystem::NoExchangeLinks, call);
        });
        ReplacedVersion first;
        first.keepAs = folder + "/Data autre version 20241120-213000.par";
        first.known = [](const QByteArray& old) { return old == "as read\r\n"; };
        QVERIFY(!WriteFileAtomically(path, "as read\r\nfirst\r\n", {}, &first));
        QVERIFY(first.emptied);
        QVERIFY(first.kept);
        QCOMPARE(first.Others(), QStringList());
        QCOMPARE(TestEnv::ReadBytes(first.keepAs), QByteArray("as read\r\n"));

        ReplacedVersion second;
        second.keepAs = folder + "/Data autre version 20241120-213100.par";
        second.known = [](const QByteArray& old) { return old == "as read\r\nfirst\r\n"; };
        QVERIFY(!WriteFileAtomically(path, "as read\r\nfirst\r\nsecond\r\n", {}, &second));
        QVERIFY(second.emptied);
        QVERIFY(!second.kept);
        QCOMPARE(QDir(folder).entryList({"Data.par.~pelvarion+*"}, QDir::Files | QDir::Hidden).size(), 1);
        SetWriteFailureForTests({});

        RemoveWriteLeftoversUnder(TestEnv::DataPath(), 2);
        RemoveOwnCopiesLeft();
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("as read\r\nfirst\r\nsecond\r\n"));
        QCOMPARE(FolderFiles(folder), QStringList({"Data autre version 20241120-213000.par", "Data.par"}));
        // The file back, the next closing leaves the version the keeper was told of too.
        QCOMPARE(RemoveOwnCopiesOf(path), QStringList());
        QCOMPARE(TestEnv::ReadBytes(first.keepAs), QByteArray("as read\r\n"));
    }
};

PELVARION_TEST_MAIN(TestOwnCopies)
#include "test_owncopies.moc"
