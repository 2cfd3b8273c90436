// The diagram is redrawn at every keystroke in its boxes: how long one drawing takes, at the design
// KH axis and at the widest a typed KH allows.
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
BENCHMARK(DrawDesignDiagram)->Arg(8)->Arg(50);

static void DosingRecomputation(benchmark::State& state)
{
    Supplementation w;
    for (auto _ : state)
        w.V_Change();
}
BENCHMARK(DosingRecomputation);
