#pragma once

// A photograph's JPEG decoded once, by the JPEG decoder itself, which is watched for the data missing
// or damaged as it reads: given data that ends before its picture does, it fills the rest with grey
// and only warns, and that warning refuses the picture. The pixels are those Qt's JPEG reader gives
// (the photo tools decoded through it before), so that every figure read from a photograph stays the
// same: the same decoder with Qt's settings, the same pixel format, the same reduction.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstddef>
#include <functional>

namespace Photo {

// The most memory the decoder may hold for the coefficients of a picture it must read whole before
// it gives a row: a progressive picture, or one whose components come in scans of their own. It keeps
// 128 bytes for each 8 × 8 block of the whole picture, whatever size is asked: 72 MB for a 24-megapixel
// photograph (4:2:0), 150 MB for a 50-megapixel one, 199 MB for one of 8 640 × 5 760 with its colour
// halved one way only (4:2:2). With the picture decoded and its copies, a load stays under 300 MB,
// about twice a real photograph's.
constexpr std::size_t kCoefficientBudget = 200'000'000;

// Decodes the JPEG in `bytes`. Once its header is read, `prepare` gets the size it announces and may
// refuse it (false) or ask for the picture at another size in `scaled` (left empty: its own size);
// nothing of the picture is held before that. A reduced picture is decoded at the nearest eighth of
// its size at or above the one asked, then smoothed to that size. The picture comes as it is stored,
// its EXIF orientation not applied; greyscale in Format_Grayscale8, colour and CMYK in
// Format_RGB32. A null image when the decoder reports an error, the data missing (a segment ending
// early, the file ending early, a restart marker not found) or damaged (a code no table holds, scans
// out of their order), or when the picture would pass Qt's allocation limit for one image. Its other
// warnings (bytes between segments, an unknown version) leave the picture whole. A picture whose
// coefficients would pass kCoefficientBudget is refused from its header, before the decoder holds
// them; `refusal` (when given) then says why, in the keeper's words. Never throws.
QImage DecodeJpeg(const QByteArray& bytes,
                  const std::function<bool(const QSize& announced, QSize& scaled)>& prepare,
                  QString* refusal = nullptr);

} // namespace Photo
