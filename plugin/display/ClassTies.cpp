/*
 * Keeps each character's portal and lifestone ties in an XML-like file that is read and written
 * one element per line, without an XML parser. LoadTies rebuilds rows_ from the file, converts old
 * server-first keys of the own server, and saves only when it converted one. SetTie reloads the
 * file, changes one column and saves, so each change starts from what is on disk at that moment.
 * GetTies, ServerRows and ListTies work only on the rows in memory. SetOwnCharacter has to run
 * before loading and before any own-tie call, because key conversion, ServerRows and SetOwnTie use
 * the own server and key.
 */
#include "plugin/display/ClassTies.h"

#include <filesystem>

#include "shared/TextHelpers.h"

namespace plimo {

namespace {
// Separator between a character's name and its server in every key.
constexpr const char* kOf = " of ";

// Only &, < and > are escaped. That is enough for text placed between tags, and it keeps "</" out
// of a saved value.
std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// Reverses Escaped. An '&' that starts none of the three entities is kept literally, so a bare '&'
// typed into the file by hand survives.
std::string Unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            bool done = false;
            for (const auto& [entity, c] : {std::pair{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}}) {
                if (text.substr(i, std::string_view(entity).size()) == entity) {
                    out += c;
                    // Minus one because the loop's ++i also advances. For "&lt;" at i, i moves by
                    // 3 and then onto the character after ';'.
                    i += std::string_view(entity).size() - 1;
                    done = true;
                    break;
                }
            }
            if (done) continue;
        }
        out += text[i];
    }
    return out;
}

// The text between the first ">" and the last "</" of an element line; empty when either is missing.
std::string ElementText(const std::string& line) {
    // Because saved values have < and > escaped, the first '>' and the last "</" bracket the value
    // exactly. For example, "<LSTie>a &amp; b</LSTie>" gives "a & b".
    const size_t open = line.find('>');
    const size_t close = line.rfind("</");
    // A line that lacks either marker, or has the closing before the opening, yields an empty
    // value.
    if (open == std::string::npos || close == std::string::npos || close <= open) return {};
    return Unescaped(std::string_view(line).substr(open + 1, close - open - 1));
}

// LifeStone falls through to the final return, so any enum value not listed also lands there and a
// reference is always returned.
std::string& Column(TTieRow& row, TTieColumn column) {
    switch (column) {
    case TTieColumn::Primary: return row.Primary;
    case TTieColumn::Secondary: return row.Secondary;
    case TTieColumn::LSTie: return row.LSTie;
    case TTieColumn::LifeStone: break;
    }
    return row.LifeStone;
}

// A single space stands in for an empty text, matching the blanks GetTies gives for an unknown
// key.
std::string OrBlank(const std::string& text) { return text.empty() ? std::string(" ") : text; }
} // namespace

TClassTies::TClassTies(std::string pluginFolder) : folder_(std::move(pluginFolder)) {}

std::string TClassTies::KeyOf(const std::string& name, const std::string& server) {
    // Both parts are trimmed. For example, " Winter " and "Frost" give "Winter of Frost".
    return shared::Trim(name) + kOf + shared::Trim(server);
}

void TClassTies::SetOwnCharacter(const std::string& name, const std::string& server) {
    ownKey_ = KeyOf(name, server);
    // The server is also kept alone, for key conversion in LoadTies and the suffix in ServerRows.
    ownServer_ = shared::Trim(server);
}

void TClassTies::Chat(const std::string& text, int colour) const {
    if (OnChat) OnChat(text, colour);
}

void TClassTies::Log(const std::string& text) const {
    if (OnDebugLog) OnDebugLog(text);
}

void TClassTies::LoadTies() {
    std::string text;
    if (!shared::TryReadFileToText(FileName(), text)) {
        // No file (yet, or taken away by the player): no rows of it.
        std::error_code ec;
        // rows_ is cleared only when the existence check reports no file. When the check itself
        // fails it also reports false, so the rows are cleared then too. A file that exists but
        // cannot be read leaves rows_ unchanged.
        if (!std::filesystem::exists(FileName(), ec)) rows_.clear();
        return;
    }
    try {
        Log("load Ties xml");
        rows_.clear();
        // converted records that at least one key was rewritten, so the file is saved once after
        // the loop.
        bool converted = false, inBlock = false;
        TTieRow block;
        // With server "Frost", serverFirst is "Frost of " and serverLast is " of Frost".
        const std::string serverFirst = ownServer_ + kOf;
        const std::string serverLast = kOf + ownServer_;
        for (const std::string& raw : shared::SplitLines(text)) {
            const std::string line = shared::Trim(raw);
            if (shared::StartsWithText("<Toon Server>", line)) {
                // A new block opening discards an unfinished one. A block with no closing line is
                // never added.
                block = {};
                inBlock = true;
            } else if (shared::StartsWithText("</Toon Server>", line)) {
                // A closing line with no open block is ignored.
                if (!inBlock) continue;
                inBlock = false;
                // A key of the old form names this server first; one that already ends in this server is a
                // character whose own name begins with the server's ("Frost of Winter of Frost").
                if (!ownServer_.empty() && shared::StartsWithText(serverFirst, block.Key) &&
                    !shared::EndsWithText(serverLast, block.Key)) {
                    // Example: "Frost of Winter" becomes "Winter of Frost".
                    block.Key = block.Key.substr(serverFirst.size()) + serverLast;
                    converted = true;
                }
                bool known = false;
                // A block whose key SameText-matches a row already read is dropped, so the first
                // block of a key in the file wins.
                for (const auto& row : rows_) known = known || shared::SameText(row.Key, block.Key);
                if (!known) rows_.push_back(block);
            } else if (inBlock) {
                // The key element is "<ToonServer>" with no space, unlike the block's "<Toon
                // Server>". Other tags inside a block are ignored.
                if (shared::StartsWithText("<ToonServer>", line)) block.Key = ElementText(line);
                else if (shared::StartsWithText("<Primary>", line)) block.Primary = ElementText(line);
                else if (shared::StartsWithText("<Secondary>", line)) block.Secondary = ElementText(line);
                else if (shared::StartsWithText("<LSTie>", line)) block.LSTie = ElementText(line);
                else if (shared::StartsWithText("<LifeStone>", line)) block.LifeStone = ElementText(line);
            }
        }
        // A plain load does not rewrite the file; only a conversion does.
        if (converted) Save();
    } catch (const std::exception& e) {
        // The failure goes to both the debug log and chat. rows_ keeps whatever was read before
        // the exception.
        Log(std::string("Exception in Load Ties XML: ") + e.what());
        Chat(std::string("Exception in Load Ties XML: ") + e.what());
    }
}

