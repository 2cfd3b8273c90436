// The LED catalogue's reading rules and the built-in spectral tables.

#include "lighting/led/LedFixture.h"
#include "lighting/led/ledcatalogue.h"
#include "lighting/led/ledtables.h"
#include "shell/core/Log.h"
#include "support/TestEnv.h"

#include <QFile>

using namespace Led;

namespace {
// A well-formed line of ten fields with two places to fill: %1 is the fifth field, read as
// MaxCurrent, and %2 the tenth, read as SpectrumType.
const QString kLine = QStringLiteral("450 Bleu;12;0.48;1;%1;0;0.1;0.05;1;%2");
}

// Reading rules are tested through ReadLedCatalogueBytes on bytes in memory. The tests about the
// journal, the missing file and the sample go through ReadLedCatalogue, which takes LEDs.key from
// G_DataPath, so they write that file first or leave it out. The last tests need no catalogue at
// all: they check the built-in tables.
class TestLedCatalogue : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }
    void emptyFileAndLinesWithoutLed();
    void loneLastByteIsNoLine();
    void fieldReading_data();
    void fieldReading();
    void damagedLinesAreSkipped_data();
    void damagedLinesAreSkipped();
    void undecodableLinesAreJournaledOnce_data();
    void undecodableLinesAreJournaledOnce();
    void missingFile();
    void sampleCatalogue();
    void tableMaxima();
    void whiteSpectra_data();
    void whiteSpectra();
    void colourMatchFollowsTheObserver();
};

void TestLedCatalogue::emptyFileAndLinesWithoutLed()
{
    const LedCatalogue empty = ReadLedCatalogueBytes({});
    // An empty file still counts as found; only an absent one does not, as missingFile shows.
    QVERIFY(empty.found);
    QCOMPARE(empty.LedCount, 0);
    // The list holds one entry more than LedCount, because LEDs are numbered from 1 and entry 0 is
    // always there.
    QCOMPARE(int(empty.entries.size()), 1);

    // A line without ";" takes no index and leaves one more empty entry at the end.
    const LedCatalogue cat = ReadLedCatalogueBytes(LedFixture::Scrambled(
        {kLine.arg(700).arg(0), QString(), QStringLiteral("Blanc froid;95;0.38;1;1000;0;0.85;0.9;1;1")}));
    // LedCount counts lines, not LEDs: three lines with two LEDs give 3. The LEDs close up to
    // places 1 and 2, and place 3 stays empty.
    QCOMPARE(cat.LedCount, 3);
    QCOMPARE(int(cat.entries.size()), 4);
    QCOMPARE(cat.entries[1].Name, QStringLiteral("450 Bleu"));
    QCOMPARE(cat.entries[2].Name, QStringLiteral("Blanc froid"));
    QCOMPARE(cat.entries[2].SpectrumType, 1);
    QVERIFY(cat.entries[3].Name.isEmpty());
    QCOMPARE(cat.entries[3].Efficacy, 0.0);
    // A line without any separator is not damage, so nothing is reported for it.
    QVERIFY(cat.skipped.isEmpty());
    // Out of range positions read as no LED.
    QVERIFY(cat.at(7).Name.isEmpty());
    QVERIFY(cat.at(-1).Name.isEmpty());
}

void TestLedCatalogue::loneLastByteIsNoLine()
{
    QByteArray bytes = LedFixture::Scrambled({kLine.arg(700).arg(0)});
    // One stray byte after the last line end is ignored, while two already make a line: it counts
    // in LedCount although it holds no LED.
    QCOMPARE(ReadLedCatalogueBytes(bytes + "x").LedCount, 1);
    QCOMPARE(ReadLedCatalogueBytes(bytes + "xy").LedCount, 2);
    // The last line needs no line end.
    bytes.chop(2);
    QCOMPARE(ReadLedCatalogueBytes(bytes).entries[1].Name, QStringLiteral("450 Bleu"));
}

