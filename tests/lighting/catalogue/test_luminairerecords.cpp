// The luminaire catalogue records and the model extents: what the selection is computed from.

#include "lighting/catalogue/CatalogueFixture.h"
#include "lighting/catalogue/LuminaireRecords.h"
#include "shell/core/Catalogue.h"
#include "shell/core/Log.h"
#include "support/TestEnv.h"

#include <QApplication>

using namespace CatalogueFixture;

// Follows a luminaire from scrambled catalogue line to finished record: the code arithmetic first,
// then the cutting of one line, the reading of a whole Ramps.key, and last the model files that
// supply extents and beam angle. Each "_data" slot fills the table that the slot of the same name
// runs through row by row. The file-based tests write below G_DataPath first and then call the
// readers on it. ReadModels works on records already parsed, since it finds the model file from
// their template and lens texts. Some tests also read the journal back to check what was reported
// and what was left out.
class TestLuminaireRecords : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and also before each data row. The journal
    // checks below count entries and require some to be absent, so they depend on starting without
    // the traces of earlier tests.
    void init() { TestEnv::Fresh(); }
    void encoderIsTheInverseOfDecrypt();
    void cctStatus_data();
    void cctStatus();
    void parseLine_data();
    void parseLine();
    void damagedLinesAreSkippedAndLogged();
    void sampleCatalogueReadsWhole();
    void sampleCoversEverySelectionRule();
    void modelPath_data();
    void modelPath();
    void modelExtent_data();
    void modelExtent();
    void recordsGetTheirModels();
};

void TestLuminaireRecords::encoderIsTheInverseOfDecrypt()
{
    // Every character of the code page at every key position, where the scrambling can hold it at all
    // (a character plus its key character above 447 has no scrambled form: our catalogues avoid it).
    const QByteArray key = ToAnsi(KCatalogueKey);
    // Counts the combinations really tried, so that the skip rule below cannot quietly empty the
    // test.
    int checked = 0;
    // Positions count from 1 and the key index is the position modulo 80: position 80 uses key[0]
    // and 81 uses key[1], so the loop runs just past the point where the key starts again.
    for (int pos = 1; pos <= 81; ++pos) {
        // Without the unsigned cast, a key character such as "è" (232) could come out as -24 where
        // char is signed, and the limit of 447 would then skip nothing for it.
        const int k = static_cast<unsigned char>(key[pos % 80]);
        for (int c = 32; c < 256; ++c) {
            // The five bytes named here have no character in Windows-1252, so they could not
            // survive the trip through QString. The last condition depends on the key: against a
            // key character of 232, characters from 216 up are skipped (216 + 232 = 448).
            if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D || c + k > 447)
                continue;
            // The filler puts the tested character at exactly this position. An "a" (97) plus any
            // key byte gives at most 352, so the filler itself can always be scrambled.
            const QString line = QString(pos - 1, u'a') + FromAnsi(QByteArray(1, char(c)));
            const QByteArray scrambled = Encrypt(line);
            // A line end among the scrambled bytes would split the record in two when the
            // catalogue is read line by line.
            QVERIFY(!scrambled.contains('\r') && !scrambled.contains('\n'));
            // Starts at -1 so that the 0 expected below, meaning that no character failed, must
            // have been written by Decrypt.
            int failedAt = -1;
            QCOMPARE(Decrypt(scrambled, 32, &failedAt), line);
            QCOMPARE(failedAt, 0);
            ++checked;
        }
    }
    // A position offers at most 219 characters (224 values less the five without a character), so
    // an average above 200 leaves room for just a few refused by the 447 limit.
    QVERIFY(checked > 81 * 200);
}

// One signed figure carries both status and colour temperature: a positive value is adjustable, a
// negative one is fixed at its absolute value, while -1 and 0 are special marks that leave the
// temperature at 0.
void TestLuminaireRecords::cctStatus_data()
{
    QTest::addColumn<double>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<float>("cct");
    QTest::newRow("adjustable") << 6500.0 << 0 << 6500.0f;
    QTest::newRow("not adjustable") << -8000.0 << 1 << 8000.0f;
    QTest::newRow("too blue") << -1.0 << 2 << 0.0f;
    QTest::newRow("unknown") << 0.0 << 3 << 0.0f;
    // Guards the exact match on -1: a neighbouring negative value must still be read as a fixed
    // temperature, here 1.5.
    QTest::newRow("just below -1") << -1.5 << 1 << 1.5f;
}

