/*
 * Prepares SQL whose ":Name" parameters have been rewritten to engine positions ("?"), keeps one
 * engine message buffer for input and one for output, and writes each value set on a name into
 * every position that name occupies. Message::Describe turns engine metadata into per-field
 * offsets over a zeroed byte buffer. Every setter ends in StoreText, StoreInt or StoreDouble,
 * which switch on the column type and hand a value to one another when its form does not match the
 * column. Execute and Open pass the input buffer to the engine, and the output message is shared
 * with each cursor. Engine errors are passed to the connection through Fail and then rethrown.
 */
#include "companion/core/db/FbStatement.h"

#include <ibase.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "companion/core/db/FbApi.h"
#include "companion/core/db/FbConnection.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbTransaction.h"
#include "companion/core/db/NamedParameters.h"
#include "companion/core/db/ValueText.h"

namespace lodemere::db {

using detail::FbStatus;

namespace detail {

void Message::Describe(Firebird::IMessageMetadata* meta) {
    // Any earlier metadata is released first, so describing again does not keep two references;
    // each pointer given here is released exactly once, by Release.
    Release();
    metadata = meta;
    if (!meta) return;
    FbStatus status;
    const unsigned count = meta->getCount(&status);
    fields.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        FieldLayout& f = fields[i];
        // Clearing the low bit drops the engine's "nullable" flag (a nullable VARCHAR reports
        // SQL_VARYING + 1), so the type switches below need only the even codes.
        f.type = meta->getType(&status, i) & ~1u;
        f.subType = meta->getSubType(&status, i);
        f.length = meta->getLength(&status, i);
        f.scale = meta->getScale(&status, i);
        f.offset = meta->getOffset(&status, i);
        f.nullOffset = meta->getNullOffset(&status, i);
        const char* alias = meta->getAlias(&status, i);
        const char* field = meta->getField(&status, i);
        f.name = alias ? alias : "";
        f.field = field ? field : "";
        // An expression column with no alias falls back to its field name.
        if (f.name.empty()) f.name = f.field;
    }
    // Every offset and null offset points into this buffer, sized to the engine's message length
    // and zero-filled.
    buffer.assign(meta->getMessageLength(&status), 0);
}

void Message::Release() {
    if (metadata) metadata->release();
    metadata = nullptr;
    fields.clear();
    buffer.clear();
}

bool Message::IsNull(size_t i) const {
    short flag = 0;
    // The null indicator is a short at nullOffset, and any non-zero value means NULL; memcpy
    // avoids assuming the offset is aligned.
    std::memcpy(&flag, buffer.data() + fields[i].nullOffset, sizeof flag);
    return flag != 0;
}

void Message::SetNull(size_t i, bool isNull) {
    const short flag = isNull ? -1 : 0;
    std::memcpy(buffer.data() + fields[i].nullOffset, &flag, sizeof flag);
}

} // namespace detail

