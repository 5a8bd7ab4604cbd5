/*
 * Wires the add-on's parts to the host, the timers, the controls and the shell, and runs the
 * start-up and ending sequences. The constructor joins the parts through callbacks; startUp then
 * connects the host events, fills the choices, loads settings, tracked stations and tracks, and
 * last tells the host that the add-on is ready. After that, host events and user commands pass
 * through handlers here to the parts, and problems appear on the status line or in a dialog.
 * isLoading_ holds back saving until start-up is done, and ending_ cuts off host events once an
 * ending is requested. The remaining methods turn the station list and tracks into pin files,
 * exports, clipboard text, web addresses and live KML.
 */
#include "app/AddOn.h"

#include "common/DataFiles.h"
#include "common/Numbers.h"
#include "common/Text.h"
#include "common/TextFile.h"
#include "geo/PositionText.h"
#include "host/Registration.h"
#include "settings/PinFile.h"
#include "stations/StationLine.h"
#include "tracking/TrackDrawing.h"
#include "tracking/TrackExport.h"
#include "tracking/TrackedStationFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace orvanta {

namespace {

constexpr int kMinimiseDelayMs = 3000;
constexpr int kHeldBackCheckMs = 100;
constexpr std::int16_t kStartWidthIndex = 4;   // width 5
constexpr std::int16_t kStartColourIndex = 4;  // black

}  // namespace

// Members are built in the order the class declares them, not the order written here, so a part
// that takes another part must be declared after it. The lambdas capture this and reach members
// such as displayPipeline_ and settings_ when they are called, not when they are made. No host
// events are connected yet: that waits for startUp.
AddOn::AddOn(AddOnServices services, std::string applicationDir)
    : services_(services),
      mUIV_(services.host),
      applicationDir_(std::move(applicationDir)),
      refreshTimer_(services.timers.createTimer()),
      minimiseTimer_(services.timers.createTimer()),
      heldBackTimer_(services.timers.createTimer()),
      follower_(services.positionFeed),
      stationList_(stationLines, caption, services.host, services.dialogs, services.eventLoop),
      settings_(applicationDir_, menus, StoredChoices{mapProgramChoice, lineWidthChoice, trackColourChoice},
                services.dialogs),
      toolbar_(services.host, statusLine),
      trackedStations_(services.host, toolbar_, statusLine, services.dialogs, services.eventLoop),
      trackingWindow_(trackedStations_, services.dialogs, services.eventLoop, [this] { saveTrackersToDisk(); }),
      debugWindow_(menus.menuOptionsDebugMacro, services.clipboard, services.dialogs),
      macroRunner_(catalogue_, mapProgramChoice, statusLine, menus.menuOptionsDebugMacro, debugWindow_,
                   MacroServices{services.mapWindow, services.eventLoop, services.clock, services.regional, ending_,
                                 services.fileWatch, [this] { return services_.shell.dialogOpen(); }},
                   applicationDir_),
      displayPipeline_(DisplayPipeline::Parts{
          stationLines, stationList_, services.host, statusLine, trackedStations_, macroRunner_, services.clock,
          services.regional, [this] { return settings_.asFeet(); }, ending_,
          [this](const HostStation& where) { follower_.displayed(where, services_.clock.utcSeconds()); },
          [this] { return userBusy(); }, [this] { heldBackTimer_->setEnabled(true); }}),
      beaconHandling_(BeaconHandling::Parts{stationLines, stationList_, services.host, menus, trackedStations_,
                                            toolbar_, displayPipeline_, *refreshTimer_, services.eventLoop,
                                            [this] { mUivMap_MapRedrawn(); }, ending_}),
      trackFile_(joinPath(applicationDir_, kTrackFile)) {
  // A choice is kept as it is made: after a crash or a kill the add-on
  // comes back as the person left it, not as it was at the last Exit.
  mapProgramChoice.onSelect = [this] { keepChoices(); };
  lineWidthChoice.onSelect = [this] {
    // The tracks are redrawn first, then the choice is written; keepChoices itself decides whether
    // writing is allowed at this moment.
    lineWidthChosen();
    keepChoices();
  };
  trackColourChoice.onSelect = [this] {
    trackColourChosen();
    keepChoices();
  };
  toolbar_.trackedChoice.onSelect = [this] { toolbar_.trackedStationChosen(); };
  // The feed follows whatever the toolbar shows, however it came to show it.
  toolbar_.stationShown = [this](const std::string& callsign, const HostStation* where) {
    follower_.toolbarChose(callsign, where, services_.clock.utcSeconds());
  };

  trackedStations_.waypointRecorded = [this](const TrackedStation& station, const Waypoint& waypoint) {
    // A new waypoint is only appended to the track file. Dropped points cannot be taken out by
    // appending, so the callback below rewrites the file from the table.
    keepTracksProblem(trackFile_.append(station.callsign, waypoint));
  };
  trackedStations_.pointsDropped = [this] { keepTracksProblem(trackFile_.rewrite(trackedStations_)); };

  // Both timers count from the window's creation, before start-up has ended.
  refreshTimer_->onTick = [this] { stationList_.refreshStationList(); };
  refreshTimer_->setInterval(kRefreshIntervalMs);
  refreshTimer_->setEnabled(true);
  // This timer runs only while displays are waiting: the pipeline's callback enables it, and the
  // tick disables it again once nothing is held back.
  heldBackTimer_->onTick = [this] {
    displayPipeline_.playHeldBack();
    if (!displayPipeline_.hasHeldBack()) heldBackTimer_->setEnabled(false);
  };
  heldBackTimer_->setInterval(kHeldBackCheckMs);
  heldBackTimer_->setEnabled(false);
  minimiseTimer_->onTick = [this] { minimiseTimerFired(); };
  minimiseTimer_->setInterval(kMinimiseDelayMs);
  minimiseTimer_->setEnabled(true);
}

