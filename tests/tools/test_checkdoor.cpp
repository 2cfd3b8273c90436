// The check of the file work beside the door (scripts/check-door), run on a checkout of the test's own:
// a call outside src/shell/files/ that can reach a file by its path (Qt's file classes, the system's
// calls, streams, Exiv2, image readers given a path, QSettings, or an alias of any of them), in any
// source whatever its extension, is named with its file and line and fails the check; one in the door,
// in a comment or a text, an include alone, a member or another function of the same name, or one an
// exception names by its line with a reason passes. An exception without its reason, naming a whole
// file, covering calls on several lines, or that excuses nothing any more, fails.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>

namespace {

// Plants small source trees in temporary folders, runs the Python script on them as a separate
// process, and compares its exit code and printed lines with what was planted. The planted code is
// text for the script and is not compiled here, so names such as native or fd need no declaration.
// initTestCase puts both tables into one tree and keeps the result in run_, which the two table
// tests then search; the other planted cases get a tree and a run of their own through
// CheckPlanted. The expected line numbers follow from the fixed lines put before the planted ones,
// so the two must change together.
struct Run {
    // Neither 0 nor 1, so a run that did not take place fails the tests that expect a pass as well
    // as those that expect a named call.
    int code = -1;
    // Standard output alone. It is searched for the expected names and shown as the message when a
    // row fails.
    QString output;
};

// Returns void because QVERIFY leaves the function with a bare return. A failure is recorded
// against the running test, but the caller goes on with its next statement.
void Write(const QString& path, const QByteArray& text)
{
    // QFile makes no folders itself: for ".../src/named/0.cpp" this first creates ".../src/named".
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes may still sit in QFile's buffer here. The file closes as it goes out of scope,
    // which writes them out before a later Check starts the script.
    file.write(text);
}

// Runs the source tree's own script over `root`, which may be a planted tree or the source tree
// itself. The call blocks until the script ends.
Run Check(const QString& root)
{
    QProcess check;
    // PELVARION_SOURCE_DIR has to be a string literal, since it is joined to the script's path at
    // compile time.
    check.start(QStringLiteral("python3"),
                {QStringLiteral(PELVARION_SOURCE_DIR "/scripts/check-door"), root});
    Run run;
    // -1 sets no time limit. When python3 cannot be started the wait returns false, and the
    // untouched Run goes back with its code of -1.
    if (!check.waitForFinished(-1))
        return run;
    run.code = check.exitCode();
    run.output = QString::fromUtf8(check.readAllStandardOutput());
    return run;
}

// A source beside the door with one line planted in a function's body, on line 6.
QByteArray InABody(const QByteArray& line)
{
    return "#include <QFile>\n#include <QDir>\n\nvoid f(const QString& path)\n{\n    " + line + "\n}\n";
}

// Each call the check names, planted alone, with the name it is named by: every class, system call,
// stream and reader the check knows has its row, so that one dropped from its lists fails a row.
struct Planted {
    // Planted word for word, and used as the row's tag in the test results.
    const char* call;
    // The name as the check prints it, which can differ from what is written: "::unlink(native);"
    // is named unlink, and std::experimental::filesystem is named std::filesystem.
    const char* named;
};

// A row's index is its file's number, so row 0 is src/named/0.cpp. Rows may be added or moved
// freely, because initTestCase and the data function count through the same array.
const Planted kNamed[] = {
    // Qt's file classes, and the standard library's, wherever written.
    {"QDir().mkpath(path);", "QDir"},
    {"QFile::remove(path);", "QFile"},
    {"return QFileInfo(path).isDir();", "QFileInfo"},
    {"QSaveFile s(path);", "QSaveFile"},
    {"QDirIterator it(path);", "QDirIterator"},
    {"for (const auto& entry : QDirListing(path)) {}", "QDirListing"},
    {"const auto mode = QFileDevice::ReadOwner;", "QFileDevice"},
    {"QTemporaryFile t(path + \"/x-XXXXXX\");", "QTemporaryFile"},
    {"QTemporaryDir d(path);", "QTemporaryDir"},
    {"QLockFile lock(path);", "QLockFile"},
    {"QStorageInfo where(path);", "QStorageInfo"},
    {"QFileSystemWatcher watcher({path});", "QFileSystemWatcher"},
    {"std::filesystem::remove(\"/d/x\");", "std::filesystem"},
    {"std::experimental::filesystem::exists(native);", "std::filesystem"},
    {"filesystem::remove(native);", "filesystem"},
    {"return QStandardPaths::locate(QStandardPaths::ConfigLocation, name);", "QStandardPaths::locate"},
    {"QStandardPaths::locateAll(QStandardPaths::ConfigLocation, name);", "QStandardPaths::locateAll"},
    {"QStandardPaths::findExecutable(name);", "QStandardPaths::findExecutable"},
    // The system's calls given a path, as called with their arguments (global, bare or std::).
    {"int fd = ::open(native, O_RDONLY);", "open"},
    {"open64(native, O_RDONLY, 0644);", "open64"},
    {"::openat(folder, native, O_RDONLY);", "openat"},
    {"openat64(folder, native, O_RDONLY, 0644);", "openat64"},
    {"creat(native, 0644);", "creat"},
    {"::creat64(native, 0644);", "creat64"},
    {"::stat(native, &info);", "stat"},
    {"stat64(native, &info);", "stat64"},
    {"if (lstat(native, &info) != 0) return;", "lstat"},
    {"::lstat64(native, &info);", "lstat64"},
    {"::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW);", "fstatat"},
    {"fstatat64(fd, name, &info, 0);", "fstatat64"},
    {"::statx(AT_FDCWD, native, 0, STATX_BASIC_STATS, &x);", "statx"},
    {"return access(native, R_OK) == 0;", "access"},
    {"::faccessat(AT_FDCWD, native, W_OK, AT_EACCESS);", "faccessat"},
    {"euidaccess(native, R_OK);", "euidaccess"},
    {"::eaccess(native, X_OK);", "eaccess"},
    {"DIR* dir = opendir(native);", "opendir"},
    {"::scandir(native, &list, nullptr, alphasort);", "scandir"},
    {"::readlink(native, target, sizeof target);", "readlink"},
    {"readlinkat(fd, name, target, sizeof target);", "readlinkat"},
    {"::unlink(native);", "unlink"},
    {"unlinkat(fd, name, AT_REMOVEDIR);", "unlinkat"},
    {"std::rename(from, to);", "rename"},
    {"::renameat(fd, from, fd, to);", "renameat"},
    {"renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);", "renameat2"},
    {"std::remove(native);", "remove"},
    {"::link(from, to);", "link"},
    {"linkat(fd, from, fd, to, 0);", "linkat"},
    {"::symlink(target, native);", "symlink"},
    {"symlinkat(target, fd, name);", "symlinkat"},
    {"ok = mkdir(native, 0755) == 0;", "mkdir"},
    {"::mkdirat(fd, name, 0755);", "mkdirat"},
    {"::rmdir(native);", "rmdir"},
    {"mkfifo(native, 0600);", "mkfifo"},
    {"::mkfifoat(fd, name, 0600);", "mkfifoat"},
    {"::mknod(native, S_IFIFO | 0600, 0);", "mknod"},
    {"mknodat(fd, name, S_IFIFO | 0600, 0);", "mknodat"},
    {"::chmod(native, 0644);", "chmod"},
    {"fchmodat(fd, name, 0644, 0);", "fchmodat"},
    {"chown(native, uid, gid);", "chown"},
    {"::lchown(native, uid, gid);", "lchown"},
    {"::fchownat(fd, name, uid, gid, AT_SYMLINK_NOFOLLOW);", "fchownat"},
    {"::truncate(native, 0);", "truncate"},
    {"truncate64(native, 0);", "truncate64"},
    {"char* real = realpath(native, nullptr);", "realpath"},
    {"canonicalize_file_name(native);", "canonicalize_file_name"},
    {"::statfs(native, &fs);", "statfs"},
    {"statvfs(native, &vfs);", "statvfs"},
    {"::utime(native, nullptr);", "utime"},
    {"utimes(native, times);", "utimes"},
    {"::lutimes(native, times);", "lutimes"},
    {"utimensat(AT_FDCWD, native, times, 0);", "utimensat"},
    {"int fd = mkstemp(name.data());", "mkstemp"},
    {"::mkstemps(name.data(), 4);", "mkstemps"},
    {"mkostemp(name.data(), O_CLOEXEC);", "mkostemp"},
    {"::mkostemps(name.data(), 4, O_CLOEXEC);", "mkostemps"},
    {"::mkdtemp(name.data());", "mkdtemp"},
    {"::chdir(native);", "chdir"},
    {"chroot(native);", "chroot"},
    {"::pathconf(native, _PC_NAME_MAX);", "pathconf"},
    {"getxattr(native, key, buffer, size);", "getxattr"},
    {"::lgetxattr(native, key, buffer, size);", "lgetxattr"},
    {"::setxattr(native, key, value, size, 0);", "setxattr"},
    {"lsetxattr(native, key, value, size, 0);", "lsetxattr"},
    {"listxattr(native, buffer, size);", "listxattr"},
    {"::llistxattr(native, buffer, size);", "llistxattr"},
    {"::removexattr(native, key);", "removexattr"},
    {"lremovexattr(native, key);", "lremovexattr"},
    {"inotify_add_watch(fd, native, IN_MODIFY);", "inotify_add_watch"},
    {"void* library = dlopen(native, RTLD_NOW);", "dlopen"},
    {"::nftw(native, visit, 16, FTW_PHYS);", "nftw"},
    {"ftw(native, visit, 16);", "ftw"},
    {"name_to_handle_at(fd, name, handle, &id, 0);", "name_to_handle_at"},
    {"Run(&::unlink, native);", "unlink"},
    {"Run(&unlink, native);", "unlink"},
    // C and C++ streams.
    {"FILE* f = fopen(native, \"rb\");", "fopen"},
    {"::fopen64(native, \"rb\");", "fopen64"},
    {"std::freopen(native, \"w\", stdout);", "freopen"},
    {"std::ifstream in(native);", "ifstream"},
    {"std::ofstream out(native);", "ofstream"},
    {"std::fstream both(native);", "fstream"},
    {"std::wifstream in(native);", "wifstream"},
    {"std::wofstream out(native);", "wofstream"},
    {"std::wfstream both(native);", "wfstream"},
    {"std::basic_ifstream<char> in(native);", "basic_ifstream"},
    {"std::basic_ofstream<char> out(native);", "basic_ofstream"},
    {"std::basic_fstream<char> both(native);", "basic_fstream"},
    {"std::filebuf buffer;", "filebuf"},
    {"std::wfilebuf buffer;", "wfilebuf"},
    {"std::basic_filebuf<char> buffer;", "basic_filebuf"},
    // Exiv2's readers by path.
    {"auto image = Exiv2::ImageFactory::open(path.toStdString());", "ImageFactory"},
    {"auto image = ImageFactory::open(native);", "ImageFactory"},
    {"Exiv2::FileIo io(native);", "FileIo"},
    {"Exiv2::XPathIo io(native);", "XPathIo"},
    {"Exiv2::DataBuf bytes = Exiv2::readFile(native);", "Exiv2::readFile"},
    {"Exiv2::writeFile(bytes, native);", "Exiv2::writeFile"},
    // Image readers and writers given a path, or in doubt.
    {"QImage picture(path);", "QImage"},
    {"return QImage(path, \"JPG\");", "QImage"},
    {"QImage picture{folder + \"/tank.png\"};", "QImage"},
    {"auto picture = std::make_unique<QImage>(path);", "QImage"},
    {"QPixmap pixmap(path);", "QPixmap"},
    {"QBitmap mask(path);", "QBitmap"},
    {"QIcon icon(folder + \"/icon.png\");", "QIcon"},
    {"auto* movie = new QMovie(path);", "QMovie"},
    {"QImageReader reader(path);", "QImageReader"},
    {"QImageWriter writer{path};", "QImageWriter"},
    {"QSvgRenderer drawing(path);", "QSvgRenderer"},
    {"QLibrary library(path);", "QLibrary"},
    {"QPluginLoader loader(path);", "QPluginLoader"},
    {"reader.setFileName(path);", "setFileName"},
    {"picture.load(path);", "load"},
    {"picture->save(path, \"PNG\");", "save"},
    {"picture.save(device, \"PNG\");", "save"}, // a device in a pointer looks like a path: in doubt
    {"icon.addFile(path);", "addFile"},
    {"translator.load(QLocale(), name, \"_\", folder);", "load"},
    {"QImageReader::imageFormat(path);", "QImageReader::imageFormat"},
    {"QFontDatabase::addApplicationFont(path);", "QFontDatabase::addApplicationFont"},
    // QSettings, however made: all reach the settings files.
    {"QSettings settings(path, QSettings::IniFormat);", "QSettings"},
    {"QSettings settings(QSettings::UserScope, \"QtProject\");", "QSettings"},
    {"QSettings settings(\"Pelvarion\", \"Pelvarion\");", "QSettings"},
    {"QSettings settings;", "QSettings"},
    {"QSettings settings{};", "QSettings"},
    {"return QSettings().value(key);", "QSettings"},
    {"auto* settings = new QSettings(this);", "QSettings"},
    {"auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);", "QSettings"},
    {"struct Kept : public QSettings {};", "QSettings"},
    // A file dialog, however made: it lists its folder and reads Qt's settings file.
    {"QFileDialog dialog(owner, title, folder, filter);", "QFileDialog"},
    {"auto* dialog = new QFileDialog(this);", "QFileDialog"},
    {"return QFileDialog::getOpenFileName(this, title, folder);", "QFileDialog::getOpenFileName"},
    {"QFileDialog::getExistingDirectory(this, title);", "QFileDialog::getExistingDirectory"},
};

// Lines that reach no file by a path, or are no call at all: none is named.
const char* const kNotNamed[] = {
    "file.open(QIODevice::ReadOnly);",
    "device->open(QIODevice::WriteOnly);",
    "open(QIODevice::ReadOnly); // a device opening itself",
    "file.rename(to);",
    "names.remove(index);",
    "names.erase(std::remove(names.begin(), names.end(), QString()), names.end());",
    "Tank::link(a, b);",
    "process.start(program, arguments);",
    "QProcess::startDetached(program, {path});",
    "posix_spawn(&pid, program, nullptr, nullptr, argv, environ);",
    "execv(program, argv);",
    "struct stat info {};",
    "::fstat(fd, &info);",
    "int open(const char* name, int flags);",
    "bool rename(const QString& to);",
    "QImage Load(const QString& path);",
    "QSettings Make(const QString& path);",
    "QSettings settings();",
    "QImage picture(QStringLiteral(\":/photo/chart.png\"));",
    "QIcon icon(u\":/icons/tank.svg\"_s);",
    "QPixmap pixmap(\":/pictures/pump.png\");",
    "QImage picture(640, 480, QImage::Format_RGB32);",
    "QImage picture(size(), QImage::Format_ARGB32);",
    "QImage picture(QSize(64, 64), format);",
    "QPixmap pixmap(32, 32);",
    "QImage picture;",
    "QImageWriter writer(&buffer, \"jpeg\");",
    "QImageReader reader(&buffer, format);",
    "picture.save(&buffer, \"PNG\");",
    "QIcon icon(new Engine(make));",
    "struct Shown : public QImage { int x; };",
    "painter.save();",
    "QImage picture = QImage::fromData(bytes);",
    "const bool done = abandoned.load(std::memory_order_acquire);",
    "QImageReader::setAllocationLimit(256);",
    "if (settings.status() != QSettings::NoError) return;",
    "dialog.setAcceptMode(QFileDialog::AcceptOpen);",
    "void Apply(QFileDialog& dialog, const QString& folder);",
    "QIcon icon = QIcon::fromTheme(name);",
    "// QFile::remove(path); ::unlink(native); QSettings s;",
    "/* std::ifstream in(native); */ int n = 0;",
    "Log(\"fopen(path, \\\"r\\\") failed: QFile\");",
    "auto text = R\"(QFile::remove(path); ::open(a, b))\";",
    "const char c = '\\''; const char q = '\"';",
    "const int size = 1'024;",
};

// The check run on a checkout of its own holding `file` beside the door, the door's own files
// (`doorHeader` as src/shell/files/Paths.h when given) and the exceptions when given.
Run CheckPlanted(const QString& file, const QByteArray& text, const QByteArray& exceptions,
                 const QByteArray& doorHeader = {})
{
    // A new tree for each call, so no source or exception of one row can affect another. It is
    // removed when the function returns, by which time the script has ended.
    QTemporaryDir root;
    // An invalid folder has an empty path, and the writes below would then aim at /src and
    // /scripts in the root of the file system. The default Run returned instead fails whichever
    // result the caller expects.
    if (!root.isValid())
        return {};
    Write(root.path() + u'/' + file, text);
    // The door's source uses QDir with no exception for it, so a row that expects exit code 0 also
    // shows that the door's folder is left alone.
    Write(root.path() + QStringLiteral("/src/shell/files/PathText.cpp"), "#include <QDir>\nQDir d;\n");
    if (!doorHeader.isEmpty())
        Write(root.path() + QStringLiteral("/src/shell/files/Paths.h"), doorHeader);
    // Without exceptions the file is not created at all. Rows such as "in the door" expect a pass
    // in that state, so the script has to accept a tree that has no exceptions file.
    if (!exceptions.isEmpty())
        Write(root.path() + QStringLiteral("/scripts/door-exceptions"), exceptions);
    return Check(root.path());
}

} // namespace

