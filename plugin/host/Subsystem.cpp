/*
 * Runs the table of subsystems. Start makes and starts each row in table order, keeping started
 * ones in live_ and failed ones aside with their error. Stop calls each live one once, ordered by
 * StopOrder. ForEach sends a hook to live ones in start order, logging each exception so one
 * failing subsystem does not stop the rest. Once stopped, Find returns null and ForEach calls
 * nothing.
 */
#include "plugin/host/Subsystem.h"

#include <algorithm>
#include <stdexcept>

namespace plimo {

void TSubsystems::Start(TPluginContext& ctx) {
    // The stopped flag and the failure list are reset on each Start.
    stopped_ = false;
    failures_.clear();
    for (const auto& row : table_) {
        std::unique_ptr<TSubsystem> object;
        try {
            object = row.Make();
            // A row whose Make returns null is skipped without being recorded as a failure.
            if (object) object->Start(ctx);
        } catch (const std::exception& e) {
            ctx.WriteDebugLog(std::string("Exception in Start ") + row.Name.Name + " " + e.what());
            failures_.emplace_back(row.Name.Name, e.what());
            // Left out of every call; kept alive for what it may have registered before it failed.
            if (object) failed_.push_back(std::move(object));
            continue;
        }
        if (object) live_.push_back(Live{row.Name, row.StopOrder, std::move(object)});
    }
}

void TSubsystems::Stop(const TPluginContext& ctx) {
    // A second Stop does nothing.
    if (stopped_) return;
    stopped_ = true;
    std::vector<Live*> order;
    for (auto& live : live_)
        order.push_back(&live);
    // stable_sort keeps start order among equal StopOrder values.
    std::stable_sort(order.begin(), order.end(),
                     [](const Live* a, const Live* b) { return a->stopOrder < b->stopOrder; });
    // Stop only calls each object's Stop; the objects stay in live_ until the destructor.
    for (Live* live : order) {
        try {
            live->object->Stop();
        } catch (const std::exception& e) {
            ctx.WriteDebugLog(std::string("Exception in Stop ") + live->name.Name + " " + e.what());
        } catch (...) {
            ctx.WriteDebugLog(std::string("Exception in Stop ") + live->name.Name);
        }
    }
}

TSubsystems::~TSubsystems() {
    // Later subsystems may hold what earlier ones gave them; they go first.
    while (!live_.empty())
        live_.pop_back();
    failed_.clear();
}

TSubsystem* TSubsystems::Find(std::string_view name) const {
    // Null once stopped; otherwise the first live subsystem with that name.
    if (stopped_) return nullptr;
    for (const auto& live : live_)
        if (name == live.name.Name) return live.object.get();
    return nullptr;
}

std::optional<std::string> TSubsystems::StartFailure(std::string_view name) const {
    // The first failure recorded under that name is returned.
    for (const auto& [failed, why] : failures_)
        if (failed == name) return why;
    return std::nullopt;
}

void TSubsystems::ForEach(const TPluginContext& ctx, const char* where,
                          const std::function<void(TSubsystem&)>& f) const {
    for (const auto& live : live_) {
        // A hook may have shut the hub down (a wait that delivered a logout): the rest are not called.
        if (stopped_) return;
        try {
            f(*live.object);
        } catch (const std::exception& e) {
            ctx.WriteDebugLog(std::string("Exception in ") + where + " " + live.name.Name + " " + e.what());
        } catch (...) {
            ctx.WriteDebugLog(std::string("Exception in ") + where + " " + live.name.Name);
        }
    }
}

} // namespace plimo
