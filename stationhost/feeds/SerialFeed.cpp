#include "feeds/SerialFeed.h"

#include <QDebug>
#include <QSerialPort>

#include <utility>

namespace orvanta::host {

namespace {

// FEND, the command "return from KISS", FEND.
const QByteArray kExitKiss("\xc0\xff\xc0", 3);

}  // namespace

SerialKissFeed::SerialKissFeed(SerialChoice choice, QObject* parent)
    : QObject(parent), choice_(std::move(choice)), port_(new QSerialPort(this)) {
  reopen_.setSingleShot(true);
  connect(&reopen_, &QTimer::timeout, this, &SerialKissFeed::open);
  connect(port_, &QSerialPort::readyRead, this, &SerialKissFeed::read);
  // A failed open can report an error here too, but the port is not open then, so open() alone
  // deals with it.
  connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
    // A device that went away reports a resource error, on some systems a
    // read or permission error; whatever ends the port, it is waited for.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !port_->isOpen()) return;
    lost(port_->errorString());
  });
}

SerialKissFeed::~SerialKissFeed() {
  if (port_->isOpen() && choice_.exitKissOnClose) {
    port_->write(kExitKiss);
    // Closing discards unsent bytes, and no event loop turn comes before it to send them, so the
    // exit sequence is waited for, up to half a second.
    port_->waitForBytesWritten(500);
  }
  // Keeps errors raised while closing from reaching lost(), which would start the reopen timer on
  // an object being destroyed.
  port_->disconnect(this);
  port_->close();
}

void SerialKissFeed::start() { open(); }

void SerialKissFeed::open() {
  port_->setPortName(choice_.device);
  port_->setBaudRate(choice_.speed);
  port_->setDataBits(QSerialPort::Data8);
  port_->setParity(QSerialPort::NoParity);
  port_->setStopBits(QSerialPort::OneStop);
  port_->setFlowControl(QSerialPort::NoFlowControl);
  if (!port_->open(QIODevice::ReadWrite)) {
    setStatus(QStringLiteral("Serial TNC: %1: %2; looking for it again every %3 s")
                  .arg(choice_.device, port_->errorString())
                  .arg(kReopenMs / 1000));
    reopen_.start(kReopenMs);
    return;
  }
  decoder_ = aprs::KissDecoder{};
  bytesWithoutPacket_ = 0;
  for (const QString& line : choice_.initLines) {
    if (!line.trimmed().isEmpty()) port_->write(line.trimmed().toLatin1() + '\r');
  }
  setStatus(openStatus());
}

QString SerialKissFeed::openStatus() const {
  return QStringLiteral("Serial TNC: %1 at %2 baud").arg(choice_.device).arg(choice_.speed);
}

void SerialKissFeed::lost(const QString& why) {
  // Closing first lets the later open() succeed, and makes the error handler ignore further errors
  // from this port.
  port_->close();
  setStatus(QStringLiteral("Serial TNC: %1 was lost (%2); looking for it again every %3 s")
                .arg(choice_.device, why)
                .arg(kReopenMs / 1000));
  reopen_.start(kReopenMs);
}

void SerialKissFeed::read() {
  const QByteArray bytes = port_->readAll();
  bytesWithoutPacket_ += bytes.size();
  for (const auto& frame : decoder_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
    // Empty when it is not a UI frame: counted as malformed.
    const auto line = aprs::ax25ToMonitor(frame);
    if (line) bytesWithoutPacket_ = 0;
    emit packet(line.value_or(std::string()), aprs::Origin::Radio);
  }
  // At the wrong speed the bytes are noise; a TNC not in KISS mode sends text.
  QString status = openStatus();
  if (bytesWithoutPacket_ > kBytesWithoutPacket)
    status += QStringLiteral(": bytes arrive but no KISS frame: check the speed and that the TNC is in KISS mode");
  setStatus(status);
}

void SerialKissFeed::setStatus(const QString& status) {
  if (status == status_) return;
  status_ = status;
  qInfo().noquote() << status;
  emit statusChanged(status);
}

}  // namespace orvanta::host
