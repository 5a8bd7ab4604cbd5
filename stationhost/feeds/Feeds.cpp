#include "feeds/Feeds.h"

#include "store/HostModel.h"
#include "feeds/NetworkFeeds.h"
#include "feeds/ReplayFeed.h"
#ifdef ORVANTA_WITH_SERIAL
#include "feeds/SerialFeed.h"
#endif
#include "platform/qt/Installation.h"

namespace orvanta::host {

Feeds::Feeds(HostModel& model, QObject* parent) : QObject(parent), model_(model) {}

Feeds::~Feeds() = default;

void Feeds::setStatus(const QString& status) {
  status_ = status;
  emit statusChanged(status);
}

bool Feeds::start(const FeedSettings& settings, const QString& passcode, bool waitForReady, QString& error) {
  delete replay_;
  replay_ = nullptr;
  delete network_;
  network_ = nullptr;
#ifdef ORVANTA_WITH_SERIAL
  delete serial_;
  serial_ = nullptr;
#endif

  switch (settings.source) {
    case FeedSettings::Source::Replay: {
      const QString file =
          settings.replayFile.isEmpty() ? shippedFile(QStringLiteral("demo-feed.txt")) : settings.replayFile;
      if (file == QLatin1String("none")) {
        setStatus(QStringLiteral("No feed."));
        return true;
      }
      replay_ = new ReplayFeed(settings.replayIntervalMs, settings.replayLoop, this);
      if (!replay_->load(file, error)) return false;
      connect(replay_, &ReplayFeed::packet, &model_, &HostModel::ingest);
      setStatus(QStringLiteral("Replay: %1").arg(file));
      if (waitForReady && !model_.isReady()) {
        connect(&model_, &HostModel::readyChanged, replay_, [this](bool ready) {
          if (ready && replay_ && !replay_->isRunning()) replay_->start();
        });
      } else {
        replay_->start();
      }
      return true;
    }
    case FeedSettings::Source::Kiss: network_ = new KissFeed(settings.kissHost, settings.kissPort, this); break;
    case FeedSettings::Source::Agw: network_ = new AgwFeed(settings.agwHost, settings.agwPort, this); break;
    case FeedSettings::Source::Serial:
#ifdef ORVANTA_WITH_SERIAL
      serial_ = new SerialKissFeed(
          {settings.serialDevice, settings.serialSpeed, settings.serialInitLines, settings.serialExitKiss}, this);
      connect(serial_, &SerialKissFeed::packet, &model_, &HostModel::ingestRaw);
      connect(serial_, &SerialKissFeed::statusChanged, this, &Feeds::setStatus);
      serial_->start();
      return true;
#else
      error =
          QStringLiteral("This build of the station host has no serial ports (Qt's serial port module was missing).");
      return false;
#endif
    case FeedSettings::Source::AprsIs:
      network_ =
          new AprsIsFeed(settings.aprsIsHost, settings.aprsIsPort, settings.callsign, passcode, settings.filter, this);
      break;
  }
  connect(network_, &NetworkFeed::packet, &model_, &HostModel::ingestRaw);
  connect(network_, &NetworkFeed::statusChanged, this, &Feeds::setStatus);
  network_->start();
  return true;
}

}  // namespace orvanta::host
