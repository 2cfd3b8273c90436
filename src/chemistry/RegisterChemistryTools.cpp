#include "RegisterChemistryTools.h"

void RegisterChemistryTools()
{
}
