#pragma once

// The values a macro can ask for, worked out for one station by every Display
// request and read by the macro runner and the waypoint step.

#include <cstdint>
#include <string>

namespace orvanta {

struct PlaceholderValues {
  std::string latitudeText;
  std::string longitudeText;
  std::string callsign;
  float waypointHeight = 0.0f;
  std::string strDecLatSign;
  std::string strDecLatDegree;
  std::string strDecLatFractional;
  std::string strDecLonSign;
  std::string strDecLonDegree;
  std::string strDecLonFractional;
  std::string strLatDegree;
  std::string strLatMinutes;
  std::string strLatSecounds;  // hundredths of a minute, not seconds
  std::string strLatDirection;
  std::string strLonDegree;
  std::string strLonMinutes;
  std::string strLonSecounds;
  std::string strLonDirection;
  float decimalLatitude = 0.0f;
  float decimalLongitude = 0.0f;
  std::string eastings;
  std::string northings;
  float eastingsMetres = 0.0f;
  float northingsMetres = 0.0f;
  float height_ft = 0.0f;
  float height_m = 0.0f;
  float speed_mph = 0.0f;
  float speed_kmh = 0.0f;
  std::int16_t direction = 0;
};

}  // namespace orvanta
