/*
 * Runs one muling pass through storage chests and nearby characters, paced by MuleTick.
 * BeginMuling resets the run and loads the put-away list, and SetPickupList loads the pick-up
 * list. On each tick the mule either confirms the one move in flight, or hands an item to a named
 * character or the partner, or opens and works a chest. Each move is recorded in await_, and its
 * list entry is dropped only once CheckAwaited sees it arrive, fail or time out. ObjectChanged,
 * ActionFailed and StatusText feed game events into that wait and into the refusal state;
 * MulingDone ends the run and calls OnDone.
 */
#include "plugin/automation/MuleClass.h"

#include <algorithm>
#include <cmath>

#include "plugin/automation/PackClass.h"
#include "plugin/host/Coordinates.h"
#include "plugin/host/decal/World.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {

// A name found by FindObjectByName is taken as a receiving character only if its object has this
// class; other matches are ignored.
constexpr int kPlayerClass = 24;

} // namespace

// Blank text gives an empty list without parsing.
std::vector<shared::TMuleItem> TMuleClass::Items(const std::string& text) const {
    if (shared::IsBlank(text)) return {};
    std::vector<std::string> rejected;
    auto items = shared::ParseMuleItemLines(text, rejected);
    // A damaged line costs only itself.
    for (std::string line : rejected) {
        for (char& c : line)
            if (c == '\xFF') c = '|';
        ctx_.WriteDebugLog("Mule list line left out (fewer than 7 fields): " + line);
    }
    return items;
}

// The first step waits kStartDelayMs (15 s) after construction; BeginMuling does not reset
// nextStep_, so a run started early still waits for it.
TMuleClass::TMuleClass(TPluginContext& ctx) : ctx_(ctx), routines_(ctx) { nextStep_ = ctx.Now() + kStartDelayMs; }

// A blank or unreadable Guid yields 0, which Known rejects, so such entries are skipped or dropped
// like vanished items.
int32_t TMuleClass::IdOf(const shared::TMuleItem& m) {
    return static_cast<int32_t>(shared::IntOrDefault(shared::Trim(m.Guid), 0));
}

void TMuleClass::Line(const std::string& text, int colour) const {
    ctx_.WTC(text, colour);
}

// With no ACHook the world filter alone decides; id 0 is never known.
bool TMuleClass::Known(int32_t id) const {
    if (id == 0 || ctx_.WorldFilter == nullptr || ctx_.WorldFilter->Object(id) == nullptr) return false;
    return ctx_.ACHook == nullptr || ctx_.ACHook->IsValidObject(id);
}

// Empty text when the object is unknown or has no location.
std::string TMuleClass::CoordinatesOf(int32_t id) const {
    const auto* o = ctx_.WorldFilter != nullptr ? ctx_.WorldFilter->Object(id) : nullptr;
    int32_t cell = 0;
    double x = 0, y = 0;
    if (o == nullptr || !o->Location(cell, x, y)) return {};
    return LocationText(static_cast<uint32_t>(cell), x, y);
}

int32_t TMuleClass::ChestAt(const std::string& coordinates) const {
    const auto parts = shared::SplitText(shared::Trim(coordinates), " ");
    if (parts.size() != 2 || ctx_.WorldFilter == nullptr) return 0;
    const auto want = CoordinatePairValues(parts[0], parts[1], 0, 0);
    if (!want) return 0;
    for (const int32_t id : routines_.IdsByNameAnywhere("Storage")) {
        const auto* o = ctx_.WorldFilter->Object(id);
        int32_t cell = 0;
        double x = 0, y = 0;
        if (o == nullptr || o->Name() != "Storage" || !o->Location(cell, x, y)) continue;
        const double ns = NorthSouth(static_cast<uint32_t>(cell), y), ew = EastWest(static_cast<uint32_t>(cell), x);
        if (std::fabs(ns - want->first) <= kCoordinateTolerance && std::fabs(ew - want->second) <= kCoordinateTolerance)
            return id;
    }
    return 0;
}

