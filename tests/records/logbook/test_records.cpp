// Record lines and the tank's data file: what is written is what is read back, byte for byte, and
// the older layouts are converted without losing a value or a comment.

#include "records/logbook/datafile.h"
#include "records/logbook/histograph.h"
#include "records/logbook/history.h"
#include "records/logbook/logrecord.h"
#include "shell/core/TextCodec.h"
#include "shell/files/AtomicWrite.h"
#include "support/ClockZones.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace Logbook;

namespace {

// What a save writes of a file read whole: its goals, its own code and its records, as read.
DataFileOutput WrittenAsRead(const DataFileContent& read)
{
    DataFileOutput out;
    out.goal11 = *read.goal11;
    out.goal12 = *read.goal12;
    out.goal13 = *read.goal13;
    out.goal3 = *read.goal3;
    out.tolerance = *read.tolerance;
    out.codes = DefaultCodes();
    out.codes[11] = *read.userCode;
    out.records = read.records;
    return out;
}

const QString kHeader = QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2");

// A record line from a date and (index, text) values; the rest blank.
QString Line(const QString& date, const QList<QPair<int, QString>>& values, const QString& rh2 = QString(),
             const QString& comment = QString(), bool withComment = false)
{
    QString l = date + u' ';
    std::array<QString, 14> v;
    for (const auto& [i, t] : values)
        v[size_t(i)] = t;
    for (int i = 1; i <= 13; ++i)
        l += v[size_t(i)].rightJustified(7, u' ');
    l += rh2.isEmpty() ? QStringLiteral("       ") : rh2.rightJustified(7, u' ');
    if (withComment)
        l += QStringLiteral("   ") + comment;
    return l;
}

QByteArray Bytes(const QStringList& lines)
{
    return JoinAnsiLines(lines);
}

// An editor that saves in place, as many do: it opens the file by its name, emptying it, and writes
// its version in two parts.
class InPlaceEditor {
public:
    explicit InPlaceEditor(QByteArray version) : version_(std::move(version)) {}
    ~InPlaceEditor() { Finish(); }
    void Open(const QString& path)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    bool WriteFirstPart() { return WriteAll(version_.left(version_.size() / 2)); }
    bool Finish()
    {
        if (fd_ < 0)
            return false;
        const bool written = WriteAll(version_.mid(version_.size() / 2));
        ::close(std::exchange(fd_, -1));
        return written;
    }

private:
    bool WriteAll(const QByteArray& bytes)
    {
        return fd_ >= 0 && ::write(fd_, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    QByteArray version_;
    int fd_ = -1;
};

// Where a version stands whole in the folder: the record's own name, or the kept copies.
QStringList FilesHolding(const QString& folder, const QByteArray& bytes)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (TestEnv::ReadBytes(folder + u'/' + name) == bytes)
            names << name;
    return names;
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }
    void cleanup()
    {
        SetDataFileCommitHook({});
        SetWriteStepHookForTests({});
        SetWriteFailureForTests({});
    }

    void decArrondi_data();
    void decArrondi();
    void rh2Field_data();
    void rh2Field();
    void comments_data();
    void comments();
    void commentCutKeepsTheStoredLimit();
    void recordLineColumns();
    void laboratoryMark_data();
    void laboratoryMark();
    void sortIsNewestFirstAndStable();

    void currentLayoutRoundTripsByteForByte();
    void olderLayouts_data();
    void olderLayouts();
    void damagedLinesAreKeptAndWrittenBack();
    void unreadLinesKeepTheirPlace_data();
    void unreadLinesKeepTheirPlace();
    void readOnlyFileIsSavedOver();
    void failedWriteKeepsTheOldFile();
    void editorsSaveInTheLastInstantIsKeptApart();
    void editorWritingInPlaceLosesNothing_data();
    void editorWritingInPlaceLosesNothing();
    void editorSavingInPlaceMeanwhileLosesNothing();
    void anotherVersionSurvivesAKillAtEveryStep_data();
    void anotherVersionSurvivesAKillAtEveryStep();
    void programHoldingTheFileAcrossTheSaveKeepsItsLine_data();
    void programHoldingTheFileAcrossTheSaveKeepsItsLine();
    void saveWhileTheNameIsFreeIsKeptAndTold_data();
    void saveWhileTheNameIsFreeIsKeptAndTold();
    void everyVersionSurvivesAKillOnEveryFileSystem_data();
    void everyVersionSurvivesAKillOnEveryFileSystem();
    void randomTrialsOnEveryFileSystem();
    void aLinkedDataFileStaysLinked();
    void damagedFilesReadAndRewriteStably();
    void everyShapeKeepsEveryRecord_data();
    void everyShapeKeepsEveryRecord();
    void downloadCheckTakesWhatASaveWrote_data();
    void downloadCheckTakesWhatASaveWrote();
    void writtenDatesReadAsWrittenInEveryZone_data();
    void writtenDatesReadAsWrittenInEveryZone();
};

void TestRecords::decArrondi_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("reference");
    QTest::addColumn<QString>("text");
    QTest::newRow("one decimal from 10") << 8.23 << 11.0 << " 8.2";
    QTest::newRow("decimal kept") << 8.0 << 11.0 << " 8.0";
    QTest::newRow("leading zero below 1") << 0.05 << 0.1 << "0.05";
    QTest::newRow("whole from 100") << 41.6 << 455.0 << " 42";
    QTest::newRow("tens above 1000") << 128.0 << 1420.0 << " 130";
    QTest::newRow("1000 still whole") << 1234.0 << 1000.0 << " 1234";
    QTest::newRow("just above 1000") << 1234.0 << 1001.0 << " 1230";
    QTest::newRow("rounds up to one") << 0.999 << 5.0 << "01.00";
    QTest::newRow("zero") << 0.0 << 5.0 << " 0.00";
    QTest::newRow("negative") << -3.46 << 5.0 << "-3.46";
    QTest::newRow("half up") << 8.25 << 9.9 << " 8.25";
    QTest::newRow("dose hint") << 0.5 << 9.9 << "0.50";
    QTest::newRow("not a number") << qQNaN() << 5.0 << "?";
    QTest::newRow("overflowing") << 1e307 << 5.0 << "?";
}

void TestRecords::decArrondi()
{
    QFETCH(double, value);
    QFETCH(double, reference);
    QFETCH(QString, text);
    QCOMPARE(DecArrondi(value, reference), text);
}

void TestRecords::rh2Field_data()
{
    QTest::addColumn<double>("pHm");
    QTest::addColumn<double>("pHs");
    QTest::addColumn<double>("orp");
    QTest::addColumn<QString>("field");
    QTest::newRow("both pH") << 8.0 << 8.3 << 350.0 << "   35.0";
    QTest::newRow("morning and evening") << 8.1 << 8.3 << 350.0 << "   35.1";
    QTest::newRow("evening only") << 0.0 << 8.3 << 350.0 << "   35.4";
    // Worked by hand: pH 8.0 alone, (250 + 205) / 29.58 = 15.382, 2 × 8.0 = 16, rH2 31.38.
    QTest::newRow("morning only") << 8.0 << 0.0 << 250.0 << "   31.4";
    // 10^-7.9 = 1.2589e-8, 10^-8.1 = 7.943e-9, mean 1.0266e-8, pH 7.9886; 505 / 29.58 = 17.072;
    // 2 × 7.9886 + 17.072 = 33.05.
    QTest::newRow("low pH") << 7.9 << 8.1 << 300.0 << "   33.0";
    QTest::newRow("no Redox") << 8.0 << 8.3 << 0.0 << "       ";
    QTest::newRow("no pH") << 0.0 << 0.0 << 350.0 << "       ";
    // Wider than its field it would push the comment out of place: left blank instead.
    QTest::newRow("absurd Redox") << 8.0 << 8.3 << 9999999.0 << "       ";
    QTest::newRow("absurd pH") << -9999999.0 << 8.3 << 350.0 << "       ";
}

