// The models listing and the local swap, without a server: every fault in a listing refuses the whole
// set, and a swap either puts the new folder in place or leaves the old one whole.

#include "lighting/distribution/templateset.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

using namespace Distribution;

namespace {

// Builds one listing line without its line end: size, SHA-256 in hex, name, parted by tabs. Size
// and hash come from the content itself, so Line("Nereo/Lumen 45.par", "deux") starts with 4 and
// is right in every field; a row can then spoil one thing only.
QByteArray Line(const QByteArray& name, const QByteArray& content)
{
    return QByteArray::number(content.size()) + '\t' +
           QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() + '\t' + name;
}

// The 2 in the head line must equal the number of lines that follow; rows below break that match
// on purpose by adding or leaving out a line.
const QByteArray kGood = "PLVN-Templates 2\r\n" + Line("Abyssalis/Helia 60.par", "un") + "\r\n" +
                         Line("Nereo/Lumen 45.par", "deux") + "\r\n";

// Lists "folder/file" exactly one level down, sorted by name so it can be compared with a fixed
// list. A missing folder gives an empty list, and files lying directly in the folder are not seen.
QStringList Files(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QString& f : QDir(folder + u'/' + sub).entryList(QDir::Files, QDir::Name))
            out << sub + u'/' + f;
    return out;
}

void Put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    TestEnv::WriteBytes(path, bytes);
}

} // namespace

// The listing and name tests work on bytes and strings in memory; only the swap touches the disk.
// Since init runs before each data row, no folder of one swap row reaches the next.
class TestTemplateSet : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }

    void listing_data();
    void listing();
    void entriesCarrySizeAndHash();
    void names_data();
    void names();
    void swap_data();
    void swap();
};

