#pragma once
// TfrmPlimoSQL: the plugin's receiving "window" for the companion's messages. It is an endpoint of the
// window-message transport bound under its caption ("Plimo SQL", later "Plimo SQL:" + server + "-" +
// character). Every frame that arrives is handed to the hub's message channel, which only queues it; the
// transport may call from its listener thread, so the hand-over is guarded and the channel can be taken
// away before it is freed.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/MessageTransport.h"

namespace shared {
class TLodemereMsgClass;
}

namespace plimo {

class TfrmPlimoSQL {
public:
    using LogFn = std::function<void(const std::string&)>;

    // Opens the endpoint under "Plimo SQL". When the transport refuses the title (another client of this
    // machine holds it) the window stays unbound until its caption changes.
    TfrmPlimoSQL(platform::MessageTransport& transport, LogFn log = {});
    ~TfrmPlimoSQL();
    TfrmPlimoSQL(const TfrmPlimoSQL&) = delete;
    TfrmPlimoSQL& operator=(const TfrmPlimoSQL&) = delete;

    const std::string& Caption() const { return caption_; }
    // Sets the caption and binds the endpoint under it; a refusal is logged and the caption still changes.
    void SetCaption(const std::string& caption);
    bool Bound() const { return endpoint_ != nullptr; }

    // Where received messages go; nullptr drops them. Once this returns no delivery to the previous channel
    // is running or will run.
    void SetChannel(shared::TLodemereMsgClass* channel);
    // Stops receiving for good.
    void Close();

private:
    void Bind(const std::string& title);
    void Deliver(uint32_t sender, uint32_t dataWord, std::string bytes);

    platform::MessageTransport& transport_;
    LogFn log_;
    std::string caption_;
    std::unique_ptr<platform::ReceiveEndpoint> endpoint_;
    std::mutex mutex_;
    shared::TLodemereMsgClass* channel_ = nullptr;
    bool closed_ = false;
};

} // namespace plimo
