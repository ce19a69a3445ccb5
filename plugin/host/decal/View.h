#pragma once
// The plugin's panel: a view loaded from XML text and its controls, found by name.
// Setting a value from code raises no event; only the player's actions do.
#include <cstdint>
#include <string>
#include <vector>

namespace plimo::decal {

class IControl;

// Events of a control: Change (choice, checkbox, edit, list), Accepted (button, edit), Canceled, DropDown.
class IControlEvents {
public:
    virtual ~IControlEvents() = default;
    virtual void OnChange(IControl& /*control*/) {}
    virtual void OnAccepted(IControl& /*control*/) {}
    virtual void OnCanceled(IControl& /*control*/) {}
    virtual void OnDropDown(IControl& /*control*/) {}
    // A list cell clicked: column and row.
    virtual void OnListSelect(IControl& /*control*/, int /*column*/, int /*row*/) {}
};

enum class ControlKind { PushButton, Checkbox, Choice, Edit, List, StaticText, Progress, Notebook, FixedLayout, Other };

class IControl {
public:
    virtual ~IControl() = default;
    virtual std::string Name() const = 0;
    virtual ControlKind Kind() const = 0;
    virtual void Advise(IControlEvents* sink) = 0;
    virtual void Unadvise(IControlEvents* sink) = 0;
};

class IPushButton : public virtual IControl {
public:
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

class ICheckbox : public virtual IControl {
public:
    virtual bool Checked() const = 0;
    virtual void SetChecked(bool checked) = 0;
    virtual std::string Text() const = 0;
};

class IChoice : public virtual IControl {
public:
    virtual int Count() const = 0;
    virtual void AddChoice(const std::string& text, int64_t data = 0) = 0;
    virtual void Clear() = 0;
    virtual void Remove(int index) = 0;
    virtual std::string Text(int index) const = 0;
    virtual int64_t Data(int index) const = 0;
    // -1 when nothing is selected.
    virtual int Selected() const = 0;
    virtual void SetSelected(int index) = 0;
};

class IEdit : public virtual IControl {
public:
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

class IStatic : public virtual IControl {
public:
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

class IProgress : public virtual IControl {
public:
    virtual int Value() const = 0;
    virtual void SetValue(int value) = 0;
    virtual int MaxValue() const = 0;
    virtual void SetMaxValue(int value) = 0;
};

class IListDisp : public virtual IControl {
public:
    virtual int ColumnCount() const = 0;
    virtual int Count() const = 0;
    // Adds an empty row and answers its index.
    virtual int AddRow() = 0;
    virtual void DeleteRow(int row) = 0;
    virtual void Clear() = 0;
    virtual std::string Cell(int row, int column) const = 0;
    virtual void SetCell(int row, int column, const std::string& value) = 0;
    virtual uint32_t CellColour(int row, int column) const = 0;
    virtual void SetCellColour(int row, int column, uint32_t colour) = 0;
};

class IView {
public:
    virtual ~IView() = default;
    virtual std::string Title() const = 0;
    // The control of that name, or nullptr. Typed access answers nullptr when the kind differs.
    virtual IControl* Control(const std::string& name) = 0;
    IPushButton* PushButton(const std::string& name) { return dynamic_cast<IPushButton*>(Control(name)); }
    ICheckbox* Checkbox(const std::string& name) { return dynamic_cast<ICheckbox*>(Control(name)); }
    IChoice* Choice(const std::string& name) { return dynamic_cast<IChoice*>(Control(name)); }
    IEdit* Edit(const std::string& name) { return dynamic_cast<IEdit*>(Control(name)); }
    IListDisp* List(const std::string& name) { return dynamic_cast<IListDisp*>(Control(name)); }
    IStatic* Static(const std::string& name) { return dynamic_cast<IStatic*>(Control(name)); }
    IProgress* Progress(const std::string& name) { return dynamic_cast<IProgress*>(Control(name)); }
};

} // namespace plimo::decal
