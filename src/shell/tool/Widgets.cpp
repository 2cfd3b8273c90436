/*
 * Builds Qt controls at given pixel places and sets their fonts, backgrounds and grouping. The
 * makers give each control a parent, which then owns it, and most helpers return the control they
 * were given so that calls can be nested. Box colours live in the palette's Base role: SetBack
 * writes it and BackOf reads it back, so a window can use a colour as state. FootedList is the one
 * piece with behaviour of its own, stretching its open list after Qt has placed it.
 */
#include "Widgets.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

namespace Widgets {

namespace {

// Qt::AlignRight becomes AlignRight | AlignVCenter, while AlignRight | AlignTop is kept as it is.
Qt::Alignment CentredVertically(Qt::Alignment align)
{
    return align & Qt::AlignVertical_Mask ? align : align | Qt::AlignVCenter;
}

} // namespace

QRect Twips(int left, int top, int width, int height)
{
    // Position and size are divided apart, so a right edge can fall a pixel short: left 29 and
    // width 29 give 1 + 1 = 2, though 58 / 15 is 3.
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

QLabel* Label(QWidget* parent, const QString& text, const QRect& place, Qt::Alignment align)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(place);
    l->setAlignment(CentredVertically(align));
    return l;
}

QLineEdit* Box(QWidget* parent, const QRect& place, Qt::Alignment align)
{
    auto* b = new QLineEdit(parent);
    b->setGeometry(place);
    b->setAlignment(CentredVertically(align));
    return b;
}

QLineEdit* Box(QWidget* parent, const QString& name, const QRect& place, Qt::Alignment align)
{
    QLineEdit* b = Box(parent, place, align);
    b->setObjectName(name);
    return b;
}

QRadioButton* Option(QWidget* parent, const QString& text, const QRect& place)
{
    auto* b = new QRadioButton(text, parent);
    b->setGeometry(place);
    return b;
}

QGroupBox* Frame(QWidget* parent, const QString& title, const QRect& place)
{
    auto* g = new QGroupBox(title, parent);
    g->setGeometry(place);
    return g;
}

QLineEdit* Input(QLineEdit* box)
{
    SetBack(box, kWhite);
    return box;
}

QLineEdit* Result(QLineEdit* box)
{
    box->setReadOnly(true);
    SetBack(box, kGrey);
    return box;
}

QLabel* Wrapped(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

QLabel* Bold(QLabel* label)
{
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Measures with the caption's current font, so set bold or size first. With a place at x 10, 40
// wide, and a longest word of 50 pixels, the width becomes 51 and the left edge 10 + 20 - 25 = 5.
void CentreOnWords(QLabel* caption, const QRect& place)
{
    const QFontMetrics fm(caption->font());
    int width = place.width();
    for (const QString& word : caption->text().split(u' ', Qt::SkipEmptyParts))
        width = std::max(width, fm.horizontalAdvance(word) + 1);
    caption->setGeometry(place.x() + place.width() / 2 - width / 2, place.y(), width, place.height());
}

void SetBack(QLineEdit* box, const QColor& colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

void SetBack(QLineEdit* box, int colour)
{
    // Red is in the low byte, the reverse of Qt's own 0xRRGGBB: 0xFF gives pure red here.
    SetBack(box, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
}

int BackOf(const QLineEdit* box)
{
    const QColor c = box->palette().color(QPalette::Base);
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

QWidget* Sheet(QMainWindow* window, qreal pointSize)
{
    auto* sheet = new QWidget(window);
    window->setCentralWidget(sheet);
    QFont font = sheet->font();
    font.setPointSizeF(pointSize);
    sheet->setFont(font);
    return sheet;
}

void Exclusive(QObject* owner, std::span<QRadioButton* const> options, const std::function<void(int)>& chosen)
{
    auto* g = new QButtonGroup(owner);
    for (int i = 0; i < int(options.size()); ++i) {
        g->addButton(options[size_t(i)], i);
        // `toggled` also fires for the option being switched off, hence the test on `on`. An
        // option checked before this call does not report itself. The lambda holds its own copy of
        // `chosen`, and the connection ends with `owner`.
        QObject::connect(options[size_t(i)], &QRadioButton::toggled, owner, [chosen, i](bool on) {
            if (on)
                chosen(i);
        });
    }
}

namespace {

class Footed : public QComboBox {
public:
    Footed(QWidget* parent, std::function<const QWidget*()> footOf)
        : QComboBox(parent), footOf_(std::move(footOf))
    {
    }

    void showPopup() override
    {
        // The list has to be open before it can be measured: its window, scroll bar and place are
        // read from what the base class has just shown.
        QComboBox::showPopup();
        QWidget* popup = view()->window();
        if (!popup->isVisible())
            return;
        QRect shown = popup->geometry();
        // Never past the screen's work area, where a window taller than the screen keeps its foot.
        const QWidget* footOf = footOf_();
        // QRect edges are inclusive, so the foot is the widget's last pixel row: a widget 600 high
        // whose top is at 100 on the screen gives 699. `footOf_` must return a widget by the time
        // the list opens.
        int foot = footOf->mapToGlobal(QPoint(0, footOf->height() - 1)).y();
        if (const QScreen* where = popup->screen())
            foot = std::min(foot, where->availableGeometry().bottom());
        const int below = mapToGlobal(QPoint(0, height())).y();
        // A short list that already shows whole above the foot stays as the style placed it, and so
        // does a list with no room for a few rows between the drop-down and the foot.
        const bool whole = view()->verticalScrollBar()->maximum() == 0;
        // With rows 20 pixels high, fewer than 60 pixels between the drop-down and the foot leave
        // the list where it was. The max keeps the limit above zero when the list is empty and has
        // no row height.
        if ((whole && shown.bottom() <= foot) || foot - below < 3 * std::max(1, view()->sizeHintForRow(0)))
            return;
        shown.setTop(below);
        shown.setBottom(foot);
        popup->setGeometry(shown);
        // The new height can leave the current item out of view, so it is scrolled back in.
        view()->scrollTo(view()->currentIndex());
    }

private:
    std::function<const QWidget*()> footOf_;
};

} // namespace

QComboBox* FootedList(QWidget* parent, std::function<const QWidget*()> footOf)
{
    return new Footed(parent, std::move(footOf));
}

} // namespace Widgets
