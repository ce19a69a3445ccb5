#pragma once
// Item icons as the game draws them in a pack: the icon's picture from the ICONS table on a background
// coloured by the item's outline, with its underlay below and its overlay on top. Pictures are read once
// and kept.
#include <QColor>
#include <QImage>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace lodemere {

class TIconComposer {
public:
    static constexpr int kSize = 32;
    // The picture (the bytes of a stored bitmap) of an icon number; nothing when it is not stored.
    using Loader = std::function<std::optional<std::string>(int icon)>;

    explicit TIconComposer(Loader loader) : loader_(std::move(loader)) {}

    // The background colour of an outline value (black for a value without one).
    static QColor OutlineColour(int outline);
    // 32 x 32. An icon without a stored picture is drawn as the glyph of the item's class (itemClass, in
    // its material's colour); without a class given, and for icon 0, a white square.
    QImage Compose(int icon, int outline, int underlay, int overlay, int itemClass = -1, int material = 0);

private:
    const QImage* Picture(int icon);
    const QImage& Glyph(int itemClass, int material);

    Loader loader_;
    std::map<int, std::optional<QImage>> pictures_;
    std::map<std::pair<int, int>, QImage> glyphs_;
};

// The loader of the ICONS table on a connection.
namespace db {
class FbConnection;
}
TIconComposer::Loader IconTableLoader(db::FbConnection& connection);

} // namespace lodemere
