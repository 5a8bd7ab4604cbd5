#pragma once

// Where the station host hears its packets, kept in its own settings file
// (~/.config/Orvanta/orvanta-host.ini). The APRS-IS passcode is a secret and
// is never written there, logged or shown: it comes from a file of the
// user's that only they can read, or is typed in for the session.

#include "store/StationLines.h"

#include <QString>
#include <QList>
#include <QStringList>

namespace orvanta::host {

struct FeedSettings {
  enum class Source { Replay, Kiss, Agw, Serial, AprsIs };
  Source source = Source::Replay;
  // Live feeds heard at the same time as a live `source` (a radio and
  // APRS-IS together).
  QList<Source> alsoHear;
  QString replayFile;  // empty: the demo feed beside the executable
  int replayIntervalMs = 1500;
  bool replayLoop = false;
  QString kissHost = QStringLiteral("127.0.0.1");
  int kissPort = 8001;
  QString agwHost = QStringLiteral("127.0.0.1");
  int agwPort = 8000;
  QString serialDevice = QStringLiteral("/dev/ttyUSB0");
  int serialSpeed = 9600;
  // Sent one by one, each ended by a carriage return, before KISS is spoken.
  QStringList serialInitLines;
  bool serialExitKiss = false;
  QString aprsIsHost = QStringLiteral("rotate.aprs2.net");
  int aprsIsPort = 14580;
  QString callsign;
  QString filter = QStringLiteral("r/51.05/-1.3/100");
  QString passcodeFile;  // where the passcode is kept; the passcode itself is not stored
  HomePosition home{51.05, -1.3};
  // The home follows gpsd's fixes (a mobile station); `home` until the first.
  bool homeFollowsGpsd = false;
  QString gpsdHost = QStringLiteral("127.0.0.1");
  int gpsdPort = 2947;
  int expiryMinutes = 120;
  // Map tiles over the offline map: off until the user turns them on, so
  // that nothing asks a tile server unbidden.
  bool showTiles = false;
  QString tileUrl = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
  QString tileAttribution = QStringLiteral("© OpenStreetMap contributors");

  static FeedSettings load();
  void save() const;
  static QString sourceName(Source source);
  static Source sourceFromName(const QString& name);
};

// The passcode from a file that only its owner can read, or an error that
// says why it was not used.
bool readPasscodeFile(const QString& path, QString& passcode, QString& error);

}  // namespace orvanta::host
