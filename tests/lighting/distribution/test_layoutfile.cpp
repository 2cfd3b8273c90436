// The layout file of the light-distribution window: what it writes byte for byte, what it reads back,
// old and damaged files, and the "Fichiers" menu of the window.

#include "lighting/distribution/Angles.h"
#include "lighting/distribution/RegisterDistributionTools.h"
#include "lighting/distribution/layoutfile.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Distribution;

namespace {

// The bytes one layout must give, and the base from which many tests cut or alter a copy. Lines
// end in CR LF, even the last. Those edits search for exact fragments such as "\"Split\",\" 0\"",
// and a search that finds nothing changes nothing, so rewording a line here means checking the
// tests that look for it. The stated extent of 108 by 47 is deliberately no span of the two
// sources, which lie 270 apart on one row.
const QByteArray kTwoSources = "Ident : \r\n"
                               "\"KHb\",\"65\",0,0\r\n"
                               "\"KE\",\"60\",0,0\r\n"
                               "\"KV\",\"1\",0,0\r\n"
                               "\"KS\",\"2\",0,0\r\n"
                               "\"KI\",\"1.5\",0,0\r\n"
                               "\"KHs\",\"20\",0,0\r\n"
                               "\"KA\",\"45\",\"60\",\"90\"\r\n"
                               "\"Split\",\" 0\",0,0\r\n"
                               "\"KN\",\"2\",\"1\",0\r\n"
                               "\"KL\",\"150\",\"90\",0\r\n"
                               "\"KDs\",\"27\",\"23.5\",0\r\n"
                               "\"KW\",\"108\",\"47\",0\r\n"
                               "\"KR\",\"1\",\"1\",0\r\n"
                               "\"KDr\",\"0\",\"0\",0\r\n"
                               "\"KBelt\",\"\",\"\",0\r\n"
                               "\"Strut\",\"\",\"\",\"\"\r\n"
                               "\"KSurv\",\"\",\"\",0\r\n"
                               "\"TankIndex\",\" 0\"\r\n"
                               "\"Sources\",0,0,0\r\n"
                               " 615  450  1  60 \r\n"
                               " 885  450  2  45 \r\n";

// The braces fill SourceRecord by position, so this depends on the order of its fields. Colour and
// angle are given twice because the record also carries a saved pair, which here equals the
// current one.
SourceRecord Source(int x, int y, short colour, short angle)
{
    return SourceRecord{x, y, colour, angle, colour, angle};
}

// The same layout as kTwoSources, held in memory. Most lists leave element 0 empty because their
// values count from 1; KA uses its three elements from 0. KH comes out under "KHb" and KY under
// "KHs". Fields not set here keep their defaults, which must write as the empty items and zeros of
// the expected text.
LightLayout TwoSources()
{
    LightLayout l;
    l.KH = "65";
    l.KE = "60";
    l.KV = "1";
    l.KS = "2";
    l.KI = "1.5";
    l.KY = "20";
    l.KA = {"45", "60", "90"};
    l.KN = {"", "2", "1"};
    l.KL = {"", "150", "90"};
    l.KDs = {"", "27", "23.5"};
    l.KW = {"", "108", "47"};
    l.KR = {"", "1", "1"};
    l.KDr = {"", "0", "0"};
    l.sources = {Source(615, 450, 1, 60), Source(885, 450, 2, 45)};
    return l;
}

// The items read for a key. If the key stands more than once the last entry wins, and an absent
// key gives an empty list, the same as a key without items.
QStringList Items(const LightLayoutRead& r, const QString& key)
{
    QStringList found;
    for (const auto& [k, items] : r.keys)
        if (k == key)
            found = items;
    return found;
}

// Takes its bytes by value, so the shared constant passed in stays as it is. It replaces each
// occurrence and returns the bytes unchanged if there is none.
QByteArray Replace(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    return bytes.replace(from, to);
}

} // namespace

// Qt Test runs the private slots in the order declared here, with init and cleanup around each
// test and around each row of a "_data" table. Tests of the reader and writer alone work on bytes
// and never open the window; the others call OpenWindow first and queue their dialog answers
// before triggering an action.
class TestLayoutFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void writesTheTwoSourceExample();
    void writtenItemsLoseQuotesAndLineEnds();
    void readsWhatItWrote();
    void countWithACommaReadsItsSources();
    void readsOldKeys();
    void damagedFiles_data();
    void damagedFiles();
    void zeroExtentTakenFromTheSources_data();
    void zeroExtentTakenFromTheSources();
    void shippedModelsStateTheirExtent();

    void saveThenOpenRestoresTheWindow();
    void extentsReadBack();
    void openWithoutSavedFiles();
    void openCountsOnlyTheKeepersFiles_data();
    void openCountsOnlyTheKeepersFiles();
    void openAppliesTheFileAsWritten();
    void modelKeepsTheTank();
    void openRefusesWhatIsNotALayout_data();
    void openRefusesWhatIsNotALayout();
    void saveWhereItCannotBeWritten();
    void saveTheDiskRefusesAtItsEnd_data();
    void saveTheDiskRefusesAtItsEnd();
    void saveOverAnExistingLayoutAsks();
    void saveIntoMyFilesLeadingToAFolderNamedInAnotherCodePage();
    void zeroExtentModelIsLogged();

private:
    void OpenWindow();
    QStringList Shown() const;
    // Owned by the test: null until OpenWindow makes it, deleted and set back to null by cleanup.
    Angles* w = nullptr;
};

void TestLayoutFile::init()
{
    TestEnv::Fresh();
    RegisterDistributionTools();
}

// Runs even when a test stopped at a failed check, so the window is not left to the next one. For
// a test that opened no window the pointer is null and the delete does nothing.
void TestLayoutFile::cleanup()
{
    delete w;
    w = nullptr;
    TestEnv::DeleteToolWindows();
}

// The answer is queued before the window is made and loaded, because the message it replies to
// comes up meanwhile and nobody is there to click.
void TestLayoutFile::OpenWindow()
{
    Dialogs::Answer(1); // no tank catalogue in a fresh data folder
    w = new Angles;
    w->LoadForm();
}