void TestLuminaireRecords::cctStatus()
{
    QFETCH(double, code);
    QFETCH(int, status);
    QFETCH(float, cct);
    LuminaireRecord r;
    ApplyCctCode(r, code);
    QCOMPARE(r.CctStatus, status);
    QCOMPARE(r.Cct, cct);
}

// The fields are cut at semicolons, in the order name, length, power, colour code, flux, photon
// flux, template, lenses. The colour code is not compared by parseLine(). Rows with ok set to
// false carry blank figures that are never looked at.
void TestLuminaireRecords::parseLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("obsolete");
    QTest::addColumn<QString>("lengthCm");
    QTest::addColumn<float>("power");
    QTest::addColumn<float>("flux");
    QTest::addColumn<float>("ppf");
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("lens");
    QTest::newRow("plain") << "Abyssalis - Helia 60;60;45;15000;3600;52;Abyssalis\\Helia 60;90" << true
                           << "Abyssalis - Helia 60" << false << "60" << 45.0f << 3600.0f << 52.0f
                           << "Abyssalis\\Helia 60"
                           << "90";
    QTest::newRow("obsolete mark at the end")
        << "Lagon - Horizon 180Ø;180;240;14000;19500;0;\\;90" << true << "Lagon - Horizon 180" << true
        << "180" << 240.0f << 19500.0f << 0.0f << "\\"
        << "90";
    // Marks are removed wherever they stand in the name, and nothing else is tidied: the two
    // spaces around the middle one both remain.
    QTest::newRow("several marks") << "ØVieux Ø modèle;90;50;0;100;1;\\;60" << true << "Vieux  modèle" << true
                                   << "90" << 50.0f << 100.0f << 1.0f << "\\"
                                   << "60";
    // The cutting stops at the eighth field, so a further semicolon stays part of the lens text
    // instead of making the line invalid.
    QTest::newRow("lenses run to the line end") << "X;90.5;5.9;-1;480;7;T\\B;60/90/120;extra" << true << "X"
                                                << false << "90.5" << 5.9f << 480.0f << 7.0f << "T\\B"
                                                << "60/90/120;extra";
    // Units after a figure are dropped and a space inside it is skipped, so "4 450" gives 4450 and
    // not 4. The lens field may be empty as long as its separator is there.
    QTest::newRow("numbers read their leading part") << "Y;120 cm;54W;10000;4 450;60;\\;" << true << "Y"
                                                     << false << "120" << 54.0f << 4450.0f << 60.0f << "\\"
                                                     << "";
    QTest::newRow("no separator is no record")
        << "commentaire" << false << "" << false << "" << 0.0f << 0.0f << 0.0f << ""
        << "";
    QTest::newRow("too few fields") << "Z;90;50;0" << false << "" << false << "" << 0.0f << 0.0f << 0.0f << ""
                                    << "";
    // Figures beyond a single-precision record damage the line instead of stopping the reading.
    QTest::newRow("power beyond the range")
        << "P;90;1E400;10000;4450;60;\\;90" << false << "" << false << "" << 0.0f << 0.0f << 0.0f << ""
        << "";
    // This value still fits a double but exceeds the largest float, about 3.4e38, whereas 1E400
    // above is already too large for a double. The two rows therefore cover separate limits.
    QTest::newRow("power infinite once single")
        << "P;90;72e120;10000;4450;60;\\;90" << false << "" << false << "" << 0.0f << 0.0f << 0.0f << ""
        << "";
    // The length is kept as text, yet a figure too large for a double (about 1.8e308) still
    // damages the line.
    QTest::newRow("length of 310 digits") << "L;" + QString(310, u'9') + ";50;10000;4450;60;\\;90" << false
                                          << "" << false << "" << 0.0f << 0.0f << 0.0f << ""
                                          << "";
}

void TestLuminaireRecords::parseLine()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    LuminaireRecord r;
    QString reason;
    QCOMPARE(ParseRampsLine(line, r, &reason), ok);
    if (!ok) {
        // A line with separators that cannot be cut is a damaged line worth a reason; plain text is not.
        QCOMPARE(reason.isEmpty(), !line.contains(u';'));
        return;
    }
    // QTEST needs the column to have exactly the type of the field, which is why the figures in
    // the table are declared float and not double.
    QTEST(r.Name, "name");
    QTEST(r.Obsolete, "obsolete");
    QTEST(r.LengthCm, "lengthCm");
    QTEST(r.UnitPower, "power");
    QTEST(r.NativeFlux, "flux");
    QTEST(r.NativePpf, "ppf");
    QTEST(r.Template, "templ");
    QTEST(r.LensAngles, "lens");
}

