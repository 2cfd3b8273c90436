#pragma once

// Pictograms the chemistry windows put beside hazardous products.

#include <QPixmap>

// The corrosive-hazard pictogram, 32 × 32: a red-edged diamond with a drop falling on a bar.
QPixmap CorrosivePictogram();
