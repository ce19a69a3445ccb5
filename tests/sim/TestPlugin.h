/*
 * Declares TestPlugin, which takes the plugin role and every sink role at once, so one object is
 * advised on each service and control it uses. Its state is the cached service pointers, the view,
 * a timer id, three flags that gate the one-time login report, and the ids of carried or worn
 * items it later asks to identify.
 */
#pragma once
// A small plugin that exercises the host contract: services, sinks, a view with every control kind,
// a timer, identify requests and clean unbinding. The simulated client's tests and demo run it.
#include <cstdint>
#include <set>
#include <string>

#include "plugin/host/decal/PluginSite.h"

namespace testplugin {

class TestPlugin final : public plimo::decal::IPlugin2,
                         public plimo::decal::IWindowsMessageSink,
                         public plimo::decal::IWorldEvents,
                         public plimo::decal::IEchoEvents,
                         public plimo::decal::IHooksEvents,
                         public plimo::decal::IControlEvents {
public:
    int Initialize(plimo::decal::IPluginSite2* site) override;
    int Terminate() override;
    void WindowMessage(intptr_t, uint32_t message, uintptr_t wParam, intptr_t lParam, bool& eat) override;
    void OnCreateObject(plimo::decal::IWorldObject& o) override;
    void OnChangeObject(plimo::decal::IWorldObject& o, int kind) override;
    void OnReleaseObject(plimo::decal::IWorldObject& o) override;
    void OnEchoServer(const plimo::decal::IMessage2& m) override;
    void OnChatParserIntercept(const std::string& text, bool& eat) override;
    void OnChatTextIntercept(const std::string& text, int colour, int target, bool& eat) override;
    void OnAccepted(plimo::decal::IControl& c) override;

    static const char* ViewXml();

private:
    void Say(const std::string& text);
    void Tick();

    plimo::decal::IPluginSite2* site_ = nullptr;
    plimo::decal::IACHooks* hooks_ = nullptr;
    plimo::decal::IWorld* world_ = nullptr;
    plimo::decal::IEcho2* echo_ = nullptr;
    plimo::decal::ICharacterStats* stats_ = nullptr;
    plimo::decal::IView* view_ = nullptr;
    // 0 means no timer is running, and Terminate skips KillTimer then.
    int timer_ = 0;
    bool portalSeen_ = false;
    bool loggedIn_ = false;
    bool paused_ = false;
    // A set, so an item created twice is identified only once.
    std::set<int32_t> known_;
};

} // namespace testplugin