// Covers both kinds of damage, a line with too few fields and one that cannot be decoded, and
// checks that the good lines around them survive.
void TestLuminaireRecords::damagedLinesAreSkippedAndLogged()
{
    // A cipher byte far below its key character cannot be decoded: that line only is dropped. The 62nd
    // character meets the key's "è" (232), so a zero byte there decodes below 0.
    QByteArray damaged = Encrypt(QStringLiteral(
        "Casse - un nom assez long pour atteindre le caractère voulu;60;45;15000;3600;52;\\;90"));
    // Index 61 is the 62nd character, here the "0" of the length: the name takes 59 characters,
    // followed by ";60". Shortening the name would move the damage to another field but not to
    // another key character.
    damaged[61] = char(0x00);
    // The second list holds lines already scrambled and follows the first in the file, so the
    // damaged line is the fourth and "Bon - Deux" the fifth.
    WriteRamps({QStringLiteral("Bon - Un;60;45;15000;3600;52;\\;90"), QStringLiteral("Court;60;45"),
                QStringLiteral("sans séparateur")},
               {damaged, Encrypt(QStringLiteral("Bon - Deux;90;70;14000;5800;84;\\;90"))});
    const RampsFile f = ReadRampsFile(G_DataPath + QStringLiteral("/Ramps.key"));
    QVERIFY(f.found);
    // Of the five lines, two become records and two are reported as skipped. The third has no
    // separator, so it counts as plain text and is dropped without a report.
    QCOMPARE(f.lineCount, 5);
    QCOMPARE(int(f.records.size()), 2);
    QCOMPARE(f.records[0].Name, QStringLiteral("Bon - Un"));
    QCOMPARE(f.records[1].Name, QStringLiteral("Bon - Deux"));
    QCOMPARE(f.skipped.size(), 2);
    QVERIFY(f.skipped[0].contains(QStringLiteral("ligne 2")));
    QVERIFY(f.skipped[1].contains(QStringLiteral("ligne 4")));
    const QString log = FromAnsi(TestEnv::ReadBytes(LogFilePath()));
    // One journal entry for both, with their count.
    QVERIFY2(log.contains(QStringLiteral("Ramps.key : 2 lignes ignorées ; la première : Ramps.key ligne 2 ignorée")),
             qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("lignes ignorées")), 1);
    // The detail of the later lines stays in f.skipped; the journal quotes the first one only.
    QVERIFY(!log.contains(QStringLiteral("ligne 4 ignorée")));

    QVERIFY(!ReadRampsFile(G_DataPath + QStringLiteral("/absent.key")).found);
}

void TestLuminaireRecords::sampleCatalogueReadsWhole()
{
    const QStringList lines = SampleLines();
    QVERIFY(lines.size() >= 15);
    WriteRamps(lines);
    const RampsFile f = ReadRampsFile(G_DataPath + QStringLiteral("/Ramps.key"));
    // Comparing with the number of lines also catches a plain text line in the sample, which would
    // not show up in f.skipped.
    QCOMPARE(int(f.records.size()), lines.size());
    QVERIFY(f.skipped.isEmpty());
}

