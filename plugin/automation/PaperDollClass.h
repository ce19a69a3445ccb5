#pragma once
// TPaperDollClass: photographs armour as it looks when worn. The giver hands its armour, piece by piece, to
// the receiver and puts each piece back where it was when it comes back; the receiver wears each piece it is
// handed, captures the paper-doll rectangle of the game window, sends the picture to the companion and gives
// the piece back. Every wait has a time-out: a piece that does not come back, cannot be worn or cannot be
// returned is reported and the job goes on.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plugin/display/DyeColours.h"
#include "plugin/host/ObjectRoutines.h"
#include "plugin/host/PluginContext.h"

namespace plimo {

class TPackClass;

class TPaperDollClass {
public:
    static constexpr uint64_t kStepMs = 1000, kActionMs = 3000;
    // The giver waits this long for a piece to come back; the receiver tries this often to give one back.
    static constexpr uint64_t kReturnTimeoutMs = 120000;
    static constexpr int kGiveBackTries = 10;

    explicit TPaperDollClass(TPluginContext& ctx);

    bool Enabled() const { return enabled_; }
    bool Receiver() const { return receiver_; }
    bool Giver() const { return giver_; }
    int ToDoCount() const { return static_cast<int>(todo_.size()); }
    struct TCapture {
        int X = 765, Y = 55, Width = 115, Height = 217;
    };
    TCapture Capture;

    void SetGiver(bool on);
    void SetReceiver(bool on);
    void SetCaptureArea(int x, int y, int width, int height);
    // One capture into "PaperDoll/" + name + ".bmp"; with an item, the picture goes to the companion
    // (message 45) under its id. Answers the picture (empty when nothing was captured).
    std::string SavePaperDoll(const TCapture& area, const std::string& name, int32_t itemId = 0);
    // The character switching's paper-doll job: the named partner is selected and the giver role starts.
    void StartGiverWithPartner(const std::string& partner);

    // ---- what the game tells
    // A chat line of the game (colour as the game gave it).
    void ChatText(const std::string& text);
    void ObjectCreated(int32_t id, const std::string& name);
    // The game shows an object's new look (a player put something on or took it off): the giver
    // photographs the partner once it is seen wearing the piece handed to it.
    void LookChanged(const TAppearance& look);
    // The game has put an item on this character: the receiver takes its picture at the next step.
    void Wielded(int32_t id);
    void PaperDollTick();
    void Command(const std::string& text);

    std::function<TPackClass*()> Packs;
    // The dye colour system's records of the items' looks (none: the colour key has zeros).
    std::function<const TColorSystemClass*()> Colours;
    // The giver role has ended by itself (the character switching goes on).
    std::function<void()> OnGiverDone;

    // The giver and item of a hand-over line of the game ("Zed gives you Leather Cap."); nothing for any
    // other line, a player's speech that quotes one included.
    struct THandOver {
        std::string Giver, Item;
    };
    static std::optional<THandOver> ParseHandOver(const std::string& text);

private:
    struct TReceived {
        int32_t Id = 0;
        std::string CreatedName, ChatName;
        int32_t GiverId = 0;
        std::string GiverName;
    };
    struct TToDo {
        int32_t Id = 0;
        int64_t Container = 0, Slot = 0, Worn = 0;
    };
    void Match();
    void ReceiverStep(uint64_t now);
    void GiverStep(uint64_t now);
    void NextItem();
    // The piece is back in its place: its picture goes to the companion now that the piece is the
    // character's again, then the next piece.
    void PieceBack(int32_t id);
    void SendPicture(int32_t id, const std::string& picture);
    void GiverDone(const std::string& line);
    bool Carried(int32_t id) const;
    bool Wearing(int32_t id) const;
    std::string ColourKey(int32_t id) const;
    bool LookShows(const TAppearance& look, int32_t id) const;
    void Line(const std::string& text) const { ctx_.WTC(text); }

    TPluginContext& ctx_;
    TObjectRoutines routines_;
    bool enabled_ = false, receiver_ = false, giver_ = false;
    uint64_t nextStep_ = 0;
    // Receiver.
    std::vector<TReceived> received_;
    std::optional<THandOver> pending_;
    int32_t pendingGiverId_ = 0;
    int32_t lastCreated_ = 0;
    std::string lastCreatedName_;
    int stage_ = 0, tries_ = 0;
    TReceived current_;
    // Giver.
    std::vector<TToDo> todo_;
    int32_t target_ = 0;
    bool waiting_ = false, firstMove_ = true;
    // The piece handed out has been seen on the partner and photographed.
    bool captured_ = false;
    std::string heldPicture_;
    int giveAttempts_ = 0;
    uint64_t waitingSince_ = 0;
    std::string currentName_;
};

} // namespace plimo
