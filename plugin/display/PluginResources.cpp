#include "plugin/display/PluginResources.h"

#include <map>

#include "platform/BitmapFile.h"
#include "plugin/display/Argb.h"

namespace plimo {

namespace {
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return Argb(255, r, g, b);
}

void FillRect(platform::Picture& p, int left, int top, int width, int height, uint32_t colour) {
    for (int y = top; y < top + height && y < p.height; ++y)
        for (int x = left; x < left + width && x < p.width; ++x)
            if (x >= 0 && y >= 0) p.At(x, y) = colour;
}

// 104 x 12: a 2-pixel grey frame at both ends, a red bar of 10 x n pixels on black between them.
std::string HealthBar(int n) {
    platform::Picture p(104, 12, Rgb(0, 0, 0));
    FillRect(p, 0, 0, 2, 12, Rgb(128, 128, 128));
    FillRect(p, 102, 0, 2, 12, Rgb(128, 128, 128));
    FillRect(p, 2, 0, 10 * n, 12, Rgb(255, 0, 0));
    return platform::EncodeBitmap(p);
}

// The item-information HUD's paper: a yellow note pad ruled for its 16-pixel text lines, a red margin, and
// the two hot spots of the HUD's top corners: the drag handle (left) and the close box (right), 15 x 15.
std::string NotePad() {
    constexpr int w = 350, h = 550;
    platform::Picture p(w, h, Rgb(250, 236, 140));
    FillRect(p, 0, 0, w, 16, Rgb(214, 168, 60)); // the glued top of the pad
    for (int y = 36; y < h; y += 16)
        FillRect(p, 4, y, w - 8, 1, Rgb(150, 180, 220));
    FillRect(p, 16, 16, 1, h - 16, Rgb(220, 90, 90));
    // Drag handle: a grip of four dots.
    FillRect(p, 0, 0, 15, 15, Rgb(120, 90, 40));
    for (int dy : {4, 9})
        for (int dx : {4, 9})
            FillRect(p, dx, dy, 2, 2, Rgb(250, 236, 140));
    // Close box: a cross.
    FillRect(p, w - 15, 0, 15, 15, Rgb(160, 40, 30));
    for (int i = 3; i < 12; ++i) {
        FillRect(p, w - 15 + i, i, 1, 1, Rgb(255, 255, 255));
        FillRect(p, w - 1 - i, i, 1, 1, Rgb(255, 255, 255));
    }
    return platform::EncodeBitmap(p);
}
} // namespace

std::optional<std::string> BitmapResource(const std::string& name) {
    static const std::map<std::string, std::string> resources = [] {
        std::map<std::string, std::string> r;
        for (int n = 1; n <= 10; ++n)
            r[std::to_string(n)] = HealthBar(n);
        r["YellowNotePadWithHotSpots"] = NotePad();
        return r;
    }();
    const auto it = resources.find(name);
    if (it == resources.end()) return std::nullopt;
    return it->second;
}

int HealthImageNumber(double percent) {
    for (int n = 1; n <= 9; ++n)
        if (percent < 10.0 * n) return n;
    return 10;
}

} // namespace plimo