void TestLedCatalogue::fieldReading_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("maxCurrent");
    QTest::addColumn<int>("spectrumType");
    QTest::newRow("plain") << "700"
                           << "3" << 700.0 << 3;
    QTest::newRow("leading blank") << " 700"
                                   << " 3 " << 700.0 << 3;
    QTest::newRow("unit after") << "700mA"
                                << "0" << 700.0 << 0;
    // Blanks are skipped even between digits, so "7 00" gives 700, whereas the first other
    // character ends the number: "700mA" gives 700 and "0,5" gives 0.
    QTest::newRow("blank between digits") << "7 00"
                                          << "6" << 700.0 << 6;
    QTest::newRow("empty field") << ""
                                 << "2" << 0.0 << 2;
    QTest::newRow("comma stops") << "0,5"
                                 << "1" << 0.0 << 1;
    // The reader checks only that the type is a whole number within 16 bits. Values such as 9 or
    // -1 come through unchanged, so a type must be checked before it serves as an index into
    // WhiteLedSpectra.
    QTest::newRow("type outside 0-6 kept") << "700"
                                           << "9" << 700.0 << 9;
    QTest::newRow("negative type kept") << "700"
                                        << "-1" << 700.0 << -1;
}

void TestLedCatalogue::fieldReading()
{
    QFETCH(QString, current);
    QFETCH(QString, type);
    // Both places are filled in one call, so a percent sign within the first value could not be
    // taken for the second place.
    const LedCatalogue cat = ReadLedCatalogueBytes(LedFixture::Scrambled({kLine.arg(current, type)}));
    QCOMPARE(cat.LedCount, 1);
    QVERIFY(cat.skipped.isEmpty());
    QTEST(cat.entries[1].MaxCurrent, "maxCurrent");
    QTEST(cat.entries[1].SpectrumType, "spectrumType");
    QCOMPARE(cat.entries[1].RadiantEfficiency, 0.48);
    QCOMPARE(cat.entries[1].Blue, 1.0);
}

void TestLedCatalogue::damagedLinesAreSkipped_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("nine fields") << "450 Bleu;12;0.48;1;700;0;0.1;0.05;1";
    // The closing separator opens an eleventh, empty field. The field count must be exactly ten,
    // unlike in the tank catalogue, where text after the tenth field is let through.
    QTest::newRow("eleven fields") << "450 Bleu;12;0.48;1;700;0;0.1;0.05;1;3;";
    // The type is read more strictly than the other numbers: a current may be empty or carry a
    // unit, but a type with a fraction or letters costs the whole line.
    QTest::newRow("type not whole") << "450 Bleu;12;0.48;1;700;0;0.1;0.05;1;3.5";
    QTest::newRow("type not a number") << "450 Bleu;12;0.48;1;700;0;0.1;0.05;1;bleu";
    // 40000 lies above 32767, the largest signed 16-bit value.
    QTest::newRow("type beyond 16 bits") << "450 Bleu;12;0.48;1;700;0;0.1;0.05;1;40000";
    // 1e999 exceeds the double range, which ends near 1.8e308; the line is dropped rather than
    // kept with an infinite value.
    QTest::newRow("number beyond range") << "450 Bleu;12;1e999;1;700;0;0.1;0.05;1;0";
}

void TestLedCatalogue::damagedLinesAreSkipped()
{
    // A damaged line never stops the reading: the lines around it keep their places as if it held
    // no LED, and it is reported for the log.
    QFETCH(QString, line);
    const LedCatalogue cat = ReadLedCatalogueBytes(LedFixture::Scrambled(
        {kLine.arg(700).arg(0), line, QStringLiteral("Blanc;95;0.38;1;1000;0;1;1;1;2")}));
    // The damaged line still counts, so LedCount is 3, but the LED after it moves up to place 2
    // and the empty entry comes last, just as with a blank line.
    QCOMPARE(cat.LedCount, 3);
    QCOMPARE(cat.entries[1].Name, QStringLiteral("450 Bleu"));
    QCOMPARE(cat.entries[2].Name, QStringLiteral("Blanc"));
    QVERIFY(cat.entries[3].Name.isEmpty());
    QCOMPARE(cat.skipped.size(), 1);
}

