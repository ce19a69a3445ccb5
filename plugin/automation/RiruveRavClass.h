#pragma once
// TRiruveRavClass: the portal bot. A set of the player's characters serves other players with the two
// portals each can summon (primary and secondary, tied by the game to places). Players ask in local speech,
// by tell or on the allegiance and society channels: "!WhereTo" is answered with the list of portals,
// "comps" with the component stock, a tie name queues a request. The bot works the queue one request at a
// time: it hands over to the character holding that portal (character switching) or turns to the record's
// heading and casts the portal, retrying failed casts. Between requests it keeps its vitals and buffs up,
// rests its caster and now and then says one of its sayings.
//
// Files, all in "RiruveRav/" of the plugin folder: PortalData.txt (the portal records, one per line, seven
// fields joined by "|"), WorkQueue.dat (the waiting requests, "requester|TieName"), location.dat, blah.dat
// (the next chatter time), BotSayings.txt, RiruveRavStatus.dat ("Y" or "N") and PortalToonSwitch.tmp (for
// the launcher when the bot hands over to another character).
//
// A requester is "A" or "CG" for the channels, "0:" + the speaker's name for local speech and the
// speaker's character id + ":" + name for a tell, so two players nearby each get their own portal and an
// answer by tell finds its player. Each speaker is held to a few messages a minute.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "plugin/host/PluginContext.h"

namespace plimo {

class TSpellCastClass;

// One line of PortalData.txt.
struct TPortalRecord {
    std::string Acq = "0";   // account number in an outside launcher's list; "0" for one account
    std::string ToonNumber;  // place on the character-selection screen, 1-based
    std::string ToonName;    // the character that casts it
    std::string PortalType;  // "1" primary, "2" secondary
    std::string TieName;     // what players ask for
    std::string TieNameInfo; // shown after the name in the list
    std::string CastDirection; // heading 0..360 to face before casting; blank: no turning

    std::string Line() const;
    // Seven fields; anything else is not a record.
    static std::optional<TPortalRecord> Parse(const std::string& line);
};

// Whether a ToonNumber names a place of the character-selection screen.
bool ToonSlot(const std::string& toonNumber);

// What the bot reads of the character and asks of the game; the plugin's module gives one over the hub,
// tests their own.
struct TPortalBotHost {
    std::function<std::string()> OwnName;
    std::function<int32_t()> OwnId;
    // 1 peace, 8 magic (0 while it is not known).
    std::function<int()> CombatMode;
    std::function<void(int)> SetCombatMode;
    std::function<double()> Heading;
    std::function<void(double)> FaceHeading;
    // The vitals recovery, then the buff upkeep; true while either is busy.
    std::function<bool()> UpkeepStep;
    // The buff upkeep runs exactly while the bot is on.
    std::function<void(bool)> SetBuffing;
    // Checks (and where it can, sets) the magic recovery the bot needs; false when it cannot run.
    std::function<bool()> RecoveryReady;
    std::function<TSpellCastClass*()> Caster;
    std::function<int64_t(const std::string&)> ItemCount;
    // Typed into the game's chat parser as the player would ("(" and ")" become "[" and "]").
    std::function<void(const std::string&)> ChatInput;
    // The game's idle time-out, in seconds.
    std::function<void(int)> SetIdleTime;
    // Logs out towards another character: "TOON" + number, or "NEXTACCOUNT".
    std::function<void(const std::string&)> SwitchCharacter;
    std::function<std::string()> Version;
};

class TRiruveRavClass {
public:
    static constexpr int32_t kPrimaryPortalSpell = 157;
    static constexpr int32_t kSecondaryPortalSpell = 2648;
    static constexpr uint64_t kCastMs = 6000;
    static constexpr uint64_t kChatterMs = 300000;
    static constexpr int kMaxRetries = 5;
    // A speaker's messages the bot answers in a minute; more are ignored.
    static constexpr int kMessagesPerMinute = 5;

    // folder is the plugin folder + "RiruveRav/"; the sayings, location and chatter time are read here.
    TRiruveRavClass(TPortalBotHost host, const platform::Clock& clock, std::string folder);

    TChatOutput OnChat;
    TDebugLogOutput OnDebugLog;

    bool On() const { return on_; }
    // Only a character that one of the records names is switched; writes the status file.
    void SetOn(bool on);
    // "/PB ..." in all its forms.
    void Command(const std::string& text);
    // A record of this character (its name is put in); refused with a chat line when invalid.
    bool MergePortal(TPortalRecord record);
    void BotTick();
    void ChatLine(const std::string& text, int type);
    // Reads the records of the portal data file (created empty when missing); a record that cannot be
    // served is left out and said.
    void LoadPortalData();

    const std::vector<TPortalRecord>& Records() const { return records_; }
    const std::deque<std::pair<std::string, std::string>>& WorkQueue() const { return work_; }
    const std::string& Location() const { return location_; }
    bool Casting() const { return casting_; }
    std::string StatusFile() const { return folder_ + "RiruveRavStatus.dat"; }
    // The status file says "Y": the bot was on when the last character logged out.
    bool StatusSaysOn() const;

private:
    void Chat(const std::string& text) const;
    void Log(const std::string& text) const;
    void Say(const std::string& text);
    void SavePortalData();
    void RebuildTieNames();
    void LoadWorkQueue();
    void SaveWorkQueue();
    void LoadSayings();
    bool Admit(const std::string& speaker);
    void Handle(const std::string& requester, const std::string& speaker, std::string message);
    void QueuePortalList(const std::string& requester);
    void QueueReply(const std::string& requester, const std::string& text);
    std::string ComponentsReport();
    void SendReply();
    void DropRequest();
    bool CastStep();
    static bool IsPortalSpell(int32_t spell);
    bool PortalLanded() const;
    void WorkStep();
    void Chatter();
    const TPortalRecord* RecordOfTie(const std::string& tie) const;
    // The first record of the logged-in character; nullptr when it has none.
    const TPortalRecord* OwnRecord() const;
    std::string OwnAcq() const;

    TPortalBotHost host_;
    const platform::Clock& clock_;
    std::string folder_;
    bool on_ = false;
    std::vector<TPortalRecord> records_;
    std::vector<std::string> tieNames_; // upper case
    std::deque<std::pair<std::string, std::string>> work_;    // requester, tie name
    std::deque<std::pair<std::string, std::string>> replies_; // requester, text
    bool casting_ = false;
    uint64_t castDeadline_ = 0;
    int64_t nextChatter_ = 0; // unix seconds
    std::string location_;
    std::vector<std::string> sayings_;
    std::map<std::string, std::deque<uint64_t>> heard_; // speaker → times of their answered messages
    std::mt19937 random_{std::random_device{}()};
};

// The hub's say in a requester's terms: who a reply goes to and how.
struct TRequester {
    enum class Kind { Local, Tell, Channel } How = Kind::Local;
    std::string Id;   // character id of a tell; the channel's command word ("A", "CG")
    std::string Name; // the speaker
};
TRequester ParseRequester(const std::string& requester);

// A line of the game's chat as the bot reads it: the speaker's id and name (from the tell link) and the
// message without its quotes; nothing for a line that is not a player speaking.
struct TSpokenLine {
    std::string Id, Name, Message;
};
std::optional<TSpokenLine> ReadSpokenLine(const std::string& text, int type);

} // namespace plimo