void TestRecords::rh2Field()
{
    QFETCH(double, pHm);
    QFETCH(double, pHs);
    QFETCH(double, orp);
    QFETCH(QString, field);
    QCOMPARE(RH2Field(pHm, pHs, orp), field);
    QCOMPARE(RH2Field(pHm, pHs, orp).size(), 7);
}

void TestRecords::comments_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF") << "bac\r\nfiltre"
                           << "bac¶filtre"
                           << "bac\nfiltre";
    QTest::newRow("LF") << "bac\nfiltre"
                        << "bac¶filtre"
                        << "bac\nfiltre";
    QTest::newRow("CR") << "bac\rfiltre"
                        << "bac¶filtre"
                        << "bac\nfiltre";
    QTest::newRow("line separator") << QString("bac") + QChar(0x2028) + "x"
                                    << "bac¶x"
                                    << "bac\nx";
    QTest::newRow("paragraph separator") << QString("bac") + QChar(0x2029) + "x"
                                         << "bac¶x"
                                         << "bac\nx";
    QTest::newRow("tab and bell dropped") << QString("a\tb") + QChar(7) + "c"
                                          << "abc"
                                          << "abc";
    QTest::newRow("accents kept") << "œuf® marée"
                                  << "œuf® marée"
                                  << "œuf® marée";
}

void TestRecords::comments()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(StoredComment(typed), stored);
    RecordInput in;
    in.date = "01/02/2024 10:00:00";
    in.comment = typed;
    const QString line = BuildRecordLine(in);
    QCOMPARE(line.mid(121), stored);
    QCOMPARE(LineComment(line), shown);
    // Whatever was typed, the record stays one line of the file.
    QCOMPARE(ReadAnsiLines(JoinAnsiLines({line})).size(), 1);
}

void TestRecords::commentCutKeepsTheStoredLimit()
{
    const QString long300 = QString(300, u'a');
    QCOMPARE(CutComment(long300, 255).size(), 255);
    QCOMPARE(StoredComment(long300).size(), 255);
    // A line break counts as one stored character, CR LF included.
    const QString broken = QString(250, u'b') + "\r\n" + QString(10, u'c');
    QCOMPARE(CutComment(broken, 255), QString(250, u'b') + "\r\n" + QString(4, u'c'));
    QCOMPARE(StoredComment(CutComment(broken, 255)).size(), 255);
}

void TestRecords::recordLineColumns()
{
    RecordInput in;
    in.date = "15/03/2024 08:30:00";
    in.values[4] = " 8.00";
    in.values[5] = " 8.30";
    in.values[10] = " 350";
    in.values[13] = "0.05";
    in.pHm = 8.0;
    in.pHs = 8.3;
    in.orp = 350;
    const QString line = BuildRecordLine(in);
    QCOMPARE(line.size(), 118); // no comment part
    QCOMPARE(line.left(20), QString("15/03/2024 08:30:00 "));
    QCOMPARE(ValueField(line, 4), QString("   8.00"));
    QCOMPARE(ValueField(line, 13), QString("   0.05"));
    QCOMPARE(ValueField(line, 1), QString("       "));
    QCOMPARE(line.mid(111, 7), QString("   35.0"));
    in.comment = QString();
    QCOMPARE(BuildRecordLine(in).size(), 121); // an empty comment part
    QCOMPARE(LineDate(line), QDateTime(QDate(2024, 3, 15), QTime(8, 30, 0)));
}

void TestRecords::laboratoryMark_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("lab");
    const QString base = Line("01/01/2024 00:00:00", {{6, "8.0"}});
    QTest::newRow("ICP in the comment") << base + "   analyse ICP labo" << true;
    QTest::newRow("lower case") << base + "   analyse icp" << false;
    QTest::newRow("no comment") << base << false;
}

void TestRecords::laboratoryMark()
{
    QFETCH(QString, line);
    QFETCH(bool, lab);
    QCOMPARE(IsLaboratoryLine(line), lab);
}

void TestRecords::sortIsNewestFirstAndStable()
{
    QStringList lines = {Line("01/02/2023 10:00:00", {{1, "1"}}), Line("15/01/2024 09:00:00", {{1, "2"}}),
                         Line("01/02/2023 10:00:00", {{1, "3"}}), Line("31/12/2023 23:59:59", {{1, "4"}})};
    SortNewestFirst(lines);
    QStringList order;
    for (const QString& l : lines)
        order << ValueField(l, 1).trimmed();
    QCOMPARE(order, QStringList({"2", "4", "1", "3"}));
}

void TestRecords::currentLayoutRoundTripsByteForByte()
{
    const QStringList lines = {
        "\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"",
        kHeader,
        Line("20/11/2024 19:05:00", {{1, "25.5"}, {3, "35.1"}, {4, "8.10"}, {5, "8.30"}, {10, "350"}}, "35.1",
             "pompe® nettoyée¶œillet", true),
        Line("19/11/2024 00:00:00", {{12, "2.5"}, {13, "0.03"}}),
        Line("18/11/2024 07:00:00", {{6, "8.2"}}, QString(), QString(), true),
    };
    const QByteArray bytes = Bytes(lines);
    const DataFileContent read = ParseDataFile(bytes);
    QCOMPARE(read.records.size(), 3);
    QVERIFY(read.damagedLines.isEmpty());
    const DataFileOutput out = WrittenAsRead(read);
    const QString path = TestEnv::DataPath() + "/Data.par";
    QVERIFY(WriteDataFile(path, DataFileBytes(out)).Done());
    QCOMPARE(TestEnv::ReadBytes(path), bytes);
    // "¶", "®" and "œ" are single Windows-1252 bytes in the file.
    QVERIFY(bytes.contains("\xb6"));
    QVERIFY(bytes.contains("\xae"));
    QVERIFY(bytes.contains("\x9c"));
}

