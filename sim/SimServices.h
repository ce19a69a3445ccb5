#pragma once
// The host's services as the simulated client offers them to the plugin.
#include <algorithm>
#include <map>
#include <functional>
#include <memory>
#include <vector>

#include "sim/SimGame.h"

namespace acsim {

template <typename Sink>
class SinkList {
public:
    void Add(Sink* s) {
        if (s && std::find(sinks_.begin(), sinks_.end(), s) == sinks_.end()) sinks_.push_back(s);
    }
    void Remove(Sink* s) { sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), s), sinks_.end()); }
    template <typename F>
    void Each(F&& f) {
        auto copy = sinks_; // a sink may unadvise while it is called
        for (auto* s : copy)
            if (std::find(sinks_.begin(), sinks_.end(), s) != sinks_.end()) f(*s);
    }
    size_t Size() const { return sinks_.size(); }
    void Clear() { sinks_.clear(); }

private:
    std::vector<Sink*> sinks_;
};

class SimGame::Services {
public:
    explicit Services(SimGame& game);
    ~Services();

    class WorldServiceImpl;
    class EchoServiceImpl;
    class StatsServiceImpl;
    class SpellServiceImpl;
    class D3DImpl;
    class RenderImpl;
    class HooksImpl;
    class SystemImpl;
    class SiteImpl;

    WorldServiceImpl& World() { return *world_; }
    EchoServiceImpl& Echo() { return *echo_; }
    HooksImpl& GameHooks() { return *hooks_; }
    RenderImpl& RenderSvc() { return *render_; }
    D3DImpl& Scene() { return *d3d_; }
    SystemImpl& Sys() { return *system_; }
    SiteImpl& PluginSite() { return *site_; }
    plimo::decal::IPluginSite2& Site2();
    // Forgets every event sink (a plugin that ended cannot be called again).
    void DropSinks();
    size_t SinkCount() const;

    std::vector<plimo::decal::IWindowsMessageSink*> messageSinks;
    // Services a test has switched off: Object() answers nullptr for them.
    std::vector<std::string> failingServices;

private:
    SimGame& game_;
    std::unique_ptr<WorldServiceImpl> world_;
    std::unique_ptr<EchoServiceImpl> echo_;
    std::unique_ptr<StatsServiceImpl> stats_;
    std::unique_ptr<SpellServiceImpl> spells_;
    std::unique_ptr<D3DImpl> d3d_;
    std::unique_ptr<RenderImpl> render_;
    std::unique_ptr<HooksImpl> hooks_;
    std::unique_ptr<SystemImpl> system_;
    std::unique_ptr<SiteImpl> site_;
};

class SimGame::Services::WorldServiceImpl final : public plimo::decal::IWorld {
public:
    explicit WorldServiceImpl(SimGame& g) : game_(g) {}
    plimo::decal::IWorldObject* Object(int32_t id) override;
    std::vector<plimo::decal::IWorldObject*> Inventory(const std::string& name = {}) override;
    std::vector<plimo::decal::IWorldObject*> All(const std::string& name = {}) override;
    std::vector<plimo::decal::IWorldObject*> ByContainer(int32_t containerId) override;
    double Distance(int32_t a, int32_t b) override;
    void Advise(plimo::decal::IWorldEvents* sink) override { sinks.Add(sink); }
    void Unadvise(plimo::decal::IWorldEvents* sink) override { sinks.Remove(sink); }
    SinkList<plimo::decal::IWorldEvents> sinks;

private:
    SimGame& game_;
};

class SimGame::Services::EchoServiceImpl final : public plimo::decal::IEcho2 {
public:
    void Advise(plimo::decal::IEchoEvents* sink) override { sinks.Add(sink); }
    void Unadvise(plimo::decal::IEchoEvents* sink) override { sinks.Remove(sink); }
    SinkList<plimo::decal::IEchoEvents> sinks;
};

