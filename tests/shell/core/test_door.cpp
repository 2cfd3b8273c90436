// The one door of the file work: each of its calls tells how it ended (done, missing, refused, the
// share away or gone) with the system's error, a listing never looks where a link leads, and what
// lies on another mount is worked on by the files helper with the same result as here.

#include "shell/core/Globals.h"
#include "shell/core/TextCodec.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/AwayFiles.h"
#include "shell/files/Door.h"
#include "shell/files/FilesWire.h"
#include "shell/files/KeptReasons.h"
#include "support/ChildRun.h"
#include "support/DeadShare.h"
#include "support/FaultyDoor.h"
#include "support/SilentShare.h"
#include "support/SlowShare.h"
#include "support/TestEnv.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QScopeGuard>
#include <QString>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <utility>
#include <thread>
#include <vector>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <linux/fuse.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

Q_DECLARE_METATYPE(FileResult)
Q_DECLARE_METATYPE(FaultyDoor::Fault)

namespace {

// A generous bound for a call a share holds: the door's own bound, and as much again and more.
constexpr int kBoundWithMargin = 3 * kFolderAnswerMs;

QStringList Named(const QList<FolderEntry>& entries, EntryKind kind)
{
    QStringList names;
    for (const FolderEntry& entry : entries)
        if (entry.kind == kind)
            names << entry.name;
    names.sort();
    return names;
}

// A disk of its own mounted at `folder` (a mount other than the data folder's), or an empty text
// when the system does not let the test mount one (then the test is skipped).
QString MountDisk(const QString& folder, bool readOnly = false)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 cannot be made").arg(folder);
    if (::mount("pelvarion-door", QFile::encodeName(folder).constData(), "tmpfs", readOnly ? MS_RDONLY : 0,
                "size=4m") != 0)
        return QStringLiteral("tmpfs not mounted: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    return {};
}

void Unmount(const QString& folder)
{
    ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

// The read of `path` through the door `door` names: "here" (the calling thread), "helper" (a files
// helper), "through" (ReadThrough, as a photograph is read, `bytes` then what its reader read).
FileOutcome ReadBy(const QString& door, const QString& path, QByteArray& bytes, qint64 mostBytes)
{
    if (door == QStringLiteral("here"))
        return Files::HereDoor().Read(path, bytes, kFolderAnswerMs, mostBytes);
    if (door == QStringLiteral("helper"))
        return Files::HelperDoor().Read(path, bytes, kFolderAnswerMs, mostBytes);
    bytes.clear();
    return Files::ReadThrough(path, [&bytes](QIODevice& file) { bytes = file.readAll(); }, kFolderAnswerMs,
                              mostBytes);
}

// Whether the process `pid` has ended (gone, or a zombie nobody reaped yet).
bool Ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// The files helpers the process `parent` started that still run.
QList<pid_t> HelpersOf(pid_t parent)
{
    QList<pid_t> helpers;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(name.toInt(&number));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> after = line.mid(close + 2).split(' ');
        if (line.contains("(pelvarion-files)") && after.value(1).toInt() == parent && after.value(0) != "Z")
            helpers << pid;
    }
    return helpers;
}

// A file served by a share that answers each request late, far larger than any bound lets a read of
// it end in time: a helper reading it reads for minutes unless it stops.
constexpr std::chrono::milliseconds kSlowShareDelay{100};
QString EndlessReadOn(const QString& disk, const QString& nas)
{
    QFile file(disk + QStringLiteral("/Data.par"));
    if (!file.open(QIODevice::WriteOnly) || !file.resize(kMostReadBytes))
        return {};
    return nas + QStringLiteral("/Data.par");
}

} // namespace

