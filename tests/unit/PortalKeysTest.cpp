// The portal route's rules against a desktop keyboard of the test's own:
// asked once per session, keys only when the user asked for them and
// brought the map program to the front, and a stop as soon as the focus
// comes back to Orvanta, known from where the keys land.

#include "platform/portal/PortalMapWindowDriver.h"

#include "mapmacro/KeyTyping.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

class FakeRemoteKeyboard : public RemoteKeyboard {
 public:
  bool offered() override { return true; }
  bool started() const override { return started_; }
  Consent start(const std::function<bool()>& keepGoing) override {
    ++asked;
    if (!keepGoing()) return Consent::Stopped;
    started_ = answer == Consent::Given;
    return answer;
  }
  bool keysym(std::uint32_t sym, bool down) override {
    if (!started_ || failAfter == 0) {
      started_ = false;
      return false;
    }
    if (failAfter > 0) --failAfter;
    events.push_back({sym, down});
    if (onKey) onKey();
    return true;
  }
  std::string failure() const override { return "the session was closed"; }

  Consent answer = Consent::Given;
  int asked = 0;
  int failAfter = -1;  // keys taken before the session ends; -1: never
  std::function<void()> onKey;
  struct Event {
    std::uint32_t sym;
    bool down;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events;
  // Every key pressed has been let go.
  bool nothingHeld() const {
    std::vector<std::uint32_t> held;
    for (const auto& e : events) {
      if (e.down) {
        held.push_back(e.sym);
      } else if (const auto it = std::find(held.begin(), held.end(), e.sym); it != held.end()) {
        held.erase(it);
      }
    }
    return held.empty();
  }

 private:
  bool started_ = false;
};

std::vector<KeyAction> text(std::u32string_view line) {
  std::vector<KeyAction> keys;
  for (const char32_t c : line) keys.push_back(KeyAction::text(c));
  return keys;
}

// Orvanta's own window, and where the desktop's keys land.
struct Desk {
  FakeRemoteKeyboard keyboard;
  // The focus is on Orvanta until the user brings the map forward.
  bool focusHere = true;
  // What Orvanta believes; it may lag behind the focus.
  bool believesActive = true;
  // Pauses until the user brings the map program forward; 0: never.
  int pausesUntilMapInFront = 2;
  std::chrono::steady_clock::time_point clock{};
  std::chrono::steady_clock::time_point holding{};
  int taken = 0;
  std::vector<std::string> asked;
  bool keepGoing = true;
  UserRequest user{[this](const std::string& text) { asked.push_back(text); }, [this] { return keepGoing; }};
  PortalMapWindowDriver driver{{keyboard, [this] { return believesActive; },
                                [this](std::chrono::steady_clock::time_point until) { holding = until; },
                                [this] { return std::exchange(taken, 0); },
                                [this](std::chrono::milliseconds wait) {
                                  clock += wait;
                                  if (pausesUntilMapInFront > 0 && --pausesUntilMapInFront == 0) focusHere = false;
                                },
                                [] { return std::string(); }, [this] { return clock; }}};

