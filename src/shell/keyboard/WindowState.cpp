#include "shell/keyboard/WindowState.h"

#include "shell/keyboard/TypingKept.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QColorSpace>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRect>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariantList>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// A list's rows as copies of its items (which share their data with the items until either changes),
// the rows selected, as runs of rows, and the current row. Readings of a list whose rows did not change
// share their copies.
struct ListRows {
    std::shared_ptr<const std::vector<std::unique_ptr<QListWidgetItem>>> items;
    std::vector<std::pair<int, int>> selected;
    int current = -1;
};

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

template <typename T> const T& As(const QVariant& v)
{
    return *static_cast<const T*>(v.constData());
}

// How many times a list, a drop-down's list or a text area told of a change: while it stays, the
// control holds what it held when last read, and nothing of it needs reading.
const char* const kCounterName = "pelvarionChanges";

class ChangeCount : public QObject {
public:
    using QObject::QObject;
    quint64 n = 1;     // the rows, the items, the text
    quint64 marks = 1; // a list's selection and current row
    // A list: the copy of its rows last read, kept while they do not change, so that the window read
    // again for the next box typed in shares it instead of copying a long list again.
    std::shared_ptr<const std::vector<std::unique_ptr<QListWidgetItem>>> rows;

    void Changed()
    {
        ++n;
        rows.reset();
    }
};

void CountChangesOf(ChangeCount* c, QAbstractItemModel* m)
{
    if (!m)
        return;
    const auto bump = [c] { c->Changed(); };
    QObject::connect(m, &QAbstractItemModel::dataChanged, c, bump);
    QObject::connect(m, &QAbstractItemModel::rowsInserted, c, bump);
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, c, bump);
    QObject::connect(m, &QAbstractItemModel::rowsMoved, c, bump);
    QObject::connect(m, &QAbstractItemModel::columnsInserted, c, bump);
    QObject::connect(m, &QAbstractItemModel::columnsRemoved, c, bump);
    QObject::connect(m, &QAbstractItemModel::modelReset, c, bump);
    QObject::connect(m, &QAbstractItemModel::layoutChanged, c, bump);
}

ChangeCount* CounterOf(QObject* control)
{
    if (QObject* found = control->findChild<QObject*>(QLatin1String(kCounterName), Qt::FindDirectChildrenOnly))
        return static_cast<ChangeCount*>(found);
    auto* c = new ChangeCount(control);
    c->setObjectName(QLatin1String(kCounterName));
    const auto bump = [c] { c->Changed(); };
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        CountChangesOf(c, list->model());
        if (QItemSelectionModel* s = list->selectionModel()) {
            const auto mark = [c] { ++c->marks; };
            QObject::connect(s, &QItemSelectionModel::selectionChanged, c, mark);
            QObject::connect(s, &QItemSelectionModel::currentChanged, c, mark);
        }
    } else if (auto* box = qobject_cast<QComboBox*>(control)) {
        CountChangesOf(c, box->model());
    } else if (auto* page = qobject_cast<QPlainTextEdit*>(control)) {
        QObject::connect(page->document(), &QTextDocument::contentsChanged, c, bump);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        QObject::connect(rich->document(), &QTextDocument::contentsChanged, c, bump);
    }
    return c;
}

quint64 ChangesOf(QObject* control)
{
    return CounterOf(control)->n;
}

const int kRowRoles[] = {Qt::DisplayRole, Qt::UserRole, Qt::ForegroundRole, Qt::BackgroundRole,
                         Qt::CheckStateRole, Qt::FontRole, Qt::TextAlignmentRole};

bool SameItem(const QListWidgetItem* a, const QListWidgetItem* b)
{
    if (a->flags() != b->flags())
        return false;
    for (int role : kRowRoles)
        if (a->data(role) != b->data(role))
            return false;
    return true;
}

std::vector<std::pair<int, int>> SelectedRuns(const QListWidget* list)
{
    std::vector<std::pair<int, int>> runs;
    const QItemSelectionModel* s = list->selectionModel();
    if (!s)
        return runs;
    for (const QItemSelectionRange& r : s->selection())
        if (r.isValid())
            runs.emplace_back(r.top(), r.bottom());
    std::sort(runs.begin(), runs.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : runs) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    return merged;
}

