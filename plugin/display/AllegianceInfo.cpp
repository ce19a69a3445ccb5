/*
 * Builds one record per allegiance member by asking the game about one member at a time.
 * CheckHeartBeat runs while the tracker is active and, once per kStepMs, takes the next queued
 * name and sends a request. ChatStep passes the reply lines to ParseReplyLine, which collects
 * names into recordText_ and stores them with StoreRecord when the end marker arrives. A line that
 * starts with no known rank title is added to breaks_; later heartbeats hand it to GuessStep,
 * which tries one word of the title at a time until a reply header confirms it. Records, queue and
 * titles are kept in the dat folder and reloaded whenever they are empty.
 */
#include "plugin/display/AllegianceInfo.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "shared/DailyLog.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
constexpr std::string_view kInfoHeader = "Allegiance information for";
constexpr std::string_view kNotMember = "That person is not a member of your allegiance!";
constexpr std::string_view kEndOfReply = "xxx done";
// The indent of a vassal line in the game's reply.
constexpr std::string_view kVassalIndent = "      ";

// Both sides are lowered with shared::LowerAscii, so this is a case-insensitive substring test.
bool ContainsText(std::string_view text, std::string_view part) {
    return shared::LowerAscii(text).find(shared::LowerAscii(part)) != std::string::npos;
}

// Case-insensitive membership test used for the queue, the asked names, the break lines and the
// titles.
bool HasName(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return shared::SameText(n, name); });
}

// The error_code overload keeps filesystem errors from throwing; any error counts as "no file".
bool FileExists(const std::string& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

// The non-blank lines of a file, trimmed.
std::vector<std::string> FileLines(const std::string& file) {
    // Kept lines are trimmed, so records and titles compare without stray blanks.
    std::vector<std::string> out;
    for (const auto& line : shared::SplitLines(shared::ReadFileToText(file)))
        if (!shared::IsBlank(line)) out.push_back(shared::Trim(line));
    return out;
}
} // namespace

// ---------------------------------------------------------------- text work

std::string CleanReplyLine(std::string_view line) {
    // "*" is removed first, then line breaks, then the ends are trimmed, so "  *Bob*\r\n" becomes
    // "Bob".
    return shared::Trim(shared::RemoveLineBreaks(shared::ReplaceAll(line, "*", "")));
}

std::optional<std::string> CutRankTitle(std::string_view line, const std::vector<std::string>& titles) {
    // The longest title that fits, cut once: a name that itself begins with a title's word keeps it.
    const std::string* best = nullptr;
    // A title matches only when the line starts with that title followed by a blank, so "Lord"
    // matches "Lord Bob" but not "Lordly Bob". With the titles "Sir" and "Sir Knight", the line
    // "Sir Knight Bob" picks the longer one.
    for (const auto& title : titles)
        if (!shared::IsBlank(title) && shared::StartsWithText(title + " ", line) &&
            (best == nullptr || title.size() > best->size()))
            best = &title;
    if (best == nullptr) return std::nullopt;
    // Skips the title and its single blank: with best "Sir Knight" (10 characters), the name
    // starts at index 11 of "Sir Knight Bob", giving "Bob".
    std::string name = shared::Trim(line.substr(best->size() + 1));
    if (name.empty()) return std::nullopt;
    return name;
}

std::vector<std::string> RankTitlesFromXml(std::string_view xml) {
    std::vector<std::string> titles;
    for (const auto& raw : shared::SplitLines(xml)) {
        std::string line = shared::Trim(raw);
        // Lines are trimmed before the tag test, so indented XML lines count.
        if (!shared::StartsWithText("<Male>", line) && !shared::StartsWithText("<Female>", line)) continue;
        for (const char* tag : {"<Male>", "</Male>", "<Female>", "</Female>"})
            line = shared::ReplaceAll(line, tag, "");
        line = shared::Trim(line);
        if (!line.empty()) titles.push_back(line);
    }
    return titles;
}

std::string NameForFile(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // The cast to unsigned char keeps isalnum defined for bytes above 127; "Bob/Smith" becomes
        // "Bob_Smith".
        if (!std::isalnum(u) && c != ' ' && c != '\'' && c != '-') c = '_';
    }
    return out;
}

// ---------------------------------------------------------------- the tracker

TAllegianceInfo::TAllegianceInfo(TAllegianceHost host, const platform::Clock& clock, std::string datDirectory)
    : host_(std::move(host)), clock_(clock), dat_(std::move(datDirectory)), lastStep_(clock.TickCount()) {}

