#pragma once
// TSpellCastClass: casts one spell on one target and follows the game's answers to learn whether the cast
// landed or failed and why, so that its caller can retry. A cast is Idle, then Waiting once sent, then
// Succeeded (a "You cast " line naming the spell) or Failed (a failure recognised), or it goes unanswered.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Clock.h"
#include "plugin/automation/MagicHost.h"

namespace plimo {

// What a line of the game says of a cast: the failure text it names, blank when none; success is set for a
// "You cast " line that names the spell (upper case ignored). Chat lines are read only when they are the
// game's own (IsGameLine), status lines always.
struct TCastLine {
    std::string Failure;
    bool Success = false;
    // A "You cast " line of another spell.
    bool OtherCast = false;
};
TCastLine ReadCastChatLine(const std::string& text, int colour, const std::string& spellName);
TCastLine ReadCastStatusLine(const std::string& text, const std::string& spellName);
// The failure text of a game error number (028A and 01C7); blank for one that is not a cast's.
std::string CastErrorText(int64_t type);

class TSpellCastClass {
public:
    // A cast without an answer for this long is no longer waited for.
    static constexpr uint64_t kAnswerMs = 6000;

    TSpellCastClass(IMagicHost& host, const platform::Clock& clock);

    std::function<void(const std::string&, int)> OnChat;
    std::function<void(const std::string&)> OnDebugLog;

    void ResetCast();
    void ClearFailure();
    void RetryCast();
    // Sends the cast; a new spell or target starts the retry count again, the same ones count a retry.
    int Cast(const std::string& caster, int flag, int32_t target, int32_t spell);

    // The game's answers (routed by the hub while a cast is waited for).
    void ChatText(const std::string& text, int colour);
    void StatusText(const std::string& text);
    void GameError(int64_t type);
    bool IsTooBusy() const;

    int32_t SpellId() const { return spellId_; }
    int32_t TargetId() const { return targetId_; }
    const std::string& SpellName() const { return spellName_; }
    bool Succeeded() const { return succeeded_; }
    bool Failed() const { return failed_; }
    const std::string& FailureText() const { return failureText_; }
    int RetryCount() const { return retryCount_; }
    int ResistCount() const { return resistCount_; }
    bool Waiting() const { return waiting_; }
    // Sent, not answered, and not yet given up on.
    bool InFlight() const;

private:
    void Fail(const std::string& text);
    void Answer(const TCastLine& line, const std::string& text);
    void Log(const std::string& text) const {
        if (OnDebugLog) OnDebugLog(text);
    }

    IMagicHost& host_;
    const platform::Clock& clock_;
    int32_t spellId_ = 0, targetId_ = 0;
    std::string caster_ = "0";
    int flag_ = 0;
    std::string spellName_;
    bool succeeded_ = false, failed_ = false, waiting_ = false;
    std::string failureText_;
    int retryCount_ = 0, resistCount_ = 0;
    uint64_t sentAt_ = 0;
};

} // namespace plimo
