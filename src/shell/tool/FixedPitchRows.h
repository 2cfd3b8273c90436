#pragma once

// How a list of fixed-pitch rows (a line of figures in columns under their titles) paints its rows.
//
// The style's own item drawing lays every visible row out as a paragraph (shaping, line breaking,
// eliding) at every repaint, which is most of what a keystroke costs once a list of thousands of rows
// follows each key. A row whose characters the font holds is drawn here as a run of glyphs one cell
// apart, the cell being the font's advance, the same cell the column titles are placed by; the panel,
// the selection and the focus frame are still the style's. A row with a character the font lacks is
// left to the style, which finds it in another font.

#include <QRawFont>
#include <QStyledItemDelegate>

class FixedPitchRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    // The font last painted with, its glyphs and cell, found again only when the font changes.
    mutable QFont font_;
    mutable QRawFont raw_;
    mutable qreal cell_ = 0;
};
