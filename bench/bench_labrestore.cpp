// What a restore of the analysis history does once the copy has arrived: checking that it is a whole
// history, then reading it, for a history of years (1 000 analyses). Both must stay well under
// 200 ms.
#include "records/lab/history.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray YearsOfAnalyses(int count)
{
    QByteArray bytes;
    for (int k = 0; k < count; ++k) {
        QStringList items = {QStringLiteral("%1/%2/20%3 10:00")
                                 .arg(1 + k % 28, 2, 10, QChar(u'0'))
                                 .arg(1 + k / 28 % 12, 2, 10, QChar(u'0'))
                                 .arg(10 + k / 336, 2, 10, QChar(u'0')),
                             QStringLiteral("35.12")};
        for (int e = 1; e <= Lab::ElementCount; ++e)
            items << QString::number(e * 1.37 + k % 7, 'f', 2);
        bytes += Lab::RecordLine(items).toLatin1() + "\r\n";
    }
    return bytes;
}

} // namespace

static void CheckDownloadedHistory(benchmark::State& state)
{
    const QByteArray bytes = YearsOfAnalyses(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Lab::IsWholeHistory(bytes));
}
BENCHMARK(CheckDownloadedHistory)->Arg(1000)->Unit(benchmark::kMillisecond);

static void ReadRestoredHistory(benchmark::State& state)
{
    const QByteArray bytes = YearsOfAnalyses(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Lab::ReadHistory(bytes).records.size());
}
BENCHMARK(ReadRestoredHistory)->Arg(1000)->Unit(benchmark::kMillisecond);
