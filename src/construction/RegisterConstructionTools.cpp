#include "RegisterConstructionTools.h"

#include "Pompes.h"
#include "shell/tool/ToolTable.h"

void RegisterConstructionTools()
{
    RegisterToolWindow(QStringLiteral("Pompes"), [] { return new Pompes; });
}