// ---------------------------------------------------------------- the companion's lists

void TMuleClass::SetPickupList(const std::string& text) {
    // Replaces the whole list; clearing storageRefused_ stops partner gives until the game refuses
    // storage again.
    pickup_ = Items(text);
    const std::string count = "Possible Pickup Count=" + std::to_string(pickup_.size());
    Line(count);
    ctx_.WriteDebugLog(count);
    storageRefused_ = false;
}

// Starts a run from scratch: every per-run record is cleared. The put-away candidates are the
// objects named exactly "Storage", in the order IdsByNameInventoryFirst gives.
void TMuleClass::BeginMuling(const std::string& text) {
    putAway_ = Items(text);
    std::vector<std::string> ids;
    for (const auto& m : putAway_) ids.push_back(m.Guid);
    Test("Mule to Chest IDs " + shared::JoinText(ids, ","));
    const std::string count = "Mule to Chest Count=" + std::to_string(putAway_.size());
    Line(count);
    ctx_.WriteDebugLog(count);
    handled_.clear();
    currentCoords_.clear();
    unvisited_.clear();
    for (const int32_t id : routines_.IdsByNameInventoryFirst("Storage"))
        if (ctx_.WorldFilter != nullptr && ctx_.WorldFilter->Object(id) != nullptr &&
            ctx_.WorldFilter->Object(id)->Name() == "Storage")
            unvisited_.push_back(id);
    Line("Number of chests=" + std::to_string(unvisited_.size()));
    visits_.clear();
    full_ = false;
    currentChest_ = 0;
    identifiedFor_ = 0;
    await_.reset();
    while (!putAway_.empty() && !Known(IdOf(putAway_.front()))) putAway_.erase(putAway_.begin());
    active_ = true;
    Line("Begin Muling.");
    ctx_.WriteDebugLog("Begin Muling.");
}

// The pick-up list stays empty until the companion's reply sets it again; the query is keyed on
// the server and character name joined by a dash.
void TMuleClass::MuleCommand() {
    pickup_.clear();
    ctx_.SendToCompanion(shared::BuildMuleQuery(ctx_.ToonServer + "-" + ctx_.ToonName));
    Line("Mule " + ctx_.ToonName);
}

// ---------------------------------------------------------------- the step

void TMuleClass::MuleTick() {
    // Exceptions are logged and the run stays active, so the next tick tries again.
    try {
        if (!active_) return;
        // A pending move is checked on every tick, ahead of the pacing; while it is unresolved
        // nothing else happens.
        if (await_ && !CheckAwaited()) return;
        const uint64_t now = ctx_.Now();
        // ObjectChanged sets nextStep_ to 0, so the step after a confirmed move runs on the next
        // tick instead of after kStepMs.
        if (now < nextStep_) return;
        nextStep_ = now + kStepMs;
        // 1.
        if (const int pending = PendingIdentifies ? PendingIdentifies() : 0; pending > 0) {
            Line("Muling waiting on IDing to finish. IDCount=" + std::to_string(pending));
            return;
        }
        // 2.
        if (!shared::IsBlank(PartnerName) && partnerId_ == 0) {
            // The partner is looked up on each step until found, and only an object of class
            // kPlayerClass counts.
            const int32_t id = routines_.FindObjectByName(PartnerName);
            if (id != 0 && ctx_.ObjectClassOf(id) == kPlayerClass) partnerId_ = id;
        }
        // 3. and 4.
        if (GiveToNamed() || GiveToPartner()) return;
        // 5. and 6.
        ChestStep();
    } catch (const std::exception& e) {
        ctx_.WriteDebugLog(std::string("Exception in MuleTick ") + e.what());
    }
}

void TMuleClass::Issue(int32_t item, int32_t target, bool give, bool pickup) {
    // Without ACHook nothing is issued and await_ stays empty, so the next step tries the same
    // entry again.
    if (ctx_.ACHook == nullptr) return;
    if (give)
        ctx_.ACHook->GiveItem(item, target);
    else
        routines_.MoveObject(item, target, true, 0);
    // Since holds the issue time for the kMoveTimeoutMs limit; ActionFailed sets it to 0 to mark a
    // refusal.
    await_ = TAwait{item, target, give, pickup, ctx_.Now()};
}

