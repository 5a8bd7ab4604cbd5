// orvanta-host hearing packets from the network: a KISS TNC and an APRS-IS
// server, both played by this test on 127.0.0.1.

#include "aprs/Agw.h"
#include "aprs/Kiss.h"
#include "hostlink/HostProtocol.h"
#include "feeds/NetworkFeeds.h"

#include "../fakes/ChildProcess.h"
#include "../fakes/HostOnBus.h"
#include "../fakes/TempDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace orvanta;
using testing::callHost;

namespace {

// A reply without a first value gives an empty list, so it counts as zero stations and the polling
// checks below just try again.
qsizetype stationCount() { return callHost("StationLines").value(0).toStringList().size(); }

}  // namespace

class NetworkFeedTest : public QObject {
  Q_OBJECT

  QProcess host_;
  // Filled by stopHost() once the process is asked to end, so a check on it must come after that
  // call.
  QByteArray hostOutput_;

  // Returns what the wait for the bus name returns; the test's server must be listening already,
  // because its port goes into the arguments.
  bool startHost(const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host_.setProcessEnvironment(env);
    // Puts stderr into the same stream, so that readAll() in stopHost() collects both.
    host_.setProcessChannelMode(QProcess::MergedChannels);
    testing::endWithParent(host_);
    // Text left from an earlier test could decide the contains() checks of this one.
    hostOutput_.clear();
    host_.start(ORVANTA_HOST_BINARY, arguments + QStringList{"--no-window"});
    return testing::waitForHostOnBus();
  }

  void stopHost() {
    // Lets cleanup() run after a test that has stopped the host itself, and keeps the output
    // already collected.
    if (host_.state() == QProcess::NotRunning) return;
    callHost("Quit");
    if (!host_.waitForFinished(5000)) host_.kill();
    hostOutput_ += host_.readAll();
  }

 private slots:
  void initTestCase() {
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a D-Bus session bus (run under dbus-run-session)");
  }

  // A failed check must not leave this host holding the bus name for the next.
  void cleanup() { stopHost(); }

  void kissTncFramesBecomeStations() {
    QTcpServer tnc;
    // With no port given the system picks a free one, so serverPort() is usable only after this.
    QVERIFY(tnc.listen(QHostAddress::LocalHost));
    QVERIFY(startHost({"--kiss", QStringLiteral("127.0.0.1:%1").arg(tnc.serverPort())}));
    QTRY_VERIFY_WITH_TIMEOUT(tnc.hasPendingConnections(), 5000);
    QTcpSocket* client = tnc.nextPendingConnection();

    std::string wire;
    for (const char* line : {"G4ABC-9>APRS,WIDE1-1*:!5130.00N/00007.50W>090/030", "G4XYZ>APRS:=3345.00S/15115.00E-"}) {
      // The result is dereferenced unchecked: each line here must be one that converts to AX.25.
      wire += aprs::kissFrame(*aprs::monitorToAx25(line));
    }
    // Properly framed for KISS but with a useless payload: three frames go out and two stations
    // are expected.
    wire += aprs::kissFrame("not an AX.25 frame");
    // Split across writes, as a TCP stream may be.
    client->write(wire.data(), 10);
    // Sends the ten bytes now; otherwise Qt could join them with the rest and the first frame
    // would not arrive in pieces.
    client->flush();
    QTest::qWait(50);
    client->write(wire.data() + 10, static_cast<qint64>(wire.size() - 10));
    QTRY_COMPARE_WITH_TIMEOUT(stationCount(), qsizetype{2}, 5000);
    const QList<QVariant> found = callHost("FindStation", {QStringLiteral("G4ABC-9")});
    QVERIFY(found.value(0).toBool());
    // Latitude in minutes, north positive: 51 * 60 + 30.00 = 3090.
    QCOMPARE(found.value(1).toDouble(), 3090.0);
    // Speed in knots, the second half of "090/030"; the first is the course.
    QCOMPARE(found.value(3).toDouble(), 30.0);

    // The TNC goes away and comes back: the host connects again by itself.
    client->close();
    // The first connection was taken from the queue above, so a pending one here is a new call.
    QTRY_VERIFY_WITH_TIMEOUT(tnc.hasPendingConnections(), 8000);
    client = tnc.nextPendingConnection();
    const std::string frame = aprs::kissFrame(*aprs::monitorToAx25("M0NEW>APRS:!5000.00N/00100.00W-"));
    client->write(frame.data(), static_cast<qint64>(frame.size()));
    // Two from before the break and M0NEW: losing the connection does not clear the stations.
    QTRY_COMPARE_WITH_TIMEOUT(stationCount(), qsizetype{3}, 5000);
    stopHost();
  }

