/*
 * Paints a row either as one glyph run over the style's own background, or wholly through the base
 * delegate when it has more than plain text, lacks a glyph or is too wide. Both fallbacks return
 * before anything is drawn, so no row is painted twice. The raw font and cell width stay in
 * mutable members between calls, so rows sharing a font reuse them.
 */
#include "shell/tool/FixedPitchRows.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QStyle>

void FixedPitchRows::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool plainRow = !opt.text.isEmpty() && !(opt.features & QStyleOptionViewItem::HasDecoration) &&
                          !(opt.features & QStyleOptionViewItem::HasCheckIndicator) &&
                          !(opt.features & QStyleOptionViewItem::WrapText);
    // An invalid raw font is looked up again at each plain row, even when the font is unchanged.
    if (plainRow && (font_ != opt.font || !raw_.isValid())) {
        font_ = opt.font;
        raw_ = QRawFont::fromFont(opt.font);
        cell_ = QFontMetricsF(opt.font).horizontalAdvance(u'M');
    }
    if (!plainRow || !raw_.isValid() || cell_ <= 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // A character beyond 65535 takes two UTF-16 units but one glyph, so the sizes differ and the
    // row falls back; index 0 marks a missing glyph.
    const QList<quint32> glyphs = raw_.glyphIndexesForString(opt.text);
    const int margin =
        opt.widget ? opt.widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1
                   : QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    const QRectF area = QRectF(opt.rect).adjusted(margin, 0, -margin, 0);
    // A row longer than the list is wide is left to the style, which ends it with an ellipsis.
    if (glyphs.size() != opt.text.size() || glyphs.contains(0u) || glyphs.size() * cell_ > area.width()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString text = opt.text;
    // Left in, the text would be drawn by the style as well, under the glyph run.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // Where the style writes a row: inside the focus frame's margin, the line centred in the row.
    const QFontMetricsF metrics(opt.font);
    const qreal baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    for (qsizetype k = 0; k < glyphs.size(); ++k)
        positions.append(QPointF(area.left() + k * cell_, baseline));
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled)  ? QPalette::Disabled
                                       : !(opt.state & QStyle::State_Active) ? QPalette::Inactive
                                                                             : QPalette::Normal;
    painter->save();
    painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                  : QPalette::Text));
    // Intersecting keeps the clip already set on the painter.
    painter->setClipRect(opt.rect, Qt::IntersectClip);
    painter->drawGlyphRun(QPointF(0, 0), run);
    painter->restore();
}
