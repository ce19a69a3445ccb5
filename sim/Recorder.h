#pragma once
// Everything the simulated game saw the plugin do, in order, for tests to assert and the program to print.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace acsim {

struct Record {
    uint64_t timeMs = 0;
    std::string kind; // chat, action, command, marker, hud, sound, input, window
    std::string text;
    int colour = 0;
    int32_t a = 0, b = 0, c = 0;
};

class Recorder {
public:
    void Add(Record r);
    const std::vector<Record>& All() const { return records_; }
    std::vector<Record> OfKind(const std::string& kind) const;
    // Texts of the records of one kind.
    std::vector<std::string> Texts(const std::string& kind) const;
    bool HasText(const std::string& kind, const std::string& text) const;
    size_t Count(const std::string& kind, const std::string& text) const;
    void Clear() { records_.clear(); }
    // Called for every record as it is added (the program prints chat with it).
    std::function<void(const Record&)> OnRecord;

private:
    std::vector<Record> records_;
};

} // namespace acsim
