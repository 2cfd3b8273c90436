#pragma once

// The search box over a tool's list of rows. It shows "Chercher" until a click empties it. Enter looks
// for the typed text, case aside, in the name part of the rows after the one found last: the first
// row holding it becomes the list's current row and is selected, and the key stays out of the box;
// when no row from there on holds it, nothing changes, the key goes on to the box and the search
// does not start again from the top by itself. Any other key deselects every row and makes the next
// search start from the first row.

#include <QItemSelectionModel>
#include <QLineEdit>
#include <functional>

class QListWidget;

class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    // The part of a row's text that holds its name.
    using NamePart = std::function<QString(const QString& row)>;

    SearchBox(QWidget* parent, const QRect& place);

    // The list searched. `select` says what a found row does to the rows already selected
    // (QItemSelectionModel::Select keeps them, ClearAndSelect leaves the found row alone);
    // `found` runs once the row is the list's current one.
    void SearchIn(QListWidget* list, NamePart name, QItemSelectionModel::SelectionFlags select,
                  std::function<void(int row)> found = {});
    // "Chercher" again, and the next search from the first row.
    void Reset();

    // The row found last; -1 when the next search starts from the first row.
    int SearchPosition = -1;

    // What a click does: the placeholder goes, a text of the keeper's stays.
    void Click();
    // What a key does, by the character it types (13 for Enter); 0 when the key is swallowed.
    int KeyPress(int keyAscii);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QListWidget* list_ = nullptr;
    NamePart name_;
    QItemSelectionModel::SelectionFlags select_ = QItemSelectionModel::ClearAndSelect;
    std::function<void(int)> found_;
};
