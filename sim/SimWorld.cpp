/*
 * Holds the simulated world's objects, characters and accounts, and keeps the slot numbers of
 * containers consistent. It also converts between landcells and map coordinates. Every container
 * listing is derived on demand by scanning objects_ for the matching container and sorting by
 * slot. Place and TakeOut renumber a slot space to 0, 1, 2, ... after each move. When a side pack
 * moves, SyncPacks rebuilds the character's packs list from its pack-slot order. Ids come from
 * NewId, which skips every id held by an object or character or reserved. ReserveIds keeps nextId_
 * above each id it is given.
 */
#include "sim/SimWorld.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace acsim {

namespace k = plimo::decal::keys;

namespace {
// A landblock is 192 units a side; coordinate 0 lies 24468 units from the map's north-west edge, and one
// coordinate is 240 units.
constexpr double kBlock = 192, kOrigin = 24468, kPerCoordinate = 240;
} // namespace

// Bits 24-31 of the landcell give the east-west block and bits 16-23 the north-south block. For
// example, block row 128 with y 84 gives (192*128 + 84 - 24468) / 240 = 0.8 north.
MapPoint MapPointOf(int32_t landcell, double x, double y) {
    const auto cell = static_cast<uint32_t>(landcell);
    return {(kBlock * ((cell >> 16) & 0xFF) + y - kOrigin) / kPerCoordinate,
            (kBlock * (cell >> 24) + x - kOrigin) / kPerCoordinate};
}

void LandcellOf(const MapPoint& point, int32_t& landcell, double& x, double& y) {
    // Clamping keeps each block index within 0..255 for points off the map. For example, 0.8 north
    // gives 24660 units, which is block 128 with y 84.
    const double north = std::clamp(point.northSouth * kPerCoordinate + kOrigin, 0.0, 256 * kBlock - 0.001);
    const double east = std::clamp(point.eastWest * kPerCoordinate + kOrigin, 0.0, 256 * kBlock - 0.001);
    const auto yBlock = static_cast<uint32_t>(north / kBlock), xBlock = static_cast<uint32_t>(east / kBlock);
    y = north - kBlock * yBlock;
    x = east - kBlock * xBlock;
    // Outdoor cells: 8 x 8 of 24 units, numbered from 1 column by column.
    const auto cell = static_cast<uint32_t>(x / 24) * 8 + static_cast<uint32_t>(y / 24) + 1;
    landcell = static_cast<int32_t>(xBlock << 24 | yBlock << 16 | cell);
}

// The fixed fields win over any entry of the same key in longs, so container, slot, equipped slots
// and landcell always reflect the object's current place.
int64_t SimObject::Long(int32_t key, int64_t fallback) const {
    if (key == k::Container) return container;
    if (key == slotKey) return wielder != 0 ? -1 : slot; // a worn item has no place in a pack
    if (key == k::EquippedSlots) return equippedMask;
    if (key == k::Landcell) return landcell;
    const auto it = longs.find(key);
    if (it != longs.end()) return it->second;
    // The client keeps the stack fields of the create message for every object: a thing the server sends
    // without them (anything that does not stack) reads as a stack of one with no largest stack.
    if (key == k::StackCount) return 1;
    if (key == k::StackMax) return 0;
    return fallback;
}

bool SimObject::HasLong(int32_t key) const {
    return key == k::Container || key == slotKey || key == k::EquippedSlots || key == k::StackCount ||
           key == k::StackMax || longs.count(key) != 0;
}

double SimObject::Double(int32_t key, double fallback) const {
    const auto it = doubles.find(key);
    return it == doubles.end() ? fallback : it->second;
}

std::string SimObject::String(int32_t key, const std::string& fallback) const {
    // Key 1 always answers the name field, whatever strings holds for it.
    if (key == 1) return name;
    const auto it = strings.find(key);
    return it == strings.end() ? fallback : it->second;
}

bool SimObject::Bool(int32_t key, bool fallback) const {
    const auto it = bools.find(key);
    return it == bools.end() ? fallback : it->second;
}

// The id is returned and then passed, so the next call starts one higher even if that id is never
// used.
int32_t SimWorld::NewId() {
    while (objects_.count(nextId_) != 0 || reserved_.count(nextId_) != 0 || CharacterById(nextId_) != nullptr)
        ++nextId_;
    return nextId_++;
}

// An object with id 0 gets a fresh one. An object already stored under the same id is replaced and
// destroyed.
SimObject& SimWorld::AddObject(std::unique_ptr<SimObject> object) {
    if (object->id == 0) object->id = NewId();
    ReserveIds(object->id);
    const int32_t id = object->id;
    auto& slot = objects_[id];
    slot = std::move(object);
    return *slot;
}

SimObject* SimWorld::Object(int32_t id) {
    const auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second.get();
}

