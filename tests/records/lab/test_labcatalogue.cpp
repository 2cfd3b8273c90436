// The laboratory catalogue: how its lines become the element table, and how norms are shown.

#include "LabFixtures.h"
#include "records/lab/elementtable.h"
#include "support/TestEnv.h"

using namespace Lab;

// Drives the catalogue code in stages, from raw bytes to lines, from clear lines to an
// ElementTable, and from a norm to its displayed text. Most cases pass values straight to the
// function under test; the shipped catalogue is instead written scrambled to disk and read back
// through ReadElementTable, so that the stages are also tried together. Slots ending in _data
// supply the rows that Qt feeds to the slot of the same name. The cases share no members, only the
// test environment renewed before each.
class TestLabCatalogue : public QObject {
    Q_OBJECT
private slots:
    // missingCatalogue depends on this: the case before it writes a Labos.key, which must be gone
    // by then.
    void init() { TestEnv::Fresh(); }

    void storedLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crlf") << QByteArray("ab\r\ncd\r\n") << QStringList{"ab", "cd"};
        // Two bytes remain after the first line end, so this unterminated tail is still read.
        QTest::newRow("last without end") << QByteArray("ab\r\ncd") << QStringList{"ab", "cd"};
        // After the line before it the read position stands on the last byte: it is not read.
        QTest::newRow("single last byte") << QByteArray("ab\r\nc") << QStringList{"ab"};
        QTest::newRow("blank line kept") << QByteArray("ab\r\n\r\ncd\r\n") << QStringList{"ab", "", "cd"};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void storedLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QStringList got;
        for (const QByteArray& l : StoredLines(bytes))
            got << QString::fromLatin1(l);
        QCOMPARE(got, lines);
    }

    void rowsAndCount()
    {
        const QStringList lines = {
            "Symbole;L1;L2;L3;L4;L5;L6;Nom;Norme;Cat",
            "Labos;Alpha;Beta;Gamma;Delta;Epsilon;Zeta;x;0;0",
            "KH;kh1;kh2;kh3;kh4;kh5;kh6;Alcalinité;7;1",
            "sans séparateur",
            "Cl;c1;c2;c3;c4;c5;c6;Chlorure;19353;2.5",
            "Na;n1;n2;n3;n4;n5;n6;Sodium;10781;3.5;suite",
            "Xx;a;b;c;d;e;f;Ailleurs;12", // too short: passed over, logged
            "Mg;m1;m2;m3;m4;m5;m6;Magnésium;1284;-0.4",
            ";;;;;;;;-1;1", // empty name and symbol
        };
        const ElementTable t = ElementTableFromClearLines(lines);
        // Nine lines less the two headings give 7, yet only five rows are filled: KH, Cl, Na, Mg
        // and the nameless one, as rows 1 to 5.
        QCOMPARE(t.count, int(lines.size()) - 2); // the line without ";" and the short one count
        QCOMPARE(t.skipped, 1);
        QCOMPARE(t.laboratory(0), QStringLiteral("Alpha"));
        QCOMPARE(t.laboratory(5), QStringLiteral("Zeta"));
        QCOMPARE(t.row(1).symbol, QStringLiteral("KH"));
        // Rows count from 1 but labels from 0, so labels[2] is the line's fourth field.
        QCOMPARE(t.row(1).labels[2], QStringLiteral("kh3"));
        QCOMPARE(t.row(2).name, QStringLiteral("Chlorure"));
        // 2.5 becomes 2, where rounding halves up would give 3.
        QCOMPARE(t.row(2).category, 2);
        QCOMPARE(t.row(3).category, 4); // halves go to the even neighbour
        // The extra field "suite" after the category does not disturb the row.
        QCOMPARE(t.row(3).norm, 10781.0);
        QCOMPARE(t.row(4).symbol, QStringLiteral("Mg"));
        QCOMPARE(t.row(4).category, 0);
        QCOMPARE(t.row(5).norm, -1.0);
        QVERIFY(t.row(5).name.isEmpty());
        QVERIFY(t.row(6).symbol.isEmpty()); // counted but filled by no line
        QCOMPARE(t.row(6).norm, 0.0);
    }

    void tooManyRowsAreNotKept()
    {
        QStringList lines = {"h;;;;;;;;;", "Labos;A;B;C;D;E;F;;0;0"};
        // Both %1 take r, so each norm equals its row number and shows whether a surplus line
        // overwrote the last row.
        for (int r = 1; r <= ElementCount + 3; ++r)
            lines << QStringLiteral("E%1;;;;;;;Nom;%1;1").arg(r);
        const ElementTable t = ElementTableFromClearLines(lines);
        QCOMPARE(t.n(), ElementCount);
        QCOMPARE(t.row(ElementCount).norm, double(ElementCount));
    }

    void normText_data()
    {
        QTest::addColumn<double>("norm");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.05") << 0.05 << "0.050";
        QTest::newRow("5") << 5.0 << "5.00";
        QTest::newRow("12.3") << 12.3 << "12.3";
        QTest::newRow("412") << 412.0 << "412";
        QTest::newRow("1 takes the upper form") << 1.0 << "1.00";
        QTest::newRow("10 takes the upper form") << 10.0 << "10.0";
        QTest::newRow("100 takes the upper form") << 100.0 << "100";
        // The sign still counts when the decimals are chosen: -2 is below 1 and gets three.
        QTest::newRow("negative shows its magnitude") << -2.0 << "2.000";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void normText()
    {
        QFETCH(double, norm);
        QFETCH(QString, text);
        QCOMPARE(NormText(norm), text);
    }

    void shippedCatalogueReadsWholeThroughTheScrambling()
    {
        TestEnv::WriteBytes(TestEnv::DataPath() + "/Labos.key",
                            LabFixtures::Scrambled(LabFixtures::ShippedClearLines()));
        const ElementTable t = ReadElementTable();
        QVERIFY(t.found);
        QCOMPARE(t.n(), ElementCount);
        QCOMPARE(t.skipped, 0);
        for (int k = 0; k < LaboratoryCount; ++k)
            QVERIFY(!t.laboratory(k).isEmpty());
        for (int r = 1; r <= LastWithNorm; ++r)
            QVERIFY2(t.row(r).norm > 0, qPrintable(t.row(r).symbol));
        // Negative norms place PO4 and NO3 beyond LastWithNorm, since the loop above requires
        // positive ones up to it.
        QVERIFY(t.row(PO4).norm < 0);
        QVERIFY(t.row(NO3).norm < 0);
        QCOMPARE(t.row(Na).norm, 10978.0);
        QCOMPARE(t.row(Mg).norm, 1308.0);
    }

    void missingCatalogue() { QVERIFY(!ReadElementTable().found); }

    void safeValNeverRaises()
    {
        // 400 nines exceed the range of a double, and the result is NaN, not infinity.
        QVERIFY(std::isnan(SafeVal(QString(400, u'9'))));
        QCOMPARE(SafeVal(" 12.5abc"), 12.5);
        // Text without a leading number gives 0, so the result alone cannot tell it from a real
        // zero.
        QCOMPARE(SafeVal("n.u."), 0.0);
    }
};

PELVARION_TEST_MAIN(TestLabCatalogue)
#include "test_labcatalogue.moc"
