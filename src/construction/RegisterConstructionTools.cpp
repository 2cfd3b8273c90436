#include "RegisterConstructionTools.h"

#include "Debitmetre.h"
#include "Portafo.h"
#include "Verre.h"
#include "shell/tool/ToolTable.h"

void RegisterConstructionTools()
{
    RegisterToolWindow("Verre", [] { return new Verre; });
    RegisterToolWindow("Portafo", [] { return new Portafo; });
    RegisterToolWindow("Debitmetre", [] { return new Debitmetre; });
}