void TestLayoutFile::writesTheTwoSourceExample()
{
    // The text is compared whole, so a change in key order, spacing, quoting or line ends fails
    // here.
    QCOMPARE(LightLayoutText(TwoSources()).toLatin1(), kTwoSources);
    LightLayout l = TwoSources();
    l.survPos = -1;
    l.tankIndex = 12;
    l.split = 2;
    // Values other than the defaults show the two ways numbers are written: the overflow position
    // bare, as -1, and the tank index and split inside quotes with a space in front, so 12 becomes
    // " 12".
    const QByteArray text = LightLayoutText(l).toLatin1();
    QVERIFY(text.contains("\"KSurv\",\"\",\"\",-1\r\n"));
    QVERIFY(text.contains("\"TankIndex\",\" 12\"\r\n"));
    QVERIFY(text.contains("\"Split\",\" 2\",0,0\r\n"));
}

void TestLayoutFile::writtenItemsLoseQuotesAndLineEnds()
{
    // Quotes are kept in the identity, which is a bare line, but would end a quoted item early, so
    // 6"5 is written as 65. A line end would split either kind of line: the CR LF in the identity
    // goes and the space after it stays.
    LightLayout l = TwoSources();
    l.ident = "Bac \"récif\",\r\n 2";
    l.KH = "6\"5";
    const QString text = LightLayoutText(l);
    QVERIFY(text.startsWith("Ident : Bac \"récif\", 2\r\n\"KHb\",\"65\",0,0\r\n"));
    // The first line of the example is swapped for the new identity: everything after its first LF
    // begins with the "KHb" line, whose item must still be read as 65.
    const LightLayoutRead r = ReadLightLayout(
        ToAnsi("Ident : Bac \"récif\", 2\r\n") + kTwoSources.mid(kTwoSources.indexOf('\n') + 1), 1, 1);
    // The whole first line is the identity, comma and quotes included.
    QCOMPARE(r.ident, QStringLiteral("Bac \"récif\", 2"));
    QCOMPARE(Items(r, "KHb"), QStringList{"65"});
}

void TestLayoutFile::readsWhatItWrote()
{
    // Sets the fields that the example leaves at their defaults, so that a value lost on the way
    // cannot be mistaken for a default.
    LightLayout l = TwoSources();
    l.ident = "Mon récif";
    l.KBelt = {"", "5", "7.5"};
    l.StrutN = "2";
    l.StrutD = "40";
    l.StrutW = "3";
    l.KSurv = {"", "-15", "20"};
    l.survPos = 3;
    l.tankIndex = 4;
    l.split = 1;
    // The 9 and 9 passed in do not decide how many sources are read: the file's own counts, 2 and
    // 1, give two.
    const LightLayoutRead r = ReadLightLayout(LightLayoutText(l).toLatin1(), 9, 9);
    QVERIFY(!r.empty && !r.damaged && r.gridReset);
    QCOMPARE(r.ident, l.ident);
    QCOMPARE(Items(r, "KA"), (QStringList{"45", "60", "90"}));
    // The empty element 0 of the list is not written, and the bare 0 that fills the end of the
    // line is not returned, so two items come back. The third item of "KSurv" does carry a value,
    // the overflow position, and is kept.
    QCOMPARE(Items(r, "KBelt"), (QStringList{"5", "7.5"}));
    QCOMPARE(Items(r, "Strut"), (QStringList{"2", "40", "3"}));
    QCOMPARE(Items(r, "KSurv"), (QStringList{"-15", "20", "3"}));
    // Items come back as the text between the quotes, leading space included; turning them into
    // numbers is left to whoever uses them.
    QCOMPARE(Items(r, "Split"), QStringList{" 1"});
    QCOMPARE(Items(r, "TankIndex"), QStringList{" 4"});
    // Eighteen keys, from "KHb" to "TankIndex". The identity line and the "Sources" line are not
    // stored among them.
    QCOMPARE(r.keys.size(), std::size_t(18));
    QCOMPARE(r.sources.size(), std::size_t(2));
    QCOMPARE(r.sources[1].X, 885);
    QCOMPARE(r.sources[1].Colour, short(2));
    QCOMPARE(r.sources[1].SavedAngle, short(45));
}

// A count typed with a comma is kept as typed; the file reads as many sources as the window counts
// from it ("1,6" is two).
void TestLayoutFile::countWithACommaReadsItsSources()
{
    LightLayout l = TwoSources();
    l.KN = {"", "1,6", "1"};
    const LightLayoutRead r = ReadLightLayout(LightLayoutText(l).toLatin1(), 9, 9);
    QVERIFY(!r.damaged);
    // The item keeps its comma although the count derived from it is 2. Taken as 1, it would have
    // left the second source line over.
    QCOMPARE(Items(r, "KN"), (QStringList{"1,6", "1"}));
    QCOMPARE(r.sources.size(), std::size_t(2));
    QCOMPARE(r.ignoredNumbers, 0);
}

void TestLayoutFile::readsOldKeys()
{
    QByteArray old = kTwoSources;
    // The old keys go in the middle of the file, not at its end, so that the "KBelt" items and the
    // two sources read afterwards prove that reading went on past them. An unknown key such as
    // "Zut" in damagedFiles_data ends it instead.
    old.replace("\"KBelt\"", "\"Decor\",1,2,3\r\n\"Surv\",\"a\",\"b\",0\r\n\"Ceint\",0,0,0\r\n\"KBelt\"");
    const LightLayoutRead r = ReadLightLayout(old, 1, 1);
    QVERIFY(!r.damaged);
    QCOMPARE(Items(r, "Decor"), QStringList{});
    QCOMPARE(Items(r, "KBelt"), (QStringList{"", ""}));
    QCOMPARE(r.sources.size(), std::size_t(2));
}

