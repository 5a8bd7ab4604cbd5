#pragma once

// The add-on's main window, headless: the state every part shares, the
// start-up sequence, the handlers of commands, timers and host events, and
// the three ways the add-on ends. The Qt main window mirrors the controls
// below and forwards the user's actions to the handlers.

#include "services/Controls.h"
#include "services/Services.h"
#include "host/HostAutomation.h"
#include "mapmacro/DebugWindow.h"
#include "mapmacro/DisplayPipeline.h"
#include "mapmacro/MacroRunner.h"
#include "mapmacro/MapCatalogue.h"
#include "settings/Settings.h"
#include "app/BeaconHandling.h"
#include "app/PositionFollower.h"
#include "stations/StationList.h"
#include "tracking/TrackFile.h"
#include "tracking/TrackedStations.h"
#include "tracking/TrackingToolbar.h"
#include "tracking/TrackingWindow.h"

#include <memory>
#include <string>

namespace orvanta {

struct AddOnServices {
  HostAutomation& host;  // serves both mUIV and mUivList
  Dialogs& dialogs;
  EventLoop& eventLoop;
  TimerFactory& timers;
  UserSettingsStore& userSettings;
  HelpViewer& help;
  WindowShell& shell;
  MapWindowDriver& mapWindow;
  Clock& clock;
  RegionalFormats& regional;
  Clipboard& clipboard;
  // The live position feed, where the platform has one.
  PositionFeed* positionFeed = nullptr;
  // Notice of edited files (the macro files), where the platform gives it.
  FileWatch* fileWatch = nullptr;
};

inline constexpr const char* kFirstStartHint =
    "Welcome to Orvanta. Choose your map program in the drop-down at the bottom right, select a station in the "
    "list, then press Display to show it there, or Track (the first toolbar button) to follow it as it moves. "
    "Programs that follow a GPS can follow a station too: see Options, Live Links.";
inline constexpr const char* kHostLateText = "The station host is busy and answers late; Orvanta waits for it.";
// A Display pressed just as the host began to answer late is not done later.
inline constexpr const char* kHostLateNotDisplayedText =
    "Not displayed: the station host is busy and answers late; press Display again once it answers.";
inline constexpr const char* kHostBackNotDisplayedText =
    "The station host answers again. The Display pressed while it was busy was not done.";

// Mouse messages the notification-area icon reports.
inline constexpr int kIconLeftButtonUp = 514;
inline constexpr int kIconLeftDoubleClick = 515;
inline constexpr int kIconRightButtonUp = 517;

class AddOn {
 public:
  AddOn(AddOnServices services, std::string applicationDir);
  ~AddOn();
  AddOn(const AddOn&) = delete;
  AddOn& operator=(const AddOn&) = delete;

  // Start-up; false when the add-on has ended during it (no catalogue).
  bool startUp();

  // Controls, as the main window shows them.
  TextControl caption{kApplicationTitle};
  ListControl stationLines;
  ChoiceControl mapProgramChoice;   // map program
  ChoiceControl lineWidthChoice;    // track line width
  ChoiceControl trackColourChoice;  // track colour
  TextControl statusLine;           // status line
  // A word for a newcomer at the first start (no settings yet); empty once
  // dismissed, and at every later start.
  TextControl firstStartHint;
  void dismissFirstStartHint() { firstStartHint.setText(""); }
  OptionMenus menus;

  bool isLoading() const { return isLoading_; }
  const Ending& ending() const { return ending_; }
  const std::string& applicationDir() const { return applicationDir_; }
  const std::string& helpFile() const { return helpFile_; }
  Timer& refreshTimer() { return *refreshTimer_; }
  Timer& minimiseTimer() { return *minimiseTimer_; }

  StationList& stations() { return stationList_; }
  MapCatalogue& catalogue() { return catalogue_; }
  Settings& settings() { return settings_; }
  TrackingToolbar& toolbar() { return toolbar_; }
  TrackedStations& trackedStations() { return trackedStations_; }
  TrackingWindow& trackingWindow() { return trackingWindow_; }
  DebugWindow& debugWindow() { return debugWindow_; }
  MacroRunner& macroRunner() { return macroRunner_; }
  DisplayPipeline& display() { return displayPipeline_; }
  BeaconHandling& beacons() { return beaconHandling_; }

