/*
 * Ties the dye colour system to the hub's start, message, config and stop calls. Start creates the
 * TColorSystemClass, reads the dye table and then the appearance tables of the dat folder. Each
 * create-object message is turned into a TAppearance by AppearanceOf and recorded. The tables are
 * saved when the configuration is applied and at stop. FillItemColours and ColourNote read the
 * recorded sets back for item records and identify text. Start must run before any other member,
 * since they all dereference colours_ or ctx_.
 */
#include "plugin/display/ColoursModule.h"

#include "plugin/host/decal/GameMessages.h"

namespace plimo {

// Copies named fields of the message. Model, texture and palette entries keep the order they have
// in the message.
TAppearance AppearanceOf(const decal::IMessage2& message) {
    TAppearance a;
    // The object id is narrowed to 32 bits, the width the colour tables and item ids use here.
    a.objectId = static_cast<int32_t>(message.Long("object"));
    const auto& game = message["game"];
    a.name = game.Text("name");
    a.category = game.Long("category");
    const auto& models = message["models"];
    for (size_t i = 0; i < models.Count(); ++i)
        a.models.push_back({static_cast<int>(models.At(i).Long("index")), models.At(i).Long("model")});
    const auto& textures = message["textures"];
    for (size_t i = 0; i < textures.Count(); ++i) {
        const auto& t = textures.At(i);
        a.textures.push_back({static_cast<int>(t.Long("index")), t.Long("old"), t.Long("new")});
    }
    a.basePalette = message.Long("basePalette");
    const auto& palettes = message["palettes"];
    for (size_t i = 0; i < palettes.Count(); ++i) {
        const auto& p = palettes.At(i);
        a.palettes.push_back({p.Long("palette"), p.Long("offset"), p.Long("length")});
    }
    return a;
}

void FillItemColours(const TColorSystemClass& colours, int32_t objectId, shared::InventoryInfo& item) {
    int64_t model = 0;
    // model is filled through the out-parameter alongside the sets.
    const auto sets = colours.ColourSets(objectId, &model);
    // No record, or a record without sets, leaves every field of the item untouched, including
    // Model.
    if (!sets || sets->empty()) return;
    using Field = std::string shared::InventoryInfo::*;
    struct SetFields {
        Field color, range, index, oldTexture, newTexture;
    };
    // Member pointers let one loop fill the four numbered groups of fields in turn.
    static const SetFields kFields[4] = {
        {&shared::InventoryInfo::Color1, &shared::InventoryInfo::ColorRange1, &shared::InventoryInfo::TextureIndex1,
         &shared::InventoryInfo::TextureOld1, &shared::InventoryInfo::TextureNew1},
        {&shared::InventoryInfo::Color2, &shared::InventoryInfo::ColorRange2, &shared::InventoryInfo::TextureIndex2,
         &shared::InventoryInfo::TextureOld2, &shared::InventoryInfo::TextureNew2},
        {&shared::InventoryInfo::Color3, &shared::InventoryInfo::ColorRange3, &shared::InventoryInfo::TextureIndex3,
         &shared::InventoryInfo::TextureOld3, &shared::InventoryInfo::TextureNew3},
        {&shared::InventoryInfo::Color4, &shared::InventoryInfo::ColorRange4, &shared::InventoryInfo::TextureIndex4,
         &shared::InventoryInfo::TextureOld4, &shared::InventoryInfo::TextureNew4},
    };
    // A model of 0 leaves Model as it was.
    if (model != 0) item.Model = std::to_string(model);
    for (size_t i = 0; i < 4; ++i) {
        // Slots past the recorded sets get a default-constructed TColourSet, so all four groups
        // are always written. For example, with two sets, groups 3 and 4 take the default values.
        TColourSet s;
        if (i < sets->size()) s = (*sets)[i];
        item.*kFields[i].color = std::to_string(s.value);
        item.*kFields[i].range = std::to_string(s.length);
        item.*kFields[i].index = std::to_string(s.textureIndex);
        item.*kFields[i].oldTexture = std::to_string(s.textureOld);
        item.*kFields[i].newTexture = std::to_string(s.textureNew);
    }
}

void TColoursModule::Start(TPluginContext& ctx) {
    ctx_ = &ctx;
    // The dye table comes from the program files folder, while the appearance tables below come
    // from the dat directory.
    colours_ = std::make_unique<TColorSystemClass>(ctx.ProgramFilesDir);
    colours_->OnDebugLog = ctx.DebugLogOutput();
    colours_->LoadDyeTable();
    // The folder is set before LoadLogs so that loading reads from it.
    colours_->SetLogFolder(ctx.DatDirectory);
    try {
        // A failed load is logged and start carries on with whatever tables were loaded.
        colours_->LoadLogs();
    } catch (const std::exception& e) {
        ctx.WriteDebugLog(std::string("Exception in LoadLogs ") + e.what());
    }
}

void TColoursModule::ConfigApplied(const TAppConfig&) {
    // Saved here so that what the login's objects showed reaches disk before the session goes on.
    SaveLogs();
}

void TColoursModule::Stop() {
    SaveLogs();
}

void TColoursModule::SaveLogs() {
    // A failure is logged rather than thrown, so Stop and ConfigApplied always return.
    try {
        colours_->SaveLogs();
    } catch (const std::exception& e) {
        ctx_->WriteDebugLog(std::string("Exception in SaveLogs ") + e.what());
    }
}

void TColoursModule::ServerMessage(const decal::IMessage2& message) {
    // Only create-object messages carry an appearance worth recording.
    if (message.Type() != decal::msg::ObjectCreated) return;
    // What was recorded before a failure stays; the failure itself is dropped.
    try {
        colours_->LogAppearance(AppearanceOf(message));
    } catch (...) {
    }
}

std::string TColoursModule::ColourNote(int32_t objectId) const {
    const std::string text = colours_->DescribeItemColors(objectId);
    // An empty description gives an empty string, so callers can append the result
    // unconditionally.
    return text.empty() ? std::string() : " Colors: " + text;
}

} // namespace plimo
