#pragma once
// Queued key strokes and pauses delivered to the game window.
#include <string>

namespace plimo::decal {

class IInputBuffer {
public:
    virtual ~IInputBuffer() = default;
    // Key names in braces ("{enter}") or plain characters.
    virtual void Add(const std::string& keys) = 0;
    virtual void Delay(int milliseconds) = 0;
    virtual void Run() = 0;
    virtual void Clear() = 0;
};

} // namespace plimo::decal