void TestLedCatalogue::undecodableLinesAreJournaledOnce_data()
{
    QTest::addColumn<int>("damaged");
    QTest::addColumn<QString>("logged");
    QTest::newRow("one") << 1 << QStringLiteral("Ligne ignorée : (ligne 2 illisible au caractère 77)");
    QTest::newRow("two thousand") << 2000
                                  << QStringLiteral(
                                         "LEDs.key : 2000 lignes ignorées ; la première : Ligne ignorée "
                                         ": (ligne 2 illisible au caractère 77)");
}

void TestLedCatalogue::undecodableLinesAreJournaledOnce()
{
    // A line that does not decode holds no LED, keeps its place like any damaged line and is told in
    // the journal: one entry however many there are.
    QFETCH(int, damaged);
    QFETCH(QString, logged);
    QByteArray line = CatalogueFixture::Encrypt(QStringLiteral("Marque;") + QString(69, u'x'));
    line.append(char(5)); // does not decode at position 77
    QByteArray file = LedFixture::Scrambled({kLine.arg(700).arg(0)});
    for (int k = 0; k < damaged; ++k)
        file += line + "\r\n";
    file += LedFixture::Scrambled({QStringLiteral("Blanc;95;0.38;1;1000;0;1;1;1;2")});
    CatalogueFixture::WriteFile(G_DataPath + QStringLiteral("/LEDs.key"), file);
    // Read from the disk this time, since the journal entry and its file name are what is being
    // tested.
    const LedCatalogue cat = ReadLedCatalogue();
    QCOMPARE(cat.LedCount, damaged + 2);
    QCOMPARE(cat.entries[1].Name, QStringLiteral("450 Bleu"));
    QCOMPARE(cat.entries[2].Name, QStringLiteral("Blanc"));
    // Each damaged line is listed in skipped; it is only the journal that sums them up in one
    // entry.
    QCOMPARE(cat.skipped.size(), damaged);
    const QString log = FromAnsi(TestEnv::ReadBytes(LogFilePath()));
    // The rule of equal signs right after a line end marks an entry. However long the rule is, it
    // matches once, so the count is the number of entries, and it must be 1 even for 2000 damaged
    // lines.
    QCOMPARE(log.count(QStringLiteral("\r\n==========")), 1);
    QVERIFY2(log.contains(QStringLiteral("LEDs.key")) && log.contains(logged), qPrintable(log.left(600)));
}

void TestLedCatalogue::missingFile()
{
    const LedCatalogue cat = ReadLedCatalogue();
    QVERIFY(!cat.found);
    // G_ParFile is set to the path looked for even when nothing is there, so the name of the
    // absent file remains known.
    QCOMPARE(G_ParFile, G_DataPath + QStringLiteral("/LEDs.key"));
}

void TestLedCatalogue::sampleCatalogue()
{
    // Our sample holds a line without LED, units after numbers and blanks in fields, every white kind
    // and a far-red LED whose peak lies beyond the graph; every line reads without a skip.
    const QStringList lines = LedFixture::SampleLines();
    // SampleLines gives an empty list when the file cannot be opened; without this check the later
    // comparisons would run on no data.
    QVERIFY(lines.size() >= 10);
    QVERIFY(lines.contains(QString()));
    LedFixture::WriteLeds(lines);
    const LedCatalogue cat = ReadLedCatalogue();
    QVERIFY(cat.found);
    QVERIFY(cat.skipped.isEmpty());
    // The blank line counts here as well, which is why the loop below meets an entry without a
    // name and passes over it.
    QCOMPARE(cat.LedCount, lines.size());
    QList<int> types;
    bool farRed = false;
    // Starts at 1 because entry 0 is never an LED, and runs to LedCount inclusive, which the extra
    // entry makes a valid index.
    for (int j = 1; j <= cat.LedCount; ++j) {
        const LedRecord& r = cat.entries[size_t(j)];
        if (r.Name.isEmpty())
            continue;
        types << r.SpectrumType;
        QVERIFY2(r.MaxCurrent > 0, qPrintable(r.Name));
        QVERIFY2(r.Red + r.Green + r.Blue > 0, qPrintable(r.Name));
        farRed = farRed || PeakWavelength(r.Name) > 700;
    }
    for (int t = 0; t <= 6; ++t)
        QVERIFY2(types.contains(t), qPrintable(QString::number(t)));
    QVERIFY(farRed);
}

