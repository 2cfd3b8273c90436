#include "RegisterLedTools.h"

#include "LEDPower.h"
#include "shell/tool/ToolTable.h"

void RegisterLedTools()
{
    RegisterToolWindow(QStringLiteral("LEDPower"), [] { return new LEDPower; });
}
