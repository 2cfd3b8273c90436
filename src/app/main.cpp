#include "app/RegisterAllTools.h"
#include "shell/core/Language.h"
#include "shell/launcher/Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pelvarion"));
    QApplication::setApplicationName(QStringLiteral("Pelvarion"));
    LoadFrenchTranslations();
    RegisterAllTools();
    return RunPelvarion(app);
}
