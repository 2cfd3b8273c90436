// How long one keystroke in "Pompes de remontée" takes: the head loss, the choice among the catalogue's
// pumps in either mode, the list refilled and sorted, and the graph of a selected row redrawn. It must
// stay well below a frame (16 ms) at 500 pumps.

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

// 500 invented pumps from our sample's shapes, each curve scaled in head and flow.
QStringList Generated(int count)
{
    const QStringList samples = PumpFixture::SampleLines();
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QStringList f = samples[i % samples.size()].split(u';');
        const double k = 0.8 + (i % 7) * 0.1;
        f[1] = f[1] + QStringLiteral(" %1").arg(i);
        f[2] = QString::number(int(f[2].toDouble() * k));
        f[3] = QString::number(f[3].toDouble() * k);
        f[5] = QString::number(f[5].toDouble() / k, 'g', 9);
        lines << f.join(u';');
    }
    return lines;
}

// The choice alone, without the window: the head loss at each step, the matches and the sort.
void Choice(benchmark::State& state, bool fullSpeed)
{
    TestEnv::Fresh();
    PumpFixture::WritePumps(Generated(500));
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
    PumpFixture::WritePumps(Generated(500));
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
