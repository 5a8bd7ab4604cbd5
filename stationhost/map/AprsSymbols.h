#pragma once

// Which of the map's icons shows an APRS symbol. A symbol is a table byte
// ('/' primary, '\' alternate, or a digit or capital letter: the alternate
// table with that character laid over the icon) and a code byte.

#include <string_view>

namespace orvanta::host {

struct SymbolLook {
  std::string_view icon;  // a name under :/symbols/, empty where the map has none
  char overlay = 0;       // the character to lay over the icon, or 0
};

SymbolLook symbolLook(char table, char code, bool isObject);

}  // namespace orvanta::host
