// Tracks drawn by the add-on's drawing pass arrive whole on orvanta-host's map.

#include "host/dbus/DBusHostClient.h"
#include "hostlink/HostProtocol.h"
#include "stations/StationLine.h"
#include "tracking/TrackDrawing.h"
#include "tracking/TrackedStations.h"

#include "../fakes/FakeServices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include "../fakes/ChildProcess.h"
#include "../fakes/HostOnBus.h"
#include <QTest>

#include <cmath>
#include <map>

using namespace orvanta;
using testing::callHost;

// Runs orvanta-host as a child process, feeds waypoints into a TrackedStations table in this
// process, has drawTracks send them over D-Bus, then asks the host what it holds. The host is
// started once in initTestCase and shared through host_, so it must be on the bus before the track
// test and is told to quit in cleanupTestCase.
class TrackDrawingTest : public QObject {
  Q_OBJECT

  QProcess host_;

 private slots:
  void initTestCase() {
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a D-Bus session bus (run under dbus-run-session)");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no X display the host still needs a Qt platform to open its map window on.
    if (!env.contains("DISPLAY")) env.insert("QT_QPA_PLATFORM", "offscreen");
    host_.setProcessEnvironment(env);
    host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    testing::endWithParent(host_);
    host_.start(ORVANTA_HOST_BINARY, {"--feed", "none", "--home", "51.05,-1.3"});
    QVERIFY2(testing::waitForHostOnBus(), "orvanta-host did not come up");
    QTest::qWait(500);  // the map window settles on its size before anything is drawn
  }

  void tracksArriveWhole() {
    DBusHostClient client;
    testing::FakeDialogs dialogs;
    testing::FakeEventLoop events;
    TextControl status;
    TrackingToolbar toolbar(client, status);
    TrackedStations table(client, toolbar, status, dialogs, events);

    // Three stations moving away from home in three directions, with heights.
    const struct Route {
      const char* callsign;
      double dLat;
      double dLon;
    } routes[] = {{"G4ABC-9", 0.004, 0.006}, {"G4XYZ-7", -0.005, 0.002}, {"M0AAA", 0.001, -0.008}};
    for (const auto& r : routes) {
      table.addStationToTracking(r.callsign);
      // Longitude changes at each step, so no two neighbouring points coincide, while the sine
      // bends the path. Heights cycle from 100 to 130.
      for (int i = 0; i < 40; ++i) {
        const double lat = 51.05 + r.dLat * i + 0.002 * std::sin(i / 3.0);
        const double lon = -1.3 + r.dLon * i;
        table.recordWaypoint(beaconLine(r.callsign, "", ""), static_cast<float>(lat), static_cast<float>(lon),
                             static_cast<float>(100 + 5 * (i % 7)));
      }
    }

    // The counts checked below are totals, so drawings left from before would spoil them.
    client.ClearDrawings();
    drawTracks(table, client.MapInterface(), TrackStyle{1, 2, true});  // Red, width 3, heights
    // callHost does not go through client, so client has to send what it still holds before the
    // host is asked.
    client.flushDrawings();

    const QList<QVariant> counts = callHost("DrawingCounts");
    // 40 waypoints make 39 joins a track, 117 over the three tracks.
    QCOMPARE(counts.value(0).toInt(), 3 * 39);
    QCOMPARE(counts.value(1).toInt(), 3 * 39);
    QCOMPARE(counts.value(2).toInt(), 3);

    const QList<QVariant> colours = callHost("DrawnLineColours");
    const QList<int> shades = qdbus_cast<QList<int>>(colours.value(0));
    const QList<int> howMany = qdbus_cast<QList<int>>(colours.value(1));
    std::map<int, int> byColour;
    // value(i) gives 0 if the second list is shorter, which then fails the comparison instead of
    // reading past the end.
    for (qsizetype i = 0; i < shades.size(); ++i) byColour[shades[i]] = howMany.value(i);
    // Track k starts at ordinal k - 1 and goes on at k: reds 255, 240, 225, 210.
    const std::map<int, int> expected = {{255, 1}, {240, 38 + 1}, {225, 38 + 1}, {210, 38}};
    // The expected numbers add up to the same total: 1 + 39 + 39 + 38 = 117.
    QCOMPARE(byColour, expected);

    if (qEnvironmentVariableIsSet("DISPLAY")) {
      const QString shots = QStringLiteral(ORVANTA_SHOTS_DIR);
      QDir().mkpath(shots);
      QTest::qWait(300);
      // If import is absent, execute returns a negative code and only the message is skipped; the
      // test still passes.
      const int rc = QProcess::execute("import", {"-window", "root", shots + "/host-tracks.png"});
      if (rc == 0) qInfo("screenshot: %s/host-tracks.png", qPrintable(shots));
    }
  }

  void cleanupTestCase() {
    // After a skipped initTestCase the host never started, so there is nothing to quit.
    if (host_.state() != QProcess::NotRunning) {
      callHost("Quit");
      if (!host_.waitForFinished(5000)) host_.kill();
    }
  }
};

QTEST_GUILESS_MAIN(TrackDrawingTest)
#include "TrackDrawingTest.moc"
