#pragma once
// The dye colour system as a subsystem of the hub: it reads the dye colour table of the plugin folder at
// start, records the look of every armour and clothing object the game creates (the create-object message),
// and gives the item records and the identify lines their colour sets.
#include <memory>
#include <string>

#include "plugin/display/DyeColours.h"
#include "plugin/host/Subsystem.h"
#include "shared/InventoryInfo.h"

namespace plimo {

// The look of an object as the create-object message tells it.
TAppearance AppearanceOf(const decal::IMessage2& message);

// Fills Color1..4, Model and the range and texture fields of an item from the object's recorded colour
// sets; an object without a record, or whose record names no palette, keeps its fields.
void FillItemColours(const TColorSystemClass& colours, int32_t objectId, shared::InventoryInfo& item);

class TColoursModule final : public TSubsystem {
public:
    // Reads the dye table and the appearance tables of the dat folder (kept there between sessions).
    void Start(TPluginContext& ctx) override;
    void ServerMessage(const decal::IMessage2& message) override;
    // The login has completed: what the login's objects showed is saved.
    void ConfigApplied(const TAppConfig& config) override;
    void Stop() override;
    // Saves the appearance tables (the quick inventory check refreshes them on disk).
    void SaveLogs();

    TColorSystemClass& Colours() { return *colours_; }
    // " Colors: " + the object's colour text, or nothing when it has no first colour.
    std::string ColourNote(int32_t objectId) const;

private:
    TPluginContext* ctx_ = nullptr;
    std::unique_ptr<TColorSystemClass> colours_;
};

} // namespace plimo
