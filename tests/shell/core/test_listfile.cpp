/*
 * Checks a reader and a writer of comma-separated lines against each other's rules. Raw bytes go
 * into ListReader, whose items and damage flag are compared; chained calls on LineWriter go out to
 * a file, whose bytes are compared before a ListReader counts its items again. Both sides keep one
 * rule: an empty value still takes up an item, so the values after it keep their position. Reading
 * past the last item throws RunError, which is why the loops ask AtEnd before each Next.
 */
#include "shell/core/ListFile.h"
#include "shell/core/RunError.h"
#include "support/TestEnv.h"

#include <limits>

class TestListFile : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }

    void readsItemByItem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("texts and numbers") << QByteArray("\"Flux\",\"1200\"\r\n1.5,-2\r\n")
                                           << QStringList{"Flux", "1200", "1.5", "-2"} << false;
        QTest::newRow("line ends are separators")
            << QByteArray("\"a\"\r\n\"b\"\n\"c\"") << QStringList{"a", "b", "c"} << false;
        QTest::newRow("blanks before items")
            << QByteArray("  \"a\" ,   3 \r\n") << QStringList{"a", "3"} << false;
        QTest::newRow("commas inside quotes")
            << QByteArray("\"1,5\",\"a, b\"") << QStringList{"1,5", "a, b"} << false;
        // Two commas in a row hold an item between them: a,,b gives three items, the middle one
        // empty.
        QTest::newRow("empty items") << QByteArray("\"\",\"\"\r\na,,b") << QStringList{"", "", "a", "", "b"}
                                     << false;
        QTest::newRow("text after a closing quote is dropped")
            << QByteArray("\"a\"xy,\"b\"") << QStringList{"a", "b"} << false;
        // The literal is split before the C because C is a hex digit: unsplit, the compiler would
        // read it as part of the \xb0 escape.
        QTest::newRow("Windows-1252") << QByteArray("\"\xe9t\xe9 \x80\",\"\xb0"
                                                    "C\"")
                                      << QStringList{QStringLiteral("été €"), QStringLiteral("°C")} << false;
        // The line end closes the open quote, so 6.5 is still read and Vol starts afresh on the
        // next line. Only this row expects the damage flag.
        QTest::newRow("quote left open ends at its line") << QByteArray("\"KH\",\"6.5\r\n\"Vol\",\"90\"\r\n")
                                                          << QStringList{"KH", "6.5", "Vol", "90"} << true;
        // A line end after a comma closes an empty item, while one after a finished item adds
        // nothing: the first line gives KH and an empty item, not KH alone.
        QTest::newRow("a comma ending its line holds an empty item")
            << QByteArray("\"KH\",\r\n\"KE\",5\r\n") << QStringList{"KH", "", "KE", "5"} << false;
        // After the 1 is read, AtEnd must still say no, though only a comma and blanks are left.
        QTest::newRow("a comma ending the file holds an empty item")
            << QByteArray("1, \t") << QStringList{"1", ""} << false;
        QTest::newRow("empty file") << QByteArray("") << QStringList{} << false;
        QTest::newRow("blank lines only") << QByteArray("\r\n  \r\n") << QStringList{} << false;
    }
    void readsItemByItem()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, items);
        QFETCH(bool, damaged);
        ListReader in(bytes);
        QStringList read;
        while (!in.AtEnd())
            read << in.Next();
        QCOMPARE(read, items);
        QCOMPARE(in.Damaged(), damaged);
    }

    void readingPastTheEndIsErrorSixtyTwo()
    {
        // The closing line end is no item of its own, so the second Next already has nothing to
        // read.
        ListReader in(QByteArray("\"KH\"\r\n"));
        QCOMPARE(in.Next(), QStringLiteral("KH"));
        try {
            in.Next();
            QFAIL("no error past the end");
        } catch (const RunError& e) {
            QCOMPARE(e.number, 62);
        }
    }

    void numbersAndWholeLines()
    {
        // Reading the number that ends the first line also uses up its line end; otherwise the
        // first NextLine would return an empty line. NextLine keeps inner blanks as they stand,
        // and returns a last line that has no line end.
        ListReader in(QByteArray("\" 2.5\",-.75\r\nBac 1  120 L\r\nfin"));
        QCOMPARE(in.NextNumber(), 2.5);
        QCOMPARE(in.NextNumber(), -0.75);
        QCOMPARE(in.NextLine(), QStringLiteral("Bac 1  120 L"));
        QCOMPARE(in.NextLine(), QStringLiteral("fin"));
        QVERIFY(in.AtEnd());
        QVERIFY_THROWS_EXCEPTION(RunError, in.NextLine());
    }

    void openMissingFileReadsNothing()
    {
        ListReader in;
        QVERIFY(!in.Open(TestEnv::DataPath() + QStringLiteral("/absent.par")));
        QVERIFY(in.AtEnd());
    }

    void listLines_data()
    {
        // The first column is only a key by which listLines picks its calls; a key it does not
        // test for falls to the accents branch.
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << "text" << QByteArray("\"KH\",\"8\"\r\n");
        QTest::newRow("quote dropped") << "quote" << QByteArray("\"Note\",\"le grand bac\"\r\n");
        QTest::newRow("numbers") << "numbers" << QByteArray("2.5,-.75,0,1000000,3\r\n");
        QTest::newRow("accents") << "accents" << QByteArray("\"R\xe9glage\",\"\x80\"\r\n");
        // A carriage return and line feed together become one blank, and either alone becomes one
        // too.
        QTest::newRow("line breaks stay on the line")
            << "breaks" << QByteArray("\"deux lignes\",\"a b c\"\r\n");
        QTest::newRow("no NaN nor infinity written") << "nonfinite" << QByteArray("1,,,2\r\n");
        // A bare empty value alone on its line would leave a blank line, which the reader takes
        // for no item at all; the pair of quotes keeps it countable.
        QTest::newRow("a non-finite value first on its line keeps its place")
            << "nonfinite first" << QByteArray("\"\",2\r\n\"\"\r\n");
    }
    void listLines()
    {
        QFETCH(QString, written);
        QFETCH(QByteArray, bytes);
        LineWriter out;
        if (written == QStringLiteral("text"))
            out.Text(QStringLiteral("KH")).Text(QStringLiteral("8")).EndLine();
        else if (written == QStringLiteral("quote"))
            out.Text(QStringLiteral("Note")).Text(QStringLiteral("le \"grand\" bac")).EndLine();
        else if (written == QStringLiteral("numbers"))
            out.Number(2.5).Number(-0.75).Number(0).Number(1e6).Raw(QStringLiteral("3")).EndLine();
        else if (written == QStringLiteral("breaks"))
            out.Text(QStringLiteral("deux\r\nlignes")).Text(QStringLiteral("a\nb\rc")).EndLine();
        else if (written == QStringLiteral("nonfinite"))
            out.Number(1)
                .Number(std::numeric_limits<double>::quiet_NaN())
                .Number(-std::numeric_limits<double>::infinity())
                .Number(2)
                .EndLine();
        else if (written == QStringLiteral("nonfinite first"))
            out.Number(std::numeric_limits<double>::quiet_NaN())
                .Number(2)
                .EndLine()
                .Number(std::numeric_limits<double>::infinity())
                .EndLine();
        else
            out.Text(QStringLiteral("Réglage")).Text(QStringLiteral("€")).EndLine();
        const QString path = TestEnv::DataPath() + QStringLiteral("/out.par");
        QVERIFY(out.WriteTo(path));
        QCOMPARE(TestEnv::ReadBytes(path), bytes);
        // What one writes, the other reads back.
        ListReader in;
        QVERIFY(in.Open(path));
        int count = 0;
        while (!in.AtEnd()) {
            in.Next();
            ++count;
        }
        // Each item written is followed by one comma or one line end: 1,,,2 has three commas and
        // one line end, so four items. This holds as long as no row puts a comma inside a text.
        QCOMPARE(count, int(bytes.count(',')) + int(bytes.count("\r\n")));
        QVERIFY(!in.Damaged());
    }

    void printedLines()
    {
        LineWriter out;
        // Zone pads with blanks to the next multiple of 14 columns: abc gets 11. A number takes a
        // leading blank or its minus sign, and a blank after it.
        out.Print(QStringLiteral("abc")).Zone().PrintInt(5).PrintInt(-12).PrintLine();
        // Text that ends exactly on column 14 still moves on a whole zone, so 14 blanks follow and
        // y starts after column 28.
        out.Print(QString(14, u'x')).Zone().Print(QStringLiteral("y")).EndLine();
        out.PrintInt(0).Zone().PrintLine(QStringLiteral("fin"));
        QCOMPARE(out.Contents(), QStringLiteral("abc           ") + QStringLiteral(" 5 -12 \r\n") +
                                     QString(14, u'x') + QString(14, u' ') + QStringLiteral("y\r\n") +
                                     QStringLiteral(" 0 ") + QString(11, u' ') + QStringLiteral("fin\r\n"));
    }

    void writeReplacesWholeFileOrFails()
    {
        const QString path = TestEnv::DataPath() + QStringLiteral("/out.par");
        // The old content is far longer than the five bytes written next, so any of it left behind
        // would show in the comparison.
        TestEnv::WriteBytes(path, QByteArray(200, 'z'));
        LineWriter out;
        out.Text(QStringLiteral("a")).EndLine();
        QVERIFY(out.WriteTo(path));
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("\"a\"\r\n"));
        QVERIFY(!out.WriteTo(TestEnv::DataPath() + QStringLiteral("/no/such/folder/out.par")));
    }
};

PELVARION_TEST_MAIN(TestListFile)
#include "test_listfile.moc"
