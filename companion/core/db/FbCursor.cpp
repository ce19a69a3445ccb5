/*
 * Reads the rows of an opened result set into a shared message buffer and converts the current
 * row's columns to text or numbers. The constructor maps each upper-cased column name to its
 * position. Next fetches into row_->buffer and closes the cursor at the end or on error. Every
 * reader checks positioned_ through IsNull, then decodes the bytes at the column's offset
 * according to its engine type. Errors are passed to the connection's NoteError before they are
 * rethrown, so a lost link closes the whole connection.
 */
#include "companion/core/db/FbCursor.h"

#include <ibase.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "companion/core/db/FbApi.h"
#include "companion/core/db/FbConnection.h"
#include "companion/core/db/FbTransaction.h"
#include "companion/core/db/ValueText.h"

namespace lodemere::db {

using detail::FbStatus;

namespace {
std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

template <typename T>
T Get(const unsigned char* at) {
    // memcpy reads the value even when the column's offset in the buffer is not aligned for T.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::string DateText(ISC_DATE date) {
    unsigned y = 0, m = 0, d = 0;
    detail::Util()->decodeDate(date, &y, &m, &d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", y, m, d);
    return buf;
}

std::string TimeText(ISC_TIME time) {
    unsigned h = 0, mi = 0, s = 0, f = 0;
    detail::Util()->decodeTime(time, &h, &mi, &s, &f);
    char buf[16];
    // The fractions of a second decoded into f are not printed.
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", h, mi, s);
    return buf;
}
} // namespace

FbCursor::FbCursor(Firebird::IResultSet* results, std::shared_ptr<detail::Message> row, FbTransaction& transaction)
    : results_(results), row_(std::move(row)), transaction_(&transaction) {
    // emplace ignores a name already present, so with two columns called ID the first one wins.
    for (size_t i = 0; i < row_->fields.size(); ++i) index_.emplace(Upper(row_->fields[i].name), i);
}

FbCursor::FbCursor(FbCursor&& other) noexcept
    : results_(other.results_), row_(std::move(other.row_)), transaction_(other.transaction_),
      index_(std::move(other.index_)), positioned_(other.positioned_) {
    // Only results_ needs clearing: the moved-from cursor's destructor then finds nothing to
    // close.
    other.results_ = nullptr;
}

FbCursor::~FbCursor() { Close(); }

void FbCursor::Close() {
    if (!results_) return;
    Firebird::IResultSet* rs = results_;
    // results_ is cleared before any call, so a throw below or a second Close never touches the
    // handle again.
    results_ = nullptr;
    positioned_ = false;
    // The server is asked to close the result set only while the connection and transaction still
    // stand. Otherwise, or when close throws, the handle is only released locally.
    if (transaction_->Connection().IsOpen() && transaction_->IsActive()) {
        try {
            FbStatus status;
            rs->close(&status);
            return;
        } catch (...) {
            // Released below without the server.
        }
    }
    try {
        rs->release();
    } catch (...) {
    }
}

bool FbCursor::Next() {
    if (!results_) return false;
    try {
        FbStatus status;
        // Any result other than RESULT_OK means no more rows: the cursor closes itself, and Next
        // returns false from then on.
        if (results_->fetchNext(&status, row_->buffer.data()) == Firebird::IStatus::RESULT_OK) {
            positioned_ = true;
            return true;
        }
    } catch (const std::exception& e) {
        // When the link is lost, NoteError closes the connection first, so the Close that follows
        // releases the handle without the server.
        transaction_->Connection().NoteError(e);
        Close();
        throw;
    }
    Close();
    return false;
}

int FbCursor::IndexOf(const std::string& name) const {
    auto it = index_.find(Upper(name));
    return it == index_.end() ? -1 : static_cast<int>(it->second);
}

size_t FbCursor::Index(const std::string& name) const {
    const int i = IndexOf(name);
    if (i < 0) throw FbError("unknown column " + name);
    return static_cast<size_t>(i);
}

ColumnKind FbCursor::Kind(size_t i) const {
    const auto& f = row_->fields[i];
    switch (f.type) {
    case SQL_VARYING:
    case SQL_TEXT: return ColumnKind::Text;
    case SQL_SHORT:
    case SQL_LONG:
    // A negative scale means digits after the point: a value stored as SQL_LONG with scale -2 is
    // reported as Decimal.
    case SQL_INT64: return f.scale < 0 ? ColumnKind::Decimal : ColumnKind::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return ColumnKind::Float;
    case SQL_BLOB: return ColumnKind::Blob;
    case SQL_TYPE_DATE: return ColumnKind::Date;
    case SQL_TYPE_TIME: return ColumnKind::Time;
    case SQL_TIMESTAMP: return ColumnKind::Timestamp;
    case SQL_BOOLEAN: return ColumnKind::Boolean;
    default: return ColumnKind::Other;
    }
}

bool FbCursor::IsNull(size_t i) const {
    if (!positioned_) throw FbError("the cursor is not on a row");
    return row_->IsNull(i);
}

std::string FbCursor::Text(size_t i) const {
    if (IsNull(i)) return {};
    const auto& f = row_->fields[i];
    const unsigned char* at = row_->Data(i);
    switch (f.type) {
    case SQL_VARYING: {
        const unsigned short n = Get<unsigned short>(at);
        // A varying value starts with its byte count in two bytes, followed by the bytes
        // themselves.
        return std::string(reinterpret_cast<const char*>(at + 2), n);
    }
    case SQL_TEXT: {
        std::string s(reinterpret_cast<const char*>(at), f.length);
        // Fixed-length text is padded with spaces, so "ab  " comes back as "ab" and an all-blank
        // value as an empty text.
        const size_t end = s.find_last_not_of(' ');
        s.resize(end == std::string::npos ? 0 : end + 1);
        return s;
    }
    case SQL_SHORT: return FormatScaled(Get<short>(at), f.scale);
    case SQL_LONG: return FormatScaled(Get<int>(at), f.scale);
    case SQL_INT64: return FormatScaled(Get<std::int64_t>(at), f.scale);
    case SQL_FLOAT: return FormatFloat(Get<float>(at));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FormatDouble(Get<double>(at));
    case SQL_TYPE_DATE: return DateText(Get<ISC_DATE>(at));
    case SQL_TYPE_TIME: return TimeText(Get<ISC_TIME>(at));
    case SQL_TIMESTAMP: {
        const auto ts = Get<ISC_TIMESTAMP>(at);
        return DateText(ts.timestamp_date) + " " + TimeText(ts.timestamp_time);
    }
    case SQL_BOOLEAN: return Get<unsigned char>(at) ? "1" : "0";
    case SQL_BLOB: {
        ISC_QUAD id = Get<ISC_QUAD>(at);
        FbConnection& conn = transaction_->Connection();
        std::string out;
        try {
            FbStatus status;
            // The blob is read whole into one string, segment by segment through a 32768-byte
            // buffer.
            Firebird::IBlob* blob = conn.Handle()->openBlob(&status, transaction_->Handle(), &id, 0, nullptr);
            try {
                char buf[32768];
                for (;;) {
                    unsigned got = 0;
                    const int r = blob->getSegment(&status, sizeof buf, buf, &got);
                    // Only RESULT_NO_DATA ends the loop; any other result appends the bytes
                    // received.
                    if (r == Firebird::IStatus::RESULT_NO_DATA) break;
                    out.append(buf, got);
                }
                blob->close(&status);
            } catch (...) {
                // On any failure the blob handle is released without closing it; the error then
                // also reaches the connection through the outer catch.
                blob->release();
                throw;
            }
        } catch (const std::exception& e) {
            conn.NoteError(e);
            throw;
        }
        return out;
    }
    default: return {};
    }
}

std::int64_t FbCursor::Int64(size_t i, std::int64_t fallback) const {
    if (IsNull(i)) return fallback;
    const auto& f = row_->fields[i];
    const unsigned char* at = row_->Data(i);
    // Turns the stored scaled integer into a whole number. With scale -2, 12345 means 123.45 and
    // rounds to 123; a positive scale multiplies instead, so 7 with scale 2 gives 700.
    auto unscale = [&](std::int64_t v) {
        if (f.scale >= 0) {
            for (int s = 0; s < f.scale; ++s) v *= 10;
            return v;
        }
        return static_cast<std::int64_t>(std::llround(static_cast<double>(v) / std::pow(10.0, -f.scale)));
    };
    switch (f.type) {
    case SQL_SHORT: return unscale(Get<short>(at));
    case SQL_LONG: return unscale(Get<int>(at));
    case SQL_INT64: return unscale(Get<std::int64_t>(at));
    case SQL_FLOAT:
    case SQL_DOUBLE:
    // Floating columns go through Double and are rounded to the nearest integer, halves away from
    // zero, so 2.5 gives 3.
    case SQL_D_FLOAT: return static_cast<std::int64_t>(std::llround(Double(i, static_cast<double>(fallback))));
    case SQL_BOOLEAN: return Get<unsigned char>(at) ? 1 : 0;
    default: {
        std::int64_t v = 0;
        // Text, dates and other kinds are formatted as text and parsed; whatever
        // ParseScaledInteger does not accept at scale 0 gives fallback.
        return ParseScaledInteger(Text(i), 0, v) == NumberParse::Ok ? v : fallback;
    }
    }
}

double FbCursor::Double(size_t i, double fallback) const {
    if (IsNull(i)) return fallback;
    const auto& f = row_->fields[i];
    const unsigned char* at = row_->Data(i);
    switch (f.type) {
    case SQL_FLOAT: return Get<float>(at);
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Get<double>(at);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        double v = 0;
        // Integer columns are formatted with their scale and parsed back, so 12345 with scale -2
        // gives 123.45.
        return ParseDouble(Text(i), v) == NumberParse::Ok ? v : fallback;
    }
    default: {
        double v = 0;
        return ParseDouble(Text(i), v) == NumberParse::Ok ? v : fallback;
    }
    }
}

} // namespace lodemere::db