class SimGame::Services::StatsServiceImpl final : public plimo::decal::ICharacterStats {
public:
    explicit StatsServiceImpl(SimGame& g) : game_(g) {}
    int32_t CharacterId() const override;
    std::string Name() const override;
    std::string Server() const override;
    std::vector<std::string> AccountCharacters() const override;
    int Level() const override { return C() ? C()->level : 0; }
    int64_t TotalXP() const override { return C() ? C()->totalXp : 0; }
    int64_t UnassignedXP() const override { return C() ? C()->unassignedXp : 0; }
    std::string Race() const override { return C() ? C()->race : ""; }
    std::string Gender() const override { return C() ? C()->gender : ""; }
    int Birth() const override { return C() ? C()->birth : 0; }
    int Age() const override { return C() ? C()->age : 0; }
    int Deaths() const override { return C() ? C()->deaths : 0; }
    // A member of one of the world's allegiances reads it from there; else the character's own values.
    int Rank() const override;
    int Followers() const override;
    std::string MonarchName() const override;
    std::string PatronName() const override;
    std::string AllegianceName() const override;
    std::vector<std::string> VassalNames() const override;
    int AttributeBase(int id) const override { return C() && id >= 1 && id <= 6 ? C()->attributesBase[id] : 0; }
    int AttributeBuffed(int id) const override { return C() && id >= 1 && id <= 6 ? C()->attributesBuffed[id] : 0; }
    std::vector<plimo::decal::SkillInfo> Skills() const override;
    int VitalCurrent(int id) const override { return C() && id >= 1 && id <= 3 ? C()->vitalCurrent[id] : 0; }
    int VitalMax(int id) const override { return C() && id >= 1 && id <= 3 ? C()->vitalMax[id] : 0; }
    int BurdenPercent() const override;
    int Burden() const override;
    int64_t IntProperty(int32_t key, int64_t fallback = 0) const override;
    // The character's enchantments with the seconds each has left.
    std::vector<plimo::decal::Enchantment> Enchantments() const override;
    std::vector<int32_t> KnownSpells() const override { return C() ? C()->knownSpells : std::vector<int32_t>{}; }

private:
    const SimCharacter* C() const { return game_.statsReady_ ? game_.current_ : nullptr; }
    // The character as a member of an allegiance; nullptr when it is none.
    const SimAllegianceMember* Member() const;
    SimGame& game_;
};

class SimGame::Services::SpellServiceImpl final : public plimo::decal::ISpells {
public:
    explicit SpellServiceImpl(SimGame& g) : game_(g) {}
    std::optional<plimo::decal::SpellInfo> ById(int32_t id) const override;
    std::optional<plimo::decal::SpellInfo> ByName(const std::string& name) const override;
    std::vector<int32_t> AllIds() const override;

private:
    SimGame& game_;
};

// One object of the 3D scene as the plugin set it up.
class Sim3DObject final : public plimo::decal::ID3DObject {
public:
    explicit Sim3DObject(int handle) : handle(handle) {}
    void SetColour(uint32_t argb) override { colour = argb; }
    void OrientToCamera(bool) override { facesCamera = true; }
    void Set3DText(const std::string& t, const std::string& f) override {
        text = t;
        font = f;
        if (shown) shown(*this);
    }
    void SetIcon(int32_t gameIcon) override { icon = gameIcon; }
    void SetIconFromBitmap(const std::string& bytes) override { bitmap = bytes; }
    void SetSize(double s) override { size = s; }
    void SetScale(double s) override { scale = s; }
    void AnchorToObject(int32_t objectId, double h) override {
        anchor = objectId;
        height = h;
        if (shown) shown(*this);
    }
    void SetVisible(bool v) override { visible = v; }
    // "text 'Drudge' over 5 at 0.5", "icon 4321 over 5 at 1.05", "picture over 5 at 0.1", "arrow to 12.3 45.6".
    std::string Describe() const;

    int handle;
    bool arrow = false;
    double northSouth = 0, eastWest = 0, z = 0; // an arrow's target
    uint32_t colour = 0xFFFFFFFFu;
    bool facesCamera = false;
    std::string text, font;
    int32_t icon = 0;
    std::string bitmap;
    double size = 0, scale = 1;
    int32_t anchor = 0;
    double height = 0;
    bool visible = true;
    // Called when its text or its anchor changes; the scene records a text once it stands over something.
    std::function<void(Sim3DObject&)> shown;
};

