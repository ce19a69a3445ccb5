// The server's side of the character's inventory: moves, splits, merges, gives, drops, storage chests and
// items that arrive, each answered with the game's messages in the game's order. The world filter's events
// follow the message that causes them.
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "plugin/host/decal/ChatKinds.h"
#include "plugin/host/decal/GameMessages.h"
#include "sim/SimGame.h"
#include "sim/SimServices.h"

namespace acsim {

using plimo::decal::IMessage2;
namespace msg = plimo::decal::msg;
namespace k = plimo::decal::keys;
namespace oc = plimo::decal::object_class;

namespace {
// A new stack size; the value follows it at the stack's unit price.
void Resize(SimObject& o, int64_t size) {
    const int64_t old = o.Long(k::StackCount, 1);
    const int64_t unit = old > 0 ? o.Long(k::Value) / old : o.Long(k::Value);
    o.longs[k::StackCount] = size;
    o.longs[k::Value] = unit * size;
    if (o.identify.ints.count(11) != 0) o.identify.ints[11] = size;
    if (o.identify.ints.count(19) != 0) o.identify.ints[19] = unit * size;
}

bool Stackable(const SimObject& o) {
    return o.Long(k::StackMax, 1) > 1;
}
} // namespace

// ---------------------------------------------------------------- where things may go

bool SimGame::IsCharacterContainer(int32_t id) const {
    if (current_ == nullptr) return false;
    return id == current_->id ||
           std::find(current_->packs.begin(), current_->packs.end(), id) != current_->packs.end();
}

bool SimGame::Reachable(const SimObject& o) const {
    if (current_ == nullptr) return false;
    if (world_.IsCarriedBy(o, *current_)) return true;
    if (openedContainer_ == 0 || o.container == 0) return false;
    if (o.container == openedContainer_) return true;
    const SimObject* holder = world_.Object(o.container);
    return holder != nullptr && holder->container == openedContainer_;
}

int32_t SimGame::RoomForNewItem() {
    if (current_ == nullptr) return 0;
    return world_.RoomFor(*current_);
}

// ---------------------------------------------------------------- messages and the world filter's events

void SimGame::SendPlaced(SimObject& o) {
    IMessage2 m = GameEvent(msg::event::ObjectPlaced);
    m.Set("item", o.id);
    m.Set("container", o.container);
    m.Set("slot", o.slot);
    m.Set("type", o.objectClass == oc::Container ? 1 : (o.TakesPackSlot() ? 2 : 0));
    SendServer(m);
    services_->World().sinks.Each([&](plimo::decal::IWorldEvents& s) { s.OnChangeObject(o, 1); });
}

void SimGame::SendStackSize(SimObject& o) {
    IMessage2 m(msg::StackSize);
    m.Set("object", o.id);
    m.Set("count", o.Long(k::StackCount, 1));
    m.Set("value", o.Long(k::Value));
    SendServer(m);
    services_->World().sinks.Each([&](plimo::decal::IWorldEvents& s) { s.OnChangeObject(o, 0); });
}

// ---------------------------------------------------------------- the player's actions

void SimGame::Request(std::function<void()> answer) {
    Request(std::move(answer), timing_.move);
}

void SimGame::Request(std::function<void()> answer, uint64_t latencyMs) {
    ++inFlight_;
    sched_.After(latencyMs, [this, answer = std::move(answer)] {
        --inFlight_;
        answer();
    });
}

void SimGame::Move(int32_t id, int32_t container, int slot, bool stack) {
    Request([this, id, container, slot, stack] { ServerMove(id, container, slot, stack, 0); });
}

void SimGame::Split(int32_t id, int64_t count, int32_t container, int slot) {
    Request([this, id, count, container, slot] { ServerMove(id, container, slot, false, count); });
}

void SimGame::Give(int32_t id, int32_t target) {
    Request([this, id, target] { ServerGive(id, target); });
}

void SimGame::Drop(int32_t id) {
    Request([this, id] { ServerDrop(id); });
}

void SimGame::Use(int32_t id) {
    Request([this, id] { ServerUse(id); });
}

// ---------------------------------------------------------------- the server's answers

void SimGame::Refuse(const SimObject& o, const std::string& text, int64_t error) {
    if (!text.empty()) StatusLine(text);
    IMessage2 m = GameEvent(msg::event::InventoryFailed);
    m.Set("object", o.id);
    m.Set("error", error);
    SendServer(m);
}

void SimGame::ServerMove(int32_t id, int32_t container, int slot, bool stack, int64_t count) {
    if (current_ == nullptr || screen_ != Screen::InGame) return;
    SimObject* o = world_.Object(id);
    if (o == nullptr) return;
    if (!Reachable(*o)) return Refuse(*o, "", kNotThere);
    const SimObject* target = world_.Object(container);
    const bool intoOpened = openedContainer_ != 0 && target != nullptr &&
                            (container == openedContainer_ || target->container == openedContainer_);
    const std::string unable = "Unable to put " + o->name + " into container";
    if (!IsCharacterContainer(container) && !intoOpened) return Refuse(*o, unable, kNotThere);
    // Side packs and foci go into a main pack or a chest itself, never into a side pack.
    if (o->TakesPackSlot() && container != current_->id && container != openedContainer_)
        return Refuse(*o, unable, kNotThere);
    const int64_t size = o->Long(k::StackCount, 1);
    const int64_t moving = count > 0 && count < size ? count : size;
    if (stack && Stackable(*o))
        for (auto* other : world_.SlotSpace(container, false))
            if (other != o && SameKind(*other, *o) &&
                other->Long(k::StackCount, 1) < other->Long(k::StackMax, 1)) {
                ServerMerge(*o, *other, moving);
                return;
            }
    // What arrives needs a free place of its kind: an item slot, or a pack slot for a side pack or focus.
    const bool arriving = o->container != container || moving < size;
    if (arriving && !(o->TakesPackSlot() ? world_.HasPackRoom(container) : world_.HasRoom(container)))
        return Refuse(*o, unable, kNoRoom);
    if (moving < size) {
        // A split: the part becomes an object of its own in the target, the rest stays.
        auto part = std::make_unique<SimObject>(*o);
        part->id = 0;
        part->container = 0;
        part->hasIdData = false;
        SimObject& made = world_.AddObject(std::move(part));
        Resize(made, moving);
        Resize(*o, size - moving);
        world_.Place(made, container, slot);
        SendCreateObject(made);
        SendPlaced(made);
        SendStackSize(*o);
        return;
    }
    world_.Place(*o, container, slot);
    SendPlaced(*o);
}

void SimGame::ServerMerge(SimObject& source, SimObject& target, int64_t count) {
    const int64_t size = source.Long(k::StackCount, 1);
    const int64_t moving = count > 0 && count < size ? count : size;
    const int64_t merged = std::min(moving, target.Long(k::StackMax, 1) - target.Long(k::StackCount, 1));
    if (&source == &target) return;
    if (merged <= 0) return Refuse(source, "", kNoStacking);
    Resize(target, target.Long(k::StackCount, 1) + merged);
    if (merged < size) {
        Resize(source, size - merged);
        SendStackSize(target);
        SendStackSize(source);
        return;
    }
    // The whole stack went into the other: it leaves the inventory (the world lets go of it as it was).
    world_.TakeOut(source);
    IMessage2 removed(msg::InventoryRemove);
    removed.Set("object", source.id);
    SendServer(removed);
    services_->World().sinks.Each([&](plimo::decal::IWorldEvents& s) { s.OnReleaseObject(source); });
    world_.RemoveObject(source.id);
    SendStackSize(target);
}

void SimGame::ServerGive(int32_t id, int32_t target) {
    if (current_ == nullptr || screen_ != Screen::InGame) return;
    SimObject* o = world_.Object(id);
    if (o == nullptr) return;
    if (!world_.IsCarriedBy(*o, *current_)) return Refuse(*o, "", kNotThere);
    SimCharacter* person = world_.CharacterById(target);
    const SimObject* other = world_.Object(target);
    if (person == current_ || (person == nullptr && other == nullptr)) return Refuse(*o, "", kNotThere);
    int32_t place = 0;
    if (person != nullptr) {
        place = world_.RoomFor(*person);
        // The other character has no room: nothing changes hands.
        if (place == 0) return Refuse(*o, person->name + " cannot carry anymore.", kNoRoom);
    }
    const std::string recipient = person != nullptr ? person->name : other->name;
    // Only creatures, players and the people of the world take gifts; anything else (a storage chest, a
    // hook, a thing on the floor) refuses: the failure first, then the game's text.
    const int kind = other != nullptr ? other->objectClass : oc::Player;
    const bool takesGifts = kind == oc::Monster || kind == oc::Player || kind == oc::Vendor || kind == oc::Npc;
    if (person == nullptr && !takesGifts) {
        IMessage2 failed = GameEvent(msg::event::InventoryFailed);
        failed.Set("object", o->id);
        failed.Set("error", kCannotUse);
        SendServer(failed);
        return Chat(recipient + " is not accepting gifts right now.", plimo::decal::chat::System, true);
    }
    // An NPC that wants only certain things hands anything else back.
    const bool npc = person == nullptr && other->objectClass == plimo::decal::object_class::Npc;
    if (npc && !other->accepts.empty() &&
        std::find(other->accepts.begin(), other->accepts.end(), o->name) == other->accepts.end())
        return Refuse(*o, recipient + " is not interested in your " + o->name + ".", kCannotUse);
    // The item goes to the recipient's inventory and out of the client's view.
    world_.TakeOut(*o);
    o->wielder = 0;
    o->equippedMask = 0;
    o->container = target;
    o->slot = 0;
    SendPlaced(*o);
    // Handing something in to an NPC is confirmed in the status line.
    if (npc)
        StatusLine("You give " + recipient + " " + o->name + ".");
    else
        Chat("You give " + recipient + " " + o->name + ".", 0, true);
    IMessage2 deleted(msg::ObjectDeleted);
    deleted.Set("object", o->id);
    SendServer(deleted);
    services_->World().sinks.Each([&](plimo::decal::IWorldEvents& s) { s.OnReleaseObject(*o); });
    if (person == nullptr) {
        world_.RemoveObject(id);
        return;
    }
    world_.Place(*o, place, 0);
    PartnerReceives(*person, id, current_->id);
}

void SimGame::ServerDrop(int32_t id) {
    if (current_ == nullptr || screen_ != Screen::InGame) return;
    SimObject* o = world_.Object(id);
    if (o == nullptr) return;
    if (!world_.IsCarriedBy(*o, *current_)) return Refuse(*o, "", kNotThere);
    world_.TakeOut(*o);
    o->wielder = 0;
    o->equippedMask = 0;
    o->container = 0;
    o->slot = 0;
    o->landcell = current_->landcell;
    o->x = current_->x;
    o->y = current_->y;
    IMessage2 dropped = GameEvent(msg::event::ObjectDropped);
    dropped.Set("object", id);
    SendServer(dropped);
    services_->World().sinks.Each([&](plimo::decal::IWorldEvents& s) { s.OnChangeObject(*o, 1); });
    IMessage2 position(msg::Position);
    position.Set("object", id);
    position.Set("landcell", o->landcell);
    position.Set("x", o->x);
    position.Set("y", o->y);
    SendServer(position);
    services_->World().sinks.Each([&](plimo::decal::IWorldEvents& s) { s.OnMoveObject(*o); });
}

void SimGame::ServerUse(int32_t id) {
    if (current_ == nullptr || screen_ != Screen::InGame) return;
    SimObject* o = world_.Object(id);
    if (o == nullptr) return;
    if (o->objectClass != oc::Container && o->objectClass != oc::Corpse) {
        // Something to wear that the character carries is put on.
        if (world_.IsCarriedBy(*o, *current_) && o->wielder == 0 && o->Long(k::EquipableSlots) != 0)
            ServerWield(*o);
        return;
    }
    // The character's own side pack is open in the inventory already.
    if (world_.IsCarriedBy(*o, *current_)) return;
    if (!o->inUseBy.empty())
        return StatusLine("The " + o->name + " is already in use by " + o->inUseBy + "!");
    if (o->locked) return StatusLine("The " + o->name + " is locked");
    if (!o->permitted) return StatusLine("You do not have permission to access " + o->name);
    // Using the open container again closes it; opening another closes the first.
    const bool again = openedContainer_ == id;
    if (openedContainer_ != 0) CloseContainer();
    if (again) return;
    openedContainer_ = id;
    SendContainerContents(id);
    for (auto* item : world_.Contents(id))
        SendCreateObject(*item);
}

void SimGame::ServerWield(SimObject& o) {
    const auto slots = static_cast<int32_t>(o.Long(k::EquipableSlots));
    // Only one thing is worn in a place: the one there must come off first.
    for (const auto* worn : world_.WornBy(*current_))
        if (worn != &o && (worn->equippedMask & slots) != 0) return Refuse(o, "", kCannotWield);
    world_.TakeOut(o);
    o.container = 0;
    o.slot = 0;
    o.wielder = current_->id;
    o.equippedMask = slots;
    IMessage2 m = GameEvent(msg::event::ObjectWielded);
    m.Set("object", o.id);
    m.Set("slot", slots);
    SendServer(m);
    services_->World().sinks.Each([&](plimo::decal::IWorldEvents& s) { s.OnChangeObject(o, 1); });
}

void SimGame::ServerUseOn(int32_t id, int32_t targetId) {
    if (current_ == nullptr || screen_ != Screen::InGame) return;
    SimObject* tool = world_.Object(id);
    if (tool == nullptr) return;
    // Working with one's hands gets a resting character up.
    StandUp();
    // A healing kit used on the character itself.
    if (targetId == current_->id && tool->objectClass == oc::HealingKit) {
        if (!world_.IsCarriedBy(*tool, *current_)) return Refuse(*tool, "", kNotThere);
        return HealWithKit(*tool);
    }
    SimObject* target = world_.Object(targetId);
    if (target == nullptr) return;
    if (!world_.IsCarriedBy(*tool, *current_) || !world_.IsCarriedBy(*target, *current_))
        return Refuse(*tool, "", kNotThere);
    // A keyring takes a key of its own kind (a mana forge key rides on a black coral ring) while it holds
    // fewer than 24; the key leaves the inventory.
    if (tool->name.find("Keyring") != std::string::npos && target->objectClass == oc::Key) {
        const std::string kind = target->name == "Mana Forge Key" ? "Black Coral Key" : target->name;
        if (tool->name != kind + "ring" || tool->Long(193) >= 24) return Refuse(*tool, "", kCannotUse);
        tool->longs[193] = tool->identify.ints[193] = tool->Long(193) + 1;
        tool->longs[92] = tool->identify.ints[92] = tool->Long(92) + 1;
        world_.TakeOut(*target);
        IMessage2 removed(msg::InventoryRemove);
        removed.Set("object", target->id);
        SendServer(removed);
        services_->World().sinks.Each([&](plimo::decal::IWorldEvents& s) { s.OnReleaseObject(*target); });
        world_.RemoveObject(targetId);
        return;
    }
    // The recipe book: the first recipe of these two things.
    for (const SimRecipe& recipe : world_.recipes)
        if (recipe.use == tool->name && recipe.on == target->name) {
            if (tool == target) {
                StatusLine("You cannot use the " + tool->name + " on itself.");
                return SendUseDone(kCannotUse);
            }
            return Craft(*tool, *target, recipe);
        }
    StatusLine("The " + tool->name + " cannot be used on the " + target->name + ".");
    SendUseDone(kCannotUse);
}

int64_t SimGame::CarriedCount(const std::string& name) {
    int64_t total = 0;
    if (current_ == nullptr) return 0;
    for (const auto* o : world_.CarriedBy(*current_))
        if (o->name == name) total += o->Long(k::StackCount, 1);
    return total;
}

SimObject* SimGame::CarriedByName(const std::string& name) {
    if (current_ == nullptr) return nullptr;
    for (auto* o : world_.CarriedBy(*current_))
        if (o->name == name) return o;
    return nullptr;
}

void SimGame::UseUp(SimObject& o) {
    const int64_t size = o.Long(k::StackCount, 1);
    if (size > 1) {
        Resize(o, size - 1);
        SendStackSize(o);
        return;
    }
    world_.TakeOut(o);
    IMessage2 removed(msg::InventoryRemove);
    removed.Set("object", o.id);
    SendServer(removed);
    services_->World().sinks.Each([&](plimo::decal::IWorldEvents& s) { s.OnReleaseObject(o); });
    world_.RemoveObject(o.id);
}

void SimGame::Craft(SimObject& tool, SimObject& target, const SimRecipe& recipe) {
    // The product needs a place in the packs before the work starts.
    if (RoomForNewItem() == 0) {
        StatusLine("You do not have enough pack space to make that.");
        return SendUseDone(kNoRoom);
    }
    StatusLine("Using the " + tool.name + " on the " + target.name + ".");
    const int32_t toolId = tool.id, targetId = target.id;
    const bool success = Roll(recipe.chance);
    // The character works at it for the recipe's time, busy throughout.
    Request(
        [this, toolId, targetId, success, recipe] {
            SimObject* used = world_.Object(toolId);
            SimObject* on = world_.Object(targetId);
            if (current_ == nullptr || used == nullptr || on == nullptr) return;
            if (success || recipe.failDestroys) {
                if (!recipe.keepOn) UseUp(*on);
                if (!recipe.keepUse) UseUp(*used);
            }
            if (!success) {
                StatusLine(recipe.failure);
                return SendUseDone(0);
            }
            auto product = std::make_unique<SimObject>(recipe.product);
            product->id = 0;
            if (product->Long(k::StackMax, 1) > 1) Resize(*product, recipe.count);
            const std::string name = product->name;
            GiveToCharacter(std::move(product));
            StatusLine(recipe.success.empty() ? "You make " + name + "." : recipe.success);
            SendUseDone(0);
        },
        recipe.busyMs);
}

void SimGame::HealWithKit(SimObject& kit) {
    const int missing = current_->vitalMax[1] - current_->vitalCurrent[1];
    if (missing <= 0) {
        Chat("You are already at full health.", 0, true);
        return SendUseDone(kCannotUse);
    }
    const int32_t kitId = kit.id;
    Request(
        [this, kitId] {
            SimObject* k = world_.Object(kitId);
            if (current_ == nullptr || k == nullptr) return;
            int healing = 0;
            for (const auto& s : current_->skills)
                if (s.id == 21) healing = s.buffed;
            const int amount =
                std::min(current_->vitalMax[1] - current_->vitalCurrent[1], 10 + healing / 2);
            SetVital(1, current_->vitalCurrent[1] + amount);
            const int64_t uses = k->Long(92, 1) - 1;
            k->longs[92] = k->identify.ints[92] = uses;
            Chat("You heal yourself for " + std::to_string(amount) + " Health points. Your " + k->name + " has " +
                     std::to_string(uses) + " uses left.",
                 0, true);
            if (uses <= 0) {
                Chat("Your " + k->name + " is used up.", 0, true);
                UseUp(*k);
            }
            SendUseDone(0);
        },
        timing_.heal);
}

void SimGame::CloseContainer() {
    const int32_t closed = openedContainer_;
    openedContainer_ = 0;
    IMessage2 m = GameEvent(msg::event::ContainerClosed);
    m.Set("container", closed);
    SendServer(m);
}

// ---------------------------------------------------------------- the world's own changes

SimObject* SimGame::GiveToCharacter(std::unique_ptr<SimObject> item, const std::string& giver) {
    if (current_ == nullptr) throw std::runtime_error("no character is logged in");
    const int32_t place = RoomForNewItem();
    if (place == 0) return nullptr;
    item->container = 0;
    item->slotKey = services_->Sys().slotKey;
    SimObject& o = world_.AddObject(std::move(item));
    world_.Place(o, place, 0);
    SendCreateObject(o);
    SendPlaced(o);
    if (!giver.empty()) Chat(giver + " gives you " + o.name + ".", 0, true);
    return &o;
}

void SimGame::SetStack(int32_t id, int64_t stack) {
    SimObject* o = world_.Object(id);
    if (o == nullptr) return;
    Resize(*o, stack);
    SendStackSize(*o);
}

} // namespace acsim
