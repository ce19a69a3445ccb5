/*
 * Builds the developer page that shows the activity log and the SQL box, and wires it to the
 * shared page context. The log starts with the lines the core already holds, then grows live
 * through the core's MemoLine signal. The SQL box is written by the context's SqlBoxChanged signal
 * and run through RunSqlBox from the "sql" button or the Return key. Two colour buttons call into
 * the context's colour tools and log how many rows they touched.
 */
#include "companion/ui/JunkTab.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "companion/core/ColourTools.h"

namespace lodemere {

TJunkTab::TJunkTab(TPageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    auto* layout = new QVBoxLayout(this);
    auto* sqlRow = new QHBoxLayout;
    editWhereClause_ = new QLineEdit;
    editWhereClause_->setObjectName("EditWhereClause");
    auto* sql = new QPushButton("sql");
    sql->setObjectName("ButtonSql");
    sqlRow->addWidget(editWhereClause_, 1);
    sqlRow->addWidget(sql);
    layout->addLayout(sqlRow);
    memo1_ = new QPlainTextEdit;
    memo1_->setObjectName("Memo1");
    memo1_->setReadOnly(true);
    // Caps the log at kMemoLines blocks; once full, each appended line drops the oldest one.
    memo1_->setMaximumBlockCount(static_cast<int>(TCompanionCore::kMemoLines));
    // Loads the lines logged before the page existed; later lines arrive through the MemoLine
    // connection at the end of the constructor.
    for (const auto& line : context_.Core().Memo())
        memo1_->appendPlainText(ToQString(line));
    layout->addWidget(memo1_, 1);
    auto* clear = new QPushButton("Clear");
    clear->setObjectName("ButtonClearMemo");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    // The colour data: palettes from the "ColorTablePalettes" folder of the home, and the colour rows'
    // hue, luminance and saturation again.
    auto* palettes = new QPushButton("Import Palettes");
    palettes->setObjectName("ButtonImportPalettes");
    auto* hls = new QPushButton("SetAllHLS");
    hls->setObjectName("ButtonSetAllHLS");
    buttons->addWidget(palettes);
    buttons->addWidget(hls);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(palettes, &QPushButton::clicked, this, [this] {
        // The folder is built under the settings home and passed with a trailing "/", so the
        // importer receives a directory path rather than a file name.
        const int n = context_.Colours().ImportPalettes(
            (context_.Core().Settings().Home() / "ColorTablePalettes").string() + "/");
        context_.Log("Palettes stored: " + std::to_string(n));
    });
    connect(hls, &QPushButton::clicked, this, [this] {
        context_.Log("Colour rows recomputed: " + std::to_string(context_.Colours().RecomputeAllHls()));
    });

    connect(sql, &QPushButton::clicked, this,
            [this] { context_.RunSqlBox(FromQString(editWhereClause_->text())); });
    // Return in the box clicks the "sql" button, so both ways run the same RunSqlBox call.
    connect(editWhereClause_, &QLineEdit::returnPressed, sql, &QPushButton::click);
    connect(clear, &QPushButton::clicked, memo1_, &QPlainTextEdit::clear);
    // Reports can place their statement in the box through the context, ready to be run with
    // "sql".
    connect(&context_, &TPageContext::SqlBoxChanged, editWhereClause_, &QLineEdit::setText);
    connect(&context_.Core(), &TCompanionCore::MemoLine, memo1_, &QPlainTextEdit::appendPlainText);
}

} // namespace lodemere
