#include "Startup.h"

#include "Globals.h"
#include "Log.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStandardPaths>

int RunPelvarion(QApplication& app)
{
    G_DataPath = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pelvarion");
    QDir().mkpath(G_DataPath + QStringLiteral("/Stats"));
    G_TraceIndex = -1;
    LogEntry(QStringLiteral("Start Log"), {}, {});
    QLabel placeholder(QStringLiteral("Pelvarion"));
    placeholder.resize(400, 200);
    placeholder.show();
    return app.exec();
}
