#pragma once
// TCycleItemsWearingClass: "/Cycle" takes off and puts back on, one item at a time, everything the character
// wore when the cycle started. Each timer tick does one step for the current item: while it is worn it is
// moved into the main pack, while it is not it is used (worn again); once it is worn again the next item
// follows. An item that does not come off or go back on within 101 attempts of a stage is left with a
// failure line.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "plugin/automation/PackClass.h"

namespace plimo {

class TCycleItemsWearingClass {
public:
    // Attempts a stage gets before the item is left behind.
    static constexpr int kMaxAttempts = 100;

    TCycleItemsWearingClass(TPackClass& packs, TPackHost host, const platform::Clock& clock);

    // Starts a cycle of everything worn now; nothing while one runs or when nothing is worn.
    void StartCycle();
    // One step, at most every 100 ms.
    void CycleTick();
    bool Running() const { return running_; }
    int Stage() const { return stage_; }

    std::function<void(const std::string&, int)> OnChat;

private:
    void Advance();
    std::string NameOf(int32_t id) const;
    void Chat(const std::string& text) const {
        if (OnChat) OnChat(text, 13);
    }

    TPackClass& packs_;
    TPackHost host_;
    const platform::Clock& clock_;
    std::vector<int32_t> worn_;
    int position_ = -1;
    int32_t current_ = -1;
    int stage_ = 0; // 1 taking off, 2 putting back on
    bool running_ = false;
    int attempts_ = 0;
    uint64_t lastStep_ = 0;
};

} // namespace plimo
