// The simulated game's social side without a plugin: what the player sees of "/allegiance info", the friends
// list commands, tells, and handing trophies in to NPCs.
#include <gtest/gtest.h>

#include "plugin/host/decal/ChatKinds.h"
#include "plugin/host/decal/GameMessages.h"
#include "sim/Scenario.h"
#include "sim/SimGame.h"
#include "sim/SimServices.h"

using namespace acsim;
namespace msg = plimo::decal::msg;
namespace chat = plimo::decal::chat;

namespace {

// The server's allegiance messages as the client's echo filter passes them on.
class AllegianceListener : public plimo::decal::IEchoEvents {
public:
    void OnEchoServer(const plimo::decal::IMessage2& m) override {
        // Only allegiance game events count, so sizes is the history of allegiance sizes the
        // character heard.
        if (m.Type() == msg::GameEvent && m.Long("event") == msg::event::Allegiance)
            sizes.push_back(m.Long("allegianceSize"));
    }
    std::vector<int64_t> sizes;
};

struct Social {
    SimGame game;
    AllegianceListener listener;
    Social() {
        LoadScenarioFile(std::string(PLM_SCENARIO_DIR) + "/social.json", game);
        // Advising before Login is what lets the first test see the size sent at login.
        game.Host().Echo().Advise(&listener);
        game.Login("Alpha");
        game.Run(5000);
        // Clears the login output, so the first Lines call returns only what the test itself
        // caused.
        game.Rec().Clear();
    }
    // The chat lines the game showed since the last call, as "colour: text" (line breaks shown as "|").
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const auto& r : game.Rec().All()) {
            // Only game chat and status records are kept; status lines are labelled "status",
            // others by colour, e.g. colour 0 with text "Hi\n" gives "0: Hi|".
            if (r.kind != "gamechat" && r.kind != "status") continue;
            std::string text = r.text;
            for (char& c : text)
                if (c == '\n') c = '|';
            out.push_back((r.kind == "status" ? std::string("status") : std::to_string(r.colour)) + ": " + text);
        }
        // Clearing after reading means each call returns only what came since the previous one.
        game.Rec().Clear();
        return out;
    }
    plimo::decal::ICharacterStats& Stats() { return *game.Host().Site2().CharacterStats(); }
};

using Lines = std::vector<std::string>;

} // namespace

TEST(SimAllegiance, InfoAnswersWithTitledPatronAndIndentedVassalsAsBroadcastLines) {
    Social s;
    ASSERT_EQ(s.listener.sizes, (std::vector<int64_t>{30})); // at login
    s.game.Say("/allegiance info alpha");
    s.game.Run(1000);
    // Alpha's vassals hold ranks 1 and 2, so she holds rank 2; Mira (two vassals of rank 2) holds rank 3.
    EXPECT_EQ(s.Lines(), (Lines{"0: Allegiance information for Baronet Alpha:|", "0: Patron: Baroness Mira Sund|",
                                "0: Vassals:|", "0:       Yeoman Fenna Roe|", "0:       Baronet Garrick Stone|"}));
    // What the character-stats service says of the character itself.
    EXPECT_EQ(s.Stats().MonarchName(), "Old Harl");
    EXPECT_EQ(s.Stats().PatronName(), "Mira Sund");
    EXPECT_EQ(s.Stats().VassalNames(), (std::vector<std::string>{"Fenna Roe", "Garrick Stone"}));
    EXPECT_EQ(s.Stats().Followers(), 5);
    EXPECT_EQ(s.Stats().AllegianceName(), "Frost Wardens");

    // The server makes the character wait between two requests.
    s.game.Run(10000);
    s.game.Say("@allegiance info Old Harl");
    s.game.Run(1000);
    EXPECT_EQ(s.Lines(), (Lines{"0: You must wait 19 seconds before using this command again.|"}));
    // 20 more seconds passes the remaining 19, so the next request is answered.
    s.game.Run(20000);
    s.game.Say("/allegiance info Old Harl");
    s.game.Run(1000);
    EXPECT_EQ(s.Lines(), (Lines{"0: Allegiance information for Baron Old Harl:|", "0: Vassals:|",
                                "0:       Baroness Mira Sund|", "0:       Baronet Kell Vane|",
                                "0:       Baronet Oswin Rook|"}));
}

