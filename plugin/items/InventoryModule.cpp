/*
 * Connects a TInventory tracker to the hub. Start builds the tracker with callbacks that send to
 * the companion and read the context's inventory context, then binds the panel's inventory buttons
 * and result list to member handlers. The panel buttons and the chat commands lead to the same
 * FullScan and QuickCheck paths. Companion answers are routed by code: a search result fills the
 * list, and a list of needed ids resets the identify meter and turns the timer on. TimerStep then
 * moves the meter from the requestor's outstanding item-id count until the tracker's ProgressTick
 * reports true, at which point the toon switcher is told. Start must run before any other member,
 * because each of them dereferences ctx_ or tracker_.
 */
#include "plugin/items/InventoryModule.h"

#include <algorithm>

#include "plugin/automation/ToonSwitchModule.h"
#include "plugin/display/ColoursModule.h"
#include "plugin/host/FlagGuard.h"
#include "plugin/host/PanelControls.h"
#include "plugin/items/IDRequestorModule.h"
#include "shared/MessageCatalogue.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
// Turns an id held as text into an int32, trimming spaces first. Text that is not a number yields
// IntOrDefault's default of 0, which the click-to-find path treats as no object.
int32_t IdOf(const std::string& text) {
    return static_cast<int32_t>(shared::IntOrDefault(shared::Trim(text), 0));
}
} // namespace

void TInventoryModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
    // Both lambdas capture ctx by reference, so the context must outlive the tracker. The tracker
    // sends its messages through the context and reads the inventory context through it.
    tracker_ = std::make_unique<TInventory>([&ctx](const shared::TMessage& m) { ctx.SendToCompanion(m); },
                                            [&ctx] { return ctx.InventoryContext(); });
    tracker_->OnChat = ctx.ChatOutput();
    tracker_->OnDebugLog = ctx.DebugLogOutput();

    using E = TControlEvent;
    auto& panel = *ctx.Panel;
    panel.On("buttonInventorySearch", E::Accepted, [this](const TPanelEvent&) { SearchAccepted(); });
    // Both a list selection and a change on the result list call ResultClicked with the row, so
    // one click may arrive twice. ResultClicked's busy flag blocks only a call that arrives while
    // another call is still running.
    for (const E event : {E::ListSelect, E::Change})
        panel.On("TheInventoryItems", event, [this](const TPanelEvent& e) { ResultClicked(e.Row); });
    panel.On("buttonInventoryInfoOnSelected", E::Accepted,
             [this](const TPanelEvent&) { InfoOnSelectedAccepted(); });
    panel.On("buttonInvUpdateFull", E::Accepted, [this](const TPanelEvent&) { FullScan(); });
    panel.On("buttonInvQuickCheck", E::Accepted, [this](const TPanelEvent&) { QuickCheck(); });
}

// Returns false in every case. The debug line, which compares tracked ids with the world's items
// held by the character, is written only when tracker debugging is on and a world filter exists.
bool TInventoryModule::TimerStep(const TTick&) {
    IdentifyProgress();
    if (tracker_->Debug && ctx_->WorldFilter != nullptr)
        ctx_->WriteDebugLog("Inventory Count=" + std::to_string(tracker_->InventoryIDList().Count()) + " " +
                            std::to_string(ctx_->WorldFilter->ByContainer(ctx_->ToonNameIDNum).size()));
    return false;
}

void TInventoryModule::IdentifyProgress() {
    auto* requestor = ctx_->Subsystems->Get<TIDRequestorModule>();
    if (requestor == nullptr) return;
    // The meter shows the character's items only, not the creatures assessed for their health.
    const int count = requestor->Requestor().ItemIDCount();
    // The highest outstanding count since the last reset becomes the maximum, and the position is
    // the count still outstanding, so the bar shrinks as ids are answered. For example, 40 posted
    // and 25 outstanding gives maximum 40 and position 25.
    if (count > 0) {
        identifyMeterMax_ = std::max(identifyMeterMax_, count);
        SetMeter(identifyMeterMax_, count);
    } else {
        // With nothing outstanding the maximum is reset, and SetMeter(-1, 0) empties the bar
        // without touching its maximum.
        identifyMeterMax_ = 0;
        SetMeter(-1, 0);
    }
    // A true result from ProgressTick is what tells the toon switcher that the inventory pass is
    // done. Without the switcher module the result is dropped.
    if (tracker_->ProgressTick())
        if (auto* toonSwitch = ctx_->Subsystems->Get<TToonSwitchModule>()) toonSwitch->Switch().InventoryDone();
}

