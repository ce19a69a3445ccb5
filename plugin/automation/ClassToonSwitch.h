#pragma once
// TClassToonSwitch: working through the characters of an account one after another. The companion switches
// the automatic jobs of a character on (a full inventory scan, muling, the paper doll) and names the next
// character once they are done; this class keeps those switches, starts the jobs from the hub's timer, asks
// for the next character when no job is left, and performs the switch: the target is kept for the plugin
// object (which clicks it on the selection screen once the plugin has stopped) and the character logs out.
// SwitchTo is the one entry point for any subsystem that wants another character logged in.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/host/PluginContext.h"

namespace plimo {

class TClassToonSwitch {
public:
    // The targets "/ToonSwitch" takes besides EXITACCOUNT and NEXTACCOUNT, each a whole word.
    static bool ValidTarget(const std::string& word);
    // The places of the character-selection screen the switch clicks: TOON1 to TOON14.
    static constexpr int kSlots = 14;
    // How long a log-out may go unanswered before the hub's timer runs again.
    static constexpr uint64_t kLogoutTimeoutMs = 30000;

    explicit TClassToonSwitch(TPluginContext& ctx) : ctx_(ctx) {}

    // ---- the jobs (messages 31, 32, 33, 38 and 46 of the companion)
    bool AutoInventory = false, ScanPending = false;
    bool AutoSwitching = false;
    bool AutoMuling = false, MulePending = false;
    std::string MulePartner;
    bool AutoPaperDoll = false, PaperDollPending = false;
    std::string PaperDollPartner;
    bool SwitchPending = false;
    std::string SwitchTarget;
    void CompanionMessage(uint8_t code, const std::string& text);

    // The account list: DatDirectory + the account reference + ".dat", one name a line, a finished one
    // with a second field "X". Written from the account's characters at login when it is missing.
    std::string AccountListFile() const;
    void SetAccountCharacters(const std::vector<std::string>& sortedNames);

    // ---- what the jobs report
    void InventoryDone();
    void MulingFinished();
    // The paper doll ends its giver role: auto paper doll off, and the next character asked for.
    void PaperDollFinished();
    // Asks the companion for the next character (message 33) when no job is wanted and switching is on.
    void RequestNext();

    // ---- the hub's timer
    // "5": the wanted jobs are started through these (unset: nothing); each pending flag is cleared.
    std::function<void()> StartFullScan, StartMuling, StartPaperDoll;
    bool FollowUpStep();
    // "7": a pending switch runs "/toonswitch " + target; true ends the tick.
    bool PendingStep();

    // ---- "/ToonSwitch" and its entry point
    void Command(const std::string& text);
    // Logs out and has the plugin object select target ("TOON" + n, "SAME", "NEXT", "EXITACCOUNT",
    // "NEXTACCOUNT") on the selection screen. False, with the reason in chat, for another target.
    bool SwitchTo(const std::string& target);
    // Marks this character done in the account list and switches to the first one not done; with none,
    // logs out and selects nothing.
    void NextToon();
    // The log-out was answered (the plugin stops): the time-out no longer applies.
    void Stop();

private:
    void Logout();
    void Chat(const std::string& text, int colour = 13) const { ctx_.WTC(text, colour); }

    TPluginContext& ctx_;
    int logoutTimer_ = 0;
    bool stopped_ = false;
    // The log-out time-out's callback checks this before it touches the object.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace plimo
