/*
 * Composes 32 x 32 item icons. Pictures come from a Loader and are cached per icon number, and the
 * glyphs that stand in for missing pictures come from GlyphPixels and are cached per class and
 * material. Compose picks the base picture and lays it over the outline colour. It then puts an
 * underlay below and an overlay on top when they have pictures, using one colour as transparent at
 * each step. IconTableLoader reads pictures from the ICONS table, each call in its own read-only
 * transaction.
 */
#include "companion/ui/IconComposer.h"

#include <QPainter>

#include "companion/core/ItemGlyphs.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"

namespace lodemere {

namespace {
// The picture with every pixel of one colour made transparent.
QImage WithTransparent(const QImage& picture, QRgb transparent) {
    // ARGB32 gives one QRgb per pixel with an alpha channel; only the RGB bits are compared, so
    // the source's alpha does not matter.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (transparent & 0xFFFFFF)) line[x] = 0;
    }
    return out;
}

QImage Square(const QColor& colour) {
    QImage out(TIconComposer::kSize, TIconComposer::kSize, QImage::Format_ARGB32);
    out.fill(colour);
    return out;
}

void DrawOver(QImage& target, const QImage& picture) {
    QPainter p(&target);
    p.drawImage(QRect(0, 0, TIconComposer::kSize, TIconComposer::kSize), picture);
}
} // namespace

QColor TIconComposer::OutlineColour(int outline) {
    switch (outline) {
    case 1:
        return QColor(166, 202, 240); // sky blue
    case 4:
        return QColor(255, 0, 0); // red
    case 8:
        return QColor(0, 0, 255); // blue
    case 16:
        return QColor(255, 255, 0); // yellow
    case 32:
        return QColor(255, 140, 0); // the colour 36095
    case 64:
        return QColor(128, 0, 128); // purple
    case 128:
        return QColor(255, 255, 255); // white
    case 256:
        return QColor(0, 128, 0); // green
    // Every other value, such as 0 or 2, gives black.
    default:
        return QColor(0, 0, 0);
    }
}

const QImage* TIconComposer::Picture(int icon) {
    // Icon 0 never reaches the loader or the cache.
    if (icon == 0) return nullptr;
    auto it = pictures_.find(icon);
    if (it == pictures_.end()) {
        std::optional<QImage> picture;
        if (loader_) {
            if (const auto bytes = loader_(icon)) {
                QImage image;
                if (image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                                       static_cast<int>(bytes->size())))
                    picture = image;
            }
        }
        // A failed load is cached as an empty optional, so the loader is asked at most once per
        // icon number.
        it = pictures_.emplace(icon, std::move(picture)).first;
    }
    // std::map nodes do not move, so the returned pointer stays valid as long as the composer
    // lives.
    return it->second ? &*it->second : nullptr;
}

const QImage& TIconComposer::Glyph(int itemClass, int material) {
    const auto key = std::make_pair(itemClass, material);
    auto it = glyphs_.find(key);
    if (it == glyphs_.end()) {
        const auto pixels = GlyphPixels(itemClass, MaterialColour(material));
        QImage image(kGlyphSize, kGlyphSize, QImage::Format_RGB32);
        for (int y = 0; y < kGlyphSize; ++y)
            for (int x = 0; x < kGlyphSize; ++x)
                image.setPixel(x, y, 0xFF000000u | pixels[static_cast<size_t>(y * kGlyphSize + x)]);
        it = glyphs_.emplace(key, std::move(image)).first;
    }
    return it->second;
}

QImage TIconComposer::Compose(int icon, int outline, int underlay, int overlay, int itemClass, int material) {
    const QImage* base = Picture(icon);
    // The glyph stands in only for a non-zero icon that has no loaded picture and a class given.
    if (!base && icon != 0 && itemClass >= 0) base = &Glyph(itemClass, material);
    if (!base) return Square(Qt::white);
    // The icon over its outline colour, 0xFDFDFD transparent (the glyphs' background too).
    QImage icon2 = Square(OutlineColour(outline));
    DrawOver(icon2, WithTransparent(*base, qRgb(0xFD, 0xFD, 0xFD)));
    // The underlay on white below it, white transparent.
    QImage result = icon2;
    // icon2 is keyed on white here, so white pixels of the icon, and the whole background for
    // outline 128 (white), let the underlay show through.
    if (const QImage* under = underlay ? Picture(underlay) : nullptr) {
        result = Square(Qt::white);
        DrawOver(result, *under);
        DrawOver(result, WithTransparent(icon2, qRgb(255, 255, 255)));
    }
    // The overlay on top, white transparent.
    if (const QImage* over = overlay ? Picture(overlay) : nullptr)
        DrawOver(result, WithTransparent(*over, qRgb(255, 255, 255)));
    return result;
}

TIconComposer::Loader IconTableLoader(db::FbConnection& connection) {
    return [&connection](int icon) -> std::optional<std::string> {
        try {
            db::FbTransaction tx(connection, db::TxMode::ReadOnly);
            db::FbStatement st(tx, "Select BMP from ICONS where Icon=:Icon");
            st.SetInt64("Icon", icon);
            db::FbCursor cur = st.Open();
            if (!cur.Next() || cur.IsNull("BMP")) return std::nullopt;
            return cur.Text("BMP");
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
}

} // namespace lodemere
