/*
 * Implements the context's outputs and host helpers. Every chat line is first stamped into the
 * day's debug log and then, when the hooks exist, shown with the "[Plimo] " prefix. Keys, world
 * lookups and checkboxes go through host services and panel controls that may be unset, and the
 * wand flag drives the combat mode each time it is read or written.
 */
#include "plugin/host/PluginContext.h"

#include "plugin/host/ChatText.h"
#include "plugin/host/PanelControls.h"
#include "plugin/host/PluginFiles.h"
#include "shared/LodemereMsgClass.h"
#include "shared/NumberFormat.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
// Colour 6 does not show in the chat window; the game's 15 is used in its place.
int ChatColour(int colour) {
    return colour == 6 ? 15 : colour;
}
} // namespace

void TPluginContext::WriteDebugLog(const std::string& text) const {
    AppendDebugLog(ProgramFilesDir, text, clock_);
}

void TPluginContext::ChatLine(const std::string& text, const std::string& shown, int colour) const {
    const platform::LocalDateTime now = clock_.Now();
    // For "hi" the log line reads "[ yymmdd  hh:nn]  hi" with the digits filled in; the log keeps
    // the text as given even when chat shows it trimmed.
    WriteDebugLog("[ " + shared::FormatDateTime(now, "yymmdd") + "  " + shared::FormatDateTime(now, "hh:nn") +
                  "] " + " " + text);
    if (ACHook != nullptr) ACHook->AddChatText("[Plimo] " + shown, ChatColour(colour), 0);
}

void TPluginContext::WTCUntrimmed(const std::string& text, int colour) const {
    ChatLine(text, text, colour);
}

void TPluginContext::WTC(const std::string& text, int colour) const {
    ChatLine(text, shared::Trim(text), colour);
}

void TPluginContext::WTCTest(const std::string& text) const {
    if (!WTCTestActive) return;
    WTC(text, 13);
    // WTC has already logged a stamped line, so the log gets this text twice, once plain.
    WriteDebugLog(text);
}

TChatOutput TPluginContext::ChatOutput() const {
    // Captures this, so the function must not be called after the context is gone.
    return [this](const std::string& text, int colour) { WTC(text, colour); };
}

TDebugLogOutput TPluginContext::DebugLogOutput() const {
    return [this](const std::string& text) { WriteDebugLog(text); };
}

void TPluginContext::WTS(const std::string& text) const {
    try {
        if (ACHook == nullptr) return;
        for (const auto& piece : ChatPieces(text))
            ACHook->InvokeChatParser(piece);
    } catch (const std::exception& e) {
        // A failing piece stops the rest; the error goes to chat, and the full text, between
        // asterisks, goes to the log.
        WTC(std::string("Error WTS() ") + e.what());
        WriteDebugLog(std::string("Exception in WTS: ") + e.what());
        WriteDebugLog("*" + text + "*");
    }
}

void TPluginContext::SendToCompanion(const shared::TMessage& message) const {
    if (ClassMsg != nullptr) ClassMsg->Send(message);
}

bool TPluginContext::CompanionLinked() const {
    return ClassMsg != nullptr && ClassMsg->Enabled();
}

void TPluginContext::SendKey(char key) const {
    if (System == nullptr) return;
    const intptr_t window = System->FindWindowByTitle("Asheron's Call");
    if (window != 0) System->BringToFront(window);
    // The key is upper-cased and sent even when no such window is found.
    System->KeyPress(static_cast<unsigned char>(shared::UpperAscii(std::string(1, key))[0]), decal::kControl);
}

int TPluginContext::ObjectClassOf(int32_t id) const {
    if (WorldFilter == nullptr) return 0;
    const auto* o = WorldFilter->Object(id);
    return o ? o->ObjectClass() : 0;
}

bool TPluginContext::Ticked(const std::string& role) const {
    const auto* box = Controls ? Controls->Checkbox(role) : nullptr;
    return box != nullptr && box->Checked();
}

void TPluginContext::SetCheckbox(const std::string& role, bool checked) const {
    if (auto* box = Controls ? Controls->Checkbox(role) : nullptr) box->SetChecked(checked);
}

void TPluginContext::ApplyCombatRule() {
    if (ACHook == nullptr) return;
    const int state = ACHook->CombatMode();
    // With the wand up at tick 10000, WandDownAt is 13000; after SetWandUp(false) at tick 11000
    // the mode stays 8 until a call after tick 13000 turns it to 1. Nothing re-checks between
    // calls.
    if (wandUp_ && state != 8)
        ACHook->SetCombatMode(8);
    else if (!wandUp_ && state == 8 && Now() > WandDownAt)
        ACHook->SetCombatMode(1);
}

bool TPluginContext::WandUp() {
    ApplyCombatRule();
    return wandUp_;
}

void TPluginContext::SetWandUp(bool up) {
    wandUp_ = up;
    if (up) WandDownAt = Now() + 3000;
    ApplyCombatRule();
}

} // namespace plimo
