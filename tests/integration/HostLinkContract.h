#pragma once

// What either of the add-on's links to the station host must do, written
// once: host_link_test runs it over the session bus and local_link_test over
// the local socket, each against the real orvanta-host. A test class gives
// the transport (how its host starts and its client is made) and calls these
// from slots of its own, in its own order.

#include "host/HostLinkClient.h"

#include "../fakes/ChildProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace orvanta::testing {

// A file of the tests' data; ORVANTA_TEST_DATA in the environment names the
// folder as the programs see it (a Windows path under wine).
inline QString testData(const QString& name) {
  const QString folder = qEnvironmentVariable("ORVANTA_TEST_DATA", QStringLiteral(ORVANTA_TEST_DATA));
  return folder + QLatin1Char('/') + name;
}

class HostLinkContract {
 protected:
  virtual ~HostLinkContract() = default;
  // The host with these arguments, on the transport's link, and started.
  virtual void startHost(const QStringList& arguments) = 0;
  // The transport's client; it may not have found the host yet.
  virtual HostLinkClient* makeClient() = 0;
  // Another add-on on its own connection says it is ready, tracks the
  // callsign, and goes.
  virtual void anotherAddOnSaysReadyAndGoes(const QString& callsign) = 0;

  QProcess host_;
  HostLinkClient* client_ = nullptr;
  std::vector<std::string> events_;
  std::vector<HostStation> beaconData_;

  static std::string columns(const std::string& line, std::size_t first, std::size_t last) {
    return line.size() < first ? std::string() : line.substr(first - 1, last - first + 1);
  }

  // A method the add-on does not use, for what the host says of itself.
  QVariantList diagnostics(const char* member) {
    const auto reply = client_->call(member);
    return reply ? *reply : QVariantList{};
  }

  // The host replaying the test feed once the add-on is ready, and the client listening.
  void startFedHostAndClient() {
    endWithParent(host_);
    host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startHost({"--feed", testData("host-feed.txt"), "--interval", "30", "--wait-ready", "--home", "51.5,-0.125"});
    client_ = makeClient();
    HostAutomation::Events events;
    events.NotifyBeacon = [this](const std::string& c, float, float) { events_.push_back("beacon " + c); };
    events.NotifyBeaconData = [this](const HostStation& s) { beaconData_.push_back(s); };
    events.NotifyDelete = [this](const std::string& c) { events_.push_back("delete " + c); };
    events.NotifyDeleteAllStations = [this] { events_.push_back("delete all"); };
    events.UIView32IsClosing = [this] { events_.push_back("closing"); };
    events.ConnectionChanged = [this](bool up) { events_.push_back(up ? "up" : "down"); };
    events.AnswersLate = [this](bool late) { events_.push_back(late ? "late" : "answers"); };
    events.MissedWhileLate = [this] { events_.push_back("missed"); };
    client_->setEvents(events);
    QTRY_VERIFY_WITH_TIMEOUT(client_->isConnected(), 10000);
    // A client may say it is up at a later turn of the loop: that turn comes
    // here, so the word is not heard among the beacons (nothing else can come
    // before the add-on is ready).
    QCoreApplication::processEvents();
    events_.clear();
  }

  // A host with no feed, and the client connected to it and saying so.
  void startBareHost() {
    QVERIFY(!client_->isConnected());
    events_.clear();
    startHost({"--feed", "none"});
    QTRY_VERIFY_WITH_TIMEOUT(client_->isConnected() && !events_.empty() && events_.back() == "up", 10000);
  }

  // The client knows the host is gone, and has told the add-on: that comes
  // at the next turn of the loop, after the link itself knows.
  bool heardTheHostGo() const { return !client_->isConnected() && !events_.empty() && events_.back() == "down"; }

