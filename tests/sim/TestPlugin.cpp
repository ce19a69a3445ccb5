/*
 * A test plugin driven by the host: Initialize caches the site's services, advises itself on
 * world, echo and hooks events and on each named control of the loaded view, registers its sinks
 * and starts a one-second timer, and Terminate undoes these. It reports progress as "[Test]" chat
 * lines through the hooks. State flows from events to the timer: OnCreateObject collects carried
 * or worn item ids, OnEchoServer notes the login portal movement, and Tick, once the character is
 * known, announces the login a single time and requests identification of each collected item,
 * whose answers return through OnEchoServer. The extern "C" functions let a host create, destroy
 * and register the plugin.
 */
#include "tests/sim/TestPlugin.h"

#include <fstream>

#include "plugin/PluginEntry.h"
#include "plugin/host/decal/GameMessages.h"

namespace testplugin {

namespace msg = plimo::decal::msg;

// The control names here must match the lists in Initialize and Terminate; a name Control cannot
// find is skipped there.
const char* TestPlugin::ViewXml() {
    return R"(<?xml version="1.0"?>
<view icon="11411" title="Test Plugin" height="200" width="300">
  <control progid="DecalControls.FixedLayout">
    <control progid="DecalControls.Notebook" name="Book" left="0" top="0" width="300" height="200">
      <page label="One">
        <control progid="DecalControls.FixedLayout">
          <control progid="DecalControls.PushButton" name="ButtonPing" left="10" top="10" width="50" height="20" text="Ping"/>
          <control progid="DecalControls.Checkbox" name="CheckOn" left="10" top="40" width="50" height="17" text="On"/>
          <control progid="DecalControls.Choice" name="ChoiceWhat" left="10" top="60" width="100" height="20"/>
          <control progid="DecalControls.Edit" name="EditText" left="10" top="90" width="100" height="21" fontsize="16" imageportalsrc="4776" textcolor="16777215"/>
        </control>
      </page>
      <page label="Two">
        <control progid="DecalControls.FixedLayout">
          <control progid="DecalControls.List" name="ListItems" left="0" top="0" width="300" height="100">
            <column progid="DecalControls.IconColumn"/>
            <column progid="DecalControls.TextColumn" fixedwidth="200"/>
          </control>
          <control progid="DecalControls.StaticText" name="LabelCount" left="0" top="110" width="100" height="14" text="Count" fontstyle="bold"/>
          <control progid="DecalControls.Progress" name="Meter" left="0" top="130" width="200" height="10" value="0" maxvalue="100"/>
        </control>
      </page>
    </control>
  </control>
</view>)";
}

void TestPlugin::Say(const std::string& text) {
    // Before Initialize sets hooks_, this does nothing, so Terminate on an uninitialized plugin
    // stays quiet.
    if (hooks_ != nullptr) hooks_->AddChatText("[Test] " + text, 5, 0);
}

int TestPlugin::Initialize(plimo::decal::IPluginSite2* site) {
    site_ = site;
    hooks_ = site->Hooks();
    world_ = site->World();
    echo_ = site->Echo();
    stats_ = site->CharacterStats();
    if (world_) world_->Advise(this);
    if (echo_) echo_->Advise(this);
    if (hooks_) hooks_->Advise(this);
    // LoadView may return null, in which case no controls are advised and Terminate releases
    // nothing.
    view_ = site->Site()->LoadView(ViewXml());
    if (view_ != nullptr)
        for (const char* name : {"ButtonPing", "CheckOn", "ChoiceWhat", "EditText", "ListItems", "LabelCount", "Meter"})
            if (auto* c = view_->Control(name)) c->Advise(this);
    site->RegisterSinks(this);
    // Terminate treats a timer id of 0 as no timer, so this id is all it needs to stop the ticks.
    timer_ = site->System().SetTimer(1000, [this] { Tick(); });
    Say("started");
    return 0;
}

void TestPlugin::Tick() {
    // loggedIn_ makes the report one-shot, and paused_ (toggled by F2) holds it back.
    if (loggedIn_ || paused_ || stats_ == nullptr) return;
    if (stats_->CharacterId() == 0 || !portalSeen_) return;
    const std::string name = stats_->Name();
    // Matches the name reported while login has not completed, so the report waits until the real
    // name is known.
    if (name == "LoginNotComplete") return;
    loggedIn_ = true;
    Say("logged in as " + name + " on " + stats_->Server() + ", " + std::to_string(known_.size()) + " items known");
    // Each answer comes back as an IdentifyAnswer event handled in OnEchoServer.
    for (int32_t id : known_) hooks_->RequestIdentify(id);
}

