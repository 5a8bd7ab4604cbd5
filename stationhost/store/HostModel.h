#pragma once

// The station host's state: heard stations, the add-on's tracked callsigns
// and drawings, and the host events that follow from changes to them.

#include "store/StationLines.h"
#include "store/StationStore.h"
#include "host/DrawBatch.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <deque>
#include <map>

namespace orvanta::host {

class HostModel : public QObject {
  Q_OBJECT

 public:
  HostModel(HomePosition home, int expiryMinutes, QObject* parent = nullptr);

  // One packet in monitor format from a feed. A file of monitor lines is
  // read as APRS-IS writes them.
  void ingest(const QString& line);
  // `feed` names the feed that heard it, where several run.
  void ingestRaw(const std::string& line, aprs::Origin origin = aprs::Origin::AprsIs, const QString& feed = {});
  // The feed that heard a station or object last; empty with one feed.
  QString heardBy(const QString& callsign) const { return heardBy_.value(callsign); }

  QStringList stationLines() const;
  QStringList objectLines() const;
  // The same lines as one text, each ended by a line feed, as the bus hands
  // them over in a sealed file.
  std::string stationLinesText() const;
  std::string objectLinesText() const;
  // New whenever any line may have changed.
  std::uint64_t linesVersion() const { return store_.changes() + homeChanges_; }
  std::optional<StoredStation> find(const QString& callsign) const { return store_.find(callsign.toStdString()); }
  const StationStore& store() const { return store_; }
  StationStore& storeForFilling() { return store_; }
  HomePosition home() const { return home_; }
  void setHome(HomePosition home);
  void setExpiryMinutes(int minutes) { expiryMinutes_ = minutes; }

  void clearTrackedCallsigns();
  std::int16_t addTrackedCallsign(const QString& callsign);
  const QStringList& trackedCallsigns() const { return tracked_; }

  void removeStation(const QString& callsign);
  void clearAllStations();
  void expireStations();

  void setReady(bool ready);
  bool isReady() const { return ready_; }

  void draw(const CheckedDrawBatch& batch);
  void clearDrawings();
  int drawnLines() const { return drawnLines_; }
  int drawnTexts() const { return drawnTexts_; }
  // Lines and texts of the latest drawing batch: the add-on's latest pass.
  int lastPassLines() const { return lastPassLines_; }
  int lastPassTexts() const { return lastPassTexts_; }
  // How many drawing batches have arrived: one per pass of the add-on.
  int drawingPasses() const { return drawingPasses_; }
  // Lines drawn since the last clear, by colour.
  const std::map<std::int32_t, int>& lineColours() const { return lineColours_; }
  std::int16_t lineWidth() const { return lineWidth_; }

  int decodedCount() const { return decoded_; }
  int malformedCount() const { return malformed_; }
  // The latest malformed packets with the reason, at most a few dozen.
  const std::deque<QString>& malformedLog() const { return malformedLog_; }

  // Raises the closing event; the program ends after it.
  void announceClosing();

 signals:
  void stationsChanged();
  void beacon(const orvanta::host::StoredStation& station);
  void stationDeleted(const QString& callsign);
  void allStationsDeleted();
  void trackedChanged();
  void readyChanged(bool ready);
  void drawingsReceived(const orvanta::CheckedDrawBatch& batch);
  void drawingsCleared();
  void closing();

 private:
  QString lastHeardText(std::int64_t seconds) const;
  struct CachedLine {
    std::uint64_t revision = 0;
    std::string text;
    QString line;
  };
  using LineCache = std::map<std::string, CachedLine>;
  // Calls `use` with the line of each station, at most kMaxLines of them.
  template <class Use>
  void eachLine(const std::map<std::string, StoredStation>& list, LineCache& cache, Use use) const;
  void forgetLines(const std::string& name);

  // Formatted lines by name, kept until the station changes: formatting (time
  // zone look-ups above all) is most of the cost of a list read.
  mutable LineCache stationLineCache_;
  mutable LineCache objectLineCache_;

  StationStore store_;
  HomePosition home_;
  std::uint64_t homeChanges_ = 0;
  int expiryMinutes_;
  QStringList tracked_;
  bool ready_ = false;
  int drawnLines_ = 0;
  int drawnTexts_ = 0;
  std::map<std::int32_t, int> lineColours_;
  int lastPassLines_ = 0;
  int lastPassTexts_ = 0;
  int drawingPasses_ = 0;
  std::int16_t lineWidth_ = 1;
  int decoded_ = 0;
  int malformed_ = 0;
  std::deque<QString> malformedLog_;
  QHash<QString, QString> heardBy_;
};

}  // namespace orvanta::host
