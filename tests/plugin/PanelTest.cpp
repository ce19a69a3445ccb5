// The panel: its view text, the 67 bound controls, their events reaching the hub, and binding that
// survives a control that will not bind or let go.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "plugin/host/PanelView.h"
#include "sim/SimView.h"
#include "tests/plugin/PluginFixture.h"

using namespace plugintest;
using plimo::decal::ControlKind;

TEST(PanelView, LoadsWithEveryPageAndAll67ControlsResolveToTheirKinds) {
    // The version passed in ends up in the view title.
    const std::string xml = plimo::BuildPanelViewXml("1.2.3.4");
    // rfind from position 0 only matches at the start, so the XML declaration must come first.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>", 0), 0u);
    acsim::SimView view(xml);
    EXPECT_EQ(view.Title(), "Plimo 1.2.3.4");
    EXPECT_EQ(view.Width(), 350);
    EXPECT_EQ(view.Height(), 340);
    // Each binding's view name must resolve in the loaded view to a control of the same kind as
    // the binding declares.
    ASSERT_EQ(plimo::BoundControls().size(), 67u);
    for (const auto& c : plimo::BoundControls()) {
        auto* control = view.Control(c.ViewName);
        ASSERT_NE(control, nullptr) << c.ViewName;
        EXPECT_EQ(control->Kind(), c.Kind) << c.ViewName;
    }
    // Controls on a page of an inner notebook report their page as "outer/inner"; single-level
    // pages give just one name.
    const std::map<std::string, std::string> pages = {{"checkboxChiefEnable", "Chef/Main"},
                                                      {"ButtonChiefSaveXML", "Chef/Options"},
                                                      {"checkboxSpam", "Ubers"},
                                                      {"TheInventoryItems", "Inventory/Main"},
                                                      {"InventoryMeter", "Inventory/Options"},
                                                      {"ButtonSortTornPieces", "Misc"},
                                                      {"LabelFriendsInfo", "Friends"},
                                                      {"CheckboxRareBrillTimerEnable", "Huds"},
                                                      {"DecalListTies", "Ties"}};
    for (const auto& [name, page] : pages)
        EXPECT_EQ(view.Find(name)->page, page) << name;

    const auto* edit = view.Find("EditLifestone");
    EXPECT_EQ(edit->attributes.at("fontsize"), "16");
    EXPECT_EQ(edit->attributes.at("imageportalsrc"), "4776");
    EXPECT_EQ(edit->attributes.at("textcolor"), "16777215");
    EXPECT_EQ(view.Find("LabelRunToInfo")->attributes.at("fontstyle"), "bold");
    EXPECT_EQ(view.Static("LabelRunToInfo")->Text(),
              "In Chat can do /RunTo 23.N, 45E  to set and /RunTo to clear.");
    EXPECT_EQ(view.Find("InventoryMeter")->attributes.at("maxvalue"), "100");
    EXPECT_EQ(view.List("TheInventoryItems")->ColumnCount(), 3);
    EXPECT_EQ(view.PushButton("ButtonADDFavorite")->Text(), "Add Fav");
    EXPECT_EQ(view.Find("Notebook2")->attributes.at("height"), "400");
    EXPECT_EQ(view.Find("Notebook1")->page, ""); // the outer notebook keeps the name
    EXPECT_EQ(view.Find("LabelFriendsInfo")->attributes.at("text"), "Sorta helps with Friends Panel atm. :)");
}

TEST(PanelView, BoundControlsReachTheHubAndTheirOptionsSurviveARestart) {
    PluginFixture f;
    f.LoginAndWait("Alpha");
    // After login, every control the hub holds is bound to its panel control.
    for (size_t i = 0; i < f.Hub()->Controls().Count(); ++i)
        EXPECT_TRUE(f.Hub()->Controls().At(i).Connected()) << f.Hub()->Controls().At(i).Binding().ViewName;
    // The hub looks controls up by their binding name, which may differ in case from the view's
    // name for the same control.
    EXPECT_EQ(f.Hub()->Controls().Find("ButtonAddFavorite")->Control()->Name(), "ButtonADDFavorite");
    // The configuration was applied to the panel.
    EXPECT_TRUE(f.game.View()->Checkbox("checkboxUbersEnable")->Checked());
    EXPECT_FALSE(f.game.View()->Checkbox("CheckboxPPLShowHealth")->Checked());
    EXPECT_EQ(f.game.View()->Edit("EditUntilManaQTY")->Text(), "0");

    f.game.ToggleCheckbox("checkboxUbersEnable");
    f.game.ToggleCheckbox("CheckboxPPLShowHealth");
    f.game.TypeInto("EditBelowHealthQTY", "45");
    f.game.TypeInto("EditUntilManaQTY", "lots");
    f.game.ChooseChoice("ChoiceChiefHealVia", 2);
    // Options are stored at fixed line positions: 3 and 21 hold the two boxes as NAME=TRUE/FALSE,
    // 9 holds the typed health number, 15 holds the mana number, where non-numeric text such as
    // "lots" is stored as "0", and 1 holds the choice index.
    const auto& lines = f.Hub()->AppConfigClass()->Lines();
    EXPECT_EQ(lines[3], "UbersEnable=FALSE");
    EXPECT_EQ(lines[21], "PPLShowHealth=TRUE");
    EXPECT_EQ(lines[9], "45");
    EXPECT_EQ(lines[15], "0");
    EXPECT_EQ(lines[1], "2");
    // The file name joins the character and server names: "Alpha" + "Of" + "Frostfell" +
    // "PlimoConfig.dat".
    const std::string file = f.folder + "Config/AlphaOfFrostfellPlimoConfig.dat";
    EXPECT_NE(testsupport::ReadAll(file).find("UbersEnable=FALSE\r\n"), std::string::npos); // written at once

    // Logging out and back in reloads the panel from that file, so the changed values come back.
    f.game.Logout();
    f.game.Run(2000);
    f.LoginAndWait("Alpha");
    EXPECT_FALSE(f.game.View()->Checkbox("checkboxUbersEnable")->Checked());
    EXPECT_TRUE(f.game.View()->Checkbox("CheckboxPPLShowHealth")->Checked());
    EXPECT_EQ(f.game.View()->Edit("EditBelowHealthQTY")->Text(), "45");
    EXPECT_EQ(f.game.View()->Choice("ChoiceChiefHealVia")->Selected(), 2);
}

