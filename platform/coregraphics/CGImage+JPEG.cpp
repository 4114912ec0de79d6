// JPEG reading and writing with libjpeg, when the build found it (QB_HAVE_JPEG); otherwise
// JPEG bytes are not an image and encoding gives no bytes.
#include "coregraphics/CGImage.h"

#include <cairo.h>

#ifdef QB_HAVE_JPEG
#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

namespace {
struct ErrorManager {
    // Must stay the first member: libjpeg only knows the address of pub, and onError casts that
    // address back to the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process. Jumping back
// to the caller's setjmp turns a bad image into an ordinary failure result.
void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
void onMessage(j_common_ptr) {}
} // namespace

std::shared_ptr<CGImage> CGImage::createWithJPEGData(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8) return nullptr;
    jpeg_decompress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.output_message = onMessage;
    // Assigned after setjmp and read after a longjmp; without volatile its value would be
    // indeterminate there and the cleanup could miss the surface.
    cairo_surface_t* volatile surface = nullptr;
    // Returns 0 when first reached and 1 when onError jumps here. It has to come before the first
    // libjpeg call that can fail, as the jump needs a filled buffer.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    // Set after jpeg_read_header, which fills in its own default, and before decompression starts.
    // Grayscale files then also arrive as three bytes per pixel, which the row buffer counts on.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (int)info.output_width,
                                         (int)info.output_height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        jpeg_destroy_decompress(&info);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::vector<unsigned char> row(info.output_width * 3);
    while (info.output_scanline < info.output_height) {
        unsigned char* rowp = row.data();
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        unsigned y = info.output_scanline;
        jpeg_read_scanlines(&info, &rowp, 1);
        auto* out = reinterpret_cast<uint32_t*>(data + (size_t)y * stride);
        // Alpha is always 0xFF, so the premultiplied value equals the plain colour: bytes 12, 34,
        // 56 in hex become 0xFF123456.
        for (unsigned x = 0; x < info.output_width; ++x)
            out[x] = 0xFF000000u | (uint32_t(row[x * 3]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) |
                     row[x * 3 + 2];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // The pixels were written behind Cairo's back, so it has to be told before the surface is
    // drawn from.
    cairo_surface_mark_dirty(surface);
    return std::make_shared<CGImage>(surface);
}

std::vector<uint8_t> CGImage::jpegData(double quality) const {
    size_t w = width(), h = height();
    if (w == 0 || h == 0) return {};
    cairo_surface_flush(surface_);
    jpeg_compress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.output_message = onMessage;
    // libjpeg grows the buffer itself; it lives in memory libjpeg writes through a pointer,
    // so it is still known after an error jumps back here.
    struct Destination { unsigned char* buf = nullptr; unsigned long size = 0; } dest;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(dest.buf);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &dest.buf, &dest.size);
    info.image_width = (JDIMENSION)w;
    info.image_height = (JDIMENSION)h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the
    // quantization tables, so the quality has to follow.
    jpeg_set_defaults(&info);
    // Rounds to the nearest whole percent: 0.8 gives 80. A quality of 0 is raised to 1 below, the
    // lowest value libjpeg works with.
    int q = (int)(std::clamp(quality, 0.0, 1.0) * 100 + 0.5);
    jpeg_set_quality(&info, std::max(q, 1), TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(w * 3);
    while (info.next_scanline < h) {
        for (size_t x = 0; x < w; ++x) {
            // Transparent parts go onto white, as an opaque format needs.
            uint32_t p = pixel(x, info.next_scanline);
            uint32_t a = p >> 24;
            for (int k = 0; k < 3; ++k) {
                uint32_t c = (p >> (16 - 8 * k)) & 0xff;
                // Blends the un-premultiplied channel over white, with 127 added to round to
                // nearest: black at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127.
                row[x * 3 + k] = (unsigned char)((c * a + 255 * (255 - a) + 127) / 255);
            }
        }
        unsigned char* rowp = row.data();
        jpeg_write_scanlines(&info, &rowp, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer pointer and size are final only after jpeg_finish_compress. Destroying the
    // compressor does not release this buffer, hence the separate free.
    std::vector<uint8_t> out(dest.buf, dest.buf + dest.size);
    jpeg_destroy_compress(&info);
    std::free(dest.buf);
    return out;
}
#else
std::shared_ptr<CGImage> CGImage::createWithJPEGData(const std::vector<uint8_t>&) { return nullptr; }
std::vector<uint8_t> CGImage::jpegData(double) const { return {}; }
#endif