// Qt Test calls initTestCase once before the other slots and runs none of them if it fails, so the
// two table tests can rely on run_ being filled. A slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending.
class TestCheckDoor : public QObject {
    Q_OBJECT
private slots:
    // Every planted line of both tables, each in a source of its own, checked in one run.
    void initTestCase()
    {
        // Checked before any write, because an invalid folder's empty path would turn the targets
        // below into absolute paths under /src.
        QVERIFY(planted_.isValid());
        Write(planted_.path() + QStringLiteral("/src/shell/files/PathText.cpp"),
              "#include <QDir>\nQDir d;\n");
        // The index becomes the file's name and has to match the one namesEachKindOfCall_data puts
        // into its expected text.
        for (size_t i = 0; i < std::size(kNamed); ++i)
            Write(planted_.path() + QStringLiteral("/src/named/%1.cpp").arg(i), InABody(kNamed[i].call));
        // These stand in the same tree under another folder, so a line of the output tells by its
        // path which table it belongs to.
        for (size_t i = 0; i < std::size(kNotNamed); ++i)
            Write(planted_.path() + QStringLiteral("/src/clean/%1.cpp").arg(i), InABody(kNotNamed[i]));
        // One Python process serves all the rows of both tables; a run for each row would start
        // well over a hundred.
        run_ = Check(planted_.path());
        // The planted calls must make the check fail with 1. This also stops a run that produced
        // nothing: with an empty output, every row of leavesWhatReachesNoFileByItsPath would pass
        // without having tested anything.
        QCOMPARE(run_.code, 1);
    }

