#pragma once

// Packets from the network: a software TNC's KISS port over TCP, an AGW
// packet engine's port, or an APRS-IS server. Both reconnect with a growing back-off when the other side
// goes away, and report what they are doing in words for the window.

#include "aprs/AprsDecoder.h"
#include "aprs/Agw.h"
#include "aprs/AprsIsLines.h"
#include "aprs/Kiss.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class QTcpSocket;

namespace orvanta::host {

class NetworkFeed : public QObject {
  Q_OBJECT

 public:
  NetworkFeed(QString host, int port, QObject* parent = nullptr);
  ~NetworkFeed() override;
  void start();
  QString status() const { return status_; }
  // A connection that brings nothing for this long is taken as dead and
  // made again; 0 waits for ever (a radio channel may be quiet for hours).
  void setSilenceLimit(std::chrono::milliseconds limit);
  // After this long with nothing heard the status says so, and the
  // connection stays; 0 says nothing.
  void setQuietNotice(std::chrono::milliseconds after);
  // A radio channel quiet for this long is said to be (KISS, AGW).
  static constexpr std::chrono::minutes kRadioQuietNotice{10};

 signals:
  void packet(const std::string& monitorLine, orvanta::aprs::Origin origin);
  void statusChanged(const QString& status);

 protected:
  virtual void onConnected() = 0;
  virtual void onData(const QByteArray& bytes) = 0;
  virtual QString name() const = 0;
  QTcpSocket& socket() { return *socket_; }
  QString address() const { return QStringLiteral("%1:%2").arg(host_).arg(port_); }
  void setStatus(const QString& status);
  // Data arrived: once this connection ends, the back-off starts afresh. A
  // packet ends the quiet too; the engine's other news does not.
  void heard(bool packet = true);
  // The status says the feed has been quiet.
  bool saidQuiet() const { return !beforeQuiet_.isEmpty(); }
  // Closes the connection for `why` and makes it again after the back-off.
  void drop(const QString& why);
  // The same for a fault in what the other side sent: whatever it sent
  // before, each try after a fault waits longer.
  void fault(const QString& why);

 private:
  void connectNow();
  void retryLater(const QString& why);

  static constexpr int kFirstBackoffMs = 1000;
  static constexpr int kMaxBackoffMs = 60000;

  QString host_;
  int port_;
  QTcpSocket* socket_;
  QTimer retry_;
  QTimer silence_;
  QTimer quiet_;
  // The status before it said the feed was quiet, to go back to.
  QString beforeQuiet_;
  QString closeReason_;
  int backoffMs_ = kFirstBackoffMs;
  bool heardSinceConnect_ = false;
  bool faulted_ = false;
  QString status_;
};

// KISS over TCP from a software TNC (direwolf, soundmodem, ...).
class KissFeed : public NetworkFeed {
  Q_OBJECT

 public:
  KissFeed(QString host, int port, QObject* parent = nullptr);

 protected:
  void onConnected() override;
  void onData(const QByteArray& bytes) override;
  QString name() const override { return QStringLiteral("KISS TNC"); }

 private:
  aprs::KissDecoder decoder_;
};

// An AGW packet engine (direwolf's port 8000, the Windows sound-card modems):
// raw frames asked for once connected, from every radio port it has. Its
// version is asked for now and then: an engine that does not answer by the
// next time is left and called again.
class AgwFeed : public NetworkFeed {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kProbeInterval{60000};

  AgwFeed(QString host, int port, QObject* parent = nullptr);
  void setProbeInterval(std::chrono::milliseconds interval) { probe_.setInterval(interval); }

 protected:
  void onConnected() override;
  void onData(const QByteArray& bytes) override;
  QString name() const override { return QStringLiteral("AGW"); }

 private:
  void probe();

  aprs::AgwReader reader_;
  QTimer probe_;
  bool versionAsked_ = false;
};

// gpsd, for a home that moves with the station (a car): each fix becomes
// the home; without one the last stays, and the status says how old it is.
class GpsdFeed : public NetworkFeed {
  Q_OBJECT

 public:
  // A report line longer than this is dropped (gpsd's are a few KB at most).
  static constexpr qsizetype kMaxLine = 65536;

  using NetworkFeed::NetworkFeed;

 signals:
  void fixed(double latitude, double longitude);

 protected:
  void onConnected() override;
  void onData(const QByteArray& bytes) override;
  QString name() const override { return QStringLiteral("gpsd"); }

 private:
  void report(const QByteArray& line);

  QByteArray line_;
  bool overlong_ = false;
  qint64 lastFixAt_ = 0;
};

// An APRS-IS server: a login line, then one packet per line; lines starting
// with "#" are the server's own and are not packets.
class AprsIsFeed : public NetworkFeed {
  Q_OBJECT

 public:
  // Servers send a "#" line about every 20 s whatever the filter lets through.
  static constexpr std::chrono::minutes kSilenceLimit{3};

  AprsIsFeed(QString host, int port, QString callsign, QString passcode, QString filter, QObject* parent = nullptr);

  // The login line as sent, with the passcode masked: safe to log or show.
  QString maskedLogin() const;

 protected:
  void onConnected() override;
  void onData(const QByteArray& bytes) override;
  QString name() const override { return QStringLiteral("APRS-IS"); }

 private:
  QByteArray loginLine(bool masked) const;

  QString callsign_;
  QString passcode_;
  QString filter_;
  aprs::AprsIsLines lines_;
};

}  // namespace orvanta::host
