/*
 * Adapts the plugin's host services to the crafter's host interface, and wires a crafter into the
 * hub's timer, game events, chat commands and panel controls. Between BeginStep and EndStep the
 * host caches inventory lookups by name. Every game action it sends clears that cache, so later
 * counts in the same step re-read the world. Start must run before any other member is called,
 * because every handler dereferences ctx_ and chief_. Panel handlers copy the chosen product and
 * quantity into the crafter's public fields and then call one of its start methods.
 */
#include "plugin/automation/ChiefModule.h"

#include <algorithm>
#include <cstring>

#include "plugin/automation/MagicModules.h"
#include "plugin/automation/PacksModule.h"
#include "plugin/host/AppConfig.h"
#include "plugin/host/ObjectRoutines.h"
#include "plugin/host/PanelControls.h"
#include "plugin/host/StackingModule.h"
#include "plugin/host/decal/GameMessages.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace msg = decal::msg;
namespace k = decal::keys;

// ---------------------------------------------------------------- the host

const TContextChiefHost::TCarried* TContextChiefHost::CarriedNamed(const std::string& asked, const std::string& exact) {
    // A null result sends Count and IdOf to the TObjectRoutines lookups. Only a blank or wildcard
    // name asked for is refused here; the exact form is what gets cached.
    if (!stepping_ || shared::IsBlank(asked) || asked.find('*') != std::string::npos || StorageOpen()) return nullptr;
    // An empty list is cached too, so a name carried zero times is looked up only once per step.
    if (const auto known = carried_.find(exact); known != carried_.end()) return &known->second;
    // Nothing is cached without a world filter, so every call in the step falls back to the slower
    // routines.
    if (ctx_.WorldFilter == nullptr) return nullptr;
    TCarried found;
    // Inventory may return objects whose names differ from exact, so only exact equals are kept. A
    // blank exact name caches an empty list.
    if (!shared::IsBlank(exact))
        for (const auto* o : ctx_.WorldFilter->Inventory(exact))
            if (o->Name() == exact) found.push_back(o);
    // The pointer is into an unordered_map node, so later inserts leave it valid; only Forget, by
    // clearing the map, invalidates it.
    return &carried_.emplace(exact, std::move(found)).first->second;
}

int64_t TContextChiefHost::Count(const std::string& name) {
    // Counted as the hub counts: the name's normalised form, exactly.
    if (const TCarried* carried = CarriedNamed(name, NormaliseName(name))) {
        // Each stack adds its StackCount and each object without one adds 1. For example, stacks
        // of 5 and 3 plus one loose item give 9.
        int64_t total = 0;
        for (const auto* o : *carried)
            total += o->HasLong(k::StackCount) ? o->Long(k::StackCount) : 1;
        return total;
    }
    // Outside a step, with storage open or for a wildcard, the count comes from the routines and
    // not from the cache.
    return TObjectRoutines(ctx_).ItemCountByName(name);
}

int32_t TContextChiefHost::IdOf(const std::string& name) {
    // Misses are cached as 0 as well, so a name found nowhere costs one whole-world search per
    // step.
    if (stepping_)
        if (const auto known = ids_.find(name); known != ids_.end()) return known->second;
    int32_t id = 0;
    // Unlike Count, the name is used as given and not normalised. The first carried object in
    // inventory order wins.
    if (const TCarried* carried = CarriedNamed(name, name); carried != nullptr && !carried->empty())
        id = carried->front()->Id();
    // Not carried: the first known anywhere.
    if (id == 0) id = TObjectRoutines(ctx_).FindObjectByName(name);
    // Outside a step nothing is stored, so each call searches afresh.
    if (stepping_) ids_[name] = id;
    return id;
}

std::vector<int32_t> TContextChiefHost::IdsMatching(const std::string& pattern) {
    return TObjectRoutines(ctx_).IdsByNameInventoryFirst(pattern);
}

std::string TContextChiefHost::NameWithMaterial(int32_t id) {
    return TObjectRoutines(ctx_).ObjectDisplayName(id);
}

std::string TContextChiefHost::NormalisedName(int32_t id) {
    const auto* o = ctx_.WorldFilter != nullptr ? ctx_.WorldFilter->Object(id) : nullptr;
    return o != nullptr ? NormaliseName(o->Name()) : std::string();
}

