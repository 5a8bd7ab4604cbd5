#pragma once

// The station host's automation interface on the D-Bus session bus
// (docs/host-protocol.md). Every slot below is a method of the interface and
// every signal a signal of it.

#include <QByteArray>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QDBusUnixFileDescriptor>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta::host {

class HostModel;
struct StoredStation;

class HostBusService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.orvanta.Host1")

 public:
  explicit HostBusService(HostModel& model, QObject* parent = nullptr);

  // Claims the bus name and exports the object; false with a reason when
  // there is no bus or another host holds the name.
  bool registerOnBus(QString& error);

 public slots:
  QStringList StationLines();
  QStringList ObjectLines();
  // The same lists in a sealed memory file, one line a line feed: a large
  // list costs a copy instead of a trip through the bus daemon.
  QDBusUnixFileDescriptor StationLinesFile();
  QDBusUnixFileDescriptor ObjectLinesFile();
  bool FindStation(const QString& callsign, double& latitude, double& longitude, double& speed, short& course,
                   double& altitude);
  void ClearTrackedCallsigns();
  short AddTrackedCallsign(const QString& callsign);
  void ClearDrawings();
  void SetReady(bool ready);
  void Draw(const QByteArray& batch);
  // A large drawing batch in a sealed memory file.
  void DrawFile(const QDBusUnixFileDescriptor& batch);
  // Lines and texts drawn since the last clear, and the current line width.
  int DrawingCounts(int& texts, short& lineWidth);
  // Lines and texts of the latest drawing batch (the add-on's latest pass),
  // and how many batches have come so far.
  int LastDrawingPass(int& texts, int& passes);
  // The colours of the lines drawn since the last clear, with a count each.
  QList<int> DrawnLineColours(QList<int>& counts);
  // Whether the add-on has said it is ready (its last start-up step).
  bool IsReady();
  // How often FindStation has been asked about this callsign: every Display
  // asks, so a test can see that one was attempted.
  int Lookups(const QString& callsign);
  void Quit();

 signals:
  void NotifyBeacon(const QString& callsign, double latitude, double longitude);
  void NotifyBeaconData(const QString& callsign, double latitude, double longitude, double speed, short course,
                        double altitude);
  void NotifyDelete(const QString& callsign);
  void NotifyDeleteAllStations();
  void UIView32IsClosing();
  void MapHasChanged();
  void MapRedrawn();
  void quitRequested();

 private:
  // A list's file is kept while the lists stay as they are: a sealed file
  // cannot change, so every reader may be handed the same one.
  struct SealedLines {
    std::uint64_t version = 0;
    QDBusUnixFileDescriptor file;
  };
  QDBusUnixFileDescriptor sealedLines(SealedLines& kept, std::string (HostModel::*text)() const);
  void drawBytes(std::string_view bytes);

  HostModel& model_;
  SealedLines stationFile_;
  SealedLines objectFile_;
  QHash<QString, int> lookups_;
};

}  // namespace orvanta::host
