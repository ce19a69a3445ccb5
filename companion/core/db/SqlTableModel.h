#pragma once
// A table model over the rows of one query, for the companion's grids. The query runs in a read-only
// transaction whose cursor stays open while the model shows it: rows are read in batches as a view scrolls
// towards them (canFetchMore / fetchMore), so a query of hundreds of thousands of rows opens at once. Rows
// read are kept compactly (one byte string per row); texts are shown decoded from Windows-1252.
//
// A filter (a boolean SQL condition over the statement's columns, the grid's client-side filter) narrows
// the statement's rows without changing the statement. When the connection closes, the model lets go of its
// cursor first and keeps the rows it has read.
#include <QAbstractTableModel>
#include <QVariant>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "companion/core/db/FbCursor.h"

namespace lodemere::db {

class FbConnection;
class FbStatement;
class FbTransaction;

class SqlTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    static constexpr int kBatch = 256;

    explicit SqlTableModel(QObject* parent = nullptr);
    ~SqlTableModel() override;

    // Replaces the rows with those of the query (the filter is dropped); parameters are set by name as texts.
    // On failure the model is left empty, error gets the engine's text, and the answer is false.
    bool SetQuery(FbConnection& connection, const std::string& sql, const Parameters& parameters = {},
                  std::string* error = nullptr);
    // Runs the current statement again narrowed by filter ("" shows every row again).
    bool SetFilter(const std::string& filter, std::string* error = nullptr);
    // Runs the current statement and filter again (after rows were changed or deleted).
    bool Refresh(std::string* error = nullptr);
    void Clear();

    const std::string& Sql() const { return sql_; }
    const Parameters& Params() const { return params_; }
    const std::string& Filter() const { return filter_; }
    // The statement that runs: the statement itself, or the statement narrowed by the filter.
    std::string EffectiveSql() const;
    bool HasQuery() const { return connection_ != nullptr; }

    // Reads every remaining row (exports, tests).
    void FetchAll();
    bool AtEnd() const { return !cursor_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Position of a column by name (letter case ignored), or -1.
    int ColumnIndex(const std::string& name) const;
    const std::string& ColumnName(int column) const { return columns_.at(static_cast<size_t>(column)); }
    ColumnKind Kind(int column) const { return kinds_.at(static_cast<size_t>(column)); }
    // A cell as the database's bytes (empty for NULL).
    std::string Text(int row, int column) const;
    bool IsNull(int row, int column) const;

signals:
    // The statement or the filter changed (not on Refresh).
    void QueryChanged();

private:
    struct Row {
        std::string bytes;
        std::vector<uint32_t> ends; // end of each cell in bytes; the top bit marks NULL
    };
    bool Open(std::string* error);
    void Fetch(int count, std::vector<Row>& into);
    void Release();
    void Reset();

    FbConnection* connection_ = nullptr;
    int listener_ = 0;
    std::string sql_;
    Parameters params_;
    std::string filter_;
    std::unique_ptr<FbTransaction> tx_;
    std::unique_ptr<FbStatement> statement_;
    std::unique_ptr<FbCursor> cursor_;
    bool fetching_ = false;
    bool lost_ = false;
    std::vector<std::string> columns_;
    std::vector<ColumnKind> kinds_;
    std::vector<Row> rows_;
};

// Windows-1252 bytes to a QString.
QString FromWindows1252(const std::string& bytes);

} // namespace lodemere::db
