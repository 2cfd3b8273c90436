#include "RegisterLedTools.h"

void RegisterLedTools()
{
}