// Empty event sets replace the handlers, whose lambdas hold this. The map is checked because it
// stays null when startUp was never called.
AddOn::~AddOn() {
  // Host events must not reach a destroyed add-on.
  mUIV_.setEvents({});
  if (mUivMap_) mUivMap_->setEvents(HostMap::Events{});
}

bool AddOn::startUp() {
  // Stays true until start-up has succeeded. Meanwhile keepChoices writes nothing, so filling and
  // selecting the choices below cannot overwrite the stored settings with the starting values.
  isLoading_ = true;

  mUivMap_ = &mUIV_.MapInterface();
  // Host events that arrive while the add-on is ending are not handled.
  const auto live = [this](auto handler) {
    // Wraps a handler of any signature. ending_ is read at each event and not when the wrapper is
    // made, so a single request silences all the handlers at once.
    return [this, handler](auto&&... args) {
      if (!ending_.requested()) handler(std::forward<decltype(args)>(args)...);
    };
  };
  HostAutomation::Events events;
  events.NotifyBeacon = live([this](const std::string& callsign, float lat, float lon) {
    beaconHandling_.mUIV_NotifyBeacon(callsign, lat, lon);
  });
  events.NotifyBeaconData = live([this](const HostStation& station) {
    // The follower hears of the station before the beacon handling does, and both get the same
    // report.
    follower_.heard(station, services_.clock.utcSeconds());
    beaconHandling_.mUIV_NotifyBeaconData(station);
  });
  events.NotifyDelete = live([this](const std::string& callsign) { beaconHandling_.mUIV_NotifyDelete(callsign); });
  events.NotifyDeleteAllStations = live([this] { beaconHandling_.mUIV_NotifyDeleteAllStations(); });
  events.UIView32IsClosing = live([this] { mUIV_UIView32IsClosing(); });
  events.ConnectionChanged = live([this](bool connected) { hostConnectionChanged(connected); });
  events.AnswersLate = live([this](bool late) { hostAnswersLate(late); });
  events.MissedWhileLate = live([this] { tellHostAgain(); });
  mUIV_.setEvents(std::move(events));
  HostMap::Events mapEvents;
  mapEvents.MapRedrawn = live([this] { mUivMap_MapRedrawn(); });
  mapEvents.MapHasChanged = live([this] { beaconHandling_.mUivMap_MapHasChanged(); });
  mUivMap_->setEvents(std::move(mapEvents));

  // Events connected above can already be handled during this yield, among them the host's closing
  // or the user's Exit. The check after it stops start-up there; endAddOn has then already run and
  // is not called again.
  services_.eventLoop.yield();
  if (ending_.requested()) return false;

  // The order is a contract: the selected index, not the name, goes to the track drawing and the
  // live KML. Yellow is 0 and Black is 4, which is what kStartColourIndex relies on. Widths start
  // at 1, so index 4 is width 5.
  for (const char* colour : {"Yellow", "Red", "Green", "White", "Black"}) trackColourChoice.addItem(colour);
  for (int width = 1; width <= 20; ++width) lineWidthChoice.addItem(std::to_string(width));
  // These are the starting values; applySettings runs later so that stored choices can take their
  // place.
  lineWidthChoice.select(kStartWidthIndex);
  trackColourChoice.select(kStartColourIndex);

  helpFile_ = joinPath(applicationDir_, "ORVANTAHelp.chm");
  // A crash between writing and renaming leaves a temporary file beside ours.
  for (const char* name : {kSettingsFile, kTrackedStationsFile, kPinsFile, kTrackFile, kLiveKmlFile}) {
    removeStaleTemporaryFiles(joinPath(applicationDir_, name));
  }

  stationList_.refreshStationList();

  // Without a catalogue the add-on cannot go on: the person is told, and the ending skips the
  // saving of settings, which have not been applied yet at this point.
  if (!catalogue_.loadMapPrograms(joinPath(applicationDir_, kCatalogueFile), mapProgramChoice)) {
    services_.dialogs.messageBox(kCatalogueFailureMessage);
    endAddOn();
    return false;
  }

  // No settings yet: somebody's first start.
  const bool firstStart = !fileExists(joinPath(applicationDir_, kSettingsFile));
  settings_.applySettings();
  if (firstStart) firstStartHint.setText(kFirstStartHint);
  toolbar_.reset();

  // The tracked stations are loaded before their tracks, since the track file is then loaded into
  // the same table.
  loadTrackedStations(trackedStations_, applicationDir_, services_.dialogs);
  // The tracks of the last session come back, and are drawn once the host is ready.
  keepTracksProblem(trackFile_.load(trackedStations_));

  // A failed registration is not fatal: it is only reported, and start-up goes on.
  if (const std::string problem = registerWithHost(services_.userSettings, applicationDir_); !problem.empty()) {
    statusLine.setText(problem);
  }

  services_.shell.showMainWindow();
  services_.shell.addNotificationIcon();
  // Cleared only now, with the stored choices in place: from here on a choice the person makes is
  // written at once.
  isLoading_ = false;
  mUIV_.SetReady(true);
  // Restored tracks need one explicit drawing, as nothing else here asks for it; with no points it
  // is left out.
  if (trackedStations_.allPoints() > 0) mUivMap_MapRedrawn();
  return true;
}