std::string TClassTies::FileText() const {
    // Each element sits on a line of its own because LoadTies reads line by line. The indentation
    // does not matter, since lines are trimmed on load.
    std::string out = "<PlimoToonInfo>\n<Ties>\n";
    for (const auto& row : rows_) {
        out += "   <Toon Server>\n";
        out += "      <ToonServer>" + Escaped(row.Key) + "</ToonServer>\n";
        out += "      <Primary>" + Escaped(row.Primary) + "</Primary>\n";
        out += "      <Secondary>" + Escaped(row.Secondary) + "</Secondary>\n";
        out += "      <LSTie>" + Escaped(row.LSTie) + "</LSTie>\n";
        out += "      <LifeStone>" + Escaped(row.LifeStone) + "</LifeStone>\n";
        out += "   </Toon Server>\n";
    }
    out += "</Ties>\n</PlimoToonInfo>\n";
    return out;
}

bool TClassTies::Save() {
    // An empty row list is never written, so a load that found nothing cannot blank an existing
    // file.
    if (rows_.empty()) return false;
    std::error_code ec;
    // The folder is created first. Errors here are ignored; a failed write is logged below
    // instead.
    std::filesystem::create_directories(folder_, ec);
    if (shared::WriteTextToFile(FileName(), FileText())) return true;
    Log("Unable to save the ties to " + FileName());
    return false;
}

TTieRow* TClassTies::Row(const std::string& key) {
    // The last row of a key counts when it occurs twice.
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it)
        if (it->Key == key) return &*it;
    return nullptr;
}

TTieRow& TClassTies::RowOrNew(const std::string& key) {
    if (TTieRow* row = Row(key)) return *row;
    // push_back can reallocate, so pointers earlier returned by Row or ServerRows may no longer be
    // valid afterwards.
    rows_.push_back({key, "", "", "", ""});
    return rows_.back();
}

void TClassTies::AddOwnCharacter() {
    // Without an own key (SetOwnCharacter not yet called) nothing is added.
    if (!ownKey_.empty()) RowOrNew(ownKey_);
}

void TClassTies::SetTie(const std::string& key, TTieColumn column, const std::string& text) {
    // A blank key neither reads nor writes the file.
    if (shared::IsBlank(key)) return;
    // Other clients and the player's editor write the same file: it is read again right before the change.
    LoadTies();
    // RowOrNew runs after the reload, so a row the file lacked is created and then saved with this
    // column set.
    Column(RowOrNew(key), column) = text;
    // The result is not checked; a failed write is only logged by Save.
    Save();
}

std::vector<std::string> TClassTies::GetTies(const std::string& key) {
    // Example: a row with Primary "Holtburg" and all else empty gives {"Holtburg", " ", " ", " "}.
    if (const TTieRow* row = Row(key))
        return {OrBlank(row->Primary), OrBlank(row->Secondary), OrBlank(row->LSTie), OrBlank(row->LifeStone)};
    Chat("GetTies: did not find toon name. " + key);
    // Four blanks keep the same shape as a found row, so callers can index 0 to 3 either way.
    return {" ", " ", " ", " "};
}

std::vector<const TTieRow*> TClassTies::ServerRows() const {
    std::vector<const TTieRow*> out;
    // With no server set the list is empty, not every row.
    if (ownServer_.empty()) return out;
    // Only keys of exactly this server: "Frost" does not list the characters of "Frostfell".
    const std::string suffix = kOf + ownServer_;
    // A key still in the server-first form does not end in the suffix, so it is not listed.
    for (const auto& row : rows_)
        if (shared::EndsWithText(suffix, row.Key)) out.push_back(&row);
    return out;
}

void TClassTies::ListTies() {
    for (const TTieRow* row : ServerRows()) {
        // Only the key line is coloured; the detail lines use the default colour 13, with
        // lifestone before lstie, unlike the order in GetTies.
        Chat(row->Key, row->Key == ownKey_ ? 5 : 2);
        Chat("- Primary " + row->Primary);
        Chat("- Secondary " + row->Secondary);
        Chat("- lifestone " + row->LifeStone);
        Chat("- lstie " + row->LSTie);
    }
}

} // namespace plimo