// Our own sample must exercise every rule of the selection, or the window shows only half of them.
void TestLuminaireRecords::sampleCoversEverySelectionRule()
{
    WriteRamps(SampleLines());
    CopySampleTemplates();
    RampsFile f = ReadRampsFile(G_DataPath + QStringLiteral("/Ramps.key"));
    // Must come after the templates are copied and before the loop: missingModel and readModel
    // both rest on the beam angle filled in here.
    ReadModels(f.records, G_DataPath);
    QSet<int> statuses;
    bool obsolete = false, cree = false, multichip = false, module = false, t5 = false, oneWatt = false;
    bool w59 = false, w6 = false, noPpf = false, noModel = false, severalLenses = false, singleLens = false;
    bool missingModel = false, readModel = false;
    for (const LuminaireRecord& r : f.records) {
        statuses.insert(r.CctStatus);
        obsolete |= r.Obsolete;
        cree |= r.Name.contains(QStringLiteral("Cree"));
        multichip |= r.Name.contains(QStringLiteral("Multichip"));
        module |= r.Name.toLower().contains(QStringLiteral("module"));
        t5 |= r.Name == QStringLiteral("T5");
        oneWatt |= r.UnitPower == 1.0f;
        // The f suffix matters: 5.9 as a double differs from the float stored in the record, and
        // the comparison would never hold.
        w59 |= r.UnitPower == 5.9f;
        w6 |= r.UnitPower == 6.0f;
        noPpf |= r.NativePpf == 0;
        noModel |= !r.HasTemplate();
        severalLenses |= r.LensAngles.contains(u'/');
        singleLens |= !r.LensAngles.contains(u'/');
        // A template is named but no beam angle came from it, which is how a record looks when its
        // model file is absent.
        missingModel |= r.HasTemplate() && r.BeamAngle == 0;
        readModel |= r.BeamAngle > 0;
    }
    // Equality, not inclusion: a status outside 0 to 3 in the sample fails as well.
    QCOMPARE(statuses, QSet<int>({0, 1, 2, 3}));
    QVERIFY(obsolete && cree && multichip && module && t5 && oneWatt && w59 && w6);
    QVERIFY(noPpf && noModel && severalLenses && singleLens && missingModel && readModel);
}

// With several lenses the first angle is added to the file name; with one lens or none the
// template name is used as it is. Backslashes of the template become folder separators.
void TestLuminaireRecords::modelPath_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("lens");
    QTest::addColumn<QString>("path");
    QTest::newRow("single lens") << "Abyssalis\\Helia 60"
                                 << "90"
                                 << "/T/Abyssalis/Helia 60.par";
    QTest::newRow("first of several lenses") << "Marevia\\Reef Pro"
                                             << "60/90/120"
                                             << "/T/Marevia/Reef Pro 60.par";
    QTest::newRow("two lenses") << "Nereo\\Module"
                                << "45/90"
                                << "/T/Nereo/Module 45.par";
    QTest::newRow("no folder") << "Solo"
                               << ""
                               << "/T/Solo.par";
    // From here on the expected path is empty, which is how a template name that is not acceptable
    // is refused.
    QTest::newRow("cannot climb out") << "..\\..\\etc\\passwd"
                                      << "90"
                                      << "";
    QTest::newRow("no empty folder") << "\\Racine"
                                     << "90"
                                     << "";
    QTest::newRow("no NUL in a name")
        << QStringLiteral("Essai\\Mod") + QChar(0) + QStringLiteral("ele") << "90"
        << "";
    QTest::newRow("no line end in a name") << "Essai\\Mod\nele"
                                           << "90"
                                           << "";
}

void TestLuminaireRecords::modelPath()
{
    QFETCH(QString, templ);
    QFETCH(QString, lens);
    QTEST(ModelFilePath(QStringLiteral("/T"), templ, lens), "path");
}

