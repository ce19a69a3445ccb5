#pragma once
// TFriendsClass: one master list of friend names for all the player's characters, kept in
// "FriendsMasterList.txt" in the plugin's folder (the player may edit it). It learns names from the friends
// lists the game prints ("Your friends:" and the lines after it, and the old list the game gives in one
// text), and on request queues every stored name to be added to the current character's friends list, one
// name per timer tick (the hub types "/Friends Add " + name).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "plugin/host/PluginContext.h"
#include "shared/PWStringList.h"

namespace plimo {

// A friend's name as the game prints it, without "(Online)" and trimmed.
std::string FriendName(const std::string& text);

class TFriendsClass {
public:
    static constexpr const char* kOldListText = "Here is the list of people you had on your old friends list:";
    static constexpr const char* kListText = "Your friends:";
    // Lines of a list that arrive within this time of each other belong to it.
    static constexpr uint64_t kCollectMs = 2000;

    // fileName is the master list's full path.
    TFriendsClass(std::string fileName, const platform::Clock& clock);

    TDebugLogOutput OnDebugLog;

    // Every line of text (the rest of the old-list line) as a name, then saved.
    void ImportOldList(const std::string& text);
    // The game's list begins: the lines of the next two seconds are names.
    void StartCollecting();
    // While collecting and the last line came less than two seconds ago; once that time has passed,
    // collecting ends.
    bool IsCollecting();
    // A line of the list; a channel line ("[" ...) is no name and does not hold the list open.
    void CollectLine(const std::string& text);
    // Every stored name waits to be added to the game's list.
    void LoadAll();
    bool HasPending() const { return !pending_.empty(); }
    // The first waiting name, removed; empty when none waits.
    std::string NextPending();

    const shared::TPWStringList& Master() const { return master_; }
    const std::string& FileName() const { return fileName_; }

private:
    // The list becomes the file's: other clients and the player's editor change it too, so it is read again
    // before every change.
    void Reload();
    // True when the name was new.
    bool Add(const std::string& text);
    void Save();

    std::string fileName_;
    const platform::Clock& clock_;
    shared::TPWStringList master_;
    std::vector<std::string> pending_;
    bool collecting_ = false;
    uint64_t deadline_ = 0;
};

} // namespace plimo
