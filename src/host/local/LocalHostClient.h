#pragma once

// The station host reached over the local link (LocalFrames.h): the same
// operations, events and failure handling as on the session bus. Host signals
// are read where the add-on yields to the event loop, or while a call waits
// for its reply; those are handed on at the next turn of the event loop, never
// in the middle of the call.

#include "host/BatchedHostMap.h"
#include "host/HostAutomation.h"
#include "host/local/LocalFrames.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

class QLocalSocket;
class QTimer;

namespace orvanta {

class LocalHostClient final : public QObject, public HostAutomation, public BatchedHostMap {
  Q_OBJECT

 public:
  explicit LocalHostClient(QString serverName = hostlink::serverName(), QObject* parent = nullptr);
  ~LocalHostClient() override;

  // Starts `program` (the host beside the add-on) with `arguments` when no
  // host answers, and waits for it a few seconds; false, with lastError()
  // saying why, when it does not come.
  bool startHost(const QString& program, const QStringList& arguments = {});

  bool isConnected() const { return connected_; }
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

  // A call and its reply's arguments; nothing when it failed (lastError says why).
  std::optional<QVariantList> call(const QString& member, const QVariantList& args = {});

 private:
  void sendBatch(std::span<const std::uint8_t> batch) override;
  void flushLater() override;
  void tryConnect();
  void setConnected(bool connected);
  // The same for a host that answers late, and again.
  void setLate(bool late);
  void send(const hostlink::Frame& frame);
  // Reads what has arrived; a frame the link cannot read closes it.
  void readFrames();
  void handle(const hostlink::Frame& frame);
  void deliverSignals();
  void fireSignal(const hostlink::Frame& frame);

  QString serverName_;
  QLocalSocket* socket_ = nullptr;
  QByteArray buffer_;
  std::uint32_t nextSerial_ = 1;
  // The call waiting for its reply, and the reply once it came.
  std::uint32_t waitingFor_ = 0;
  std::optional<hostlink::Frame> reply_;
  std::deque<hostlink::Frame> signals_;
  bool deliveryScheduled_ = false;

  HostAutomation::Events events_;
  bool connected_ = false;
  bool notifiedConnected_ = false;
  // A call went unanswered: calls fail at once until a ping is answered.
  bool unanswered_ = false;
  bool notifiedLate_ = false;
  std::uint32_t pingSerial_ = 0;
  QTimer* retryTimer_ = nullptr;
  bool lastCallFailed_ = false;
  QString lastError_;
  QStringList stationLines_;
};

}  // namespace orvanta
