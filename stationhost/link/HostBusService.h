#pragma once

// The station host's interface carried on the D-Bus session bus
// (docs/host-protocol.md): calls go to HostCalls, its signals onto the bus,
// and the methods introspection lists are the interface's own table. The
// bus's own part is the sealed files: a large list or drawing pass travels
// as a sealed memory file whose descriptor rides on the bus.

#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QString>

#include <cstdint>
#include <string>

namespace orvanta::host {

class HostCalls;
class HostModel;

class HostBusService : public QDBusVirtualObject {
  Q_OBJECT

 public:
  HostBusService(HostCalls& calls, HostModel& model, QObject* parent = nullptr);

  // Claims the bus name and exports the object; false with a reason when
  // there is no bus or another host holds the name.
  bool registerOnBus(QString& error);

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  // A list's file is kept while the lists stay as they are: a sealed file
  // cannot change, so every reader may be handed the same one.
  struct SealedLines {
    std::uint64_t version = 0;
    QDBusUnixFileDescriptor file;
  };
  // The file, or the reason it could not be made.
  QDBusUnixFileDescriptor sealedLines(SealedLines& kept, std::string (HostModel::*text)() const, QString& error);

  HostCalls& calls_;
  HostModel& model_;
  // The bus name of the add-on that said it was ready: the bus says when it goes.
  QDBusServiceWatcher* readyPeer_;
  SealedLines stationFile_;
  SealedLines objectFile_;
};

}  // namespace orvanta::host
