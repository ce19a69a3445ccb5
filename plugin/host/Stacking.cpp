/*
 * Tidies the character's packs through two timer-driven paths. One is a move queue of item and
 * target pairs, filled by salvage sorting, torn-cloth sorting or cramming. The other is a
 * name-based stacking run that merges partial stacks. Each step issues at most one move and
 * records it in a TAwait, then waits until ObjectChanged, ObjectReleased or ActionFailed answers
 * it or TimedOut drops it. queueWait_ guards the queue and stackWait_ guards stacking, so each
 * path has at most one move outstanding. A torn-cloth sort runs TornPass twice: first to merge the
 * pieces, then, when QueueStep drains that queue, to count and sort them.
 */
#include "plugin/host/Stacking.h"

#include <algorithm>
#include <exception>

#include "plugin/automation/PacksModule.h"
#include "plugin/host/ChatCommands.h"
#include "plugin/host/SortKeys.h"
#include "plugin/items/IDRequestorModule.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace k = decal::keys;
namespace oc = decal::object_class;

namespace {
bool Holds(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

TStacking::TStacking(TPluginContext& ctx) : ctx_(ctx), routines_(ctx) {}

// Null when there is no subsystem table or no packs module; every caller here checks for null
// before use.
TPackClass* TStacking::Packs() const {
    auto* module = ctx_.Subsystems != nullptr ? ctx_.Subsystems->Get<TPacksModule>() : nullptr;
    return module != nullptr ? &module->Packs() : nullptr;
}

int64_t TStacking::StackSize(const decal::IWorldObject& o) const {
    // A missing stack count reads as 1. With StackMax also defaulting to 1, an unstackable item
    // looks like a full single stack and is passed over by the stacking code.
    return o.Long(k::StackCount, 1);
}

// ---------------------------------------------------------------- awaited moves

void TStacking::Await(TAwait& wait, std::vector<int32_t> ids) {
    // Restarting a wait replaces its ids and its clock, so any earlier wait on the same TAwait is
    // forgotten.
    wait.Active = true;
    wait.Ids = std::move(ids);
    wait.Since = ctx_.Now();
}

bool TStacking::TimedOut(TAwait& wait) {
    // Only an active wait older than kMoveTimeoutMs is dropped. For example, a move issued at
    // 10000 ms still waits at 15000 (5000 is not more than 5000) and is dropped at 15001.
    if (!wait.Active || ctx_.Now() - wait.Since <= kMoveTimeoutMs) return false;
    ctx_.WriteDebugLog("No answer to the move of " + std::to_string(wait.Ids.empty() ? 0 : wait.Ids.front()) +
                       "; it is skipped.");
    // The default state clears Active, so the next step may issue a new move.
    wait = {};
    return true;
}

bool TStacking::ObjectChanged(int32_t id) {
    bool answered = false;
    // An id may sit in both waits; each wait holding it is cleared.
    for (TAwait* wait : {&queueWait_, &stackWait_}) {
        if (!wait->Active || !Holds(wait->Ids, id)) continue;
        // An answered cram move resets the refusal count, so only refusals in a row end cramming.
        if (wait == &queueWait_ && cramming_) cramRefusals_ = 0;
        *wait = {};
        answered = true;
    }
    return answered;
}

void TStacking::ObjectReleased(int32_t id) {
    // A stack merged away: the move is done once the stack it went into has changed too.
    for (TAwait* wait : {&queueWait_, &stackWait_}) {
        if (!wait->Active) continue;
        // A merge wait holds both the moved item and the stack it joins. A release removes only
        // its own id, so the other object's change still answers the wait.
        wait->Ids.erase(std::remove(wait->Ids.begin(), wait->Ids.end(), id), wait->Ids.end());
        // A wait left with no ids counts as answered.
        if (wait->Ids.empty()) *wait = {};
    }
}

void TStacking::ActionFailed(int32_t id) {
    // A refused queue move is skipped rather than retried: clearing queueWait_ lets the next entry
    // go on the next tick.
    if (queueWait_.Active && Holds(queueWait_.Ids, id)) {
        queueWait_ = {};
        ctx_.WriteDebugLog("The game refused the move of " + std::to_string(id) + "; it is skipped.");
        // With kCramRefusalsAllowed at 3, the third refusal in a row turns cramming off.
        if (cramming_ && ++cramRefusals_ >= kCramRefusalsAllowed) {
            cramming_ = false;
            Chat("Cramming off.");
        }
    }
    if (stackWait_.Active && Holds(stackWait_.Ids, id)) {
        stackWait_ = {};
        // The refused stack is remembered, so StackItem passes it over for the rest of this name
        // instead of trying it every tick.
        refused_.push_back(id);
    }
}

// ---------------------------------------------------------------- the target of the panel's buttons

int32_t TStacking::TargetContainer() {
    const int32_t selection = ctx_.ACHook != nullptr ? ctx_.ACHook->CurrentSelection() : 0;
    if (selection != 0) {
        // A selected pack counts only if it is in PackList. Failing that, a display name
        // containing STORAGE or PACK still makes the selection the target.
        if (TPackClass* packs = Packs()) {
            const auto list = packs->PackList();
            const auto at = std::find(list.begin(), list.end(), selection);
            // The test against list.begin() excludes the list's first entry, so selecting that
            // entry falls through to the name test.
            if (at != list.end() && at != list.begin()) return selection;
        }
        // Upper-casing makes the name test ignore ASCII case.
        const std::string name = shared::UpperAscii(routines_.ObjectDisplayName(selection));
        if (name.find("STORAGE") != std::string::npos || name.find("PACK") != std::string::npos)
            return selection;
    }
    // With no usable selection, ToonNameIDNum is the target, the same id StackAwareMove uses for
    // moves into the main pack.
    return ctx_.ToonNameIDNum;
}

// ---------------------------------------------------------------- the move queue

void TStacking::StopSorting() {
    // The torn phase is cleared too, so a stopped torn sort never reaches its counting pass.
    queue_.clear();
    index_ = 0;
    queueWait_ = {};
    tornPhase_ = false;
    SortMoveListAllowStacking = false;
    ctx_.SetTimerInterval(1000);
}

bool TStacking::MoveQueueStep() {
    // The stale wait is dropped first so a silent move cannot block the queue; cramming may then
    // refill an empty queue in this same step.
    TimedOut(queueWait_);
    CramStep();
    if (queue_.empty() || queueWait_.Active) return false;
    QueueStep();
    // True even when QueueStep returned early because the character was busy.
    return true;
}

void TStacking::QueueStep() {
    decal::IACHooks* hooks = ctx_.ACHook;
    // A move goes only while the character is idle; the next tick tries again.
    if (hooks != nullptr && hooks->BusyState() != 0) return;
    // Entries are never removed one by one; index_ walks the queue, which is cleared only once the
    // index passes its end.
    if (index_ < static_cast<int>(queue_.size())) {
        const TMove move = queue_[static_cast<size_t>(index_)];
        // In the merge phase of a torn sort, StackAwareMove sets queueWait_ itself when it issues
        // a move. When it issues none, the entry simply passes.
        if (SortMoveListAllowStacking) {
            if (hooks != nullptr) hooks->SelectItem(move.Item);
            StackAwareMove(move.Item, move.Target);
        } else {
            // The whole stack moves, whatever split count the player left on the selection.
            const auto* o = ctx_.WorldFilter != nullptr ? ctx_.WorldFilter->Object(move.Item) : nullptr;
            if (hooks != nullptr && o != nullptr && hooks->CurrentSelection() == move.Item)
                hooks->SetSelectedStackCount(static_cast<int>(StackSize(*o)));
            routines_.MoveObject(move.Item, move.Target, false, index_);
            Await(queueWait_, {move.Item});
        }
        ++index_;
        // The 100 ms rate keeps moves coming while the queue is worked off; the queue's end
        // restores 1000 ms.
        ctx_.SetTimerInterval(100);
        return;
    }
    // Every entry has had its move.
    const bool tornPending = tornPhase_;
    queue_.clear();
    index_ = 0;
    // Silent only when the mule is running and cramming is off; an unset MuleRunning always lets
    // the message through.
    if (!(MuleRunning && MuleRunning() && !cramming_)) Chat("Done Sorting");
    ctx_.SetTimerInterval(1000);
    SortMoveListAllowStacking = false;
    tornPhase_ = false;
    // The torn pieces have been stacked: now they are sorted.
    if (tornPending) TornPass();
}

void TStacking::SortSalvageButton() {
    // Pressing the button while a queue runs stops it instead of starting a new sort.
    if (!queue_.empty()) {
        StopSorting();
        Chat("Stopping sorting.");
        return;
    }
    SortSalvage();
}

void TStacking::SortTornButton() {
    if (!queue_.empty()) {
        StopSorting();
        Chat("Stopping sorting.");
        return;
    }
    // These flags make the first TornPass build a merge queue and mark that QueueStep must run the
    // counting pass once that queue empties.
    tornPhase_ = true;
    SortMoveListAllowStacking = true;
    // Both passes work on the container chosen now: the stacking pass changes the selection.
    tornTarget_ = TargetContainer();
    TornPass();
    if (queue_.empty()) {
        // Nothing to stack: the counting pass says so at once.
        tornPhase_ = false;
        SortMoveListAllowStacking = false;
        TornPass();
    }
}

void TStacking::SortSalvage() {
    decal::IWorld* world = ctx_.WorldFilter;
    if (world == nullptr) return;
    const int32_t target = TargetContainer();
    std::vector<std::pair<std::string, int32_t>> keyed;
    // Builds a queue that moves every loose item of the target back into that same container, in
    // key order.
    for (const auto* o : world->ByContainer(target)) {
        // Only objects whose container is the target itself count, and equipped items are left in
        // place.
        if (o->Container() != target || o->Long(k::EquippedSlots) > 0) continue;
        const int objectClass = o->ObjectClass();
        // Side packs and foci keep their pack slots; they are not sorted among the items.
        if (objectClass == oc::Container || objectClass == oc::Foci) continue;
        if (objectClass == oc::Salvage)
            keyed.emplace_back(SalvageSortKey(routines_.ObjectDisplayName(o->Id()), SalvageQuality(*o)),
                               o->Id());
        else
            keyed.emplace_back(OtherSortKey(o->Name(), objectClass), o->Id());
    }
    // stable_sort keeps the world's order among equal keys, so identical items keep their relative
    // order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // These are plain moves: each whole stack goes, with no merging.
    SortMoveListAllowStacking = false;
    queue_.clear();
    for (const auto& [key, id] : keyed)
        queue_.push_back({id, target});
    index_ = 0;
}

void TStacking::TornPass() {
    decal::IWorld* world = ctx_.WorldFilter;
    if (world == nullptr) return;
    const int32_t target = tornTarget_;
    // The slot property key comes from the system interface when there is one, else the default
    // slot key.
    const int32_t slotKey = ctx_.System != nullptr ? ctx_.System->ContainerSlotKey() : k::Slot;
    const bool counting = !SortMoveListAllowStacking;
    // Indexed directly by piece number from 1, so entry 0 stays unused.
    std::array<int64_t, kTornPieces + 1> counts{};
    std::vector<std::pair<std::string, int32_t>> keyed;
    for (const auto* o : world->ByContainer(target)) {
        if (o->Container() != target) continue;
        const int64_t slot = o->Long(slotKey);
        if (slot < 0 || slot > 102 || o->ObjectClass() == oc::Container || o->ObjectClass() == oc::Foci)
            continue;
        if (!shared::StartsWithText("Torn Cloth Scrap", o->Name())) continue;
        keyed.emplace_back(TornSortKey(*o), o->Id());
        // Each piece adds its stack size, at least 1. For example, stacks of piece 3 holding 4 and
        // 2 give counts[3] = 6. An icon with no piece number (0 or less) is not counted.
        if (counting)
            if (const int piece = TornPieceNumber(o->Long(k::Icon)); piece > 0)
                counts[static_cast<size_t>(piece)] += std::max<int64_t>(StackSize(*o), 1);
    }
    if (counting)
        for (const auto& line : TornReport(counts))
            Chat(line);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    queue_.clear();
    for (const auto& [key, id] : keyed)
        queue_.push_back({id, target});
    index_ = 0;
    // Said in both passes; in the counting pass it follows the piece report.
    Chat("Ready to stack " + std::to_string(queue_.size()));
}

// ---------------------------------------------------------------- cramming

void TStacking::ToggleCram() {
    cramming_ = !cramming_;
    if (!cramming_) {
        Chat("Cramming off.");
        return;
    }
    // CramStep only fills an empty queue, so a running sort is stopped when cramming starts.
    StopSorting();
    cramRefusals_ = 0;
    Chat("Cramming stuff to side packs.");
}

void TStacking::CramStep() {
    // Each round fills one entry, which MoveQueueStep issues in the same tick. After the answer,
    // QueueStep clears the finished queue, and the next tick's CramStep picks the next item.
    if (!cramming_ || !queue_.empty()) return;
    try {
        TPackClass* packs = Packs();
        int32_t item = 0, pack = 0;
        // Each lookup is guarded on its own, so one failing still lets the other run. A failed
        // lookup leaves 0, which turns cramming off below.
        try {
            if (packs != nullptr) item = packs->FindFirstItemGUIDInMainPack();
        } catch (const std::exception&) {
            Chat("Except FindFirstItemGUIDInMainPack");
        }
        try {
            if (packs != nullptr) pack = packs->FindFirstPackWithFreeSpace();
        } catch (const std::exception&) {
            Chat("Except FindFirstPackWithFreeSpace");
        }
        Chat("Cram " + routines_.ObjectDisplayName(item));
        // Cramming ends once no item is left in the main pack or no side pack has room.
        if (item != 0 && pack != 0) {
            queue_ = {{item, pack}};
            SortMoveListAllowStacking = false;
            index_ = 0;
        } else {
            cramming_ = false;
            Chat("Cramming off.");
        }
    } catch (const std::exception&) {
        Chat("Except in process cram");
    }
}

// ---------------------------------------------------------------- closing the open container

void TStacking::RequestCloseContainer() {
    decal::IACHooks* hooks = ctx_.ACHook;
    // A second request while one is pending does nothing.
    if (closePending_ || hooks == nullptr) return;
    const int32_t opened = hooks->OpenedContainer();
    if (opened == 0) return;
    // Using the opened container closes it; closePending_ makes CloseContainerStep repeat the use
    // until none is open.
    hooks->UseItem(opened, 0);
    closePending_ = true;
}

bool TStacking::CloseContainerStep() {
    if (!closePending_) return false;
    decal::IACHooks* hooks = ctx_.ACHook;
    const int32_t opened = hooks != nullptr ? hooks->OpenedContainer() : 0;
    // While a container stays open the use is sent again and the tick ends. Once none is open, the
    // flag clears and the rest of the tick runs.
    if (opened != 0) {
        hooks->UseItem(opened, 0);
        return true;
    }
    closePending_ = false;
    return false;
}

// ---------------------------------------------------------------- stacking

void TStacking::StackButton() {
    const int32_t selection = ctx_.ACHook != nullptr ? ctx_.ACHook->CurrentSelection() : 0;
    if (selection == 0) {
        Chat("You need to select a pack first.");
        return;
    }
    // A press during a stacking run stops it instead of starting another.
    if (!stackQueue_.empty() || !shared::IsBlank(current_)) {
        stackQueue_.clear();
        current_.clear();
        stackingRun_ = false;
        Chat("Stopping stacking.");
        return;
    }
    decal::IWorld* world = ctx_.WorldFilter;
    if (world == nullptr) return;
    const int32_t target = TargetContainer();
    for (const auto* o : world->ByContainer(target)) {
        // Full stacks are passed over, and so are items without StackMax, which defaults to 1.
        if (o->Container() != target || StackSize(*o) >= o->Long(k::StackMax, 1)) continue;
        const std::string name = NormaliseName(o->Name());
        if (std::find(stackQueue_.begin(), stackQueue_.end(), name) != stackQueue_.end()) continue;
        stackQueue_.push_back(name);
        Chat("Item that can stack:" + name);
    }
    // refused_ is reset, so stacks refused in an earlier run are tried again.
    if (!stackQueue_.empty()) {
        stackingRun_ = true;
        refused_.clear();
    }
}

void TStacking::StackThis(const std::string& text) {
    const std::string name = CommandArgument(text, 11);
    const int32_t id = name.empty() ? (ctx_.ACHook != nullptr ? ctx_.ACHook->CurrentSelection() : 0)
                                    : routines_.FindObjectByName(name);
    // A name lookup that finds nothing yields 0 and a message.
    if (id == 0) {
        Chat(name.empty() ? "Select what to stack, or name it: /StackThis name"
                          : "Nothing named " + name + ".");
        return;
    }
    // Setting current_ directly puts this name ahead of any queued names, since QueueStage fills
    // only a blank current_.
    current_ = NormaliseName(routines_.ObjectDisplayName(id));
    stackingRun_ = true;
    refused_.clear();
}

void TStacking::StackLater(const std::string& name) {
    if (std::find(stackQueue_.begin(), stackQueue_.end(), name) == stackQueue_.end()) stackQueue_.push_back(name);
}

void TStacking::QueueStage() {
    // Only a blank current_ takes the next name, so a name in progress finishes first. refused_ is
    // cleared because refusals belong to one name.
    if (!shared::IsBlank(current_) || stackQueue_.empty()) return;
    current_ = stackQueue_.front();
    stackQueue_.erase(stackQueue_.begin());
    refused_.clear();
    Chat("Stack Stage: " + std::to_string(stackQueue_.size()) + " Will Stack now " + current_);
}

bool TStacking::StackingStep() {
    bool acted = false;
    try {
        TimedOut(stackWait_);
        // One merge at a time: the next waits for the game's answer to the last.
        if (stackWait_.Active) return false;
        // The crafter's name goes first. StackItem makes it current_ until it finds nothing more,
        // then clears it.
        if (CraftStackName) {
            const std::string name = CraftStackName();
            if (!shared::IsBlank(name)) acted = StackItem(name);
        }
        if (!acted) {
            QueueStage();
            if (!shared::IsBlank(current_)) {
                ctx_.WTCTest("stacking " + current_);
                acted = StackItem(current_);
            }
            if (!acted) {
                // StackItem clears current_ when it acts on nothing, so this second call lets the
                // next queued name try in the same tick.
                QueueStage();
                if (!shared::IsBlank(current_)) acted = StackItem(current_);
            }
        }
        // Said once, when a run of the button or "/StackThis" has nothing more to stack.
        if (stackingRun_ && !acted && stackQueue_.empty() && shared::IsBlank(current_)) {
            stackingRun_ = false;
            Chat("Stacking done.");
        }
    } catch (const std::exception&) {
    }
    return acted;
}

std::vector<int32_t> TStacking::StackCandidates(const std::string& normal, bool containing) {
    // With a container open, the search covers everywhere by a containing pattern; otherwise the
    // inventory is searched first.
    const bool storageOpen = ctx_.ACHook != nullptr && ctx_.ACHook->OpenedContainer() != 0;
    const std::vector<int32_t> ids =
        storageOpen ? routines_.IdsByNameAnywhere("*" + normal)
                    : routines_.IdsByNameInventoryFirst(containing ? "*" + normal : normal);
    std::vector<int32_t> out;
    for (const int32_t id : ids) {
        const auto* o = ctx_.WorldFilter != nullptr ? ctx_.WorldFilter->Object(id) : nullptr;
        // Only hits whose normalised name equals normal by SameText are kept, so extra pattern
        // hits fall away.
        if (o != nullptr && shared::SameText(NormaliseName(o->Name()), normal)) out.push_back(id);
    }
    return out;
}

bool TStacking::StackItem(const std::string& name) {
    current_ = name;
    const auto candidates = StackCandidates(NormaliseName(name), false);
    for (const int32_t id : candidates) {
        const auto* o = ctx_.WorldFilter->Object(id);
        // Skipped: missing objects and stacks the game refused for this name.
        if (o == nullptr || Holds(refused_, id)) continue;
        if (o->ObjectClass() == oc::Key) {
            // A key KeyRingStep cannot place is skipped, and the search goes on.
            if (KeyRingStep(id)) return true;
            continue;
        }
        const int64_t size = StackSize(*o), max = o->Long(k::StackMax, 1);
        if (size >= max) continue;
        ctx_.WTCTest("StackItem " + name + " " + std::to_string(id) + " " + std::to_string(size) + "/" +
                     std::to_string(max));
        if (StackOnto(candidates, id, o->Long(k::Icon), stackWait_, true)) return true;
    }
    // Cleared when no candidate acted, so QueueStage can move on to the next name.
    current_.clear();
    return false;
}

bool TStacking::StackOnto(const std::vector<int32_t>& list, int32_t item, int64_t icon, TAwait& wait,
                          bool chestFallback) {
    decal::IWorld* world = ctx_.WorldFilter;
    decal::IACHooks* hooks = ctx_.ACHook;
    const auto* o = world != nullptr ? world->Object(item) : nullptr;
    if (o == nullptr || hooks == nullptr) return false;
    const int64_t size = StackSize(*o);
    for (const int32_t id : list) {
        if (id == item) continue;
        const auto* entry = world->Object(id);
        // Only an entry with the same icon can take the item.
        if (entry == nullptr || entry->Long(k::Icon) != icon) continue;
        const int64_t entrySize = StackSize(*entry), entryMax = entry->Long(k::StackMax, 1);
        if (entrySize >= entryMax) continue; // a full stack takes nothing
        ctx_.WTCTest("StackOnto " + entry->Name() + " [" + std::to_string(id) + "] " +
                     std::to_string(entrySize) + "/" + std::to_string(entryMax));
        hooks->SelectItem(item);
        // The moved count is the smaller of the item's size and the room left. For example, a
        // stack of 30 onto 90 of 100 moves 10.
        hooks->SetSelectedStackCount(static_cast<int>(std::min(size, entryMax - entrySize)));
        routines_.MoveObject(item, entry->Container(), true, 0);
        // Both ids are awaited, so a change of either one answers the merge.
        Await(wait, {item, id});
        return true;
    }
    // The fallback needs chestFallback, a ChestSlotFor handler, Bool(33) unset and an item not
    // already in a side pack.
    if (!chestFallback || !ChestSlotFor || o->Bool(33) || routines_.InSidePack(item)) return false;
    TPackClass* packs = Packs();
    // At least two entries in the pack list are required.
    if (packs == nullptr || packs->PackList().size() < 2) return false;
    const int32_t chest = ChestSlotFor(item);
    // Already there: a move would change nothing and come back every tick.
    if (chest == 0 || chest == o->Container()) return false;
    ctx_.WTCTest("Put " + o->Name() + "[" + std::to_string(item) + "]" + " into to chest " +
                 routines_.ObjectDisplayName(chest) + "[" + std::to_string(chest) + "]");
    routines_.MoveObject(item, chest, true, 0);
    Await(wait, {item});
    return true;
}

bool TStacking::StackAwareMove(int32_t item, int32_t target) {
    const auto* o = ctx_.WorldFilter != nullptr ? ctx_.WorldFilter->Object(item) : nullptr;
    if (o == nullptr) return false;
    const auto candidates = StackCandidates(NormaliseName(o->Name()), true);
    const int64_t icon = o->Long(k::Icon);
    TPackClass* packs = Packs();
    // Into a character pack, any matching stack may take the item, and the chest fallback applies.
    if (packs != nullptr && packs->IsCharacterPack(target))
        return StackOnto(candidates, item, icon, queueWait_, true);
    // Into storage: only stacks in the character's packs take it; failing that, it leaves its side pack for
    // the main pack.
    std::vector<int32_t> inPacks;
    for (const int32_t id : candidates)
        if (routines_.InSidePack(id)) inPacks.push_back(id);
    if (StackOnto(inPacks, item, icon, queueWait_, false)) return true;
    // An item already outside the side packs stays put, and its queue entry passes without a wait.
    if (!routines_.InSidePack(item)) return false;
    // ToonNameIDNum as the target sends the item to the main pack.
    routines_.MoveObject(item, ctx_.ToonNameIDNum, true, 0);
    Await(queueWait_, {item});
    return true;
}

bool TStacking::KeyRingStep(int32_t key) {
    decal::IACHooks* hooks = ctx_.ACHook;
    if (hooks == nullptr || ctx_.WorldFilter == nullptr) return false;
    std::string keyName = routines_.ObjectDisplayName(key);
    if (keyName == "Mana Forge Key") keyName = "Black Coral Key";
    int32_t ring = 0;
    std::string ringName;
    // The first keyring whose display name is the key's name plus "ring" wins, e.g. "Black Coral
    // Key" finds "Black Coral Keyring". Every keyring found is echoed to chat.
    for (const int32_t id : routines_.IdsByNameInventoryFirst("*Keyring")) {
        const std::string name = routines_.ObjectDisplayName(id);
        Chat("*" + name);
        if (ring == 0 && shared::SameText(name, keyName + "ring")) {
            ring = id;
            ringName = name;
        }
    }
    const auto* r = ring != 0 ? ctx_.WorldFilter->Object(ring) : nullptr;
    if (r == nullptr) return false;
    const int64_t keys = r->Long(193), uses = r->Long(92);
    Chat(ringName + " KeyCount=" + std::to_string(keys) + " Remaining=" + std::to_string(uses));
    // The key is not placed when keys reaches 24 or uses is 0 or less; StackItem then tries the
    // next candidate.
    if (keys >= 24 || uses <= 0) return false;
    // Outside combat mode 1 this call only switches the mode. The key goes onto the ring on a
    // later tick, and true is returned either way so StackItem stops.
    if (hooks->CombatMode() == 1) {
        Chat("Put " + ringName + " onto " + keyName);
        hooks->UseItemOnItem(ring, key);
        if (auto* requestor = ctx_.Subsystems->Get<TIDRequestorModule>())
            requestor->Requestor().Request(ring);
    } else {
        hooks->SetCombatMode(1);
    }
    return true;
}

} // namespace plimo
