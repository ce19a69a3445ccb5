#pragma once
// A picture the simulated client draws its scene into (ARGB pixels, alpha blending) and writes as PNG.
#include <cstdint>
#include <string>

#include "platform/BitmapFile.h"

namespace acsim {

class Canvas {
public:
    Canvas(int width, int height, uint32_t background);

    int Width() const { return picture_.width; }
    int Height() const { return picture_.height; }
    const platform::Picture& Picture() const { return picture_; }
    uint32_t At(int x, int y) const { return picture_.At(x, y); }

    // Drawing stays inside the rectangle until the clip is reset.
    void SetClip(int left, int top, int width, int height);
    void ResetClip();

    // Blends one pixel (ARGB; an alpha of 0 leaves it alone); coverage scales the alpha (0..255).
    void Blend(int x, int y, uint32_t colour, int coverage = 255);
    void FillRect(int left, int top, int width, int height, uint32_t colour);
    void StrokeRect(int left, int top, int width, int height, uint32_t colour, int thickness = 1);
    void FillCircle(double cx, double cy, double radius, uint32_t colour);
    void StrokeCircle(double cx, double cy, double radius, uint32_t colour, double thickness = 1);
    void Line(double x0, double y0, double x1, double y1, uint32_t colour, double thickness = 1);
    void FillTriangle(double x0, double y0, double x1, double y1, double x2, double y2, uint32_t colour);
    // The picture stretched over the rectangle, its alpha (0..255) over the whole of it.
    void DrawPicture(const platform::Picture& picture, int left, int top, int width, int height,
                     int alpha = 255);

    // Writes the picture as a PNG file (a temporary file renamed into place); false when it cannot.
    bool WritePng(const std::string& file) const;

private:
    platform::Picture picture_;
    int clipLeft_ = 0, clipTop_ = 0, clipRight_ = 0, clipBottom_ = 0;
};

// The PNG file bytes of a picture (8-bit RGB).
std::string EncodePng(const platform::Picture& picture);

} // namespace acsim
