/*
 * Breaks a text into chat-line pieces of bounded length, and tells chat lines the game writes
 * apart from spoken ones. ChatPieces cleans the text and splits it with Words. It picks a command
 * head, with IsTell extending a tell's head to its first comma, and fills the pieces word by word.
 * IsGameLine checks the chat kind, then a leading "[", then the spoken-line phrases, in that
 * order.
 */
#include "plugin/host/ChatText.h"

#include "plugin/host/decal/ChatKinds.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
// Unlike CommandWords, runs of blanks give no empty words, so the pieces can be rejoined with
// single blanks.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

bool IsTell(const std::string& word) {
    return shared::SameText(word, "/tell") || shared::SameText(word, "/t") ||
           shared::SameText(word, "@tell") || shared::SameText(word, "@t");
}
} // namespace

std::vector<std::string> ChatPieces(const std::string& text, size_t limit) {
    std::string cleaned = shared::Trim(text);
    for (char& c : cleaned) {
        if (c == '(')
            c = '[';
        else if (c == ')')
            c = ']';
    }
    std::vector<std::string> words = Words(cleaned);
    std::vector<std::string> pieces;
    if (words.empty() || limit == 0) return pieces;

    // The head every piece of a command starts with.
    std::string head;
    size_t first = 0;
    if (words[0][0] == '/' || words[0][0] == '@') {
        head = words[0];
        first = 1;
        if (IsTell(words[0])) {
            while (first < words.size()) {
                head += " " + words[first];
                const bool ends = words[first].find(',') != std::string::npos;
                ++first;
                if (ends) break;
            }
        }
        // The test leaves room for the blank after the head plus at least one character, so the
        // cut below always has room above zero. When it fails, the command word itself becomes
        // ordinary text.
        if (head.size() + 2 > limit) head.clear(), first = 0; // no room for a head: plain pieces
    }

    std::string piece = head;
    auto flush = [&] {
        // A piece holding only the head is never pushed, so a command gets no empty repeats.
        if (piece.size() > head.size() || (head.empty() && !piece.empty())) pieces.push_back(piece);
        piece = head;
    };
    for (size_t i = first; i < words.size(); ++i) {
        std::string word = words[i];
        while (!word.empty()) {
            const size_t used = piece.empty() ? 0 : piece.size() + 1;
            // With limit 10 and "/g hello world": "/g hello" needs 3 + 5 = 8 and fits. "world"
            // would then need 9 + 5 = 14, so that piece is flushed and "/g world" starts the next.
            if (used + word.size() <= limit) {
                piece += (piece.empty() ? "" : " ") + word;
                word.clear();
            } else if (piece.size() > head.size() || (head.empty() && !piece.empty())) {
                flush();
            } else {
                // The word alone does not fit: cut it.
                const size_t room = limit - used;
                piece += (piece.empty() ? "" : " ") + word.substr(0, room);
                word.erase(0, room);
                flush();
            }
        }
    }
    flush();
    if (pieces.empty() && !head.empty()) pieces.push_back(head); // a command without arguments
    return pieces;
}

bool IsGameLine(const std::string& text, int colour) {
    // Speech 2, tells 3 and 4, channels 8 and 9, social 10 and 11, emotes 12, allegiance 18, fellowship 19,
    // an administrator's tell 31.
    namespace kind = decal::chat;
    static const int kSaid[] = {kind::Speech, kind::Tell, kind::OutgoingTell, 8, 9, 10, 11, 12, 18, 19, 31};
    for (const int said : kSaid)
        if (colour == said) return false;
    if (!text.empty() && text[0] == '[') return false;
    for (const char* form : {" says, \"", " tells you, \"", "You tell ", " says to you, \""})
        if (text.find(form) != std::string::npos) return false;
    return true;
}

} // namespace plimo
