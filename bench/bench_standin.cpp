// How long the file dialog's stand-in for a share's folder takes to make: ten thousand names must be
// made well under a second (each name went through the writer of whole files, which lists the
// folder: 6 000 names took 23 s, on the window thread, before the dialog showed).

#include "shell/files/StandIn.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

void BM_StandInOfAFolder(benchmark::State& state)
{
    TestEnv::Fresh();
    QList<FolderEntry> entries;
    for (int k = 0; k < state.range(0); ++k)
        entries.append({QStringLiteral("Relevé %1.par").arg(k), k % 50 == 0 ? EntryKind::Folder : EntryKind::File});
    for (auto _ : state) {
        auto standIn = std::make_unique<StandInFolder>();
        int error = 0;
        benchmark::DoNotOptimize(standIn->Make(error) &&
                                 FillStandIn(standIn->Path() + QStringLiteral("/Bacs"), entries, error));
        // Removed as the dialog closes: the window thread only gives it up.
        standIn.reset();
    }
}
BENCHMARK(BM_StandInOfAFolder)->Arg(300)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
