// The whole product with no fakes: orvanta-host replays a packet file,
// orvanta runs from its own folder, and the demo map takes the keystrokes.

#include "hostlink/HostProtocol.h"
#include "mapmacro/KeyNotation.h"
#include "platform/x11/X11MapWindowDriver.h"

#include "../fakes/Pressed.h"
#include "../fakes/TempDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include "../fakes/ChildProcess.h"
#include "../fakes/ReportingProgram.h"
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
  QProcess gpsd_;
  QProcess gpspipe_;
  QByteArray mapOutput_;
  quint16 feedPort_ = 0;
  QString gpsdPath_;
  testing::TempDir gpsdDir_;

  // The positions gpsd reported, as "goto" lines of the demo map.
  QStringList gpsdPositions() {
    QStringList positions;
    for (const QByteArray& line : gpspipe_.readAllStandardOutput().split('\n')) {
      const QJsonObject report = QJsonDocument::fromJson(line).object();
      if (report.value("class").toString() != QLatin1String("TPV") || !report.contains("lat")) continue;
      const QString position = QStringLiteral("goto %1 %2 G4ABC-9")
                                   .arg(QString::number(report.value("lat").toDouble(), 'g', 6),
                                        QString::number(report.value("lon").toDouble(), 'g', 6));
      if (positions.isEmpty() || positions.back() != position) positions << position;
    }
    return positions;
  }

  QStringList mapPositions() { return testing::reportedLines(map_, mapOutput_); }

 private slots:
  void initTestCase() {
    if (!qEnvironmentVariableIsSet("DISPLAY")) QSKIP("needs an X display (run under Xvfb)");
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a D-Bus session bus");

    // The add-on's folder: its executable beside its catalogue, macro, settings and tracked stations.
    testing::makeAddOnFolder(app_, "demo-map.mac", "demo-map.mac|Orvanta Demo Map|Orvanta Demo Map",
                             "MAP=1\r\nLINE_WIDTH=2\r\nCOLOUR=1\r\nDISPLAY_HEIGHT=TRUE\r\n", "G4ABC-9\r\n");

    // The live position feed follows the station displayed last: the tracked one.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    feedPort_ = probe.serverPort();
    probe.close();
    std::filesystem::create_directories(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() + "/Orvanta");
    QFile settings(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Orvanta/Orvanta.ini");
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[PositionFeed]\nPort=" + QByteArray::number(feedPort_) + "\nFollow=displayed\n");
    settings.close();
    gpsdPath_ = QStandardPaths::findExecutable("gpsd", {"/usr/sbin", "/sbin", "/usr/bin"});
  }

  void trackedBeaconsDriveTheMapAndTheHostMap() {
    for (QProcess* p : {&map_, &host_, &addOn_}) testing::endWithParent(*p);
    map_.start(ORVANTA_BIN "/orvanta-demo-map", {});
    QVERIFY(map_.waitForReadyRead(10000));

    host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host_.start(testing::hostIn(hostDir_.path()), {"--feed", ORVANTA_TEST_DATA "/e2e-feed.txt", "--interval", "400",
                                                   "--wait-ready", "--home", "51.5,-0.5"});
    QVERIFY2(testing::waitForHostOnBus(), "orvanta-host did not come up");

    // Nobody at the keyboard: tracked stations are typed into the map as
    // they move, not held back for a person at work (a test before this one
    // may have typed a moment ago).
    X11MapWindowDriver keyboard;
    QTRY_VERIFY_WITH_TIMEOUT(!keyboard.userInputRecently(), 10000);
    addOn_.setProcessChannelMode(QProcess::ForwardedChannels);
    addOn_.start(QString::fromStdString(app_.file("orvanta")), {});
    QVERIFY(addOn_.waitForStarted(5000));

    // gpsd reads the add-on's position feed, gpspipe reports what gpsd makes of it.
    if (!gpsdPath_.isEmpty()) {
      QTRY_VERIFY_WITH_TIMEOUT(
          [this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, feedPort_);
            return probe.waitForConnected(200);
          }(),
          10000);
      const quint16 gpsdPort = [] {
        QTcpServer free;
        free.listen(QHostAddress::LocalHost, 0);
        return free.serverPort();
      }();
      for (QProcess* p : {&gpsd_, &gpspipe_}) testing::endWithParent(*p);
      gpsd_.start(gpsdPath_, {"-N", "-n", "-S", QString::number(gpsdPort), "-F",
                              QString::fromStdString(gpsdDir_.file("gpsd.sock")),
                              QStringLiteral("tcp://127.0.0.1:%1").arg(feedPort_)});
      QVERIFY(gpsd_.waitForStarted(5000));
      QTest::qWait(300);
      gpspipe_.start(QStringLiteral("gpspipe"), {"-w", QStringLiteral("127.0.0.1:%1").arg(gpsdPort)});
      QVERIFY(gpspipe_.waitForStarted(5000));
    }

    // Each new position of the tracked station is typed into the map once.
    const QStringList expected = {"goto 51.5 -0.125 G4ABC-9", "goto 51.51 -0.1 G4ABC-9", "goto 51.52 -0.075 G4ABC-9",
                                  "goto 51.53 -0.05 G4ABC-9"};
    QTRY_COMPARE_WITH_TIMEOUT(mapPositions(), expected, 20000);
    QTest::qWait(1000);  // the rest of the feed: nothing more for the map
    QCOMPARE(mapPositions(), expected);

    // Programs that follow a GPS follow the tracked station too: gpsd saw it
    // move and ends where the map ends (a move before gpsd connected may be missed).
    if (!gpsdPath_.isEmpty()) {
      QStringList followed;
      QTRY_VERIFY_WITH_TIMEOUT((followed += gpsdPositions(), followed.contains(expected.back())), 5000);
      int seen = 0;
      for (const QString& position : expected) seen += followed.contains(position) ? 1 : 0;
      qInfo("gpsd followed: %s", qPrintable(followed.join(" | ")));
      QVERIFY2(seen >= 2, qPrintable(followed.join(" | ")));
      for (const QString& position : followed) QVERIFY2(expected.contains(position), qPrintable(position));
    }

    // Four waypoints: the latest pass drew three segments, each labelled with its height.
    QList<QVariant> pass;
    QTRY_VERIFY_WITH_TIMEOUT((pass = callHost("LastDrawingPass"), pass.value(0).toInt() == 3), 5000);
    QCOMPARE(pass.value(1).toInt(), 3);
  }

  void pinFileListsEveryStation() {
    X11MapWindowDriver keyboard;
    QVERIFY(keyboard.activateWindow("Orvanta Interface", orvanta::testing::pressed()));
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
    for (QProcess* p : {&gpspipe_, &gpsd_, &addOn_, &host_, &map_}) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
  }
};

QTEST_GUILESS_MAIN(EndToEndTest)
#include "EndToEndTest.moc"