std::shared_ptr<const ListRows> RowsOf(const QListWidget* list, const ListRows* sameItems, ChangeCount* c)
{
    auto rows = std::make_shared<ListRows>();
    if (sameItems) {
        rows->items = sameItems->items;
    } else if (c->rows) {
        rows->items = c->rows;
    } else {
        auto items = std::make_shared<std::vector<std::unique_ptr<QListWidgetItem>>>();
        const int n = list->count();
        items->reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            items->push_back(std::make_unique<QListWidgetItem>(*list->item(i)));
        rows->items = std::move(items);
        c->rows = rows->items;
    }
    rows->selected = SelectedRuns(list);
    rows->current = list->currentRow();
    return rows;
}

bool SameItems(const QListWidget* list, const ListRows& rows)
{
    if (list->count() != int(rows.items->size()))
        return false;
    for (int i = 0; i < list->count(); ++i)
        if (!SameItem(list->item(i), (*rows.items)[size_t(i)].get()))
            return false;
    return true;
}

bool HoldsMarks(const QListWidget* list, const ListRows& rows)
{
    return list->currentRow() == rows.current && SelectedRuns(list) == rows.selected;
}

// `itemsHeld`: the list is known to hold the rows' items.
void PutRows(QListWidget* list, const ListRows& rows, bool itemsHeld)
{
    if (!itemsHeld && !SameItems(list, rows)) {
        list->clear();
        for (const auto& item : *rows.items)
            list->addItem(new QListWidgetItem(*item));
    }
    if (list->currentRow() != rows.current)
        list->setCurrentRow(rows.current, QItemSelectionModel::NoUpdate);
    QItemSelectionModel* s = list->selectionModel();
    if (s && SelectedRuns(list) != rows.selected) {
        QItemSelection selection;
        const QAbstractItemModel* m = list->model();
        for (const auto& [top, bottom] : rows.selected)
            if (bottom < m->rowCount())
                selection.select(m->index(top, 0), m->index(bottom, 0));
        s->select(selection, QItemSelectionModel::ClearAndSelect);
    }
}

QVariantList ItemsOf(const QComboBox* box)
{
    QVariantList items;
    for (int i = 0; i < box->count(); ++i)
        items << QVariant(QVariantList{box->itemText(i), box->itemData(i)});
    return items;
}

QString EditTextOf(const QComboBox* box)
{
    return box->isEditable() ? box->currentText() : QString();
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

// What a control shows on hover: its tooltip, its status tip and its "what's this".
QStringList HintsOf(const QWidget* w)
{
    return {w->toolTip(), w->statusTip(), w->whatsThis()};
}

bool HoldsHints(const QWidget* w, const QStringList& hints)
{
    return hints.size() == 3 && w->toolTip() == hints[0] && w->statusTip() == hints[1] &&
           w->whatsThis() == hints[2];
}

void PutHints(QWidget* w, const QStringList& hints)
{
    if (HoldsHints(w, hints) || hints.size() != 3)
        return;
    w->setToolTip(hints[0]);
    w->setStatusTip(hints[1]);
    w->setWhatsThis(hints[2]);
}

QString PageOf(QObject* o)
{
    if (auto* p = qobject_cast<QPlainTextEdit*>(o))
        return p->toPlainText();
    return static_cast<QTextEdit*>(o)->toHtml();
}

// Two pictures show the same pixels. A picture drawn again as it was holds the very bytes it held:
// those are compared at once, and Qt's comparison, pixel by pixel, is left for pictures whose bytes
// differ (the padding at the end of a line, the unused byte of a pixel without transparency) or that
// index a table of colours.
bool SameImage(const QImage& a, const QImage& b)
{
    if (a.cacheKey() == b.cacheKey())
        return true;
    if (a.format() == b.format() && a.size() == b.size() && a.bytesPerLine() == b.bytesPerLine() &&
        a.colorCount() == 0 && b.colorCount() == 0 && a.colorSpace() == b.colorSpace() && !a.isNull() &&
        std::memcmp(a.constBits(), b.constBits(), size_t(a.sizeInBytes())) == 0)
        return true;
    return a == b;
}

// What a window or a control keeps is the same as it was: a list of values value by value, a picture
// by its pixels, or, `byIdentity`, only as the very picture it was (a picture drawn again counts as
// changed).
bool SameKept(const QVariant& a, const QVariant& b, bool byIdentity)
{
    if (a.metaType() != b.metaType())
        return a == b;
    if (a.metaType() == QMetaType::fromType<QImage>())
        return byIdentity ? As<QImage>(a).cacheKey() == As<QImage>(b).cacheKey()
                          : SameImage(As<QImage>(a), As<QImage>(b));
    if (a.metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList& x = As<QVariantList>(a);
        const QVariantList& y = As<QVariantList>(b);
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!SameKept(x[i], y[i], byIdentity))
                return false;
        return true;
    }
    return a == b;
}

