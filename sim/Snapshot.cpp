/*
 * Renders a simulated game session into one picture and can save it as a PNG. The left area is a
 * top-down map centred on the current character. It draws a grid in map coordinates, the world's
 * loose objects, run-to arrows, the marks stacked over each object, the HUD surfaces, recent chat
 * and a caption. To its right, past a gap, a column shows the active panel's notebook page with
 * its controls, then a legend. RenderSnapshot drives a single Painter through Scene, Panel and
 * Legend in that order, on one canvas sized to hold both areas.
 */
#include "sim/Snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/SimServices.h"

namespace acsim {

namespace {
namespace oc = plimo::decal::object_class;
using plimo::decal::ControlKind;

// The map area covers exactly the client size of the game window, so HUD regions taken from the
// render service line up with it pixel for pixel.
constexpr int kGameWidth = SimGame::kClientWidth, kGameHeight = SimGame::kClientHeight;
constexpr int kGap = 16;
constexpr int kColumnWidth = 372;
// The canvas width is the map area, then the gap, then the fixed right column.
constexpr int kWidth = kGameWidth + kGap + kColumnWidth;
// Pixels per world unit (a map coordinate is 240 units).
constexpr double kScale = 10.0;
// With kScale this maps one map coordinate to 2400 pixels; a tenth of a coordinate is 240 pixels.
constexpr double kUnitsPerCoordinate = 240;

// The translucent constants put alpha in the top byte. For example, kGridMinor is white at low
// opacity and kShadow is black at high opacity.
constexpr uint32_t kGround = 0xFF2F4A2Cu, kGridMinor = 0x30FFFFFFu, kGridMajor = 0x70FFFFFFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kShadow = 0xC0000000u, kBacking = 0xA0000000u;
constexpr uint32_t kPanelBack = 0xFF20242Cu, kPanelTitle = 0xFF3A4150u, kPanelText = 0xFFE6DFC8u;
constexpr uint32_t kPanelField = 0xFF0E1014u, kPanelEdge = 0xFF6A7282u, kColumnBack = 0xFF15181Du;

// The current character always gets its own colour, whatever its class. Unlisted classes share the
// brown default that the legend labels as object.
uint32_t ObjectColour(int objectClass, bool self) {
    if (self) return 0xFF66B3FFu;
    switch (objectClass) {
    case oc::Monster:
        return 0xFFD04A3Au;
    case oc::Player:
        return 0xFF3F7FE0u;
    case oc::Npc:
        return 0xFFE8D84Au;
    case oc::Vendor:
        return 0xFF5AC84Au;
    case 14:
        return 0xFFB070F0u; // portal
    default:
        return 0xFFB08850u;
    }
}

// Reads a control attribute as an integer. A missing key, non-numeric text, or a value out of int
// range all give 0. std::stoi reads leading digits only, so "12px" gives 12.
int Attr(const SimControlBase& c, const char* name) {
    const auto it = c.attributes.find(name);
    if (it == c.attributes.end()) return 0;
    try {
        return std::stoi(it->second);
    } catch (const std::exception&) {
        return 0;
    }
}

// Formats the absolute value to two decimals with a hemisphere letter. For example, (-3.5, true)
// gives "3.50S" and (2, false) gives "2.00E". Zero counts as N or E.
std::string Coordinate(double value, bool northSouth) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%c", std::fabs(value),
                  northSouth ? (value < 0 ? 'S' : 'N') : (value < 0 ? 'W' : 'E'));
    return buf;
}

// Draws one snapshot onto the canvas it was given. Scene must run before anything else that needs
// centre_, because Scene sets it from the character's position.
class Painter {
public:
    Painter(SimGame& game, Canvas& canvas) : game_(game), canvas_(canvas) {}

    void Scene();
    void Panel(const std::string& page);
    void Legend(int top);

private:
    // One object placed on screen. self marks the current character, which Scene uses to pick the
    // origin for the arrows.
    struct Spot {
        const SimObject* object;
        double x, y;
        bool self;
    };

