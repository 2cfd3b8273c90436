#include "jpegdata.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio> // jpeglib.h needs FILE and size_t first

extern "C" {
#include <jpeglib.h>
// After jpeglib.h: its configuration decides which messages there are.
#include <jerror.h>
}

namespace Photo {

namespace {

struct Watch {
    jpeg_error_mgr base; // first: the decoder only knows this part
    std::jmp_buf stop;
};

// An error, or a warning that the data is not whole: the reading stops there.
[[noreturn]] void Stop(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Watch*>(info->err)->stop, 1);
}

void Warned(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    switch (info->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
        Stop(info);
    default:
        ++info->err->num_warnings;
    }
}

void Silent(j_common_ptr) {}

} // namespace

bool JpegDataComplete(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    jpeg_decompress_struct info{};
    Watch watch{};
    info.err = jpeg_std_error(&watch.base);
    watch.base.error_exit = Stop;
    watch.base.emit_message = Warned;
    watch.base.output_message = Silent;
    jpeg_create_decompress(&info);
    if (setjmp(watch.stop) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Each block's data is still decoded whole; only its mean is turned into a pixel.
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * JDIMENSION(info.output_components), 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, row, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace Photo
