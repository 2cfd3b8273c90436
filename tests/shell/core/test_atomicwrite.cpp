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
        QCOMPARE(log.contains("Data.par."), step != int(WriteStep::Renamed));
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

    // Another program saves the file in the instant between the writer's last check and its
    // replacement: the new file takes the name by exchange, and the version that came out of it is
    // shown to the caller, which keeps it; where the file system has no exchange, the write still
    // goes through by rename.
    void replacementShowsWhatItReplaced_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<bool>("kept"); // what the caller answers
        QTest::newRow("exchanged, kept") << true << true;
        QTest::newRow("exchanged, could not be kept") << true << false;
        QTest::newRow("no exchange on this file system") << false << true;
    }
    void replacementShowsWhatItReplaced()
    {
        QFETCH(bool, exchange);
        QFETCH(bool, kept);
        const QString folder = TestEnv::DataPath() + "/Log Book 1";
        QDir().mkpath(folder);
        const QString path = folder + "/Data.par";
        TestEnv::WriteBytes(path, "as the window read it");
        SetWriteFailureForTests([exchange](WriteCall call) { return call == WriteCall::Exchange && !exchange; });
        bool checked = false;
        SetWriteStepHookForTests([&](WriteStep step) {
            if (step == WriteStep::Checked) {
                // An editor's save: a new file renamed over the old one, as editors save.
                TestEnv::WriteBytes(folder + "/editor.tmp", "the editor's version");
                ::rename(QFile::encodeName(folder + "/editor.tmp").constData(), QFile::encodeName(path).constData());
            }
            return true;
        });
        QList<QByteArray> shown;
        const bool written = WriteFileAtomically(
            path, "the window's records", [&] { return checked = true; },
            [&](const QByteArray& old) {
                shown << old;
                return kept;
            });
        QVERIFY(checked);
        if (!exchange) {
            QVERIFY(written);
            QCOMPARE(shown, QList<QByteArray>());
            QCOMPARE(TestEnv::ReadBytes(path), QByteArray("the window's records"));
        } else {
            QCOMPARE(shown, QList<QByteArray>({"the editor's version"}));
            QCOMPARE(written, kept);
            // Not kept: the editor's version goes back under its name, and the write fails.
            QCOMPARE(TestEnv::ReadBytes(path), kept ? QByteArray("the window's records") : QByteArray("the editor's version"));
        }
        QCOMPARE(FolderFiles(folder), QStringList({"Data.par"}));
    }
};

PELVARION_TEST_MAIN(TestAtomicWrite)
#include "test_atomicwrite.moc"