bool IsLook(WindowState::Aspect a)
{
    switch (a) {
    case WindowState::Aspect::Enabled:
    case WindowState::Aspect::Hidden:
    case WindowState::Aspect::Colours:
    case WindowState::Aspect::Font: return true;
    default: return false;
    }
}

} // namespace

struct WindowState::Looks {
    Looks() { LiveLooks().push_back(this); }
    ~Looks()
    {
        auto& live = LiveLooks();
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    Looks(const Looks&) = delete;
    Looks& operator=(const Looks&) = delete;

    // Each control's look entries.
    std::unordered_map<const QObject*, std::vector<size_t>> of;
    // The entries every comparison reads, in order.
    std::vector<size_t> always;
    // The look entries of the controls that had an event telling of a change since the state was
    // taken: read by every comparison from then on.
    std::vector<char> heard;
    std::vector<size_t> read;

    void Heard(const QObject* control)
    {
        const auto it = of.find(control);
        if (it == of.end())
            return;
        for (const size_t i : it->second)
            if (!heard[i]) {
                heard[i] = 1;
                read.push_back(i);
            }
    }
};

std::vector<WindowState::Looks*>& WindowState::LiveLooks()
{
    // Never destroyed: a state may be let go of as the program quits.
    static auto* live = new std::vector<Looks*>;
    return *live;
}

void WindowState::Notice(QObject* watched, const QEvent* event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ParentChange: break;
    default: return;
    }
    for (Looks* looks : LiveLooks())
        looks->Heard(watched);
}

WindowState WindowState::Take(QWidget* window)
{
    WindowState s;
    s.window_ = window;
    s.entries_ = std::make_shared<std::vector<Entry>>();
    if (!window)
        return s;
    auto looks = std::make_shared<Looks>();
    auto add = [&s, &looks](QObject* o, Aspect a) {
        const size_t i = s.entries_->size();
        s.entries_->push_back(Read(o, a));
        if (IsLook(a))
            looks->of[o].push_back(i);
        else
            looks->always.push_back(i);
    };
    auto keeps = [](const QObject* o) { return o->metaObject()->indexOfProperty(kKeptProperty) >= 0; };
    if (keeps(window))
        add(window, Aspect::Kept);
    for (TypingKept* k : window->findChildren<TypingKept*>(Qt::FindDirectChildrenOnly))
        add(k, Aspect::Kept);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || BuiltByQt(w, window))
            continue;
        if (keeps(w))
            add(w, Aspect::Kept);
        // Parents come before their children: a parent's look is put back before its children's.
        add(w, Aspect::Enabled);
        add(w, Aspect::Hidden);
        // A control a window places itself (a picture sized to the drawing); a layout places the others.
        if (w->parentWidget() && !w->parentWidget()->layout())
            add(w, Aspect::Geometry);
        add(w, Aspect::Colours);
        add(w, Aspect::Font);
        // A hint a number on the way set ("Manque 11610 ppm") is as false as a figure it wrote; Qt
        // tells of a new tooltip but not of a new status tip or "what's this", so they are compared.
        add(w, Aspect::Hints);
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
    looks->heard.assign(s.entries_->size(), 0);
    s.looks_ = std::move(looks);
    return s;
}