// Keys the add-on types by itself would take the keyboard from someone at
// work: typing or clicking anywhere, or in a dialog of ours.
bool AddOn::userBusy() { return services_.mapWindow.userInputRecently() || services_.shell.dialogOpen(); }

// Fires once: the timer is switched off at its first tick. The menu item is read at that moment,
// so a change made during the delay still counts.
void AddOn::minimiseTimerFired() {
  minimiseTimer_->setInterval(0);
  if (menus.menuFileMinimiseSysTray.checked()) services_.shell.minimiseMainWindow();
  minimiseTimer_->setEnabled(false);
}

void AddOn::keepChoices() {
  // Start-up puts the stored choices back; nothing new to keep then.
  if (!isLoading_ && !ending_.requested()) settings_.saveINI();
}

// A second close while the ending is under way does nothing. The settings are saved here directly,
// before the request, because keepChoices refuses to write once an ending is requested.
void AddOn::windowClosing() {
  if (ending_.requested()) return;
  settings_.saveINI();
  endAddOn();
}

// The request comes before the shell is told, so host events that arrive while the program is
// being closed are already ignored.
void AddOn::endAddOn() {
  ending_.request();
  services_.shell.endProgram();
}

void AddOn::windowStateChanged(bool minimised) {
  if (minimised) services_.shell.hideMainWindow();
}

