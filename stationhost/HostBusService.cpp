/*
 * Puts the host model within reach of programs on the D-Bus session bus. Once registerOnBus has
 * succeeded, calls from the bus arrive as slots and are passed to the model, and the model's own
 * signals go out as bus signals. Drawing batches arrive as a byte array or as a sealed file, and
 * both ways meet in drawBytes. The station and object lists can also leave as sealed files, kept
 * until the model's lines version moves on.
 */
#include "HostBusService.h"

#include "HostModel.h"
#include "host/dbus/HostProtocol.h"
#include "host/dbus/SealedBytes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

#include <span>

namespace orvanta::host {

HostBusService::HostBusService(HostModel& model, QObject* parent) : QObject(parent), model_(model) {
  connect(&model_, &HostModel::beacon, this, [this](const StoredStation& s) {
    const QString callsign = QString::fromStdString(s.callsign);
    emit NotifyBeacon(callsign, s.latitudeMinutes, s.longitudeMinutes);
    emit NotifyBeaconData(callsign, s.latitudeMinutes, s.longitudeMinutes, s.speedKnots, s.course, s.altitudeMetres);
  });
  connect(&model_, &HostModel::stationDeleted, this, &HostBusService::NotifyDelete);
  connect(&model_, &HostModel::allStationsDeleted, this, &HostBusService::NotifyDeleteAllStations);
  connect(&model_, &HostModel::closing, this, &HostBusService::UIView32IsClosing);
}

bool HostBusService::registerOnBus(QString& error) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    error = QStringLiteral("No D-Bus session bus: %1").arg(bus.lastError().message());
    return false;
  }
  // The object goes up before the name is claimed, so a client that sees the name appear finds the
  // object already there.
  if (!bus.registerObject(hostbus::kPath, this,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
    error = QStringLiteral("Cannot export %1 on the session bus.").arg(hostbus::kPath);
    return false;
  }
  if (!bus.registerService(hostbus::kService)) {
    error = QStringLiteral("Another station host already holds %1 on this session bus.").arg(hostbus::kService);
    return false;
  }
  return true;
}

QStringList HostBusService::StationLines() { return model_.stationLines(); }

QStringList HostBusService::ObjectLines() { return model_.objectLines(); }

// The member pointer picks which text the model makes, so both lists share this caching. Each is
// tested against the same version number: a file built at version 7 is handed out until
// linesVersion() gives another number.
QDBusUnixFileDescriptor HostBusService::sealedLines(SealedLines& kept, std::string (HostModel::*text)() const) {
  const std::uint64_t version = model_.linesVersion();
  // Validity counts as well as the version, so a failed build is tried again at the next call.
  if (kept.file.isValid() && kept.version == version) return kept.file;
  QString error;
  kept.file = hostbus::sealedFile((model_.*text)(), error);
  kept.version = version;
  // An error reply needs a bus message to answer, which a direct C++ call does not have.
  if (!kept.file.isValid() && calledFromDBus()) sendErrorReply(QDBusError::Failed, error);
  return kept.file;
}

QDBusUnixFileDescriptor HostBusService::StationLinesFile() {
  return sealedLines(stationFile_, &HostModel::stationLinesText);
}

QDBusUnixFileDescriptor HostBusService::ObjectLinesFile() {
  return sealedLines(objectFile_, &HostModel::objectLinesText);
}

bool HostBusService::FindStation(const QString& callsign, double& latitude, double& longitude, double& speed,
                                 short& course, double& altitude) {
  // Counted before the search, so a callsign the model does not know counts too.
  ++lookups_[callsign];
  const auto station = model_.find(callsign);
  // The outputs travel in the reply even when the result is false, so they are set before the
  // early return.
  latitude = longitude = 0.0;
  speed = altitude = -99999.0;
  course = 0;
  if (!station) return false;
  latitude = station->latitudeMinutes;
  longitude = station->longitudeMinutes;
  speed = station->speedKnots;
  course = station->course;
  altitude = station->altitudeMetres;
  return true;
}

void HostBusService::ClearTrackedCallsigns() { model_.clearTrackedCallsigns(); }

short HostBusService::AddTrackedCallsign(const QString& callsign) { return model_.addTrackedCallsign(callsign); }

void HostBusService::ClearDrawings() { model_.clearDrawings(); }

void HostBusService::SetReady(bool ready) { model_.setReady(ready); }

void HostBusService::Draw(const QByteArray& batch) {
  drawBytes(std::string_view(batch.constData(), static_cast<std::size_t>(batch.size())));
}

void HostBusService::DrawFile(const QDBusUnixFileDescriptor& batch) {
  QString error;
  // The view has to live until drawBytes returns, because bytes() does not own what it points at.
  const auto view = hostbus::SealedView::map(batch, error);
  if (!view) {
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Drawing batch file: %1").arg(error));
    return;
  }
  drawBytes(view->bytes());
}

void HostBusService::drawBytes(std::string_view bytes) {
  const auto batch =
      CheckedDrawBatch::check(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // A batch that fails the check is refused whole; the model draws no part of it.
  if (!batch) {
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Malformed drawing batch"));
    return;
  }
  model_.draw(*batch);
}

// On the bus the return value comes first and the reference parameters follow: lines, texts,
// width.
int HostBusService::DrawingCounts(int& texts, short& lineWidth) {
  texts = model_.drawnTexts();
  lineWidth = model_.lineWidth();
  return model_.drawnLines();
}

bool HostBusService::IsReady() { return model_.isReady(); }

// A callsign never asked about gives 0 and adds no entry.
int HostBusService::Lookups(const QString& callsign) { return lookups_.value(callsign); }

int HostBusService::LastDrawingPass(int& texts, int& passes) {
  texts = model_.lastPassTexts();
  passes = model_.drawingPasses();
  return model_.lastPassLines();
}

QList<int> HostBusService::DrawnLineColours(QList<int>& counts) {
  QList<int> colours;
  counts.clear();
  // The two lists run in step: counts[i] belongs to colours[i].
  for (const auto& [colour, count] : model_.lineColours()) {
    colours << colour;
    counts << count;
  }
  return colours;
}

void HostBusService::Quit() { emit quitRequested(); }

}  // namespace orvanta::host
