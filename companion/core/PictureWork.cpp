// The work thread's handler for paper-doll pictures.
#include "companion/core/WorkRoutes.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace C = shared::ToCompanion;

namespace {

// Pictures of the paper doll are small captures; anything far larger is not one.
constexpr size_t kMaxPictureBytes = 8u << 20;

void PaperDoll(TWorkContext& w) {
    const auto key = shared::SplitServerToon(shared::CallerName(w.caption));
    const std::string server = w.caption == shared::kUnknownCaption ? std::string() : key.Server;
    const shared::TPaperDoll doll = shared::ParsePaperDoll(w.message.Text);
    const std::string id = shared::Trim(doll.ItemId);
    w.Log("PaperDoll " + key.Toon + " " + id + " " + doll.Picture.substr(0, 3));
    if (doll.Picture.size() > kMaxPictureBytes) {
        w.Log("Picture of " + std::to_string(doll.Picture.size()) + " bytes refused for item " + id);
        return;
    }
    if (server.empty()) return;
    w.dm.ClassDMSupportCommon().StoreItemImage(id, server, doll.Picture);
    w.dm.StorePaperDollImage(id, server, doll.Picture);
}

} // namespace

std::vector<TWorkRoute> PictureRoutes() { return {{C::PaperDoll, PaperDoll, false, true}}; }

} // namespace lodemere