WindowState::Entry WindowState::Read(QObject* o, Aspect aspect, const Entry* was)
{
    Entry e{o, aspect, {}, {}};
    if (!o)
        return e;
    switch (aspect) {
    case Aspect::Text: e.value = static_cast<QLineEdit*>(o)->text(); break;
    case Aspect::Caption: e.value = static_cast<QLabel*>(o)->text(); break;
    case Aspect::Checked: e.value = static_cast<QAbstractButton*>(o)->isChecked(); break;
    case Aspect::Choice: {
        const auto* box = static_cast<QComboBox*>(o);
        e.changes = ChangesOf(o);
        e.value = QVariantList{ItemsOf(box), box->currentIndex(), EditTextOf(box)};
        break;
    }
    case Aspect::Rows: {
        ChangeCount* c = CounterOf(o);
        e.changes = c->n;
        e.marks = c->marks;
        const bool same = was && was->rows && was->changes == c->n;
        e.rows = RowsOf(static_cast<QListWidget*>(o), same ? was->rows.get() : nullptr, c);
        break;
    }
    case Aspect::Slider: {
        const auto* s = static_cast<QAbstractSlider*>(o);
        e.value = QVariantList{s->minimum(), s->maximum(), s->value()};
        break;
    }
    case Aspect::Page:
        e.changes = ChangesOf(o);
        e.value = PageOf(o);
        break;
    case Aspect::Enabled: e.value = !static_cast<QWidget*>(o)->testAttribute(Qt::WA_Disabled); break;
    case Aspect::Hidden: e.value = static_cast<QWidget*>(o)->isHidden(); break;
    case Aspect::Geometry: e.value = static_cast<QWidget*>(o)->geometry(); break;
    case Aspect::Colours: e.value = QVariant::fromValue(static_cast<QWidget*>(o)->palette()); break;
    case Aspect::Font: e.value = QVariant::fromValue(static_cast<QWidget*>(o)->font()); break;
    case Aspect::Kept: e.value = o->property(kKeptProperty); break;
    case Aspect::Hints: e.value = HintsOf(static_cast<QWidget*>(o)); break;
    }
    return e;
}

// The control still holds what `e` read, found as cheaply as it can be.
bool WindowState::Holds(const Entry& e, bool picturesByIdentity)
{
    QObject* o = e.object.data();
    if (!o)
        return true;
    switch (e.aspect) {
    case Aspect::Text: return static_cast<QLineEdit*>(o)->text() == As<QString>(e.value);
    case Aspect::Caption: return static_cast<QLabel*>(o)->text() == As<QString>(e.value);
    case Aspect::Checked: return static_cast<QAbstractButton*>(o)->isChecked() == As<bool>(e.value);
    case Aspect::Choice: {
        const auto* box = static_cast<QComboBox*>(o);
        const QVariantList& v = As<QVariantList>(e.value);
        if (box->currentIndex() != v.value(1).toInt() || EditTextOf(box) != v.value(2).toString())
            return false;
        const quint64 now = ChangesOf(o);
        if (now == e.changes)
            return true;
        if (ItemsOf(box) != v.value(0).toList())
            return false;
        e.changes = now;
        return true;
    }
    case Aspect::Rows: {
        // The selection first: a key that only moves it costs no reading of the rows.
        const ChangeCount* c = CounterOf(o);
        if (c->n == e.changes && c->marks == e.marks)
            return true;
        const auto* list = static_cast<QListWidget*>(o);
        if (!e.rows)
            return false;
        if (c->marks != e.marks) {
            if (!HoldsMarks(list, *e.rows))
                return false;
            e.marks = c->marks;
        }
        if (c->n != e.changes) {
            if (!SameItems(list, *e.rows))
                return false;
            e.changes = c->n;
        }
        return true;
    }
    case Aspect::Slider: {
        const auto* s = static_cast<QAbstractSlider*>(o);
        const QVariantList& v = As<QVariantList>(e.value);
        return v.size() == 3 && s->minimum() == v[0].toInt() && s->maximum() == v[1].toInt() &&
               s->value() == v[2].toInt();
    }
    case Aspect::Page: {
        const quint64 now = ChangesOf(o);
        if (now == e.changes)
            return true;
        if (PageOf(o) != As<QString>(e.value))
            return false;
        e.changes = now;
        return true;
    }
    case Aspect::Enabled: return !static_cast<QWidget*>(o)->testAttribute(Qt::WA_Disabled) == As<bool>(e.value);
    case Aspect::Hidden: return static_cast<QWidget*>(o)->isHidden() == As<bool>(e.value);
    case Aspect::Geometry: return static_cast<QWidget*>(o)->geometry() == As<QRect>(e.value);
    case Aspect::Colours: return static_cast<QWidget*>(o)->palette() == As<QPalette>(e.value);
    case Aspect::Font: return static_cast<QWidget*>(o)->font() == As<QFont>(e.value);
    case Aspect::Kept:
        if (auto* kept = qobject_cast<TypingKept*>(o))
            return kept->Holds(e.value);
        return SameKept(o->property(kKeptProperty), e.value, picturesByIdentity);
    case Aspect::Hints: return HoldsHints(static_cast<QWidget*>(o), As<QStringList>(e.value));
    }
    return true;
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
    case Aspect::Rows:
        if (e.rows)
            PutRows(static_cast<QListWidget*>(o), *e.rows, ChangesOf(o) == e.changes);
        break;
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
    case Aspect::Geometry: static_cast<QWidget*>(o)->setGeometry(e.value.toRect()); break;
    case Aspect::Colours: static_cast<QWidget*>(o)->setPalette(e.value.value<QPalette>()); break;
    case Aspect::Font: static_cast<QWidget*>(o)->setFont(e.value.value<QFont>()); break;
    case Aspect::Kept: o->setProperty(kKeptProperty, e.value); break;
    case Aspect::Hints: PutHints(static_cast<QWidget*>(o), e.value.toStringList()); break;
    }
}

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

