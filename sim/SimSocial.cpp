// The game's social side: allegiances ("/allegiance info" and the allegiance message), the friends list
// ("/friends", "/friends old", "/friends add", "/friends remove"), tells from other players and what the
// character sees of their coming and going.
#include <algorithm>
#include <cctype>

#include "plugin/host/decal/ChatKinds.h"
#include "plugin/host/decal/GameMessages.h"
#include "sim/SimServices.h"

namespace acsim {

using plimo::decal::IMessage2;
namespace msg = plimo::decal::msg;
namespace chat = plimo::decal::chat;

namespace {
// Lowers byte by byte, passing each char through unsigned char so std::tolower never gets a
// negative value. Only single-byte letters change.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Strips spaces, tabs, CR and LF from both ends. Text made only of those gives an empty string.
std::string Trimmed(const std::string& text) {
    const auto b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1);
}

// The rest of text after the command word (any of words, compared without letter case and followed by a
// blank or the end); false when text is not that command.
bool CommandRest(const std::string& text, std::initializer_list<const char*> words, std::string& rest) {
    // The lowered text is used only to match the command word. rest is cut from the trimmed
    // original at the same length, so the name keeps its case: "/Friends add Bob" gives "add Bob".
    const std::string lower = Lower(Trimmed(text));
    for (const char* word : words) {
        const std::string w = word;
        // The rfind at position 0 tests for a prefix. The word must end the text or be followed by
        // a blank, so "/friendsx" does not match while "/friends" alone gives an empty rest. The
        // first word that matches wins.
        if (lower.rfind(w, 0) == 0 && (lower.size() == w.size() || lower[w.size()] == ' ')) {
            rest = Trimmed(Trimmed(text).substr(w.size()));
            return true;
        }
    }
    return false;
}

// Compares names without regard to letter case and returns the first match, or end() when there is
// none.
std::vector<std::string>::iterator FindFriend(std::vector<std::string>& friends, const std::string& name) {
    return std::find_if(friends.begin(), friends.end(), [&](const std::string& f) { return Lower(f) == Lower(name); });
}

// A line the game shows in the chat window ends in a line break.
std::string Line(const std::string& text) {
    return text + "\n";
}
} // namespace

// ---------------------------------------------------------------- the world's people

std::string SimWorld::PlayerName(const std::string& name) const {
    // Search order: the world's characters, then the players list, then allegiance members, then
    // player objects. The first hit returns that source's own spelling, so "bob" can come back as
    // "Bob". Blank input gives an empty string.
    const std::string wanted = Lower(Trimmed(name));
    if (wanted.empty()) return {};
    for (const auto& c : characters_)
        if (Lower(c->name) == wanted) return c->name;
    for (const auto& player : players)
        if (Lower(player) == wanted) return player;
    if (const SimAllegianceMember* member = allegiances.Member(name)) return member->name;
    for (const auto& [id, o] : objects_)
        if (o->objectClass == plimo::decal::object_class::Player && Lower(o->name) == wanted) return o->name;
    return {};
}

// Through C(), there is no member before stats are ready or without a current character.
const SimAllegianceMember* SimGame::Services::StatsServiceImpl::Member() const {
    return C() ? game_.world_.allegiances.Member(C()->name) : nullptr;
}

int SimGame::Services::StatsServiceImpl::Rank() const {
    // A member's rank comes from the allegiance tree. Otherwise the character's own stored rank is
    // used, or 0 with no character.
    if (const auto* m = Member()) return game_.world_.allegiances.RankOf(m->name);
    return C() ? C()->rank : 0;
}

int SimGame::Services::StatsServiceImpl::Followers() const {
    if (const auto* m = Member()) return game_.world_.allegiances.FollowersOf(m->name);
    return C() ? C()->followers : 0;
}

std::string SimGame::Services::StatsServiceImpl::MonarchName() const {
    if (const auto* m = Member()) {
        // A monarch has no monarch above it.
        const std::string monarch = game_.world_.allegiances.MonarchOf(m->name);
        // When the member is its own monarch, the answer is empty.
        return monarch == m->name ? std::string() : monarch;
    }
    return C() ? C()->monarch : "";
}

std::string SimGame::Services::StatsServiceImpl::PatronName() const {
    if (const auto* m = Member()) return m->patron;
    return C() ? C()->patron : "";
}

std::string SimGame::Services::StatsServiceImpl::AllegianceName() const {
    // The allegiance's name is stored under its monarch, so the member is first walked up to the
    // monarch.
    if (const auto* m = Member()) return game_.world_.allegiances.NameOf(game_.world_.allegiances.MonarchOf(m->name));
    return C() ? C()->allegiance : "";
}

// Someone who is not a member gets no vassals, whatever the character's own fields hold.
std::vector<std::string> SimGame::Services::StatsServiceImpl::VassalNames() const {
    std::vector<std::string> names;
    if (const auto* m = Member())
        for (const auto* vassal : game_.world_.allegiances.VassalsOf(m->name)) names.push_back(vassal->name);
    return names;
}

void SimGame::Tell(const std::string& from, const std::string& text) {
    // A tell that arrives outside the game is dropped rather than queued.
    if (screen_ != Screen::InGame) return;
    Chat(PlayerLink(from) + " tells you, \"" + text + "\"", chat::Tell, true);
}

void SimGame::SetOnline(const std::string& name, bool online) {
    // The online set holds exact names, and /friends looks up each stored friend's spelling in it
    // unchanged.
    if (online)
        world_.online.insert(name);
    else
        world_.online.erase(name);
}

// ---------------------------------------------------------------- chat commands

