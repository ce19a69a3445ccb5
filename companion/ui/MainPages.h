#pragma once
// The main window's pages as data: one row per page, in the order of the tabs. A page is a widget of its
// own (one file per page in this folder) over its logic in companion/core/; adding a page is one row here.
#include <QWidget>

#include <vector>

#include "companion/core/PageContext.h"

namespace lodemere {

struct TPageEntry {
    const char* caption;
    const char* objectName;
    const char* parent; // null: a tab of the main page control; else the object name of the page holding it
    bool viewModeOnly;  // a developer page, shown in view mode only
    bool showsGrid;     // the inventory grid and item view are shown below the pages with this page
    QWidget* (*create)(TPageContext& context); // null: a page that only holds its sub-pages
};

const std::vector<TPageEntry>& MainPages();

} // namespace lodemere