std::string TAllegianceInfo::MonarchName() const {
    // A blank or unbound monarch falls back to the character's own name; if both are missing the
    // name is empty.
    const std::string monarch = host_.MonarchName ? shared::Trim(host_.MonarchName()) : std::string();
    if (!monarch.empty()) return monarch;
    return host_.OwnName ? shared::Trim(host_.OwnName()) : std::string();
}

std::string TAllegianceInfo::RecordsFile() const {
    // No separator is added here, so dat_ must already end in "/".
    return dat_ + NameForFile(MonarchName()) + "Allegiance.dat";
}

std::string TAllegianceInfo::QueueFile() const {
    return dat_ + NameForFile(MonarchName()) + "AllegianceCheck.dat";
}

void TAllegianceInfo::Chat(const std::string& text) const {
    // Every chat message from the tracker goes out with colour 13.
    if (host_.OnChat) host_.OnChat(text, 13);
}

void TAllegianceInfo::Debug(const std::string& text) const {
    if (host_.OnDebugLog) host_.OnDebugLog(text);
}

void TAllegianceInfo::DailyLog(const char* name, const std::string& text) const {
    shared::WriteDailyLog(dat_ + name, text, clock_);
}

void TAllegianceInfo::Request(const std::string& name) {
    // If no Command is bound, the request is silently dropped, but the caller still sets a reply
    // deadline.
    if (host_.Command) host_.Command("/allegiance Info " + name);
}

bool TAllegianceInfo::Queued(std::string_view name) const {
    return HasName(queue_, name);
}

// ---------------------------------------------------------------- files

void TAllegianceInfo::LoadRecords() {
    records_ = FileLines(RecordsFile());
}

void TAllegianceInfo::SaveRecords() {
    if (!shared::WriteTextToFile(RecordsFile(), shared::LinesText(records_)))
        Debug("Allegiance records not saved " + RecordsFile());
}

void TAllegianceInfo::SaveQueue() {
    if (!shared::WriteTextToFile(QueueFile(), shared::LinesText(queue_)))
        Debug("Allegiance queue not saved " + QueueFile());
}

void TAllegianceInfo::LoadRankTitles() {
    const std::string xml = dat_ + "RankTitles.xml";
    const std::string dat = dat_ + "RankTitles.dat";
    // A missing source is only reported; an existing RankTitles.dat is still loaded.
    if (!FileExists(xml)) Chat("Missing file " + xml);
    titles_.clear();
    if (FileExists(dat)) titles_ = FileLines(dat);
    // An empty RankTitles.dat (made while the source was missing) is made again from the source.
    if (titles_.empty()) {
        titles_ = RankTitlesFromXml(shared::ReadFileToText(xml));
        // Nothing is written when the source gave no titles, so this path never saves an empty
        // list.
        if (!titles_.empty()) SaveRankTitles();
    }
}

void TAllegianceInfo::SaveRankTitles() {
    if (!shared::WriteTextToFile(dat_ + "RankTitles.dat", shared::LinesText(titles_)))
        Debug("Rank titles not saved " + dat_ + "RankTitles.dat");
}

bool TAllegianceInfo::LearnTitle(const std::string& title) {
    // Duplicates are found ignoring case. The return value tells ConfirmGuess whether the title is
    // new, and only new titles get a log entry.
    if (shared::IsBlank(title) || HasName(titles_, title)) return false;
    titles_.push_back(title);
    SaveRankTitles();
    return true;
}

// ---------------------------------------------------------------- records

int TAllegianceInfo::FindRecord(std::string_view name) const {
    if (shared::IsBlank(name)) return -1;
    // Records look like "name,patron,vassal,..."; matching on the name plus a comma keeps "Bob"
    // from matching "Bobby,Ann".
    const std::string key = std::string(name) + ",";
    for (size_t i = 0; i < records_.size(); ++i) {
        const std::string line = shared::Trim(records_[i]);
        // A member without patron and vassals has a record of its name alone.
        if (shared::StartsWithText(key, line) || shared::SameText(line, name)) return static_cast<int>(i);
    }
    return -1;
}

void TAllegianceInfo::StoreRecord(const std::string& name, const std::string& record) {
    // A blank name is ignored. A record identical to the stored one changes nothing and logs
    // nothing.
    const std::string key = shared::Trim(name);
    const std::string text = shared::Trim(record);
    if (key.empty()) return;
    const int i = FindRecord(key);
    if (i >= 0) {
        const std::string old = records_[static_cast<size_t>(i)];
        if (old == text) return;
        Chat("Allegiance information change. Was " + old + " Now " + text);
        DailyLog("AllegianceHistory", "Toon Info change. Was " + old + " Now " + text);
        records_[static_cast<size_t>(i)] = text;
        // Saved at once: a later run compares with what was seen last and logs no change twice.
        SaveRecords();
    } else if (!text.empty()) {
        records_.push_back(text);
        SaveRecords();
        Chat("Allegiance information Added " + text);
        DailyLog("AllegianceHistory", "Add " + text);
    }
}

