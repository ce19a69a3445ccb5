/*
 * Turns what a listening plugin receives through the host's echo, world and hooks sinks into short
 * text lines, so tests can compare what was seen, in order, against expected lists. Fixture loads
 * a world scenario into a SimGame and registers a factory that makes a ListeningPlugin bound to
 * the fixture's Listener. When the host initializes that plugin, it advises the Listener on all
 * three sinks, and Terminate unadvises them. Listener looks up object ids in the game's world, so
 * lines carry names rather than numbers where it can. Take drains the record, and Messages drops
 * the world-event lines from it.
 */
#pragma once
// The simulated client with a plugin that only listens: what the plugin side sees, in order, through the
// real sinks.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/host/decal/GameMessages.h"
#include "sim/Scenario.h"
#include "sim/SimGame.h"
#include "sim/SimServices.h"
#include "tests/support/TestSupport.h"

namespace simtest {

using namespace acsim;
namespace msg = plimo::decal::msg;

// Records what the plugin side sees, in order: every server message (with what identifies it), every world
// event and every chat and status line.
class Listener : public plimo::decal::IEchoEvents,
                 public plimo::decal::IWorldEvents,
                 public plimo::decal::IHooksEvents {
public:
    explicit Listener(SimGame& game) : game_(game) {}
    std::vector<std::string> seen;
    // Holds the most recent GameEvent message for each event number, replacing earlier ones, while
    // last holds whatever server message came most recently, game event or not.
    std::map<int64_t, plimo::decal::IMessage2> lastEvent; // by game event
    plimo::decal::IMessage2 last;

    void OnEchoServer(const plimo::decal::IMessage2& m) override {
        last = m;
        // 32 bytes fits either "%04X" or "event " plus up to 16 hex digits of a 64-bit value, with
        // the terminator.
        char head[32];
        if (m.Type() != msg::GameEvent) {
            // Non-event messages start with their type as at least four hex digits, e.g. type 0x2
            // gives "0002".
            std::snprintf(head, sizeof head, "%04X", m.Type());
            std::string line = head;
            // The field after the type depends on the message: the name inside the nested "game"
            // part, the "loginPortals" text, "vital=value", or else the name of the "object"
            // field.
            if (m.Type() == msg::ObjectCreated)
                line += " " + m["game"].Text("name");
            else if (m.Type() == msg::ObjectMovement)
                line += " " + m.Text("loginPortals");
            else if (m.Type() == msg::VitalCurrent)
                line += " " + m.Text("vital") + "=" + m.Text("value");
            else
                line += " " + Name(m.Long("object"));
            // These append after whatever the chain above added, so a stack size line reads type,
            // object name, then count.
            if (m.Type() == msg::StackSize) line += " " + m.Text("count");
            if (m.Type() == msg::Animation) line += " " + m.Text("animation_1");
            seen.push_back(line);
            return;
        }
        const int64_t event = m.Long("event");
        // Stored before formatting, so a test can read every field of the last event of a kind,
        // not just the line.
        lastEvent[event] = m;
        // e.g. event 0x22 gives "event 22"; events not listed below leave the line as this header
        // alone.
        std::snprintf(head, sizeof head, "event %llX", static_cast<unsigned long long>(event));
        std::string line = head;
        if (event == msg::event::ObjectPlaced)
            line += " " + Name(m.Long("item")) + " in " + Name(m.Long("container")) + " at " + m.Text("slot");
        else if (event == msg::event::ContainerContents || event == msg::event::ContainerClosed)
            line += " " + Name(m.Long("container"));
        else if (event == msg::event::ObjectDropped || event == msg::event::IdentifyAnswer ||
                 event == msg::event::InventoryFailed || event == msg::event::ObjectWielded)
            line += " " + Name(m.Long("object"));
        else if (event == msg::event::UseDone || event == msg::event::GameError)
            line += " " + m.Text("type");
        else if (event == msg::event::EnchantmentAdded || event == msg::event::EnchantmentRemoved)
            line += " " + m.Text("spell") + " " + m.Text("layer");
        seen.push_back(line);
    }
    // The "create ", "change ", "move " and "release " prefixes are what Messages filters on, so
    // they must stay in step with it.
    void OnCreateObject(plimo::decal::IWorldObject& o) override { seen.push_back("create " + o.Name()); }
    void OnChangeObject(plimo::decal::IWorldObject& o, int kind) override {
        seen.push_back("change " + o.Name() + " " + std::to_string(kind));
    }
    void OnMoveObject(plimo::decal::IWorldObject& o) override { seen.push_back("move " + o.Name()); }
    void OnReleaseObject(plimo::decal::IWorldObject& o) override { seen.push_back("release " + o.Name()); }
    // The eat flag is left untouched, so the listener never suppresses chat or status text.
    void OnChatTextIntercept(const std::string& text, int, int, bool&) override {
        seen.push_back("chat " + text);
    }
    void OnStatusTextIntercept(const std::string& text, bool&) override { seen.push_back("status " + text); }

    // What was seen since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        // Swapping hands over the record and leaves seen empty, so the next Take returns only
        // later lines.
        out.swap(seen);
        return out;
    }

private:
    // Tries world objects first, then characters, and falls back to the decimal id; the id is
    // narrowed to 32 bits for both lookups.
    std::string Name(int64_t id) {
        if (const SimObject* o = game_.World().Object(static_cast<int32_t>(id))) return o->name;
        if (const SimCharacter* c = game_.World().CharacterById(static_cast<int32_t>(id))) return c->name;
        return std::to_string(id);
    }
    SimGame& game_;
};