namespace {
// A view whose controls a test can make fail.
class FakeControl final : public plimo::decal::IPushButton {
public:
    // One class serves every kind: the binding's kind is simply reported back, which is all the
    // binding code checks.
    explicit FakeControl(std::string name, ControlKind kind) : name_(std::move(name)), kind_(kind) {}
    std::string Name() const override { return name_; }
    ControlKind Kind() const override { return kind_; }
    // When failAdvise is set, the throw leaves sink null; the message text, with its leading
    // space, is appended to the hub's log line.
    void Advise(plimo::decal::IControlEvents* s) override {
        if (failAdvise) throw std::runtime_error(" refused");
        sink = s;
    }
    // A failing Unadvise keeps the sink set, which the test later relies on.
    void Unadvise(plimo::decal::IControlEvents*) override {
        if (failUnadvise) throw std::runtime_error(" stuck");
        sink = nullptr;
    }
    std::string Text() const override { return {}; }
    void SetText(const std::string&) override {}
    // Firing with no sink does nothing.
    void Fire() {
        if (sink) sink->OnChange(*this);
    }
    plimo::decal::IControlEvents* sink = nullptr;
    bool failAdvise = false, failUnadvise = false;

private:
    std::string name_;
    ControlKind kind_;
};

class FakeView final : public plimo::decal::IView {
public:
    // One control per binding, keyed by view name; Control gives null for a name it does not hold.
    FakeView() {
        for (const auto& c : plimo::BoundControls())
            controls[c.ViewName] = std::make_unique<FakeControl>(c.ViewName, c.Kind);
    }
    std::string Title() const override { return "fake"; }
    plimo::decal::IControl* Control(const std::string& name) override {
        auto it = controls.find(name);
        return it == controls.end() ? nullptr : it->second.get();
    }
    std::map<std::string, std::unique_ptr<FakeControl>> controls;
};
} // namespace

TEST(PanelBinding, OneControlThatFailsNeitherLeavesOthersUnboundNorKeepsAFreedHub) {
    platform::InProcessTransport transport;
    FakeView view;
    view.controls["EditLS"]->failAdvise = true;
    view.controls["checkboxSpam"]->failUnadvise = true;
    std::vector<std::string> log;
    auto logger = [&](const std::string& line) { log.push_back(line); };
    {
        // The hub lives only inside this block, so it is destroyed before the stray event is fired
        // below.
        plimo::TDecalComponents hub(transport, platform::RealClock::Instance());
        // One refusal costs one control: the other 66 bind, and the loop carries on past the
        // failure to the end of the list.
        EXPECT_EQ(hub.Controls().ConnectAll(view, logger), 66);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], "Error connecting to MainView control refused");
        EXPECT_FALSE(hub.Controls().Find("EditLS")->Connected());
        EXPECT_TRUE(hub.Controls().Find("EditLifestone")->Connected());
        EXPECT_TRUE(hub.Controls().Find("DecalListTies")->Connected()); // the last one too

        // The result is 1, the one control that would not let go; its log line joins the prefix,
        // the name and the thrown text, hence the double space.
        EXPECT_EQ(hub.Controls().DisconnectAll(logger), 1);
        EXPECT_EQ(log.back(), "Exception MyReleaseView checkboxSpam  stuck");
        // Every other sink is cleared, including that of the control that never bound.
        for (const auto& [name, control] : view.controls) {
            if (name != "checkboxSpam") {
                EXPECT_EQ(control->sink, nullptr) << name;
            }
        }
        EXPECT_NE(view.controls["checkboxSpam"]->sink, nullptr);
    }
    // The hub is gone; the control that kept its sink reaches nothing (and nothing freed).
    view.controls["checkboxSpam"]->Fire();
}

