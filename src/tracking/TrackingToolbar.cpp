/*
 * Turns a station's speed and course into what the toolbar shows, from two directions: a pick,
 * which looks the station up in the host, and a beacon, which brings its record along. Both end in
 * showSpeedAndCourse when the record has a speed; one without a speed leaves the speed empty and
 * the no-course button showing. A pick reports through stationShown even when the lookup fails, a
 * beacon only when its callsign differs from the text in trackedChoice.
 */
#include "tracking/TrackingToolbar.h"

#include "common/Numbers.h"
#include "common/Text.h"

namespace orvanta {

CourseButton courseButtonFor(std::int16_t course) {
  // Tested first because -1 is also below 45 and would otherwise show Up.
  if (course == kNoCourse) return CourseButton::NoCourse;
  if (course >= 315 || course < 45) return CourseButton::Up;
  if (course <= 134) return CourseButton::Right;
  if (course <= 224) return CourseButton::Down;
  return CourseButton::Left;
}

std::string speedText(float knots) {
  const double k = knots;
  return oneDecimalText(k) + " Knt   " + oneDecimalText(knotsToMph(k)) + " Mph   " + oneDecimalText(knotsToKmh(k)) +
         " Km";
}

void TrackingToolbar::showCourseArrow(std::int16_t courseValue) { course.show(courseButtonFor(courseValue)); }

void TrackingToolbar::reset() {
  speed.setText("");
  showCourseArrow(kNoCourse);
}

void TrackingToolbar::showMobileInfo(const std::string& callsign) {
  HostStation station;
  station.Callsign = callsign;
  speed.setText("");
  showCourseArrow(kNoCourse);
  const bool found = host_.FindStation(station);
  // The record is a local, so the pointer is good only during the call.
  if (stationShown) stationShown(callsign, found ? &station : nullptr);
  if (!found) {
    status_.setText("No Mobile Information for Station " + callsign);
    return;
  }
  if (station.Speed == kNoValue) return;
  showSpeedAndCourse(callsign, station);
}

void TrackingToolbar::showSpeedAndCourse(const std::string& callsign, const HostStation& station) {
  speed.setText(speedText(station.Speed));
  trackedChoice.setText(callsign);
  showCourseArrow(station.Course);
}

void TrackingToolbar::trackedStationChosen() { showMobileInfo(trimSpaces(trackedChoice.text())); }

void TrackingToolbar::showBeaconInfo(const std::string& callsign, const HostStation& station, bool found) {
  if (!found) return;
  if (station.Speed == kNoValue) {
    reset();
    return;
  }
  // Compared before showSpeedAndCourse writes the new callsign into trackedChoice; afterwards the
  // old text is gone.
  const bool another = trackedChoice.text() != callsign;
  showSpeedAndCourse(callsign, station);
  if (another && stationShown) stationShown(callsign, &station);
}

}  // namespace orvanta
