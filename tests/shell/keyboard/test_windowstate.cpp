// What a number on the way changes goes back before the next key, what no key changes is left alone.
// In a small tool whose count box fills a list and a drop-down, selects their last row, marks a caption
// in bold or hides it, closes the drop-down, colours the list, gives hints on hover and keeps a total
// of its own (declared to the typing), a number typed key by key leaves all of them as the whole number
// pasted does, before the pause and after it; a long list beside them that no key touches keeps its
// very rows, its selection and its current row. A box the put-back rewrites and the rules write back
// as it was shown is not painted again for it; one that shows something new is.

#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/TypingKept.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/tool/ToolForm.h"
#include "support/TestEnv.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <map>

namespace {

const QString kTooMany = QStringLiteral("Au plus 99 rangs");

class Rangs : public ToolForm {
public:
    Rangs() : ToolForm(QStringLiteral("Rangs"), QStringLiteral("Rangs"))
    {
        TypingKept::Keep(this, Total);
        auto* body = new QWidget(this);
        auto* column = new QVBoxLayout(body);
        column->addWidget(Count = new QLineEdit(body));
        column->addWidget(Caption = new QLabel(QStringLiteral("Rangs"), body));
        column->addWidget(Rows = new QListWidget(body));
        column->addWidget(Choice = new QComboBox(body));
        column->addWidget(Journal = new QListWidget(body));
        setCentralWidget(body);
        for (int i = 0; i < 3650; ++i)
            Journal->addItem(QStringLiteral("jour %1").arg(i));
        Journal->setSelectionMode(QAbstractItemView::ExtendedSelection);
        Journal->setCurrentRow(10);
        Journal->item(12)->setSelected(true);
        Count->setText(QStringLiteral("3"));
        Fill();
        connect(Count, &QLineEdit::textChanged, this, [this] { Fill(); });
    }
    QLineEdit* Count;
    QLabel* Caption;
    QListWidget* Rows;
    QComboBox* Choice;
    QListWidget* Journal;
    int Total = 0;

    // A count above 99 is refused and leaves the rows as they were, as a tool's refusal does.
    void Fill()
    {
        const int n = Count->text().toInt();
        if (n > 99) {
            MsgBoxLogged(kTooMany, vbExclamation, windowTitle());
            return;
        }
        Rows->clear();
        Choice->clear();
        Total = 0;
        for (int i = 1; i <= n; ++i) {
            Rows->addItem(QStringLiteral("rang %1").arg(i));
            Choice->addItem(QStringLiteral("%1").arg(i));
            Total += i;
        }
        Rows->setCurrentRow(n - 1);
        Choice->setCurrentIndex(n - 1);
        QFont f = Caption->font();
        f.setBold(n > 5);
        Caption->setFont(f);
        // Looks a count on the way changes too: the drop-down is closed to ten and more, the rows go
        // yellow past ten, the caption is hidden for a single row.
        Choice->setEnabled(n < 10);
        QPalette p = Rows->palette();
        p.setColor(QPalette::Base, n > 10 ? Qt::yellow : Qt::white);
        Rows->setPalette(p);
        Caption->setHidden(n == 1);
        // Hints a count sets and nothing takes back, as a tool's rules may leave them.
        if (n > 10)
            Rows->setToolTip(QStringLiteral("%1 rangs").arg(n));
        if (n == 1)
            Choice->setStatusTip(QStringLiteral("Un seul choix"));
        if (n >= 15)
            Caption->setWhatsThis(QStringLiteral("Au moins 15 rangs"));
    }
};

// What the keeper reads of the window, and what it keeps.
QStringList Seen(const Rangs& w)
{
    QStringList seen;
    QStringList rows;
    for (int i = 0; i < w.Rows->count(); ++i)
        rows << w.Rows->item(i)->text() + (w.Rows->item(i)->isSelected() ? QStringLiteral("*") : QString());
    seen << QStringLiteral("rangs: ") + rows.join(u',') + QStringLiteral(" @%1").arg(w.Rows->currentRow());
    QStringList items;
    for (int i = 0; i < w.Choice->count(); ++i)
        items << w.Choice->itemText(i);
    seen << QStringLiteral("choix: ") + items.join(u',') + QStringLiteral(" @%1").arg(w.Choice->currentIndex());
    seen << QStringLiteral("légende: ") + (w.Caption->font().bold() ? "gras" : "maigre");
    seen << QStringLiteral("total: %1").arg(w.Total);
    seen << QStringLiteral("choix %1, fond %2, légende %3")
                .arg(w.Choice->isEnabled() ? "ouvert" : "fermé")
                .arg(w.Rows->palette().color(QPalette::Base).name())
                .arg(w.Caption->isHidden() ? "cachée" : "montrée");
    seen << QStringLiteral("bulles: «%1» «%2» «%3»")
                .arg(w.Rows->toolTip(), w.Choice->statusTip(), w.Caption->whatsThis());
    seen << QStringLiteral("journal: %1 @%2 sélection %3")
                .arg(w.Journal->count())
                .arg(w.Journal->currentRow())
                .arg(w.Journal->selectionModel()->selectedRows().size());
    return seen;
}

struct Outcome {
    QStringList keyed; // before the pause
    QStringList seen;
    QStringList messages;
    bool journalKept = false; // the untouched list keeps its very rows
};

void Type(QLineEdit* box, const QString& text)
{
    for (const QChar c : text) {
        QTest::keyClicks(box, QString(c));
        QCoreApplication::processEvents();
    }
}

// `earlier`: typed and settled first, then a row renamed in place, as a window's own code may.
Outcome Run(const QString& text, bool typed, const QString& earlier = QString())
{
    Outcome out;
    Dialogs::Clear();
    Dialogs::AnswerAll(1);
    auto* window = new Rangs;
    window->LoadForm();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, TestEnv::kAnswerBound);
    Rangs& w = *window;
    if (!earlier.isEmpty()) {
        w.Count->setFocus();
        w.Count->selectAll();
        Type(w.Count, earlier);
        Ui::Pause();
        w.Rows->item(0)->setText(QStringLiteral("rang renommé"));
    }
    const QListWidgetItem* firstDay = w.Journal->item(0);
    const QListWidgetItem* lastDay = w.Journal->item(3649);
    w.Count->setFocus();
    w.Count->selectAll();
    if (typed) {
        Type(w.Count, text);
    } else {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(w.Count, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    out.keyed = Seen(w);
    Ui::Pause();
    out.seen = Seen(w);
    for (const auto& shown : Dialogs::ShownList())
        out.messages << shown.text;
    out.journalKept = w.Journal->item(0) == firstDay && w.Journal->item(3649) == lastDay;
    TestEnv::DeleteToolWindows();
    return out;
}

// A box whose rule writes one box its own way (" 16" where the window opened on "16") and doubles the
// number into another.
class Reformats : public QWidget {
public:
    Reformats()
    {
        auto* column = new QVBoxLayout(this);
        column->addWidget(In = new QLineEdit(this));
        column->addWidget(Same = new QLineEdit(this));
        column->addWidget(Doubled = new QLineEdit(this));
        Same->setText(QStringLiteral("16"));
        connect(In, &QLineEdit::textChanged, this, [this](const QString& text) {
            Same->setText(QStringLiteral(" 16"));
            Doubled->setText(QString::number(text.toInt() * 2));
        });
    }
    QLineEdit* In;
    QLineEdit* Same;
    QLineEdit* Doubled;
};

class Paints : public QObject {
public:
    std::map<QObject*, int> of;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++of[watched];
        return false;
    }
};

} // namespace

