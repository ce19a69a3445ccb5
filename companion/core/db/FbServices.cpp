/*
 * Runs service manager actions: backup, restore and setting the SQL dialect. Each action builds
 * its start parameters and calls Run. Run attaches a fresh service connection, starts the action,
 * reads the verbose output line by line, handing each line to onLine_ as it arrives, and detaches
 * again, also when anything throws. The target and credentials given at construction decide
 * whether the local engine or a remote server is used.
 */
#include "companion/core/db/FbServices.h"

#include <ibase.h>

#include "companion/core/db/FbApi.h"

namespace lodemere::db {

using detail::FbStatus;
using detail::Xpb;

FbServices::FbServices(const ConnectionTarget& target, const Credentials& credentials)
    : target_(target), credentials_(credentials) {}

FbServices::~FbServices() { Detach(); }

void FbServices::Attach() {
    Detach();
    Xpb spb(Firebird::IXpbBuilder::SPB_ATTACH);
    // As with database attachments, an empty user name becomes SYSDBA and the provider is pinned
    // to match the target.
    spb.Str(isc_spb_user_name, credentials_.user.empty() ? "SYSDBA" : credentials_.user);
    if (!credentials_.password.empty()) spb.Str(isc_spb_password, credentials_.password);
    spb.Str(isc_spb_config, target_.remote ? "Providers=Remote" : "Providers=Engine12");
    std::string name = "service_mgr";
    // A remote target names the server's service manager: host "srv" with port "3051" gives
    // "srv/3051:service_mgr". Locally the name is plain "service_mgr".
    if (target_.remote) name = target_.host + (target_.port.empty() ? "" : "/" + target_.port) + ":service_mgr";
    FbStatus status;
    service_ = detail::Provider()->attachServiceManager(&status, name.c_str(), spb.Length(), spb.Buffer());
}

void FbServices::Detach() {
    if (!service_) return;
    // When detach throws, the handle is released locally instead; service_ is cleared either way.
    try {
        FbStatus status;
        service_->detach(&status);
        service_ = nullptr;
    } catch (...) {
        try {
            service_->release();
        } catch (...) {
        }
        service_ = nullptr;
    }
}

std::vector<std::string> FbServices::Run(const unsigned char* spb, unsigned length) {
    Attach();
    std::vector<std::string> lines;
    try {
        FbStatus status;
        service_->start(&status, length, spb);
        // Read the output line by line until the service reports that it has finished.
        const unsigned char items[] = {isc_info_svc_line};
        std::vector<unsigned char> buffer(16384);
        for (;;) {
            service_->query(&status, 0, nullptr, sizeof items, items, static_cast<unsigned>(buffer.size()),
                            buffer.data());
            const unsigned char* p = buffer.data();
            // Each reply starts with the line tag, a two-byte little-endian length and that many
            // bytes of text; any other first byte ends the loop.
            if (*p != isc_info_svc_line) break;
            ++p;
            const int n = isc_vax_integer(reinterpret_cast<const char*>(p), 2);
            p += 2;
            if (n == 0) {
                // An empty line marked not ready means the service is still working, so the loop
                // polls again; any other empty line means it has finished.
                if (p[0] == isc_info_data_not_ready) continue;
                break;  // an empty line: the service has finished
            }
            lines.emplace_back(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
            if (onLine_) onLine_(lines.back());
        }
    } catch (...) {
        Detach();
        throw;
    }
    Detach();
    return lines;
}

std::vector<std::string> FbServices::Backup(const std::string& databasePath, const std::string& backupPath) {
    Xpb spb(Firebird::IXpbBuilder::SPB_START);
    spb.Tag(isc_action_svc_backup).Str(isc_spb_dbname, databasePath).Str(isc_spb_bkp_file, backupPath).Tag(isc_spb_verbose);
    return Run(spb.Buffer(), spb.Length());
}

std::vector<std::string> FbServices::Restore(const std::string& backupPath, const std::string& databasePath,
                                             bool replace) {
    Xpb spb(Firebird::IXpbBuilder::SPB_START);
    // With replace, the restore overwrites an existing database file; otherwise it creates one.
    spb.Tag(isc_action_svc_restore)
        .Str(isc_spb_bkp_file, backupPath)
        .Str(isc_spb_dbname, databasePath)
        .Int(isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create)
        .Tag(isc_spb_verbose);
    return Run(spb.Buffer(), spb.Length());
}

std::vector<std::string> FbServices::SetDialect(const std::string& databasePath, int dialect) {
    Xpb spb(Firebird::IXpbBuilder::SPB_START);
    spb.Tag(isc_action_svc_properties).Str(isc_spb_dbname, databasePath).Int(isc_spb_prp_set_sql_dialect, dialect);
    return Run(spb.Buffer(), spb.Length());
}

} // namespace lodemere::db
