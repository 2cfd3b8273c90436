#include "shell/core/ListFile.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"
#include "shell/files/Door.h"

#include <QFile>
#include <cmath>

ListReader::ListReader(const QByteArray& bytes) : text_(FromAnsi(bytes)) {}

bool ListReader::Open(const QString& path)
{
    QByteArray bytes;
    if (!Files::Read(path, bytes).Done()) {
        text_.clear();
        pos_ = 0;
        emptyPending_ = false;
        return false;
    }
    text_ = FromAnsi(bytes);
    pos_ = 0;
    damaged_ = false;
    emptyPending_ = false;
    return true;
}

void ListReader::SkipBlanks()
{
    while (pos_ < text_.size()) {
        const QChar c = text_.at(pos_);
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            ++pos_;
        else
            break;
    }
}

bool ListReader::AtEnd()
{
    if (emptyPending_)
        return false;
    SkipBlanks();
    return pos_ >= text_.size();
}

QString ListReader::Next()
{
    if (emptyPending_) {
        emptyPending_ = false;
        return QString();
    }
    SkipBlanks();
    if (pos_ >= text_.size())
        RaiseError(RunErrors::InputPastEnd, QStringLiteral("Input past end of file"));
    QString item;
    if (text_.at(pos_) == u'"') {
        // A text never holds a line end, so a quote left open ends at its line: one damaged line
        // must not swallow every key after it.
        int close = pos_ + 1;
        while (close < text_.size() && text_.at(close) != u'"' && text_.at(close) != u'\r' &&
               text_.at(close) != u'\n')
            ++close;
        const bool closed = close < text_.size() && text_.at(close) == u'"';
        if (!closed)
            damaged_ = true;
        item = text_.mid(pos_ + 1, close - pos_ - 1);
        pos_ = closed ? close + 1 : close;
        // What follows the closing quote up to the separator is not part of the item.
        while (pos_ < text_.size() && text_.at(pos_) != u',' && text_.at(pos_) != u'\r' &&
               text_.at(pos_) != u'\n')
            ++pos_;
    } else {
        int end = pos_;
        while (end < text_.size() && text_.at(end) != u',' && text_.at(end) != u'\r' &&
               text_.at(end) != u'\n')
            ++end;
        item = text_.mid(pos_, end - pos_).trimmed();
        pos_ = end;
    }
    if (pos_ < text_.size() && text_.at(pos_) == u',') {
        ++pos_;
        // A separator with nothing after it on its line is followed by an empty item (a writer
        // leaves one for a value it cannot write): it must not take the next line's first item.
        int after = pos_;
        while (after < text_.size() && (text_.at(after) == u' ' || text_.at(after) == u'\t'))
            ++after;
        emptyPending_ = after >= text_.size() || text_.at(after) == u'\r' || text_.at(after) == u'\n';
    } else if (pos_ < text_.size() && text_.at(pos_) == u'\r') {
        ++pos_;
        if (pos_ < text_.size() && text_.at(pos_) == u'\n')
            ++pos_;
    } else if (pos_ < text_.size() && text_.at(pos_) == u'\n')
        ++pos_;
    return item;
}

double ListReader::NextNumber()
{
    return Val(Next());
}

QString ListReader::NextLine()
{
    if (emptyPending_) {
        emptyPending_ = false;
        if (pos_ >= text_.size())
            return QString(); // the empty item after a last ","
    }
    if (pos_ >= text_.size())
        RaiseError(RunErrors::InputPastEnd, QStringLiteral("Input past end of file"));
    int end = pos_;
    while (end < text_.size() && text_.at(end) != u'\r' && text_.at(end) != u'\n')
        ++end;
    QString line = text_.mid(pos_, end - pos_);
    pos_ = end;
    if (pos_ < text_.size() && text_.at(pos_) == u'\r')
        ++pos_;
    if (pos_ < text_.size() && text_.at(pos_) == u'\n')
        ++pos_;
    return line;
}

void LineWriter::Separate()
{
    if (lineHasItems_) {
        text_ += u',';
        ++column_;
    }
    lineHasItems_ = true;
}

LineWriter& LineWriter::Text(const QString& text)
{
    Separate();
    QString clean = text;
    clean.remove(u'"');
    // A line break would cut the line in two: the item keeps its words on one line.
    clean.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    clean.replace(u'\r', u' ');
    clean.replace(u'\n', u' ');
    text_ += u'"' + clean + u'"';
    column_ += int(clean.size()) + 2;
    return *this;
}

LineWriter& LineWriter::Number(double value)
{
    // A value that is not a finite number is never written: the item stays empty (it reads 0,
    // which the reader's range checks meet like any other value) and the line keeps its layout.
    if (!std::isfinite(value))
        // First on its line, a bare empty item would leave a blank line that readers pass over:
        // an empty quoted item holds its place.
        return Raw(lineHasItems_ ? QString() : QStringLiteral("\"\""));
    QString s = SignPlaceText(value);
    if (s.startsWith(u' '))
        s.remove(0, 1);
    return Raw(s);
}

LineWriter& LineWriter::Raw(const QString& item)
{
    Separate();
    text_ += item;
    column_ += int(item.size());
    return *this;
}

LineWriter& LineWriter::EndLine()
{
    text_ += QStringLiteral("\r\n");
    lineHasItems_ = false;
    column_ = 0;
    return *this;
}

LineWriter& LineWriter::Print(const QString& text)
{
    text_ += text;
    column_ += int(text.size());
    return *this;
}

LineWriter& LineWriter::PrintInt(long long value)
{
    return Print(SignPlaceText(double(value)) + u' ');
}

LineWriter& LineWriter::Zone()
{
    const int next = (column_ / 14 + 1) * 14;
    text_ += QString(next - column_, u' ');
    column_ = next;
    return *this;
}

LineWriter& LineWriter::PrintLine(const QString& text)
{
    Print(text);
    return EndLine();
}

bool LineWriter::WriteTo(const QString& path) const
{
    return Files::Write(path, ToAnsi(text_)).Done();
}

QString ReadNumberText(ListReader& reader)
{
    return ReadNumberText(reader.Next());
}

bool ReadKeyedList(ListReader& in, const std::function<void(const QString& key, ListReader& in)>& readKey,
                   QString* problem)
{
    // Every key read moves the reader on by one item at least, so the loop ends with the file.
    try {
        while (!in.AtEnd()) {
            const QString key = in.Next();
            readKey(key, in);
        }
    } catch (const RunError& e) {
        if (problem)
            *problem = QStringLiteral("erreur ") + QString::number(e.number) + u' ' + e.description;
        return false;
    }
    if (in.Damaged()) {
        if (problem)
            *problem = QStringLiteral("guillemet non fermé");
        return false;
    }
    return true;
}