    FontFace& Font(const std::string& name, int size, bool bold = false) {
        return game_.Fonts().Face(name, size, bold);
    }
    // A text with a one-pixel shadow; x is its centre when centred.
    void Text(FontFace& face, int x, int y, const std::string& text, uint32_t colour, bool centred = false);
    // World offset to pixels. A point 0.1 coordinates east of centre_ lands 0.1 × 240 × 10 = 240
    // pixels right of originX_.
    double ScreenX(const MapPoint& p) const {
        return originX_ + (p.eastWest - centre_.eastWest) * kUnitsPerCoordinate * kScale;
    }
    // Screen y grows downwards, so northing is subtracted. This keeps north at the top.
    double ScreenY(const MapPoint& p) const {
        return originY_ - (p.northSouth - centre_.northSouth) * kUnitsPerCoordinate * kScale;
    }
    void Grid();
    void Objects(std::vector<Spot>& spots);
    void Marks(const Spot& spot);
    void Arrows(const Spot& self);
    void Huds();
    void Chat();
    void Caption();
    std::string IconLetters(int32_t icon) const;

    SimGame& game_;
    Canvas& canvas_;
    MapPoint centre_;
    // The character's screen position sits 30 pixels above the middle of the map area.
    double originX_ = kGameWidth / 2.0, originY_ = kGameHeight / 2.0 - 30;
};

void Painter::Text(FontFace& face, int x, int y, const std::string& text, uint32_t colour, bool centred) {
    // Centring subtracts half the measured width. The shadow is drawn first at +1,+1 so the
    // coloured text lands over it.
    if (centred) x -= face.Measure(text).width / 2;
    face.Draw(canvas_, x + 1, y + 1, text, kShadow);
    face.Draw(canvas_, x, y, text, colour);
}

void Painter::Grid() {
    // Half the visible span in coordinates, plus a 0.1 margin so the loops reach one line past
    // each edge.
    const double halfWidth = kGameWidth / (2 * kScale * kUnitsPerCoordinate) + 0.1;
    const double halfHeight = kGameHeight / (2 * kScale * kUnitsPerCoordinate) + 0.1;
    FontFace& small = Font("Arial", 11);
    // A line every tenth of a coordinate (24 units, one cell), stronger every landblock (0.8).
    for (long k = std::lround(std::floor((centre_.eastWest - halfWidth) * 10));
         k <= std::lround((centre_.eastWest + halfWidth) * 10); ++k) {
        // k counts tenths, so k % 8 == 0 picks every 0.8 coordinate. This also holds for negative
        // k, such as -8.
        const double ew = k / 10.0;
        const double x = ScreenX({centre_.northSouth, ew});
        // Lines outside the map area are dropped, together with their labels.
        if (x < 0 || x >= kGameWidth) continue;
        canvas_.Line(x, 0, x, kGameHeight, k % 8 == 0 ? kGridMajor : kGridMinor);
        Text(small, static_cast<int>(x) + 3, 28, Coordinate(ew, false), 0xB0FFFFFFu);
    }
    for (long k = std::lround(std::floor((centre_.northSouth - halfHeight) * 10));
         k <= std::lround((centre_.northSouth + halfHeight) * 10); ++k) {
        const double ns = k / 10.0;
        const double y = ScreenY({ns, centre_.eastWest});
        // Rows under the 24-pixel caption strip are skipped so their labels do not sit beneath it.
        if (y < 24 || y >= kGameHeight) continue;
        canvas_.Line(0, y, kGameWidth, y, k % 8 == 0 ? kGridMajor : kGridMinor);
        Text(small, 4, static_cast<int>(y) + 2, Coordinate(ns, true), 0xB0FFFFFFu);
    }
    // North is up.
    const int nx = kGameWidth - 34, ny = 44;
    canvas_.FillTriangle(nx, ny, nx - 8, ny + 22, nx + 8, ny + 22, 0xE0FFFFFFu);
    Text(Font("Arial", 13, true), nx, ny + 24, "N", kWhite, true);
}

