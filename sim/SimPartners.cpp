// Other players of the scenario as the character sees them: a player handed a piece of armour puts it on
// (everyone near sees the player's look change), wears it for a while, takes it off and hands it back; and
// the paper-doll view the client draws of a player and what it wears.
#include <algorithm>
#include <cmath>

#include "platform/BitmapFile.h"
#include "plugin/display/DyeReference.h"
#include "plugin/host/decal/GameMessages.h"
#include "sim/Canvas.h"
#include "sim/SimServices.h"

namespace acsim {

using plimo::decal::IMessage2;
namespace msg = plimo::decal::msg;
namespace k = plimo::decal::keys;

SimAppearance SimGame::LookOf(const SimObject& o) const {
    SimAppearance look = o.appearance;
    if (o.objectClass != plimo::decal::object_class::Player) return look;
    const SimCharacter* person = world_.CharacterById(o.id);
    if (person == nullptr) return look;
    // What the player wears lies over its own look, in the order the world holds it.
    for (const auto* worn : const_cast<SimWorld&>(world_).WornBy(*person)) {
        const SimAppearance& a = worn->appearance;
        look.models.insert(look.models.end(), a.models.begin(), a.models.end());
        look.textures.insert(look.textures.end(), a.textures.begin(), a.textures.end());
        look.palettes.insert(look.palettes.end(), a.palettes.begin(), a.palettes.end());
    }
    return look;
}

void SimGame::SendObjectDescription(const SimObject& o) {
    IMessage2 m(msg::ObjectDescription);
    m.Set("object", o.id);
    PutLook(m, LookOf(o));
    SendServer(m);
}

void SimGame::PartnerReceives(const SimCharacter& person, int32_t itemId, int32_t giver) {
    const uint64_t after = person.returnsGiftsAfterMs;
    // A player who keeps what is handed to them does nothing more that the client would see.
    if (after == 0) return;
    const int32_t personId = person.id;
    // The player puts a piece to wear on, takes it off again before handing it back, and hands it back
    // after the scenario's delay; a short delay squeezes the three into it.
    const uint64_t wearAt = std::min(timing_.partnerWear, after / 3);
    const uint64_t offAt = std::max(wearAt, after > 1000 ? after - 1000 : after * 2 / 3);
    // Seen only while the character that handed it over is still in the world beside the player.
    const auto seen = [this, giver](int32_t who) -> SimObject* {
        if (current_ == nullptr || current_->id != giver) return nullptr;
        return world_.Object(who);
    };
    sched_.After(wearAt, [this, itemId, personId, seen] {
        SimObject* item = world_.Object(itemId);
        SimCharacter* p = world_.CharacterById(personId);
        if (item == nullptr || p == nullptr || item->wielder != 0 || !world_.IsCarriedBy(*item, *p)) return;
        const auto slots = static_cast<int32_t>(item->Long(k::EquipableSlots));
        if (slots == 0) return;
        // Something already worn there stays: the piece stays in the pack.
        for (const auto* worn : world_.WornBy(*p))
            if ((worn->equippedMask & slots) != 0) return;
        world_.TakeOut(*item);
        item->container = 0;
        item->slot = 0;
        item->wielder = personId;
        item->equippedMask = slots;
        if (SimObject* body = seen(personId)) SendObjectDescription(*body);
    });
    sched_.After(offAt, [this, itemId, personId, seen] {
        SimObject* item = world_.Object(itemId);
        SimCharacter* p = world_.CharacterById(personId);
        if (item == nullptr || p == nullptr || item->wielder != personId) return;
        item->wielder = 0;
        item->equippedMask = 0;
        item->container = 0;
        world_.Place(*item, personId, 0);
        if (SimObject* body = seen(personId)) SendObjectDescription(*body);
    });
    sched_.After(after, [this, itemId, personId, giver] {
        SimObject* item = world_.Object(itemId);
        SimCharacter* from = world_.CharacterById(personId);
        if (item == nullptr || from == nullptr || current_ == nullptr || current_->id != giver) return;
        if (item->wielder != 0 || !world_.IsCarriedBy(*item, *from)) return;
        const int32_t room = RoomForNewItem();
        if (room == 0) return;
        world_.TakeOut(*item);
        world_.Place(*item, room, 0);
        SendCreateObject(*item);
        SendPlaced(*item);
        Chat(from->name + " gives you " + item->name + ".", 0, true);
    });
}

// ---------------------------------------------------------------- the paper-doll view

namespace {

// The colour a palette dyes cloth and leather in the view: a named dye's own colour, else a hue that
// follows the palette number.
uint32_t DyeColour(int64_t palette) {
    for (const auto& dye : plimo::ReferenceDyes())
        if (dye.palette == palette) return 0xFF000000u | dye.rgb;
    const double hue = static_cast<double>((static_cast<uint64_t>(palette) * 2654435761u) % 360u);
    const double s = 0.65, v = 0.8, c = v * s;
    const double x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue / 60)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    const auto byte = [&](double part) { return static_cast<uint32_t>(std::lround((part + v - c) * 255)); };
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// One part of the body: the slots that cover it and where it lies, as shares of the picture.
struct BodyPart {
    int32_t slots;
    double left, top, width, height;
};

// Head; chest, abdomen; upper arms, lower arms, hands; upper legs, lower legs, feet (both sides alike).
constexpr BodyPart kParts[] = {
    {0x1, 0.38, 0.04, 0.24, 0.14},           {0x2 | 0x200, 0.31, 0.20, 0.38, 0.22},
    {0x4 | 0x400, 0.31, 0.42, 0.38, 0.10},   {0x8 | 0x800, 0.17, 0.21, 0.13, 0.14},
    {0x8 | 0x800, 0.70, 0.21, 0.13, 0.14},   {0x10 | 0x1000, 0.15, 0.35, 0.12, 0.13},
    {0x10 | 0x1000, 0.73, 0.35, 0.12, 0.13}, {0x20, 0.13, 0.48, 0.13, 0.07},
    {0x20, 0.74, 0.48, 0.13, 0.07},          {0x40 | 0x2000, 0.32, 0.53, 0.16, 0.16},
    {0x40 | 0x2000, 0.52, 0.53, 0.16, 0.16}, {0x80 | 0x4000, 0.32, 0.69, 0.16, 0.16},
    {0x80 | 0x4000, 0.52, 0.69, 0.16, 0.16}, {0x100, 0.30, 0.86, 0.19, 0.07},
    {0x100, 0.51, 0.86, 0.19, 0.07},
};

} // namespace

std::string SimGame::PaperDollCapture(int width, int height) const {
    Canvas canvas(width, height, 0xFF1C2430u);
    // Whose doll: the selected player, else the character itself.
    const SimCharacter* person = nullptr;
    if (const SimObject* chosen = world_.Object(selection_);
        chosen != nullptr && chosen->objectClass == plimo::decal::object_class::Player)
        person = world_.CharacterById(selection_);
    if (person == nullptr) person = current_;
    std::vector<const SimObject*> worn;
    if (person != nullptr)
        for (const auto* o : const_cast<SimWorld&>(world_).WornBy(*person)) worn.push_back(o);
    const double w = width, h = height;
    for (const BodyPart& part : kParts) {
        uint32_t colour = 0xFFC8A086u; // skin
        for (const auto* o : worn)
            if ((o->equippedMask & part.slots) != 0) {
                // Undyed leather without palettes; else the first palette's dye, darker for armour over
                // clothing.
                colour = o->appearance.palettes.empty() ? 0xFF7A5230u : DyeColour(o->appearance.palettes.front().palette);
                if ((o->equippedMask & 0x7E00) != 0) colour = (colour & 0xFF000000u) | (((colour & 0xFEFEFE) >> 1) + 0x202020);
            }
        const int left = static_cast<int>(part.left * w), top = static_cast<int>(part.top * h);
        const int pw = std::max(1, static_cast<int>(part.width * w)), ph = std::max(1, static_cast<int>(part.height * h));
        if (part.slots == 0x1) {
            canvas.FillCircle(left + pw / 2.0, top + ph / 2.0, std::min(pw, ph) / 2.0, colour);
        } else {
            canvas.FillRect(left, top, pw, ph, colour);
            canvas.StrokeRect(left, top, pw, ph, 0xFF000000u);
        }
    }
    return platform::EncodeBitmap(canvas.Picture());
}

} // namespace acsim