void TestRecords::olderLayouts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("goals"); // 11, 12, 13, 3, tolerance; "-" for not given
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QStringList>("records");

    const QString withRh2 = Line("05/06/2020 08:00:00", {{4, "8.10"}, {5, "8.30"}, {10, "350"}}, "35.1");
    QTest::newRow("current") << Bytes({"\"GoalSal\",\"1\",\"6\",\"0.1\",\"34\",\"1\"", kHeader, withRh2})
                             << QStringList{"1", "6", "0.1", "34", "1"} << "NO2" << QStringList{withRh2};
    QTest::newRow("old goal line") << Bytes({"\"Goal\",\"0\",\"5\",\"0.05\"", kHeader, withRh2})
                                   << QStringList{"0", "5", "0.05", "-", "-"} << "NO2"
                                   << QStringList{withRh2};
    QTest::newRow("no goal line") << Bytes({kHeader, withRh2}) << QStringList{"-", "-", "-", "-", "-"}
                                  << "NO2" << QStringList{withRh2};
    QTest::newRow("own code") << Bytes({"\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"",
                                        "TmiTmxSalpHmpHsKHbKHRCa Mg ORPSr NO3PO4rH2", withRh2})
                              << QStringList{"0", "5", "0.05", "35", "1.5"} << "Sr " << QStringList{withRh2};
    QTest::newRow("short header") << Bytes({"\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"", "TmiTmxSalpHm",
                                            withRh2})
                                  << QStringList{"0", "5", "0.05", "35", "1.5"} << "" << QStringList{};

    // A record without time: the date keeps its ten characters and the values stay in place.
    const QString noTime =
        QString("05/06/2020") + QString(10, u' ') + Line("05/06/2020 00:00:00", {{6, "8.2"}}).mid(20);
    QTest::newRow("no time") << Bytes({"\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"", kHeader, noTime})
                             << QStringList{"0", "5", "0.05", "35", "1.5"} << "NO2"
                             << QStringList{Line("05/06/2020 00:00:00", {{6, "8.2"}})};

    // No rH2 column: the values, four blanks and a comment; rH2 goes in after column 115 and the
    // comment moves one place on.
    const QString oldHeader = kHeader.left(39);
    const QString values = Line("05/06/2020 08:00:00", {{4, "8.10"}, {5, "8.30"}, {10, "350"}}).left(111);
    const QString valuesEvening = Line("05/06/2020 08:00:00", {{5, "8.30"}, {10, "350"}}).left(111);
    const QString valuesNoRedox = Line("05/06/2020 08:00:00", {{4, "8.10"}, {5, "8.30"}}).left(111);
    QTest::newRow("no rH2 column") << Bytes({"\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"", oldHeader,
                                             values + "    vieux bac", valuesEvening,
                                             valuesNoRedox + "    sans redox", values.left(100)})
                                   << QStringList{"0", "5", "0.05", "35", "1.5"} << "NO2"
                                   << QStringList{values + "    35.1   vieux bac",
                                                  valuesEvening + "    35.4   ",
                                                  valuesNoRedox + "           sans redox",
                                                  values.left(100).leftJustified(115) + "35.1   "};
}

void TestRecords::olderLayouts()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, goals);
    QFETCH(QString, userCode);
    QFETCH(QStringList, records);
    const DataFileContent read = ParseDataFile(file);
    const std::optional<QString> got[] = {read.goal11, read.goal12, read.goal13, read.goal3, read.tolerance};
    for (int k = 0; k < 5; ++k)
        QCOMPARE(got[k].value_or("-"), goals[k]);
    QCOMPARE(read.userCode.value_or(""), userCode);
    if (!records.isEmpty())
        QCOMPARE(read.records, records);
    // Whatever layout it came in, the next save writes today's layout, which reads back the same.
    DataFileOutput out;
    out.goal11 = "0";
    out.goal12 = "5";
    out.goal13 = "0.05";
    out.goal3 = "35";
    out.tolerance = "1.5";
    out.codes = DefaultCodes();
    out.records = read.records;
    const DataFileContent again = ParseDataFile(DataFileBytes(out));
    QCOMPARE(again.records, read.records);
}

void TestRecords::damagedLinesAreKeptAndWrittenBack()
{
    const QString good = Line("05/06/2020 08:00:00", {{6, "8.2"}});
    const QByteArray file = Bytes({"\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"", kHeader, good, "",
                                   "abc", "99/99/2020 08:00:00 " + good.mid(20), good});
    const DataFileContent read = ParseDataFile(file);
    QCOMPARE(read.records, QStringList({good, good}));
    QCOMPARE(Texts(read.damagedLines), QStringList({"abc", "99/99/2020 08:00:00 " + good.mid(20)}));
    DataFileOutput out;
    out.goal11 = "0";
    out.goal12 = "5";
    out.goal13 = "0.05";
    out.goal3 = "35";
    out.tolerance = "1.5";
    out.codes = DefaultCodes();
    out.records = read.records;
    out.damagedLines = read.damagedLines;
    // Each where it stood among the records (the empty line held nothing).
    QCOMPARE(ReadAnsiLines(DataFileBytes(out)).mid(2),
             QStringList({good, "abc", "99/99/2020 08:00:00 " + good.mid(20), good}));
}

// What the keeper did to the records between the opening and the save: every line that is no record
// goes back after the record it followed, wherever that record now stands, or after as many records
// as before when that record is gone or changed.
void TestRecords::unreadLinesKeepTheirPlace_data()
{
    QTest::addColumn<QStringList>("saved");    // the records the save writes
    QTest::addColumn<QStringList>("expected"); // the file's lines after the goals and the header

    const QString r1 = Line("20/11/2024 19:00:00", {{1, "25.1"}});
    const QString r2 = Line("19/11/2024 19:00:00", {{1, "25.2"}});
    const QString r3 = Line("18/11/2024 19:00:00", {{1, "25.3"}});
    const QString r4 = Line("17/11/2024 19:00:00", {{1, "25.4"}});
    const QString added = Line("21/11/2024 08:00:00", {{1, "26.0"}});
    const QString r3changed = Line("18/11/2024 19:00:00", {{1, "24.9"}});
    // The file read: a line before the goals, two among the records, one after the last.
    const QString lost = "Date;Tmi;Tmx", x = "31/02/2020 08:00:00 " + r1.mid(20), y = "2023-12-10;25,1",
                  z = QStringLiteral("\u00FF\u0081\u00E9 binaire");
    QTest::newRow("unchanged") << QStringList{r1, r2, r3, r4} << QStringList{lost, r1, x, r2, r3, y, r4, z};
    QTest::newRow("a record added in front")
        << QStringList{added, r1, r2, r3, r4} << QStringList{lost, added, r1, x, r2, r3, y, r4, z};
    QTest::newRow("the record before it deleted")
        << QStringList{r2, r3, r4} << QStringList{lost, r2, x, r3, y, r4, z};
    QTest::newRow("the record before it changed")
        << QStringList{r1, r2, r3changed, r4} << QStringList{lost, r1, x, r2, r3changed, y, r4, z};
    QTest::newRow("records sorted anew")
        << QStringList{r4, r3, r2, r1} << QStringList{lost, r4, z, r3, y, r2, r1, x};
    QTest::newRow("every record deleted") << QStringList{} << QStringList{lost, x, y, z};
}

