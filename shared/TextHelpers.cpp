/*
 * Text helpers shared across the deliverables: trimming, case-insensitive comparison, splitting
 * and joining, line wrapping, number and date parsing, file reading and writing, and small machine
 * queries. Case folding touches only A to Z and a to z, and trimming drops every byte of code 32
 * or less, so bytes above 127 pass through unchanged. Parsers report bad input through
 * std::optional or a zero result. File writes go through TReplacingFile, so a failed write leaves
 * the target as it was.
 */
#include "shared/TextHelpers.h"

#include "platform/BuildInfo.h"
#include "shared/PWStringList.h"
#include "shared/ReplacingFile.h"

#include <arpa/inet.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <netdb.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace shared {

namespace {
// Bytes are compared as unsigned, so every control character and the blank are trimmable while
// bytes 128 to 255 never are.
bool IsTrimmed(unsigned char c) { return c <= ' '; }
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
} // namespace

// ---- tests and trimming

bool IsBlank(std::string_view text) {
    for (unsigned char c : text)
        if (!IsTrimmed(c)) return false;
    return true;
}

std::string TrimLeft(std::string_view text) {
    size_t b = 0;
    while (b < text.size() && IsTrimmed(static_cast<unsigned char>(text[b]))) ++b;
    return std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
    size_t e = text.size();
    while (e > 0 && IsTrimmed(static_cast<unsigned char>(text[e - 1]))) --e;
    return std::string(text.substr(0, e));
}

std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerChar(c);
    return out;
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpperChar(c);
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i])) return false;
    return true;
}

// The prefix comes first and the text second; StartsWithText("ab", "ABc") is true.
bool StartsWithText(std::string_view prefix, std::string_view text) {
    return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

bool EndsWithText(std::string_view suffix, std::string_view text) {
    return text.size() >= suffix.size() && SameText(suffix, text.substr(text.size() - suffix.size()));
}

bool CutPrefix(std::string_view prefix, std::string& text) {
    if (!StartsWithText(prefix, text)) return false;
    text.erase(0, prefix.size());
    return true;
}

std::pair<bool, std::string> CutPrefixCopy(std::string_view prefix, std::string_view text) {
    // On no match the copy is empty, so only the flag tells it apart from a full match that leaves
    // nothing.
    if (!StartsWithText(prefix, text)) return {false, {}};
    return {true, std::string(text.substr(prefix.size()))};
}

bool CutSuffix(std::string_view suffix, std::string& text) {
    if (!EndsWithText(suffix, text)) return false;
    text.erase(text.size() - suffix.size());
    return true;
}

std::string RightText(std::string_view text, size_t n) {
    return std::string(text.size() <= n ? text : text.substr(text.size() - n));
}

size_t Pos(std::string_view needle, std::string_view text) {
    // 1-based position of the first match, 0 when absent: Pos("b", "abc") is 2, and an empty
    // needle gives 1.
    const auto at = text.find(needle);
    return at == std::string_view::npos ? 0 : at + 1;
}

// ---- padding

std::string PadLeft(std::string_view text, size_t width, char fill) {
    // A text at least width long is cut to its first width characters instead of padded:
    // PadLeft("abc", 2, '0') is "ab".
    if (text.size() >= width) return std::string(text.substr(0, width));
    return std::string(width - text.size(), fill) + std::string(text);
}

std::string PadRight(std::string_view text, size_t width, char fill) {
    if (text.size() >= width) return std::string(text.substr(0, width));
    return std::string(text) + std::string(width - text.size(), fill);
}

// ---- splitting and joining

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> out;
    // An empty separator yields the whole text as one part, or nothing for an empty text.
    if (separator.empty()) {
        if (!text.empty()) out.emplace_back(text);
        return out;
    }
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        out.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    // Leading and interior empty parts are kept, but a trailing separator adds none: "a,,b," split
    // on "," gives "a", "" and "b".
    if (start < text.size()) out.emplace_back(text.substr(start));
    return out;
}

void SplitText(std::string_view text, std::string_view separator, TPWStringList& list) {
    // The list is emptied first, then each part goes through the list's own Add.
    list.Clear();
    for (auto& part : SplitText(text, separator)) list.Add(part);
}

