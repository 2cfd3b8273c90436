// The LED combination file read back by position: each value's text, empty lines, commas, faults.

#include "lighting/led/ledcombination.h"
#include "shell/core/RunError.h"
#include "support/TestEnv.h"

using namespace Led;

class TestLedCombination : public QObject {
    Q_OBJECT
private slots:
    void items_data();
    void items();
    void positions_data();
    void positions();
    void roundTrip();
};

void TestLedCombination::items_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("texts"); // "!13" / "!62": the error met at that item
    QTest::newRow("number forms") << QByteArray("100.0\r\n0.5\r\n12\r\n-1 \r\n 700\r\n")
                                  << QStringList{"100", ".5", "12", "-1", "700", "!62"};
    QTest::newRow("empty lines are values")
        << QByteArray("\r\n\r\n5\r\n\r\n") << QStringList{"0", "0", "5", "0", "!62"};
    QTest::newRow("last line without end") << QByteArray("1\r\n2") << QStringList{"1", "2", "!62"};
    QTest::newRow("comma splits a value") << QByteArray("1,5\r\n2\r\n") << QStringList{"1", "5", "2"};
    QTest::newRow("text is no number") << QByteArray("120\r\nabc\r\n") << QStringList{"120", "!13"};
    QTest::newRow("lone line feeds") << QByteArray("3\n\n4\n") << QStringList{"3", "0", "4", "!62"};
}

void TestLedCombination::items()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, texts);
    CombinationReader in(file);
    for (const QString& expected : texts) {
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
    QTest::newRow("half to even") << QByteArray("2.5") << 2;
    QTest::newRow("beyond 16 bits") << QByteArray("40000") << -99;
}

void TestLedCombination::positions()
{
    QFETCH(QByteArray, item);
    QFETCH(int, position);
    CombinationReader in(item + "\r\n");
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
    QCOMPARE(bytes.count("\r\n"), 29);
    CombinationReader in(bytes);
    QCOMPARE(in.NextNumberText(), QStringLiteral("120"));
    QCOMPARE(in.NextNumberText(), QStringLiteral("60.5"));
    for (int i = 1; i <= 9; ++i) {
        QCOMPARE(in.NextPosition(), c.rows[size_t(i)].position);
        QCOMPARE(in.NextNumberText(),
                 c.rows[size_t(i)].count.isEmpty() ? QStringLiteral("0") : c.rows[size_t(i)].count);
        QCOMPARE(in.NextNumberText(),
                 c.rows[size_t(i)].current.isEmpty() ? QStringLiteral("0") : c.rows[size_t(i)].current);
    }
}

PELVARION_TEST_MAIN(TestLedCombination)
#include "test_ledcombination.moc"