// The columns separate two kinds of bad file. A value that cannot be read or is out of range sets
// damaged and leaves no source at all, even if the first source line was good. Too few or too many
// source lines only clear whole, and the complete sources are kept. lastKey is the last key
// accepted, so it stands just before a refused one. gridReset is false only in the two rows that
// end cleanly before a "Sources" line.
void TestLayoutFile::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("gridReset");
    QTest::addColumn<int>("sources");
    QTest::addColumn<QString>("lastKey");
    QTest::addColumn<bool>("whole");

    QTest::newRow("the example") << kTwoSources << false << true << 2 << "TankIndex" << true;
    // Files a keeper's editor saved: a byte-order mark in front, lone CR or LF line ends.
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + kTwoSources << false << true << 2 << "TankIndex" << true;
    QTest::newRow("lone CR line ends")
        << QByteArray(kTwoSources).replace("\r\n", "\r") << false << true << 2 << "TankIndex" << true;
    QTest::newRow("lone LF line ends")
        << QByteArray(kTwoSources).replace("\r\n", "\n") << false << true << 2 << "TankIndex" << true;
    // The counts 2 and 1 ask for two sources. The lines beyond them are not read as sources and
    // are no damage, but the file no longer counts as whole.
    QTest::newRow("extra source lines are ignored") << kTwoSources + " 1  2  3  4 \r\n 5  6  7  8 \r\n"
                                                    << false << true << 2 << "TankIndex" << false;
    QTest::newRow("fewer source lines")
        << Replace(kTwoSources, " 885  450  2  45 \r\n", "") << false << true << 1 << "TankIndex" << false;
    // Two numbers do not make a source: the incomplete one is dropped and the first is kept.
    QTest::newRow("half a source line")
        << Replace(kTwoSources, " 885  450  2  45 ", " 885  450") << false << true << 1 << "TankIndex" << false;
    // Reading stops at "Zut" without calling the file damaged. The counts were read before it, yet
    // the source lines further down are not reached, hence no source.
    QTest::newRow("unknown key ends the reading")
        << Replace(kTwoSources, "\"KR\"", "\"Zut\",1\r\n\"KR\"") << false << true << 0 << "KW" << false;
    QTest::newRow("no source block") << kTwoSources.left(kTwoSources.indexOf("\"Sources\"")) << false << false
                                     << 0 << "TankIndex" << false;
    QTest::newRow("split at the 16-bit floor")
        << Replace(kTwoSources, "\"Split\",\" 0\"", "\"Split\",\"-32768\"") << false << true << 2
        << "TankIndex" << true;
    // One below the smallest 16-bit number, -32768, which the row above accepts. The key is
    // refused, so "KA", the line before it, is the last one kept.
    QTest::newRow("split below the 16-bit floor")
        << Replace(kTwoSources, "\"Split\",\" 0\"", "\"Split\",\"-32769\"") << true << true << 0 << "KA" << false;
    QTest::newRow("split not a number")
        << Replace(kTwoSources, "\" 0\",0,0", "\"x\",0,0") << true << true << 0 << "KA" << false;
    // The largest 16-bit number is 32767, so 70000 does not fit.
    QTest::newRow("tank index beyond 16 bits")
        << Replace(kTwoSources, "\"TankIndex\",\" 0\"", "\"TankIndex\",\"70000\"") << true << true << 0
        << "KSurv" << false;
    QTest::newRow("colour beyond the table")
        << Replace(kTwoSources, "  2  45", "  7  45") << true << true << 0 << "TankIndex" << false;
    QTest::newRow("angle without a spot")
        << Replace(kTwoSources, "  2  45", "  2  180") << true << true << 0 << "TankIndex" << false;
    QTest::newRow("letters in a source")
        << Replace(kTwoSources, " 885 ", " abc ") << true << true << 0 << "TankIndex" << false;
    // The bytes end after "KN","2", with the second count missing. The key is refused as a whole,
    // which leaves "Split" as the last one.
    QTest::newRow("cut inside a key")
        << kTwoSources.left(kTwoSources.indexOf("\"1\",0\r\n\"KL\"")) << true << true << 0 << "Split" << false;
    QTest::newRow("identity only") << QByteArray("Ident : x") << false << false << 0 << "" << false;
    // The length is passed because the first byte is zero, where a plain C string would end. The
    // counts here are no numbers: the key is kept, but it asks for no source.
    QTest::newRow("binary") << QByteArray("\x00\xff\"\r\n\"KN\",\"\xff\",,\r\n\"Sources\",0,0,0\r\n\x01", 32)
                            << false << true << 0 << "KN" << false;
}

void TestLayoutFile::damagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, damaged);
    QFETCH(bool, gridReset);
    QFETCH(int, sources);
    QFETCH(QString, lastKey);
    QFETCH(bool, whole);
    const LightLayoutRead r = ReadLightLayout(bytes, 1, 1);
    QVERIFY(!r.empty);
    QCOMPARE(r.whole, whole);
    QCOMPARE(r.damaged, damaged);
    QCOMPARE(r.gridReset, gridReset);
    QCOMPARE(int(r.sources.size()), sources);
    // With no key read this compares a null string, which Qt holds equal to the empty one in the
    // "identity only" row.
    QCOMPARE(r.keys.empty() ? QString() : r.keys.back().first, lastKey);
    // Only a file without any bytes is reported as empty; a lone identity line is not. An empty
    // file is not whole either.
    QVERIFY(ReadLightLayout(QByteArray(), 1, 1).empty);
    QVERIFY(!ReadLightLayout(QByteArray(), 1, 1).whole);
}

