/*
 * Gathers the registration calls of the eight tool groups behind one function, so that its callers
 * include a single header; a further group needs its include and its call added here.
 */
#include "app/RegisterAllTools.h"

#include "chemistry/RegisterChemistryTools.h"
#include "construction/RegisterConstructionTools.h"
#include "lighting/catalogue/RegisterCatalogueTools.h"
#include "lighting/distribution/RegisterDistributionTools.h"
#include "lighting/led/RegisterLedTools.h"
#include "lighting/photo/RegisterPhotoTools.h"
#include "records/lab/RegisterLabTools.h"
#include "records/logbook/RegisterLogbookTools.h"

void RegisterAllTools()
{
    RegisterCatalogueTools();
    RegisterDistributionTools();
    RegisterLedTools();
    RegisterPhotoTools();
    RegisterChemistryTools();
    RegisterConstructionTools();
    RegisterLogbookTools();
    RegisterLabTools();
}
