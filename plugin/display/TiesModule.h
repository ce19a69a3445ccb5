#pragma once
// The ties as a subsystem of the hub: loaded as the character's configuration is applied, "/Primary",
// "/Secondary", "/LsTie", "/lifestone" and "/ListTies", and the panel's ties page: the character choice
// (refilled when it drops down), the four edits that store what is typed as the chosen character's ties, and
// the list of every character of the server with its ties.
#include <memory>
#include <string>
#include <string_view>

#include "plugin/display/ClassTies.h"
#include "plugin/host/Subsystem.h"

namespace plimo {

class TTiesModule final : public TSubsystem {
public:
    void Start(TPluginContext& ctx) override;
    void ConfigApplied(const TAppConfig& config) override;
    void ChatCommand(std::string_view word, const std::string& text) override;

    TClassTies& Ties() { return *ties_; }
    // The panel's list of the server's characters and their ties, rebuilt.
    void FillTiesList();

private:
    void RefillChoice();
    void ShowChosen();
    void EditChanged(const char* role, TTieColumn column);
    std::string ChosenKey() const;

    TPluginContext* ctx_ = nullptr;
    std::unique_ptr<TClassTies> ties_;
    // While the page fills its edits, their change events are the page's own, not the player's.
    bool filling_ = false;
};

} // namespace plimo
