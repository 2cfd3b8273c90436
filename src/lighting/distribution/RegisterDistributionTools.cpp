/*
 * Registers two tool windows by name, each with a function returning a new instance.
 */
#include "RegisterDistributionTools.h"

#include "Angles.h"
#include "DimBac.h"
#include "shell/tool/ToolTable.h"

void RegisterDistributionTools()
{
    RegisterToolWindow("Angles", [] { return new Angles; });
    RegisterToolWindow("DimBac", [] { return new DimBac; });
}
