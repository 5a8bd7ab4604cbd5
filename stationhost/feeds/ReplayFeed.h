#pragma once

// Replays a text file of APRS packets in monitor format, one per line, at a
// fixed pace. Blank lines and lines starting with "#" are skipped.

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace orvanta::host {

class ReplayFeed : public QObject {
  Q_OBJECT

 public:
  ReplayFeed(int intervalMs, bool loop, QObject* parent = nullptr);

  // Reads the whole file; false with a message when it cannot be read.
  bool load(const QString& path, QString& error);
  void start();
  bool isRunning() const { return timer_.isActive(); }
  QString path() const { return path_; }
  int position() const { return next_; }
  int size() const { return static_cast<int>(packets_.size()); }

 signals:
  void packet(const QString& line);
  void finished();

 private:
  void step();

  QTimer timer_;
  QStringList packets_;
  QString path_;
  int next_ = 0;
  bool loop_;
};

}  // namespace orvanta::host
