// The portal bot on its own: what it reads of a chat line, the records it accepts, and its tick against a
// stand-in game (a heading, a combat mode, a spell caster answered by hand, a clock moved by hand).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "plugin/automation/MagicHost.h"
#include "plugin/automation/RiruveRavClass.h"
#include "plugin/automation/SpellCastClass.h"
#include "tests/support/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Only what the caster reads: the portal spells' names and the casts it sends.
struct Magic final : plimo::IMagicHost {
    Lines casts;
    int32_t CharacterId() override { return 7; }
    int VitalCurrent(int) override { return 100; }
    int VitalMax(int) override { return 100; }
    int SkillByName(const std::string&) override { return 300; }
    int SkillById(int32_t) override { return 300; }
    bool Learned(int32_t) override { return true; }
    std::vector<plimo::decal::Enchantment> Enchantments() override { return {}; }
    int ActionStance() override { return 0; }
    int CombatMode() override { return 8; }
    bool Busy() override { return false; }
    int64_t ItemCount(const std::string&) override { return 0; }
    int32_t FirstHealingKit() override { return 0; }
    std::optional<plimo::decal::SpellInfo> SpellById(int32_t id) override {
        plimo::decal::SpellInfo s;
        s.id = id;
        s.name = id == plimo::TRiruveRavClass::kPrimaryPortalSpell ? "Summon Primary Portal I"
                                                                    : "Summon Secondary Portal I";
        return s;
    }
    std::optional<plimo::decal::SpellInfo> SpellByName(const std::string&) override { return std::nullopt; }
    void Cast(int32_t spellId, int32_t target) override {
        casts.push_back(std::to_string(spellId) + " on " + std::to_string(target));
    }
    void UseOn(int32_t, int32_t) override {}
    void RestKey() override {}
    void PeaceMode() override {}
};

struct Bot {
    testsupport::TempDir dir;
    platform::ManualClock clock;
    Magic magic;
    plimo::TSpellCastClass caster{magic, clock};
    std::string own = "Bob";
    int mode = 1;
    double heading = 0;
    bool upkeepBusy = false;
    std::map<std::string, int64_t> items{{"Prismatic Taper", 40}, {"Lead Scarab", 3}};
    Lines said, chat, switched, faced;
    std::unique_ptr<plimo::TRiruveRavClass> bot;

    explicit Bot(const std::string& portalData = "0|1|Bob|1|Colo|in the south|\n0|2|Bob|2|Aerlinthe||90\n"
                                                 "0|3|Cara|1|Sanamar|the town|\n") {
        std::filesystem::create_directories(dir.Path() / "RiruveRav");
        testsupport::WriteAll(dir.File("RiruveRav/PortalData.txt"), portalData);
        plimo::TPortalBotHost host;
        host.OwnName = [this] { return own; };
        host.OwnId = [] { return 7; };
        host.CombatMode = [this] { return mode; };
        host.SetCombatMode = [this](int m) { mode = m; };
        host.Heading = [this] { return heading; };
        host.FaceHeading = [this](double h) { faced.push_back(std::to_string(static_cast<int>(h))); };
        host.UpkeepStep = [this] { return upkeepBusy; };
        host.RecoveryReady = [] { return true; };
        host.Caster = [this] { return &caster; };
        host.ItemCount = [this](const std::string& name) { return items.count(name) ? items[name] : 0; };
        host.ChatInput = [this](const std::string& text) { said.push_back(text); };
        host.SwitchCharacter = [this](const std::string& target) { switched.push_back(target); };
        host.Version = [] { return std::string("1.0"); };
        bot = std::make_unique<plimo::TRiruveRavClass>(host, clock, dir.File("RiruveRav/"));
        bot->OnChat = [this](const std::string& text, int) { chat.push_back(text); };
        bot->SetOn(true);
    }
    // A line of another player in the game's own form.
    void Speak(const std::string& name, const std::string& text, int type = 2) {
        const std::string link = "<Tell:IIDString:" + std::to_string(500 + name.size()) + ":" + name + ">" + name +
                                 "<\\Tell>";
        bot->ChatLine(link + (type == 3 ? " tells you, \"" : " says, \"") + text + "\"", type);
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(1000);
            bot->BotTick();
        }
    }
    Lines TakeSaid() {
        Lines out;
        out.swap(said);
        return out;
    }
};

} // namespace

