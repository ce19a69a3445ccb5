// What the simulated client draws for the plugin: the 3D scene's objects (a display list the snapshot
// shows), the HUD surfaces with the last render pass of each, the lost device, and the fonts that measure
// HUD texts.
#include <algorithm>
#include <sstream>

#include "sim/Fonts.h"
#include "sim/SimServices.h"

namespace acsim {

namespace {
// Formats with the stream's default precision and no trailing zeros, so a height of 0.5 reads
// "0.5" and a target of 12.3 reads "12.3". std::to_string would give "0.500000" instead.
std::string Number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Serves the plugin's IFont by measuring each text with a FontFace and handing back the extent's
// width and height.
class SimFont final : public plimo::decal::IFont {
public:
    explicit SimFont(const FontFace& face) : face_(face) {}
    plimo::decal::TextSize MeasureText(const std::string& text) const override {
        const TextExtent e = face_.Measure(text);
        return {e.width, e.height};
    }

private:
    // Held by reference, so the face that CreateFont passes in must stay alive as long as this
    // font.
    const FontFace& face_;
};
} // namespace

// ---------------------------------------------------------------- the 3D scene

std::string Sim3DObject::Describe() const {
    // The branches are tried in order: arrow, then text, then icon, then picture. An object with
    // both a text and an icon therefore reads as text. For example, text "Drudge" anchored to 5 at
    // height 0.5 gives "text 'Drudge' over 5 at 0.5". An arrow ignores the anchor part.
    const std::string over = " over " + std::to_string(anchor) + " at " + Number(height);
    if (arrow) return "arrow to " + Number(northSouth) + " " + Number(eastWest);
    if (!text.empty()) return "text '" + text + "'" + over;
    if (icon != 0) return "icon " + std::to_string(icon) + over;
    if (!bitmap.empty()) return "picture" + over;
    return "empty" + over;
}

// Handles come from next_, starting at 1 and only rising. A released handle is never handed out
// again.
plimo::decal::ID3DObject* SimGame::Services::D3DImpl::NewObject() {
    objects_.push_back(std::make_unique<Sim3DObject>(next_++));
    // A text placed over an object is recorded whenever it reads differently (a run-to distance, a label),
    // with the name of what it stands over, so a run can be read without its pictures.
    objects_.back()->shown = [this](Sim3DObject& o) {
        // shown runs from both Set3DText and AnchorToObject. Nothing is recorded until the object
        // has both a text and an anchor, so the plugin may call those two in either order.
        if (o.text.empty() || o.anchor == 0) return;
        // When the anchor is not a known world object, the line names its id instead.
        const SimObject* over = game_.world_.Object(o.anchor);
        const std::string line =
            "text '" + o.text + "' over " + (over ? over->name : std::to_string(o.anchor));
        // The key is the anchor plus the text up to its first blank, or the whole text when it has
        // no blank. "RunTo: 12m" and then "RunTo: 11m" over 5 share the key (5, "RunTo:"), so both
        // are recorded. A repeat of "RunTo: 11m" is not. Entries stay after the object is
        // released.
        std::string& last = lastShown_[{o.anchor, o.text.substr(0, o.text.find(' '))}];
        if (line == last) return;
        last = line;
        game_.recorder_.Add(
            {game_.clock_.ElapsedMs(), "marker", line, static_cast<int>(o.colour), o.anchor, 0, o.handle});
    };
    return objects_.back().get();
}

// An arrow has no shown callback, so it is recorded here as soon as it is made. It is anchored to
// the current character, or to 0 when there is none.
plimo::decal::ID3DObject* SimGame::Services::D3DImpl::PointToCoordinates(double ns, double ew, double z,
                                                                         uint32_t colour) {
    auto arrow = std::make_unique<Sim3DObject>(next_++);
    arrow->arrow = true;
    arrow->northSouth = ns;
    arrow->eastWest = ew;
    arrow->z = z;
    arrow->colour = colour;
    arrow->anchor = game_.current_ ? game_.current_->id : 0;
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "marker", arrow->Describe(), static_cast<int>(colour), 0,
                         0, arrow->handle});
    objects_.push_back(std::move(arrow));
    return objects_.back().get();
}

// A pointer that is not in the list is ignored. Only an arrow records its removal. Erasing
// destroys the object, so the plugin's pointer must not be used afterwards.
void SimGame::Services::D3DImpl::Release(plimo::decal::ID3DObject* object) {
    const auto it =
        std::find_if(objects_.begin(), objects_.end(), [&](const auto& o) { return o.get() == object; });
    if (it == objects_.end()) return;
    if ((*it)->arrow)
        game_.recorder_.Add(
            {game_.clock_.ElapsedMs(), "marker", "remove " + (*it)->Describe(), 0, 0, 0, (*it)->handle});
    objects_.erase(it);
}