void TestLedCatalogue::tableMaxima()
{
    const SpectralTables& t = Tables();
    QCOMPARE(t.ColourMatchMaxR, 641.8);
    QCOMPARE(t.ColourMatchMaxG, 384.8);
    QCOMPARE(t.ColourMatchMaxB, 484.0);
    // Samples lie 5 nm apart from 400 nm: index 41 is 400 + 41 * 5 = 605. Checking the value at
    // its index as well as the maximum shows a table that has slipped by one place.
    QCOMPARE(t.ColourMatchR[41], 641.8); // 605 nm
    QCOMPARE(t.ColourMatchG[28], 384.8); // 540 nm
    QCOMPARE(t.ColourMatchB[9], 484.0);  // 445 nm
    // Index 31 is 555 nm, where the eye's daylight sensitivity peaks; both sensitivity tables are
    // scaled so that their highest value is 1.
    QCOMPARE(t.EyeSensitivity[31], 1.0);
    QCOMPARE(t.ChlorophyllSensitivity[8], 1.0);
    // Row 0 is all zeros and the white kinds fill rows 1 to 6, so a type in that range is the row
    // number without any offset.
    for (int k = 0; k < kSamples; ++k)
        QCOMPARE(t.WhiteLedSpectra[0][size_t(k)], 0.0);
}

void TestLedCatalogue::whiteSpectra_data()
{
    QTest::addColumn<int>("type");
    // The sum over all samples works as a checksum: a single mistyped value shifts it even when
    // the peak stays where it is.
    QTest::addColumn<double>("sum");
    QTest::addColumn<int>("peakNm");
    QTest::newRow("1") << 1 << 19.636 << 450;
    QTest::newRow("2") << 2 << 25.506 << 450;
    QTest::newRow("3") << 3 << 33.904 << 610;
    QTest::newRow("4") << 4 << 14.3653 << 450;
    QTest::newRow("5") << 5 << 12.9715 << 450;
    QTest::newRow("6") << 6 << 12.4913 << 450;
}

void TestLedCatalogue::whiteSpectra()
{
    QFETCH(int, type);
    QFETCH(double, sum);
    QFETCH(int, peakNm);
    const Samples& row = Tables().WhiteLedSpectra[size_t(type)];
    // Starting below zero makes the first sample always count as the peak so far, even if it is 0.
    // The strict comparison in the loop keeps the shortest wavelength when two samples are equal.
    double s = 0, peak = -1;
    int at = 0;
    for (int k = 0; k < kSamples; ++k) {
        s += row[size_t(k)];
        if (row[size_t(k)] > peak) {
            peak = row[size_t(k)];
            at = Wavelength(k);
        }
    }
    // The tolerance is relative, 0.05 % of the sum: for type 1 that allows about 0.0098 around
    // 19.636.
    QVERIFY2(qAbs(s - sum) < 5e-4 * sum, qPrintable(QString::number(s, 'g', 8)));
    QCOMPARE(at, peakNm);
    QVERIFY(qAbs(peak - 1) < 1e-12);
    // Index 10 is 450 nm. This white peaks at 610 nm instead, and its blue part reaches only 0.7.
    if (type == 3)
        QCOMPARE(row[10], 0.7);
}

