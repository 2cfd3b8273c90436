#include "shell/files/StandIn.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>

namespace {
// Uses lstat so that a link would report itself and not its target. A path that can't be read
// gives 0, which can't pass for the 0700 or 0600 expected below.
mode_t Rights(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}
} // namespace

class TestStandIn : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }

    // The stand-in holds the names of the keeper's files: only the keeper may look into it, whatever
    // the account's usual rights for new files; it goes with the dialog.
    void theStandInIsTheKeepersAloneAndGoesWithTheDialog()
    {
        // Under 022 a folder asked for with 0777 would end up 0755, so a result of 0700 has to
        // come from the code under test. The mask belongs to the whole process, hence the guard,
        // which also restores it when a check returns early.
        const mode_t usual = ::umask(022);
        const auto restore = qScopeGuard([usual] { ::umask(usual); });
        QString path;
        {
            StandInFolder standIn;
            int error = 0;
            QVERIFY(standIn.Make(error));
            path = standIn.Path();
            QVERIFY(path.startsWith(StandInsFolder() + u'/'));
            QCOMPARE(Rights(path), mode_t(0700));
            const QString folder = path + QStringLiteral("/Récifs");
            // One entry of each kind: the link must come out as an ordinary empty file, and the
            // Other entry must not appear at all.
            const QList<FolderEntry> entries{{QStringLiteral("Data.par"), EntryKind::File},
                                             {QStringLiteral("Bac 1"), EntryKind::Folder},
                                             {QStringLiteral("lien.par"), EntryKind::Link},
                                             {QStringLiteral("tube"), EntryKind::Other}};
            QVERIFY(FillStandIn(folder, entries, error));
            QCOMPARE(Rights(folder), mode_t(0700));
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                     (QStringList{QStringLiteral("Bac 1"), QStringLiteral("Data.par"), QStringLiteral("lien.par")}));
            QVERIFY(QFileInfo(folder + QStringLiteral("/Bac 1")).isDir());
            QCOMPARE(Rights(folder + QStringLiteral("/Bac 1")), mode_t(0700));
            for (const char* file : {"/Data.par", "/lien.par"}) {
                const QFileInfo made(folder + QString::fromLatin1(file));
                // isFile() follows links, so isSymLink() is needed to rule one out.
                QVERIFY(made.isFile() && !made.isSymLink());
                QCOMPARE(made.size(), 0);
                QCOMPARE(Rights(made.filePath()), mode_t(0600));
            }
            // Entered a second time: what it holds stays, nothing fails.
            QVERIFY(FillStandIn(folder, entries, error));
        }
        QVERIFY(!QFileInfo::exists(path));
    }

    // Every name of a large folder is made, and only those.
    void aLargeFolderIsMadeWhole()
    {
        StandInFolder standIn;
        int error = 0;
        QVERIFY(standIn.Make(error));
        QList<FolderEntry> entries;
        // k = 0, 100, ... 2900 give 30 folders, which leaves 2970 files.
        for (int k = 0; k < 3000; ++k)
            entries.append({QStringLiteral("Relevé %1.par").arg(k), k % 100 == 0 ? EntryKind::Folder : EntryKind::File});
        const QString folder = standIn.Path() + QStringLiteral("/Bacs");
        QVERIFY(FillStandIn(folder, entries, error));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2970);
        QCOMPARE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 30);
    }

    // Only the stand-ins no running copy holds are removed, whatever they hold; nothing else of the
    // temporary folder is touched.
    void onlyTheStandInsLeftBehindAreRemoved()
    {
        const QString temp = StandInsFolder();
        const QString left = temp + QStringLiteral("/pelvarion-dialogue-left");
        // Written by hand with no StandInFolder behind it, so nothing holds it; the nested file
        // makes the removal go several levels deep.
        TestEnv::WriteBytes(left + QStringLiteral("/Récifs/Bac 1/Data.par"), "");
        const QString another = temp + QStringLiteral("/pelvarion-autre");
        QVERIFY(QDir().mkpath(another));
        // The sweep must spare this folder, so the test removes it itself.
        const auto removeAnother = qScopeGuard([another] { QDir(another).removeRecursively(); });
        StandInFolder inUse;
        int error = 0;
        QVERIFY(inUse.Make(error));
        RemoveStandInsLeftBehind();
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(QFileInfo(inUse.Path()).isDir());
        QVERIFY(QFileInfo(another).isDir());
    }
};

PELVARION_TEST_MAIN(TestStandIn)
#include "test_standin.moc"
