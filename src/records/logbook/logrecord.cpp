/*
 * Builds, reads, rewrites and sorts the fixed-column text lines that hold logbook records. A new
 * record goes through BuildRecordLine, which pads values to seven columns and appends the derived
 * rH2 and the optional comment; an edited one goes through RewriteRecordLine, which copies
 * untouched fields from the stored line. ValueField, LineDate and LineComment take parts back out
 * by position, so writers and readers must agree on the widths in the header.
 */
#include "logrecord.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Logbook {

// Entry 0 is an empty filler so that a parameter number from 1 to 13 indexes the array directly;
// the captions below follow the same numbering and must stay in step.
const std::array<QString, kParams + 1>& DefaultCodes()
{
    static const std::array<QString, kParams + 1> codes = {QString(),
                                                           QStringLiteral("Tmi"),
                                                           QStringLiteral("Tmx"),
                                                           QStringLiteral("Sal"),
                                                           QStringLiteral("pHm"),
                                                           QStringLiteral("pHs"),
                                                           QStringLiteral("KHb"),
                                                           QStringLiteral("KHR"),
                                                           QStringLiteral("Ca "),
                                                           QStringLiteral("Mg "),
                                                           QStringLiteral("ORP"),
                                                           QStringLiteral("NO2"),
                                                           QStringLiteral("NO3"),
                                                           QStringLiteral("PO4")};
    return codes;
}

const std::array<QString, kParams + 1>& DefaultCaptions()
{
    static const std::array<QString, kParams + 1> captions = {QString(),
                                                              QStringLiteral("Temp. min. [°C]"),
                                                              QStringLiteral("Temp. max. [°C]"),
                                                              QStringLiteral("Salinité [ppt]"),
                                                              QStringLiteral("pH matin"),
                                                              QStringLiteral("pH soir"),
                                                              QStringLiteral("KH bac"),
                                                              QStringLiteral("KH sortie RAC"),
                                                              QStringLiteral("Calcium [ppm]"),
                                                              QStringLiteral("Magnésium [ppm]"),
                                                              QStringLiteral("Redox [mV]"),
                                                              QStringLiteral("NO2 [ppm]"),
                                                              QStringLiteral("NO3 [ppm]"),
                                                              QStringLiteral("PO4 [ppm]")};
    return captions;
}

double SafeVal(const QString& text)
{
    return ValOrNaN(text);
}

