#include "RegisterLabTools.h"

void RegisterLabTools()
{
}
