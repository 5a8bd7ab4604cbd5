#pragma once

// The interface's values as Qt carries them on both transports: whether
// arguments are what a member takes or gives, and a station from the six
// values a lookup or a beacon's data gives.

#include "hostlink/HostProtocol.h"

#include <QVariantList>

#include <string_view>

namespace orvanta {
struct HostStation;
}

namespace orvanta::hostlink {

// Whether `args` are exactly of these types (HostProtocol.h's letters), in order.
bool argumentsAre(const QVariantList& args, std::string_view types);

// A station from callsign or found flag, latitude, longitude, speed, course
// and altitude: the arguments of NotifyBeaconData, or the reply to FindStation
// with `callsign` kept. The arguments must already be checked.
void readStation(const QVariantList& args, HostStation& station);

}  // namespace orvanta::hostlink
