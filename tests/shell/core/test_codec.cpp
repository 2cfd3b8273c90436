/*
 * Checks the step between Unicode text and Windows-1252 bytes, and the reading and writing of
 * files built on it. The character tests take ToAnsi and FromAnsi in both directions and hold
 * IsAnsiEncodable against them, since ToAnsi itself does not tell when it has put a "?". The line
 * tests give raw bytes to the line readers. The file tests work under the data path that init
 * prepares, and one of them lowers the process's file size limit to make a write fail part-way.
 */
#include "shell/core/TextCodec.h"
#include "support/TestEnv.h"

#include <QDir>
#include <csignal>
#include <sys/resource.h>

namespace {
// Limits the size of any file this process writes, so that a write fails part-way as on a full
// disk (this works for every user, root included).
class FileSizeLimit {
public:
    // Past the limit the system sends SIGXFSZ, which ends the process by default; once it is
    // ignored, the write returns an error instead. The signal stays ignored after the object is
    // gone.
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        // Only the soft limit is lowered. The hard one stays as it was, so that the destructor can
        // raise the soft one again without privileges.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};
} // namespace

class TestCodec : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }

    // Windows-1252 leaves a few bytes unassigned, such as 0x81; they too must become one character
    // each and come back unchanged, or a file read and saved again would be altered.
    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = FromAnsi(all);
        QCOMPARE(text.size(), 256);
        QVERIFY(IsAnsiEncodable(text));
        QCOMPARE(ToAnsi(text), all);
    }

    void characters_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("byte");
        // For the assigned bytes from 0x80 to 0x9F the byte differs from the Unicode number (the
        // euro is U+20AC but byte 0x80), whereas "é" is 233 in both.
        QTest::newRow("euro") << QStringLiteral("€") << 0x80;
        QTest::newRow("oe") << QStringLiteral("œ") << 0x9C;
        QTest::newRow("OE") << QStringLiteral("Œ") << 0x8C;
        QTest::newRow("e acute") << QStringLiteral("é") << 0xE9;
        QTest::newRow("e grave") << QStringLiteral("è") << 0xE8;
        QTest::newRow("a grave") << QStringLiteral("à") << 0xE0;
        QTest::newRow("c cedilla") << QStringLiteral("ç") << 0xE7;
        QTest::newRow("pilcrow") << QStringLiteral("¶") << 0xB6;
        QTest::newRow("registered") << QStringLiteral("®") << 0xAE;
        QTest::newRow("degree") << QStringLiteral("°") << 0xB0;
        QTest::newRow("micro") << QStringLiteral("µ") << 0xB5;
        QTest::newRow("right quote") << QStringLiteral("\u2019") << 0x92;
        QTest::newRow("ellipsis") << QStringLiteral("…") << 0x85;
        QTest::newRow("unassigned 0x81 kept") << QStringLiteral("\u0081") << 0x81;
    }
    void characters()
    {
        QFETCH(QString, character);
        QFETCH(int, byte);
        QCOMPARE(ToAnsi(character), QByteArray(1, char(byte)));
        QCOMPARE(FromAnsi(QByteArray(1, char(byte))), character);
    }

    void unencodableCharactersBecomeQuestionMarks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("greek") << QStringLiteral("aΩb") << QByteArray("a?b");
        QTest::newRow("chinese") << QStringLiteral("水") << QByteArray("?");
        // The emoji takes two UTF-16 units in the QString, yet gives one "?", so the bytes may be
        // fewer than QString::size().
        QTest::newRow("emoji is one character") << QStringLiteral("x\U0001F41Fy") << QByteArray("x?y");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    }
    void unencodableCharactersBecomeQuestionMarks()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QVERIFY(!IsAnsiEncodable(text));
        QCOMPARE(ToAnsi(text), bytes);
    }

    void fileRoundTripKeepsAccentsAndLineEnds()
    {
        const QString path = TestEnv::DataPath() + QStringLiteral("/codec.txt");
        const QStringList lines = {QStringLiteral("\"Récif\",\"¶ ® é œ €\""), QString(),
                                   QStringLiteral("Lumière 12.5")};
        QVERIFY(WriteAnsiLines(path, lines));
        const QByteArray bytes = TestEnv::ReadBytes(path);
        // Each line gets \r\n, the last one too, and the empty one is a bare \r\n. The literal is
        // cut after \xE9 because the "c" that follows would be read as a hex digit.
        QCOMPARE(bytes, QByteArray("\"R\xE9" "cif\",\"\xB6 \xAE \xE9 \x9C \x80\"\r\n\r\nLumi\xE8re 12.5\r\n"));
        bool ok = false;
        QCOMPARE(ReadAnsiLinesFromFile(path, &ok), lines);
        QVERIFY(ok);
    }

    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("lf only") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("cr only") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::newRow("last line without end kept") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::newRow("empty lines inside kept") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
        // Only \r followed by \n is a single end. Here \n closes "a" and \r closes an empty line
        // before "b".
        QTest::newRow("lf cr is two ends") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
        // No bytes give no line, while the lone line end of the next row gives one empty line.
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList{""};
    }
    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(ReadAnsiLines(bytes), lines);
    }

    // The records files: the same line ends, and a byte-order mark in front belongs to no line.
    void recordFileLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("mixed ends") << QByteArray("a\r\nb\rc\nd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("mark dropped")
            << QByteArray("\xEF\xBB\xBF\"a\"\r\nb\r\n") << QStringList{"\"a\"", "b"};
        QTest::newRow("mark and lone cr") << QByteArray("\xEF\xBB\xBFx\ry\r") << QStringList{"x", "y"};
        // Away from the start the three bytes are plain Windows-1252 characters, "ï»¿", which the
        // expected text spells in UTF-8.
        QTest::newRow("a mark further on is text")
            << QByteArray("a\r\n\xEF\xBB\xBFz")
            << QStringList{"a", QString::fromUtf8("\xC3\xAF\xC2\xBB\xC2\xBFz")};
        QTest::newRow("mark alone") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    }
    void recordFileLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(ReadRecordLines(bytes), lines);
        QCOMPARE(RecordFileLines(bytes).size(), lines.size());
    }

    void missingFileReadsNothing()
    {
        // An empty list also stands for an empty file, so ok is what tells the failure; it starts
        // true to show that it is cleared.
        bool ok = true;
        QVERIFY(ReadAnsiLinesFromFile(TestEnv::DataPath() + QStringLiteral("/none.txt"), &ok).isEmpty());
        QVERIFY(!ok);
    }

    void appendAddsToTheEnd()
    {
        const QString path = TestEnv::DataPath() + QStringLiteral("/journal");
        QVERIFY(AppendAnsi(path, QStringLiteral("un\r\n")));
        QVERIFY(AppendAnsi(path, QStringLiteral("deux €\r\n")));
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("un\r\ndeux \x80\r\n"));
        QVERIFY(!AppendAnsi(TestEnv::DataPath() + QStringLiteral("/no/such/folder/journal"), QStringLiteral("x")));
    }

    void failedWholeWriteLeavesTheOldFileIntact()
    {
        const QString path = TestEnv::DataPath() + QStringLiteral("/Salinite.par");
        QVERIFY(WriteAnsiLines(path, {QStringLiteral("\"ancien\",\"35\"")}));
        const QByteArray before = TestEnv::ReadBytes(path);
        // 2000 lines of 50 bytes, line ends included, make 100,000 bytes, far past the 4096
        // allowed below.
        const QStringList big(2000, QStringLiteral("\"nouveau\",\"une ligne assez longue pour dépasser\""));
        {
            // The limit holds for the whole process, so the block must end before the later write,
            // which needs the full size.
            FileSizeLimit limit(4096);
            QVERIFY(!WriteAnsiLines(path, big));
        }
        QCOMPARE(TestEnv::ReadBytes(path), before);
        // No half-written temporary file is left beside it (the journal says what failed).
        QStringList files = QDir(TestEnv::DataPath()).entryList(QDir::Files);
        files.removeAll(QStringLiteral("Log"));
        QCOMPARE(files, QStringList{QStringLiteral("Salinite.par")});
        // And once the disk has room again the write goes through.
        QVERIFY(WriteAnsiLines(path, big));
        QCOMPARE(ReadAnsiLinesFromFile(path), big);
    }

    void writeIntoAMissingFolderFails()
    {
        QVERIFY(!WriteFileAtomically(TestEnv::DataPath() + QStringLiteral("/missing/x.txt"), "x"));
    }
};

PELVARION_TEST_MAIN(TestCodec)
#include "test_codec.moc"
