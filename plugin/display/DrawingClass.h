#pragma once
// TDrawingClass: the text items of one HUD in insertion order. An item is known by its line and its
// horizontal offset: setting an item at a place that already holds one replaces its text, colour and icon.
#include <cstdint>
#include <string>
#include <vector>

namespace plimo {

struct TDrawObject {
    std::string text;
    int32_t x = 0;    // offset within the line, in pixels
    int32_t line = 0; // from 0
    uint32_t colour = 0;
    int32_t icon = 0; // game icon number; 0 for none
};

class TDrawingClass {
public:
    void Set(int32_t x, int32_t line, const std::string& text, uint32_t colour, int32_t icon);
    // Removes every item of the line.
    void DeleteLine(int32_t line);
    void Clear() { items_.clear(); }
    size_t Count() const { return items_.size(); }
    const std::vector<TDrawObject>& Items() const { return items_; }
    // The items of one line, in list order.
    std::vector<TDrawObject> ItemsOnLine(int32_t line) const;

private:
    std::vector<TDrawObject> items_;
};

} // namespace plimo