void TestRecords::unreadLinesKeepTheirPlace()
{
    QFETCH(QStringList, saved);
    QFETCH(QStringList, expected);
    const QString r1 = Line("20/11/2024 19:00:00", {{1, "25.1"}});
    const QString r2 = Line("19/11/2024 19:00:00", {{1, "25.2"}});
    const QString r3 = Line("18/11/2024 19:00:00", {{1, "25.3"}});
    const QString r4 = Line("17/11/2024 19:00:00", {{1, "25.4"}});
    const QString goals = "\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"";
    const QByteArray file =
        Bytes({"Date;Tmi;Tmx", goals, kHeader, r1, "31/02/2020 08:00:00 " + r1.mid(20), r2, r3,
               "2023-12-10;25,1", r4, QStringLiteral("\u00FF\u0081\u00E9 binaire")});
    const DataFileContent read = ParseDataFile(file);
    QCOMPARE(read.records, QStringList({r1, r2, r3, r4}));
    DataFileOutput out;
    out.goal11 = "0";
    out.goal12 = "5";
    out.goal13 = "0.05";
    out.goal3 = "35";
    out.tolerance = "1.5";
    out.codes = DefaultCodes();
    out.records = saved;
    out.damagedLines = read.damagedLines;
    const QByteArray bytes = DataFileBytes(out);
    QCOMPARE(ReadAnsiLines(bytes), QStringList({goals, kHeader}) + expected);
    // Each line byte for byte, and where the save put it is where the next save puts it again.
    QVERIFY(bytes.contains("\r\n\xFF\x81\xE9 binaire\r\n"));
    out.damagedLines = PlaceUnreadLines(saved, read.damagedLines);
    QCOMPARE(ParseDataFile(bytes).damagedLines, out.damagedLines);
    QCOMPARE(DataFileBytes(out), bytes);
}

void TestRecords::readOnlyFileIsSavedOver()
{
    const QString path = TestEnv::DataPath() + "/Data.par";
    TestEnv::WriteBytes(path, "old");
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    QVERIFY(WriteDataFile(path, "new").Done());
    QCOMPARE(TestEnv::ReadBytes(path), QByteArray("new"));
}

void TestRecords::failedWriteKeepsTheOldFile()
{
    const QString path = TestEnv::DataPath() + "/Data.par";
    TestEnv::WriteBytes(path, "the records of years");
    bool reached = false;
    SetDataFileCommitHook([&] {
        reached = true;
        return false;
    });
    QVERIFY(!WriteDataFile(path, QByteArray(5000, 'x')).Done());
    QVERIFY(reached);
    QCOMPARE(TestEnv::ReadBytes(path), QByteArray("the records of years"));
    QCOMPARE(QDir(TestEnv::DataPath()).entryList({"Data.par*"}, QDir::Files), QStringList({"Data.par"}));
}

void TestRecords::editorsSaveInTheLastInstantIsKeptApart()
{
    // An editor saves the tank's file after the save's last comparison and before its new file takes
    // the name: the exchange brings the editor's version out, and it is kept under a name of its own.
    const QString path = TestEnv::DataPath() + "/Log Book 1/Data.par";
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray read = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "24"}})});
    const QByteArray editors = Bytes({kHeader, Line("13/11/2024 08:00:00", {{3, "35.2"}}, QString(), "éditeur", true)});
    const QByteArray ours = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "26"}})});
    TestEnv::WriteBytes(path, read);
    bool saved = false; // once: the editor saves at the last instant only
    SetWriteStepHookForTests([&](WriteStep step) {
        if (step == WriteStep::Checked && !std::exchange(saved, true)) {
            TestEnv::WriteBytes(path + ".editor", editors);
            std::rename(QFile::encodeName(path + ".editor").constData(), QFile::encodeName(path).constData());
        }
        return true;
    });
    const GuardedSave result = SaveDataFile(path, ours, ReadStamp::Of(read));
    QCOMPARE(result.outcome, GuardedSave::Saved);
    QCOMPARE(TestEnv::ReadBytes(path), ours);
    QCOMPARE(result.keptAs.size(), 1);
    QVERIFY2(QFileInfo(result.keptAs[0]).fileName().startsWith("Data autre version "), qPrintable(result.keptAs[0]));
    QCOMPARE(TestEnv::ReadBytes(result.keptAs[0]), editors);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).size(), 2);
}

void TestRecords::editorWritingInPlaceLosesNothing_data()
{
    QTest::addColumn<int>("opensAt");      // the save's step at which the editor opens the file by name
    QTest::addColumn<int>("firstPartAt");  // and at which it writes the first half of its version
    QTest::addColumn<bool>("underTheName"); // its version ends under the record's name, not kept apart
    QTest::newRow("opened and written before the exchange") << int(WriteStep::Checked) << int(WriteStep::Checked) << false;
    QTest::newRow("opened while the new file stands aside") << int(WriteStep::Aside) << int(WriteStep::Aside) << false;
    QTest::newRow("opened before, written after the exchange") << int(WriteStep::Checked) << int(WriteStep::Exchanged) << false;
    QTest::newRow("opened before, written once the name is taken") << int(WriteStep::Checked) << int(WriteStep::Renamed) << false;
    QTest::newRow("opened after the exchange") << int(WriteStep::Exchanged) << int(WriteStep::Exchanged) << true;
}

void TestRecords::editorWritingInPlaceLosesNothing()
{
    // An editor saves the tank's file in place while the window's save is under way, and goes on
    // writing after the save is done. Its version, every byte of it, ends either in the one copy the
    // keeper is told of (the file it was writing into, under its kept name) or under the record's
    // name (it opened the window's new file): never in a removed file, never cut.
    QFETCH(int, opensAt);
    QFETCH(int, firstPartAt);
    QFETCH(bool, underTheName);
    const QString folder = TestEnv::DataPath() + "/Log Book 1";
    const QString path = folder + "/Data.par";
    const QByteArray read = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "24"}})});
    QStringList lines = {kHeader};
    for (int d = 1; d <= 600; ++d) // larger than any one write of a buffered editor
        lines << Line(QDate(2024, 11, 12).addDays(-d).toString("dd/MM/yyyy") + " 08:00:00", {{3, "35.2"}},
                      QString(), "RELEVES DE L'EDITEUR", true);
    const QByteArray editors = Bytes(lines);
    const QByteArray ours = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "26"}})});
    TestEnv::WriteBytes(path, read);
    InPlaceEditor editor(editors);
    bool saving = true;
    bool firstPart = false;
    SetWriteStepHookForTests([&](WriteStep step) {
        if (saving && int(step) == opensAt)
            editor.Open(path);
        if (saving && int(step) == firstPartAt)
            firstPart = editor.WriteFirstPart();
        return true;
    });
    const GuardedSave result = SaveDataFile(path, ours, ReadStamp::Of(read));
    saving = false;
    QVERIFY(firstPart);
    QCOMPARE(result.outcome, GuardedSave::Saved);
    QVERIFY(editor.Finish());
    if (underTheName) {
        QCOMPARE(result.keptAs, QStringList());
        QCOMPARE(FilesHolding(folder, editors), QStringList({"Data.par"}));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"Data.par"}));
        return;
    }
    QCOMPARE(TestEnv::ReadBytes(path), ours);
    QCOMPARE(result.keptAs.size(), 1);
    QCOMPARE(FilesHolding(folder, editors), QStringList({QFileInfo(result.keptAs[0]).fileName()}));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
}

