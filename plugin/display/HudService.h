#pragma once
// THudService: the plugin's HUDs. It makes them once the character's configuration is known, redraws them
// on every tick of the hub's timer, makes their surfaces again when the render device was lost, and hands
// them the game window's mouse. Its one HUD with content is the item-information HUD (kind 7): a yellow
// note pad that shows the companion's answer about the selected object (message 25).
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/display/VordaHud.h"

namespace plimo {

class THudService {
public:
    static constexpr int kItemInfoKind = 7;
    static constexpr int kItemInfoWidth = 350;
    static constexpr int kItemInfoHeight = 550;

    explicit THudService(THudHost host) : host_(std::move(host)) {}
    THudService(const THudService&) = delete;
    THudService& operator=(const THudService&) = delete;

    // Makes the item-information HUD, hidden.
    void InitUI();
    // Redraws every HUD.
    void Tick();
    // The render device was lost: every HUD makes its surface again; the items stay.
    void DeviceLost();
    // A message of the game window, offered to each HUD while none has eaten it.
    void WindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, bool& eat);

    // The companion is asked about an object: the item-information HUD waits hidden and empty.
    void ItemInformationRequested();
    // The companion's answer (message 25): its lines on the note pad, shown.
    void ShowItemInformation(const std::string& text);

    // nullptr before InitUI.
    TVordaHud* ItemInfoHud() const { return itemInfo_.get(); }
    // Takes every HUD's surface away.
    void TakeDown() { itemInfo_.reset(); }

private:
    bool Stopped() const { return host_.Stopped && host_.Stopped(); }

    THudHost host_;
    std::unique_ptr<TVordaHud> itemInfo_;
};

} // namespace plimo
