/*
 * Runs one statement, optionally wrapped by the filter, in a read-only transaction and serves its
 * rows to Qt views. Open rebuilds the column names, the kinds and the first batch inside one model
 * reset. fetchMore then appends batches of kBatch rows through Fetch, which packs each row into
 * one byte string with an end offset per cell. The cursor, statement and transaction live only
 * until the last row is read, a read fails, or the connection's closing listener calls Release; a
 * Release that arrives during Fetch is put off through fetching_ and lost_. Rows already read stay
 * after the release.
 */
#include "companion/core/db/SqlTableModel.h"

#include <cctype>
#include <charconv>

#include "companion/core/db/FbConnection.h"
#include "companion/core/db/FbError.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "shared/CodePage.h"

namespace lodemere::db {

namespace {
// The top bit of a cell's end offset marks NULL, so offsets keep 31 bits and a row's bytes must
// stay below 2^31 to read back unchanged.
constexpr uint32_t kNullBit = 0x80000000u;
}

// Each byte becomes exactly one UTF-16 unit, so the result has as many characters as the input has
// bytes, which is what the reserve relies on.
QString FromWindows1252(const std::string& bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char b : bytes)
        out.append(QChar(static_cast<char16_t>(shared::Cp1252ToUnicode(b))));
    return out;
}

SqlTableModel::SqlTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// A model that never had a query has no connection_ and so no listener to remove.
SqlTableModel::~SqlTableModel() {
    Release();
    if (connection_) connection_->RemoveClosingListener(listener_);
}

// Example: sql "SELECT A FROM T" with filter "A > 1" gives "SELECT * FROM (SELECT A FROM T)
// FILTERED WHERE A > 1", so the filter can name only the inner statement's output columns.
std::string SqlTableModel::EffectiveSql() const {
    if (filter_.empty()) return sql_;
    return "SELECT * FROM (" + sql_ + ") FILTERED WHERE " + filter_;
}

void SqlTableModel::Release() {
    if (fetching_) {
        // The connection went away while a batch was read: let go once the read has returned.
        lost_ = true;
        return;
    }
    // Torn down in the reverse of the order Open builds them: the cursor comes from the statement,
    // and the statement from the transaction.
    cursor_.reset();
    statement_.reset();
    tx_.reset();
}

// Unlike Release, this also drops the rows and columns already read, leaving the model empty.
void SqlTableModel::Reset() {
    Release();
    columns_.clear();
    kinds_.clear();
    rows_.clear();
}

bool SqlTableModel::Open(std::string* error) {
    // The reset brackets success and failure alike, so a view sees one reset either way; on any
    // exception Reset discards whatever was partly built.
    beginResetModel();
    Reset();
    bool ok = true;
    try {
        // A model that has never had SetQuery has no connection; throwing here sends it down the
        // same error path.
        if (!connection_) throw FbError("no query");
        tx_ = std::make_unique<FbTransaction>(*connection_, TxMode::ReadOnly);
        statement_ = std::make_unique<FbStatement>(*tx_, EffectiveSql());
        for (const auto& [name, value] : params_)
            statement_->SetText(name, value);
        cursor_ = std::make_unique<FbCursor>(statement_->Open());
        // Column names and kinds are taken once per Open; Fetch uses columns_.size() as the number
        // of cells in every row.
        for (size_t i = 0; i < cursor_->ColumnCount(); ++i) {
            columns_.push_back(cursor_->ColumnName(i));
            kinds_.push_back(cursor_->Kind(i));
        }
        // Read straight into rows_: this happens inside the model reset, so no row-insert
        // notifications are needed.
        Fetch(kBatch, rows_);
    } catch (const std::exception& e) {
        Reset();
        if (error) *error = e.what();
        ok = false;
    }
    endResetModel();
    return ok;
}

bool SqlTableModel::SetQuery(FbConnection& connection, const std::string& sql, const Parameters& parameters,
                             std::string* error) {
    // The listener moves only when the connection changes; the old cursor is released first
    // because it belongs to the old connection.
    if (connection_ != &connection) {
        Release();
        if (connection_) connection_->RemoveClosingListener(listener_);
        connection_ = &connection;
        listener_ = connection.AddClosingListener([this] { Release(); });
    }
    sql_ = sql;
    params_ = parameters;
    // A new statement always starts unfiltered.
    filter_.clear();
    const bool ok = Open(error);
    emit QueryChanged();
    return ok;
}

bool SqlTableModel::SetFilter(const std::string& filter, std::string* error) {
    filter_ = filter;
    const bool ok = Open(error);
    emit QueryChanged();
    return ok;
}

// Unlike SetQuery and SetFilter, this emits no QueryChanged.
bool SqlTableModel::Refresh(std::string* error) {
    return Open(error);
}

