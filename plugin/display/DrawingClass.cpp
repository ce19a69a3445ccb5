/*
 * Keeps one HUD's items in a flat list that is searched from the front. Set replaces the item at
 * an (x, line) place or appends a new one, and DeleteLine and ItemsOnLine filter by line while
 * keeping list order.
 */
#include "plugin/display/DrawingClass.h"

#include <algorithm>

namespace plimo {

void TDrawingClass::Set(int32_t x, int32_t line, const std::string& text, uint32_t colour, int32_t icon) {
    for (auto& item : items_) {
        if (item.x == x && item.line == line) {
            item.text = text;
            item.colour = colour;
            item.icon = icon;
            return;
        }
    }
    // A new place goes to the end, and a replaced item keeps its slot, so list order is the order
    // each place was first set.
    items_.push_back({text, x, line, colour, icon});
}

void TDrawingClass::DeleteLine(int32_t line) {
    items_.erase(
        std::remove_if(items_.begin(), items_.end(), [line](const TDrawObject& o) { return o.line == line; }),
        items_.end());
}

std::vector<TDrawObject> TDrawingClass::ItemsOnLine(int32_t line) const {
    std::vector<TDrawObject> out;
    for (const auto& item : items_)
        if (item.line == line) out.push_back(item);
    return out;
}

} // namespace plimo
