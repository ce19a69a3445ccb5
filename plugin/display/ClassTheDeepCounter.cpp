/*
 * Turns the game's status lines into per-recipient hand-in counts. The constructor loads the
 * trophy list from TheTrophies.dat once, and writes the default names first when that file is
 * absent. StatusStep offers each line to CounterStep for The Deep, Tyrina and Francois in turn. A
 * counted hand-in reads that recipient's counter file, adds one, writes the result back and
 * reports it in chat. At the goal the file goes back to zero.
 */
#include "plugin/display/ClassTheDeepCounter.h"

#include <algorithm>
#include <filesystem>

#include "shared/TextHelpers.h"

namespace plimo {

// Each prefix is matched at the start of a status line, and a trophy name must follow it after one
// space. FileOf joins the file name to the plugin folder.
const THandInCounter TClassTheDeepCounter::TheDeep{"TheDeep.dat", "You give The Deep", "The Deep"};
const THandInCounter TClassTheDeepCounter::Tyrina{"Tyrina.dat", "You give Tyrina of Arwic", "Tyrina"};
const THandInCounter TClassTheDeepCounter::Francois{"Francois.dat", "You give Francois di Terli", "Francois"};

namespace {
// Count at or above which CounterStep announces the goal and writes zero back to the file.
constexpr int kGoal = 100;
// Checked only for The Deep. Any status line starting with this text zeroes that counter instead
// of counting it.
constexpr const char* kPoison = "You give The Deep Altered Dark Remoran Fin";
} // namespace

// Built once on first call. It is written to disk only when TheTrophies.dat does not exist.
const std::vector<std::string>& TClassTheDeepCounter::DefaultTrophies() {
    static const std::vector<std::string> names = {
        "Degenerate Shadow Essence", "Depraved Shadow Essence", "Mukkir Biaka Eye",        "Mukkir Hellion Eye",
        "Fouled Remoran Fin",        "Dark Remoran Fin",        "Glissnal Sleech Shell",   "Ehlyis Sleech Shell",
        "Sodden Ruschk Arm",         "Shambling Ruschk Arm",    "Black Coral Golem Chunk", "Blighted Coral Golem Chunk"};
    return names;
}

TClassTheDeepCounter::TClassTheDeepCounter(std::string pluginFolder) : folder_(std::move(pluginFolder)) {
    // Joined directly, so folder_ must already end in "/".
    const std::string file = folder_ + "TheTrophies.dat";
    std::error_code ec;
    // With the error_code overload a failing check reports false rather than throwing, so the
    // default list is written in that case too.
    if (!std::filesystem::exists(file, ec)) shared::WriteTextToFile(file, shared::LinesText(DefaultTrophies()));
    // Blank lines are skipped and each name is trimmed, so stray spaces in the player-edited file
    // do not stop a match.
    for (const auto& line : shared::SplitLines(shared::ReadFileToText(file)))
        if (!shared::IsBlank(line)) trophies_.push_back(shared::Trim(line));
}

void TClassTheDeepCounter::Chat(const std::string& text) const {
    // Every counter message uses chat colour 13. Nothing is sent when no handler is set.
    if (OnChat) OnChat(text, 13);
}

int TClassTheDeepCounter::Get(const THandInCounter& counter) {
    const std::string file = FileOf(counter);
    std::string text;
    // An unreadable or missing file is created holding 0, so the player has a file to edit.
    if (!shared::TryReadFileToText(file, text)) {
        Set(counter, 0);
        return 0;
    }
    // Text that does not parse as a number counts as 0.
    return static_cast<int>(shared::ParseInt(text).value_or(0));
}

void TClassTheDeepCounter::Set(const THandInCounter& counter, int value) {
    shared::WriteTextToFile(FileOf(counter), std::to_string(value));
}

void TClassTheDeepCounter::StatusStep(const std::string& text) {
    // Every line goes to all three counters in the order the header declares them.
    for (const THandInCounter* counter : {&TheDeep, &Tyrina, &Francois})
        CounterStep(text, *counter);
}

void TClassTheDeepCounter::CounterStep(const std::string& text, const THandInCounter& counter) {
    const std::string prefix = counter.Prefix;
    // Lines without this recipient's prefix return here, before the trophy list is scanned.
    if (!shared::StartsWithText(prefix, text)) return;
    // For example, "You give Tyrina of Arwic Mukkir Hellion Eye" matches the trophy "Mukkir
    // Hellion Eye".
    bool handIn = std::any_of(trophies_.begin(), trophies_.end(), [&](const std::string& trophy) {
        return shared::StartsWithText(prefix + " " + trophy, text);
    });
    // The address comparison limits the poison check to the single TheDeep object.
    if (&counter == &TheDeep && shared::StartsWithText(kPoison, text)) {
        handIn = false;
        Chat("Poisoned The Deep. Setting count to zero.");
        Set(counter, 0);
    }
    if (!handIn) return;
    // The file is read again right before the new count goes in: another client's hand-ins count.
    const int count = Get(counter) + 1;
    // The new count is written before the goal test, so at the goal the file briefly holds 100 and
    // is then overwritten with 0.
    Set(counter, count);
    // Example: a file holding 99 gives count 100, which triggers the "reached" message and a reset
    // to 0.
    if (count >= kGoal) {
        Chat(std::string(counter.Label) + " reached 100. Setting count to zero.");
        Set(counter, 0);
    } else {
        Chat(std::string(counter.Label) + " count is now " + std::to_string(count));
    }
    // Sent after every counted hand-in, with the full path of that recipient's file.
    Chat("If needed can use notepad to edit " + FileOf(counter));
}

} // namespace plimo
