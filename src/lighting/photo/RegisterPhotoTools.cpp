/*
 * Ties four window names to functions that each create a new window of the matching class, so the
 * windows can be opened by name.
 */
#include "RegisterPhotoTools.h"

#include "Luxmetre.h"
#include "Photometre.h"
#include "SpectroCCT.h"
#include "SpectroPhoto.h"
#include "shell/tool/ToolTable.h"

void RegisterPhotoTools()
{
    RegisterToolWindow("SpectroPhoto", [] { return new SpectroPhoto; });
    RegisterToolWindow("SpectroCCT", [] { return new SpectroCCT; });
    RegisterToolWindow("Luxmetre", [] { return new Luxmetre; });
    RegisterToolWindow("Photometre", [] { return new Photometre; });
}
