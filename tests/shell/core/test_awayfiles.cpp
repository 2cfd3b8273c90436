// The program's file work on a share, made by helpers of their own: a look left waiting on a share
// that never answers holds no copy of the program and none of its files, one share keeps at most one
// of them waiting whatever the number of looks and starts, and a write or a read that a caching share
// client holds after answering the look from its cache ends within the bound, the process free to
// end.

#include "shell/core/Globals.h"
#include "shell/core/TextCodec.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/AwayFiles.h"
#include "shell/files/LinkedWork.h"
#include "support/CachingShare.h"
#include "support/ChildRun.h"
#include "support/DeadShare.h"
#include "support/DeafShare.h"
#include "support/HomeOnItsOwnMount.h"
#include "support/ShareGuard.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr char kShareVariable[] = "PELVARION_TEST_SHARE";
constexpr char kRuntimeVariable[] = "PELVARION_TEST_RUNTIME";

// What a bounded wait may take on a machine as loaded as a parallel test run makes it: the bound
// itself, and as much again.
constexpr qint64 kBoundWithMargin = 2 * kFolderAnswerMs;

struct Process {
    int pid = 0;
    QString exe;
    QByteArray cmdline;
    qint64 pssKb = -1;
    QStringList files; // where its descriptors lead
};

// Every process whose command line names `path`, or that holds a file under it (the shares' locks
// of a runtime folder): the helpers at work there.
QList<Process> HelpersOn(const QString& path)
{
    QList<Process> found;
    const QByteArray name = QFile::encodeName(path);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number || pid == int(::getpid()))
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        Process p;
        p.pid = pid;
        p.cmdline = cmdline.readAll();
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System))
            p.files << QFileInfo(fds + u'/' + fd).symLinkTarget();
        if (!p.cmdline.contains(name) &&
            std::none_of(p.files.begin(), p.files.end(), [&path](const QString& f) { return f.startsWith(path); }))
            continue;
        p.exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (rollup.open(QIODevice::ReadOnly))
            for (const QByteArray& line : rollup.readAll().split('\n'))
                if (line.startsWith("Pss:"))
                    p.pssKb = line.mid(4).trimmed().split(' ').value(0).toLongLong();
        found << p;
    }
    return found;
}

} // namespace