int64_t TContextChiefHost::StackSize(int32_t id) {
    const auto* o = ctx_.WorldFilter != nullptr ? ctx_.WorldFilter->Object(id) : nullptr;
    // A missing object gives 0, while a known object without a StackCount gives 1. Callers can
    // therefore tell "gone" from "single".
    return o != nullptr ? o->Long(k::StackCount, 1) : 0;
}

bool TContextChiefHost::StorageOpen() {
    // Any nonzero opened container counts as storage being open.
    return ctx_.ACHook != nullptr && ctx_.ACHook->OpenedContainer() != 0;
}

bool TContextChiefHost::InStorage(int32_t id) {
    const auto* o = ctx_.WorldFilter != nullptr ? ctx_.WorldFilter->Object(id) : nullptr;
    auto* packs = ctx_.Subsystems->Get<TPacksModule>();
    // An unknown object, or no packs module, reads as not in storage.
    if (o == nullptr || packs == nullptr) return false;
    const auto& storage = packs->Packs().StorageList();
    // The object counts as in storage when its container id appears in the packs module's storage
    // list.
    return std::find(storage.begin(), storage.end(), o->Container()) != storage.end();
}

void TContextChiefHost::Select(int32_t id) {
    // Each action below forgets first, because the world is about to change and cached counts and
    // ids would go stale within the step.
    Forget();
    if (ctx_.ACHook != nullptr) ctx_.ACHook->SelectItem(id);
}

int32_t TContextChiefHost::Selection() {
    return ctx_.ACHook != nullptr ? ctx_.ACHook->CurrentSelection() : 0;
}

int TContextChiefHost::SelectedStackCount() {
    return ctx_.ACHook != nullptr ? ctx_.ACHook->SelectedStackCount() : 0;
}

void TContextChiefHost::SetSelectedStackCount(int count) {
    Forget();
    if (ctx_.ACHook != nullptr) ctx_.ACHook->SetSelectedStackCount(count);
}

void TContextChiefHost::MoveToMainPack(int32_t id) {
    Forget();
    // The target container is the character's own id.
    TObjectRoutines(ctx_).MoveObject(id, ctx_.ToonNameIDNum, false, 0);
}

void TContextChiefHost::UseOn(int32_t item, int32_t target) {
    Forget();
    if (ctx_.ACHook != nullptr) ctx_.ACHook->UseItemOnItem(item, target);
}

void TContextChiefHost::Give(int32_t item, int32_t target) {
    Forget();
    if (ctx_.ACHook != nullptr) ctx_.ACHook->GiveItem(item, target);
}

TStacking* TContextChiefHost::Stacking() const {
    auto* module = ctx_.Subsystems->Get<TStackingModule>();
    // Null when no stacking module is registered. StackLater then does nothing, and
    // StackingListEmpty reports true.
    return module != nullptr ? &module->Stacking() : nullptr;
}

void TContextChiefHost::StackLater(const std::string& name) {
    if (TStacking* stacking = Stacking()) stacking->StackLater(name);
}

bool TContextChiefHost::StackingListEmpty() {
    TStacking* stacking = Stacking();
    // A missing stacking module counts as idle, so nothing waits on a list that cannot drain.
    return stacking == nullptr || stacking->StackingIdle();
}

int TContextChiefHost::Health() {
    // Without a character filter all four vitals read 0.
    return ctx_.CharFilter != nullptr ? ctx_.CharFilter->VitalCurrent(1) : 0;
}

int TContextChiefHost::Mana() {
    return ctx_.CharFilter != nullptr ? ctx_.CharFilter->VitalCurrent(3) : 0;
}

int TContextChiefHost::MaxHealth() {
    return ctx_.CharFilter != nullptr ? ctx_.CharFilter->VitalMax(1) : 0;
}

int TContextChiefHost::MaxMana() {
    return ctx_.CharFilter != nullptr ? ctx_.CharFilter->VitalMax(3) : 0;
}

// ---------------------------------------------------------------- the module

