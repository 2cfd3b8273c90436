/*
 * Mouse and key events go through Click and KeyPress before QLineEdit handles them, save a key
 * KeyPress answers with 0, which stops here. SearchPosition carries the search from one Enter to
 * the next. Until SearchIn gives a list, keys act as in a plain line edit.
 */
#include "shell/tool/SearchBox.h"

#include "shell/tool/InputCodes.h"

#include <QKeyEvent>
#include <QListWidget>

namespace {

const QString kPlaceholder = QStringLiteral("Chercher");

} // namespace

SearchBox::SearchBox(QWidget* parent, const QRect& place) : QLineEdit(parent)
{
    setGeometry(place);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setText(kPlaceholder);
}

void SearchBox::SearchIn(QListWidget* list, NamePart name, QItemSelectionModel::SelectionFlags select,
                         std::function<void(int row)> found)
{
    list_ = list;
    name_ = std::move(name);
    select_ = select;
    found_ = std::move(found);
}

void SearchBox::Reset()
{
    setText(kPlaceholder);
    SearchPosition = -1;
}

void SearchBox::Click()
{
    if (text() == kPlaceholder)
        clear();
}

int SearchBox::KeyPress(int keyAscii)
{
    if (!list_)
        return keyAscii;
    if (keyAscii == 13) {
        const QString wanted = text().toUpper();
        // With SearchPosition at 4 the scan begins at row 5. An empty box matches whatever row
        // comes next, since a string always contains the empty one.
        for (int i = SearchPosition + 1; i < list_->count(); ++i) {
            if (name_(list_->item(i)->text()).toUpper().contains(wanted)) {
                list_->setCurrentRow(i, select_);
                SearchPosition = i;
                if (found_)
                    found_(i);
                return 0;
            }
        }
        return keyAscii;
    }
    SearchPosition = -1;
    list_->clearSelection();
    return keyAscii;
}

void SearchBox::mousePressEvent(QMouseEvent* event)
{
    Click();
    QLineEdit::mousePressEvent(event);
}

void SearchBox::keyPressEvent(QKeyEvent* event)
{
    // A code of -1 bypasses KeyPress, so that key neither deselects rows nor restarts the search.
    const int ascii = InputCodes::KeyAscii(event);
    if (ascii != -1 && KeyPress(ascii) == 0) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
