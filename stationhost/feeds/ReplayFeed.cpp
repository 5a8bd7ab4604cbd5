/*
 * Loads packet lines into a list and emits one per timer tick, with next_ marking the place, so
 * load() has to fill the list before start() can set the timer going.
 */
#include "feeds/ReplayFeed.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace orvanta::host {

ReplayFeed::ReplayFeed(int intervalMs, bool loop, QObject* parent) : QObject(parent), loop_(loop) {
  timer_.setInterval(std::max(intervalMs, 0));
  connect(&timer_, &QTimer::timeout, this, &ReplayFeed::step);
}

bool ReplayFeed::load(const QString& path, QString& error) {
  // A FIFO or a device would hold the reading for good.
  if (const QFileInfo info(path); info.exists() && !info.isFile()) {
    error = QStringLiteral("Cannot read the packet file %1: it is not a file").arg(path);
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    error = QStringLiteral("Cannot read the packet file %1: %2").arg(path, file.errorString());
    return false;
  }
  // Reached only once the file is open: a failed load keeps the earlier path, packets and
  // position.
  path_ = path;
  packets_.clear();
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) packets_ << line;
  }
  next_ = 0;
  return true;
}

void ReplayFeed::start() {
  if (!packets_.isEmpty()) timer_.start();
}

void ReplayFeed::step() {
  // The end is noticed one tick late: with 3 packets and no loop, ticks 1 to 3 emit them and tick
  // 4 stops the timer and emits finished().
  if (next_ >= packets_.size()) {
    if (!loop_) {
      timer_.stop();
      emit finished();
      return;
    }
    next_ = 0;
  }
  emit packet(packets_.at(next_++));
}

}  // namespace orvanta::host
