#pragma once
// A prepared statement with named parameters (":Name"; a name may appear several times; letter case is
// ignored). Every text set on a parameter is converted to that parameter's column type here, in one place:
//   - into a number column: "NM", empty or non-numeric text gives NULL; a number too large for the column
//     gives NULL and is logged; decimals are rounded to the column's scale;
//   - into a text column: text longer than the column is cut to it and logged;
//   - into a blob: the bytes as they are (empty text gives NULL);
//   - into a date or time stamp: "YYYY-MM-DD[ HH:MM[:SS[.ffff]]]"; anything else gives NULL.
// The statement must outlive its cursors; the transaction it runs in can be changed between runs.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "companion/core/db/FbMessage.h"

namespace Firebird {
class IStatement;
}

namespace lodemere::db {

class FbConnection;
class FbCursor;
class FbTransaction;

class FbStatement {
public:
    FbStatement(FbTransaction& transaction, const std::string& sql);
    ~FbStatement();
    FbStatement(const FbStatement&) = delete;
    FbStatement& operator=(const FbStatement&) = delete;

    const std::string& Sql() const { return sql_; }
    // Distinct parameter names, upper-cased, in the order of their first appearance.
    const std::vector<std::string>& ParameterNames() const { return names_; }
    bool HasParameter(const std::string& name) const;

    // Each setter throws FbError for an unknown name; the value goes to every position of that name.
    void SetText(const std::string& name, const std::string& text);
    // The index of a name in ParameterNames(), for SetTextAt; throws FbError for an unknown name.
    size_t ParameterIndex(const std::string& name) const;
    // SetText by that index: no name lookup, for statements bound again and again.
    void SetTextAt(size_t index, const std::string& text);
    void SetNull(const std::string& name);
    void SetInt64(const std::string& name, std::int64_t value);
    void SetDouble(const std::string& name, double value);
    void SetBlob(const std::string& name, const std::string& bytes);
    // Every parameter back to NULL.
    void ClearParameters();

    // Runs the statement; answers the rows it inserted, changed or deleted.
    std::uint64_t Execute();
    // Runs a query; the rows are read through the cursor.
    FbCursor Open();

    // Later runs (and blob parameters set from now on) use this transaction.
    void UseTransaction(FbTransaction& transaction);
    FbTransaction& Transaction() const { return *transaction_; }

private:
    const std::vector<size_t>& PositionsOf(const std::string& name) const;
    void StoreText(size_t pos, const std::string& text, const std::string& name);
    void StoreInt(size_t pos, std::int64_t value, const std::string& name);
    void StoreDouble(size_t pos, double value, const std::string& name);
    void Fail(const std::exception& e);

    FbTransaction* transaction_;
    FbConnection& connection_;
    std::string sql_;
    Firebird::IStatement* statement_ = nullptr;
    std::vector<std::string> positions_;       // name of each engine parameter
    std::vector<std::string> names_;
    std::vector<std::vector<size_t>> namePositions_; // the engine positions of each of names_
    detail::Message input_;
    std::shared_ptr<detail::Message> output_;  // shared with the open cursor
};

} // namespace lodemere::db