// A source is given as x, y, state and beam angle. Sources with state 0 are left out: in the first
// row x runs from 100 to 1100 and y from 50 to 250, giving 1000 by 200, and the widest beam is 90,
// since the 120 belongs to a source that is off.
void TestLuminaireRecords::modelExtent_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<float>("ex");
    QTest::addColumn<float>("ey");
    QTest::addColumn<float>("beam");
    QTest::newRow("sources on and off")
        << ModelText({{{100, 50, 1, 60}}, {{1100, 250, 3, 90}}, {{600, 150, 2, 60}}, {{2000, 900, 0, 120}}})
        << true << 1000.0f << 200.0f << 90.0f;
    // A file whose sources are all off still counts as read. The extents of -9999 with a beam
    // angle of 0 mark that case, unlike a single lit source, whose extents are truly 0.
    QTest::newRow("all off") << ModelText({{{100, 50, 0, 60}}, {{1100, 250, 0, 90}}}) << true << -9999.0f
                             << -9999.0f << 0.0f;
    QTest::newRow("one source") << ModelText({{{615, 450, 1, 45}}}) << true << 0.0f << 0.0f << 45.0f;
    // The word that announces the source block can also appear in the identity text and must not
    // be taken for the block there.
    QTest::newRow("identity naming Sources")
        << ModelText({{{100, 50, 1, 60}}, {{300, 50, 1, 60}}}, QStringLiteral("Sources")) << true << 200.0f
        << 0.0f << 60.0f;
    QTest::newRow("no source block") << QByteArray("Ident : x\r\n\"KHb\",\"65\",0,0\r\n") << false << 0.0f
                                     << 0.0f << 0.0f;
    QByteArray cut = ModelText({{{100, 50, 1, 60}}});
    cut.chop(6);
    QTest::newRow("truncated source") << cut << false << 0.0f << 0.0f << 0.0f;
    QByteArray letters = ModelText({{{100, 50, 1, 60}}});
    // The spaces limit the replacement to a whole field. If ModelText spaced its fields
    // differently, nothing would be replaced, the file would be read normally and the row would
    // fail, so the test cannot pass by accident.
    letters.replace(" 60 ", " xx ");
    QTest::newRow("letters in a source") << letters << false << 0.0f << 0.0f << 0.0f;
    QTest::newRow("empty file") << QByteArray() << false << 0.0f << 0.0f << 0.0f;
    QByteArray huge = ModelText({{{100, 50, 1, 60}}});
    // Gives 1 followed by 40 zeros, which a double holds but a float does not; the 310 digits of
    // the next row exceed even a double.
    huge.replace(" 100 ", " 1" + QByteArray(40, '0') + " ");
    QTest::newRow("coordinate beyond a single") << huge << false << 0.0f << 0.0f << 0.0f;
    QByteArray beyond = ModelText({{{100, 50, 1, 60}}});
    beyond.replace(" 100 ", " " + QByteArray(310, '9') + " ");
    QTest::newRow("coordinate beyond the range") << beyond << false << 0.0f << 0.0f << 0.0f;
}

void TestLuminaireRecords::modelExtent()
{
    QFETCH(QByteArray, text);
    const QString path = G_DataPath + QStringLiteral("/Templates/Essai/Modele.par");
    WriteFile(path, text);
    const ModelExtent m = ReadModelExtent(path);
    QTEST(m.read, "read");
    if (!m.read) {
        // A file that cannot be used must come with a reason; its extents are not compared.
        QVERIFY(!m.problem.isEmpty());
        return;
    }
    QTEST(m.extentX, "ex");
    QTEST(m.extentY, "ey");
    QTEST(m.beamAngle, "beam");
}

// One record for each outcome: A finds a usable model, B names a file that does not exist, C names
// one without a source block, and D has no template at all.
void TestLuminaireRecords::recordsGetTheirModels()
{
    WriteFile(G_DataPath + QStringLiteral("/Templates/Essai/Rampe 60.par"),
              ModelText({{{100, 50, 1, 60}}, {{1100, 250, 3, 90}}}));
    WriteFile(G_DataPath + QStringLiteral("/Templates/Essai/Cassee.par"), "Ident : x\r\n");
    std::vector<LuminaireRecord> records(4);
    // With three lenses the first angle completes the name, so this record leads to "Rampe 60.par"
    // written above.
    ParseRampsLine(QStringLiteral("A;60;45;15000;3600;52;Essai\\Rampe;60/90/120"), records[0]);
    ParseRampsLine(QStringLiteral("B;60;45;15000;3600;52;Essai\\Absente;90"), records[1]);
    ParseRampsLine(QStringLiteral("C;60;45;15000;3600;52;Essai\\Cassee;90"), records[2]);
    ParseRampsLine(QStringLiteral("D;60;45;15000;3600;52;\\;90"), records[3]);
    ReadModels(records, G_DataPath);
    QCOMPARE(records[0].ExtentX, 1000.0f);
    QCOMPARE(records[0].ExtentY, 200.0f);
    QCOMPARE(records[0].BeamAngle, 90.0f);
    // The three other outcomes look the same in the record: the beam angle stays 0 and the reading
    // goes on.
    for (int i = 1; i < 4; ++i)
        QCOMPARE(records[size_t(i)].BeamAngle, 0.0f);
    const QString log = FromAnsi(TestEnv::ReadBytes(LogFilePath()));
    QVERIFY(log.contains(QStringLiteral("Essai\\Cassee ignoré")));
    // A missing model file is passed over in silence; the journal entry is kept for one that
    // exists but cannot be used.
    QVERIFY(!log.contains(QStringLiteral("Absente")));
}

// The class is declared in a source file, not a header, so the moc output has to be included after
// it for the Q_OBJECT code to be built.
PELVARION_TEST_MAIN(TestLuminaireRecords)
#include "test_luminairerecords.moc"
