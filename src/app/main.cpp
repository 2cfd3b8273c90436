#include "chemistry/RegisterChemistryTools.h"
#include "construction/RegisterConstructionTools.h"
#include "lighting/catalogue/RegisterCatalogueTools.h"
#include "lighting/distribution/RegisterDistributionTools.h"
#include "lighting/led/RegisterLedTools.h"
#include "lighting/photo/RegisterPhotoTools.h"
#include "records/lab/RegisterLabTools.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "shell/launcher/Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pelvarion"));
    QApplication::setApplicationName(QStringLiteral("Pelvarion"));
    RegisterCatalogueTools();
    RegisterDistributionTools();
    RegisterLedTools();
    RegisterPhotoTools();
    RegisterChemistryTools();
    RegisterConstructionTools();
    RegisterLogbookTools();
    RegisterLabTools();
    return RunPelvarion(app);
}
