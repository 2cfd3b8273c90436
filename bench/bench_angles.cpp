// How long the light-distribution window takes to answer a keystroke in a tank box: the sources laid
// out again, the plan with every spot and figure redrawn, and both bare sections. It must stay within
// a frame (16 ms) for the design layout; the heavy layout (100 × 10 sources on 3 × 3 ramps over the
// largest tank) is recorded and must stay under 50 ms. A whole drawing of the sections too.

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

} // namespace
