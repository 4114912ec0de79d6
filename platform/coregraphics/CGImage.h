#pragma once
// A bitmap image: a Cairo ARGB32 image surface (premultiplied alpha), sized in pixels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

class CGImage {
public:
    // Takes over one reference of `surface` (an image surface).
    explicit CGImage(cairo_surface_t* surface);
    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    cairo_surface_t* surface() const { return surface_; }
    size_t width() const;
    size_t height() const;
    // The pixel at (x, y) as 0xAARRGGBB, un-premultiplied; 0 outside the image.
    uint32_t pixel(size_t x, size_t y) const;

    // Decoding: null when the bytes or the file are not an image we read (PNG, JPEG).
    static std::shared_ptr<CGImage> createWithPNGData(const std::vector<uint8_t>& bytes);
    static std::shared_ptr<CGImage> createWithJPEGData(const std::vector<uint8_t>& bytes);
    static std::shared_ptr<CGImage> createWithData(const std::vector<uint8_t>& bytes);
    static std::shared_ptr<CGImage> createWithContentsOfFile(const std::string& path);
    // Encoding: empty on failure. `quality` is 0..1.
    std::vector<uint8_t> pngData() const;
    std::vector<uint8_t> jpegData(double quality) const;
    // A new image of the given pixel size, transparent.
    static std::shared_ptr<CGImage> createBlank(size_t width, size_t height);

private:
    cairo_surface_t* surface_;
};
using CGImageRef = std::shared_ptr<CGImage>;

inline size_t CGImageGetWidth(const CGImageRef& i) { return i ? i->width() : 0; }
inline size_t CGImageGetHeight(const CGImageRef& i) { return i ? i->height() : 0; }
inline CGImageRef CGImageRetain(const CGImageRef& i) { return i; }
inline void CGImageRelease(const CGImageRef&) {}
