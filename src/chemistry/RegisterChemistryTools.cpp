/*
 * Enters the chemistry windows in the launcher's tool table by name, each with a factory that
 * makes a new window per call. For Osmo and Salinite the name equals the one their constructor
 * gives ToolForm.
 */
#include "RegisterChemistryTools.h"

#include "Balling.h"
#include "CaMgKH.h"
#include "Evapor.h"
#include "KHRAC.h"
#include "Osmo.h"
#include "Salinite.h"
#include "Supplementation.h"
#include "shell/tool/ToolTable.h"

void RegisterChemistryTools()
{
    RegisterToolWindow("Salinite", [] { return new Salinite; });
    RegisterToolWindow("CaMgKH", [] { return new CaMgKH; });
    RegisterToolWindow("Supplementation", [] { return new Supplementation; });
    RegisterToolWindow("Osmo", [] { return new Osmo; });
    RegisterToolWindow("Evapor", [] { return new Evapor; });
    RegisterToolWindow("KHRAC", [] { return new KHRAC; });
    RegisterToolWindow("Balling", [] { return new Balling; });
}
