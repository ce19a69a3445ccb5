#pragma once
// The rows of an opened query, read one at a time and column by column by name (letter case ignored; the
// first column of a name wins) or by position.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "companion/core/db/FbMessage.h"

namespace Firebird {
class IResultSet;
}

namespace lodemere::db {

class FbTransaction;

enum class ColumnKind { Text, Integer, Decimal, Float, Blob, Date, Time, Timestamp, Boolean, Other };

class FbCursor {
public:
    FbCursor(Firebird::IResultSet* results, std::shared_ptr<detail::Message> row, FbTransaction& transaction);
    ~FbCursor();
    FbCursor(FbCursor&& other) noexcept;
    FbCursor& operator=(FbCursor&&) = delete;
    FbCursor(const FbCursor&) = delete;
    FbCursor& operator=(const FbCursor&) = delete;

    // Moves to the next row; false at the end (the cursor is then closed).
    bool Next();
    void Close();

    size_t ColumnCount() const { return row_->fields.size(); }
    const std::string& ColumnName(size_t i) const { return row_->fields[i].name; }
    ColumnKind Kind(size_t i) const;
    // Position of a column, or -1.
    int IndexOf(const std::string& name) const;

    bool IsNull(const std::string& name) const { return IsNull(Index(name)); }
    // Any column as text: numbers in plain decimal, dates as "YYYY-MM-DD", time stamps as
    // "YYYY-MM-DD HH:MM:SS", blobs as their bytes, NULL as an empty text.
    std::string Text(const std::string& name) const { return Text(Index(name)); }
    // A number column (or a text holding a number); NULL or not a number gives fallback.
    std::int64_t Int64(const std::string& name, std::int64_t fallback = 0) const {
        return Int64(Index(name), fallback);
    }
    double Double(const std::string& name, double fallback = 0) const { return Double(Index(name), fallback); }

    bool IsNull(size_t i) const;
    std::string Text(size_t i) const;
    std::int64_t Int64(size_t i, std::int64_t fallback = 0) const;
    double Double(size_t i, double fallback = 0) const;

private:
    size_t Index(const std::string& name) const;

    Firebird::IResultSet* results_;
    std::shared_ptr<detail::Message> row_;
    FbTransaction* transaction_;
    std::map<std::string, size_t> index_;
    bool positioned_ = false;
};

} // namespace lodemere::db