// ---------------------------------------------------------------- the 33-second steps

void TAllegianceInfo::CheckHeartBeat() {
    if (!active_) return;
    std::string stage = "1";
    try {
        const uint64_t now = clock_.TickCount();
        // A reply whose deadline has passed is closed as if the end marker had arrived, unless a
        // retry is pending. This check runs on every call, not only once per step.
        if (collecting_ && now > replyDeadline_ && !retry_) {
            ParseReplyLine(std::string(kEndOfReply));
            return;
        }
        stage = "2";
        // The code below runs at most once per kStepMs; lastStep_ is advanced only after the lazy
        // loads of records and titles.
        if (now - lastStep_ < kStepMs) return;
        if (records_.empty()) {
            LoadRecords();
            Chat("Load Allegiance. Count " + std::to_string(records_.size()));
        }
        if (titles_.empty()) {
            LoadRankTitles();
            Chat("Load Rank Titles. Count " + std::to_string(titles_.size()));
        }
        lastStep_ = now;
        stage = "3";
        // retry_ is set by a "before using this command again" answer. The same name is asked
        // again instead of taking the next step.
        if (retry_) {
            Request(askedName_);
            retry_ = false;
            replyDeadline_ = now + kReplyMs;
            return;
        }
        stage = "4";
        if (shared::IsBlank(recordName_) && !shared::IsBlank(askedName_)) Debug("Not in allegiance " + askedName_);
        stage = "5";
        // Pending break lines come before the queue: each step makes one guess until breaks_ is
        // empty.
        if (!breaks_.empty()) {
            GuessStep();
            return;
        }
        stage = "6";
        // An empty queue means a pass has ended, so the records are saved and a new queue is
        // built. If that queue holds only one name, building mode ends and the next pass asks
        // about every member.
        if (queue_.empty()) {
            Chat("Empty toon list");
            if (!records_.empty()) SaveRecords();
            LoadToonToCheckList();
            if (queue_.size() == 1) skipKnown_ = skipAsked_ = false;
        }
        stage = "7";
        const int size = host_.AllegianceSize ? host_.AllegianceSize() : 0;
        Chat("Allegiance Count= " + std::to_string(records_.size()) + "/" + std::to_string(size) +
             ". Names queued to check " + std::to_string(queue_.size()) + ".");
        stage = "8";
        if (queue_.empty()) {
            Chat("Please do an allegiance info on a toon to start me up.");
            return;
        }
        // The name is removed and the queue saved before asking, so a restart resumes after this
        // name.
        askedName_ = queue_.front();
        queue_.erase(queue_.begin());
        SaveQueue();
        stage = "9";
        const std::string own = host_.OwnName ? host_.OwnName() : std::string();
        // The character itself is recorded from the host's data without asking the game. The
        // record is its name, then its patron if any, then each non-blank vassal, for example
        // "Bob,Ann,Cy,Dee".
        if (shared::SameText(askedName_, own)) {
            // The game's own knowledge of the character: its patron (a monarch has none) and its vassals.
            std::string record = own;
            const std::string patron = host_.PatronName ? shared::Trim(host_.PatronName()) : std::string();
            if (!patron.empty()) record += "," + patron;
            if (host_.VassalNames)
                for (const auto& vassal : host_.VassalNames())
                    if (!shared::IsBlank(vassal)) record += "," + shared::Trim(vassal);
            StoreRecord(own, record);
        } else {
            Request(askedName_);
            replyDeadline_ = now + kReplyMs;
        }
        stage = "10";
        // asked_ only grows during a run; building mode uses it to skip names already asked.
        asked_.push_back(askedName_);
    } catch (const std::exception& e) {
        // stage tells which section of the step threw.
        Debug("Exception in CheckHeartBeat " + stage + " " + e.what());
    }
}