void TestRecords::editorSavingInPlaceMeanwhileLosesNothing()
{
    // The same editor, at whatever instant its save falls against the window's: in every trial its
    // version is whole under the record's name or in the copy the keeper is told of, and what the
    // keeper is told of exists and holds it whole.
    const QString folder = TestEnv::DataPath() + "/Log Book 1";
    const QString path = folder + "/Data.par";
    const QByteArray read = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "24"}})});
    QStringList lines = {kHeader};
    for (int d = 1; d <= 400; ++d)
        lines << Line(QDate(2024, 11, 12).addDays(-d).toString("dd/MM/yyyy") + " 08:00:00", {{3, "35.2"}});
    const QByteArray editors = Bytes(lines);
    const QByteArray ours = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "26"}})});
    for (int trial = 0; trial < 150; ++trial) {
        QDir(folder).removeRecursively();
        TestEnv::WriteBytes(path, read);
        bool editorWrote = false;
        std::thread editorsSave([&] {
            InPlaceEditor editor(editors);
            editor.Open(path);
            editorWrote = editor.WriteFirstPart() && editor.Finish();
        });
        const GuardedSave result = SaveDataFile(path, ours, ReadStamp::Of(read));
        editorsSave.join();
        QVERIFY(editorWrote);
        QCOMPARE(result.outcome, GuardedSave::Saved);
        const QStringList holding = FilesHolding(folder, editors);
        QVERIFY2(holding.size() == 1, qPrintable(QStringLiteral("trial %1").arg(trial)));
        for (const QString& kept : result.keptAs)
            QCOMPARE(TestEnv::ReadBytes(kept), editors);
        if (holding[0] == QStringLiteral("Data.par"))
            QCOMPARE(result.keptAs, QStringList());
        else
            QCOMPARE(result.keptAs, QStringList({folder + u'/' + holding[0]}));
    }
}

void TestRecords::anotherVersionSurvivesAKillAtEveryStep_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("inPlace"); // the editor writes into the file, or renames its own over it
    const QList<QPair<const char*, WriteStep>> steps = {
        {"temporary made", WriteStep::Created},  {"written", WriteStep::Written},
        {"on disk", WriteStep::Synced},          {"checked", WriteStep::Checked},
        {"new file under the kept name", WriteStep::Aside}, {"exchanged", WriteStep::Exchanged},
        {"renamed", WriteStep::Renamed},         {"folder synced", WriteStep::FolderSynced}};
    for (const auto& [name, step] : steps) {
        QTest::addRow("%s, renamed over", name) << int(step) << false;
        QTest::addRow("%s, in place", name) << int(step) << true;
    }
}

void TestRecords::anotherVersionSurvivesAKillAtEveryStep()
{
    // An editor saves the tank's file as the window's save starts; the program is killed at a step
    // of that save, and the next start clears what the dead save left. The editor's version is
    // whole under the record's name or under a kept name: the start never removes it.
    QFETCH(int, step);
    QFETCH(bool, inPlace);
    const QString folder = TestEnv::DataPath() + "/Log Book 1";
    const QString path = folder + "/Data.par";
    const QByteArray read = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "24"}})});
    const QByteArray editors = Bytes({kHeader, Line("13/11/2024 08:00:00", {{3, "35.2"}}, QString(), "éditeur", true),
                                      Line("12/11/2024 19:00:00", {{1, "24"}})});
    TestEnv::WriteBytes(path, read);
    InPlaceEditor editor(editors);
    bool editorSaved = false;
    SetWriteStepHookForTests([&](WriteStep reached) {
        if (reached == WriteStep::Created) {
            if (inPlace) {
                editor.Open(path);
                editorSaved = editor.WriteFirstPart();
            } else {
                editorSaved = true;
                TestEnv::WriteBytes(path + ".editor", editors);
                std::rename(QFile::encodeName(path + ".editor").constData(), QFile::encodeName(path).constData());
            }
        }
        return int(reached) != step;
    });
    SaveDataFile(path, Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "26"}})}), ReadStamp::Of(read));
    SetWriteStepHookForTests({});
    QVERIFY(editorSaved);
    RemoveWriteLeftoversUnder(TestEnv::DataPath(), 2);
    if (inPlace)
        QVERIFY(editor.Finish());
    const QStringList holding = FilesHolding(folder, editors);
    QCOMPARE(holding.size(), 1);
    QVERIFY2(holding[0] == "Data.par" || holding[0].startsWith("Data autre version "), qPrintable(holding[0]));
    // Nothing but the record and kept copies: the dead save's temporary is gone.
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QVERIFY2(name == "Data.par" || IsKeptCopyName(name), qPrintable(name));
}

void TestRecords::programHoldingTheFileAcrossTheSaveKeepsItsLine_data()
{
    QTest::addColumn<int>("fileSystem");
    QTest::addColumn<bool>("appends"); // opened for appending, else an editor saving in place
    for (const auto& [name, fileSystem] : TestEnv::kFileSystems) {
        QTest::addRow("%s, appending", name) << int(fileSystem) << true;
        QTest::addRow("%s, editor in place", name) << int(fileSystem) << false;
    }
}

void TestRecords::programHoldingTheFileAcrossTheSaveKeepsItsLine()
{
    // A program opened the tank's file before the window's save and writes its line after it: one
    // that appends, or an editor that wrote back the lines it read first. The version the save takes
    // out holds what the window read, but that program still has it open: it is kept, the keeper is
    // told of it, and the line ends there.
    QFETCH(int, fileSystem);
    QFETCH(bool, appends);
    const QString folder = TestEnv::DataPath() + "/Log Book 1";
    const QString path = folder + "/Data.par";
    const QByteArray read = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "24"}})});
    const QByteArray others = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "24"}}),
                                     Line("13/11/2024 08:00:00", {{3, "35.2"}}, QString(), "ajouté", true)});
    const QByteArray ours = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "26"}})});
    QVERIFY(others.startsWith(read));
    const QByteArray line = others.mid(read.size());
    TestEnv::WriteBytes(path, read);
    const int other =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | (appends ? O_APPEND : O_TRUNC));
    QVERIFY(other >= 0);
    if (!appends)
        QCOMPARE(::write(other, read.constData(), size_t(read.size())), read.size());
    TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
    const GuardedSave result = SaveDataFile(path, ours, ReadStamp::Of(read));
    SetWriteFailureForTests({});
    const bool wroteLine = ::write(other, line.constData(), size_t(line.size())) == line.size();
    ::close(other);
    QVERIFY(wroteLine);
    QCOMPARE(result.outcome, GuardedSave::Saved);
    QCOMPARE(TestEnv::ReadBytes(path), ours);
    QCOMPARE(result.keptAs.size(), 1);
    QVERIFY2(QFileInfo(result.keptAs[0]).fileName().startsWith("Data autre version "),
             qPrintable(result.keptAs[0]));
    QCOMPARE(FilesHolding(folder, others), QStringList({QFileInfo(result.keptAs[0]).fileName()}));
}

void TestRecords::saveWhileTheNameIsFreeIsKeptAndTold_data()
{
    QTest::addColumn<int>("fileSystem");
    QTest::addColumn<bool>("inPlace"); // the program writes the name in place, else renames its file to it
    for (const auto& [name, fileSystem] : TestEnv::kFileSystems) {
        if (fileSystem == TestEnv::FileSystem::Local)
            continue; // the exchange never leaves the name free
        QTest::addRow("%s, renamed", name) << int(fileSystem) << false;
        QTest::addRow("%s, in place", name) << int(fileSystem) << true;
    }
}

