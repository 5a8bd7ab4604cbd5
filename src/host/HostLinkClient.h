#pragma once

// What the add-on's two links to the station host share: the interface's
// calls and what their replies mean, the host's signals handed on, the state
// of the connection told once at the next turn of the event loop, a late
// host told apart from a gone one, and the drawings batched. A transport (the
// session bus, the local socket) carries one call at a time, reads the lists
// as it best can, and hands on what the host signals.

#include "host/BatchedHostMap.h"
#include "host/HostAutomation.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>
#include <string_view>

namespace orvanta {

class HostLinkClient : public QObject, public HostAutomation, public BatchedHostMap {
  Q_OBJECT

 public:
  bool isConnected() const { return connected_; }
  // The last failure in words, for the user.
  QString lastError() const { return lastError_; }

  // HostAutomation; the lists are the transport's.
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

  // A method of the interface and its reply's arguments, as the interface
  // says they are; nothing when it failed (lastError says why). Drawings
  // queued before it go first.
  std::optional<QVariantList> call(std::string_view member, const QVariantList& args = {});

 protected:
  explicit HostLinkClient(QObject* parent) : QObject(parent) {}

  // The transport's part of a call: nothing when it failed, with lastError_ set.
  virtual std::optional<QVariantList> carry(const QString& member, const QVariantList& args) = 0;

  // A signal of the host, handed on to the add-on if it is one of the
  // interface's with the arguments it has.
  void deliver(const QString& member, const QVariantList& args);

  void setConnected(bool connected);
  // The same for a host that answers late (true), and again (false).
  void setLate(bool late);
  // Whether a call or drawing is dropped for a late host; one that is, is told
  // once the host answers again.
  bool droppedWhileLate();
  void flushLater() override;

  bool connected_ = false;
  bool notifiedConnected_ = false;
  // A call went unanswered: calls fail at once until a ping is answered.
  bool unanswered_ = false;
  bool lastCallFailed_ = false;
  QString lastError_;

 private:
  HostAutomation::Events events_;
  bool notifiedLate_ = false;
  bool missedWhileLate_ = false;
};

}  // namespace orvanta
