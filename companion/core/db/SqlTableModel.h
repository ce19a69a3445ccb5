#pragma once
// A table model over the rows of one query, for the companion's grids. The query runs in a read-only
// transaction and its rows are kept in memory; texts are shown decoded from Windows-1252.
#include <QAbstractTableModel>
#include <QVariant>

#include <string>
#include <utility>
#include <vector>

namespace lodemere::db {

class FbConnection;

class SqlTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit SqlTableModel(QObject* parent = nullptr);

    // Replaces the rows with those of the query; parameters are set by name as texts. On failure the model
    // is left empty, error gets the engine's text, and the answer is false.
    bool SetQuery(FbConnection& connection, const std::string& sql,
                  const std::vector<std::pair<std::string, std::string>>& parameters = {},
                  std::string* error = nullptr);
    void Clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Position of a column by name (letter case ignored), or -1.
    int ColumnIndex(const std::string& name) const;
    // A cell as the database's bytes (empty for NULL).
    const std::string& Text(int row, int column) const;
    bool IsNull(int row, int column) const;

private:
    struct Cell {
        std::string text;
        QVariant value;  // number, or decoded text; invalid for NULL
    };
    std::vector<std::string> columns_;
    std::vector<std::vector<Cell>> rows_;
};

// Windows-1252 bytes to a QString.
QString FromWindows1252(const std::string& bytes);

} // namespace lodemere::db
