// The pack list and its questions over a small world of the test's own: built on first use and kept for
// three seconds, packs in the order of their slots as numbers (a slot of -2 first), the last good list when
// the host fails; what a pack counts as its items; the first pack with room and the first loose item.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "plugin/automation/PackClass.h"

namespace {

namespace k = plimo::decal::keys;
namespace oc = plimo::decal::object_class;
constexpr int32_t kMe = 1000;

struct Thing final : plimo::decal::IWorldObject {
    int32_t id = 0, container = 0;
    int objectClass = 0;
    int64_t slot = 0, worn = 0;
    int32_t Id() const override { return id; }
    std::string Name() const override { return "thing " + std::to_string(id); }
    int ObjectClass() const override { return objectClass; }
    int32_t Container() const override { return container; }
    bool HasIdData() const override { return false; }
    int64_t Long(int32_t key, int64_t fallback) const override {
        if (key == k::Slot) return slot;
        if (key == k::EquippedSlots) return worn;
        return fallback;
    }
    double Double(int32_t, double fallback) const override { return fallback; }
    std::string String(int32_t, const std::string& fallback) const override { return fallback; }
    bool Bool(int32_t, bool fallback) const override { return fallback; }
    bool HasLong(int32_t) const override { return false; }
    bool HasDouble(int32_t) const override { return false; }
    bool HasString(int32_t) const override { return false; }
    std::vector<int32_t> Spells() const override { return {}; }
    bool Location(int32_t&, double&, double&) const override { return false; }
};

// The character's objects; reading fails while failing is set.
struct World final : plimo::decal::IWorld {
    std::map<int32_t, std::unique_ptr<Thing>> things;
    bool failing = false;
    int reads = 0;

    Thing& Add(int32_t id, int32_t container, int objectClass, int64_t slot = 0, int64_t worn = 0) {
        auto t = std::make_unique<Thing>();
        t->id = id;
        t->container = container;
        t->objectClass = objectClass;
        t->slot = slot;
        t->worn = worn;
        return *(things[id] = std::move(t));
    }
    plimo::decal::IWorldObject* Object(int32_t id) override {
        const auto it = things.find(id);
        return it == things.end() ? nullptr : it->second.get();
    }
    std::vector<plimo::decal::IWorldObject*> Inventory(const std::string& = {}) override {
        ++reads;
        if (failing) throw std::runtime_error("the host failed");
        std::vector<plimo::decal::IWorldObject*> out;
        for (auto& [id, t] : things)
            out.push_back(t.get());
        return out;
    }
    std::vector<plimo::decal::IWorldObject*> All(const std::string& name = {}) override {
        return Inventory(name);
    }
    std::vector<plimo::decal::IWorldObject*> ByContainer(int32_t container) override {
        if (failing) throw std::runtime_error("the host failed");
        std::vector<plimo::decal::IWorldObject*> out;
        for (auto& [id, t] : things)
            if (t->container == container) out.push_back(t.get());
        return out;
    }
    double Distance(int32_t, int32_t) override { return 0; }
    void Advise(plimo::decal::IWorldEvents*) override {}
    void Unadvise(plimo::decal::IWorldEvents*) override {}
};

struct Packs {
    platform::ManualClock clock;
    World world;
    int32_t me = kMe;
    plimo::TPackClass packs{{&world, nullptr, [this] { return me; }, k::Slot}, clock};
};

using Ids = std::vector<int32_t>;

} // namespace

TEST(PackClass, TheListIsBuiltOnFirstUseAndReadAgainOnceThreeSecondsHavePassed) {
    Packs p;
    p.world.Add(1, kMe, oc::Container, 1);
    // Built on first use, right after creation.
    EXPECT_EQ(p.packs.PackList(), (Ids{kMe, 1}));
    // A pack added within the three seconds is not seen; at three seconds it is.
    p.world.Add(2, kMe, oc::Container, 0);
    p.clock.Advance(2999);
    EXPECT_EQ(p.packs.PackList(), (Ids{kMe, 1}));
    p.clock.Advance(1);
    EXPECT_EQ(p.packs.PackList(), (Ids{kMe, 2, 1}));
    // Forgotten, it is read at its next use.
    p.world.things.erase(1);
    p.packs.ForgetPackList();
    EXPECT_EQ(p.packs.PackList(), (Ids{kMe, 2}));
}

