/*
 * Owns one Cairo image surface per CGImage and moves pictures between that surface and encoded
 * bytes. A file is read whole, then its bytes are tried as PNG and after that as JPEG. The PNG
 * path feeds Cairo through readBytes and passes the result to toARGB, so that pixel can count on
 * four bytes per pixel; encoding runs the other way, with writeBytes collecting the output.
 * Surfaces that Cairo decodes or creates blank are checked for an error status before a CGImage
 * takes them over.
 */
#include "coregraphics/CGImage.h"

#include <cairo.h>

#include <cstring>
#include <fstream>
#include <iterator>

CGImage::CGImage(cairo_surface_t* surface) : surface_(surface) {}

CGImage::~CGImage() {
    if (surface_) cairo_surface_destroy(surface_);
}

size_t CGImage::width() const { return (size_t)cairo_image_surface_get_width(surface_); }
size_t CGImage::height() const { return (size_t)cairo_image_surface_get_height(surface_); }

uint32_t CGImage::pixel(size_t x, size_t y) const {
    if (x >= width() || y >= height()) return 0;
    // Finishes pending drawing, so that the memory read below holds the current pixels.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    uint32_t p;
    // Copies a native-endian 32-bit value, so the shifts below find alpha in the top byte on
    // either byte order. The stride is in bytes and may exceed width * 4.
    std::memcpy(&p, data + y * stride + x * 4, 4);
    uint32_t a = p >> 24;
    if (a == 0) return 0;
    // Undoes the premultiplication, rounding to nearest: a stored 64 at alpha 128 gives (64 * 255
    // + 64) / 128 = 128. The cap keeps a channel larger than its alpha from spilling into the next
    // one.
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    uint32_t r = un((p >> 16) & 0xff), g = un((p >> 8) & 0xff), b = un(p & 0xff);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

namespace {
struct ReadCursor {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* cur = static_cast<ReadCursor*>(closure);
    // The position never passes the end, so the subtraction cannot wrap; a truncated file ends in
    // a read error, not a short read.
    if (cur->bytes->size() - cur->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, cur->bytes->data() + cur->at, length);
    cur->at += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::vector<uint8_t>*>(closure)->insert(
        static_cast<std::vector<uint8_t>*>(closure)->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Any decoded surface is turned into ARGB32 so pixels and drawing behave the same everywhere.
cairo_surface_t* toARGB(cairo_surface_t* s) {
    // Takes over the caller's reference: the surface is either handed back as it is or destroyed
    // after being copied, so the caller must use only the result.
    if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) return s;
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return out;
}
} // namespace

std::shared_ptr<CGImage> CGImage::createWithPNGData(const std::vector<uint8_t>& bytes) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) return nullptr;
    ReadCursor cur{&bytes};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readBytes, &cur);
    // Cairo reports failure through the status of a surface that is never null, and that error
    // surface is released like a normal one.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return std::make_shared<CGImage>(toARGB(s));
}

std::shared_ptr<CGImage> CGImage::createWithData(const std::vector<uint8_t>& bytes) {
    if (auto png = createWithPNGData(bytes)) return png;
    return createWithJPEGData(bytes);
}

std::shared_ptr<CGImage> CGImage::createWithContentsOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return createWithData(bytes);
}

std::vector<uint8_t> CGImage::pngData() const {
    std::vector<uint8_t> out;
    // Bytes written before a failure are dropped, so a caller never gets half a PNG.
    if (cairo_surface_write_to_png_stream(surface_, writeBytes, &out) != CAIRO_STATUS_SUCCESS)
        out.clear();
    return out;
}

std::shared_ptr<CGImage> CGImage::createBlank(size_t width, size_t height) {
    // Cairo clears a new image surface to zero, which in ARGB32 is fully transparent.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (int)width, (int)height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return std::make_shared<CGImage>(s);
}
