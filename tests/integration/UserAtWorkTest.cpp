// A person typing in another program while tracked stations beacon: the
// add-on, the host and the demo map as they run, and a person at the same
// display. The add-on must not take the keyboard from them.

#include "mapmacro/KeyNotation.h"
#include "platform/x11/X11MapWindowDriver.h"

#include "../fakes/ChildProcess.h"
#include "../fakes/HostOnBus.h"
#include "../fakes/ReportingProgram.h"
#include "../fakes/TempDir.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <filesystem>

using namespace orvanta;

using testing::reportedLines;

class UserAtWorkTest : public QObject {
  Q_OBJECT

  testing::TempDir app_;
  testing::TempDir hostDir_;
  QProcess editor_;
  QProcess map_;
  QProcess host_;
  QProcess addOn_;
  QByteArray editorOutput_;
  QByteArray mapOutput_;

 private slots:
  void initTestCase() {
    if (!qEnvironmentVariableIsSet("DISPLAY")) QSKIP("needs an X display (run under Xvfb)");
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a D-Bus session bus");
    testing::makeAddOnFolder(app_, "demo-map.mac", "demo-map.mac|Orvanta Demo Map|Orvanta Demo Map", "MAP=1\r\n",
                             "G4ABC-9\r\n");
  }

  // Before: the map program came to the front at each beacon and the
  // person's next keys went into it.
  void aPersonTypingElsewhereKeepsEveryKey() {
    for (QProcess* p : {&editor_, &map_, &host_, &addOn_}) testing::endWithParent(*p);
    editor_.start(ORVANTA_KEY_TARGET, {"Notes - Editor"});
    map_.start(ORVANTA_BIN "/orvanta-demo-map", {});
    QVERIFY(editor_.waitForReadyRead(10000));
    QVERIFY(map_.waitForReadyRead(10000));

    // The host hears an APRS-IS server of the test's own, which sends
    // packets when the test says.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host_.start(testing::hostIn(hostDir_.path()), {"--aprs-is", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()),
                                                   "--callsign", "N0CALL", "--no-window"});
    QVERIFY2(testing::waitForHostOnBus(), "orvanta-host did not come up");
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
    QTcpSocket* feed = server.nextPendingConnection();
    feed->write("# test server\r\n");
    addOn_.setProcessChannelMode(QProcess::ForwardedChannels);
    addOn_.start(QString::fromStdString(app_.file("orvanta")), {});
    QVERIFY(addOn_.waitForStarted(5000));
    QVERIFY(testing::waitForAddOnReady());

    // The person is at work in the editor, a key every 100 ms.
    X11MapWindowDriver person;
    QVERIFY(person.activateWindow("Notes - Editor"));
    QString typed;
    const auto typeFor = [&](int milliseconds) {
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < milliseconds) {
        const char c = static_cast<char>('a' + typed.size() % 26);
        const auto refused = person.sendKeys({KeyAction::text(static_cast<unsigned char>(c))});
        QVERIFY2(!refused, refused ? refused->c_str() : "");
        typed += QLatin1Char(c);
        QTest::qWait(100);
      }
    };
    typeFor(500);
    // Meanwhile the tracked station moves three times.
    for (const char* packet :
         {"G4ABC-9>APRS:=5130.00N/00007.50W>090/030\r\n", "G4ABC-9>APRS:=5130.60N/00006.00W>090/031\r\n",
          "G4ABC-9>APRS:=5131.20N/00004.50W>090/032\r\n"}) {
      feed->write(packet);
      typeFor(400);
      if (QTest::currentTestFailed()) return;
    }
    typeFor(1000);
    if (QTest::currentTestFailed()) return;
    // Every move was heard and drawn (the track has its three waypoints)...
    QTRY_COMPARE_WITH_TIMEOUT(
        testing::callHost(QStringLiteral("Lookups"), {QStringLiteral("G4ABC-9")}).value(0).toInt() >= 3, true, 5000);
    // ...but nothing reached the map while the person typed, and every key reached the editor.
    QCOMPARE(reportedLines(map_, mapOutput_), QStringList());
    QStringList expected;
    for (const QChar c : typed) expected << QStringLiteral("main ") + c;
    QTRY_COMPARE_WITH_TIMEOUT(reportedLines(editor_, editorOutput_), expected, 3000);

    // The person pauses: the station shows once, where it is by then, and
    // the keyboard is the person's again, in the editor.
    QTRY_COMPARE_WITH_TIMEOUT(reportedLines(map_, mapOutput_), QStringList({"goto 51.52 -0.075 G4ABC-9"}), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!person.sendKeys({KeyAction::text('z')}), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(reportedLines(editor_, editorOutput_).value(expected.size()), QString("main z"), 3000);
  }

  void cleanupTestCase() {
    testing::callHost(QStringLiteral("Quit"));
    for (QProcess* p : {&addOn_, &host_, &map_, &editor_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
      p->waitForFinished(1000);
    }
  }
};

QTEST_GUILESS_MAIN(UserAtWorkTest)
#include "UserAtWorkTest.moc"
