#pragma once
// TChief: crafting from recipes. It keeps the recipe table of the recipe file, works out for a wanted
// product the one action (use component 1 on component 2) that brings the character closest to it, and
// performs that action tick by tick until the wanted number exists, stopping on abort, pause, missing
// components or repeated failures. A check run does the same on a simulated inventory without any game
// action and tells how many the inventory can yield and which recipes and components are involved. It also
// keeps the favourites and a queue of products to make, imports an outside recipe format, and splits single
// items off stacks.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "plugin/automation/ChiefRecipes.h"

namespace plimo {

class TRecoverClass;

// What the crafter asks of the game and the hub.
class IChiefHost {
public:
    virtual ~IChiefHost() = default;
    // ---- the inventory (and, while a storage container is open, what lies in it)
    // Summed stack sizes of the things of that name; "*" in the name matches any text.
    virtual int64_t Count(const std::string& name) = 0;
    // The first carried thing of that name, else the first known anywhere; 0 when none.
    virtual int32_t IdOf(const std::string& name) = 0;
    virtual std::vector<int32_t> IdsMatching(const std::string& pattern) = 0;
    // The name with the material in front; the name a stack goes by.
    virtual std::string NameWithMaterial(int32_t id) = 0;
    virtual std::string NormalisedName(int32_t id) = 0;
    virtual int64_t StackSize(int32_t id) = 0;
    virtual bool StorageOpen() = 0;
    virtual bool InStorage(int32_t id) = 0;
    // ---- game actions
    virtual void Select(int32_t id) = 0;
    virtual int32_t Selection() = 0;
    virtual int SelectedStackCount() = 0;
    virtual void SetSelectedStackCount(int count) = 0;
    virtual void MoveToMainPack(int32_t id) = 0;
    virtual void UseOn(int32_t item, int32_t target) = 0;
    virtual void Give(int32_t item, int32_t target) = 0;
    // ---- the hub's stacking list
    virtual void StackLater(const std::string& name) = 0;
    virtual bool StackingListEmpty() = 0;
    // ---- the character's vitals, and the most it can have of each (0 when it cannot be read)
    virtual int Health() = 0;
    virtual int Mana() = 0;
    virtual int MaxHealth() = 0;
    virtual int MaxMana() = 0;
};

class TChief {
public:
    // Counted failures above this abort the run.
    static constexpr int kFailuresAllowed = 3;
    static constexpr int kResolvePasses = 30;
    static constexpr uint64_t kBusyMs = 2000;
    static constexpr int kCheckStepsPerTick = 50;
    static constexpr int kSplitSelectTries = 100;

    // folder is the plugin folder (with its trailing "/"): the recipe files and the favourites live there.
    TChief(IChiefHost& host, const platform::Clock& clock, std::string folder);

    // ---- outputs: chat lines, test-mode lines, the debug log, and what the panel shows
    std::function<void(const std::string&, int)> OnChat;
    std::function<void(const std::string&)> OnTestLine;
    std::function<void(const std::string&)> OnDebugLog;
    // The step trace for the panel's list.
    std::function<void(const std::vector<std::string>&)> OnTrace;
    std::function<void(const std::string&)> OnMaxQty;
    std::function<void(int)> OnQtyMade;
    // The vitals recovery the needs check asks (nullptr: no needs are checked against it).
    std::function<TRecoverClass*()> Recover;

    // ---- the page
    bool Enabled() const { return enabled_; }
    // Switching on loads the recipes and the favourites.
    void SetEnabled(bool on);
    bool ActiveGame = false;
    int Count() const { return static_cast<int>(rows_.size()); }
    const std::vector<TRecipeRow>& Rows() const { return rows_; }
    const std::string& RecipeFile() const { return recipeFile_; }

    // ---- the chosen step
    std::string Item1, Item2, ItemName;
    int32_t Item1ID = 0, Item2ID = 0;
    std::string MakeItemName;
    int MakeQty = 0;
    std::vector<std::string> ProcessMsg;
    std::string ResultMsg;
    std::string StackItemName;
    bool Abort = false, Pause = false, OutOfComp = false;
    int FailedCraftCount() const { return failedCraftCount_; }
    // Above kFailuresAllowed the run is aborted.
    void SetFailedCraftCount(int count);
    int MaxCanMake = 0;
    // Check report: component names and formula texts, each with its method number.
    std::vector<std::pair<std::string, int>> UsedItems, FormulaList;
    std::vector<std::string> Favorites;
    std::vector<std::string> QueueMake, QueueMakeQty;
    int QtyMadeSoFar = 0;
    bool AutoMake() const { return autoMake_; }
    bool Checking() const { return checkMode_; }
    // Waiting for the result of an action; reading it clears it once its deadline has passed.
    bool Bzy();
    std::string AttemptToCreateItemName;
    bool UseStorage() { return host_.StorageOpen(); }
    // The item the hub's stacking merges while a real run goes on; blank otherwise.
    std::string CraftStackName() const;