  Desk() {
    // A key the desktop sends lands here while the focus is here.
    keyboard.onKey = [this] {
      if (focusHere && clock < holding) ++taken;
    };
  }
  // The keys sent, less the Shifts that only tried where the focus is.
  std::vector<FakeRemoteKeyboard::Event> typed() const {
    std::vector<FakeRemoteKeyboard::Event> out;
    for (const auto& e : keyboard.events) {
      if (e.sym != XKB_KEY_Shift_L) out.push_back(e);
    }
    return out;
  }
};

TEST(PortalKeys, TheUserIsAskedOnceAndBringsTheMapProgramForward) {
  Desk desk;
  ASSERT_TRUE(desk.driver.activateWindow("Map", &desk.user));
  EXPECT_EQ(desk.keyboard.asked, 1);
  EXPECT_EQ(desk.asked, (std::vector<std::string>{
                            "The desktop asks whether Orvanta may type into the map program: answer its dialog.",
                            "Bring the map program's window \"Map\" to the front: Orvanta types the macro there."}));
  // A new session's first keys are lost: a Shift that types nothing first.
  ASSERT_FALSE(desk.keyboard.events.empty());
  EXPECT_EQ(desk.keyboard.events.front(), (FakeRemoteKeyboard::Event{XKB_KEY_Shift_L, true}));
  ASSERT_EQ(
      desk.driver.sendKeys({KeyAction::text('a', kCtrl), KeyAction::text('A'), KeyAction::press(NamedKey::Enter)}),
      std::nullopt);
  using E = FakeRemoteKeyboard::Event;
  // The desktop adds Shift for 'A' itself; the macro's Ctrl is pressed here.
  EXPECT_EQ(desk.typed(), (std::vector<E>{{XKB_KEY_Control_L, true},
                                          {'a', true},
                                          {'a', false},
                                          {XKB_KEY_Control_L, false},
                                          {'A', true},
                                          {'A', false},
                                          {XKB_KEY_Return, true},
                                          {XKB_KEY_Return, false}}));

  // The map program still in front, though Orvanta still believes itself
  // active (a covered window hears late): the next Display types at once.
  desk.asked.clear();
  desk.keyboard.events.clear();
  ASSERT_TRUE(desk.driver.activateWindow("Map", &desk.user));
  EXPECT_EQ(desk.keyboard.asked, 1);
  EXPECT_TRUE(desk.asked.empty());
  ASSERT_EQ(desk.driver.sendKeys(text(U"1")), std::nullopt);
  EXPECT_EQ(desk.typed(), (std::vector<E>{{'1', true}, {'1', false}}));
}

TEST(PortalKeys, NothingIsTypedThatNobodyAskedFor) {
  Desk desk;
  desk.focusHere = false;
  EXPECT_FALSE(desk.driver.activateWindow("Map"));
  EXPECT_NE(desk.driver.failure().find("types only when you press Display"), std::string::npos);
  EXPECT_NE(desk.driver.failure().find("live position feed"), std::string::npos);
  EXPECT_EQ(desk.keyboard.asked, 0);
  EXPECT_EQ(desk.driver.sendKeys(text(U"a")), std::optional<std::string>(kNoMapWindow));
  EXPECT_TRUE(desk.keyboard.events.empty());
}

TEST(PortalKeys, AnActivationThatFailsSaysWhyEachTime) {
  struct Case {
    const char* what;
    RemoteKeyboard::Consent answer;
    bool keepGoing;
    int pausesUntilMapInFront;
    const char* failure;
    int askedAgainNextTime;
  };
  const Case cases[] = {
      {"refused", RemoteKeyboard::Consent::Refused, true, 2,
       "The desktop was not allowed to lend Orvanta a keyboard; press Display to be asked again", 2},
      {"no portal", RemoteKeyboard::Consent::Failed, true, 2,
       "The desktop could not lend Orvanta a keyboard: the session was closed", 2},
      {"Escape during the dialog", RemoteKeyboard::Consent::Given, false, 2,
       "The wait for the desktop's answer was stopped", 2},
      {"never brought forward", RemoteKeyboard::Consent::Given, true, 0,
       "The map program was not brought to the front within 20 seconds", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk desk;
    desk.keyboard.answer = c.answer;
    desk.keepGoing = c.keepGoing;
    desk.pausesUntilMapInFront = c.pausesUntilMapInFront;
    EXPECT_FALSE(desk.driver.activateWindow("Map", &desk.user));
    EXPECT_EQ(desk.driver.failure(), c.failure);
    EXPECT_EQ(desk.driver.sendKeys(text(U"a")), std::optional<std::string>(kNoMapWindow));
    EXPECT_TRUE(desk.typed().empty());
    // The next Display tries again, and asks again unless the user allowed it.
    desk.keyboard.answer = RemoteKeyboard::Consent::Given;
    desk.keepGoing = true;
    desk.focusHere = false;
    EXPECT_TRUE(desk.driver.activateWindow("Map", &desk.user));
    EXPECT_EQ(desk.driver.failure(), "");
    EXPECT_EQ(desk.keyboard.asked, c.askedAgainNextTime);
  }
}

TEST(PortalKeys, KeysThatLandInOrvantaAreHeldBackAndStopTheMacro) {
  Desk desk;
  ASSERT_TRUE(desk.driver.activateWindow("Map", &desk.user));
  // The user clicks Orvanta while a long line is typed: the keys that land
  // there do nothing, and the macro stops before its next run.
  const std::vector<KeyAction> line(100, KeyAction::text('x', kShift));
  int asked = 0;
  EXPECT_EQ(desk.driver.sendKeys(line,
                                 [&] {
                                   if (++asked == 1) desk.focusHere = true;
                                   return true;
                                 }),
            std::optional<std::string>(kFocusMovedStop));
  EXPECT_EQ(std::count(desk.keyboard.events.begin(), desk.keyboard.events.end(), FakeRemoteKeyboard::Event{'x', true}),
            64);
  EXPECT_TRUE(desk.keyboard.nothingHeld());
  // And it stays stopped until the next Display.
  desk.focusHere = false;
  EXPECT_EQ(desk.driver.sendKeys(text(U"a")), std::optional<std::string>(kNoMapWindow));

  // Keys of a line's end that land after it: the next line does not go.
  ASSERT_TRUE(desk.driver.activateWindow("Map", &desk.user));
  ASSERT_EQ(desk.driver.sendKeys(text(U"ab")), std::nullopt);
  ++desk.taken;
  EXPECT_EQ(desk.driver.sendKeys(text(U"c")), std::optional<std::string>(kFocusMovedStop));

  // The desktop ends the session mid-key: what is held is let go where it can be.
  ASSERT_TRUE(desk.driver.activateWindow("Map", &desk.user));
  desk.keyboard.events.clear();
  desk.keyboard.failAfter = 1;
  EXPECT_EQ(desk.driver.sendKeys({KeyAction::text('b', kCtrl)}), std::optional<std::string>("the session was closed"));
  EXPECT_EQ(desk.driver.sendKeys(text(U"a")),
            std::optional<std::string>("the desktop ended the keyboard it lent; press Display to be asked again"));
}

TEST(PortalKeys, ALineTheKeymapCannotTypeIsNotTypedAtAll) {
  Desk desk;
  ASSERT_TRUE(desk.driver.activateWindow("Map", &desk.user));
  desk.keyboard.events.clear();
  EXPECT_EQ(desk.driver.sendKeys(text(U"51°N")), std::optional<std::string>(noKeyFor(KeyAction::text(U'°'))));
  EXPECT_TRUE(desk.keyboard.events.empty());
}

}  // namespace
}  // namespace orvanta