  void aprsIsLoginLinesAndReconnect() {
    testing::TempDir dir;
    dir.write("passcode", "12345\n");
    // Owner only: a file others can read is refused, and the login would then carry -1.
    QFile::setPermissions(QString::fromStdString(dir.file("passcode")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The callsign is given in lower case on purpose; the login line below must have it in upper
    // case.
    QVERIFY(startHost({"--aprs-is", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), "--callsign", "g4abc",
                       "--passcode-file", QString::fromStdString(dir.file("passcode")), "--filter", "r/51.5/-0.1/50"}));
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
    QTcpSocket* client = server.nextPendingConnection();
    client->write("# aprsc 2.1 test server\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(client->canReadLine(), 5000);
    const QByteArray login = client->readLine();
    QCOMPARE(login,
             QByteArray("user G4ABC pass 12345 vers orvanta-host " ORVANTA_VERSION " filter r/51.5/-0.1/50\r\n"));

    // The "#" line adds no station, and packet lines may end in CR LF or in LF alone.
    client->write(
        "# logresp G4ABC verified, server T2TEST\r\n"
        "G4XYZ>APRS,TCPIP*,qAC,T2TEST:!5130.00N/00007.50W>\r\n"
        "M0AAA>APRS,TCPIP*:=5000.00N/00100.00W-\n"
        // A sender as APRS-IS writes them, which no AX.25 frame could carry.
        "DL1ABC-AL>APRS,TCPIP*:=5000.00N/00200.00W-\n");
    QTRY_COMPARE_WITH_TIMEOUT(stationCount(), qsizetype{3}, 5000);
    QVERIFY(callHost("FindStation", {QStringLiteral("DL1ABC-AL")}).value(0).toBool());

    // The server drops the connection; the host logs in again.
    client->close();
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 8000);
    client = server.nextPendingConnection();
    QTRY_VERIFY_WITH_TIMEOUT(client->canReadLine(), 5000);
    QVERIFY(client->readLine().startsWith("user G4ABC pass 12345 "));
    client->write("G4NEW>APRS:!5100.00N/00100.00W-\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(stationCount(), qsizetype{3}, 5000);
    stopHost();

    // The passcode went to the server and nowhere else.
    QVERIFY(!hostOutput_.contains("12345"));
    // Shows that the login line was printed, masked, so the check above did not pass merely on
    // empty output.
    QVERIFY(hostOutput_.contains("pass *****"));
  }

  // A server that went silent was kept for ever: the "#" lines it sends
  // about every 20 s keep a connection, and their absence ends it.
  void aSilentAprsIsServerIsLeftAndCalledAgain() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    host::AprsIsFeed feed(QStringLiteral("127.0.0.1"), server.serverPort(), QStringLiteral("G4ABC"), {}, {});
    // Set before start(), and short enough to keep the test quick.
    feed.setSilenceLimit(std::chrono::seconds(1));
    feed.start();
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
    QTcpSocket* first = server.nextPendingConnection();
    // Keep-alives at less than the limit keep it.
    for (int i = 0; i < 6; ++i) {
      first->write("# aprsc 2.1 keepalive\r\n");
      QTest::qWait(300);
    }
    QCOMPARE(first->state(), QAbstractSocket::ConnectedState);
    QVERIFY(!server.hasPendingConnections());
    // Then nothing: it is left, and called again after the back-off.
    QTRY_COMPARE_WITH_TIMEOUT(first->state(), QAbstractSocket::UnconnectedState, 5000);
    // The first figure is the limit set above, the second the wait before the next call.
    QVERIFY2(feed.status().contains("nothing heard for 1 s; trying again in 1 s"), qPrintable(feed.status()));
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
    QTcpSocket* second = server.nextPendingConnection();
    // Nothing was written to this second socket, so the login does not wait for a greeting.
    QTRY_VERIFY_WITH_TIMEOUT(second->canReadLine(), 5000);
    QVERIFY(second->readLine().startsWith("user G4ABC pass -1 "));
  }

  // An engine that sends one good frame and then a header nobody can read
  // was called again every second: a good frame started the back-off afresh.
  void anEngineThatFaultsAfterAGoodFrameIsCalledLessAndLessOften() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    host::AgwFeed feed(QStringLiteral("127.0.0.1"), server.serverPort());
    QStringList said;
    connect(&feed, &host::AgwFeed::statusChanged, this, [&](const QString& status) { said << status; });
    feed.start();
    const std::string good = aprs::agwRawMessage(0, *aprs::monitorToAx25("G4AGW-1>APRS:!5130.00N/00007.50W>"));
    const std::string unreadable(36, '\xff');  // its data length is out of bounds
    for (const char* next : {"in 1 s", "in 2 s", "in 4 s"}) {
      QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
      server.nextPendingConnection()->write(QByteArray::fromStdString(good + unreadable));
      const QString expected = QStringLiteral("AGW: the engine's messages are out of step; trying again ") + next;
      QTRY_VERIFY2_WITH_TIMEOUT(said.contains(expected), qPrintable(said.join("; ")), 10000);
    }
  }

