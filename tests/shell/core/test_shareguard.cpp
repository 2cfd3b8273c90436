// The guard of the window thread (tests/support/ShareGuard.h) stops a test whose window thread makes a
// file call on a share, whatever API made it, and names the call, the path and the stack; the same
// calls on the local disk, on another thread, and through the door go on.

#include "shell/files/Door.h"
#include "support/DeadShare.h"
#include "support/FaultyDoor.h"
#include "support/ShareGuard.h"
#include "support/SilentShare.h"
#include "support/TestEnv.h"
#include "support/WindowBeat.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSplashScreen>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <glob.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr char kChild[] = "PELVARION_GUARD_CHILD";

// What a call planted beside the door is handed: a picture, a text file, and their folder.
struct Place {
    QString folder;
    QString picture;
    QString text;
};

// A holder of a path, as a window keeps one (the call reads it through `this`).
struct Holder {
    QString path_;
    QImage Picture() const { return QImage(this->path_); }
};

QByteArray Quoted(const QString& path)
{
    return "'" + QFile::encodeName(path) + "'";
}

bool OpensByPointer(const char* path)
{
    int (*opener)(const char*, int, ...) = ::open;
    const int fd = opener(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

// A descriptor of `path` opened by a thread other than the window thread (which the guard leaves
// alone), for the window thread to use.
int OpenedElsewhere(const QString& path, int flags)
{
    int fd = -1;
    std::thread opener([&] { fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC); });
    opener.join();
    return fd;
}

// A call beside the door, and whether it needs the window thread (a widget, a pixmap).
struct Planted {
    const char* name;
    bool windowOnly;
    std::function<void(const Place&)> call;
};

const std::vector<Planted>& PlantedCalls()
{
    static const std::vector<Planted> calls = {
        {"QPixmap(path)", true, [](const Place& at) { QPixmap picture(at.picture); }},
        {"QLabel::setPixmap(path)", true,
         [](const Place& at) {
             QLabel label;
             label.setPixmap(at.picture);
         }},
        {"QPainter::drawPixmap(0, 0, path)", true,
         [](const Place& at) {
             QImage canvas(8, 8, QImage::Format_ARGB32);
             QPainter painter(&canvas);
             painter.drawPixmap(0, 0, at.picture);
         }},
        {"QSplashScreen(path)", true, [](const Place& at) { QSplashScreen splash(at.picture); }},
        {"QImage(this->path_)", false, [](const Place& at) { Holder{at.picture}.Picture(); }},
        {"QImage::load", false,
         [](const Place& at) {
             QImage picture;
             picture.load(at.picture);
         }},
        {"QImageReader", false, [](const Place& at) { QImageReader(at.picture).size(); }},
        {"QMimeDatabase().mimeTypeForFile", false,
         [](const Place& at) { QMimeDatabase().mimeTypeForFile(at.text); }},
        {"rich text <img src>", true,
         [](const Place& at) {
             QTextDocument document;
             document.setHtml(QStringLiteral("<p>Bac <img src=\"%1\"></p>").arg(at.picture));
             document.size();
         }},
        {"std::system", false,
         [](const Place& at) {
             const QByteArray line = "cat " + Quoted(at.text) + " >/dev/null";
             [[maybe_unused]] const int code = std::system(line.constData());
         }},
        {"popen", false,
         [](const Place& at) {
             const QByteArray line = "cat " + Quoted(at.text);
             if (FILE* pipe = ::popen(line.constData(), "r")) {
                 char line[64];
                 while (std::fgets(line, sizeof line, pipe)) {
                 }
                 ::pclose(pipe);
             }
         }},
        {"QProcess", false,
         [](const Place& at) {
             QProcess cat;
             cat.start(QStringLiteral("cat"), {at.text});
             cat.waitForFinished(TestEnv::kAnswerBound);
         }},
        {"glob", false,
         [](const Place& at) {
             glob_t found{};
             ::glob(QFile::encodeName(at.folder + QStringLiteral("/*")).constData(), 0, nullptr, &found);
             ::globfree(&found);
         }},
        {"open through a function pointer", false,
         [](const Place& at) { OpensByPointer(QFile::encodeName(at.text).constData()); }},
        {"std::fopen", false,
         [](const Place& at) {
             if (FILE* file = std::fopen(QFile::encodeName(at.text).constData(), "rb"))
                 std::fclose(file);
         }},
        {"std::ifstream", false,
         [](const Place& at) {
             std::ifstream in(QFile::encodeName(at.text).constData());
             std::string line;
             std::getline(in, line);
         }},
        {"QFileInfo::exists", false, [](const Place& at) { QFileInfo::exists(at.text); }},
        {"a function passed by name", false,
         [](const Place& at) {
             bool (*named)(const QString&) = &QFile::exists;
             const std::function<bool(const QString&)> exists = named;
             exists(at.text);
         }},
        {"a read of a file another thread opened", false,
         [](const Place& at) {
             int fd = -1;
             std::thread opener(
                 [&] { fd = ::open(QFile::encodeName(at.text).constData(), O_RDONLY | O_CLOEXEC); });
             opener.join();
             char bytes[16];
             [[maybe_unused]] const ssize_t got = ::read(fd, bytes, sizeof bytes);
             ::close(fd);
         }},
        // What waits on a share through a descriptor without reading it.
        {"close of a file another thread opened", false,
         [](const Place& at) { ::close(OpenedElsewhere(at.text, O_RDONLY)); }},
        {"an fcntl lock on a file another thread opened", false,
         [](const Place& at) {
             const int fd = OpenedElsewhere(at.text, O_RDWR);
             struct flock lock {};
             lock.l_type = F_WRLCK;
             lock.l_whence = SEEK_SET;
             ::fcntl(fd, F_SETLKW, &lock);
             ::close(fd);
         }},
        {"fsync of a file another thread opened", false,
         [](const Place& at) {
             const int fd = OpenedElsewhere(at.text, O_RDWR);
             ::fsync(fd);
             ::close(fd);
         }},
        {"an ioctl on a file another thread opened", false,
         [](const Place& at) {
             int waiting = 0;
             const int fd = OpenedElsewhere(at.text, O_RDONLY);
             ::ioctl(fd, FIONREAD, &waiting);
             ::close(fd);
         }},
        {"msync of a mapping another thread made", false,
         [](const Place& at) {
             void* mapped = MAP_FAILED;
             std::thread mapper([&] {
                 const int fd = ::open(QFile::encodeName(at.text).constData(), O_RDWR | O_CLOEXEC);
                 mapped = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                 ::close(fd);
             });
             mapper.join();
             ::msync(mapped, 4096, MS_SYNC);
             ::munmap(mapped, 4096);
         }},
        // Waits on every file system mounted, a share among them.
        {"sync", false, [](const Place&) { ::sync(); }},
        {"QDir::entryList", false, [](const Place& at) { QDir(at.folder).entryList(); }},
        {"QSettings on a file", false,
         [](const Place& at) { QSettings(at.text, QSettings::IniFormat).value(QStringLiteral("x")); }},
        {"QPdfWriter", true,
         [](const Place& at) {
             QPdfWriter pdf(at.folder + QStringLiteral("/bac.pdf"));
             QPainter painter(&pdf);
             painter.drawText(10, 10, QStringLiteral("Bac"));
         }},
    };
    return calls;
}

const Planted* Find(const QString& name)
{
    for (const Planted& planted : PlantedCalls())
        if (QString::fromLatin1(planted.name) == name)
            return &planted;
    return nullptr;
}

// A folder holding a picture and a text file, made before anything says it lies away.
Place Prepared(const QString& folder)
{
    QDir().mkpath(folder);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(folder + QStringLiteral("/bac.png"));
    TestEnv::WriteBytes(folder + QStringLiteral("/notes.txt"), "[General]\nx=1\n");
    return {folder, folder + QStringLiteral("/bac.png"), folder + QStringLiteral("/notes.txt")};
}

// The output of this test function, at this row, run in a child process of the test program (started
// where the guard does not watch, so that the child arms its own); whether it ended normally.
bool RunInChild(QByteArray& output)
{
    bool normal = false;
    QString testCase = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* row = QTest::currentDataTag())
        testCase += u':' + QString::fromUtf8(row);
    // The child ends without its own cleaning: its folders are made in this test's, and the shares it
    // left mounted go with it.
    const QString folders = TestEnv::Root() + QStringLiteral("/child");
    QDir().mkpath(folders);
    const auto unmount = qScopeGuard([&folders] {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        if (!mounts.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray& line : mounts.readAll().split('\n')) {
            const QByteArray point = line.split(' ').value(1).replace("\\040", " ");
            if (point.startsWith(QFile::encodeName(folders + u'/')))
                ::umount2(point.constData(), MNT_DETACH);
        }
    });
    ShareGuard::RunUnwatched([&] {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
        env.insert(QStringLiteral("TMPDIR"), folders);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {testCase});
        if (!child.waitForFinished(TestEnv::kAnswerBound)) {
            child.kill();
            child.waitForFinished(TestEnv::kAnswerBound);
            output = "the child hung, and was killed\n";
        }
        output += child.readAll();
        normal = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    });
    return normal;
}

