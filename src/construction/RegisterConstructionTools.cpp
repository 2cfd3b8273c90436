#include "RegisterConstructionTools.h"

void RegisterConstructionTools()
{
}
