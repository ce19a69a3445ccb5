/*
 * Builds one wrapper per bound control and takes them through the life of a view. ConnectAll finds
 * and advises each control, then events travel from the control through the wrapper's Raise to the
 * receiver. DisconnectAll and ForgetControls later let go of the controls. TPanelHandlers is a
 * separate keyed table that the receiver runs. Every lookup by role depends on the wrappers
 * sitting in the same order as BoundControls().
 */
#include "plugin/host/PanelControls.h"

#include <stdexcept>

#include "plugin/host/PlimoProcess.h"

namespace plimo {

void TControlWrapper::Connect(decal::IView& view) {
    decal::IControl* c = view.Control(binding_->ViewName);
    // The text begins with a space, so ConnectAll's log line reads as its prefix, then the name,
    // then the reason.
    if (c == nullptr) throw std::runtime_error(std::string(" ") + binding_->ViewName + " not found");
    if (c->Kind() != binding_->Kind)
        throw std::runtime_error(std::string(" ") + binding_->ViewName + " is of another kind");
    // Advise runs before control_ and connected_ are set, so if it throws, the wrapper stays
    // unconnected and holds no control.
    c->Advise(this);
    control_ = c;
    connected_ = true;
}

void TControlWrapper::Disconnect() {
    if (!connected_) return;
    // Unadvise runs before the state changes. If it throws, the wrapper still reports Connected
    // and keeps its control, DisconnectAll counts a failure, and the destructor later keeps the
    // wrapper alive.
    control_->Unadvise(this);
    connected_ = false;
    control_ = nullptr;
}

void TControlWrapper::Raise(TControlEvent event, int column, int row) {
    // After Detach, receiver_ is null and events are dropped here.
    if (receiver_ != nullptr) receiver_->ControlEvent(*this, {event, column, row});
}

void TPanelHandlers::On(const std::string& role, TControlEvent event, Handler handler) {
    handlers_.emplace(std::make_pair(role, event), std::move(handler));
}

bool TPanelHandlers::Run(const std::string& role, const TPanelEvent& event) const {
    // Keys are ordered pairs, and a multimap keeps equal keys in insertion order, which gives the
    // order of On.
    const auto [first, last] = handlers_.equal_range({role, event.Event});
    // A handler may register or clear others; the ones found here run.
    std::vector<Handler> found;
    for (auto it = first; it != last; ++it)
        found.push_back(it->second);
    // A handler that throws stops the rest, and its exception reaches the caller.
    for (const auto& handler : found)
        handler(event);
    return !found.empty();
}

std::vector<std::string> TPanelHandlers::Roles() const {
    std::vector<std::string> roles;
    for (const auto& [key, handler] : handlers_)
        if (roles.empty() || roles.back() != key.first) roles.push_back(key.first);
    return roles;
}

TPanelControls::TPanelControls(IPanelEventReceiver* receiver) {
    // There is one wrapper per binding, in binding order, and Find relies on that order. Wrappers
    // are shared pointers so the destructor can hand a connected one on.
    for (const auto& binding : BoundControls())
        wrappers_.push_back(std::make_shared<TControlWrapper>(receiver, binding));
}

TPanelControls::~TPanelControls() {
    for (auto& w : wrappers_) {
        // Detaching first means a control that still calls in after this point reaches no
        // receiver.
        w->Detach();
        if (w->Connected()) TPlimoProcess::Instance().KeepForever(w);
    }
}

TControlWrapper* TPanelControls::Find(const std::string& role) const {
    const int i = BoundControlIndex(role);
    // A binding's index in BoundControls is also the index of its wrapper.
    return i < 0 ? nullptr : wrappers_[static_cast<size_t>(i)].get();
}

int TPanelControls::ConnectAll(decal::IView& view, const LogFn& log) {
    int connected = 0;
    for (auto& w : wrappers_) {
        try {
            w->Connect(view);
            // Counted only when Connect returned without throwing.
            ++connected;
        } catch (const std::exception& e) {
            if (log) log(std::string("Error connecting to MainView control") + e.what());
        } catch (...) {
            if (log) log(std::string("Error connecting to MainView control ") + w->Binding().ViewName);
        }
    }
    return connected;
}

int TPanelControls::DisconnectAll(const LogFn& log) {
    int failed = 0;
    for (auto& w : wrappers_) {
        try {
            // An unconnected wrapper returns at once, so only a throwing Unadvise counts as a
            // failure.
            w->Disconnect();
        } catch (const std::exception& e) {
            ++failed;
            if (log) log(std::string("Exception MyReleaseView ") + w->Binding().ViewName + " " + e.what());
        } catch (...) {
            ++failed;
            if (log) log(std::string("Exception MyReleaseView ") + w->Binding().ViewName);
        }
    }
    return failed;
}

void TPanelControls::ForgetControls() {
    // Clears only the control pointers, with no Unadvise; each wrapper's connected_ flag is left
    // as it was.
    for (auto& w : wrappers_)
        w->ForgetControl();
}

decal::ICheckbox* TPanelControls::Checkbox(const std::string& role) const {
    auto* w = Find(role);
    // The wrapper's dynamic_cast gives nullptr when there is no control or it lacks that
    // interface.
    return w ? w->Checkbox() : nullptr;
}
decal::IChoice* TPanelControls::Choice(const std::string& role) const {
    auto* w = Find(role);
    return w ? w->Choice() : nullptr;
}
decal::IEdit* TPanelControls::Edit(const std::string& role) const {
    auto* w = Find(role);
    return w ? w->Edit() : nullptr;
}
decal::IListDisp* TPanelControls::List(const std::string& role) const {
    auto* w = Find(role);
    return w ? w->List() : nullptr;
}
decal::IStatic* TPanelControls::Static(const std::string& role) const {
    auto* w = Find(role);
    return w ? w->Static() : nullptr;
}
decal::IProgress* TPanelControls::Progress(const std::string& role) const {
    auto* w = Find(role);
    return w ? w->Progress() : nullptr;
}

} // namespace plimo
