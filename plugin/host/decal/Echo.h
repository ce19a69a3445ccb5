#pragma once
// The echo filter: every message between server and client, with members read by name.
#include "plugin/host/decal/Message.h"

namespace plimo::decal {

class IEchoEvents {
public:
    virtual ~IEchoEvents() = default;
    virtual void OnEchoServer(const IMessage2& /*message*/) {}
    virtual void OnEchoClient(const IMessage2& /*message*/) {}
};

class IEcho2 {
public:
    virtual ~IEcho2() = default;
    virtual void Advise(IEchoEvents* sink) = 0;
    virtual void Unadvise(IEchoEvents* sink) = 0;
};

} // namespace plimo::decal
