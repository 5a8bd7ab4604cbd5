/*
 * Turns station reports into fixes for a position feed and decides which reports go out. Choosing
 * and displaying each store their callsign whatever the follow mode, so after a mode switch the
 * other name is already there; a later report passes only when its callsign equals the followed
 * one.
 */
#include "app/PositionFollower.h"

#include "common/Text.h"

namespace orvanta {

Fix fixOf(const HostStation& station, std::int64_t utcSeconds) {
  Fix fix;
  // Minutes become degrees: 3090 gives 51.5.
  fix.latitude = static_cast<double>(station.Latitude) / 60.0;
  fix.longitude = static_cast<double>(station.Longitude) / 60.0;
  // An unknown or negative speed leaves the field as Fix initialises it.
  if (station.Speed != kNoValue && station.Speed >= 0) fix.speedKnots = station.Speed;
  // APRS says 360 for north and 0 for "not known"; NMEA counts 0 to 359.9.
  if (station.Course > 0 && station.Course <= 360) fix.courseDegrees = station.Course % 360;
  if (station.Altitude != kNoValue) fix.altitudeMetres = station.Altitude;
  fix.utcSeconds = utcSeconds;
  return fix;
}

std::string feedStateText(int port, const std::string& followed, int clients) {
  if (port == 0) return "Feed: off";
  std::string text = "Feed: ";
  text += followed.empty() ? std::string("no station chosen yet") : followed;
  text += ", " + countText(clients, "client", "clients");
  return text;
}

void PositionFollower::toolbarChose(const std::string& callsign, const HostStation* where, std::int64_t now) {
  toolbar_ = callsign;
  if (follow_ == Follow::ToolbarStation && where) publish(*where, now);
}

void PositionFollower::displayed(const HostStation& where, std::int64_t now) {
  displayed_ = where.Callsign;
  if (follow_ == Follow::LastDisplayed) publish(where, now);
}

void PositionFollower::heard(const HostStation& station, std::int64_t now) {
  // An empty callsign must not match the empty name held before anything is chosen or displayed.
  if (!station.Callsign.empty() && station.Callsign == followed()) publish(station, now);
}

void PositionFollower::publish(const HostStation& station, std::int64_t now) {
  if (feed_) feed_->publish(fixOf(station, now));
}

}  // namespace orvanta