TEST(SimAllegiance, AMemberWhoBreaksAwayTakesItsVassalsAndTitlesFollowTheScenario) {
    Social s;
    auto step = [&](const char* action, const char* target, const char* text) {
        ScriptStep st;
        st.action = action;
        st.target = target;
        st.text = text;
        RunStep(st, s.game);
    };
    // Breaking Corin Ash away drops the size heard from 30 to 27 in the check below, a loss of
    // three members.
    step("break", "Corin Ash", "");
    step("title", "Idris Qal", "Grand Vizier");
    // The character hears of its allegiance's new size.
    EXPECT_EQ(s.listener.sizes.back(), 27);

    s.game.Say("/allegiance info Tamsin Hale");
    // Each 31-second run outlasts the 30-second wait, so the next two requests are both answered.
    s.game.Run(31000);
    s.game.Say("/allegiance info Corin Ash");
    s.game.Run(31000);
    s.game.Say("/allegiance info Idris Qal");
    s.game.Run(1000);
    // Only one second after the Idris request, so the reply is the wait message with 29 seconds,
    // not a lookup of the name.
    s.game.Say("/allegiance info Nobody");
    s.game.Run(1000);
    EXPECT_EQ(s.Lines(), (Lines{"0: Allegiance information for Yeoman Tamsin Hale:|", "0: Patron: Baronet Mira Sund|",
                                "0: Vassals:|", "0:       Yeoman Dara Wynn|",
                                "status: That person is not a member of your allegiance!",
                                "0: Allegiance information for Grand Vizier Idris Qal:|", "0: Patron: Baronet Kell Vane|",
                                "0: Vassals:|", "0:       Sayyida Layla Dune|", "0:       Sayyid Omar Vell|",
                                "0: You must wait 29 seconds before using this command again.|"}));
}

TEST(SimFriends, ListsAreSystemLinesAndAddsAreCheckedByTheServer) {
    Social s;
    s.game.Say("/friends");
    s.game.Run(100);
    s.game.Say("/friends old");
    s.game.Run(100);
    // The lowercase "nessa grey" comes back as "Nessa Grey", so the server matches names without
    // regard to case and reports the stored spelling.
    for (const char* name : {"nessa grey", "Bram Cole", "No Such Person"}) {
        s.game.Say(std::string("/friends add ") + name);
        s.game.Run(500);
    }
    s.game.Say("/friends remove Mira Sund");
    s.game.Run(500);
    // The tell's text copies a friends line but arrives in colour 3 behind the sender's link, so
    // the expectation tells listings from tells.
    s.game.Tell("Evil Bob", "Your friends:");
    EXPECT_EQ(s.Lines(), (Lines{"5: Your friends:|", "5: Mira Sund (Online)|", "5: Bram Cole|",
                                "5: Here is the list of people you had on your old friends list:|Jun Tao|Bram "
                                "Cole|Nessa Grey|",
                                "5: Nessa Grey has been added to your friends list.|",
                                "5: Bram Cole is already on your friends list.|", "5: That character does not exist.|",
                                "5: Mira Sund has been removed from your friends list.|",
                                "3: " + s.game.PlayerLink("Evil Bob") + " tells you, \"Your friends:\""}));
    // After the remove and the single accepted add, only Bram Cole and Nessa Grey remain, in this
    // order.
    EXPECT_EQ(s.game.World().Character("Alpha")->friends, (std::vector<std::string>{"Bram Cole", "Nessa Grey"}));
}

TEST(SimHandIn, AnNpcTakesWhatItWantsWithAStatusLineAndHandsTheRestBack) {
    Social s;
    // Returns the id of the first carried object with that name, or 0 if none matches.
    auto item = [&](const char* name) {
        for (auto* o : s.game.World().CarriedBy(*s.game.Current()))
            if (o->name == name) return o->id;
        return 0;
    };
    const int32_t eye = item("Mukkir Biaka Eye"), sword = item("Iron Sword");
    s.game.Give(eye, 2100000101);
    s.game.Run(500);
    s.game.Give(sword, 2100000101);
    s.game.Run(500);
    EXPECT_EQ(s.Lines(), (Lines{"status: You give The Deep Mukkir Biaka Eye.",
                                "status: The Deep is not interested in your Iron Sword."}));
    // The accepted eye is gone from the world altogether, while the refused sword stays carried by
    // the character.
    EXPECT_EQ(s.game.World().Object(eye), nullptr);
    EXPECT_TRUE(s.game.World().IsCarriedBy(*s.game.World().Object(sword), *s.game.Current()));
}
