#include "companion/ui/JunkTab.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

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
    memo1_->setMaximumBlockCount(static_cast<int>(TCompanionCore::kMemoLines));
    for (const auto& line : context_.Core().Memo())
        memo1_->appendPlainText(ToQString(line));
    layout->addWidget(memo1_, 1);
    auto* clear = new QPushButton("Clear");
    clear->setObjectName("ButtonClearMemo");
    layout->addWidget(clear, 0, Qt::AlignLeft);

    connect(sql, &QPushButton::clicked, this,
            [this] { context_.RunSqlBox(FromQString(editWhereClause_->text())); });
    connect(editWhereClause_, &QLineEdit::returnPressed, sql, &QPushButton::click);
    connect(clear, &QPushButton::clicked, memo1_, &QPlainTextEdit::clear);
    connect(&context_, &TPageContext::SqlBoxChanged, editWhereClause_, &QLineEdit::setText);
    connect(&context_.Core(), &TCompanionCore::MemoLine, memo1_, &QPlainTextEdit::appendPlainText);
}

} // namespace lodemere
