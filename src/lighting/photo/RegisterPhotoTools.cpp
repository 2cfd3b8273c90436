#include "RegisterPhotoTools.h"

void RegisterPhotoTools()
{
}
