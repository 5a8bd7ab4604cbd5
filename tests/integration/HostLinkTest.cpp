// The add-on's host link against the real orvanta-host on a private session bus.

#include "host/dbus/DBusHostClient.h"
#include "host/dbus/HostLines.h"
#include "host/dbus/HostProtocol.h"
#include "host/dbus/SealedBytes.h"
#include "host/DrawBatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QProcess>

#include "../fakes/ChildProcess.h"
#include "../fakes/HostOnBus.h"
#include <QTest>

#include <csignal>

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace orvanta;
using testing::callHost;

namespace {

std::string columns(const std::string& line, std::size_t first, std::size_t last) {
  return line.size() < first ? std::string() : line.substr(first - 1, last - first + 1);
}


}  // namespace

class HostLinkTest : public QObject {
  Q_OBJECT

 private:
  QProcess host_;
  DBusHostClient* client_ = nullptr;
  std::vector<std::string> events_;
  std::vector<HostStation> beaconData_;
  int mapRedrawn_ = 0;

  // A host with no feed and no window, and the client connected to it.
  void startBareHost() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host_.setProcessEnvironment(env);
    host_.start(ORVANTA_HOST_BINARY, {"--feed", "none", "--no-window"});
    QVERIFY(testing::waitForHostOnBus(true));
    QTRY_VERIFY_WITH_TIMEOUT(client_->isConnected(), 5000);
  }

 private slots:
  void initTestCase() {
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a D-Bus session bus (run under dbus-run-session)");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host_.setProcessEnvironment(env);
    host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    testing::endWithParent(host_);
    host_.start(ORVANTA_HOST_BINARY, {"--feed", ORVANTA_TEST_DATA "/host-feed.txt", "--interval", "30",
                                      "--wait-ready", "--home", "51.5,-0.125"});
    QVERIFY2(testing::waitForHostOnBus(true), "orvanta-host did not come up on the bus");

    client_ = new DBusHostClient(this);
    QVERIFY(client_->isConnected());
    HostAutomation::Events events;
    events.NotifyBeacon = [this](const std::string& c, float, float) { events_.push_back("beacon " + c); };
    events.NotifyBeaconData = [this](const HostStation& s) { beaconData_.push_back(s); };
    events.NotifyDelete = [this](const std::string& c) { events_.push_back("delete " + c); };
    events.NotifyDeleteAllStations = [this] { events_.push_back("delete all"); };
    events.UIView32IsClosing = [this] { events_.push_back("closing"); };
    events.ConnectionChanged = [this](bool up) { events_.push_back(up ? "up" : "down"); };
    events.AnswersLate = [this](bool late) { events_.push_back(late ? "late" : "answers"); };
    client_->setEvents(events);
    HostMap::Events mapEvents;
    mapEvents.MapRedrawn = [this] { ++mapRedrawn_; };
    client_->MapInterface().setEvents(mapEvents);
  }

  void beaconsArriveInOrderOnceReady() {
    QCOMPARE(client_->StationLineCount(), 0);  // the replay waits for the add-on
    client_->SetReady(true);
    QTRY_COMPARE_WITH_TIMEOUT(events_.size(), std::size_t{6}, 10000);
    const std::vector<std::string> expected = {"beacon G4ABC-9", "beacon G4XYZ",   "beacon REPEATER",
                                               "beacon G4ABC-9", "beacon G4LOC",   "delete REPEATER"};
    QCOMPARE(events_, expected);
    QCOMPARE(beaconData_.size(), std::size_t{5});
    QCOMPARE(beaconData_[3].Callsign, std::string("G4ABC-9"));
    QCOMPARE(beaconData_[3].Speed, 31.0f);
    QCOMPARE(beaconData_[3].Course, std::int16_t{95});
  }

  void stationAndObjectLines() {
    QCOMPARE(client_->StationLineCount(), 3);
    std::vector<std::string> lines;
    for (std::int16_t i = 0; i < 3; ++i) lines.push_back(client_->StationLine(i));
    QCOMPARE(columns(lines[0], 2, 12), std::string("G4ABC-9    "));
    QCOMPARE(columns(lines[0], 24, 44), std::string("51.30.60N  000.06.00W"));
    QCOMPARE(columns(lines[1], 2, 12), std::string("G4LOC      "));
    QCOMPARE(columns(lines[1], 31, 36), std::string("IO91WM"));
    QCOMPARE(columns(lines[2], 24, 44), std::string("33.45.00S  151.15.00E"));
    QCOMPARE(client_->StationLine(3), std::string());  // past the end: empty, no crash

    // The object was killed by the last packet.
    const auto objects = client_->ObjectLines();
    QVERIFY(objects.has_value());
    QVERIFY(objects->empty());
  }

  void findStation() {
    HostStation s;
    s.Callsign = "G4ABC-9";
    QVERIFY(client_->FindStation(s));
    QCOMPARE(s.Latitude, 3090.6f);
    QCOMPARE(s.Longitude, -6.0f);
    QCOMPARE(s.Speed, 31.0f);
    QCOMPARE(s.Course, std::int16_t{95});
    QVERIFY(qAbs(s.Altitude - 328 * 0.3048f) < 0.001f);

    HostStation fixed;
    fixed.Callsign = "G4XYZ";
    QVERIFY(client_->FindStation(fixed));
    QCOMPARE(fixed.Speed, kNoValue);
    QCOMPARE(fixed.Altitude, kNoValue);

    HostStation unknown;
    unknown.Callsign = "g4abc-9";  // case matters
    QVERIFY(!client_->FindStation(unknown));
  }

  void trackedCallsigns() {
    client_->ClearTrackedCallsigns();
    QCOMPARE(client_->AddTrackedCallsign("G4ABC-9"), std::int16_t{1});
    QCOMPARE(client_->AddTrackedCallsign("G4XYZ"), std::int16_t{2});
    client_->ClearTrackedCallsigns();
    QCOMPARE(client_->AddTrackedCallsign("G4XYZ"), std::int16_t{1});
  }

  void drawingsReachTheHostInOnePass() {
    HostMap& map = client_->MapInterface();
    map.SetLineWidth(5);
    for (int i = 0; i < 1000; ++i) {
      const auto step = static_cast<float>(i);
      map.DrawLine(-7.5f, 3090.f + step, -6.f, 3091.f + step, 255, 0);
    }
    map.DrawText("100", -6.f, 3091.f, 0, "", 0, true, false, false, false);
    QCoreApplication::processEvents();  // the pass ends: the batch goes
    QList<QVariant> counts;
    QTRY_VERIFY_WITH_TIMEOUT((counts = callHost("DrawingCounts"), counts.value(0).toInt() == 1000), 5000);
    QCOMPARE(counts.value(1).toInt(), 1);
    QCOMPARE(counts.value(2).toInt(), 5);

    // Queued drawings go before a clear: the clear wipes them too.
    map.DrawLine(0, 0, 1, 1, 0, 0);
    client_->ClearDrawings();
    counts = callHost("DrawingCounts");
    QCOMPARE(counts.value(0).toInt(), 0);
    QCOMPARE(counts.value(1).toInt(), 0);
  }

  // A large pass travels as a sealed memory file; a file its sender could
  // still change is refused, since the host maps it.
  void largePassesTravelAsSealedFilesAndOnlySealedOnes() {
    HostMap& map = client_->MapInterface();
    for (int i = 0; i < 5000; ++i) map.DrawLine(-7.5f, 3090.f, -6.f, 3091.f, 255, 0);
    QCoreApplication::processEvents();
    QTRY_COMPARE_WITH_TIMEOUT(callHost("DrawingCounts").value(0).toInt(), 5000, 5000);
    client_->ClearDrawings();

    DrawBatchWriter batch;
    batch.add(DrawLineSegment{0, 0, 1, 1, 0, 0});
    const int fd = ::memfd_create("unsealed", MFD_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, batch.bytes().data(), batch.bytes().size()), static_cast<ssize_t>(batch.bytes().size()));
    QDBusMessage m = QDBusMessage::createMethodCall(hostbus::kService, hostbus::kPath, hostbus::kInterface, "DrawFile");
    m.setArguments({QVariant::fromValue(QDBusUnixFileDescriptor(fd))});
    ::close(fd);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 3000);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QVERIFY(reply.errorMessage().contains("not sealed"));
    QCOMPARE(callHost("DrawingCounts").value(0).toInt(), 0);
  }

  // An earlier host hands its lists over inline: they read the same as from
  // the sealed file, and a line break inside a line cannot make two lines.
  void listsReadTheSameFromAFileAndInline() {
    QString error;
    const auto file = hostbus::sealedFile("A 1\n\nB 2\nD 4\nE 5", error);
    auto view = hostbus::SealedView::map(file, error);
    QVERIFY2(view.has_value(), qPrintable(error));
    hostbus::HostLines fromFile;
    fromFile.keep(std::move(*view), 4);
    hostbus::HostLines inlineLines;
    inlineLines.keep(QStringList{"A 1", "", "B 2", "D 4", "E 5"}, 4);
    const std::vector<std::string> expected = {"A 1", "", "B 2", "D 4"};
    QCOMPARE(fromFile.toVector(), expected);
    QCOMPARE(inlineLines.toVector(), expected);
    inlineLines.keep(QStringList{"C\n3", "F\r6"}, 4);
    QCOMPARE(inlineLines.toVector(), (std::vector<std::string>{"C 3", "F 6"}));
  }

  void malformedBatchIsRefused() {
    QDBusMessage m = QDBusMessage::createMethodCall(hostbus::kService, hostbus::kPath, hostbus::kInterface, "Draw");
    m.setArguments({QByteArray("\x02\x00\x00", 3)});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 3000);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(callHost("DrawingCounts").value(0).toInt(), 0);
  }

  void hostClosingIsSignalledAndCallsFailSoftly() {
    events_.clear();
    callHost("Quit");
    QTRY_VERIFY_WITH_TIMEOUT(std::find(events_.begin(), events_.end(), "closing") != events_.end(), 5000);
    QVERIFY(host_.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!client_->isConnected(), 5000);
    QCOMPARE(events_.front(), std::string("closing"));
    QCOMPARE(events_.back(), std::string("down"));

    // Without a host every call comes back at once with nothing, and says why.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(client_->StationLineCount(), 0);
    QVERIFY(!client_->ObjectLines().has_value());
    HostStation s;
    s.Callsign = "G4ABC-9";
    QVERIFY(!client_->FindStation(s));
    client_->MapInterface().DrawLine(0, 0, 1, 1, 0, 0);
    client_->ClearDrawings();
    QVERIFY(timer.elapsed() < 2000);
    QVERIFY(!client_->lastError().isEmpty());
  }

  void clientNoticesTheHostComingBack() {
    startBareHost();
    QCOMPARE(events_.back(), std::string("up"));
    QCOMPARE(client_->StationLineCount(), 0);
    callHost("Quit");
    QVERIFY(host_.waitForFinished(5000));
  }

  // The call that found the host gone used to run the add-on's handler in the
  // middle of the call; it belongs at the next turn of the event loop.
  void aLostHostIsReportedAtTheNextTurnNotInsideTheCall() {
    startBareHost();
    events_.clear();
    host_.kill();
    QVERIFY(host_.waitForFinished(5000));
    HostStation s;
    s.Callsign = "G4ABC-9";
    QVERIFY(!client_->FindStation(s));
    QVERIFY(!client_->reachable());
    QCOMPARE(events_, std::vector<std::string>{});
    QTRY_COMPARE_WITH_TIMEOUT(events_, std::vector<std::string>{"down"}, 5000);
  }

  // A stopped host (not gone) made every call wait its full time: Refresh
  // froze the window for seconds, start-up for 18 s. It was also taken for
  // gone and back, which blanked the toolbar: it is late, and answers again.
  void aHostThatStopsAnsweringCostsOneShortWaitThenNone() {
    startBareHost();
    events_.clear();
    ::kill(static_cast<pid_t>(host_.processId()), SIGSTOP);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(client_->StationLineCount(), 0);
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    timer.restart();
    for (int i = 0; i < 20; ++i) client_->StationLineCount();
    QVERIFY2(timer.elapsed() < 100, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!client_->reachable());
    QCOMPARE(client_->connectionProblem(), std::string("The station host does not answer."));
    QTRY_COMPARE_WITH_TIMEOUT(events_, std::vector<std::string>{"late"}, 3000);

    ::kill(static_cast<pid_t>(host_.processId()), SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(events_, (std::vector<std::string>{"late", "answers"}), 5000);
    client_->StationLineCount();
    QVERIFY(client_->reachable());
    callHost("Quit");
    QVERIFY(host_.waitForFinished(5000));
  }

  // Without a display the host aborted on --help.
  void helpAndVersionNeedNoDisplay() {
    for (const char* option : {"--help", "--version"}) {
      QProcess p;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
      p.setProcessEnvironment(env);
      p.start(ORVANTA_HOST_BINARY, {option});
      QVERIFY(p.waitForFinished(10000));
      QCOMPARE(p.exitStatus(), QProcess::NormalExit);
      QCOMPARE(p.exitCode(), 0);
      QVERIFY2(p.readAllStandardOutput().contains("orvanta-host"), option);
    }
  }

  void cleanupTestCase() {
    if (host_.state() != QProcess::NotRunning) {
      host_.terminate();
      host_.waitForFinished(3000);
    }
  }
};

QTEST_GUILESS_MAIN(HostLinkTest)
#include "HostLinkTest.moc"