void TestTemplateSet::listing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    // Parts the two kinds of refusal: true when a name is at fault, false when the head line, the
    // count, a size or a hash is. In both cases ok is false.
    QTest::addColumn<bool>("badName");
    QTest::addColumn<int>("count");

    const QByteArray head = "PLVN-Templates 2\r\n";
    const QByteArray one = Line("Abyssalis/Helia 60.par", "un") + "\r\n";
    QTest::newRow("two files") << kGood << true << false << 2;
    QByteArray lf = kGood;
    lf.replace("\r\n", "\n");
    // Blank lines at the end are passed over: they do not count against the two files announced.
    QTest::newRow("LF line ends, blank lines") << lf + "\n\n" << true << false << 2;
    QTest::newRow("accented name") << "PLVN-Templates 1\n" + Line("Lagon/Récif 90.par", "x") << true << false
                                   << 1;
    QTest::newRow("empty") << QByteArray() << false << false << 0;
    QTest::newRow("error page served with 200")
        << QByteArray("<html><body>Erreur</body></html>") << false << false << 0;
    // Zero files is refused even though the count matches, so an empty listing can never stand for
    // a valid set.
    QTest::newRow("no file announced") << QByteArray("PLVN-Templates 0\r\n") << false << false << 0;
    QTest::newRow("count not a number") << QByteArray("PLVN-Templates deux\r\n") + one << false << false << 0;
    QTest::newRow("count beyond the bound")
        << QByteArray("PLVN-Templates 99999\r\n") + one << false << false << 0;
    // The head announces two files and one follows, as when a transfer breaks off at a line end;
    // the count is what reveals it.
    QTest::newRow("cut short") << head + one << false << false << 0;
    QTest::newRow("more lines than announced") << kGood + Line("Lagon/Autre.par", "3") << false << false << 0;
    QTest::newRow("two fields") << head + one + "4\tNereo/Lumen 45.par\r\n" << false << false << 0;
    QTest::newRow("size not a number")
        << head + one + Line("Nereo/Lumen 45.par", "deux").replace("4\t", "4x\t") << false << false << 0;
    QTest::newRow("size zero") << head + one + Line("Nereo/Lumen 45.par", "") << false << false << 0;
    // The hash is 64 valid hex digits and the name is sound, which leaves the size as the only
    // fault. The figure also exceeds what 32 bits hold.
    QTest::newRow("size beyond the bound")
        << head + one + "99999999999\t" + QByteArray(64, 'a') + "\tNereo/Lumen 45.par" << false << false << 0;
    // Six valid hex digits instead of 64; the next row has the right length but a letter outside
    // hex, so length and alphabet are each tested alone.
    QTest::newRow("short hash") << head + one + "4\tabcdef\tNereo/Lumen 45.par" << false << false << 0;
    QTest::newRow("hash not hex") << head + one + "4\t" + QByteArray(64, 'g') + "\tNereo/Lumen 45.par"
                                  << false << false << 0;
    // From here on the count, size and hash are right and only the name is wrong, so badName must
    // turn true.
    QTest::newRow("traversal") << head + one + Line("../Evil/x.par", "x") << false << true << 0;
    QTest::newRow("traversal inside") << head + one + Line("Nereo/../../x.par", "x") << false << true << 0;
    QTest::newRow("drive letter") << head + one + Line("C:/x.par", "x") << false << true << 0;
    QTest::newRow("leading separator") << head + one + Line("/etc/x.par", "x") << false << true << 0;
    QTest::newRow("backslash path") << head + one + Line("Nereo\\..\\x.par", "x") << false << true << 0;
    QTest::newRow("control character") << head + one + Line("Nereo/x\x01.par", "x") << false << true << 0;
    // A carriage return counts as part of a line end only right before the line feed; inside the
    // name it is a control character and refuses the listing.
    QTest::newRow("carriage return inside") << head + one + Line("Nereo/x\r.par", "x") + "\n"
                                            << false << true << 0;
    // The byte E9 is "é" in Latin-1, but in UTF-8 it opens a three-byte sequence and the "t" after
    // it cannot continue one.
    QTest::newRow("not UTF-8") << head + one + Line("Nereo/\xE9t\xE9.par", "x") << false << true << 0;
    // On a file system that ignores case both names are one file, and the second would overwrite
    // the first.
    QTest::newRow("same name but for case")
        << head + Line("Nereo/Lumen.par", "x") + "\n" + Line("nereo/LUMEN.par", "x") << false << true << 0;
}

void TestTemplateSet::listing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(bool, badName);
    QFETCH(int, count);
    const TemplateListing r = ReadTemplateManifest(bytes);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.badName, badName);
    // The count is checked for accepted listings only. For a refused one the size is compared with
    // itself, so entries read before the fault may remain in the list.
    QCOMPARE(int(r.entries.size()), ok ? count : int(r.entries.size()));
    if (!ok)
        QVERIFY(!r.why.isEmpty());
}

void TestTemplateSet::entriesCarrySizeAndHash()
{
    const TemplateListing r = ReadTemplateManifest(kGood);
    QVERIFY(r.ok);
    // Entries keep the order of the listing, and the name is split at its slash into folder and
    // file.
    QCOMPARE(r.entries[1].folder, QStringLiteral("Nereo"));
    QCOMPARE(r.entries[1].file, QStringLiteral("Lumen 45.par"));
    QVERIFY(MatchesTemplateEntry(r.entries[1], "deux"));
    QVERIFY(!MatchesTemplateEntry(r.entries[1], "deu"));  // cut off
    QVERIFY(!MatchesTemplateEntry(r.entries[1], "deuX")); // same size, other bytes
}

