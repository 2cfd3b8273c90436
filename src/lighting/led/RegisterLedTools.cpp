/*
 * Registers the two LED windows by name, each with a function that creates a new one.
 */
#include "RegisterLedTools.h"

#include "LEDPower.h"
#include "RODavovor.h"
#include "shell/tool/ToolTable.h"

void RegisterLedTools()
{
    RegisterToolWindow(QStringLiteral("LEDPower"), [] { return new LEDPower; });
    RegisterToolWindow(QStringLiteral("RODavovor"), [] { return new RODavovor; });
}
