// The LED combination file read back by position: each value's text, empty lines, commas, faults.

#include "lighting/led/ledcombination.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "support/TestEnv.h"

#include <cmath>

using namespace Led;

// Feeds byte arrays held in memory to the combination reader and writer and compares what comes
// back. Qt Test runs each private slot once per row of its matching _data slot. The item tests
// read through CombinationReader, where a fault arrives as a thrown RunError; the whole-file tests
// go through ReadCombinationBytes, which reports the fault in its result instead.
// WriteCombinationBytes supplies the input of the round trips, so a change of layout has to be
// made in writer and reader together.
class TestLedCombination : public QObject {
    Q_OBJECT
private slots:
    void items_data();
    void items();
    void positions_data();
    void positions();
    void roundTrip();
    void storedBoxTexts_data();
    void storedBoxTexts();
    void readWholeFirst_data();
    void readWholeFirst();
};

void TestLedCombination::items_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("texts"); // "!13" / "!62": the error met at that item
    // Values come back normalised: "100.0" loses its zero decimal, "0.5" its leading zero, and the
    // spaces around -1 and 700 go. The sixth read finds no data and raises 62.
    QTest::newRow("number forms") << QByteArray("100.0\r\n0.5\r\n12\r\n-1 \r\n 700\r\n")
                                  << QStringList{"100", ".5", "12", "-1", "700", "!62"};
    // Four line ends make four values, the empty ones reading as 0; the last line end opens no
    // fifth value.
    QTest::newRow("empty lines are values")
        << QByteArray("\r\n\r\n5\r\n\r\n") << QStringList{"0", "0", "5", "0", "!62"};
    QTest::newRow("last line without end") << QByteArray("1\r\n2") << QStringList{"1", "2", "!62"};
    // A comma ends a value just as a line end does, so the "2" of the second line becomes the
    // third item.
    QTest::newRow("comma splits a value") << QByteArray("1,5\r\n2\r\n") << QStringList{"1", "5", "2"};
    QTest::newRow("text is no number") << QByteArray("120\r\nabc\r\n") << QStringList{"120", "!13"};
    QTest::newRow("lone line feeds") << QByteArray("3\n\n4\n") << QStringList{"3", "0", "4", "!62"};
    // Saved again by an editor: the mark in front belongs to no value.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "120\r\n60\r\n")
                                     << QStringList{"120", "60", "!62"};
}

void TestLedCombination::items()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, texts);
    CombinationReader in(file);
    for (const QString& expected : texts) {
        // An error item closes its row: the reader is not used again after it has thrown.
        if (expected.startsWith(u'!')) {
            try {
                in.NextNumberText();
                QFAIL("no error");
            } catch (const RunError& e) {
                QCOMPARE(e.number, expected.mid(1).toInt());
            }
            return;
        }
        QCOMPARE(in.NextNumberText(), expected);
    }
}

void TestLedCombination::positions_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<int>("position"); // -99: overflow
    QTest::newRow("printed") << QByteArray(" 3 ") << 3;
    QTest::newRow("no selection") << QByteArray("-1 ") << -1;
    // A half goes to the even neighbour, so 2.5 gives 2 and not 3.
    QTest::newRow("half to even") << QByteArray("2.5") << 2;
    // 40000 exceeds 32767, the largest signed 16-bit number, and must raise error 6.
    QTest::newRow("beyond 16 bits") << QByteArray("40000") << -99;
}

void TestLedCombination::positions()
{
    QFETCH(QByteArray, item);
    QFETCH(int, position);
    CombinationReader in(item + "\r\n");
    // The marker -99 checks both ways: a position returned for 40000 fails here, and an error
    // raised for an ordinary row fails in the handler.
    try {
        QCOMPARE(in.NextPosition(), position);
    } catch (const RunError& e) {
        QCOMPARE(position, -99);
        QCOMPARE(e.number, 6);
    }
}

void TestLedCombination::roundTrip()
{
    Combination c;
    c.length = QStringLiteral("120");
    c.width = QStringLiteral("60.5");
    c.rows[1] = {3, QStringLiteral("12"), QStringLiteral("700")};
    c.rows[2] = {0, QString(), QString()};
    const QByteArray bytes = WriteCombinationBytes(c);
    QVERIFY(bytes.startsWith("120\r\n60.5\r\n 3 \r\n12\r\n700\r\n 0 \r\n\r\n\r\n-1 \r\n\r\n\r\n"));
    // Two sizes plus nine rows of three values make 2 + 9 × 3 = 29 lines, whether or not a row is
    // filled.
    QCOMPARE(bytes.count("\r\n"), 29);
    CombinationReader in(bytes);
    QCOMPARE(in.NextNumberText(), QStringLiteral("120"));
    QCOMPARE(in.NextNumberText(), QStringLiteral("60.5"));
    for (int i = 1; i <= 9; ++i) {
        QCOMPARE(in.NextPosition(), c.rows[size_t(i)].position);
        // An empty text is written as an empty line, which reads back as "0", so the comparison
        // swaps the two.
        QCOMPARE(in.NextNumberText(),
                 c.rows[size_t(i)].count.isEmpty() ? QStringLiteral("0") : c.rows[size_t(i)].count);
        QCOMPARE(in.NextNumberText(),
                 c.rows[size_t(i)].current.isEmpty() ? QStringLiteral("0") : c.rows[size_t(i)].current);
    }
}