void TChiefModule::Start(TPluginContext& ctx) {
    // host_ is built before chief_ because the crafter keeps a reference to *host_. Member order
    // destroys chief_ first, so that order must stay.
    ctx_ = &ctx;
    host_ = std::make_unique<TContextChiefHost>(ctx);
    chief_ = std::make_unique<TChief>(*host_, ctx.Clock(), ctx.ProgramFilesDir);
    chief_->OnChat = ctx.ChatOutput();
    // These lambdas hold ctx by reference, so the context must outlive this module.
    chief_->OnTestLine = [&ctx](const std::string& text) { ctx.WTCTest(text); };
    chief_->OnDebugLog = ctx.DebugLogOutput();
    // Trace lines replace whatever the formula list shows.
    chief_->OnTrace = [this](const std::vector<std::string>& lines) { ShowList(lines); };
    chief_->OnMaxQty = [&ctx](const std::string& text) {
        if (auto* label = ctx.Controls->Static("LabelMaxQty")) label->SetText(text);
    };
    chief_->OnQtyMade = [&ctx](int made) {
        if (auto* edit = ctx.Controls->Edit("EditChiefQTY")) edit->SetText(std::to_string(made));
    };
    // The recover module is looked up on each call, so the crafter gets null whenever none is
    // registered.
    chief_->Recover = [&ctx]() -> TRecoverClass* {
        auto* module = ctx.Subsystems->Get<TRecoverModule>();
        return module != nullptr ? &module->Recover() : nullptr;
    };
    // Handlers are registered last, once chief_ exists, because each of them dereferences it.
    RegisterPanelHandlers();
}

void TChiefModule::ConfigApplied(const TAppConfig&) {
    // The stacking asks this lambda for the current product name each time, and it reads chief_
    // through this.
    if (auto* stacking = ctx_->Subsystems->Get<TStackingModule>())
        stacking->Stacking().CraftStackName = [this] { return chief_->CraftStackName(); };
}

bool TChiefModule::TimerStep(const TTick&) {
    TPluginContext& ctx = *ctx_;
    try {
        // A split under way advances on every tick, even while the page is disabled or the hub is
        // busy.
        chief_->SplitStep();
        // Any busy flag from the hub, this tick's stacking or the crafter skips the make for this
        // tick.
        if (!chief_->Enabled() || ctx.Bzy || ctx.StackedThisTick || chief_->Bzy()) return false;
        if (ctx.ACHook != nullptr && ctx.ACHook->BusyState() != 0) return false;
        // A real run leaves the tick of the hub's anti-idle action alone.
        if (chief_->AutoMake() && !chief_->Checking() && ctx.AntiIdle()) return false;
        // BeginStep and EndStep bracket exactly one MakeTick, so the cache never spans ticks.
        host_->BeginStep();
        chief_->MakeTick();
        host_->EndStep();
    } catch (const std::exception& e) {
        // EndStep also runs on an exception, so stepping_ and stale lookups do not leak into the
        // next tick. The step always returns false.
        host_->EndStep();
        ctx.WriteDebugLog(std::string("Exception in ChiefClass ") + e.what() + " ");
    }
    return false;
}

bool TChiefModule::ObjectChanged(const decal::IWorldObject& object, int) {
    // Object names are passed on only while the page is enabled.
    if (chief_->Enabled()) chief_->ObjectSeen(object.Name());
    return false;
}

void TChiefModule::ServerMessage(const decal::IMessage2& message) {
    // Only object-created messages count, and the name is read from the message's "game" member.
    if (message.Type() == msg::ObjectCreated && chief_->Enabled())
        chief_->ObjectSeen(message["game"].Text("name"));
}

void TChiefModule::ChatText(const std::string& text, int colour, int, bool&) {
    if (chief_->Enabled()) chief_->ChatText(text, colour);
}

void TChiefModule::StatusText(const std::string& text, bool&) {
    // Status lines reach the crafter even while it is disabled.
    chief_->StatusText(text);
}

void TChiefModule::ChatCommand(std::string_view word, const std::string&) {
    // The selection is read once for all commands; with no hook it is 0, which both split commands
    // refuse.
    const int32_t selection = ctx_->ACHook != nullptr ? ctx_->ACHook->CurrentSelection() : 0;
    if (word == "/Import Chef") {
        // A failed import returns without any chat line.
        if (!chief_->ImportRecipes()) return;
        // The page is switched off and, when it is ticked, on again, so that it shows the new table.
        const bool ticked = ctx_->Ticked("checkboxChiefEnable");
        // Disabling first makes the enable path below reload the groups and clear the queue.
        EnableChanged(false);
        if (ticked) EnableChanged(true);
        Chat("Done.");
    } else if (word == "/SPLIT") {
        if (selection != 0) chief_->SplitOne(selection);
    } else if (word == "/Vudezezuz") {
        if (selection == 0) return;
        // PairSingles may change both ids. The message depends on its result and, when it returns
        // false, on whether both ids came back nonzero.
        int32_t id1 = selection, id2 = 0;
        if (chief_->PairSingles(id1, id2))
            Chat("Splitting");
        else if (id1 != 0 && id2 != 0)
            Chat("Should have 2 stacks of one now.");
        else
            Chat("Cant split again no more stacks to work with.");
    }
}