  // An engine that accepts and never answers (a machine that lost its
  // power) left the feed "connected" for ever.
  void anEngineThatNeverAnswersIsLeftAndCalledAgain() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    host::AgwFeed feed(QStringLiteral("127.0.0.1"), server.serverPort());
    feed.setProbeInterval(std::chrono::seconds(1));
    feed.setQuietNotice(std::chrono::seconds(2));
    QStringList said;
    connect(&feed, &host::AgwFeed::statusChanged, this, [&](const QString& status) { said << status; });
    feed.start();
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
    QTcpSocket* mute = server.nextPendingConnection();
    QTRY_VERIFY2_WITH_TIMEOUT(said.contains("AGW: the engine does not answer; trying again in 1 s"),
                              qPrintable(said.join("; ")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(mute->state(), QAbstractSocket::UnconnectedState, 5000);

    // One that answers each request for its version, as engines do, stays.
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
    QTcpSocket* engine = server.nextPendingConnection();
    std::string answer = aprs::agwRequest('R');
    answer[28] = 8;  // the version's eight bytes follow
    answer += std::string(8, '\0');
    QByteArray asked;
    int answered = 0;
    const auto answerAll = [&] {
      asked += engine->readAll();
      for (; asked.size() >= 36; asked.remove(0, 36)) {
        if (asked.at(4) == 'R') {
          engine->write(QByteArray::fromStdString(answer));
          ++answered;
        }
      }
    };
    connect(engine, &QTcpSocket::readyRead, this, answerAll);
    answerAll();  // what came before
    QTRY_VERIFY2_WITH_TIMEOUT(answered >= 3, qPrintable(said.join("; ")), 10000);
    QCOMPARE(engine->state(), QAbstractSocket::ConnectedState);
    // Its answers are no packets: the quiet is said all the same, and stays said.
    const QString quiet =
        QString("AGW: hearing every radio port of 127.0.0.1:%1; nothing heard for 2 s").arg(server.serverPort());
    QTRY_COMPARE_WITH_TIMEOUT(feed.status(), quiet, 10000);
    const int answeredThen = answered;
    QTRY_VERIFY_WITH_TIMEOUT(answered > answeredThen, 10000);
    QCOMPARE(feed.status(), quiet);
    QCOMPARE(engine->state(), QAbstractSocket::ConnectedState);
  }

  // A radio channel quiet for long is said to be, and the link stays.
  void aQuietTncIsSaidToBeAndKept() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    host::KissFeed feed(QStringLiteral("127.0.0.1"), server.serverPort());
    feed.setQuietNotice(std::chrono::seconds(1));
    feed.start();
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
    QTcpSocket* tnc = server.nextPendingConnection();
    const QString connected = QString("KISS TNC: connected to 127.0.0.1:%1").arg(server.serverPort());
    QTRY_COMPARE_WITH_TIMEOUT(feed.status(), connected + "; nothing heard for 1 s", 5000);
    QCOMPARE(tnc->state(), QAbstractSocket::ConnectedState);
    tnc->write(QByteArray::fromStdString(aprs::kissFrame(*aprs::monitorToAx25("G4QUI-1>APRS:!5130.00N/00007.50W>"))));
    QTRY_COMPARE_WITH_TIMEOUT(feed.status(), connected, 5000);
  }

  void passcodeFileOthersCanReadIsRefused() {
    testing::TempDir dir;
    dir.write("passcode", "12345\n");
    // ReadOther is the one difference from the permissions in the login test.
    QFile::setPermissions(QString::fromStdString(dir.file("passcode")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QVERIFY(startHost({"--aprs-is", QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), "--callsign", "G4ABC",
                       "--passcode-file", QString::fromStdString(dir.file("passcode"))}));
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
    QTcpSocket* client = server.nextPendingConnection();
    QTRY_VERIFY_WITH_TIMEOUT(client->canReadLine(), 5000);
    QVERIFY(client->readLine().startsWith("user G4ABC pass -1 "));  // listens only
    stopHost();
    // The refusal is reported as well as acted on; the text is there to search because stopHost()
    // has just collected it.
    QVERIFY(hostOutput_.contains("can be read by others"));
  }
};

QTEST_GUILESS_MAIN(NetworkFeedTest)
#include "NetworkFeedTest.moc"
