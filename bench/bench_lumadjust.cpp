// How long one keystroke or cursor step takes in the colour-temperature adjustment and in the
// combination: each runs a goal search or a recomputation and redraws the sample. Both must stay
// well below a frame (16 ms).

#include "lighting/catalogue/LuMulti.h"
#include "lighting/catalogue/LumAdjust.h"
#include "shell/core/Globals.h"
#include "shell/formulas/LightFormulas.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

LumAdjust* Opened(float percent)
{
    TestEnv::Fresh();
    Dialogs::AnswerAll(2); // "Non" to pushing the blue channel, OK to the rest
    G_WhiteLedCct = MixCct(0);
    G_AdjustWaterHeight = QStringLiteral("60");
    LumAdjust* w = LumAdjustWindow();
    w->LuxTop = 12000;
    w->PARTop = 300;
    w->Percent = percent;
    w->NativCCT = 15000;
    w->InputCCT = 15000;
    w->Make = QStringLiteral("Banc - Bicolore");
    w->LoadForm();
    w->Form_Activate();
    return w;
}

// A goal typed: the search from blue 0 % and the results drawn.
void BM_AdjustGoalKeystroke(benchmark::State& state)
{
    LumAdjust* w = Opened(0.8f);
    int i = 0;
    for (auto _ : state) {
        w->Goal->setText(i++ % 2 ? QStringLiteral("12000") : QStringLiteral("13000"));
        benchmark::DoNotOptimize(w->MixCctValue);
    }
    w->UnloadForm();
}
BENCHMARK(BM_AdjustGoalKeystroke)->Unit(benchmark::kMillisecond);

// The longest search: a goal no setting reaches, the first pass to blue 100 % and the question.
void BM_AdjustUnreachableGoal(benchmark::State& state)
{
    LumAdjust* w = Opened(1);
    int i = 0;
    for (auto _ : state) {
        w->Goal->setText(i++ % 2 ? QStringLiteral("1E25") : QStringLiteral("1E26"));
        benchmark::DoNotOptimize(w->MixCctValue);
    }
    w->UnloadForm();
}
BENCHMARK(BM_AdjustUnreachableGoal)->Unit(benchmark::kMillisecond);

// One step of a cursor.
void BM_AdjustCursorStep(benchmark::State& state)
{
    LumAdjust* w = Opened(0.8f);
    int i = 0;
    for (auto _ : state) {
        w->CursorWhite->setValue(i++ % 2 ? 10 : 11);
        benchmark::DoNotOptimize(w->MixCctValue);
    }
    w->UnloadForm();
}
BENCHMARK(BM_AdjustCursorStep)->Unit(benchmark::kMillisecond);

// A count typed into the combination: the common setting and every row again.
void BM_CombinationCountKeystroke(benchmark::State& state)
{
    TestEnv::Fresh();
    Dialogs::AnswerAll(1);
    G_MultiUnitPower = {0, 150, 60, 90};
    G_MultiUnitFlux = {0, 16000, 5000, 9000};
    G_MultiUnitPpf = {0, 200, 80, 0};
    G_MultiRequiredFlux = QStringLiteral(" 27 000");
    LuMulti* w = LuMultiWindow();
    w->LoadForm();
    for (int n = 1; n <= 3; ++n)
        w->Make[size_t(n)]->setText(QStringLiteral("Banc - Type %1").arg(n));
    w->Surface->setText(QStringLiteral("1.35"));
    w->He->setText(QStringLiteral("60"));
    w->Form_Activate();
    int i = 0;
    for (auto _ : state) {
        w->Nbre[2]->setText(i++ % 2 ? QStringLiteral("2") : QStringLiteral("3"));
        benchmark::DoNotOptimize(w->Flux[0]->text());
    }
    w->UnloadForm();
}
BENCHMARK(BM_CombinationCountKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace
