#pragma once
// The hub's wrappers of the 67 bound panel controls, and the table of their handlers. Each wrapper is the
// control's event sink and hands every event to its receiver (the hub), which runs the handlers that the
// hub and the subsystems registered for that control and event.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugin/host/PanelView.h"
#include "plugin/host/decal/View.h"

namespace plimo {

class TControlWrapper;

enum class TControlEvent { Change, Accepted, Canceled, DropDown, ListSelect };

// What a control reported; column and row only for a list's selection (else -1).
struct TPanelEvent {
    TControlEvent Event;
    int Column = -1;
    int Row = -1;
};

// Where the wrappers report their controls' events.
class IPanelEventReceiver {
public:
    virtual ~IPanelEventReceiver() = default;
    virtual void ControlEvent(TControlWrapper& control, const TPanelEvent& event) = 0;
};

// The handlers of the panel's controls: (control, event kind, handler) rows, registered by the hub and by
// each subsystem for its own controls.
class TPanelHandlers {
public:
    using Handler = std::function<void(const TPanelEvent&)>;
    // Adds a handler for the control's role (its name on the panel) and event kind; several run in the order
    // they were added.
    void On(const std::string& role, TControlEvent event, Handler handler);
    // Runs the handlers of the control and event; false when there is none.
    bool Run(const std::string& role, const TPanelEvent& event) const;
    bool Has(const std::string& role, TControlEvent event) const { return handlers_.count({role, event}) != 0; }
    // Every role that has a handler, once each.
    std::vector<std::string> Roles() const;
    void Clear() { handlers_.clear(); }

private:
    std::multimap<std::pair<std::string, TControlEvent>, Handler> handlers_;
};

class TControlWrapper final : public decal::IControlEvents {
public:
    TControlWrapper(IPanelEventReceiver* receiver, const TBoundControl& binding)
        : receiver_(receiver), binding_(&binding) {}

    const TBoundControl& Binding() const { return *binding_; }
    // Finds the control of the view by name, checks its kind and starts receiving its events; throws
    // std::runtime_error when the control is missing or of another kind.
    void Connect(decal::IView& view);
    // Stops receiving the control's events (the host may throw).
    void Disconnect();
    bool Connected() const { return connected_; }
    // From now on events go nowhere.
    void Detach() { receiver_ = nullptr; }
    // The view is gone: its control is no longer reachable through the wrapper.
    void ForgetControl() { control_ = nullptr; }

    decal::IControl* Control() const { return control_; }
    decal::IPushButton* PushButton() const { return dynamic_cast<decal::IPushButton*>(control_); }
    decal::ICheckbox* Checkbox() const { return dynamic_cast<decal::ICheckbox*>(control_); }
    decal::IChoice* Choice() const { return dynamic_cast<decal::IChoice*>(control_); }
    decal::IEdit* Edit() const { return dynamic_cast<decal::IEdit*>(control_); }
    decal::IListDisp* List() const { return dynamic_cast<decal::IListDisp*>(control_); }
    decal::IStatic* Static() const { return dynamic_cast<decal::IStatic*>(control_); }
    decal::IProgress* Progress() const { return dynamic_cast<decal::IProgress*>(control_); }

    void OnChange(decal::IControl&) override { Raise(TControlEvent::Change, -1, -1); }
    void OnAccepted(decal::IControl&) override { Raise(TControlEvent::Accepted, -1, -1); }
    void OnCanceled(decal::IControl&) override { Raise(TControlEvent::Canceled, -1, -1); }
    void OnDropDown(decal::IControl&) override { Raise(TControlEvent::DropDown, -1, -1); }
    void OnListSelect(decal::IControl&, int column, int row) override {
        Raise(TControlEvent::ListSelect, column, row);
    }

private:
    void Raise(TControlEvent event, int column, int row);

    IPanelEventReceiver* receiver_;
    const TBoundControl* binding_;
    decal::IControl* control_ = nullptr;
    bool connected_ = false;
};

class TPanelControls {
public:
    using LogFn = std::function<void(const std::string&)>;

    explicit TPanelControls(IPanelEventReceiver* receiver);
    // A wrapper that is still connected (its control would not let it go) is detached and kept alive for the
    // rest of the process, so the control never calls into a freed hub.
    ~TPanelControls();
    TPanelControls(const TPanelControls&) = delete;
    TPanelControls& operator=(const TPanelControls&) = delete;

    size_t Count() const { return wrappers_.size(); }
    TControlWrapper& At(size_t index) { return *wrappers_.at(index); }
    // The wrapper of a role (or view name); nullptr when there is none.
    TControlWrapper* Find(const std::string& role) const;

    // Connects every wrapper in binding order. A control that fails is logged with
    // "Error connecting to MainView control" + its name and reason, and the others are still connected.
    // Returns how many are connected.
    int ConnectAll(decal::IView& view, const LogFn& log);
    // Disconnects every connected wrapper; a failure is logged as "Exception MyReleaseView" and the others go
    // on. Returns how many could not be disconnected.
    int DisconnectAll(const LogFn& log);
    // After the view is released: no wrapper reaches its control any more.
    void ForgetControls();

    // The controls, or nullptr while unbound.
    decal::ICheckbox* Checkbox(const std::string& role) const;
    decal::IChoice* Choice(const std::string& role) const;
    decal::IEdit* Edit(const std::string& role) const;
    decal::IListDisp* List(const std::string& role) const;
    decal::IStatic* Static(const std::string& role) const;
    decal::IProgress* Progress(const std::string& role) const;

private:
    std::vector<std::shared_ptr<TControlWrapper>> wrappers_;
};

} // namespace plimo