bool InChild()
{
    return qEnvironmentVariableIsSet(kChild);
}

// The guard's verdict in a child's output: the call and the path it names, and whether the test
// function `function` and the stack follow.
struct Verdict {
    QString call;
    QString path;
    bool stack = false;
};
Verdict Read(const QByteArray& output, const char* function)
{
    static const QRegularExpression line(
        QStringLiteral("the window thread reached a share: (\\w+) ([^\\n(]*[^\\n( ])"));
    const QString text = QString::fromLocal8Bit(output);
    const QRegularExpressionMatch match = line.match(text);
    if (!match.hasMatch())
        return {};
    const qsizetype in = text.indexOf(QStringLiteral("in the test function ") + QLatin1String(function));
    const qsizetype stack = text.indexOf(QStringLiteral("The window thread's stack"));
    return {match.captured(1), match.captured(2),
            in > match.capturedStart() && stack > in &&
                text.indexOf(QStringLiteral("libc.so"), stack) > stack};
}

} // namespace

class TestShareGuard : public QObject {
    Q_OBJECT

private slots:
    void init() { TestEnv::Fresh(); }

    void theGuardIsArmed() { QVERIFY(ShareGuard::Armed()); }

    // Each call, planted on the window thread on a folder the fake door says lies away, ends the test
    // program with the guard's message, naming a file call on that folder, and the stack through the
    // test function that planted it.
    void aCallBesideTheDoorFails_data()
    {
        QTest::addColumn<QString>("planted");
        for (const Planted& planted : PlantedCalls())
            QTest::newRow(planted.name) << QString::fromLatin1(planted.name);
    }
    void aCallBesideTheDoorFails()
    {
        QFETCH(QString, planted);
        const QString folder = TestEnv::Root() + QStringLiteral("/nas");
        if (InChild()) {
            const Place at = Prepared(folder);
            FaultyDoor door;
            door.LieAway(folder);
            Find(planted)->call(at);
            std::fprintf(stderr, "the call went on\n");
            std::_Exit(0);
        }
        QByteArray output;
        QVERIFY2(!RunInChild(output), output.constData());
        const Verdict verdict = Read(output, "aCallBesideTheDoorFails");
        QVERIFY2(!verdict.call.isEmpty(), output.constData());
        QVERIFY2(verdict.path.contains(QStringLiteral("/nas")), output.constData());
        QVERIFY2(verdict.stack, output.constData());
        qInfo("%s: %s %s", qPrintable(planted), qPrintable(verdict.call), qPrintable(verdict.path));
    }

