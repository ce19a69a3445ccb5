#pragma once
// The world filter: every object the client knows, its values by numeric key, and its change events.
#include <cstdint>
#include <string>
#include <vector>

namespace plimo::decal {

// Well-known value keys of world objects.
namespace keys {
constexpr int32_t Type = 0xD000000; // what kind of thing the object is; stacks merge only within one type
constexpr int32_t Icon = 0xD000001;
constexpr int32_t Container = 0xD000002;
constexpr int32_t StackCount = 0xD000006;
constexpr int32_t StackMax = 0xD000007;
constexpr int32_t SlotLegacy = 0xD000009; // container slot key of the old agent
constexpr int32_t Slot = 0xDD00000;       // container slot key otherwise
constexpr int32_t Coverage = 0xD00000D;
constexpr int32_t EquipableSlots = 0xD00000E;
constexpr int32_t Category = 0xD00000F;
constexpr int32_t Landcell = 0xD000030;
constexpr int32_t Description = 0xB000000;
constexpr int32_t Value = 19;
constexpr int32_t Burden = 5;
constexpr int32_t ItemSlots = 6; // how many items a container holds
constexpr int32_t PackSlots = 7; // how many side packs and foci it holds
constexpr int32_t EquippedSlots = 10;
} // namespace keys

// Object classes the plugin tells apart.
namespace object_class {
constexpr int Monster = 5;
constexpr int Container = 10;
constexpr int Key = 13;
constexpr int Portal = 14;
constexpr int Player = 24;
constexpr int Vendor = 25;
constexpr int Corpse = 27;
constexpr int HealingKit = 29;
constexpr int Npc = 37;
constexpr int Foci = 38;
constexpr int Salvage = 39;
} // namespace object_class

// The icons of the eighteen pieces of "Torn Cloth Scrap", pieces 1 to 18 in order: the game tells the pieces
// apart by them.
inline constexpr int32_t kTornPieceIcons[18] = {26183, 26193, 26194, 26195, 26196, 26197,
                                                26198, 26199, 26200, 26184, 26185, 26186,
                                                26187, 26188, 26189, 26190, 26191, 26192};

class IWorldObject {
public:
    virtual ~IWorldObject() = default;
    virtual int32_t Id() const = 0;
    virtual std::string Name() const = 0;
    virtual int ObjectClass() const = 0;
    virtual int32_t Container() const = 0;
    virtual bool HasIdData() const = 0;
    virtual int64_t Long(int32_t key, int64_t fallback = 0) const = 0;
    virtual double Double(int32_t key, double fallback = 0) const = 0;
    virtual std::string String(int32_t key, const std::string& fallback = {}) const = 0;
    virtual bool Bool(int32_t key, bool fallback = false) const = 0;
    virtual bool HasLong(int32_t key) const = 0;
    virtual bool HasDouble(int32_t key) const = 0;
    virtual bool HasString(int32_t key) const = 0;
    // Ids of the spells the object carries, as the world knows them.
    virtual std::vector<int32_t> Spells() const = 0;
    // Where the object stands in the world: its landcell and the offsets within it; false when it is
    // carried or the client does not know.
    virtual bool Location(int32_t& landcell, double& x, double& y) const = 0;
};

// What the world filter reports; kind 1 = container or slot changed, kind 0 = size or stack changed.
class IWorldEvents {
public:
    virtual ~IWorldEvents() = default;
    virtual void OnCreateObject(IWorldObject& /*object*/) {}
    virtual void OnChangeObject(IWorldObject& /*object*/, int /*changeKind*/) {}
    virtual void OnMoveObject(IWorldObject& /*object*/) {}
    virtual void OnReleaseObject(IWorldObject& /*object*/) {}
};

class IWorld {
public:
    virtual ~IWorld() = default;
    // The object, or nullptr when the world does not know it.
    virtual IWorldObject* Object(int32_t id) = 0;
    // The character's carried and worn objects; with a name, only those of that exact name.
    virtual std::vector<IWorldObject*> Inventory(const std::string& name = {}) = 0;
    // Every object the client knows; with a name, only those of that exact name.
    virtual std::vector<IWorldObject*> All(const std::string& name = {}) = 0;
    virtual std::vector<IWorldObject*> ByContainer(int32_t containerId) = 0;
    virtual double Distance(int32_t a, int32_t b) = 0;
    virtual void Advise(IWorldEvents* sink) = 0;
    virtual void Unadvise(IWorldEvents* sink) = 0;
};

} // namespace plimo::decal
