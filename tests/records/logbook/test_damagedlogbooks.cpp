// Logbooks kept for years and touched by other programs, through the real window: opening and
// closing changes no byte, adding a record and saving keeps every earlier line, and updating one
// value of a record keeps every other field as it was stored.

#include "records/logbook/LogBook.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "records/logbook/logrecord.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/core/UnreadLines.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace Logbook;

namespace {

const QByteArray kGoals = "\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"";
const QByteArray kHeader = "TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2";
const QDateTime kNow(QDate(2024, 11, 20), QTime(21, 30, 0));

// A record line: the date, the values given (seven columns each, right-aligned as stored), the rH2
// field, and the comment part when there is a comment.
QByteArray Rec(const QString& date, const QList<QPair<int, QString>>& values, const QString& comment = {},
               const QString& rh2 = QStringLiteral("       "))
{
    std::array<QString, 14> v;
    for (const auto& [i, t] : values)
        v[size_t(i)] = t;
    QString l = date + u' ';
    for (int i = 1; i <= 13; ++i)
        l += v[size_t(i)].rightJustified(7, u' ');
    l += rh2;
    if (!comment.isEmpty())
        l += QStringLiteral("   ") + comment;
    return ToAnsi(l);
}

// Three ordinary records, newest first.
QList<QByteArray> Three()
{
    return {Rec("18/11/2024 19:00:00", {{1, "25.5"}, {3, "35.1"}, {4, "8.10"}, {5, "8.30"}, {10, "350"}},
                "eau changée", "   35.0"),
            Rec("17/11/2024 19:00:00", {{6, "8.2"}, {8, "420"}, {12, "2.5"}, {13, "0.03"}}),
            Rec("16/11/2024 08:00:00", {{9, "1300"}, {11, "0.1"}}, "pompe® nettoyée¶œillet")};
}

QByteArray Joined(const QList<QByteArray>& lines, const QByteArray& end = "\r\n")
{
    QByteArray bytes;
    for (const QByteArray& l : lines)
        bytes += l + end;
    return bytes;
}

QByteArray Plain(const QByteArray& end = "\r\n")
{
    return Joined(QList<QByteArray>{kGoals, kHeader} + Three(), end);
}

QString TankFile()
{
    return TestEnv::DataPath() + QStringLiteral("/Log Book 1/Data.par");
}

// The lines that hold something, each as many times as it stands.
QStringList Filled(const QByteArray& bytes)
{
    QStringList lines;
    for (const QString& l : ReadRecordLines(bytes))
        if (!l.trimmed().isEmpty())
            lines << l;
    lines.sort();
    return lines;
}

// Whether every line of `part` is in `whole` (each as many times).
bool Within(QStringList part, QStringList whole)
{
    for (const QString& l : part)
        if (!whole.removeOne(l))
            return false;
    return true;
}

} // namespace

class TestDamagedLogbooks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyLineIsKept_data();
    void everyLineIsKept();
    void unreadLineIsToldOnceAndKeptInPlace_data();
    void unreadLineIsToldOnceAndKeptInPlace();

private:
    LogBook* Open(const QByteArray& bytes);
    LogBook* w = nullptr;
};

void TestDamagedLogbooks::init()
{
    TestEnv::Fresh();
    SetShellClockForTests(kNow);
    RegisterLogbookTools();
    Dialogs::Clear();
}

void TestDamagedLogbooks::cleanup()
{
    if (w) {
        Dialogs::AnswerAll(vbNo);
        delete w;
    }
    w = nullptr;
    SetShellClockForTests(QDateTime());
    TestEnv::DeleteToolWindows();
}

LogBook* TestDamagedLogbooks::Open(const QByteArray& bytes)
{
    delete w;
    QDir().mkpath(QFileInfo(TankFile()).absolutePath());
    TestEnv::WriteBytes(TankFile(), bytes);
    w = new LogBook;
    w->LoadForm();
    return w;
}

void TestDamagedLogbooks::everyLineIsKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("row");    // the record updated, in list order
    QTest::addColumn<int>("unread"); // lines that are no record, told once at each opening

    const QByteArray bom("\xEF\xBB\xBF");
    const QList<QByteArray> three = Three();
    QTest::newRow("byte-order mark") << bom + Plain() << 0 << 0;
    QTest::newRow("lone CR") << Plain("\r") << 1 << 0;
    QTest::newRow("LF only") << Plain("\n") << 2 << 0;
    QTest::newRow("mixed line ends") << kGoals + "\n" + kHeader + "\r" + three[0] + "\r\n" + three[1] + "\n" +
                                            three[2] + "\r"
                                     << 1 << 0;
    QByteArray nul = three[1];
    nul.replace(ValueColumn(8) - 1, 7,
                QByteArray("  4\0\0"
                           "20",
                           7));
    QTest::newRow("NUL bytes") << Joined({kGoals, kHeader, three[0], nul, QByteArray(12, '\0'), three[2]})
                               << 1 << 1;
    QTest::newRow("a 1 MB line") << Joined({kGoals, kHeader, three[0], QByteArray(1 << 20, 'x'), three[1]})
                                 << 1 << 1;
    QTest::newRow("a cut last line") << Joined({kGoals, kHeader, three[0], three[1]}) + three[2].left(60) << 2
                                     << 0;
    QTest::newRow("a line cut short")
        << Joined({kGoals, kHeader, three[0], three[1].left(60), three[2]}) << 1 << 0;
    QTest::newRow("duplicated header")
        << Joined(QList<QByteArray>{kGoals, kHeader, kGoals, kHeader} + three) << 0 << 2;
    QTest::newRow("out of order") << Joined({kGoals, kHeader, three[2], three[0], three[1]}) << 1 << 0;
    QTest::newRow("foreign header lines")
        << Joined(QList<QByteArray>{"# export du tableur", "Date;Tmi;Tmx;Sal", kGoals, kHeader} + three) << 2
        << 2;
    QTest::newRow("no goals line") << Joined(QList<QByteArray>{kHeader} + three) << 0 << 0;
    QTest::newRow("no header line") << Joined(QList<QByteArray>{kGoals} + three) << 1 << 0;
    QTest::newRow("blank lines and blanks")
        << Joined({kGoals, "", kHeader, "   ", three[0], "", three[1] + "   ", three[2]}) << 1 << 0;
    QTest::newRow("the same record twice")
        << Joined({kGoals, kHeader, three[0], three[1], three[1], three[2]}) << 2 << 0;
    QTest::newRow("text where a number stands")
        << Joined({kGoals, kHeader,
                   Rec("18/11/2024 19:00:00",
                       {{1, "n.m."}, {3, "35.1"}, {8, "n.m."}, {10, "?"}, {12, "-"}, {13, "0,05"}}),
                   three[1]})
        << 0 << 0;
    QTest::newRow("more digits than the box shows")
        << Joined({kGoals, kHeader,
                   Rec("18/11/2024 19:00:00",
                       {{4, "8.234"}, {5, "8.2"}, {8, "412.5"}, {10, "351.75"}, {13, "0.0123"}}, QString(),
                       "  35.28"),
                   three[1]})
        << 0 << 0;
    QString comment;
    for (int k = 0; k < 40; ++k)
        comment += QStringLiteral("relevé %1 ¶").arg(k % 10);
    QTest::newRow("a 400-character comment")
        << Joined({kGoals, kHeader, three[0], Rec("17/11/2024 19:00:00", {{6, "8.2"}}, comment), three[2]})
        << 1 << 0;
    QTest::newRow("values without rH2 or comment")
        << Joined(
               {kGoals, kHeader, Rec("18/11/2024 19:00:00", {{1, "25"}, {13, "0.04"}}).left(111), three[1]})
        << 0 << 0;
    // Twenty years of daily records, from another program that writes them oldest first.
    QList<QByteArray> years = {kGoals, kHeader};
    for (QDate d(2004, 11, 20); d < QDate(2024, 11, 20); d = d.addDays(1))
        years << Rec(
            d.toString("dd/MM/yyyy") + " 19:00:00",
            {{1, QString::number(24 + d.day() % 3)}, {3, "35.0"}, {8, QString::number(400 + d.month())}});
    QTest::newRow("twenty years") << Joined(years) << 3650 << 0;
}

