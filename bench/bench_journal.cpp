// How long the journal takes: a thousand entries must stay well under a second (an entry that waited
// for the disk took some 4 ms), and "Choix luminaire" opening a catalogue of 2 000 damaged lines must
// not freeze (one journal entry for them all).

#include "lighting/catalogue/CatalogueFixture.h"
#include "lighting/catalogue/Luminaires.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QListWidget>
#include <benchmark/benchmark.h>

namespace {

void BM_ThousandJournalEntries(benchmark::State& state)
{
    TestEnv::Fresh();
    for (auto _ : state) {
        for (int k = 0; k < 1000; ++k)
            LogEntry(QStringLiteral("Form_Load dans Luminaires"), QString(),
                     QStringLiteral("Ramps.key ligne %1 ignorée : trop peu de champs").arg(k));
        state.PauseTiming();
        QFile::remove(LogFilePath());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ThousandJournalEntries)->Unit(benchmark::kMillisecond);

// The window opened over a catalogue whose 2 000 lines are damaged (half cut records, half lines that
// do not decode), around two good ones.
void BM_OpenDamagedCatalogue(benchmark::State& state)
{
    TestEnv::Fresh();
    G_HideSelectionWarning = true;
    QStringList lines{QStringLiteral("Essai - Bonne;90;100;15000;7000;80;\\;90")};
    QList<QByteArray> raw;
    for (int k = 0; k < 1000; ++k) {
        lines << QStringLiteral("Essai - Coupée %1;90;100").arg(k);
        raw << QByteArray(80, char(0x00));
    }
    raw << CatalogueFixture::Encrypt(QStringLiteral("Essai - Autre;90;100;15000;7000;80;\\;90"));
    CatalogueFixture::WriteRamps(lines, raw);
    Dialogs::AnswerAll(1);
    for (auto _ : state) {
        Luminaires w;
        w.LoadForm();
        benchmark::DoNotOptimize(w.List->count());
        w.UnloadForm();
    }
}
BENCHMARK(BM_OpenDamagedCatalogue)->Unit(benchmark::kMillisecond);

} // namespace
