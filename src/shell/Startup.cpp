/*
 * Sets up the data path and log first; a false from the server steps or the form load then ends
 * the run with 0.
 */
#include "Startup.h"

#include "Globals.h"
#include "Log.h"

#include <QApplication>
#include <QDir>
#include "Main.h"
#include "ServerStartup.h"
#include <QStandardPaths>

int RunPelvarion(QApplication& app)
{
    G_DataPath = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pelvarion");
    // Usage writes no record while this folder is missing.
    QDir().mkpath(G_DataPath + QStringLiteral("/Stats"));
    G_TraceIndex = -1;
    LogEntry(QStringLiteral("Start Log"), {}, {});
    if (!ServerStartupSteps())
        return 0;
    if (!MainWindow().Form_Load())
        return 0;
    return app.exec();
}