void TestRecords::saveWhileTheNameIsFreeIsKeptAndTold()
{
    // Without a name exchange the save sets the version in place aside, then puts its new file in
    // the free name. A program that saves the tank's file in between (by rename or in place) makes
    // another version: it is set aside too, kept under a name of its own, and the keeper is told of
    // it; the version the window read, which nobody holds, goes.
    QFETCH(int, fileSystem);
    QFETCH(bool, inPlace);
    const QString folder = TestEnv::DataPath() + "/Log Book 1";
    const QString path = folder + "/Data.par";
    const QByteArray read = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "24"}})});
    const QByteArray others =
        Bytes({kHeader, Line("13/11/2024 08:00:00", {{3, "35.2"}}, QString(), "éditeur", true),
               Line("12/11/2024 19:00:00", {{1, "24"}})});
    const QByteArray ours = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "26"}})});
    TestEnv::WriteBytes(path, read);
    TestEnv::SimulateFileSystem(TestEnv::FileSystem(fileSystem));
    bool saved = false;
    SetWriteStepHookForTests([&](WriteStep step) {
        if (step != WriteStep::SetAside || std::exchange(saved, true))
            return true;
        if (inPlace) {
            QFile editor(path);
            saved = editor.open(QIODevice::WriteOnly) && editor.write(others) == others.size();
        } else {
            TestEnv::WriteBytes(path + ".editor", others);
            saved = std::rename(QFile::encodeName(path + ".editor").constData(),
                                QFile::encodeName(path).constData()) == 0;
        }
        return true;
    });
    const GuardedSave result = SaveDataFile(path, ours, ReadStamp::Of(read));
    QVERIFY(saved);
    QCOMPARE(result.outcome, GuardedSave::Saved);
    QCOMPARE(TestEnv::ReadBytes(path), ours);
    QCOMPARE(result.keptAs.size(), 1);
    QVERIFY2(QFileInfo(result.keptAs[0]).fileName().startsWith("Data autre version "),
             qPrintable(result.keptAs[0]));
    QCOMPARE(FilesHolding(folder, others), QStringList({QFileInfo(result.keptAs[0]).fileName()}));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
}

void TestRecords::everyVersionSurvivesAKillOnEveryFileSystem_data()
{
    QTest::addColumn<int>("fileSystem");
    QTest::addColumn<QString>("writer"); // how the other program saves
    QTest::addColumn<int>("step");       // the step the program is killed at
    QTest::addColumn<bool>("early");     // the other program saves as the save starts, else at that step
    const QList<QPair<const char*, WriteStep>> steps = {{"temporary made", WriteStep::Created},
                                                        {"written", WriteStep::Written},
                                                        {"on disk", WriteStep::Synced},
                                                        {"checked", WriteStep::Checked},
                                                        {"new file under the kept name", WriteStep::Aside},
                                                        {"exchanged", WriteStep::Exchanged},
                                                        {"new file finished", WriteStep::Finished},
                                                        {"version in place set aside", WriteStep::SetAside},
                                                        {"renamed", WriteStep::Renamed},
                                                        {"folder synced", WriteStep::FolderSynced}};
    for (const auto& [fsName, fileSystem] : TestEnv::kFileSystems)
        for (const auto& [stepName, step] : steps) {
            // The exchange's steps and the steps without it are each met on their own path only.
            const bool exchange = fileSystem == TestEnv::FileSystem::Local;
            if ((step == WriteStep::Exchanged && !exchange) ||
                ((step == WriteStep::Finished || step == WriteStep::SetAside) && exchange))
                continue;
            for (const char* writer : {"rename", "in place", "append"})
                for (const bool early : {true, false})
                    QTest::addRow("%s, %s %s, killed %s", fsName, writer, early ? "first" : "then", stepName)
                        << int(fileSystem) << writer << int(step) << early;
        }
}

void TestRecords::everyVersionSurvivesAKillOnEveryFileSystem()
{
    // Another program saves the tank's file as the window's save starts or at a step of it, and the
    // program is killed at that step; the next start clears what the dead save left. The program renames its
    // version over the name, or had the file open before the save (an editor that wrote back what it
    // read, or an appending program) and adds its line then. After the start "Data.par" stands whole,
    // the other version is in some file, and so is the window's save once it was finished (unless
    // the other program renamed its version over it after it had the name: that save came later).
    QFETCH(int, fileSystem);
    QFETCH(QString, writer);
    QFETCH(int, step);
    QFETCH(bool, early);
    const QString folder = TestEnv::DataPath() + "/Log Book 1";
    const QString path = folder + "/Data.par";
    const QByteArray read = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "24"}})});
    const QByteArray others = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "24"}}),
                                     Line("13/11/2024 08:00:00", {{3, "35.2"}}, QString(), "autre", true)});
    const QByteArray ours = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "26"}})});
    TestEnv::WriteBytes(path, read);
    int held = -1;
    if (writer != "rename") {
        held = ::open(QFile::encodeName(path).constData(),
                      O_WRONLY | O_CLOEXEC | (writer == "append" ? O_APPEND : O_TRUNC));
        QVERIFY(held >= 0);
        if (writer == "in place")
            QCOMPARE(::write(held, read.constData(), size_t(read.size())), read.size());
    }
    const auto fileSystemIs = TestEnv::FileSystem(fileSystem);
    TestEnv::SimulateFileSystem(fileSystemIs);
    bool saved = false;
    SetWriteStepHookForTests([&](WriteStep reached) {
        if (saved || reached != (early ? WriteStep::Created : WriteStep(step)))
            return int(reached) != step;
        if (writer == "rename") {
            TestEnv::WriteBytes(path + ".editor", others);
            saved = std::rename(QFile::encodeName(path + ".editor").constData(),
                                QFile::encodeName(path).constData()) == 0;
        } else {
            const QByteArray line = others.mid(read.size());
            saved = ::write(held, line.constData(), size_t(line.size())) == line.size();
        }
        return int(reached) != step; // killed there
    });
    SaveDataFile(path, ours, ReadStamp::Of(read));
    SetWriteStepHookForTests({});
    if (held >= 0)
        ::close(held);
    QVERIFY(saved);
    // The next start, on the same file system.
    RemoveWriteLeftoversUnder(TestEnv::DataPath(), 2);
    RemoveOwnCopiesLeft();
    SetWriteFailureForTests({});
    const QByteArray standing = TestEnv::ReadBytes(path);
    QVERIFY2(standing == ours || standing == others || standing == read, standing.constData());
    QVERIFY(!FilesHolding(folder, others).isEmpty());
    const bool finished = step >= int(WriteStep::Aside);
    const bool savedOverOurs = !early && writer == "rename" && step >= int(WriteStep::Exchanged) &&
                               step != int(WriteStep::Finished) && step != int(WriteStep::SetAside);
    if (finished && !savedOverOurs)
        QVERIFY(!FilesHolding(folder, ours).isEmpty());
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QVERIFY2(name == "Data.par" || IsKeptCopyName(name), qPrintable(name));
}