// What the reader makes of an extent of zero. For a ramp of points, split 0, the missing side
// becomes the span of the lit sources, at ten position units to one unit of extent: (885 - 615) /
// 10 = 27 and (530 - 450) / 10 = 8. In the row with an off source at 1885, counting that source
// would give 127 instead of 27. logged tells whether a correction must be noted.
void TestLayoutFile::zeroExtentTakenFromTheSources_data()
{
    QTest::addColumn<QByteArray>("split");
    QTest::addColumn<QByteArray>("kw");
    QTest::addColumn<QByteArray>("sources");
    QTest::addColumn<QStringList>("extent");
    QTest::addColumn<bool>("logged");
    const QByteArray grid =
        " 615  450  1  60 \r\n 885  450  2  45 \r\n 615  530  3  60 \r\n 885  530  1  45 \r\n";
    QTest::newRow("both zero") << QByteArray(" 0") << QByteArray("\"0\",\"0\"") << grid
                               << QStringList{"27", "8"} << true;
    QTest::newRow("empty items") << QByteArray(" 0") << QByteArray("\"\",\"\"") << grid
                                 << QStringList{"27", "8"} << true;
    // The sides are treated separately: the stated 30 stays, though the span is 27, and only the
    // zero is replaced.
    QTest::newRow("one stated") << QByteArray(" 0") << QByteArray("\"30\",\"0\"") << grid
                                << QStringList{"30", "8"} << true;
    QTest::newRow("both stated") << QByteArray(" 0") << QByteArray("\"30\",\"10\"") << grid
                                 << QStringList{"30", "10"} << false;
    // The extent is its box's text as the keeper typed it: half a centimetre is stated.
    QTest::newRow("stated with a comma")
        << QByteArray(" 0") << QByteArray("\"0,5\",\"10\"") << grid << QStringList{"0,5", "10"} << false;
    // Off sources stand nowhere on the lit ramp.
    QTest::newRow("off source far away")
        << QByteArray(" 0") << QByteArray("\"0\",\"0\"")
        << QByteArray(" 615  450  1  60 \r\n 885  450  2  45 \r\n 615  530  3  60 \r\n 1885  530  0  45 \r\n")
        << QStringList{"27", "8"} << true;
    // With no lit source to measure, the span is taken over the off ones instead, which gives the
    // same 27 by 8.
    QTest::newRow("none lit") << QByteArray(" 0") << QByteArray("\"0\",\"0\"")
                              << QByteArray(" 615  450  0  60 \r\n 885  450  0  45 \r\n 615  530  0  60 \r\n"
                                            " 885  530  0  45 \r\n")
                              << QStringList{"27", "8"} << true;
    // A distributed ramp states the length of its tubes, which is no span of points.
    QTest::newRow("distributed") << QByteArray(" 1") << QByteArray("\"0\",\"0\"") << grid
                                 << QStringList{"0", "0"} << false;
    // An extent beyond the range of numbers reads 0, and a ramp of points then takes its span.
    QTest::newRow("beyond numbers, points")
        << QByteArray(" 0") << QByteArray("\"1e309\",\"10\"") << grid << QStringList{"27", "10"} << true;
    // The number too large to hold becomes 0 and that is noted, but a distributed ramp takes no
    // span in its place, so the 0 stays.
    QTest::newRow("beyond numbers, distributed")
        << QByteArray(" 1") << QByteArray("\"10\",\"-1e999\"") << grid << QStringList{"10", "0"} << true;
    // The sources share one Y, so their span that way is 0 and the second side stays 0. The
    // correction of the first side is still noted.
    QTest::newRow("one row") << QByteArray(" 0") << QByteArray("\"0\",\"0\"")
                             << QByteArray(" 615  450  1  60 \r\n 885  450  2  45 \r\n 615  450  3  60 \r\n"
                                           " 885  450  1  45 \r\n")
                             << QStringList{"27", "0"} << true;
}

void TestLayoutFile::zeroExtentTakenFromTheSources()
{
    QFETCH(QByteArray, split);
    QFETCH(QByteArray, kw);
    QFETCH(QByteArray, sources);
    QFETCH(QStringList, extent);
    QFETCH(bool, logged);
    QByteArray bytes = Replace(kTwoSources, "\"Split\",\" 0\"", "\"Split\",\"" + split + "\"");
    // Counts of 2 and 2 ask for the four source lines that the rows supply; with the example's 2
    // and 1 two of them would be left over.
    bytes = Replace(bytes, "\"KN\",\"2\",\"1\"", "\"KN\",\"2\",\"2\"");
    bytes = Replace(bytes, "\"KW\",\"108\",\"47\"", "\"KW\"," + kw);
    // 17 is the length of the "Sources" line with its CR LF. The cut keeps that line and drops the
    // example's two sources, making room for those of the row.
    bytes = bytes.left(bytes.indexOf("\"Sources\",0,0,0\r\n") + 17) + sources;
    const LightLayoutRead r = ReadLightLayout(bytes, 1, 1);
    QVERIFY(!r.damaged);
    QCOMPARE(r.sources.size(), size_t(4));
    QCOMPARE(Items(r, "KW"), extent);
    QCOMPARE(!r.extentCorrections.isEmpty(), logged);
}

// Every model the program ships, as "Répartition" reads it: the stated extent is the span of the lit
// sources and the span of the grid the window lays them on.
void TestLayoutFile::shippedModelsStateTheirExtent()
{
    // Reads the models in the source tree itself, not copies in the test's data folder, so a
    // faulty model fails here before it is shipped.
    QDirIterator it(QStringLiteral(PELVARION_SOURCE_DIR "/data/program/Templates"), {"*.par"}, QDir::Files,
                    QDirIterator::Subdirectories);
    int models = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        ++models;
        const LightLayoutRead r = ReadLightLayout(TestEnv::ReadBytes(path), 1, 1);
        QVERIFY2(!r.damaged && r.whole && r.extentCorrections.isEmpty(), qPrintable(path));
        // The bounds start at the opposite ends of the range, so the first lit source sets all
        // four.
        int xmin = INT_MAX, xmax = INT_MIN, ymin = INT_MAX, ymax = INT_MIN;
        for (const SourceRecord& s : r.sources)
            if (s.Colour >= 1) {
                xmin = std::min(xmin, s.X), xmax = std::max(xmax, s.X);
                ymin = std::min(ymin, s.Y), ymax = std::max(ymax, s.Y);
            }
        // With no lit source the bounds would still be crossed, and the subtraction below would
        // overflow.
        QVERIFY2(xmin <= xmax, qPrintable(path));
        const QStringList kw = Items(r, "KW"), kn = Items(r, "KN"), kds = Items(r, "KDs");
        QCOMPARE(r.sources.size(), size_t(Val(kn[0]) * Val(kn[1])));
        QVERIFY2(Val(kw[0]) == (xmax - xmin) / 10.0 && Val(kw[1]) == (ymax - ymin) / 10.0,
                 qPrintable(path + ": " + kw.join(u' ')));
        // A row of n points has n - 1 gaps: two points spaced 27 apart span 27 * (2 - 1) = 27, and
        // a single row spans 0.
        QCOMPARE(Val(kw[0]), Val(kds[0]) * (Val(kn[0]) - 1));
        QCOMPARE(Val(kw[1]), Val(kds[1]) * (Val(kn[1]) - 1));
    }
    // A wrong folder would find no file and pass without checking anything, so the count is
    // checked too. It has to follow when a model is added or removed.
    QCOMPARE(models, 16);
}