// What a box is saved as reads back as the number the window read from the box.
void TestLedCombination::storedBoxTexts_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("stored");
    QTest::newRow("a count") << "12"
                             << "12";
    QTest::newRow("kept as typed") << "0.50"
                                   << "0.50";
    QTest::newRow("empty") << ""
                           << "";
    // Without a digit there is no number: the box is stored empty and reads back as 0.
    QTest::newRow("a lone point") << "."
                                  << "";
    QTest::newRow("a lone minus") << "-"
                                  << "";
    QTest::newRow("minus and point") << "-."
                                     << "";
    QTest::newRow("a point after the figure") << "5."
                                              << "5.";
    QTest::newRow("a minus after the figure") << "5-"
                                              << "5";
    QTest::newRow("a minus inside") << "1-2"
                                    << "1";
    // Stored as typed, the comma would split the value in two and shift every later item by one.
    QTest::newRow("a decimal comma") << "1,5"
                                     << "1.5";
    QTest::newRow("beyond the double range") << QString(400, u'9') << "";
    // A line end left inside the text would shift the later items in the same way.
    QTest::newRow("a line end inside") << "1\n2"
                                       << "12";
}

void TestLedCombination::storedBoxTexts()
{
    QFETCH(QString, box);
    QFETCH(QString, stored);
    QCOMPARE(StoredNumberText(box), stored);
    Combination c;
    c.length = box;
    // The same text goes into a size, a count and a current, so the three kinds of box are shown
    // to be stored alike.
    c.rows[1] = {1, box, box};
    const QByteArray bytes = WriteCombinationBytes(c);
    const CombinationRead read = ReadCombinationBytes(bytes, 5);
    QVERIFY2(read.whole, qPrintable(read.damage));
    // 400 nines lie beyond a double; such a box counts as 0, in line with the empty text stored
    // for it.
    const double typed = std::isfinite(TypedNumber(box)) ? TypedNumber(box) : 0;
    for (const QString& back : {read.values.length, read.values.rows[1].count, read.values.rows[1].current})
        QCOMPARE(Val(back), typed);
}

// A file is read to its end before the window takes anything: the values read before a fault are
// counted, and a position beyond the catalogue is a fault.
void TestLedCombination::readWholeFirst_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("whole");
    Combination c;
    c.length = "120";
    c.rows[1] = {3, "12", "700"};
    const QByteArray written = WriteCombinationBytes(c);
    QTest::newRow("as written") << written << 29 << true;
    QTest::newRow("byte-order mark in front") << "\xEF\xBB\xBF" + written << 29 << true;
    // Everything before the first unused row stays: two sizes, then position, count and current,
    // hence 5 items.
    QTest::newRow("cut after the first row") << written.left(written.indexOf("-1 ")) << 5 << false;
    // Both sizes and the position are read before the lone point fails, hence 3. The search text
    // includes the line end, so the "12" in "120" is left alone.
    QTest::newRow("a count that is no number")
        << QByteArray(written).replace("12\r\n", ".\r\n") << 3 << false;
    // Position 6 exceeds the limit of 5 passed to the reader, and a refused position is not
    // counted: only the two sizes are.
    QTest::newRow("a position beyond the list") << QByteArray(written).replace(" 3 ", " 6 ") << 2 << false;
    QTest::newRow("empty") << QByteArray() << 0 << false;
}

void TestLedCombination::readWholeFirst()
{
    QFETCH(QByteArray, file);
    const CombinationRead read = ReadCombinationBytes(file, 5);
    QTEST(read.items, "items");
    QTEST(read.whole, "whole");
    // The damage text is filled exactly when the file was not read whole.
    QCOMPARE(read.damage.isEmpty(), read.whole);
    if (read.whole) {
        QCOMPARE(read.values.length, QStringLiteral("120"));
        QCOMPARE(read.values.rows[1].position, 3);
        QCOMPARE(read.values.rows[1].count, QStringLiteral("12"));
    }
}

PELVARION_TEST_MAIN(TestLedCombination)
#include "test_ledcombination.moc"