class TestAwayFiles : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestEnv::Fresh();
        // A start made by the test in a child process shares the parent's shares' locks.
        if (ChildRun::InChild() && qEnvironmentVariableIsSet(kRuntimeVariable))
            qputenv("XDG_RUNTIME_DIR", qgetenv(kRuntimeVariable));
    }

    // A look at a share whose server takes every request and answers none: told within the bound, and
    // the process left waiting there is the look's own small program, holding none of the program's
    // memory and none of its files (the data folder's own file the program holds open, here).
    void aLookLeftWaitingHoldsNothingOfTheProgram()
    {
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas + QStringLiteral("/bac1")));
        const QString link = G_DataPath + QStringLiteral("/Log Book 1");
        QVERIFY(QFile::link(nas + QStringLiteral("/bac1"), link));
        // Memory of the program's own, written: a copy of the program would hold it too.
        QByteArray ballast(64 * 1024 * 1024, 'x');
        const QString held = G_DataPath + QStringLiteral("/Held open.par");
        TestEnv::WriteBytes(held, "the program's");
        const int heldFd = ::open(QFile::encodeName(held).constData(), O_RDONLY); // no close at exec
        QVERIFY(heldFd >= 0);
        DeafShare share(nas);
        if (!share.Deaf())
            QSKIP(qPrintable(share.Refusal()));

        QElapsedTimer clock;
        clock.start();
        QVERIFY(!FolderAnswers(link));
        QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
        const QList<Process> helpers = HelpersOn(link);
        QCOMPARE(helpers.size(), qsizetype(1));
        const Process& look = helpers.front();
        QVERIFY2(look.exe.endsWith(QStringLiteral("/pelvarion-look")), qPrintable(look.exe));
        QVERIFY(look.exe != QCoreApplication::applicationFilePath());
        // A few hundred kilobytes of its own: the rest is the system's libraries, shared.
        QVERIFY2(look.pssKb >= 0 && look.pssKb < 2048, qPrintable(QString::number(look.pssKb)));
        for (const QString& file : look.files)
            QVERIFY2(!file.startsWith(G_DataPath) && !file.startsWith(TestEnv::Root() + QStringLiteral("/data")),
                     qPrintable(file));
        QVERIFY2(look.files.size() <= 4, qPrintable(look.files.join(u' ')));
        ::close(heldFd);
        QCOMPARE(ballast.size(), 64 * 1024 * 1024);

        share.BringBack();
        QTRY_COMPARE(HelpersAlive(), 0);
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
    }

    // Looks at one share that never answers, by one start and by another after it ended: one helper
    // waits there, whatever the number of looks, and a look where it waits is told at once.
    void oneShareKeepsOneLookWaiting()
    {
        if (ChildRun::InChild()) {
            const QString nas = qEnvironmentVariable(kShareVariable);
            const QString link = G_DataPath + QStringLiteral("/Log Book 1");
            QVERIFY(QFile::link(nas + QStringLiteral("/bac1"), link));
            // The test's own clean-up would look through it.
            const auto unlink = qScopeGuard([&link] { QFile::remove(link); });
            QVERIFY(!FolderAnswers(link));
            return; // this start ends, its look left waiting
        }
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas + QStringLiteral("/bac1")));
        QVERIFY(QDir().mkpath(nas + QStringLiteral("/bac2")));
        DeafShare share(nas);
        if (!share.Deaf())
            QSKIP(qPrintable(share.Refusal()));
        qputenv(kShareVariable, QFile::encodeName(nas));
        qputenv(kRuntimeVariable, qgetenv("XDG_RUNTIME_DIR"));
        const bool earlierEnded = ChildRun::Passes();
        qunsetenv(kShareVariable);
        qunsetenv(kRuntimeVariable);
        QVERIFY(earlierEnded);
        const QString locks = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pelvarion-shares");
        QCOMPARE(HelpersOn(locks).size(), qsizetype(1));

        // This start: two folders of the same share, each told at once, with no helper of its own.
        for (const char* tank : {"/Log Book 1", "/Log Book 2"}) {
            const QString link = G_DataPath + QString::fromLatin1(tank);
            QVERIFY(QFile::link(nas + (tank[10] == '1' ? QStringLiteral("/bac1") : QStringLiteral("/bac2")), link));
            QElapsedTimer clock;
            clock.start();
            QVERIFY(!FolderAnswers(link));
            QVERIFY2(clock.elapsed() < kFolderAnswerMs / 2, qPrintable(QString::number(clock.elapsed())));
        }
        QCOMPARE(HelpersAlive(), 0);
        QCOMPARE(HelpersOn(locks).size(), qsizetype(1));

        share.BringBack();
        QTRY_COMPARE(HelpersOn(locks).size(), qsizetype(0));
        QVERIFY(FolderAnswers(G_DataPath + QStringLiteral("/Log Book 1")));
    }

    // In the data folder itself, with no helper: a file not there is told apart from one that cannot
    // be read, and a folder of files from an empty one or one not there.
    void readsAndListingsHere()
    {
        const QString folder = G_DataPath + QStringLiteral("/MyFiles");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/empty")));
        TestEnv::WriteBytes(folder + QStringLiteral("/Rampe.par"), "ramp");
        QByteArray read;
        bool away = true;
        bool missing = true;
        QVERIFY(ReadWholeFile(folder + QStringLiteral("/Rampe.par"), read, &away, &missing));
        QCOMPARE(read, QByteArray("ramp"));
        QVERIFY(!ReadWholeFile(folder + QStringLiteral("/Absent.par"), read, &away, &missing));
        QVERIFY(missing);
        QVERIFY(!away);
        // A folder is there, and no file to read.
        QVERIFY(!ReadWholeFile(folder + QStringLiteral("/empty"), read, &away, &missing));
        QVERIFY(!missing);
        QVERIFY(FolderHoldsFiles(folder, &away));
        QVERIFY(!FolderHoldsFiles(folder + QStringLiteral("/empty"), &away));
        QVERIFY(!away);
        QVERIFY(!FolderHoldsFiles(folder + QStringLiteral("/absent"), &away));
        QVERIFY(!away);
    }

    // Where a path leads is found by following every link on the way, each read where it stands: a
    // file or folder reached through two links (the second a link to the share's mount, as "~/NAS"),
    // relative links read against their own folder, lies away, and so does a share mounted in the
    // home itself; the home's own folders, and the local disk mounted a second time elsewhere (a bind
    // mount), are the local disk. One whose link leads to nothing (a NAS not mounted over its empty
    // mount point) is named with where it leads; a loop of links is named by the link met again, and
    // a chain of more links than the system follows by its end. Each case runs with the home (the
    // data folder's) on the test's own disk, and on a mount of its own two folders down, as an
    // encrypted home or one mounted for each account is. Links are "name=>target", mounts
    // "bind:<folder>=><point>" or "tmpfs:<point>", with @ROOT, @HOME and @DATA.
    void whereALinkLeads_data()
    {
        QTest::addColumn<bool>("ownHome");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("mounts");
        QTest::addColumn<QString>("sharePoint");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("away");
        QTest::addColumn<QString>("nowhere");
        QTest::addColumn<QString>("why");
        struct Row {
            const char* name;
            QStringList links;
            QString path;
            bool away;
            QString nowhere;
            QString why = QString();
            QStringList mounts = {};
            QString sharePoint = QStringLiteral("@ROOT/nas");
        };
        const QString nas = QStringLiteral("@ROOT/home/NAS=>@ROOT/nas");
        // A chain of `count` links from "Balling.par" to the local disk's file.
        const auto chain = [](int count) {
            QStringList links{QStringLiteral("@DATA/Balling.par=>@ROOT/chaine/1")};
            for (int n = 1; n < count - 1; ++n)
                links << QStringLiteral("@ROOT/chaine/%1=>%2").arg(n).arg(n + 1);
            links << QStringLiteral("@ROOT/chaine/%1=>@ROOT/disk/Balling.par").arg(count - 1);
            return links;
        };
        const std::vector<Row> rows = {
            {"file through a linked folder",
             {QStringLiteral("@DATA/Balling.par=>@ROOT/home/NAS/Balling.par"), nas},
             QStringLiteral("@DATA/Balling.par"),
             true,
             QString()},
            {"tank folder, relative links",
             {QStringLiteral("@DATA/Log Book 1=>@ROOT/home/NAS/bac1"),
              QStringLiteral("@ROOT/home/NAS=>../nas")},
             QStringLiteral("@DATA/Log Book 1/Data.par"),
             true,
             QString()},
            {"tank's file through a linked folder",
             {QStringLiteral("@DATA/Log Book 1/Data.par=>@ROOT/home/NAS/bac1/Data.par"), nas},
             QStringLiteral("@DATA/Log Book 1/Data.par"),
             true,
             QString()},
            {"MyFiles through two links",
             {QStringLiteral("@DATA/MyFiles=>@ROOT/home/Fichiers"),
              QStringLiteral("@ROOT/home/Fichiers=>NAS/MyFiles"), nas},
             QStringLiteral("@DATA/MyFiles/Rampe.par"),
             true,
             QString()},
            {"single tank file through two links",
             {QStringLiteral("@DATA/Log Book.par=>@ROOT/home/carnet.par"),
              QStringLiteral("@ROOT/home/carnet.par=>NAS/Log Book.par"), nas},
             QStringLiteral("@DATA/Log Book.par"),
             true,
             QString()},
            {"a share mounted in the home",
             {QStringLiteral("@DATA/Balling.par=>@HOME/NAS/Balling.par")},
             QStringLiteral("@DATA/Balling.par"),
             true,
             QString(),
             QString(),
             {},
             QStringLiteral("@HOME/NAS")},
            {"two links to the local disk",
             {QStringLiteral("@DATA/Balling.par=>@ROOT/home/local/Balling.par"),
              QStringLiteral("@ROOT/home/local=>../disk")},
             QStringLiteral("@DATA/Balling.par"),
             false,
             QString()},
            {"a folder of the home",
             {QStringLiteral("@DATA/Balling.par=>@HOME/Documents/Balling.par")},
             QStringLiteral("@DATA/Balling.par"),
             false,
             QString()},
            {"the local disk bound elsewhere",
             {QStringLiteral("@DATA/Balling.par=>@ROOT/lié/Balling.par")},
             QStringLiteral("@DATA/Balling.par"),
             false,
             QString(),
             QString(),
             {QStringLiteral("bind:@ROOT/disk=>@ROOT/lié")}},
            {"the home bound elsewhere",
             {QStringLiteral("@DATA/Balling.par=>@ROOT/lié/Balling.par")},
             QStringLiteral("@DATA/Balling.par"),
             false,
             QString(),
             QString(),
             {QStringLiteral("bind:@HOME/Documents=>@ROOT/lié")}},
            {"another disk, which may be a share",
             {QStringLiteral("@DATA/Balling.par=>@ROOT/autre/Balling.par")},
             QStringLiteral("@DATA/Balling.par"),
             true,
             QString(),
             QString(),
             {QStringLiteral("tmpfs:@ROOT/autre")}},
            {"NAS not mounted",
             {QStringLiteral("@DATA/Log Book.par=>@ROOT/point/Log Book.par")},
             QStringLiteral("@DATA/Log Book.par"),
             false,
             QStringLiteral("@ROOT/point/Log Book.par"),
             QStringLiteral("missing")},
            {"NAS not mounted, two links",
             {QStringLiteral("@DATA/Log Book 1=>@ROOT/home/off/bac1"),
              QStringLiteral("@ROOT/home/off=>../point")},
             QStringLiteral("@DATA/Log Book 1/Data.par"),
             false,
             QStringLiteral("@ROOT/point/bac1/Data.par"),
             QStringLiteral("missing")},
            {"a file not yet made in a linked folder",
             {QStringLiteral("@DATA/Log Book 1=>@ROOT/disk")},
             QStringLiteral("@DATA/Log Book 1/Data.par"),
             false,
             QString()},
            {"a loop of links",
             {QStringLiteral("@DATA/Balling.par=>boucle.par"),
              QStringLiteral("@DATA/boucle.par=>Balling.par")},
             QStringLiteral("@DATA/Balling.par"),
             false,
             QStringLiteral("@DATA/Balling.par"),
             QStringLiteral("loop")},
            {"a loop of links further on",
             {QStringLiteral("@DATA/Balling.par=>@ROOT/home/a"), QStringLiteral("@ROOT/home/a=>b"),
              QStringLiteral("@ROOT/home/b=>c"), QStringLiteral("@ROOT/home/c=>a")},
             QStringLiteral("@DATA/Balling.par"),
             false,
             QStringLiteral("@ROOT/home/a"),
             QStringLiteral("loop")},
            {"a folder linked into itself",
             {QStringLiteral("@DATA/MyFiles=>MyFiles/Rampes")},
             QStringLiteral("@DATA/MyFiles/Rampe.par"),
             false,
             QStringLiteral("@DATA/MyFiles"),
             QStringLiteral("loop")},
            {"40 links to the local disk", chain(40), QStringLiteral("@DATA/Balling.par"), false, QString()},
            {"41 links to the local disk", chain(41), QStringLiteral("@DATA/Balling.par"), false,
             QStringLiteral("@ROOT/disk/Balling.par"), QStringLiteral("too many")},
        };
        for (const bool ownHome : {false, true})
            for (const Row& row : rows)
                QTest::addRow("%s, %s", row.name, ownHome ? "home its own mount" : "home on the test's disk")
                    << ownHome << row.links << row.mounts << row.sharePoint << row.path << row.away
                    << row.nowhere << row.why;
    }
    void whereALinkLeads()
    {
        QFETCH(bool, ownHome);
        QFETCH(QStringList, links);
        QFETCH(QStringList, mounts);
        QFETCH(QString, sharePoint);
        QFETCH(QString, path);
        QFETCH(bool, away);
        QFETCH(QString, nowhere);
        QFETCH(QString, why);
        const QString homeFolder = TestEnv::Root() + QStringLiteral("/home/gardien");
        QVERIFY(QDir().mkpath(homeFolder));
        const HomeOnItsOwnMount home(ownHome);
        if (ownHome && !home.Mounted())
            QSKIP(qPrintable(home.Refusal()));
        const auto placed = [&homeFolder](QString text) {
            return text.replace(QStringLiteral("@ROOT"), TestEnv::Root())
                .replace(QStringLiteral("@HOME"), homeFolder)
                .replace(QStringLiteral("@DATA"), G_DataPath);
        };
        QVERIFY(QDir().mkpath(TestEnv::Root() + QStringLiteral("/point")));
        TestEnv::WriteBytes(TestEnv::Root() + QStringLiteral("/disk/Balling.par"), "local");
        TestEnv::WriteBytes(homeFolder + QStringLiteral("/Documents/Balling.par"), "home");
        TestEnv::WriteBytes(TestEnv::Root() + QStringLiteral("/backing/bac1/Data.par"), "shared");
        QStringList mounted;
        const auto unmount = qScopeGuard([&mounted] {
            for (auto it = mounted.crbegin(); it != mounted.crend(); ++it)
                ::umount2(QFile::encodeName(*it).constData(), MNT_DETACH);
        });
        for (const QString& mount : mounts) {
            const QString point = placed(mount.section(u':', 1).section(QStringLiteral("=>"), -1));
            QVERIFY(QDir().mkpath(point));
            const QByteArray at = QFile::encodeName(point);
            const bool bound =
                mount.startsWith(QStringLiteral("bind:"))
                    ? ::mount(QFile::encodeName(placed(mount.mid(5).section(QStringLiteral("=>"), 0, 0)))
                                  .constData(),
                              at.constData(), nullptr, MS_BIND, nullptr) == 0
                    : ::mount("pelvarion-disque", at.constData(), "tmpfs", 0, nullptr) == 0;
            if (!bound)
                QSKIP(qPrintable(QStringLiteral("no mount here: ") +
                                 QString::fromLocal8Bit(std::strerror(errno))));
            mounted << point;
        }
        const QString nas = placed(sharePoint);
        QVERIFY(QDir().mkpath(nas));
        CachingShare share(nas, TestEnv::Root() + QStringLiteral("/backing"));
        if (away && !share.Mounted())
            QSKIP(qPrintable(share.Refusal()));
        QStringList made;
        // The test's own clean-up would look through them.
        const auto unlink = qScopeGuard([&made] {
            for (const QString& link : std::as_const(made))
                QFile::remove(link);
        });
        for (const QString& link : links) {
            const QStringList sides = link.split(QStringLiteral("=>"));
            QVERIFY(QDir().mkpath(QFileInfo(placed(sides[0])).path()));
            QVERIFY2(QFile::link(sides[1].startsWith(u'@') ? placed(sides[1]) : sides[1], placed(sides[0])),
                     qPrintable(link));
            made << placed(sides[0]);
        }
        QCOMPARE(LiesAway(placed(path)), away);
        const LinkEnd leads = LinkLeadsNowhere(placed(path));
        QCOMPARE(leads.place, placed(nowhere));
        if (!nowhere.isEmpty()) {
            const QString told = why == QLatin1String("loop")       ? QStringLiteral("boucle de liens")
                                 : why == QLatin1String("too many") ? QStringLiteral("41 liens à la suite")
                                                                    : QStringLiteral("qui n'existe pas");
            const QString text = LinkLeadsNowhereText(QStringLiteral("Le fichier"), leads);
            QVERIFY2(text.contains(told) && text.contains(QDir::toNativeSeparators(placed(nowhere))),
                     qPrintable(text));
            QCOMPARE(leads.why, why == QLatin1String("loop")       ? LinkEnd::Why::Loop
                                : why == QLatin1String("too many") ? LinkEnd::Why::TooMany
                                                                   : LinkEnd::Why::Missing);
        }
        // What the system itself does with the path on the local disk: a loop and too many links are
        // refused as such, and a chain it follows is followed here too.
        if (!away) {
            const int fd = ::open(QFile::encodeName(placed(path)).constData(), O_RDONLY | O_CLOEXEC);
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            if (why == QLatin1String("loop") || why == QLatin1String("too many"))
                QCOMPARE(error, ELOOP);
            QCOMPARE(fd >= 0, nowhere.isEmpty() && QFileInfo::exists(placed(path)));
        }
        share.BringBack();
    }

    // A share client that answers looks from its cache and holds every open, read and write: the look
    // tells it away all the same, the write and the read through the link end within the bound, told
    // as a share away, and the process ends.
    void aCachingShareHoldsNoWriteNorReadBeyondTheBound()
    {
        if (ChildRun::InChild()) {
            const QString nas = qEnvironmentVariable(kShareVariable);
            const QString link = G_DataPath + QStringLiteral("/MyFiles");
            QVERIFY(QFile::link(nas, link));
            const auto unlink = qScopeGuard([&link] { QFile::remove(link); });
            QByteArray read;
            QVERIFY(ReadWholeFile(link + QStringLiteral("/Rampe.par"), read));
            QCOMPARE(read, QByteArray("the keeper's"));
            // Through the helper, a file that is not there is told apart from a share away.
            bool away = true;
            bool missing = false;
            QVERIFY(!ReadWholeFile(link + QStringLiteral("/Absent.par"), read, &away, &missing));
            QVERIFY(missing);
            QVERIFY(!away);
            QVERIFY(FolderAnswers(link));
            QVERIFY(!QFileInfo::exists(nas + u'/' + QString::fromLatin1(CachingShare::kGoAwayName)));
            // The share went away: its client still answers looks from what it said, but the look
            // before any work there asks what only the share answers, and tells it away.
            QVERIFY(QFileInfo(link + QStringLiteral("/Rampe.par")).isFile());
            QVERIFY(!FolderAnswers(link));

            QElapsedTimer clock;
            clock.start();
            QVERIFY(!WriteFileAtomically(link + QStringLiteral("/Rampe.par"), "new"));
            QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(LastWriteMetShareAway());
            clock.restart();
            QVERIFY(!ReadWholeFile(link + QStringLiteral("/Rampe.par"), read, &away, &missing));
            QVERIFY(away);
            QVERIFY(!missing);
            QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
            // A listing it never gave is held as well.
            clock.restart();
            QVERIFY(!FolderHoldsFiles(link, &away));
            QVERIFY(away);
            QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
            return; // and the process ends: no thread of it waits on the share
        }
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString backing = TestEnv::Root() + QStringLiteral("/disk");
        TestEnv::WriteBytes(backing + QStringLiteral("/Rampe.par"), "the keeper's");
        QVERIFY(QDir().mkpath(nas));
        CachingShare share(nas, backing);
        if (!share.Mounted())
            QSKIP(qPrintable(share.Refusal()));
        qputenv(kShareVariable, QFile::encodeName(nas));
        const bool ended = ChildRun::Passes();
        qunsetenv(kShareVariable);
        QVERIFY(share.Away());
        QVERIFY(share.Unanswered() > 0);
        share.BringBack();
        QVERIFY2(ended, "the program's process did not end, or did not tell the share away within the bound");
        QCOMPARE(TestEnv::ReadBytes(backing + QStringLiteral("/Rampe.par")), QByteArray("the keeper's"));
        QCOMPARE(QDir(backing).entryList(QDir::Files | QDir::Hidden), QStringList{"Rampe.par"});
    }

    // A program without its helpers beside it (a copy of the program alone): the first time a share
    // is met, the keeper is told which are missing and where they were looked for, once for the run;
    // the local disk tells nothing, the home being on the disk of "/" or on a mount of its own. The
    // work is then done in the program itself.
    void aMissingHelperIsToldTheFirstTimeAShareIsMet_data()
    {
        QTest::addColumn<bool>("ownHome");
        QTest::newRow("home on the test's disk") << false;
        QTest::newRow("home its own mount") << true;
    }
    void aMissingHelperIsToldTheFirstTimeAShareIsMet()
    {
        QFETCH(bool, ownHome);
        if (!ChildRun::InChild()) {
            QVERIFY(ChildRun::Passes());
            return;
        }
        const HomeOnItsOwnMount home(ownHome);
        if (ownHome && !home.Mounted())
            QSKIP(qPrintable(home.Refusal()));
        const QString empty = TestEnv::Root() + QStringLiteral("/programme");
        QVERIFY(QDir().mkpath(empty));
        SetHelperFolderForTests(empty);
        QStringList told;
        SetMissingHelperTeller([&told](const QString& text) { told << text; });
        TestEnv::WriteBytes(G_DataPath + QStringLiteral("/Ici.par"), "here");
        QByteArray read;
        QVERIFY(ReadWholeFile(G_DataPath + QStringLiteral("/Ici.par"), read));
        QVERIFY(FolderAnswers(G_DataPath));
        QVERIFY2(told.isEmpty(), qPrintable(told.join(u'\n')));

        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas));
        DeadShare share(nas);
        if (!share.Dead())
            QSKIP(qPrintable(share.Refusal()));
        const QString link = G_DataPath + QStringLiteral("/MyFiles");
        QVERIFY(QFile::link(nas, link));
        const auto unlink = qScopeGuard([&link] { QFile::remove(link); });
        bool away = false;
        {
            const ShareGuard::KnownWait here("with no helper beside the program, the door works on the "
                                             "calling thread, as it tells the keeper once");
            QVERIFY(!FolderHoldsFiles(link, &away));
            QVERIFY(away);
            QVERIFY(!ReadWholeFile(link + QStringLiteral("/Rampe.par"), read, &away));
            QVERIFY(away);
        }
        QCOMPARE(told.size(), qsizetype(1));
        QVERIFY2(told.front().contains(QStringLiteral("pelvarion-look et pelvarion-files")) &&
                     told.front().contains(QDir::toNativeSeparators(empty)),
                 qPrintable(told.front()));
        SetMissingHelperTeller({});
    }
};

PELVARION_TEST_MAIN(TestAwayFiles)
#include "test_awayfiles.moc"
