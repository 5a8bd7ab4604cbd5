#pragma once

// The station host reached over the local link (LocalFrames.h): the same
// operations, events and failure handling as on the session bus. Host signals
// are read where the add-on yields to the event loop, or while a call waits
// for its reply; those are handed on at the next turn of the event loop, never
// in the middle of the call.

#include "host/HostLinkClient.h"
#include "host/local/LocalFrames.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

class QLocalSocket;
class QTimer;

namespace orvanta {

class LocalHostClient final : public HostLinkClient {
  Q_OBJECT

 public:
  explicit LocalHostClient(QString serverName = hostlink::serverName(), QObject* parent = nullptr);
  ~LocalHostClient() override;

  // Starts `program` (the host beside the add-on) with `arguments` when no
  // host answers, and waits for it a few seconds; false, with lastError()
  // saying why, when it does not come.
  bool startHost(const QString& program, const QStringList& arguments = {});

  // The lists, inline.
  std::int16_t StationLineCount() override;
  std::string StationLine(std::int16_t index) override;
  std::optional<std::vector<std::string>> ObjectLines() override;

 private:
  std::optional<QVariantList> carry(const QString& member, const QVariantList& args) override;
  void sendBatch(std::span<const std::uint8_t> batch) override;
  void tryConnect();
  void send(const hostlink::Frame& frame);
  // Reads what has arrived; a frame the link cannot read closes it.
  void readFrames();
  void handle(const hostlink::Frame& frame);
  void deliverSignals();

  QString serverName_;
  QLocalSocket* socket_ = nullptr;
  QByteArray buffer_;
  std::uint32_t nextSerial_ = 1;
  // The call waiting for its reply, and the reply once it came.
  std::uint32_t waitingFor_ = 0;
  std::optional<hostlink::Frame> reply_;
  std::deque<hostlink::Frame> signals_;
  bool deliveryScheduled_ = false;
  std::uint32_t pingSerial_ = 0;
  QTimer* retryTimer_ = nullptr;
  QStringList stationLines_;
};

}  // namespace orvanta
