/*
 * Turns packets and user actions into changes of the station store, and those into Qt signals. A
 * packet line is decoded, applied to the store and then announced; list reads go the other way,
 * from the store through a cache of formatted lines. The caches are tied to the store by name and
 * revision, so code that removes a station also drops its cached lines. State is changed before
 * the matching signal goes out, so a slot that reads the model back sees the new state. Drawing
 * batches are only counted here and passed on.
 */
#include "store/HostModel.h"

#include "store/LogText.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>
#include <limits>
#include <optional>
#include <type_traits>

namespace orvanta::host {

namespace {

constexpr std::size_t kMalformedLogSize = 50;
// Each host list is read through 16-bit counts.
constexpr qsizetype kMaxLines = std::numeric_limits<std::int16_t>::max();

std::int64_t nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

}  // namespace

HostModel::HostModel(HomePosition home, int expiryMinutes, QObject* parent)
    : QObject(parent), home_(home), expiryMinutes_(expiryMinutes) {}

// Uses the defaults of ingestRaw: APRS-IS origin and no feed name, so heardBy_ is left untouched.
void HostModel::ingest(const QString& line) { ingestRaw(line.toStdString()); }

void HostModel::ingestRaw(const std::string& line, aprs::Origin origin, const QString& feed) {
  const auto result = aprs::decodeMonitorLine(line, origin);
  if (const auto* error = std::get_if<aprs::DecodeError>(&result)) {
    ++malformed_;
    // A bounded log: a noisy feed must not fill memory or the terminal.
    // The packet's own bytes are escaped: it may carry terminal control sequences.
    const std::string entry = logText(error->message + ": " + line.substr(0, 120));
    // Latin-1 maps each byte to one character, so bytes from 0xA0 up, which logText lets through,
    // cannot form an invalid sequence.
    malformedLog_.push_back(QString::fromLatin1(entry.data(), static_cast<qsizetype>(entry.size())));
    if (malformedLog_.size() > kMalformedLogSize) malformedLog_.pop_front();
    // The first 20 are printed, then every thousandth: number 21 goes to the log only, number 1000
    // to both.
    if (malformed_ <= 20 || malformed_ % 1000 == 0) {
      qInfo().noquote() << "skipped packet" << malformed_ << "-" << malformedLog_.back();
    }
    return;
  }
  // Counts every packet that decodes, also one the store then ignores.
  ++decoded_;
  const auto applied = store_.apply(std::get<aprs::PositionReport>(result), nowSeconds());
  using What = StationStore::Applied::What;
  switch (applied.what) {
    case What::StationHeard:
    case What::ObjectHeard:
      if (!feed.isEmpty()) {
        // Names of stations long gone go too, now and then.
        if (static_cast<std::size_t>(heardBy_.size()) >
            2 * (store_.stations().size() + store_.objects().size()) + 1000) {
          // Removing a station leaves its entry in heardBy_, so this sweep is what bounds the
          // table. With 100 names in the store it runs once the table holds more than 1200
          // entries, which keeps the full walk rare.
          for (auto it = heardBy_.begin(); it != heardBy_.end();) {
            it = store_.find(it.key().toStdString()) ? std::next(it) : heardBy_.erase(it);
          }
        }
        heardBy_.insert(QString::fromStdString(applied.station.callsign), feed);
      }
      emit stationsChanged();
      emit beacon(applied.station);
      break;
    case What::ObjectRemoved:
      // The store has already erased the entry; applied.station is a copy taken before that, so
      // the name is still good here.
      forgetLines(applied.station.callsign);
      emit stationsChanged();
      emit stationDeleted(QString::fromStdString(applied.station.callsign));
      break;
    case What::Ignored: break;
  }
}

QString HostModel::lastHeardText(std::int64_t seconds) const {
  return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("dd/MM HH:mm:ss"));
}

// Entries the walk passes over belong to names no longer in the list and are erased on the way.
// With A and C cached and A, B and C listed, B is put in just before C, and C is then found at
// once. Entries after the last listed name are not reached; forgetLines removes those.
template <class Use>
void HostModel::eachLine(const std::map<std::string, StoredStation>& list, LineCache& cache, Use use) const {
  // Both maps are in name order: walked side by side, each station finds its
  // cached line in one step instead of a search.
  auto cached = cache.begin();
  qsizetype count = 0;
  for (const auto& [name, station] : list) {
    if (count++ == kMaxLines) break;
    while (cached != cache.end() && cached->first < name) cached = cache.erase(cached);
    if (cached == cache.end() || cached->first != name) cached = cache.emplace_hint(cached, name, CachedLine{});
    CachedLine& line = cached->second;
    // A fresh entry has revision 0 and the store counts from 1, so a new line is always formatted.
    if (line.revision != station.revision) {
      line.revision = station.revision;
      line.text = formatStationLine(station, home_, lastHeardText(station.lastHeard).toStdString());
      line.line = QString::fromStdString(line.text);
    }
    use(line);
    ++cached;
  }
}

QStringList HostModel::stationLines() const {
  QStringList lines;
  lines.reserve(std::min<qsizetype>(static_cast<qsizetype>(store_.stations().size()), kMaxLines));
  eachLine(store_.stations(), stationLineCache_, [&](const CachedLine& line) { lines << line.line; });
  return lines;
}

