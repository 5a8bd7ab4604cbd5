// The whole product on a wlroots Wayland desktop (a headless sway of the
// test's own: scripts/wayland-session.sh): the add-on and the demo map run
// as native Wayland programs, and the tracked station's positions reach the
// map by the Wayland route. On a GNOME desktop of its own
// (scripts/wayland-session.sh --gnome), the portal route: the user presses
// Display All, allows the keys in the desktop's dialog and brings the map
// forward, and the stations' positions reach it.

#include "../fakes/ChildProcess.h"
#include "../fakes/GnomeDesktop.h"
#include "../fakes/ReportingProgram.h"
#include "../fakes/HostOnBus.h"
#include "../fakes/TempDir.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTest>

#include <xkbcommon/xkbcommon-keysyms.h>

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

  // The host replaying the test feed, a packet every `interval` ms once the add-on is ready.
  void startHost(const char* interval) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host_.setProcessEnvironment(env);
    host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host_.start(testing::hostIn(hostDir_.path()), {"--feed", ORVANTA_TEST_DATA "/e2e-feed.txt", "--interval", interval,
                                                   "--wait-ready", "--home", "51.5,-0.5", "--no-window"});
  }

 private slots:
  void initTestCase() {
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
      QSKIP("needs a Wayland desktop (run under scripts/wayland-session.sh)");
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a D-Bus session bus");
    testing::makeAddOnFolder(app_, "demo-map.mac", "demo-map.mac|Orvanta Demo Map|Orvanta Demo Map",
                             "MAP=1\r\nLINE_WIDTH=2\r\nCOLOUR=1\r\nDISPLAY_HEIGHT=TRUE\r\n", "G4ABC-9\r\n");
  }

  void trackedBeaconsReachANativeMapWhole() {
    if (qEnvironmentVariableIsSet("ORVANTA_DESKTOP_LOG")) QSKIP("GNOME types only what the user asks for");
    for (QProcess* p : {&map_, &host_, &addOn_}) testing::endWithParent(*p);
    map_.setProcessEnvironment(testing::waylandOnly());
    map_.start(ORVANTA_BIN "/orvanta-demo-map", {});
    QVERIFY(map_.waitForReadyRead(10000));

    startHost("400");
    QVERIFY2(testing::waitForHostOnBus(), "orvanta-host did not come up");

    addOn_.setProcessEnvironment(testing::waylandOnly());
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

  void aDisplayAllPressedReachesANativeMapOnGnome() {
    if (!qEnvironmentVariableIsSet("ORVANTA_DESKTOP_LOG")) QSKIP("needs GNOME (scripts/wayland-session.sh --gnome)");
    testing::DesktopKeyboard keyboard;
    QVERIFY(keyboard.ready());
    testing::Accessibility desktop;
    for (QProcess* p : {&map_, &host_, &addOn_}) testing::endWithParent(*p);
    map_.setProcessEnvironment(testing::waylandOnly());
    map_.start(ORVANTA_BIN "/orvanta-demo-map", {});
    QVERIFY(map_.waitForReadyRead(10000));
    QVERIFY(testing::waitForFocus([](const QString& w) { return !w.isEmpty(); }));
    const QString mapWindow = testing::focusedWindow();

    startHost("100");
    QVERIFY2(testing::waitForHostOnBus(), "orvanta-host did not come up");

    // The add-on as a person with a screen reader sees it.
    QProcessEnvironment addOnEnv = testing::waylandOnly();
    addOnEnv.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    addOn_.setProcessEnvironment(addOnEnv);
    addOn_.setProcessChannelMode(QProcess::ForwardedChannels);
    addOn_.start(QString::fromStdString(app_.file("orvanta")), {});
    QVERIFY(addOn_.waitForStarted(5000));
    QVERIFY(testing::waitForFocus([&](const QString& w) { return !w.isEmpty() && w != mapWindow; }));
    const QString addOnWindow = testing::focusedWindow();
    // The tracked station's last position is in the list: the feed is done.
    QTRY_VERIFY_WITH_TIMEOUT(desktop.has(QStringLiteral("list item"), QStringLiteral("51.31.80N")), 20000);
    // Its moves were not typed on their own: nobody asked for them.
    QCOMPARE(mapPositions(), QStringList());

    QVERIFY(desktop.press(QStringLiteral("push button"), QStringLiteral("Display All")));
    // The desktop's dialog: remote interaction allowed, then Share, each once.
    bool switched = false;
    bool shared = false;
    const auto answer = [&] {
      switched = switched || desktop.press(QStringLiteral("switch"), QStringLiteral("Allow remote interaction"));
      shared = shared || (switched && desktop.press(QStringLiteral("button"), QStringLiteral("Share")));
      return shared;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(answer(), qPrintable(desktop.nameOf(QStringLiteral("label"), QStringLiteral("Failed"))),
                              20000);
    // Back in the add-on, the user brings the map forward (Alt+Tab).
    QVERIFY(testing::waitForFocus([&](const QString& w) { return w == addOnWindow; }));
    keyboard.key(XKB_KEY_Alt_L, true);
    keyboard.key(XKB_KEY_Tab, true);
    keyboard.key(XKB_KEY_Tab, false);
    keyboard.key(XKB_KEY_Alt_L, false);
    QVERIFY(testing::waitForFocus([&](const QString& w) { return w == mapWindow; }));
    // Each station of the list, in its order, at its last position.
    const QStringList expected = {"goto 51.53 -0.05 G4ABC-9", "goto 51.0000 -1.0000 G4XYZ",
                                  "goto 51.075 -1.3 REPEATER"};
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