void TestLayoutFile::saveThenOpenRestoresTheWindow()
{
    OpenWindow();
    Ui::Type(w->Ident, "Récif, salon");
    Ui::Type(w->KI, "1.52");
    Ui::Type(w->StrutN, "2");
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    // Src counts from 1, as the counts and most boxes of the window do, whereas the sources of
    // LightLayoutRead count from 0. This source gets a colour and an angle of its own, so that
    // reading back a uniformly lit ramp would not pass.
    w->Src[3].Colour = 3;
    w->Src[3].Angle = 90;
    const QString path = TestEnv::DataPath() + "/MyFiles/salon.par";
    Dialogs::Answer(TestEnv::DataPath() + "/MyFiles/salon"); // the extension is added
    w->Save->trigger();
    QCOMPARE(Dialogs::ShownList().back().kind, DialogKind::SaveFile);
    QVERIFY(QFile::exists(path));
    const QByteArray saved = TestEnv::ReadBytes(path);
    // The accented letter is one byte in the file. The literal is split after it because the
    // following "c" is a hexadecimal digit and would be taken into the escape.
    QVERIFY(saved.startsWith("Ident : R\xe9"
                             "cif, salon\r\n"));

    QTest::mouseClick(w->Allumer, Qt::LeftButton); // all off
    Ui::Type(w->KI, "1.4");
    Ui::Type(w->StrutN, "");
    Ui::Type(w->Ident, "autre");
    // The layout was saved in mode 0. Leaving the window in the other mode shows that opening sets
    // the mode as well as the boxes.
    w->Mode[1]->setChecked(true);
    Dialogs::Answer(path);
    w->Open->trigger();
    QCOMPARE(w->Ident->text(), QStringLiteral("Récif, salon"));
    QCOMPARE(w->KI->text(), QStringLiteral("1.52"));
    QCOMPARE(w->StrutN->text(), QStringLiteral("2"));
    QVERIFY(w->Mode[0]->isChecked());
    QCOMPARE(w->Src[3].Colour, short(3));
    QCOMPARE(w->Src[3].Angle, short(90));
    QCOMPARE(w->Src[1].Colour, short(1));
    QCOMPARE(w->FilePath, path);
    QVERIFY(w->isVisible());
}

// What the window holds is what it reads back: the largest extent it takes, and one beyond the range
// of numbers written as no extent rather than as a file its reader would stop at.
void TestLayoutFile::extentsReadBack()
{
    LightLayout l = TwoSources();
    // 1e309 is beyond the largest double, about 1.8e308, and the other side is exactly that
    // largest one. The first is written as no extent, so the reader takes the span of the two
    // sources, (885 - 615) / 10 = 27; the second must come back with the same text.
    l.KW = {"", "1e309", Str(std::numeric_limits<double>::max())};
    const LightLayoutRead r = ReadLightLayout(ToAnsi(LightLayoutText(l)), 1, 1);
    QVERIFY2(!r.damaged, qPrintable(r.damage));
    QCOMPARE(r.sources.size(), size_t(2));
    QCOMPARE(Items(r, "KW"), (QStringList{"27", Str(std::numeric_limits<double>::max())}));
    QCOMPARE(Val(Items(r, "KW")[1]), std::numeric_limits<double>::max());
    // "TankIndex" stands after "KW" in the file, so its presence shows that reading did not stop
    // at the extent.
    QCOMPARE(Items(r, "TankIndex"), QStringList{" 0"});

    OpenWindow();
    Ui::Type(w->KS, "3");
    w->KW[1]->setText(Str(std::numeric_limits<double>::max()));
    const QString path = TestEnv::DataPath() + "/MyFiles/large.par";
    Dialogs::Answer(path);
    w->Save->trigger();
    // Changed after the save, so the 3 found at the end can only come from the file.
    Ui::Type(w->KS, "2");
    Dialogs::Answer(path);
    w->Open->trigger();
    QCOMPARE(w->KS->text(), QStringLiteral("3")); // the items after the extent are read too
    QCOMPARE(Val(w->KW[1]->text()), std::numeric_limits<double>::max());
}

// Goes through three states of "MyFiles": absent, present but empty, and holding one file. The
// first two give the message. In the third a file that is no layout is enough to bring up the file
// dialog.
void TestLayoutFile::openWithoutSavedFiles()
{
    OpenWindow();
    Dialogs::Answer(1);
    w->Open->trigger();
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Aucun fichier sauvé"));
    QDir().mkpath(TestEnv::DataPath() + "/MyFiles");
    Dialogs::Answer(1);
    w->Open->trigger();
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Aucun fichier sauvé"));
    // A cancelled dialog changes nothing.
    TestEnv::WriteBytes(TestEnv::DataPath() + "/MyFiles/capture.bmp", "x");
    Ui::Type(w->KI, "1.45");
    // An empty string stands for a dialog closed without a choice.
    Dialogs::Answer(QString());
    w->Open->trigger();
    QCOMPARE(Dialogs::ShownList().back().kind, DialogKind::OpenFile);
    QCOMPARE(w->KI->text(), QStringLiteral("1.45"));
}