bool TMuleClass::CheckAwaited() {
    // A copy is taken because await_ is reset below, before the fields are used.
    const TAwait a = *await_;
    const auto* o = ctx_.WorldFilter != nullptr ? ctx_.WorldFilter->Object(a.Item) : nullptr;
    // Given away or merged into a stack there, the item leaves the client's view; moved, it lies in the
    // container it was sent to (or, picked up, in any of the character's packs).
    bool arrived = o == nullptr;
    if (o != nullptr && !a.Give) {
        TPackClass* packs = Packs ? Packs() : nullptr;
        arrived = a.Pickup ? (packs != nullptr && packs->IsCharacterPack(o->Container())) : o->Container() == a.Target;
    }
    const bool failed = a.Since == 0;
    // Still in flight: not seen arrived, not refused, and under kMoveTimeoutMs (10 s) since issue;
    // false keeps MuleTick waiting.
    if (!arrived && !failed && ctx_.Now() - a.Since < kMoveTimeoutMs) return false;
    await_.reset();
    // Whether it arrived, was refused or timed out, the entry leaves its list, so a failing item
    // is not retried in this run.
    auto& list = a.Pickup ? pickup_ : putAway_;
    // The last entry of the item leaves the list (the pick-up list is worked from its end).
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (IdOf(*it) == a.Item) {
            // std::next(it).base() is the forward iterator to the element it points at.
            list.erase(std::next(it).base());
            break;
        }
    if (arrived) {
        // Only moves are recorded for re-identifying; a given item has left the client's view.
        if (!a.Give) handled_.push_back(a.Item);
    } else {
        const std::string line = "Mule could not move " + ItemName(a.Item) + "[" + std::to_string(a.Item) + "]";
        Line(line, 10);
        ctx_.WriteDebugLog(line);
    }
    return true;
}

void TMuleClass::ObjectChanged(int32_t id) {
    // Only the awaited item triggers the early step.
    if (await_ && await_->Item == id) nextStep_ = 0;
}

void TMuleClass::ActionFailed(int32_t id) {
    // A Since of 0 counts as failed in CheckAwaited, so the entry is dropped on its next check
    // without waiting for the timeout.
    if (await_ && await_->Item == id) await_->Since = 0;
}

bool TMuleClass::GiveToNamed() {
    // Entries are scanned in order, and only the first give is issued per step. An entry stays in
    // the list when its receiver is not found, is this character or is not of class kPlayerClass,
    // and it can later go into a chest like any other entry.
    for (const auto& m : putAway_) {
        if (shared::IsBlank(m.Other)) continue;
        const int32_t who = routines_.FindObjectByName(m.Other);
        if (who == 0 || who == ctx_.ToonNameIDNum || ctx_.ObjectClassOf(who) != kPlayerClass) continue;
        const int32_t item = IdOf(m);
        if (!Known(item)) continue;
        Issue(item, who, true, false);
        const std::string line = "Give to toon. " + m.Other + " " + ItemName(item) + "[" + std::to_string(item) + "]";
        Line(line, 10);
        ctx_.WriteDebugLog(line);
        return true;
    }
    return false;
}

bool TMuleClass::GiveToPartner() {
    // Works only after the game refused storage and the partner was found and is not this
    // character. The front entry is given if known, else dropped; either way, true ends this step.
    if (putAway_.empty() || !storageRefused_ || partnerId_ == 0 || partnerId_ == ctx_.ToonNameIDNum) return false;
    const shared::TMuleItem m = putAway_.front();
    const int32_t item = IdOf(m);
    Test("Try Giving to " + PartnerName + " " + m.Guid);
    if (Known(item)) {
        Issue(item, partnerId_, true, false);
        const std::string line =
            "Give to toon. " + PartnerName + " " + ItemName(item) + "[" + m.Guid + "]" + " For " + m.Other;
        Line(line, 10);
        ctx_.WriteDebugLog(line);
    } else {
        putAway_.erase(putAway_.begin());
    }
    return true;
}

