/*
 * The constructor binds the endpoint under the default caption, and SetCaption binds again under
 * each new one. Frames arrive through Deliver, which may run on the transport's thread, and are
 * passed under the mutex to whatever channel is set. Close ends receiving and detaches the
 * channel.
 */
#include "plugin/host/FrmPlimoSQL.h"

#include "shared/LodemereMsgClass.h"
#include "shared/MessageCatalogue.h"

namespace plimo {

TfrmPlimoSQL::TfrmPlimoSQL(platform::MessageTransport& transport, LogFn log)
    : transport_(transport), log_(std::move(log)), caption_(shared::kPluginWindowCaption) {
    Bind(caption_);
}

TfrmPlimoSQL::~TfrmPlimoSQL() {
    Close();
}

void TfrmPlimoSQL::Bind(const std::string& title) {
    // Once Close has run, a later caption change sets the caption but never opens a new endpoint.
    if (closed_) return;
    std::string error;
    try {
        // A bound endpoint changes its title in place. On refusal it stays bound under the old
        // title and the failure is only logged.
        if (endpoint_) {
            if (!endpoint_->Rebind(title) && log_) log_("Receive window cannot take the caption " + title);
            return;
        }
        endpoint_ = transport_.Open(
            title,
            [this](uint32_t sender, uint32_t dataWord, std::string bytes) {
                Deliver(sender, dataWord, std::move(bytes));
                return true;
            },
            &error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Reached after an open that threw or returned nothing. The error text may be empty when the
    // transport gave no reason.
    if (!endpoint_ && log_) log_("Receive window not bound as " + title + " " + error);
}

void TfrmPlimoSQL::SetCaption(const std::string& caption) {
    caption_ = caption;
    Bind(caption);
}

void TfrmPlimoSQL::SetChannel(shared::TLodemereMsgClass* channel) {
    std::lock_guard lock(mutex_);
    channel_ = channel;
}

void TfrmPlimoSQL::Deliver(uint32_t sender, uint32_t dataWord, std::string bytes) {
    std::lock_guard lock(mutex_);
    if (channel_ != nullptr) channel_->Receive(sender, dataWord, std::move(bytes));
}

void TfrmPlimoSQL::Close() {
    // Set first, so that no Bind after this point can open the endpoint again.
    closed_ = true;
    if (endpoint_) {
        try {
            endpoint_->Close();
        } catch (...) {
        }
        endpoint_.reset();
    }
    // Taking the mutex here waits for any delivery already running, so the channel can be freed
    // after Close returns.
    SetChannel(nullptr);
}

} // namespace plimo