void TestLayoutFile::openCountsOnlyTheKeepersFiles_data()
{
    QTest::addColumn<QByteArray>("name"); // the only entry of "MyFiles", as the system names it
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("told");
    // Copied from the program folder at the first start.
    QTest::newRow("hidden file") << QByteArray(".gitkeep") << false << true;
    QTest::newRow("left by an interrupted save") << QByteArray("bac.par.~pelvarion-a1B2c3") << false << true;
    QTest::newRow("folder") << QByteArray("anciens") << true << true;
    QTest::newRow("saved file") << QByteArray("bac.par") << false << false;
    // From a share mounted with another code page: "été.par" in Windows-1252.
    QTest::newRow("name that is no UTF-8") << QByteArray("\xE9t\xE9.par") << false << false;
}

// "Ouvrir" tells "Aucun fichier sauvé" when "MyFiles" holds no file the keeper saved, and opens the
// file dialog on one.
void TestLayoutFile::openCountsOnlyTheKeepersFiles()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, folder);
    QFETCH(bool, told);
    // The path is built in bytes, as the system sees it, because one of the names has no faithful
    // QString form.
    const QByteArray myFiles = QFile::encodeName(TestEnv::DataPath() + "/MyFiles");
    QVERIFY(QDir().mkpath(TestEnv::DataPath() + "/MyFiles"));
    const QByteArray path = myFiles + '/' + name;
    // Qt cannot remove a name that is no UTF-8 with the data folder: removed here.
    const auto removed =
        qScopeGuard([&] { folder ? ::rmdir(path.constData()) : ::unlink(path.constData()); });
    if (folder) {
        QCOMPARE(::mkdir(path.constData(), 0755), 0);
    } else {
        // Made with system calls because Qt would encode the name again. O_EXCL makes the call
        // fail if the name is already there, so the file is surely the one made here.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "x", 1), ssize_t(1));
        ::close(fd);
    }
    OpenWindow();
    // Forgets the message shown while the window opened, so that the count of one further down
    // covers only what "Ouvrir" shows.
    Dialogs::Clear();
    // The message, or the file dialog cancelled.
    Dialogs::Handle([](DialogCall& call) {
        return call.kind == DialogKind::OpenFile ? QVariant(QString()) : QVariant(vbOK);
    });
    w->Open->trigger();
    QVERIFY(!Dialogs::ShownList().empty());
    if (told) {
        QCOMPARE(Dialogs::LastText(), QStringLiteral("Aucun fichier sauvé"));
    } else {
        QCOMPARE(Dialogs::ShownList().back().kind, DialogKind::OpenFile);
        QCOMPARE(int(Dialogs::ShownList().size()), 1);
    }
}

void TestLayoutFile::openAppliesTheFileAsWritten()
{
    OpenWindow();
    const QString path = TestEnv::DataPath() + "/MyFiles/vieux.par";
    QByteArray bytes = kTwoSources;
    bytes.replace("\"KV\",\"1\"", "\"KV\",\"0.12\"");
    bytes.replace("\"TankIndex\",\" 0\"", "\"TankIndex\",\" 9\""); // a catalogue that has shrunk
    TestEnv::WriteBytes(path, bytes);
    // Gives the same path to whatever dialog comes up, so the number of dialogs does not matter in
    // this test.
    Dialogs::AnswerAll(path);
    w->Open->trigger();
    QCOMPARE(w->KV->text(), QStringLiteral("0.12"));
    // The file asks for tank 9, which the list has not. The index falls back to 0 in the global
    // and in the list alike, and the rest of the file is still applied.
    QCOMPARE(G_TankIndex, 0);
    QCOMPARE(w->Tank->currentIndex(), 0);
    QCOMPARE(w->n[1], 2);
    QCOMPARE(w->Src[2].Colour, short(2));
    QCOMPARE(w->KL[1]->text(), QStringLiteral("150"));
}

// Using a model takes its lighting but not its tank: KL and KE keep what was typed, 200 and 55,
// against the model's 150 and 60, while KS and the sources come from the file. The path of the
// current layout stays too, so the model does not become the file being worked on.
void TestLayoutFile::modelKeepsTheTank()
{
    OpenWindow();
    Ui::Type(w->KL[1], "200");
    Ui::Type(w->KE, "55");
    const QString model = TestEnv::DataPath() + "/Templates/Lumio/Lumio 60.par";
    QDir().mkpath(QFileInfo(model).path());
    TestEnv::WriteBytes(model, Replace(kTwoSources, "\"KS\",\"2\"", "\"KS\",\"4\""));
    const QString kept = w->FilePath;
    Dialogs::Answer(model);
    w->TemplateUse->trigger();
    QCOMPARE(w->KL[1]->text(), QStringLiteral("200"));
    QCOMPARE(w->KE->text(), QStringLiteral("55"));
    QCOMPARE(w->KS->text(), QStringLiteral("4"));
    QCOMPARE(w->n[1], 2);
    QCOMPARE(w->Src[1].Colour, short(1));
    QCOMPARE(w->FilePath, kept);
    // An empty model is refused with a message; the window stays.
    TestEnv::WriteBytes(model, QByteArray());
    Dialogs::Answer(model);
    // Answers are used in the order queued: the path for the file dialog, then the button of the
    // message.
    Dialogs::Answer(1);
    w->TemplateUse->trigger();
    QVERIFY(Dialogs::LastText().startsWith("Modèle illisible"));
    QVERIFY(w->isVisible());
}

// What a keeper sees of the window: every box, the mode, the counts and each source of the ramp.
QStringList TestLayoutFile::Shown() const
{
    // A snapshot taken as text, one entry per box or source, so that comparing the lists from
    // before and after an action also tells which entry changed.
    QStringList out;
    for (const QLineEdit* box : w->findChildren<QLineEdit*>())
        out << box->objectName() + u'=' + box->text();
    out << QStringLiteral("mode %1 n %2 x %3").arg(w->Mode[0]->isChecked()).arg(w->n[1]).arg(w->n[2]);
    for (const SourceRecord& s : w->Src)
        out << QStringLiteral("%1 %2 %3 %4").arg(s.X).arg(s.Y).arg(s.Colour).arg(s.Angle);
    return out;
}

