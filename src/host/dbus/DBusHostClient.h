#pragma once

// The station host reached over the D-Bus session bus. Host signals arrive
// through the Qt event loop, so they run where the add-on yields to it.
//
// Bulk transport behind the per-item operations: StationLineCount fetches the
// whole list in one call and StationLine reads the copy; drawing calls are
// queued and sent as one batch when control returns to the event loop, or
// before any other call so that the host sees every call in order.

#include "host/BatchedHostMap.h"
#include "host/HostAutomation.h"
#include "host/dbus/HostLines.h"

#include <QDBusError>
#include <QObject>
#include <QString>

class QDBusMessage;
class QDBusServiceWatcher;
class QTimer;

namespace orvanta {

class DBusHostClient final : public QObject, public HostAutomation, public BatchedHostMap {
  Q_OBJECT

 public:
  explicit DBusHostClient(QObject* parent = nullptr);
  ~DBusHostClient() override;
  // Asks the session bus to start the host from its service file when it is
  // not running; false, with lastError() saying why, when it cannot.
  bool startHost();

  bool isConnected() const { return connected_; }
  // The last failure in words, for the user.
  QString lastError() const { return lastError_; }

  // HostAutomation
  std::int16_t StationLineCount() override;
  std::string StationLine(std::int16_t index) override;
  std::optional<std::vector<std::string>> ObjectLines() override;
  bool FindStation(HostStation& station) override;
  bool reachable() const override { return connected_ && !lastCallFailed_; }
  std::string connectionProblem() const override { return reachable() ? std::string() : lastError_.toStdString(); }
  HostMap& MapInterface() override { return *this; }
  void ClearTrackedCallsigns() override;
  std::int16_t AddTrackedCallsign(const std::string& callsign) override;
  void ClearDrawings() override;
  void SetReady(bool ready) override;
  void setEvents(HostAutomation::Events events) override { events_ = std::move(events); }

  using BatchedHostMap::setEvents;

 private slots:
  void onNotifyBeacon(const QString& callsign, double latitude, double longitude);
  void onNotifyBeaconData(const QString& callsign, double latitude, double longitude, double speed,
                          short course, double altitude);
  void onNotifyDelete(const QString& callsign);
  void onNotifyDeleteAllStations();
  void onUIView32IsClosing();
  void onMapHasChanged();
  void onMapRedrawn();
  void onProbeAnswered();
  void onDrawn();
  void onDrawRefused(const QDBusError& error);

 private:
  void sendBatch(std::span<const std::uint8_t> batch) override;
  void flushLater() override;
  // A call that waits for the reply, at most the protocol's timeout.
  QDBusMessage call(const QString& method, const QList<QVariant>& arguments = {});
  void setConnected(bool connected);
  // The same for a host that answers late, and again.
  void setLate(bool late);
  // Asks a host that stopped answering whether it answers again.
  void probe();
  bool canPassFiles();
  // A list by the host's sealed-file method, or by its inline one from a host
  // that has none; nothing when the call failed.
  bool readLines(const QString& fileMethod, const QString& listMethod, hostbus::HostLines& into);

  HostAutomation::Events events_;
  QDBusServiceWatcher* watcher_ = nullptr;
  bool connected_ = false;
  bool notifiedConnected_ = false;
  // The host is on the bus but a call went unanswered: calls fail at once.
  bool unanswered_ = false;
  bool notifiedLate_ = false;
  QTimer* probeTimer_ = nullptr;
  bool lastCallFailed_ = false;
  QString lastError_;
  hostbus::HostLines stationLines_;
  // Whether the host takes and gives large payloads as sealed files; unknown
  // until it answers, and again after it went away (another host may come).
  std::optional<bool> hostTakesFiles_;
};

}  // namespace orvanta