bool IsBlankValue(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString DecArrondi(double value, double reference)
{
    if (!std::isfinite(value) || !std::isfinite(reference))
        return QStringLiteral("?");
    // The reference, not the value, sets the decimals: 9.9 gives d = 2, 35 gives 1, 350 gives 0
    // and 1300 gives -1, where the scale of 0.1 turns 1287 into 128.7, then 129, then 1290.
    const double d = Min(2.0, 2.0 - Int(Log10(std::fabs(reference))));
    const double scale = std::pow(10.0, d);
    const double rounded = Int(value * scale + 0.5) / scale;
    if (!std::isfinite(rounded))
        return QStringLiteral("?");
    QString s = Str(rounded);
    // Str writes 0.5 as " .5", so the sign place is overwritten to read "0.5"; with d at 2 the
    // padding below makes it "0.50". A whole 2 gains its point first and ends as " 2.00".
    if (value > 0 && value < 1)
        s[0] = u'0';
    if (d > 0) {
        if (!s.contains(u'.'))
            s += u'.';
        const int decimals = int(s.size() - s.indexOf(u'.') - 1);
        for (int k = decimals; k < int(d); ++k)
            s += u'0';
    }
    return s;
}

std::optional<double> RecordRH2(double pHm, double pHs, double orp)
{
    // Zero stands for a missing pH here, so one reading serves for both; the result stays empty
    // when both are zero or the potential is.
    if (pHm == 0)
        pHm = pHs;
    if (pHs == 0)
        pHs = pHm;
    if (pHm == 0 || pHs == 0 || orp == 0)
        return std::nullopt;
    if (!std::isfinite(pHm) || !std::isfinite(pHs) || !std::isfinite(orp))
        return std::nullopt;
    // The readings are averaged as powers of ten, not as pH numbers, and the logarithm below turns
    // the mean back into a pH. With 8.0 twice and 350 mV, rH2 is 16 + 555 / 29.58, about 34.76. An
    // extreme pH can push the mean to zero or infinity, hence the test before the logarithm.
    const double mean = (std::pow(10.0, -pHm) + std::pow(10.0, -pHs)) / 2;
    if (!(mean > 0) || !std::isfinite(mean))
        return std::nullopt;
    const double rh2 = 2 * -Log10(mean) + (orp + 205) / 29.58;
    if (!std::isfinite(rh2))
        return std::nullopt;
    return rh2;
}

QString RH2Field(double pHm, double pHs, double orp)
{
    const std::optional<double> rh2 = RecordRH2(pHm, pHs, orp);
    if (!rh2)
        return kBlankValue;
    const QString text = FormatNumber(*rh2, QStringLiteral("00.0"));
    // A text wider than the field would shift the comment: rH2 is never read back, so it is left out.
    if (text.size() > kValueWidth)
        return kBlankValue;
    return text.rightJustified(kValueWidth, u' ');
}

// Same formula as RecordRH2, but absence is marked by MissingValue, so a pH or potential of 0
// counts as a measurement here. A result too large for a float also comes back as MissingValue.
float ComputeRH2(float pHm, float pHs, float orp)
{
    if (pHm == MissingValue)
        pHm = pHs;
    if (pHs == MissingValue)
        pHs = pHm;
    if (pHm == MissingValue || pHs == MissingValue || orp == MissingValue)
        return MissingValue;
    const double mean = (std::pow(10.0, -double(pHs)) + std::pow(10.0, -double(pHm))) / 2;
    if (!(mean > 0) || !std::isfinite(mean))
        return MissingValue;
    const float pH = float(-Log10(mean));
    const float rh2 = float((double(orp) + 205) / 29.58 + 2 * double(pH));
    return std::isfinite(rh2) ? rh2 : MissingValue;
}

QString StoredComment(const QString& comment)
{
    return StoredCommentUncut(comment).left(kCommentMax);
}

// Counts what StoredCommentUncut would write for each typed character, so the two must classify
// characters alike. With max 2, "a", CR LF, "b" is cut before "b" and keeps the whole line break,
// since the pair is one step. Control characters cost nothing and stay in the returned text.
QString CutComment(const QString& comment, int max)
{
    int stored = 0;
    for (qsizetype i = 0; i < comment.size(); ++i) {
        const QChar c = comment[i];
        qsizetype next = i + 1;
        if (c == u'\r' && next < comment.size() && comment[next] == u'\n')
            ++next;
        const bool counts = c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029) ||
                            c.category() != QChar::Other_Control;
        if (counts && stored + 1 > max)
            return comment.left(i);
        if (counts)
            ++stored;
        i = next - 1;
    }
    return comment;
}

