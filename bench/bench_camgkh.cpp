// The diagram is redrawn at every keystroke in its boxes: how long one drawing takes, at the design
// KH axis and at a wide one.
#include "chemistry/CaMgKH.h"
#include "chemistry/Supplementation.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

static void DrawDesignDiagram(benchmark::State& state)
{
    CaMgKH w;
    w.KH->setText(QString::number(state.range(0)));
    for (auto _ : state)
        w.DrawGraph();
    state.SetLabel("KH axis " + std::to_string(w.KHMax));
}
BENCHMARK(DrawDesignDiagram)->Arg(8)->Arg(60);

static void DosingRecomputation(benchmark::State& state)
{
    Supplementation w;
    for (auto _ : state)
        w.V_Change();
}
BENCHMARK(DosingRecomputation);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
