/*
 * Connects one TClassTies to the ties page and the tie chat commands. Start creates the store and
 * binds the character choice and the four edits. ConfigApplied sets the own character, loads the
 * ties and lists them. ShowChosen pairs kEdits[i] with the i-th value from GetTies, so this
 * table's order must match the order of GetTies's values. filling_ marks changes made by the page
 * itself, so that EditChanged ignores them.
 */
#include "plugin/display/TiesModule.h"

#include "plugin/host/FlagGuard.h"
#include "plugin/host/PanelControls.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
struct TTieEdit {
    const char* Role;
    TTieColumn Column;
};
constexpr TTieEdit kEdits[] = {{"EditPrimary", TTieColumn::Primary},
                               {"EditSecondary", TTieColumn::Secondary},
                               {"EditLS", TTieColumn::LSTie},
                               {"EditLifestone", TTieColumn::LifeStone}};
} // namespace

void TTiesModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
    ties_ = std::make_unique<TClassTies>(ctx.ProgramFilesDir);
    ties_->OnChat = ctx.ChatOutput();
    ties_->OnDebugLog = ctx.DebugLogOutput();
    using E = TControlEvent;
    auto& panel = *ctx.Panel;
    panel.On("ChoiceToonName", E::DropDown, [this](const TPanelEvent&) { RefillChoice(); });
    panel.On("ChoiceToonName", E::Change, [this](const TPanelEvent&) { ShowChosen(); });
    for (const TTieEdit& edit : kEdits)
        panel.On(edit.Role, E::Change, [this, edit](const TPanelEvent&) { EditChanged(edit.Role, edit.Column); });
}

void TTiesModule::ConfigApplied(const TAppConfig&) {
    ties_->SetOwnCharacter(ctx_->ToonName, ctx_->ToonServer);
    ties_->LoadTies();
    FillTiesList();
}

void TTiesModule::ChatCommand(std::string_view word, const std::string& text) {
    ties_->SetOwnCharacter(ctx_->ToonName, ctx_->ToonServer);
    const std::string command(word);
    // The argument is the rest of the text after the command word, trimmed. For example, "/Primary
    // Town " gives "Town". This assumes the text begins with the word.
    const std::string argument = shared::Trim(text.size() > command.size() ? text.substr(command.size()) : "");
    if (shared::SameText(command, "/ListTies")) {
        ties_->ListTies();
        return;
    }
    // Any word other than the three named ones, "/lifestone" included, sets the LifeStone column.
    TTieColumn column = TTieColumn::LifeStone;
    if (shared::SameText(command, "/Primary")) column = TTieColumn::Primary;
    else if (shared::SameText(command, "/Secondary")) column = TTieColumn::Secondary;
    else if (shared::SameText(command, "/LsTie")) column = TTieColumn::LSTie;
    ties_->SetOwnTie(column, argument);
    FillTiesList();
}

std::string TTiesModule::ChosenKey() const {
    auto* choice = ctx_->Controls ? ctx_->Controls->Choice("ChoiceToonName") : nullptr;
    // With no choice control or no selection, the key is empty, which callers treat as nothing
    // chosen.
    if (choice == nullptr || choice->Selected() < 0) return {};
    return choice->Text(choice->Selected());
}

void TTiesModule::RefillChoice() {
    auto* choice = ctx_->Controls ? ctx_->Controls->Choice("ChoiceToonName") : nullptr;
    if (choice == nullptr) return;
    ties_->SetOwnCharacter(ctx_->ToonName, ctx_->ToonServer);
    // The own character is added before filling, so that it can be found among the rows and
    // preselected.
    ties_->AddOwnCharacter();
    TFlagGuard quiet(filling_);
    choice->Clear();
    int own = -1;
    for (const auto& row : ties_->Rows()) {
        // Count is read before AddChoice, so own is the index this row is about to get.
        if (row.Key == ties_->OwnKey()) own = choice->Count();
        choice->AddChoice(row.Key);
    }
    // If the own character is not among the rows, the selection stays as Clear left it.
    if (own >= 0) choice->SetSelected(own);
}

void TTiesModule::ShowChosen() {
    const std::string key = ChosenKey();
    {
        // Filling the edits raises their change events: those must not store the texts back (a blank
        // between the two steps would blank the character's stored ties).
        TFlagGuard quiet(filling_);
        // With no character chosen, each edit gets a single space, which is trimmed to empty.
        // Otherwise GetTies must return at least four values.
        const auto values = key.empty() ? std::vector<std::string>{" ", " ", " ", " "} : ties_->GetTies(key);
        for (size_t i = 0; i < 4; ++i)
            if (auto* edit = ctx_->Controls ? ctx_->Controls->Edit(kEdits[i].Role) : nullptr)
                edit->SetText(shared::Trim(values[i]));
    }
    FillTiesList();
}

void TTiesModule::EditChanged(const char* role, TTieColumn column) {
    // Changes raised by the page's own filling are not stored.
    if (filling_) return;
    const std::string key = ChosenKey();
    auto* edit = ctx_->Controls ? ctx_->Controls->Edit(role) : nullptr;
    if (key.empty() || edit == nullptr) return;
    // The text is stored untrimmed; ShowChosen trims it only for display.
    ties_->SetTie(key, column, edit->Text());
    FillTiesList();
}

void TTiesModule::FillTiesList() {
    auto* list = ctx_->Controls ? ctx_->Controls->List("DecalListTies") : nullptr;
    if (list == nullptr) return;
    list->Clear();
    auto line = [list](const std::string& text, uint32_t colour) {
        const int row = list->AddRow();
        list->SetCell(row, 0, text);
        list->SetCellColour(row, 0, colour);
    };
    // Only the server's rows appear, each as a heading followed by four tie lines. The own
    // character's heading gets a colour of its own.
    for (const TTieRow* row : ties_->ServerRows()) {
        line(row->Key, row->Key == ties_->OwnKey() ? 0x8000u : 0xFFFFFFu);
        line("- Primary   " + row->Primary, 0xFFFFFFu);
        line("- Secondary " + row->Secondary, 0xFFFFFFu);
        line("- lifestone " + row->LifeStone, 0xFFFFFFu);
        line("- lstie     " + row->LSTie, 0xFFFFFFu);
    }
}

} // namespace plimo