    // Row 0 expects "src/named/0.cpp:6: QDir beside the door". The words after the name mark its
    // end, so a report of open64 cannot satisfy the row for open.
    void namesEachKindOfCall_data()
    {
        QTest::addColumn<QString>("named");
        for (size_t i = 0; i < std::size(kNamed); ++i)
            QTest::newRow(kNamed[i].call) << QStringLiteral("src/named/%1.cpp:6: %2 beside the door")
                                                 .arg(i)
                                                 .arg(QLatin1String(kNamed[i].named));
    }
    // Searches the output kept by initTestCase and starts no process. The match is a substring, so
    // further names reported for the same line do not fail the row.
    void namesEachKindOfCall()
    {
        QFETCH(QString, named);
        QVERIFY2(run_.output.contains(named), qPrintable(run_.output));
    }

    // The expected text stops at the colon after the file's name, so a report on any line of that
    // source, under any name, fails its row.
    void leavesWhatReachesNoFileByItsPath_data()
    {
        QTest::addColumn<QString>("file");
        for (size_t i = 0; i < std::size(kNotNamed); ++i)
            QTest::newRow(kNotNamed[i]) << QStringLiteral("src/clean/%1.cpp:").arg(i);
    }
    // Passes when the shared output does not mention the row's source at all, which covers the
    // lines InABody puts around the planted one too.
    void leavesWhatReachesNoFileByItsPath()
    {
        QFETCH(QString, file);
        QVERIFY2(!run_.output.contains(file), qPrintable(run_.output));
    }

