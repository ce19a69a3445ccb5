#pragma once
// Shared by the work-thread and core tests: a companion database made once per test program and copied
// for each test, a plugin stand-in on the in-process transport that records what the companion answers,
// and small builders of plugin messages.
#include <mutex>
#include <string>
#include <vector>

#include "companion/core/db/FbConnection.h"
#include "platform/InProcessTransport.h"
#include "shared/InventoryInfo.h"
#include "shared/LodemereMsgClass.h"
#include "tests/companion/support/DbTestSupport.h"

namespace worktest {

// A fresh companion database (every table, checked) at path, copied from one built once per program.
void MakeCompanionDatabase(const std::string& path);

// A plugin window "Plimo SQL:server-toon" that records every message it receives.
class PluginStandIn {
public:
    PluginStandIn(platform::MessageTransport& transport, const std::string& server, const std::string& toon,
                  uint32_t pid);
    ~PluginStandIn();
    std::string Caption() const { return caption_; }
    uint32_t Pid() const { return pid_; }
    std::vector<shared::TMsgInfo> Received();
    std::vector<std::string> TextsOf(uint8_t code);

private:
    std::string caption_;
    uint32_t pid_;
    shared::TLodemereMsgClass channel_;
    std::unique_ptr<platform::ReceiveEndpoint> endpoint_;
};

shared::InventoryInfo Item(const std::string& server, const std::string& toon, const std::string& guid,
                           const std::string& container = "5000", const std::string& slot = "-2",
                           const std::string& name = "Item");

std::int64_t Count(lodemere::db::FbConnection& c, const std::string& sql,
                   const std::vector<std::pair<std::string, std::string>>& params = {});
std::string Value(lodemere::db::FbConnection& c, const std::string& sql,
                  const std::vector<std::pair<std::string, std::string>>& params = {});

} // namespace worktest