void TestRecords::randomTrialsOnEveryFileSystem()
{
    // Run by hand (PELVARION_RANDOM_TRIALS=<trials per file system and writer>): another program,
    // on a thread of its own, saves the tank's file at a random instant of the window's save, by
    // rename, in place (having written back what it read) or by appending. A version is lost when
    // it is in no file afterwards; the window's save may be written over only by a later save of
    // the other program under the name. The figures are printed; the instants depend on the machine.
    const int trials = qEnvironmentVariableIntValue("PELVARION_RANDOM_TRIALS");
    if (trials <= 0)
        QSKIP("run by hand: PELVARION_RANDOM_TRIALS=<trials>");
    const QString folder = TestEnv::DataPath() + "/Log Book 1";
    const QString path = folder + "/Data.par";
    const QByteArray read = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "24"}})});
    const QByteArray others = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "24"}}),
                                     Line("13/11/2024 08:00:00", {{3, "35.2"}}, QString(), "autre", true)});
    const QByteArray ours = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "26"}})});
    QRandomGenerator random(20241215);
    int lostTotal = 0;
    for (const auto& [fsName, fileSystem] : TestEnv::kFileSystems)
        for (const char* writer : {"rename", "in place", "append"}) {
            int lostOthers = 0;
            int lostOurs = 0;
            for (int trial = 0; trial < trials; ++trial) {
                QDir(folder).removeRecursively();
                TestEnv::WriteBytes(path, read);
                int held = -1;
                if (QByteArray(writer) != "rename") {
                    held =
                        ::open(QFile::encodeName(path).constData(),
                               O_WRONLY | O_CLOEXEC | (QByteArray(writer) == "append" ? O_APPEND : O_TRUNC));
                    if (QByteArray(writer) == "in place")
                        QCOMPARE(::write(held, read.constData(), size_t(read.size())), read.size());
                }
                const quint32 spin = random.bounded(20000u);
                std::thread other([&] {
                    // A random instant: a spin of random length, the same on any clock.
                    for (std::atomic<quint32> k{0}; k.load(std::memory_order_relaxed) < spin;)
                        k.fetch_add(1, std::memory_order_relaxed);
                    if (held < 0) {
                        TestEnv::WriteBytes(path + ".editor", others);
                        std::rename(QFile::encodeName(path + ".editor").constData(),
                                    QFile::encodeName(path).constData());
                    } else {
                        const QByteArray line = others.mid(read.size());
                        QVERIFY(::write(held, line.constData(), size_t(line.size())) == line.size());
                    }
                });
                TestEnv::SimulateFileSystem(fileSystem);
                SaveDataFile(path, ours, ReadStamp::Of(read));
                SetWriteFailureForTests({});
                other.join();
                if (held >= 0)
                    ::close(held);
                if (FilesHolding(folder, others).isEmpty())
                    ++lostOthers;
                if (FilesHolding(folder, ours).isEmpty() && TestEnv::ReadBytes(path) != others)
                    ++lostOurs;
            }
            qInfo("%s, %s: %d trials, other version lost %d, window's save lost %d", fsName, writer, trials,
                  lostOthers, lostOurs);
            // Where the file system has neither a rename that refuses to replace nor hard links,
            // the instant before the new file takes the name is not guarded (README).
            if (fileSystem != TestEnv::FileSystem::NoExchangeNothing)
                lostTotal += lostOthers + lostOurs;
        }
    QCOMPARE(lostTotal, 0);
}

// A tank file that is a link into a synced folder: each save replaces the file the link names, in
// that folder, the link stays, and no version of the keeper's own is taken for another program's.
void TestRecords::aLinkedDataFileStaysLinked()
{
    const QString folder = TestEnv::DataPath() + "/Log Book 1";
    const QString synced = TestEnv::Root() + "/Synchronisé";
    QDir().mkpath(folder);
    QDir().mkpath(synced);
    const QString path = folder + "/Data.par";
    QByteArray read = Bytes({kHeader, Line("12/11/2024 19:00:00", {{1, "24"}})});
    TestEnv::WriteBytes(synced + "/Data.par", read);
    QVERIFY(QFile::link(synced + "/Data.par", path));
    QStringList records = {kHeader, Line("12/11/2024 19:00:00", {{1, "24"}})};
    for (int save = 1; save <= 10; ++save) {
        records << Line(QStringLiteral("%1/11/2024 19:00:00").arg(12 + save), {{1, "25"}});
        const QByteArray ours = Bytes(records);
        const GuardedSave result = SaveDataFile(path, ours, ReadStamp::Of(read));
        QCOMPARE(result.outcome, GuardedSave::Saved);
        QCOMPARE(result.keptAs, QStringList());
        QVERIFY2(QFileInfo(path).isSymLink(), qPrintable(QString::number(save)));
        QCOMPARE(TestEnv::ReadBytes(synced + "/Data.par"), ours);
        read = ours;
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::System), QStringList{"Data.par"});
    QCOMPARE(QDir(synced).entryList(QDir::Files), QStringList{"Data.par"});
}

void TestRecords::damagedFilesReadAndRewriteStably()
{
    // Files damaged at random (bytes changed, line ends added, cut short): reading never fails, and
    // what a save writes reads back to the same records and kept lines, so nothing drifts or is lost.
    const QByteArray good =
        Bytes({"\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"", kHeader,
               Line("20/11/2024 19:05:00", {{3, "35.1"}, {4, "8.10"}}, "35.0", "a¶b", true),
               Line("19/11/2024 00:00:00", {{12, "2.5"}}),
               Line("18/11/2024 07:00:00", {{6, "8.2"}}, QString(), "ICP", true)});
    QRandomGenerator random(20241120);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        const int changes = 1 + int(random.bounded(6));
        for (int c = 0; c < changes && !bytes.isEmpty(); ++c) {
            const int at = int(random.bounded(quint32(bytes.size())));
            switch (random.bounded(4)) {
            case 0: bytes[at] = char(random.bounded(256)); break;
            case 1: bytes.insert(at, random.bounded(2) ? '\r' : '\n'); break;
            case 2: bytes.truncate(at); break;
            default: bytes.remove(at, int(random.bounded(30))); break;
            }
        }
        const DataFileContent read = ParseDataFile(bytes);
        for (const QString& r : read.records)
            QVERIFY2(LineDate(r).isValid(), qPrintable(r));
        DataFileOutput out;
        out.goal11 = read.goal11.value_or("0");
        out.goal12 = read.goal12.value_or("5");
        out.goal13 = read.goal13.value_or("0.05");
        out.goal3 = read.goal3.value_or("35");
        out.tolerance = read.tolerance.value_or("1.5");
        out.codes = DefaultCodes();
        out.records = read.records;
        out.damagedLines = read.damagedLines;
        const DataFileContent again = ParseDataFile(DataFileBytes(out));
        QCOMPARE(again.records, read.records);
        QCOMPARE(again.damagedLines, read.damagedLines);
        IsWholeDataFile(bytes);
        // What the save wrote, published, comes back by a restore whatever lines it keeps aside.
        QVERIFY(IsWholeDataFile(DataFileBytes(out)));
    }
}

void TestRecords::everyShapeKeepsEveryRecord_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("goal3"); // "-": the file gives none
    QTest::addColumn<QString>("userCode");

    const QString goals = QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"34\",\"1.5\"");
    const QString header = QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPSr NO3PO4rH2");
    const QStringList records = {
        Line("20/11/2024 19:05:00", {{1, "25.5"}, {4, "8.10"}, {5, "8.30"}, {10, "350"}}, "35.1", "ok", true),
        Line("19/11/2024 08:00:00", {{3, "35"}, {4, "8.10"}, {10, "340"}}, "34.7"),
        Line("18/11/2024 07:00:00", {{6, "8.2"}}, QString(), "¶", true),
    };
    const QString cut = records[1].left(60);
    auto crlf = [](const QStringList& lines) { return JoinAnsiLines(lines); };
    auto ends = [](const QStringList& lines, const char* end) {
        QByteArray b;
        for (const QString& l : lines)
            b += ToAnsi(l) + end;
        return b;
    };
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") +
                                            crlf(QStringList{goals, header} + records)
                                     << records << "34"
                                     << "Sr ";
    QTest::newRow("no header") << crlf(QStringList{goals} + records) << records << "34"
                               << "";
    QTest::newRow("no goals line") << crlf(QStringList{header} + records) << records << "-"
                                   << "Sr ";
    QTest::newRow("neither") << QByteArray("\xEF\xBB\xBF") + crlf(records) << records << "-"
                             << "";
    QTest::newRow("record cut short") << crlf({goals, header, records[0], cut, records[2]})
                                      << QStringList{records[0], cut, records[2]} << "34"
                                      << "Sr ";
    QTest::newRow("header after the records")
        << crlf(QStringList{goals} + records + QStringList{header}) << records << "34"
        << "Sr ";
    QTest::newRow("CR only") << ends(QStringList{goals, header} + records, "\r") << records << "34"
                             << "Sr ";
    QTest::newRow("LF only") << ends(QStringList{goals, header} + records, "\n") << records << "34"
                             << "Sr ";
}