    // Each row describes one tree: the source's path, its text, the exceptions file and a piece of
    // the expected output. A row can look for one piece only, so a case with two things to prove
    // is planted twice.
    void namesEachCallBesideTheDoor_data()
    {
        QTest::addColumn<QString>("file");
        // A plain literal streamed into a row becomes a QString, which does not suit a QByteArray
        // column. The texts and exceptions are therefore wrapped in QByteArray or joined to
        // `head`.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("exceptions");
        QTest::addColumn<QString>("named"); // what the check names, empty when it passes

        const QByteArray head = "#include <QFile>\n#include <QDir>\n\nvoid f(const QString& path)\n{\n";
        QTest::newRow("an open") << "src/chemistry/Balling.cpp" << head + "    QFile file(path);\n}\n"
                                 << QByteArray() << "src/chemistry/Balling.cpp:6: QFile";
        QTest::newRow("a static call") << "src/shell/tool/Tool.cpp" << head + "    QFile::remove(path);\n}\n"
                                       << QByteArray() << "src/shell/tool/Tool.cpp:6: QFile";
        QTest::newRow("a header") << "src/x/X.h" << head + "    return QFileInfo(path).isDir();\n}\n"
                                  << QByteArray() << "src/x/X.h:6: QFileInfo";
        // Every source, whatever its extension.
        for (const char* extension : {"hpp", "hh", "hxx", "inl", "ipp", "tpp", "cc", "cxx", "c", "h.in"}) {
            // The path is planted and then reused in the expected text, so "h.in" gives
            // "src/x/X.h.in:6: unlink".
            const QString file = QStringLiteral("src/x/X.") + QLatin1String(extension);
            QTest::newRow(qPrintable(QStringLiteral("a .%1").arg(QLatin1String(extension))))
                << file << head + "    ::unlink(native);\n}\n"
                << QByteArray() << file + QStringLiteral(":6: unlink");
        }
        QTest::newRow("the standard library's header")
            << "src/x/X.cpp" << QByteArray("#include <filesystem>\n") << QByteArray()
            << "src/x/X.cpp:1: <filesystem>";
        QTest::newRow("the streams' header") << "src/x/X.cpp" << QByteArray("#include <fstream>\n")
                                             << QByteArray() << "src/x/X.cpp:1: <fstream>";
        QTest::newRow("a call spread over lines")
            << "src/x/X.cpp"
            << head + "    const int fd =\n        ::open(native,\n               O_RDONLY);\n}\n"
            << QByteArray() << "src/x/X.cpp:7: open";
        // If the apostrophe in 1'024 were read as the start of a character, the rest of the line
        // would count as text and the unlink would be lost.
        QTest::newRow("after a digit separator")
            << "src/x/X.cpp" << head + "    char block[1'024]; ::unlink(native);\n}\n"
            << QByteArray() << "src/x/X.cpp:6: unlink";
        // Here the apostrophe follows the letter F, so looking for a decimal digit before it would
        // not be enough to tell a separator from a character.
        QTest::newRow("after a hexadecimal digit separator")
            << "src/x/X.cpp" << head + "    const int mask = 0xFF'FF; QFile::remove(path);\n}\n"
            << QByteArray() << "src/x/X.cpp:6: QFile";
        QTest::newRow("after a character and a text")
            << "src/x/X.cpp" << head + "    Log('Q', \"/*\"); QFile::remove(path);\n}\n"
            << QByteArray() << "src/x/X.cpp:6: QFile";
        // The raw text holds QFile)" and ends only at )x". A reader that stopped at the first )"
        // would take the next quote as the start of a new text and hide the unlink in it.
        QTest::newRow("after a raw text")
            << "src/x/X.cpp" << head + "    auto t = R\"x(QFile)\")x\"; ::unlink(native);\n}\n"
            << QByteArray() << "src/x/X.cpp:6: unlink";
        // The same source as in "an open", now under src/shell/files/, where it has to pass.
        QTest::newRow("in the door") << "src/shell/files/Door.cpp" << head + "    QFile file(path);\n}\n"
                                     << QByteArray() << QString();
        // The block comment runs over two lines, so the reader has to remember on the second line
        // that it is still inside one.
        QTest::newRow("in comments and texts")
            << "src/x/X.cpp"
            << head + "    // QFile file(path);\n    /* QDir().mkpath(path);\n QFileInfo */\n"
                      "    Log(\"QFile::remove(path)\");\n    char c = 'Q';\n}\n"
            << QByteArray() << QString();
        QTest::newRow("an include alone") << "src/x/X.cpp" << head + "}\n" << QByteArray() << QString();

        // Aliases: the alias's own line is named, and each later use of its name (its line excused
        // here, so that the use alone is named).
        const struct {
            const char* tag;
            // May hold several lines, as "an alias of an alias" does; the loop below excuses each
            // of them separately.
            const char* alias;
            const char* use;
            // The alias's own name, not that of what it stands for: a use of F is reported as F,
            // not as QFile.
            const char* named;
        } aliases[] = {
            {"a using alias", "using F = QFile;", "F file(path);", "F"},
            {"a typedef", "typedef QDir D;", "D(path).removeRecursively();", "D"},
            {"a namespace alias", "namespace fs = std::filesystem;", "fs::remove(native);", "fs"},
            {"a template alias", "template <class C> using In = std::basic_ifstream<C>;",
             "In<char> in(native);", "In"},
            {"a macro", "#define OPEN ::open", "const int fd = OPEN(native, O_RDONLY);", "OPEN"},
            {"a macro of a bare name", "#define GONE unlink", "GONE(native);", "GONE"},
            {"a function kept by reference", "auto& op = ::fopen;", "FILE* f = op(native, \"r\");", "op"},
            {"a function kept by pointer", "int (*rm)(const char*) = &::unlink;", "rm(native);", "rm"},
            {"a static function kept", "constexpr auto gone = &QFile::remove;", "gone(path);", "gone"},
            {"an alias of an alias", "using F = QFile;\nusing G = F;", "G file(path);", "G"},
            {"an alias of a reader", "using Picture = QImage;", "Picture picture(path);", "Picture"},
            {"an alias of the settings", "using Settings = QSettings;", "Settings settings;", "Settings"},
        };
        for (const auto& alias : aliases) {
            const QByteArray definition(alias.alias);
            QByteArray excused;
            // The whole line serves as the exception's text, so it covers the reported name
            // wherever that stands in it. The word after the dashes is there because an exception
            // needs a reason.
            for (const QByteArray& line : definition.split('\n'))
                excused += "src/x/X.cpp :: " + line + " -- planted\n";
            // A definition with n line breaks fills n + 1 lines, and the signature and the brace
            // follow, so the use is on line n + 4: 4 for a single line, 5 for the two of "an alias
            // of an alias".
            const int useLine = int(definition.count('\n')) + 4;
            QTest::newRow(alias.tag) << "src/x/X.cpp"
                                     << definition + "\nvoid f(const QString& path)\n{\n    " + alias.use +
                                            "\n}\n"
                                     << excused
                                     << QStringLiteral("src/x/X.cpp:%1: %2 (an alias) beside the door")
                                            .arg(useLine)
                                            .arg(QLatin1String(alias.named));
        }
        // Unexcused, the definition is reported under the name it introduces, OPEN, not under
        // open.
        QTest::newRow("an alias's own line") << "src/x/X.cpp" << QByteArray("#define OPEN ::open\n")
                                             << QByteArray() << "src/x/X.cpp:1: OPEN (an alias)";
        // Both an alias and its use with arguments have to pass when the type behind it is not one
        // the check knows.
        QTest::newRow("an alias of what reaches no file")
            << "src/x/X.cpp" << QByteArray("using Size = QSize;\nusing Mode = int;\nSize s(1, 2);\n")
            << QByteArray() << QString();

        // Exceptions, one line each.
        QTest::newRow("a line excused")
            << "src/x/X.cpp" << head + "    QFile stat(path);\n}\n"
            << QByteArray("src/x/X.cpp :: QFile stat( -- the system's /proc\n") << QString();
        QTest::newRow("a line excused by its number")
            << "src/x/X.cpp" << head + "    QFile stat(path);\n    QFile stat(path);\n}\n"
            << QByteArray("src/x/X.cpp:7 :: QFile stat( -- the system's /proc\n") << "src/x/X.cpp:6: QFile";
        QTest::newRow("another line than the one excused")
            << "src/x/X.cpp" << head + "    QFile stat(path);\n    QFile::remove(path);\n}\n"
            << QByteArray("src/x/X.cpp :: QFile stat( -- the system's /proc\n") << "src/x/X.cpp:7: QFile";
        QTest::newRow("a call sharing the line of one excused")
            << "src/x/X.cpp" << head + "    QFile stat(path); QFile::remove(path);\n}\n"
            << QByteArray("src/x/X.cpp :: QFile stat( -- the system's /proc\n") << "src/x/X.cpp:6: QFile";
        QTest::newRow("another kind of call sharing the line of one excused")
            << "src/x/X.cpp" << head + "    QFile stat(path); ::unlink(native);\n}\n"
            << QByteArray("src/x/X.cpp :: QFile stat( -- the system's /proc\n") << "src/x/X.cpp:6: unlink";
        // The text is found on the line but leaves out the name QFile, so it excuses nothing. An
        // exception's text has to include the reported name.
        QTest::newRow("a text beside the call, not over it")
            << "src/x/X.cpp" << head + "    QFile stat(path);\n}\n"
            << QByteArray("src/x/X.cpp :: stat(path) -- the system's /proc\n") << "src/x/X.cpp:6: QFile";
        // Without a number, a text found at calls on several lines is refused as ambiguous, and
        // the message lists those lines.
        QTest::newRow("an exception over calls on two lines")
            << "src/x/X.cpp" << head + "    QFile stat(path);\n    QFile stat(path);\n}\n"
            << QByteArray("src/x/X.cpp :: QFile stat( -- the system's /proc\n")
            << "covers calls on lines 6, 7";
        // The same tree as in the row before, planted again to show that the refused exception
        // leaves the calls reported.
        QTest::newRow("an exception over calls on two lines excuses neither")
            << "src/x/X.cpp" << head + "    QFile stat(path);\n    QFile stat(path);\n}\n"
            << QByteArray("src/x/X.cpp :: QFile stat( -- the system's /proc\n") << "src/x/X.cpp:7: QFile";
        // An entry with no :: and text after the path would cover the whole source, and is refused
        // even though it gives a reason.
        QTest::newRow("a whole file excused")
            << "src/x/X.cpp" << head + "    QFile file(path);\n}\n"
            << QByteArray("# never a keeper's\nsrc/x/X.cpp -- the system's /proc\n")
            << "an exception names a whole file";
        // Refusing the entry is not enough: the call it meant to cover still has to appear in the
        // output.
        QTest::newRow("a whole file refused names its calls")
            << "src/x/X.cpp" << head + "    QFile file(path);\n}\n"
            << QByteArray("src/x/X.cpp -- the system's /proc\n") << "src/x/X.cpp:6: QFile";
        QTest::newRow("an exception without its reason")
            << "src/x/X.cpp" << head + "    QFile file(path);\n}\n"
            << QByteArray("src/x/X.cpp :: QFile file(\n") << "an exception without its reason";
        // The source has its includes but no call, so the entry is left over. The message repeats
        // the entry without its reason.
        QTest::newRow("an exception that excuses nothing")
            << "src/x/X.cpp" << head + "}\n"
            << QByteArray("src/x/X.cpp :: QFile stat( -- the system's /proc\n")
            << "excuses no use any more: src/x/X.cpp :: QFile stat(";
        QTest::newRow("an exception whose line moved")
            << "src/x/X.cpp" << head + "    QFile stat(path);\n}\n"
            << QByteArray("src/x/X.cpp:7 :: QFile stat( -- the system's /proc\n")
            << "excuses no use any more: src/x/X.cpp:7 :: QFile stat(";
    }
    // An empty `named` asks for exit code 0; any other value asks for exit code 1 and for that
    // text in the output.
    void namesEachCallBesideTheDoor()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, exceptions);
        QFETCH(QString, named);
        const Run run = CheckPlanted(file, text, exceptions);
        if (named.isEmpty()) {
            QVERIFY2(run.code == 0, qPrintable(run.output));
        } else {
            // Exactly 1, so a script that could not be started, with its code of -1, does not pass
            // for one that found a call.
            QVERIFY2(run.code == 1, qPrintable(run.output));
            QVERIFY2(run.output.contains(named), qPrintable(run.output));
        }
    }

    // An alias the door defines in its header is named where a file beside the door uses it.
    void followsAnAliasIntoOtherFiles()
    {
        const Run run =
            CheckPlanted(QStringLiteral("src/x/X.cpp"),
                         "#include \"shell/files/Paths.h\"\n\nvoid f()\n{\n    fs::remove(native);\n}\n", {},
                         "#pragma once\nnamespace fs = std::filesystem;\n");
        QVERIFY2(run.code == 1, qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("src/x/X.cpp:5: fs (an alias)")), qPrintable(run.output));
        // The definition itself lies in the door, so it needs no exception and must not be
        // reported.
        QVERIFY2(!run.output.contains(QStringLiteral("src/shell/files/Paths.h")), qPrintable(run.output));
    }

    // The checkout itself: no call beside the door but those its exceptions name.
    void theCheckoutPasses()
    {
        // Depends on the real sources and their scripts/door-exceptions. A new call beside the
        // door fails here, and so does an exception left behind after its call was moved or
        // removed; the failure message carries the check's output.
        const Run run = Check(QStringLiteral(PELVARION_SOURCE_DIR));
        QVERIFY2(run.code == 0, qPrintable(run.output));
    }

private:
    // A member, so that the tree initTestCase fills stays on disk until the test object is
    // destroyed.
    QTemporaryDir planted_;
    // Set once by initTestCase and then only read, by the two table tests. The other tests keep a
    // local Run of their own.
    Run run_;
};

// A QCoreApplication is enough: the image and dialog classes appear only in planted text, so no
// display is needed. The moc output is included below because the Q_OBJECT class is defined in
// this source and not in a header.
QTEST_GUILESS_MAIN(TestCheckDoor)
#include "test_checkdoor.moc"
