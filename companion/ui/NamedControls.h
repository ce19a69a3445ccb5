#pragma once
// Controls made with their object name: tests and the page pictures find them by it.

#include <QCheckBox>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>

namespace lodemere {

inline QPushButton* Button(const char* text, const char* name) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    return b;
}

// A button placed at the end of a layout.
inline QPushButton* Button(const char* text, const char* name, QLayout* layout) {
    auto* b = Button(text, name);
    layout->addWidget(b);
    return b;
}

inline QCheckBox* Check(const char* text, const char* name, bool on = false) {
    auto* c = new QCheckBox(text);
    c->setObjectName(name);
    c->setChecked(on);
    return c;
}

inline QRadioButton* Radio(const char* text, const char* name) {
    auto* r = new QRadioButton(text);
    r->setObjectName(name);
    return r;
}

} // namespace lodemere