namespace {
// A site whose view loader fails; everything else is the simulated client's.
class NoViewSite final : public plimo::decal::IPluginSite2, public plimo::decal::IPluginSite {
public:
    // Everything is forwarded to the simulated site except the view: LoadView gives null and
    // ReleaseView does nothing.
    explicit NoViewSite(plimo::decal::IPluginSite2& inner) : inner_(inner) {}
    void* Object(const std::string& path) override { return inner_.Object(path); }
    plimo::decal::IACHooks* Hooks() override { return inner_.Hooks(); }
    intptr_t GameWindow() override { return inner_.GameWindow(); }
    void RegisterSinks(plimo::decal::IWindowsMessageSink* sink) override { inner_.RegisterSinks(sink); }
    // Returning this rather than the inner site makes the plugin's view requests reach the failing
    // LoadView.
    plimo::decal::IPluginSite* Site() override { return this; }
    std::unique_ptr<plimo::decal::IInputBuffer> CreateInputBuffer(const std::string& id) override {
        return inner_.CreateInputBuffer(id);
    }
    plimo::decal::IHostSystem& System() override { return inner_.System(); }
    std::unique_ptr<plimo::decal::IFont> CreateFont(const std::string& face, int size) override {
        return inner_.CreateFont(face, size);
    }
    plimo::decal::IView* LoadView(const std::string&) override { return nullptr; }
    void ReleaseView(plimo::decal::IView*) override {}

private:
    plimo::decal::IPluginSite2& inner_;
};
} // namespace

TEST(PanelBinding, AViewThatFailsToLoadIsReportedAndThePluginRunsOnWithoutIt) {
    PluginFixture f;
    f.game.ShowSelectionScreen("acct");
    NoViewSite site(f.game.Host().Site2());
    plimo::TVordaPlimo3 plugin(f.transport);
    // Initialize reports the missing view as a failure, yet it still builds the hub and starts its
    // timer, leaving the panel controls unbound.
    EXPECT_EQ(plugin.Initialize(&site), plimo::kUnexpectedFailure);
    ASSERT_NE(plugin.Hub(), nullptr);
    EXPECT_TRUE(plugin.Hub()->TimerEnabled());
    EXPECT_EQ(plugin.Hub()->Controls().Find("checkboxSpam")->Control(), nullptr);
    f.game.Run(3000);
    // Terminate still succeeds and unregisters every sink the plugin registered.
    EXPECT_EQ(plugin.Terminate(), 0);
    EXPECT_EQ(f.game.Host().SinkCount(), 0u);
    f.game.Host().DropSinks();
}

// Every handler the hub and its subsystems register answers a control of the panel, and every bound control,
// pressed once as the player would (a button clicked, a box ticked, a choice made, a text typed, a list row
// clicked), reaches its handler without an error; a button that nothing answers would do nothing at all.
TEST(PanelView, EveryHandlerAnswersABoundControlAndEveryControlCanBePressedOnce) {
    PluginFixture f;
    f.LoginAndWait("Alpha");
    auto& handlers = f.Hub()->PanelHandlers();
    // Every role some bound control raises; a handler whose role is not in this set could never be
    // called.
    std::set<std::string> roles;
    for (const auto& c : plimo::BoundControls())
        roles.insert(c.Role);
    for (const auto& role : handlers.Roles())
        EXPECT_EQ(roles.count(role), 1u) << "a handler for \"" << role << "\", which no control raises";

    for (const auto& c : plimo::BoundControls()) {
        using K = ControlKind;
        // Each control is exercised the way its kind is used; a choice or list without entries is
        // left alone, since there is nothing to pick.
        switch (c.Kind) {
        case K::PushButton:
            // A push button must have a handler for Accepted before it is clicked.
            EXPECT_TRUE(handlers.Has(c.Role, plimo::TControlEvent::Accepted)) << c.ViewName << " does nothing";
            f.game.ClickButton(c.ViewName);
            break;
        case K::Checkbox:
            f.game.ToggleCheckbox(c.ViewName);
            break;
        case K::Choice:
            if (f.game.View()->Choice(c.ViewName)->Count() > 0) f.game.ChooseChoice(c.ViewName, 0);
            break;
        case K::Edit:
            f.game.TypeInto(c.ViewName, "1");
            break;
        case K::List:
            if (auto* list = dynamic_cast<acsim::SimList*>(f.game.View()->Find(c.ViewName)); list->Count() > 0)
                list->ClickCell(0, 0);
            break;
        default:
            break; // labels and meters only show
        }
        // A second after each press lets timers and game answers run before the next control is
        // touched.
        f.game.Run(1000);
    }
    f.game.Run(5000);
    const std::string log = f.DebugLog();
    // Both the missing-handler and the exception lines are written to the debug log, so their
    // absence shows that every press was handled cleanly.
    EXPECT_EQ(log.find("No handler for"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception in"), std::string::npos) << log;
}