void TAllegianceInfo::LoadToonToCheckList() {
    try {
        if (records_.empty()) LoadRecords();
        queue_.clear();
        // A non-empty saved queue is resumed exactly as saved; the monarch is not added again.
        if (FileExists(QueueFile())) {
            queue_ = FileLines(QueueFile());
            if (!queue_.empty()) {
                Chat("Resume Allegiance checking on " + queue_.front());
                return;
            }
        }
        const int size = host_.AllegianceSize ? host_.AllegianceSize() : 0;
        // Building mode is switched on here when there are fewer records than members (80 records
        // against a size of 120). It is never switched off here unless the check further down
        // applies, and with a size of 0 it keeps its current value.
        if (static_cast<int>(records_.size()) < size) skipKnown_ = skipAsked_ = true;
        Chat("LoadToonToCheckList " + std::to_string(records_.size()));
        const std::string monarch = MonarchName();
        // A rebuilt queue always starts with the monarch.
        queue_.push_back(monarch);
        Chat("Allegiance scanning on " + (host_.OwnName ? host_.OwnName() : std::string()) + " for Monarch " +
             monarch);
        if (skipKnown_) Chat("Building");
        for (const auto& record : records_) {
            if (shared::IsBlank(record)) continue;
            // Every name of every record is a candidate: the member's key name, its patron and its
            // vassals.
            for (const auto& part : shared::SplitText(record, ",")) {
                const std::string name = shared::Trim(part);
                if (name.empty()) continue;
                if (skipAsked_ && HasName(asked_, name)) continue;
                if (skipKnown_ && FindRecord(name) >= 0) continue;
                if (!Queued(name)) queue_.push_back(name);
            }
        }
        // Only the monarch is left to ask: every member named so far has a record.
        if (skipKnown_ && queue_.size() == 1 && !records_.empty()) {
            skipKnown_ = skipAsked_ = false;
            Chat("Have a record for all in allegiance ");
        }
        SaveQueue();
    } catch (const std::exception& e) {
        Debug(std::string("Exception in LoadToonToCheckList ") + e.what());
    }
}

// ---------------------------------------------------------------- the game's replies

void TAllegianceInfo::ChatStep(const std::string& text, int colour) {
    if (!active_) return;
    try {
        if (colour == 0) ParseReplyLine(text);
        // The busy answer is detected on colours 0 and 7, but only colour-0 lines are parsed as
        // reply lines.
        if ((colour == 0 || colour == 7) && ContainsText(text, "before using this command again")) retry_ = true;
    } catch (const std::exception& e) {
        Chat(std::string("Error Allegiance info ") + e.what());
        Debug(std::string("Error Allegiance info ") + e.what());
    }
}

void TAllegianceInfo::StatusStep(const std::string& text) {
    // Status lines only report here; they do not close a reply that is being collected.
    if (shared::StartsWithText(kNotMember, shared::Trim(text))) Chat("Not In Allegiance.");
}

void TAllegianceInfo::ParseReplyLine(const std::string& line) {
    // "Not a member" returns without touching collecting_, so an open reply stays open until the
    // end marker or the deadline.
    if (shared::StartsWithText(kNotMember, shared::Trim(line))) {
        Chat("Not In Allegiance");
        return;
    }
    // The end marker only acts while collecting, and CheckHeartBeat sends the same marker on
    // timeout. A reply with a break line is not stored; it is only announced for a retest.
    if (collecting_ && shared::StartsWithText(kEndOfReply, line)) {
        collecting_ = false;
        if (valid_)
            StoreRecord(recordName_, recordText_);
        else
            Chat("Invalid info. Will retest " + recordText_);
        recordName_.clear();
        recordText_.clear();
        return;
    }
    std::string text = line;
    // The header starts a new reply. Its subject (for "Allegiance information for Sir Bob:" the
    // subject is "Sir Bob") is then parsed as the first name line, so recordName_ becomes "Bob".
    if (shared::StartsWithText(kInfoHeader, line)) {
        collecting_ = true;
        valid_ = true;
        recordName_.clear();
        section_ = "TOON";
        std::string subject = line;
        subject.erase(0, kInfoHeader.size());
        subject = shared::ReplaceAll(subject, ":", "");
        subject_ = CleanReplyLine(subject);
        // The guess is confirmed when the header names exactly the guessed title plus the rest.
        // For the break "High Lord Bob", the request for "Bob" answers with "High Lord Bob", which
        // confirms the title "High Lord".
        if (guessing_ && shared::SameText(subject_, guessTitle_ + " " + guessRest_)) ConfirmGuess();
        text = subject_;
    }
    if (!collecting_) return;

    // Only "*" and line breaks go before the indent of a vassal line is looked at.
    const std::string raw = shared::RemoveLineBreaks(shared::ReplaceAll(text, "*", ""));
    std::string cleaned = shared::Trim(raw);
    if (shared::StartsWithText("Patron:", cleaned)) {
        // "Patron:" is 7 characters long; what follows is the patron's titled name.
        cleaned = shared::Trim(cleaned.substr(7));
        section_ = "PATRON";
    } else if (shared::StartsWithText("Vassals:", cleaned)) {
        section_ = "VASSAL";
        return;
    } else if (section_ == "VASSAL" && raw.rfind(kVassalIndent, 0) != 0) {
        return;
    }
    // Online and offline notices and society lines are skipped.
    if (cleaned.empty() || shared::EndsWithText("has come online.", cleaned) ||
        shared::EndsWithText("has gone offline.", cleaned) || ContainsText(cleaned, "MEMBERS OF THE SOCIETY"))
        return;

    // The first titled name becomes recordName_ and the record key; each later name is appended,
    // giving "Bob,Ann,Cy".
    if (const auto name = CutRankTitle(cleaned, titles_)) {
        if (recordName_.empty()) {
            recordName_ = *name;
            recordText_ = *name;
        } else {
            recordText_ += "," + *name;
        }
        return;
    }
    // The line starts with no known title.
    BreakLine(line, cleaned);
}