TEST(PackClass, PacksFollowTheirSlotsAsNumbersAndSlotMinusTwoComesFirstBesideSlotZero) {
    Packs p;
    for (const auto& [id, slot] :
         std::vector<std::pair<int32_t, int64_t>>{{1, 10}, {2, 9}, {3, 0}, {4, -2}, {5, 2}})
        p.world.Add(id, kMe, oc::Container, slot);
    p.world.Add(6, 900, oc::Container, 1); // a chest's pack
    p.world.Add(7, kMe, 1, 0);             // an item
    EXPECT_EQ(p.packs.PackList(), (Ids{kMe, 4, 3, 5, 2, 1}));
    EXPECT_TRUE(p.packs.IsCharacterPack(kMe));
    EXPECT_TRUE(p.packs.IsCharacterPack(4));
    EXPECT_FALSE(p.packs.IsCharacterPack(6));
    EXPECT_FALSE(p.packs.IsCharacterPack(0));
}

TEST(PackClass, AFailedReadHandsOutTheLastGoodListAndTheNextCallReadsAgain) {
    Packs p;
    // Before the game names the character there is nothing to read and nothing is kept.
    p.me = 0;
    EXPECT_TRUE(p.packs.PackList().empty());
    p.me = kMe;
    p.world.Add(1, kMe, oc::Container, 0);
    EXPECT_EQ(p.packs.PackList(), (Ids{kMe, 1}));
    p.world.failing = true;
    p.clock.Advance(3000);
    EXPECT_EQ(p.packs.PackList(), (Ids{kMe, 1}));
    EXPECT_EQ(p.packs.PackItemCount(0), 0); // a count that fails counts what it had: nothing
    p.world.failing = false;
    p.world.Add(2, kMe, oc::Container, 1);
    const int readsBefore = p.world.reads;
    EXPECT_EQ(p.packs.PackList(), (Ids{kMe, 1, 2}));
    EXPECT_EQ(p.world.reads, readsBefore + 1);
}

TEST(PackClass, CountsLeaveOutPacksFociAndWornThingsAndFindThePlacesWithRoom) {
    Packs p;
    p.world.Add(1, kMe, oc::Container, 0);
    p.world.Add(2, kMe, oc::Container, 1);
    p.world.Add(3, kMe, oc::Foci, 2);
    p.world.Add(10, kMe, 1, 0);
    p.world.Add(11, kMe, 1, -1, 1); // worn
    p.world.Add(12, kMe, 2, 1);
    for (int32_t i = 0; i < 24; ++i)
        p.world.Add(100 + i, 1, 1, i);
    p.world.Add(200, 2, 1, 0);
    p.world.Add(300, 900, 1, 0); // in a chest
    EXPECT_EQ(p.packs.PackItemCount(0), 2);
    EXPECT_EQ(p.packs.PackItemCount(1), 24);
    EXPECT_EQ(p.packs.PackItemCount(2), 1);
    EXPECT_EQ(p.packs.PackItemCount(3), -1);
    EXPECT_EQ(p.packs.StorageItemCount(900), 1);
    EXPECT_EQ(p.packs.StorageItemCount(0), 0);
    // The first pack is full: the second has room. The first loose item is the first unworn item.
    EXPECT_EQ(p.packs.FindFirstPackWithFreeSpace(), 2);
    p.world.things.erase(10);
    EXPECT_EQ(p.packs.FindFirstItemGUIDInMainPack(), 12);
    p.world.Add(201, 2, 1, 1);
    for (int32_t i = 2; i < 24; ++i)
        p.world.Add(200 + i, 2, 1, i);
    EXPECT_EQ(p.packs.FindFirstPackWithFreeSpace(), 0);
    p.world.things.erase(12);
    EXPECT_EQ(p.packs.FindFirstItemGUIDInMainPack(), 0);
}
