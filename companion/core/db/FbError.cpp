#include "companion/core/db/FbError.h"

#include <algorithm>

namespace lodemere::db {

namespace {
constexpr std::intptr_t kLostConnection = 335544741;  // connection lost to database
constexpr std::intptr_t kNetReadError = 335544726;     // error reading data from the connection
constexpr std::intptr_t kNetWriteError = 335544727;    // error writing data to the connection
constexpr std::intptr_t kAttachmentShutdown = 335544856;  // the server ended this attachment
constexpr std::intptr_t kCancelled = 335544794;           // operation was cancelled
constexpr std::intptr_t kLoginRefused = 335544472;        // user name and password are not defined
constexpr std::intptr_t kDeadlock = 335544336;            // deadlock
constexpr std::intptr_t kLockConflict = 335544345;        // lock conflict on no wait transaction
constexpr std::intptr_t kNoDuplicate = 335544349;         // attempt to store duplicate value
constexpr std::intptr_t kUpdateConflict = 335544451;      // update conflicts with concurrent update
constexpr std::intptr_t kUniqueKeyViolation = 335544665;  // violation of PRIMARY or UNIQUE KEY constraint
constexpr std::intptr_t kConcurrentTransaction = 335544878; // concurrent transaction number is ...
constexpr std::intptr_t kLockTimeout = 335544510;         // lock time-out on wait transaction
} // namespace

FbError::FbError(const std::string& text, std::vector<std::intptr_t> codes)
    : std::runtime_error(text), codes_(std::move(codes)) {}

bool FbError::Has(std::intptr_t code) const {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool FbError::IsConnectionLost() const {
    return Has(kLostConnection) || Has(kNetReadError) || Has(kNetWriteError) || Has(kAttachmentShutdown);
}

bool FbError::IsCancelled() const { return Has(kCancelled); }

bool FbError::IsLoginRefused() const { return Has(kLoginRefused); }

bool FbError::IsConflict() const {
    return Has(kDeadlock) || Has(kLockConflict) || Has(kUpdateConflict) || Has(kConcurrentTransaction) ||
           Has(kLockTimeout);
}

bool FbError::IsDuplicateKey() const { return Has(kNoDuplicate) || Has(kUniqueKeyViolation); }

} // namespace lodemere::db
