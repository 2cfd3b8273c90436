/*
 * Saves and reloads a tank's LED combination as plain text lines. The format has no keys, so
 * WriteCombinationBytes and ReadCombinationBytes must go through length, width and the nine rows
 * in exactly the same order; a change to one needs the same change in the other. StoredNumberText
 * prepares what is written so that CombinationReader can take it back. The reader raises errors,
 * which ReadCombinationBytes turns into a damage note.
 */
#include "ledcombination.h"

#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"

#include <cmath>

namespace Led {

QString StoredNumberText(const QString& box)
{
    // A line end, a comma or a quote inside would split the value or swallow the next one.
    const bool oneItem =
        !box.contains(u'\r') && !box.contains(u'\n') && !box.contains(u',') && !box.contains(u'"');
    if (oneItem) {
        try {
            // The result is dropped: only whether it raises matters, so that a readable box keeps
            // its text as typed.
            ReadNumberText(box);
            return box;
        } catch (const RunError&) {
        }
    }
    const double value = TypedNumber(box);
    if (!std::isfinite(value) || value == 0)
        return QString();
    try {
        return ReadNumberText(Str(value));
    } catch (const RunError&) {
        return QString();
    }
}

QByteArray WriteCombinationBytes(const Combination& c)
{
    LineWriter out;
    out.PrintLine(StoredNumberText(c.length));
    out.PrintLine(StoredNumberText(c.width));
    for (int i = 1; i <= 9; ++i) {
        const CombinationRow& r = c.rows[size_t(i)];
        out.PrintInt(r.position).PrintLine();
        out.PrintLine(StoredNumberText(r.count));
        out.PrintLine(StoredNumberText(r.current));
    }
    return ToAnsi(out.Contents());
}

// Values read before a fault stay in the result, so the caller must look at whole before using
// them.
CombinationRead ReadCombinationBytes(const QByteArray& bytes, int ledCount)
{
    CombinationRead read;
    try {
        CombinationReader in(bytes);
        read.values.length = in.NextNumberText();
        ++read.items;
        read.values.width = in.NextNumberText();
        ++read.items;
        for (int i = 1; i <= 9; ++i) {
            CombinationRow& r = read.values.rows[size_t(i)];
            r.position = in.NextPosition();
            // Checked before the item is counted, so the note points at the faulty value: a bad
            // position in row 1 comes after two good items and is reported as value 3.
            if (r.position < -1 || r.position > ledCount)
                RaiseError(380, QStringLiteral("Invalid property value"));
            ++read.items;
            r.count = in.NextNumberText();
            ++read.items;
            r.current = in.NextNumberText();
            ++read.items;
        }
        read.whole = true;
    } catch (const RunError& e) {
        read.damage = QStringLiteral("valeur %1 : erreur %2").arg(read.items + 1).arg(e.number);
    } catch (const std::exception&) {
        read.damage = QStringLiteral("valeur %1 illisible").arg(read.items + 1);
    }
    return read;
}

CombinationReader::CombinationReader(const QByteArray& bytes) : text_(FromAnsi(WithoutByteOrderMark(bytes)))
{
}

QString CombinationReader::NextNumberText()
{
    while (pos_ < text_.size() && (text_.at(pos_) == u' ' || text_.at(pos_) == u'\t'))
        ++pos_;
    if (pos_ >= text_.size())
        RaiseError(RunErrors::InputPastEnd, QStringLiteral("Input past end of file"));
    qsizetype end = pos_;
    // The search for a separator starts from the closing quote, so a comma inside quotes does not
    // end the item. An unclosed quote takes the rest of the text.
    if (text_.at(pos_) == u'"') {
        end = text_.indexOf(u'"', pos_ + 1);
        if (end < 0)
            end = text_.size();
    }
    while (end < text_.size() && text_.at(end) != u',' && text_.at(end) != u'\r' && text_.at(end) != u'\n')
        ++end;
    QString item = text_.mid(pos_, end - pos_).trimmed();
    if (item.startsWith(u'"'))
        item = item.mid(1).section(u'"', 0, 0);
    pos_ = end;
    if (pos_ < text_.size()) {
        // Steps over a single separator, with CR LF counting as one, so an empty line remains an
        // item: "12", CR LF, CR LF, "5" reads as 12, an empty item and 5.
        if (text_.at(pos_) == u'\r' && pos_ + 1 < text_.size() && text_.at(pos_ + 1) == u'\n')
            pos_ += 2;
        else
            ++pos_;
    }
    return ReadNumberText(item);
}

int CombinationReader::NextPosition()
{
    const double v = Val(NextNumberText());
    // Written as a negated range so that a NaN is refused too. The ends follow rounding to even:
    // -32768.5 becomes -32768 and fits, while 32767.5 would become 32768.
    if (!(v >= -32768.5 && v < 32767.5))
        RaiseError(RunErrors::Overflow, QStringLiteral("Overflow"));
    return int(CLng(v));
}

} // namespace Led