void TestLedCatalogue::colourMatchFollowsTheObserver()
{
    // The blends of the bluer whites, at the published check points.
    const auto& w = Tables().WhiteLedSpectra;
    // k is the sample index and t4 to t6 are the values of rows 4 to 6 there; index 14, for
    // instance, is 470 nm. At 550, 600 and 700 nm the rows keep a fixed ratio: 0.20688 / 0.264 and
    // 0.15516 / 0.198 both give 0.7836.
    const struct {
        int k;
        double t4, t5, t6;
    } checks[] = {{0, 0.00688208, 0.00685089, 0.00684015},
                  {9, 0.950553, 0.950700, 0.950750},
                  {14, 0.394698, 0.406518, 0.410591},
                  {20, 0.113032, 0.0900339, 0.0821101},
                  {30, 0.264, 0.20688, 0.1872},
                  {40, 0.198, 0.15516, 0.1404},
                  {60, 0.022055, 0.0172831, 0.015639}};
    for (const auto& c : checks) {
        QVERIFY(qAbs(w[4][size_t(c.k)] - c.t4) < 1e-6);
        QVERIFY(qAbs(w[5][size_t(c.k)] - c.t5) < 1e-6);
        QVERIFY(qAbs(w[6][size_t(c.k)] - c.t6) < 1e-6);
    }

    // The three colour-matching tables are the CIE 1931 observer in linear sRGB, times 255, to one
    // decimal: a mistyped value shows against the public data.
    QFile f(QStringLiteral(PELVARION_SOURCE_DIR "/../shared/data/cie1931-2deg-1nm.csv"));
    if (!f.exists())
        f.setFileName(QStringLiteral("/work/shared/data/cie1931-2deg-1nm.csv"));
    // Skipping ends the test here, but the blend checks above have already run and still count.
    if (!f.open(QIODevice::ReadOnly))
        QSKIP("CIE 1931 observer data not on this machine");
    QHash<int, std::array<double, 3>> xyz;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> p = line.trimmed().split(',');
        bool ok = false;
        const int nm = p.value(0).toInt(&ok);
        // A heading or blank line has no whole number in its first column and is passed over, as
        // is a line with fewer than four columns: wavelength, then X, Y and Z.
        if (ok && p.size() >= 4)
            xyz[nm] = {p[1].toDouble(), p[2].toDouble(), p[3].toDouble()};
    }
    const SpectralTables& t = Tables();
    for (int k = 0; k < kSamples; ++k) {
        // A wavelength missing from the file reads as three zeros, so it fails the comparison
        // wherever the table is not itself close to 0.
        const auto v = xyz.value(Wavelength(k));
        // Each line is one row of the matrix from XYZ to linear sRGB. Pure spectral colours lie
        // outside what sRGB can show, so results can be negative; they are compared as they are,
        // without clamping.
        const double r = 255 * (3.240479 * v[0] - 1.53715 * v[1] - 0.498535 * v[2]);
        const double g = 255 * (-0.969256 * v[0] + 1.875992 * v[1] + 0.041556 * v[2]);
        const double b = 255 * (0.055648 * v[0] - 0.204043 * v[1] + 1.057311 * v[2]);
        // One decimal in the table accounts for at most 0.05 of the difference; 0.2 leaves some
        // room beyond that and still catches a wrong digit before the decimal point.
        QVERIFY2(qAbs(r - t.ColourMatchR[size_t(k)]) < 0.2, qPrintable(QString::number(Wavelength(k))));
        QVERIFY2(qAbs(g - t.ColourMatchG[size_t(k)]) < 0.2, qPrintable(QString::number(Wavelength(k))));
        QVERIFY2(qAbs(b - t.ColourMatchB[size_t(k)]) < 0.2, qPrintable(QString::number(Wavelength(k))));
    }
}

PELVARION_TEST_MAIN(TestLedCatalogue)
#include "test_ledcatalogue.moc"
