// The time from the start-up's server steps to the launcher shown, with the local server on loopback
// serving the build's own files, so that a change that slows start-up shows here.

#include "StandInServer.h"
#include "support/TestEnv.h"

#include "shell/core/Globals.h"
#include "shell/launcher/Main.h"
#include "shell/launcher/ServerStartup.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
        const bool goesOn = ServerStartupSteps();
        if (goesOn)
            MainWindow().Form_Load();
        QCoreApplication::processEvents();
        state.PauseTiming();
        MainWindow().hide();
        if (!goesOn)
            state.SkipWithError("the start-up stopped before the launcher");
        state.ResumeTiming();
    }
}
BENCHMARK(StartToLauncher)->Unit(benchmark::kMillisecond);