void Painter::Objects(std::vector<Spot>& spots) {
    const SimCharacter* me = game_.Current();
    for (auto* o : game_.Host().World().All()) {
        const auto* object = dynamic_cast<const SimObject*>(o);
        // Skips anything that is not a SimObject, and any object whose container or wielder field
        // is nonzero.
        if (object == nullptr || object->container != 0 || object->wielder != 0) continue;
        MapPoint p;
        // Objects with no known map position are left out.
        if (!game_.MapPositionOf(object->id, p)) continue;
        const double x = ScreenX(p), y = ScreenY(p);
        // A 50-pixel margin keeps objects just off the edge, so their shapes and centred names
        // still show partly.
        if (x < -50 || y < -50 || x > kGameWidth + 50 || y > kGameHeight + 50) continue;
        // Spots are appended to the caller's vector, and Scene reuses them for Arrows and Marks.
        spots.push_back({object, x, y, me != nullptr && object->id == me->id});
    }
    // The character on top of everything else.
    std::stable_sort(spots.begin(), spots.end(),
                     [](const Spot& a, const Spot& b) { return !a.self && b.self; });
    // stable_sort with this comparator moves only the character to the end and keeps every other
    // object in world order. Because of this the character is drawn last.
    FontFace& name = Font("Arial", 11);
    for (const auto& s : spots) {
        const uint32_t colour = ObjectColour(s.object->objectClass, s.self);
        if (s.self) {
            canvas_.FillCircle(s.x, s.y, 10, colour);
            canvas_.StrokeCircle(s.x, s.y, 10, kWhite, 2);
        } else if (s.object->objectClass == 14) {
            canvas_.StrokeCircle(s.x, s.y, 8, colour, 3);
        } else if (s.object->objectClass == oc::Monster || s.object->objectClass == oc::Player ||
                   s.object->objectClass == oc::Npc || s.object->objectClass == oc::Vendor) {
            canvas_.FillCircle(s.x, s.y, 7, colour);
            canvas_.StrokeCircle(s.x, s.y, 7, 0xC0000000u, 1.5);
        } else {
            canvas_.FillRect(static_cast<int>(s.x) - 6, static_cast<int>(s.y) - 6, 12, 12, colour);
            canvas_.StrokeRect(static_cast<int>(s.x) - 6, static_cast<int>(s.y) - 6, 12, 12, 0xC0000000u);
        }
        // Names are centred 12 pixels below the object's centre. The character's name is bold and
        // white.
        Text(s.self ? Font("Arial", 12, true) : name, static_cast<int>(s.x), static_cast<int>(s.y) + 12,
             s.object->name, s.self ? kWhite : 0xFFC8C8C8u, true);
    }
}

// Finds the first spell whose icon equals 0x6000000 plus the given value. It returns the initials
// of its words, up to three; "Fire Bolt Other" gives "FBO".
std::string Painter::IconLetters(int32_t icon) const {
    for (const auto& [id, spell] : game_.World().spells) {
        if (spell.icon != 0x6000000 + icon) continue;
        std::string letters;
        bool start = true;
        for (char c : spell.name) {
            if (start && std::isalpha(static_cast<unsigned char>(c))) letters += c;
            // A new word starts only after a space. "Fire-Bolt" therefore yields just "F".
            start = c == ' ';
        }
        return letters.substr(0, 3);
    }
    // With no matching spell, the label is the value's last three decimal digits. A negative value
    // gives a negative label.
    return std::to_string(icon % 1000);
}

