// Ten years of daily records (3 650 lines): reading and opening the tank must stay well under a third
// of a second, and a keystroke in a value box (filter, derived boxes, norms, charts) within a frame.
#include "BenchData.h"

#include "records/logbook/LogBook.h"
#include "records/logbook/datafile.h"
#include "records/logbook/history.h"
#include "records/logbook/logrecord.h"
#include "shell/core/Globals.h"
#include "shell/core/TextCodec.h"
#include "shell/platform/DialogHost.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Tank {
    QTemporaryDir dir;
    Tank()
    {
        G_DataPath = dir.path();
        QDir().mkpath(dir.path() + QStringLiteral("/Log Book 1"));
        WriteFileAtomically(dir.path() + QStringLiteral("/Log Book 1/Data.par"), BenchData::LogbookTenYears());
        SetDialogInterceptor([](DialogCall&) { return QVariant(1); });
    }
};

} // namespace

static void ReadTenYears(benchmark::State& state)
{
    const QByteArray bytes = BenchData::LogbookTenYears();
    for (auto _ : state) {
        const Logbook::DataFileContent content = Logbook::ParseDataFile(bytes);
        benchmark::DoNotOptimize(Logbook::BuildHistory(content.records));
    }
}
BENCHMARK(ReadTenYears)->Unit(benchmark::kMillisecond);

static void OpenTenYears(benchmark::State& state)
{
    Tank tank;
    for (auto _ : state) {
        LogBook w;
        w.LoadForm();
        benchmark::DoNotOptimize(w.Records);
        state.PauseTiming();
        w.UnloadForm();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenTenYears)->Unit(benchmark::kMillisecond);

static void KeystrokeInTenYears(benchmark::State& state)
{
    Tank tank;
    LogBook w;
    w.LoadForm();
    int k = 0;
    for (auto _ : state)
        w.Param[4]->setText((++k % 2) ? QStringLiteral("8.2") : QStringLiteral("8.25"));
    w.UnloadForm();
}
BENCHMARK(KeystrokeInTenYears)->Unit(benchmark::kMicrosecond);

static void HistoryOfTenYears(benchmark::State& state)
{
    Tank tank;
    LogBook w;
    w.LoadForm();
    // The whole ten years in the window.
    w.HistoYear->setCurrentIndex(w.HistoYear->count() - 1);
    w.HistoMonth->setCurrentIndex(0);
    for (auto _ : state) {
        w.HistoMode = 0;
        w.DrawHisto(6, true);
    }
    w.UnloadForm();
}
BENCHMARK(HistoryOfTenYears)->Unit(benchmark::kMillisecond);
