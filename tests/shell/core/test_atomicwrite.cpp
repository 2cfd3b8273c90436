// The one writer of whole files: a save stopped at any step, as a crash or a power cut stops it,
// leaves the old file or the new one, and its leftover copy goes at the next save or start-up.

#include "shell/core/AtomicWrite.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "support/TestEnv.h"

#include <QDir>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QStringList FolderFiles(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    files.removeAll(QStringLiteral("Log")); // the journal
    return files;
}

} // namespace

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
    // replacement (an editor renames its own file over it): the new file takes the name by exchange
    // and the editor's file comes out under the kept name the caller chose, the file itself. Where
    // the file system has no exchange, the editor's file gets that name as a second link before the
    // new file is renamed over it. What the caller knows (its own reading) is not kept. A kept name
    // taken meanwhile is never written over: the write fails and the file in place stays.
    void replacementKeepsWhatItReplaced_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<bool>("editor");    // the editor saved at the last instant
        QTest::addColumn<bool>("nameTaken"); // a file appeared under the kept name meanwhile
        QTest::newRow("exchanged, editor's version") << true << true << false;
        QTest::newRow("exchanged, as read") << true << false << false;
        QTest::newRow("exchanged, kept name taken") << true << true << true;
        QTest::newRow("no exchange, editor's version") << false << true << false;
        QTest::newRow("no exchange, as read") << false << false << false;
        QTest::newRow("no exchange, kept name taken") << false << true << true;
    }
    void replacementKeepsWhatItReplaced()
    {
        QFETCH(bool, exchange);
        QFETCH(bool, editor);
        QFETCH(bool, nameTaken);
        const QString folder = TestEnv::DataPath() + "/Log Book 1";
        QDir().mkpath(folder);
        const QString path = folder + "/Data.par";
        TestEnv::WriteBytes(path, "as the window read it");
        ReplacedVersion replaced;
        replaced.keepAs = folder + "/Data autre version 20241120-213000.par";
        replaced.known = [](const QByteArray& old) { return old == "as the window read it"; };
        SetWriteFailureForTests([exchange](WriteCall call) { return call == WriteCall::Exchange && !exchange; });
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
        QCOMPARE(replaced.kept, editor);
        if (editor) {
            QCOMPARE(TestEnv::ReadBytes(replaced.keepAs), QByteArray("the editor's version"));
            QCOMPARE(FolderFiles(folder), QStringList({"Data autre version 20241120-213000.par", "Data.par"}));
        } else {
            QCOMPARE(FolderFiles(folder), QStringList({"Data.par"}));
        }
    }
};

PELVARION_TEST_MAIN(TestAtomicWrite)
#include "test_atomicwrite.moc"
