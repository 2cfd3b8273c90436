/*
 * Registers the catalogue window under its name with a factory creating it.
 */
#include "RegisterCatalogueTools.h"

#include "Luminaires.h"
#include "shell/tool/ToolTable.h"

void RegisterCatalogueTools()
{
    RegisterToolWindow(QStringLiteral("Luminaires"), [] { return new Luminaires; });
}
