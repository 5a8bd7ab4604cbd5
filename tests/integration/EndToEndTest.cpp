// The whole product with no fakes: orvanta-host replays a packet file,
// orvanta runs from its own folder, and the demo map takes the keystrokes.

#include "host/dbus/HostProtocol.h"
#include "mapmacro/KeyNotation.h"
#include "platform/x11/X11MapWindowDriver.h"

#include "../fakes/TempDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "../fakes/ChildProcess.h"
#include "../fakes/HostOnBus.h"
#include <QTest>

#include <filesystem>

using namespace orvanta;
using testing::callHost;

namespace {

void type(X11MapWindowDriver& driver, const char* notation) {
  driver.sendKeys(std::get<std::vector<KeyAction>>(parseKeyNotation(notation)));
}

}  // namespace

class EndToEndTest : public QObject {
  Q_OBJECT

  testing::TempDir app_;
  testing::TempDir hostDir_;
  QProcess host_;
  QProcess map_;
  QProcess addOn_;
  QByteArray mapOutput_;

  QStringList mapPositions() {
    mapOutput_ += map_.readAllStandardOutput();
    QStringList lines = QString::fromUtf8(mapOutput_).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeAll(QStringLiteral("ready"));
    return lines;
  }

 private slots:
  void initTestCase() {
    if (!qEnvironmentVariableIsSet("DISPLAY")) QSKIP("needs an X display (run under Xvfb)");
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a D-Bus session bus");

    // The add-on's folder: its executable beside its catalogue, macro, settings and tracked stations.
    namespace fs = std::filesystem;
    fs::copy_file(ORVANTA_BIN "/orvanta", app_.file("orvanta"));
    fs::copy_file(ORVANTA_BIN "/demo-map.mac", app_.file("demo-map.mac"));
    app_.write("orvanta.mps", "demo-map.mac|Orvanta Demo Map|Orvanta Demo Map\r\n");
    app_.write("orvanta.ini", "MAP=1\r\nLINE_WIDTH=2\r\nCOLOUR=1\r\nDISPLAY_HEIGHT=TRUE\r\n");
    app_.write("orvanta.sta", "G4ABC-9\r\n");
  }

  void trackedBeaconsDriveTheMapAndTheHostMap() {
    for (QProcess* p : {&map_, &host_, &addOn_}) testing::endWithParent(*p);
    map_.start(ORVANTA_BIN "/orvanta-demo-map", {});
    QVERIFY(map_.waitForReadyRead(10000));

    host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host_.start(testing::hostIn(hostDir_.path()),
                {"--feed", ORVANTA_TEST_DATA "/e2e-feed.txt", "--interval", "400", "--wait-ready", "--home",
                 "51.5,-0.5"});
    QVERIFY2(testing::waitForHostOnBus(), "orvanta-host did not come up");

    addOn_.setProcessChannelMode(QProcess::ForwardedChannels);
    addOn_.start(QString::fromStdString(app_.file("orvanta")), {});
    QVERIFY(addOn_.waitForStarted(5000));

    // Each new position of the tracked station is typed into the map once.
    const QStringList expected = {"goto 51.5 -0.125 G4ABC-9", "goto 51.51 -0.1 G4ABC-9", "goto 51.52 -0.075 G4ABC-9",
                                  "goto 51.53 -0.05 G4ABC-9"};
    QTRY_COMPARE_WITH_TIMEOUT(mapPositions(), expected, 20000);
    QTest::qWait(1000);  // the rest of the feed: nothing more for the map
    QCOMPARE(mapPositions(), expected);

    // Four waypoints: the latest pass drew three segments, each labelled with its height.
    QList<QVariant> pass;
    QTRY_VERIFY_WITH_TIMEOUT((pass = callHost("LastDrawingPass"), pass.value(0).toInt() == 3), 5000);
    QCOMPARE(pass.value(1).toInt(), 3);
  }

  void pinFileListsEveryStation() {
    X11MapWindowDriver keyboard;
    QVERIFY(keyboard.activateWindow("Orvanta Interface"));
    // A person at the keyboard: the driver itself types into no open menu.
    QCOMPARE(QProcess::execute("xdotool", {"key", "--delay", "200", "alt+c", "p"}), 0);  // "&Produce Pin File"
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(app_.file("orvanta.pin"))), 5000);
    type(keyboard, "{ENTER}");  // closes "Pin File Has Been Created"
    QCOMPARE(QString::fromStdString(app_.read("orvanta.pin")),
             QString("\"G4ABC-9\",\"51.53\",\"-0.05\"\r\n"
                     "\"G4XYZ\",\"51\",\"-1\"\r\n"
                     "\"REPEATER\",\"51.075\",\"-1.3\"\r\n"));  // objects are list lines too
  }

  void hostClosingEndsTheAddOn() {
    callHost("Quit");
    QVERIFY(host_.waitForFinished(5000));
    QVERIFY(addOn_.waitForFinished(5000));
    QCOMPARE(addOn_.exitCode(), 0);
  }

  void cleanupTestCase() {
    for (QProcess* p : {&addOn_, &host_, &map_}) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
  }
};

QTEST_GUILESS_MAIN(EndToEndTest)
#include "EndToEndTest.moc"
