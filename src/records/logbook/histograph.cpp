/*
 * Works out the figures and texts of the history graph: its window of months, value axis, trend
 * line, point under the mouse and image names. Nothing is kept between calls. The line fit gives
 * the slope that the caption text formats, and the image names must stay identical in the function
 * that gives them out and the one that reports them.
 */
#include "histograph.h"

#include "shell/core/Language.h"
#include "shell/core/Numeric.h"

#include <algorithm>
#include <cmath>

namespace Logbook {

QString ChartDateText(const QDate& date)
{
    return FrenchLocale().toString(date, QLocale::ShortFormat);
}

QString ChartDateText(const QDateTime& when)
{
    return FrenchLocale().toString(when, QLocale::ShortFormat);
}

HistoryWindow WindowFor(const QDate& newest, int year, int month)
{
    HistoryWindow w;
    const QDate start(year, std::clamp(month, 1, 12), 1);
    w.end = newest.addDays(1);
    int m = (w.end.year() - start.year()) * 12 + w.end.month() - start.month();
    // The start is the first of its month, so an end past day 1 has begun one more month.
    if (w.end.day() > start.day())
        ++m;
    if (m <= 0)
        m = 1;
    // At most ten label intervals: a tenth of the months, rounded up, then widened to 6 or to
    // whole years. A newest record of 14/11/2026 and a first month of 01/2025 give 23 months, step
    // 3, then 24 months in 8 intervals from 15/11/2024.
    int s = (m + 9) / 10;
    if (s == 5)
        s = 6;
    else if (s > 6)
        s = 12 * ((s + 11) / 12);
    m = s * ((m + s - 1) / s);
    w.months = m;
    w.labelStep = s;
    w.labels = m / s;
    w.grid = w.labels == 1 ? 4 : (w.labels < 6 ? 2 * w.labels : w.labels);
    w.start = w.end.addMonths(-m);
    return w;
}

void AxisSteps(AxisRange& axis, double n)
{
    axis.divisions = n == 0 ? 10 : n;
    double d = (axis.max - axis.min) / axis.divisions;
    if (axis.max == axis.min)
        d = axis.max / axis.divisions;
    if (!(d > 0) || !std::isfinite(d))
        d = 1;
    // The cap on e keeps the step from falling under 0.01. For 0 to 40 with n = 0, d is 4, e is 0
    // and s is 5, which gives 8 divisions of 5.
    const double e = Min(2.0, -Int(Log10(d)));
    const double m = -Int(-d * std::pow(10.0, e));
    const double s = m > 5 ? 10 : (m > 2 ? 5 : (m > 1 ? 2 : 1));
    const double step = s * std::pow(10.0, -e);
    axis.min = step * Int(axis.min / step);
    if (n == 0)
        axis.divisions = Max(1.0, -Int(-(axis.max - axis.min) / step));
    // Lowering min to a multiple of the step can leave max outside a fixed count of divisions.
    if (axis.max > axis.min + axis.divisions * step)
        axis.divisions += 1;
    // A range no count of divisions can span (absurd values) keeps a drawable grid.
    if (axis.divisions > 1000 || !std::isfinite(axis.divisions))
        axis.divisions = 10;
    axis.max = axis.min + axis.divisions * step;
}

QString SlopeText(double k)
{
    // Written as a negation so that NaN, which fails the comparison, gives an empty text too.
    if (!(std::fabs(k) > 1e-6) || !std::isfinite(k))
        return QString();
    // d turns negative for steep slopes: 253 gives d = -1, a scale of 0.1 and 250.
    const double d = Min(6.0, 1 - Int(Log10(std::fabs(k))));
    const double scale = std::pow(10.0, d);
    QString t = Str(std::fabs(Int(k * scale + 0.5) / scale));
    if (std::fabs(k) < 1)
        t[0] = u'0';
    return (k < 0 ? QStringLiteral(" -") : QStringLiteral(" +")) + t + QStringLiteral("/j");
}

bool LeastSquares(double n, double sx, double sy, double sxy, double sxx, double& a, double& b)
{
    // For the points (0, 1) and (1, 3), den is 1, b is 2 and a is 1.
    const double den = n * sxx - sx * sx;
    if (n < 2 || den == 0 || !std::isfinite(den))
        return false;
    b = (n * sxy - sx * sy) / den;
    a = (sy - b * sx) / n;
    return std::isfinite(a) && std::isfinite(b);
}

int NearestPoint(const std::vector<int>& xs, double mouseX)
{
    if (xs.empty())
        return -1;
    size_t j = 0;
    // Relies on xs falling; a tie goes to the newer point. For 100, 60, 20 and a mouse at 50,
    // midpoint 80 is passed but 40 is not, so the result is 1.
    while (j + 1 < xs.size() && (xs[j] + xs[j + 1]) / 2.0 > mouseX)
        ++j;
    return int(j);
}

QString HistoryImageName(int p)
{
    switch (p) {
    case 1:
    case 2: return QStringLiteral("Temp.jpg");
    case 3: return QStringLiteral("PSU.jpg");
    case 4:
    case 5: return QStringLiteral("pH.jpg");
    case 6:
    case 7: return QStringLiteral("KH.jpg");
    case 8:
    case 9: return QStringLiteral("CaMg.jpg");
    case 10: return QStringLiteral("ORP.jpg");
    case 11:
    case 12: return QStringLiteral("NO23.jpg");
    case 13: return QStringLiteral("PO4.jpg");
    default: return QString();
    }
}

QString HistoryImagesReport(const QStringList& published)
{
    // In the report's own order, each named only when its graph was sent.
    static const std::pair<const char*, const char*> kLines[] = {
        {"CaMg.jpg", "CaMgKH"},
        {"KH.jpg", "KH et Calcium"},
        {"NO23.jpg", "Nitrites et Nitrates"},
        {"ORP.jpg", "Redox et rH"},
        {"pH.jpg", "pH matin et soir"},
        {"PO4.jpg", "Phosphates et Nitrates"},
        {"PSU.jpg", "la Salinité"},
        {"Temp.jpg", "les Températures min et max"},
    };
    QString text;
    // Walking the table rather than the input lists a repeated name once and passes over unknown
    // ones.
    for (const auto& [name, what] : kLines)
        if (published.contains(QString::fromUtf8(name)))
            text += QStringLiteral("\n.") + QString::fromUtf8(name) + QStringLiteral(" pour ") +
                    QString::fromUtf8(what);
    return text.isEmpty() ? QString()
                          : QStringLiteral("\n\nPour les histogrammes il faut ajouter") + text + u'.';
}

} // namespace Logbook
