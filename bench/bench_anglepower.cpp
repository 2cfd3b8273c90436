// How long the ramp power dialog takes to answer a key on its slider: the power text, the light it
// gives and the eight lux and PAR figures written again. It must stay well within a frame (16 ms).

#include "lighting/distribution/AnglePower.h"
#include "shell/core/Globals.h"
#include "support/ShareGuard.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

void BM_PowerSliderKey(benchmark::State& state)
{
    TestEnv::Fresh();
    G_LumFlux = QStringLiteral(" 16000");
    G_LumPPF = QStringLiteral(" 230");
    G_PowerLight = QStringLiteral(" 80/ 86");
    AnglePower dialog;
    dialog.Form_Load();
    dialog.KR->setText(QStringLiteral(" 9"));
    dialog.Stot->setText(QStringLiteral(" 10"));
    dialog.Secl->setText(QStringLiteral(" 7.5"));
    dialog.Heau->setText(QStringLiteral("70"));
    dialog.Form_Activate();
    bool flip = false;
    for (auto _ : state) {
        // One step of the slider, as an arrow key gives it; its change handlers run at once.
        dialog.Cursor->setValue(flip ? 20 : 21);
        flip = !flip;
    }
    benchmark::DoNotOptimize(dialog.Lux[3]->text());
}
BENCHMARK(BM_PowerSliderKey)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    ShareGuard::StayUnarmed();
    TestEnv::PrepareProcess();
    QApplication app(argc, argv);
    TestEnv::PrepareApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
