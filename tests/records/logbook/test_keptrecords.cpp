// How records kept aside come back into a tank: the names of the kept files, and the merge that adds
// what the tank does not hold, asks for a moment held with other values, and changes nothing else.

#include "records/logbook/keptrecords.h"
#include "records/logbook/logrecord.h"
#include "shell/files/KeptReasons.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

using namespace Logbook;

namespace {

// A record of `day` November 2024 at `hour`, its temperature `t`; `blanks` more blanks at its end.
QString R(int day, const QString& t, int hour = 10, int blanks = 0)
{
    QString l = QStringLiteral("%1/11/2024 %2:00:00 ")
                    .arg(day, 2, 10, QLatin1Char('0'))
                    .arg(hour, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 13; ++i)
        l += (i == 1 ? t : QString()).rightJustified(7, u' ');
    return l + QString(7 + blanks, u' ');
}

} // namespace

class TestKeptRecords : public QObject {
    Q_OBJECT
private slots:
    void merge_data();
    void merge();
    void keptFilesOfOneTankOldestFirst();
    void keptFilesFollowTheOrderOfTheKeepersWords();
    void laterKeptFilesWin_data();
    void laterKeptFilesWin();
    void laterKeptValue_data();
    void laterKeptValue();
};

void TestKeptRecords::merge_data()
{
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("choice"); // for a moment held with other values
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("undecided");
    const QStringList tank = {R(9, "25"), R(5, "24"), R(1, "23")};
    QTest::newRow("all held already, blanks aside")
        << tank << QStringList{R(5, "24", 10, 3), R(1, "23")} << 0 << tank << 0 << 0;
    QTest::newRow("new ones where their dates put them")
        << tank << QStringList{R(12, "26"), R(9, "25"), R(7, "20"), R(5, "24"), R(5, "21", 8), R(1, "23")}
        << 0 << QStringList{R(12, "26"), R(9, "25"), R(7, "20"), R(5, "24"), R(5, "21", 8), R(1, "23")} << 0
        << 0;
    // A tank whose records stand out of order keeps them so.
    QTest::newRow("the tank's own order kept")
        << QStringList{R(5, "24"), R(9, "25"), R(1, "23")} << QStringList{R(7, "20")} << 0
        << QStringList{R(7, "20"), R(5, "24"), R(9, "25"), R(1, "23")} << 0 << 0;
    QTest::newRow("other values: the tank's")
        << tank << QStringList{R(5, "22"), R(3, "21")} << 1
        << QStringList{R(9, "25"), R(5, "24"), R(3, "21"), R(1, "23")} << 1 << 0;
    QTest::newRow("other values: the kept one")
        << tank << QStringList{R(5, "22"), R(3, "21")} << 2
        << QStringList{R(9, "25"), R(5, "22"), R(3, "21"), R(1, "23")} << 1 << 0;
    QTest::newRow("other values: no choice")
        << tank << QStringList{R(5, "22"), R(3, "21")} << 0
        << QStringList{R(9, "25"), R(5, "24"), R(3, "21"), R(1, "23")} << 1 << 1;
    QTest::newRow("an empty tank takes them all") << QStringList{} << QStringList{R(5, "24"), R(1, "23")} << 0
                                                  << QStringList{R(5, "24"), R(1, "23")} << 0 << 0;
}

void TestKeptRecords::merge()
{
    QFETCH(QStringList, held);
    QFETCH(QStringList, kept);
    QFETCH(int, choice);
    QFETCH(QStringList, merged);
    QFETCH(int, asked);
    QFETCH(int, undecided);
    int askedNow = 0;
    const KeptMerge m = MergeKept(held, kept, [&](const QString& h, const QString& k, int) {
        ++askedNow;
        if (SortKey(h) != SortKey(k))
            qFatal("asked about two moments");
        return choice == 1 ? KeptChoice::Tank : choice == 2 ? KeptChoice::Kept : KeptChoice::Undecided;
    });
    QCOMPARE(m.records, merged);
    QCOMPARE(askedNow, asked);
    QCOMPARE(m.undecided, undecided);
    QCOMPARE(m.replaced, choice == 2 ? asked : 0);
    // Merged again, nothing more comes and nothing is asked of what was chosen.
    const KeptMerge again = MergeKept(
        m.records, kept, [&](const QString&, const QString&, int) { return KeptChoice::Undecided; });
    QCOMPARE(again.added, 0);
}