// A plugin that only listens, so tests see the game's messages through the real sinks.
class ListeningPlugin : public plimo::decal::IPlugin2 {
public:
    explicit ListeningPlugin(Listener& l) : l_(l) {}
    int Initialize(plimo::decal::IPluginSite2* site) override {
        site_ = site;
        // Terminate must unadvise the same three sinks, because each holds a pointer to the
        // Listener.
        site->Echo()->Advise(&l_);
        site->World()->Advise(&l_);
        site->Hooks()->Advise(&l_);
        return 0;
    }
    int Terminate() override {
        site_->Echo()->Unadvise(&l_);
        site_->World()->Unadvise(&l_);
        site_->Hooks()->Unadvise(&l_);
        return 0;
    }
    // Set by Initialize and dereferenced by Terminate without a check, so Terminate must follow
    // Initialize.
    plimo::decal::IPluginSite2* site_ = nullptr;

private:
    Listener& l_;
};

struct Fixture {
    testsupport::TempDir dir;
    SimGame game;
    // Declared after game because it takes a reference to it, and members are built in declaration
    // order.
    Listener listener{game};
    ListeningPlugin* plugin = nullptr;
    explicit Fixture(const char* world) {
        LoadScenario(world, game);
        game.UsePluginFactory(
            [this] {
                // The game owns the plugin through the returned unique_ptr; plugin is only a raw
                // pointer to it and stays null until the game calls this factory.
                auto p = std::make_unique<ListeningPlugin>(listener);
                plugin = p.get();
                return p;
            },
            dir.File("plugin"));
    }
    plimo::decal::IPluginSite2& Site() { return game.Host().Site2(); }
    void LoginAndSettle() {
        game.Login("Alpha");
        game.Run(5000);
        // Drops the login traffic, so a test's first Take starts from a settled world.
        listener.Take();
    }
    // Dereferences the lookup unchecked, so the id must exist in the world.
    SimObject& Sim(int32_t id) { return *game.World().Object(id); }
    // Names in the order the game lists the container.
    std::vector<std::string> Listing(int32_t container) {
        std::vector<std::string> out;
        for (auto* o : game.World().Contents(container))
            out.push_back(o->name + "@" + std::to_string(o->slot));
        return out;
    }
};

// Only the server's messages of a record, without the world filter's events.
inline std::vector<std::string> Messages(const std::vector<std::string>& seen) {
    std::vector<std::string> out;
    // rfind(prefix, 0) == 0 is a starts-with test; chat and status lines are kept along with the
    // server message lines.
    for (const auto& s : seen)
        if (s.rfind("create ", 0) != 0 && s.rfind("change ", 0) != 0 && s.rfind("release ", 0) != 0 &&
            s.rfind("move ", 0) != 0)
            out.push_back(s);
    return out;
}

using Lines = std::vector<std::string>;

} // namespace simtest
