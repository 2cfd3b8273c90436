// The return of records kept aside while a tank's share was away: a kept file holds the whole tank,
// so a tank of 20 000 records brings 20 000 kept records back to look up. The whole return (the
// opening of the Log Book that finds the kept file, reads it, merges it, saves the tank and removes
// the file) must stay well within a second; the opening without a kept file is timed beside it.
#include "records/logbook/LogBook.h"
#include "records/logbook/keptrecords.h"
#include "records/logbook/logrecord.h"
#include "shell/core/Globals.h"
#include "shell/core/TextCodec.h"
#include "shell/files/AtomicWrite.h"
#include "shell/platform/DialogHost.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 20000;
const QString kGoals = QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"");
const QString kHeader = QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2");

// `count` daily records, newest first, the newest `skip` days left out.
QStringList Records(int count, int skip = 0)
{
    QStringList lines;
    lines.reserve(count);
    const QDate first(1970, 1, 1);
    for (int d = count - 1; d >= skip; --d) {
        Logbook::RecordInput in;
        in.date = Logbook::DateText(QDateTime(first.addDays(d), QTime(19, 0, 0)));
        in.values[1] = QStringLiteral("25.5");
        in.values[3] = QStringLiteral("35.1");
        in.values[4] = QStringLiteral("8.10");
        in.values[8] = QString::number(400 + d % 40);
        in.pHm = 8.1;
        in.comment = d % 30 == 0 ? QStringLiteral("analyse ICP labo") : QStringLiteral("ras");
        lines << Logbook::BuildRecordLine(in);
    }
    return lines;
}

QByteArray DataFileOf(const QStringList& records)
{
    return JoinAnsiLines(QStringList{kGoals, kHeader} + records);
}

// Tank 1 holds all but the newest ten days; the kept file holds the tank and those ten days, as a
// closing keeps the window whole.
struct KeptTank {
    QTemporaryDir dir;
    QByteArray tank = DataFileOf(Records(kRecords, 10));
    QByteArray kept = DataFileOf(Records(kRecords));
    QString keptPath = dir.path() + QStringLiteral("/Log Book 1 non enregistré 20241105-080000.par");
    KeptTank()
    {
        G_DataPath = dir.path();
        QDir().mkpath(dir.path() + QStringLiteral("/Log Book 1"));
        SetDialogInterceptor([](DialogCall&) { return QVariant(1); });
    }
    ~KeptTank() { SetDialogInterceptor({}); }
    void Lay(bool withKept)
    {
        WriteFileAtomically(dir.path() + QStringLiteral("/Log Book 1/Data.par"), tank);
        if (withKept)
            WriteFileAtomically(keptPath, kept);
    }
};

} // namespace

// The merge alone: the tank's records looked up by their moment.
static void MergeTwentyThousand(benchmark::State& state)
{
    const QStringList held = Records(kRecords, 10);
    const QList<QStringList> files = {Records(kRecords)};
    for (auto _ : state) {
        const Logbook::KeptMerge merge = Logbook::MergeKeptFiles(
            held, files, [](const QString&, const QString&, int) { return Logbook::KeptChoice::Tank; });
        if (merge.added != 10)
            state.SkipWithError("the ten kept days did not come back");
        benchmark::DoNotOptimize(merge.records.size());
    }
}
BENCHMARK(MergeTwentyThousand)->Unit(benchmark::kMillisecond);

// The opening of the Log Book on 20 000 records, with (1) or without (0) the kept file to bring back.
static void OpenTwentyThousand(benchmark::State& state)
{
    KeptTank tank;
    const bool withKept = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        tank.Lay(withKept);
        state.ResumeTiming();
        LogBook w;
        w.LoadForm();
        state.PauseTiming();
        if (w.Records->count() != kRecords - (withKept ? 0 : 10) || QFile::exists(tank.keptPath))
            state.SkipWithError("the kept records did not come back whole");
        w.UnloadForm();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenTwentyThousand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
