/*
 * Finds the map icon and overlay character for an APRS symbol by searching short tables of code
 * bytes. The table byte picks which one is searched, and a code without a row gives an empty name.
 * The names are views of string literals, so they stay valid for the whole run.
 */
#include "map/AprsSymbols.h"

#include <array>
#include <utility>

namespace orvanta::host {

namespace {

using Row = std::pair<char, std::string_view>;

// The symbols seen most on the air (APRS symbol tables, primary and alternate).
constexpr std::array kPrimary = {
    Row{'>', "car"},       Row{'j', "car"},      Row{'-', "house"},   Row{'#', "digi"},    Row{'&', "gateway"},
    Row{'_', "weather"},   Row{'W', "weather"},  Row{'[', "jogger"},  Row{'b', "bicycle"}, Row{'k', "truck"},
    Row{'u', "truck"},     Row{'v', "van"},      Row{'R', "van"},     Row{'s', "boat"},    Row{'Y', "yacht"},
    Row{'\'', "aircraft"}, Row{'^', "aircraft"}, Row{'O', "balloon"},
};
constexpr std::array kAlternate = {
    Row{'>', "car"},   Row{'-', "house"}, Row{'#', "digi"}, Row{'&', "gateway"}, Row{'_', "weather"},
    Row{'k', "truck"}, Row{'u', "truck"}, Row{'v', "van"},  Row{'s', "boat"},    Row{'^', "aircraft"},
};

template <std::size_t N>
std::string_view find(const std::array<Row, N>& rows, char code) {
  for (const auto& [c, icon] : rows) {
    if (c == code) return icon;
  }
  return {};
}

bool isOverlay(char table) { return (table >= '0' && table <= '9') || (table >= 'A' && table <= 'Z'); }

}  // namespace

SymbolLook symbolLook(char table, char code, bool isObject) {
  SymbolLook look;
  if (table == '/') {
    look.icon = find(kPrimary, code);
  } else if (table == '\\' || isOverlay(table)) {
    // Table '3' with code '#' gives "digi" with '3' laid over it; a backslash gives the same icon
    // without an overlay.
    look.icon = find(kAlternate, code);
    if (isOverlay(table)) look.overlay = table;
  }
  if (look.icon.empty() && isObject) look.icon = "object";
  return look;
}

}  // namespace orvanta::host
