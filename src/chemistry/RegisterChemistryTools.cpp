#include "RegisterChemistryTools.h"

#include "CaMgKH.h"
#include "Supplementation.h"
#include "shell/ToolTable.h"

void RegisterChemistryTools()
{
    RegisterToolWindow("CaMgKH", [] { return new CaMgKH; });
    RegisterToolWindow("Supplementation", [] { return new Supplementation; });
}
