// The one entry point of every benchmark program: an offscreen application whose data, settings and
// server address point into a temporary folder, so that a benchmark never touches the user's own
// files nor reaches a real server.

#include "support/ShareGuard.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    ShareGuard::StayUnarmed();
    TestEnv::PrepareProcess();
    QApplication app(argc, argv);
    TestEnv::PrepareApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
