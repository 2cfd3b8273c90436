// How long one keystroke in "Pompes de remontée" takes: the head loss, the choice among the catalogue's
// pumps in either mode, the list refilled and sorted, and the graph of a selected row redrawn. It must
// stay well below a frame (16 ms) at 500 pumps.

#include "BenchData.h"

#include "construction/Pompes.h"
#include "construction/PumpFixture.h"
#include "construction/pumpselection.h"
#include "shell/core/Globals.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <benchmark/benchmark.h>

namespace {

// The choice alone, without the window: the head loss at each step, the matches and the sort.
void Choice(benchmark::State& state, bool fullSpeed)
{
    TestEnv::Fresh();
    PumpFixture::WritePumps(BenchData::Pumps(500));
    Pumps::PumpTable table = Pumps::ReadPumpCatalogue(G_DataPath + QStringLiteral("/Pumps.key")).table;
    Pumps::Duty duty;
    duty.V = 740;
    duty.H = 244;
    duty.Q = 2590;
    duty.Hd = 460;
    duty.piping = Pumps::Piping{32, 1652};
    duty.fullSpeed = fullSpeed;
    duty.obsolete = true;
    for (auto _ : state) {
        const auto rows = Pumps::SelectPumps(table, duty);
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_ChoiceReduced500(benchmark::State& state)
{
    Choice(state, false);
}
BENCHMARK(BM_ChoiceReduced500)->Unit(benchmark::kMillisecond);

void BM_ChoiceFullSpeed500(benchmark::State& state)
{
    Choice(state, true);
}
BENCHMARK(BM_ChoiceFullSpeed500)->Unit(benchmark::kMillisecond);

void Keystroke(benchmark::State& state, bool fullSpeed)
{
    TestEnv::Fresh();
    PumpFixture::WritePumps(BenchData::Pumps(500));
    Dialogs::AnswerAll(1);
    Pompes w;
    w.LoadForm();
    if (fullSpeed)
        w.Match[0]->setChecked(true);
    w.Fab[1]->setChecked(true);
    if (w.List->count() > 0)
        w.List->item(0)->setSelected(true);
    int i = 0;
    for (auto _ : state) {
        w.KQ->setText(i++ % 2 ? QStringLiteral("2590") : QStringLiteral("2600"));
        benchmark::DoNotOptimize(w.List->count());
    }
    state.counters["rows"] = w.List->count();
    w.UnloadForm();
}

void BM_KeystrokeReduced500(benchmark::State& state)
{
    Keystroke(state, false);
}
BENCHMARK(BM_KeystrokeReduced500)->Unit(benchmark::kMillisecond);

void BM_KeystrokeFullSpeed500(benchmark::State& state)
{
    Keystroke(state, true);
}
BENCHMARK(BM_KeystrokeFullSpeed500)->Unit(benchmark::kMillisecond);

} // namespace
