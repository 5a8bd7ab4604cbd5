#pragma once

// A TNC on a serial port speaking KISS: a USB or Bluetooth (rfcomm) TNC, a
// radio with a KISS TNC inside, or a pseudo-terminal. Optional text lines go
// first to put a radio's TNC into KISS mode; the KISS "exit" goes on close
// where asked for. A port that vanishes (cable pulled, Bluetooth lost) is
// said in the status and opened again when it comes back.

#include "aprs/AprsDecoder.h"
#include "aprs/Kiss.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QSerialPort;

namespace orvanta::host {

struct SerialChoice {
  QString device;
  int speed = 9600;
  QStringList initLines;
  bool exitKissOnClose = false;
};

class SerialKissFeed : public QObject {
  Q_OBJECT

 public:
  // How often a port that is not there is looked for.
  static constexpr int kReopenMs = 2000;
  // Bytes with no packet in them, three of the longest frames' worth, before
  // the status says that the speed or the TNC's mode is wrong.
  static constexpr qsizetype kBytesWithoutPacket = 3 * 330;

  explicit SerialKissFeed(SerialChoice choice, QObject* parent = nullptr);
  ~SerialKissFeed() override;
  void start();
  QString status() const { return status_; }

 signals:
  void packet(const std::string& monitorLine, orvanta::aprs::Origin origin);
  void statusChanged(const QString& status);

 private:
  void open();
  void lost(const QString& why);
  void read();
  void setStatus(const QString& status);
  QString openStatus() const;

  SerialChoice choice_;
  QSerialPort* port_;
  QTimer reopen_;
  aprs::KissDecoder decoder_;
  // Since the port opened or the last packet.
  qsizetype bytesWithoutPacket_ = 0;
  QString status_;
};

}  // namespace orvanta::host
