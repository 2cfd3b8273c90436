#include "pumpselection.h"

#include "shell/core/Numeric.h"

#include <cmath>

namespace Pumps {

namespace {

// Blanks on the left up to n characters; a longer text stays whole.
QString Filled(const QString& text, int n)
{
    return text.rightJustified(n, u' ', false);
}

// A whole number of l/h grouped by thousands with ".", as the list always writes it.
QString GroupedFlow(double flow)
{
    const long long n = CLng(flow);
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    return (n < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + digits;
}

QString SettingColumn(double s)
{
    return Filled(SignPlaceText(double(CLng(100 * s))), 4) + QStringLiteral("% ");
}

QString PowerColumn(const PumpEntry& p, double s)
{
    return Filled(SignPlaceText(double(CLng(s * p.Power))), 4) + QStringLiteral(" W ");
}

// The highest flow the curve gives between zero head and its shut-off head.
double HighestFlow(const PumpEntry& p)
{
    double top = Max(double(p.ZeroHeadFlow), PumpCurve(p, p.ShutOffHead));
    if (p.CoefA != 0) {
        const double k = -double(p.CoefB) / (2 * double(p.CoefA));
        if (k > 0 && k < p.ShutOffHead)
            top = Max(top, PumpCurve(p, k));
    }
    return top;
}

} // namespace

QString ListTitle()
{
    return QStringLiteral("Marque           Type                      Dim  Puiss  Débit     T.O.  PdC");
}

Match MatchFullSpeed(const PumpEntry& pump, double H, const std::vector<double>& lossAt10)
{
    Match m;
    for (size_t n = 1; n < lossAt10.size(); ++n) {
        const double q = 10.0 * double(n);
        const double h = H + lossAt10[n];
        if (!(float(h) <= pump.ShutOffHead))
            return m; // the shut-off head is passed first: not listed
        if (!(q < PumpCurve(pump, h))) {
            m.s = 1;
            m.flow = q;
            return m;
        }
    }
    return m;
}

Match MatchReduced(PumpTable& table, int d, double Q, double Hd)
{
    Match m;
    if (table[d].ZeroHeadFlow < Q)
        return m;
    double s = 1.01;
    while (s >= 0) {
        ScalePumpCurve(table, d, s);
        const double f = PumpCurve(table[0], Hd);
        if (!(f > 0))
            s = -1;
        if (f <= Q || s < 0) {
            m.s = s;
            m.flow = f;
            return m;
        }
        s -= 0.01;
    }
    m.s = s;
    return m;
}

QString PumpRow(const PumpEntry& p, double s, double flow, double V, double headLoss)
{
    QString row = p.Brand + (p.Obsolete ? QString(QChar(0xD8)) : QStringLiteral(" ")) + p.Model;
    row += SettingColumn(s) + PowerColumn(p, s);
    row += Filled(GroupedFlow(flow), 6) + QStringLiteral(" l/h");
    row += Filled(FormatNumber(flow / V, QStringLiteral("0.0")), 5) + QStringLiteral(" ");
    row += Filled(std::isfinite(headLoss) ? SignPlaceText(double(CLng(headLoss))) : QStringLiteral(" ?"), 4) +
           QStringLiteral(" cm");
    return row;
}

void SortRows(std::vector<ListedPump>& rows, int keyLength, bool fullSpeed)
{
    const int count = int(rows.size());
    auto key = [keyLength](const ListedPump& r) { return r.text.right(keyLength); };
    int gap = count;
    for (;;) {
        if (gap > 1) {
            gap = int(gap / 1.3);
            if (gap == 9 || gap == 10)
                gap = 11;
        }
        bool exchanged = false;
        for (int i = 0; i <= count - 1 - gap; ++i) {
            const QString a = key(rows[size_t(i)]), b = key(rows[size_t(i + gap)]);
            const bool outOfOrder = fullSpeed ? b > a : a > b;
            if (outOfOrder) {
                std::swap(rows[size_t(i)], rows[size_t(i + gap)]);
                exchanged = true;
            }
        }
        if (gap <= 1 && !exchanged)
            break;
    }
}

std::vector<ListedPump> SelectPumps(PumpTable& table, const Duty& duty, int* keyLength)
{
    if (keyLength)
        *keyLength = 0;
    std::vector<ListedPump> rows;
    // Every pump meets the same pipe: its loss at each 10 l/h step is worked out once per run, and
    // only as far as the highest flow any pump could reach.
    std::vector<double> lossAt10;
    if (duty.fullSpeed) {
        double top = 0;
        for (int d = 1; d <= table.PumpCount(); ++d)
            top = Max(top, HighestFlow(table[d]));
        lossAt10.push_back(0);
        for (double q = 10; q <= kHighestFlow; q += 10) {
            lossAt10.push_back(duty.piping.HeadLoss(q));
            if (q > top && duty.H + lossAt10.back() > 0)
                break; // past every curve's highest flow, with a head above 0: every pump is decided
        }
    }
    int lastPrefix = 0;
    for (int d = 1; d <= table.PumpCount(); ++d) {
        PumpEntry& p = table[d];
        if (!((duty.current && !p.Obsolete) || (duty.obsolete && p.Obsolete)))
            continue;
        const Match m =
            duty.fullSpeed ? MatchFullSpeed(p, duty.H, lossAt10) : MatchReduced(table, d, duty.Q, duty.Hd);
        p.Setting = m.s;
        if (m.s > 0 && m.s <= 1) {
            const QString row = PumpRow(p, m.s, m.flow, duty.V, duty.piping.HeadLoss(m.flow));
            rows.push_back({row, d});
            // Up to and including the power column (full speed) or the setting column (reduced).
            lastPrefix = int(p.Brand.size() + 1 + p.Model.size() + SettingColumn(m.s).size());
            if (duty.fullSpeed)
                lastPrefix += int(PowerColumn(p, m.s).size());
        }
    }
    if (duty.sorted && rows.size() >= 2) {
        const int k = int(rows.front().text.size()) - lastPrefix;
        if (keyLength)
            *keyLength = k;
        SortRows(rows, k, duty.fullSpeed);
    }
    return rows;
}

} // namespace Pumps
