// The time from the start-up's server steps to the launcher and its disclaimer shown, with the local
// server on loopback serving the build's own files, so that a change that slows start-up shows here.
// Every iteration builds its launcher afresh, as a new start of the program does.

#include "StandInServer.h"
#include "support/TestEnv.h"

#include "shell/core/Globals.h"
#include "shell/files/AtomicWrite.h"
#include "shell/launcher/Main.h"
#include "shell/launcher/ServerStartup.h"
#include "shell/net/Transfers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

// The local server lives as long as the program, started by the first run of the benchmark.
static bool ServeBuildFiles()
{
    static QTemporaryDir store;
    static StandInServer server(QStringLiteral(PELVARION_BINARY_DIR) + "/server-root", store.path());
    static const bool started = server.start();
    if (started)
        qputenv("PELVARION_SERVER_ROOT", server.url().toLatin1());
    return started;
}

// Lets the catalogues the launcher refreshes after its disclaimer come in, outside the timing.
static void DrainCatalogues()
{
    QElapsedTimer clock;
    clock.start();
    auto pending = [] {
        for (const QString& name : StartupCatalogues())
            if (SentAhead(ServerFileUrl(name)))
                return true;
        return false;
    };
    while (pending() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

static void StartToLauncher(benchmark::State& state)
{
    if (!ServeBuildFiles()) {
        state.SkipWithError("the local server did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        TestEnv::Fresh();
        Dialogs::AnswerAll(1);
        state.ResumeTiming();
        BeginStartupTransfers();
        auto launcher = std::make_unique<Main>();
        launcher->ShowLauncher();
        const bool goesOn = ServerStartupSteps() && launcher->Form_Load();
        QCoreApplication::processEvents();
        state.PauseTiming();
        DrainCatalogues();
        launcher.reset();
        if (!goesOn)
            state.SkipWithError("the start-up stopped before the launcher");
        state.ResumeTiming();
    }
}
BENCHMARK(StartToLauncher)->Unit(benchmark::kMillisecond);

// A record of the program's own copies grown by damage or by hand (100 MB of lines) costs the start
// no more than the few lines the program writes there.
static void GrownOwnCopiesRecord(benchmark::State& state)
{
    TestEnv::Fresh();
    const QByteArray line =
        QFile::encodeName(G_DataPath + "/Log Book 1/Data autre version 20240101-101010.par") + '\t' +
        QFile::encodeName(G_DataPath + "/Log Book 1/Data.par") + '\n';
    QByteArray record;
    record.reserve(100 * 1024 * 1024 + line.size());
    while (record.size() < 100 * 1024 * 1024)
        record += line;
    for (auto _ : state) {
        state.PauseTiming();
        TestEnv::WriteBytes(G_DataPath + "/.pelvarion-copies", record);
        state.ResumeTiming();
        RemoveOwnCopiesLeft();
    }
}
BENCHMARK(GrownOwnCopiesRecord)->Unit(benchmark::kMillisecond);
