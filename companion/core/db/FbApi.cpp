#include "companion/core/db/FbApi.h"

#include <ibase.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace lodemere::db::detail {

Firebird::IMaster* Master() {
    static Firebird::IMaster* master = Firebird::fb_get_master_interface();
    return master;
}

Firebird::IUtil* Util() { return Master()->getUtilInterface(); }

Firebird::IProvider* Provider() {
    // The dispatcher is reference counted; one per process is kept for the process's life.
    static Firebird::IProvider* provider = Master()->getDispatcher();
    return provider;
}

FbError MakeError(Firebird::IStatus* status) {
    char text[2048];
    const unsigned n = Util()->formatStatus(text, sizeof text, status);
    std::string message(text, n < sizeof text ? n : sizeof text - 1);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    std::vector<std::intptr_t> codes;
    const intptr_t* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t kind = *v++;
        const intptr_t value = *v++;
        if (kind == isc_arg_gds) codes.push_back(value);
        else if (kind == isc_arg_cstring) ++v;  // length, then pointer
    }
    return FbError(message.empty() ? "database error" : message, std::move(codes));
}

bool EngineLockFolderUsable(std::string* why) {
    // The engine maps its lock table file (fb_lock_...) into the process: its folder is the lock folder,
    // wherever the configuration or FIREBIRD_LOCK put it.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t at = line.find("/fb_lock_");
        const size_t path = line.find('/');
        if (at == std::string::npos || path > at) continue;
        const std::string folder = line.substr(path, at - path);
        // A folder that is gone is fine: the engine then has nothing to clean up there.
        if (::access(folder.c_str(), R_OK | W_OK | X_OK) == 0 || errno == ENOENT) return true;
        if (why) *why = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

FbStatus::FbStatus() : BaseStatusWrapper(Master()->getStatus()) {}
FbStatus::~FbStatus() { status->dispose(); }

Xpb::Xpb(unsigned kind) : builder_(Util()->getXpbBuilder(&status_, kind, nullptr, 0)) {}
Xpb::~Xpb() { builder_->dispose(); }

Xpb& Xpb::Tag(unsigned char tag) {
    builder_->insertTag(&status_, tag);
    return *this;
}
Xpb& Xpb::Int(unsigned char tag, int value) {
    builder_->insertInt(&status_, tag, value);
    return *this;
}
Xpb& Xpb::Str(unsigned char tag, const std::string& value) {
    builder_->insertBytes(&status_, tag, value.data(), static_cast<unsigned>(value.size()));
    return *this;
}
unsigned Xpb::Length() { return builder_->getBufferLength(&status_); }
const unsigned char* Xpb::Buffer() { return builder_->getBuffer(&status_); }

} // namespace lodemere::db::detail
