#pragma once
// "Item Information": an item's full description in a window of its own.
#include <QTextBrowser>
#include <QWidget>

namespace lodemere {

class TfrmLodemereItemInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLodemereItemInfo(QWidget* parent = nullptr);
    void ShowDescription(const QString& html);
    QTextBrowser* Description() const { return text_; }

private:
    QTextBrowser* text_;
};

} // namespace lodemere