// Not one of these is a whole layout: each is refused with one message naming it, and the window
// keeps its layout, its mode and its sources; nothing is reported.
void TestLayoutFile::openRefusesWhatIsNotALayout_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut before the sources") << kTwoSources.left(kTwoSources.indexOf("\"KDs\""));
    QTest::newRow("cut inside the sources") << kTwoSources.left(kTwoSources.indexOf(" 885"));
    // The last six bytes are the space before 45, the number, the space after it and the CR LF.
    // The second source is left with three of its four numbers.
    QTest::newRow("cut inside a source line") << kTwoSources.left(kTwoSources.size() - 6);
    // The length is passed because these bytes contain zeros, where a plain C string would end.
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06", 24);
    QTest::newRow("colour beyond the table") << Replace(kTwoSources, "  2  45", "  9  45");
    QTest::newRow("overflow position the list has not")
        << Replace(kTwoSources, "\"KSurv\",\"\",\"\",0", "\"KSurv\",\"\",\"\",12");
}

void TestLayoutFile::openRefusesWhatIsNotALayout()
{
    QFETCH(QByteArray, bytes);
    OpenWindow();
    // The window is first moved away from the state it opens in: sources lit, other mode, typed
    // boxes. A refusal that fell back to the defaults would then show in the comparison.
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    Ui::Type(w->KI, "1.52");
    Ui::Type(w->Ident, "Bac du salon");
    w->Mode[1]->setChecked(true);
    const QStringList before = Shown();
    const QString path = TestEnv::DataPath() + "/MyFiles/mauvais.par";
    TestEnv::WriteBytes(path, bytes);
    // Counted here because opening the window has already shown a message of its own.
    const std::size_t shown = Dialogs::ShownList().size();
    Dialogs::Answer(path);
    Dialogs::Answer(vbOK);
    w->Open->trigger();
    QCOMPARE(Dialogs::ShownList().size(), shown + 2); // the dialog and one message
    const QString message = Dialogs::LastText();
    QVERIFY2(message.startsWith("Fichier invalide : mauvais.par dans le répertoire " + TestEnv::DataPath() +
                                "/MyFiles"),
             qPrintable(message));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    QVERIFY(w->isVisible() && w->IsLoaded());
    QCOMPARE(Shown(), before);
    QCOMPARE(QDir(TestEnv::DataPath()).entryList({"*.err", "*.jpg"}), QStringList());
}

// A layout the keeper saves where it cannot be written: "MyFiles" that cannot be made, or a folder
// that refuses the file (here a name taken by a file, as the tests run with every right). One message
// names the file and its folder; the window keeps its layout; nothing is reported.
void TestLayoutFile::saveWhereItCannotBeWritten()
{
    OpenWindow();
    Ui::Type(w->KI, "1.52");
    const QStringList before = Shown();
    TestEnv::WriteBytes(TestEnv::DataPath() + "/MyFiles", "un fichier, pas un répertoire");
    // One answer is enough: the folder is made before a name is asked for, so its failure brings
    // the message and no file dialog.
    Dialogs::Answer(vbOK);
    w->Save->trigger();
    QCOMPARE(Dialogs::ShownList().back().kind, DialogKind::MessageBox);
    // Only the first line of the message is compared; whatever follows it is left free.
    QCOMPARE(Dialogs::LastText().section(u'\n', 0, 0),
             "Impossible de créer le répertoire " + TestEnv::DataPath() + "/MyFiles.");

    // The file has to go before "MyFiles" can be a folder. This time the folder itself is fine,
    // and the chosen path leads through a plain file named "Récifs", which cannot hold another
    // file.
    QFile::remove(TestEnv::DataPath() + "/MyFiles");
    const QString blocked = TestEnv::DataPath() + "/MyFiles/Récifs";
    TestEnv::WriteBytes(blocked, "x");
    Dialogs::Answer(blocked + "/salon.par");
    Dialogs::Answer(vbOK);
    w->Save->trigger();
    QCOMPARE(Dialogs::LastText().section(u'\n', 0, 0),
             "Impossible d'enregistrer le fichier salon.par dans le répertoire " + blocked + ".");
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    for (const QString& text : Dialogs::Texts())
        QVERIFY2(!TestEnv::IsReporterMessage(text), qPrintable(text));
    QVERIFY(w->isVisible() && w->IsLoaded());
    QCOMPARE(Shown(), before);
    QCOMPARE(QDir(TestEnv::DataPath()).entryList({"*.err", "*.jpg"}), QStringList());
}

// A save whose file the disk refuses only at its flush or its closing (a network share, a full
// quota) is not called done: the keeper is told, as for any file that cannot be written, and the
// layout saved before under that name is still there, whole.
void TestLayoutFile::saveTheDiskRefusesAtItsEnd_data()
{
    QTest::addColumn<int>("call");
    // The stages are stored as plain integers, and the test compares the stage under way with them
    // in the same form.
    QTest::newRow("flush") << int(WriteCall::Flush);
    QTest::newRow("flush to the disk") << int(WriteCall::Sync);
    QTest::newRow("closing") << int(WriteCall::Close);
}
// A first save without failures leaves a known file. The second, with a changed box, is made to
// fail at the stage of the row, and must leave that first file byte for byte.
void TestLayoutFile::saveTheDiskRefusesAtItsEnd()
{
    QFETCH(int, call);
    OpenWindow();
    const QString path = TestEnv::DataPath() + "/MyFiles/salon.par";
    Dialogs::Answer(path);
    w->Save->trigger();
    const QByteArray first = TestEnv::ReadBytes(path);
    QVERIFY(!first.isEmpty());

    Ui::Type(w->KI, "1.52");
    // Called at the stages of a write; true makes that one fail, so the stages before it go
    // through as usual.
    SetWriteFailureForTests([call](WriteCall made) { return int(made) == call; });
    Dialogs::Answer(path);
    Dialogs::Answer(vbYes); // replace it
    Dialogs::Answer(vbOK);
    w->Save->trigger();
    // Lifted before the checks: a failed check leaves the function at once, and the failure would
    // then stay in force for the tests after this one.
    SetWriteFailureForTests({});
    QCOMPARE(Dialogs::LastText().section(u'\n', 0, 0),
             "Impossible d'enregistrer le fichier salon.par dans le répertoire " + TestEnv::DataPath() +
                 "/MyFiles.");
    for (const QString& text : Dialogs::Texts())
        QVERIFY2(!TestEnv::IsReporterMessage(text), qPrintable(text));
    QCOMPARE(TestEnv::ReadBytes(path), first);
    // The unfinished file must be gone as well as the old one kept, so "salon.par" is the only
    // file in the folder.
    QCOMPARE(QDir(TestEnv::DataPath() + "/MyFiles").entryList(QDir::Files), QStringList({"salon.par"}));
    QVERIFY(w->isVisible() && w->IsLoaded());
}

