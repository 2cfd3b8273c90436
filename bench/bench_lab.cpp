// Every keystroke in an element field of the laboratory analysis recomputes the page (its salinity
// search included) and redraws the bar chart: how long each takes on a full analysis of seawater,
// and on a brine where the search has further to go. Then a history of years of analyses: opening
// it and drawing its charts.
#include "BenchData.h"

#include "records/lab/ICP.h"
#include "records/lab/analysis.h"
#include "records/lab/barchart.h"
#include "records/lab/history.h"
#include "shell/core/Globals.h"
#include "shell/core/TextCodec.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

Lab::ElementTable Table()
{
    QStringList lines = {"h;;;;;;;;;", "Labos;A;B;C;D;E;F;;0;0"};
    for (int r = 1; r <= Lab::ElementCount; ++r)
        lines << QStringLiteral("E%1;;;;;;;Nom;%2;1").arg(r).arg(r >= Lab::PO4 ? -1 : 10 * r);
    return Lab::ElementTableFromClearLines(lines);
}

Lab::AnalysisInput Full(double scale)
{
    Lab::AnalysisInput in;
    in.temperature = "25";
    const std::vector<std::pair<int, double>> macro = {{1, 7},   {3, 10781}, {4, 1284}, {5, 905},  {6, 412},
                                                       {7, 399}, {8, 67},    {9, 7.9},  {10, 4.4}, {11, 1.3}};
    for (const auto& [i, v] : macro)
        in.dose[std::size_t(i)] = QString::number(v * scale);
    for (int i = Lab::FirstTrace; i <= Lab::NO3; ++i)
        in.dose[std::size_t(i)] = QStringLiteral("1.5");
    return in;
}

// A window on a data folder holding that history.
struct HistoryWindow {
    QTemporaryDir dir;
    QString previous = G_DataPath;
    ICP w;
    ~HistoryWindow() { G_DataPath = previous; }
    HistoryWindow()
    {
        G_DataPath = dir.path();
        QFile f(G_DataPath + QStringLiteral("/ICP.log"));
        if (f.open(QIODevice::WriteOnly))
            f.write(BenchData::Analyses(1000));
        w.ElementTable = Table();
    }
};

} // namespace

static void OpenHistoryOf1000(benchmark::State& state)
{
    HistoryWindow h;
    for (auto _ : state) {
        h.w.LoadHistory();
        h.w.BuildList_Click(1);
        benchmark::DoNotOptimize(h.w.HistoList->count());
    }
}
BENCHMARK(OpenHistoryOf1000)->Unit(benchmark::kMillisecond);

// Item 1 to 3 of the menu; the ten newest of one water (chosen by the chart), or all 1000 selected.
static void DrawHistoryChart(benchmark::State& state)
{
    HistoryWindow h;
    h.w.LoadHistory();
    h.w.BuildList_Click(1);
    if (state.range(1)) {
        h.w.Busy = true;
        h.w.HistoList->selectAll();
        h.w.Busy = false;
    }
    for (auto _ : state)
        h.w.Histo_Click(int(state.range(0)));
    state.counters["bars"] = double(h.w.HistoryChart().bars.size());
}
BENCHMARK(DrawHistoryChart)->ArgsProduct({{1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

// Every pointer move over the chart looks for the bar under it: the whole table of 1000 analyses.
static void PointerOverHistoryChart(benchmark::State& state)
{
    HistoryWindow h;
    h.w.LoadHistory();
    h.w.BuildList_Click(2);
    h.w.Busy = true;
    h.w.HistoList->selectAll();
    h.w.Busy = false;
    h.w.Histo_Click(2);
    const Lab::HistoChart& c = h.w.HistoryChart();
    int k = 0;
    for (auto _ : state) {
        const double x = c.L + (k++ % 997) * (c.SW - c.L) / 997;
        h.w.GraphHisto_MouseMove(1, 0, 0, x, c.Baseline() - 3);
    }
}
BENCHMARK(PointerOverHistoryChart)->Unit(benchmark::kMicrosecond);

static void ComputeAnalysisPage(benchmark::State& state)
{
    const Lab::ElementTable table = Table();
    const Lab::AnalysisInput in = Full(double(state.range(0)) / 100);
    for (auto _ : state)
        benchmark::DoNotOptimize(Lab::ComputeAnalysis(in, table));
}
BENCHMARK(ComputeAnalysisPage)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

static void KeystrokeInTheWindow(benchmark::State& state)
{
    ICP w;
    w.ElementTable = Table();
    const Lab::AnalysisInput in = Full(1);
    w.Busy = true;
    for (int i = 1; i <= Lab::ElementCount; ++i)
        w.Dose[std::size_t(i)]->setText(in.dose[std::size_t(i)]);
    w.Busy = false;
    int k = 0;
    for (auto _ : state)
        w.Dose[Lab::Ca]->setText(QString::number(400 + (k++ % 20)));
}
BENCHMARK(KeystrokeInTheWindow)->Unit(benchmark::kMillisecond);
