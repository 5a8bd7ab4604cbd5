// The live KML link as a KML reader sees it: GDAL's ogrinfo fetches it from
// 127.0.0.1 and lists every station and every track point. Requests it cannot
// read get 400, other paths 404.

#include "platform/qt/KmlLinkServer.h"
#include "stations/StationLine.h"
#include "tracking/TrackExport.h"
#include "tracking/TrackedStations.h"
#include "tracking/TrackingToolbar.h"

#include "../fakes/FakeHost.h"
#include "../fakes/FakeServices.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace orvanta;

namespace {

QByteArray ask(quint16 port, const QByteArray& request) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!socket.waitForConnected(3000)) return {};
  socket.write(request);
  QByteArray answer;
  // The server answers from this thread's event loop: wait by turning it.
  for (int i = 0; i < 100 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
    QTest::qWait(20);
    answer += socket.readAll();
  }
  return answer + socket.readAll();
}

}  // namespace

class KmlLinkTest : public QObject {
  Q_OBJECT

  testing::FakeHost host_;
  testing::FakeDialogs dialogs_;
  testing::FakeEventLoop events_;
  TextControl status_;
  TrackingToolbar toolbar_{host_, status_};
  TrackedStations table_{host_, toolbar_, status_, dialogs_, events_};

 private slots:
  void aKmlReaderSeesEveryStationAndTrackPoint() {
    const QString ogrinfo = QStandardPaths::findExecutable("ogrinfo");
    if (ogrinfo.isEmpty()) QSKIP("needs ogrinfo (Debian: gdal-bin)");
    table_.addStationToTracking("G4ABC-9");
    for (int i = 0; i < 3; ++i) {
      table_.recordWaypoint(beaconLine("G4ABC-9", "", ""), 51.5f + 0.25f * static_cast<float>(i), -0.5f, 100.f, 30.f);
    }
    const std::vector<StationMark> stations = {{"G4ABC-9", 52.0, -0.5}, {"G4<XYZ>", 51.0, -1.0}};
    KmlLinkServer link([&] { return liveKmlText(stations, stationsToExport(table_, ""), 255, 5, true); });
    QString error;
    const quint16 port = [] {
      QTcpServer free;
      free.listen(QHostAddress::LocalHost, 0);
      return free.serverPort();
    }();
    QVERIFY2(link.listenOn(port, error), qPrintable(error));

    QProcess reader;
    reader.start(ogrinfo, {"-ro", "-al", link.address()});
    QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 20000);
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    QCOMPARE(reader.exitCode(), 0);
    QVERIFY2(out.contains("Layer name: Stations") && out.contains("Layer name: Tracks"), qPrintable(out));
    QVERIFY2(out.contains("Name (String) = G4<XYZ>"), qPrintable(out));
    QVERIFY2(out.contains("POINT (-1 51") && out.contains("POINT (-0.5 52"), qPrintable(out));
    // With heights on, they are the track points' altitudes, not placemarks named "30".
    QVERIFY2(out.contains("LINESTRING Z (-0.5 51.5 30,-0.5 51.75 30,-0.5 52.0 30)"), qPrintable(out.mid(out.indexOf("LINESTRING"), 100)));
    QCOMPARE(out.count("Name (String) = 30"), 0);
    QCOMPARE(out.count("Name (String) = 100"), 0);

    QVERIFY(ask(link.port(), "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 404"));
    QVERIFY(ask(link.port(), "BREW /orvanta.kml HTCPCP/1.0\r\n\r\n").startsWith("HTTP/1.1 400"));
    QVERIFY(ask(link.port(), QByteArray(9000, 'x')).startsWith("HTTP/1.1 400"));
    QVERIFY(ask(link.port(), "GET /orvanta.kml HTTP/1.1\r\n\r\n").contains("<kml"));
    QVERIFY(link.listenOn(0, error));
    QCOMPARE(link.port(), quint16{0});
  }
};

QTEST_GUILESS_MAIN(KmlLinkTest)
#include "KmlLinkTest.moc"
