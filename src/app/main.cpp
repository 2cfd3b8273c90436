#include "app/RegisterAllTools.h"
#include "shell/launcher/Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pelvarion"));
    QApplication::setApplicationName(QStringLiteral("Pelvarion"));
    RegisterAllTools();
    return RunPelvarion(app);
}