void WindowState::WriteAll(QWidget* window, const std::vector<const Entry*>& writes)
{
    if (writes.empty())
        return;
    // An option put back unchecks its neighbour: no option and no group of options hears of it.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    const bool options =
        std::any_of(writes.begin(), writes.end(), [](const Entry* e) { return e->aspect == Aspect::Checked; });
    if (options && window) {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isCheckable())
                quiet.push_back(std::make_unique<QSignalBlocker>(b));
        for (QButtonGroup* g : window->findChildren<QButtonGroup*>())
            quiet.push_back(std::make_unique<QSignalBlocker>(g));
    }
    // Unchecked first: a checked option of an exclusive group is unchecked by its neighbour's check.
    for (const Entry* e : writes) {
        if (e->aspect == Aspect::Checked && e->value.toBool())
            continue;
        // A parent's look put back may have given its children theirs again.
        if ((e->aspect == Aspect::Colours || e->aspect == Aspect::Font) && Holds(*e))
            continue;
        Write(*e);
    }
    for (const Entry* e : writes)
        if (e->aspect == Aspect::Checked && e->value.toBool())
            Write(*e);
}

WindowState WindowState::Changes(const QWidget* except) const
{
    WindowState c;
    c.window_ = window_;
    c.entries_ = std::make_shared<std::vector<Entry>>();
    if (!entries_)
        return c;
    const auto compare = [&](size_t i) {
        const Entry& e = (*entries_)[i];
        if (!e.object || Spared(e, except) || Holds(e, true))
            return;
        Entry now = Read(e.object.data(), e.aspect, &e);
        now.at = i;
        c.entries_->push_back(std::move(now));
    };
    if (!looks_ || looks_->heard.size() != entries_->size()) {
        for (size_t i = 0; i < entries_->size(); ++i)
            compare(i);
        return c;
    }
    // The values, and the looks of the controls that heard of a change, in the window's order: a
    // parent's look goes back before its children's.
    std::vector<size_t> heard = looks_->read;
    std::sort(heard.begin(), heard.end());
    std::vector<size_t> order;
    order.reserve(looks_->always.size() + heard.size());
    std::merge(looks_->always.begin(), looks_->always.end(), heard.begin(), heard.end(),
               std::back_inserter(order));
    for (const size_t i : order)
        compare(i);
    return c;
}

