/*
 * Runs the item-information HUD through its life: InitUI creates it hidden, Tick refreshes it,
 * DeviceLost rebuilds its surface, ItemInformationRequested clears and hides it, and
 * ShowItemInformation fills and shows it. Every entry point returns at once when the host reports
 * stopped. Every entry point except InitUI also does nothing before InitUI has made the HUD. Most
 * calls catch their exceptions and log them, report them in chat, or drop them, so a HUD fault
 * stays here.
 */
#include "plugin/display/HudService.h"

#include "plugin/display/Argb.h"
#include "plugin/display/PluginResources.h"
#include "shared/MessageCatalogue.h"

namespace plimo {

namespace {
constexpr uint32_t kNotePadColour = Argb(155, 216, 216, 16);
constexpr uint32_t kItemInfoTextColour = Argb(255, 1, 1, 1);
} // namespace

void THudService::InitUI() {
    if (Stopped()) return;
    try {
        itemInfo_ = std::make_unique<TVordaHud>(kItemInfoKind, kItemInfoWidth, kItemInfoHeight, host_);
        // A missing bitmap resource is skipped rather than treated as an error.
        if (const auto picture = BitmapResource("YellowNotePadWithHotSpots"))
            itemInfo_->SetBackgroundPicture(*picture);
        itemInfo_->SetVisible(false);
    } catch (const std::exception& e) {
        if (host_.OnDebugLog) host_.OnDebugLog(std::string("Exception in InitUI Huds ") + e.what());
    }
}

void THudService::Tick() {
    if (Stopped()) return;
    try {
        // Refresh errors are swallowed silently on every tick.
        if (itemInfo_) itemInfo_->Refresh();
    } catch (...) {
    }
}

void THudService::DeviceLost() {
    if (Stopped()) return;
    if (itemInfo_) itemInfo_->HudInit();
}

void THudService::WindowMessage(uint32_t message, uintptr_t, intptr_t, bool& eat) {
    if (Stopped()) return;
    try {
        // A message that an earlier handler already ate is not offered to the HUD.
        if (itemInfo_ && !eat) itemInfo_->WindowMessage(message);
    } catch (const std::exception& e) {
        if (host_.OnDebugLog) host_.OnDebugLog(std::string("Exception WM hud. ") + e.what());
    }
}

void THudService::ItemInformationRequested() {
    if (Stopped() || !itemInfo_) return;
    itemInfo_->ClearLines();
    itemInfo_->SetVisible(false);
}

void THudService::ShowItemInformation(const std::string& text) {
    if (Stopped() || !itemInfo_) return;
    try {
        const auto lines = shared::ParseLines(text);
        // Old lines are cleared first, so each answer replaces the previous one rather than adding
        // to it.
        itemInfo_->ClearLines();
        itemInfo_->SetBackgroundColour(kNotePadColour);
        int32_t line = 0;
        for (const auto& l : lines)
            itemInfo_->AddLines(1, line, 0, kItemInfoTextColour, l);
        itemInfo_->SetVisible(true);
        itemInfo_->Refresh();
    } catch (const std::exception& e) {
        // Failures here go to chat, not the debug log as in InitUI and WindowMessage.
        if (host_.OnChat) host_.OnChat(std::string("Exception Inventory Display. ") + e.what(), 13);
    }
}

} // namespace plimo
