/*
 * Builds a simulated control panel from view XML and lets the player's actions reach the plugin as
 * events. SimView's constructor parses the text and walks it recursively through Build. Build
 * makes one control object per control element, records its notebook page path, and keeps it by
 * name for lookups and in document order for drawing. Each control keeps a list of event sinks
 * registered with Advise. Its player actions (Click, Toggle, Choose, DropDown, Type, ClickCell)
 * change state first and then notify every sink through Raise.
 */
#include "sim/SimView.h"

#include <algorithm>
#include <stdexcept>

namespace acsim {

using plimo::decal::ControlKind;
using plimo::decal::IControlEvents;

// A null sink is ignored and a sink already registered is not added twice, so each handler is told
// of an event once.
void SimControlBase::Advise(IControlEvents* sink) {
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

// Erase-remove takes out every copy of the sink; removing one that was never registered does
// nothing.
void SimControlBase::Unadvise(IControlEvents* sink) { sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end()); }

void SimPushButton::Click() {
    Raise([this](IControlEvents& s) { s.OnAccepted(*this); });
}

// The state flips before the handlers run, so OnChange sees the new value.
void SimCheckbox::Toggle() {
    checked_ = !checked_;
    Raise([this](IControlEvents& s) { s.OnChange(*this); });
}

// An index out of range leaves the list as it was. The selection is pulled back only when it falls
// past the new end: with three items and 2 selected, Remove(0) leaves two items with selected 1,
// and removing the last item leaves -1.
void SimChoice::Remove(int index) {
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
    if (selected_ >= Count()) selected_ = Count() - 1;
}

// An index out of range reads as an empty string, as Data reads it as 0.
std::string SimChoice::Text(int index) const { return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].first : std::string(); }

int64_t SimChoice::Data(int index) const { return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].second : 0; }

// The index is stored as given and OnChange fires even when it is unchanged.
void SimChoice::Choose(int index) {
    selected_ = index;
    Raise([this](IControlEvents& s) { s.OnChange(*this); });
}

void SimChoice::DropDown() {
    Raise([this](IControlEvents& s) { s.OnDropDown(*this); });
}

// The text is set before either event, and OnChange always comes before OnAccepted.
void SimEdit::Type(const std::string& text) {
    text_ = text;
    Raise([this](IControlEvents& s) { s.OnChange(*this); });
    Raise([this](IControlEvents& s) { s.OnAccepted(*this); });
}

// A row always gets at least one cell, so a list declared with no column elements still holds a
// column 0.
int SimList::AddRow() {
    rows_.emplace_back(static_cast<size_t>(std::max(columns_, 1)));
    return Count() - 1;
}

void SimList::DeleteRow(int row) {
    if (row >= 0 && row < Count()) rows_.erase(rows_.begin() + row);
}

// A row, or a column past the cells stored for that row, reads as empty rather than failing.
std::string SimList::Cell(int row, int column) const {
    if (row < 0 || row >= Count() || column < 0 || column >= static_cast<int>(rows_[static_cast<size_t>(row)].size())) return {};
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)].text;
}

// Writing past a row's end grows the row to fit, so a column beyond ColumnCount() is kept; a
// negative or missing row is ignored.
void SimList::SetCell(int row, int column, const std::string& value) {
    if (row < 0 || row >= Count() || column < 0) return;
    auto& r = rows_[static_cast<size_t>(row)];
    if (column >= static_cast<int>(r.size())) r.resize(static_cast<size_t>(column) + 1);
    r[static_cast<size_t>(column)].text = value;
}

// Outside the stored cells this reads 0, while a stored but never coloured cell reads the CellData
// default.
uint32_t SimList::CellColour(int row, int column) const {
    if (row < 0 || row >= Count() || column < 0 || column >= static_cast<int>(rows_[static_cast<size_t>(row)].size())) return 0;
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)].colour;
}

void SimList::SetCellColour(int row, int column, uint32_t colour) {
    if (row < 0 || row >= Count() || column < 0) return;
    auto& r = rows_[static_cast<size_t>(row)];
    if (column >= static_cast<int>(r.size())) r.resize(static_cast<size_t>(column) + 1);
    r[static_cast<size_t>(column)].colour = colour;
}

void SimList::ClickCell(int row, int column) {
    // The handler gets the column before the row. Neither is checked against the list's size.
    Raise([&](IControlEvents& s) { s.OnListSelect(*this, column, row); });
}

