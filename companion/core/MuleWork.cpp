// The work thread's handler for a character's mule work: what it could pick up from other characters and
// what it should move to storage for another.
#include "companion/core/WorkRoutes.h"

namespace lodemere {

namespace C = shared::ToCompanion;

namespace {

void MuleQuery(TWorkContext& w) {
    const auto key = shared::SplitServerToon(w.message.Text);
    auto& common = w.dm.ClassDMSupportCommon();
    const auto mule = common.MuleList(key.Server, key.Toon);
    const auto chest = common.MuleChestList(key.Server, key.Toon);
    const shared::TMessage muleMessage = shared::BuildMuleList(mule);
    const shared::TMessage chestMessage = shared::BuildMuleChestList(chest);
    w.Log("* Mule. " + muleMessage.Text);
    w.Log("* MuleChest. " + chestMessage.Text);
    if (!mule.empty()) w.Reply(muleMessage);
    w.Reply(chestMessage);
}

} // namespace

std::vector<TWorkRoute> MuleRoutes() { return {{C::MuleQuery, MuleQuery, true}}; }

} // namespace lodemere