void TAllegianceInfo::BreakLine(const std::string& raw, const std::string& cleaned) {
    DailyLog("AllegianceBreak", subject_ + ":" + shared::RemoveLineBreaks(raw));
    // Every line with an unknown title spoils the reply, the first time and every time after: the reply
    // is never stored under another name of it.
    valid_ = false;
    if (!HasName(breaks_, cleaned)) breaks_.push_back(cleaned);
    // The reply's subject is queued again only once, so it will be asked about after the title is
    // learned.
    const std::string again = NameToRetest();
    if (!again.empty() && !Queued(again)) {
        queue_.push_back(again);
        SaveQueue();
    }
    Chat("Unknown Rank encountered. Let me know about it. Information stored in " + dat_ +
         "AllegianceBreak and AllegianceNewRankTitles.");
}

std::string TAllegianceInfo::NameToRetest() const {
    // With the subject "Odd Title Bob" and the asked name "Bob", no title cuts the subject, but it
    // ends with " Bob", so "Bob" is returned.
    if (const auto name = CutRankTitle(subject_, titles_)) return *name;
    if (!shared::IsBlank(askedName_) &&
        (shared::SameText(subject_, askedName_) || shared::EndsWithText(" " + askedName_, subject_)))
        return askedName_;
    return subject_;
}

// ---------------------------------------------------------------- guessing a title

void TAllegianceInfo::GuessStep() {
    // A new guess starts with the first break line as the untried rest.
    if (!guessing_) {
        guessTitle_.clear();
        guessRest_ = breaks_.front();
        guessing_ = true;
    }
    // Each step moves one word from guessRest_ to guessTitle_: "High Lord Bob" becomes ("High",
    // "Lord Bob"), then ("High Lord", "Bob"). Once the rest has no blank left, the guess is
    // abandoned.
    const auto blank = guessRest_.find(' ');
    if (blank == std::string::npos) {
        guessing_ = false;
        guessTitle_.clear();
        guessRest_.clear();
    } else {
        const std::string word = guessRest_.substr(0, blank);
        guessTitle_ = guessTitle_.empty() ? word : guessTitle_ + " " + word;
        guessRest_ = shared::Trim(guessRest_.substr(blank + 1));
    }
    // If the rest is the character's own name, the title is learned at once, with no request and
    // no new-title log.
    if (!guessRest_.empty() && host_.OwnName && shared::SameText(guessRest_, host_.OwnName())) {
        LearnTitle(shared::Trim(guessTitle_));
        guessRest_.clear();
    }
    // When no words are left, the break line is dropped without learning a title.
    if (shared::IsBlank(guessRest_)) {
        if (!breaks_.empty()) breaks_.erase(breaks_.begin());
        guessing_ = false;
        return;
    }
    // The rest is asked about; ParseReplyLine compares the reply's header with the guess.
    askedName_ = recordName_ = guessRest_;
    Request(guessRest_);
    replyDeadline_ = clock_.TickCount() + kReplyMs;
}

void TAllegianceInfo::ConfirmGuess() {
    // This removes the break line that was being guessed.
    if (!breaks_.empty()) breaks_.erase(breaks_.begin());
    guessing_ = false;
    const std::string title = shared::Trim(guessTitle_);
    if (LearnTitle(title))
        DailyLog("AllegianceNewRankTitles", "New Rank Title=" + title + " Toon=" + guessRest_ + " Race=? Rank-?");
    // Other break lines that start with the new title and a blank are dropped as well, since that
    // title now cuts them.
    breaks_.erase(std::remove_if(breaks_.begin(), breaks_.end(),
                                 [&](const std::string& b) { return shared::StartsWithText(title + " ", b); }),
                  breaks_.end());
    guessTitle_.clear();
    guessRest_.clear();
}

} // namespace plimo