// The plugin's marks over one object, lowest first, stacked upwards from it; the icons of one object stand in
// one row where the lowest of them stands.
void Painter::Marks(const Spot& spot) {
    // Only visible marks are kept. They are then ordered by height, with ties keeping the scene's
    // order, and drawn upwards starting 14 pixels above the object.
    auto marks = game_.Host().Scene().Over(spot.object->id);
    marks.erase(std::remove_if(marks.begin(), marks.end(), [](const Sim3DObject* m) { return !m->visible; }),
                marks.end());
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Sim3DObject* a, const Sim3DObject* b) { return a->height < b->height; });
    double y = spot.y - 14;
    const int x = static_cast<int>(spot.x);
    // y is the bottom edge for the next mark. Each branch moves it above what it just drew, plus a
    // small gap.
    for (size_t i = 0; i < marks.size(); ++i) {
        const Sim3DObject& m = *marks[i];
        if (m.icon != 0) {
            // Every icon of the object in one row, where its lowest icon stands.
            std::vector<const Sim3DObject*> row{&m};
            // Every later icon mark joins this row. All of them are then erased from marks, so the
            // loop will not draw them again and i still indexes the same element.
            for (size_t j = i + 1; j < marks.size(); ++j)
                if (marks[j]->icon != 0) row.push_back(marks[j]);
            marks.erase(std::remove_if(marks.begin() + static_cast<std::ptrdiff_t>(i) + 1, marks.end(),
                                       [](const Sim3DObject* other) { return other->icon != 0; }),
                        marks.end());
            constexpr int kTile = 22;
            // Centres the row on x. Three icons give 3 × 24 / 2 = 36, so the row starts 36 pixels
            // left of x.
            int left = x - static_cast<int>(row.size()) * (kTile + 2) / 2;
            const int top = static_cast<int>(y) - kTile;
            for (const auto* icon : row) {
                canvas_.FillRect(left, top, kTile, kTile, 0xE0301818u);
                canvas_.StrokeRect(left, top, kTile, kTile, icon->colour, 2);
                Text(Font("Arial", 10, true), left + kTile / 2, top + 5, IconLetters(icon->icon), kWhite,
                     true);
                left += kTile + 2;
            }
            y = top - 3;
        } else if (!m.bitmap.empty()) {
            platform::Picture picture;
            // A bitmap that fails to decode is skipped. y stays where it was, so the next mark
            // takes its place.
            if (!platform::DecodeBitmap(m.bitmap, picture)) continue;
            const int top = static_cast<int>(y) - picture.height;
            canvas_.DrawPicture(picture, x - picture.width / 2, top, picture.width, picture.height);
            y = top - 3;
        } else if (!m.text.empty()) {
            // The font size follows scale and is clamped to 10–28. Scale 0.5 gives 19, scale 0
            // gives 7 and rises to 10, and scale 1 gives 31 and drops to 28.
            const int size = std::clamp(static_cast<int>(std::lround(7 + 24 * m.scale)), 10, 28);
            FontFace& face = Font(m.font, size, true);
            const TextExtent extent = face.Measure(m.text);
            const int top = static_cast<int>(y) - extent.height;
            // A translucent backing box, padded by 4 pixels on each side and 1 pixel top and
            // bottom, keeps the text readable over the map.
            canvas_.FillRect(x - extent.width / 2 - 4, top - 1, extent.width + 8, extent.height + 2,
                             kBacking);
            face.Draw(canvas_, x - extent.width / 2, top, m.text, m.colour);
            y = top - 4;
        }
    }
}

