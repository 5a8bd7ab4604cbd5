// The host map's tile layer against a tile server of the test's own on
// 127.0.0.1: the addresses it asks for, its User-Agent, two requests at most,
// the disk cache across runs, and a server that fails or hangs.

#include "map/TileLayer.h"

#include "../fakes/TempDir.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <set>

using namespace orvanta;
using namespace orvanta::host;

namespace {

// Answers GET /z/x/y.png with a generated tile a little later, so that requests
// overlap when a client lets them; "/fail/" paths get 500, "/hang/" paths nothing.
class TileServer : public QTcpServer {
 public:
  QStringList paths;
  QStringList userAgents;
  int open = 0;
  int mostOpen = 0;

  TileServer() {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        mostOpen = std::max(mostOpen, ++open);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
          --open;
          socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
      }
    });
  }

 private:
  void serve(QTcpSocket* socket) {
    QByteArray& request = pending_[socket];
    request += socket->readAll();
    while (request.contains("\r\n\r\n")) {
      const qsizetype end = request.indexOf("\r\n\r\n") + 4;
      const QByteArray head = request.left(end);
      request.remove(0, end);
      const QString path = QString::fromLatin1(head.split(' ').value(1));
      paths << path;
      const QRegularExpressionMatch agent =
          QRegularExpression(QStringLiteral("(?im)^User-Agent: (.*)\\r$")).match(QString::fromLatin1(head));
      userAgents << agent.captured(1);
      if (path.contains(QLatin1String("/hang/"))) continue;
      QTimer::singleShot(30, socket, [socket, path] {
        QByteArray body;
        QByteArray status = "200 OK";
        if (path.contains(QLatin1String("/fail/"))) {
          status = "500 Internal Server Error";
        } else {
          QImage tile(256, 256, QImage::Format_RGB32);
          tile.fill(QColor(0x40, 0x80, 0xc0));
          QBuffer buffer(&body);
          buffer.open(QIODevice::WriteOnly);
          tile.save(&buffer, "PNG");
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nCache-Control: max-age=3600\r\n" +
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
      });
    }
  }
  QHash<QTcpSocket*, QByteArray> pending_;
};

void paintOnce(TileLayer& tiles, const Viewport& view) {
  QImage canvas(static_cast<int>(view.width()), static_cast<int>(view.height()), QImage::Format_ARGB32);
  QPainter p(&canvas);
  tiles.paint(p, view);
}

// Paints as the map does while tiles come, until `count` have come.
bool waitForTiles(TileLayer& tiles, const Viewport& view, QSignalSpy& arrived, int count) {
  QElapsedTimer timer;
  timer.start();
  while (arrived.count() < count && timer.elapsed() < 10000) {
    paintOnce(tiles, view);
    QTest::qWait(20);
  }
  return arrived.count() >= count;
}

}  // namespace

class TileLayerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
  }

  void visibleTilesComeTwoAtATimeAndStayOnDisk() {
    testing::TempDir cache;
    TileServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString source = QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server.serverPort());
    const Viewport view({51.0, -1.3}, 4, 800, 600);
    const auto wanted = tilesCovering(view);
    {
      TileLayer tiles(QString::fromStdString(cache.path()));
      QVERIFY(tiles.setSource(source, QStringLiteral("test tiles")));
      QSignalSpy arrived(&tiles, &TileLayer::tileArrived);
      QVERIFY(waitForTiles(tiles, view, arrived, static_cast<int>(wanted.size())));
      QCOMPARE(arrived.count(), static_cast<int>(wanted.size()));
    }
    // Exactly the tiles in view, each once, in the XYZ scheme, with a User-Agent naming the program.
    std::set<QString> expected;
    for (const auto& t : wanted)
      expected.insert(QStringLiteral("/%1/%2/%3.png").arg(t.key.z).arg(t.key.x).arg(t.key.y));
    QCOMPARE(std::set<QString>(server.paths.begin(), server.paths.end()), expected);
    QCOMPARE(server.paths.size(), static_cast<qsizetype>(expected.size()));
    for (const QString& agent : server.userAgents) QVERIFY2(agent.startsWith("orvanta-host/9.8.7"), qPrintable(agent));
    QVERIFY2(server.mostOpen <= TileLayer::kMaxRequests, qPrintable(QString::number(server.mostOpen)));

    // A new run takes them from the disk while they are fresh: no request at all.
    server.paths.clear();
    TileLayer again(QString::fromStdString(cache.path()));
    QVERIFY(again.setSource(source, QString()));
    QSignalSpy arrived(&again, &TileLayer::tileArrived);
    QVERIFY(waitForTiles(again, view, arrived, static_cast<int>(wanted.size())));
    QCOMPARE(server.paths, QStringList());
  }

  // A server that fails or never answers costs the map nothing: painting does
  // not wait, the other tiles still come, and a failed tile is not asked for
  // again and again.
  void aFailingOrHangingServerNeverHoldsTheMap() {
    testing::TempDir cache;
    TileServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const Viewport view({51.0, -1.3}, 3, 600, 400);
    for (const char* kind : {"fail", "hang"}) {
      server.paths.clear();
      TileLayer tiles(QString::fromStdString(cache.path()) + QLatin1Char('/') + QLatin1String(kind));
      QVERIFY(tiles.setSource(
          QStringLiteral("http://127.0.0.1:%1/%2/{z}/{x}/{y}.png").arg(server.serverPort()).arg(kind), QString()));
      QSignalSpy arrived(&tiles, &TileLayer::tileArrived);
      QElapsedTimer timer;
      for (int i = 0; i < 25; ++i) {
        timer.start();
        paintOnce(tiles, view);
        QVERIFY(timer.elapsed() < 100);
        QTest::qWait(20);
      }
      QCOMPARE(arrived.count(), 0);
      if (QLatin1String(kind) == QLatin1String("fail")) {
        // Each tile asked once in that half second, not once a paint.
        QCOMPARE(server.paths.size(), static_cast<qsizetype>(tilesCovering(view).size()));
      } else {
        QCOMPARE(server.paths.size(), static_cast<qsizetype>(TileLayer::kMaxRequests));
      }
    }
    QVERIFY(!TileLayer(QString()).setSource(QStringLiteral("file:///etc/{z}/{x}/{y}"), QString()));
  }
};

QTEST_GUILESS_MAIN(TileLayerTest)
#include "TileLayerTest.moc"