// A negative maximum sets only the position. Without the panel's controls or the meter, nothing
// happens.
void TInventoryModule::SetMeter(int maximum, int position) {
    auto* meter = ctx_->Controls ? ctx_->Controls->Progress("InventoryMeter") : nullptr;
    if (meter == nullptr) return;
    if (maximum >= 0) meter->SetMaxValue(maximum);
    meter->SetValue(position);
}

void TInventoryModule::CompanionMessage(uint8_t code, const std::string& text) {
    namespace P = shared::ToPlugin;
    // The outer try catches exceptions from the item-count and needed-ids paths and reports them
    // to chat. The search result has its own try, so its failure gets its own message.
    try {
        switch (code) {
        case P::ItemCount:
            ctx_->WTC("Item Counts");
            ctx_->WTCUntrimmed("    Server " + text);
            ctx_->WTCUntrimmed("    Actual " + std::to_string(tracker_->InventoryIDList().Count()));
            break;
        case P::SearchResult:
            try {
                ShowSearchResult(text);
            } catch (const std::exception& e) {
                ctx_->WTC(std::string("Exception Inventory Display. ") + e.what());
            }
            break;
        case P::NeedIds: {
            // The number of ids the tracker posted becomes the new meter maximum. The timer is
            // switched on so that TimerStep can follow the progress.
            const int posted = tracker_->CompanionNeedsIds(shared::ParseLines(text));
            identifyMeterMax_ = posted;
            SetMeter(posted, 0);
            ctx_->SetTimerEnabled(true);
            break;
        }
        default:
            break;
        }
    } catch (const std::exception& e) {
        ctx_->WTC(std::string("Exception MsgReceived. ") + e.what());
    }
}

// Only the command word is examined and the rest of the text is ignored. Unknown words do nothing,
// and "//Debug" flips the tracker's debug flag and reports the new state.
void TInventoryModule::ChatCommand(std::string_view word, const std::string&) {
    if (word == "/Inventory") {
        FullScan();
    } else if (word == "/CheckInventory") {
        QuickCheck();
    } else if (word == "//Debug") {
        tracker_->Debug = !tracker_->Debug;
        ctx_->WTC(std::string("Debug is ") + (tracker_->Debug ? "True" : "False"));
    }
}

void TInventoryModule::FullScan() {
    const int count = tracker_->FullScan();
    // A negative count from the tracker means no scan was started, so the checkbox, meter and
    // timer are left as they are.
    if (count < 0) return;
    ctx_->SetCheckbox("checkboxInventoryEnable", true);
    identifyMeterMax_ = count;
    SetMeter(count, 0);
    ctx_->SetTimerEnabled(true);
}

void TInventoryModule::QuickCheck() {
    ctx_->WTC("Quick Check Inventory.");
    ctx_->SetCheckbox("checkboxInventoryEnable", true);
    // Each step runs independently: a failing stats load or slot sync is reported, and the later
    // steps still run. The last step requests the stored item count, which comes back as
    // ItemCount.
    try {
        ctx_->LoadStats();
    } catch (...) {
        ctx_->WTC("Except LoadStats");
    }
    // The dye colour data: the appearance tables go to disk.
    if (auto* colours = ctx_->Subsystems->Get<TColoursModule>()) colours->SaveLogs();
    try {
        tracker_->SendSlotSync();
    } catch (...) {
        ctx_->WTC("Except SlotSync");
    }
    ctx_->SendToCompanion(
        shared::BuildItemCountRequest(shared::ServerToonKey(ctx_->ToonServer, ctx_->ToonName)));
}

