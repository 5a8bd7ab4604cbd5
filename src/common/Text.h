#pragma once

// Small text rules shared by the add-on's parts. Trimming removes space
// characters only: a tab is content, as the file formats say.

#include <string>
#include <string_view>

namespace orvanta {

// `text` without leading and trailing spaces.
std::string trimSpaces(std::string_view text);

// `text` with a-z made A-Z; other bytes unchanged.
std::string toUpperAscii(std::string_view text);

// The characters (code points) of UTF-8 `text`, not its bytes.
std::size_t characterCount(std::string_view text);

// "1 point", "12 points": a count and its noun.
std::string countText(long long count, std::string_view one, std::string_view many);

// True when `line` is empty once spaces are removed (a tab is content).
bool isBlankLine(std::string_view line);

}  // namespace orvanta