// The scene's display list: every object the plugin made and has not released, in the order it made them.
class SimGame::Services::D3DImpl final : public plimo::decal::ID3DService {
public:
    explicit D3DImpl(SimGame& g) : game_(g) {}
    plimo::decal::ID3DObject* NewObject() override;
    plimo::decal::ID3DObject* PointToCoordinates(double ns, double ew, double z, uint32_t colour) override;
    void Release(plimo::decal::ID3DObject* object) override;
    // The objects of the scene, and those anchored over one object (in the order they were made).
    const std::vector<std::unique_ptr<Sim3DObject>>& Objects() const { return objects_; }
    std::vector<const Sim3DObject*> Over(int32_t objectId) const;
    std::vector<std::string> Describe() const;

private:
    SimGame& game_;
    std::vector<std::unique_ptr<Sim3DObject>> objects_;
    int next_ = 1;
    // The last text recorded over each object, by the text's first word (a label, "RunTo:", "Rare="): the
    // plugin makes its marks anew every few seconds, and only a text that reads differently is recorded.
    std::map<std::pair<int32_t, std::string>, std::string> lastShown_;
};

// One drawing call of a HUD's render pass, kept to be shown.
struct HudOp {
    enum class Kind { Fill, Text, Picture, Image } kind = Kind::Fill;
    plimo::decal::Rect rect;
    uint32_t colour = 0;
    std::string text;           // a text, or a picture's bitmap bytes
    std::string font;
    int size = 0, alpha = 255;  // font size; a picture's alpha
    int32_t image = 0;          // an image id
};

class SimHud final : public plimo::decal::IHud {
public:
    SimHud(Recorder& rec, const VirtualClock& clock, const plimo::decal::Rect& r) : rec_(rec), clock_(clock), region_(r) {}
    void SetRegion(const plimo::decal::Rect& r) override { region_ = r; }
    plimo::decal::Rect Region() const override { return region_; }
    void SetEnabled(bool e) override { enabled = e; }
    void SetAlpha(int a) override { alpha = a; }
    bool CanRender() const override { return true; }
    bool Lost() const override { return lost; }
    void BeginRender() override;
    void EndRender() override;
    void Fill(const plimo::decal::Rect& r, uint32_t colour) override;
    void SelectFont(const std::string& face, int size) override;
    void WriteText(const plimo::decal::Rect& r, uint32_t colour, const std::string& text) override;
    void DrawPicture(const plimo::decal::Rect& r, const std::string& bitmapBytes, int alpha) override;
    void DrawImage(int32_t imageId, const plimo::decal::Rect& r) override;
    // The device went: what was drawn is gone.
    void Lose();
    // The texts of the last finished render pass, in order.
    std::vector<std::string> Texts() const;

    bool enabled = true;
    int alpha = 255;
    bool lost = false;
    int passes = 0;
    std::vector<HudOp> lastFrame; // the last finished render pass

private:
    void Add(HudOp op);
    Recorder& rec_;
    const VirtualClock& clock_;
    plimo::decal::Rect region_;
    std::vector<HudOp> frame_;
    std::string font_ = "Arial";
    int fontSize_ = 14;
    bool rendering_ = false;
};

class SimGame::Services::RenderImpl final : public plimo::decal::IRenderService {
public:
    explicit RenderImpl(SimGame& g) : game_(g) {}
    plimo::decal::IHud* CreateHud(const plimo::decal::Rect& r) override;
    void RemoveHud(plimo::decal::IHud* hud) override;
    void Advise(plimo::decal::IRenderEvents* sink) override { sinks.Add(sink); }
    void Unadvise(plimo::decal::IRenderEvents* sink) override { sinks.Remove(sink); }
    // The device is lost (a resolution change, the window minimised): every surface loses what it showed and
    // the plugins are told.
    void LoseDevice();
    SinkList<plimo::decal::IRenderEvents> sinks;
    std::vector<std::unique_ptr<SimHud>> huds;
    // The next CreateHud loses the device while it runs (a reset that lands inside the call).
    bool loseDeviceOnCreate = false;

private:
    SimGame& game_;
};

