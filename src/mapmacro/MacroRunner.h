#pragma once

// Plays the selected mapping program's macro: activates its window by title
// and types each line of its macro file, placeholders replaced. Every trace
// line of a Display goes through logMacroDebug.

#include "services/Controls.h"
#include "services/Services.h"
#include "mapmacro/DebugWindow.h"
#include "mapmacro/MapCatalogue.h"
#include "mapmacro/PlaceholderValues.h"

#include "common/FileStamp.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

inline constexpr const char* kMacroStopped = "the macro was stopped (Escape)";

struct MacroServices {
  MapWindowDriver& driver;
  EventLoop& eventLoop;
  Clock& clock;
  RegionalFormats& regional;
  const Ending& ending;
  FileWatch* fileWatch = nullptr;
  // A dialog, message box or menu of the add-on is open: the person is at
  // work in it, and keys nobody asked for wait.
  std::function<bool()> addOnInUse = {};
};

// A line with its 24 placeholders replaced in one pass, each value put in the
// notation so that it types as literal text and never read again for tokens.
std::string substitutePlaceholders(const std::string& line, const PlaceholderValues& values, const std::tm& now,
                                   RegionalFormats& regional);

class MacroRunner {
 public:
  MacroRunner(const MapCatalogue& catalogue, ChoiceControl& mapProgramChoice, TextControl& statusLine,
              MenuItem& debugMenu, DebugWindow& debugWindow, MacroServices services, std::string applicationDir)
      : catalogue_(catalogue),
        mapProgramChoice_(mapProgramChoice),
        status_(statusLine),
        debugMenu_(debugMenu),
        debugWindow_(debugWindow),
        services_(services),
        applicationDir_(std::move(applicationDir)) {}

  void logMacroDebug(const std::string& text);
  // Whether trace lines are kept ("&Debug Macro" ticked): a caller may skip making them.
  bool tracing() const { return debugMenu_.checked(); }

  // False when no map program is selected: that failure belongs to the
  // Display pipeline. Every other failure is shown in the status line here.
  // A run that types for long lets the event loop run about every 100 ms, so
  // the window answers and the user can stop it.
  //
  // A macro nobody asked for just now gives the keyboard focus back, after
  // its last line, to the window the user was in.
  enum class Focus : std::uint8_t { Keep, GiveBack };
  bool runMapMacro(const PlaceholderValues& values, Focus focus = Focus::Keep);

  // Stops the macro that is playing before its next key (Escape in the main window).
  void stop() { stopRequested_ = true; }
  // The last run, one nobody asked for, gave way to the person at work
  // before it was done: it is to be played again once they pause.
  bool disturbed() const { return disturbed_; }

 private:
  // Plays one line; the line afterwards holds its substituted text. An error
  // text when it cannot be sent.
  std::optional<std::string> runMacroLine(std::string& line, const PlaceholderValues& values);

  const MapCatalogue& catalogue_;
  ChoiceControl& mapProgramChoice_;
  TextControl& status_;
  MenuItem& debugMenu_;
  DebugWindow& debugWindow_;
  MacroServices services_;
  std::string applicationDir_;
  // The macro file as last read, read again only when it changed. Shared, so
  // that a run keeps its lines while a Display during its yields reads anew.
  struct ReadMacro {
    std::string path;
    FileStamp stamp;
    std::shared_ptr<const std::vector<std::string>> lines;
    // The file watch's count just before the file was read, where it is
    // watched: while the count stays, the file is as read.
    std::optional<std::uint64_t> changes;
  };
  ReadMacro macro_;
  // Whether the run may go on; lets the event loop run when it has typed a while.
  bool keepGoing();

  std::int16_t selectedMapProgram_ = 0;
  bool stopRequested_ = false;
  bool disturbed_ = false;
  bool unreachableSaid_ = false;
  std::chrono::steady_clock::time_point lastYield_{};
};

}  // namespace orvanta
