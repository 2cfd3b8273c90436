// Analysis histories kept for years and touched by other programs, through the real window:
// opening and closing changes no byte, every analysis is listed, saving one more keeps every earlier
// line, and "Supprimer" removes the analysis chosen and only it.

#include "LabFixtures.h"
#include "records/lab/ICP.h"
#include "records/lab/history.h"
#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/core/UnreadLines.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>

using namespace Lab;

namespace {

// One analysis line: the date, the salinity and every element, the calcium telling them apart.
QByteArray Rec(const QString& date, int calcium, const QString& last = QStringLiteral("0.01"))
{
    QStringList items = {date, QStringLiteral("35.00")};
    for (int e = 1; e <= ElementCount; ++e)
        items << (e == Ca ? QString::number(calcium) : e == ElementCount ? last : QString::number(e));
    return ToAnsi(RecordLine(items));
}

QByteArray Joined(const QList<QByteArray>& lines, const QByteArray& end = "\r\n")
{
    QByteArray bytes;
    for (const QByteArray& l : lines)
        bytes += l + end;
    return bytes;
}

// Thirty analyses, one a month.
QList<QByteArray> Thirty()
{
    QList<QByteArray> lines;
    for (int k = 0; k < 30; ++k)
        lines << Rec(QDate(2022, 1, 10).addMonths(k).toString("dd/MM/yyyy") + " 09:30", 380 + k);
    return lines;
}

QString LogPath()
{
    return TestEnv::DataPath() + QStringLiteral("/ICP.log");
}

// Whether a line's first item is an analysis's date, "dd/mm/yyyy hh:mm" with its water mark, naming
// a day of the calendar and a time of the day.
bool IsAnalysisDate(const QString& lead)
{
    static const QRegularExpression date(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}[ \u00AE]\\d\\d:\\d\\d$"));
    return date.match(lead).hasMatch() &&
           QDate::fromString(lead.left(10), QStringLiteral("dd/MM/yyyy")).isValid() &&
           QTime::fromString(lead.mid(11), QStringLiteral("hh:mm")).isValid();
}

// The first item of a line (a date's width at most): the list begins the line's row with it.
QString Lead(const QByteArray& line)
{
    ListReader in(line);
    return in.AtEnd() ? QString() : in.Next().left(16);
}

} // namespace

class TestDamagedHistories : public QObject {
    Q_OBJECT
    ICP* w = nullptr;

    void Open(const QByteArray& bytes)
    {
        delete w;
        TestEnv::WriteBytes(LogPath(), bytes);
        w = new ICP;
        w->LoadForm();
    }

private slots:
    void init()
    {
        TestEnv::Fresh();
        TestEnv::WriteBytes(TestEnv::DataPath() + "/Labos.key",
                            LabFixtures::Scrambled(LabFixtures::ShippedClearLines()));
    }
    void cleanup()
    {
        delete w;
        w = nullptr;
        TestEnv::DeleteToolWindows();
        SetShellClockForTests(QDateTime());
    }

    void everyAnalysisIsKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("chosen"); // the date of the analysis deleted
        QTest::addColumn<int>("unread");     // lines that are no analysis, told once at each opening

