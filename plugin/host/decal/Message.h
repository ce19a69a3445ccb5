#pragma once
// A server or client message of the echo filter: members read by name, nested members, counts and arrays.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <charconv>
#include <cmath>
#include <variant>
#include <vector>

namespace plimo::decal {

// One member: a number, a floating value, a text, a structure of named members or an array of elements.
class MessageMember {
public:
    using Scalar = std::variant<std::monostate, int64_t, double, std::string>;

    MessageMember() = default;
    MessageMember(int64_t v) : scalar_(v) {}
    MessageMember(int v) : scalar_(static_cast<int64_t>(v)) {}
    MessageMember(uint32_t v) : scalar_(static_cast<int64_t>(v)) {}
    MessageMember(double v) : scalar_(v) {}
    MessageMember(std::string v) : scalar_(std::move(v)) {}
    MessageMember(const char* v) : scalar_(std::string(v)) {}

    // Structure access: a missing member reads as an empty member (0, 0.0, "").
    const MessageMember& operator[](std::string_view name) const;
    MessageMember& Set(const std::string& name, MessageMember value);
    bool Has(std::string_view name) const;
    // Array access: elements in order; an index beyond the end reads as an empty member.
    const MessageMember& At(size_t index) const;
    MessageMember& Append(MessageMember value);
    size_t Count() const { return elements_.size(); }

    int64_t AsLong() const;
    double AsDouble() const;
    std::string AsText() const;
    bool IsEmpty() const { return std::holds_alternative<std::monostate>(scalar_) && members_.empty() && elements_.empty(); }

    // Shorthands: member by name read as a number or text.
    int64_t Long(std::string_view name) const { return (*this)[name].AsLong(); }
    double Double(std::string_view name) const { return (*this)[name].AsDouble(); }
    std::string Text(std::string_view name) const { return (*this)[name].AsText(); }

private:
    Scalar scalar_;
    std::map<std::string, MessageMember, std::less<>> members_;
    std::vector<MessageMember> elements_;
};

// A message: its type number and its top-level members.
class IMessage2 : public MessageMember {
public:
    explicit IMessage2(uint32_t type = 0) : type_(type) {}
    uint32_t Type() const { return type_; }

private:
    uint32_t type_;
};

// ---- inline definitions (the host and the plugin both read messages)


inline const MessageMember& EmptyMember() {
    static const MessageMember empty;
    return empty;
}

inline const MessageMember& MessageMember::operator[](std::string_view name) const {
    const auto it = members_.find(name);
    return it == members_.end() ? EmptyMember() : it->second;
}

inline MessageMember& MessageMember::Set(const std::string& name, MessageMember value) {
    return members_[name] = std::move(value);
}

inline bool MessageMember::Has(std::string_view name) const { return members_.find(name) != members_.end(); }

inline const MessageMember& MessageMember::At(size_t index) const { return index < elements_.size() ? elements_[index] : EmptyMember(); }

inline MessageMember& MessageMember::Append(MessageMember value) {
    elements_.push_back(std::move(value));
    return elements_.back();
}

inline int64_t MessageMember::AsLong() const {
    if (const auto* v = std::get_if<int64_t>(&scalar_)) return *v;
    if (const auto* d = std::get_if<double>(&scalar_)) return static_cast<int64_t>(std::llround(*d));
    if (const auto* s = std::get_if<std::string>(&scalar_)) {
        int64_t out = 0;
        std::from_chars(s->data(), s->data() + s->size(), out);
        return out;
    }
    return 0;
}

inline double MessageMember::AsDouble() const {
    if (const auto* d = std::get_if<double>(&scalar_)) return *d;
    if (const auto* v = std::get_if<int64_t>(&scalar_)) return static_cast<double>(*v);
    if (const auto* s = std::get_if<std::string>(&scalar_)) {
        double out = 0;
        std::from_chars(s->data(), s->data() + s->size(), out);
        return out;
    }
    return 0;
}

inline std::string MessageMember::AsText() const {
    if (const auto* s = std::get_if<std::string>(&scalar_)) return *s;
    if (const auto* v = std::get_if<int64_t>(&scalar_)) return std::to_string(*v);
    if (const auto* d = std::get_if<double>(&scalar_)) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, *d);
        return std::string(buf, r.ptr);
    }
    return {};
}

} // namespace plimo::decal