// connection_ and the listener are kept, so HasQuery stays true after Clear.
void SqlTableModel::Clear() {
    beginResetModel();
    Reset();
    sql_.clear();
    params_.clear();
    filter_.clear();
    endResetModel();
    emit QueryChanged();
}

// Example of the packed row: cells "AB", NULL, "C" give bytes "ABC" and ends {2, 2|kNullBit, 3}.
// The loop stops early when the cursor is dropped at the end of the rows, or when lost_ is set by
// a Release arriving during the read.
void SqlTableModel::Fetch(int count, std::vector<Row>& into) {
    fetching_ = true;
    try {
        for (int n = 0; n < count && cursor_ && !lost_; ++n) {
            if (!cursor_->Next()) {
                // No more rows: dropping the cursor makes canFetchMore false and AtEnd true.
                cursor_.reset();
                break;
            }
            Row row;
            row.ends.reserve(columns_.size());
            for (size_t i = 0; i < columns_.size(); ++i) {
                if (cursor_->IsNull(i)) {
                    row.ends.push_back(static_cast<uint32_t>(row.bytes.size()) | kNullBit);
                    continue;
                }
                row.bytes += cursor_->Text(i);
                row.ends.push_back(static_cast<uint32_t>(row.bytes.size()));
            }
            // Rows are kept for the model's whole life, so spare capacity is given back.
            row.bytes.shrink_to_fit();
            into.push_back(std::move(row));
        }
    } catch (const std::exception&) {
        // A failing read ends the rows; those read so far stay.
        cursor_.reset();
    }
    fetching_ = false;
    // Performs the Release that was put off while the read was running.
    if (lost_) {
        lost_ = false;
        Release();
    }
    // Once every row is read the cursor, statement and transaction are not needed any more.
    if (!cursor_) Release();
}

bool SqlTableModel::canFetchMore(const QModelIndex& parent) const {
    // Only the root has rows; more can be fetched until the cursor is dropped.
    return !parent.isValid() && cursor_ != nullptr;
}

void SqlTableModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !cursor_) return;
    std::vector<Row> batch;
    Fetch(kBatch, batch);
    // An empty batch means Fetch has already dropped the cursor; no insert is announced.
    if (batch.empty()) return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(batch.size()) - 1);
    for (auto& r : batch)
        rows_.push_back(std::move(r));
    endInsertRows();
}

// Ends because each fetchMore either appends at least one row or leaves the cursor dropped.
void SqlTableModel::FetchAll() {
    while (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
}

int SqlTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SqlTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// A cell spans from the previous cell's end, with the NULL bit masked off, to its own end. at()
// throws std::out_of_range for a bad row or column.
std::string SqlTableModel::Text(int row, int column) const {
    const Row& r = rows_.at(static_cast<size_t>(row));
    const size_t c = static_cast<size_t>(column);
    const uint32_t end = r.ends.at(c);
    if (end & kNullBit) return {};
    // Example: with ends {2, 2|kNullBit, 3}, column 2 has begin 2 and end 3, giving "C".
    const uint32_t begin = c == 0 ? 0 : (r.ends[c - 1] & ~kNullBit);
    return r.bytes.substr(begin, end - begin);
}

bool SqlTableModel::IsNull(int row, int column) const {
    return (rows_.at(static_cast<size_t>(row)).ends.at(static_cast<size_t>(column)) & kNullBit) != 0;
}

QVariant SqlTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // NULL cells show as an empty QVariant, whatever their kind.
    if (IsNull(index.row(), index.column())) return {};
    const std::string text = Text(index.row(), index.column());
    switch (kinds_[static_cast<size_t>(index.column())]) {
    case ColumnKind::Integer: {
        long long v = 0;
        // from_chars leaves v untouched when it cannot read the text, so unreadable text shows as
        // 0.
        std::from_chars(text.data(), text.data() + text.size(), v);
        return static_cast<qlonglong>(v);
    }
    case ColumnKind::Float:
    case ColumnKind::Decimal: {
        // The layer writes numbers with "." whatever the locale; read them the same way.
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    }
    default:
        return FromWindows1252(text);
    }
}

QVariant SqlTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 1.
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= columnCount()) return {};
    return FromWindows1252(columns_[static_cast<size_t>(section)]);
}

// Compares byte by byte through std::toupper; with duplicate names the first match wins.
int SqlTableModel::ColumnIndex(const std::string& name) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
        const std::string& c = columns_[i];
        if (c.size() != name.size()) continue;
        bool same = true;
        for (size_t k = 0; k < c.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(c[k])) ==
                   std::toupper(static_cast<unsigned char>(name[k]));
        if (same) return static_cast<int>(i);
    }
    return -1;
}

} // namespace lodemere::db