int TestPlugin::Terminate() {
    Say("terminating");
    if (site_ != nullptr && timer_ != 0) site_->System().KillTimer(timer_);
    if (view_ != nullptr)
        for (const char* name : {"ButtonPing", "CheckOn", "ChoiceWhat", "EditText", "ListItems", "LabelCount", "Meter"})
            if (auto* c = view_->Control(name)) c->Unadvise(this);
    if (world_) world_->Unadvise(this);
    if (echo_) echo_->Unadvise(this);
    if (hooks_) hooks_->Unadvise(this);
    // The view is released before its pointer is cleared, and the cleared pointer makes a second
    // Terminate skip the controls and the release.
    if (site_ != nullptr && view_ != nullptr) site_->Site()->ReleaseView(view_);
    view_ = nullptr;
    return 0;
}

void TestPlugin::WindowMessage(intptr_t, uint32_t message, uintptr_t wParam, intptr_t lParam, bool& eat) {
    // Bit 30 of a Windows key message marks the key as already down before it, so the toggle
    // happens only on such key-downs, and eat keeps them from the game.
    if (message == plimo::decal::wm::KeyDown && wParam == plimo::decal::wm::VkF2 && (lParam & (intptr_t(1) << 30))) {
        paused_ = !paused_;
        Say(paused_ ? "paused" : "resumed");
        eat = true;
    }
}

void TestPlugin::OnCreateObject(plimo::decal::IWorldObject& o) {
    // Carried or worn: a worn item has no container but a worn slot.
    if (stats_ && (o.Container() != 0 || o.Long(plimo::decal::keys::EquippedSlots) != 0)) known_.insert(o.Id());
}

void TestPlugin::OnChangeObject(plimo::decal::IWorldObject& o, int kind) {
    Say("changed " + o.Name() + " kind " + std::to_string(kind) + " container " + std::to_string(o.Container()));
}

void TestPlugin::OnReleaseObject(plimo::decal::IWorldObject& o) { Say("released " + o.Name()); }

void TestPlugin::OnEchoServer(const plimo::decal::IMessage2& m) {
    // Once set, portalSeen_ is never cleared, so it gates Tick for the rest of the plugin's life.
    if (m.Type() == msg::ObjectMovement && m.Long("portalType") == msg::LoginPortalType &&
        m.Long("loginPortals") == msg::LoginPortals)
        portalSeen_ = true;
    // Every message other than an identify answer ends here.
    if (m.Type() != msg::GameEvent || m.Long("event") != msg::event::IdentifyAnswer) return;
    const int32_t id = static_cast<int32_t>(m.Long("object"));
    auto* o = world_ ? world_->Object(id) : nullptr;
    // Shows "?" when the identified id is not in the world.
    Say("identified " + (o ? o->Name() : std::string("?")) + " ints=" + std::to_string(m.Long("intCount")) +
        " spells=" + std::to_string(m.Long("spellCount")));
}

void TestPlugin::OnChatParserIntercept(const std::string& text, bool& eat) {
    if (text == "/ping") {
        Say("pong");
        eat = true;
    }
}

void TestPlugin::OnChatTextIntercept(const std::string& text, int, int, bool&) {
    if (text.rfind("Logging off...", 0) == 0) Say("saw log off");
}

void TestPlugin::OnAccepted(plimo::decal::IControl& c) { Say("accepted " + c.Name()); }

} // namespace testplugin

extern "C" {
// Creation and deletion both happen in this module, so the host must free the plugin through
// PlimoDestroyPlugin.
__attribute__((visibility("default"))) plimo::decal::IPlugin2* PlimoCreatePlugin() { return new testplugin::TestPlugin(); }
__attribute__((visibility("default"))) void PlimoDestroyPlugin(plimo::decal::IPlugin2* p) { delete p; }
__attribute__((visibility("default"))) int PlimoRegisterServer(const char* ini, const char* file) {
    // Truncates the ini file and writes a single [Plugins] entry mapping the plugin class id to
    // file, returning 0 if the stream is still good after writing and -1 otherwise.
    std::ofstream out(ini, std::ios::trunc);
    out << "[Plugins]\n" << plimo::kPluginClassId << "=" << file << "\n";
    return out ? 0 : -1;
}
}
