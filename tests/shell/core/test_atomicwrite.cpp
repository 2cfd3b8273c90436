// The one writer of whole files: a save stopped at any step, as a crash or a power cut stops it,
// leaves the old file or the new one, and its leftover copy goes at the next save or start-up.

#include "shell/core/AtomicWrite.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "support/TestEnv.h"

#include <QDir>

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
    void cleanup() { SetWriteStepHookForTests({}); }

    void leftoverNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("leftover");
        QTest::newRow("mixed letters") << "Data.par.aBcDeF" << true;
        QTest::newRow("two capitals") << "Balling.par.QwErty" << true;
        QTest::newRow("keeper's copy") << "Data.par.backup" << false;
        QTest::newRow("capitalised word") << "Data.par.Ancien" << false;
        QTest::newRow("capitals only") << "Data.par.COPIES" << false;
        QTest::newRow("digits") << "Data.par.aB3dEf" << false;
        QTest::newRow("five letters") << "Data.par.aBcDe" << false;
        QTest::newRow("seven letters") << "Data.par.aBcDeFg" << false;
        QTest::newRow("other file") << "Data.bak.aBcDeF" << false;
        QTest::newRow("no dot") << "Data.paraBcDeF" << false;
        QTest::newRow("accented") << "Data.par.aBcDeé" << false;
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

    void startUpRemovesLeftoversBesideTheirFile()
    {
        const QString data = TestEnv::DataPath();
        QDir().mkpath(data + "/Log Book 2");
        for (const char* name :
             {"Balling.par", "Balling.par.xYzAbC", "Lost.par.QwErTy", "Log Book 2/Data.par",
              "Log Book 2/Data.par.AbCdEf", "Log Book 2/Data.par.ancien"})
            TestEnv::WriteBytes(data + "/" + name, "x");
        const QStringList removed = RemoveWriteLeftoversUnder(data, 2);
        QCOMPARE(removed.size(), 2);
        QCOMPARE(FolderFiles(data), QStringList({"Balling.par", "Lost.par.QwErTy"}));
        QCOMPARE(FolderFiles(data + "/Log Book 2"), QStringList({"Data.par", "Data.par.ancien"}));
        const QString log = QString::fromUtf8(TestEnv::ReadBytes(LogFilePath()));
        QVERIFY(log.contains("Balling.par.xYzAbC"));
        QVERIFY(log.contains("Data.par.AbCdEf"));
    }
};

PELVARION_TEST_MAIN(TestAtomicWrite)
#include "test_atomicwrite.moc"
