// How long one keystroke in "Combinaison de LED" takes with all nine rows in use: the figures, the
// colour of the mixture, the chart marks and the whole spectrum graph (3 000 fill slices, nine row
// curves, the reference curves). It must stay well below a frame (16 ms).

#include "lighting/led/LEDPower.h"
#include "lighting/led/LedFixture.h"
#include "lighting/led/RODavovor.h"
#include "lighting/led/ledspectrum.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

// The sample catalogue's LEDs, one per row, each row lit.
void FillNineRows(LEDPower& w)
{
    int row = 1;
    for (int j = 1; j <= w.Catalogue.LedCount && row <= Led::kRows; ++j) {
        if (w.Catalogue.at(j).Name.isEmpty())
            continue;
        w.Source[size_t(row)]->setCurrentIndex(j);
        w.KN[size_t(row)]->setText(QString::number(4 + row));
        w.KI[size_t(row)]->setText(QStringLiteral("600"));
        ++row;
    }
    for (QCheckBox* c : w.Check)
        c->setChecked(false);
}

void BM_KeystrokeNineRows(benchmark::State& state)
{
    TestEnv::Fresh();
    LedFixture::WriteLeds(LedFixture::SampleLines());
    Dialogs::AnswerAll(1);
    LEDPower w;
    w.LoadForm();
    FillNineRows(w);
    int i = 0;
    for (auto _ : state) {
        // One character typed into a count: the figures and the whole graph are redone.
        w.KN[1]->setText(i++ % 2 ? QStringLiteral("12") : QStringLiteral("13"));
        benchmark::DoNotOptimize(w.PURtot->text());
    }
    w.UnloadForm();
}
BENCHMARK(BM_KeystrokeNineRows)->Unit(benchmark::kMillisecond);

void BM_CombineSpectrumNineRows(benchmark::State& state)
{
    TestEnv::Fresh();
    LedFixture::WriteLeds(LedFixture::SampleLines());
    const Led::LedCatalogue cat = Led::ReadLedCatalogue();
    std::array<int, Led::kRows + 1> idx{};
    std::array<double, Led::kRows + 1> irrad{};
    for (int i = 1; i <= Led::kRows; ++i) {
        idx[size_t(i)] = i;
        irrad[size_t(i)] = i;
    }
    for (auto _ : state) {
        const Led::Spectrum s = Led::CombineSpectrum(cat, idx, irrad, 45);
        benchmark::DoNotOptimize(Led::Pur(s, 100));
    }
}
BENCHMARK(BM_CombineSpectrumNineRows)->Unit(benchmark::kMicrosecond);

// "Conception rampe LED": one character typed into the goal illuminance re-runs the whole design
// (both count searches, every total, the driver list shown).
void BM_RampKeystroke(benchmark::State& state)
{
    TestEnv::Fresh();
    LedFixture::WriteLeds(LedFixture::SampleLines());
    Dialogs::AnswerAll(1);
    RODavovor w;
    w.LoadForm();
    w.CCTlab_Click(4);
    int i = 0;
    for (auto _ : state) {
        w.Lux->setText(i++ % 2 ? QStringLiteral("20000") : QStringLiteral("21000"));
        benchmark::DoNotOptimize(w.MCFlux[0]->text());
    }
    w.UnloadForm();
}
BENCHMARK(BM_RampKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
