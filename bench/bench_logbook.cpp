// Ten years of daily records (3 650 lines): reading and opening the tank must stay well under a third
// of a second, and a keystroke in a value box (filter, derived boxes, norms, charts) within a frame.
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

QByteArray TenYears()
{
    QStringList lines = {QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\""),
                         QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2")};
    const QDate first(2015, 1, 1);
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

struct Tank {
    QTemporaryDir dir;
    Tank()
    {
        G_DataPath = dir.path();
        QDir().mkpath(dir.path() + QStringLiteral("/Log Book 1"));
        WriteFileAtomically(dir.path() + QStringLiteral("/Log Book 1/Data.par"), TenYears());
        SetDialogInterceptor([](DialogCall&) { return QVariant(1); });
    }
};

} // namespace

static void ReadTenYears(benchmark::State& state)
{
    const QByteArray bytes = TenYears();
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