void AddOn::notificationIconEvent(int mouseMessage) {
  switch (mouseMessage) {
    case kIconLeftButtonUp:
    case kIconLeftDoubleClick: services_.shell.restoreMainWindow(); break;
    case kIconRightButtonUp: services_.shell.bringMainWindowToFront(); break;
    default: break;
  }
}

void AddOn::menuHelp_Click() {
  if (const auto problem = services_.help.showHelp(helpFile_)) statusLine.setText(*problem);
}

// Colour and width are applied when tracks are drawn, so the old drawings are cleared first and
// then drawn anew in the new style.
void AddOn::lineWidthChosen() {
  mUIV_.ClearDrawings();
  mUivMap_MapRedrawn();
}

void AddOn::trackColourChosen() {
  mUIV_.ClearDrawings();
  mUivMap_MapRedrawn();
}

// Besides the host's event, start-up, style changes and a returning host call this to draw the
// tracks. It does not clear earlier drawings. Callbacks set in the constructor can lead here
// before startUp has fetched the map, hence the null check.
void AddOn::mUivMap_MapRedrawn() {
  if (!mUivMap_) return;
  drawTracks(
      trackedStations_, *mUivMap_,
      TrackStyle{trackColourChoice.selectedIndex(), lineWidthChoice.selectedIndex(), settings_.displayHeights()});
}

void AddOn::trackPressed() {
  trackedStations_.addStationToTracking(lineCallsign(stationLines.selectedText()));
  services_.eventLoop.yield();
  // Written after the yield, so changes to the table by events handled during it are in the file
  // too.
  saveTrackersToDisk();
}

void AddOn::stopTrackingPressed() {
  // The callsign is taken before the question is asked, so the answer applies to that station even
  // if the selection changes while the dialog is open.
  const std::string callsign = lineCallsign(stationLines.selectedText());
  if (trackedStations_.confirmStopTracking(callsign)) trackedStations_.deleteStation(callsign);
}

void AddOn::producePinFileChosen() {
  std::vector<std::string> lines;
  const char separator = services_.regional.decimalSeparator();
  // The list is hidden while the loop selects its lines one after another. Lines for which pinLine
  // gives nothing are left out of the file.
  stationLines.setVisible(false);
  for (std::int16_t i = 0; i < stationLines.count(); ++i) {
    stationLines.select(i);
    if (auto line = pinLine(stationLines.line(i), separator)) lines.push_back(std::move(*line));
  }
  // Shown again before the writing, so the early return on a failure cannot leave the list hidden.
  stationLines.setVisible(true);
  // Written whole and renamed over the old file: an earlier pin file is
  // never left half-written.
  if (const auto error = writeTextLinesAtomically(joinPath(applicationDir_, kPinsFile), lines)) {
    services_.dialogs.messageBox("The pin file could not be written. " + error->message);
    return;
  }
  services_.dialogs.messageBox("Pin File Has Been Created\rImport orvanta.pin into you map program");
}

void AddOn::saveTrackersToDisk() { orvanta::saveTrackersToDisk(trackedStations_, applicationDir_, services_.dialogs); }

void AddOn::mUIV_UIView32IsClosing() { endAddOn(); }

// A lost connection only changes the status line, preferring the host's own account of the problem
// to the general text. A restored one brings the host up to date through tellHostAgain.
void AddOn::hostConnectionChanged(bool connected) {
  if (!connected) {
    const std::string problem = mUIV_.connectionProblem();
    statusLine.setText(problem.empty() ? "The station host has closed or cannot be reached." : problem);
    return;
  }
  statusLine.setText("The station host is back.");
  tellHostAgain();
}

