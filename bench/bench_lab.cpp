// Every keystroke in an element field of the laboratory analysis recomputes the page (its salinity
// search included) and redraws the bar chart: how long each takes on a full analysis of seawater,
// and on a brine where the search has further to go.
#include "records/lab/ICP.h"
#include "records/lab/analysis.h"
#include "records/lab/barchart.h"

#include <QApplication>
#include <QLineEdit>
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

} // namespace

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
