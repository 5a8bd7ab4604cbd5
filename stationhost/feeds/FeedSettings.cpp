/*
 * Maps the feed settings to and from an ini file and reads the APRS-IS passcode from a file of its
 * own. load() starts from a default-built FeedSettings and replaces what the store holds; save()
 * writes the same keys back. Sources are stored by name, through sourceName() and
 * sourceFromName(), which must stay each other's inverse. The passcode never passes through load()
 * or save(): the struct holds only the path of its file, which readPasscodeFile() checks and
 * reads.
 */
#include "feeds/FeedSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace orvanta::host {

namespace {

// QSettings can be neither copied nor moved, so this has to stay one return expression that builds
// the object in the caller's place.
QSettings store() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orvanta"),
                   QStringLiteral("orvanta-host"));
}

}  // namespace

// These names are what the ini file holds: change one, and a file saved with the old name loads as
// Replay.
QString FeedSettings::sourceName(Source source) {
  switch (source) {
    case Source::Kiss: return QStringLiteral("kiss");
    case Source::Agw: return QStringLiteral("agw");
    case Source::Serial: return QStringLiteral("serial");
    case Source::AprsIs: return QStringLiteral("aprs-is");
    default: return QStringLiteral("replay");
  }
}

// The match is exact and case-sensitive; an unknown or empty name gives Replay.
FeedSettings::Source FeedSettings::sourceFromName(const QString& name) {
  if (name == QLatin1String("kiss")) return Source::Kiss;
  if (name == QLatin1String("agw")) return Source::Agw;
  if (name == QLatin1String("serial")) return Source::Serial;
  if (name == QLatin1String("aprs-is")) return Source::AprsIs;
  return Source::Replay;
}

// The second argument of value() is the field's own initial value, so a default is set in the
// header alone. It covers a missing key only: a number field whose stored text is no number reads
// as 0. Ranges are not checked here.
FeedSettings FeedSettings::load() {
  const QSettings s = store();
  FeedSettings f;
  f.source = sourceFromName(s.value("feed/source", sourceName(f.source)).toString());
  // An unknown name turns into Replay here, which Feeds::start() leaves out of the live feeds.
  for (const QString& name : s.value("feed/alsoHear").toStringList()) f.alsoHear << sourceFromName(name);
  f.replayFile = s.value("feed/replayFile", f.replayFile).toString();
  f.replayIntervalMs = s.value("feed/replayIntervalMs", f.replayIntervalMs).toInt();
  f.replayLoop = s.value("feed/replayLoop", f.replayLoop).toBool();
  f.kissHost = s.value("kiss/host", f.kissHost).toString();
  f.kissPort = s.value("kiss/port", f.kissPort).toInt();
  f.agwHost = s.value("agw/host", f.agwHost).toString();
  f.agwPort = s.value("agw/port", f.agwPort).toInt();
  f.serialDevice = s.value("serial/device", f.serialDevice).toString();
  f.serialSpeed = s.value("serial/speed", f.serialSpeed).toInt();
  // An ini list of one entry comes back as a plain string; toStringList() makes it a list again.
  f.serialInitLines = s.value("serial/initLines", f.serialInitLines).toStringList();
  f.serialExitKiss = s.value("serial/exitKissOnClose", f.serialExitKiss).toBool();
  f.aprsIsHost = s.value("aprs-is/host", f.aprsIsHost).toString();
  f.aprsIsPort = s.value("aprs-is/port", f.aprsIsPort).toInt();
  f.callsign = s.value("aprs-is/callsign", f.callsign).toString();
  f.filter = s.value("aprs-is/filter", f.filter).toString();
  f.passcodeFile = s.value("aprs-is/passcodeFile", f.passcodeFile).toString();
  f.home.latitude = s.value("home/latitude", f.home.latitude).toDouble();
  f.home.longitude = s.value("home/longitude", f.home.longitude).toDouble();
  f.homeFollowsGpsd = s.value("home/followsGpsd", f.homeFollowsGpsd).toBool();
  f.gpsdHost = s.value("home/gpsdHost", f.gpsdHost).toString();
  f.gpsdPort = s.value("home/gpsdPort", f.gpsdPort).toInt();
  f.expiryMinutes = s.value("stations/expiryMinutes", f.expiryMinutes).toInt();
  f.showTiles = s.value("map/showTiles", f.showTiles).toBool();
  f.tileUrl = s.value("map/tileUrl", f.tileUrl).toString();
  f.tileAttribution = s.value("map/tileAttribution", f.tileAttribution).toString();
  return f;
}

