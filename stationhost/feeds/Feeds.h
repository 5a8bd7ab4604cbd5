#pragma once

// The one feed the host listens to, made from its feed settings.

#include "feeds/FeedSettings.h"

#include <QObject>
#include <QString>

namespace orvanta::host {

class HostModel;
class ReplayFeed;
class NetworkFeed;
class SerialKissFeed;

class Feeds : public QObject {
  Q_OBJECT

 public:
  Feeds(HostModel& model, QObject* parent = nullptr);
  ~Feeds() override;

  // Stops the current feed and starts the one of `settings`; false with a
  // message when it cannot start (an unreadable replay file, serial ports
  // where this build has none).
  bool start(const FeedSettings& settings, const QString& passcode, bool waitForReady, QString& error);
  QString status() const { return status_; }
  ReplayFeed* replay() const { return replay_; }

 signals:
  void statusChanged(const QString& status);

 private:
  void setStatus(const QString& status);

  HostModel& model_;
  ReplayFeed* replay_ = nullptr;
  NetworkFeed* network_ = nullptr;
  SerialKissFeed* serial_ = nullptr;
  QString status_;
};

}  // namespace orvanta::host
