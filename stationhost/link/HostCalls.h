#pragma once

// The host's side of the add-on's interface, whichever link carried the
// call: what each method answers from the model, with its look-ups and
// not-found values, and the model's events as the interface's signals. The
// session bus and the local socket only carry.

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <span>

namespace orvanta::host {

class HostModel;

class HostCalls : public QObject {
  Q_OBJECT

 public:
  explicit HostCalls(HostModel& model, QObject* parent = nullptr);

  struct Answer {
    QVariantList args;
    QString refused;    // why the call was refused; empty when answered
    bool quit = false;  // the host ends once the reply is on its way
  };
  // The reply to a method of the interface; a link's own methods (the
  // sealed files) are the link's. `peer` names the caller on its link.
  Answer answer(const QString& member, const QVariantList& args, const QString& peer = {});
  // A peer has gone (its bus name vanished, its socket closed): the add-on
  // that said it was ready through it no longer is, nor tracks anything.
  void peerGone(const QString& peer);
  // A drawing batch: empty when drawn, else why not.
  QString draw(std::span<const std::uint8_t> bytes);
  // The map's own signals, told to every peer.
  void mapHasChanged() { emit signalled(QStringLiteral("MapHasChanged"), {}); }
  void mapRedrawn() { emit signalled(QStringLiteral("MapRedrawn"), {}); }

 signals:
  // A signal of the interface, for every peer of every link.
  void signalled(const QString& member, const QVariantList& args);
  void quitRequested();

 private:
  HostModel& model_;
  QHash<QString, int> lookups_;
  QString readyPeer_;
};

}  // namespace orvanta::host