TEST(PortalBot, ReadsSpeakersAndMessagesAsTheGameWritesThem) {
    struct Case {
        std::string line;
        int type;
        bool spoken;
        std::string id, name, message;
    };
    const std::vector<Case> cases = {
        {"<Tell:IIDString:1342177290:Dana Lee>Dana Lee<\\Tell> says, \"Colo\"", 2, true, "1342177290", "Dana Lee", "Colo"},
        {"<Tell:IIDString:1342177291:Eli>Eli<\\Tell> tells you, \"WhereTo?\"", 3, true, "1342177291", "Eli", "!WhereTo?"},
        {"[Allegiance] <Tell:IIDString:12:Fay>Fay<\\Tell> says, \"!WhereTo\"", 18, true, "12", "Fay", "!WhereTo"},
        {"Gus says, \"comps\"", 2, true, "", "Gus", "comps"},
        // The character's own speech and tells are not a player asking.
        {"You say, \"Colo\"", 2, false, "", "", ""},
        {"You tell Eli, \"hi\"", 3, false, "", "", ""},
    };
    for (const auto& c : cases) {
        const auto spoken = plimo::ReadSpokenLine(c.line, c.type);
        ASSERT_EQ(spoken.has_value(), c.spoken) << c.line;
        if (!spoken) continue;
        EXPECT_EQ(spoken->Id, c.id) << c.line;
        EXPECT_EQ(spoken->Name, c.name) << c.line;
        EXPECT_EQ(spoken->Message, c.message) << c.line;
    }
}

TEST(PortalBot, MergesValidRecordsAndRefusesOnesThatWouldClickNothing) {
    Bot b("");
    struct Case {
        std::string command;
        bool stored;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"/pb primary,0,2,Colo,south,45", true, "Added portal information."},
        {"/pb primary,,2,Colo,north,", true, "updated portal information."},
        {"/pb secondary,0,,Aerlinthe,,", false, "Invalid number for ToonNumber. For Bob: \"\" is not 1, 2, 3, ... 14"},
        {"/pb secondary,0,0,Aerlinthe,,", false, "Invalid number for ToonNumber. For Bob: \"0\" is not 1, 2, 3, ... 14"},
        {"/pb secondary,0,two,Aerlinthe,,", false,
         "Invalid number for ToonNumber. For Bob: \"two\" is not 1, 2, 3, ... 14"},
        {"/pb secondary,0,2,Aerlinthe,,400", false, "Invalid CastDirection: \"400\" is not 0..360"},
    };
    for (const auto& c : cases) {
        const size_t before = b.bot->Records().size();
        b.chat.clear();
        b.bot->Command(c.command);
        ASSERT_FALSE(b.chat.empty()) << c.command;
        EXPECT_EQ(b.chat.back(), c.said) << c.command;
        if (!c.stored) {
            EXPECT_EQ(b.bot->Records().size(), before) << c.command;
        }
    }
    // The blank ACQ# became "0"; the record replaced the first one of its type.
    EXPECT_EQ(testsupport::ReadAll(b.dir.File("RiruveRav/PortalData.txt")), "0|2|Bob|1|Colo|north|\r\n");
}

// A record naming a place beyond the selection screen's slots would send every restart of the bot to a
// character switch that can never happen: it is refused when the file is read, and the others stay.
TEST(PortalBot, ARecordBeyondTheCharacterSlotsIsRefusedWhenRead) {
    Bot b("0|20|Bob|1|Colo||\n0|14|Bob|2|Aerlinthe||\n");
    b.bot->LoadPortalData(); // again, now that its chat is heard
    ASSERT_EQ(b.bot->Records().size(), 1u);
    EXPECT_EQ(b.bot->Records()[0].TieName, "Aerlinthe");
    EXPECT_NE(std::find(b.chat.begin(), b.chat.end(),
                        "Portal record left out: ToonNumber 20 of Bob is not a place on the selection screen (1 to 14)."),
              b.chat.end());
    b.chat.clear();
    b.bot->Command("/pb primary,0,15,Colo,,");
    EXPECT_EQ(b.chat.back(), "Invalid number for ToonNumber. For Bob: \"15\" is not 1, 2, 3, ... 14");
}

TEST(PortalBot, AnswersWhereToAndCompsAndKeepsOneRequestPerPlayer) {
    Bot b;
    b.bot->Command("/pb location Yaraq");
    b.Speak("Eli", "!WhereTo", 3);
    b.Speak("Gus", "comps");
    // Two players nearby each get their own request; the same player asking again is told so.
    b.Speak("Dana", "colo");
    b.Speak("Fay", "Colo");
    b.Speak("Dana", "Aerlinthe");
    EXPECT_EQ(b.TakeSaid(), (Lines{"Request for Colo portal acknowledged. -b-", "Request for Colo portal acknowledged. -b-",
                                   "Already have a request for Aerlinthe portal. -b-"}));
    ASSERT_EQ(b.bot->WorkQueue().size(), 2u);
    EXPECT_EQ(b.bot->WorkQueue()[0].first, "0:Dana");
    EXPECT_EQ(b.bot->WorkQueue()[1].first, "0:Fay");
    // Replies go out one a tick (the casting of the first request goes on beside them).
    b.upkeepBusy = true; // hold the work: only replies
    b.Tick(3);
    EXPECT_EQ(b.TakeSaid(), (Lines{"@tell Eli, List of portals: Colo in the south, Aerlinthe , Sanamar the town",
                                   "@tell Eli, I'm located at Yaraq",
                                   "I currently have 40 Tapers, 0 Platinum Scarab, 0 Pyreal Scarab, 0 Gold Scarab, "
                                   "0 Silver Scarab, 0 Copper Scarab, 0 Iron Scarab, 3 Lead Scarab"}));
    EXPECT_EQ(testsupport::ReadAll(b.dir.File("RiruveRav/WorkQueue.dat")), "0:Dana|Colo\r\n0:Fay|Colo\r\n");
}

