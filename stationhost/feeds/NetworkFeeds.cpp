/*
 * Holds a TCP connection for each feed and turns what arrives into monitor lines or, for gpsd,
 * into home positions. The base class owns the socket, the timers and the status; a derived class
 * greets the other side in onConnected() and cuts up the stream in onData(). It calls heard() as
 * data arrives, which restarts the watch timers and lets the back-off start afresh. A lost or
 * failed connection leads to retryLater(), whose timer calls connectNow(). Each onConnected()
 * resets the parser, since a piece left from the old connection must not join the new stream.
 */
#include "feeds/NetworkFeeds.h"

#include "feeds/GpsdFix.h"

#include <QDateTime>
#include <QDebug>
#include <QTcpSocket>

#include <utility>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace orvanta::host {

namespace {

// A peer whose machine lost its power sends nothing, not even a close: the
// system asks after a minute of quiet, and ends the link after three more
// unanswered tries.
void keepAlive(QTcpSocket& socket) {
  socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
  // The descriptor exists only once the socket is connected, hence the call from the connected
  // handler.
  const int fd = static_cast<int>(socket.socketDescriptor());
  // A dead peer is noticed about 60 + 3 × 10 = 90 s after its last sign of life.
  const int idle = 60, interval = 10, count = 3;
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
#endif
}

}  // namespace

NetworkFeed::NetworkFeed(QString host, int port, QObject* parent)
    : QObject(parent), host_(std::move(host)), port_(port), socket_(new QTcpSocket(this)) {
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, &NetworkFeed::connectNow);
  quiet_.setSingleShot(true);
  connect(&quiet_, &QTimer::timeout, this, [this] {
    if (socket_->state() != QAbstractSocket::ConnectedState) return;
    // Whole units only: 600 s reads "10 min", 90 s reads "90 s" and 150 s reads "2 min".
    const qint64 seconds = quiet_.interval() / 1000;
    // Kept before setStatus() overwrites it; heard() puts it back with the next packet.
    beforeQuiet_ = status_;
    setStatus(status_ + (seconds >= 120 ? QStringLiteral("; nothing heard for %1 min").arg(seconds / 60)
                                        : QStringLiteral("; nothing heard for %1 s").arg(seconds)));
  });
  silence_.setSingleShot(true);
  connect(&silence_, &QTimer::timeout, this,
          [this] { drop(QStringLiteral("nothing heard for %1 s").arg(silence_.interval() / 1000)); });
  connect(socket_, &QTcpSocket::connected, this, [this] {
    setStatus(QStringLiteral("%1: connected to %2:%3").arg(name(), host_).arg(port_));
    keepAlive(*socket_);
    // Started on connecting, not on the first data, so a server that accepts and then says nothing
    // is dropped too.
    if (silence_.interval() > 0) silence_.start();
    if (quiet_.interval() > 0) quiet_.start();
    onConnected();
  });
  connect(socket_, &QTcpSocket::readyRead, this, [this] { onData(socket_->readAll()); });
  connect(socket_, &QTcpSocket::disconnected, this, [this] {
    silence_.stop();
    quiet_.stop();
    beforeQuiet_.clear();
    // drop() leaves its reason here before closing. Taking it out keeps a later, ordinary close
    // from repeating it.
    retryLater(closeReason_.isEmpty() ? QStringLiteral("connection closed") : std::exchange(closeReason_, {}));
  });
  // A failed connection attempt gives an error but no disconnected signal, so it is retried from
  // here. While still connected, the disconnected handler does it.
  connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
    if (socket_->state() != QAbstractSocket::ConnectedState) retryLater(socket_->errorString());
  });
}

NetworkFeed::~NetworkFeed() {
  // abort() would emit disconnected, and its handler reaches name(), which is pure virtual once
  // the derived part is gone. So the signals are cut first.
  socket_->disconnect(this);
  socket_->abort();
}

// Not to be called from this class's constructor: connectNow() needs the derived name().
void NetworkFeed::start() { connectNow(); }

void NetworkFeed::setSilenceLimit(std::chrono::milliseconds limit) {
  silence_.setInterval(limit);
  // An interval of 0 means off here, but a running QTimer with 0 would fire at once.
  if (limit.count() == 0) silence_.stop();
}

void NetworkFeed::setQuietNotice(std::chrono::milliseconds after) {
  quiet_.setInterval(after);
  if (after.count() == 0) quiet_.stop();
}

