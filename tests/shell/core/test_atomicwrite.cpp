// The one writer of whole files: a save stopped at any step, as a crash or a power cut stops it,
// leaves the old file or the new one, and its leftover copy goes at the next save or start-up.

#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/files/AtomicWrite.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using TestEnv::FolderFiles;
using TestEnv::TankFileHolding;

class TestAtomicWrite : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }
    void cleanup()
    {
        SetWriteStepHookForTests({});
        SetWriteFailureForTests({});
    }

    void leftoverNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("leftover");
        QTest::newRow("marked") << "Data.par.~pelvarion-aBcDeF" << true;
        QTest::newRow("marked, digits") << "Balling.par.~pelvarion-Qw3r7y" << true;
        QTest::newRow("marked, one case") << "Data.par.~pelvarion-abcdef" << true;
        // The older writer's shape is a keeper's shape too: never taken for a leftover.
        QTest::newRow("old shape, mixed letters") << "Data.par.aBcDeF" << false;
        QTest::newRow("keeper's copy") << "Data.par.backup" << false;
        QTest::newRow("keeper's mixed case") << "Data.par.BackUp" << false;
        QTest::newRow("capitalised word") << "Data.par.Ancien" << false;
        QTest::newRow("mark without its letters") << "Data.par.~pelvarion-" << false;
        QTest::newRow("five letters") << "Data.par.~pelvarion-aBcDe" << false;
        QTest::newRow("seven letters") << "Data.par.~pelvarion-aBcDeFg" << false;
        QTest::newRow("other file") << "Data.bak.~pelvarion-aBcDeF" << false;
        QTest::newRow("mark without its dot") << "Data.par~pelvarion-aBcDeF" << false;
        QTest::newRow("accented") << "Data.par.~pelvarion-aBcDeé" << false;
    }
    void leftoverNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, leftover);
        QCOMPARE(IsWriteLeftoverName(name, "Data.par") || IsWriteLeftoverName(name, "Balling.par"), leftover);
    }

    void killedAtEveryStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("newContent");
        QTest::addColumn<bool>("refetchable"); // the writer that does not wait for the disk
        for (const bool refetchable : {false, true}) {
            const QByteArray writer = refetchable ? "refetchable, " : "";
            QTest::newRow(writer + "temporary file made") << int(WriteStep::Created) << false << refetchable;
            QTest::newRow(writer + "content written") << int(WriteStep::Written) << false << refetchable;
            QTest::newRow(writer + "content on disk") << int(WriteStep::Synced) << false << refetchable;
            QTest::newRow(writer + "checked") << int(WriteStep::Checked) << false << refetchable;
            QTest::newRow(writer + "renamed") << int(WriteStep::Renamed) << true << refetchable;
            QTest::newRow(writer + "folder synced") << int(WriteStep::FolderSynced) << true << refetchable;
        }
    }
    void killedAtEveryStep()
    {
        QFETCH(int, step);
        QFETCH(bool, newContent);
        QFETCH(bool, refetchable);
        const auto write = [refetchable](const QString& path, const QByteArray& bytes) {
            return refetchable ? WriteRefetchableFileAtomically(path, bytes)
                               : WriteFileAtomically(path, bytes);
        };
        const QString folder = TestEnv::DataPath() + "/Log Book 1";
        QDir().mkpath(folder);
        const QString path = folder + "/Data.par";
        TestEnv::WriteBytes(path, "old records");
        TestEnv::WriteBytes(folder + "/Data.par.backup", "the keeper's own copy");
        // Killed twice at the same step: two leftovers at most, never a half file.
        for (int kill = 0; kill < 2; ++kill) {
            SetWriteStepHookForTests([step](WriteStep reached) { return int(reached) != step; });
            write(path, QByteArray(4000, 'n'));
            SetWriteStepHookForTests({});
            const QByteArray now = TestEnv::ReadBytes(path);
            QCOMPARE(now, newContent ? QByteArray(4000, 'n') : QByteArray("old records"));
        }
        QVERIFY(write(path, "new records"));
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("new records"));
        QCOMPARE(FolderFiles(folder), QStringList({"Data.par", "Data.par.backup"}));
        // What was removed is logged; a write stopped after its rename left nothing to remove.
        const QString log = QString::fromUtf8(TestEnv::ReadBytes(LogFilePath()));
        QCOMPARE(log.contains("Data.par."), step < int(WriteStep::Renamed));
    }

    void cancelledWriteLeavesNothing()
    {
        const QString path = TestEnv::DataPath() + "/Balling.par";
        TestEnv::WriteBytes(path, "old");
        QVERIFY(!WriteFileAtomically(path, "new", [] { return false; }));
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("old"));
        QCOMPARE(FolderFiles(TestEnv::DataPath()), QStringList({"Balling.par"}));
    }

    // What the start-up finds of interrupted writes: a dead write's temporary goes whatever its
    // target (a first save killed before its rename has none beside it), a keeper's copies and
    // names of another shape stay, and so does the temporary of a write still under way.
    void startUpRemovesLeftoversOfDeadWrites()
    {
        const QString data = TestEnv::DataPath();
        QDir().mkpath(data + "/Log Book 2");
        for (const char* name : {"Balling.par", "Balling.par.~pelvarion-xYzAbC", "Lost.par.~pelvarion-QwErTy",
                                 "Log Book 2/Data.par", "Log Book 2/Data.par.~pelvarion-AbCdEf",
                                 "Log Book 2/Data.par.ancien", "Log Book 2/Data.par.AbCdEf", "Notes.txt.backup",
                                 "Live.par.~pelvarion-aBcDeF"})
            TestEnv::WriteBytes(data + "/" + name, "x");
        // Another copy's write under way holds the kernel's lock on its temporary.
        const int live = ::open(QFile::encodeName(data + "/Live.par.~pelvarion-aBcDeF").constData(),
                                O_RDONLY | O_CLOEXEC);
        QVERIFY(live >= 0);
        QCOMPARE(::flock(live, LOCK_EX | LOCK_NB), 0);
        const QStringList removed = RemoveWriteLeftoversUnder(data, 2);
        ::close(live);
        QCOMPARE(removed.size(), 3);
        QCOMPARE(FolderFiles(data),
                 QStringList({"Balling.par", "Live.par.~pelvarion-aBcDeF", "Notes.txt.backup"}));
        QCOMPARE(FolderFiles(data + "/Log Book 2"), QStringList({"Data.par", "Data.par.AbCdEf", "Data.par.ancien"}));
        const QString log = QString::fromUtf8(TestEnv::ReadBytes(LogFilePath()));
        for (const char* name :
             {"Balling.par.~pelvarion-xYzAbC", "Lost.par.~pelvarion-QwErTy", "Data.par.~pelvarion-AbCdEf"})
            QVERIFY2(log.contains(name), name);
    }

    // A first save of a tool's parameters, killed at each step before its rename: no file of that
    // name exists, and the temporary it left goes at the next start all the same.
    void firstSaveKilledLeavesNothingAfterTheNextStart_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("temporary file made") << int(WriteStep::Created);
        QTest::newRow("during its flush") << int(WriteStep::Written);
        QTest::newRow("content on disk") << int(WriteStep::Synced);
        QTest::newRow("checked, not yet in place") << int(WriteStep::Checked);
    }
    void firstSaveKilledLeavesNothingAfterTheNextStart()
    {
        QFETCH(int, step);
        const QString data = TestEnv::DataPath();
        const QString path = data + "/KH RAC.par";
        SetWriteStepHookForTests([step](WriteStep reached) { return int(reached) != step; });
        QVERIFY(!WriteFileAtomically(path, "KH=7"));
        SetWriteStepHookForTests({});
        QCOMPARE(FolderFiles(data).size(), 1);
        QVERIFY(IsWriteLeftoverName(FolderFiles(data).value(0), "KH RAC.par"));
        QCOMPARE(RemoveWriteLeftoversUnder(data, 2).size(), 1);
        QCOMPARE(FolderFiles(data), QStringList());
    }

    // A clean-up that runs while a write is under way (another copy's start, a save of the same
    // file) leaves its temporary alone, and the write ends whole.
    void cleanUpDuringAWriteLeavesItsTemporary()
    {
        const QString data = TestEnv::DataPath();
        const QString path = data + "/Balling.par";
        QStringList removedMeanwhile;
        SetWriteStepHookForTests([&](WriteStep reached) {
            if (reached != WriteStep::Renamed)
                removedMeanwhile << RemoveWriteLeftoversUnder(data, 0) << RemoveWriteLeftovers(path);
            return true;
        });
        QVERIFY(WriteFileAtomically(path, "new"));
        QCOMPARE(removedMeanwhile, QStringList());
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("new"));
        QCOMPARE(FolderFiles(data), QStringList({"Balling.par"}));
    }

    // A write is done only when the system took every call: a refusal at the write, the flush, the
    // flush to the disk or the closing (where a network share or a full quota tells it) fails the
    // write, leaves the old file as it was and removes the temporary.
    void refusedCallFailsTheWrite_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("writer");
        for (const char* writer : {"whole", "refetchable"}) {
            QTest::addRow("%s, write", writer) << int(WriteCall::Write) << writer;
            QTest::addRow("%s, flush", writer) << int(WriteCall::Flush) << writer;
            QTest::addRow("%s, close", writer) << int(WriteCall::Close) << writer;
        }
        // The refetchable copy does not wait for the disk.
        QTest::newRow("whole, flush to the disk") << int(WriteCall::Sync) << "whole";
    }
    void refusedCallFailsTheWrite()
    {
        QFETCH(int, call);
        QFETCH(QString, writer);
        const QString path = TestEnv::DataPath() + "/Evaporation.par";
        TestEnv::WriteBytes(path, "old");
        QList<WriteCall> calls;
        SetWriteFailureForTests([&](WriteCall made) {
            calls << made;
            return int(made) == call;
        });
        const bool written =
            writer == "whole" ? WriteFileAtomically(path, "new") : WriteRefetchableFileAtomically(path, "new");
        SetWriteFailureForTests({});
        QVERIFY(calls.contains(WriteCall(call)));
        QVERIFY(!written);
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("old"));
        QCOMPARE(FolderFiles(TestEnv::DataPath()), QStringList({"Evaporation.par"}));
        QVERIFY(FromAnsi(TestEnv::ReadBytes(LogFilePath())).contains("Échec de l'enregistrement de " + path));
        // Nothing refused any more: the same write goes through.
        QVERIFY(WriteFileAtomically(path, "new"));
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("new"));
    }

    // "Enregistré" is on the disk: the folder that holds the new name is synced after the rename and
    // before the write is called done. A disk that fails that sync fails the write (the new file
    // has its name by then); a file system that syncs no folder at all (EINVAL) does not. The copy
    // given again at every start waits for neither.
    void folderIsSyncedAfterTheRename_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("refused"); // a WriteCall, or -1
        QTest::addColumn<bool>("written");
        QTest::newRow("whole") << "whole" << -1 << true;
        QTest::newRow("whole, folder sync fails") << "whole" << int(WriteCall::FolderSync) << false;
        QTest::newRow("whole, folders not synced here") << "whole" << int(WriteCall::FolderSyncUnsupported) << true;
        QTest::newRow("whole, keeping what it replaces") << "guarded" << -1 << true;
        QTest::newRow("whole, keeping, folder sync fails") << "guarded" << int(WriteCall::FolderSync) << false;
        QTest::newRow("refetchable") << "refetchable" << -1 << true;
    }
    void folderIsSyncedAfterTheRename()
    {
        QFETCH(QString, writer);
        QFETCH(int, refused);
        QFETCH(bool, written);
        const QString path = TestEnv::DataPath() + "/Osmoseur.par";
        TestEnv::WriteBytes(path, "old");
        // Steps and calls in the order they happen, with what the name held at each step.
        QStringList events;
        SetWriteStepHookForTests([&](WriteStep step) {
            events << QStringLiteral("step %1 %2").arg(int(step)).arg(QString::fromLatin1(TestEnv::ReadBytes(path)));
            return true;
        });
        SetWriteFailureForTests([&](WriteCall call) {
            events << QStringLiteral("call %1").arg(int(call));
            return int(call) == refused;
        });
        ReplacedVersion replaced;
        replaced.keepAs = KeptCopyPath(path);
        replaced.known = [](const QByteArray& old) { return old == "old"; };
        const bool result = writer == "refetchable" ? WriteRefetchableFileAtomically(path, "new")
                            : writer == "guarded"   ? WriteFileAtomically(path, "new", {}, &replaced)
                                                    : WriteFileAtomically(path, "new");
        SetWriteStepHookForTests({});
        SetWriteFailureForTests({});
        QCOMPARE(result, written);
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("new"));
        const auto at = [&events](const QString& event) { return events.indexOf(event); };
        const QString renamed = QStringLiteral("step %1 new").arg(int(WriteStep::Renamed));
        const QString folderSync = QStringLiteral("call %1").arg(int(WriteCall::FolderSync));
        const QString folderSynced = QStringLiteral("step %1 new").arg(int(WriteStep::FolderSynced));
        QVERIFY2(at(renamed) >= 0, qPrintable(events.join(" | ")));
        if (writer == "refetchable") {
            QCOMPARE(at(folderSync), -1);
            QVERIFY(at(folderSynced) > at(renamed));
        } else if (!written) {
            // Refused: the name holds the new file, the write is not called done, and it is logged.
            QVERIFY2(at(folderSync) > at(renamed), qPrintable(events.join(" | ")));
            QCOMPARE(at(folderSynced), -1);
            QVERIFY(FromAnsi(TestEnv::ReadBytes(LogFilePath())).contains("Échec de l'enregistrement de " + path));
        } else {
            // The exchange, when there is one, comes before the rename is called done.
            QVERIFY2(at(renamed) < at(folderSync) && at(folderSync) < at(folderSynced), qPrintable(events.join(" | ")));
            QCOMPARE(events.last(), folderSynced);
        }
        // What stood under the name was what the caller knew: nothing kept beside the file.
        QCOMPARE(FolderFiles(TestEnv::DataPath()), QStringList({"Osmoseur.par"}));
    }

    // Another program saves the file in the instant between the writer's last check and its
    // replacement (an editor renames its own file over it): the editor's file comes out under the
    // kept name the caller chose, the file itself, on every file system: by the exchange, or set
    // aside by a rename that refuses to replace before the new file takes the free name. What the
    // caller knows (its own reading) is not kept, unless the file system grants no lease to tell
    // that nobody holds it open. A kept name taken meanwhile is never written over: the write fails
    // and the file in place stays.
    void replacementKeepsWhatItReplaced_data()
    {
        QTest::addColumn<int>("fileSystem");
        QTest::addColumn<bool>("editor");    // the editor saved at the last instant
        QTest::addColumn<bool>("nameTaken"); // a file appeared under the kept name meanwhile
        QTest::addColumn<bool>("leases");    // the file system grants leases
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems) {
            QTest::addRow("%s, editor's version", name) << int(fileSystem) << true << false << true;
            QTest::addRow("%s, as read", name) << int(fileSystem) << false << false << true;
            QTest::addRow("%s, kept name taken", name) << int(fileSystem) << true << true << true;
            QTest::addRow("%s, as read, no leases", name) << int(fileSystem) << false << false << false;
        }
    }
    void replacementKeepsWhatItReplaced()
    {
        QFETCH(int, fileSystem);
        QFETCH(bool, editor);
        QFETCH(bool, nameTaken);
        QFETCH(bool, leases);
        const QString folder = TestEnv::DataPath() + "/Log Book 1";
        QDir().mkpath(folder);
        const QString path = folder + "/Data.par";
        TestEnv::WriteBytes(path, "as the window read it");
        ReplacedVersion replaced;
        replaced.keepAs = folder + "/Data autre version 20241120-213000.par";
        replaced.known = [](const QByteArray& old) { return old == "as the window read it"; };
        SetWriteFailureForTests([fileSystem, leases](WriteCall call) {
            return (call == WriteCall::Lease && !leases) ||
                   TestEnv::FileSystemRefuses(TestEnv::FileSystem(fileSystem), call);
        });
        SetWriteStepHookForTests([&](WriteStep step) {
            if (step == WriteStep::Checked && editor) {
                // An editor's save: a new file renamed over the old one, as editors save.
                TestEnv::WriteBytes(folder + "/editor.tmp", "the editor's version");
                ::rename(QFile::encodeName(folder + "/editor.tmp").constData(), QFile::encodeName(path).constData());
            }
            if (step == WriteStep::Checked && nameTaken)
                TestEnv::WriteBytes(replaced.keepAs, "the keeper's own file");
            return true;
        });
        const bool written = WriteFileAtomically(path, "the window's records", {}, &replaced);
        QCOMPARE(written, !nameTaken);
        if (nameTaken) {
            QCOMPARE(TestEnv::ReadBytes(path), QByteArray("the editor's version"));
            QCOMPARE(TestEnv::ReadBytes(replaced.keepAs), QByteArray("the keeper's own file"));
            QVERIFY(!replaced.kept);
            QCOMPARE(FolderFiles(folder), QStringList({"Data autre version 20241120-213000.par", "Data.par"}));
            return;
        }
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("the window's records"));
        QCOMPARE(replaced.kept, editor || !leases);
        QCOMPARE(replaced.keptAlso, QStringList());
        // The version read, kept for want of a lease, is the program's own: no other program's.
        QCOMPARE(replaced.Others(), editor ? QStringList{replaced.keepAs} : QStringList());
        if (editor || !leases) {
            QCOMPARE(TestEnv::ReadBytes(replaced.keepAs),
                     editor ? QByteArray("the editor's version") : QByteArray("as the window read it"));
            QCOMPARE(FolderFiles(folder), QStringList({"Data autre version 20241120-213000.par", "Data.par"}));
        } else {
            QCOMPARE(FolderFiles(folder), QStringList({"Data.par"}));
        }
    }

    // A program opened the file before the replacement, wrote back what the caller read (so the
    // version taken out is the one the caller knows) and writes its own line after: an appending
    // program, or an editor saving in place. The version taken out is kept, the file itself, since
    // that program has it open: its line ends in the kept copy, on every file system.
    void versionHeldOpenAcrossTheReplacementIsKept_data()
    {
        QTest::addColumn<int>("fileSystem");
        QTest::addColumn<bool>("appends"); // opened for appending, else emptied and written again
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems) {
            QTest::addRow("%s, appending", name) << int(fileSystem) << true;
            QTest::addRow("%s, editor in place", name) << int(fileSystem) << false;
        }
    }
    void versionHeldOpenAcrossTheReplacementIsKept()
    {
        QFETCH(int, fileSystem);
        QFETCH(bool, appends);
        const QString folder = TestEnv::DataPath() + "/Log Book 1";
        QDir().mkpath(folder);
        const QString path = folder + "/Data.par";
        const QByteArray read = "the records read\r\n";
        const QByteArray line = "the other program's line\r\n";
        TestEnv::WriteBytes(path, read);
        const int other = ::open(QFile::encodeName(path).constData(),
                                 O_WRONLY | O_CLOEXEC | (appends ? O_APPEND : O_TRUNC));
        QVERIFY(other >= 0);
        if (!appends)
            QCOMPARE(::write(other, read.constData(), size_t(read.size())), read.size());
        ReplacedVersion replaced;
        replaced.keepAs = folder + "/Data autre version 20241120-213000.par";
        replaced.known = [&read](const QByteArray& old) { return old == read; };
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        const bool written = WriteFileAtomically(path, "the window's records", {}, &replaced);
        SetWriteFailureForTests({});
        const bool wroteLine = ::write(other, line.constData(), size_t(line.size())) == line.size();
        ::close(other);
        QVERIFY(written);
        QVERIFY(wroteLine);
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("the window's records"));
        QVERIFY(replaced.kept);
        QCOMPARE(TestEnv::ReadBytes(replaced.keepAs), read + line);
        // Another program holds it for writing: its version, told as such.
        QCOMPARE(replaced.Others(), QStringList{replaced.keepAs});
        QCOMPARE(FolderFiles(folder), QStringList({"Data autre version 20241120-213000.par", "Data.par"}));
    }

    // Another program saves while the replacement is under way, at each of its last steps (the
    // version in place already set aside, the name free): by renaming its file over the name, by
    // writing the name in place, or by appending to it. Its version is never written over: it is
    // set aside in turn and kept, the new file takes the name, and the version the caller read goes.
    void anotherSaveDuringTheLastStepsIsKept_data()
    {
        QTest::addColumn<int>("fileSystem");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("how");
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems) {
            QList<QPair<const char*, WriteStep>> steps = {{"checked", WriteStep::Checked},
                                                          {"new file aside", WriteStep::Aside}};
            if (fileSystem != TestEnv::FileSystem::Local)
                steps << QPair<const char*, WriteStep>{"new file finished", WriteStep::Finished}
                      << QPair<const char*, WriteStep>{"old version set aside", WriteStep::SetAside};
            for (const auto& [stepName, step] : steps)
                for (const char* how : {"rename", "in place", "append"})
                    QTest::addRow("%s, %s, %s", name, stepName, how) << int(fileSystem) << int(step) << how;
        }
    }
    void anotherSaveDuringTheLastStepsIsKept()
    {
        QFETCH(int, fileSystem);
        QFETCH(int, step);
        QFETCH(QString, how);
        const QString folder = TestEnv::DataPath() + "/Log Book 1";
        QDir().mkpath(folder);
        const QString path = folder + "/Data.par";
        TestEnv::WriteBytes(path, "as the window read it");
        ReplacedVersion replaced;
        replaced.keepAs = folder + "/Data autre version 20241120-213000.par";
        replaced.known = [](const QByteArray& old) { return old == "as the window read it"; };
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        bool saved = false;
        SetWriteStepHookForTests([&](WriteStep reached) {
            if (int(reached) != step || std::exchange(saved, true))
                return true;
            const QByteArray native = QFile::encodeName(path);
            if (how == "rename") {
                TestEnv::WriteBytes(folder + "/editor.tmp", "the other version");
                saved =
                    ::rename(QFile::encodeName(folder + "/editor.tmp").constData(), native.constData()) == 0;
            } else {
                const int fd =
                    ::open(native.constData(),
                           O_WRONLY | O_CREAT | O_CLOEXEC | (how == "append" ? O_APPEND : O_TRUNC), 0644);
                const QByteArray bytes = how == "append" ? " and the appended line" : "the other version";
                saved = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
                ::close(fd);
            }
            return true;
        });
        const bool written = WriteFileAtomically(path, "the window's records", {}, &replaced);
        SetWriteStepHookForTests({});
        SetWriteFailureForTests({});
        QVERIFY(saved);
        QVERIFY(written);
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("the window's records"));
        // Appending to the file in place gives the read version and the line; to a free name, the line.
        const QByteArray others = how != "append" ? QByteArray("the other version")
                                  : step <= int(WriteStep::Finished)
                                      ? QByteArray("as the window read it and the appended line")
                                      : QByteArray(" and the appended line");
        QStringList kept = replaced.keptAlso;
        if (replaced.kept)
            kept.prepend(replaced.keepAs);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(TestEnv::ReadBytes(kept[0]), others);
        QCOMPARE(FolderFiles(folder), QStringList({QFileInfo(kept[0]).fileName(), "Data.par"}));
    }

    // A guarded save (the version the caller read known by its digest) killed at any step once its
    // new file is whole, on every file system: the next start finishes it, a record deleted as surely
    // as one added, and nothing stays beside the file.
    void aSaveKilledOnceWholeIsFinishedAtTheNextStart_data()
    {
        QTest::addColumn<int>("fileSystem");
        QTest::addColumn<int>("step");
        QTest::addColumn<QByteArray>("saved");
        const QList<QPair<const char*, WriteStep>> steps = {
            {"written", WriteStep::Written},     {"synced", WriteStep::Synced},
            {"checked", WriteStep::Checked},     {"aside", WriteStep::Aside},
            {"finished", WriteStep::Finished},   {"set aside", WriteStep::SetAside},
            {"exchanged", WriteStep::Exchanged}, {"renamed", WriteStep::Renamed}};
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems)
            for (const auto& [stepName, step] : steps) {
                QTest::addRow("%s, %s, a line added", name, stepName)
                    << int(fileSystem) << int(step) << QByteArray("a\r\nb\r\nc\r\nd\r\n");
                QTest::addRow("%s, %s, a line deleted", name, stepName)
                    << int(fileSystem) << int(step) << QByteArray("a\r\nc\r\n");
            }
    }
    void aSaveKilledOnceWholeIsFinishedAtTheNextStart()
    {
        QFETCH(int, fileSystem);
        QFETCH(int, step);
        QFETCH(QByteArray, saved);
        const QByteArray read = "a\r\nb\r\nc\r\n";
        const QString folder = TestEnv::DataPath() + "/Log Book 1";
        QDir().mkpath(folder);
        const QString path = folder + "/Data.par";
        TestEnv::WriteBytes(path, read);
        ReplacedVersion replaced;
        replaced.keepAs = folder + "/Data autre version 20241120-213000.par";
        replaced.known = [read](const QByteArray& old) { return old == read; };
        replaced.knownDigests = {QCryptographicHash::hash(read, QCryptographicHash::Sha256)};
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        SetWriteStepHookForTests([step](WriteStep reached) { return int(reached) != step; });
        WriteFileAtomically(path, saved, {}, &replaced);
        SetWriteStepHookForTests({});
        SetWriteFailureForTests({});

        RemoveWriteLeftoversUnder(TestEnv::DataPath(), 2);
        RemoveOwnCopiesLeft();
        QCOMPARE(TestEnv::ReadBytes(path), saved);
        QCOMPARE(FolderFiles(folder), QStringList({"Data.par"}));
    }

    // A guarded write killed once its new file was finished: the start-up puts that file under its
    // name when the name is free, keeps it under a name of its own when the name is taken, and
    // leaves it to a write still under way that holds it.
    void startUpPutsAFinishedFileInPlace_data()
    {
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<bool>("live");
        QTest::newRow("name free") << false << false;
        QTest::newRow("name taken") << true << false;
        QTest::newRow("a write under way") << false << true;
    }
    void startUpPutsAFinishedFileInPlace()
    {
        QFETCH(bool, nameTaken);
        QFETCH(bool, live);
        const QString folder = TestEnv::DataPath() + "/Log Book 1";
        QDir().mkpath(folder);
        const QString finished = folder + "/Data.par.~pelvarion+aBcDeF";
        TestEnv::WriteBytes(finished, "the keeper's save");
        if (nameTaken)
            TestEnv::WriteBytes(folder + "/Data.par", "another version");
        const int held = live ? ::open(QFile::encodeName(finished).constData(), O_RDONLY | O_CLOEXEC) : -1;
        if (live)
            QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        const QStringList removed = RemoveWriteLeftoversUnder(TestEnv::DataPath(), 2);
        if (held >= 0)
            ::close(held);
        QCOMPARE(removed, QStringList());
        const QStringList files = FolderFiles(folder);
        if (live) {
            QCOMPARE(files, QStringList({"Data.par.~pelvarion+aBcDeF"}));
        } else if (!nameTaken) {
            QCOMPARE(files, QStringList({"Data.par"}));
            QCOMPARE(TestEnv::ReadBytes(folder + "/Data.par"), QByteArray("the keeper's save"));
        } else {
            QCOMPARE(files.size(), 2);
            QCOMPARE(TestEnv::ReadBytes(folder + "/Data.par"), QByteArray("another version"));
            QVERIFY2(IsKeptCopyName(files[0]) && files[0].startsWith("Data "), qPrintable(files[0]));
            QCOMPARE(TestEnv::ReadBytes(folder + '/' + files[0]), QByteArray("the keeper's save"));
        }
    }

    // Someone reads the file while it is saved (a viewer, "tail -F" opening each new version, a sync
    // client): the version the caller read goes, as a rename would have removed it, and nothing is
    // kept beside the file, on every file system. What a reader opened stays whole for it.
    void aReaderCostsNoCopy_data()
    {
        QTest::addColumn<int>("fileSystem");
        QTest::addColumn<bool>("qfile"); // held by a QFile, else by a bare descriptor
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems) {
            QTest::addRow("%s, QFile", name) << int(fileSystem) << true;
            QTest::addRow("%s, descriptor", name) << int(fileSystem) << false;
        }
    }
    void aReaderCostsNoCopy()
    {
        QFETCH(int, fileSystem);
        QFETCH(bool, qfile);
        QByteArray read = "save 0";
        const QString path = TankFileHolding(read);
        const QString folder = QFileInfo(path).absolutePath();
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        for (int save = 1; save <= 3; ++save) {
            // The reader follows the name: it opens what stands there before each save.
            QFile reader(path);
            int fd = -1;
            if (qfile)
                QVERIFY(reader.open(QIODevice::ReadOnly));
            else
                QVERIFY((fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) >= 0);
            ReplacedVersion replaced;
            replaced.keepAs = folder + "/Data autre version 20241120-213000.par";
            replaced.known = [&read](const QByteArray& old) { return old == read; };
            const QByteArray bytes = "save " + QByteArray::number(save);
            const bool written = WriteFileAtomically(path, bytes, {}, &replaced);
            QByteArray seen(64, '\0');
            if (qfile)
                seen = reader.readAll();
            else
                seen.resize(qMax<ssize_t>(0, ::read(fd, seen.data(), size_t(seen.size()))));
            if (fd >= 0)
                ::close(fd);
            QVERIFY(written);
            QVERIFY2(!replaced.kept, qPrintable(QString::number(save)));
            QCOMPARE(replaced.keptAlso, QStringList());
            QCOMPARE(FolderFiles(folder), QStringList({"Data.par"}));
            QCOMPARE(TestEnv::ReadBytes(path), bytes);
            QCOMPARE(seen, read);
            read = bytes;
        }
    }

    // Where no lease can be had (a network share, a file another account owns), the version the
    // caller read is set aside as the program's own copy, no other program's version: the next save
    // removes it once nothing wrote into it, and so does the window's closing: copies do not pile
    // up. One written into since it was set aside is no longer the program's: it stays, named in the
    // journal. A version that differs from what was read is another program's, as before.
    void withoutLeasesCopiesDoNotPileUp_data()
    {
        QTest::addColumn<int>("fileSystem");
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems)
            QTest::newRow(name) << int(fileSystem);
    }
    void withoutLeasesCopiesDoNotPileUp()
    {
        QFETCH(int, fileSystem);
        QByteArray read = "save 0";
        const QString path = TankFileHolding(read);
        const QString folder = QFileInfo(path).absolutePath();
        SetWriteFailureForTests([fileSystem](WriteCall call) {
            return call == WriteCall::Lease ||
                   TestEnv::FileSystemRefuses(TestEnv::FileSystem(fileSystem), call);
        });
        const auto save = [&](const QByteArray& bytes) {
            ReplacedVersion replaced;
            replaced.keepAs = KeptCopyPath(folder + "/Data autre version.par");
            replaced.known = [read](const QByteArray& old) { return old == read; };
            const bool written = WriteFileAtomically(path, bytes, {}, &replaced);
            read = bytes;
            return written ? replaced : ReplacedVersion{};
        };
        for (int n = 1; n <= 3; ++n) {
            const ReplacedVersion replaced = save("save " + QByteArray::number(n));
            QVERIFY(replaced.kept);
            QCOMPARE(replaced.Others(), QStringList());
            QCOMPARE(replaced.own, QStringList{replaced.keepAs});
            QCOMPARE(TestEnv::ReadBytes(replaced.keepAs), "save " + QByteArray::number(n - 1));
            // The one kept by the save before is gone.
            QCOMPARE(FolderFiles(folder), QStringList({QFileInfo(replaced.keepAs).fileName(), "Data.par"}));
        }
        // The closing.
        QCOMPARE(RemoveOwnCopiesOf(path).size(), 1);
        QCOMPARE(FolderFiles(folder), QStringList({"Data.par"}));

        // Written into by a program that held it open: it stays, and the journal names it.
        const ReplacedVersion held = save("save 4");
        QCOMPARE(held.own, QStringList{held.keepAs});
        QFile writer(held.keepAs);
        QVERIFY(writer.open(QIODevice::Append));
        QCOMPARE(writer.write(" and a line"), 11);
        writer.close();
        QCOMPARE(RemoveOwnCopiesOf(path), QStringList());
        QCOMPARE(TestEnv::ReadBytes(held.keepAs), QByteArray("save 3 and a line"));
        QVERIFY(FromAnsi(TestEnv::ReadBytes(LogFilePath())).contains(held.keepAs));
        QCOMPARE(save("save 5").own.size(), 1);
        QVERIFY(QFile::exists(held.keepAs));

        // Another program's version is told as such.
        TestEnv::WriteBytes(path, "another program's");
        const ReplacedVersion other = save("save 6");
        QCOMPARE(other.Others(), QStringList{other.keepAs});
        QCOMPARE(other.own, QStringList());
        QCOMPARE(TestEnv::ReadBytes(other.keepAs), QByteArray("another program's"));
        QCOMPARE(RemoveOwnCopiesOf(path), QStringList());
        QVERIFY(QFile::exists(other.keepAs));
    }

    // A file that is a symbolic link (into a synced folder, by an absolute or a relative path): every
    // save replaces the file the link names, in that file's folder, and the link stays a link; a
    // version another program put there is kept beside it, in that folder too.
    void aSaveThroughALinkKeepsTheLink_data()
    {
        QTest::addColumn<int>("fileSystem");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<bool>("guarded"); // a save that keeps another program's version
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems)
            for (const bool guarded : {true, false}) {
                QTest::addRow("%s, %s, absolute", name, guarded ? "guarded" : "plain")
                    << int(fileSystem) << false << guarded;
                QTest::addRow("%s, %s, relative", name, guarded ? "guarded" : "plain")
                    << int(fileSystem) << true << guarded;
            }
    }
    void aSaveThroughALinkKeepsTheLink()
    {
        QFETCH(int, fileSystem);
        QFETCH(bool, relative);
        QFETCH(bool, guarded);
        const QString folder = TestEnv::DataPath() + "/Log Book 1";
        const QString synced = TestEnv::DataPath() + "/Synced";
        QDir().mkpath(folder);
        QDir().mkpath(synced);
        const QString path = folder + "/Data.par";
        const QString linked = synced + "/Data.par";
        QByteArray read = "save 0";
        TestEnv::WriteBytes(linked, read);
        const QByteArray target = relative ? QByteArray("../Synced/Data.par") : QFile::encodeName(linked);
        QCOMPARE(::symlink(target.constData(), QFile::encodeName(path).constData()), 0);
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        ReplacedVersion replaced;
        const auto save = [&](const QByteArray& bytes) {
            replaced = {};
            replaced.keepAs = KeptCopyPath(folder + "/Data autre version.par");
            replaced.known = [read](const QByteArray& old) { return old == read; };
            read = bytes;
            return guarded ? WriteFileAtomically(path, bytes, {}, &replaced)
                           : WriteFileAtomically(path, bytes);
        };
        for (int n = 1; n <= 10; ++n) {
            const QByteArray bytes = "save " + QByteArray::number(n);
            QVERIFY(save(bytes));
            QVERIFY2(QFileInfo(path).isSymLink(), qPrintable(QString::number(n)));
            QCOMPARE(QFile::encodeName(QFile::symLinkTarget(path)), QFile::encodeName(linked));
            QCOMPARE(TestEnv::ReadBytes(linked), bytes);
            QVERIFY(!replaced.kept);
            QCOMPARE(FolderFiles(folder), QStringList({"Data.par"}));
            QCOMPARE(FolderFiles(synced), QStringList({"Data.par"}));
        }
        if (!guarded)
            return;
        TestEnv::WriteBytes(linked, "another program's");
        QVERIFY(save("save 11"));
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(replaced.Others(), QStringList{replaced.keepAs});
        QCOMPARE(QFileInfo(replaced.keepAs).absolutePath(), synced);
        QCOMPARE(TestEnv::ReadBytes(replaced.keepAs), QByteArray("another program's"));
        QCOMPARE(FolderFiles(folder), QStringList({"Data.par"}));
        QCOMPARE(FolderFiles(synced), QStringList({QFileInfo(replaced.keepAs).fileName(), "Data.par"}));
    }

    // Without an exchange, the new file cannot take the name once the version in place is set aside
    // (an I/O error): that version goes back under the name, whole, before the write says it failed,
    // and no other program is blamed. Only where it cannot go back either does the name stay free,
    // the new file finished beside it for the next start; the version set aside then stays, the
    // program's own. The set-aside itself failing blames no other program either.
    void aFailedLastStepPutsAVersionBack_data()
    {
        QTest::addColumn<int>("fileSystem");
        QTest::addColumn<QString>("failing");
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems) {
            if (fileSystem == TestEnv::FileSystem::Local)
                continue;
            for (const char* failing : {"last rename", "last rename and put back", "set-aside"})
                QTest::addRow("%s, %s", name, failing) << int(fileSystem) << QString(failing);
        }
    }
    void aFailedLastStepPutsAVersionBack()
    {
        QFETCH(int, fileSystem);
        QFETCH(QString, failing);
        const QString path = TankFileHolding("as the window read it");
        const QString folder = QFileInfo(path).absolutePath();
        ReplacedVersion replaced;
        replaced.keepAs = folder + "/Data autre version 20241120-213000.par";
        replaced.known = [](const QByteArray& old) { return old == "as the window read it"; };
        int moves = 0;
        SetWriteFailureForTests([&](WriteCall call) {
            if (call == WriteCall::LastRename)
                return failing == "last rename and put back" || (failing == "last rename" && moves++ == 0);
            if (call == WriteCall::SetAside)
                return failing == "set-aside";
            return TestEnv::FileSystemRefuses(TestEnv::FileSystem(fileSystem), call);
        });
        QVERIFY(!WriteFileAtomically(path, "the window's records", {}, &replaced));
        SetWriteFailureForTests({});
        QVERIFY(!replaced.refused);
        QVERIFY(!replaced.placed);
        QCOMPARE(replaced.Others(), QStringList());
        QVERIFY(FromAnsi(TestEnv::ReadBytes(LogFilePath())).contains("Échec de l'enregistrement de " + path));
        if (failing != "last rename and put back") {
            QVERIFY(!replaced.emptied);
            QCOMPARE(TestEnv::ReadBytes(path), QByteArray("as the window read it"));
            QCOMPARE(FolderFiles(folder), QStringList({"Data.par"}));
            return;
        }
        QVERIFY(replaced.emptied);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(replaced.own, QStringList{replaced.keepAs});
        QCOMPARE(TestEnv::ReadBytes(replaced.keepAs), QByteArray("as the window read it"));
        // The next start puts the new file in place and keeps the version read, which it does not hold.
        RemoveWriteLeftoversUnder(TestEnv::DataPath(), 2);
        RemoveOwnCopiesLeft();
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("the window's records"));
        QCOMPARE(TestEnv::ReadBytes(replaced.keepAs), QByteArray("as the window read it"));
        QCOMPARE(FolderFiles(folder), QStringList({"Data autre version 20241120-213000.par", "Data.par"}));
    }

    // A file shared by a group ("aqua", mode 664) keeps its group and its mode when a member saves
    // it, through every writer.
    void aSaveKeepsTheGroupAndTheMode_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("mode");
        for (const char* writer : {"whole", "guarded", "refetchable"}) {
            QTest::addRow("%s, 664", writer) << writer << 0664;
            QTest::addRow("%s, 640", writer) << writer << 0640;
        }
    }
    void aSaveKeepsTheGroupAndTheMode()
    {
        QFETCH(QString, writer);
        QFETCH(int, mode);
        const QString path = TestEnv::DataPath() + "/Data.par";
        TestEnv::WriteBytes(path, "old");
        const QByteArray native = QFile::encodeName(path);
        // A group of the saver's other than its own: any group, for the administrator.
        std::vector<gid_t> groups(size_t(qMax(0, ::getgroups(0, nullptr))));
        groups.resize(size_t(qMax(0, ::getgroups(int(groups.size()), groups.data()))));
        gid_t shared = ::getegid();
        for (const gid_t group : groups)
            if (group != ::getegid())
                shared = group;
        if (::geteuid() == 0)
            shared = 4242;
        if (shared == ::getegid())
            QSKIP("the saver belongs to no other group");
        QCOMPARE(::chown(native.constData(), uid_t(-1), shared), 0);
        QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
        ReplacedVersion replaced;
        replaced.keepAs = KeptCopyPath(path);
        replaced.known = [](const QByteArray& old) { return old == "old"; };
        QVERIFY(writer == "refetchable" ? WriteRefetchableFileAtomically(path, "new")
                : writer == "guarded"   ? WriteFileAtomically(path, "new", {}, &replaced)
                                        : WriteFileAtomically(path, "new"));
        struct stat saved {};
        QCOMPARE(::stat(native.constData(), &saved), 0);
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("new"));
        QCOMPARE(saved.st_gid, shared);
        QCOMPARE(int(saved.st_mode & 07777), mode);
    }

    // A write the disk refuses tells why, as the keeper reads it: a full disk says so.
    void aRefusedWriteTellsItsCause_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("cause");
        for (const auto& [name, call] : QList<QPair<const char*, WriteCall>>{{"write", WriteCall::Write},
                                                                             {"flush", WriteCall::Flush},
                                                                             {"sync", WriteCall::Sync},
                                                                             {"close", WriteCall::Close}}) {
            QTest::addRow("%s, disk full", name) << int(call) << ENOSPC << "Le disque est plein.";
            QTest::addRow("%s, quota", name)
                << int(call) << EDQUOT << "Votre quota d'espace disque est atteint.";
        }
        QTest::newRow("flush, nothing more known") << int(WriteCall::Flush) << EINTR << "";
    }
    void aRefusedWriteTellsItsCause()
    {
        QFETCH(int, call);
        QFETCH(int, error);
        QFETCH(QString, cause);
        const QString path = TestEnv::DataPath() + "/Data.par";
        TestEnv::WriteBytes(path, "old");
        SetWriteFailureErrorForTests(error);
        SetWriteFailureForTests([call](WriteCall made) { return int(made) == call; });
        QVERIFY(!WriteFileAtomically(path, "new"));
        QCOMPARE(LastWriteError(), error);
        QCOMPARE(WriteFailureCause(LastWriteError()), cause);
        SetWriteFailureForTests({});
        QVERIFY(WriteFileAtomically(path, "new"));
        QCOMPARE(LastWriteError(), 0);
    }

    // What a save killed after its first set-aside leaves, the next start settles: a name noted as
    // the program's own that holds nothing the file does not hold goes (the version read), one that
    // holds more stays (the new file, killed before the exchange), named in the journal; a file the
    // program did not note, whatever its name or content, is never looked at.
    void startUpRemovesTheOwnCopiesAKillLeft_data()
    {
        QTest::addColumn<int>("fileSystem");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("copyStays"); // it holds what the file does not
        for (const auto& [name, fileSystem] : TestEnv::kFileSystems) {
            if (fileSystem == TestEnv::FileSystem::Local) {
                // The new file under the kept name, then the version read there.
                QTest::addRow("%s, new file aside", name) << int(fileSystem) << int(WriteStep::Aside) << true;
                QTest::addRow("%s, exchanged", name) << int(fileSystem) << int(WriteStep::Exchanged) << false;
            } else {
                // The version read set aside, the name free, the new file finished beside it.
                QTest::addRow("%s, set aside", name) << int(fileSystem) << int(WriteStep::SetAside) << false;
            }
        }
    }
    void startUpRemovesTheOwnCopiesAKillLeft()
    {
        QFETCH(int, fileSystem);
        QFETCH(int, step);
        QFETCH(bool, copyStays);
        const QByteArray read = "goals\r\nheader\r\nrecord 1\r\n";
        const QString path = TankFileHolding(read);
        const QString folder = QFileInfo(path).absolutePath();
        // A keeper's file of the same shape, and one the program left before it noted its copies.
        TestEnv::WriteBytes(folder + "/Data autre version 20230101-101010.par", read);
        TestEnv::WriteBytes(folder + "/Data autre version 20230101-101011.par", "");
        ReplacedVersion replaced;
        replaced.keepAs = folder + "/Data autre version 20241120-213000.par";
        replaced.known = [&read](const QByteArray& old) { return old == read; };
        TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
        SetWriteStepHookForTests([step](WriteStep reached) { return int(reached) != step; });
        WriteFileAtomically(path, read + "record 2\r\n", {}, &replaced);
        SetWriteStepHookForTests({});
        SetWriteFailureForTests({});
        QVERIFY(QFileInfo::exists(replaced.keepAs));

        RemoveWriteLeftoversUnder(TestEnv::DataPath(), 2);
        const QStringList removed = RemoveOwnCopiesLeft();
        QStringList expected = {"Data autre version 20230101-101010.par",
                                "Data autre version 20230101-101011.par", "Data.par"};
        if (copyStays)
            expected.insert(2, QFileInfo(replaced.keepAs).fileName());
        QCOMPARE(FolderFiles(folder), expected);
        QCOMPARE(removed, copyStays ? QStringList() : QStringList{replaced.keepAs});
        QCOMPARE(TestEnv::ReadBytes(path), copyStays ? read : read + "record 2\r\n");
        const QString log = FromAnsi(TestEnv::ReadBytes(LogFilePath()));
        QCOMPARE(log.contains("conservée(s) : " + replaced.keepAs), copyStays);
        // Settled once: a second start finds nothing noted.
        QCOMPARE(RemoveOwnCopiesLeft(), QStringList());
    }

    // "nas/commun/Data.par", whether or not a "commun" folder stands beside the tank's folder's name.
    void linksAreFollowedAsTheSystemFollowsThem_data()
    {
        QTest::addColumn<bool>("decoy"); // a "commun" folder beside the link's name
        QTest::addColumn<bool>("guarded");
        for (const bool guarded : {false, true}) {
            QTest::addRow("%s, no decoy", guarded ? "guarded" : "plain") << false << guarded;
            QTest::addRow("%s, decoy", guarded ? "guarded" : "plain") << true << guarded;
        }
    }
    void linksAreFollowedAsTheSystemFollowsThem()
    {
        QFETCH(bool, decoy);
        QFETCH(bool, guarded);
        const QString data = TestEnv::DataPath();
        QDir().mkpath(data + "/nas/bac1");
        QDir().mkpath(data + "/nas/commun");
        TestEnv::WriteBytes(data + "/nas/commun/Data.par", "old");
        if (decoy)
            TestEnv::WriteBytes(data + "/commun/Data.par", "decoy");
        QCOMPARE(::symlink("nas/bac1", QFile::encodeName(data + "/Log Book 1").constData()), 0);
        QCOMPARE(
            ::symlink("../commun/Data.par", QFile::encodeName(data + "/Log Book 1/Data.par").constData()), 0);
        const QString path = data + "/Log Book 1/Data.par";
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("old"));
        ReplacedVersion replaced;
        replaced.keepAs = KeptCopyPath(data + "/Log Book 1/Data autre version.par");
        replaced.known = [](const QByteArray& old) { return old == "old"; };
        QVERIFY(guarded ? WriteFileAtomically(path, "new", {}, &replaced) : WriteFileAtomically(path, "new"));
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("new"));
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(FolderFiles(data + "/nas/commun"), QStringList{"Data.par"});
        QCOMPARE(TestEnv::ReadBytes(data + "/commun/Data.par"), decoy ? QByteArray("decoy") : QByteArray());
        QCOMPARE(FolderFiles(data + "/commun"), decoy ? QStringList{"Data.par"} : QStringList());
    }
    // read-only mount), refused access, a quota, a folder that does not exist (a link into it).
    void anUnmadeTemporaryTellsItsCause_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("cause");
        QTest::newRow("read-only") << EROFS << "Le disque n'accepte que la lecture.";
        QTest::newRow("refused") << EACCES << "Le système refuse l'accès à ce dossier.";
        QTest::newRow("not permitted") << EPERM << "Le système refuse l'accès à ce dossier.";
        QTest::newRow("quota") << EDQUOT << "Votre quota d'espace disque est atteint.";
        QTest::newRow("disk full") << ENOSPC << "Le disque est plein.";
        QTest::newRow("missing folder") << ENOENT << "Le dossier où le fichier doit être écrit n'existe pas.";
        QTest::newRow("missing folder, by a link")
            << 0 << "Le dossier où le fichier doit être écrit n'existe pas.";
    }
    void anUnmadeTemporaryTellsItsCause()
    {
        QFETCH(int, error);
        QFETCH(QString, cause);
        const QString path = TestEnv::DataPath() + "/Data.par";
        if (error == 0) {
            // A link left behind by a synced folder that is gone.
            QCOMPARE(::symlink(QFile::encodeName(TestEnv::Root() + "/gone/Data.par").constData(),
                               QFile::encodeName(path).constData()),
                     0);
        } else {
            TestEnv::WriteBytes(path, "old");
            SetWriteFailureErrorForTests(error);
            SetWriteFailureForTests([](WriteCall call) { return call == WriteCall::Create; });
        }
        ReplacedVersion replaced;
        replaced.keepAs = KeptCopyPath(TestEnv::DataPath() + "/Data autre version.par");
        replaced.known = [](const QByteArray& old) { return old == "old"; };
        QVERIFY(!WriteFileAtomically(path, "new", {}, &replaced));
        QCOMPARE(WriteFailureCause(LastWriteError()), cause);
        SetWriteFailureErrorForTests(EIO);
        QVERIFY(!QFileInfo::exists(TestEnv::Root() + "/gone"));
        QCOMPARE(TestEnv::ReadBytes(path), error == 0 ? QByteArray() : QByteArray("old"));
    }
};

PELVARION_TEST_MAIN(TestAtomicWrite)
#include "test_atomicwrite.moc"
