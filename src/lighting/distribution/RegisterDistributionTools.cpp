#include "RegisterDistributionTools.h"

#include "Angles.h"
#include "shell/tool/ToolTable.h"

void RegisterDistributionTools()
{
    RegisterToolWindow("Angles", [] { return new Angles; });
}