std::vector<std::string> SplitQuotedText(std::string_view text, char separator) {
    // Separators inside quotes are kept, every other separator ends a field, quotes themselves go.
    std::vector<std::string> out;
    std::string field;
    bool inQuote = false;
    for (char c : text) {
        if (c == '"') {
            // A quote toggles quoting wherever it stands, even mid-field: a"b,c"d split on ',' is
            // the single field ab,cd.
            inQuote = !inQuote;
        } else if (c == separator && !inQuote) {
            out.push_back(std::move(field));
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is always pushed, so an empty text gives one empty field and "a," gives "a"
    // and "".
    out.push_back(std::move(field));
    return out;
}

std::string ListItemOrBlank(size_t index, const std::vector<std::string>& list) {
    return index < list.size() ? list[index] : std::string();
}

std::string ListItemOrBlank(int index, const TPWStringList& list) {
    return index >= 0 && index < list.Count() ? list.Get(index) : std::string();
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        out.emplace_back(text.substr(start, i - start));
        // CR LF counts as one break, CR or LF alone each end a line: "a\r\n\nb" gives "a", "" and
        // "b"; a final break adds no empty line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) out.emplace_back(text.substr(start));
    return out;
}

std::string JoinText(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string LinesText(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        out += l;
        // Unlike JoinText, every line including the last is followed by CR LF.
        out += "\r\n";
    }
    return out;
}

// ---- line breaks

std::string RemoveLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

std::string LineBreaksToBlanks(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // Matches are found left to right without overlap and the inserted text is not searched again:
    // "aaa" with "aa" replaced by "b" gives "ba".
    if (from.empty()) return std::string(text);
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(from, start);
        if (at == std::string_view::npos) break;
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

namespace {
bool IsBreakChar(char c) { return c == ' ' || c == '\t' || c == ',' || c == '-' || c == '.'; }

// Wraps one line: a break goes after the last break character that keeps the line within width;
// a word longer than width stays whole. Text inside quotes is never broken.
std::string WrapOneLine(std::string_view line, size_t width) {
    std::string out;
    size_t lineStart = 0;
    // Trace: "aaa bbb ccc" at width 5 finds the blank at 3, stops at index 5, emits "aaa", skips
    // the blank and repeats, giving "aaa", "bbb", "ccc" joined by CR LF.
    while (line.size() - lineStart > width) {
        size_t breakAt = std::string_view::npos;
        char quote = 0;
        for (size_t i = lineStart; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\'' || c == '"') {
                // Only the quote character that opened a quote closes it, so an apostrophe inside
                // double quotes is ordinary text.
                if (quote == c) quote = 0;
                else if (quote == 0) quote = c;
            } else if (quote == 0 && IsBreakChar(c)) {
                if (i - lineStart + 1 > width && breakAt != std::string_view::npos) break;
                breakAt = i;
            }
            // The scan stops at the first character past the width only once a break point is
            // known and no quote is open; otherwise it runs on to the next usable break.
            if (i - lineStart + 1 > width && breakAt != std::string_view::npos && quote == 0) break;
        }
        // With no break point, or a break on the last character, the rest of the line stays
        // unwrapped.
        if (breakAt == std::string_view::npos || breakAt + 1 >= line.size()) break;
        std::string piece(line.substr(lineStart, breakAt - lineStart + 1));
        // The piece keeps its break character (comma, hyphen or dot) but loses trailing blanks;
        // the next piece starts after any blanks and tabs.
        out += TrimRight(piece);
        out += "\r\n";
        lineStart = breakAt + 1;
        while (lineStart < line.size() && (line[lineStart] == ' ' || line[lineStart] == '\t')) ++lineStart;
    }
    out.append(line.substr(lineStart));
    return out;
}
} // namespace

std::string WrapLines(std::string_view text, size_t width, bool protectApostrophes) {
    std::string work(text);
    // Each apostrophe is swapped for 0xFE during wrapping so WrapOneLine does not take it as a
    // quote, and swapped back afterwards.
    if (protectApostrophes)
        for (char& c : work)
            if (c == '\'') c = static_cast<char>(0xFE);
    std::vector<std::string> wrapped;
    for (auto& line : SplitLines(work)) wrapped.push_back(WrapOneLine(line, width));
    // Each input line is wrapped on its own and all breaks come out as CR LF.
    std::string out = JoinText(wrapped, "\r\n");
    if (protectApostrophes)
        for (char& c : out)
            if (c == static_cast<char>(0xFE)) c = '\'';
    return out;
}

std::string QuoteText(std::string_view text) { return "'" + std::string(text) + "'"; }

// ---- numbers

std::optional<int64_t> ParseInt(std::string_view text) {
    const std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    std::string_view v = t;
    // from_chars refuses a leading plus, so one is dropped; the whole trimmed text must parse and
    // int64 overflow gives no value: " 42 " gives 42, "42x" none.
    if (v.front() == '+') v.remove_prefix(1);
    int64_t out = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return out;
}

std::optional<double> ParseFloat(std::string_view text) {
    const std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    std::string_view v = t;
    if (v.front() == '+') v.remove_prefix(1);
    double out = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out, std::chars_format::general);
    // Infinities and NaN, which from_chars can read, are refused too.
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(out)) return std::nullopt;
    return out;
}

std::optional<double> ParseLooseFloat(std::string_view text) {
    std::string t = Trim(text);
    // Rewrites ".5" as "0.5", "-.5" as "-0.5" and "5." as "5" before the strict parse.
    if (StartsWithText("-.", t)) t.insert(1, "0");
    else if (!t.empty() && t.front() == '.') t.insert(0, "0");
    if (!t.empty() && t.back() == '.') t.pop_back();
    return ParseFloat(t);
}

int64_t IntOrDefault(std::string_view text, int64_t fallback) { return ParseInt(text).value_or(fallback); }

std::string IntToText(int64_t value) { return std::to_string(value); }

// ---- files

bool TryReadFileToText(const std::string& fileName, std::string& text) {
    std::error_code ec;
    // Only regular files are read; on failure text is left untouched.
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    text = buffer.str();
    return true;
}

