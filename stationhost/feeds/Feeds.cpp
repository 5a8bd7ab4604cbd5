/*
 * Builds the feeds that the settings ask for and passes their packets to the model. start() first
 * tears down what ran before, then sets up gpsd if the home follows it, and then either one replay
 * or a list of live feeds through startLive(). A replay's packets go straight to the model, while
 * those of live feeds pass heard(), where copies from a second feed are dropped. Each live feed
 * has a slot in live_, and its index ties its packets and status to its name.
 */
#include "feeds/Feeds.h"

#include "store/HostModel.h"
#include "feeds/NetworkFeeds.h"
#include "feeds/ReplayFeed.h"
#ifdef ORVANTA_WITH_SERIAL
#include "feeds/SerialFeed.h"
#endif
#include "platform/qt/Installation.h"

#include <QDateTime>

namespace orvanta::host {

namespace {

// Names for people, kept apart from the stored ones of FeedSettings::sourceName(). Without a
// default label the compiler can warn when a new Source is not handled.
QString feedName(FeedSettings::Source source) {
  switch (source) {
    case FeedSettings::Source::Kiss: return QStringLiteral("KISS TNC");
    case FeedSettings::Source::Agw: return QStringLiteral("AGW");
    case FeedSettings::Source::Serial: return QStringLiteral("Serial TNC");
    case FeedSettings::Source::AprsIs: return QStringLiteral("APRS-IS");
    case FeedSettings::Source::Replay: break;
  }
  return QStringLiteral("Replay");
}

// Connects a live feed of either kind to `heard` and its status to `status`.
template <typename Feed, typename Heard, typename Status>
void wire(Feed* feed, QObject* context, Heard heard, Status status) {
  QObject::connect(feed, &Feed::packet, context, heard);
  QObject::connect(feed, &Feed::statusChanged, context, status);
}

}  // namespace

Feeds::Feeds(HostModel& model, QObject* parent) : QObject(parent), model_(model) {}

Feeds::~Feeds() = default;

QString Feeds::status() const { return statusLines().join(QStringLiteral("  |  ")); }

// With live feeds running, status_ is empty and unused; it speaks only for a replay or for no
// feed. The gpsd line comes last.
QStringList Feeds::statusLines() const {
  QStringList lines;
  if (live_.empty()) lines << status_;
  for (const Live& l : live_) lines << l.status;
  if (gpsd_) lines << gpsdStatus_;
  return lines;
}

void Feeds::setStatus(const QString& status) {
  status_ = status;
  emit statusChanged(this->status());
}

// False for Replay, without a message: start() keeps that source out of the list.
bool Feeds::startLive(FeedSettings::Source source, const FeedSettings& settings, const QString& passcode,
                      [[maybe_unused]] QString& error) {
  // The callbacks keep the index and not a pointer, because push_back may move the entries. It
  // stays valid as entries are only added until start() has deleted the feeds.
  const std::size_t index = live_.size();
  const auto heard = [this, index](const std::string& line, aprs::Origin origin) { this->heard(index, line, origin); };
  const auto status = [this, index](const QString& text) {
    live_[index].status = text;
    emit statusChanged(this->status());
  };
  NetworkFeed* network = nullptr;
  switch (source) {
    case FeedSettings::Source::Kiss: network = new KissFeed(settings.kissHost, settings.kissPort, this); break;
    case FeedSettings::Source::Agw: network = new AgwFeed(settings.agwHost, settings.agwPort, this); break;
    case FeedSettings::Source::AprsIs:
      network =
          new AprsIsFeed(settings.aprsIsHost, settings.aprsIsPort, settings.callsign, passcode, settings.filter, this);
      break;
    case FeedSettings::Source::Serial: {
#ifdef ORVANTA_WITH_SERIAL
      auto* serial = new SerialKissFeed(
          {settings.serialDevice, settings.serialSpeed, settings.serialInitLines, settings.serialExitKiss}, this);
      live_.push_back({serial, feedName(source), {}});
      wire(serial, this, heard, status);
      serial->start();
      return true;
#else
      error =
          QStringLiteral("This build of the station host has no serial ports (Qt's serial port module was missing).");
      return false;
#endif
    }
    case FeedSettings::Source::Replay: return false;
  }
  // The slot must exist before start(): that reports "connecting to" at once, and the status
  // callback writes to live_[index].
  live_.push_back({network, feedName(source), {}});
  wire(network, this, heard, status);
  network->start();
  return true;
}

void Feeds::heard(std::size_t feed, const std::string& line, aprs::Origin origin) {
  // One feed alone may repeat a packet (heard direct and through a
  // digipeater); that stays as it always was.
  if (live_.size() > 1 && !duplicates_.firstHeard(line, QDateTime::currentMSecsSinceEpoch())) return;
  // The name goes along only when there are several feeds to tell apart; a single one passes an
  // empty string.
  model_.ingestRaw(line, origin, live_.size() > 1 ? live_[feed].name : QString());
}

// The old feeds go before new ones are made, so that a device or connection is let go before it is
// opened again.
bool Feeds::start(const FeedSettings& settings, const QString& passcode, bool waitForReady, QString& error) {
  delete replay_;
  replay_ = nullptr;
  // The pointers live only in live_, so the feeds are deleted before it is cleared.
  for (const Live& l : live_) delete l.feed;
  live_.clear();
  delete gpsd_;
  gpsd_ = nullptr;
  // Set up before the source is chosen, so the home follows gpsd during a replay or with no feed
  // too.
  if (settings.homeFollowsGpsd) {
    gpsd_ = new GpsdFeed(settings.gpsdHost, settings.gpsdPort, this);
    connect(gpsd_, &GpsdFeed::fixed, &model_, [this](double latitude, double longitude) {
      model_.setHome(HomePosition{latitude, longitude});
    });
    connect(gpsd_, &GpsdFeed::statusChanged, this, [this](const QString& text) {
      gpsdStatus_ = text;
      emit statusChanged(status());
    });
    // Its first status comes from within this call and replaces any text left in gpsdStatus_ by an
    // earlier gpsd feed.
    gpsd_->start();
  }
  // A fresh filter, so that packets heard before the restart do not hide those after it.
  duplicates_ = aprs::DuplicateFilter{};
  status_.clear();

  if (settings.source == FeedSettings::Source::Replay) {
    const QString file =
        settings.replayFile.isEmpty() ? shippedFile(QStringLiteral("demo-feed.txt")) : settings.replayFile;
    // The file name "none" stands for no feed at all and counts as a successful start.
    if (file == QLatin1String("none")) {
      setStatus(QStringLiteral("No feed."));
      return true;
    }
    replay_ = new ReplayFeed(settings.replayIntervalMs, settings.replayLoop, this);
    if (!replay_->load(file, error)) return false;
    connect(replay_, &ReplayFeed::packet, &model_, &HostModel::ingest);
    setStatus(QStringLiteral("Replay: %1").arg(file));
    if (waitForReady && !model_.isReady()) {
      // With replay_ as the context, the connection ends when the replay is deleted. isRunning()
      // keeps a repeated ready signal from starting it again while it runs.
      connect(&model_, &HostModel::readyChanged, replay_, [this](bool ready) {
        if (ready && replay_ && !replay_->isRunning()) replay_->start();
      });
    } else {
      replay_->start();
    }
    return true;
  }
  // The main source comes first; Replay and repeats are left out. Kiss with alsoHear {AprsIs,
  // Kiss, Replay} gives {Kiss, AprsIs}, so one device or server is not opened twice.
  QList<FeedSettings::Source> sources{settings.source};
  for (const auto also : settings.alsoHear) {
    if (also != FeedSettings::Source::Replay && !sources.contains(also)) sources << also;
  }
  for (const auto source : sources) {
    if (!startLive(source, settings, passcode, error)) return false;
  }
  return true;
}

}  // namespace orvanta::host