// For every visible scene object flagged as an arrow, draws from the character towards the
// target's map position. The target may lie off screen.
void Painter::Arrows(const Spot& self) {
    for (const auto& m : game_.Host().Scene().Objects()) {
        if (!m->arrow || !m->visible) continue;
        const MapPoint target{m->northSouth, m->eastWest};
        const double tx = ScreenX(target), ty = ScreenY(target);
        const double dx = tx - self.x, dy = ty - self.y;
        const double length = std::hypot(dx, dy);
        // A target closer than one pixel has no direction, and dividing by length would fail.
        if (length < 1) continue;
        const double ux = dx / length, uy = dy / length;
        // Forcing the top byte to 0xFF makes the arrow opaque whatever alpha the mark carries.
        const uint32_t colour = m->colour | 0xFF000000u;
        // The way to the target, dashed, then the arrow itself out of the character.
        for (double t = 14; t < length; t += 18) {
            const double t2 = std::min(t + 10, length);
            canvas_.Line(self.x + ux * t, self.y + uy * t, self.x + ux * t2, self.y + uy * t2,
                         (colour & 0x00FFFFFFu) | 0xA0000000u, 2);
        }
        // The shaft length is length − 4, limited to 40–110 pixels. A target 60 pixels away gives
        // 56, and one 20 pixels away still gives 40, overshooting it.
        const double shaft = std::min(110.0, std::max(length - 4, 40.0));
        const double hx = self.x + ux * shaft, hy = self.y + uy * shaft;
        // The shaft is drawn twice, a wider dark stroke under the coloured one, to give it an
        // outline.
        canvas_.Line(self.x + ux * 12, self.y + uy * 12, hx - ux * 12, hy - uy * 12, 0xC0000000u, 11);
        canvas_.Line(self.x + ux * 12, self.y + uy * 12, hx - ux * 12, hy - uy * 12, colour, 8);
        // The head's tip is 10 pixels beyond the shaft end. Its base corners are 18 pixels back
        // and 15 pixels to each side, offset along the perpendicular (−uy, ux).
        canvas_.FillTriangle(hx + ux * 10, hy + uy * 10, hx - ux * 18 - uy * 15, hy - uy * 18 + ux * 15,
                             hx - ux * 18 + uy * 15, hy - uy * 18 - ux * 15, colour);
        // The ringed crosshair is drawn only when the target itself lies inside the map area.
        if (tx >= 0 && ty >= 0 && tx < kGameWidth && ty < kGameHeight) {
            canvas_.StrokeCircle(tx, ty, 11, colour, 2.5);
            canvas_.Line(tx - 16, ty, tx + 16, ty, colour, 2);
            canvas_.Line(tx, ty - 16, tx, ty + 16, colour, 2);
        }
    }
}

void Painter::Huds() {
    for (const auto& hud : game_.Host().RenderSvc().huds) {
        if (!hud->enabled) continue;
        // Each HUD's operation rectangles are relative to its region, so they are offset by the
        // region's top-left.
        const auto region = hud->Region();
        // A surface shows nothing outside its rectangle.
        canvas_.SetClip(region.left, region.top, region.right - region.left, region.bottom - region.top);
        for (const auto& op : hud->lastFrame) {
            const int left = region.left + op.rect.left, top = region.top + op.rect.top;
            const int width = op.rect.right - op.rect.left, height = op.rect.bottom - op.rect.top;
            switch (op.kind) {
            case HudOp::Kind::Fill:
                canvas_.FillRect(left, top, width, height, op.colour);
                break;
            case HudOp::Kind::Picture: {
                platform::Picture picture;
                // A picture whose data fails to decode is left out, with no placeholder.
                if (platform::DecodeBitmap(op.text, picture))
                    canvas_.DrawPicture(picture, left, top, width, height, op.alpha);
                break;
            }
            // Image operations are shown only as a grey framed box of their size.
            case HudOp::Kind::Image:
                canvas_.FillRect(left, top, width, height, 0xFF404850u);
                canvas_.StrokeRect(left, top, width, height, 0xFFA0A8B0u);
                break;
            case HudOp::Kind::Text:
                Font(op.font, op.size).Draw(canvas_, left, top, op.text, op.colour);
                break;
            }
        }
        // This clears all clipping. Scene has to restore the map-area clip after calling Huds.
        canvas_.ResetClip();
    }
}

void Painter::Chat() {
    std::vector<const Record*> lines;
    const auto& all = game_.Rec().All();
    // Walks the records from newest to oldest, keeping at most seven of kind chat or gamechat.
    for (auto it = all.rbegin(); it != all.rend() && lines.size() < 7; ++it)
        if (it->kind == "chat" || it->kind == "gamechat") lines.push_back(&*it);
    if (lines.empty()) return;
    FontFace& face = Font("Arial", 12);
    // Each line takes 16 pixels, plus 10 pixels of padding. Seven lines give a 122-pixel box that
    // sits 8 pixels above the bottom.
    const int height = static_cast<int>(lines.size()) * 16 + 10;
    const int top = kGameHeight - height - 8;
    constexpr int kWidthOfBox = 640;
    canvas_.FillRect(8, top, kWidthOfBox, height, 0xB0101010u);
    // The clip stays in place after this returns, which is why Scene sets the map clip again
    // before Caption.
    canvas_.SetClip(8, top, kWidthOfBox - 6, height);
    int y = top + 5;
    // The collected lines are drawn in reverse, so the oldest is at the top and the newest at the
    // bottom.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it, y += 16)
        face.Draw(canvas_, 14, y, (*it)->text, (*it)->kind == "chat" ? 0xFFF0E68Cu : kWhite);
}

