/*
 * Drives the date-time window through its lists and checks the text it hands back. Each test first
 * scripts the window with Visit(), then puts a value in G_DateTimeText and calls ShowDateTime();
 * the script runs while that call is under way, and closing the window lets it return with the
 * result in the same global. What the window showed is copied into locals of the test from inside
 * the script, to be compared once it has closed. The clock is fixed before each test, because the
 * list of years depends on it.
 */
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/dialogs/DateTime.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>

namespace {

// A user's visit to the window: it is shown, the lists are picked from the keyboard, then it is
// closed by its frame.
struct Pick {
    const char* list; // "year", "month", "day", "hour", "minute", "second"
    const char* typed;
};

// Any name not matched above gives the seconds list, so "second" is not tested for, and a misspelt
// name would land there too.
QComboBox* ListOf(DateTime* w, const QString& name)
{
    if (name == QStringLiteral("year"))
        return w->DTYear;
    if (name == QStringLiteral("month"))
        return w->DTMonth;
    if (name == QStringLiteral("day"))
        return w->DTDay;
    if (name == QStringLiteral("hour"))
        return w->DTHour;
    if (name == QStringLiteral("minute"))
        return w->DTmin;
    return w->DTSec;
}

// Scripts the next date-time window: `inspect` sees it as it opened, then the picks are typed.
void Visit(const QList<QPair<QString, QString>>& picks, std::function<void(DateTime*)> inspect = {},
           std::function<void(DateTime*)> after = {})
{
    // Captured by copy because the script runs after Visit() has returned. The callbacks
    // themselves may refer to locals of the test, since ShowDateTime() is called before those go
    // out of scope.
    Dialogs::Handle([=](DialogCall& call) -> QVariant {
        auto* w = qobject_cast<DateTime*>(call.window);
        if (!w)
            return 0;
        // Shown before anything else, so that focus, visibility and geometry can be read and the
        // keys have a window to go to.
        w->show();
        if (inspect)
            inspect(w);
        // The picks are typed in the order given, so each one meets the lists as the one before
        // left them.
        for (const auto& [list, typed] : picks) {
            QComboBox* box = ListOf(w, list);
            box->setFocus();
            QTest::keyClicks(box, typed);
        }
        // Runs after the last pick but before the close, the moment to read what the picks did to
        // the lists.
        if (after)
            after(w);
        w->close();
        return 0;
    });
}

QStringList Items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class TestDateTime : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestEnv::Fresh();
        // Makes 2026 the current year: it ends the list of years and is the year a value without a
        // readable date falls back to.
        SetShellClockForTests(QDateTime(QDate(2026, 12, 12), QTime(18, 0, 0)));
    }

    void pickedValuesComeBack_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("picks"); // list, typed, list, typed...
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("days");
        // February 2023 has 28 days, so the day list shrinks from 29 items to 28 and the chosen 29
        // drops to 28; the time is untouched.
        QTest::newRow("leap day into a common year")
            << "29/02/2024 23:59:59" << QStringList{"year", "2023"} << "28/02/2023 23:59:59" << 28;
        QTest::newRow("day 31 then April")
            << "31/03/2025 08:15:00" << QStringList{"month", "04"} << "30/04/2025 08:15:00" << 30;
        QTest::newRow("day 31 then February of a leap year")
            << "31/01/2024 10:00:00" << QStringList{"month", "02"} << "29/02/2024 10:00:00" << 29;
        QTest::newRow("between two long months the day stays")
            << "31/07/2024 12:00:00" << QStringList{"month", "08"} << "31/08/2024 12:00:00" << 31;
        // The day list grows from 28 items to 31, yet the 15 stays chosen.
        QTest::newRow("a short day is kept when the month grows")
            << "15/02/2023 06:07:08" << QStringList{"month", "03"} << "15/03/2023 06:07:08" << 31;
        QTest::newRow("time fields") << "01/01/2010 00:00:00"
                                     << QStringList{"hour", "17", "minute", "42", "second", "09"}
                                     << "01/01/2010 17:42:09" << 31;
        QTest::newRow("no change gives the same text back")
            << "07/11/2019 21:30:45" << QStringList{} << "07/11/2019 21:30:45" << 30;
        // 2000 is a leap year because it divides by 400, so the 29th must be offered.
        QTest::newRow("year 2000 is the first item")
            << "29/02/2000 01:02:03" << QStringList{} << "29/02/2000 01:02:03" << 29;
    }
    void pickedValuesComeBack()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, picks);
        QFETCH(QString, expected);
        QFETCH(int, days);
        QList<QPair<QString, QString>> steps;
        // Pairs up the flat list: six strings give steps at i = 0, 2 and 4, and an empty list
        // gives none.
        for (int i = 0; i + 1 < picks.size(); i += 2)
            steps.append({picks[i], picks[i + 1]});
        // No list can hold -1 items, so the comparison fails if the script never ran.
        int shownDays = -1;
        Visit(steps, {}, [&](DateTime* w) { shownDays = w->DTDay->count(); });
        G_DateTimeText = value;
        ShowDateTime();
        QCOMPARE(G_DateTimeText, expected);
        QCOMPARE(shownDays, days);
        // Comes before the front() calls: a failed comparison returns here, so front() is not
        // reached on an empty list.
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        QCOMPARE(Dialogs::ShownList().front().name, QStringLiteral("DateTime"));
        QCOMPARE(Dialogs::ShownList().front().title,
                 QStringLiteral("Modifiez Date et Heure puis fermez cette fenêtre"));
    }

    void opensOnTheValueWithFullLists()
    {
        QStringList years, months, days, hours, minutes;
        QString focused;
        Visit({}, [&](DateTime* w) {
            years = Items(w->DTYear);
            months = Items(w->DTMonth);
            days = Items(w->DTDay);
            hours = Items(w->DTHour);
            minutes = Items(w->DTmin);
            // A failed check in here leaves only the lambda; Qt records the failure, but the rest
            // of the test still runs.
            QCOMPARE(w->DTDay->currentText(), QStringLiteral("29"));
            QCOMPARE(w->DTMonth->currentText(), QStringLiteral("02"));
            QCOMPARE(w->DTYear->currentText(), QStringLiteral("2024"));
            QCOMPARE(w->DTSec->currentText(), QStringLiteral("59"));
            // With no focused widget the name stays empty, and the comparison with DTYear fails
            // cleanly instead of following a null pointer.
            focused = w->focusWidget() ? w->focusWidget()->objectName() : QString();
        });
        G_DateTimeText = QStringLiteral("29/02/2024 23:59:59");
        ShowDateTime();
        QCOMPARE(years.first(), QStringLiteral("2000"));
        QCOMPARE(years.last(), QStringLiteral("2026"));
        // 2000 to 2026, both ends counted, makes 27.
        QCOMPARE(years.size(), 27);
        QCOMPARE(months.size(), 12);
        QCOMPARE(months.first(), QStringLiteral("01"));
        QCOMPARE(days.size(), 29);
        // Index 8 is the ninth day, which shows that single digits carry a leading zero.
        QCOMPARE(days.at(8), QStringLiteral("09"));
        QCOMPARE(hours.size(), 24);
        QCOMPARE(hours.last(), QStringLiteral("23"));
        QCOMPARE(minutes.size(), 60);
        QCOMPARE(focused, QStringLiteral("DTYear"));
    }

    void tabOrderRunsFromYearToSeconds()
    {
        QStringList order;
        Visit({}, [&](DateTime* w) {
            QWidget* at = w->DTYear;
            // The focus chain is a ring that also passes through widgets other than lists, so the
            // inner loop skips on to the next combo box. Starting from the year, six steps should
            // name each list once.
            for (int i = 0; i < 6; ++i) {
                order << at->objectName();
                at = at->nextInFocusChain();
                while (at && !qobject_cast<QComboBox*>(at))
                    at = at->nextInFocusChain();
            }
        });
        G_DateTimeText = QStringLiteral("01/01/2020 00:00:00");
        ShowDateTime();
        QCOMPARE(order, (QStringList{"DTYear", "DTMonth", "DTDay", "DTHour", "DTmin", "DTSec"}));
    }

    void yearOutsideTheListIsAdded_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The list normally runs from 2000 to 2026. A year below it must become the first item and
        // one above it the last, with the opposite end unchanged.
        QTest::newRow("before 2000") << "14/07/1998 10:00:00"
                                     << "1998"
                                     << "2026";
        QTest::newRow("after this year") << "01/03/2031 10:00:00"
                                         << "2000"
                                         << "2031";
    }
    void yearOutsideTheListIsAdded()
    {
        QFETCH(QString, value);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QStringList years;
        Visit({}, [&](DateTime* w) { years = Items(w->DTYear); });
        G_DateTimeText = value;
        ShowDateTime();
        QCOMPARE(G_DateTimeText, value);
        QCOMPARE(years.first(), first);
        QCOMPARE(years.last(), last);
    }

    // 1996 is outside the usual list but is a leap year, so going from 31 January to February must
    // stop at 29, not 28.
    void addedYearStillFollowsTheCalendar()
    {
        Visit({{QStringLiteral("month"), QStringLiteral("02")}});
        G_DateTimeText = QStringLiteral("31/01/1996 10:00:00");
        ShowDateTime();
        QCOMPARE(G_DateTimeText, QStringLiteral("29/02/1996 10:00:00"));
    }

    void damagedValueOpensOnTheNearestDate_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty text") << ""
                                    << "01/01/2026 00:00:00";
        // Each field is brought to its own nearest limit: month 13 to 12, day 45 to December's 31,
        // hour 25 to 23, and 61 and 75 to 59.
        QTest::newRow("fields out of range") << "45/13/2020 25:61:75"
                                             << "31/12/2020 23:59:59";
        QTest::newRow("letters") << "ab/cd/efgh ij:kl:mn"
                                 << "01/01/2026 00:00:00";
        // Only the day is out of range, so it rises to 1 and the other fields stay.
        QTest::newRow("day zero") << "00/06/2021 12:00:00"
                                  << "01/06/2021 12:00:00";
    }
    void damagedValueOpensOnTheNearestDate()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QString shown;
        Visit({}, [&](DateTime* w) {
            // Pads to two digits, so the comparison does not depend on how the lists write their
            // numbers.
            auto two = [](const QComboBox* list) { return list->currentText().rightJustified(2, u'0'); };
            shown = two(w->DTDay) + u'/' + two(w->DTMonth) + u'/' + w->DTYear->currentText() + u' ' +
                    two(w->DTHour) + u':' + two(w->DTmin) + u':' + two(w->DTSec);
        });
        G_DateTimeText = value;
        ShowDateTime();
        QCOMPARE(shown, expected);
        // Left as it opened, the window changed nothing: the value goes back as it came.
        QCOMPARE(G_DateTimeText, value);
    }

    void windowFitsItsListsWithoutCutting()
    {
        QRect window;
        QList<QRect> lists;
        Visit({}, [&](DateTime* w) {
            window = w->rect();
            // Taken in the order expected from left to right, day first, which differs from the
            // tab order that starts at the year.
            for (QComboBox* box : {w->DTDay, w->DTMonth, w->DTYear, w->DTHour, w->DTmin, w->DTSec}) {
                // geometry() is relative to the parent widget and rect() starts at 0,0, so
                // comparing the two holds while the lists sit directly in the window.
                lists << box->geometry();
                QVERIFY(box->width() >= box->fontMetrics().horizontalAdvance(box->currentText()) + 20);
            }
            // A picture is saved only when the variable is set; it must name an existing folder,
            // as save() does not create one.
            if (qEnvironmentVariableIsSet("PELVARION_SCREENSHOTS"))
                w->grab().save(qEnvironmentVariable("PELVARION_SCREENSHOTS") +
                               QStringLiteral("/datetime.png"));
        });
        G_DateTimeText = QStringLiteral("29/02/2024 23:59:59");
        ShowDateTime();
        // right() is the last pixel inside a rectangle: a list at 0 with width 50 ends at 49, so a
        // neighbour starting at 50 passes and one at 49 fails.
        for (int i = 0; i < lists.size(); ++i) {
            QVERIFY(window.contains(lists[i]));
            if (i > 0)
                QVERIFY(lists[i].left() > lists[i - 1].right());
        }
    }

    // The window has no button and a window manager may cut its title: the words telling how to
    // finish stand whole inside it as well, clear of the lists, and the window leaves its title room.
    void instructionStandsWhole()
    {
        QString words;
        QRect window, label;
        QList<QRect> lists;
        int needed = 0, titleNeeds = 0;
        bool shown = false;
        Visit({}, [&](DateTime* w) {
            window = w->rect();
            // A window manager draws the title in bold beside an icon and three buttons; openbox's
            // usual theme cuts it below about seven lines' height of room for them.
            QFont bold = w->font();
            bold.setBold(true);
            const QFontMetrics title(bold);
            // The seven line heights scale with the font: at a height of 18 pixels they add 126 to
            // the width of the bold title.
            titleNeeds = title.horizontalAdvance(w->windowTitle()) + 7 * title.height();
            for (QComboBox* box : {w->DTDay, w->DTMonth, w->DTYear, w->DTHour, w->DTmin, w->DTSec})
                lists << box->geometry();
            // The label is recognised by carrying the same text as the title. If none does, words
            // stays empty and the first comparison after the visit fails.
            for (const QLabel* l : w->findChildren<QLabel*>()) {
                if (l->text() != w->windowTitle())
                    continue;
                words = l->text();
                label = l->geometry();
                needed = l->fontMetrics().horizontalAdvance(words);
                // Has to be read during the visit, since a label in a closed window is no longer
                // visible.
                shown = l->isVisible();
            }
        });
        G_DateTimeText = QStringLiteral("29/02/2024 23:59:59");
        ShowDateTime();
        QCOMPARE(words, QStringLiteral("Modifiez Date et Heure puis fermez cette fenêtre"));
        QVERIFY(shown);
        QVERIFY2(label.width() >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(label.width()).arg(needed)));
        QVERIFY(window.contains(label));
        QVERIFY2(window.width() >= titleNeeds,
                 qPrintable(QStringLiteral("%1 < %2").arg(window.width()).arg(titleNeeds)));
        for (const QRect& list : lists)
            QVERIFY(!list.intersects(label));
    }
};

PELVARION_TEST_MAIN(TestDateTime)
#include "test_datetime.moc"