class TestDoor : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }

    // Each call on a path as it stands on the local disk: how it ended, as the system said it.
    void eachCallTellsHowItEnded_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<FileResult>("result");
        QTest::addColumn<int>("error");
        QTest::newRow("read a file") << "read"
                                     << "@DATA/Balling.par" << FileResult::Done << 0;
        QTest::newRow("read a missing file") << "read"
                                             << "@DATA/Aucun.par" << FileResult::Missing << ENOENT;
        QTest::newRow("read under a file") << "read"
                                           << "@DATA/Balling.par/x" << FileResult::Missing << ENOTDIR;
        QTest::newRow("look at a missing file") << "look"
                                                << "@DATA/Aucun.par" << FileResult::Missing << ENOENT;
        QTest::newRow("look at a file") << "look"
                                        << "@DATA/Balling.par" << FileResult::Done << 0;
        QTest::newRow("list a missing folder") << "list"
                                               << "@DATA/Aucun" << FileResult::Missing << ENOENT;
        QTest::newRow("list a file") << "list"
                                     << "@DATA/Balling.par" << FileResult::Missing << ENOTDIR;
        QTest::newRow("write in a missing folder")
            << "write"
            << "@DATA/Aucun/Balling.par" << FileResult::Missing << ENOENT;
        QTest::newRow("write on a disk that only reads")
            << "write"
            << "@ROOT/readonly/Balling.par" << FileResult::Refused << EROFS;
        QTest::newRow("make a folder on a disk that only reads")
            << "make"
            << "@ROOT/readonly/Stats" << FileResult::Refused << EROFS;
        QTest::newRow("make a folder") << "make"
                                       << "@DATA/Stats/2026" << FileResult::Done << 0;
        QTest::newRow("write a file") << "write"
                                      << "@DATA/Nouveau.par" << FileResult::Done << 0;
        QTest::newRow("remove a file") << "remove"
                                       << "@DATA/Balling.par" << FileResult::Done << 0;
        QTest::newRow("remove a missing file") << "remove"
                                               << "@DATA/Aucun.par" << FileResult::Missing << ENOENT;
        QTest::newRow("remove a folder") << "remove"
                                         << "@DATA/Stats" << FileResult::Failed << EISDIR;
        QTest::newRow("rename a file") << "rename"
                                       << "@DATA/Balling.par" << FileResult::Done << 0;
        QTest::newRow("rename a missing file") << "rename"
                                               << "@DATA/Aucun.par" << FileResult::Missing << ENOENT;
        QTest::newRow("rename a folder onto another disk")
            << "rename"
            << "@DATA/Stats" << FileResult::Failed << EXDEV;
        QTest::newRow("remove a folder and all it holds") << "tree"
                                                          << "@DATA/Stats" << FileResult::Done << 0;
        QTest::newRow("remove a folder that is not there") << "tree"
                                                           << "@DATA/Aucun" << FileResult::Done << 0;
        QTest::newRow("make a read-only file writable") << "writable"
                                                        << "@DATA/Balling.par" << FileResult::Done << 0;
        QTest::newRow("make a missing file writable") << "writable"
                                                      << "@DATA/Aucun.par" << FileResult::Missing << ENOENT;
    }
    void eachCallTellsHowItEnded()
    {
        QFETCH(QString, call);
        QFETCH(QString, path);
        QFETCH(FileResult, result);
        QFETCH(int, error);
        TestEnv::WriteBytes(G_DataPath + QStringLiteral("/Balling.par"), "Ca=420\r\n");
        const QString readOnly = TestEnv::Root() + QStringLiteral("/readonly");
        const QString other = TestEnv::Root() + QStringLiteral("/other");
        if (call == QStringLiteral("rename") && path.endsWith(QStringLiteral("/Stats"))) {
            const QString refusal = MountDisk(other);
            if (!refusal.isEmpty())
                QSKIP(qPrintable(refusal));
        }
        const auto unmountOther = qScopeGuard([&other] { Unmount(other); });
        if (path.startsWith(QStringLiteral("@ROOT/readonly"))) {
            const QString refusal = MountDisk(readOnly, true);
            if (!refusal.isEmpty())
                QSKIP(qPrintable(refusal));
        }
        const auto unmount = qScopeGuard([&readOnly] { Unmount(readOnly); });
        path.replace(QStringLiteral("@DATA"), G_DataPath).replace(QStringLiteral("@ROOT"), TestEnv::Root());

        FileOutcome outcome;
        if (call == QStringLiteral("read")) {
            QByteArray bytes = "before";
            outcome = Files::Read(path, bytes);
            QCOMPARE(bytes, outcome.Done() ? QByteArray("Ca=420\r\n") : QByteArray());
        } else if (call == QStringLiteral("look")) {
            PathFacts facts;
            outcome = Files::Look(path, facts);
            QCOMPARE(facts.exists, outcome.Done());
            if (outcome.Done()) {
                QCOMPARE(facts.kind, EntryKind::File);
                QCOMPARE(facts.size, qint64(8));
                QVERIFY(!facts.link);
                QVERIFY(facts.modifiedMs > 0);
                QVERIFY(facts.ownerWrites);
            }
        } else if (call == QStringLiteral("list")) {
            QList<FolderEntry> entries{{QStringLiteral("before"), EntryKind::File}};
            outcome = Files::List(path, entries);
            QVERIFY(entries.isEmpty());
        } else if (call == QStringLiteral("write")) {
            outcome = Files::Write(path, "Mg=1350\r\n");
            if (outcome.Done())
                QCOMPARE(TestEnv::ReadBytes(path), QByteArray("Mg=1350\r\n"));
        } else if (call == QStringLiteral("rename")) {
            QVERIFY(QDir().mkpath(G_DataPath + QStringLiteral("/Stats/2026")));
            const QString to = path.endsWith(QStringLiteral("/Stats")) ? other + QStringLiteral("/Stats")
                                                                         : path + QStringLiteral(".old");
            outcome = Files::Rename(path, to);
            QCOMPARE(QFileInfo::exists(to), outcome.Done());
            if (outcome.Done())
                QCOMPARE(TestEnv::ReadBytes(to), QByteArray("Ca=420\r\n"));
            QCOMPARE(QFileInfo::exists(path), !outcome.Done() && !path.endsWith(QStringLiteral("/Aucun.par")));
        } else if (call == QStringLiteral("tree")) {
            // A folder within, a file, and a link to a folder outside, which stays whole.
            const QString outside = TestEnv::Root() + QStringLiteral("/dehors");
            TestEnv::WriteBytes(outside + QStringLiteral("/garde.par"), "x");
            TestEnv::WriteBytes(G_DataPath + QStringLiteral("/Stats/2026/12.par"), "y");
            QVERIFY(QFile::link(outside, G_DataPath + QStringLiteral("/Stats/2026/lien")));
            outcome = Files::RemoveTree(path);
            QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
            QCOMPARE(TestEnv::ReadBytes(outside + QStringLiteral("/garde.par")), QByteArray("x"));
        } else if (call == QStringLiteral("writable")) {
            QFile::setPermissions(G_DataPath + QStringLiteral("/Balling.par"), QFile::ReadOwner | QFile::ReadGroup);
            outcome = Files::MakeWritable(path);
            if (outcome.Done())
                QCOMPARE(QFile::permissions(path) & (QFile::WriteOwner | QFile::ReadOwner | QFile::ReadGroup),
                         QFile::WriteOwner | QFile::ReadOwner | QFile::ReadGroup);
        } else if (call == QStringLiteral("remove")) {
            QVERIFY(QDir().mkpath(G_DataPath + QStringLiteral("/Stats")));
            outcome = Files::Remove(path);
            // Only the folder, which is never removed, still stands.
            QCOMPARE(QFileInfo::exists(path), path.endsWith(QStringLiteral("/Stats")));
        } else {
            outcome = Files::MakeFolder(path);
            QCOMPARE(QFileInfo(path).isDir(), outcome.Done());
        }
        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.error, error);
        QVERIFY(!outcome.Away());
    }

    // What is no regular file is never read as a keeper's file, wherever the read runs: a named pipe
    // with no writer held the open for ever, one fed for ever (or /dev/zero behind a link named as a
    // photo) filled the memory; each is refused at once, with its kind told to the keeper.
    void onlyARegularFileIsRead_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("kind");
        for (const char* door : {"here", "helper", "through"}) {
            QTest::addRow("%s: a pipe with no writer", door)
                << door << "pipe" << kNotRegularPipe << QStringLiteral("tube nommé");
            QTest::addRow("%s: a pipe fed for ever", door)
                << door << "fed pipe" << kNotRegularPipe << QStringLiteral("tube nommé");
            QTest::addRow("%s: /dev/zero through a link", door)
                << door << "zero" << kNotRegularDevice << QStringLiteral("périphérique");
            QTest::addRow("%s: a socket", door) << door << "socket" << kNotRegularSocket << QStringLiteral("socket");
        }
    }
    void onlyARegularFileIsRead()
    {
        // An open that waits for a pipe's writer hangs the case: it runs in a child within a bound.
        if (!ChildRun::InChild()) {
            QVERIFY(ChildRun::Passes());
            return;
        }
        QFETCH(QString, door);
        QFETCH(QString, what);
        QFETCH(int, error);
        QFETCH(QString, kind);
        const QString path = G_DataPath + QStringLiteral("/Photo.jpg");
        const QByteArray native = QFile::encodeName(path);
        QProcess feeder;
        int listening = -1;
        const auto stop = qScopeGuard([&] {
            feeder.kill();
            feeder.waitForFinished();
            if (listening >= 0)
                ::close(listening);
        });
        if (what.endsWith(QStringLiteral("pipe")))
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        if (what == QStringLiteral("fed pipe")) {
            feeder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec yes Ca=420 > \"$0\""), path});
            QVERIFY(feeder.waitForStarted());
        } else if (what == QStringLiteral("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (what == QStringLiteral("socket")) {
            listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            QVERIFY(size_t(native.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
            QCOMPARE(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            QCOMPARE(::listen(listening, 1), 0);
        }
        QByteArray bytes = "before";
        const FileOutcome outcome = ReadBy(door, path, bytes, kMostReadBytes);
        QCOMPARE(outcome.result, FileResult::Failed);
        QCOMPARE(outcome.error, error);
        QVERIFY(outcome.NotRegular());
        QVERIFY(bytes.isEmpty());
        const QString cause = ReadFailureCause(outcome.error);
        QVERIFY2(cause.contains(QStringLiteral("pas un fichier ordinaire")) && cause.contains(kind), qPrintable(cause));
        QTRY_COMPARE(HelpersAlive(), 0);
    }

    // Every read stops at its bound as it reads, whatever size the file announced: one larger than the
    // bound, and one of /proc that announces none and holds megabytes, end as too large once the bound
    // is passed, in the calling thread, in a helper and through ReadThrough's device alike; a file of
    // the bound's very size is read whole.
    void everyReadStopsAtItsBound_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QString>("what");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("done");
        constexpr qint64 kBound = qint64(1) << 20;
        for (const char* door : {"here", "helper", "through"}) {
            QTest::addRow("%s: larger than the bound", door) << door << "file" << kBound + 1 << false;
            QTest::addRow("%s: the bound's size", door) << door << "file" << kBound << true;
            QTest::addRow("%s: no size announced", door) << door << "/proc/kallsyms" << qint64(0) << false;
        }
    }
    void everyReadStopsAtItsBound()
    {
        QFETCH(QString, door);
        QFETCH(QString, what);
        QFETCH(qint64, size);
        QFETCH(bool, done);
        constexpr qint64 kBound = qint64(1) << 20;
        QString path = what;
        if (what == QStringLiteral("file")) {
            path = G_DataPath + QStringLiteral("/Data.par");
            TestEnv::WriteBytes(path, QByteArray(size, 'x'));
        } else {
            PathFacts facts;
            int error = 0;
            QVERIFY(Files::LookHere(path, facts, error));
            QCOMPARE(facts.size, qint64(0));
            if (TestEnv::ReadBytes(path).size() <= kBound)
                QSKIP("this system's /proc/kallsyms holds less than the bound");
        }
        QByteArray bytes = "before";
        const FileOutcome outcome = ReadBy(door, path, bytes, kBound);
        QVERIFY(bytes.size() <= kBound);
        if (done) {
            QVERIFY(outcome.Done());
            QCOMPARE(bytes.size(), size);
        } else {
            QCOMPARE(outcome.result, FileResult::Failed);
            QCOMPARE(outcome.error, EFBIG);
            if (door != QStringLiteral("through"))
                QVERIFY(bytes.isEmpty());
        }
        QTRY_COMPARE(HelpersAlive(), 0);
    }

    // A helper the program gave up on (a read of a share far slower than its bound) works on for
    // nobody no longer: it ends within moments, not once the whole file has come.
    void aHelperGivenUpOnEnds()
    {
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(nas) && QDir().mkpath(disk));
        const QString path = EndlessReadOn(disk, nas);
        QVERIFY(!path.isEmpty());
        SlowShare share(nas, disk, kSlowShareDelay);
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        QByteArray bytes;
        const FileOutcome outcome = Files::HelperDoor().Read(path, bytes, 1000, kMostReadBytes);
        QCOMPARE(outcome.result, FileResult::Away);
        // A few of the share's answers at most: its whole file would take minutes.
        QTRY_COMPARE_WITH_TIMEOUT(HelpersAlive(), 0, 10000);
    }

    // A helper whose program ended (killed while it waited for a read) ends too, and reads on for no
    // one: nothing the helper is left with ends it but the program's socket closing.
    void aHelperWhoseProgramEndedEnds()
    {
        if (ChildRun::InChild()) {
            QByteArray bytes;
            Files::HelperDoor().Read(qEnvironmentVariable("PELVARION_READ_PATH"), bytes, TestEnv::kAnswerBound,
                                     kMostReadBytes);
            QFAIL("the read came back before the program was killed");
        }
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(nas) && QDir().mkpath(disk));
        const QString path = EndlessReadOn(disk, nas);
        QVERIFY(!path.isEmpty());
        SlowShare share(nas, disk, kSlowShareDelay);
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        QProcess program;
        QProcessEnvironment env = ChildRun::Environment();
        env.insert(QStringLiteral("PELVARION_READ_PATH"), path);
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(QTest::currentTestFunction())});
        QVERIFY(program.waitForStarted());
        const auto end = qScopeGuard([&program] {
            program.kill();
            program.waitForFinished();
        });
        QList<pid_t> helpers;
        QTRY_VERIFY((helpers = HelpersOf(pid_t(program.processId()))).size() == 1);
        // Reading: the share has had the helper's open and its first reads.
        QTest::qWait(10 * int(kSlowShareDelay.count()));
        QVERIFY(!Ended(helpers.first()));
        program.kill();
        QVERIFY(program.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(Ended(helpers.first()), 10000);
    }

    // A save on a share whose program is killed while the helper holds it (the share answering each
    // request late): nobody told the keeper it failed, so the helper finishes it, whatever the
    // moment, and leaves no temporary. Its questions, which nobody answers any more, pass the check
    // and keep a version under the name that the program did not know.
    void aSaveWhoseProgramEndedIsFinished_data()
    {
        QTest::addColumn<uint32_t>("opcode");
        QTest::addColumn<int>("nth");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("guarded");
        QTest::newRow("while its bytes go") << uint32_t(FUSE_WRITE) << 3 << QByteArray("ancien\r\n") << false;
        QTest::newRow("a tool's own file, while its bytes go")
            << uint32_t(FUSE_WRITE) << 3 << QByteArray("ancien\r\n") << false;
        QTest::newRow("while it waits for the disk")
            << uint32_t(FUSE_FSYNC) << 1 << QByteArray("ancien\r\n") << false;
        QTest::newRow("while it makes its temporary")
            << uint32_t(FUSE_CREATE) << 1 << QByteArray() << false;
        QTest::newRow("guarded, the version read under the name")
            << uint32_t(FUSE_WRITE) << 3 << QByteArray("lu\r\n") << true;
        QTest::newRow("guarded, another's version under the name")
            << uint32_t(FUSE_WRITE) << 3 << QByteArray("autre\r\n") << true;
    }
    void aSaveWhoseProgramEndedIsFinished()
    {
        QByteArray bytes(40 * 1024, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char('A' + i % 23);
        if (ChildRun::InChild()) {
            const QString path = qEnvironmentVariable("PELVARION_WRITE_PATH");
            ReplacedVersion replaced;
            replaced.keepLike = path;
            replaced.known = [](const QByteArray& version) { return version == "lu\r\n"; };
            replaced.knownDigests = {QCryptographicHash::hash("lu\r\n", QCryptographicHash::Sha256)};
            Files::WriteOptions options;
            G_DataPath = qEnvironmentVariable("PELVARION_WRITE_DATA");
            options.notesLanded = qEnvironmentVariableIsSet("PELVARION_WRITE_NOTES_LANDED");
            if (qEnvironmentVariableIsSet("PELVARION_WRITE_GUARDED")) {
                options.beforeCommit = [] { return true; };
                options.replaced = &replaced;
            }
            Files::HelperDoor().Write(path, bytes, options);
            QFAIL("the write came back before the program was killed");
        }
        QFETCH(uint32_t, opcode);
        QFETCH(int, nth);
        QFETCH(QByteArray, before);
        QFETCH(bool, guarded);
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(nas) && QDir().mkpath(disk));
        if (!before.isEmpty())
            TestEnv::WriteBytes(disk + QStringLiteral("/Data.par"), before);
        SlowShare share(nas, disk, std::chrono::milliseconds(20));
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        // The share holds the chosen request until the program is dead.
        std::atomic<int> seen {0};
        std::atomic<bool> reached {false};
        std::atomic<bool> killed {false};
        share.OnRequest([&](uint32_t asked) {
            if (asked != opcode || ++seen != nth)
                return;
            reached = true;
            for (int wait = 0; !killed && wait < 2000; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        const auto release = qScopeGuard([&killed] { killed = true; });
        QProcess program;
        QProcessEnvironment env = ChildRun::Environment();
        env.insert(QStringLiteral("PELVARION_WRITE_PATH"), nas + QStringLiteral("/Data.par"));
        if (guarded)
            env.insert(QStringLiteral("PELVARION_WRITE_GUARDED"), QStringLiteral("1"));
        // A tool's own file: the word it lands is noted in the order of the keeper's words, after the
        // one kept for it earlier, which would else come back over it.
        const bool toolsOwn = QByteArray(QTest::currentDataTag()).startsWith("a tool's own file");
        if (toolsOwn) {
            env.insert(QStringLiteral("PELVARION_WRITE_NOTES_LANDED"), QStringLiteral("1"));
            const QString kept = QStringLiteral("Data non enregistré 20261216-170102.par");
            TestEnv::WriteBytes(G_DataPath + u'/' + kept, "800");
            NoteKeptReason(G_DataPath, kept, QString());
            // The word the write carries, kept on the data folder's disk until it lands.
            TestEnv::WriteBytes(G_DataPath + u'/' + kCarriedWordMark + QStringLiteral("Data.par"), bytes);
        }
        env.insert(QStringLiteral("PELVARION_WRITE_DATA"), G_DataPath);
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(QTest::currentTestFunction()) + u':' +
                       QString::fromUtf8(QTest::currentDataTag())});
        QVERIFY(program.waitForStarted());
        const auto end = qScopeGuard([&program] {
            program.kill();
            program.waitForFinished();
        });
        QList<pid_t> helpers;
        QTRY_VERIFY_WITH_TIMEOUT(reached, 10000);
        QVERIFY((helpers = HelpersOf(pid_t(program.processId()))).size() == 1);
        program.kill();
        QVERIFY(program.waitForFinished());
        killed = true;
        QTRY_VERIFY_WITH_TIMEOUT(Ended(helpers.first()), 10000);

        QCOMPARE(TestEnv::ReadBytes(disk + QStringLiteral("/Data.par")), bytes);
        if (toolsOwn) {
            QVERIFY(KeptPlace(G_DataPath, QStringLiteral("Data.par")) >
                    KeptPlace(G_DataPath, QStringLiteral("Data non enregistré 20261216-170102.par")));
            QVERIFY(!QFile::exists(G_DataPath + u'/' + kCarriedWordMark + QStringLiteral("Data.par")));
        }
        QStringList others;
        for (const QString& name : QDir(disk).entryList(QDir::Files | QDir::Hidden)) {
            QVERIFY2(!name.contains(QStringLiteral("~pelvarion-")), qPrintable(name));
            if (name != QStringLiteral("Data.par"))
                others << name;
        }
        // The version another wrote stays whole beside the keeper's save; the one the program read may
        // stay as its own copy, which the next start removes.
        if (before == "autre\r\n") {
            QCOMPARE(others.size(), qsizetype(1));
            QCOMPARE(TestEnv::ReadBytes(disk + u'/' + others.first()), before);
        } else {
            for (const QString& other : std::as_const(others))
                QCOMPARE(TestEnv::ReadBytes(disk + u'/' + other), before);
        }
    }

    // A listing names the links as links and never looks where they lead: a link of the data folder
    // into a share that never answers holds nothing, and one into a dead share fails nothing.
    void aListingNeverLooksThroughALink()
    {
        const QString silent = TestEnv::Root() + QStringLiteral("/nas");
        const QString dead = TestEnv::Root() + QStringLiteral("/dead");
        QVERIFY(QDir().mkpath(silent));
        QVERIFY(QDir().mkpath(dead));
        TestEnv::WriteBytes(G_DataPath + QStringLiteral("/Balling.par"), "Ca=420\r\n");
        TestEnv::WriteBytes(G_DataPath + QStringLiteral("/Salinite.PAR"), "S=35\r\n");
        TestEnv::WriteBytes(G_DataPath + QStringLiteral("/Notes.txt"), "x");
        TestEnv::WriteBytes(G_DataPath + QStringLiteral("/.cache.par"), "x");
        QVERIFY(QDir().mkpath(G_DataPath + QStringLiteral("/Ancien.par")));
        const QStringList links = {G_DataPath + QStringLiteral("/Pompes.par"),
                                   G_DataPath + QStringLiteral("/Log Book.par"),
                                   G_DataPath + QStringLiteral("/Nulle part.par")};
        QVERIFY(QFile::link(silent + QStringLiteral("/Pompes.par"), links[0]));
        QVERIFY(QFile::link(dead + QStringLiteral("/Log Book.par"), links[1]));
        QVERIFY(QFile::link(TestEnv::Root() + QStringLiteral("/absent/x.par"), links[2]));
        // The test's own clean-up would look through them.
        const auto unlink = qScopeGuard([&links] {
            for (const QString& link : links)
                QFile::remove(link);
        });
        SilentShare share(silent);
        if (!share.Silent())
            QSKIP(qPrintable(share.Refusal()));
        DeadShare gone(dead);
        if (!gone.Dead())
            QSKIP(qPrintable(gone.Refusal()));
        share.Watch(kBoundWithMargin);

        QList<FolderEntry> entries;
        const FileOutcome outcome = Files::List(G_DataPath, entries, QStringLiteral(".par"));
        QVERIFY2(!share.Held(), "the listing waited on the share a link leads to");
        QVERIFY(outcome.Done());
        QCOMPARE(Named(entries, EntryKind::File),
                 (QStringList{QStringLiteral(".cache.par"), QStringLiteral("Balling.par"),
                              QStringLiteral("Salinite.PAR")}));
        QCOMPARE(Named(entries, EntryKind::Link),
                 (QStringList{QStringLiteral("Log Book.par"), QStringLiteral("Nulle part.par"),
                              QStringLiteral("Pompes.par")}));
        QCOMPARE(Named(entries, EntryKind::Folder), QStringList{QStringLiteral("Ancien.par")});
        QCOMPARE(entries.size(), qsizetype(7));
    }

    // A look at a link that leads nowhere: the link stands, nothing where it leads.
    void aLookTellsALinkLeadingNowhere()
    {
        const QString link = G_DataPath + QStringLiteral("/Balling.par");
        QVERIFY(QFile::link(TestEnv::Root() + QStringLiteral("/absent/Balling.par"), link));
        PathFacts facts;
        facts.exists = true;
        const FileOutcome outcome = Files::Look(link, facts);
        QVERIFY(outcome.Done());
        QVERIFY(facts.link);
        QVERIFY(!facts.exists);
        QFile::remove(link);
    }

    // What lies on another mount than the data folder's is worked on by the files helper: the same
    // look, listing, read, write and folder made as here, every field of their answers brought back.
    void theHelperWorksAsHere()
    {
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        const QString refusal = MountDisk(disk);
        if (!refusal.isEmpty())
            QSKIP(qPrintable(refusal));
        const auto unmount = qScopeGuard([&disk] { Unmount(disk); });
        const QString link = G_DataPath + QStringLiteral("/Log Book 1");
        QVERIFY(QFile::link(disk, link));
        const auto unlink = qScopeGuard([&link] { QFile::remove(link); });
        QVERIFY(LiesAway(link + QStringLiteral("/Data.par")));

        const QByteArray odd = QByteArray("\0\xff\r\nrecord\0", 11);
        FileOutcome outcome = Files::Write(link + QStringLiteral("/Data.par"), odd);
        QVERIFY(outcome.Done());
        QCOMPARE(TestEnv::ReadBytes(disk + QStringLiteral("/Data.par")), odd);
        QByteArray read;
        outcome = Files::Read(link + QStringLiteral("/Data.par"), read);
        QVERIFY(outcome.Done());
        QCOMPARE(read, odd);
        outcome = Files::Read(link + QStringLiteral("/Absent.par"), read);
        QCOMPARE(outcome.result, FileResult::Missing);
        QCOMPARE(outcome.error, ENOENT);

        outcome = Files::MakeFolder(link + QStringLiteral("/Graphes/2026"));
        QVERIFY(outcome.Done());
        QVERIFY(QFileInfo(disk + QStringLiteral("/Graphes/2026")).isDir());
        QVERIFY(QFile::link(QStringLiteral("/nowhere/at/all"), disk + QStringLiteral("/Lien.par")));

        QList<FolderEntry> entries;
        outcome = Files::List(link, entries, QStringLiteral(".PAR"));
        QVERIFY(outcome.Done());
        QCOMPARE(Named(entries, EntryKind::File), QStringList{QStringLiteral("Data.par")});
        QCOMPARE(Named(entries, EntryKind::Link), QStringList{QStringLiteral("Lien.par")});
        QCOMPARE(entries.size(), qsizetype(2));

        PathFacts facts;
        outcome = Files::Look(link + QStringLiteral("/Data.par"), facts);
        QVERIFY(outcome.Done());
        PathFacts here;
        int error = -1;
        QVERIFY(Files::LookHere(disk + QStringLiteral("/Data.par"), here, error));
        QVERIFY(facts == here);
        QCOMPARE(facts.size, qint64(odd.size()));
        QCOMPARE(facts.kind, EntryKind::File);
        outcome = Files::Look(link + QStringLiteral("/Lien.par"), facts);
        QVERIFY(outcome.Done());
        QVERIFY(facts.link && !facts.exists);
        outcome = Files::Remove(link + QStringLiteral("/Lien.par"));
        QVERIFY(outcome.Done());
        QVERIFY(!QFileInfo(disk + QStringLiteral("/Lien.par")).isSymLink());
        QVERIFY(QFileInfo::exists(disk + QStringLiteral("/Data.par")));

        // A rename on the share, one from the local disk onto it (written there whole, then removed
        // here), a folder removed there with all it holds, a file there made writable.
        outcome = Files::Rename(link + QStringLiteral("/Data.par"), link + QStringLiteral("/Data 2025.par"));
        QVERIFY(outcome.Done());
        QCOMPARE(TestEnv::ReadBytes(disk + QStringLiteral("/Data 2025.par")), odd);
        TestEnv::WriteBytes(G_DataPath + QStringLiteral("/Log Book.par"), "bac unique");
        outcome = Files::Rename(G_DataPath + QStringLiteral("/Log Book.par"), link + QStringLiteral("/Log Book.par"));
        QVERIFY(outcome.Done());
        QCOMPARE(TestEnv::ReadBytes(disk + QStringLiteral("/Log Book.par")), QByteArray("bac unique"));
        QVERIFY(!QFileInfo::exists(G_DataPath + QStringLiteral("/Log Book.par")));
        outcome = Files::RemoveTree(link + QStringLiteral("/Graphes"));
        QVERIFY(outcome.Done());
        QVERIFY(!QFileInfo::exists(disk + QStringLiteral("/Graphes")));
        QVERIFY(QFile::setPermissions(disk + QStringLiteral("/Log Book.par"), QFile::ReadOwner));
        outcome = Files::MakeWritable(link + QStringLiteral("/Log Book.par"));
        QVERIFY(outcome.Done());
        QVERIFY(QFile::permissions(disk + QStringLiteral("/Log Book.par")) & QFile::WriteOwner);
        QTRY_COMPARE(HelpersAlive(), 0);
    }

    // A helper that answers in a shape the program does not read (an older helper, another build's, a
    // damaged message) is told as a helper that stopped, for every call: never as work refused or not
    // done, nor as a share away, and nothing of what it said is taken.
    void aHelperAnsweringInAnotherShapeIsToldAsStopped_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("call");
        for (const char* shape : {"short", "long", "flag", "kind", "older", "journal"})
            for (const char* call :
                 {"read", "look", "list", "write", "make", "remove", "rename", "tree", "writable", "holds"})
                QTest::addRow("%s answer to a %s", shape, call)
                    << QString::fromLatin1(shape) << QString::fromLatin1(call);
    }
    void aHelperAnsweringInAnotherShapeIsToldAsStopped()
    {
        QFETCH(QString, shape);
        QFETCH(QString, call);
        qputenv("PELVARION_ODD_SHAPE", shape.toLatin1());
        SetHelperFolderForTests(QStringLiteral(PELVARION_ODD_HELPER_DIR));
        const auto back = qScopeGuard([] {
            qunsetenv("PELVARION_ODD_SHAPE");
            SetHelperFolderForTests(QStringLiteral(PELVARION_BINARY_DIR "/src/app"));
        });
        const QString path = G_DataPath + QStringLiteral("/Balling.par");
        TestEnv::WriteBytes(path, "Ca=420\r\n");
        Files::Door& helper = Files::HelperDoor();

        FileOutcome outcome;
        if (call == QStringLiteral("read")) {
            QByteArray bytes = "before";
            outcome = helper.Read(path, bytes, kFolderAnswerMs, kMostReadBytes);
            QVERIFY(bytes.isEmpty());
        } else if (call == QStringLiteral("look")) {
            PathFacts facts;
            outcome = helper.Look(path, facts);
            QVERIFY(facts == PathFacts());
        } else if (call == QStringLiteral("list")) {
            QList<FolderEntry> entries{{QStringLiteral("before"), EntryKind::File}};
            outcome = helper.List(G_DataPath, entries, {});
            QVERIFY(entries.isEmpty());
        } else if (call == QStringLiteral("write")) {
            outcome = helper.Write(path, "Mg=1350\r\n", {});
            // The keeper reads that the helper stopped, as when it is killed.
            QCOMPARE(LastWriteError(), ECHILD);
            QVERIFY(WriteFailureCause(LastWriteError()).contains(QStringLiteral("programme auxiliaire")));
            QVERIFY(!LastWriteMetShareAway());
        } else if (call == QStringLiteral("make")) {
            outcome = helper.MakeFolder(G_DataPath + QStringLiteral("/Stats/2026"));
        } else if (call == QStringLiteral("remove")) {
            outcome = helper.Remove(path);
        } else if (call == QStringLiteral("rename")) {
            outcome = helper.Rename(path, path + QStringLiteral(".old"));
        } else if (call == QStringLiteral("tree")) {
            outcome = helper.RemoveTree(G_DataPath + QStringLiteral("/Stats"));
        } else if (call == QStringLiteral("writable")) {
            outcome = helper.MakeWritable(path);
        } else {
            bool holds = true;
            outcome = helper.HoldsFiles(G_DataPath, holds);
            QVERIFY(!holds);
        }
        QCOMPARE(outcome.result, FileResult::HelperDied);
        QCOMPARE(outcome.error, call == QStringLiteral("write") ? ECHILD : 0);
        // The odd helper does no work: what stood there stands.
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("Ca=420\r\n"));
        QTRY_COMPARE(HelpersAlive(), 0);
    }

    // Each fault the tests' door answers reaches the caller as its own end, for every call on the
    // paths chosen: through the door's calls, through the writer of whole files (its error, whether a
    // share was away, the keeper's sentence) and through the older spellings. Other paths, and the
    // door once the test's is gone, work as they stand.
    void eachFaultReachesTheCallerAsItsOwn_data()
    {
        QTest::addColumn<FaultyDoor::Fault>("fault");
        QTest::addColumn<FileResult>("result");
        QTest::addColumn<int>("error");      // a call's, a write's but
        QTest::addColumn<int>("writeError"); // what LastWriteError gives after a write
        QTest::addColumn<bool>("shareAway"); // LastWriteMetShareAway
        QTest::addColumn<QString>("cause");  // in WriteFailureCause
        using F = FaultyDoor::Fault;
        QTest::newRow("away") << F::Away << FileResult::Away << int(ETIMEDOUT) << int(ETIMEDOUT) << true
                              << QString();
        QTest::newRow("gone") << F::Gone << FileResult::Gone << int(ENOTCONN) << int(ENOTCONN) << true
                              << QString();
        QTest::newRow("full") << F::Full << FileResult::Failed << int(ENOSPC) << int(ENOSPC) << false
                              << QStringLiteral("Le disque est plein.");
        QTest::newRow("refused") << F::Refused << FileResult::Refused << int(EACCES) << int(EACCES) << false
                                 << QStringLiteral("refuse l'accès");
        QTest::newRow("read-only") << F::ReadOnly << FileResult::Refused << int(EROFS) << int(EROFS) << false
                                   << QStringLiteral("n'accepte que la lecture");
        QTest::newRow("missing") << F::Missing << FileResult::Missing << int(ENOENT) << int(ENOENT) << false
                                 << QStringLiteral("n'existe pas");
        QTest::newRow("helper dead") << F::HelperDead << FileResult::HelperDied << 0 << int(ECHILD) << false
                                     << QStringLiteral("programme auxiliaire");
    }
    void eachFaultReachesTheCallerAsItsOwn()
    {
        QFETCH(FaultyDoor::Fault, fault);
        QFETCH(FileResult, result);
        QFETCH(int, error);
        QFETCH(int, writeError);
        QFETCH(bool, shareAway);
        QFETCH(QString, cause);
        const QString tank = G_DataPath + QStringLiteral("/Log Book 1");
        const QString data = tank + QStringLiteral("/Data.par");
        const QString balling = G_DataPath + QStringLiteral("/Balling.par");
        TestEnv::WriteBytes(data, "Ca=420\r\n");
        TestEnv::WriteBytes(balling, "Mg=1350\r\n");
        {
            FaultyDoor door;
            door.Fail(tank, fault);
            QCOMPARE(&Files::InForce(), static_cast<Files::Door*>(&door));
            const std::vector<std::pair<const char*, std::function<FileOutcome()>>> calls = {
                {"look",
                 [&] {
                     PathFacts f;
                     return Files::Look(data, f);
                 }},
                {"list",
                 [&] {
                     QList<FolderEntry> e;
                     return Files::List(tank, e);
                 }},
                {"read",
                 [&] {
                     QByteArray b;
                     return Files::Read(data, b);
                 }},
                {"make", [&] { return Files::MakeFolder(tank + QStringLiteral("/Graphes")); }},
                {"remove", [&] { return Files::Remove(data); }},
                {"rename into", [&] { return Files::Rename(balling, tank + QStringLiteral("/B.par")); }},
                {"tree", [&] { return Files::RemoveTree(tank + QStringLiteral("/Graphes")); }},
                {"writable", [&] { return Files::MakeWritable(data); }},
                {"holds",
                 [&] {
                     bool h = false;
                     return Files::HoldsFiles(tank, h);
                 }},
            };
            for (const auto& [name, call] : calls) {
                const FileOutcome outcome = call();
                QVERIFY2(outcome.result == result && outcome.error == error, name);
                QCOMPARE(outcome.Away(), result == FileResult::Away || result == FileResult::Gone ||
                                             result == FileResult::HelperDied);
            }
            const FileOutcome written = Files::Write(data, "Ca=430\r\n");
            QCOMPARE(written.result, result);
            QCOMPARE(written.error, writeError);

            // The writer of whole files meets it as its callers read it.
            QVERIFY(!WriteFileAtomically(data, "Ca=440\r\n"));
            QCOMPARE(LastWriteError(), writeError);
            QCOMPARE(LastWriteMetShareAway(), shareAway);
            QCOMPARE(WriteFailureCause(LastWriteError()).contains(cause), true);
            if (cause.isEmpty())
                QVERIFY(WriteFailureCause(LastWriteError()).isEmpty());
            QByteArray bytes = "before";
            bool away = false;
            bool missing = false;
            QVERIFY(!ReadWholeFile(data, bytes, &away, &missing));
            QCOMPARE(bytes, QByteArray("before"));
            QCOMPARE(away, written.Away());
            QCOMPARE(missing, result == FileResult::Missing);
            QCOMPARE(door.Met(), int(calls.size()) + 3);

            // Nothing was done on the tank's files; the other paths work as they stand.
            QCOMPARE(TestEnv::ReadBytes(data), QByteArray("Ca=420\r\n"));
            QVERIFY(QFileInfo::exists(balling));
            QByteArray other;
            QVERIFY(Files::Read(balling, other).Done());
            QCOMPARE(other, QByteArray("Mg=1350\r\n"));
            QVERIFY(WriteFileAtomically(G_DataPath + QStringLiteral("/Salinite.par"), "S=35\r\n"));
            QCOMPARE(door.Met(), int(calls.size()) + 3);
        }
        QCOMPARE(&Files::InForce(), &Files::RoutingDoor());
        QVERIFY(WriteFileAtomically(data, "Ca=450\r\n"));
        QCOMPARE(TestEnv::ReadBytes(data), QByteArray("Ca=450\r\n"));
    }

    // Work given up on (a photograph's load on its own thread) may still be inside a door taken out of
    // force: the door waits for it before it goes, and every call made since goes to the door put back.
    void aDoorTakenOutOfForceOutlivesItsCalls()
    {
        const QString data = G_DataPath + QStringLiteral("/Data.par");
        TestEnv::WriteBytes(data, "Ca=420\r\n");
        auto* door = new FaultyDoor;
        door->SlowBy(600).Fail(data, FaultyDoor::Fault::Slow, FaultyDoor::Reads);
        std::atomic<bool> read{false};
        QByteArray bytes;
        std::thread reader([&] {
            Files::Read(data, bytes);
            read = true;
        });
        const auto joined = qScopeGuard([&reader] { reader.join(); });
        QTRY_COMPARE(door->Met(), 1);
        QVERIFY(!Files::TakeOutOfForce(door, &Files::RoutingDoor(), std::chrono::milliseconds(50)));
        QCOMPARE(&Files::InForce(), &Files::RoutingDoor());
        QVERIFY(!read);
        delete door;
        // The door's read handed its bytes before the door went.
        QCOMPARE(bytes, QByteArray("Ca=420\r\n"));
    }

    // The faults that let the real work run: a slow share answers as it stands once the delay has
    // passed; a helper that dies once its work is done leaves that work done, and the caller learns
    // nothing of the version it replaced. A fault given a count meets that many calls only.
    void aFaultMayLetTheWorkRun()
    {
        const QString data = G_DataPath + QStringLiteral("/Data.par");
        TestEnv::WriteBytes(data, "Ca=420\r\n");
        FaultyDoor door;
        door.SlowBy(30).Fail(data, FaultyDoor::Fault::Slow, FaultyDoor::Reads);
        QByteArray bytes;
        QVERIFY(Files::Read(data, bytes).Done());
        QCOMPARE(bytes, QByteArray("Ca=420\r\n"));
        QCOMPARE(door.Met(), 1);

        door.Heal();
        door.Fail(data, FaultyDoor::Fault::HelperDeadAfter, FaultyDoor::Writes, 1);
        ReplacedVersion replaced;
        replaced.keepAs = KeptCopyPath(G_DataPath + QStringLiteral("/Data autre version.par"));
        replaced.known = [](const QByteArray& old) { return old == "Ca=420\r\n"; };
        QVERIFY(!WriteFileAtomically(data, "Ca=430\r\n", {}, &replaced));
        QCOMPARE(LastWriteError(), ECHILD);
        QCOMPARE(TestEnv::ReadBytes(data), QByteArray("Ca=430\r\n"));
        QVERIFY(!replaced.placed && !replaced.kept);
        // Once only: the next write is the real door's.
        QVERIFY(WriteFileAtomically(data, "Ca=440\r\n"));
        QCOMPARE(door.Met(), 2);

        door.FailWhere(
            [](const QString& path, FaultyDoor::Call call) {
                return call == FaultyDoor::Looks && path.endsWith(QStringLiteral(".par"));
            },
            FaultyDoor::Fault::Gone);
        door.LieAway(G_DataPath + QStringLiteral("/Log Book 1"));
        PathFacts facts;
        QCOMPARE(Files::Look(data, facts).result, FileResult::Gone);
        QVERIFY(Files::Look(G_DataPath, facts).Done());
        QVERIFY(Files::LiesAway(G_DataPath + QStringLiteral("/Log Book 1/Data.par")));
        QVERIFY(!Files::LiesAway(data));
    }

    // A share that answers each request in a quarter of a second, steadily, as a NAS does for a large
    // Log Book file on a busy machine: a file whose reading or writing takes longer than the bound in
    // all is read or written whole, for the share is never silent that long. One that stops answering
    // midway is told away within the bound all the same, and a write given up on leaves no
    // temporary beside the keeper's file once the share lets the helper go on.
    void aSteadyShareIsWaitedForAsLongAsItAnswers_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("stalls");
        QTest::newRow("read, steady") << false << false;
        QTest::newRow("write, steady") << true << false;
        QTest::newRow("read, silent midway") << false << true;
        QTest::newRow("write, silent midway") << true << true;
    }
    void aSteadyShareIsWaitedForAsLongAsItAnswers()
    {
        QFETCH(bool, write);
        QFETCH(bool, stalls);
        constexpr int kDelayMs = 250;
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(nas));
        QVERIFY(QDir().mkpath(disk));
        // The share takes a write 4 KiB at a time, a read 128 KiB at a time.
        QByteArray bytes(write ? 96 * 1024 : 3 * 1024 * 1024, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char('A' + i % 23);
        if (!write)
            TestEnv::WriteBytes(disk + QStringLiteral("/Data.par"), bytes);
        const QString link = G_DataPath + QStringLiteral("/Log Book 1");
        QVERIFY(QFile::link(nas, link));
        const auto unlink = qScopeGuard([&link] { QFile::remove(link); });
        SlowShare share(nas, disk, std::chrono::milliseconds(kDelayMs));
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        std::atomic<int> transfers {0};
        std::atomic<bool> held {false};
        std::atomic<bool> released {false};
        const uint32_t transfer = write ? FUSE_WRITE : FUSE_READ;
        share.OnRequest([&](uint32_t opcode) {
            if (opcode != transfer || ++transfers != 4 || !stalls)
                return;
            held = true;
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        const auto release = qScopeGuard([&released] { released = true; });

        const QString file = link + QStringLiteral("/Data.par");
        QByteArray read;
        const FileOutcome outcome = write ? Files::Write(file, bytes) : Files::Read(file, read);
        if (!stalls) {
            QVERIFY2(outcome.Done(), qPrintable(QString::number(int(outcome.result))));
            QCOMPARE(write ? TestEnv::ReadBytes(disk + QStringLiteral("/Data.par")) : read, bytes);
            // What the case is about: at the share's pace, the transfers alone took longer than the bound.
            QVERIFY2(transfers * kDelayMs > kFolderAnswerMs, qPrintable(QString::number(transfers)));
            return;
        }
        QVERIFY(held);
        QCOMPARE(outcome.result, FileResult::Away);
        released = true;
        QTRY_COMPARE_WITH_TIMEOUT(HelpersAlive(), 0, kBoundWithMargin);
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), write ? QStringList() : QStringList{"Data.par"});
    }

    // A share that is gone is told as gone at once, one that does not answer as away within the
    // bound; neither is taken for a missing file.
    void aShareAwayOrGoneIsTold()
    {
        const QString dead = TestEnv::Root() + QStringLiteral("/dead");
        const QString silent = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(dead));
        QVERIFY(QDir().mkpath(silent));
        const QString deadLink = G_DataPath + QStringLiteral("/Log Book 1");
        const QString silentLink = G_DataPath + QStringLiteral("/Log Book 2");
        QVERIFY(QFile::link(dead, deadLink));
        QVERIFY(QFile::link(silent, silentLink));
        const auto unlink = qScopeGuard([&] {
            QFile::remove(deadLink);
            QFile::remove(silentLink);
        });
        DeadShare gone(dead);
        if (!gone.Dead())
            QSKIP(qPrintable(gone.Refusal()));
        SilentShare share(silent);
        if (!share.Silent())
            QSKIP(qPrintable(share.Refusal()));

        QByteArray bytes;
        FileOutcome outcome = Files::Read(deadLink + QStringLiteral("/Data.par"), bytes);
        QCOMPARE(outcome.result, FileResult::Gone);
        QVERIFY(outcome.Away());
        QList<FolderEntry> entries;
        outcome = Files::List(deadLink, entries);
        QVERIFY(outcome.Away());
        QVERIFY(outcome.result != FileResult::Missing);

        QVERIFY(LiesAway(silentLink + QStringLiteral("/Data.par")));
        share.Watch(4 * kBoundWithMargin);
        PathFacts facts;
        outcome = Files::Look(silentLink + QStringLiteral("/Data.par"), facts);
        QCOMPARE(outcome.result, FileResult::Away);
        // The share has not answered since: the calls that follow are told so without a bound each.
        QElapsedTimer since;
        since.start();
        outcome = Files::Write(silentLink + QStringLiteral("/Data.par"), "x");
        QVERIFY(outcome.Away());
        outcome = Files::Read(silentLink + QStringLiteral("/Data.par"), bytes);
        QVERIFY(outcome.Away());
        QVERIFY2(since.elapsed() < kFolderAnswerMs, qPrintable(QString::number(since.elapsed())));
        QVERIFY(!share.Held());
        share.BringBack();
        gone.BringBack();
        QTRY_COMPARE_WITH_TIMEOUT(HelpersAlive(), 0, kBoundWithMargin);
    }
};

PELVARION_TEST_MAIN(TestDoor)
#include "test_door.moc"
