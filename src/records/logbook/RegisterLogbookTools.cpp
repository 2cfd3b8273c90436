#include "RegisterLogbookTools.h"

void RegisterLogbookTools()
{
}
