#pragma once
// TStacking: the hub's tidying of the character's packs. Partial stacks of one thing are merged (stacking),
// a pack's contents are re-ordered (salvage sorting and torn-cloth sorting) and loose items of the main pack
// go into side packs with room (cramming). Sorting and cramming work through one move queue that the timer
// works off one move at a time: a move is done when the game reports a change of that item (or refuses it),
// and one without any answer is given up after kMoveTimeoutMs, so the queue never stalls.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin/host/ObjectRoutines.h"
#include "plugin/host/PluginContext.h"

namespace plimo {

class TPackClass;

class TStacking {
public:
    // How long a move may go without an answer before the queue goes on without it.
    static constexpr uint64_t kMoveTimeoutMs = 5000;
    // Refused cram moves in a row after which cramming gives up.
    static constexpr int kCramRefusalsAllowed = 3;

    explicit TStacking(TPluginContext& ctx);

    // One entry of the move queue: the item and the container it goes to.
    struct TMove {
        int32_t Item = 0;
        int32_t Target = 0;
    };
    const std::vector<TMove>& SortMoveList() const { return queue_; }
    int SortMoveIndex() const { return index_; }
    bool SortMoveWaiting() const { return queueWait_.Active; }
    // Queue entries are merged onto existing stacks instead of being placed by position.
    bool SortMoveListAllowStacking = false;
    bool Cramming() const { return cramming_; }
    const std::vector<std::string>& StackingQueue() const { return stackQueue_; }
    const std::string& CurrentStackName() const { return current_; }

    // ---- the panel's "Misc" page
    void StackButton();
    void SortSalvageButton();
    void SortTornButton();
    // ---- chat commands
    // "/StackThis [name]": the named object, or the selection, is stacked.
    void StackThis(const std::string& text);
    // "/Cram" on or off.
    void ToggleCram();

    // ---- timer steps
    // "7": a close of the open container is pending; true ends the tick while it is still open.
    bool CloseContainerStep();
    // "15": the cram step, then one step of the move queue; true ends the tick.
    bool MoveQueueStep();
    // "16": whether a stack was handled this tick.
    bool StackingStep();

    // ---- what the game reports
    // A change of an object: true when it answers an awaited move (the next step may run at once).
    bool ObjectChanged(int32_t id);
    void ObjectReleased(int32_t id);
    // The server refused an action on the object.
    void ActionFailed(int32_t id);

    // A name joins the list of names waiting to be stacked (once).
    void StackLater(const std::string& name);
    // Nothing waits to be stacked.
    bool StackingIdle() const { return stackQueue_.empty() && current_.empty(); }

    // The mule asks for the open container to be closed.
    void RequestCloseContainer();

    // ---- what later subsystems hand in (unset: none)
    // The crafter's stack item name while it may stack (automatic mode, not aborted); blank otherwise.
    std::function<std::string()> CraftStackName;
    // The mule's chest slot for an item: a container of the open storage to move it into, or 0.
    std::function<int32_t(int32_t item)> ChestSlotFor;
    // The mule is running.
    std::function<bool()> MuleRunning;

    // The container the panel's buttons work on: the selected side pack or storage, else the main pack.
    int32_t TargetContainer();

private:
    // A move (or merge) issued and awaited: done when one of its objects changes, refused or gone, or after
    // kMoveTimeoutMs.
    struct TAwait {
        bool Active = false;
        std::vector<int32_t> Ids;
        uint64_t Since = 0;
    };
    void Await(TAwait& wait, std::vector<int32_t> ids);
    // Gives up a wait that has had no answer for too long; true when it did.
    bool TimedOut(TAwait& wait);

    void QueueStep();
    void StopSorting();
    void SortSalvage();
    void TornPass();
    void CramStep();
    void QueueStage();
    bool StackItem(const std::string& name);
    // The objects that go by the normalised name: from the inventory (by that exact name, or by any name
    // containing it), or from anywhere while storage is open.
    std::vector<int32_t> StackCandidates(const std::string& normal, bool containing);
    // Moves item onto another partial stack of the list with the same icon; with chestFallback, when none
    // fits, into the mule's chest slot. True when it issued a move.
    bool StackOnto(const std::vector<int32_t>& list, int32_t item, int64_t icon, TAwait& wait,
                   bool chestFallback);
    bool StackAwareMove(int32_t item, int32_t target);
    bool KeyRingStep(int32_t key);
    int64_t StackSize(const decal::IWorldObject& o) const;
    TPackClass* Packs() const;
    void Chat(const std::string& text) const { ctx_.WTC(text); }

    TPluginContext& ctx_;
    TObjectRoutines routines_;

    std::vector<TMove> queue_;
    int index_ = 0;
    TAwait queueWait_;
    bool tornPhase_ = false;
    int32_t tornTarget_ = 0;
    bool cramming_ = false;
    int cramRefusals_ = 0;

    std::vector<std::string> stackQueue_;
    std::string current_;
    TAwait stackWait_;
    // A stacking run was started (button or command) and has not said it is done.
    bool stackingRun_ = false;
    // Stacks of the current name whose merge the game refused: not tried again for that name.
    std::vector<int32_t> refused_;

    bool closePending_ = false;
};

} // namespace plimo