std::string ReadFileToText(const std::string& fileName) {
    std::string text;
    // An unreadable file and an empty file both give an empty string.
    if (!TryReadFileToText(fileName, text)) return {};
    return text;
}

bool WriteTextToFile(const std::string& fileName, std::string_view text, unsigned mode) {
    TReplacingFile file(fileName, mode);
    // Write fails at once when the temporary file could not be created, so nothing is committed.
    return file.Write(text) && file.Commit();
}

std::vector<std::string> ListFilesByMask(const std::string& folder, const std::string& mask) {
    std::vector<std::string> out;
    std::error_code ec;
    // An unopenable folder gives an empty result; the mask is matched ignoring case against the
    // bare file name, and full paths are returned sorted.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0) out.push_back(entry.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The file name is ignored; every call reports the running build's version text.
std::string FileVersionText(const std::string& /*fileName*/) { return platform::BuildVersionText(); }

// ---- time

int64_t DateTimeToUnix(double serial) {
    // serial counts days, with 25569 mapping to Unix time 0: 25570.5 gives 129600 seconds, rounded
    // to the nearest second. Results outside the signed 32-bit range throw, as does NaN, which
    // fails the range test.
    const double seconds = std::round((serial - 25569.0) * 86400.0);
    if (!(seconds >= static_cast<double>(INT32_MIN) && seconds <= static_cast<double>(INT32_MAX)))
        throw std::out_of_range("date-time outside the range of Unix time");
    return static_cast<int64_t>(seconds);
}

int64_t DateTimeToUnix(const platform::LocalDateTime& t) { return DateTimeToUnix(t.ToSerial()); }

double ParseDbDateTime(std::string_view text) {
    const std::string t = Trim(text);
    // Empty, all-zero and refused texts all give 0, so callers cannot tell them apart.
    if (t.empty() || t == "0000-00-00 00:00:00") return 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // A bare date gives 3 fields and date with time 6; a partial time gives 4 or 5 and any
    // character after the seconds 7, both refused.
    const int n = std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (n != 3 && n != 6) return 0;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 1) return 0;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule, so day 29 of February passes only in leap years.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[mo - 1] + (mo == 2 && leap ? 1 : 0)) return 0;
    return platform::LocalDateTime{y, mo, d, h, mi, s, 0}.ToSerial();
}

std::string FormatDateTime(const platform::LocalDateTime& t, std::string_view pattern) {
    std::string out;
    char buf[8];
    auto two = [&](int v) {
        // Two-digit fields take the value modulo 100, so yy prints the year's last two digits and
        // 7 prints as 07.
        std::snprintf(buf, sizeof buf, "%02d", v % 100);
        out += buf;
    };
    for (size_t i = 0; i < pattern.size();) {
        const std::string_view rest = pattern.substr(i);
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
        // pattern.
        if (rest.front() == '"' || rest.front() == '\'') {
            const char q = rest.front();
            const size_t end = pattern.find(q, i + 1);
            const size_t stop = end == std::string_view::npos ? pattern.size() : end;
            out.append(pattern.substr(i + 1, stop - i - 1));
            i = stop == pattern.size() ? stop : stop + 1;
        } else if (StartsWithText("yyyy", rest)) {
            std::snprintf(buf, sizeof buf, "%04d", t.year);
            out += buf;
            i += 4;
        } else if (StartsWithText("yy", rest)) {
            two(t.year);
            i += 2;
        } else if (StartsWithText("mm", rest)) {
            two(t.month);
            i += 2;
        } else if (StartsWithText("dd", rest)) {
            two(t.day);
            i += 2;
        } else if (StartsWithText("hh", rest)) {
            two(t.hour);
            i += 2;
        } else if (StartsWithText("nn", rest)) {
            two(t.minute);
            i += 2;
        } else if (StartsWithText("ss", rest)) {
            two(t.second);
            i += 2;
        } else if (StartsWithText("zzz", rest)) {
            std::snprintf(buf, sizeof buf, "%03d", t.millisecond);
            out += buf;
            i += 3;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

// ---- colour words

uint32_t MakeColor(uint8_t alpha, uint8_t first, uint8_t second, uint8_t third) {
    // The first component goes to the lowest byte and the third to bits 16 to 23: MakeColor(255,
    // 1, 2, 3) is 0xFF030201.
    return (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(third) << 16) |
           (static_cast<uint32_t>(second) << 8) | first;
}

uint32_t SetColorAlpha(uint8_t alpha, uint32_t colour) { return (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24); }

// ---- machine

std::string LocalAddressText() {
    char host[256] = {};
    // The buffer is zeroed and one byte held back, so the name stays terminated even if
    // gethostname truncates it.
    if (gethostname(host, sizeof host - 1) != 0) return "No. IP Address";
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr) return "No. IP Address";
    char text[INET_ADDRSTRLEN] = {};
    const auto* addr = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    // Only the first IPv4 address resolved for the host name is reported.
    inet_ntop(AF_INET, &addr->sin_addr, text, sizeof text);
    freeaddrinfo(result);
    return std::string("IP Address: ") + text;
}

} // namespace shared
