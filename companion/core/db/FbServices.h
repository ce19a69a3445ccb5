#pragma once
// The engine's services: backup, restore and the SQL dialect, run through the service manager of the
// embedded engine (local paths) or of the server named in a connection text. The password travels in the
// attach block only, never on a command line.
#include <functional>
#include <string>
#include <vector>

#include "companion/core/db/FbConnection.h"

namespace Firebird {
class IService;
}

namespace lodemere::db {

class FbServices {
public:
    // host and port as in a connection text; an empty host means the embedded engine.
    FbServices(const ConnectionTarget& target, const Credentials& credentials);
    ~FbServices();
    FbServices(const FbServices&) = delete;
    FbServices& operator=(const FbServices&) = delete;

    // Each answers the service's output lines; a failure throws FbError. Paths are on the server.
    std::vector<std::string> Backup(const std::string& databasePath, const std::string& backupPath);
    // Restores into a new file; replace=true overwrites an existing one.
    std::vector<std::string> Restore(const std::string& backupPath, const std::string& databasePath,
                                     bool replace = false);
    std::vector<std::string> SetDialect(const std::string& databasePath, int dialect);

    // Each output line as the service writes it (progress of a long backup or restore).
    void SetLineCallback(std::function<void(const std::string&)> callback) { onLine_ = std::move(callback); }

private:
    void Attach();
    void Detach();
    std::vector<std::string> Run(const unsigned char* spb, unsigned length);

    ConnectionTarget target_;
    Credentials credentials_;
    Firebird::IService* service_ = nullptr;
    std::function<void(const std::string&)> onLine_;
};

} // namespace lodemere::db
