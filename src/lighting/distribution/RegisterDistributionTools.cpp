#include "RegisterDistributionTools.h"

void RegisterDistributionTools()
{
}