  // Quits the host and waits until the client has heard it go.
  void quitHost() {
    client_->call("Quit");
    QVERIFY(host_.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(heardTheHostGo(), 5000);
  }

  void beaconsArriveInOrderOnceReady() {
    QCOMPARE(client_->StationLineCount(), 0);  // the replay waits for the add-on
    client_->SetReady(true);
    QTRY_COMPARE_WITH_TIMEOUT(events_.size(), std::size_t{6}, 10000);
    const std::vector<std::string> expected = {"beacon G4ABC-9", "beacon G4XYZ", "beacon REPEATER",
                                               "beacon G4ABC-9", "beacon G4LOC", "delete REPEATER"};
    QString heard;
    for (const std::string& event : events_) heard += QString::fromStdString(event) + "; ";
    QVERIFY2(events_ == expected, qPrintable("heard " + heard));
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

  // The host kept "Add-on ready." and the tracked list after the add-on
  // had gone.
  void anAddOnThatGoesIsReadyNoMore() {
    QVERIFY(diagnostics("IsReady").value(0).toBool());
    anotherAddOnSaysReadyAndGoes(QStringLiteral("G4ABC-9"));
    QTRY_VERIFY_WITH_TIMEOUT(!diagnostics("IsReady").value(0).toBool(), 5000);
    QCOMPARE(client_->AddTrackedCallsign("G4XYZ"), std::int16_t{1});
    // The add-on still here says it is ready again; nothing of its own goes.
    client_->SetReady(true);
    QVERIFY(diagnostics("IsReady").value(0).toBool());
    client_->ClearTrackedCallsigns();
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
    QTRY_COMPARE_WITH_TIMEOUT(diagnostics("DrawingCounts").value(0).toInt(), 1000, 5000);
    QCOMPARE(diagnostics("DrawingCounts").value(1).toInt(), 1);
    QCOMPARE(diagnostics("DrawingCounts").value(2).value<short>(), short{5});

    // Queued drawings go before a clear: the clear wipes them too.
    map.DrawLine(0, 0, 1, 1, 0, 0);
    client_->ClearDrawings();
    QCOMPARE(diagnostics("DrawingCounts").value(0).toInt(), 0);
    QCOMPARE(diagnostics("DrawingCounts").value(1).toInt(), 0);

    // A refused call fails that call only: the link stays.
    QVERIFY(!client_->call("Draw", {QByteArray("\x02\x00\x00", 3)}));
    QVERIFY2(client_->lastError().contains("Malformed drawing batch"), qPrintable(client_->lastError()));
    QVERIFY(!client_->call("NoSuchMethod"));
    QVERIFY(!client_->reachable());
    QVERIFY(client_->isConnected());
    QCOMPARE(diagnostics("DrawingCounts").value(0).toInt(), 0);
  }

  void hostClosingIsSignalledAndCallsFailSoftly() {
    events_.clear();
    client_->call("Quit");
    QTRY_VERIFY_WITH_TIMEOUT(std::find(events_.begin(), events_.end(), "closing") != events_.end(), 5000);
    QVERIFY(host_.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(heardTheHostGo(), 5000);
    QCOMPARE(events_.front(), std::string("closing"));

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
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!client_->lastError().isEmpty());
  }

  void clientNoticesTheHostComingBack() {
    startBareHost();
    QCOMPARE(events_, std::vector<std::string>{"up"});
    QCOMPARE(client_->StationLineCount(), 0);
    quitHost();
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
    setPaused(host_, true);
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

    setPaused(host_, false);
    QTRY_COMPARE_WITH_TIMEOUT(events_, (std::vector<std::string>{"late", "answers", "missed"}), 5000);
    client_->StationLineCount();
    QVERIFY(client_->reachable());
  }

  // A host that was late for one call only missed nothing: the call reached it.
  void aHostLateForOneCallMissedNothing() {
    if (host_.state() != QProcess::NotRunning) quitHost();
    startBareHost();
    events_.clear();
    setPaused(host_, true);
    client_->StationLineCount();
    QTRY_COMPARE_WITH_TIMEOUT(events_, std::vector<std::string>{"late"}, 3000);
    setPaused(host_, false);
    QTRY_COMPARE_WITH_TIMEOUT(events_, (std::vector<std::string>{"late", "answers"}), 5000);
  }

  void stopHost() {
    if (host_.state() == QProcess::NotRunning) return;
    setPaused(host_, false);
    host_.terminate();
    host_.waitForFinished(3000);
  }
};

}  // namespace orvanta::testing
