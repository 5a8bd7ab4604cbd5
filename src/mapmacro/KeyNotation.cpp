/*
 * Turns one macro line into key actions in a single pass from left to right, and writes literal
 * text so that such a pass gives it back. parse() repeats step() until the text is used up; a step
 * either moves pos_ forward or returns an error, and the first error replaces the keys gathered so
 * far. Modifiers wait in pending_ or groupModifiers_ until emit(), through which keys reach the
 * result, merges them into an action. One name table serves both directions, from name to key and
 * from key to name.
 */
#include "mapmacro/KeyNotation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

namespace orvanta {

namespace {

struct Name {
  const char* name;
  NamedKey key;
};

// Names must be upper case, since lookUp() compares them with upper-cased input. Where a key has
// several names, the first is the one keyName() reports: ESC before ESCAPE, BACKSPACE before BS.
constexpr std::array kNames = {
    Name{"ENTER", NamedKey::Enter},
    Name{"TAB", NamedKey::Tab},
    Name{"ESC", NamedKey::Escape},
    Name{"ESCAPE", NamedKey::Escape},
    Name{"BACKSPACE", NamedKey::Backspace},
    Name{"BS", NamedKey::Backspace},
    Name{"BKSP", NamedKey::Backspace},
    Name{"DELETE", NamedKey::Delete},
    Name{"DEL", NamedKey::Delete},
    Name{"INSERT", NamedKey::Insert},
    Name{"INS", NamedKey::Insert},
    Name{"HOME", NamedKey::Home},
    Name{"END", NamedKey::End},
    Name{"PGUP", NamedKey::PageUp},
    Name{"PGDN", NamedKey::PageDown},
    Name{"UP", NamedKey::Up},
    Name{"DOWN", NamedKey::Down},
    Name{"LEFT", NamedKey::Left},
    Name{"RIGHT", NamedKey::Right},
    Name{"BREAK", NamedKey::Break},
    Name{"CAPSLOCK", NamedKey::CapsLock},
    Name{"NUMLOCK", NamedKey::NumLock},
    Name{"SCROLLLOCK", NamedKey::ScrollLock},
    Name{"PRTSC", NamedKey::PrintScreen},
    Name{"HELP", NamedKey::Help},
    Name{"ADD", NamedKey::KeypadAdd},
    Name{"SUBTRACT", NamedKey::KeypadSubtract},
    Name{"MULTIPLY", NamedKey::KeypadMultiply},
    Name{"DIVIDE", NamedKey::KeypadDivide},
    Name{"F1", NamedKey::F1},
    Name{"F2", NamedKey::F2},
    Name{"F3", NamedKey::F3},
    Name{"F4", NamedKey::F4},
    Name{"F5", NamedKey::F5},
    Name{"F6", NamedKey::F6},
    Name{"F7", NamedKey::F7},
    Name{"F8", NamedKey::F8},
    Name{"F9", NamedKey::F9},
    Name{"F10", NamedKey::F10},
    Name{"F11", NamedKey::F11},
    Name{"F12", NamedKey::F12},
    Name{"F13", NamedKey::F13},
    Name{"F14", NamedKey::F14},
    Name{"F15", NamedKey::F15},
    Name{"F16", NamedKey::F16},
};

// Characters that mean something in the notation and type themselves only in braces.
constexpr std::string_view kSpecial = "+^%~(){}[]";

// Repeats beyond this are a typing accident, not a macro.
constexpr int kMaxRepeat = 255;

std::optional<NamedKey> lookUp(std::string_view name) {
  std::string upper(name);
  // The unsigned char parameter matters: std::toupper is undefined for negative values, which
  // UTF-8 bytes can be where char is signed.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const auto& n : kNames) {
    if (upper == n.name) return n.key;
  }
  return std::nullopt;
}

// One UTF-8 code point at `pos`; a byte that starts no valid sequence is
// taken as the Latin-1 character of that value.
char32_t decodeAt(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  int length = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  }
  // Covers a stray continuation byte as well as a sequence cut off by the end of the text, so the
  // loop below never reads past it.
  if (length == 0 || pos + static_cast<std::size_t>(length) > text.size()) {
    ++pos;
    return lead;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the byte that broke the sequence is decoded afresh by
      // the next call.
      ++pos;
      return lead;
    }
    // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, "é".
    cp = (cp << 6) | (next & 0x3F);
  }
  pos += static_cast<std::size_t>(length);
  return cp;
}

// Takes a zero-based byte offset and shows it counted from 1.
std::string at(std::size_t pos) { return " at character " + std::to_string(pos + 1); }

class Parser {
 public:
  explicit Parser(std::string_view line) : line_(line) { keys_.reserve(line.size()); }

  ParsedKeys parse() {
    while (pos_ < line_.size()) {
      if (auto error = step()) return *error;
    }
    if (pending_ != 0) return NotationError{"a modifier (+, ^ or %) at the end of the line has no key to act on"};
    if (inGroup_) return NotationError{"a group opened with \"(\" is not closed"};
    // Moves the keys out, so a Parser serves for one parse.
    return std::move(keys_);
  }