    // ---- recipes and favourites
    void LoadRecipes();
    // False when the file was not written (it said why in chat).
    bool SaveRecipes();
    // True when the import went through (the page is then switched again by the caller).
    bool ImportRecipes();
    std::vector<std::string> ListGroups() const { return RecipeGroups(rows_); }
    std::vector<std::string> ListMakesInGroup(const std::string& group) const {
        return RecipeProductsInGroup(rows_, group);
    }
    std::string GroupOf(const std::string& product) const;
    void LoadFavorites();
    void SaveFavorites();

    // ---- runs
    void StartMake();
    void StepMake();
    // A check; with reportInChat its result and the recipes it used go to chat as well when it ends.
    void StartCheck(bool reportInChat = false);
    void MakeTick();
    // One action towards MakeItemName; true when it acted (or simulated an action).
    bool MakeStep();

    // ---- splitting: the split goes on over the next ticks (SplitStep), one step of the game at a time
    void SplitOne(int32_t id);
    // Advances a split; true while one is under way.
    bool SplitStep();
    bool Splitting() const { return split_.Active; }
    // Looks for two single items of id1's kind (they come back in id1 and id2) or splits one off a stack;
    // true when it started a split.
    bool PairSingles(int32_t& id1, int32_t& id2);

    // ---- what the game says
    void ChatText(const std::string& text, int colour);
    void StatusText(const std::string& text);
    // A thing of that name appeared or changed: the product of the last action has come.
    void ObjectSeen(const std::string& name);

private:
    // Sets the ids of the deepest makeable step for the product; visited guards against recipe loops.
    void ResolveRecipe(const std::string& product, std::vector<std::string>& trace,
                       std::set<std::string>& visited);
    bool CheckNeeds(const std::string& mana, const std::string& health);
    int64_t CountOf(const std::string& name);
    // The object of a name: the exact name first, then "*" + name. In check mode a made-up id stands for a
    // thing the simulation holds.
    int32_t IdFor(const std::string& name, int64_t count);
    void Simulate(const TRecipeRow& row);
    void AddCount(const std::string& name, int64_t delta);
    std::vector<std::string> TreeReport();
    void WalkTree(const std::string& name, std::set<std::string>& visited);
    void EndRun(const std::string& why);
    // The first queued product and its quantity become the run's, and the run starts.
    void StartNextInQueue();
    // What a real run or step starts from; false (and said) when no product is picked.
    bool PrepareRealRun();
    int FindRow(const std::string& product, size_t from = 0) const;
    void Chat(const std::string& text) const {
        if (OnChat) OnChat(text, 13);
    }
    void Test(const std::string& text) const {
        if (OnTestLine) OnTestLine(text);
    }
    void Log(const std::string& text) const {
        if (OnDebugLog) OnDebugLog(text);
    }

    IChiefHost& host_;
    const platform::Clock& clock_;
    std::string folder_;
    std::vector<TRecipeRow> rows_;
    std::string recipeFile_;
    // The last read of the recipe file failed: saving would lose the rows it did not read.
    bool readFailed_ = false;
    bool enabled_ = false;
    bool autoMake_ = false;
    bool checkMode_ = false;
    int64_t startCount_ = 0;
    bool busy_ = false;
    uint64_t busyUntil_ = 0;
    int failedCraftCount_ = 0;
    // The row of the chosen step; -1 when none.
    int chosenRow_ = -1;
    // Check mode's counts of names that are not products of the table.
    std::map<std::string, int64_t> sideCounts_;
    std::string missingNames_;
    bool needMana_ = false, needHealth_ = false;
    bool mushroomExchange_ = false;
    bool reportInChat_ = false;
    // The need last said in chat ("Need Mana "); said again only after a step acted or another need came.
    std::string needSaid_;
    // A run stopped by Abort or Pause holds the queue: nothing queued starts until "Make it" (or, after a
    // pause, "Step"); resumeQueue_ lets the next tick start it after such a step.
    enum class TQueueHold { None, Aborted, Paused } queueHold_ = TQueueHold::None;
    bool resumeQueue_ = false;
    // Failure counting from the status lines: the last "Using the " line and whether it repeated.
    std::string lastUsingText_;
    bool countingFailures_ = false;
    struct TSplit {
        bool Active = false;
        int32_t Id = 0;
        int Tries = 0;
    } split_;
};

} // namespace plimo