const SimObject* SimWorld::Object(int32_t id) const {
    const auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second.get();
}

void SimWorld::RemoveObject(int32_t id) { objects_.erase(id); }

SimCharacter& SimWorld::AddCharacter(SimCharacter c) {
    if (c.id == 0) c.id = NewId();
    ReserveIds(c.id);
    // Characters are held by unique_ptr, so the returned reference stays valid as more are added.
    characters_.push_back(std::make_unique<SimCharacter>(std::move(c)));
    SimCharacter& added = *characters_.back();
    // The selection screen lists an account's characters by name, in ordinal byte order.
    auto& names = Account(added.account).characters;
    // A sorted insert keeps the account's names in byte order, and a name already listed is not
    // added twice.
    const auto at = std::lower_bound(names.begin(), names.end(), added.name);
    if (at == names.end() || *at != added.name) names.insert(at, added.name);
    return added;
}

SimCharacter* SimWorld::Character(const std::string& name) {
    for (auto& c : characters_)
        if (c->name == name) return c.get();
    return nullptr;
}

SimCharacter* SimWorld::CharacterById(int32_t id) {
    for (auto& c : characters_)
        if (c->id == id) return c.get();
    return nullptr;
}

const SimCharacter* SimWorld::CharacterById(int32_t id) const {
    for (const auto& c : characters_)
        if (c->id == id) return c.get();
    return nullptr;
}

// An unknown account name creates an empty account rather than failing.
SimAccount& SimWorld::Account(const std::string& name) {
    for (auto& a : accounts_)
        if (a.name == name) return a;
    accounts_.push_back(SimAccount{name, {}});
    return accounts_.back();
}

std::vector<SimObject*> SimWorld::SlotSpace(int32_t container, bool packSlots) {
    std::vector<SimObject*> out;
    for (auto& [oid, o] : objects_)
        if (o->container == container && o->wielder == 0 && o->TakesPackSlot() == packSlots) out.push_back(o.get());
    // A stable sort keeps objects that share a slot in id order, the map's iteration order.
    std::stable_sort(out.begin(), out.end(), [](const SimObject* a, const SimObject* b) { return a->slot < b->slot; });
    return out;
}

std::vector<SimObject*> SimWorld::Contents(int32_t id) {
    std::vector<SimObject*> out = SlotSpace(id, false);
    for (auto* o : SlotSpace(id, true)) out.push_back(o);
    return out;
}

namespace {
// Renumbering by position closes any gap: slots 0, 2, 5 become 0, 1, 2.
void Renumber(const std::vector<SimObject*>& space) {
    for (size_t i = 0; i < space.size(); ++i) space[i]->slot = static_cast<int>(i);
}
} // namespace

// Loose and worn objects hold no slot, so there is nothing to shift. The object's own slot value
// is left as it was.
void SimWorld::TakeOut(SimObject& o) {
    if (o.container == 0 || o.wielder != 0) return;
    auto space = SlotSpace(o.container, o.TakesPackSlot());
    space.erase(std::remove(space.begin(), space.end(), &o), space.end());
    Renumber(space);
    // The leaving pack still names this container, so it is excluded explicitly while the packs
    // list is rebuilt.
    if (o.objectClass == plimo::decal::object_class::Container) SyncPacks(o.container, &o);
}

// Does nothing when the container is not a character, such as a pack inside a chest.
void SimWorld::SyncPacks(int32_t characterId, const SimObject* leaving) {
    SimCharacter* c = CharacterById(characterId);
    if (c == nullptr) return;
    c->packs.clear();
    for (auto* o : SlotSpace(characterId, true))
        if (o != leaving && o->objectClass == plimo::decal::object_class::Container) c->packs.push_back(o->id);
}

int SimWorld::Place(SimObject& o, int32_t container, int slot) {
    TakeOut(o);
    o.wielder = 0;
    o.equippedMask = 0;
    o.container = container;
    // When moving within the same container the object is already in the space under its old slot,
    // so it is removed before being inserted again.
    auto space = SlotSpace(container, o.TakesPackSlot());
    space.erase(std::remove(space.begin(), space.end(), &o), space.end());
    // The requested slot is clamped to 0..size. For example, with three others, slot 10 becomes 3
    // and slot -2 becomes 0.
    const size_t at = std::min(static_cast<size_t>(std::max(slot, 0)), space.size());
    space.insert(space.begin() + static_cast<std::ptrdiff_t>(at), &o);
    Renumber(space);
    // Runs after renumbering, so the new pack takes its place in the character's pack order.
    if (o.objectClass == plimo::decal::object_class::Container) SyncPacks(container, nullptr);
    return o.slot;
}