    // The same calls go on where they are no fault: on the local disk, on a thread other than the
    // window thread (which waits for none of them), and once the door is healed.
    void theSameCallsElsewhereGoOn_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("where");
        for (const Planted& planted : PlantedCalls()) {
            // sync names no place: it waits on the share wherever it is called from.
            if (std::strcmp(planted.name, "sync") != 0)
                QTest::addRow("%s, local", planted.name) << QString::fromLatin1(planted.name) << "local";
            QTest::addRow("%s, healed", planted.name) << QString::fromLatin1(planted.name) << "healed";
            if (!planted.windowOnly)
                QTest::addRow("%s, another thread", planted.name)
                    << QString::fromLatin1(planted.name) << "thread";
        }
    }
    void theSameCallsElsewhereGoOn()
    {
        QFETCH(QString, planted);
        QFETCH(QString, where);
        const Place away = Prepared(TestEnv::Root() + QStringLiteral("/nas"));
        const Place local = Prepared(TestEnv::Root() + QStringLiteral("/disk"));
        const Planted& call = *Find(planted);
        FaultyDoor door;
        door.LieAway(away.folder);
        if (where == u"local") {
            call.call(local);
        } else if (where == u"thread") {
            std::thread other([&] { call.call(away); });
            other.join();
        } else {
            door.Heal();
            call.call(away);
        }
    }

    // The door's own calls on such a folder go on: the fake door forwards them to the real one, on
    // the window thread, as its own work.
    void theDoorsCallsGoOn()
    {
        const Place away = Prepared(TestEnv::Root() + QStringLiteral("/nas"));
        FaultyDoor door;
        door.LieAway(away.folder);
        QByteArray bytes;
        QVERIFY(Files::Read(away.text, bytes).Done());
        QCOMPARE(bytes, QByteArray("[General]\nx=1\n"));
        QList<FolderEntry> entries;
        QVERIFY(Files::List(away.folder, entries).Done());
        QCOMPARE(entries.size(), 2);
        QVERIFY(Files::Write(away.folder + QStringLiteral("/new.txt"), "neuf").Done());
        QVERIFY(Files::Exists(away.folder + QStringLiteral("/new.txt")));
    }

    // A share mounted and silent: the guard stops the window thread's look at once, never looking into
    // the share itself (it would wait with it); a link to the share, and a path climbing back into
    // it, are the share too. The door's look, in its helper, goes on.
    void aSilentShareStopsTheLookAtOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the path") << "path";
        QTest::newRow("a link to it") << "link";
        QTest::newRow("climbing back into it") << "climbing";
        QTest::newRow("its mount point") << "point";
        QTest::newRow("the door") << "door";
    }
    void aSilentShareStopsTheLookAtOnce()
    {
        QFETCH(QString, how);
        const QString folder = TestEnv::Root() + QStringLiteral("/silent");
        if (InChild()) {
            QDir().mkpath(folder);
            const QString link = TestEnv::Root() + QStringLiteral("/NAS");
            QFile::link(folder, link);
            SilentShare share(folder);
            if (!share.Silent()) {
                std::fprintf(stderr, "no share: %s\n", qPrintable(share.Refusal()));
                std::_Exit(77);
            }
            if (how == u"door") {
                QDir().mkpath(TestEnv::Root() + QStringLiteral("/dead"));
                DeadShare dead(TestEnv::Root() + QStringLiteral("/dead"));
                PathFacts facts;
                const FileOutcome outcome =
                    Files::Look(TestEnv::Root() + QStringLiteral("/dead/Data.par"), facts);
                std::fprintf(stderr, "the door's look ended: %d\n", int(outcome.result));
                share.BringBack();
                std::_Exit(outcome.result == FileResult::Gone ? 0 : 1);
            }
            const QString path = how == u"path"   ? folder + QStringLiteral("/Data.par")
                                 : how == u"link" ? link + QStringLiteral("/Data.par")
                                 : how == u"point"
                                     ? folder
                                     : TestEnv::Root() + QStringLiteral("/disk/../silent/./Data.par");
            QDir().mkpath(TestEnv::Root() + QStringLiteral("/disk"));
            QFileInfo::exists(path);
            std::fprintf(stderr, "the look went on\n");
            share.BringBack();
            std::_Exit(0);
        }
        QByteArray output;
        const bool normal = RunInChild(output);
        if (output.contains("no share:"))
            QSKIP(output.constData());
        if (how == u"door") {
            QVERIFY2(normal, output.constData());
            return;
        }
        QVERIFY2(!normal, output.constData());
        QVERIFY2(!output.contains("hung"), output.constData());
        const Verdict verdict = Read(output, "aSilentShareStopsTheLookAtOnce");
        QVERIFY2(verdict.path.contains(QStringLiteral("/silent")), output.constData());
        QVERIFY2(verdict.stack, output.constData());
    }

    // What the guard leaves alone, a thread other than the window thread reading a silent share, holds
    // the windows all the same once the window thread waits for that thread: the beat tells it. The
    // door's read of the same file, waited for on the window thread, keeps it turning.
    void aWaitOnAThreadReadingAShareStopsTheBeat_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("held");
        QTest::newRow("std::async, then get") << "async" << true;
        QTest::newRow("QThread, then wait") << "qthread" << true;
        QTest::newRow("the door") << "door" << false;
    }
    void aWaitOnAThreadReadingAShareStopsTheBeat()
    {
        QFETCH(QString, how);
        QFETCH(bool, held);
        const QString folder = TestEnv::Root() + QStringLiteral("/silent");
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Data.par");
        SilentShare share(folder);
        if (!share.Silent())
            QSKIP(qPrintable(share.Refusal()));
        share.Watch(1500);
        const auto readsTheShare = [&path] { return QFile(path).open(QIODevice::ReadOnly); };
        {
            WindowBeat beat;
            if (how == u"async") {
                std::async(std::launch::async, readsTheShare).get();
            } else if (how == u"qthread") {
                std::unique_ptr<QThread> reader(QThread::create(readsTheShare));
                reader->start();
                reader->wait();
            } else {
                QByteArray bytes;
                QCOMPARE(Files::Read(path, bytes, 1000).result, FileResult::Away);
            }
            qInfo("held at most %lld ms", static_cast<long long>(beat.LongestHeld().count()));
            QCOMPARE(beat.LongestHeld() > std::chrono::milliseconds(700), held);
        }
    }
};

PELVARION_TEST_MAIN(TestShareGuard)
#include "test_shareguard.moc"
