// How long one keystroke in "Choix luminaire" takes: a full selection over the catalogue, the list
// refilled and sorted. It must stay well below a frame (16 ms) at 2 000 luminaires.

#include "BenchData.h"

#include "lighting/catalogue/CatalogueFixture.h"
#include "lighting/catalogue/LuminaireSelection.h"
#include "lighting/catalogue/Luminaires.h"
#include "shell/formulas/LightFormulas.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <benchmark/benchmark.h>

namespace {

// Takes the records through the disk, so the selection works on what the catalogue reader
// produces. The ramps file and the templates have to be in place before the two reads, and
// ReadModels then works on the records already read, taking its data from the same folder. Callers
// run TestEnv::Fresh() first.
std::vector<LuminaireRecord> Records(const QStringList& lines)
{
    CatalogueFixture::WriteRamps(lines);
    CatalogueFixture::CopySampleTemplates();
    RampsFile f = ReadRampsFile(G_DataPath + QStringLiteral("/Ramps.key"));
    ReadModels(f.records, G_DataPath);
    return f.records;
}

SelectionInputs Inputs()
{
    SelectionInputs in;
    in.requiredFlux = 26700;
    in.whiteLedCct = MixCct(0);
    in.maxLum = 999;
    in.maxPercent = 100;
    return in;
}

// The records are ready before the loop, so no file access is timed. Each pass builds its rows
// anew, which gives SortRows the selection's own order instead of a list the previous pass had
// already sorted.
void SelectAndSort(benchmark::State& state, std::vector<LuminaireRecord> records)
{
    const SelectionInputs in = Inputs();
    for (auto _ : state) {
        std::vector<ListRow> rows = RunSelection(records, in);
        SortRows(rows, 4);
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_SelectionSample(benchmark::State& state)
{
    TestEnv::Fresh();
    SelectAndSort(state, Records(CatalogueFixture::SampleLines()));
}
BENCHMARK(BM_SelectionSample)->Unit(benchmark::kMicrosecond);

void BM_Selection2000(benchmark::State& state)
{
    TestEnv::Fresh();
    SelectAndSort(state, Records(BenchData::Luminaires(2000)));
}
BENCHMARK(BM_Selection2000)->Unit(benchmark::kMillisecond);

// The window itself: one character typed into the goal, list refilled and sorted.
void Keystroke(benchmark::State& state, const QStringList& lines, bool goalCct)
{
    TestEnv::Fresh();
    // Set before the window is built and loaded, like the catalogue files and the dialog answer,
    // so that nothing waits for a user during the run.
    G_HideSelectionWarning = true;
    CatalogueFixture::WriteRamps(lines);
    CatalogueFixture::CopySampleTemplates();
    Dialogs::AnswerAll(1);
    Luminaires w;
    w.LoadForm();
    w.MaxLum->setText(QStringLiteral("999"));
    if (goalCct)
        w.ColTemp[1]->setChecked(true);
    // The counter alternates two texts because QLineEdit signals textChanged only when the text
    // differs: for LuxMid, pass 0 types 14100, pass 1 types 14000, pass 2 types 14100 again. One
    // repeated value would leave later passes with nothing to recompute.
    int i = 0;
    for (auto _ : state) {
        if (goalCct)
            w.GoalCCT->setText(i++ % 2 ? QStringLiteral("15000") : QStringLiteral("14000"));
        else
            w.LuxMid->setText(i++ % 2 ? QStringLiteral("14000") : QStringLiteral("14100"));
        benchmark::DoNotOptimize(w.List->count());
    }
    w.UnloadForm();
}

void BM_KeystrokeSample(benchmark::State& state)
{
    Keystroke(state, CatalogueFixture::SampleLines(), false);
}
BENCHMARK(BM_KeystrokeSample)->Unit(benchmark::kMillisecond);

void BM_Keystroke2000(benchmark::State& state)
{
    Keystroke(state, BenchData::Luminaires(2000), false);
}
BENCHMARK(BM_Keystroke2000)->Unit(benchmark::kMillisecond);

// Same catalogue size as BM_Keystroke2000, but typed into GoalCCT with ColTemp[1] checked, so the
// two goals can be compared.
void BM_GoalCctKeystroke2000(benchmark::State& state)
{
    Keystroke(state, BenchData::Luminaires(2000), true);
}
BENCHMARK(BM_GoalCctKeystroke2000)->Unit(benchmark::kMillisecond);

} // namespace