namespace {
std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string TrimBlanks(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

template <typename T>
void Put(unsigned char* at, T value) {
    std::memcpy(at, &value, sizeof value);
}
} // namespace

FbStatement::FbStatement(FbTransaction& transaction, const std::string& sql)
    : transaction_(&transaction), connection_(transaction.Connection()), sql_(sql) {
    // The parse gives the SQL with "?" in place of each name, plus the upper-cased name at each
    // position in order.
    NamedSql parsed = ParseNamedParameters(sql);
    positions_ = std::move(parsed.positions);
    // Builds the distinct names in order of first appearance and each name's positions, e.g. ":X,
    // :Y, :x" gives positions X,Y,X, names X,Y and position lists {0,2},{1}.
    for (size_t i = 0; i < positions_.size(); ++i) {
        size_t k = 0;
        while (k < names_.size() && names_[k] != positions_[i]) ++k;
        if (k == names_.size()) {
            names_.push_back(positions_[i]);
            namePositions_.emplace_back();
        }
        namePositions_[k].push_back(i);
    }
    // The output message exists before prepare, so the failure path below can always release it.
    output_ = std::make_shared<detail::Message>();
    try {
        FbStatus status;
        // The rewritten text is prepared, not the caller's, with metadata fetched together with
        // the prepare.
        statement_ = connection_.Handle()->prepare(&status, transaction.Handle(),
                                                   static_cast<unsigned>(parsed.sql.size()), parsed.sql.c_str(),
                                                   SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        input_.Describe(statement_->getInputMetadata(&status));
        output_->Describe(statement_->getOutputMetadata(&status));
    } catch (const std::exception& e) {
        // The error is noted on the connection and everything built so far is released before
        // rethrowing, so no half-prepared statement is left behind.
        Fail(e);
        input_.Release();
        output_->Release();
        if (statement_) statement_->release();
        statement_ = nullptr;
        throw;
    }
    // The engine must see exactly one parameter per ":Name" found; a bare "?" left in the text
    // would add a position with no name, and construction fails instead.
    if (input_.fields.size() != positions_.size()) {
        input_.Release();
        output_->Release();
        statement_->release();
        statement_ = nullptr;
        throw FbError("parameter count does not match the statement text: " + sql);
    }
    // Every parameter starts as NULL.
    ClearParameters();
}

FbStatement::~FbStatement() {
    input_.Release();
    output_->Release();
    if (!statement_) return;
    // free drops the statement on the server and, when it succeeds, its interface too, hence the
    // return. With a closed connection, or after free fails, release only drops the local
    // reference. Nothing may escape a destructor.
    if (connection_.IsOpen()) {
        try {
            FbStatus status;
            statement_->free(&status);
            return;
        } catch (...) {
            // Released below without the server.
        }
    }
    try {
        statement_->release();
    } catch (...) {
    }
}

void FbStatement::Fail(const std::exception& e) { connection_.NoteError(e); }

bool FbStatement::HasParameter(const std::string& name) const {
    // Names are kept upper-cased, so the lookup upper-cases its argument and ignores letter case;
    // the search is linear.
    const std::string u = Upper(name);
    for (const auto& n : names_)
        if (n == u) return true;
    return false;
}

size_t FbStatement::ParameterIndex(const std::string& name) const {
    const std::string u = Upper(name);
    for (size_t k = 0; k < names_.size(); ++k)
        if (names_[k] == u) return k;
    throw FbError("unknown parameter " + name);
}

const std::vector<size_t>& FbStatement::PositionsOf(const std::string& name) const {
    return namePositions_[ParameterIndex(name)];
}

void FbStatement::SetTextAt(size_t index, const std::string& text) {
    // The index must come from ParameterIndex; the stored upper-cased name is used in log lines.
    if (index >= names_.size()) throw FbError("parameter index out of range");
    for (size_t pos : namePositions_[index]) StoreText(pos, text, names_[index]);
}

void FbStatement::UseTransaction(FbTransaction& transaction) { transaction_ = &transaction; }

void FbStatement::ClearParameters() {
    // Zeroing the whole buffer first leaves no value from an earlier binding behind a cleared null
    // flag.
    std::fill(input_.buffer.begin(), input_.buffer.end(), 0);
    for (size_t i = 0; i < input_.fields.size(); ++i) input_.SetNull(i, true);
}

void FbStatement::SetNull(const std::string& name) {
    for (size_t pos : PositionsOf(name)) input_.SetNull(pos, true);
}

void FbStatement::SetText(const std::string& name, const std::string& text) {
    for (size_t pos : PositionsOf(name)) StoreText(pos, text, name);
}

// On a blob column the bytes become a new blob; on any other column they are converted like any
// text.
void FbStatement::SetBlob(const std::string& name, const std::string& bytes) { SetText(name, bytes); }

void FbStatement::SetInt64(const std::string& name, std::int64_t value) {
    for (size_t pos : PositionsOf(name)) StoreInt(pos, value, name);
}

void FbStatement::SetDouble(const std::string& name, double value) {
    for (size_t pos : PositionsOf(name)) StoreDouble(pos, value, name);
}

// The one place where a value meets its column's type.
void FbStatement::StoreText(size_t pos, const std::string& text, const std::string& name) {
    const detail::FieldLayout& f = input_.fields[pos];
    unsigned char* at = input_.Data(pos);
    switch (f.type) {
    case SQL_VARYING:
    case SQL_TEXT: {
        size_t n = text.size();
        // The cut counts bytes, not characters: "abcdef" into a 4-byte column stores "abcd" and
        // logs the cut.
        if (n > f.length) {
            connection_.WriteLog("Value of " + name + " cut from " + std::to_string(n) + " to " +
                                 std::to_string(f.length) + " bytes: " + text.substr(0, f.length));
            n = f.length;
        }
        // VARCHAR stores a 2-byte length and then the bytes; CHAR is padded with blanks to its
        // full length, so "ab" into CHAR(5) holds "ab   ".
        if (f.type == SQL_VARYING) {
            Put<unsigned short>(at, static_cast<unsigned short>(n));
            std::memcpy(at + sizeof(unsigned short), text.data(), n);
        } else {
            std::memcpy(at, text.data(), n);
            std::memset(at + n, ' ', f.length - n);
        }
        input_.SetNull(pos, false);
        return;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        std::int64_t value = 0;
        // An out-of-range value is logged; "NM", empty or non-numeric text becomes NULL without a
        // log line.
        const NumberParse p = ParseScaledInteger(text, f.scale, value);
        if (p == NumberParse::OutOfRange) {
            connection_.WriteLog("Value of " + name + " does not fit its column, stored as NULL: " + TrimBlanks(text));
            input_.SetNull(pos, true);
            return;
        }
        if (p != NumberParse::Ok) {  // "NM", empty or not a number
            input_.SetNull(pos, true);
            return;
        }
        // The value is already scaled; store it unscaled through the integer path.
        const int scale = f.scale;
        // The parsed value is already in the column's scaled units, so scale is zeroed while
        // StoreInt runs and it checks only the storage range; f above is a reference, so StoreInt
        // sees the change.
        input_.fields[pos].scale = 0;
        StoreInt(pos, value, name);
        input_.fields[pos].scale = scale;
        return;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double value = 0;
        const NumberParse p = ParseDouble(text, value);
        // Here too only an out-of-range number is logged; all other parse failures quietly give
        // NULL.
        if (p == NumberParse::OutOfRange)
            connection_.WriteLog("Value of " + name + " does not fit its column, stored as NULL: " + TrimBlanks(text));
        if (p != NumberParse::Ok) {
            input_.SetNull(pos, true);
            return;
        }
        StoreDouble(pos, value, name);
        return;
    }
    case SQL_BLOB: {
        // Empty text gives NULL, not an empty blob.
        if (text.empty()) {
            input_.SetNull(pos, true);
            return;
        }
        try {
            FbStatus status;
            ISC_QUAD id{};
            // The blob is created in the statement's current transaction and written in segments
            // of at most 32768 bytes, e.g. 70000 bytes go as 32768, 32768 and 4464.
            Firebird::IBlob* blob =
                connection_.Handle()->createBlob(&status, transaction_->Handle(), &id, 0, nullptr);
            try {
                size_t done = 0;
                while (done < text.size()) {
                    const unsigned chunk = static_cast<unsigned>(std::min<size_t>(text.size() - done, 32768));
                    blob->putSegment(&status, chunk, text.data() + done);
                    done += chunk;
                }
                blob->close(&status);
            } catch (...) {
                // A blob that failed mid-write is released without being closed; the parameter
                // keeps whatever it held before.
                blob->release();
                throw;
            }
            // The parameter slot holds only the blob's id, not its bytes.
            Put(at, id);
            input_.SetNull(pos, false);
        } catch (const std::exception& e) {
            Fail(e);
            throw;
        }
        return;
    }
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIME: {
        const std::string t = TrimBlanks(text);
        auto parts = ParseDateTime(t);
        // A TIME column also accepts a bare time such as "13:45": a date is put in front only so
        // the parser accepts it, and only the time part is stored.
        if (!parts && f.type == SQL_TYPE_TIME) {
            parts = ParseDateTime("2000-01-01 " + t);
        }
        if (!parts) {
            // Blank text and "NM" give NULL without a log line; other unreadable text is logged.
            if (!t.empty() && t != "NM")
                connection_.WriteLog("Value of " + name + " is not a date, stored as NULL: " + t);
            input_.SetNull(pos, true);
            return;
        }
        Firebird::IUtil* util = detail::Util();
        // Both parts are always encoded; DATE stores only the date, TIME only the time, TIMESTAMP
        // both.
        const ISC_DATE date = util->encodeDate(parts->year, parts->month, parts->day);
        const ISC_TIME time = util->encodeTime(parts->hours, parts->minutes, parts->seconds, parts->fractions);
        if (f.type == SQL_TYPE_DATE) Put(at, date);
        else if (f.type == SQL_TYPE_TIME) Put(at, time);
        else Put(at, ISC_TIMESTAMP{date, time});
        input_.SetNull(pos, false);
        return;
    }
    case SQL_BOOLEAN: {
        // Spellings are compared after trimming and upper-casing; anything not listed gives NULL
        // without a log line.
        const std::string u = Upper(TrimBlanks(text));
        if (u == "1" || u == "T" || u == "TRUE" || u == "Y" || u == "YES") Put<unsigned char>(at, 1);
        else if (u == "0" || u == "F" || u == "FALSE" || u == "N" || u == "NO") Put<unsigned char>(at, 0);
        else {
            input_.SetNull(pos, true);
            return;
        }
        input_.SetNull(pos, false);
        return;
    }
    case SQL_NULL:
        // No data is written for this type, only the flag: empty text gives NULL, any other text a
        // non-NULL value.
        input_.SetNull(pos, text.empty());
        return;
    default:
        // Any column type not handled above fails the setter outright rather than storing NULL.
        throw FbError("parameter " + name + " has a type this layer does not set");
    }
}

void FbStatement::StoreInt(size_t pos, std::int64_t value, const std::string& name) {
    const detail::FieldLayout& f = input_.fields[pos];
    unsigned char* at = input_.Data(pos);
    switch (f.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        // value * 10^-scale must fit the column.
        std::int64_t scaled = value;
        // One multiplication by 10 per step of negative scale, each checked first against int64
        // overflow: 123 into scale -2 gives 12300.
        for (int s = f.scale; s < 0; ++s) {
            if (scaled > std::numeric_limits<std::int64_t>::max() / 10 ||
                scaled < std::numeric_limits<std::int64_t>::min() / 10) {
                connection_.WriteLog("Value of " + name + " does not fit its column, stored as NULL: " +
                                     std::to_string(value));
                input_.SetNull(pos, true);
                return;
            }
            scaled *= 10;
        }
        // Then the scaled value must fit the column's storage width: 400 into a SMALLINT of scale
        // -2 gives 40000, above 32767, so it is logged and stored as NULL.
        const std::int64_t lo = f.type == SQL_SHORT ? std::numeric_limits<short>::min()
                                : f.type == SQL_LONG ? std::numeric_limits<int>::min()
                                                     : std::numeric_limits<std::int64_t>::min();
        const std::int64_t hi = f.type == SQL_SHORT ? std::numeric_limits<short>::max()
                                : f.type == SQL_LONG ? std::numeric_limits<int>::max()
                                                     : std::numeric_limits<std::int64_t>::max();
        if (scaled < lo || scaled > hi) {
            connection_.WriteLog("Value of " + name + " does not fit its column, stored as NULL: " +
                                 std::to_string(value));
            input_.SetNull(pos, true);
            return;
        }
        if (f.type == SQL_SHORT) Put(at, static_cast<short>(scaled));
        else if (f.type == SQL_LONG) Put(at, static_cast<int>(scaled));
        else Put(at, static_cast<std::int64_t>(scaled));
        input_.SetNull(pos, false);
        return;
    }
    // Float columns go through StoreDouble; other types receive the number as decimal text through
    // StoreText, whose branches for those types store directly, so these hand-offs never loop.
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        StoreDouble(pos, static_cast<double>(value), name);
        return;
    default:
        StoreText(pos, std::to_string(value), name);
    }
}

void FbStatement::StoreDouble(size_t pos, double value, const std::string& name) {
    const detail::FieldLayout& f = input_.fields[pos];
    unsigned char* at = input_.Data(pos);
    switch (f.type) {
    case SQL_FLOAT:
        // A FLOAT column logs and gives NULL for infinity, NaN or a magnitude beyond float's
        // range.
        if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
            connection_.WriteLog("Value of " + name + " does not fit its column, stored as NULL: " +
                                 FormatDouble(value));
            input_.SetNull(pos, true);
            return;
        }
        Put(at, static_cast<float>(value));
        input_.SetNull(pos, false);
        return;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        // A DOUBLE column gives NULL for infinity or NaN without a log line.
        if (!std::isfinite(value)) {
            input_.SetNull(pos, true);
            return;
        }
        Put(at, value);
        input_.SetNull(pos, false);
        return;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        // Shifted to the column's scale and rounded half away from zero: 1.25 into scale -1
        // becomes 12.5, then 13.
        const double scaled = std::round(value * std::pow(10.0, -f.scale));
        // The bounds are ±2^63; the test is written negated so that NaN, which fails every
        // comparison, also gives NULL.
        if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18)) {
            connection_.WriteLog("Value of " + name + " does not fit its column, stored as NULL: " +
                                 FormatDouble(value));
            input_.SetNull(pos, true);
            return;
        }
        const int scale = f.scale;
        // As in StoreText, scale is zeroed so StoreInt does not multiply again and checks only the
        // storage width.
        input_.fields[pos].scale = 0;
        StoreInt(pos, static_cast<std::int64_t>(scaled), name);
        input_.fields[pos].scale = scale;
        return;
    }
    default:
        StoreText(pos, FormatDouble(value), name);
    }
}

