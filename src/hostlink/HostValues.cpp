/*
 * Checks a list of Qt variants against a string of type letters and unpacks a six-value list into
 * a station by position, which is why argumentsAre has to run before readStation.
 */
#include "hostlink/HostValues.h"

#include "host/HostAutomation.h"

#include <QList>

namespace orvanta::hostlink {

namespace {

// The stored type must match exactly: an Int offered for 'd' is refused even though QVariant could
// convert it.
bool isType(const QVariant& value, char type) {
  const int id = value.metaType().id();
  switch (type) {
    case 's': return id == QMetaType::QString;
    case 'd': return id == QMetaType::Double;
    case 'b': return id == QMetaType::Bool;
    case 'n': return id == QMetaType::Short;
    case 'i': return id == QMetaType::Int;
    case 'y': return id == QMetaType::QByteArray;
    case 'S': return id == QMetaType::QStringList;
    case 'I': return value.metaType() == QMetaType::fromType<QList<int>>();
    default: return false;  // a sealed file is the bus's own, checked there
  }
}

}  // namespace

bool argumentsAre(const QVariantList& args, std::string_view types) {
  if (args.size() != static_cast<qsizetype>(types.size())) return false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (!isType(args.at(i), types[static_cast<std::size_t>(i)])) return false;
  }
  return true;
}

// Index 0, callsign or found flag, is skipped and station.Callsign is left untouched. Fewer than
// six values would index past the end.
void readStation(const QVariantList& args, HostStation& station) {
  station.Latitude = static_cast<float>(args.at(1).toDouble());
  station.Longitude = static_cast<float>(args.at(2).toDouble());
  station.Speed = static_cast<float>(args.at(3).toDouble());
  station.Course = args.at(4).value<short>();
  station.Altitude = static_cast<float>(args.at(5).toDouble());
}

}  // namespace orvanta::hostlink
