#pragma once

// The send-keys notation of macro lines, parsed into key actions:
//
//   a, Z, 7, ...      the character itself
//   + ^ %             Shift, Ctrl, Alt with the next key, or with every key of
//                     a group in parentheses: %(fg), +^a
//   ~                 Enter
//   {NAME} {NAME n}   a named key (case-insensitive), n times: {TAB}, {LEFT 3}
//   {c} {c n}         a character that has a meaning here, typed as itself:
//                     {+} {^} {%} {~} {(} {)} {{} {}} {[} {]}, or any other
//                     single character
//
// Pure: nothing here touches a keyboard.

#include "services/KeyAction.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvanta {

struct NotationError {
  std::string message;  // says what is wrong and where
};

using ParsedKeys = std::variant<std::vector<KeyAction>, NotationError>;

// The key actions of one macro line (UTF-8), or what breaks the notation.
ParsedKeys parseKeyNotation(std::string_view line);

// `literal` written in the notation so that it types exactly its own
// characters: every character with a meaning is put in braces, and control
// characters, which could only press keys, are left out.
std::string escapeForNotation(std::string_view literal);

// The name used in messages and traces, e.g. "ENTER", "F5".
std::string keyName(NamedKey key);

}  // namespace orvanta