  // Commands.
  // The user selected a line of stationLines (a click or the keys).
  void stationSelected() { stationList_.userSelected(); }
  void findPressed() { stationList_.find(); }                      // Find
  void refreshPressed() { stationList_.refreshStationList(); }     // Refresh
  void refreshListChosen() { stationList_.refreshStationList(); }  // "&Refresh List"
  void exitChosen() { windowClosing(); }                           // "E&xit"
  void menuHelp_Click();
  void lineWidthChosen();
  void trackColourChosen();
  void displayPressed() { displayPipeline_.displaySelectedStation(); }      // Display
  void displayOnMapChosen() { displayPipeline_.displaySelectedStation(); }  // "&Display On Map"
  void displayAllPressed() { displayPipeline_.displayAllStations(); }       // Display All
  // Escape in the main window: stops the macro playing and the displays waiting.
  void stopMacro() { displayPipeline_.stop(); }
  // Clicked while the window loads (at its start-up yield), these two do nothing.
  void menuFileMinimiseSysTray_Click() {
    if (!isLoading_) settings_.menuFileMinimiseSysTray_Click();
  }
  void menuOptionsAutoClearTracks_Click() {
    if (!isLoading_) settings_.menuOptionsAutoClearTracks_Click();
  }
  void menuOptionsDebugMacro_Click() { debugWindow_.menuOptionsDebugMacro_Click(); }
  void trackPressed();         // Track the selected station
  void stopTrackingPressed();  // Stop tracking it
  void saveTrackersToDisk();
  void producePinFileChosen();  // "&Produce Pin File"

  // The main window is closing: the settings are written, then the add-on ends.
  void windowClosing();
  // The window's state changed; a minimised window hides behind its icon.
  void windowStateChanged(bool minimised);
  // A mouse message from the notification-area icon.
  void notificationIconEvent(int mouseMessage);

  // Writes the tracks of `callsign`, or of every tracked station when it is
  // empty, to `path` as GPX or KML by its ending. Nothing, or what went wrong;
  // the status line says where they went.
  std::optional<std::string> exportTracks(const std::string& path, const std::string& callsign);

  // The selected station's position, for other programs.
  enum class PositionFormat { DecimalDegrees, DegreesMinutes };
  // Nothing when no station is selected or its line holds no position.
  std::optional<std::string> selectedPositionText(PositionFormat format) const;
  // Copies it to the clipboard; the status line says what happened.
  void copyPosition(PositionFormat format);
  // The web-map address of the selected station: `urlTemplate` with {lat} and
  // {lon} replaced by decimal degrees (a geo: URI by default). Nothing when
  // there is no position; the status line says why.
  std::optional<std::string> webMapAddress(const std::string& urlTemplate);

  // What the live KML link serves: the list's stations and the tracks. The
  // revision changes whenever that would; the snapshot copies what it needs
  // and makes the text wherever it is called, on any thread.
  std::uint64_t liveKmlRevision() const;
  std::function<std::string()> liveKmlSnapshot() const;

  // Which station the live position feed follows.
  void setPositionFollow(PositionFollower::Follow follow) { follower_.setFollow(follow); }
  const PositionFollower& positionFollower() const { return follower_; }

  // Host events.
  void mUIV_UIView32IsClosing();
  void hostConnectionChanged(bool connected);
  // Tracked callsigns, ready, the list and the tracks, to a host that lost them.
  void tellHostAgain();
  // A busy host is late, not gone: the list, tracks and toolbar keep what they show.
  void hostAnswersLate(bool late);
  void mUivMap_MapRedrawn();

 private:
  // What the live KML shows, besides the lines and tracks themselves.
  struct LiveKmlKey {
    std::uint64_t lines = 0;
    std::uint64_t tracks = 0;
    int colour = 0;
    int width = 0;
    bool heights = false;
    bool operator==(const LiveKmlKey&) const = default;
  };
  mutable LiveKmlKey liveKmlKey_;
  mutable std::uint64_t liveKmlRevision_ = 0;

  void minimiseTimerFired();
  bool userBusy();
  // Writes the settings file with the choices as they are now.
  void keepChoices();
  // The selected line's position, where it holds one.
  std::optional<std::pair<double, double>> selectedPosition() const;
  // Every ending goes through here: running macros and walks stop at their
  // next line, and host events are no longer handled.
  void endAddOn();

  AddOnServices services_;
  HostAutomation& mUIV_;
  HostMap* mUivMap_ = nullptr;
  std::string applicationDir_;
  std::string helpFile_;
  bool isLoading_ = false;
  Ending ending_;
  std::unique_ptr<Timer> refreshTimer_;
  std::unique_ptr<Timer> minimiseTimer_;
  // Looks every moment whether the user has paused, while displays wait for it.
  std::unique_ptr<Timer> heldBackTimer_;

  PositionFollower follower_;
  StationList stationList_;
  MapCatalogue catalogue_;
  Settings settings_;
  TrackingToolbar toolbar_;
  TrackedStations trackedStations_;
  TrackingWindow trackingWindow_;
  DebugWindow debugWindow_;
  MacroRunner macroRunner_;
  DisplayPipeline displayPipeline_;
  BeaconHandling beaconHandling_;
  TrackFile trackFile_;
  // Said once: a disk that refuses one waypoint refuses the next.
  bool trackFileFailed_ = false;
  void keepTracksProblem(const std::optional<std::string>& problem);
};

}  // namespace orvanta
