#pragma once

// The JPEG decoder's own reading of a photograph's coded data. The decoder given data that ends
// before its picture does fills the rest with grey and only warns; read here first, its warning
// refuses the file before the picture is decoded for the window.

#include <QByteArray>

namespace Photo {

// Whether the decoder reads the coded data of every block of the JPEG in `bytes` without reporting
// data missing (a segment ending early, the file ending early, a restart marker not found) or
// damaged (a code no table holds, scans out of their order). Its other warnings (bytes between
// segments, an unknown version) leave the picture whole. The reading is at an eighth of the
// picture's size: every block's data is decoded, but no picture is drawn. Never throws.
bool JpegDataComplete(const QByteArray& bytes);

} // namespace Photo
