/*
 * Draws antialiased shapes and scaled pictures into an ARGB picture and saves it as PNG. Every
 * drawing call ends in Blend, which alone applies the clip rectangle and the alpha mix, so shape
 * code may hand it pixels that lie off the picture. Coverage, taken from edge distance or from
 * sub-samples, scales the colour's alpha. The clip set by SetClip lasts until ResetClip, which the
 * constructor also calls. EncodePng builds the file bytes and WritePng stores them through a
 * temporary file.
 */
#include "sim/Canvas.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <zlib.h>

namespace acsim {

namespace {
int Clamp(int v, int lo, int hi) {
    return std::max(lo, std::min(v, hi));
}

// Coverage (0..255) of a pixel whose centre lies dist inside (positive) an edge, one pixel wide smoothing.
int EdgeCoverage(double inside) {
    // Gives half a pixel of smoothing on each side: inside -0.5 gives 0, 0 gives lround(127.5) =
    // 128, and 0.5 or more gives 255.
    return static_cast<int>(std::lround(std::clamp(inside + 0.5, 0.0, 1.0) * 255));
}

double SegmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    // Projects the point onto the segment and clamps it to the ends; a zero-length segment
    // measures the distance to its first point.
    double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

void PutBigEndian(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

// A PNG chunk is the length of the data alone, then the type and the data, then the zlib CRC-32
// over type and data together.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    PutBigEndian(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}
} // namespace

Canvas::Canvas(int width, int height, uint32_t background) : picture_(width, height, background) {
    ResetClip();
}

void Canvas::SetClip(int left, int top, int width, int height) {
    // The rectangle is cut to the picture; a negative width or height leaves right below left, and
    // Blend then draws nothing.
    clipLeft_ = std::max(left, 0);
    clipTop_ = std::max(top, 0);
    clipRight_ = std::min(left + width, picture_.width);
    clipBottom_ = std::min(top + height, picture_.height);
}

void Canvas::ResetClip() {
    clipLeft_ = clipTop_ = 0;
    clipRight_ = picture_.width;
    clipBottom_ = picture_.height;
}

void Canvas::Blend(int x, int y, uint32_t colour, int coverage) {
    if (x < clipLeft_ || y < clipTop_ || x >= clipRight_ || y >= clipBottom_) return;
    // The colour's alpha scaled by coverage, e.g. alpha 255 at coverage 128 gives 128; a colour
    // alpha of 0 or a coverage of 0 returns before the pixel is touched.
    const int alpha = static_cast<int>((colour >> 24) & 0xFF) * Clamp(coverage, 0, 255) / 255;
    if (alpha == 0) return;
    uint32_t& p = picture_.At(x, y);
    auto mix = [alpha](uint32_t under, uint32_t over) {
        // A weighted average rounded to nearest; the pixel written back is always opaque, whatever
        // it was before.
        return (over * alpha + under * (255 - alpha) + 127) / 255;
    };
    const uint32_t r = mix((p >> 16) & 0xFF, (colour >> 16) & 0xFF);
    const uint32_t g = mix((p >> 8) & 0xFF, (colour >> 8) & 0xFF);
    const uint32_t b = mix(p & 0xFF, colour & 0xFF);
    p = 0xFF000000u | r << 16 | g << 8 | b;
}

void Canvas::FillRect(int left, int top, int width, int height, uint32_t colour) {
    // Clamping keeps the loops inside the picture; a negative width or height gives an empty
    // range.
    const int x0 = Clamp(left, 0, picture_.width), x1 = Clamp(left + width, 0, picture_.width);
    const int y0 = Clamp(top, 0, picture_.height), y1 = Clamp(top + height, 0, picture_.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            Blend(x, y, colour);
}

void Canvas::StrokeRect(int left, int top, int width, int height, uint32_t colour, int thickness) {
    // The top and bottom bands span the full width and the sides only the rows between them, so no
    // pixel is blended twice and translucent corners stay even; when the height is under twice the
    // thickness, the sides are empty.
    FillRect(left, top, width, thickness, colour);
    FillRect(left, top + height - thickness, width, thickness, colour);
    FillRect(left, top + thickness, thickness, height - 2 * thickness, colour);
    FillRect(left + width - thickness, top + thickness, thickness, height - 2 * thickness, colour);
}

void Canvas::FillCircle(double cx, double cy, double radius, uint32_t colour) {
    // The box reaches one pixel past the radius so that the half-pixel edge smoothing is fully
    // covered; pixels off the picture are dropped by Blend.
    const int x0 = static_cast<int>(std::floor(cx - radius - 1)),
              x1 = static_cast<int>(std::ceil(cx + radius + 1));
    const int y0 = static_cast<int>(std::floor(cy - radius - 1)),
              y1 = static_cast<int>(std::ceil(cy + radius + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            Blend(x, y, colour, EdgeCoverage(radius - std::hypot(x + 0.5 - cx, y + 0.5 - cy)));
}

void Canvas::StrokeCircle(double cx, double cy, double radius, uint32_t colour, double thickness) {
    const double outer = radius + thickness / 2;
    const int x0 = static_cast<int>(std::floor(cx - outer - 1)),
              x1 = static_cast<int>(std::ceil(cx + outer + 1));
    const int y0 = static_cast<int>(std::floor(cy - outer - 1)),
              y1 = static_cast<int>(std::ceil(cy + outer + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Distance from the ring's centre line, so coverage falls off on both the inner and
            // the outer edge.
            const double d = std::fabs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius);
            Blend(x, y, colour, EdgeCoverage(thickness / 2 - d));
        }
}

void Canvas::Line(double x0, double y0, double x1, double y1, uint32_t colour, double thickness) {
    const double half = thickness / 2;
    const int left = static_cast<int>(std::floor(std::min(x0, x1) - half - 1));
    const int right = static_cast<int>(std::ceil(std::max(x0, x1) + half + 1));
    const int top = static_cast<int>(std::floor(std::min(y0, y1) - half - 1));
    const int bottom = static_cast<int>(std::ceil(std::max(y0, y1) + half + 1));
    // Unlike the circles, this loop is cut to the picture first, so a long line that lies mostly
    // off the picture visits few pixels.
    for (int y = std::max(top, 0); y <= std::min(bottom, picture_.height - 1); ++y)
        for (int x = std::max(left, 0); x <= std::min(right, picture_.width - 1); ++x)
            Blend(x, y, colour, EdgeCoverage(half - SegmentDistance(x + 0.5, y + 0.5, x0, y0, x1, y1)));
}

void Canvas::FillTriangle(double x0, double y0, double x1, double y1, double x2, double y2, uint32_t colour) {
    auto edge = [](double ax, double ay, double bx, double by, double px, double py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    // Twice the signed area; dividing each edge value by it makes all three weights non-negative
    // inside for either winding, and a degenerate triangle draws nothing.
    const double area = edge(x0, y0, x1, y1, x2, y2);
    if (area == 0) return;
    const int left = static_cast<int>(std::floor(std::min({x0, x1, x2})));
    const int right = static_cast<int>(std::ceil(std::max({x0, x1, x2})));
    const int top = static_cast<int>(std::floor(std::min({y0, y1, y2})));
    const int bottom = static_cast<int>(std::ceil(std::max({y0, y1, y2})));
    constexpr int kSamples = 4;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double px = x + (sx + 0.5) / kSamples, py = y + (sy + 0.5) / kSamples;
                    const double a = edge(x0, y0, x1, y1, px, py) / area;
                    const double b = edge(x1, y1, x2, y2, px, py) / area;
                    const double c = edge(x2, y2, x0, y0, px, py) / area;
                    if (a >= 0 && b >= 0 && c >= 0) ++inside;
                }
            // Sixteen samples per pixel; e.g. 8 samples inside give 8 * 255 / 16 = 127.
            if (inside > 0) Blend(x, y, colour, inside * 255 / (kSamples * kSamples));
        }
}

void Canvas::DrawPicture(const platform::Picture& picture, int left, int top, int width, int height,
                         int alpha) {
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) return;
    for (int y = 0; y < height; ++y) {
        // Nearest-neighbour stretch: e.g. a 100-pixel-wide picture drawn 50 wide reads source
        // column 2 for x = 1.
        const int sy = y * picture.height / height;
        for (int x = 0; x < width; ++x) {
            const int sx = x * picture.width / width;
            // alpha goes in as coverage, so it multiplies each source pixel's own alpha.
            Blend(left + x, top + y, picture.At(sx, sy), alpha);
        }
    }
}

std::string EncodePng(const platform::Picture& picture) {
    // The eight-byte PNG signature.
    std::string out("\x89PNG\r\n\x1A\n", 8);
    std::string header;
    PutBigEndian(header, static_cast<uint32_t>(picture.width));
    PutBigEndian(header, static_cast<uint32_t>(picture.height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter method, no interlace
    PutChunk(out, "IHDR", header);
    std::string raw;
    raw.reserve(static_cast<size_t>(picture.height) * (static_cast<size_t>(picture.width) * 3 + 1));
    for (int y = 0; y < picture.height; ++y) {
        raw += '\0'; // no filter on the row
        for (int x = 0; x < picture.width; ++x) {
            // The pixel's alpha is dropped; only red, green and blue go into the file.
            const uint32_t p = picture.At(x, y);
            raw += static_cast<char>((p >> 16) & 0xFF);
            raw += static_cast<char>((p >> 8) & 0xFF);
            raw += static_cast<char>(p & 0xFF);
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    // compress2 yields a zlib stream at level 6, the form an IDAT chunk holds; on failure the
    // empty result makes WritePng return false.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        return {};
    packed.resize(size);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

bool Canvas::WritePng(const std::string& file) const {
    const std::string bytes = EncodePng(picture_);
    if (bytes.empty()) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(file);
    // create_directories reports only through ec, which is not read here; a folder that could not
    // be made shows up as the temporary file failing to open.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    // Any rename error makes the result false.
    fs::rename(temporary, target, ec);
    return !ec;
}

} // namespace acsim
