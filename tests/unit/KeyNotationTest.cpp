/*
 * Checks parseKeyNotation in both directions: lines become lists of key actions, or an error that
 * names the problem. Text put through escapeForNotation must parse back into plain keys for its
 * own characters, which ties the two functions together.
 */
#include "mapmacro/KeyNotation.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using K = KeyAction;

// A parse error is recorded as a failure without ending the test, so the remaining cases still
// run. The empty list returned then cannot pass unnoticed, even where no keys are expected.
std::vector<KeyAction> keys(std::string_view line) {
  auto parsed = parseKeyNotation(line);
  if (auto* error = std::get_if<NotationError>(&parsed)) {
    ADD_FAILURE() << line << ": " << error->message;
    return {};
  }
  return std::get<std::vector<KeyAction>>(parsed);
}

// A modifier reaches only the next key or group, and nested ones add up: in "+(a^b)" Shift covers
// both letters and Ctrl joins it for b alone. A count of 0 is valid and gives no keys.
TEST(KeyNotation, Sequences) {
  const struct Case {
    const char* line;
    std::vector<KeyAction> expected;
  } cases[] = {
      {"ab", {K::text('a'), K::text('b')}},
      {"A1.5", {K::text('A'), K::text('1'), K::text('.'), K::text('5')}},
      {"~", {K::press(NamedKey::Enter)}},
      {"%vg", {K::text('v', kAlt), K::text('g')}},
      {"+a^b%c", {K::text('a', kShift), K::text('b', kCtrl), K::text('c', kAlt)}},
      {"+^x", {K::text('x', kShift | kCtrl)}},
      {"%(fg)h", {K::text('f', kAlt), K::text('g', kAlt), K::text('h')}},
      {"+(a^b)", {K::text('a', kShift), K::text('b', kShift | kCtrl)}},
      {"{TAB}{enter}{Esc}", {K::press(NamedKey::Tab), K::press(NamedKey::Enter), K::press(NamedKey::Escape)}},
      {"{F1}{f16}", {K::press(NamedKey::F1), K::press(NamedKey::F16)}},
      {"{LEFT 3}", {K::press(NamedKey::Left), K::press(NamedKey::Left), K::press(NamedKey::Left)}},
      {"{PGUP}{PGDN}{HOME}{END}{DEL}{BS}{INS}",
       {K::press(NamedKey::PageUp), K::press(NamedKey::PageDown), K::press(NamedKey::Home), K::press(NamedKey::End),
        K::press(NamedKey::Delete), K::press(NamedKey::Backspace), K::press(NamedKey::Insert)}},
      {"%{F4}", {K::press(NamedKey::F4, kAlt)}},
      {"{+}{^}{%}{~}{(}{)}{{}{}}{[}{]}",
       {K::text('+'), K::text('^'), K::text('%'), K::text('~'), K::text('('), K::text(')'), K::text('{'), K::text('}'),
        K::text('['), K::text(']')}},
      {"{x 2}{LEFT 0}", {K::text('x'), K::text('x')}},
      {"{ }", {K::text(' ')}},
      {"51°", {K::text('5'), K::text('1'), K::text(U'\u00b0')}},  // UTF-8 decoded
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys(c.line), c.expected) << c.line;
}

TEST(KeyNotation, MalformedLinesSayWhatIsWrong) {
  const struct Case {
    const char* line;
    const char* says;
  } cases[] = {
      {"{ENTER", "is not closed"},          {"abc}", "closes no"},
      {"{FOO}", "unknown key name {FOO}"},  {"{LEFT x}", "not a repeat count"},
      {"{LEFT 999}", "not a repeat count"}, {"{}", "empty braces"},
      {"a+", "at the end of the line"},     {"(ab", "not closed"},
      {"ab)", "closes no group"},           {"((a))", "cannot hold another group"},
      {"(a+)", "no key to act on"},
  };
  for (const auto& c : cases) {
    const auto parsed = parseKeyNotation(c.line);
    // std::get below would throw if the line had parsed into keys.
    ASSERT_TRUE(std::holds_alternative<NotationError>(parsed)) << c.line;
    // Only a fragment is searched for, so the rest of the message may change freely.
    EXPECT_NE(std::get<NotationError>(parsed).message.find(c.says), std::string::npos)
        << c.line << ": " << std::get<NotationError>(parsed).message;
  }
}

TEST(KeyNotation, EscapedValuesTypeExactlyThemselves) {
  for (const std::string value : {"G4ABC-9", "%{F4}~", "^a", "+(x)", "{ENTER}", "a}b{c", "[x]", "50% off", "a~b"}) {
    const std::string escaped = escapeForNotation(value);
    std::vector<KeyAction> expected;
    // One key is expected per byte, which holds only for ASCII values; a multi-byte character
    // would be decoded into a single key.
    for (char c : value) expected.push_back(K::text(static_cast<unsigned char>(c)));
    EXPECT_EQ(keys(escaped), expected) << value << " -> " << escaped;
  }
  // Control characters could only press keys (Enter, Tab): they are left out.
  EXPECT_EQ(escapeForNotation("A\r\nB\tC\x1b"), "ABC");
  // Each special character gets its own braces while F and 4 pass unchanged, so this reads back as
  // six typed characters, not Alt+F4 and Enter.
  EXPECT_EQ(escapeForNotation("%{F4}~"), "{%}{{}F4{}}{~}");
}

}  // namespace
}  // namespace orvanta
