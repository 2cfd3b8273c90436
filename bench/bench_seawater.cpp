// What one keystroke in the seawater window costs: each box's conversion with the conductivity search
// that follows it, and the longest searches a box can start. All must stay far below one frame.

#include "chemistry/seawater.h"
#include "chemistry/waterchange.h"

#include <benchmark/benchmark.h>

using namespace Seawater;

namespace {

// Salinity typed: salt per litre, mass density, specific gravity, then the conductivity search.
void FromSalinity(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaltPerLitre(35, 25));
        benchmark::DoNotOptimize(SeawaterDensity(35.0f, 25.0f));
        benchmark::DoNotOptimize(SpecificGravity(35, 25));
        benchmark::DoNotOptimize(ConductivityFromSalinity(35, 25));
    }
}
BENCHMARK(FromSalinity);

void FromSaltPerLitre(benchmark::State& state)
{
    for (auto _ : state) {
        const auto s = SalinityFromSaltPerLitre(36, 25);
        benchmark::DoNotOptimize(ConductivityFromSalinity(*s, 25));
    }
}
BENCHMARK(FromSaltPerLitre);

void FromMassDensity(benchmark::State& state)
{
    for (auto _ : state) {
        const auto s = SalinityFromMassDensity(1025, 25);
        benchmark::DoNotOptimize(ConductivityFromSalinity(*s, 25));
    }
}
BENCHMARK(FromMassDensity);

void FromSpecificGravity(benchmark::State& state)
{
    for (auto _ : state) {
        const auto s = SalinityFromSpecificGravity(1.0264, 25);
        benchmark::DoNotOptimize(ConductivityFromSalinity(*s, 25));
    }
}
BENCHMARK(FromSpecificGravity);

void FromConductivity(benchmark::State& state)
{
    for (auto _ : state) {
        const double s = SalinityFromConductivity(53.08, 25);
        benchmark::DoNotOptimize(SpecificGravity(s, 25));
        benchmark::DoNotOptimize(SaltPerLitre(s, 25));
    }
}
BENCHMARK(FromConductivity);

// The longest searches: a refused mass density runs to salinity 100 in steps of 0.001; the largest
// accepted specific gravity at the warmest accepted temperature; salt per litre 100 near freezing;
// a change-water salinity beyond reach runs the conductivity search to its ceiling.
void WorstMassDensityRefused(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SalinityFromMassDensity(10000, 25));
}
BENCHMARK(WorstMassDensityRefused)->Unit(benchmark::kMillisecond);

void WorstGravity(benchmark::State& state)
{
    for (auto _ : state) {
        const auto s = SalinityFromSpecificGravity(1.1, 99.9);
        benchmark::DoNotOptimize(ConductivityFromSalinity(*s, 99.9));
    }
}
BENCHMARK(WorstGravity)->Unit(benchmark::kMillisecond);

void WorstSaltPerLitre(benchmark::State& state)
{
    for (auto _ : state) {
        const auto s = SalinityFromSaltPerLitre(100, 0.1);
        benchmark::DoNotOptimize(ConductivityFromSalinity(*s, 0.1));
    }
}
BENCHMARK(WorstSaltPerLitre)->Unit(benchmark::kMillisecond);

void WorstConductivitySearchRefused(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ConductivityFromSalinity(1e6, 25));
}
BENCHMARK(WorstConductivitySearchRefused)->Unit(benchmark::kMillisecond);

void WaterChangeNewWater(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(WaterChange::NewWaterSalinity(33, 35, 25, 100, 10, 25));
}
BENCHMARK(WaterChangeNewWater)->Unit(benchmark::kMillisecond);

} // namespace