void Painter::Caption() {
    canvas_.FillRect(0, 0, kGameWidth, 24, 0xC0101010u);
    std::string text = "The game window";
    if (const SimCharacter* me = game_.Current()) {
        // The position shown is the character's own map point in both hemispheres, followed by the
        // clock as HH:MM:SS.
        const MapPoint p = MapPointOf(me->landcell, me->x, me->y);
        text = me->name + "   " + Coordinate(p.northSouth, true) + " " + Coordinate(p.eastWest, false);
    }
    const auto now = game_.Clock().Now();
    char clock[32];
    std::snprintf(clock, sizeof clock, "   %02d:%02d:%02d", now.hour, now.minute, now.second);
    Text(Font("Arial", 13, true), 10, 4, text + clock, kWhite);
}

void Painter::Scene() {
    canvas_.SetClip(0, 0, kGameWidth, kGameHeight);
    canvas_.FillRect(0, 0, kGameWidth, kGameHeight, kGround);
    const SimCharacter* me = game_.Current();
    // Without a current character, or outside the in-game screen, only a centred placeholder and
    // the caption are drawn.
    if (me == nullptr || game_.CurrentScreen() != SimGame::Screen::InGame) {
        Text(Font("Arial", 20, true), kGameWidth / 2, kGameHeight / 2, "Character selection", kWhite, true);
        Caption();
        canvas_.ResetClip();
        return;
    }
    // centre_ must be set before Grid, Objects and Arrows, because ScreenX and ScreenY read it.
    centre_ = MapPointOf(me->landcell, me->x, me->y);
    Grid();
    std::vector<Spot> spots;
    Objects(spots);
    // Arrows start from the character's spot, so they are drawn only when that character is on
    // screen.
    for (const auto& s : spots)
        if (s.self) Arrows(s);
    for (const auto& s : spots)
        Marks(s);
    Huds();
    canvas_.SetClip(0, 0, kGameWidth, kGameHeight);
    Chat();
    canvas_.SetClip(0, 0, kGameWidth, kGameHeight);
    Caption();
    // Panel and Legend draw in the right column, outside the map clip, so clipping has to be
    // removed here.
    canvas_.ResetClip();
}

