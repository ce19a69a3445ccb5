#pragma once
// The game's code page, Windows-1252: its bytes as Unicode characters and back, for the places where text
// leaves the byte world (widgets, fonts).
namespace shared {

// The character of a byte; the five bytes the code page leaves undefined stay C1 controls.
char32_t Cp1252ToUnicode(unsigned char byte);
// The byte of a character; '?' for one the code page does not have.
char UnicodeToCp1252(char32_t code);

} // namespace shared
