#include "companion/core/db/SqlTableModel.h"

#include <cctype>

#include "companion/core/db/FbConnection.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"

namespace lodemere::db {

QString FromWindows1252(const std::string& bytes) {
    // 0x80..0x9F differ from Latin-1; the five unused codes stay as their C1 control characters.
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char b : bytes) out.append(QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b)));
    return out;
}

SqlTableModel::SqlTableModel(QObject* parent) : QAbstractTableModel(parent) {}

bool SqlTableModel::SetQuery(FbConnection& connection, const std::string& sql,
                             const std::vector<std::pair<std::string, std::string>>& parameters, std::string* error) {
    beginResetModel();
    columns_.clear();
    rows_.clear();
    bool ok = true;
    try {
        FbTransaction tx(connection, TxMode::ReadOnly);
        FbStatement st(tx, sql);
        for (const auto& [name, value] : parameters) st.SetText(name, value);
        FbCursor cur = st.Open();
        for (size_t i = 0; i < cur.ColumnCount(); ++i) columns_.push_back(cur.ColumnName(i));
        while (cur.Next()) {
            std::vector<Cell> row(cur.ColumnCount());
            for (size_t i = 0; i < cur.ColumnCount(); ++i) {
                if (cur.IsNull(i)) continue;
                Cell& c = row[i];
                c.text = cur.Text(i);
                switch (cur.Kind(i)) {
                case ColumnKind::Integer: c.value = static_cast<qlonglong>(cur.Int64(i)); break;
                case ColumnKind::Float:
                case ColumnKind::Decimal: c.value = cur.Double(i); break;
                default: c.value = FromWindows1252(c.text);
                }
            }
            rows_.push_back(std::move(row));
        }
    } catch (const std::exception& e) {
        columns_.clear();
        rows_.clear();
        if (error) *error = e.what();
        ok = false;
    }
    endResetModel();
    return ok;
}

void SqlTableModel::Clear() {
    beginResetModel();
    columns_.clear();
    rows_.clear();
    endResetModel();
}

int SqlTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SqlTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant SqlTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())].value;
}

QVariant SqlTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= columnCount()) return {};
    return FromWindows1252(columns_[static_cast<size_t>(section)]);
}

int SqlTableModel::ColumnIndex(const std::string& name) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
        const std::string& c = columns_[i];
        if (c.size() != name.size()) continue;
        bool same = true;
        for (size_t k = 0; k < c.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(c[k])) == std::toupper(static_cast<unsigned char>(name[k]));
        if (same) return static_cast<int>(i);
    }
    return -1;
}

const std::string& SqlTableModel::Text(int row, int column) const {
    return rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)).text;
}

bool SqlTableModel::IsNull(int row, int column) const {
    return !rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)).value.isValid();
}

} // namespace lodemere::db