// ---------------------------------------------------------------- the panel

void TChiefModule::ShowList(const std::vector<std::string>& lines) {
    auto* list = ctx_->Controls->List("DecalListFormula");
    if (list == nullptr) return;
    // The list is cleared first, so an empty vector just empties it. Each line gets its own row in
    // column 0.
    list->Clear();
    for (const auto& line : lines)
        list->SetCell(list->AddRow(), 0, line);
}

void TChiefModule::FillViaChoices() {
    auto* health = ctx_->Controls->Choice("ChoiceChiefHealVia");
    // A heal choice that already has entries means all three were filled, so they are filled only
    // once.
    if (health == nullptr || health->Count() > 0) return;
    // Each control is paired with the vital whose entries it lists.
    static const std::pair<const char*, int> choices[] = {
        {"ChoiceChiefHealVia", kHealth}, {"ChoiceChiefStaminaVia", kStamina}, {"ChoiceChiefManaVia", kMana}};
    for (const auto& [role, vital] : choices)
        if (auto* choice = ctx_->Controls->Choice(role))
            for (const auto& entry : ViaEntries(vital))
                choice->AddChoice(entry);
}

void TChiefModule::InitChoiceChiefGroup() {
    try {
        auto* choice = ctx_->Controls->Choice("ChoiceChiefGroup");
        if (choice == nullptr) return;
        // The group choice is rebuilt from the crafter's groups; an exception is reported in chat
        // instead of leaving the handler.
        choice->Clear();
        for (const auto& group : chief_->ListGroups())
            choice->AddChoice(group);
    } catch (const std::exception& e) {
        Chat(std::string("Exception in InitChoiceChiefGroup: ") + e.what());
    }
}

void TChiefModule::InitChoiceChiefFavorites() {
    try {
        auto* choice = ctx_->Controls->Choice("ChoiceFavorite");
        if (choice == nullptr) return;
        choice->Clear();
        // The choice mirrors Favorites in its order.
        for (const auto& favourite : chief_->Favorites)
            choice->AddChoice(favourite);
    } catch (const std::exception& e) {
        Chat(std::string("Exception in InitChoiceChiefFavorites: ") + e.what());
    }
}

void TChiefModule::FillFormulaChoice(const std::string& group) {
    auto* formula = ctx_->Controls->Choice("ChoiceFormula");
    if (formula == nullptr) return;
    formula->Clear();
    for (const auto& product : chief_->ListMakesInGroup(group))
        if (!shared::IsBlank(product)) formula->AddChoice(product);
    // The placeholder keeps index 0 selectable; SelectedProduct rejects it as a product.
    if (formula->Count() == 0) formula->AddChoice("nothing found");
    formula->SetSelected(0);
}

bool TChiefModule::SelectedProduct(std::string& product) const {
    auto* formula = ctx_->Controls->Choice("ChoiceFormula");
    // No control, or no selection (index below 0), means no product.
    if (formula == nullptr || formula->Selected() < 0) return false;
    product = formula->Text(formula->Selected());
    return !shared::IsBlank(product) && product != "nothing found";
}

int TChiefModule::EditQuantity() const {
    auto* edit = ctx_->Controls->Edit("EditChiefQTY");
    // The text is trimmed first; text IntOrDefault cannot read gives 0. For example, " 12 " gives
    // 12 and "abc" gives 0.
    return edit != nullptr ? static_cast<int>(shared::IntOrDefault(shared::Trim(edit->Text()), 0)) : 0;
}

void TChiefModule::ShowQueue() {
    std::vector<std::string> lines{"Below Are Items in Queue to be made.",
                                   "Disable Chief To Clear. Use Make to start."};
    // QueueMake and QueueMakeQty are parallel, so one index gives both name and quantity. The
    // quantity is padded and cut to six characters so that names line up.
    for (size_t i = 0; i < chief_->QueueMake.size(); ++i)
        lines.push_back(shared::PadLeft(chief_->QueueMakeQty[i], 6).substr(0, 6) + " " +
                        chief_->QueueMake[i]);
    ShowList(lines);
}

