#pragma once
// "Reference" -> "Titles": the game's titles (narrowed by a text), and the characters of the selected server
// with the titles of a chosen group that each has earned and still lacks.
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QWidget>

#include "companion/core/PageContext.h"

namespace lodemere {

class TTitlesTab : public QWidget {
    Q_OBJECT
public:
    explicit TTitlesTab(TPageContext& context, QWidget* parent = nullptr);

private:
    void ListTitles();
    void Search();

    TPageContext& context_;
    QLineEdit* filter_;
    QListWidget* titles_;
    QTableWidget* holders_;
    std::vector<std::pair<int, std::string>> names_;
};

} // namespace lodemere
