/*
 * Gives the tool table a name and a factory for each of the five construction windows, so that a
 * window is built only when its factory is called.
 */
#include "RegisterConstructionTools.h"

#include "Debitmetre.h"
#include "Pompes.h"
#include "Portafo.h"
#include "Surverse.h"
#include "Verre.h"
#include "shell/tool/ToolTable.h"

void RegisterConstructionTools()
{
    RegisterToolWindow("Verre", [] { return new Verre; });
    RegisterToolWindow("Portafo", [] { return new Portafo; });
    RegisterToolWindow(QStringLiteral("Pompes"), [] { return new Pompes; });
    RegisterToolWindow("Surverse", [] { return new Surverse; });
    RegisterToolWindow("Debitmetre", [] { return new Debitmetre; });
}
