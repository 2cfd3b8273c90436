// How long the light-distribution window takes to answer a keystroke in a tank box: the sources laid
// out again, the plan with every spot and figure redrawn, and both bare sections. It must stay within
// a frame (16 ms) for the design layout; the heavy layout (100 × 10 sources on 3 × 3 ramps over the
// largest tank) is recorded and must stay under 50 ms. A whole drawing of the sections too. Then the keys
// of a ramp count and of the tank length under a hundred by a hundred sources on as many ramps as can be
// typed: the plan draws what its picture shows, so each stays a moment however large the counts, and
// however close the ramps lie.

#include "lighting/distribution/Angles.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <benchmark/benchmark.h>

namespace {

Angles* OpenWindow()
{
    TestEnv::Fresh();
    Dialogs::AnswerAll(1);
    auto* w = new Angles;
    w->LoadForm();
    return w;
}

void Keystrokes(benchmark::State& state, Angles* w)
{
    bool flip = false;
    const QString a = w->KL[2]->text(), b = a + QStringLiteral("1");
    for (auto _ : state) {
        w->KL[2]->setText(flip ? a : b); // the box's change handler runs at once, as for a typed key
        flip = !flip;
    }
    state.counters["lit"] = static_cast<double>(w->LitCount);
}

void BM_KeystrokeDesign(benchmark::State& state)
{
    Angles* w = OpenWindow();
    w->Allumer_Click();
    Keystrokes(state, w);
    delete w;
}
BENCHMARK(BM_KeystrokeDesign)->Unit(benchmark::kMillisecond);

void BM_KeystrokeHeavy(benchmark::State& state)
{
    Angles* w = OpenWindow();
    w->KL[1]->setText(QStringLiteral("1000"));
    w->KL[2]->setText(QStringLiteral("1000"));
    w->KH->setText(QStringLiteral("80"));
    w->KE->setText(QStringLiteral("70"));
    w->KDs[1]->setText(QStringLiteral("10"));
    w->KN[1]->setText(QStringLiteral("100"));
    w->KN[2]->setText(QStringLiteral("10"));
    w->KDs[2]->setText(QStringLiteral("10"));
    w->KR[1]->setText(QStringLiteral("3"));
    w->KR[2]->setText(QStringLiteral("3"));
    w->KDr[1]->setText(QStringLiteral("5"));
    w->KDr[2]->setText(QStringLiteral("30"));
    w->Allumer_Click();
    for (std::size_t k = 1; k < w->Src.size(); ++k)
        w->Src[k].Angle = static_cast<short>(state.range(0));
    Keystrokes(state, w);
    delete w;
}
BENCHMARK(BM_KeystrokeHeavy)->Arg(45)->Arg(120)->Unit(benchmark::kMillisecond);

// "Dessiner" on the design layout, every layer: it must end well under a second. Esc is looked at
// before each source, at most 15 ms apart.
void BM_DrawDesign(benchmark::State& state)
{
    Angles* w = OpenWindow();
    w->Allumer_Click();
    w->LimRef->setChecked(true);
    w->Contour->setChecked(true);
    for (auto _ : state)
        w->Calcul_Click();
    delete w;
}
BENCHMARK(BM_DrawDesign)->Unit(benchmark::kMillisecond);

// "Auto" on the design tank for 12 sources, and the optimal angle: each well under a second.
void BM_AutoLayout(benchmark::State& state)
{
    Angles* w = OpenWindow();
    w->Mode[1]->setChecked(true);
    w->SrcNum->setText(QStringLiteral("12"));
    for (auto _ : state) {
        w->SrcNum->setText(QStringLiteral("12"));
        w->Auto();
    }
    delete w;
}
BENCHMARK(BM_AutoLayout)->Unit(benchmark::kMillisecond);

void BM_OptimalAngle(benchmark::State& state)
{
    Angles* w = OpenWindow();
    w->Allumer_Click();
    for (auto _ : state)
        w->Aopt_Click();
    delete w;
}
BENCHMARK(BM_OptimalAngle)->Unit(benchmark::kMillisecond);

// One ramp of 100 x 100 sources 10 cm apart over the largest tank, every source lit: the most the
// source boxes take.
Angles* HundredByHundred()
{
    Angles* w = OpenWindow();
    w->KL[1]->setText(QStringLiteral("1000"));
    w->KL[2]->setText(QStringLiteral("1000"));
    w->KDs[1]->setText(QStringLiteral("10"));
    w->KDs[2]->setText(QStringLiteral("10"));
    w->KN[1]->setText(QStringLiteral("100"));
    w->KN[2]->setText(QStringLiteral("100"));
    w->Allumer_Click();
    return w;
}

// A key in "Nombre de rampes" under those sources: the count typed so far (range 0, and one more at every
// other key), the ramps range(1) mm apart. The plan draws what its picture can show, whatever the count.
void BM_KeystrokeRampCount(benchmark::State& state)
{
    Angles* w = HundredByHundred();
    w->KDr[1]->setText(QString::number(state.range(1) / 10.0));
    const QString a = QString::number(state.range(0)), b = QString::number(state.range(0) + 1);
    bool flip = false;
    for (auto _ : state) {
        w->KR[1]->setText(flip ? a : b);
        flip = !flip;
    }
    state.counters["lit"] = static_cast<double>(w->LitCount);
    state.counters["drawn"] = static_cast<double>(w->PlanItemsDrawn);
    delete w;
}
BENCHMARK(BM_KeystrokeRampCount)
    ->Args({1, 0})
    ->Args({12, 0})
    ->Args({123, 0})
    ->Args({1234, 0})
    ->Args({123456, 0})
    ->Args({5, 500})
    ->Args({1000, 50})
    ->Args({1000, 2})
    ->Unit(benchmark::kMillisecond);

// The same key with the ramps 1 mm apart, under range(0) ramps: ten copies of the ramp lie within a pixel
// or a few of one another. range(1) = 0 draws every copy item by item, as the plan did before it drew
// one copy and laid it over the others, for comparison.
void BM_KeystrokeRampCountClose(benchmark::State& state)
{
    Angles* w = HundredByHundred();
    if (state.range(1) == 0)
        w->PlanShareFrom = 0;
    w->KDr[1]->setText(QStringLiteral("0.1"));
    const QString a = QString::number(state.range(0)), b = QString::number(state.range(0) + 1);
    bool flip = false;
    for (auto _ : state) {
        w->KR[1]->setText(flip ? a : b);
        flip = !flip;
    }
    state.counters["drawn"] = static_cast<double>(w->PlanItemsDrawn);
    delete w;
}
BENCHMARK(BM_KeystrokeRampCountClose)
    ->ArgsProduct({{9, 12, 123, 1234}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// The keys of "9", then of "1234", typed in "Nombre de rampes" with the ramps 1 mm apart: each key sets
// another count, so no two keys in a row draw the same plan. range(0) as range(1) above.
void BM_KeystrokeRampCountCloseTyped(benchmark::State& state)
{
    Angles* w = HundredByHundred();
    if (state.range(0) == 0)
        w->PlanShareFrom = 0;
    w->KDr[1]->setText(QStringLiteral("0.1"));
    const QStringList keys{QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("12"),
                           QStringLiteral("123"), QStringLiteral("1234")};
    qsizetype next = 0;
    for (auto _ : state) {
        w->KR[1]->setText(keys[next]);
        next = (next + 1) % keys.size();
    }
    state.counters["drawn"] = static_cast<double>(w->PlanItemsDrawn);
    delete w;
}
BENCHMARK(BM_KeystrokeRampCountCloseTyped)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