void TestDamagedLogbooks::everyLineIsKept()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, row);
    QFETCH(int, unread);

    // Opening and closing changes no byte; lines that are no record are told once, as it opens.
    if (unread > 0)
        Dialogs::Answer(vbOK);
    Open(bytes);
    w->UnloadForm();
    QCOMPARE(Dialogs::Texts(), unread > 0 ? QStringList{UnreadLinesText(unread, TankFile())} : QStringList());
    QVERIFY(TestEnv::ReadBytes(TankFile()) == bytes);

    // A record added and saved: every line that held something is still there, and the new record.
    if (unread > 0)
        Dialogs::Answer(vbOK);
    Open(bytes);
    Ui::Type(w->Param[1], "25");
    QTest::mouseClick(w->Add, Qt::LeftButton);
    Dialogs::AnswerAll(vbOK); // the server is not there: the upload's failure is reported
    QVERIFY(w->FileSave_Click());
    const QStringList saved = Filled(TestEnv::ReadBytes(TankFile()));
    QVERIFY(Within(Filled(bytes), saved));
    QCOMPARE(saved.filter(QRegularExpression("^20/11/2024 21:30:00")).size(), 1);
    Dialogs::Clear();

    // One value of a record updated: the box shows a field with no number as empty, and every field
    // but the one typed in goes back as it was stored.
    if (unread > 0)
        Dialogs::Answer(vbOK);
    Open(bytes);
    QCOMPARE(Dialogs::Pending(), 0);
    QStringList before;
    for (int r = 0; r < w->Records->count(); ++r)
        before << w->Records->item(r)->text();
    w->Records->setCurrentRow(row);
    const QString stored = before[row];
    QCOMPARE(w->Param[0]->text(), stored.left(19));
    for (int i = 1; i <= kParams; ++i)
        if (!StoredValue(ValueField(stored, i)))
            QVERIFY2(w->Param[size_t(i)]->text().trimmed().isEmpty(), qPrintable(QString::number(i)));
    QCOMPARE(w->Comment->toPlainText(), LineComment(stored));
    Ui::Type(w->Param[2], "27.5");
    QTest::mouseClick(w->Update, Qt::LeftButton);
    QStringList after;
    for (int r = 0; r < w->Records->count(); ++r)
        after << w->Records->item(r)->text();
    QVERIFY(before.removeOne(stored));
    QVERIFY(Within(before, after));
    for (const QString& l : before)
        after.removeOne(l);
    QCOMPARE(after.size(), 1);
    const QString updated = after[0];
    QCOMPARE(updated.left(20), stored.left(19) + u' ');
    QCOMPARE(ValueField(updated, 2), QString("   27.5"));
    for (int i = 1; i <= kParams; ++i)
        if (i != 2)
            QCOMPARE(ValueField(updated, i), ValueField(stored, i));
    QCOMPARE(updated.mid(kRh2Column - 1, 7), stored.mid(kRh2Column - 1, 7).leftJustified(7, u' '));
    QCOMPARE(updated.mid(kRh2Column + 6), stored.mid(kRh2Column + 6));
}

// A line no reader takes, at line 53 of sixty records: the keeper is told once as the logbook opens,
// and "Enregistrer" writes it back byte for byte after the record it followed.
void TestDamagedLogbooks::unreadLineIsToldOnceAndKeptInPlace_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("a day that does not exist") << Rec("31/02/2020 19:00:00", {{1, "25.5"}, {3, "35.0"}});
    QTest::newRow("another program's date") << QByteArray("2023-12-10 19:00;25,5;35,0;8,2");
    QTest::newRow("bytes that are no text") << QByteArray("\x81\x8D\xFF\x01\x7F\x9D\xA0 \xE9\x90", 9);
}

void TestDamagedLogbooks::unreadLineIsToldOnceAndKeptInPlace()
{
    QFETCH(QByteArray, line);
    QList<QByteArray> records;
    for (int k = 0; k < 60; ++k)
        records << Rec(QDate(2024, 11, 19).addDays(-k).toString("dd/MM/yyyy") + " 19:00:00",
                       {{1, QString::number(24 + k % 3)}, {3, "35.0"}});
    QList<QByteArray> lines = QList<QByteArray>{kGoals, kHeader} + records;
    lines.insert(52, line);
    Dialogs::Answer(vbOK);
    Open(Joined(lines));
    QCOMPARE(Dialogs::Texts(), QStringList{UnreadLinesText(1, TankFile())});
    QCOMPARE(w->Records->count(), 60);

    Ui::Type(w->Param[1], "25");
    QTest::mouseClick(w->Add, Qt::LeftButton);
    Dialogs::AnswerAll(vbOK); // the server is not there: the upload's failure is reported
    QVERIFY(w->FileSave_Click());
    QCOMPARE(Dialogs::Texts().count(UnreadLinesText(1, TankFile())), 1);
    const QList<QByteArray> saved = SplitLines(TestEnv::ReadBytes(TankFile()));
    QCOMPARE(saved.size(), lines.size() + 1);
    // The new record in front, and the line after the record it followed.
    QVERIFY(saved[2].startsWith("20/11/2024 21:30:00"));
    QCOMPARE(saved.mid(3), lines.mid(2));
}

PELVARION_TEST_MAIN(TestDamagedLogbooks)
#include "test_damagedlogbooks.moc"
