#include "RegisterChemistryTools.h"

#include "CaMgKH.h"
#include "Salinite.h"
#include "Supplementation.h"
#include "shell/tool/ToolTable.h"

void RegisterChemistryTools()
{
    RegisterToolWindow("Salinite", [] { return new Salinite; });
    RegisterToolWindow("CaMgKH", [] { return new CaMgKH; });
    RegisterToolWindow("Supplementation", [] { return new Supplementation; });
}
