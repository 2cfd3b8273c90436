/*
 * Builds text for the benchmarks in two ways: catalogue lines are stretched from the fixtures'
 * samples, while logbook and analysis files are composed record by record and encoded to bytes.
 * Every variation comes from the loop index through remainders, with no clock or random draw, so
 * timings stay comparable between runs.
 */
#include "BenchData.h"

#include "construction/PumpFixture.h"
#include "lighting/catalogue/CatalogueFixture.h"
#include "records/lab/analysis.h"
#include "records/lab/history.h"
#include "records/logbook/logrecord.h"
#include "shell/core/TextCodec.h"

#include <QDate>
#include <QDateTime>

namespace BenchData {

QStringList Luminaires(int count)
{
    const QStringList samples = CatalogueFixture::SampleLines();
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        // Samples are reused in turn, so the list must not be empty and each line needs at least
        // five fields.
        QStringList f = samples[i % samples.size()].split(u';');
        f[0] = QStringLiteral("Banc %1 - ").arg(i) + f[0];
        f[2] = QString::number(f[2].toDouble() * (0.8 + (i % 7) * 0.1));
        // Cycles of 7 and 5 give 35 different pairs of factors before one repeats.
        f[4] = QString::number(f[4].toDouble() * (0.8 + (i % 5) * 0.1));
        lines << f.join(u';');
    }
    return lines;
}

QStringList Pumps(int count)
{
    const QStringList samples = PumpFixture::SampleLines();
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QStringList f = samples[i % samples.size()].split(u';');
        const double k = 0.8 + (i % 7) * 0.1;
        f[1] = f[1] + QStringLiteral(" %1").arg(i);
        f[2] = QString::number(int(f[2].toDouble() * k));
        f[3] = QString::number(f[3].toDouble() * k);
        // Divided where the two fields above are multiplied: at i = 0, k is 0.8, so 1000 in field
        // 2 becomes 800 while this one grows by a quarter. Nine digits keep more than the default
        // six.
        f[5] = QString::number(f[5].toDouble() / k, 'g', 9);
        lines << f.join(u';');
    }
    return lines;
}

QByteArray LogbookTenYears()
{
    QStringList lines = {QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\""),
                         QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2")};
    const QDate first(2015, 1, 1);
    // Counts down so that the newest day, 28 December 2024, comes first.
    for (int d = 3649; d >= 0; --d) {
        Logbook::RecordInput in;
        in.date = Logbook::DateText(QDateTime(first.addDays(d), QTime(19, 0, 0)));
        in.values[1] = QStringLiteral("25.5");
        in.values[3] = QStringLiteral("35.1");
        in.values[4] = QStringLiteral("8.10");
        in.values[5] = QStringLiteral("8.30");
        in.values[6] = QString::number(7 + (d % 20) / 10.0, 'f', 1);
        in.values[8] = QStringLiteral("420");
        in.values[10] = QStringLiteral("350");
        in.values[12] = QStringLiteral("2.5");
        in.values[13] = QStringLiteral("0.03");
        in.pHm = 8.1;
        in.pHs = 8.3;
        in.orp = 350;
        in.comment = d % 30 == 0 ? QStringLiteral("analyse ICP labo") : QStringLiteral("ras");
        lines << Logbook::BuildRecordLine(in);
    }
    return JoinAnsiLines(lines);
}

QByteArray Analyses(int count)
{
    QByteArray bytes;
    const QDate start(2000, 1, 1);
    for (int r = 0; r < count; ++r) {
        QString date = start.addDays(r * 3).toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 10:") +
                       QString::number(10 + r % 50);
        // Index 10 is the space after the ten-character date; the mark replaces it, so the length
        // is unchanged.
        if (r % 7 == 0)
            date[10] = Lab::PureWaterMark;
        QStringList items = {date, QString::number(34 + (r % 20) / 10.0, 'f', 2)};
        // For r = 3, elements 3, 14 and so on are unmeasured, while element 2 gets 0.05 * 2 * 4 =
        // 0.40.
        for (int e = 1; e <= Lab::ElementCount; ++e)
            items << (r % 11 == e % 11 ? QStringLiteral("n.u.")
                                       : QString::number(0.05 * e * (1 + r % 13), 'f', 2));
        bytes += ToAnsi(Lab::RecordLine(items)) + "\r\n";
    }
    return bytes;
}

} // namespace BenchData
