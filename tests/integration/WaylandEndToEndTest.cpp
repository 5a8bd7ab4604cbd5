// The whole product on a wlroots Wayland desktop (a headless sway of the
// test's own: scripts/wayland-session.sh): the add-on and the demo map run
// as native Wayland programs, and the tracked station's positions reach the
// map by the Wayland route.

#include "../fakes/ChildProcess.h"
#include "../fakes/ReportingProgram.h"
#include "../fakes/HostOnBus.h"
#include "../fakes/TempDir.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTest>

using namespace orvanta;

class WaylandEndToEndTest : public QObject {
  Q_OBJECT

  testing::TempDir app_;
  testing::TempDir hostDir_;
  QProcess host_;
  QProcess map_;
  QProcess addOn_;
  QByteArray mapOutput_;

  QStringList mapPositions() { return testing::reportedLines(map_, mapOutput_); }

  static QProcessEnvironment waylandOnly() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.remove("DISPLAY");
    return env;
  }

 private slots:
  void initTestCase() {
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) QSKIP("needs a Wayland desktop (run under scripts/wayland-session.sh)");
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a D-Bus session bus");
    testing::makeAddOnFolder(app_, "demo-map.mac", "demo-map.mac|Orvanta Demo Map|Orvanta Demo Map",
                             "MAP=1\r\nLINE_WIDTH=2\r\nCOLOUR=1\r\nDISPLAY_HEIGHT=TRUE\r\n", "G4ABC-9\r\n");
  }

  void trackedBeaconsReachANativeMapWhole() {
    for (QProcess* p : {&map_, &host_, &addOn_}) testing::endWithParent(*p);
    map_.setProcessEnvironment(waylandOnly());
    map_.start(ORVANTA_BIN "/orvanta-demo-map", {});
    QVERIFY(map_.waitForReadyRead(10000));

    QProcessEnvironment hostEnv = QProcessEnvironment::systemEnvironment();
    hostEnv.insert("QT_QPA_PLATFORM", "offscreen");
    host_.setProcessEnvironment(hostEnv);
    host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host_.start(testing::hostIn(hostDir_.path()),
                {"--feed", ORVANTA_TEST_DATA "/e2e-feed.txt", "--interval", "400", "--wait-ready", "--home", "51.5,-0.5",
                 "--no-window"});
    QVERIFY2(testing::waitForHostOnBus(), "orvanta-host did not come up");

    addOn_.setProcessEnvironment(waylandOnly());
    addOn_.setProcessChannelMode(QProcess::ForwardedChannels);
    addOn_.start(QString::fromStdString(app_.file("orvanta")), {});
    QVERIFY(addOn_.waitForStarted(5000));

    // Each new position of the tracked station is typed into the map once, whole.
    const QStringList expected = {"goto 51.5 -0.125 G4ABC-9", "goto 51.51 -0.1 G4ABC-9", "goto 51.52 -0.075 G4ABC-9",
                                  "goto 51.53 -0.05 G4ABC-9"};
    QTRY_COMPARE_WITH_TIMEOUT(mapPositions(), expected, 30000);
    QTest::qWait(1000);
    QCOMPARE(mapPositions(), expected);
  }

  void cleanupTestCase() {
    if (host_.state() != QProcess::NotRunning) testing::callHost("Quit");
    for (QProcess* p : {&addOn_, &host_, &map_}) {
      if (p->state() != QProcess::NotRunning && !p->waitForFinished(3000)) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
  }
};

QTEST_GUILESS_MAIN(WaylandEndToEndTest)
#include "WaylandEndToEndTest.moc"