// Saving over a layout asks first: No shows the dialog again and leaves the old file; Yes replaces it.
void TestLayoutFile::saveOverAnExistingLayoutAsks()
{
    OpenWindow();
    const QString path = TestEnv::DataPath() + "/MyFiles/salon.par";
    Dialogs::Answer(path);
    w->Save->trigger();
    QCOMPARE(Dialogs::ShownList().back().kind, DialogKind::SaveFile); // a new name: no question
    const QByteArray first = TestEnv::ReadBytes(path);

    Ui::Type(w->KI, "1.52");
    Dialogs::Answer(TestEnv::DataPath() + "/MyFiles/salon"); // the extension is added, then the question
    Dialogs::Answer(vbNo);
    Dialogs::Answer(QString()); // the dialog again, cancelled
    w->Save->trigger();
    const std::vector<Dialogs::Shown>& shown = Dialogs::ShownList();
    // The last dialog is the file dialog shown again after No, so the question is the one before
    // it.
    QCOMPARE(shown[shown.size() - 2].text,
             "Le fichier salon.par existe déjà dans le répertoire " + TestEnv::DataPath() +
                 "/MyFiles.\nVoulez-vous le remplacer ?");
    QCOMPARE(shown[shown.size() - 2].style, int(vbYesNo + vbExclamation));
    QCOMPARE(shown.back().kind, DialogKind::SaveFile);
    QCOMPARE(TestEnv::ReadBytes(path), first);

    Dialogs::Answer(path);
    Dialogs::Answer(vbYes);
    w->Save->trigger();
    // The second attempt types nothing new: the 1.52 from before the refusal is still in the
    // window and now reaches the file.
    QVERIFY(TestEnv::ReadBytes(path).contains("\"KI\",\"1.52\""));
    // No answer is left over, so each dialog that was expected did come up.
    QCOMPARE(Dialogs::Pending(), 0);
}

// The test functions defined below this line run too: Qt Test finds them through the slots
// declared in the class.
PELVARION_TEST_MAIN(TestLayoutFile)
void TestLayoutFile::zeroExtentModelIsLogged()
{
    OpenWindow();
    const QString model = TestEnv::DataPath() + "/Templates/Lumio/Lumio 60.par";
    QDir().mkpath(QFileInfo(model).path());
    // The two sources share a Y of 450 and lie 270 apart, so the zero extent becomes 27 one way
    // and stays 0 the other.
    TestEnv::WriteBytes(model, Replace(kTwoSources, "\"KW\",\"108\",\"47\"", "\"KW\",\"0\",\"0\""));
    Dialogs::Answer(model);
    w->TemplateUse->trigger();
    QCOMPARE(Val(w->KW[1]->text()), 27.0);
    QCOMPARE(Val(w->KW[2]->text()), 0.0);
    const QString log = FromAnsi(TestEnv::ReadBytes(LogFilePath()));
    // On failure the last 400 characters of the log are printed, where the entry should have been.
    QVERIFY2(log.contains("Etendue de rampe corrigée"), qPrintable(log.right(400)));
}

// "MyFiles" a link to a folder whose name is not UTF-8 (a Windows share mounted with another code
// page, "Caf\xe9"): the save lands there, under the name chosen, and leaves nothing beside it.
void TestLayoutFile::saveIntoMyFilesLeadingToAFolderNamedInAnotherCodePage()
{
    OpenWindow();
    // Built in bytes because the accented letters are single bytes that form no valid UTF-8. The
    // literal is split before "cif" since "c" would be read as part of the hexadecimal escape.
    const QByteArray folder = QFile::encodeName(TestEnv::Root()) + "/Caf\xe9 r\xe9" "cif";
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    // Qt's removal of the test's folder reads its names as UTF-8, and misses this one.
    const auto removed = qScopeGuard([&folder] {
        // The folder has to be emptied before it can be removed. The entries "." and ".." are
        // tried as well; unlink refuses them, and that is ignored.
        if (DIR* names = ::opendir(folder.constData())) {
            while (const dirent* name = ::readdir(names))
                ::unlink((folder + '/' + name->d_name).constData());
            ::closedir(names);
        }
        ::rmdir(folder.constData());
    });
    const QString myFiles = TestEnv::DataPath() + "/MyFiles";
    // Clears the name first, since a link cannot be made where something already stands.
    QDir(myFiles).removeRecursively();
    QVERIFY(::symlink(folder.constData(), QFile::encodeName(myFiles).constData()) == 0);
    Ui::Type(w->KI, "1.52");
    Dialogs::Answer(myFiles + "/salon.par");
    w->Save->trigger();
    // The file dialog is the last thing shown, so no error message followed it.
    QCOMPARE(Dialogs::ShownList().back().kind, DialogKind::SaveFile);
    QFile saved;
    const int fd = ::open((folder + "/salon.par").constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY2(fd >= 0, qPrintable(Dialogs::Texts().join(u'\n')));
    // QFile is given an open descriptor because it could not find the file by this name.
    // AutoCloseHandle hands it the descriptor, which it closes when it goes out of scope.
    QVERIFY(saved.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QVERIFY(saved.readAll().contains("\"KI\",\"1.52\""));
    // Hidden names are listed too, so a leftover working file would be seen whatever it is called.
    QCOMPARE(QDir(myFiles).entryList(QDir::Files | QDir::Hidden), QStringList({"salon.par"}));
    QVERIFY(w->isVisible() && w->IsLoaded());
}

#include "test_layoutfile.moc"
