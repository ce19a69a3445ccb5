#pragma once
// Crafting as a subsystem of the hub: the panel's "Chef" pages (make, step, pause, abort, queue, check,
// favourites, recipes load and save; the options page's edits and choices are configuration lines the
// vitals recovery reads), the commands "/Import Chef", "/SPLIT" and "/Vudezezuz", the timer's step "18",
// and the game's lines and objects that answer the crafter's actions.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugin/automation/Chief.h"
#include "plugin/host/Subsystem.h"

namespace plimo {

class TStacking;

// The game and the hub as the crafter asks them, over the plugin's host services.
class TContextChiefHost final : public IChiefHost {
public:
    explicit TContextChiefHost(TPluginContext& ctx) : ctx_(ctx) {}
    // Between these, counts and ids of plain names come from one look at the inventory: resolving a recipe
    // asks for the same few names many times within a timer step, and the world does not change inside it.
    // Any game action sent ends the look.
    void BeginStep() { stepping_ = true; }
    void EndStep() {
        stepping_ = false;
        Forget();
    }
    int64_t Count(const std::string& name) override;
    int32_t IdOf(const std::string& name) override;
    std::vector<int32_t> IdsMatching(const std::string& pattern) override;
    std::string NameWithMaterial(int32_t id) override;
    std::string NormalisedName(int32_t id) override;
    int64_t StackSize(int32_t id) override;
    bool StorageOpen() override;
    bool InStorage(int32_t id) override;
    void Select(int32_t id) override;
    int32_t Selection() override;
    int SelectedStackCount() override;
    void SetSelectedStackCount(int count) override;
    void MoveToMainPack(int32_t id) override;
    void UseOn(int32_t item, int32_t target) override;
    void Give(int32_t item, int32_t target) override;
    void StackLater(const std::string& name) override;
    bool StackingListEmpty() override;
    int Health() override;
    int Mana() override;
    int MaxHealth() override;
    int MaxMana() override;

private:
    // The carried objects by name, in the inventory's order.
    using TCarried = std::vector<const decal::IWorldObject*>;
    // What the character carries of one exact name, looked up once a step through the host's name filter
    // (so a step costs what its names hold, not what the character carries). nullptr outside a step, while
    // storage is open (its contents count too), or when the name asked for is blank or holds "*".
    const TCarried* CarriedNamed(const std::string& asked, const std::string& exact);
    void Forget() {
        carried_.clear();
        ids_.clear();
    }
    TStacking* Stacking() const;
    TPluginContext& ctx_;
    bool stepping_ = false;
    std::unordered_map<std::string, TCarried> carried_; // by exact name, for the step
    // The ids the step asked for by name, found or not (a miss looks through the whole world).
    std::unordered_map<std::string, int32_t> ids_;
};

class TChiefModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    // The stacking takes the crafter's product to stack once every subsystem runs.
    void ConfigApplied(const TAppConfig& config) override;
    // Step "18": a split under way goes on; then, while the page is enabled and nobody is busy, MakeTick.
    bool TimerStep(const TTick& tick) override;
    bool ObjectChanged(const decal::IWorldObject& object, int changeKind) override;
    // A created object (F745) may be the product awaited.
    void ServerMessage(const decal::IMessage2& message) override;
    void ChatText(const std::string& text, int colour, int target, bool& eat) override;
    void StatusText(const std::string& text, bool& eat) override;
    void ChatCommand(std::string_view word, const std::string& text) override;

    TChief& Chief() { return *chief_; }

private:
    void RegisterPanelHandlers();
    void EnableChanged(bool on);
    void FillViaChoices();
    void InitChoiceChiefGroup();
    void InitChoiceChiefFavorites();
    // The products of a group into ChoiceFormula ("nothing found" when none), the first one selected.
    void FillFormulaChoice(const std::string& group);
    // The product selected in ChoiceFormula; false when none is.
    bool SelectedProduct(std::string& product) const;
    int EditQuantity() const;
    void ShowQueue();
    void ShowList(const std::vector<std::string>& lines);
    void Chat(const std::string& text) const { ctx_->WTC(text); }

    TPluginContext* ctx_ = nullptr;
    std::unique_ptr<TContextChiefHost> host_;
    std::unique_ptr<TChief> chief_;
};

} // namespace plimo
