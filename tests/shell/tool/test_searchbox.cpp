// The search box over a list, as the keeper uses it: a click takes the placeholder away and nothing
// else; Enter walks the rows whose name holds the text, one at a time, never back to the top by
// itself, and stays out of the box while it finds one; any other key typed starts again from the
// top with nothing selected. What a found row does to the earlier selection is the window's choice.

#include "shell/tool/SearchBox.h"
#include "support/TestEnv.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QWidget>
#include <memory>

namespace {

// The name is the first nine characters: "alpha" after the bar must not be found.
const QStringList kRows = {QStringLiteral("Alpha 1  | x"), QStringLiteral("beta     | alpha"),
                           QStringLiteral("ALPHA 2  | y"), QStringLiteral("gamma    | alpha")};

struct Window {
    QWidget host;
    SearchBox* box = new SearchBox(&host, QRect(0, 0, 160, 22));
    QListWidget* list = new QListWidget(&host);
    QList<int> found;

    explicit Window(QItemSelectionModel::SelectionFlags select)
    {
        list->setGeometry(0, 30, 200, 120);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->addItems(kRows);
        box->SearchIn(list, [](const QString& row) { return row.left(9); }, select,
                      [this](int row) { found << row; });
        host.show();
    }
    QList<int> Selected() const
    {
        QList<int> rows;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                rows << i;
        return rows;
    }
};

} // namespace

class TestSearchBox : public QObject {
    Q_OBJECT
private slots:
    void clickTakesOnlyThePlaceholder()
    {
        Window w(QItemSelectionModel::Select);
        QCOMPARE(w.box->text(), QStringLiteral("Chercher"));
        QTest::mouseClick(w.box, Qt::LeftButton);
        QCOMPARE(w.box->text(), QString());
        QTest::keyClicks(w.box, QStringLiteral("Chercher2"));
        QTest::mouseClick(w.box, Qt::LeftButton);
        QCOMPARE(w.box->text(), QStringLiteral("Chercher2"));
        w.box->SearchPosition = 2;
        w.box->Reset();
        QCOMPARE(w.box->text(), QStringLiteral("Chercher"));
        QCOMPARE(w.box->SearchPosition, -1);
    }

    void enterWalksTheMatchingNames_data()
    {
        QTest::addColumn<int>("select");
        QTest::addColumn<QList<int>>("afterSecond");
        QTest::newRow("found rows add up") << int(QItemSelectionModel::Select) << QList<int>{0, 2};
        QTest::newRow("found row alone") << int(QItemSelectionModel::ClearAndSelect) << QList<int>{2};
    }
    void enterWalksTheMatchingNames()
    {
        QFETCH(int, select);
        QFETCH(QList<int>, afterSecond);
        Window w{QItemSelectionModel::SelectionFlags(select)};
        QSignalSpy reached(w.box, &QLineEdit::returnPressed);
        QTest::mouseClick(w.box, Qt::LeftButton);
        QTest::keyClicks(w.box, QStringLiteral("alpha"));

        QTest::keyClick(w.box, Qt::Key_Return);
        QCOMPARE(w.list->currentRow(), 0);
        QCOMPARE(w.Selected(), QList<int>{0});
        QTest::keyClick(w.box, Qt::Key_Return);
        QCOMPARE(w.list->currentRow(), 2);
        QCOMPARE(w.box->SearchPosition, 2);
        QCOMPARE(w.Selected(), afterSecond);
        QCOMPARE(reached.count(), 0); // a found row keeps Enter out of the box
        QCOMPARE(w.found, (QList<int>{0, 2}));

        // Past the last match: nothing changes, Enter reaches the box, the top is not searched again.
        QTest::keyClick(w.box, Qt::Key_Return);
        QCOMPARE(reached.count(), 1);
        QCOMPARE(w.list->currentRow(), 2);
        QCOMPARE(w.Selected(), afterSecond);
        QCOMPARE(w.found.size(), 2);
        QCOMPARE(w.box->text(), QStringLiteral("alpha"));

        // A key that types nothing keeps the search where it is; one that types starts it again.
        QTest::keyClick(w.box, Qt::Key_Left);
        QCOMPARE(w.box->SearchPosition, 2);
        QTest::keyClicks(w.box, QStringLiteral(" "));
        QCOMPARE(w.box->SearchPosition, -1);
        QVERIFY(w.Selected().isEmpty());
        QCOMPARE(w.box->text(), QStringLiteral("alph a"));
    }

    void nothingFoundSelectsNothing()
    {
        Window w(QItemSelectionModel::Select);
        QSignalSpy reached(w.box, &QLineEdit::returnPressed);
        QTest::mouseClick(w.box, Qt::LeftButton);
        QTest::keyClicks(w.box, QStringLiteral("| x")); // only past the name
        QTest::keyClick(w.box, Qt::Key_Return);
        QCOMPARE(reached.count(), 1);
        QVERIFY(w.Selected().isEmpty());
        QCOMPARE(w.box->SearchPosition, -1);
        QVERIFY(w.found.isEmpty());
    }
};

PELVARION_TEST_MAIN(TestSearchBox)
#include "test_searchbox.moc"