class TestWindowState : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }
    void cleanup() { Dialogs::Clear(); }

    void whatTheKeysChangedGoesBackAndNothingElse_data()
    {
        QTest::addColumn<QString>("text");
        // "1" on the way leaves one row, a plain caption and a total of 1.
        QTest::newRow("12 rows") << "12";
        // Refused: the rows of "1" and "15" on the way stay where pasting leaves those of "3".
        QTest::newRow("150 refused") << "150";
        QTest::newRow("6 rows") << "6";
        QTest::newRow("none") << "0";
    }
    void whatTheKeysChangedGoesBackAndNothingElse()
    {
        QFETCH(QString, text);
        const Outcome pasted = Run(text, false);
        const Outcome typed = Run(text, true);
        QCOMPARE(typed.keyed, pasted.keyed);
        QCOMPARE(typed.seen, pasted.seen);
        QCOMPARE(typed.messages, pasted.messages);
        QVERIFY(typed.journalKept);
        QVERIFY(pasted.journalKept);
    }

    void aBoxWrittenBackAsItWasShownIsNotPaintedAgain()
    {
        Reformats w;
        Typing::Watch(&w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.In->setFocus();
        Paints paints;
        w.Same->installEventFilter(&paints);
        w.Doubled->installEventFilter(&paints);
        QTest::keyClicks(w.In, QStringLiteral("1"));
        QCoreApplication::processEvents();
        QTRY_VERIFY(paints.of[w.Doubled] > 0);
        paints.of.clear();
        for (const QString& key : {QStringLiteral("2"), QStringLiteral("3")}) {
            const int doubled = paints.of[w.Doubled];
            QTest::keyClicks(w.In, key);
            QCoreApplication::processEvents();
            // The doubled number is new at each key: painted, showing it.
            QTRY_VERIFY(paints.of[w.Doubled] > doubled);
            QCOMPARE(w.Doubled->text(), QString::number(w.In->text().toInt() * 2));
        }
        QCOMPARE(w.Same->text(), QStringLiteral(" 16"));
        QCOMPARE(paints.of[w.Same], 0);
        Typing::Settle();
    }

    // The rows a list held when the keeper last typed are not those it goes back to once its code
    // renamed one: refused, "150" leaves the renamed row, typed as pasted.
    void aListChangedSinceTheLastTypingIsReadAgain()
    {
        const Outcome pasted = Run(QStringLiteral("150"), false, QStringLiteral("3"));
        const Outcome typed = Run(QStringLiteral("150"), true, QStringLiteral("3"));
        QVERIFY(pasted.seen.first().startsWith(QStringLiteral("rangs: rang renommé,rang 2,rang 3*")));
        QCOMPARE(typed.seen, pasted.seen);
        QCOMPARE(typed.messages, pasted.messages);
    }
};

PELVARION_TEST_MAIN(TestWindowState)
#include "test_windowstate.moc"
