#include "shell/keyboard/WindowState.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QString>
#include <QTextEdit>
#include <QVariantList>
#include <QWidget>
#include <iterator>
#include <memory>

namespace {

// A part Qt builds inside a control (a list's scroll bars and page, a drop-down's own box, a scroll
// area's bars): its control holds what it shows.
bool BuiltByQt(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w; p && p != window; p = p->parentWidget()) {
        const QString name = p->objectName();
        if (name.startsWith(QLatin1String("qt_")) && name != QLatin1String("qt_scrollarea_viewport"))
            return true;
        if (p == w)
            continue;
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p))
            return true;
        if (qobject_cast<const QAbstractScrollArea*>(p) && !qobject_cast<const QScrollArea*>(p))
            return true;
    }
    return false;
}

const int kRowRoles[] = {Qt::DisplayRole, Qt::UserRole, Qt::ForegroundRole, Qt::BackgroundRole,
                         Qt::CheckStateRole, Qt::FontRole, Qt::TextAlignmentRole};

QVariantList RowsOf(const QListWidget* list)
{
    QVariantList rows;
    rows.reserve(list->count());
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        QVariantList row;
        for (int role : kRowRoles)
            row << item->data(role);
        row << item->isSelected() << int(item->flags());
        rows << QVariant(row);
    }
    return {QVariant(rows), list->currentRow()};
}

void PutRows(QListWidget* list, const QVariantList& value)
{
    const QVariantList rows = value.value(0).toList();
    bool same = list->count() == rows.size();
    for (int i = 0; same && i < rows.size(); ++i) {
        const QVariantList row = rows[i].toList();
        const QListWidgetItem* item = list->item(i);
        int k = 0;
        for (int role : kRowRoles)
            same = same && item->data(role) == row.value(k++);
    }
    if (!same) {
        list->clear();
        for (const QVariant& r : rows) {
            const QVariantList row = r.toList();
            auto* item = new QListWidgetItem;
            int k = 0;
            for (int role : kRowRoles) {
                const QVariant v = row.value(k++);
                if (v.isValid())
                    item->setData(role, v);
            }
            item->setFlags(Qt::ItemFlags(row.value(k + 1).toInt()));
            list->addItem(item);
        }
    }
    const int current = value.value(1).toInt();
    if (list->currentRow() != current)
        list->setCurrentRow(current, QItemSelectionModel::NoUpdate);
    for (int i = 0; i < rows.size() && i < list->count(); ++i) {
        const bool selected = rows[i].toList().value(int(std::size(kRowRoles))).toBool();
        if (list->item(i)->isSelected() != selected)
            list->item(i)->setSelected(selected);
    }
}

QVariantList ItemsOf(const QComboBox* box)
{
    QVariantList items;
    for (int i = 0; i < box->count(); ++i)
        items << QVariant(QVariantList{box->itemText(i), box->itemData(i)});
    return items;
}

QVariantList ChoiceOf(const QComboBox* box)
{
    return {ItemsOf(box), box->currentIndex(), box->isEditable() ? box->currentText() : QString()};
}

void PutChoice(QComboBox* box, const QVariantList& value)
{
    const QVariantList items = value.value(0).toList();
    if (ItemsOf(box) != items) {
        box->clear();
        for (const QVariant& item : items) {
            const QVariantList v = item.toList();
            box->addItem(v.value(0).toString(), v.value(1));
        }
    }
    box->setCurrentIndex(value.value(1).toInt());
    if (box->isEditable())
        box->setEditText(value.value(2).toString());
}

} // namespace

WindowState WindowState::Take(QWidget* window)
{
    WindowState s;
    s.window_ = window;
    if (!window)
        return s;
    auto add = [&s](QObject* o, Aspect a) {
        Entry e{o, a, {}};
        e.value = Read(e);
        s.entries_.push_back(std::move(e));
    };
    auto keeps = [](const QObject* o) { return o->metaObject()->indexOfProperty(kKeptProperty) >= 0; };
    if (keeps(window))
        add(window, Aspect::Kept);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || BuiltByQt(w, window))
            continue;
        if (keeps(w))
            add(w, Aspect::Kept);
        // Parents come before their children: a parent's look is put back before its children's.
        add(w, Aspect::Enabled);
        add(w, Aspect::Hidden);
        add(w, Aspect::Colours);
        if (qobject_cast<QLineEdit*>(w))
            add(w, Aspect::Text);
        else if (qobject_cast<QLabel*>(w))
            add(w, Aspect::Caption);
        else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
            add(w, Aspect::Checked);
        else if (qobject_cast<QComboBox*>(w))
            add(w, Aspect::Choice);
        else if (qobject_cast<QListWidget*>(w))
            add(w, Aspect::Rows);
        else if (qobject_cast<QAbstractSlider*>(w))
            add(w, Aspect::Slider);
        else if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w))
            add(w, Aspect::Page);
    }
    return s;
}