// A host that started again knows nothing of the add-on, and one that was late
// missed what was said meanwhile: it is told again what is tracked and that
// the add-on is ready, and the list and tracks follow.
void AddOn::tellHostAgain() {
  trackedStations_.tellHostWhatIsTracked();
  mUIV_.SetReady(true);
  stationList_.refreshStationList();
  mUivMap_MapRedrawn();
}

// Takes the result of each track file operation. A run of failures is reported once, and a success
// arms the message again: fail, fail, success, fail puts two messages on the status line.
void AddOn::keepTracksProblem(const std::optional<std::string>& problem) {
  if (!problem) {
    trackFileFailed_ = false;
    return;
  }
  if (!trackFileFailed_) statusLine.setText(*problem);
  trackFileFailed_ = true;
}

// The status text itself is the state: when the host answers again, only the two late texts are
// replaced, and any other message shown since is left alone.
void AddOn::hostAnswersLate(bool late) {
  const std::string& shown = statusLine.text();
  if (late) {
    // The call that found the host late may have been a Display the person
    // pressed: nothing will do it later, so the status keeps saying so.
    statusLine.setText(shown == kHostSilentError ? kHostLateNotDisplayedText : kHostLateText);
  } else if (shown == kHostLateText) {
    statusLine.setText("The station host answers again.");
  } else if (shown == kHostLateNotDisplayedText) {
    statusLine.setText(kHostBackNotDisplayedText);
  }
}

// The format is settled from the path before anything else, and nothing is written unless a
// station matches. A returned text is an error; success returns nothing and puts the counts on the
// status line.
std::optional<std::string> AddOn::exportTracks(const std::string& path, const std::string& callsign) {
  const auto format = trackFormatFor(path);
  if (!format) return "Tracks are written as .gpx or .kml files: " + path;
  const auto stations = stationsToExport(trackedStations_, callsign);
  if (stations.empty()) return callsign.empty() ? std::string("No station is tracked.") : callsign + " is not tracked.";
  const std::string text = *format == TrackFormat::Gpx ? gpxText(stations) : kmlText(stations);
  if (const auto error = writeFileAtomically(path, text)) return error->message;
  long long points = 0;
  for (const TrackedStation* station : stations) points += station->waypointCount;
  statusLine.setText(countText(static_cast<long long>(stations.size()), "track", "tracks") + " (" +
                     countText(points, "point", "points") + ") written to " + path);
  return std::nullopt;
}

namespace {

// Station lines hold hundredths of a minute (about 18 m): the texts say no more.
constexpr int kDecimalPlaces = 5;

// "51 30.27N": whole degrees, then minutes to a hundredth.
std::string degreesMinutes(double value, bool latitude) {
  // One degree is 60 minutes of 100 hundredths, so 6000 units. Rounding the whole value once,
  // before splitting it, carries properly: 51.5045 gives 309027, so 51 and 30.27, while 51.99999
  // gives 312000, so 52 00.00 and never 51 60.00.
  const long long hundredths = std::llround(std::fabs(value) * 6000.0);
  char degrees[16];
  std::snprintf(degrees, sizeof degrees, latitude ? "%02lld " : "%03lld ", hundredths / 6000);
  std::string minutes = fixedText(static_cast<double>(hundredths % 6000) / 100.0, 2);
  // Pads the minutes to five characters, so 5.20 becomes 05.20. The min keeps the unsigned
  // subtraction from wrapping if the text were ever longer.
  minutes.insert(0, 5 - std::min<std::size_t>(5, minutes.size()), '0');
  return degrees + minutes + (latitude ? (value < 0 ? 'S' : 'N') : (value < 0 ? 'W' : 'E'));
}

}  // namespace

std::optional<std::pair<double, double>> AddOn::selectedPosition() const {
  const std::int16_t index = stationLines.selectedIndex();
  // Covers both no selection, a negative index, and an index past the end of the list, before the
  // line is read.
  if (index < 0 || index >= stationLines.count()) return std::nullopt;
  return linePosition(stationLines.line(index));
}