void Painter::Panel(const std::string& wanted) {
    SimView* view = game_.View();
    const int left = kGameWidth + kGap, top = 0;
    // The panel keeps its own size but is at least 300 by 200. With no view it is 350 by 340. The
    // same height rule appears in RenderSnapshot and has to match.
    const int width = view ? std::max(view->Width(), 300) : 350,
              height = view ? std::max(view->Height(), 200) : 340;
    canvas_.FillRect(left, top, width, height + 22, kPanelBack);
    canvas_.FillRect(left, top, width, 22, kPanelTitle);
    Text(Font("Arial", 13, true), left + 8, top + 4, view ? view->Title() : "No panel", kWhite);
    if (view == nullptr) return;
    const auto& pages = view->Pages();
    // Uses the requested page if the view has it, otherwise its first page, or an empty name if
    // there are no pages.
    const std::string page = std::find(pages.begin(), pages.end(), wanted) != pages.end()
                                 ? wanted
                                 : (pages.empty() ? "" : pages.front());
    // The notebook's tabs.
    FontFace& tabFont = Font("Arial", 11, true);
    int x = left + 2;
    for (const auto& p : pages) {
        const int w = tabFont.Measure(p).width + 10;
        canvas_.FillRect(x, top + 24, w, 18, p == page ? 0xFF4C5568u : 0xFF2C313Cu);
        tabFont.Draw(canvas_, x + 5, top + 26, p, p == page ? kWhite : 0xFFA8A8A8u);
        x += w + 2;
    }
    // The page's controls; a page holding a notebook shows its first page.
    std::string inner;
    for (const auto* c : view->Layout())
        if (inner.empty() && c->page.rfind(page + "/", 0) == 0) inner = c->page;
    const int contentTop = top + 44;
    FontFace& font = Font("Arial", 11);
    FontFace& bold = Font("Arial", 11, true);
    for (const auto* c : view->Layout()) {
        if (c->page != page && (inner.empty() || c->page != inner)) continue;
        // Control positions come from their attributes, relative to the panel's left edge and to
        // the area below the tabs. Missing values count as 0.
        const int cx = left + Attr(*c, "left"), cy = contentTop + Attr(*c, "top");
        const int cw = Attr(*c, "width"), ch = Attr(*c, "height");
        switch (c->Kind()) {
        case ControlKind::StaticText:
            bold.Draw(canvas_, cx, cy, dynamic_cast<const SimStatic&>(*c).Text(), kPanelText);
            break;
        case ControlKind::Checkbox: {
            const auto& box = dynamic_cast<const SimCheckbox&>(*c);
            canvas_.FillRect(cx, cy + 2, 12, 12, kPanelField);
            canvas_.StrokeRect(cx, cy + 2, 12, 12, kPanelEdge);
            if (box.Checked()) {
                canvas_.Line(cx + 2.5, cy + 8.5, cx + 5, cy + 11.5, 0xFF7FE07Fu, 2);
                canvas_.Line(cx + 5, cy + 11.5, cx + 10, cy + 4, 0xFF7FE07Fu, 2);
            }
            font.Draw(canvas_, cx + 16, cy + 1, box.Text(), kPanelText);
            break;
        }
        case ControlKind::Edit:
            canvas_.FillRect(cx, cy, cw, ch, kPanelField);
            canvas_.StrokeRect(cx, cy, cw, ch, kPanelEdge);
            font.Draw(canvas_, cx + 4, cy + 3, dynamic_cast<const SimEdit&>(*c).Text(), kWhite);
            break;
        case ControlKind::PushButton: {
            canvas_.FillRect(cx, cy, cw, ch, 0xFF525C70u);
            canvas_.StrokeRect(cx, cy, cw, ch, 0xFF8A94A8u);
            // The label is centred horizontally and placed vertically by the font's line height,
            // not by its measured text.
            Text(bold, cx + cw / 2, cy + (ch - bold.LineHeight()) / 2,
                 dynamic_cast<const SimPushButton&>(*c).Text(), kWhite, true);
            break;
        }
        case ControlKind::Choice: {
            const auto& choice = dynamic_cast<const SimChoice&>(*c);
            canvas_.FillRect(cx, cy, cw, ch, kPanelField);
            canvas_.StrokeRect(cx, cy, cw, ch, kPanelEdge);
            font.Draw(canvas_, cx + 4, cy + 3, choice.Text(choice.Selected()), kWhite);
            canvas_.FillTriangle(cx + cw - 14, cy + 7, cx + cw - 4, cy + 7, cx + cw - 9, cy + 13, kPanelText);
            break;
        }
        case ControlKind::List: {
            const auto& list = dynamic_cast<const SimList&>(*c);
            canvas_.FillRect(cx, cy, cw, ch, kPanelField);
            canvas_.StrokeRect(cx, cy, cw, ch, kPanelEdge);
            // Rows are 14 pixels apart and stop before they would run past the box's bottom, 12
            // pixels short of ch. Each row joins its cells with two spaces and takes its colour
            // from column 0.
            for (int row = 0; row < list.Count() && 4 + row * 14 < ch - 12; ++row) {
                std::string text;
                for (int column = 0; column < list.ColumnCount(); ++column)
                    text += list.Cell(row, column) + "  ";
                font.Draw(canvas_, cx + 4, cy + 3 + row * 14, text, 0xFF000000u | list.CellColour(row, 0));
            }
            break;
        }
        case ControlKind::Progress: {
            const auto& bar = dynamic_cast<const SimProgress&>(*c);
            canvas_.FillRect(cx, cy, cw, ch, kPanelField);
            if (bar.MaxValue() > 0)
                canvas_.FillRect(cx, cy, cw * std::clamp(bar.Value(), 0, bar.MaxValue()) / bar.MaxValue(), ch,
                                 0xFF4A9A5Au);
            canvas_.StrokeRect(cx, cy, cw, ch, kPanelEdge);
            break;
        }
        default:
            break;
        }
    }
}