// The silence timer restarts for anything heard, the quiet timer for packets only. So an engine
// that answers but hears no radio keeps its connection and still gets the quiet notice.
void NetworkFeed::heard(bool packet) {
  heardSinceConnect_ = true;
  if (silence_.interval() > 0 && socket_->state() == QAbstractSocket::ConnectedState) silence_.start();
  if (!packet) return;
  if (quiet_.interval() > 0 && socket_->state() == QAbstractSocket::ConnectedState) quiet_.start();
  if (!beforeQuiet_.isEmpty()) setStatus(std::exchange(beforeQuiet_, {}));
}

void NetworkFeed::drop(const QString& why) {
  closeReason_ = why;
  socket_->abort();
  // If abort() emitted disconnected, the retry is already running and this call does nothing.
  // During a connection attempt it is the one that starts it.
  retryLater(std::exchange(closeReason_, {}));  // where closing told nobody
}

void NetworkFeed::fault(const QString& why) {
  // Set before drop(), because retryLater() reads and clears it on the way.
  faulted_ = true;
  drop(why);
}

void NetworkFeed::connectNow() {
  setStatus(QStringLiteral("%1: connecting to %2:%3").arg(name(), host_).arg(port_));
  // connectToHost() needs an unconnected socket.
  socket_->abort();
  socket_->connectToHost(host_, static_cast<quint16>(port_));
}

void NetworkFeed::retryLater(const QString& why) {
  // One failure can arrive by several signals; the first sets the reason and the wait, and the
  // others must not double the back-off.
  if (retry_.isActive()) return;
  // A connection that brought data starts again at 1 s, unless it ended in a fault: otherwise a
  // peer that sends garbage would be called every second.
  if (heardSinceConnect_ && !faulted_) backoffMs_ = kFirstBackoffMs;
  heardSinceConnect_ = faulted_ = false;
  setStatus(QStringLiteral("%1: %2; trying again in %3 s").arg(name(), why).arg(backoffMs_ / 1000));
  retry_.start(backoffMs_);
  // Doubled for the next time: 1, 2, 4, 8, 16, 32 and then 60 s, as 64 is over the limit.
  backoffMs_ = std::min(backoffMs_ * 2, kMaxBackoffMs);
}

// The text goes to the log as well as the window, so no secret may be in it. A repeated text is
// dropped, which keeps AGW's regular version answers from logging the same line.
void NetworkFeed::setStatus(const QString& status) {
  if (status == status_) return;
  status_ = status;
  qInfo().noquote() << status;
  emit statusChanged(status);
}

KissFeed::KissFeed(QString host, int port, QObject* parent) : NetworkFeed(std::move(host), port, parent) {
  setQuietNotice(kRadioQuietNotice);
}

void KissFeed::onConnected() { decoder_ = aprs::KissDecoder{}; }

void KissFeed::onData(const QByteArray& bytes) {
  for (const auto& frame : decoder_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
    // Called for each whole data frame, even one that is no UI frame: it shows that the TNC is
    // alive and hearing.
    heard();
    // Empty when it is not a UI frame: counted as malformed.
    emit packet(aprs::ax25ToMonitor(frame).value_or(std::string()), aprs::Origin::Radio);
  }
}

AgwFeed::AgwFeed(QString host, int port, QObject* parent) : NetworkFeed(std::move(host), port, parent) {
  setQuietNotice(kRadioQuietNotice);
  probe_.setInterval(kProbeInterval);
  connect(&probe_, &QTimer::timeout, this, &AgwFeed::probe);
}

void AgwFeed::onConnected() {
  reader_ = aprs::AgwReader{};
  // Raw frames, then the version: engines answer in order, so its answer
  // says the raw frames are on.
  socket().write(QByteArray::fromStdString(aprs::agwRequest('k') + aprs::agwRequest('R')));
  // The version request above counts as the first probe, so an engine that never answers is
  // dropped at the first tick.
  versionAsked_ = true;
  probe_.start();
}

// Each tick asks, and the next one checks. An engine that hangs just after an answer is asked
// within 60 s and dropped 60 s later.
void AgwFeed::probe() {
  // Losing the connection does not stop the timer; it stops itself here, and onConnected() starts
  // it again.
  if (socket().state() != QAbstractSocket::ConnectedState) {
    probe_.stop();
    return;
  }
  // A machine that lost its power, or an engine that hangs, never answers.
  if (versionAsked_) {
    probe_.stop();
    drop(QStringLiteral("the engine does not answer"));
    return;
  }
  socket().write(QByteArray::fromStdString(aprs::agwRequest('R')));
  versionAsked_ = true;
}

