// What one keystroke or click costs in the chemistry calculators: the reverse-osmosis figures, the
// evaporation curves recomputed for their redraw, the reactor's outlet graph laid out after a
// button, and a three-solution recipe with the dose it sets off. All must stay far below one frame.

#include "chemistry/evaporation.h"
#include "chemistry/osmosis.h"
#include "chemistry/reactor.h"
#include "chemistry/threesolutions.h"

#include <benchmark/benchmark.h>

namespace {

void OsmosisKeystroke(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Osmosis::Compute(50, 3.45, 25, 4, 300, 10));
}
BENCHMARK(OsmosisKeystroke);

// Every figure a redraw of the evaporation window asks for: the axis and six curves of 31 points.
void EvaporationRedraw(benchmark::State& state)
{
    for (auto _ : state) {
        const Evaporation::Layout g = Evaporation::LayOut(6735, 4095, 25, 0, 0.72);
        double sum = g.rateLabels().size();
        for (int h : Evaporation::kHumidities) {
            sum += Evaporation::Rate(25, g.xmin, h, 0, 0.72);
            for (double t : Evaporation::CurveTemperatures(g))
                sum += g.Y(Evaporation::Rate(25, t, h, 0, 0.72));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(EvaporationRedraw);

void ReactorGraph(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Reactor::LayOutGraph(state.range(0) / 10.0, 5, 10, 7, 15, 4695));
}
// The design flow, and a flow far below the range, whose axis starts at no flow.
BENCHMARK(ReactorGraph)->Arg(42)->Arg(3);

void ThreeSolutionsRecipe(benchmark::State& state)
{
    ThreeSolutions::AlkalinitySalts salts;
    salts.na2co3 = 106;
    salts.nahco3 = 84;
    for (auto _ : state) {
        const auto volSol = ThreeSolutions::AlkalinityTestVolume(salts, 1000);
        benchmark::DoNotOptimize(ThreeSolutions::AlkalinitySolutionPH(salts, 1000));
        benchmark::DoNotOptimize(ThreeSolutions::Sig3(*ThreeSolutions::DailyDose(*volSol, 1, 1, 500, 100)));
    }
}
BENCHMARK(ThreeSolutionsRecipe);

} // namespace
