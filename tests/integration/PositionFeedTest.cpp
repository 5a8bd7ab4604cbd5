// The add-on's live position feed as gpsd sees it: the real gpsd reads the
// feed's port and gpspipe reports what gpsd makes of it. A client that does
// not read is dropped, never waited for.

#include "livelinks/PositionFeedServer.h"

#include "../fakes/TempDir.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace orvanta;

namespace {

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Waits for gpsd's next report of a fix near `latitude`, `longitude`.
std::optional<QJsonObject> waitForFix(QProcess& pipe, double latitude, double longitude, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeoutMs) {
    if (!pipe.canReadLine()) {
      pipe.waitForReadyRead(100);
      continue;
    }
    const QJsonObject report = QJsonDocument::fromJson(pipe.readLine()).object();
    if (report.value("class").toString() != QLatin1String("TPV") || !report.contains("lat")) continue;
    if (std::abs(report.value("lat").toDouble() - latitude) < 1e-5 &&
        std::abs(report.value("lon").toDouble() - longitude) < 1e-5) {
      return report;
    }
  }
  return std::nullopt;
}

}  // namespace

class PositionFeedTest : public QObject {
  Q_OBJECT

 private slots:
  void gpsdFollowsTheStation() {
    const QString gpsd = QStandardPaths::findExecutable("gpsd", {"/usr/sbin", "/sbin", "/usr/bin"});
    const QString gpspipe = QStandardPaths::findExecutable("gpspipe");
    if (gpsd.isEmpty() || gpspipe.isEmpty()) QSKIP("needs gpsd and gpspipe (Debian: gpsd, gpsd-clients)");

    PositionFeedServer feed;
    QString error;
    const quint16 feedPort = freePort();
    QVERIFY2(feed.listenOn(feedPort, error), qPrintable(error));
    Fix fix;
    fix.latitude = 51.0441;
    fix.longitude = -1.3285;
    fix.speedKnots = 38;
    fix.courseDegrees = 19;
    fix.altitudeMetres = 36.6;
    fix.utcSeconds = QDateTime::currentSecsSinceEpoch();
    feed.publish(fix);

    testing::TempDir dir;
    const quint16 gpsdPort = freePort();
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.start(
        gpsd, {"-N", "-n", "-G", "-S", QString::number(gpsdPort), "-F", QString::fromStdString(dir.file("gpsd.sock")),
               QStringLiteral("tcp://127.0.0.1:%1").arg(feedPort)});
    QVERIFY(daemon.waitForStarted());
    // gpsd connects to the feed: the feed keeps its event loop turning meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(feed.clientCount() == 1, 10000);

    QProcess pipe;
    pipe.start(gpspipe, {"-w", QStringLiteral("127.0.0.1:%1").arg(gpsdPort)});
    QVERIFY(pipe.waitForStarted());
    // The feed repeats the fix every second, so gpsd hears it again soon.
    std::optional<QJsonObject> report;
    QElapsedTimer timer;
    timer.start();
    while (!report && timer.elapsed() < 15000) {
      QTest::qWait(50);
      report = waitForFix(pipe, fix.latitude, fix.longitude, 50);
    }
    QVERIFY2(report, "gpsd reported no fix of the station");
    QCOMPARE(qRound(report->value("speed").toDouble() * 100), qRound(38 * 0.514444 * 100));  // m/s
    QCOMPARE(qRound(report->value("track").toDouble()), 19);

    // The station moves; gpsd follows.
    fix.latitude = 51.0502;
    fix.longitude = -1.3244;
    fix.utcSeconds += 5;
    feed.publish(fix);
    report.reset();
    timer.restart();
    while (!report && timer.elapsed() < 5000) {
      QTest::qWait(50);
      report = waitForFix(pipe, fix.latitude, fix.longitude, 50);
    }
    QVERIFY2(report, "gpsd did not follow the move");
    // A figure for the record, not a bound: how long the move took to reach gpspipe.
    qInfo("the move reached gpspipe after %lld ms", static_cast<long long>(timer.elapsed()));

    pipe.kill();
    pipe.waitForFinished();
    daemon.terminate();
    if (!daemon.waitForFinished(3000)) daemon.kill();
  }

  void aClientThatDoesNotReadIsDropped() {
    PositionFeedServer feed;
    QString error;
    QVERIFY2(feed.listenOn(freePort(), error), qPrintable(error));
    QTcpSocket reader;
    QTcpSocket sleeper;
    reader.connectToHost(QHostAddress::LocalHost, feed.port());
    sleeper.connectToHost(QHostAddress::LocalHost, feed.port());
    QVERIFY(reader.waitForConnected(3000) && sleeper.waitForConnected(3000));
    QTRY_COMPARE(feed.clientCount(), 2);
    // The sleeping client's socket buffers fill; the feed lets it go instead of holding ever more.
    sleeper.setReadBufferSize(1);
    Fix fix;
    fix.latitude = 51;
    QByteArray read;
    for (int i = 0; i < 200000 && feed.clientCount() == 2; ++i) {
      fix.utcSeconds = i;
      feed.publish(fix);
      if (i % 50 == 0) {
        QCoreApplication::processEvents();
        read += reader.readAll();
      }
    }
    QCOMPARE(feed.clientCount(), 1);
    // Asked to listen where it listens already, it keeps the client.
    QVERIFY(feed.listenOn(feed.port(), error));
    QCOMPARE(feed.clientCount(), 1);
    // The reading client goes on getting fixes.
    fix.latitude = 52.5;
    feed.publish(fix);
    QTRY_VERIFY((read += reader.readAll()).contains("5230.0000,N"));
    // Port 0 switches the feed off.
    QVERIFY(feed.listenOn(0, error));
    QCOMPARE(feed.port(), quint16{0});
  }

  // One more client than the cap is closed as it comes; a client that takes
  // nothing for its time is let go, however little waits for it.
  void clientsAreBoundedInNumberAndTime() {
    PositionFeedServer::Limits limits;
    limits.maxClients = 2;
    limits.maxUnsentBytes = qint64{1} << 40;
    limits.stallTime = std::chrono::milliseconds(300);
    PositionFeedServer feed(limits);
    QString error;
    QVERIFY2(feed.listenOn(freePort(), error), qPrintable(error));
    QTcpSocket reader;
    QTcpSocket sleeper;
    QTcpSocket third;
    for (QTcpSocket* client : {&reader, &sleeper}) {
      client->connectToHost(QHostAddress::LocalHost, feed.port());
      QVERIFY(client->waitForConnected(3000));
    }
    QTRY_COMPARE(feed.clientCount(), 2);
    third.connectToHost(QHostAddress::LocalHost, feed.port());
    QTRY_COMPARE(third.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(feed.clientCount(), 2);

    // Enough for the system's buffers to fill, then nothing new: the sleeper
    // still goes, the reader stays.
    sleeper.setReadBufferSize(1);
    Fix fix;
    fix.latitude = 51;
    for (int i = 0; i < 100000; ++i) {
      fix.utcSeconds = i;
      feed.publish(fix);
      if (i % 100 == 0) {
        QCoreApplication::processEvents();
        reader.readAll();
      }
    }
    QElapsedTimer t;
    t.start();
    while (feed.clientCount() == 2 && t.elapsed() < 5000) {
      QTest::qWait(20);
      reader.readAll();
    }
    QCOMPARE(feed.clientCount(), 1);
    QCOMPARE(reader.state(), QAbstractSocket::ConnectedState);
  }
};

QTEST_GUILESS_MAIN(PositionFeedTest)
#include "PositionFeedTest.moc"