class SimGame::Services::HooksImpl final : public plimo::decal::IACHooks {
public:
    explicit HooksImpl(SimGame& g) : game_(g) {}
    void AddChatText(const std::string& text, int colour, int window = 0) override;
    void InvokeChatParser(const std::string& text) override;
    void SetIdleTime(int seconds) override;
    void Logout() override;
    int32_t CurrentSelection() const override { return game_.selection_; }
    void SetCurrentSelection(int32_t id) override { game_.selection_ = id; }
    int SelectedStackCount() const override { return game_.selectedStack_; }
    void SetSelectedStackCount(int count) override { game_.selectedStack_ = count; }
    int BusyState() const override { return game_.BusyState(); }
    int32_t OpenedContainer() const override { return game_.openedContainer_; }
    int CombatMode() const override { return game_.combatMode_; }
    void SetCombatMode(int mode) override;
    void FaceHeading(double heading) override;
    double Heading() const override;
    int32_t Landcell() const override;
    double LocationX() const override;
    double LocationY() const override;
    void MoveItem(int32_t objectId, int32_t containerId, int slot, bool stack) override;
    void MoveItemEx(int32_t objectId, int32_t destinationId) override;
    void UseItem(int32_t objectId, int useState) override;
    void UseItemOnItem(int32_t objectId, int32_t targetId) override;
    void GiveItem(int32_t objectId, int32_t targetId) override;
    void DropItem(int32_t objectId) override;
    void CastSpell(int32_t spellId, int32_t targetId) override;
    void RequestIdentify(int32_t objectId) override;
    bool IsValidObject(int32_t objectId) const override;
    void SelectItem(int32_t objectId) override;
    int PreviousState() const override { return 0; }
    void Advise(plimo::decal::IHooksEvents* sink) override { sinks.Add(sink); }
    void Unadvise(plimo::decal::IHooksEvents* sink) override { sinks.Remove(sink); }
    SinkList<plimo::decal::IHooksEvents> sinks;

private:
    void Action(const std::string& text, int32_t a = 0, int32_t b = 0, int32_t c = 0);
    SimGame& game_;
};

class SimGame::Services::SystemImpl final : public plimo::decal::IHostSystem {
public:
    explicit SystemImpl(SimGame& g) : game_(g) {}
    const platform::Clock& Clock() const override { return game_.clock_; }
    int SetTimer(int intervalMs, std::function<void()> callback) override;
    void SetTimerInterval(int id, int intervalMs) override;
    void KillTimer(int id) override;
    void WaitWithMessages(int ms) override;
    intptr_t GameWindow() const override;
    intptr_t FindWindowByTitle(const std::string& title) const override;
    bool ClientToScreen(intptr_t window, plimo::decal::Point& point) const override;
    bool ScreenToClient(intptr_t window, plimo::decal::Point& point) const override;
    plimo::decal::Point CursorPosition() const override;
    bool BringToFront(intptr_t window) override;
    void FocusGameWindow() override;
    plimo::decal::Point ScreenSize() const override { return {1920, 1080}; }
    void MouseMoveAbsolute(int x, int y) override;
    void MouseLeftClick() override;
    void KeyPress(int virtualKey, unsigned modifiers = plimo::decal::kNoModifier) override;
    std::string CaptureRect(int left, int top, int right, int bottom) override;
    void Beep() override;
    bool PlaySoundFile(const std::string& file) override;
    void StopSound() override;
    void PostClose(intptr_t window) override;
    void PostQuit() override;
    int32_t ContainerSlotKey() const override { return slotKey; }
    std::string PluginRegistryFile() const override { return game_.registryFile_; }
    int32_t slotKey = plimo::decal::keys::Slot;
    // The client area's origin on the screen.
    plimo::decal::Point clientOrigin{200, 100};
    bool quitPosted = false;

private:
    SimGame& game_;
    std::vector<int> timers_;
};

class SimGame::Services::SiteImpl final : public plimo::decal::IPluginSite2, public plimo::decal::IPluginSite {
public:
    SiteImpl(SimGame& g, Services& s) : game_(g), services_(s) {}
    void* Object(const std::string& path) override;
    plimo::decal::IACHooks* Hooks() override;
    intptr_t GameWindow() override;
    void RegisterSinks(plimo::decal::IWindowsMessageSink* sink) override;
    plimo::decal::IPluginSite* Site() override { return this; }
    std::unique_ptr<plimo::decal::IInputBuffer> CreateInputBuffer(const std::string& classId) override;
    plimo::decal::IHostSystem& System() override;
    std::unique_ptr<plimo::decal::IFont> CreateFont(const std::string& face, int size) override;
    plimo::decal::IView* LoadView(const std::string& xml) override;
    void ReleaseView(plimo::decal::IView* view) override;

private:
    SimGame& game_;
    Services& services_;
};

// The game window handle the simulated client reports.
constexpr intptr_t kGameWindow = 0x0A0C;

} // namespace acsim
