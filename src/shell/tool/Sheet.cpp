/*
 * Gives a window its central page and reports radio button choices by their index in the span.
 */
#include "Sheet.h"

#include <QButtonGroup>
#include <QMainWindow>
#include <QRadioButton>

namespace Widgets {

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
        // The option switched off emits toggled too: going from 0 to 2 must call chosen(2) alone.
        QObject::connect(options[size_t(i)], &QRadioButton::toggled, owner, [chosen, i](bool on) {
            if (on)
                chosen(i);
        });
    }
}

} // namespace Widgets
