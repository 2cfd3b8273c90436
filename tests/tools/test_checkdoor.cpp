// The check of the file work beside the door (scripts/check-door), run on a checkout of the test's own:
// a call on the system's file classes outside src/shell/files/ is named with its file and line and
// fails the check, whatever class or form it takes; one in the door, in a comment or a text, an
// include alone, or one the exceptions name with a reason passes; an exception without its reason,
// or one that excuses nothing any more, fails.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int code = -1;
    QString output;
};

void Write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

Run Check(const QString& root)
{
    QProcess check;
    check.start(QStringLiteral("python3"),
                {QStringLiteral(PELVARION_SOURCE_DIR "/scripts/check-door"), root});
    Run run;
    if (!check.waitForFinished(-1))
        return run;
    run.code = check.exitCode();
    run.output = QString::fromUtf8(check.readAllStandardOutput());
    return run;
}

} // namespace

class TestCheckDoor : public QObject {
    Q_OBJECT
private slots:
    void namesEachCallBesideTheDoor_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("exceptions");
        QTest::addColumn<QString>("named"); // what the check names, empty when it passes

        const QByteArray head = "#include <QFile>\n#include <QDir>\n\nvoid f(const QString& path)\n{\n";
        QTest::newRow("an open") << "src/chemistry/Balling.cpp" << head + "    QFile file(path);\n}\n"
                                 << QByteArray() << "src/chemistry/Balling.cpp:6: QFile";
        QTest::newRow("a static call") << "src/shell/tool/Tool.cpp" << head + "    QFile::remove(path);\n}\n"
                                       << QByteArray() << "src/shell/tool/Tool.cpp:6: QFile";
        QTest::newRow("a folder made") << "src/records/lab/Lab.cpp" << head + "    QDir().mkpath(path);\n}\n"
                                       << QByteArray() << "src/records/lab/Lab.cpp:6: QDir";
        QTest::newRow("a look") << "src/x/X.h" << head + "    return QFileInfo(path).isDir();\n}\n"
                                << QByteArray() << "src/x/X.h:6: QFileInfo";
        QTest::newRow("a listing") << "src/x/X.cpp" << head + "    QDirIterator it(path);\n}\n"
                                   << QByteArray() << "src/x/X.cpp:6: QDirIterator";
        QTest::newRow("a save") << "src/x/X.cpp" << head + "    QSaveFile s(path);\n}\n"
                                << QByteArray() << "src/x/X.cpp:6: QSaveFile";
        QTest::newRow("the standard library's")
            << "src/x/X.cpp" << QByteArray("void f()\n{\n    std::filesystem::remove(\"/d/x\");\n}\n")
            << QByteArray() << "src/x/X.cpp:3: std::filesystem";
        QTest::newRow("in the door") << "src/shell/files/Door.cpp" << head + "    QFile file(path);\n}\n"
                                     << QByteArray() << QString();
        QTest::newRow("in comments and texts")
            << "src/x/X.cpp"
            << head + "    // QFile file(path);\n    /* QDir().mkpath(path);\n QFileInfo */\n"
                      "    Log(\"QFile::remove(path)\");\n    char c = 'Q';\n}\n"
            << QByteArray() << QString();
        QTest::newRow("an include alone") << "src/x/X.cpp" << head + "}\n" << QByteArray() << QString();
        QTest::newRow("a whole file excused")
            << "src/x/X.cpp" << head + "    QFile file(path);\n}\n"
            << QByteArray("# never a keeper's\nsrc/x/X.cpp -- the system's /proc\n") << QString();
        QTest::newRow("a line excused")
            << "src/x/X.cpp" << head + "    QFile stat(path);\n}\n"
            << QByteArray("src/x/X.cpp :: QFile stat( -- the system's /proc\n") << QString();
        QTest::newRow("another line than the one excused")
            << "src/x/X.cpp" << head + "    QFile stat(path);\n    QFile::remove(path);\n}\n"
            << QByteArray("src/x/X.cpp :: QFile stat( -- the system's /proc\n") << "src/x/X.cpp:7: QFile";
        QTest::newRow("an exception without its reason")
            << "src/x/X.cpp" << head + "    QFile file(path);\n}\n"
            << QByteArray("src/x/X.cpp\n") << "an exception without its reason";
        QTest::newRow("an exception that excuses nothing")
            << "src/x/X.cpp" << head + "}\n"
            << QByteArray("src/x/X.cpp -- the system's /proc\n") << "excuses no use any more: src/x/X.cpp";
    }
    void namesEachCallBesideTheDoor()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, exceptions);
        QFETCH(QString, named);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        Write(root.path() + u'/' + file, text);
        Write(root.path() + QStringLiteral("/src/shell/files/PathText.cpp"), "#include <QDir>\nQDir d;\n");
        if (!exceptions.isEmpty())
            Write(root.path() + QStringLiteral("/scripts/door-exceptions"), exceptions);
        const Run run = Check(root.path());
        if (named.isEmpty()) {
            QVERIFY2(run.code == 0, qPrintable(run.output));
        } else {
            QVERIFY2(run.code == 1, qPrintable(run.output));
            QVERIFY2(run.output.contains(named), qPrintable(run.output));
        }
    }

    // The checkout itself: no call beside the door but those its exceptions name.
    void theCheckoutPasses()
    {
        const Run run = Check(QStringLiteral(PELVARION_SOURCE_DIR));
        QVERIFY2(run.code == 0, qPrintable(run.output));
    }
};

QTEST_GUILESS_MAIN(TestCheckDoor)
#include "test_checkdoor.moc"
