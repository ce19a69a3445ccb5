#pragma once
// The one exception type of the database layer: the server's status text plus its error codes.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace lodemere::db {

class FbError : public std::runtime_error {
public:
    explicit FbError(const std::string& text, std::vector<std::intptr_t> codes = {});

    // The engine's error codes in the order the status vector gave them (empty for the layer's own errors).
    const std::vector<std::intptr_t>& Codes() const { return codes_; }
    bool Has(std::intptr_t code) const;
    // True when the error says the link to the server is gone (the connection must be dropped).
    bool IsConnectionLost() const;
    // True when the statement was cancelled through the attachment's cancel operation.
    bool IsCancelled() const;
    // True when the server refused the user name and password.
    bool IsLoginRefused() const;
    // True when another transaction's work stood in the way: an update conflict, a deadlock, a lock
    // conflict or a wait on a lock that ran out of time. Running the work again after that transaction
    // has ended can succeed.
    bool IsConflict() const;
    // True when a unique index already holds the key (which another transaction may have stored meanwhile).
    bool IsDuplicateKey() const;

private:
    std::vector<std::intptr_t> codes_;
};

} // namespace lodemere::db
