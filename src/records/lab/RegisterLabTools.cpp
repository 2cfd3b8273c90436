/*
 * Registers the tool window "ICP" with a factory that creates it on request.
 */
#include "RegisterLabTools.h"

#include "ICP.h"
#include "shell/tool/ToolTable.h"

void RegisterLabTools()
{
    RegisterToolWindow("ICP", [] { return new ICP; });
}
