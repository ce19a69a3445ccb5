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

private:
    std::vector<std::intptr_t> codes_;
};

} // namespace lodemere::db
