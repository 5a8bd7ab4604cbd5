/*
 * Answers the interface's methods from the model and turns the model's events into interface
 * signals, without knowing which link carries them. A link passes each call to answer(), which
 * checks it against the member table, runs the matching branch and returns values, a refusal or a
 * quit flag for the link to act on. SetReady records the calling peer, and peerGone() uses that
 * record to undo the ready state when the peer leaves.
 */
#include "link/HostCalls.h"

#include "common/StageTrace.h"
#include "host/DrawBatch.h"
#include "hostlink/HostValues.h"
#include "store/HostModel.h"

namespace orvanta::host {

namespace {

// The six values of FindStation's reply and NotifyBeaconData, after the
// found flag or the callsign.
QVariantList stationValues(QVariant first, const StoredStation* s) {
  // Without a station the list keeps its length and types: an unsuccessful FindStation yields
  // false, 0, 0, kNoValue, 0, kNoValue. The course is wrapped as a short because a plain int would
  // travel as a different type.
  const double none = hostlink::kNoValue;
  if (!s) return {first, 0.0, 0.0, none, QVariant::fromValue<short>(0), none};
  return {first,
          double(s->latitudeMinutes),
          double(s->longitudeMinutes),
          double(s->speedKnots),
          QVariant::fromValue<short>(s->course),
          double(s->altitudeMetres)};
}

}  // namespace

HostCalls::HostCalls(HostModel& model, QObject* parent) : QObject(parent), model_(model) {
  connect(&model_, &HostModel::beacon, this, [this](const StoredStation& s) {
    trace::mark("host", s.callsign);
    const QString callsign = QString::fromStdString(s.callsign);
    emit signalled(QStringLiteral("NotifyBeacon"), {callsign, double(s.latitudeMinutes), double(s.longitudeMinutes)});
    emit signalled(QStringLiteral("NotifyBeaconData"), stationValues(callsign, &s));
  });
  connect(&model_, &HostModel::stationDeleted, this,
          [this](const QString& callsign) { emit signalled(QStringLiteral("NotifyDelete"), {callsign}); });
  connect(&model_, &HostModel::allStationsDeleted, this,
          [this] { emit signalled(QStringLiteral("NotifyDeleteAllStations"), {}); });
  connect(&model_, &HostModel::closing, this, [this] { emit signalled(QStringLiteral("UIView32IsClosing"), {}); });
}

QString HostCalls::draw(std::span<const std::uint8_t> bytes) {
  // The model receives only a batch that passed the check, so a malformed one draws nothing at
  // all.
  const auto batch = CheckedDrawBatch::check(bytes);
  if (!batch) return QStringLiteral("Malformed drawing batch");
  model_.draw(*batch);
  return {};
}

HostCalls::Answer HostCalls::answer(const QString& name, const QVariantList& a, const QString& peer) {
  Answer out;
  const std::string member = name.toStdString();
  const hostlink::Member* m = hostlink::member(member);
  // The branches below index a[0] without looking at the size; they rely on this comparison of the
  // arguments with the member's declared types.
  if (!m || m->signal || m->busOnly || !hostlink::argumentsAre(a, m->in)) {
    out.refused = QStringLiteral("No method %1 with these arguments").arg(name);
    return out;
  }
  if (member == "StationLines") {
    out.args = {model_.stationLines()};
  } else if (member == "ObjectLines") {
    out.args = {model_.objectLines()};
  } else if (member == "FindStation") {
    const QString callsign = a[0].toString();
    // Counted before the search, so misses count too: two FindStation calls for an unknown
    // callsign make Lookups return 2. A callsign never looked up returns 0.
    ++lookups_[callsign];
    const auto station = model_.find(callsign);
    out.args = stationValues(station.has_value(), station ? &*station : nullptr);
  } else if (member == "ClearTrackedCallsigns") {
    model_.clearTrackedCallsigns();
  } else if (member == "AddTrackedCallsign") {
    out.args = {QVariant::fromValue<short>(model_.addTrackedCallsign(a[0].toString()))};
  } else if (member == "ClearDrawings") {
    model_.clearDrawings();
  } else if (member == "SetReady") {
    model_.setReady(a[0].toBool());
    readyPeer_ = a[0].toBool() ? peer : QString();
  } else if (member == "Draw") {
    const QByteArray bytes = a[0].toByteArray();
    out.refused = draw(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
  } else if (member == "DrawingCounts") {
    out.args = {model_.drawnLines(), model_.drawnTexts(), QVariant::fromValue<short>(model_.lineWidth())};
  } else if (member == "LastDrawingPass") {
    out.args = {model_.lastPassLines(), model_.lastPassTexts(), model_.drawingPasses()};
  } else if (member == "DrawnLineColours") {
    QList<int> colours;
    QList<int> counts;
    for (const auto& [colour, count] : model_.lineColours()) {
      colours << colour;
      counts << count;
    }
    // The two lists run in parallel: the count at index 2 belongs to the colour at index 2. Each
    // is wrapped whole, so the reply has two arguments.
    out.args = {QVariant::fromValue(colours), QVariant::fromValue(counts)};
  } else if (member == "IsReady") {
    out.args = {model_.isReady()};
  } else if (member == "Lookups") {
    out.args = {lookups_.value(a[0].toString())};
  } else if (member == "Quit") {
    // Only a flag is set here; the link emits quitRequested() itself once it has sent the reply.
    out.quit = true;
  }
  return out;
}

void HostCalls::peerGone(const QString& peer) {
  // With no ready peer readyPeer_ is empty, so an empty name would match it without the first
  // test. Other peers may leave without effect, and a repeated report for the same peer does
  // nothing because the record is cleared.
  if (peer.isEmpty() || peer != readyPeer_) return;
  readyPeer_.clear();
  model_.setReady(false);
  model_.clearTrackedCallsigns();
}

}  // namespace orvanta::host
