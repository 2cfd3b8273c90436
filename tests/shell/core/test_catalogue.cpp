// Catalogue decoding: the key positions, the wrap-around of the codes, damaged lines, the reading
// convention, and the encoder our build uses as its exact inverse.

#include "support/TestEnv.h"

#include "shell/core/Catalogue.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"

namespace {

// The key's characters by their Windows-1252 codes, written out here rather than taken from the
// program, so that a wrong key position in the decoder shows.
int KeyCode(int zeroBased)
{
    // The cast to unsigned keeps codes above 127 positive: where char is signed, "ë" (0xEB) would
    // count as -21 instead of 235 and spoil the sums built on it.
    return static_cast<unsigned char>(ToAnsi(KCatalogueKey)[zeroBased]);
}

// The result of EncryptBytes is not passed on, and a refused text leaves the bytes empty, so
// callers give only text that can be encoded at its positions.
QByteArray Encode(const QString& clear)
{
    QByteArray out;
    EncryptBytes(ToAnsi(clear), KCatalogueShift, out);
    return out;
}

QString LogText()
{
    return FromAnsi(TestEnv::ReadBytes(LogFilePath()));
}

} // namespace

// Qt Test runs the private slots as tests, except init and the slots ending in _data, which fill a
// table for their namesake. The namesake then runs once per row, and its QFETCH names and types
// must match the columns.
class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void init() { TestEnv::Fresh(); }

    void keyPositions()
    {
        QCOMPARE(KCatalogueKey.size(), 80);
        // Position 1 goes with the key's 2nd character, 79 with the 80th, 80 with the 1st, 81 with the 2nd.
        QByteArray line(81, char(0));
        // The direct code when it fits in a byte, else the one that goes through the wrap-around.
        const auto put = [&](int position, char clear, int keyIndex) {
            // An "a" (97) over the key code 235 gives 364, too large for a byte, so 97 + 235 - 192
            // = 140 is stored. Decoding takes 140 - 235 - 32 = -127, and adding 224 gives 97
            // again.
            const int direct = clear + KeyCode(keyIndex) + 32;
            line[position - 1] = char(direct <= 255 ? direct : clear + KeyCode(keyIndex) - 192);
        };
        // All places are filled first so that each key character takes part; p % 80 gives 0 at
        // position 80 and 1 at position 81.
        for (int p = 1; p <= 81; ++p)
            put(p, 'a', p % 80);
        // Positions 1 and 81 share key index 1, so "F" and "Z" show that the key starts over after
        // 80 places.
        put(1, 'F', 1);
        put(79, 'X', 79);
        put(80, 'Y', 0);
        put(81, 'Z', 1);
        const QString text = Decrypt(line, 32);
        QCOMPARE(text.size(), 81);
        QCOMPARE(text.at(0), u'F');
        QCOMPARE(text.mid(78), QStringLiteral("XYZ"));
        QCOMPARE(text.mid(1, 77), QString(77, u'a'));
    }

    void decodesCodes_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("cipher");
        QTest::addColumn<int>("clear");
        // e = a - k - 32; below 32 it wraps by 256 - 32.
        QTest::newRow("direct") << 1 << ('A' + KeyCode(1) + 32) << int('A');
        // The result is exactly 32, the smallest one that must not wrap; wrapping it as well would
        // give 256, which is no byte.
        QTest::newRow("lowest direct") << 1 << (32 + KeyCode(1) + 32) << 32;
        QTest::newRow("wrapped accent") << 1 << (0xE9 + KeyCode(1) - 192) << 0xE9;
        QTest::newRow("wrapped zero cipher") << 2 << 0 << (0 - KeyCode(2) - 32 + 224);
        QTest::newRow("highest key character") << 77 << 255 << (255 - KeyCode(77) - 32 + 224);
    }
    void decodesCodes()
    {
        QFETCH(int, position);
        QFETCH(int, cipher);
        QFETCH(int, clear);
        // The filler puts the tested byte at its position, since the position alone chooses the
        // key character; for position 1 it is empty.
        QByteArray line = Encode(QString(position - 1, u'a'));
        line.append(char(cipher));
        int failed = -1;
        const QByteArray out = DecryptBytes(line, 32, &failed);
        QCOMPARE(failed, 0);
        QCOMPARE(int(static_cast<unsigned char>(out.at(position - 1))), clear);
    }

    void damagedLineIsRefused()
    {
        QCOMPARE(KeyCode(77), 0xEB); // "ë": only such key characters can meet a damaged code
        QByteArray line = Encode(QStringLiteral("Marque;") + QString(69, u'x'));
        line.append(char(5)); // position 77: 5 - 235 - 32 = -262, -262 + 224 is still below 0
        int failed = 0;
        QCOMPARE(DecryptBytes(line, 32, &failed).size(), 76); // what came before the damage
        QCOMPARE(failed, 77);
        G_ParFile = QStringLiteral("/data/Tanks.key");
        QCOMPARE(Decrypt(line, 32, &failed), QString()); // a reader then skips the line, and counts it
        QCOMPARE(failed, 77);
        // Decoding alone reports through the failed position and writes nothing to the journal;
        // the entry comes from the reading functions tested further down.
        QVERIFY(LogText().isEmpty());
    }

    void emptyLineDecodesToNothing() { QCOMPARE(Decrypt(QByteArray(), 32), QString()); }

    void readsByTheCommonConvention()
    {
        // The text is 80 characters long, so index 76 is position 77, where 3 - 235 - 32 + 224 =
        // -40 cannot be a byte.
        QByteArray damaged = Encode(QStringLiteral("Abîmé;1;2;") + QString(70, u'x'));
        damaged[76] = char(3);
        // Six lines: a record, an empty one, a damaged one, one without ";", a record with text
        // after its last ";", and a record with no line end. The line ends are added unencoded, as
        // the key starts again at each line.
        const QByteArray file = Encode(QStringLiteral("Récifor 60;60;40;")) + "\r\n" + "\r\n" + damaged +
                                "\r\n" + Encode(QStringLiteral("pas de séparateur")) + "\r\n" +
                                Encode(QStringLiteral("Lagonette;45;45;50")) + "\r\n" +
                                Encode(QStringLiteral("Dernière;1;")); // no line end at the end of the file
        TestEnv::WriteBytes(TestEnv::DataPath() + "/Tanks.key", file);
        const CatalogueFile cat = ReadCatalogue(QStringLiteral("Tanks.key"));
        QVERIFY(cat.found);
        QCOMPARE(G_ParFile, TestEnv::DataPath() + "/Tanks.key");
        QCOMPARE(cat.lineCount, 6);
        QCOMPARE(cat.records.size(), size_t(3));
        QCOMPARE(cat.records[0], (QStringList{QStringLiteral("Récifor 60"), "60", "40"}));
        QCOMPARE(cat.records[1],
                 (QStringList{"Lagonette", "45", "45"})); // the text after the last ";" is no field
        QCOMPARE(cat.records[2], (QStringList{QStringLiteral("Dernière"), "1"}));
        QCOMPARE(Field(cat.records[1], 2), QStringLiteral("45"));
        QCOMPARE(Field(cat.records[1], 3), QString());
        QVERIFY(LogText().contains(QStringLiteral("Tanks.key ligne 3 ignorée : ligne illisible au caractère 77")));
    }

    // However many lines a reader skips, the journal gets one entry that counts them.
    void skippedLinesCostOneJournalEntry_data()
    {
        QTest::addColumn<int>("damaged");
        QTest::addColumn<QString>("logged"); // "" : nothing
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("Pumps.key ligne 2 ignorée : ligne illisible au caractère 77");
        QTest::newRow("two thousand")
            << 2000
            << QStringLiteral("Pumps.key : 2000 lignes ignorées ; la première : Pumps.key ligne 2 ignorée : "
                              "ligne illisible au caractère 77");
    }
    void skippedLinesCostOneJournalEntry()
    {
        QFETCH(int, damaged);
        QFETCH(QString, logged);
        QByteArray line = Encode(QStringLiteral("Marque;") + QString(69, u'x'));
        line.append(char(5)); // does not decode at position 77
        QByteArray file = Encode(QStringLiteral("Bonne;1;2;")) + "\r\n";
        for (int k = 0; k < damaged; ++k)
            file += line + "\r\n";
        // The callback accepts a line holding ";" and counts it in the same expression: ++records
        // is at least 1, hence true. The final 1 shows that no damaged line was accepted.
        int records = 0;
        const CatalogueRecords read =
            ReadCatalogueRecords(file, QStringLiteral("Pumps.key"), QStringLiteral("Form_Load dans Pompes"),
                                 [&records](const QString& text, QString&) { return text.contains(u';') && ++records; });
        QCOMPARE(records, 1);
        QCOMPARE(read.skipped.size(), damaged);
        const QString log = LogText();
        // Each entry carries one such rule line, so counting them counts the entries: 1 for 2000
        // skipped lines as for a single one.
        QCOMPARE(log.count(QStringLiteral("\r\n==========")), logged.isEmpty() ? 0 : 1);
        if (!logged.isEmpty())
            QVERIFY2(log.contains(QStringLiteral("Form_Load dans Pompes")) && log.contains(logged), qPrintable(log));
    }

    void missingCatalogueIsNotFound()
    {
        const CatalogueFile cat = ReadCatalogue(QStringLiteral("Pumps.key"));
        QVERIFY(!cat.found);
        QVERIFY(cat.records.empty());
    }

    void encoderIsTheInverse_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::newRow("plain") << "Hydrofin;Flux 2000;2000;250;-3;-0.02;25";
        QTest::newRow("accents") << QStringLiteral("Récifor Lagon;Océane;Ø Flux;Magnésium;µg");
        QTest::newRow("longer than the key") << QString(200, u'z') + ";";
        QTest::newRow("every printable character") << [] {
            QString s;
            for (int c = 32; c < 127; ++c)
                s += QChar(c);
            return s;
        }();
        // An empty text succeeds with empty bytes, so it is the returned bool, not the size, that
        // tells a refusal.
        QTest::newRow("empty") << QString();
    }
    void encoderIsTheInverse()
    {
        QFETCH(QString, clear);
        QByteArray cipher;
        int failed = -1;
        QVERIFY(EncryptBytes(ToAnsi(clear), 32, cipher, &failed));
        QCOMPARE(failed, 0);
        QCOMPARE(cipher.size(), ToAnsi(clear).size());
        // A carriage return or line feed among the codes would cut the line in two when the file
        // is read.
        QVERIFY(!cipher.contains('\r') && !cipher.contains('\n'));
        QCOMPARE(Decrypt(cipher, 32), clear);
    }

    // For "é" over "ë" both possible codes are too large for a byte: 233 + 235 + 32 = 500 and 233
    // + 235 - 192 = 276.
    void encoderRefusesWhatCannotBeEncoded_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::addColumn<int>("position");
        // At position 77 the key holds "ë" (235): "é" (233) has no code from 0 to 255 there.
        QTest::newRow("accent at an accented key place") << QString(76, u'a') + QStringLiteral("é") << 77;
        // A tab (9) would come back below 32 and be wrapped to 9 + 224 = 233, "é", so characters
        // under 32 have no faithful code.
        QTest::newRow("tab") << QStringLiteral("a\tb") << 2;
        QTest::newRow("control character") << QString(QChar(1)) << 1;
    }
    void encoderRefusesWhatCannotBeEncoded()
    {
        QFETCH(QString, clear);
        QFETCH(int, position);
        // The earlier content shows that a refusal empties the output, leaving no partly encoded
        // line to be written.
        QByteArray cipher = "left over";
        int failed = 0;
        QVERIFY(!EncryptBytes(ToAnsi(clear), 32, cipher, &failed));
        QCOMPARE(failed, position);
        QVERIFY(cipher.isEmpty());
    }

    void everySampleLineRoundTrips_data()
    {
        QTest::addColumn<QString>("line");
        const QDir dir(QStringLiteral(PELVARION_SOURCE_DIR) + "/data/catalogues");
        for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
            const QStringList lines = QString::fromUtf8(TestEnv::ReadBytes(dir.filePath(name))).split(u'\n');
            for (int n = 0; n < lines.size(); ++n)
                if (!lines[n].isEmpty())
                    QTest::addRow("%s:%d", qPrintable(name), n + 1) << QString(lines[n]).remove(u'\r');
        }
    }
    void everySampleLineRoundTrips()
    {
        QFETCH(QString, line);
        // Checked before the round trip because ToAnsi puts "?" for a character it lacks without
        // saying so.
        QVERIFY(IsAnsiEncodable(line));
        QByteArray cipher;
        QVERIFY(EncryptBytes(ToAnsi(line), KCatalogueShift, cipher));
        QCOMPARE(Decrypt(cipher, KCatalogueShift), line);
        QVERIFY(line.contains(u';'));
    }

    void catalogueCheck_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("records") << Encode("A;1;") + "\r\n" + Encode("B;2;") + "\r\n" << true;
        QTest::newRow("record after an empty line") << "\r\n" + Encode("A;1;") << true;
        QTest::newRow("no record") << Encode("rien") + "\r\n" << false;
        // The literal is cut after the second \xe9 because a hex escape takes in the hex digits
        // that follow, and the "e" of "essayez" is one.
        QTest::newRow("error page")
            << QByteArray("<html><head><title>500 Internal Server Error</title></head><body><h1>Erreur</h1>"
                          "<p>Le script a rencontr\xe9 une erreur; r\xe9"
                          "essayez.</p></body></html>\r\n")
            << false;
        QTest::newRow("nothing") << QByteArray() << false;
        // 1E400 is beyond a double, whose largest value is about 1.8E308; one such field refuses
        // the whole file, although its first record is good.
        QTest::newRow("number beyond the range") << Encode("A;1;") + "\r\n" + Encode("B;1E400;") << false;
        QTest::newRow("310 digits") << Encode("A;" + QByteArray(310, '9') + ";") << false;
        // 7.2E121 fits a double but not a single, which ends near 3.4E38; the 3E38 of the next row
        // is just within it.
        QTest::newRow("infinite once single") << Encode("A;72e120;") << false;
        QTest::newRow("large but single") << Encode("A;3E38;-1;1.5e-3;") << true;
        // The field is not a number as a whole, so its leading 1E400 is not held to the range.
        QTest::newRow("name starting with digits") << Encode("1E400 Pro;60;") << true;
    }
    void catalogueCheck()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QCOMPARE(LooksLikeCatalogue(bytes), ok);
    }
};

PELVARION_TEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