namespace {
// Maps a progid to a control kind by exact, case-sensitive comparison; any progid not in the
// table, or an empty one, gives ControlKind::Other.
ControlKind KindOf(const std::string& progid) {
    static const std::pair<const char*, ControlKind> kinds[] = {
        {"DecalControls.PushButton", ControlKind::PushButton}, {"DecalControls.Checkbox", ControlKind::Checkbox},
        {"DecalControls.Choice", ControlKind::Choice},         {"DecalControls.Edit", ControlKind::Edit},
        {"DecalControls.List", ControlKind::List},             {"DecalControls.StaticText", ControlKind::StaticText},
        {"DecalControls.Progress", ControlKind::Progress},     {"DecalControls.Notebook", ControlKind::Notebook},
        {"DecalControls.FixedLayout", ControlKind::FixedLayout},
    };
    for (const auto& [id, kind] : kinds)
        if (progid == id) return kind;
    return ControlKind::Other;
}
} // namespace

// The root element must be named view. A width or height that is not a number makes std::stoi
// throw, and a missing one reads as 0.
SimView::SimView(const std::string& xml) {
    const auto root = ParseXml(xml);
    if (root->name != "view") throw std::runtime_error("the view text has no <view> element");
    title_ = root->Attr("title");
    width_ = std::stoi(root->Attr("width", "0"));
    height_ = std::stoi(root->Attr("height", "0"));
    for (const auto& child : root->children) Build(*child, "");
}

// Walks one element. Page elements extend the page path, control elements become controls, and any
// other element is only passed through to its children.
void SimView::Build(const XmlElement& e, const std::string& page) {
    if (e.name == "page") {
        const std::string label = e.Attr("label");
        // Only top-level pages enter Pages(), once per label. A nested page gives a path such as
        // "Chef/Main" to its controls without listing itself.
        if (page.empty() && std::find(pages_.begin(), pages_.end(), label) == pages_.end()) pages_.push_back(label);
        for (const auto& child : e.children) Build(*child, page.empty() ? label : page + "/" + label);
        return;
    }
    if (e.name != "control") {
        for (const auto& child : e.children) Build(*child, page);
        return;
    }
    const ControlKind kind = KindOf(e.Attr("progid"));
    std::string name = e.Attr("name");
    // An unnamed control gets "#1", "#2", ... in document order, so it can still be found by name.
    if (name.empty()) name = "#" + std::to_string(++anonymous_);
    std::unique_ptr<SimControlBase> control;
    switch (kind) {
    case ControlKind::PushButton: {
        auto b = std::make_unique<SimPushButton>(name, kind);
        b->SetText(e.Attr("text"));
        control = std::move(b);
        break;
    }
    case ControlKind::Checkbox: {
        auto c = std::make_unique<SimCheckbox>(name, kind);
        c->SetCaption(e.Attr("text"));
        c->SetChecked(e.Attr("checked") == "true");
        control = std::move(c);
        break;
    }
    case ControlKind::Choice: control = std::make_unique<SimChoice>(name, kind); break;
    case ControlKind::Edit: {
        auto ed = std::make_unique<SimEdit>(name, kind);
        ed->SetText(e.Attr("text"));
        control = std::move(ed);
        break;
    }
    case ControlKind::StaticText: {
        auto s = std::make_unique<SimStatic>(name, kind);
        s->SetText(e.Attr("text"));
        control = std::move(s);
        break;
    }
    case ControlKind::Progress: {
        auto p = std::make_unique<SimProgress>(name, kind);
        p->SetValue(std::stoi(e.Attr("value", "0")));
        p->SetMaxValue(std::stoi(e.Attr("maxvalue", "100")));
        control = std::move(p);
        break;
    }
    case ControlKind::List: {
        // Only direct column children are counted. A column element then passes through Build as a
        // non-control element.
        int columns = 0;
        for (const auto& child : e.children)
            if (child->name == "column") ++columns;
        control = std::make_unique<SimList>(name, kind, columns);
        break;
    }
    // Notebooks, layouts and unknown progids are kept as plain controls with a kind and attributes
    // only.
    default: control = std::make_unique<SimOther>(name, kind); break;
    }
    control->attributes = e.attributes;
    control->page = page;
    // Two controls may share a name (nested notebooks and labels do); the first one keeps it, the others are
    // only shown.
    layout_.push_back(control.get());
    // Only the first control of a name is reachable through Find and Names(). Later ones are owned
    // by sharedNames_, which keeps the layout_ pointer to them valid.
    if (!controls_.count(name)) {
        order_.push_back(name);
        controls_[name] = std::move(control);
    } else {
        sharedNames_.push_back(std::move(control));
    }
    // Children inherit the enclosing page path, so pages nested inside a Notebook control extend
    // it.
    for (const auto& child : e.children) Build(*child, page);
}

plimo::decal::IControl* SimView::Control(const std::string& name) { return Find(name); }

// Answers nullptr for an unknown name; for a shared name, it answers the first control built under
// it.
SimControlBase* SimView::Find(const std::string& name) {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second.get();
}

} // namespace acsim