std::uint64_t FbStatement::Execute() {
    try {
        FbStatus status;
        // An output message is passed only when the statement returns columns, so a singleton
        // result lands in the output buffer; with no parameters a null input buffer is passed.
        Firebird::IMessageMetadata* outMeta = output_->fields.empty() ? nullptr : output_->metadata;
        statement_->execute(&status, transaction_->Handle(), input_.metadata,
                            input_.buffer.empty() ? nullptr : input_.buffer.data(), outMeta,
                            outMeta ? output_->buffer.data() : nullptr);
        // Runs on transaction_, which UseTransaction may have replaced since prepare.
        return statement_->getAffectedRecords(&status);
    } catch (const std::exception& e) {
        Fail(e);
        throw;
    }
}

FbCursor FbStatement::Open() {
    try {
        FbStatus status;
        Firebird::IResultSet* rs = statement_->openCursor(&status, transaction_->Handle(), input_.metadata,
                                                           input_.buffer.empty() ? nullptr : input_.buffer.data(),
                                                           output_->metadata, 0);
        // The cursor shares output_, so the output message lives on even while the statement
        // describes or runs again.
        return FbCursor(rs, output_, *transaction_);
    } catch (const std::exception& e) {
        Fail(e);
        throw;
    }
}

} // namespace lodemere::db