std::optional<std::string> AddOn::selectedPositionText(PositionFormat format) const {
  const auto position = selectedPosition();
  if (!position) return std::nullopt;
  const auto [latitude, longitude] = *position;
  if (format == PositionFormat::DecimalDegrees) {
    return fixedText(latitude, kDecimalPlaces) + ", " + fixedText(longitude, kDecimalPlaces);
  }
  return degreesMinutes(latitude, true) + " " + degreesMinutes(longitude, false);
}

// Each of the three outcomes sets the status line, and success shows the exact text that was
// copied.
void AddOn::copyPosition(PositionFormat format) {
  const auto text = selectedPositionText(format);
  if (!text) {
    statusLine.setText("No position to copy: select a station with a position");
  } else if (!services_.clipboard.setText(*text)) {
    statusLine.setText("The clipboard is busy; nothing was copied");
  } else {
    statusLine.setText("Copied " + *text);
  }
}

std::optional<std::string> AddOn::webMapAddress(const std::string& urlTemplate) {
  const auto position = selectedPosition();
  if (!position) {
    statusLine.setText("No position to show: select a station with a position");
    return std::nullopt;
  }
  std::string address = urlTemplate.empty() ? std::string("geo:{lat},{lon}") : urlTemplate;
  for (const auto& [name, value] : {std::pair{std::string("{lat}"), fixedText(position->first, kDecimalPlaces)},
                                    std::pair{std::string("{lon}"), fixedText(position->second, kDecimalPlaces)}}) {
    // Replaces each occurrence of the placeholder and goes on searching behind the inserted value,
    // so inserted text is not scanned again for the same name. With the default template, 51.5045
    // and -0.1 give geo:51.50450,-0.10000.
    for (std::size_t at = address.find(name); at != std::string::npos; at = address.find(name, at + value.size())) {
      address.replace(at, name.size(), value);
    }
  }
  return address;
}

// Nothing pushes changes here: each call compares the present key with the last one and counts up
// if they differ, so several changes between two calls add just one. It reads the controls and
// updates the remembered key without a lock, so unlike the snapshot's function it belongs on the
// thread that owns the controls.
std::uint64_t AddOn::liveKmlRevision() const {
  const LiveKmlKey key{stationLines.revision(), trackedStations_.revision(), trackColourChoice.selectedIndex(),
                       lineWidthChoice.selectedIndex(), settings_.displayHeights()};
  if (!(key == liveKmlKey_)) {
    liveKmlKey_ = key;
    ++liveKmlRevision_;
  }
  return liveKmlRevision_;
}

// The copying happens in this call, which therefore belongs on the thread that owns the list and
// the tracks. The returned function works only on its own copies, so later changes to the add-on
// do not reach it.
std::function<std::string()> AddOn::liveKmlSnapshot() const {
  std::vector<TrackedStation> tracks;
  for (const TrackedStation* track : stationsToExport(trackedStations_, "")) tracks.push_back(*track);
  // The width is the index plus one, so index 4 gives 5; with nothing selected, index -1, the max
  // keeps it at 1.
  return [lines = stationLines.lines(), tracks = std::move(tracks),
          colour = trackColour(baseColour(trackColourChoice.selectedIndex()), 0),
          width = std::max(1, lineWidthChoice.selectedIndex() + 1), heights = settings_.displayHeights()] {
    std::vector<StationMark> stations;
    // Lines without a position get no mark.
    for (const std::string& line : lines) {
      if (const auto position = linePosition(line))
        stations.push_back({lineCallsign(line), position->first, position->second});
    }
    // These pointers refer to the function's own captured tracks, so they hold for as long as the
    // text is being made.
    std::vector<const TrackedStation*> shown;
    for (const TrackedStation& track : tracks) shown.push_back(&track);
    return liveKmlText(stations, shown, colour, width, heights);
  };
}

}  // namespace orvanta
