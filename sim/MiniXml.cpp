/*
 * Parses XML text into an XmlElement tree by recursive descent, with one cursor moving forward
 * over a string_view. ParseXml builds a Reader that skips declarations, comments and blanks, reads
 * exactly one root element, and then rejects anything left over. Each element reads its name and
 * its quoted attributes up to '>' or '/>'. It then alternates text runs, comments, child elements
 * and the matching end tag. Every error throws XmlError with the cursor offset.
 */
#include "sim/MiniXml.h"

#include <cctype>

namespace acsim {

namespace {
class Reader {
public:
    explicit Reader(std::string_view t) : t_(t) {}

    // Skipping before and after the root lets a declaration or comments surround it. For example,
    // "<?xml?><a/> <!--x-->" ends with the cursor at the end, while "<a/><b/>" fails on the second
    // element.
    std::unique_ptr<XmlElement> Document() {
        SkipMisc();
        auto root = Element();
        SkipMisc();
        if (pos_ != t_.size()) Fail("text after the root element");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) {
        throw XmlError("XML: " + what + " at offset " + std::to_string(pos_));
    }
    // substr clamps its count, so a short tail compares unequal instead of reading past the end.
    // pos_ must stay at most t_.size(), or substr throws out_of_range.
    bool StartsWith(std::string_view s) const { return t_.substr(pos_, s.size()) == s; }
    void SkipSpace() {
        while (pos_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    }
    // Stops at the first terminator at or after the cursor. In "<!-- a --> b -->" the comment ends
    // at the first "-->".
    void SkipPast(std::string_view end) {
        const auto at = t_.find(end, pos_);
        if (at == std::string_view::npos) Fail("unterminated markup");
        pos_ = at + end.size();
    }
    // Declarations, comments and blanks between elements.
    void SkipMisc() {
        for (;;) {
            SkipSpace();
            // "<!--" is tested before the bare "<!" so that a comment such as "<!-- a > b -->" is
            // not cut short at its first '>'.
            if (StartsWith("<?")) SkipPast("?>");
            else if (StartsWith("<!--")) SkipPast("-->");
            else if (StartsWith("<!")) SkipPast(">");
            else return;
        }
    }
    // Letters, digits and _ - . : are accepted in any position, including the first. "< a>" fails
    // because the space stops the scan at once.
    std::string Name() {
        const size_t start = pos_;
        while (pos_ < t_.size()) {
            const char c = t_[pos_];
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':') ++pos_;
            else break;
        }
        if (pos_ == start) Fail("a name was expected");
        return std::string(t_.substr(start, pos_ - start));
    }
    // Maps the five named entities and numeric references. An '&' with no later ';' is kept as a
    // single character, and an unknown name is copied whole with its '&' and ';'.
    static std::string Unescape(std::string_view s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '&') {
                out += s[i];
                continue;
            }
            const auto semi = s.find(';', i);
            if (semi == std::string_view::npos) {
                out += s[i];
                continue;
            }
            const std::string_view ent = s.substr(i + 1, semi - i - 1);
            if (ent == "lt") out += '<';
            else if (ent == "gt") out += '>';
            else if (ent == "amp") out += '&';
            else if (ent == "quot") out += '"';
            else if (ent == "apos") out += '\'';
            else if (!ent.empty() && ent[0] == '#') {
                // A reference starting with x or X is read in base 16: "&#x41;" and "&#65;" both
                // give 65. Only the low byte is kept, so "&#x263A;" yields the byte 0x3A.
                const long v = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X')
                                   ? std::stol(std::string(ent.substr(2)), nullptr, 16)
                                   : std::stol(std::string(ent.substr(1)));
                out += static_cast<char>(v & 0xFF);
            } else {
                out.append(s.substr(i, semi - i + 1));
            }
            // Jumps to the ';', and the loop's ++i then steps past it.
            i = semi;
        }
        return out;
    }
    std::unique_ptr<XmlElement> Element() {
        if (!StartsWith("<")) Fail("'<' was expected");
        ++pos_;
        auto e = std::make_unique<XmlElement>();
        e->name = Name();
        for (;;) {
            SkipSpace();
            if (StartsWith("/>")) {
                pos_ += 2;
                return e;
            }
            if (StartsWith(">")) {
                ++pos_;
                break;
            }
            const std::string key = Name();
            SkipSpace();
            if (!StartsWith("=")) Fail("'=' was expected");
            ++pos_;
            SkipSpace();
            if (pos_ >= t_.size() || (t_[pos_] != '"' && t_[pos_] != '\'')) Fail("a quoted value was expected");
            const char q = t_[pos_++];
            const auto end = t_.find(q, pos_);
            if (end == std::string_view::npos) Fail("unterminated attribute value");
            // A repeated attribute overwrites the earlier value. The value ends at the next quote
            // of the same kind, so the other quote kind may appear inside it.
            e->attributes[key] = Unescape(t_.substr(pos_, end - pos_));
            pos_ = end + 1;
        }
        // Text before each '<' is unescaped and appended. "<a>x<b/>y</a>" gives a.text "xy" with b
        // as its only child.
        for (;;) {
            const auto lt = t_.find('<', pos_);
            if (lt == std::string_view::npos) Fail("element <" + e->name + "> is not closed");
            e->text += Unescape(t_.substr(pos_, lt - pos_));
            pos_ = lt;
            if (StartsWith("<!--")) {
                SkipPast("-->");
            } else if (StartsWith("</")) {
                pos_ += 2;
                const std::string closing = Name();
                // The end tag must match the open name exactly. Whitespace is allowed before its
                // '>'.
                if (closing != e->name) Fail("</" + closing + "> closes <" + e->name + ">");
                SkipSpace();
                if (!StartsWith(">")) Fail("'>' was expected");
                ++pos_;
                return e;
            } else {
                // Recursion depth follows the nesting depth of the document.
                e->children.push_back(Element());
            }
        }
    }

    std::string_view t_;
    size_t pos_ = 0;
};
} // namespace

std::unique_ptr<XmlElement> ParseXml(std::string_view text) { return Reader(text).Document(); }

} // namespace acsim