// A new setting needs its key here and in load(), spelled alike. The values reach the file at the
// latest when `s` is destroyed.
void FeedSettings::save() const {
  QSettings s = store();
  s.setValue("feed/source", sourceName(source));
  QStringList also;
  for (const Source a : alsoHear) also << sourceName(a);
  s.setValue("feed/alsoHear", also);
  s.setValue("feed/replayFile", replayFile);
  s.setValue("feed/replayIntervalMs", replayIntervalMs);
  s.setValue("feed/replayLoop", replayLoop);
  s.setValue("kiss/host", kissHost);
  s.setValue("kiss/port", kissPort);
  s.setValue("agw/host", agwHost);
  s.setValue("agw/port", agwPort);
  s.setValue("serial/device", serialDevice);
  s.setValue("serial/speed", serialSpeed);
  s.setValue("serial/initLines", serialInitLines);
  s.setValue("serial/exitKissOnClose", serialExitKiss);
  s.setValue("aprs-is/host", aprsIsHost);
  s.setValue("aprs-is/port", aprsIsPort);
  s.setValue("aprs-is/callsign", callsign);
  s.setValue("aprs-is/filter", filter);
  s.setValue("aprs-is/passcodeFile", passcodeFile);
  s.setValue("home/latitude", home.latitude);
  s.setValue("home/longitude", home.longitude);
  s.setValue("home/followsGpsd", homeFollowsGpsd);
  s.setValue("home/gpsdHost", gpsdHost);
  s.setValue("home/gpsdPort", gpsdPort);
  s.setValue("stations/expiryMinutes", expiryMinutes);
  s.setValue("map/showTiles", showTiles);
  s.setValue("map/tileUrl", tileUrl);
  s.setValue("map/tileAttribution", tileAttribution);
}

// True with the passcode set, or false with `error` set; `passcode` counts only on true. The
// checks run before the file is opened, and the messages quote the path, never what the file
// holds.
bool readPasscodeFile(const QString& path, QString& passcode, QString& error) {
  const QFileInfo info(path);
  if (!info.exists()) {
    error = QStringLiteral("The passcode file %1 does not exist.").arg(path);
    return false;
  }
  // A FIFO or a device would hold the reading for good.
  if (!info.isFile()) {
    error = QStringLiteral("The passcode file %1 is not a file.").arg(path);
    return false;
  }
  // Like an ssh key: a secret others can read is refused.
  const auto open = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
  // Any one of the four bits refuses the file: mode 0640 fails on ReadGroup, while 0600 and 0400
  // pass.
  if (info.permissions() & open) {
    error = QStringLiteral("The passcode file %1 can be read by others; make it private (chmod 600).").arg(path);
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("Cannot read the passcode file %1: %2").arg(path, file.errorString());
    return false;
  }
  // Only the first line counts, without its line end: "12345\n" gives "12345".
  passcode = QString::fromLatin1(file.readLine()).trimmed();
  bool ok = false;
  // Called for `ok` alone; the passcode stays text. An empty file fails here, and "-1" passes as a
  // number.
  passcode.toInt(&ok);
  if (!ok) {
    error = QStringLiteral("The passcode file %1 does not hold a number.").arg(path);
    return false;
  }
  return true;
}

}  // namespace orvanta::host
