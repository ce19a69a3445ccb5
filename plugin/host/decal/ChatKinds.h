#pragma once
// The kinds of the game's chat lines: the number the chat hooks give as a line's colour. The game shows
// each kind in its own colour, and the kind tells who wrote a line: the game itself, or a person.
namespace plimo::decal::chat {

constexpr int Broadcast = 0;    // the game's general notices and the answers of some commands
constexpr int Speech = 2;       // what people nearby say
constexpr int Tell = 3;         // a tell to the character
constexpr int OutgoingTell = 4; // the character's own tell
constexpr int System = 5;       // the game's system lines (the friends list among them)
constexpr int Combat = 6;
constexpr int Magic = 7;
constexpr int Spellcasting = 17;

} // namespace plimo::decal::chat