QString StoredCommentUncut(const QString& comment)
{
    QString out;
    out.reserve(comment.size());
    for (qsizetype i = 0; i < comment.size(); ++i) {
        const QChar c = comment[i];
        if (c == u'\r') {
            if (i + 1 < comment.size() && comment[i + 1] == u'\n')
                ++i;
            out += u'¶';
        } else if (c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029)) {
            out += u'¶';
        } else if (c.category() == QChar::Other_Control) {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}

QString LineComment(const QString& line)
{
    if (line.size() < kCommentColumn)
        return QString();
    QString comment = line.mid(kCommentColumn - 1);
    comment.replace(u'¶', u'\n');
    return comment;
}

bool IsLaboratoryLine(const QString& line)
{
    return line.size() > 117 && line.mid(115).contains(QStringLiteral("ICP"));
}

QString ValueField(const QString& line, int i)
{
    return line.mid(ValueColumn(i) - 1, kValueWidth).leftJustified(kValueWidth, u' ');
}

QDateTime LineDate(const QString& line)
{
    if (line.size() < kDateWidth)
        return {};
    const QString t = line.left(kDateWidth);
    // Accepts ASCII digits only: isDigit is also true for digits of other scripts, whose codes
    // would give wrong numbers once '0' is subtracted.
    auto digits = [&t](int from, int count, int& out) {
        out = 0;
        for (int k = from; k < from + count; ++k) {
            if (!t[k].isDigit() || t[k].unicode() > 127)
                return false;
            out = out * 10 + (t[k].unicode() - '0');
        }
        return true;
    };
    int day, month, year, hour, minute, second;
    if (t[2] != u'/' || t[5] != u'/' || t[10] != u' ' || t[13] != u':' || t[16] != u':')
        return {};
    if (!digits(0, 2, day) || !digits(3, 2, month) || !digits(6, 4, year) || !digits(11, 2, hour) ||
        !digits(14, 2, minute) || !digits(17, 2, second))
        return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (year < 1000 || !date.isValid() || !time.isValid())
        return {};
    // The keeper's date is calendar text, not a moment of this computer's zone: read in the zone's
    // own time, an hour its clocks skip would be no time at all and one they repeat would be
    // ambiguous, and the same file would read differently from one zone to the next. UTC has no
    // such hours, so every written date reads as written, in order, a calendar day apart per day.
    return QDateTime(date, time, Qt::UTC);
}

QString DateText(const QDateTime& when)
{
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// The part before the comment is 19 + 1 + 13 × 7 + 7 = 118 characters long. Each value is cut to
// its last seven characters or padded on the left, because a field of another width would move the
// fields after it.
QString BuildRecordLine(const RecordInput& in)
{
    QString line = in.date.left(kDateWidth).leftJustified(kDateWidth, u' ') + u' ';
    for (int i = 1; i <= kParams; ++i) {
        const QString& v = in.values[i];
        line += IsBlankValue(v) ? kBlankValue : v.right(kValueWidth).rightJustified(kValueWidth, u' ');
    }
    line += RH2Field(in.pHm, in.pHs, in.orp);
    if (in.comment)
        line += QStringLiteral("   ") + StoredComment(*in.comment);
    return line;
}

std::optional<double> StoredValue(const QString& field)
{
    // Val would read "n.m." as 0 and "7.5x" as 7.5, so the text is screened first: a minus only in
    // front, a single point, at least one digit. A blank between digits is refused too.
    const QString text = field.trimmed();
    bool digit = false, point = false;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c == u'.' && !point)
            point = true;
        else if (!(c == u'-' && k == 0))
            return std::nullopt;
    }
    if (!digit)
        return std::nullopt;
    const double v = SafeVal(text);
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

QString RewriteRecordLine(const QString& stored, const RecordEdit& edit)
{
    QString line = edit.date.left(kDateWidth).leftJustified(kDateWidth, u' ') + u' ';
    for (int i = 1; i <= kParams; ++i) {
        const std::optional<QString>& v = edit.values[size_t(i)];
        if (!v)
            line += ValueField(stored, i);
        else
            line += IsBlankValue(*v) ? kBlankValue : v->right(kValueWidth).rightJustified(kValueWidth, u' ');
    }
    // These three parameters feed rH2. They are read back from the new line, which already mixes
    // edited and kept fields, and a field without a number becomes 0, the missing mark RecordRH2
    // expects.
    if (edit.values[4] || edit.values[5] || edit.values[10]) {
        auto value = [&line](int i) { return StoredValue(ValueField(line, i)).value_or(0.0); };
        line += RH2Field(value(4), value(5), value(10));
    } else {
        line += stored.mid(kRh2Column - 1, kValueWidth).leftJustified(kValueWidth, u' ');
    }
    // Without a comment edit, the tail from offset 118 is copied whole, separating blanks
    // included, so a stored line that ended after rH2 still gets no comment part.
    if (edit.comment)
        line += QStringLiteral("   ") + StoredComment(*edit.comment);
    else
        line += stored.mid(kRh2Column - 1 + kValueWidth);
    return line;
}

// Puts the largest unit first so that plain text comparison follows time: "05/03/2024 14:07:00"
// gives "2024030514:07:00". Blanks compare below digits, so an empty line goes last in
// newest-first order.
QString SortKey(const QString& line)
{
    const QString l = line.leftJustified(kDateWidth, u' ');
    return l.mid(6, 4) + l.mid(3, 2) + l.mid(0, 2) + l.mid(11, 8);
}

void SortNewestFirst(QStringList& lines)
{
    // Keys are built once per line rather than at each comparison. The comparison must stay a
    // strict ">", since ">=" would break the ordering std::stable_sort requires.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(lines.size());
    for (const QString& l : lines)
        keyed.emplace_back(SortKey(l), l);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (qsizetype i = 0; i < lines.size(); ++i)
        lines[i] = keyed[size_t(i)].second;
}

} // namespace Logbook