void AgwFeed::onData(const QByteArray& bytes) {
  for (const auto& message :
       reader_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
    heard(message.kind == 'K');
    if (message.kind == 'R') {
      versionAsked_ = false;
      // Setting the status during a quiet spell would wipe out the notice while beforeQuiet_ still
      // holds the old text.
      if (!saidQuiet()) setStatus(QStringLiteral("%1: hearing every radio port of %2").arg(name(), address()));
    }
    const auto frame = aprs::agwRawFrame(message);
    if (!frame) continue;  // the engine's other news
    // Empty when it is not a UI frame: counted as malformed.
    emit packet(aprs::ax25ToMonitor(*frame).value_or(std::string()), aprs::Origin::Radio);
  }
  // Checked after the loop, so the messages read before the stream went wrong are still passed on.
  if (reader_.outOfStep()) fault(QStringLiteral("the engine's messages are out of step"));
}

void GpsdFeed::onConnected() {
  line_.clear();
  overlong_ = false;
  socket().write(QByteArray(kGpsdWatch.data(), static_cast<qsizetype>(kGpsdWatch.size())));
}

void GpsdFeed::onData(const QByteArray& bytes) {
  heard();
  qsizetype from = 0;
  // The first line found is joined to the piece kept from earlier reads. The newline that ends an
  // overlong line only clears the flag, and reading goes on with the next line.
  for (qsizetype end = bytes.indexOf('\n'); end >= 0; from = end + 1, end = bytes.indexOf('\n', from)) {
    if (!overlong_) report(line_ + bytes.mid(from, end - from));
    line_.clear();
    overlong_ = false;
  }
  line_ += bytes.mid(from);
  // Dropping the piece bounds the memory when no newline comes; the flag keeps the rest of that
  // line from being taken for a report.
  if (line_.size() > kMaxLine) {
    line_.clear();
    overlong_ = true;
  }
}

void GpsdFeed::report(const QByteArray& line) {
  const std::string_view text(line.constData(), static_cast<std::size_t>(line.size()));
  if (const auto fix = gpsdFix(text)) {
    // Never reset, so after a reconnect the age still counts from the last fix; 0 means there was
    // none.
    lastFixAt_ = QDateTime::currentMSecsSinceEpoch();
    setStatus(QStringLiteral("gpsd: home at %1, %2").arg(fix->latitude, 0, 'f', 5).arg(fix->longitude, 0, 'f', 5));
    emit fixed(fix->latitude, fix->longitude);
  } else if (text.find("\"class\":\"TPV\"") != std::string_view::npos) {
    // Only TPV reports without a usable fix get here; gpsd's other reports leave the status alone.
    setStatus(lastFixAt_ == 0 ? QStringLiteral("gpsd: no fix yet; the home stays where it was set")
                              : QStringLiteral("gpsd: no fix; the home is the fix of %1 s ago")
                                    .arg((QDateTime::currentMSecsSinceEpoch() - lastFixAt_) / 1000));
  }
}

// An empty passcode becomes "-1", the APRS-IS login for listening only. Of the feeds here, this
// one alone sets a silence limit, as its server speaks even when no packets pass.
AprsIsFeed::AprsIsFeed(QString host, int port, QString callsign, QString passcode, QString filter, QObject* parent)
    : NetworkFeed(std::move(host), port, parent),
      callsign_(std::move(callsign)),
      passcode_(passcode.isEmpty() ? QStringLiteral("-1") : std::move(passcode)),
      filter_(std::move(filter)) {
  setSilenceLimit(kSilenceLimit);
}

// "-1" is no secret and stays readable in the masked form, so the log shows a login without a
// passcode. With the defaults the line ends in "filter r/51.05/-1.3/100" and CR LF; an empty
// filter leaves that part out.
QByteArray AprsIsFeed::loginLine(bool masked) const {
  QByteArray line = "user " + (callsign_.isEmpty() ? QByteArray("N0CALL") : callsign_.toLatin1()) + " pass " +
                    (masked && passcode_ != QLatin1String("-1") ? QByteArray("*****") : passcode_.toLatin1()) +
                    " vers orvanta-host " ORVANTA_VERSION;
  if (!filter_.isEmpty()) line += " filter " + filter_.toLatin1();
  return line + "\r\n";
}

QString AprsIsFeed::maskedLogin() const { return QString::fromLatin1(loginLine(true)).trimmed(); }

void AprsIsFeed::onConnected() {
  lines_.clear();
  // The one place where the unmasked line is used; the log gets the masked one.
  socket().write(loginLine(false));
  qInfo().noquote() << "APRS-IS login:" << maskedLogin();
}

void AprsIsFeed::onData(const QByteArray& bytes) {
  // Any line, the server's "#" keep-alives too, says the connection lives.
  if (bytes.contains('\n')) heard();
  // heard() was called above because feed() returns packets only: a read with just a "#" line
  // gives nothing here.
  for (auto& line : lines_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
    emit packet(line, aprs::Origin::AprsIs);
  }
}

}  // namespace orvanta::host