bool SimGame::SocialCommand(const std::string& text) {
    // "/allegiance info" is tried before "/friends". Returning false leaves the text to whatever
    // the caller does next.
    std::string rest;
    if (CommandRest(text, {"/allegiance info", "@allegiance info"}, rest)) {
        AllegianceInfo(rest);
        return true;
    }
    if (CommandRest(text, {"/friends", "@friends"}, rest)) {
        FriendsCommand(rest);
        return true;
    }
    return false;
}

void SimGame::AllegianceInfo(const std::string& name) {
    if (current_ == nullptr || screen_ != Screen::InGame) return;
    const uint64_t now = clock_.ElapsedMs();
    // The server answers one request of a character in its waiting time; a second one is refused.
    if (allegianceInfoUsed_ && now - allegianceInfoAt_ < timing_.allegianceInfoWait) {
        const uint64_t wait = (timing_.allegianceInfoWait - (now - allegianceInfoAt_) + 999) / 1000;
        sched_.After(timing_.chatCommand, [this, wait] {
            Chat(Line("You must wait " + std::to_string(wait) + " seconds before using this command again."),
                 chat::Broadcast, true);
        });
        return;
    }
    allegianceInfoUsed_ = true;
    allegianceInfoAt_ = now;
    // The asker is captured so the delayed answer is dropped if another character is current, or
    // the game was left, by the time it runs.
    const std::string asker = current_->name;
    sched_.After(timing_.allegianceInfo, [this, asker, name] {
        if (current_ == nullptr || current_->name != asker || screen_ != Screen::InGame) return;
        const SimAllegiances& tree = world_.allegiances;
        const SimAllegianceMember* member = tree.Member(name);
        // The same refusal covers a name that is not in the tree and a member of another
        // allegiance.
        if (member == nullptr || !tree.SameAllegiance(asker, member->name)) {
            StatusLine("That person is not a member of your allegiance!");
            return;
        }
        Chat(Line("Allegiance information for " + tree.TitledName(*member) + ":"), chat::Broadcast, true);
        // The patron line appears only when the member names a patron and that patron is found in
        // the tree.
        if (const SimAllegianceMember* patron = member->patron.empty() ? nullptr : tree.Member(member->patron))
            Chat(Line("Patron: " + tree.TitledName(*patron)), chat::Broadcast, true);
        const auto vassals = tree.VassalsOf(member->name);
        // With no vassals the "Vassals:" heading is skipped too.
        if (vassals.empty()) return;
        Chat(Line("Vassals:"), chat::Broadcast, true);
        for (const auto* vassal : vassals) Chat(Line("      " + tree.TitledName(*vassal)), chat::Broadcast, true);
    });
}

void SimGame::FriendsCommand(const std::string& arguments) {
    if (current_ == nullptr || screen_ != Screen::InGame) return;
    std::string name;
    const auto& friends = current_->friends;
    // With no arguments, each friend is printed in list order, marked "(Online)" when that exact
    // name is in the online set. The other branches answer after timing_.chatCommand.
    if (arguments.empty()) {
        // The client prints its list at once.
        Chat(Line("Your friends:"), chat::System, true);
        for (const auto& f : friends)
            Chat(Line(world_.online.count(f) != 0 ? f + " (Online)" : f), chat::System, true);
    } else if (Lower(arguments) == "old") {
        std::string text = "Here is the list of people you had on your old friends list:";
        for (const auto& f : current_->oldFriends) text += "\n" + f;
        Chat(Line(text), chat::System, true);
    } else if (CommandRest(arguments, {"add"}, name)) {
        sched_.After(timing_.chatCommand, [this, name] {
            if (current_ == nullptr) return;
            const std::string known = world_.PlayerName(name);
            if (known.empty()) {
                Chat(Line("That character does not exist."), chat::System, true);
            } else if (FindFriend(current_->friends, known) != current_->friends.end()) {
                Chat(Line(known + " is already on your friends list."), chat::System, true);
            } else {
                current_->friends.push_back(known);
                SendFriendsUpdate();
                Chat(Line(known + " has been added to your friends list."), chat::System, true);
            }
        });
    } else if (CommandRest(arguments, {"remove"}, name)) {
        // The typed name is matched in any case, but the message uses the spelling that was
        // stored.
        sched_.After(timing_.chatCommand, [this, name] {
            if (current_ == nullptr) return;
            const auto it = FindFriend(current_->friends, name);
            if (it == current_->friends.end()) {
                Chat(Line(name + " is not on your friends list."), chat::System, true);
                return;
            }
            const std::string removed = *it;
            current_->friends.erase(it);
            SendFriendsUpdate();
            Chat(Line(removed + " has been removed from your friends list."), chat::System, true);
        });
    } else {
        // Anything else after "/friends", such as "list", gets the usage line at once.
        Chat(Line("Usage: /friends [add | remove | old] [name]"), chat::System, true);
    }
}

// ---------------------------------------------------------------- the allegiance message

void SimGame::SendAllegianceUpdate() {
    if (current_ == nullptr) return;
    // The only value sent is the size of the tree under the character's monarch.
    IMessage2 m = GameEvent(msg::event::Allegiance);
    const std::string monarch = world_.allegiances.MonarchOf(current_->name);
    m.Set("allegianceSize", static_cast<int64_t>(world_.allegiances.SizeOf(monarch)));
    SendServer(m);
}

void SimGame::AllegianceChanged() {
    // Sent only in the game with stats ready, so a change before login or before stats arrive
    // sends nothing.
    if (current_ != nullptr && screen_ == Screen::InGame && statsReady_) SendAllegianceUpdate();
}

} // namespace acsim
