#pragma once
// TClassTheDeepCounter: counts the trophies handed in to "The Deep", "Francois di Terli" and "Tyrina of
// Arwic" towards 100. It watches the game's status lines for the confirmation of a hand-in of a trophy of
// its list ("TheTrophies.dat", which the player may edit), keeps one counter per recipient in a small file
// of the plugin folder and reports the new count in chat.
//
// A counter file holds one decimal number. Every hand-in reads the file afresh before it writes the new
// count (through a temporary file), so game clients running side by side count on from each other's
// hand-ins and a count edited by hand is taken up.
#include <string>
#include <vector>

#include "plugin/host/PluginContext.h"

namespace plimo {

// One recipient: its counter file, the status-line prefix of a hand-in and its name in chat.
struct THandInCounter {
    const char* File;
    const char* Prefix;
    const char* Label;
};

class TClassTheDeepCounter {
public:
    // In the order the status steps run.
    static const THandInCounter TheDeep, Tyrina, Francois;
    static const std::vector<std::string>& DefaultTrophies();

    // pluginFolder ends in "/". The trophy list is read here, once (made with the default names when it
    // does not exist).
    explicit TClassTheDeepCounter(std::string pluginFolder);

    TChatOutput OnChat;

    // Every status line: the counter steps of The Deep, Tyrina and Francois.
    void StatusStep(const std::string& text);

    // The count in the counter's file: a missing file is made with 0, a text that is not a number is 0.
    int Get(const THandInCounter& counter);
    void Set(const THandInCounter& counter, int value);
    std::string FileOf(const THandInCounter& counter) const { return folder_ + counter.File; }
    const std::vector<std::string>& Trophies() const { return trophies_; }

private:
    void CounterStep(const std::string& text, const THandInCounter& counter);
    void Chat(const std::string& text) const;

    std::string folder_;
    std::vector<std::string> trophies_;
};

} // namespace plimo
