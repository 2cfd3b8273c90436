#pragma once

// Small pieces the construction windows share: design places in twips, box colours given as
// R + 256·G + 65536·B, and the boxes themselves.

#include <QColor>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace ConstructionUi {

constexpr int kWhite = 0xFFFFFF;
constexpr int kGrey = 0xE0E0E0;
constexpr int kRed = 0xFF;

// Twips to pixels at 15 twips per pixel.
QRect Twips(int left, int top, int width, int height);

void SetBack(QLineEdit* box, int colour);
// The box's background as R + 256·G + 65536·B.
int BackOf(const QLineEdit* box);

// An editable white box, or a read-only grey one whose text stays dark.
QLineEdit* InputBox(QWidget* parent, const QRect& place, Qt::Alignment align = Qt::AlignRight);
QLineEdit* ResultBox(QWidget* parent, const QRect& place, Qt::Alignment align = Qt::AlignRight);
QLabel* Caption(QWidget* parent, const QString& text, const QRect& place,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

} // namespace ConstructionUi
