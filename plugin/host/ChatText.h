#pragma once
// Texts the plugin hands to the game's chat parser.
#include <cstddef>
#include <string>
#include <vector>

namespace plimo {

// The longest line the game's chat parser takes.
inline constexpr size_t kMaxChatLine = 250;

// The pieces a text is typed in: trimmed, "(" and ")" turned into "[" and "]", words joined by single
// blanks, no piece longer than limit. A command (a text beginning with "/" or "@") keeps its command word
// at the head of every piece; a tell ("/tell", "/t", "@tell", "@t") keeps everything up to its first ",".
// A word too long for a piece is cut.
std::vector<std::string> ChatPieces(const std::string& text, size_t limit = kMaxChatLine);

// A chat line the game itself writes, not one that a player said: speech, tells, channels, emotes,
// allegiance and fellowship chat come in the chat kinds (colours) of what people say, and what people say
// reads Name says, "..." or Name tells you, "..." or starts with a channel's "[" name.
bool IsGameLine(const std::string& text, int colour);

} // namespace plimo
