#pragma once
// The character queue: which characters of which account still have automatic work (a full scan, muling,
// the paper doll) and which one a plugin that finished a character logs in next. The queue lives in the
// TOONQUEUE table, one row per character and job, in insertion order; the account of a character comes from
// its TOONS row. Runs its SQL on the statements its owner hands it, so one piece of code serves the main
// data module and the work thread.
#include <functional>
#include <string>
#include <vector>

#include "companion/core/db/FbStatement.h"
#include "shared/MessageCatalogue.h"

namespace lodemere {

class TDMSupportToonQueue {
public:
    using StatementFactory = std::function<db::FbStatement&(const std::string& sql)>;
    explicit TDMSupportToonQueue(StatementFactory statement) : statement_(std::move(statement)) {}

    // The job words a queued entry carries.
    static constexpr const char* kFullInventory = "FULLINVENTORY";
    static constexpr const char* kMule = "MULE";
    static constexpr const char* kPaperDoll = "PD";

    // The account reference of the character; empty when it has no row or on error.
    std::string AccountOfToon(const std::string& server, const std::string& toon);
    // Queues a job of the character (server + "-" + name) under its account. Errors are thrown.
    void QueueToon(const std::string& key, const std::string& job);
    bool ClearToonQueue();
    // Every entry of the character leaves the queue, whatever its job.
    bool RemoveQueuedToon(const std::string& key);
    // The first entry of the account (of any account when blank); both empty when there is none.
    struct TQueued {
        std::string Job, Key;
    };
    TQueued FirstQueuedToon(const std::string& account);
    // The names of the characters of that character's account, in ordinal byte order: the order of the
    // account's selection screen. Empty when the account is unknown or on error.
    std::vector<std::string> ToonsOfAccount(const std::string& server, const std::string& toon);
    // The names of the characters of every account of the server, in ordinal byte order.
    std::vector<std::string> ToonsOfServer(const std::string& server);

    // The answer to a plugin whose character (key) has finished: that character leaves the queue, and the
    // next one of its account is named by its place on the selection screen ("TOON" + position, job, key);
    // when its account has none left, "EXITACCOUNT" with the first entry of any account (or empty fields);
    // "NEXT" when the next character is not among its account's characters.
    shared::TNextToon NextToonSwitch(const std::string& key);

private:
    std::vector<std::string> Names(const std::string& sql, const std::string& param, const std::string& value);
    StatementFactory statement_;
};

} // namespace lodemere