QStringList HostModel::objectLines() const {
  QStringList lines;
  lines.reserve(std::min<qsizetype>(static_cast<qsizetype>(store_.objects().size()), kMaxLines));
  eachLine(store_.objects(), objectLineCache_, [&](const CachedLine& line) { lines << line.line; });
  return lines;
}

namespace {

// A line never holds a line break (names from the air are printable), but
// one would split it in two for the reader: it becomes a blank.
void appendLine(std::string& text, const std::string& line) {
  // Only the part added now is searched for breaks; the line feeds that end earlier lines must
  // stay. "A\r\nB" becomes "A", two blanks and "B".
  const std::size_t start = text.size();
  text += line;
  if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) {
    std::replace_if(
        text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), [](char c) { return c == '\n' || c == '\r'; },
        ' ');
  }
  text += '\n';
}

// Room for every line at the length station lines have.
std::string linesTextFor(std::size_t count) {
  std::string text;
  // Capped like the walk in eachLine, which stops at kMaxLines however long the list is.
  text.reserve(std::min<std::size_t>(count, static_cast<std::size_t>(kMaxLines)) * 96);
  return text;
}

}  // namespace

std::string HostModel::stationLinesText() const {
  std::string text = linesTextFor(store_.stations().size());
  eachLine(store_.stations(), stationLineCache_, [&](const CachedLine& line) { appendLine(text, line.text); });
  return text;
}

std::string HostModel::objectLinesText() const {
  std::string text = linesTextFor(store_.objects().size());
  eachLine(store_.objects(), objectLineCache_, [&](const CachedLine& line) { appendLine(text, line.text); });
  return text;
}

void HostModel::setHome(HomePosition home) {
  home_ = home;
  // Moving the home gives no station a new revision, so linesVersion needs this count to change,
  // and the caches must be emptied by hand.
  ++homeChanges_;
  // Distances and bearings in every line change.
  stationLineCache_.clear();
  objectLineCache_.clear();
  emit stationsChanged();
}

// The name alone does not tell which list it was in, so both caches are tried; erasing a missing
// name does nothing.
void HostModel::forgetLines(const std::string& name) {
  stationLineCache_.erase(name);
  objectLineCache_.erase(name);
}

void HostModel::clearTrackedCallsigns() {
  tracked_.clear();
  emit trackedChanged();
}

// Gives the length of the list, not the callsign's place in it. A duplicate is not added again,
// but the signal still goes out.
std::int16_t HostModel::addTrackedCallsign(const QString& callsign) {
  if (!tracked_.contains(callsign)) tracked_ << callsign;
  emit trackedChanged();
  return static_cast<std::int16_t>(tracked_.size());
}

void HostModel::removeStation(const QString& callsign) {
  if (!store_.remove(callsign.toStdString())) return;
  forgetLines(callsign.toStdString());
  emit stationsChanged();
  emit stationDeleted(callsign);
}

// One allStationsDeleted stands for the whole list; stationDeleted is not raised for each name.
void HostModel::clearAllStations() {
  store_.clear();
  stationLineCache_.clear();
  objectLineCache_.clear();
  emit stationsChanged();
  emit allStationsDeleted();
}

void HostModel::expireStations() {
  // Widened before the multiplication, so the product is made in 64 bits. A setting of 60 minutes
  // gives 3600 seconds.
  const auto removed = store_.expire(nowSeconds(), std::int64_t{expiryMinutes_} * 60);
  if (removed.empty()) return;
  // All cached lines go before the first signal, and the list change is announced once, however
  // many stations expired.
  for (const auto& callsign : removed) forgetLines(callsign);
  emit stationsChanged();
  for (const auto& callsign : removed) emit stationDeleted(QString::fromStdString(callsign));
}

void HostModel::setReady(bool ready) {
  ready_ = ready;
  emit readyChanged(ready);
}

void HostModel::draw(const CheckedDrawBatch& batch) {
  lastPassLines_ = 0;
  lastPassTexts_ = 0;
  ++drawingPasses_;
  // A track's lines share a colour: counted per run, not looked up per line.
  std::optional<std::int32_t> runColour;
  int run = 0;
  const auto endRun = [&] {
    if (runColour) lineColours_[*runColour] += run;
  };
  batch.forEach([&](const auto& command) {
    using Command = std::decay_t<decltype(command)>;
    if constexpr (std::is_same_v<Command, DrawLineWidth>) {
      lineWidth_ = command.width;
    } else if constexpr (std::is_same_v<Command, DrawLineSegment>) {
      ++drawnLines_;
      ++lastPassLines_;
      // An empty optional differs from every colour, so the first line opens a run. Colours 5, 5,
      // 9 add 2 to colour 5 when the 9 arrives.
      if (runColour != command.colour) {
        endRun();
        runColour = command.colour;
        run = 0;
      }
      ++run;
    } else {
      ++drawnTexts_;
      ++lastPassTexts_;
    }
  });
  // The last run has no colour change after it to close it; without this call its lines would be
  // missing from lineColours_. A batch without lines adds nothing.
  endRun();
  emit drawingsReceived(batch);
}

// The pass count, the counts of the latest pass and the line width are kept.
void HostModel::clearDrawings() {
  drawnLines_ = 0;
  drawnTexts_ = 0;
  lineColours_.clear();
  emit drawingsCleared();
}

void HostModel::announceClosing() { emit closing(); }

}  // namespace orvanta::host