void TestKeptRecords::keptFilesOfOneTankOldestFirst()
{
    QTemporaryDir dir;
    const QStringList names = {
        "Log Book 1 non enregistré 20241112-190000.par",     "Log Book 1 non enregistré 20241105-080000.par",
        "Log Book 12 non enregistré 20241101-000000.par",    "Log Book non enregistré 20241103-000000.par",
        "Log Book 1 non enregistré 20241105-080000.par.bak", "Log Book 1 non enregistré copie.par"};
    for (const QString& name : names) {
        QFile f(dir.path() + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(KeptFileNames(dir.path(), "1"), QStringList({"Log Book 1 non enregistré 20241105-080000.par",
                                                          "Log Book 1 non enregistré 20241112-190000.par"}));
    QCOMPARE(KeptFileNames(dir.path(), "12"),
             QStringList({"Log Book 12 non enregistré 20241101-000000.par"}));
    QCOMPARE(KeptFileNames(dir.path(), "0"), QStringList({"Log Book non enregistré 20241103-000000.par"}));
    // Tank 1 takes the single-tank files back too, all oldest first.
    QCOMPARE(KeptFilesComingBack(dir.path(), "1"),
             QStringList({"Log Book non enregistré 20241103-000000.par",
                          "Log Book 1 non enregistré 20241105-080000.par",
                          "Log Book 1 non enregistré 20241112-190000.par"}));
    QCOMPARE(KeptFilesComingBack(dir.path(), "12"), KeptFileNames(dir.path(), "12"));
    QCOMPARE(KeptFileName("1", QDateTime(QDate(2024, 11, 20), QTime(21, 30, 5))),
             QString("Log Book 1 non enregistré 20241120-213005.par"));
}

// The order the program notes as it keeps each word wins over the names' clock: the autumn's clock
// change names a later word 02:10 after an earlier one's 02:50, and a file kept again for a newer word
// (a value put back as an earlier file held it) is the newest, whatever its name. A file without a
// place (an earlier version's) is older than any placed one.
void TestKeptRecords::keptFilesFollowTheOrderOfTheKeepersWords()
{
    QTemporaryDir dir;
    const QString summer = "Log Book 1 non enregistré 20261025-025000.par";
    const QString winter = "Log Book 1 non enregistré 20261025-021000.par";
    const QString corrected = "Log Book 1 non enregistré 20261025-031000.par";
    const QString earlier = "Log Book non enregistré 20261101-000000.par";
    for (const QString& name : {summer, winter, corrected, earlier}) {
        QFile f(dir.path() + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    NoteKeptReason(dir.path(), corrected, "kept at 03:10");
    NoteKeptReason(dir.path(), summer, "kept at 02:50 summer time");
    NoteKeptReason(dir.path(), winter, "kept at 02:10 winter time");
    QCOMPARE(KeptFilesComingBack(dir.path(), "1"), QStringList({earlier, corrected, summer, winter}));
    // The 03:10 file holds the window's data again, as the keeper put a value back: the newest word.
    NoteKeptReason(dir.path(), corrected, "kept again");
    QCOMPARE(KeptFileNames(dir.path(), "1"), QStringList({summer, winter, corrected}));
    QCOMPARE(KeptReason(dir.path(), corrected), QString("kept again"));
    // A file gone leaves the note; the places given are never given again.
    QVERIFY(QFile::remove(dir.path() + u'/' + corrected));
    ForgetGoneKeptReasons(dir.path());
    QFile again(dir.path() + u'/' + corrected);
    QVERIFY(again.open(QIODevice::WriteOnly));
    NoteKeptReason(dir.path(), corrected, "kept once more");
    QVERIFY(KeptPlace(dir.path(), corrected) > KeptPlace(dir.path(), winter));
}

void TestKeptRecords::laterKeptFilesWin_data()
{
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("older");
    QTest::addColumn<QStringList>("later");
    QTest::addColumn<QStringList>("merged"); // the keeper answering "the kept one"
    QTest::addColumn<QStringList>("asked");  // the kept records the keeper is asked about
    // A moment the tank does not hold, corrected in a later file: the correction, without a question.
    QTest::newRow("a correction of a moment the tank does not hold")
        << QStringList{R(4, "24"), R(2, "22"), R(1, "21")}
        << QStringList{R(4, "24"), R(3, "42.2"), R(2, "22"), R(1, "21")}
        << QStringList{R(5, "25"), R(4, "24"), R(3, "43.2"), R(2, "22"), R(1, "21")}
        << QStringList{R(5, "25"), R(4, "24"), R(3, "43.2"), R(2, "22"), R(1, "21")} << QStringList{};
    // The question is between the tank's record and the latest word, never an earlier kept value.
    QTest::newRow("a moment the tank holds, corrected twice")
        << QStringList{R(3, "20")} << QStringList{R(3, "25")} << QStringList{R(3, "26")}
        << QStringList{R(3, "26")} << QStringList{R(3, "26")};
    // A later file that puts the tank's own record back is the keeper's latest word: the earlier kept
    // value neither comes back nor is asked about.
    QTest::newRow("a later file holding the tank's record")
        << QStringList{R(3, "20")} << QStringList{R(3, "25")} << QStringList{R(3, "20")}
        << QStringList{R(3, "20")} << QStringList{};
    // The earlier file holds the tank's record, the later one another value: that value is asked about.
    QTest::newRow("an earlier file holding the tank's record")
        << QStringList{R(3, "20")} << QStringList{R(3, "20")} << QStringList{R(3, "26")}
        << QStringList{R(3, "26")} << QStringList{R(3, "26")};
    // Blanks, or a derived field, the keeper does not see: nothing to ask.
    QTest::newRow("only what the keeper does not see differs")
        << QStringList{R(3, "20")} << QStringList{}
        << QStringList{R(3, "20").left(111) + QStringLiteral("   9.9")} << QStringList{R(3, "20")}
        << QStringList{};
}

void TestKeptRecords::laterKeptFilesWin()
{
    QFETCH(QStringList, held);
    QFETCH(QStringList, older);
    QFETCH(QStringList, later);
    QFETCH(QStringList, merged);
    QFETCH(QStringList, asked);
    QStringList askedNow;
    const KeptMerge m =
        MergeKeptFiles(held, {older, later}, [&](const QString& h, const QString& k, int file) {
            askedNow << k;
            if (!held.contains(h) || file != (later.contains(k) ? 1 : 0))
                qFatal("asked about what is not the tank's record, or from the wrong file");
            return KeptChoice::Kept;
        });
    QCOMPARE(m.records, merged);
    QCOMPARE(askedNow, asked);
    // Left undecided, only the file whose word was asked for stays.
    const KeptMerge open = MergeKeptFiles(
        held, {older, later}, [](const QString&, const QString&, int) { return KeptChoice::Undecided; });
    QCOMPARE(open.undecided, int(asked.size()));
    QCOMPARE(open.undecidedFiles.size(), asked.isEmpty() ? 0 : 1);
}

void TestKeptRecords::laterKeptValue_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QList<std::optional<QString>>>("kept");
    QTest::addColumn<int>("file");
    using Kept = QList<std::optional<QString>>;
    QTest::newRow("typed in the later file") << "35" << Kept{QString("35"), QString("36")} << 1;
    // The later file put the tank's value back: the earlier kept value is no longer the keeper's word.
    QTest::newRow("typed in the earlier file, put back in the later")
        << "35" << Kept{QString("36"), QString("35")} << -1;
    QTest::newRow("typed in the earlier file, none in the later")
        << "35" << Kept{QString("36"), std::nullopt} << 0;
    QTest::newRow("the later word wins") << "35" << Kept{QString("36"), QString("37")} << 1;
    QTest::newRow("all the tank's, blanks aside") << "35" << Kept{std::nullopt, QString(" 35 ")} << -1;
    QTest::newRow("none given") << "35" << Kept{std::nullopt} << -1;
}

void TestKeptRecords::laterKeptValue()
{
    QFETCH(QString, held);
    QFETCH(QList<std::optional<QString>>, kept);
    QFETCH(int, file);
    QCOMPARE(LaterKeptValue(held, kept), file);
}

PELVARION_TEST_MAIN(TestKeptRecords)
#include "test_keptrecords.moc"