void TestTemplateSet::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "Marevia/Reef Pro 60.par" << true;
    QTest::newRow("accents and dashes") << "Lagon/Récif_bleu-2.par" << true;
    QTest::newRow("dot inside") << "Nereo/Module 30.1.par" << true;
    QTest::newRow("one part") << "Helia.par" << false;
    QTest::newRow("three parts") << "a/b/c.par" << false;
    QTest::newRow("empty folder") << "/b.par" << false;
    QTest::newRow("empty file") << "a/" << false;
    // Two dots in a row are refused wherever they stand, even here, where "..b.par" is an ordinary
    // file name; single dots inside a name pass, as "Module 30.1.par" shows.
    QTest::newRow("dot dot") << "a/..b.par" << false;
    QTest::newRow("dot folder") << "./b.par" << false;
    QTest::newRow("colon") << "a/b:c.par" << false;
    QTest::newRow("backslash") << "a\\b.par" << false;
    QTest::newRow("leading backslash") << "\\a/b.par" << false;
    QTest::newRow("tab") << "a/b\tc.par" << false;
    QTest::newRow("DEL") << QString("a/b") + QChar(0x7F) << false;
    // The character is added as a QChar because a lone byte 85 in the literal would not be valid
    // UTF-8 and would not decode to U+0085.
    QTest::newRow("C1 control") << QString("a/b") + QChar(0x85) << false;
    QTest::newRow("wildcard") << "a/b*.par" << false;
    // Windows drops dots and blanks at the end of a name, so "a." would end up in the folder "a".
    QTest::newRow("trailing dot") << "a./b.par" << false;
    QTest::newRow("trailing blank") << "a/b.par " << false;
    // Windows reserves such names even with an extension, and the next row shows the rule holding
    // for the folder part too.
    QTest::newRow("device name") << "a/con.par" << false;
    QTest::newRow("port name") << "LPT1/b.par" << false;
    QTest::newRow("too long") << "a/" + QString(201, u'x') << false;
}

void TestTemplateSet::names()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(IsSafeTemplateName(name), safe);
}

void TestTemplateSet::swap_data()
{
    QTest::addColumn<bool>("hadOld");
    QTest::addColumn<bool>("leftOver"); // a copy set aside by an earlier swap is still there
    QTest::addColumn<bool>("staged");
    QTest::addColumn<bool>("ok");
    QTest::newRow("replaces the old set") << true << false << true << true;
    QTest::newRow("first set") << false << false << true << true;
    QTest::newRow("clears what an earlier swap left") << true << true << true << true;
    QTest::newRow("nothing staged keeps the old set") << true << false << false << false;
}

void TestTemplateSet::swap()
{
    QFETCH(bool, hadOld);
    QFETCH(bool, leftOver);
    QFETCH(bool, staged);
    QFETCH(bool, ok);
    const QString target = TestEnv::DataPath() + "/Templates";
    // The new set is staged beside the target as ".new" and the earlier one is set aside as
    // ".old"; all three share a parent folder.
    const QString fresh = target + ".new";
    if (hadOld)
        Put(target + "/Ancien/Vieux.par", "vieux");
    // The left-over copy holds a file, so it is a folder with content that has to be cleared, not
    // just an empty one.
    if (leftOver)
        Put(target + ".old/Ancien/Oublie.par", "oublié");
    if (staged)
        Put(fresh + "/Nereo/Lumen 45.par", "neuf");
    QString why;
    QCOMPARE(SwapInFolder(fresh, target, &why), ok);
    if (ok) {
        // Comparing the whole list proves that the old set is replaced and not merged:
        // "Ancien/Vieux.par" must be gone.
        QCOMPARE(Files(target), QStringList{"Nereo/Lumen 45.par"});
        QCOMPARE(TestEnv::ReadBytes(target + "/Nereo/Lumen 45.par"), QByteArray("neuf"));
        QVERIFY(!QFileInfo::exists(fresh));
        QVERIFY(!QFileInfo::exists(target + ".old"));
    } else {
        QVERIFY(!why.isEmpty());
        // The failing row starts with an old set in place, and that set must still be complete
        // after the refusal.
        QCOMPARE(Files(target), QStringList{"Ancien/Vieux.par"});
    }
}

PELVARION_TEST_MAIN(TestTemplateSet)
#include "test_templateset.moc"
