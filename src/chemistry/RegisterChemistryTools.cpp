#include "RegisterChemistryTools.h"

#include "Salinite.h"
#include "shell/ToolTable.h"

void RegisterChemistryTools()
{
    RegisterToolWindow("Salinite", [] { return new Salinite; });
}
