#pragma once
// The game's actions and the four text intercepts.
#include <cstdint>
#include <string>

namespace plimo::decal {

class IHooksEvents {
public:
    virtual ~IHooksEvents() = default;
    // A line the player typed, before the game parses it.
    virtual void OnChatParserIntercept(const std::string& /*text*/, bool& /*eat*/) {}
    // A line the game is about to show in a chat window.
    virtual void OnChatTextIntercept(const std::string& /*text*/, int /*colour*/, int /*target*/, bool& /*eat*/) {}
    virtual void OnStatusTextIntercept(const std::string& /*text*/, bool& /*eat*/) {}
    virtual void OnChatClickIntercept(const std::string& /*text*/, int32_t /*id*/, bool& /*eat*/) {}
};

class IACHooks {
public:
    virtual ~IACHooks() = default;
    virtual void AddChatText(const std::string& text, int colour, int window = 0) = 0;
    // Runs a text as if the player had typed it (commands too).
    virtual void InvokeChatParser(const std::string& text) = 0;
    virtual void SetIdleTime(int seconds) = 0;
    virtual void Logout() = 0;
    virtual int32_t CurrentSelection() const = 0;
    virtual void SetCurrentSelection(int32_t id) = 0;
    virtual int SelectedStackCount() const = 0;
    virtual void SetSelectedStackCount(int count) = 0;
    // 0 when the character is idle.
    virtual int BusyState() const = 0;
    virtual int32_t OpenedContainer() const = 0;
    // 1 peace, 2 melee, 4 missile, 8 magic.
    virtual int CombatMode() const = 0;
    virtual void SetCombatMode(int mode) = 0;
    virtual void FaceHeading(double heading) = 0;
    // The character's heading in degrees (0 north, 90 east).
    virtual double Heading() const = 0;
    virtual int32_t Landcell() const = 0;
    virtual double LocationX() const = 0;
    virtual double LocationY() const = 0;
    virtual void MoveItem(int32_t objectId, int32_t containerId, int slot, bool stack) = 0;
    virtual void MoveItemEx(int32_t objectId, int32_t destinationId) = 0;
    virtual void UseItem(int32_t objectId, int useState) = 0;
    virtual void UseItemOnItem(int32_t objectId, int32_t targetId) = 0;
    virtual void GiveItem(int32_t objectId, int32_t targetId) = 0;
    virtual void DropItem(int32_t objectId) = 0;
    virtual void CastSpell(int32_t spellId, int32_t targetId) = 0;
    virtual void RequestIdentify(int32_t objectId) = 0;
    // False for an id the client does not hold as a valid object.
    virtual bool IsValidObject(int32_t objectId) const = 0;
    virtual void SelectItem(int32_t objectId) = 0;
    // A state query of the client; 0 while the character is free for marker work.
    virtual int PreviousState() const = 0;

    virtual void Advise(IHooksEvents* sink) = 0;
    virtual void Unadvise(IHooksEvents* sink) = 0;
};

} // namespace plimo::decal
