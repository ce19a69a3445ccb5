#pragma once
// The inventory tracker as a subsystem of the hub: it owns the TInventory of the login and wires it to the
// panel's "Inventory" page (search, result list, information, full scan, quick check, the progress meter),
// to the companion's answers (item count, search result, ids to identify) and to the chat commands
// "/Inventory", "/CheckInventory" and "//Debug". The hub's routing calls the tracker itself for what the
// game reports (TDecalComponents::InventoryClass).
#include <memory>

#include "plugin/host/Subsystem.h"
#include "plugin/items/Inventory.h"

namespace plimo {

class TInventoryModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    // "11" (once a second): the identify progress on the panel's meter, and a finished scan announced.
    bool TimerStep(const TTick& tick) override;
    void CompanionMessage(uint8_t code, const std::string& text) override;
    void ChatCommand(std::string_view word, const std::string& text) override;

    TInventory& Tracker() { return *tracker_; }

    // Full scan (the "Full" button and "/Inventory"): the companion forgets the character's items
    // and every carried item is identified and reported; the meter follows.
    void FullScan();
    // Quick check ("Quick Check" and "/CheckInventory"): the character, the slot synchronisation and the
    // stored item count.
    void QuickCheck();

private:
    void SearchAccepted();
    void ResultClicked(int row);
    void InfoOnSelectedAccepted();
    void ShowSearchResult(const std::string& text);
    void SetMeter(int maximum, int position);
    void IdentifyProgress();

    TPluginContext* ctx_ = nullptr;
    std::unique_ptr<TInventory> tracker_;
    int identifyMeterMax_ = 0;
    // The result list takes clicks only once an answer has filled it, and one click at a time.
    bool searchListReady_ = false, searchClickBusy_ = false;
};

} // namespace plimo