void TInventoryModule::SearchAccepted() {
    try {
        // The list is cleared and searchListReady_ dropped before sending. This keeps clicks on
        // old rows away from ResultClicked until ShowSearchResult has the answer. A missing edit
        // box sends an empty search.
        if (auto* list = ctx_->Controls->List("TheInventoryItems")) list->Clear();
        searchListReady_ = false;
        const auto* edit = ctx_->Controls->Edit("TheInventorySearchEdit");
        tracker_->SendSearch(edit ? edit->Text() : std::string());
    } catch (const std::exception& e) {
        ctx_->WTC(std::string("Exception in InventorySearch. ") + e.what());
    }
}

void TInventoryModule::ShowSearchResult(const std::string& text) {
    // Rows are appended in the order of the tracker's answer. ResultClicked uses the list row as
    // the index into the tracker's display id lists.
    const auto rows = tracker_->SearchAnswered(text);
    if (auto* list = ctx_->Controls->List("TheInventoryItems")) {
        for (const auto& r : rows) {
            const int row = list->AddRow();
            // The icon cell is the trimmed icon number plus 0x6000000. For example, "1234" becomes
            // 100664530, and an unreadable icon gives the offset alone.
            list->SetCell(row, 0, std::to_string(shared::IntOrDefault(shared::Trim(r.Icon), 0) + 0x6000000));
            list->SetCell(row, 1, r.Name);
            list->SetCell(row, 2, r.Toon);
        }
    }
    if (auto* label = ctx_->Controls->Static("LabelInventoryItem"))
        label->SetText("Item #Items=" + std::to_string(tracker_->DisplayItemsID().size()) + " Click to ");
    searchListReady_ = true;
}

void TInventoryModule::ResultClicked(int row) {
    // A click is refused before an answer has filled the list, while an earlier click is still
    // running, or when the row falls outside the tracker's display list.
    if (!searchListReady_ || searchClickBusy_ || row < 0 ||
        row >= static_cast<int>(tracker_->DisplayItemsID().size()))
        return;
    TFlagGuard busy(searchClickBusy_);
    try {
        const auto index = static_cast<size_t>(row);
        const int32_t item = IdOf(tracker_->DisplayItemsID()[index]);
        decal::IACHooks* hooks = ctx_->ACHook;
        if (ctx_->Ticked("checkboxClickToFind") && hooks != nullptr) {
            // An id counts only when it is nonzero and the hook reports it as a valid object.
            // Otherwise it becomes 0, and the steps below skip it.
            auto valid = [hooks](int32_t id) { return id != 0 && hooks->IsValidObject(id) ? id : 0; };
            const int32_t found = valid(item);
            const int32_t container = valid(IdOf(tracker_->DisplayContainerID()[index]));
            const int32_t owner = valid(IdOf(tracker_->DisplayOwnerID()[index]));
            // Open what holds the item, so that the game can select it.
            int32_t open = 0;
            // The owner is preferred over the direct container when both are of the container
            // class.
            if (owner != 0 && ctx_->ObjectClassOf(owner) == decal::object_class::Container)
                open = owner;
            else if (container != 0 && ctx_->ObjectClassOf(container) == decal::object_class::Container)
                open = container;
            if (open != 0) hooks->UseItem(open, 0);
            // The wait gives the game a chance to act on the open before the selection. A shutdown
            // during that wait ends the handler without selecting.
            if (ctx_->System != nullptr) ctx_->System->WaitWithMessages(100);
            if (ctx_->ShuttingDown) return;
            // ACHook is read again here rather than the hooks pointer captured before the wait.
            if (found != 0 && ctx_->ACHook != nullptr) ctx_->ACHook->SelectItem(found);
        }
        // This step is independent of click-to-find and uses the parsed item id.
        if (ctx_->Ticked("checkboxClickForInfo")) ctx_->ItemInformationRequest(item);
    } catch (const std::exception& e) {
        ctx_->WTC(std::string("Exception Inventory Item Change. ") + e.what());
    }
}

void TInventoryModule::InfoOnSelectedAccepted() {
    // Asks for information on whatever the game has selected. With no hook, or no selection (0),
    // it does nothing.
    if (ctx_->ACHook == nullptr) return;
    const int32_t selection = ctx_->ACHook->CurrentSelection();
    if (selection != 0) ctx_->ItemInformationRequest(selection);
}

} // namespace plimo
