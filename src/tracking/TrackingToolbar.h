#pragma once

// The tracking toolbar: the tracked callsigns in trackedChoice, a station's speed in
// three units in speed, and its rough course as one of four arrow buttons
// (or the no-course button), all stacked in one place.

#include "services/Controls.h"
#include "host/HostAutomation.h"

#include <cstdint>
#include <functional>
#include <string>

namespace orvanta {

inline constexpr std::int16_t kNoCourse = -1;

enum class CourseButton {
  Up,        // up
  Right,     // right
  Down,      // down
  Left,      // left
  NoCourse,  // no course
};

// Which button shows a course: 315 or more or below 45 up, 45-134 right,
// 135-224 down, 225-314 left; -1 the no-course button. A course outside
// 0-359 other than -1 shows up.
CourseButton courseButtonFor(std::int16_t course);

// "10.0 Knt   11.5 Mph   18.5 Km" for 10 knots.
std::string speedText(float knots);

class CourseDisplay : public Observable {
 public:
  CourseButton visible() const { return visible_; }
  void show(CourseButton button) {
    visible_ = button;
    notify();
  }

 private:
  CourseButton visible_ = CourseButton::NoCourse;
};

class TrackingToolbar {
 public:
  TrackingToolbar(HostAutomation& host, TextControl& statusLine) : host_(host), status_(statusLine) {
    trackedChoice.sorted = true;
  }

  ChoiceControl trackedChoice;
  TextControl speed;
  CourseDisplay course;

  void showCourseArrow(std::int16_t course);
  void showMobileInfo(const std::string& callsign);
  // The user picked an entry of trackedChoice.
  void trackedStationChosen();
  // Empty speed and no course.
  void reset();
  // What a beacon of a tracked station shows (found: the host knows it).
  void showBeaconInfo(const std::string& callsign, const HostStation& station, bool found);

  // The toolbar shows another station, or the user picked one again; with
  // the host's record of it where the host knows it.
  std::function<void(const std::string& callsign, const HostStation* where)> stationShown;

 private:
  void showSpeedAndCourse(const std::string& callsign, const HostStation& station);

  HostAutomation& host_;
  TextControl& status_;
};

}  // namespace orvanta