void TChiefModule::EnableChanged(bool on) {
    TPluginContext& ctx = *ctx_;
    // step records how far the change got, for the exception messages.
    std::string step = "1";
    try {
        if (ctx.AppConfigClass == nullptr) ctx.WriteDebugLog("We do not seem to be logged in.");
        // The timer is off while the page changes and is switched back on at the end, or in the
        // catch, so an exception never leaves it off.
        ctx.SetTimerEnabled(false);
        FillViaChoices();
        step = "2";
        // A failed SetEnabled is reported, and the panel and recovery are still reset.
        try {
            chief_->SetEnabled(on);
        } catch (const std::exception& e) {
            ctx.WriteDebugLog(std::string("Exception in Enable Chief: ") + e.what());
            Chat(std::string("Exception in Enable Chief: ") + e.what());
        }
        // Enabling reloads groups and favourites, and empties the queue, the list and the formula
        // choice.
        if (on) {
            InitChoiceChiefGroup();
            InitChoiceChiefFavorites();
            chief_->QueueMake.clear();
            chief_->QueueMakeQty.clear();
            ShowList({});
            if (auto* formula = ctx.Controls->Choice("ChoiceFormula")) formula->Clear();
        }
        step = "3";
        ctx.SetWandUp(false);
        if (auto* recover = ctx.Subsystems->Get<TRecoverModule>()) {
            recover->Recover().Reset();
            // Resting is cleared only when disabling; the recovery state is reset either way.
            if (!on) recover->Recover().SetResting(false);
        }
        // Recipes are saved on every toggle.
        chief_->SaveRecipes();
        ctx.SetTimerEnabled(true);
        if (chief_->UseStorage()) Chat("Will use storage chest.");
    } catch (const std::exception& e) {
        ctx.WriteDebugLog("Exception in Enable Chief: " + step + " " + e.what());
        Chat("Exception in Enable Chief: " + step + " " + e.what());
        ctx.SetTimerEnabled(true);
    }
}

