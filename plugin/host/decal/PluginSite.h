#pragma once
// The host's site: services by path, the game hooks, the view loader and the host system.
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/host/decal/ACHooks.h"
#include "plugin/host/decal/CharacterStats.h"
#include "plugin/host/decal/D3DService.h"
#include "plugin/host/decal/Echo.h"
#include "plugin/host/decal/HostSystem.h"
#include "plugin/host/decal/InputBuffer.h"
#include "plugin/host/decal/Plugin.h"
#include "plugin/host/decal/RenderService.h"
#include "plugin/host/decal/Spells.h"
#include "plugin/host/decal/View.h"
#include "plugin/host/decal/World.h"

namespace plimo::decal {

namespace service {
constexpr const char* World = "services\\DecalNet.NetService\\DecalFilters.world";
constexpr const char* Echo = "services\\DecalNet.NetService\\DecalFilters.EchoFilter2";
constexpr const char* CharacterStats = "services\\DecalNet.NetService\\DecalFilters.CharacterStats";
constexpr const char* Spells = "services\\DecalNet.NetService\\SpellFilter.Spells";
constexpr const char* D3D = "services\\D3DService.Service";
constexpr const char* Render = "services\\DecalRender.RenderService";
constexpr const char* InputBufferClassId = "{F0A17A04-7F8F-4A17-A41D-8C297A1E929B}";
} // namespace service

// The older site: loads views.
class IPluginSite {
public:
    virtual ~IPluginSite() = default;
    // The view described by the XML text, or nullptr when the text cannot be loaded. The site owns it.
    virtual IView* LoadView(const std::string& xml) = 0;
    virtual void ReleaseView(IView* view) = 0;
};

class IPluginSite2 {
public:
    virtual ~IPluginSite2() = default;
    // A service by path; nullptr when it cannot be connected. Typed helpers below.
    virtual void* Object(const std::string& path) = 0;
    virtual IACHooks* Hooks() = 0;
    virtual intptr_t GameWindow() = 0;
    virtual void RegisterSinks(IWindowsMessageSink* sink) = 0;
    virtual IPluginSite* Site() = 0;
    // Made by class id; the caller owns it.
    virtual std::unique_ptr<IInputBuffer> CreateInputBuffer(const std::string& classId) = 0;
    virtual IHostSystem& System() = 0;
    // A font of the game window by face and size; nullptr when the host has none. The caller owns it.
    virtual std::unique_ptr<IFont> CreateFont(const std::string& face, int size) = 0;

    IWorld* World() { return static_cast<IWorld*>(Object(service::World)); }
    IEcho2* Echo() { return static_cast<IEcho2*>(Object(service::Echo)); }
    ICharacterStats* CharacterStats() { return static_cast<ICharacterStats*>(Object(service::CharacterStats)); }
    ISpells* Spells() { return static_cast<ISpells*>(Object(service::Spells)); }
    ID3DService* D3D() { return static_cast<ID3DService*>(Object(service::D3D)); }
    IRenderService* Render() { return static_cast<IRenderService*>(Object(service::Render)); }
};

} // namespace plimo::decal
