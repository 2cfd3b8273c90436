#include "RegisterCatalogueTools.h"

void RegisterCatalogueTools()
{
}