QVariant WindowState::Read(const Entry& e)
{
    QObject* o = e.object.data();
    if (!o)
        return {};
    switch (e.aspect) {
    case Aspect::Text: return static_cast<QLineEdit*>(o)->text();
    case Aspect::Caption: return static_cast<QLabel*>(o)->text();
    case Aspect::Checked: return static_cast<QAbstractButton*>(o)->isChecked();
    case Aspect::Choice: return ChoiceOf(static_cast<QComboBox*>(o));
    case Aspect::Rows: return RowsOf(static_cast<QListWidget*>(o));
    case Aspect::Slider: {
        const auto* s = static_cast<QAbstractSlider*>(o);
        return QVariantList{s->minimum(), s->maximum(), s->value()};
    }
    case Aspect::Page:
        if (auto* p = qobject_cast<QPlainTextEdit*>(o))
            return p->toPlainText();
        return static_cast<QTextEdit*>(o)->toHtml();
    case Aspect::Enabled: return !static_cast<QWidget*>(o)->testAttribute(Qt::WA_Disabled);
    case Aspect::Hidden: return static_cast<QWidget*>(o)->isHidden();
    case Aspect::Colours: return QVariant::fromValue(static_cast<QWidget*>(o)->palette());
    case Aspect::Kept: return o->property(kKeptProperty);
    }
    return {};
}

void WindowState::Write(const Entry& e)
{
    QObject* o = e.object.data();
    if (!o)
        return;
    const QSignalBlocker quiet(o);
    switch (e.aspect) {
    case Aspect::Text: static_cast<QLineEdit*>(o)->setText(e.value.toString()); break;
    case Aspect::Caption: static_cast<QLabel*>(o)->setText(e.value.toString()); break;
    case Aspect::Checked: static_cast<QAbstractButton*>(o)->setChecked(e.value.toBool()); break;
    case Aspect::Choice: PutChoice(static_cast<QComboBox*>(o), e.value.toList()); break;
    case Aspect::Rows: PutRows(static_cast<QListWidget*>(o), e.value.toList()); break;
    case Aspect::Slider: {
        auto* s = static_cast<QAbstractSlider*>(o);
        const QVariantList v = e.value.toList();
        s->setRange(v.value(0).toInt(), v.value(1).toInt());
        s->setValue(v.value(2).toInt());
        break;
    }
    case Aspect::Page:
        if (auto* p = qobject_cast<QPlainTextEdit*>(o))
            p->setPlainText(e.value.toString());
        else
            static_cast<QTextEdit*>(o)->setHtml(e.value.toString());
        break;
    case Aspect::Enabled: static_cast<QWidget*>(o)->setEnabled(e.value.toBool()); break;
    case Aspect::Hidden: static_cast<QWidget*>(o)->setVisible(!e.value.toBool()); break;
    case Aspect::Colours: static_cast<QWidget*>(o)->setPalette(e.value.value<QPalette>()); break;
    case Aspect::Kept: o->setProperty(kKeptProperty, e.value); break;
    }
}

namespace {

} // namespace

// The text of the box typed in stays as the keeper has it, and the box and what holds it stay enabled
// and shown; its colours go back as the others' do.
bool WindowState::Spared(const Entry& e, const QWidget* except)
{
    if (!except || !e.object || !e.object->isWidgetType())
        return false;
    const auto* w = static_cast<const QWidget*>(e.object.data());
    switch (e.aspect) {
    case Aspect::Text: return w == except;
    case Aspect::Enabled:
    case Aspect::Hidden: return w == except || w->isAncestorOf(except);
    default: return false;
    }
}

void WindowState::Restore(const QWidget* except) const
{
    std::vector<const Entry*> writes;
    for (const Entry& e : entries_)
        if (e.object && !Spared(e, except) && Read(e) != e.value)
            writes.push_back(&e);
    if (writes.empty())
        return;
    // An option put back unchecks its neighbour: no option and no group of options hears of it.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (const Entry& e : entries_)
        if (e.aspect == Aspect::Checked && e.object)
            quiet.push_back(std::make_unique<QSignalBlocker>(e.object.data()));
    if (window_)
        for (QButtonGroup* g : window_->findChildren<QButtonGroup*>())
            quiet.push_back(std::make_unique<QSignalBlocker>(g));
    // Unchecked first: a checked option of an exclusive group is unchecked by its neighbour's check.
    for (const Entry* e : writes)
        if (!(e->aspect == Aspect::Checked && e->value.toBool()))
            Write(*e);
    for (const Entry* e : writes)
        if (e->aspect == Aspect::Checked && e->value.toBool())
            Write(*e);
}

void WindowState::RestoreChanged(const WindowState& after, const QWidget* except) const
{
    WindowState changed;
    changed.window_ = window_;
    size_t j = 0;
    for (const Entry& e : entries_) {
        // A look the keeper's own key gave (a box marked as edited as the key was typed) is not the
        // rules' to take back: the key played again is a change made by code, which marks nothing.
        if (!e.object || Spared(e, except) || e.aspect == Aspect::Colours)
            continue;
        // The same controls in the same order, unless the window made or dropped one in between.
        const Entry* a = nullptr;
        if (j < after.entries_.size() && after.entries_[j].object == e.object &&
            after.entries_[j].aspect == e.aspect)
            a = &after.entries_[j];
        else
            for (const Entry& x : after.entries_)
                if (x.object == e.object && x.aspect == e.aspect)
                    a = &x;
        if (a)
            j = size_t(a - after.entries_.data()) + 1;
        if (a && a->value != e.value && Read(e) == a->value)
            changed.entries_.push_back(e);
    }
    changed.Restore(except);
}
