// The order of the keeper's words, as the data folder's note keeps it: a note damaged past belief
// never turns the newest word into the oldest, a note that cannot be written loses no place this
// program gave, and two programs noting words in one data folder at once lose none of each other's.

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/files/KeptReasons.h"
#include "support/FaultyDoor.h"
#include "support/TestEnv.h"

#include <QSet>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QString NotePath()
{
    return G_DataPath + QStringLiteral("/.pelvarion-ordre-et-raisons");
}

// Files standing in the data folder under `names`: the note keeps the places of files that stand.
void Stand(const QStringList& names)
{
    for (const QString& name : names)
        TestEnv::WriteBytes(G_DataPath + u'/' + name, "\"VolTot\",\"300\"\r\n");
}

// `names` as the order of the keeper's words puts them, oldest first.
QStringList Ordered(QStringList names)
{
    SortByKeptPlace(G_DataPath, names);
    return names;
}

} // namespace

class TestKeptOrder : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }

    // A note whose count, or a file's place, stands at the largest number a count holds or past it (a
    // damaged disk, a program that mangled it): the words it orders keep their order, and a word kept
    // next is the newest, as is the one after it.
    void aDamagedCountNeverReversesTheOrder_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::newRow("the last place at the largest count")
            << QByteArray("\t9223372036854775807\r\nA.par\t5\t\r\nB.par\t6\t\r\n");
        QTest::newRow("the newest place at the largest count")
            << QByteArray("\t9223372036854775807\r\nA.par\t5\t\r\nB.par\t9223372036854775807\t\r\n");
        QTest::newRow("the newest place past the largest count")
            << QByteArray("\t99999999999999999999\r\nA.par\t5\t\r\nB.par\t99999999999999999999\t\r\n");
        QTest::newRow("two places at the largest count, in the order noted")
            << QByteArray("\t9223372036854775807\r\nA.par\t9223372036854775807\t\r\n"
                          "B.par\t9223372036854775807\t\r\n");
    }
    void aDamagedCountNeverReversesTheOrder()
    {
        QFETCH(QByteArray, note);
        Stand({"A.par", "B.par", "C.par", "D.par"});
        TestEnv::WriteBytes(NotePath(), note);
        QCOMPARE(Ordered({"B.par", "A.par"}), QStringList({"A.par", "B.par"}));
        NoteKeptReason(G_DataPath, "C.par", "kept third");
        QCOMPARE(Ordered({"C.par", "B.par", "A.par"}), QStringList({"A.par", "B.par", "C.par"}));
        NoteKeptReason(G_DataPath, "D.par", "kept fourth");
        QCOMPARE(Ordered({"D.par", "C.par", "B.par", "A.par"}),
                 QStringList({"A.par", "B.par", "C.par", "D.par"}));
        QVERIFY(KeptPlace(G_DataPath, "A.par") > 0);
        QCOMPARE(KeptReason(G_DataPath, "D.par"), QStringLiteral("kept fourth"));
    }

    // A file's place that cannot be read (a damaged disk, a hand edit): the note cannot tell that word
    // from the others, so it is made older than none of them, whichever it is, and the names' own
    // order stands; the line stays as it stood when the note is written again, the other places kept.
    void anUnreadablePlaceMakesNoWordOlder_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("a letter in the place")
            << QByteArray("B.par\t2x\tkept second\r\n") << QByteArray("B.par\t2x\tkept second\r\n");
        QTest::newRow("an empty place")
            << QByteArray("B.par\t\tkept second\r\n") << QByteArray("B.par\t\tkept second\r\n");
        QTest::newRow("a place below zero")
            << QByteArray("B.par\t-3\tkept second\r\n") << QByteArray("B.par\t-3\tkept second\r\n");
        QTest::newRow("no place at all") << QByteArray("B.par\r\n") << QByteArray("B.par\t\t\r\n");
    }
    void anUnreadablePlaceMakesNoWordOlder()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, written);
        Stand({"A.par", "B.par", "C.par", "Balling.par"});
        TestEnv::WriteBytes(NotePath(), "\t6\r\nA.par\t5\tkept first\r\n" + line);
        for (const QStringList& names : {QStringList{"A.par", "B.par"}, QStringList{"B.par", "A.par"}})
            QCOMPARE(Ordered(names), names);
        QVERIFY(KeptPlace(G_DataPath, "B.par") < 0);

        NoteKeptReason(G_DataPath, "C.par", "kept third");
        NoteLandedWord(G_DataPath, "Balling.par");
        ForgetGoneKeptReasons(G_DataPath);
        QVERIFY2(TestEnv::ReadBytes(NotePath()).contains(written),
                 TestEnv::ReadBytes(NotePath()).constData());
        QCOMPARE(Ordered({"A.par", "B.par"}), QStringList({"A.par", "B.par"}));
        QCOMPARE(Ordered({"Balling.par", "C.par", "A.par"}), QStringList({"A.par", "C.par", "Balling.par"}));
        QVERIFY(KeptPlace(G_DataPath, "B.par") < 0);
        QCOMPARE(KeptReason(G_DataPath, "A.par"), QStringLiteral("kept first"));
    }

    // The data folder refuses the note's new version (a full disk): a word kept then, and a word that
    // landed in its file then, still come after every word noted before, as long as the program runs;
    // the journal says the note was not written. Once the disk takes it, the note holds them.
    void aNoteThatCannotBeWrittenLosesNoPlace()
    {
        Stand({"A.par", "B.par", "Balling.par"});
        NoteKeptReason(G_DataPath, "A.par", "kept first");
        FaultyDoor door;
        door.Fail(NotePath(), FaultyDoor::Fault::Full, FaultyDoor::Writes);
        NoteKeptReason(G_DataPath, "B.par", "kept while the disk was full");
        NoteLandedWord(G_DataPath, "Balling.par");
        QVERIFY(door.Met() > 0);
        QCOMPARE(Ordered({"Balling.par", "B.par", "A.par"}), QStringList({"A.par", "B.par", "Balling.par"}));
        QCOMPARE(KeptReason(G_DataPath, "B.par"), QStringLiteral("kept while the disk was full"));
        QVERIFY(FromAnsi(TestEnv::ReadBytes(LogFilePath())).contains(NotePath()));

        door.Heal();
        ForgetGoneKeptReasons(G_DataPath);
        const QString written = FromAnsi(TestEnv::ReadBytes(NotePath()));
        QVERIFY2(written.contains("B.par\t") && written.contains("Balling.par\t"), qPrintable(written));
        QCOMPARE(Ordered({"Balling.par", "B.par", "A.par"}), QStringList({"A.par", "B.par", "Balling.par"}));
    }

    // Two programs on one data folder (a share used from two computers) note words at the same time,
    // each reading the note, changing it and writing it whole: every word of both keeps a place of its
    // own, and each program's words stand in the order it noted them.
    void twoProgramsNotingAtOnceLoseNoPlace()
    {
        constexpr int kEach = 150;
        QStringList ours, theirs;
        for (int i = 0; i < kEach; ++i) {
            ours << QStringLiteral("Ours %1.par").arg(i, 3, 10, QLatin1Char('0'));
            theirs << QStringLiteral("Theirs %1.par").arg(i, 3, 10, QLatin1Char('0'));
        }
        Stand(ours + theirs);
        int start[2];
        QCOMPARE(::pipe(start), 0);
        const pid_t other = ::fork();
        QVERIFY(other >= 0);
        if (other == 0) {
            ::close(start[1]);
            char go = 0;
            const bool told = ::read(start[0], &go, 1) == 1;
            for (const QString& name : std::as_const(theirs))
                NoteKeptReason(G_DataPath, name, QStringLiteral("the other program's"));
            ::_exit(told ? 0 : 1);
        }
        ::close(start[0]);
        const char go = 1;
        QCOMPARE(::write(start[1], &go, 1), ssize_t(1));
        ::close(start[1]);
        for (const QString& name : std::as_const(ours))
            NoteKeptReason(G_DataPath, name, QStringLiteral("this program's"));
        int status = 0;
        QCOMPARE(::waitpid(other, &status, 0), other);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        QSet<qint64> places;
        for (const QStringList& words : {ours, theirs}) {
            qint64 before = 0;
            for (const QString& name : words) {
                const qint64 place = KeptPlace(G_DataPath, name);
                QVERIFY2(place > before, qPrintable(name + QStringLiteral(" lost its place")));
                before = place;
                places.insert(place);
            }
        }
        QCOMPARE(places.size(), qsizetype(2 * kEach));
    }
};

PELVARION_TEST_MAIN(TestKeptOrder)
#include "test_keptorder.moc"
