#pragma once
// "Reference" -> "Atlas": the grid of places, the filter toggle with location, arrival and range, "Search",
// "New Records", both "Set" buttons, "Add", "Delete" (confirmed), "Import Atlas" from a file or from the web
// (with a progress bar), "Export" through the dialog TfrmAtlasSave, and the history of imports and exports.
#include <QCheckBox>
#include <QDialog>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

#include "companion/core/AtlasPage.h"
#include "companion/core/PageContext.h"
#include "companion/core/db/SqlTableModel.h"

namespace lodemere {

// The export dialog: "Master" or "Go Arrow flavors." with its options.
class TfrmAtlasSave : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAtlasSave(QWidget* parent = nullptr);
    bool Master() const { return master_->isChecked(); }
    bool GridOnly() const { return gridOnly_->isChecked(); }
    TAtlasExportOptions Options() const;

private:
    QRadioButton* master_;
    QRadioButton* flavoured_;
    QCheckBox* gridOnly_;
    QCheckBox* pk_;
    QCheckBox* olthoi_;
    QCheckBox* town_;
    QCheckBox* hub_;
};

// The atlas rows as the grid shows them, with the place's own cells editable; an edit is written by write.
class TAtlasEditModel : public QIdentityProxyModel {
public:
    std::function<bool(int column)> editable;
    std::function<bool(int row, int column, const QString& value)> write;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};

class TAtlasTab : public QWidget {
    Q_OBJECT
public:
    explicit TAtlasTab(TPageContext& context, QWidget* parent = nullptr);

    void Refresh();
    void Add();
    void Delete();
    // The in-place edit of a grid cell (row and column of the grid); false when refused (the player is told).
    bool EditCell(int row, int column, const std::string& value);
    void ImportAtlas();
    // Writes the export as the dialog's choices say to the file asked for; false when cancelled or failed.
    bool ExportAtlas(TfrmAtlasSave& dialog);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool ImportText(const std::string& text, bool clear, const std::string& source);
    void AddHistory(const std::vector<std::string>& lines);
    void SelectPlace(std::int64_t id);
    TAtlasFilter Filter() const;
    std::string Stamp() const;

    TPageContext& context_;
    db::SqlTableModel model_;
    TAtlasEditModel edit_;
    QTableView* grid_;
    QToolButton* filterOn_;
    QCheckBox* location_;
    QCheckBox* arrival_;
    QCheckBox* search_;
    QCheckBox* newRecords_;
    QLineEdit* lat_;
    QLineEdit* lon_;
    QLineEdit* range_;
    QLineEdit* arrivalLat_;
    QLineEdit* arrivalLon_;
    QLineEdit* text_;
    QProgressBar* progress_;
    QPlainTextEdit* history_;
    std::string where_;
    std::vector<std::pair<std::string, std::string>> whereParams_;
};

} // namespace lodemere
