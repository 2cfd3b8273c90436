#include "ledcombination.h"

#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"

namespace Led {

QByteArray WriteCombinationBytes(const Combination& c)
{
    LineWriter out;
    out.PrintLine(c.length);
    out.PrintLine(c.width);
    for (int i = 1; i <= 9; ++i) {
        const CombinationRow& r = c.rows[size_t(i)];
        out.PrintInt(r.position).PrintLine();
        out.PrintLine(r.count);
        out.PrintLine(r.current);
    }
    return ToAnsi(out.Contents());
}

CombinationReader::CombinationReader(const QByteArray& bytes) : text_(FromAnsi(bytes)) {}

QString CombinationReader::NextNumberText()
{
    while (pos_ < text_.size() && (text_.at(pos_) == u' ' || text_.at(pos_) == u'\t'))
        ++pos_;
    if (pos_ >= text_.size())
        RaiseError(RunErrors::InputPastEnd, QStringLiteral("Input past end of file"));
    qsizetype end = pos_;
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
    if (!(v >= -32768.5 && v < 32767.5))
        RaiseError(RunErrors::Overflow, QStringLiteral("Overflow"));
    return int(CLng(v));
}

} // namespace Led
