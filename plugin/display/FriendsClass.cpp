/*
 * Keeps a friends list in a file, held in a sorted list that ignores duplicates. Each change first
 * rereads the file, so edits made elsewhere are kept, then saves it again. After StartCollecting,
 * CollectLine adds lines as names for kCollectMs, and each added name restarts that window.
 * LoadAll copies the list into a queue that NextPending empties one name at a time.
 */
#include "plugin/display/FriendsClass.h"

#include <filesystem>

#include "shared/TextHelpers.h"

namespace plimo {

std::string FriendName(const std::string& text) {
    // "(Online)" is removed wherever it occurs and the rest is trimmed, so "Bob (Online) " becomes
    // "Bob".
    return shared::Trim(shared::ReplaceAll(text, "(Online)", ""));
}

TFriendsClass::TFriendsClass(std::string fileName, const platform::Clock& clock)
    : fileName_(std::move(fileName)), clock_(clock) {
    master_.IgnoreCase = true;
    master_.SetDuplicates(shared::Duplicates::Ignore);
    master_.SetSorted(true);
}

void TFriendsClass::Reload() {
    std::string text;
    if (!shared::TryReadFileToText(fileName_, text)) {
        std::error_code ec;
        // A file that exists but cannot be read leaves the list as it is; only a missing file
        // empties it.
        if (!std::filesystem::exists(fileName_, ec)) master_.Clear();
        return;
    }
    master_.Clear();
    for (const auto& line : shared::SplitLines(text))
        Add(line);
}

bool TFriendsClass::Add(const std::string& text) {
    const std::string name = FriendName(text);
    int index = 0;
    // Blank names and names already listed are rejected, so the list is not changed and Add
    // returns false.
    if (name.empty() || master_.Find(name, index)) return false;
    master_.Add(name);
    return true;
}

void TFriendsClass::Save() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(fileName_).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (!master_.SaveToFile(fileName_)) {
        if (OnDebugLog) OnDebugLog("Friends list not saved " + fileName_);
        return;
    }
    if (OnDebugLog) OnDebugLog("Save Friend " + fileName_);
}

void TFriendsClass::ImportOldList(const std::string& text) {
    Reload();
    for (const auto& line : shared::SplitLines(text))
        Add(line);
    Save();
}

void TFriendsClass::StartCollecting() {
    collecting_ = true;
    deadline_ = clock_.TickCount() + kCollectMs;
}

bool TFriendsClass::IsCollecting() {
    // The window ends only when it is checked, once the tick count passes the deadline.
    if (collecting_ && clock_.TickCount() > deadline_) collecting_ = false;
    return collecting_;
}

void TFriendsClass::CollectLine(const std::string& text) {
    if (!IsCollecting()) return;
    Reload();
    // Lines starting with "[" are neither added nor extend the window, but the list is still
    // saved.
    if (!shared::StartsWithText("[", text)) {
        Add(text);
        deadline_ = clock_.TickCount() + kCollectMs;
    }
    Save();
}

void TFriendsClass::LoadAll() {
    Reload();
    pending_ = master_.Keys();
}

std::string TFriendsClass::NextPending() {
    // Returns blank once the queue is empty.
    if (pending_.empty()) return {};
    std::string name = pending_.front();
    pending_.erase(pending_.begin());
    return name;
}

} // namespace plimo
