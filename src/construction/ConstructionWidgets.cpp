/*
 * Creates line edits and captions at pixel places, each owned by the parent it is given, and keeps
 * a box's colour in its palette. ResultBox starts from InputBox, then overrides its colour and
 * makes it read-only.
 */
#include "ConstructionWidgets.h"

#include "shell/formulas/Colour.h"

#include <QLabel>
#include <QLineEdit>

namespace ConstructionUi {

QRect Twips(int left, int top, int width, int height)
{
    // Integer division drops the fraction: 1000 twips give 66 pixels.
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

void SetBack(QLineEdit* box, int colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, QColor::fromRgb(ColourToRgb(colour)));
    box->setPalette(p);
}

int BackOf(const QLineEdit* box)
{
    const QColor c = box->palette().color(QPalette::Base);
    // Packs red in the lowest byte, so pure red gives 255, which is kRed.
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

QLineEdit* InputBox(QWidget* parent, const QRect& place, Qt::Alignment align)
{
    auto* b = new QLineEdit(parent);
    b->setGeometry(place);
    b->setAlignment(align);
    SetBack(b, kWhite);
    return b;
}

QLineEdit* ResultBox(QWidget* parent, const QRect& place, Qt::Alignment align)
{
    QLineEdit* b = InputBox(parent, place, align);
    b->setReadOnly(true);
    b->setFocusPolicy(Qt::NoFocus);
    SetBack(b, kGrey);
    return b;
}

QLabel* Caption(QWidget* parent, const QString& text, const QRect& place, Qt::Alignment align)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(place);
    l->setAlignment(align);
    return l;
}

} // namespace ConstructionUi
