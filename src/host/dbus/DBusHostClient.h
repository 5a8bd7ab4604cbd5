#pragma once

// The station host reached over the D-Bus session bus. Host signals arrive
// through the Qt event loop, so they run where the add-on yields to it.
//
// Bulk transport behind the per-item operations: StationLineCount fetches the
// whole list in one call and StationLine reads the copy; drawing calls are
// queued and sent as one batch when control returns to the event loop, or
// before any other call so that the host sees every call in order.

#include "host/HostLinkClient.h"
#include "host/dbus/HostLines.h"

#include <QDBusError>
#include <QObject>
#include <QString>

class QDBusMessage;
class QDBusServiceWatcher;
class QTimer;

namespace orvanta {

class DBusHostClient final : public HostLinkClient {
  Q_OBJECT

 public:
  explicit DBusHostClient(QObject* parent = nullptr);
  ~DBusHostClient() override;
  // Asks the session bus to start the host from its service file when it is
  // not running; false, with lastError() saying why, when it cannot.
  bool startHost();

  // The lists, read from a sealed file where the host hands one over.
  std::int16_t StationLineCount() override;
  std::string StationLine(std::int16_t index) override;
  std::optional<std::vector<std::string>> ObjectLines() override;

 private slots:
  void onSignal(const QDBusMessage& message);
  void onProbeAnswered();
  void onDrawn();
  void onDrawRefused(const QDBusError& error);

 private:
  std::optional<QVariantList> carry(const QString& member, const QVariantList& args) override;
  void sendBatch(std::span<const std::uint8_t> batch) override;
  // A call that waits for the reply, at most the protocol's timeout.
  QDBusMessage callOnBus(const QString& method, const QList<QVariant>& arguments = {});
  void lost();
  // Asks a host that stopped answering whether it answers again.
  void probe();
  bool canPassFiles();
  // A list by the host's sealed-file method, or by its inline one from a host
  // that has none; nothing when the call failed.
  bool readLines(const QString& fileMethod, const QString& listMethod, hostbus::HostLines& into);

  QDBusServiceWatcher* watcher_ = nullptr;
  QTimer* probeTimer_ = nullptr;
  hostbus::HostLines stationLines_;
  // Whether the host takes and gives large payloads as sealed files; unknown
  // until it answers, and again after it went away (another host may come).
  std::optional<bool> hostTakesFiles_;
};

}  // namespace orvanta