void TChiefModule::RegisterPanelHandlers() {
    using E = TControlEvent;
    TPanelHandlers& panel = *ctx_->Panel;
    TPluginContext& ctx = *ctx_;
    panel.On("checkboxChiefEnable", E::Change,
             [this, &ctx](const TPanelEvent&) { EnableChanged(ctx.Ticked("checkboxChiefEnable")); });
    panel.On("ChoiceChiefGroup", E::Change, [this, &ctx](const TPanelEvent&) {
        try {
            auto* group = ctx.Controls->Choice("ChoiceChiefGroup");
            // A group change refills the formulas, which selects the first product.
            if (group != nullptr && group->Selected() >= 0) FillFormulaChoice(group->Text(group->Selected()));
        } catch (const std::exception& e) {
            ctx.WriteDebugLog(std::string("Exception in Choice Chef GroupChange ") + e.what());
        }
    });
    panel.On("ChoiceFormula", E::Change, [this](const TPanelEvent&) {
        std::string product;
        if (!SelectedProduct(product)) return;
        chief_->MakeItemName = product;
        // Picking a product starts a check at once, with the same large quantity the Check button
        // uses when none is typed.
        chief_->MakeQty = 200000;
        chief_->ActiveGame = true;
        chief_->StartCheck();
    });
    panel.On("ChoiceFavorite", E::Change, [this, &ctx](const TPanelEvent&) {
        auto* favourite = ctx.Controls->Choice("ChoiceFavorite");
        auto* group = ctx.Controls->Choice("ChoiceChiefGroup");
        // A product missing from the formula list leaves the first product selected after the
        // refill.
        if (favourite == nullptr || favourite->Selected() < 0 || group == nullptr) return;
        const std::string product = favourite->Text(favourite->Selected());
        // The group is found by product; each group entry whose text matches is selected in turn.
        const std::string name = chief_->GroupOf(product);
        for (int i = 0; i < group->Count(); ++i)
            if (group->Text(i) == name) group->SetSelected(i);
        FillFormulaChoice(name);
        if (auto* formula = ctx.Controls->Choice("ChoiceFormula"))
            for (int i = 0; i < formula->Count(); ++i)
                if (formula->Text(i) == product) formula->SetSelected(i);
    });
    auto make = [this](const TPanelEvent&) {
        // The queue goes first: its front entry is taken and removed from both parallel vectors
        // together.
        if (!chief_->QueueMake.empty()) {
            chief_->MakeItemName = chief_->QueueMake.front();
            chief_->MakeQty =
                static_cast<int>(shared::IntOrDefault(shared::Trim(chief_->QueueMakeQty.front()), 0));
            chief_->QueueMake.erase(chief_->QueueMake.begin());
            chief_->QueueMakeQty.erase(chief_->QueueMakeQty.begin());
        } else {
            std::string product;
            // With no valid selection the crafter gets a blank name.
            chief_->MakeItemName = SelectedProduct(product) ? product : std::string();
            chief_->MakeQty = EditQuantity();
        }
        chief_->ActiveGame = true;
        chief_->StartMake();
    };
    panel.On("ButtonChiefMakeIt", E::Accepted, make);
    // Accepted and Canceled both start the same make.
    panel.On("ButtonChiefMakeIt", E::Canceled, make);
    panel.On("ButtonChiefStep", E::Accepted, [this](const TPanelEvent&) {
        std::string product;
        if (!SelectedProduct(product)) return;
        chief_->MakeItemName = product;
        chief_->MakeQty = EditQuantity();
        chief_->ActiveGame = true;
        chief_->StepMake();
        // The step's result message is echoed only when it is not blank.
        if (!shared::IsBlank(chief_->ResultMsg)) Chat(chief_->ResultMsg);
    });
    panel.On("ButtonChiefCheck", E::Accepted, [this](const TPanelEvent&) {
        std::string product;
        if (!SelectedProduct(product)) return;
        chief_->MakeItemName = product;
        // A check without a quantity tells how many can be made at most.
        chief_->MakeQty = EditQuantity() > 0 ? EditQuantity() : 200000;
        chief_->ActiveGame = true;
        chief_->StartCheck(true);
    });
    // Pause and Abort only set flags for the crafter to read on its next tick.
    panel.On("ButtonChiefPause", E::Accepted, [this](const TPanelEvent&) { chief_->Pause = true; });
    panel.On("ButtonChiefAbort", E::Accepted, [this](const TPanelEvent&) { chief_->Abort = true; });
    panel.On("ButtonChiefAddQueue", E::Accepted, [this, &ctx](const TPanelEvent&) {
        std::string product;
        auto* edit = ctx.Controls->Edit("EditChiefQTY");
        // A product, the edit control and a quantity above 0 are all required. The trimmed text,
        // not the number, is queued.
        if (!SelectedProduct(product) || edit == nullptr || EditQuantity() <= 0) return;
        chief_->QueueMake.push_back(product);
        chief_->QueueMakeQty.push_back(shared::Trim(edit->Text()));
        ShowQueue();
    });
    panel.On("ButtonAddFavorite", E::Accepted, [this, &ctx](const TPanelEvent&) {
        auto* formula = ctx.Controls->Choice("ChoiceFormula");
        // Reports the selected index, or -1 when the control is missing.
        Chat("Add " + std::to_string(formula != nullptr ? formula->Selected() : -1));
        std::string product;
        if (!SelectedProduct(product)) return;
        Chat("Add Favorite " + product);
        auto& favourites = chief_->Favorites;
        // A favourite already listed is neither added nor saved again.
        if (std::find(favourites.begin(), favourites.end(), product) != favourites.end()) return;
        favourites.push_back(product);
        chief_->SaveFavorites();
        InitChoiceChiefFavorites();
        Chat("done");
    });
    panel.On("ButtonDelFavorite", E::Accepted, [this, &ctx](const TPanelEvent&) {
        auto* choice = ctx.Controls->Choice("ChoiceFavorite");
        if (choice == nullptr || choice->Selected() < 0) return;
        const int index = choice->Selected();
        const std::string name = choice->Text(index);
        Chat("Delete Favorite " + name);
        auto& favourites = chief_->Favorites;
        // Every equal entry is removed from Favorites, but only the selected row is removed from
        // the choice.
        favourites.erase(std::remove(favourites.begin(), favourites.end(), name), favourites.end());
        choice->Remove(index);
        chief_->SaveFavorites();
    });
    panel.On("ButtonChiefLoadXML", E::Accepted, [this](const TPanelEvent&) {
        // Only the groups are refreshed; the formula choice keeps its old products until a group
        // is picked.
        chief_->LoadRecipes();
        InitChoiceChiefGroup();
    });
    panel.On("ButtonChiefSaveXML", E::Accepted, [this](const TPanelEvent&) { chief_->SaveRecipes(); });
}

} // namespace plimo