 private:
  std::optional<NotationError> step() {
    const char c = line_[pos_];
    switch (c) {
      case '+':
      case '^':
      case '%': {
        const std::uint8_t mod = c == '+' ? kShift : c == '^' ? kCtrl : kAlt;
        ++pos_;
        // Modifiers add up until a key takes them: "+^a" gives "a" Shift and Ctrl, and "++a" is
        // the same as "+a".
        pending_ |= mod;
        return std::nullopt;
      }
      case '(': {
        if (inGroup_) return NotationError{"a group cannot hold another group" + at(pos_)};
        inGroup_ = true;
        // The waiting modifiers pass to the whole group: in "%(f+g)", "f" gets Alt and "g" gets
        // Alt and Shift. Left in pending_, they would go to the first key alone.
        groupModifiers_ = pending_;
        pending_ = 0;
        ++pos_;
        return std::nullopt;
      }
      case ')': {
        if (!inGroup_) return NotationError{"\")\" closes no group" + at(pos_)};
        if (pending_ != 0) return NotationError{"a modifier before \")\" has no key to act on" + at(pos_)};
        inGroup_ = false;
        groupModifiers_ = 0;
        ++pos_;
        return std::nullopt;
      }
      case '~':
        ++pos_;
        emit(KeyAction::press(NamedKey::Enter), 1);
        return std::nullopt;
      case '{': return braces();
      case '}': return NotationError{"\"}\" closes no \"{\"" + at(pos_)};
      default: emit(KeyAction::text(decodeAt(line_, pos_)), 1); return std::nullopt;
    }
  }

  std::optional<NotationError> braces() {
    const std::size_t open = pos_;
    // "{}}" types "}": a closing brace right after the opening one is the
    // content when another follows it; alone it leaves the braces empty.
    const bool braceContent = line_.compare(open, 3, "{}}") == 0;
    if (!braceContent && line_.compare(open, 2, "{}") == 0) return NotationError{"empty braces" + at(open)};
    // For "{}}" the search starts after the content brace, which would otherwise be taken for the
    // closing one.
    const std::size_t close = line_.find('}', open + (braceContent ? 2 : 1));
    if (close == std::string_view::npos) return NotationError{"\"{\" is not closed" + at(open)};
    std::string_view content = line_.substr(open + 1, close - open - 1);
    pos_ = close + 1;

    int repeat = 1;
    // The last space separates the count. A space in first place is content, so "{ }" types one
    // space and "{  3}" types three.
    if (const std::size_t space = content.rfind(' '); space != std::string_view::npos && space > 0) {
      const std::string_view count = content.substr(space + 1);
      const auto result = std::from_chars(count.data(), count.data() + count.size(), repeat);
      // The pointer check rejects trailing characters, as in "{TAB 3x}", and an empty count, as in
      // "{a }", fails in from_chars.
      if (result.ec != std::errc{} || result.ptr != count.data() + count.size() || repeat < 0 || repeat > kMaxRepeat) {
        return NotationError{"\"" + std::string(count) + "\" is not a repeat count from 0 to 255" + at(open)};
      }
      content = content.substr(0, space);
    }

    std::size_t first = 0;
    const char32_t single = decodeAt(content, first);
    // One code point fills the braces, whatever its byte length, so it is typed as text and not
    // looked up as a name.
    if (first == content.size()) {
      emit(KeyAction::text(single), repeat);
      return std::nullopt;
    }
    if (const auto key = lookUp(content)) {
      emit(KeyAction::press(*key), repeat);
      return std::nullopt;
    }
    return NotationError{"unknown key name {" + std::string(content) + "}" + at(open)};
  }

  void emit(KeyAction action, int repeat) {
    action.modifiers = static_cast<std::uint8_t>(pending_ | groupModifiers_);
    // Cleared even when the repeat is 0, so in "+{TAB 0}a" the "a" is typed without Shift.
    pending_ = 0;
    for (int i = 0; i < repeat; ++i) keys_.push_back(action);
  }

  // A view only: the caller's text must outlive the parser.
  std::string_view line_;
  std::size_t pos_ = 0;
  // Modifiers read but not yet given to a key or group; any left at a ")" or at the end of the
  // line are an error.
  std::uint8_t pending_ = 0;
  std::uint8_t groupModifiers_ = 0;
  bool inGroup_ = false;
  std::vector<KeyAction> keys_;
};

}  // namespace

ParsedKeys parseKeyNotation(std::string_view line) { return Parser(line).parse(); }

std::string escapeForNotation(std::string_view literal) {
  std::string out;
  out.reserve(literal.size());
  for (char c : literal) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass through unchanged, which keeps UTF-8 sequences whole; "50%" followed
    // by a tab becomes "50{%}".
    if (byte < 0x20 || byte == 0x7F) continue;
    if (kSpecial.find(c) != std::string_view::npos) {
      out += '{';
      out += c;
      out += '}';
    } else {
      out += c;
    }
  }
  return out;
}

std::string keyName(NamedKey key) {
  for (const auto& n : kNames) {
    if (n.key == key) return n.name;
  }
  // Reached for a key that has no entry in the table.
  return "?";
}

}  // namespace orvanta