// Arrows are left out even when their anchor matches, since an arrow's anchor is the character.
std::vector<const Sim3DObject*> SimGame::Services::D3DImpl::Over(int32_t objectId) const {
    std::vector<const Sim3DObject*> out;
    for (const auto& o : objects_)
        if (!o->arrow && o->anchor == objectId) out.push_back(o.get());
    return out;
}

// One line per live object, in the order the objects were made, as Describe formats them.
std::vector<std::string> SimGame::Services::D3DImpl::Describe() const {
    std::vector<std::string> out;
    for (const auto& o : objects_)
        out.push_back(o->Describe());
    return out;
}

// ---------------------------------------------------------------- HUD surfaces

void SimHud::Add(HudOp op) {
    // A drawing call made outside a BeginRender/EndRender pair is dropped.
    if (rendering_) frame_.push_back(std::move(op));
}

// Beginning again before EndRender throws away the unfinished pass.
void SimHud::BeginRender() {
    rendering_ = true;
    frame_.clear();
}

// An EndRender with no BeginRender before it changes nothing. A finished pass becomes lastFrame,
// clears the lost flag, counts one pass and records its op count at the region's top-left. frame_
// is cleared after the move so it is surely empty.
void SimHud::EndRender() {
    if (!rendering_) return;
    rendering_ = false;
    lastFrame = std::move(frame_);
    frame_.clear();
    lost = false;
    ++passes;
    rec_.Add({clock_.ElapsedMs(), "hud", "render " + std::to_string(lastFrame.size()), 0, region_.left,
              region_.top, 0});
}

void SimHud::Fill(const plimo::decal::Rect& r, uint32_t colour) {
    Add({HudOp::Kind::Fill, r, colour, {}, {}, 0, 255, 0});
}

// The font stays selected across passes and applies to every later WriteText. It starts as Arial
// 14.
void SimHud::SelectFont(const std::string& face, int size) {
    font_ = face;
    fontSize_ = size;
}

void SimHud::WriteText(const plimo::decal::Rect& r, uint32_t colour, const std::string& text) {
    Add({HudOp::Kind::Text, r, colour, text, font_, fontSize_, 255, 0});
}

// The bitmap bytes travel in the op's text field, as HudOp notes.
void SimHud::DrawPicture(const plimo::decal::Rect& r, const std::string& bitmapBytes, int pictureAlpha) {
    Add({HudOp::Kind::Picture, r, 0, bitmapBytes, {}, 0, pictureAlpha, 0});
}

void SimHud::DrawImage(int32_t imageId, const plimo::decal::Rect& r) {
    Add({HudOp::Kind::Image, r, 0, {}, {}, 0, 255, imageId});
}

// Until the next finished pass, lastFrame stays empty, so Texts answers nothing.
void SimHud::Lose() {
    lost = true;
    lastFrame.clear();
}

std::vector<std::string> SimHud::Texts() const {
    std::vector<std::string> out;
    for (const auto& op : lastFrame)
        if (op.kind == HudOp::Kind::Text) out.push_back(op.text);
    return out;
}

plimo::decal::IHud* SimGame::Services::RenderImpl::CreateHud(const plimo::decal::Rect& r) {
    // The flag fires only once. The device is lost before the new HUD is added, so only the
    // existing HUDs lose their frames and the new one starts clean.
    if (loseDeviceOnCreate) {
        loseDeviceOnCreate = false;
        LoseDevice();
    }
    huds.push_back(std::make_unique<SimHud>(game_.recorder_, game_.clock_, r));
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "hud", "create", 0, r.left, r.top, 0});
    return huds.back().get();
}

// Erasing the owning pointer destroys the SimHud. A pointer that is not in the list leaves huds
// unchanged.
void SimGame::Services::RenderImpl::RemoveHud(plimo::decal::IHud* hud) {
    huds.erase(std::remove_if(huds.begin(), huds.end(), [&](const auto& h) { return h.get() == hud; }),
               huds.end());
}

// The HUDs are marked lost before the sinks hear of it, so a sink that checks Lost() inside
// OnDeviceLost sees true.
void SimGame::Services::RenderImpl::LoseDevice() {
    game_.recorder_.Add({game_.clock_.ElapsedMs(), "hud", "device lost", 0, 0, 0, 0});
    for (auto& hud : huds)
        hud->Lose();
    sinks.Each([](plimo::decal::IRenderEvents& s) { s.OnDeviceLost(); });
}

// Each call makes a new font object that the caller owns. The face comes from the game's font
// table by name and size.
std::unique_ptr<plimo::decal::IFont> SimGame::Services::SiteImpl::CreateFont(const std::string& face,
                                                                             int size) {
    return std::make_unique<SimFont>(game_.Fonts().Face(face, size));
}

} // namespace acsim
