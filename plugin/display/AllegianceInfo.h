#pragma once
// TAllegianceInfo: walks the character's whole allegiance with the game's "/allegiance Info name" command,
// one member every 33 seconds, keeps one record line per member (name, then the further names of the
// game's reply: patron and vassals) in a file named after the monarch, and logs every change it sees
// between visits. It learns the rank titles the game puts in front of names so that it can cut them off:
// a reply line with an unknown title is kept as a break line, and the title is guessed one word at a time
// by asking the game about the rest of the line.
//
// Files in the dat folder (M is the monarch's name): M + "Allegiance.dat" (the records), M +
// "AllegianceCheck.dat" (the names still to ask about, so a later run resumes), "RankTitles.xml" (supplied
// with the plugin), "RankTitles.dat" (the titles in use) and the daily logs "AllegianceHistory",
// "AllegianceBreak" and "AllegianceNewRankTitles". Every file that is rewritten is replaced through a
// temporary file, and every record that is added or changed is saved at once.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "plugin/host/PluginContext.h"

namespace plimo {

// What the tracker reads of the game and how it acts on it.
struct TAllegianceHost {
    // The character-stats service: the character's name, its monarch (blank when it has none), its patron
    // and its vassals.
    std::function<std::string()> OwnName;
    std::function<std::string()> MonarchName;
    std::function<std::string()> PatronName;
    std::function<std::vector<std::string>()> VassalNames;
    // The member count of the allegiance message (0 while none came).
    std::function<int()> AllegianceSize;
    // A text typed into the game's chat parser.
    std::function<void(const std::string&)> Command;
    TChatOutput OnChat;
    TDebugLogOutput OnDebugLog;
};

// ---- the text work of the replies
// A reply line without "*" and line breaks, trimmed.
std::string CleanReplyLine(std::string_view line);
// The name after the longest known title the line begins with (a title and one blank, ignoring case);
// nothing when the line begins with no known title or only a title.
std::optional<std::string> CutRankTitle(std::string_view line, const std::vector<std::string>& titles);
// The titles of a rank-title source: every trimmed line beginning with "<Male>" or "<Female>", its tags
// removed, the blank ones left out, in file order.
std::vector<std::string> RankTitlesFromXml(std::string_view xml);
// A name as part of a file name: anything but letters, digits, blanks, "'" and "-" becomes "_".
std::string NameForFile(std::string_view name);

class TAllegianceInfo {
public:
    static constexpr uint64_t kStepMs = 33000;
    static constexpr uint64_t kReplyMs = 10000;

    // datDirectory ends in "/". The 33-second steps count from now.
    TAllegianceInfo(TAllegianceHost host, const platform::Clock& clock, std::string datDirectory);

    bool Active() const { return active_; }
    void SetActive(bool on) { active_ = on; }

    // Once a second from the hub's timer, while active: closes a reply whose time is up, and every 33
    // seconds asks about the next member (or retries, or guesses a title).
    void CheckHeartBeat();
    // Every chat line of the game; only lines of colour 0 are replies. Never eats the line.
    void ChatStep(const std::string& text, int colour);
    // Every status line of the game.
    void StatusStep(const std::string& text);
    // Fills the queue: the saved queue when a run stopped half-way, else the monarch and every name of
    // the records (in building mode only those without a record and not yet asked).
    void LoadToonToCheckList();

    // ---- what it holds (for the command's answer and for tests)
    // The monarch's name M, or the character's own name when it has no monarch.
    std::string MonarchName() const;
    std::string RecordsFile() const;
    std::string QueueFile() const;
    const std::vector<std::string>& Records() const { return records_; }
    const std::vector<std::string>& Queue() const { return queue_; }
    const std::vector<std::string>& RankTitles() const { return titles_; }
    const std::vector<std::string>& Breaks() const { return breaks_; }
    bool Building() const { return skipKnown_; }

private:
    // The first record whose key is name (ignoring case); -1 when there is none.
    int FindRecord(std::string_view name) const;
    void StoreRecord(const std::string& name, const std::string& record);
    void LoadRecords();
    void SaveRecords();
    void SaveQueue();
    void LoadRankTitles();
    void SaveRankTitles();
    bool LearnTitle(const std::string& title);
    void ParseReplyLine(const std::string& line);
    // A reply line that begins with no known title.
    void BreakLine(const std::string& raw, const std::string& cleaned);
    void GuessStep();
    void ConfirmGuess();
    void Request(const std::string& name);
    bool Queued(std::string_view name) const;
    // The name to ask about again for the reply being read: its subject without a known title, or the
    // name that was asked when the subject ends with it.
    std::string NameToRetest() const;
    void Chat(const std::string& text) const;
    void Debug(const std::string& text) const;
    void DailyLog(const char* name, const std::string& text) const;

    TAllegianceHost host_;
    const platform::Clock& clock_;
    std::string dat_;

    bool active_ = false;
    std::vector<std::string> records_, queue_, asked_, breaks_, titles_;
    bool skipKnown_ = true, skipAsked_ = true;
    bool collecting_ = false, valid_ = false;
    std::string section_, subject_, recordName_, recordText_, askedName_;
    uint64_t replyDeadline_ = 0;
    bool retry_ = false;
    bool guessing_ = false;
    std::string guessTitle_, guessRest_;
    uint64_t lastStep_ = 0;
};

} // namespace plimo
