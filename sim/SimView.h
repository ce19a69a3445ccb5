#pragma once
// The panel as the simulated host shows it: parsed from the plugin's view XML, controls found by name.
// Code that sets a value raises no event; the player's actions (Click, Toggle, ...) do.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/host/decal/View.h"
#include "sim/MiniXml.h"

namespace acsim {

class SimControlBase : public virtual plimo::decal::IControl {
public:
    SimControlBase(std::string name, plimo::decal::ControlKind kind) : name_(std::move(name)), kind_(kind) {}
    std::string Name() const override { return name_; }
    plimo::decal::ControlKind Kind() const override { return kind_; }
    void Advise(plimo::decal::IControlEvents* sink) override;
    void Unadvise(plimo::decal::IControlEvents* sink) override;
    size_t SinkCount() const { return sinks_.size(); }

    std::map<std::string, std::string> attributes;
    std::string page; // the notebook page path that holds it, e.g. "Chef/Main"

protected:
    template <typename F>
    void Raise(F&& f) {
        auto sinks = sinks_; // a handler may unadvise
        for (auto* s : sinks) f(*s);
    }

private:
    std::string name_;
    plimo::decal::ControlKind kind_;
    std::vector<plimo::decal::IControlEvents*> sinks_;
};

class SimPushButton final : public SimControlBase, public plimo::decal::IPushButton {
public:
    using SimControlBase::SimControlBase;
    std::string Text() const override { return text_; }
    void SetText(const std::string& t) override { text_ = t; }
    void Click();

private:
    std::string text_;
};

class SimCheckbox final : public SimControlBase, public plimo::decal::ICheckbox {
public:
    using SimControlBase::SimControlBase;
    bool Checked() const override { return checked_; }
    void SetChecked(bool c) override { checked_ = c; }
    std::string Text() const override { return text_; }
    void SetCaption(const std::string& t) { text_ = t; }
    void Toggle();

private:
    bool checked_ = false;
    std::string text_;
};

class SimChoice final : public SimControlBase, public plimo::decal::IChoice {
public:
    using SimControlBase::SimControlBase;
    int Count() const override { return static_cast<int>(items_.size()); }
    void AddChoice(const std::string& text, int64_t data = 0) override { items_.push_back({text, data}); }
    void Clear() override {
        items_.clear();
        selected_ = -1;
    }
    void Remove(int index) override;
    std::string Text(int index) const override;
    int64_t Data(int index) const override;
    int Selected() const override { return selected_; }
    void SetSelected(int index) override { selected_ = index; }
    void Choose(int index);
    // The player opens the list (the plugin may refill it now).
    void DropDown();

private:
    std::vector<std::pair<std::string, int64_t>> items_;
    int selected_ = -1;
};

class SimEdit final : public SimControlBase, public plimo::decal::IEdit {
public:
    using SimControlBase::SimControlBase;
    std::string Text() const override { return text_; }
    void SetText(const std::string& t) override { text_ = t; }
    // The player types text and presses enter.
    void Type(const std::string& text);

private:
    std::string text_;
};

class SimStatic final : public SimControlBase, public plimo::decal::IStatic {
public:
    using SimControlBase::SimControlBase;
    std::string Text() const override { return text_; }
    void SetText(const std::string& t) override { text_ = t; }

private:
    std::string text_;
};

class SimProgress final : public SimControlBase, public plimo::decal::IProgress {
public:
    using SimControlBase::SimControlBase;
    int Value() const override { return value_; }
    void SetValue(int v) override { value_ = v; }
    int MaxValue() const override { return max_; }
    void SetMaxValue(int v) override { max_ = v; }

private:
    int value_ = 0, max_ = 100;
};

class SimList final : public SimControlBase, public plimo::decal::IListDisp {
public:
    SimList(std::string name, plimo::decal::ControlKind kind, int columns)
        : SimControlBase(std::move(name), kind), columns_(columns) {}
    int ColumnCount() const override { return columns_; }
    int Count() const override { return static_cast<int>(rows_.size()); }
    int AddRow() override;
    void DeleteRow(int row) override;
    void Clear() override { rows_.clear(); }
    std::string Cell(int row, int column) const override;
    void SetCell(int row, int column, const std::string& value) override;
    uint32_t CellColour(int row, int column) const override;
    void SetCellColour(int row, int column, uint32_t colour) override;
    void ClickCell(int row, int column);

private:
    struct CellData {
        std::string text;
        uint32_t colour = 0xFFFFFFFF;
    };
    int columns_;
    std::vector<std::vector<CellData>> rows_;
};

// Notebooks, layouts and anything else that is only shown.
class SimOther final : public SimControlBase {
public:
    using SimControlBase::SimControlBase;
};

class SimView final : public plimo::decal::IView {
public:
    // Throws XmlError or std::runtime_error when the text is not a view.
    explicit SimView(const std::string& xml);

    std::string Title() const override { return title_; }
    plimo::decal::IControl* Control(const std::string& name) override;
    SimControlBase* Find(const std::string& name);
    const std::vector<std::string>& Names() const { return order_; }
    // Every control of the view as it is laid out, in document order, those sharing a name with an earlier
    // one included (labels often do); for drawing the panel.
    const std::vector<const SimControlBase*>& Layout() const { return layout_; }
    // The notebook's pages in their order (the top-level page names).
    const std::vector<std::string>& Pages() const { return pages_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    void Build(const XmlElement& element, const std::string& page);

    std::string title_;
    int width_ = 0, height_ = 0;
    std::map<std::string, std::unique_ptr<SimControlBase>> controls_;
    std::vector<std::string> order_;
    std::vector<std::unique_ptr<SimControlBase>> sharedNames_;
    std::vector<const SimControlBase*> layout_;
    std::vector<std::string> pages_;
    int anonymous_ = 0;
};

} // namespace acsim
