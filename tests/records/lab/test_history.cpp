// The analysis history file: its record format, reading, order, appending and deleting.

#include "LabFixtures.h"
#include "records/lab/history.h"
#include "shell/core/TextCodec.h"
#include "support/TestEnv.h"

#include <algorithm>

using namespace Lab;

namespace {

// Gives element e the value e, so a whole record reads 1, 2, 3 and so on from fields[2]; a field
// lost or shifted then shows as a wrong number. Salinity doubles as a tag to tell apart records
// with the same date.
QString Line(const QString& date, const QString& salinity = "35.00")
{
    QStringList items = {date, salinity};
    for (int e = 1; e <= ElementCount; ++e)
        items << QString::number(e);
    return RecordLine(items);
}

// Keeps the order of h.records, so comparing the result with a literal list checks the sorting as
// well as the set of records read.
QStringList Dates(const History& h)
{
    QStringList d;
    for (const HistoryRecord& r : h.records)
        d << r.fields[0];
    return d;
}

} // namespace

// QtTest runs the private slots as tests and feeds each row of a slot ending in _data to the slot
// of the same name. Tests of reading alone pass bytes to ReadHistory; those of appending and
// deleting work on a real file under TestEnv::DataPath().
class TestHistory : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and again before each data row, so the setup is
    // repeated for the tests that write the same ICP.log.
    void init() { TestEnv::Fresh(); }

    void elementItem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("norm");
        QTest::addColumn<QString>("item");
        // The norm, not the value, picks the number of decimals: 1.3 is below 10, so "1.3" is
        // padded to "1.30".
        QTest::newRow("norm below 10: two decimals") << "1.3" << 1.3 << "1.30";
        QTest::newRow("norm from 10: one decimal") << "7" << 67.0 << "7.0";
        QTest::newRow("norm from 100: whole, two digits") << "5" << 412.0 << "05";
        // 38.5 is exact in binary, so a formatter that rounds half to even would give "38"; the
        // expected "39" pins rounding away from zero.
        QTest::newRow("rounded half away") << "38.5" << 420.0 << "39";
        QTest::newRow("trace kept at its precision") << "0.012" << 0.05 << "0.01";
        // A true zero stays a single digit, although the same norm of 412 pads 5 to "05".
        QTest::newRow("zero") << "0" << 412.0 << "0";
        QTest::newRow("sign kept") << "-2.5" << 1.3 << "-2.50";
        // Two decimals would turn 0.004 into "0.00" and make a measured trace look absent. The
        // value keeps its own digits instead and drops the leading zero, which makes it ".004".
        QTest::newRow("trace never rounded to zero") << "0.004" << 1.3 << ".004";
        QTest::newRow("trace never rounded to zero, whole format") << "0.2" << 412.0 << ".2";
        QTest::newRow("empty stays empty") << "" << 412.0 << "";
        // Text that is not a number passes through unchanged, whatever the norm.
        QTest::newRow("not measured stays") << "n.u." << 412.0 << "n.u.";
    }
    void elementItem()
    {
        QFETCH(QString, text);
        QFETCH(double, norm);
        QFETCH(QString, item);
        QCOMPARE(ElementItem(text, norm), item);
    }

    void salinityItem_data()
    {
        QTest::addColumn<QString>("ppt");
        QTest::addColumn<QString>("item");
        QTest::newRow("sea") << " 35.214"
                             << "35.21";
        // Unlike an element, which stays empty, a salinity that is missing or unreadable is
        // written as "0.00".
        QTest::newRow("empty") << ""
                               << "0.00";
        QTest::newRow("question mark") << "?"
                                       << "0.00";
    }
    void salinityItem()
    {
        QFETCH(QString, ppt);
        QFETCH(QString, item);
        QCOMPARE(SalinityItem(ppt), item);
    }

    void roundTrip()
    {
        const ElementTable table = LabFixtures::Shipped();
        // Elements are numbered from 1, hence the extra slot. Those not set here remain empty
        // strings and must come back as empty fields, as Na does below.
        std::array<QString, ElementCount + 1> dose;
        dose[Ca] = "412.4";
        dose[FirstTrace] = "n.u.";
        dose[NO3] = "2";
        // The mark takes the place of the blank between date and time, so the date field itself
        // carries the kind of water and keeps its length.
        const QString date = QStringLiteral("14/03/2024") + QChar(PureWaterMark) + QStringLiteral("09:30");
        const QString path = TestEnv::DataPath() + "/ICP.log";
        QVERIFY(AppendHistoryLine(path, RecordLine(RecordItems(date, "3.21", dose, table))));
        const QByteArray bytes = TestEnv::ReadBytes(path);
        QVERIFY(bytes.endsWith("\r\n"));
        // Two quotes per field: empty fields are quoted too, and no value brings a quote of its
        // own.
        QCOMPARE(bytes.count('"'), 2 * HistoryFields);
        // The literal is split after \xae because a hex escape takes as many hex digits as follow
        // it; joined, the 0 and 9 of the time would become part of the escape.
        QVERIFY(bytes.startsWith("\"14/03/2024\xae"
                                 "09:30\",\"3.21\",\"\",\"\",")); // Windows-1252
        const History h = LoadHistoryFile(path);
        QCOMPARE(int(h.records.size()), 1);
        QCOMPARE(h.repaired, 0);
        const QStringList& f = h.records[0].fields;
        QCOMPARE(f[0], date);
        // Fields 0 and 1 hold the date and the salinity, so element e is at 1 + e. The dose 412.4
        // comes back as "412" because rounding happens when the record is built, not when it is
        // read.
        QCOMPARE(f[1 + Ca], "412");
        QCOMPARE(f[1 + FirstTrace], "n.u.");
        QCOMPARE(f[1 + NO3], "2.00");
        QVERIFY(f[1 + Na].isEmpty());
    }

    // Whatever the line ends, and with a byte-order mark in front of the newest analysis.
    void newestFirst_data()
    {
        QTest::addColumn<QByteArray>("front");
        QTest::addColumn<QString>("end");
        QTest::newRow("CR LF") << QByteArray() << "\r\n";
        QTest::newRow("lone CR") << QByteArray() << "\r";
        QTest::newRow("LF") << QByteArray() << "\n";
        // The three bytes stand before the quote of the first date. Unless they are skipped, the
        // newest record would not start with its date.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") << "\r\n";
    }
    void newestFirst()
    {
        QFETCH(QByteArray, front);
        QFETCH(QString, end);
        // The dates are chosen so that sorting them as text fails: day first, "31/12/2023" would
        // come before "03/02/2024". The last minute of 2023 and the first of 2024 also check that
        // the year outweighs day and month.
        const QByteArray bytes =
            front + (QStringList{Line("03/02/2024 10:00"), Line("15/12/2023 10:00"), Line("01/02/2024 10:00"),
                                 Line("31/12/2023 23:59"), Line("01/01/2024 00:00")}
                         .join(end) +
                     end)
                        .toLatin1();
        QCOMPARE(Dates(ReadHistory(bytes)),
                 (QStringList{"03/02/2024 10:00", "01/02/2024 10:00", "01/01/2024 00:00", "31/12/2023 23:59",
                              "15/12/2023 10:00"}));
    }

    void sameMinuteKeepsFileOrder()
    {
        const QByteArray bytes =
            (Line("01/02/2024 10:00", "1.00") + "\r\n" + Line("01/02/2024 10:00", "2.00") + "\r\n")
                .toLatin1();
        const History h = ReadHistory(bytes);
        QCOMPARE(h.records[0].fields[1], "1.00");
        QCOMPARE(h.records[1].line, 1);
    }

    // A record of another length is made whole on its own line: the records after it keep theirs.
    void damagedLineDoesNotShiftTheOthers()
    {
        // Three fields only: the reader fills up the missing ones and keeps the "7" that is there.
        const QString shortLine = "\"02/02/2024 10:00\",\"35.00\",\"7\"";
        const QString longLine = Line("03/02/2024 10:00") + ",\"extra\"";
        // The last line has no line end and must still be read as a record.
        const QByteArray bytes = (Line("01/02/2024 10:00") + "\r\n" + shortLine + "\r\n" + longLine + "\r\n" +
                                  Line("04/02/2024 10:00"))
                                     .toLatin1();
        const History h = ReadHistory(bytes);
        QCOMPARE(h.repaired, 2);
        QCOMPARE(Dates(h), (QStringList{"04/02/2024 10:00", "03/02/2024 10:00", "02/02/2024 10:00",
                                        "01/02/2024 10:00"}));
        for (const HistoryRecord& r : h.records)
            QCOMPARE(int(r.fields.size()), HistoryFields);
        // Newest first puts the short line of 02/02 at index 2, and the record that followed it in
        // the file at index 0. Its first element is still 1, so the filling took nothing from the
        // next line.
        QCOMPARE(h.records[2].fields[2], "7");
        QCOMPARE(h.records[0].fields[2], "1");
    }

    void appendCompletesACutOffLine()
    {
        const QString path = TestEnv::DataPath() + "/ICP.log";
        // The file stops inside a quoted field with no line end. Appending straight after it would
        // join the new record to the broken one, so the cut line has to be ended first; three
        // separate dates prove that it was.
        TestEnv::WriteBytes(path, (Line("01/02/2024 10:00") + "\r\n\"02/02/2024 10:00\",\"3").toLatin1());
        QVERIFY(AppendHistoryLine(path, Line("03/02/2024 10:00")));
        const History h = LoadHistoryFile(path);
        QCOMPARE(Dates(h), (QStringList{"03/02/2024 10:00", "02/02/2024 10:00", "01/02/2024 10:00"}));
        QCOMPARE(h.records[0].fields[2], "1");
    }

    void deletionRemovesTheChosenLineAndKeepsABackup()
    {
        const QString path = TestEnv::DataPath() + "/ICP.log";
        const QString backup = TestEnv::DataPath() + "/ICP.bak";
        const QByteArray before =
            (Line("01/02/2024 10:00", "1.00") + "\r\n" + Line("01/02/2024 10:00", "2.00") + "\r\n" +
             Line("05/02/2024 10:00", "3.00") + "\r\n")
                .toLatin1();
        TestEnv::WriteBytes(path, before);
        // The second of two records of the same minute is the one chosen.
        History h = LoadHistoryFile(path);
        QCOMPARE(h.records[2].fields[1], "2.00");
        QCOMPARE(DeleteHistoryLine(path, h.records[2], backup), Deletion::Done);
        // The backup must equal the former file byte for byte, not merely hold the same records.
        QCOMPARE(TestEnv::ReadBytes(backup), before);
        h = LoadHistoryFile(path);
        QCOMPARE(int(h.records.size()), 2);
        QCOMPARE(h.records[1].fields[1], "1.00");
        QCOMPARE(h.records[0].fields[1], "3.00");
    }

    void deletingTheOnlyRecordLeavesAnEmptyFile()
    {
        const QString path = TestEnv::DataPath() + "/ICP.log";
        TestEnv::WriteBytes(path, (Line("01/02/2024 10:00") + "\r\n").toLatin1());
        QCOMPARE(DeleteHistoryLine(path, LoadHistoryFile(path).records[0], TestEnv::DataPath() + "/ICP.bak"),
                 Deletion::Done);
        // Removing the last record empties the file but does not remove it, and the empty file
        // loads as a history without records.
        QVERIFY(QFile::exists(path));
        QVERIFY(LoadHistoryFile(path).records.empty());
    }

    // A line is an analysis by its shape, its date first: anything else is counted, never listed, and
    // an analysis of another length is still made whole on its own line.
    void linesThatAreNoAnalysis_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("analysis");
        QTest::newRow("an analysis") << Line("05/02/2024 10:00").toLatin1() << true;
        QTest::newRow("reverse-osmosis water") << ToAnsi(Line("05/02/2024\u00AE10:00")) << true;
        QTest::newRow("cut short") << QByteArray("\"05/02/2024 10:00\",\"35.00\",\"4") << true;
        QTest::newRow("without quotes") << Line("05/02/2024 10:00").remove(u'"').toLatin1() << true;
        // It opens with a valid day and minute, but seconds follow where the date field should
        // end, so a matching start is not enough.
        QTest::newRow("a logbook's record")
            << QByteArray("05/02/2024 10:00:00    25.0           35.1   8.10   8.30       ") << false;
        QTest::newRow("a date of another shape") << Line("2024-02-05 10:00").toLatin1() << false;
        QTest::newRow("a day without its time") << Line("05/02/2024").toLatin1() << false;
        // The length is given because the bytes include a zero, at which a plain C string would
        // stop. None of them is a line end, so they count as one unread line.
        QTest::newRow("bytes that are no text") << QByteArray("\x01\x81\xFF\"\x00\x9D,\x90", 8) << false;
        QTest::newRow("a spreadsheet's heading") << QByteArray("Date,Salinité,KH,Na,Mg") << false;
        QTest::newRow("the 29th of February of a leap year") << Line("29/02/2024 10:00").toLatin1() << true;
        QTest::newRow("the last minute of the year") << Line("31/12/2023 23:59").toLatin1() << true;
        // From here on most rows have the right digits in the right places and fail on the
        // calendar or the clock: 29/02 passes in 2024 but not in 2023, and 23:59 passes where
        // 24:00 does not.
        QTest::newRow("a date of nines") << Line("99/99/9999 99:99").toLatin1() << false;
        QTest::newRow("the 31st of February") << Line("31/02/2020 10:00").toLatin1() << false;
        QTest::newRow("the 29th of February of another year") << Line("29/02/2023 10:00").toLatin1() << false;
        QTest::newRow("a thirteenth month") << Line("01/13/2024 10:00").toLatin1() << false;
        QTest::newRow("day zero") << Line("00/02/2024 10:00").toLatin1() << false;
        QTest::newRow("year zero") << Line("05/02/0000 10:00").toLatin1() << false;
        QTest::newRow("hour 24") << Line("05/02/2024 24:00").toLatin1() << false;
        QTest::newRow("minute 60") << Line("05/02/2024 10:60").toLatin1() << false;
        QTest::newRow("reverse-osmosis water on no day") << ToAnsi(Line("30/02/2024\u00AE10:00")) << false;
    }
    void linesThatAreNoAnalysis()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, analysis);
        const QByteArray around = Line("01/02/2024 10:00").toLatin1() + "\r\n";
        const History h = ReadHistory(around + line + "\r\n" + around);
        QCOMPARE(int(h.records.size()), analysis ? 3 : 2);
        QCOMPARE(h.unread, analysis ? 0 : 1);
        for (const HistoryRecord& r : h.records)
            QCOMPARE(int(r.fields.size()), HistoryFields);
        // A line dated 05/02/2024 sorts before its neighbours of 01/02/2024, and one of 31/12/2023
        // after them, so the record is looked up by line rather than by index.
        if (analysis) // wherever its date puts it among the others
            QVERIFY(std::any_of(h.records.begin(), h.records.end(),
                                [](const HistoryRecord& r) { return r.line == 1; }));
    }

    // What a download must be to replace the history in place.
    void wholeHistory_data()
    {
        // The rows add up to two conditions: the bytes end with a line feed, and at least one line
        // is an analysis. Blank, foreign or short lines do not spoil a file that meets both.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");
        const QByteArray one = Line("01/02/2024 10:00").toLatin1() + "\r\n";
        const QByteArray ro =
            (QStringLiteral("\"14/03/2024") + QChar(PureWaterMark) + "09:30\",\"3.21\"").toLatin1() + "\r\n";
        QTest::newRow("records") << one + ro << true;
        QTest::newRow("lone line feeds and a blank line")
            << one + "\r\n" + Line("02/02/2024 10:00").toLatin1() + "\n"
            << true;
        QTest::newRow("a short record, repaired when read") << ro << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("blank lines only") << QByteArray("\r\n  \r\n") << false;
        // The first record is good, but the missing end of the last line shows that the transfer
        // stopped early.
        QTest::newRow("last line cut off") << one + one.left(60) << false;
        // The reader accepts a lone CR as a line end, but here a final CR without its LF counts as
        // a cut.
        QTest::newRow("cut between its last CR and LF") << one + one.chopped(1) << false;
        // A last line cut off and then closed by a save that appended after it: the reader repairs
        // it in the file in place, and it goes back with the copy.
        QTest::newRow("a line closed after a cut, among records") << one + one.left(60) + "\r\n" + ro << true;
        QTest::newRow("error page")
            << QByteArray("<!DOCTYPE html>\r\n<html><body>Fichier introuvable</body></html>\r\n") << false;
        QTest::newRow("plain text") << QByteArray("Fichier introuvable.\r\n") << false;
        QTest::newRow("a date of another shape") << Line("1/2/2024 10:00").toLatin1() + "\r\n" << false;
        // Lines the reader leaves aside go back where they stood.
        QTest::newRow("a foreign line among records") << one + "garbage\r\n" + one << true;
        QTest::newRow("a date that names no day among records")
            << one + Line("31/02/2020 10:00").toLatin1() + "\r\n" + one << true;
        QTest::newRow("only lines that are no analysis")
            << Line("99/99/9999 99:99").toLatin1() + "\r\ngarbage\r\n"
            << false;
    }
    void wholeHistory()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        QCOMPARE(IsWholeHistory(bytes), whole);
    }

    void listHeadings_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("starts");
        QTest::addColumn<QString>("ends");
        // The title fills 15 characters and each column 6: "Macro-éléments" is 14 long and takes
        // one blank, then "Sal" takes three more, which gives the four blanks expected.
        QTest::newRow("macro: salinity first, ppm") << 1 << 12 << "Macro-éléments    Sal"
                                                    << " [ppm]";
        QTest::newRow("trace: 18 columns, no note") << 2 << 18 << "Oligo     [ppb]"
                                                    << "";
        QTest::newRow("pollutants: 30 to the last") << 3 << 12 << "Polluants      "
                                                    << " [ppb sauf NO3/PO4 : ppm]";
        QTest::newRow("no group: nothing") << 0 << 0 << ""
                                           << "";
    }
    void listHeadings()
    {
        QFETCH(int, group);
        QFETCH(int, columns);
        QFETCH(QString, starts);
        QFETCH(QString, ends);
        const ElementTable table = LabFixtures::Shipped();
        const HistoryColumns c = ColumnsOfGroup(group);
        // Both ends of the range are included, so a group without columns has its last one below
        // its first.
        QCOMPARE(c.last - c.first + 1, columns);
        const QString h = HistoryHeading(group, table);
        QCOMPARE(h.left(starts.size()), starts);
        QCOMPARE(h.right(ends.size()), ends);
        // For group 1 this is 15 + 6 * 12 + 6 = 93 characters. For group 0 the total is 0, which
        // is what really checks that row, since its empty start and end match any heading.
        QCOMPARE(h.size(), (group ? 15 : 0) + 6 * columns + ends.size());
        // Group 1 holds the salinity and elements 1 to 11, so the trace columns begin with element
        // 12.
        if (group == 2) // every symbol right-aligned in its six characters
            QCOMPARE(h.mid(15, 6), table.row(12).symbol.rightJustified(6, u' '));
    }

    void listLineColumns_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("column");
        QTest::newRow("short value right-aligned") << "4.40"
                                                   << "  4.40";
        QTest::newRow("blanks around removed") << " 412 "
                                               << "   412";
        QTest::newRow("empty shows six blanks") << ""
                                                << "      ";
        // A value too long for its column is shown whole and pushes the later ones to the right;
        // the blank keeps it apart from its neighbour.
        QTest::newRow("long value after one blank") << "1234567"
                                                    << " 1234567";
        QTest::newRow("not measured") << "n.u."
                                      << "  n.u.";
    }
    void listLineColumns()
    {
        QFETCH(QString, value);
        QFETCH(QString, column);
        HistoryRecord r;
        // Four fields are enough, since only columns 0 to 2 are asked for. Column c shows fields[1
        // + c], column 0 being the salinity.
        r.fields =
            QStringList{QString("14/03/2024") + QChar(PureWaterMark) + "09:30", "812.00", value, "7.0"};
        // "812.00" already fills six characters and still gets a blank before it, while "7.0" is
        // padded to six. Having known columns on both sides shows that the tested value does not
        // run into them.
        QCOMPARE(HistoryListLine(r, 0, 2), r.fields[0] + " 812.00" + column + "   7.0");
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included after
// it; without that the meta-object would be missing at link time.
PELVARION_TEST_MAIN(TestHistory)
#include "test_history.moc"