int SimWorld::Capacity(int32_t container) const {
    if (CharacterById(container) != nullptr) return 102;
    const SimObject* o = Object(container);
    // An unknown container has capacity 0, which HasRoom treats as no limit.
    return o == nullptr ? 0 : static_cast<int>(o->Long(6));
}

bool SimWorld::HasRoom(int32_t container) {
    const int capacity = Capacity(container);
    // Only the item space counts; side packs and foci do not use item capacity.
    return capacity == 0 || static_cast<int>(SlotSpace(container, false).size()) < capacity;
}

int SimWorld::PackCapacity(int32_t container) const {
    if (CharacterById(container) != nullptr) return 7;
    const SimObject* o = Object(container);
    return o == nullptr ? 0 : static_cast<int>(o->Long(7));
}

bool SimWorld::HasPackRoom(int32_t container) {
    // A capacity of 0 means no pack room at all, unlike HasRoom.
    return static_cast<int>(SlotSpace(container, true).size()) < PackCapacity(container);
}

// The main pack is tried first, then the side packs in pack order.
int32_t SimWorld::RoomFor(const SimCharacter& c) {
    if (HasRoom(c.id)) return c.id;
    for (int32_t pack : c.packs)
        if (HasRoom(pack)) return pack;
    return 0;
}

bool SimWorld::IsCarriedBy(const SimObject& o, const SimCharacter& c) const {
    if (o.wielder == c.id) return true;
    if (o.container == c.id) return true;
    // Only one level of nesting counts: an item inside a pack that sits in a side pack is not
    // matched.
    return std::find(c.packs.begin(), c.packs.end(), o.container) != c.packs.end();
}

std::vector<SimObject*> SimWorld::CarriedBy(const SimCharacter& c, std::string_view name) {
    // One pass over the world, in the order of the containers' listings: the main pack (its items by slot,
    // then its packs), each side pack in pack order, then what is worn.
    std::vector<int32_t> containers{c.id};
    containers.insert(containers.end(), c.packs.begin(), c.packs.end());
    std::vector<std::vector<SimObject*>> items(containers.size()), packSlots(containers.size());
    std::vector<SimObject*> worn;
    for (auto& [id, o] : objects_) {
        // An empty name keeps everything; otherwise the match is exact.
        if (!name.empty() && o->name != name) continue;
        if (o->wielder == c.id) {
            worn.push_back(o.get());
            continue;
        }
        // Objects worn by another character are skipped even if their container is one of c's.
        if (o->wielder != 0) continue;
        const auto at = std::find(containers.begin(), containers.end(), o->container);
        if (at == containers.end()) continue;
        const auto place = static_cast<size_t>(at - containers.begin());
        (o->TakesPackSlot() ? packSlots : items)[place].push_back(o.get());
    }
    std::vector<SimObject*> out;
    const auto bySlot = [](const SimObject* a, const SimObject* b) { return a->slot < b->slot; };
    for (size_t i = 0; i < containers.size(); ++i)
        for (auto* list : {&items[i], &packSlots[i]}) {
            // Each container lists its items by slot, then its side packs and foci by slot. Worn
            // objects follow, in id order.
            std::stable_sort(list->begin(), list->end(), bySlot);
            out.insert(out.end(), list->begin(), list->end());
        }
    out.insert(out.end(), worn.begin(), worn.end());
    return out;
}

std::vector<SimObject*> SimWorld::WornBy(const SimCharacter& c) {
    std::vector<SimObject*> out;
    for (auto& [id, o] : objects_)
        if (o->wielder == c.id) out.push_back(o.get());
    return out;
}

std::vector<SimPlace> SimWorld::PlacesIn(int32_t container, int pack) {
    std::vector<SimPlace> out;
    const auto listing = Contents(container);
    // The slot is the position in the whole listing, so with two items a side pack gets slot 2
    // even though its own slot field is 0.
    for (size_t i = 0; i < listing.size(); ++i) out.push_back({listing[i]->id, container, static_cast<int>(i), pack});
    return out;
}

std::vector<SimPlace> SimWorld::PlacesOf(const SimCharacter& c) {
    std::vector<SimPlace> out = PlacesIn(c.id, 0);
    for (size_t p = 0; p < c.packs.size(); ++p)
        for (const auto& place : PlacesIn(c.packs[p], static_cast<int>(p) + 1)) out.push_back(place);
    // A worn object keeps its container field but gets slot and pack -1.
    for (auto* o : WornBy(c)) out.push_back({o->id, o->container, -1, -1});
    return out;
}

// Objects come out in id order, because objects_ is ordered by id.
std::vector<SimObject*> SimWorld::AllObjects() {
    std::vector<SimObject*> out;
    out.reserve(objects_.size());
    for (auto& [id, o] : objects_) out.push_back(o.get());
    return out;
}

} // namespace acsim