void TestRecords::everyShapeKeepsEveryRecord()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, records);
    QFETCH(QString, goal3);
    QFETCH(QString, userCode);
    const DataFileContent read = ParseDataFile(file);
    QCOMPARE(read.records, records);
    QVERIFY(read.damagedLines.isEmpty());
    QCOMPARE(read.goal3.value_or("-"), goal3);
    QCOMPARE(read.userCode.value_or(""), userCode);
    // The save writes every record, unchanged, in today's layout; it reads back the same.
    DataFileOutput out;
    out.goal11 = "0";
    out.goal12 = "5";
    out.goal13 = "0.05";
    out.goal3 = read.goal3.value_or("35");
    out.tolerance = "1.5";
    out.codes = DefaultCodes();
    out.records = read.records;
    out.damagedLines = read.damagedLines;
    const QString path = TestEnv::DataPath() + "/Data.par";
    QVERIFY(WriteDataFile(path, DataFileBytes(out)).Done());
    const QStringList written = ReadAnsiLinesFromFile(path);
    QCOMPARE(written.mid(2), records);
    QCOMPARE(ParseDataFile(TestEnv::ReadBytes(path)).records, records);
}

// A copy from the server is whole when it is what a save writes: the goals line, the header, then
// records and the lines the reader keeps aside in their places, the last line ended. Cut on its
// way, it ends inside a line.
void TestRecords::downloadCheckTakesWhatASaveWrote_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole");
    const QString goals = QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"");
    const QString full = Line("19/11/2024 08:00:00", {{3, "35"}});
    const QString commented = Line("18/11/2024 08:00:00", {{3, "35"}}, QString(), "note", true);
    const QByteArray whole = Bytes({goals, kHeader, full, commented});
    QTest::newRow("whole") << whole << true;
    QTest::newRow("no records") << Bytes({goals, kHeader}) << true;
    // Lines kept aside where they stood, as a save of the file in place writes them back.
    QTest::newRow("a line of another program among records")
        << Bytes({goals, kHeader, full, "Pompe changée le 3 mars", commented}) << true;
    QTest::newRow("a date that does not exist")
        << Bytes({goals, kHeader, full, Line("31/02/2024 08:00:00", {{3, "35"}}), commented}) << true;
    QTest::newRow("a short line among records") << Bytes({goals, kHeader, full.left(117), commented}) << true;
    QTest::newRow("a line kept aside last") << Bytes({goals, kHeader, full, "<html>"}) << true;
    QTest::newRow("cut in the last record's values") << whole.left(whole.size() - 60) << false;
    QTest::newRow("cut in its comment") << whole.left(whole.size() - 4) << false;
    QTest::newRow("cut between the last CR and LF") << whole.chopped(1) << false;
    QTest::newRow("cut in a line kept aside")
        << Bytes({goals, kHeader, full, "Pompe changée le 3 mars"}).chopped(8) << false;
    QTest::newRow("cut in the header") << Bytes({goals}) + kHeader.left(20).toLatin1() << false;
    QTest::newRow("no header") << Bytes({goals, full}) << false;
    QTest::newRow("no goals line") << Bytes({kHeader, full}) << false;
    QTest::newRow("header before rH2") << Bytes({goals, kHeader.chopped(3), full}) << false;
    QTest::newRow("an error page")
        << QByteArray("<!DOCTYPE html>\r\n<html><body>Fichier introuvable</body></html>\r\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestRecords::downloadCheckTakesWhatASaveWrote()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    QCOMPARE(IsWholeDataFile(bytes), whole);
}

void TestRecords::writtenDatesReadAsWrittenInEveryZone_data()
{
    TestEnv::AddZoneAndDateRows();
}

// A date written at an hour some zone's clocks skip or repeat, with the same hour the day before and
// after, opened in every zone: each reads as written, a calendar day from its neighbours, is counted
// in the laboratory corrections between them, and the file is written back as it was.
void TestRecords::writtenDatesReadAsWrittenInEveryZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, januaryOffset);
    QFETCH(QString, date);
    const TestEnv::ZoneForTest inZone(zone.constData());
    QCOMPARE(TestEnv::ZoneForTest::JanuaryOffset(), januaryOffset);

    const QDate day = QDate::fromString(date.left(10), "dd/MM/yyyy");
    const QString time = date.mid(11);
    auto on = [&](int offset) { return day.addDays(offset).toString("dd/MM/yyyy") + u' ' + time; };
    // Newest first: an analysis and its home partner the day after, the home value of the day itself,
    // an analysis and its partner the day before (KH 8 / 10 after, 6 / 10 before).
    const QStringList records = {Line(on(1), {{6, "8.0"}}, QString(), "ICP", true), Line(on(1), {{6, "10"}}),
                                 Line(date, {{6, "9.0"}}), Line(on(-1), {{6, "6.0"}}, QString(), "ICP", true),
                                 Line(on(-1), {{6, "10"}})};
    const QStringList lines =
        QStringList{"\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"", kHeader} + records;
    const QByteArray bytes = Bytes(lines);

    const DataFileContent read = ParseDataFile(bytes);
    QCOMPARE(Texts(read.damagedLines), QStringList());
    QCOMPARE(read.records, records);
    for (const QString& record : records) {
        QCOMPARE(DateText(LineDate(record)), record.left(19));
        QCOMPARE(ChartDateText(LineDate(record)), record.left(16));
    }

    const HistoryTables history = BuildHistory(read.records);
    QCOMPARE(history.Count(), 5);
    // A day is 24 hours on either side of the written date, whatever the zone's clocks did that night.
    QCOMPARE(history.dates[5].secsTo(history.dates[3]), 86400);
    QCOMPARE(history.dates[3].secsTo(history.dates[1]), 86400);
    // Halfway between the ratios 0.6 and 0.8 in time: 0.7, and 9 × 0.7.
    QVERIFY2(qAbs(CorrectionFactor(history, 6, 3) - 0.7) < 1e-6,
             qPrintable(QString::number(CorrectionFactor(history, 6, 3))));
    QCOMPARE(history.corrected[3][6], 6.3f);

    DataFileOutput out = WrittenAsRead(read);
    out.damagedLines = read.damagedLines;
    QCOMPARE(DataFileBytes(out), bytes);
}

PELVARION_TEST_MAIN(TestRecords)
#include "test_records.moc"
