#pragma once
// TMuleClass: moving items between the player's characters through storage chests and by handing them to
// another character nearby. The companion names what this character puts away (and to whom it is assigned)
// and what it picks up from which chest; the mule walks from chest to chest, opens each, moves one item at a
// time and waits until the game shows it in the right container before it drops the entry, and reports
// when it is done so that the character switching can go on.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plugin/host/ObjectRoutines.h"
#include "plugin/host/PluginContext.h"
#include "shared/MessageCatalogue.h"

namespace plimo {

class TPackClass;

class TMuleClass {
public:
    // Capacities of the game's containers: the main pack and side packs; a chest and a container inside one
    // hold what the game says they hold (their item capacity), else these.
    static constexpr int kMainPack = 102, kSidePack = 24, kChest = 26, kChestPack = 24;
    // Pacing: one step every 3 s, 5 s after opening a chest; a move unanswered this long is given up.
    static constexpr uint64_t kStepMs = 3000, kOpenMs = 5000, kMoveTimeoutMs = 10000, kStartDelayMs = 15000;
    // How often one run may open the same chest.
    static constexpr int kVisitsPerChest = 3;
    // How far apart (in map coordinates) a chest may stand from the place the companion recorded.
    static constexpr double kCoordinateTolerance = 0.005;

    explicit TMuleClass(TPluginContext& ctx);

    // ---- the companion's lists
    void SetPickupList(const std::string& text);    // message 36
    void BeginMuling(const std::string& text);      // message 37
    bool Active() const { return active_; }
    const std::vector<shared::TMuleItem>& PickupList() const { return pickup_; }
    const std::vector<shared::TMuleItem>& PutAwayList() const { return putAway_; }

    // ---- the hub
    void MuleTick();
    void StatusText(const std::string& text);
    // An object changed container, or left the client's view: an awaited move may be confirmed.
    void ObjectChanged(int32_t id);
    // The game refused an action on the object.
    void ActionFailed(int32_t id);
    void ShowStorageInfo();
    // "/Mule": the companion is asked for this character's lists.
    void MuleCommand();

    // What the mule needs of other subsystems (unset: none).
    std::function<TPackClass*()> Packs;
    std::function<int()> PendingIdentifies;
    std::function<void(int32_t)> Identify;
    std::function<void()> CloseContainer;
    // Called once a run ends (the character switching goes on).
    std::function<void()> OnDone;
    // The character that takes the items when storage is refused (named by the companion).
    std::string PartnerName;

    // The storage chest standing at a coordinate text, within the tolerance; 0 when none is known.
    int32_t ChestAt(const std::string& coordinates) const;
    // The first container of the open storage with room (the chest, then those inside it); 0 when none.
    int32_t ChestSlot();

private:
    // A move or give issued and not yet seen done.
    struct TAwait {
        int32_t Item = 0;
        int32_t Target = 0;  // the container it must arrive in; for a give the receiver
        bool Give = false;
        bool Pickup = false; // from the pick-up list (else the put-away list)
        uint64_t Since = 0;
    };
    bool CheckAwaited();
    void Finish(bool done);
    void MulingDone();
    bool GiveToNamed();
    bool GiveToPartner();
    void ChestStep();
    void WorkChest();
    // How many items a container of the open storage holds: the game's item capacity of it, else the
    // fallback.
    int StorageCapacity(int32_t container, int fallback) const;
    int32_t ChooseChest();
    int32_t PackSlot();
    bool Known(int32_t id) const;
    std::string ItemName(int32_t id) const { return routines_.ObjectDisplayName(id); }
    std::string CoordinatesOf(int32_t id) const;
    void Line(const std::string& text, int colour = 13) const;
    void Test(const std::string& text) const { ctx_.WTCTest(text); }
    void Issue(int32_t item, int32_t target, bool give, bool pickup);
    static int32_t IdOf(const shared::TMuleItem& m);
    // The items of the companion's list; a line it cannot read is left out and logged.
    std::vector<shared::TMuleItem> Items(const std::string& text) const;

    TPluginContext& ctx_;
    TObjectRoutines routines_;
    std::vector<shared::TMuleItem> pickup_, putAway_;
    std::vector<int32_t> handled_;
    std::vector<int32_t> unvisited_;
    std::map<int32_t, int> visits_;
    int32_t currentChest_ = 0;
    std::string currentCoords_;
    int32_t identifiedFor_ = 0; // the chest whose opening re-identified the handled items
    uint64_t nextStep_ = 0;
    int32_t partnerId_ = 0;
    bool storageRefused_ = false;
    bool full_ = false; // no pack of the character has room: nothing more is picked up
    bool active_ = false;
    std::optional<TAwait> await_;
};

} // namespace plimo