void TMuleClass::ChestStep() {
    const int32_t opened = ctx_.ACHook != nullptr ? ctx_.ACHook->OpenedContainer() : 0;
    Test("Muling Container=" + std::to_string(opened) + " fMuleOpenChestID=" + std::to_string(currentChest_));
    // A match means the chest chosen earlier is open and is worked. Anything else, including a
    // chest WorkChest just closed, leads to choosing a chest.
    if (opened != 0 && opened == currentChest_) {
        WorkChest();
        return;
    }
    const int32_t chest = ChooseChest();
    if (chest == 0) {
        MulingDone();
        return;
    }
    // The visit count caps reopening at kVisitsPerChest per run, which bounds the run; clearing
    // identifiedFor_ makes this opening re-identify the handled items.
    ++visits_[chest];
    identifiedFor_ = 0;
    if (ctx_.ACHook != nullptr) ctx_.ACHook->UseItem(chest, 0);
    const std::string line = "Opening ChestID " + std::to_string(chest);
    Line(line);
    ctx_.WriteDebugLog(line);
    // After opening, the next step waits kOpenMs (5 s) instead of kStepMs.
    nextStep_ = ctx_.Now() + kOpenMs;
}

void TMuleClass::WorkChest() {
    // 1. The items moved so far are identified again once per opening: their places changed.
    if (identifiedFor_ != currentChest_) {
        identifiedFor_ = currentChest_;
        if (Identify)
            for (const int32_t id : handled_) Identify(id);
    }
    // 2.
    unvisited_.erase(std::remove(unvisited_.begin(), unvisited_.end(), currentChest_), unvisited_.end());
    // 3. What lies in this chest, last entry first.
    std::vector<int32_t> collected;
    // Walking backwards lets an unknown entry be erased at i without disturbing the entries still
    // to visit. collected thus holds the last list entry first, matching CheckAwaited, which drops
    // the last entry of the item.
    for (size_t i = pickup_.size(); i-- > 0;) {
        const auto& m = pickup_[i];
        // Entries are matched by resolving their recorded coordinates to a chest id, so a chest
        // standing farther than kCoordinateTolerance from its recorded place collects nothing.
        if (shared::IsBlank(m.Chest) || ChestAt(m.Chest) != currentChest_) continue;
        const int32_t item = IdOf(m);
        if (Known(item)) {
            collected.push_back(item);
        } else {
            const std::string line = "Item not found in chest. FullScan on all toons is needed. " + m.Guid;
            Line(line, 10);
            ctx_.WriteDebugLog(line);
            pickup_.erase(pickup_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // 5.
    const int32_t chestSlot = ChestSlot(), packSlot = PackSlot();
    Test("ChestPackID=" + std::to_string(chestSlot));
    Test("ToonSpaceID=" + std::to_string(packSlot));
    for (const std::string& line : {"MuleChest Count=" + std::to_string(putAway_.size()),
                                    "PickupFromChest Count=" + std::to_string(collected.size())}) {
        Line(line);
        ctx_.WriteDebugLog(line);
    }
    // 7. One item into the chest.
    while (!putAway_.empty() && chestSlot != 0) {
        const shared::TMuleItem m = putAway_.front();
        const int32_t item = IdOf(m);
        Test("Try putting into chest. " + m.Guid + " " + std::to_string(chestSlot));
        if (!Known(item)) {
            putAway_.erase(putAway_.begin());
            continue;
        }
        Issue(item, chestSlot, false, false);
        const std::string line = "Put into chest. " + ItemName(item) + "[" + m.Guid + "]" + std::to_string(chestSlot) +
                                 " For " + m.Holder;
        Line(line, 10);
        ctx_.WriteDebugLog(line);
        return;
    }
    // 8. One item out of it.
    if (!collected.empty() && packSlot != 0) {
        const int32_t item = collected.front();
        Issue(item, packSlot, false, true);
        const std::string line =
            "Pickup from chest. " + ItemName(item) + "[" + std::to_string(item) + "] " + std::to_string(packSlot);
        Line(line, 10);
        ctx_.WriteDebugLog(line);
        return;
    }
    // 9. Nothing more to do here.
    if (CloseContainer) CloseContainer();
    if (!collected.empty()) full_ = true;
}

// Pick-ups win over put-aways: the pick-up list is searched from its end, and only if no chest
// comes of it does the first usable unvisited chest take put-away items.
int32_t TMuleClass::ChooseChest() {
    int32_t chest = 0;
    try {
        // 1. A chest that holds something to pick up.
        for (size_t i = pickup_.size(); i-- > 0 && chest == 0 && !full_;) {
            const auto& m = pickup_[i];
            // A blank or "?" chest is reported with the entry's holder and skipped.
            if (shared::IsBlank(m.Chest) || m.Chest == "?") {
                Line("Pickup item on toon " + m.Holder);
                continue;
            }
            const int32_t at = ChestAt(m.Chest);
            Line("Pickup from Chest coord " + m.Chest + " " + m.ItemName + " ChestID is " + std::to_string(at));
            // Skipped: coordinates that resolve to no chest, a chest the client does not know, or
            // one opened kVisitsPerChest times already.
            if (at == 0 || !Known(at) || visits_[at] >= kVisitsPerChest) continue;
            chest = at;
            Test("Chest opening info ItemID=" + m.Guid + " ChestID=" + std::to_string(at) + " Coord=" + m.Chest);
        }
        // 2.
        if (chest != 0 && PackSlot() == 0) {
            chest = 0;
            full_ = true;
            Line("Mule is full. Cannot pickup any more items.");
            ctx_.WriteDebugLog("Mule is full. Cannot pickup any more items.");
        }
        // 3. and 4. A chest to put things into.
        if (chest == 0 && !putAway_.empty()) {
            for (const int32_t id : unvisited_)
                if (visits_[id] < kVisitsPerChest && Known(id)) {
                    chest = id;
                    break;
                }
            if (chest == 0)
                Line(unvisited_.empty() ? "No room in chests to put stuffff into."
                                        : "Did not find a chest yet to put stuffff into.");
            else {
                const std::string line = "Next unvisited chest. " + std::to_string(unvisited_.size());
                Line(line);
                ctx_.WriteDebugLog(line);
            }
        }
    } catch (const std::exception& e) {
        ctx_.WriteDebugLog(std::string("Exception GetAMuleChestToOpen. ") + e.what());
        chest = 0;
    }
    // 5.
    if (chest == 0) {
        Line("No chest to open.");
        ctx_.WriteDebugLog("No chest to open.");
        currentChest_ = 0;
        return 0;
    }
    currentChest_ = chest;
    currentCoords_ = CoordinatesOf(chest);
    return chest;
}

int32_t TMuleClass::ChestSlot() {
    // Storage containers are tried in StorageList order. The first falls back to kChest (26) and
    // the rest to kChestPack (24), unless the game reports a positive item capacity. Example: a
    // first chest holding 26 items with no reported capacity is full, so the next one with room is
    // returned. An exception or a missing pack tracker gives 0.
    try {
        TPackClass* packs = Packs ? Packs() : nullptr;
        if (packs == nullptr) return 0;
        const std::vector<int32_t> storage = packs->StorageList();
        for (size_t i = 0; i < storage.size(); ++i)
            if (packs->StorageItemCount(storage[i]) < StorageCapacity(storage[i], i == 0 ? kChest : kChestPack))
                return storage[i];
    } catch (const std::exception& e) {
        ctx_.WriteDebugLog(std::string("Exception GetFreeSpaceStorageID. ") + e.what());
    }
    return 0;
}

int TMuleClass::StorageCapacity(int32_t container, int fallback) const {
    const auto* o = ctx_.WorldFilter != nullptr ? ctx_.WorldFilter->Object(container) : nullptr;
    // A missing object or a capacity of 0 or less gives the fallback.
    const int64_t capacity = o != nullptr ? o->Long(decal::keys::ItemSlots) : 0;
    return capacity > 0 ? static_cast<int>(capacity) : fallback;
}

int32_t TMuleClass::PackSlot() {
    // Packs are counted by position in PackList: the first against kMainPack (102), the others
    // against kSidePack (24); the first below its limit is returned.
    try {
        TPackClass* packs = Packs ? Packs() : nullptr;
        if (packs == nullptr) return 0;
        const std::vector<int32_t> list = packs->PackList();
        for (size_t i = 0; i < list.size(); ++i)
            if (packs->PackItemCount(static_cast<int>(i)) < (i == 0 ? kMainPack : kSidePack)) return list[i];
    } catch (const std::exception& e) {
        ctx_.WriteDebugLog(std::string("Exception GetFreeSpaceToonPackID. ") + e.what());
    }
    return 0;
}

// ---------------------------------------------------------------- the end, refusals, diagnostics

void TMuleClass::MulingDone() {
    active_ = false;
    // The awaited move is dropped, so a late confirmation changes nothing; OnDone, when set, runs
    // on each end of a run, a refusal included.
    await_.reset();
    Line("Muling Done.");
    ctx_.WriteDebugLog("Muling Done.");
    if (OnDone) OnDone();
}

void TMuleClass::StatusText(const std::string& text) {
    // Ignored outside a run; the trimmed text must match the refusal line by SameText.
    if (!active_ || !shared::SameText(shared::Trim(text), "You do not have permission to access Storage")) return;
    Line("I do not have permission to access this storage.");
    // From here GiveToPartner hands the put-away items to the partner instead of to chests.
    storageRefused_ = true;
    if (partnerId_ == 0 && !shared::IsBlank(PartnerName)) {
        const int32_t id = routines_.FindObjectByName(PartnerName);
        if (id != 0 && ctx_.ObjectClassOf(id) == kPlayerClass) partnerId_ = id;
    }
    // Without a usable partner the run ends at once.
    if (partnerId_ == 0 || partnerId_ == ctx_.ToonNameIDNum) MulingDone();
}

void TMuleClass::ShowStorageInfo() {
    // Shows diagnostics only: the first two storage containers with their counts and free slots. A
    // container whose id is this character's is measured against kMainPack.
    TPackClass* packs = Packs ? Packs() : nullptr;
    if (packs == nullptr) return;
    const std::vector<int32_t> storage = packs->StorageList();
    Test("StoragePackIDList count=" + std::to_string(storage.size()));
    for (size_t i = 0; i < storage.size() && i < 2; ++i) {
        const int items = packs->StorageItemCount(storage[i]);
        const int capacity = storage[i] == ctx_.ToonNameIDNum ? kMainPack
                                                              : StorageCapacity(storage[i], i == 0 ? kChest : kChestPack);
        Test("Container " + std::to_string(i + 1) + "=" + std::to_string(storage[i]) + " Count=" +
             std::to_string(items) + " Free=" + std::to_string(capacity - items));
    }
    Test("TotalFreeSpace=0");
    Test("GetFreeSpaceStorageID=" + std::to_string(ChestSlot()));
    Test("GetFreeSpaceToonPackID=" + std::to_string(PackSlot()));
    int32_t chest = 0;
    std::string at;
    // Same search as ChooseChest's first step, but without visit or pack checks: the last pick-up
    // entry whose coordinates resolve to a chest.
    for (size_t i = pickup_.size(); i-- > 0 && chest == 0;)
        if ((chest = ChestAt(pickup_[i].Chest)) != 0) at = pickup_[i].Chest;
    Test("FindChestFromMulePickup=" + std::to_string(chest) + " at " + at);
}

} // namespace plimo