TEST(PortalBot, HoldsAPlayerToAFewMessagesAMinute) {
    Bot b;
    for (int i = 0; i < 8; ++i) b.Speak("Spammer", "help");
    b.upkeepBusy = true;
    b.Tick(10);
    EXPECT_EQ(b.TakeSaid().size(), static_cast<size_t>(plimo::TRiruveRavClass::kMessagesPerMinute));
    b.clock.Advance(61000);
    b.Speak("Spammer", "help");
    b.Tick();
    EXPECT_EQ(b.TakeSaid().size(), 1u);
}

TEST(PortalBot, TurnsThenCastsAndEndsTheRequestWhenThePortalStands) {
    Bot b;
    b.heading = 70; // 20 degrees off the secondary portal's 90
    b.Speak("Dana", "Aerlinthe");
    b.TakeSaid();
    b.Tick();
    EXPECT_EQ(b.faced, Lines{"90"});
    EXPECT_TRUE(b.magic.casts.empty());
    b.heading = 88;
    b.Tick(); // not in magic mode yet
    EXPECT_EQ(b.mode, 8);
    b.Tick();
    EXPECT_EQ(b.magic.casts, Lines{"2648 on 7"});
    EXPECT_EQ(b.TakeSaid(), Lines{"Casting portal to Aerlinthe at 90 degrees. -b-"});
    b.caster.ChatText("You cast Summon Secondary Portal I on yourself", 7);
    b.Tick();
    EXPECT_TRUE(b.bot->WorkQueue().empty());
    EXPECT_FALSE(b.bot->Casting());
    EXPECT_EQ(b.magic.casts.size(), 1u);
}

TEST(PortalBot, RetriesAFizzleReportsMissingComponentsAndTimesOutASilentCast) {
    Bot b;
    b.mode = 8;
    b.Speak("Dana", "Colo");
    b.Speak("Fay", "Colo");
    b.Speak("Gus", "Colo");
    b.TakeSaid();
    b.Tick();
    ASSERT_EQ(b.magic.casts.size(), 1u);
    EXPECT_EQ(b.TakeSaid(), Lines{"Casting portal to Colo -b-"});
    b.caster.GameError(0x402); // fizzled
    b.Tick();
    EXPECT_EQ(b.magic.casts.size(), 2u);
    EXPECT_NE(std::find(b.chat.begin(), b.chat.end(), "Recast from failure. Your spell fizzled. Recast"), b.chat.end());
    b.caster.GameError(1024); // the components ran out
    b.Tick();
    EXPECT_EQ(b.bot->WorkQueue().size(), 2u);
    Lines said = b.TakeSaid();
    EXPECT_EQ(said, Lines{"doh...out of comps. -b-"});
    // The next request is cast; the game never answers it: 6 s later it is given up.
    b.Tick(2); // the comps report, then the next cast
    ASSERT_EQ(b.magic.casts.size(), 3u);
    b.Tick(6);
    EXPECT_NE(std::find(b.chat.begin(), b.chat.end(), "Timed out"), b.chat.end());
    EXPECT_EQ(b.bot->WorkQueue().size(), 1u);
}

TEST(PortalBot, HandsARequestForAnotherCharactersPortalToThatCharacter) {
    Bot b;
    b.Speak("Dana", "Sanamar");
    b.TakeSaid();
    b.Tick();
    EXPECT_EQ(b.TakeSaid(), Lines{"brb. Requested portal is on Cara. -b-"});
    EXPECT_EQ(b.switched, Lines{"TOON3"});
    EXPECT_EQ(testsupport::ReadAll(b.dir.File("RiruveRav/PortalToonSwitch.tmp")), "0|TOON3");
    EXPECT_FALSE(b.bot->On());
    // The status file still says on: the next character takes the request up.
    EXPECT_TRUE(b.bot->StatusSaysOn());
    EXPECT_EQ(testsupport::ReadAll(b.dir.File("RiruveRav/WorkQueue.dat")), "0:Dana|Sanamar\r\n");

    // A portal on another account's character: the launcher goes on to the next account.
    Bot other("1|1|Bob|1|Colo||\n2|1|Cara|1|Sanamar||\n");
    other.Speak("Dana", "Sanamar");
    other.Tick();
    EXPECT_EQ(other.switched, Lines{"NEXTACCOUNT"});
}
