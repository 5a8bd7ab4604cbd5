/*
 * Carries calls and signals between the session bus and HostCalls. A method call enters
 * handleMessage(), which serves the two list files and the drawing file itself and passes other
 * known members to HostCalls::answer(), sending back the values or the refusal. In the other
 * direction, HostCalls::signalled becomes a bus signal. One member table drives both the
 * introspection text and the check for unknown names. The caller of the latest accepted SetReady
 * is watched, so that its leaving the bus reaches HostCalls::peerGone().
 */
#include "link/HostBusService.h"

#include "host/dbus/SealedBytes.h"
#include "hostlink/HostProtocol.h"
#include "link/HostCalls.h"
#include "store/HostModel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

#include <span>

namespace orvanta::host {

namespace {

// A type letter of the interface as the bus writes it.
QString busType(char type) {
  switch (type) {
    case 'y': return QStringLiteral("ay");
    case 'S': return QStringLiteral("as");
    case 'I': return QStringLiteral("ai");
    default: return QString(QLatin1Char(type));
  }
}

// Makes one arg element per type letter: with direction "in", the types "yd" give an ay argument
// and a d argument, both marked in. Signals pass null, which leaves the direction attribute out.
QString arguments(std::string_view types, const char* direction) {
  QString xml;
  for (const char type : types) {
    xml += QStringLiteral("<arg type=\"%1\"%2/>")
               .arg(busType(type),
                    direction ? QStringLiteral(" direction=\"%1\"").arg(QLatin1String(direction)) : QString());
  }
  return xml;
}

QString text(std::string_view view) { return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())); }

}  // namespace

HostBusService::HostBusService(HostCalls& calls, HostModel& model, QObject* parent)
    : QDBusVirtualObject(parent),
      calls_(calls),
      model_(model),
      readyPeer_(new QDBusServiceWatcher(QString(), QDBusConnection::sessionBus(),
                                         QDBusServiceWatcher::WatchForUnregistration, this)) {
  connect(readyPeer_, &QDBusServiceWatcher::serviceUnregistered, this,
          [this](const QString& name) { calls_.peerGone(name); });
  connect(&calls_, &HostCalls::signalled, this, [](const QString& member, const QVariantList& args) {
    QDBusMessage signal = QDBusMessage::createSignal(hostlink::kBusPath, hostlink::kBusInterface, member);
    signal.setArguments(args);
    QDBusConnection::sessionBus().send(signal);
  });
}

bool HostBusService::registerOnBus(QString& error) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    error = QStringLiteral("No D-Bus session bus: %1").arg(bus.lastError().message());
    return false;
  }
  // The object is exported before the name is claimed, so a client that sees the name appear finds
  // the object already there.
  if (!bus.registerVirtualObject(hostlink::kBusPath, this)) {
    error = QStringLiteral("Cannot export %1 on the session bus.").arg(hostlink::kBusPath);
    return false;
  }
  if (!bus.registerService(hostlink::kBusService)) {
    error = QStringLiteral("Another station host already holds %1 on this session bus.").arg(hostlink::kBusService);
    return false;
  }
  return true;
}

QString HostBusService::introspect(const QString&) const {
  QString xml = QStringLiteral("<interface name=\"%1\">").arg(hostlink::kBusInterface);
  for (const hostlink::Member& m : hostlink::kMembers) {
    if (m.signal) {
      xml += QStringLiteral("<signal name=\"%1\">%2</signal>").arg(text(m.name), arguments(m.in, nullptr));
    } else {
      xml += QStringLiteral("<method name=\"%1\">%2%3</method>")
                 .arg(text(m.name), arguments(m.in, "in"), arguments(m.out, "out"));
    }
  }
  return xml + QStringLiteral("</interface>");
}

QDBusUnixFileDescriptor HostBusService::sealedLines(SealedLines& kept, std::string (HostModel::*lines)() const,
                                                    QString& error) {
  const std::uint64_t version = model_.linesVersion();
  // The version alone is not enough: an invalid file is never handed out again, so a failed
  // attempt is repeated on the next call even when the lists have not changed.
  if (kept.file.isValid() && kept.version == version) return kept.file;
  kept.file = hostbus::sealedFile((model_.*lines)(), error);
  kept.version = version;
  return kept.file;
}

// True means a reply was sent here, an error reply included; false leaves the message to Qt's
// D-Bus layer.
bool HostBusService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  if (message.type() != QDBusMessage::MethodCallMessage ||
      message.interface() != QLatin1String(hostlink::kBusInterface)) {
    return false;
  }
  const QString member = message.member();
  const QVariantList args = message.arguments();
  const auto reply = [&](const QVariantList& values) { connection.send(message.createReply(values)); };
  const auto refuse = [&](QDBusError::ErrorType type, const QString& why) {
    connection.send(message.createErrorReply(type, why));
  };
  QString error;
  if (member == QLatin1String("StationLinesFile") || member == QLatin1String("ObjectLinesFile")) {
    const bool stations = member == QLatin1String("StationLinesFile");
    const auto file = sealedLines(stations ? stationFile_ : objectFile_,
                                  stations ? &HostModel::stationLinesText : &HostModel::objectLinesText, error);
    file.isValid() ? reply({QVariant::fromValue(file)}) : refuse(QDBusError::Failed, error);
    return true;
  }
  // A DrawFile call without exactly one descriptor skips this branch and meets the general checks
  // below.
  if (member == QLatin1String("DrawFile") && args.size() == 1 && args[0].canConvert<QDBusUnixFileDescriptor>()) {
    const auto view = hostbus::SealedView::map(qvariant_cast<QDBusUnixFileDescriptor>(args[0]), error);
    if (!view) {
      refuse(QDBusError::InvalidArgs, QStringLiteral("Drawing batch file: %1").arg(error));
      return true;
    }
    // These bytes lie in the mapped file, so view has to live until draw() returns.
    const std::string_view bytes = view->bytes();
    error = calls_.draw(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    error.isEmpty() ? reply({}) : refuse(QDBusError::InvalidArgs, error);
    return true;
  }
  // A name missing from the table gets UnknownMethod. A known name with wrong arguments, or the
  // name of a signal, passes here and gets InvalidArgs through HostCalls::answer().
  if (!hostlink::member(member.toStdString())) {
    refuse(QDBusError::UnknownMethod, QStringLiteral("No method %1 in %2").arg(member, hostlink::kBusInterface));
    return true;
  }
  const HostCalls::Answer answer = calls_.answer(member, args, message.service());
  if (member == QLatin1String("SetReady") && answer.refused.isEmpty()) {
    // This replaces the watched name, so only the latest caller is watched. It happens for
    // SetReady(false) too; that caller's later departure changes nothing, since HostCalls has
    // already forgotten the peer.
    readyPeer_->setWatchedServices({message.service()});
    // Gone before the watch began: the bus will not say so.
    if (!connection.interface()->isServiceRegistered(message.service())) calls_.peerGone(message.service());
  }
  answer.refused.isEmpty() ? reply(answer.args) : refuse(QDBusError::InvalidArgs, answer.refused);
  // Emitted after the reply is sent, so that the caller gets its answer before the host is asked
  // to end.
  if (answer.quit) emit calls_.quitRequested();
  return true;
}

}  // namespace orvanta::host
