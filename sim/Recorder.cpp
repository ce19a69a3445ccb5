/*
 * Keeps records in arrival order and answers each query with a linear scan over them.
 */
#include "sim/Recorder.h"

#include <algorithm>

namespace acsim {

void Recorder::Add(Record r) {
    records_.push_back(std::move(r));
    // The hook runs after the push and receives the stored element, so it already appears in
    // All().
    if (OnRecord) OnRecord(records_.back());
}

std::vector<Record> Recorder::OfKind(const std::string& kind) const {
    std::vector<Record> out;
    for (const auto& r : records_)
        if (r.kind == kind) out.push_back(r);
    return out;
}

std::vector<std::string> Recorder::Texts(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& r : records_)
        if (r.kind == kind) out.push_back(r.text);
    return out;
}

bool Recorder::HasText(const std::string& kind, const std::string& text) const { return Count(kind, text) > 0; }

// HasText is built on this, so both compare kind and text exactly.
size_t Recorder::Count(const std::string& kind, const std::string& text) const {
    return static_cast<size_t>(std::count_if(records_.begin(), records_.end(),
                                             [&](const Record& r) { return r.kind == kind && r.text == text; }));
}

} // namespace acsim
