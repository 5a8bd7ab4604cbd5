/*
 * Turns host operations into checked calls over a transport, and the host's signals into the
 * add-on's callbacks. Requests go through call(), which flushes queued drawings, lets carry() do
 * the exchange and checks the reply's types; signals enter through deliver(). Connected and late
 * states are recorded at once but announced from a zero timer, which compares them with what was
 * last announced.
 */
#include "host/HostLinkClient.h"

#include "hostlink/HostValues.h"

#include <QTimer>

namespace orvanta {

namespace {

// An event nobody registered for is skipped, as calling an empty std::function would throw.
template <typename F, typename... Args>
void fire(const F& handler, Args&&... args) {
  if (handler) handler(std::forward<Args>(args)...);
}

}  // namespace

std::optional<QVariantList> HostLinkClient::call(std::string_view member, const QVariantList& args) {
  flushDrawings();
  const hostlink::Member* m = hostlink::member(member);
  const QString name = QString::fromUtf8(member.data(), static_cast<qsizetype>(member.size()));
  // Assumed failed until the reply has passed its check, so reachable() is false after a malformed
  // answer even while connected.
  lastCallFailed_ = true;
  auto reply = carry(name, args);
  if (!reply) return std::nullopt;
  if (!m || !hostlink::argumentsAre(*reply, m->out)) {
    lastError_ = QStringLiteral("The station host answered %1 with values it does not give.").arg(name);
    return std::nullopt;
  }
  lastCallFailed_ = false;
  setConnected(true);
  return reply;
}

bool HostLinkClient::FindStation(HostStation& station) {
  const auto reply = call("FindStation", {QString::fromStdString(station.Callsign)});
  // at(0) relies on call() having checked the reply's arguments. False covers both a failed call
  // and an unknown station; reachable() tells them apart.
  if (!reply || !reply->at(0).toBool()) return false;
  hostlink::readStation(*reply, station);
  return true;
}

void HostLinkClient::ClearTrackedCallsigns() { call("ClearTrackedCallsigns"); }

std::int16_t HostLinkClient::AddTrackedCallsign(const std::string& callsign) {
  const auto reply = call("AddTrackedCallsign", {QString::fromStdString(callsign)});
  return reply ? reply->constFirst().value<short>() : std::int16_t{0};
}

// Queued drawings belong before the clear; call() sends them first.
void HostLinkClient::ClearDrawings() { call("ClearDrawings"); }

void HostLinkClient::SetReady(bool ready) { call("SetReady", {ready}); }

void HostLinkClient::deliver(const QString& name, const QVariantList& a) {
  const hostlink::Member* m = hostlink::member(name.toStdString());
  // The indexing below depends on this check; a signal with other arguments is dropped silently.
  if (!m || !m->signal || !hostlink::argumentsAre(a, m->in)) return;
  if (m->name == "NotifyBeacon") {
    fire(events_.NotifyBeacon, a[0].toString().toStdString(), static_cast<float>(a[1].toDouble()),
         static_cast<float>(a[2].toDouble()));
  } else if (m->name == "NotifyBeaconData") {
    HostStation station;
    station.Callsign = a[0].toString().toStdString();
    hostlink::readStation(a, station);
    fire(events_.NotifyBeaconData, station);
  } else if (m->name == "NotifyDelete") {
    fire(events_.NotifyDelete, a[0].toString().toStdString());
  } else if (m->name == "NotifyDeleteAllStations") {
    fire(events_.NotifyDeleteAllStations);
  } else if (m->name == "UIView32IsClosing") {
    fire(events_.UIView32IsClosing);
  } else if (m->name == "MapHasChanged") {
    fire(mapEvents_.MapHasChanged);
  } else if (m->name == "MapRedrawn") {
    fire(mapEvents_.MapRedrawn);
  }
}

void HostLinkClient::setLate(bool late) {
  if (unanswered_ == late) return;
  unanswered_ = late;
  // The state is compared when the timer fires, so a host late and back within one turn causes no
  // AnswersLate, yet calls dropped in between are still reported.
  QTimer::singleShot(0, this, [this] {
    if (notifiedLate_ != unanswered_) {
      notifiedLate_ = unanswered_;
      fire(events_.AnswersLate, unanswered_);
    }
    if (!unanswered_ && missedWhileLate_) {
      // Cleared before the handler runs, so a drop during the handler is kept for the next report.
      missedWhileLate_ = false;
      fire(events_.MissedWhileLate);
    }
  });
}

// Asking also records the loss, so call it only where the call or drawing is really given up when
// it returns true.
bool HostLinkClient::droppedWhileLate() {
  if (unanswered_) missedWhileLate_ = true;
  return unanswered_;
}

void HostLinkClient::setConnected(bool connected) {
  if (connected_ == connected) return;
  connected_ = connected;
  // A host found again is told everything anew.
  if (connected) {
    lastError_.clear();
    missedWhileLate_ = false;
  }
  // Said at the next turn of the event loop, where the add-on expects events,
  // never in the middle of the call that noticed it.
  QTimer::singleShot(0, this, [this] {
    // A link lost and regained before this runs is not announced.
    if (notifiedConnected_ == connected_) return;
    notifiedConnected_ = connected_;
    fire(events_.ConnectionChanged, connected_);
  });
}

// Drawings queued until control returns to the event loop can share one flush; call() flushes by
// itself and does not wait for this.
void HostLinkClient::flushLater() {
  QTimer::singleShot(0, this, [this] { flushDrawings(); });
}

}  // namespace orvanta