        const QList<QByteArray> thirty = Thirty();
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + Joined(thirty) << "10/06/2024 09:30" << 0;
        QTest::newRow("lone CR") << Joined(thirty, "\r") << "10/03/2023 09:30" << 0;
        QTest::newRow("LF only") << Joined(thirty, "\n") << "10/01/2022 09:30" << 0;
        QByteArray mixed;
        for (int k = 0; k < thirty.size(); ++k)
            mixed += thirty[k] + (k % 3 == 0 ? "\r\n" : k % 3 == 1 ? "\n" : "\r");
        QTest::newRow("mixed line ends") << mixed << "10/05/2022 09:30" << 0;
        QTest::newRow("NUL bytes") << Joined({thirty[0], Rec("10/02/2022 09:30", 381, QString(3, QChar(0))),
                                              QByteArray(50, '\0'), thirty[2]})
                                   << "10/02/2022 09:30" << 1;
        QTest::newRow("a 1 MB line") << Joined({thirty[0],
                                                Rec("10/02/2022 09:30", 381, QString(1 << 20, u'9')),
                                                thirty[2]})
                                     << "10/03/2022 09:30" << 0;
        QTest::newRow("a cut last line")
            << Joined(thirty.mid(0, 5)) + thirty[5].left(70) << "10/04/2022 09:30" << 0;
        QTest::newRow("duplicated and out of order")
            << Joined({thirty[7], thirty[2], thirty[2], thirty[9], thirty[0], thirty[7]})
            << "10/10/2022 09:30" << 0;
        QTest::newRow("foreign header lines")
            << Joined(QList<QByteArray>{"Date,Salinité,KH,Na,Mg", "# export du tableur", ""} +
                      thirty.mid(0, 4))
            << "10/02/2022 09:30" << 2;
        // Lines another program put in: a logbook's record, bytes that are no text, a date of
        // another shape; none is an analysis, and each stays where it is.
        QTest::newRow("lines that are no analysis")
            << Joined({thirty[0],
                       "20/11/2024 21:30:00    25.0           35.1   8.10   8.30                  350",
                       QByteArray("\x01\xFF\x81\"\x9D,\x00\x90\"", 9), thirty[1],
                       "\"2023-12-10 09:30\",\"35.00\"", thirty[2]})
            << "10/02/2022 09:30" << 3;
        // Dates of an analysis's shape that name no day: listed, the first would stand as the newest.
        QTest::newRow("dates that name no day")
            << Joined({thirty[0], Rec("99/99/9999 99:99", 999), thirty[1], Rec("31/02/2020 09:30", 998),
                       Rec("10/02/2022 24:00", 997), thirty[2]})
            << "10/02/2022 09:30" << 3;
        // Twenty years of weekly analyses.
        QList<QByteArray> years;
        for (QDate d(2004, 6, 1); d < QDate(2024, 6, 1); d = d.addDays(7))
            years << Rec(d.toString("dd/MM/yyyy") + " 18:00", 400 + d.day());
        QTest::newRow("twenty years") << Joined(years) << "01/06/2004 18:00" << 0;
    }
    void everyAnalysisIsKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, chosen);
        QFETCH(int, unread);
        const QList<QByteArray> lines = RecordFileLines(bytes);
        QStringList leads;
        for (const QByteArray& l : lines) {
            ListReader in(l);
            if (!in.AtEnd() && IsAnalysisDate(in.Next()))
                leads << Lead(l);
        }
        const QStringList told = unread > 0 ? QStringList{UnreadLinesText(unread, LogPath())} : QStringList();

        // Opening and closing changes no byte; lines that are no analysis are told once, as it opens.
        Dialogs::Clear();
        if (unread > 0)
            Dialogs::Answer(vbOK);
        Open(bytes);
        w->UnloadForm();
        QVERIFY(TestEnv::ReadBytes(LogPath()) == bytes);
        QCOMPARE(Dialogs::Texts(), told);

        // Every analysis is listed, each on a row of its own, and nothing else.
        Dialogs::Clear();
        if (unread > 0)
            Dialogs::Answer(vbOK);
        Open(bytes);
        QCOMPARE(Dialogs::Texts(), told);
        w->BuildList[1]->trigger();
        QCOMPARE(w->HistoList->count() - 2, leads.size());
        QStringList rows;
        for (int i = 1; i < w->HistoList->count() - 1; ++i)
            rows << w->HistoList->item(i)->text();
        for (const QString& lead : leads) {
            auto at =
                std::find_if(rows.begin(), rows.end(), [&](const QString& r) { return r.startsWith(lead); });
            QVERIFY2(at != rows.end(), qPrintable(lead));
            rows.erase(at);
        }

        // "Supprimer" removes the analysis chosen and only it.
        const QList<QListWidgetItem*> found = w->HistoList->findItems(chosen, Qt::MatchStartsWith);
        QCOMPARE(found.size(), 1);
        found[0]->setSelected(true);
        Dialogs::Answer(1); // "Oui"
        w->Del->trigger();
        QCOMPARE(Dialogs::Pending(), 0);
        QList<QByteArray> kept = lines;
        for (int l = 0; l < kept.size(); ++l)
            if (Lead(kept[l]) == chosen) {
                kept.removeAt(l);
                break;
            }
        QCOMPARE(RecordFileLines(TestEnv::ReadBytes(LogPath())), kept);
        QCOMPARE(w->HistoList->count() - 2, leads.size() - 1);

        // One analysis more saved: every earlier line stays as it was, the new one after them.
        Dialogs::Clear();
        if (unread > 0)
            Dialogs::Answer(vbOK);
        Open(bytes);
        SetShellClockForTests(QDateTime(QDate(2025, 6, 15), QTime(12, 34)));
        Dialogs::Answer(1); // "Sauver"
        Dialogs::Answer(1); // the date as offered
        w->Add->trigger();
        QCOMPARE(Dialogs::Pending(), 0);
        const QList<QByteArray> after = RecordFileLines(TestEnv::ReadBytes(LogPath()));
        QCOMPARE(after.size(), lines.size() + 1);
        QCOMPARE(after.mid(0, lines.size()), lines);
        QVERIFY(after.last().startsWith("\"15/06/2025 12:34\","));
        QCOMPARE(w->HistoList->count() - 2, leads.size() + 1);
        QCOMPARE(Dialogs::Texts().count(UnreadLinesText(unread, LogPath())), unread > 0 ? 1 : 0);
    }

    // Another program changes the history while the window shows it: "Supprimer" removes the
    // analysis the keeper chose wherever its line now stands, and nothing at all when that line is
    // no longer there.
    void deletingAfterAnotherProgramsEdit_data()
    {
        QTest::addColumn<QByteArray>("edited");   // the file once the other program is done
        QTest::addColumn<QByteArray>("expected"); // the file after "Supprimer" on 10/05/2022

        const QList<QByteArray> t = Thirty().mid(0, 8);
        const QByteArray added = Rec("01/01/2021 08:00", 500);
        QTest::newRow("two analyses added in front")
            << Joined(QList<QByteArray>{added, added} + t)
            << Joined(QList<QByteArray>{added, added} + t.mid(0, 4) + t.mid(5));
        QTest::newRow("earlier analyses removed") << Joined(t.mid(2)) << Joined(t.mid(2, 2) + t.mid(5));
        QTest::newRow("sorted anew, newest first") << Joined({t[7], t[6], t[5], t[4], t[3], t[2], t[1], t[0]})
                                                   << Joined({t[7], t[6], t[5], t[3], t[2], t[1], t[0]});
        QList<QByteArray> changed = t;
        changed[4] = Rec("10/05/2022 09:30", 999);
        QTest::newRow("the chosen analysis changed") << Joined(changed) << Joined(changed);
        QTest::newRow("the chosen analysis removed")
            << Joined(t.mid(0, 4) + t.mid(5)) << Joined(t.mid(0, 4) + t.mid(5));
    }
    void deletingAfterAnotherProgramsEdit()
    {
        QFETCH(QByteArray, edited);
        QFETCH(QByteArray, expected);
        Open(Joined(Thirty().mid(0, 8)));
        w->BuildList[1]->trigger();
        const QList<QListWidgetItem*> found =
            w->HistoList->findItems("10/05/2022 09:30", Qt::MatchStartsWith);
        QCOMPARE(found.size(), 1);
        found[0]->setSelected(true);
        TestEnv::WriteBytes(LogPath(), edited);
        const bool gone = expected == edited;

        Dialogs::Clear();
        Dialogs::Answer(1); // "Oui"
        if (gone)
            Dialogs::Answer(1); // "OK" to being told nothing went
        w->Del->trigger();
        QCOMPARE(Dialogs::Pending(), 0);
        QCOMPARE(RecordFileLines(TestEnv::ReadBytes(LogPath())), RecordFileLines(expected));
        if (gone)
            QCOMPARE(Dialogs::LastText(),
                     "La ligne 10/05/2022 09:30 a été modifiée ou supprimée par un autre programme depuis "
                     "l'ouverture de l'historique : rien n'a été supprimé.\r\nL'historique va être relu.");
        // The list shows the history as it now stands.
        QCOMPARE(w->HistoList->count() - 2, int(RecordFileLines(expected).size()));
    }
};

PELVARION_TEST_MAIN(TestDamagedHistories)
#include "test_damagedhistories.moc"
