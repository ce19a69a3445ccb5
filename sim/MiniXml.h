#pragma once
// A small XML reader for the panel's view text: elements, attributes, nesting. No DTD, no namespaces.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace acsim {

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<std::unique_ptr<XmlElement>> children;
    std::string text;

    std::string Attr(const std::string& key, const std::string& fallback = {}) const {
        const auto it = attributes.find(key);
        return it == attributes.end() ? fallback : it->second;
    }
};

class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The document's root element; throws XmlError on malformed text.
std::unique_ptr<XmlElement> ParseXml(std::string_view text);

} // namespace acsim
