#pragma once

// The feeds the host listens to, made from its feed settings: a replayed
// file, or one or more live feeds at once (a radio and APRS-IS together).
// A packet heard on two live feeds within 30 s counts once, and the host
// remembers which feed heard each station last.

#include "aprs/AprsDecoder.h"
#include "aprs/Duplicates.h"
#include "feeds/FeedSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace orvanta::host {

class HostModel;
class ReplayFeed;
class GpsdFeed;

class Feeds : public QObject {
  Q_OBJECT

 public:
  Feeds(HostModel& model, QObject* parent = nullptr);
  ~Feeds() override;

  // Stops the current feeds and starts those of `settings`; false with a
  // message when one cannot start (an unreadable replay file, serial ports
  // where this build has none).
  bool start(const FeedSettings& settings, const QString& passcode, bool waitForReady, QString& error);
  // What each feed is doing, one line each.
  QString status() const;
  // The same, a line for each feed.
  QStringList statusLines() const;
  ReplayFeed* replay() const { return replay_; }

 signals:
  void statusChanged(const QString& status);

 private:
  struct Live {
    QObject* feed;
    QString name;
    QString status;
  };
  // Makes and starts the live feed of `source`; false and `error` when
  // there is none in this build.
  bool startLive(FeedSettings::Source source, const FeedSettings& settings, const QString& passcode, QString& error);
  void heard(std::size_t feed, const std::string& line, aprs::Origin origin);
  void setStatus(const QString& status);

  HostModel& model_;
  ReplayFeed* replay_ = nullptr;
  std::vector<Live> live_;
  aprs::DuplicateFilter duplicates_;
  GpsdFeed* gpsd_ = nullptr;
  QString gpsdStatus_;
  QString status_;
};

}  // namespace orvanta::host