// Rows are 20 pixels apart. The text after the last row continues its sentence, and two more notes
// follow under it.
void Painter::Legend(int top) {
    const int left = kGameWidth + kGap;
    Text(Font("Arial", 13, true), left, top, "What the picture shows", kWhite);
    struct Row {
        uint32_t colour;
        int shape; // 0 circle, 1 square, 2 ring, 3 arrow, 4 backing
        const char* text;
    };
    // Class 10 has no case in ObjectColour, so this row shows the default colour with a square,
    // just as Objects draws such objects.
    const Row rows[] = {
        {ObjectColour(0, true), 0, "you (the character), seen from above"},
        {ObjectColour(oc::Monster, false), 0, "creature"},
        {ObjectColour(oc::Player, false), 0, "another player"},
        {ObjectColour(oc::Npc, false), 0, "NPC"},
        {ObjectColour(oc::Vendor, false), 0, "vendor"},
        {ObjectColour(10, false), 1, "object: chest, hook, ..."},
        {ObjectColour(14, false), 2, "portal"},
        {0xFF7FC87Fu, 3, "run-to arrow, the way and the target"},
        {kWhite, 4, "the plugin's marks over an object: name,"},
    };
    FontFace& font = Font("Arial", 12);
    int y = top + 24;
    for (const auto& r : rows) {
        const int cx = left + 12, cy = y + 8;
        switch (r.shape) {
        case 0:
            canvas_.FillCircle(cx, cy, 6, r.colour);
            break;
        case 1:
            canvas_.FillRect(cx - 5, cy - 5, 10, 10, r.colour);
            break;
        case 2:
            canvas_.StrokeCircle(cx, cy, 6, r.colour, 2.5);
            break;
        case 3:
            canvas_.Line(cx - 8, cy, cx + 4, cy, r.colour, 4);
            canvas_.FillTriangle(cx + 9, cy, cx + 2, cy - 6, cx + 2, cy + 6, r.colour);
            break;
        default:
            canvas_.FillRect(cx - 9, cy - 6, 18, 12, 0xFF505050u);
            break;
        }
        font.Draw(canvas_, left + 30, y + 1, r.text, kPanelText);
        y += 20;
    }
    font.Draw(canvas_, left + 30, y - 3, "health bar and vulnerability icons", kPanelText);
    font.Draw(canvas_, left + 30, y + 14, "Grid: a tenth of a map coordinate", kPanelText);
    font.Draw(canvas_, left + 30, y + 31, "HUDs stand where the game window has them.", kPanelText);
}
} // namespace

Canvas RenderSnapshot(SimGame& game, const std::string& page) {
    // The canvas is filled with the column background first, so areas that Panel and Legend leave
    // empty keep that colour.
    Canvas canvas(kWidth, kGameHeight, kColumnBack);
    Painter painter(game, canvas);
    painter.Scene();
    painter.Panel(page);
    // Repeats Panel's height rule plus its 22-pixel title bar, so the legend starts 24 pixels
    // below the panel.
    const int panelBottom = (game.View() ? std::max(game.View()->Height(), 200) : 340) + 22;
    painter.Legend(panelBottom + 24);
    return canvas;
}

bool WriteSnapshot(SimGame& game, const std::string& file, const std::string& page) {
    // Returns whatever WritePng reports, so a failed write gives false.
    return RenderSnapshot(game, page).WritePng(file);
}

} // namespace acsim
