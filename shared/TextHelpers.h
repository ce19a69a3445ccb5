#pragma once
// Small text, file and time helpers both deliverables share. Texts are Windows-1252 bytes;
// positions given to or taken from these helpers are 1-based where they say so.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

namespace shared {

class TPWStringList;

// ---- tests and trimming
bool IsBlank(std::string_view text);
// Leading and trailing blanks and control characters removed.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);
bool SameText(std::string_view a, std::string_view b); // ASCII letters compared without case
bool StartsWithText(std::string_view prefix, std::string_view text);
bool EndsWithText(std::string_view suffix, std::string_view text);
bool CutPrefix(std::string_view prefix, std::string& text);
std::pair<bool, std::string> CutPrefixCopy(std::string_view prefix, std::string_view text);
bool CutSuffix(std::string_view suffix, std::string& text);
std::string RightText(std::string_view text, size_t n);
// 1-based position of needle in text, 0 when absent (case-sensitive).
size_t Pos(std::string_view needle, std::string_view text);

// ---- padding: a text longer than width is cut to its first width characters
std::string PadLeft(std::string_view text, size_t width, char fill = ' ');
std::string PadRight(std::string_view text, size_t width, char fill = ' ');

// ---- splitting and joining
// Parts before each separator (also empty ones); the rest only when not empty.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);
void SplitText(std::string_view text, std::string_view separator, TPWStringList& list);
// Splits at separators outside double quotes; quotes are removed; a trailing separator gives an empty entry.
std::vector<std::string> SplitQuotedText(std::string_view text, char separator);
std::string ListItemOrBlank(size_t index, const std::vector<std::string>& list);
std::string ListItemOrBlank(int index, const TPWStringList& list);
// Lines ended by CR, LF or CR LF; a last line without terminator counts; an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);
std::string JoinText(const std::vector<std::string>& parts, std::string_view separator);
// The text of a list: every line followed by CR LF.
std::string LinesText(const std::vector<std::string>& lines);

// ---- line breaks
std::string RemoveLineBreaks(std::string_view text);
std::string LineBreaksToBlanks(std::string_view text);
// Word-wraps every line at width (break after tab, blank, comma, hyphen or full stop), lines joined by CR LF.
std::string WrapLines(std::string_view text, size_t width, bool protectApostrophes);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// ---- quoting
std::string QuoteText(std::string_view text);

// ---- numbers read strictly: the whole trimmed text must be the number
std::optional<int64_t> ParseInt(std::string_view text);
std::optional<double> ParseFloat(std::string_view text);
// A decimal text with "." that may start with "." or "-." or end with ".".
std::optional<double> ParseLooseFloat(std::string_view text);
int64_t IntOrDefault(std::string_view text, int64_t fallback);
std::string IntToText(int64_t value);

// ---- files
// The whole file; an empty text when it does not exist or cannot be read.
std::string ReadFileToText(const std::string& fileName);
bool TryReadFileToText(const std::string& fileName, std::string& text);
// The one way both deliverables replace a file: text goes to a temporary file beside it, which is flushed
// to disk and then renamed over the old one, so a reader finds the old or the new content and never a
// half-written file. mode applies to the new file (0600 for one that holds a password). False on any error,
// the old file then unchanged.
bool WriteTextToFile(const std::string& fileName, std::string_view text, unsigned mode = 0644);
// Full paths of the files (not folders) in folder whose names match the wildcard mask.
std::vector<std::string> ListFilesByMask(const std::string& folder, const std::string& mask);
// The version stamped into this build: major.minor.release.build.
std::string FileVersionText(const std::string& fileName);

// ---- time
// Whole seconds since 1970-01-01 00:00, rounded; throws std::out_of_range outside the signed 32-bit range.
int64_t DateTimeToUnix(const platform::LocalDateTime& t);
int64_t DateTimeToUnix(double serial);
// "yyyy-mm-dd hh:mm:ss" as a date-time number; 0 for the zero date, blank or unreadable text.
double ParseDbDateTime(std::string_view text);
std::string FormatDateTime(const platform::LocalDateTime& t, std::string_view pattern);

// ---- colour words
uint32_t MakeColor(uint8_t alpha, uint8_t first, uint8_t second, uint8_t third);
uint32_t SetColorAlpha(uint8_t alpha, uint32_t colour);

// ---- machine
// "IP Address: " + the first address of this machine's host name, or "No. IP Address".
std::string LocalAddressText();

} // namespace shared
