// How long the tank-dimension window takes to answer a keystroke in the ramp height: the tank worked
// out again and the top view redrawn, for one ramp and for the largest grid (10 × 10 ramps of a
// 60-source model), and for that grid under a long height, whose lit zones are far larger than the
// view. It must stay within a frame (16 ms).

#include "lighting/catalogue/CatalogueFixture.h"
#include "lighting/distribution/DimBac.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

DimBac* OpenWindow(int n1, int n2)
{
    TestEnv::Fresh();
    Dialogs::AnswerAll(1);
    CatalogueFixture::WriteRamps({"Essai - Rampe;100;50;14000;10000;120;Essai\\Rampe;90"});
    QList<std::array<int, 4>> sources;
    for (int i = 0; i < 60; ++i)
        sources.append({i * 16, (i % 6) * 20, 1 + i % 3, 90});
    CatalogueFixture::WriteFile(G_DataPath + "/Templates/Essai/Rampe.par",
                                CatalogueFixture::ModelText(sources));
    auto* w = new DimBac;
    w->LoadForm();
    w->Rampe->setCurrentIndex(1);
    w->Ramps[1]->setText(QString::number(n1));
    w->Ramps[2]->setText(QString::number(n2));
    return w;
}

void Keystrokes(benchmark::State& state, int n1, int n2, const QString& height = {})
{
    DimBac* w = OpenWindow(n1, n2);
    if (!height.isEmpty())
        w->H->setText(height);
    const QString a = w->H->text(), b = a + QStringLiteral("5");
    bool flip = false;
    for (auto _ : state) {
        w->H->setText(flip ? a : b); // the box's change handler runs at once, as for a typed key
        flip = !flip;
    }
    delete w;
}

void BM_KeystrokeOneRamp(benchmark::State& state)
{
    Keystrokes(state, 1, 1);
}
BENCHMARK(BM_KeystrokeOneRamp)->Unit(benchmark::kMillisecond);

void BM_KeystrokeHundredRamps(benchmark::State& state)
{
    Keystrokes(state, 10, 10);
}
BENCHMARK(BM_KeystrokeHundredRamps)->Unit(benchmark::kMillisecond);

void BM_KeystrokeHundredRampsLongHeight(benchmark::State& state)
{
    Keystrokes(state, 10, 10, QStringLiteral("139652"));
}
BENCHMARK(BM_KeystrokeHundredRampsLongHeight)->Unit(benchmark::kMillisecond);

} // namespace