void WindowState::Restore(const WindowState& changes, QuietBoxes* quiet) const
{
    if (!entries_ || !changes.entries_)
        return;
    std::vector<const Entry*> writes;
    for (const Entry& c : *changes.entries_) {
        if (c.at >= entries_->size())
            continue;
        const Entry& e = (*entries_)[c.at];
        if (e.object && e.object == c.object && e.aspect == c.aspect) {
            writes.push_back(&e);
            if (quiet && e.aspect == Aspect::Text)
                quiet->Add(static_cast<QLineEdit*>(e.object.data()));
        }
    }
    WriteAll(window_, writes);
    // A list or a drop-down put back holds this state again: only its changes from here on count.
    for (const Entry* e : writes)
        if (e->object && (e->aspect == Aspect::Rows || e->aspect == Aspect::Choice)) {
            const ChangeCount* c = CounterOf(e->object.data());
            e->changes = c->n;
            e->marks = c->marks;
        }
}

void WindowState::Apply() const
{
    if (!entries_)
        return;
    std::vector<const Entry*> writes;
    for (const Entry& e : *entries_)
        writes.push_back(&e);
    WriteAll(window_, writes);
}

void WindowState::RestoreChanged(const WindowState& after, const QWidget* except) const
{
    if (!entries_ || !after.entries_)
        return;
    std::vector<const Entry*> writes;
    for (const Entry& a : *after.entries_) {
        if (a.at >= entries_->size())
            continue;
        const Entry& e = (*entries_)[a.at];
        // A look the keeper's own key gave (a box marked as edited as the key was typed) is not the
        // rules' to take back: the key played again is a change made by code, which marks nothing.
        if (!e.object || e.object != a.object || e.aspect != a.aspect || Spared(e, except) ||
            e.aspect == Aspect::Colours || e.aspect == Aspect::Font)
            continue;
        if (Holds(a))
            writes.push_back(&e);
    }
    WriteAll(window_, writes);
}

QuietBoxes::Shown QuietBoxes::ShownBy(const QLineEdit* box)
{
    Shown s;
    s.text = box->displayText();
    s.placeholder = box->placeholderText();
    s.cursor = box->cursorPosition();
    s.selectionStart = box->selectionStart();
    s.selectionLength = box->selectionLength();
    s.alignment = int(box->alignment());
    s.echo = int(box->echoMode());
    s.frame = box->hasFrame();
    s.margins = box->textMargins();
    return s;
}

void QuietBoxes::Add(QLineEdit* box)
{
    // A box kept from painting by other code is left to it.
    if (!box || box->testAttribute(Qt::WA_UpdatesDisabled) || !box->isVisible())
        return;
    for (const Box& b : boxes_)
        if (b.box == box)
            return;
    QWidget* window = box->window();
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) {
        windows_.emplace_back(window);
        window->installEventFilter(this);
    }
    boxes_.push_back(Box{box, ShownBy(box)});
    box->installEventFilter(this);
    // Set directly: QWidget::setUpdatesEnabled(true) would paint the box again when the key ends.
    box->setAttribute(Qt::WA_UpdatesDisabled, true);
}

bool QuietBoxes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint) {
        // Painted during the key (a handler let events through): what the quiet boxes showed may be
        // painted over.
        for (const QPointer<QWidget>& w : windows_)
            if (w == watched)
                windowPainted_ = true;
    }
    for (Box& b : boxes_)
        if (b.box == watched)
            b.stirred = true;
    return false;
}

void QuietBoxes::End()
{
    std::vector<Box> boxes = std::move(boxes_);
    boxes_.clear();
    for (const QPointer<QWidget>& w : windows_)
        if (w)
            w->removeEventFilter(this);
    windows_.clear();
    for (Box& b : boxes) {
        if (!b.box)
            continue;
        b.box->removeEventFilter(this);
        b.box->setAttribute(Qt::WA_UpdatesDisabled, false);
        if (b.stirred || windowPainted_ || !(ShownBy(b.box) == b.shown))
            b.box->update();
    }
    windowPainted_ = false;
}
