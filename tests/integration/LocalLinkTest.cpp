// The add-on's link to orvanta-host without a session bus: the frames on
// their own, then LocalHostClient against the real host on its local socket.

#include "host/local/LocalFrames.h"
#include "host/local/LocalHostClient.h"

#include "../fakes/ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <csignal>
#include <string>
#include <vector>

namespace orvanta {
namespace {

using hostlink::Frame;
using hostlink::Kind;
using hostlink::Taken;

QByteArray lengthPrefixed(const QByteArray& body) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
  return bytes + body;
}

class LocalLinkTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir runtime_;
  QProcess host_;
  LocalHostClient* client_ = nullptr;
  std::vector<std::string> events_;

  QString socketName() const { return runtime_.filePath(QStringLiteral("orvanta-host.socket")); }

  void startHost(const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    host_.setProcessEnvironment(env);
    host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host_.start(ORVANTA_HOST_BINARY, QStringList{"--local-link", "--no-window"} + arguments);
    QVERIFY(host_.waitForStarted());
  }

  qint64 hostResidentBytes() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(host_.processId()));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
  }

  QVariantList diagnostics(const char* member) {
    const auto reply = client_->call(QString::fromLatin1(member));
    return reply ? *reply : QVariantList{};
  }

 private slots:
  void framesCarryEveryArgumentTypeOfTheInterface() {
    const Frame sent{Kind::Reply, 7, QStringLiteral("FindStation"),
                     {QStringLiteral("G4ABC-9 \u00e9"), 3090.6, true, QVariant::fromValue<short>(-95), 1000,
                      QByteArray("\x00\x01\x02", 3), QStringList{"a", "", "c"}, QVariant::fromValue(QList<int>{1, -2})}};
    QByteArray buffer = hostlink::encodeFrame(sent) + hostlink::encodeFrame({Kind::Signal, 0, "MapRedrawn", {}});
    Frame got;
    QString error;
    QCOMPARE(hostlink::takeFrame(buffer, got, error), Taken::Frame);
    QCOMPARE(int(got.kind), int(Kind::Reply));
    QCOMPARE(got.serial, 7u);
    QCOMPARE(got.member, sent.member);
    QCOMPARE(got.args, sent.args);
    QCOMPARE(hostlink::takeFrame(buffer, got, error), Taken::Frame);
    QCOMPARE(got.member, QStringLiteral("MapRedrawn"));
    QVERIFY(buffer.isEmpty());

    // The host's positions are single precision; they travel as doubles.
    buffer = hostlink::encodeFrame({Kind::Signal, 0, "NotifyBeacon", {QStringLiteral("G4XYZ"), 3090.6f, -6.5f}});
    QCOMPARE(hostlink::takeFrame(buffer, got, error), Taken::Frame);
    QCOMPARE(got.args, (QVariantList{QStringLiteral("G4XYZ"), double(3090.6f), -6.5}));
  }

  void framesThatCannotBeReadAreRefusedWithoutBelievingTheirCounts() {
    const QByteArray whole = hostlink::encodeFrame({Kind::Call, 1, "FindStation", {QStringLiteral("G4XYZ")}});
    QByteArray part = whole.left(whole.size() - 1);
    Frame got;
    QString error;
    QCOMPARE(hostlink::takeFrame(part, got, error), Taken::NeedMore);
    QCOMPARE(part.size(), whole.size() - 1);  // nothing taken until the frame is whole

    struct Case {
      const char* name;
      QByteArray bytes;
    };
    QByteArray hugeLength("\xff\xff\xff\x7f", 4);
    // kind, serial, empty member, one argument with a tag of no type.
    const QByteArray header = QByteArray("\x01", 1) + QByteArray(4, '\0') + QByteArray("\xff\xff\xff\xff", 4);
    const std::vector<Case> cases = {
        {"longer than the link takes", hugeLength},
        {"no such kind", lengthPrefixed(QByteArray("\x09", 1) + QByteArray(4, '\0') + QByteArray("\xff\xff\xff\xff", 4) +
                                        QByteArray(4, '\0'))},
        {"unknown type tag", lengthPrefixed(header + QByteArray("\x01\x00\x00\x00", 4) + "q")},
        {"a billion arguments", lengthPrefixed(header + QByteArray("\x00\x00\x00\x40", 4))},
        {"a list of a billion strings",
         lengthPrefixed(header + QByteArray("\x01\x00\x00\x00", 4) + "S" + QByteArray("\x00\x00\x00\x40", 4))},
        {"bytes after the arguments", lengthPrefixed(header + QByteArray(4, '\0') + "x")},
    };
    for (const auto& c : cases) {
      QByteArray buffer = c.bytes;
      QCOMPARE_EQ(int(hostlink::takeFrame(buffer, got, error)), int(Taken::Malformed));
      QVERIFY2(!error.isEmpty(), c.name);
    }
    // The longest frame the link takes is waited for; one byte more is refused unread.
    for (const quint32 length : {hostlink::kMaxFrameBytes, hostlink::kMaxFrameBytes + 1}) {
      QByteArray announced(4, '\0');
      for (int i = 0; i < 4; ++i) announced[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
      const Taken expected = length <= hostlink::kMaxFrameBytes ? Taken::NeedMore : Taken::Malformed;
      QCOMPARE_EQ(int(hostlink::takeFrame(announced, got, error)), int(expected));
    }
  }

  void initTestCase() {
    QVERIFY(runtime_.isValid());
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    testing::endWithParent(host_);
    startHost({"--feed", ORVANTA_TEST_DATA "/host-feed.txt", "--interval", "30", "--wait-ready", "--home",
               "51.5,-0.125"});
    client_ = new LocalHostClient(socketName(), this);
    QTRY_VERIFY_WITH_TIMEOUT(client_->isConnected(), 10000);
    HostAutomation::Events events;
    events.NotifyBeacon = [this](const std::string& c, float, float) { events_.push_back("beacon " + c); };
    events.NotifyDelete = [this](const std::string& c) { events_.push_back("delete " + c); };
    events.UIView32IsClosing = [this] { events_.push_back("closing"); };
    events.ConnectionChanged = [this](bool up) { events_.push_back(up ? "up" : "down"); };
    events.AnswersLate = [this](bool late) { events_.push_back(late ? "late" : "answers"); };
    client_->setEvents(events);
  }

  void beaconsArriveInOrderAndTheListsFollow() {
    QCOMPARE(client_->StationLineCount(), 0);  // the replay waits for the add-on
    client_->SetReady(true);
    QTRY_COMPARE_WITH_TIMEOUT(events_.size(), std::size_t{6}, 10000);
    const std::vector<std::string> expected = {"beacon G4ABC-9", "beacon G4XYZ", "beacon REPEATER",
                                               "beacon G4ABC-9", "beacon G4LOC", "delete REPEATER"};
    QCOMPARE(events_, expected);
    QCOMPARE(client_->StationLineCount(), 3);
    QVERIFY(client_->StationLine(0).find("G4ABC-9 ") != std::string::npos);
    QVERIFY(client_->StationLine(2).find("33.45.00S  151.15.00E") != std::string::npos);
    QCOMPARE(client_->StationLine(3), std::string());
    QVERIFY(client_->ObjectLines().has_value());

    HostStation s;
    s.Callsign = "G4ABC-9";
    QVERIFY(client_->FindStation(s));
    QCOMPARE(s.Latitude, 3090.6f);
    QCOMPARE(s.Speed, 31.0f);
    QCOMPARE(s.Course, std::int16_t{95});
    HostStation unknown;
    unknown.Callsign = "g4abc-9";
    QVERIFY(!client_->FindStation(unknown));

    client_->ClearTrackedCallsigns();
    QCOMPARE(client_->AddTrackedCallsign("G4ABC-9"), std::int16_t{1});
    QCOMPARE(client_->AddTrackedCallsign("G4XYZ"), std::int16_t{2});
  }

  void drawingsReachTheHostInOnePassAndBeforeAClear() {
    HostMap& map = client_->MapInterface();
    map.SetLineWidth(5);
    for (int i = 0; i < 1000; ++i) map.DrawLine(-7.5f, 3090.f + static_cast<float>(i), -6.f, 3091.f, 255, 0);
    map.DrawText("100", -6.f, 3091.f, 0, "", 0, true, false, false, false);
    QCoreApplication::processEvents();  // the pass ends: the batch goes
    QTRY_COMPARE_WITH_TIMEOUT(diagnostics("DrawingCounts").value(0).toInt(), 1000, 5000);
    QCOMPARE(diagnostics("DrawingCounts").value(1).toInt(), 1);
    QCOMPARE(diagnostics("DrawingCounts").value(2).value<short>(), short{5});
    map.DrawLine(0, 0, 1, 1, 0, 0);
    client_->ClearDrawings();
    QCOMPARE(diagnostics("DrawingCounts").value(0).toInt(), 0);

    const auto refused = client_->call("Draw", {QByteArray("\x02\x00\x00", 3)});
    QVERIFY(!refused);
    QVERIFY(client_->lastError().contains("Malformed drawing batch"));
    QVERIFY(!client_->call("NoSuchMethod"));
    QVERIFY(client_->reachable() == false);  // the last call failed, the link is up
    QVERIFY(client_->isConnected());
  }

  // A peer that sends what the link cannot read is let go; others are served on.
  void aPeerSendingGarbageIsDisconnectedAndOthersCarryOn() {
    QLocalSocket rogue;
    rogue.connectToServer(socketName());
    QVERIFY(rogue.waitForConnected(3000));
    rogue.write(lengthPrefixed(QByteArray("\x01\x00\x00\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00Z", 14)));
    QVERIFY(rogue.waitForDisconnected(3000));

    QLocalSocket huge;
    huge.connectToServer(socketName());
    QVERIFY(huge.waitForConnected(3000));
    huge.write(QByteArray("\xff\xff\xff\xff", 4));
    QVERIFY(huge.waitForDisconnected(3000));

    QCOMPARE(client_->StationLineCount(), 3);
  }

  // A peer that called and never read its replies grew the host by 470 MB;
  // four that each began a 256 MB frame held 577 MB together. Both go, and
  // the host stays well short of that.
  void peersThatHoldTooMuchAreLetGo() {
    constexpr qint64 kMegabyte = 1024 * 1024;
    const qint64 before = hostResidentBytes();
    QVERIFY(before > 0);
    qint64 most = before;

    QLocalSocket deaf;
    deaf.connectToServer(socketName());
    QVERIFY(deaf.waitForConnected(3000));
    deaf.setReadBufferSize(1);
    QByteArray calls;
    for (quint32 i = 0; i < 1000; ++i) calls += hostlink::encodeFrame({Kind::Call, i, QStringLiteral("StationLines"), {}});
    QElapsedTimer t;
    t.start();
    while (deaf.state() == QLocalSocket::ConnectedState && t.elapsed() < 60000) {
      if (deaf.bytesToWrite() < kMegabyte) deaf.write(calls);
      deaf.waitForBytesWritten(20);
      most = std::max(most, hostResidentBytes());
    }
    QCOMPARE(deaf.state(), QLocalSocket::UnconnectedState);

    std::vector<std::unique_ptr<QLocalSocket>> hoarders;
    for (int i = 0; i < 4; ++i) {
      hoarders.push_back(std::make_unique<QLocalSocket>());
      hoarders.back()->connectToServer(socketName());
      QVERIFY(hoarders.back()->waitForConnected(3000));
      hoarders.back()->write(QByteArray("\x00\x00\x00\x10", 4));  // a frame of 256 MB to come
    }
    const QByteArray chunk(kMegabyte, 'x');
    int dropped = 0;
    for (int sent = 0; sent < 100; ++sent) {
      for (auto& hoarder : hoarders) {
        if (hoarder->state() != QLocalSocket::ConnectedState) continue;
        hoarder->write(chunk);
        while (hoarder->bytesToWrite() > 0 && hoarder->waitForBytesWritten(1000)) {
        }
      }
      most = std::max(most, hostResidentBytes());
    }
    for (auto& hoarder : hoarders) {
      if (hoarder->state() == QLocalSocket::ConnectedState) hoarder->waitForDisconnected(100);
      if (hoarder->state() != QLocalSocket::ConnectedState) ++dropped;
    }
    QVERIFY2(dropped >= 1, qPrintable(QString::number(dropped)));
    qInfo("the host grew by %lld MB at most", (most - before) / kMegabyte);
#ifndef __SANITIZE_ADDRESS__  // whose quarantine and shadow keep far more than the program does
    QVERIFY2(most - before < 250 * kMegabyte, qPrintable(QString("the host grew by %1 MB").arg((most - before) / kMegabyte)));
#endif
    QCOMPARE(client_->StationLineCount(), 3);
  }

  // The add-on reads what comes over the link as warily as the host does.
  void aHostSendingWhatTheLinkCannotReadIsLeft() {
    QLocalServer fake;
    const QString name = runtime_.filePath(QStringLiteral("fake.socket"));
    QVERIFY(fake.listen(name));
    LocalHostClient client(name);
    QVERIFY(client.isConnected());
    QVERIFY(fake.waitForNewConnection(3000));
    QLocalSocket* peer = fake.nextPendingConnection();
    peer->write(QByteArray("\xff\xff\xff\xff", 4));
    peer->flush();
    QTRY_VERIFY_WITH_TIMEOUT(!client.isConnected(), 5000);
    QVERIFY2(client.lastError().contains("more than the link takes"), qPrintable(client.lastError()));
  }

  void hostClosingIsSignalledAndCallsFailAtOnce() {
    events_.clear();
    client_->call("Quit");
    QTRY_VERIFY_WITH_TIMEOUT(std::find(events_.begin(), events_.end(), "closing") != events_.end(), 5000);
    QVERIFY(host_.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!client_->isConnected(), 5000);
    QCOMPARE(events_.back(), std::string("down"));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(client_->StationLineCount(), 0);
    HostStation s;
    s.Callsign = "G4ABC-9";
    QVERIFY(!client_->FindStation(s));
    QVERIFY(timer.elapsed() < 200);
    QCOMPARE(client_->lastError(), QStringLiteral("The station host has closed."));
  }

  void aHostThatComesBackIsFoundAndOneThatStopsAnsweringCostsOneShortWait() {
    events_.clear();
    startHost({"--feed", "none"});
    QTRY_COMPARE_WITH_TIMEOUT(events_, std::vector<std::string>{"up"}, 10000);

    ::kill(static_cast<pid_t>(host_.processId()), SIGSTOP);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(client_->StationLineCount(), 0);
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    timer.restart();
    for (int i = 0; i < 20; ++i) client_->StationLineCount();
    QVERIFY2(timer.elapsed() < 100, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(client_->connectionProblem(), std::string("The station host does not answer."));
    QTRY_COMPARE_WITH_TIMEOUT(events_, (std::vector<std::string>{"up", "late"}), 3000);

    ::kill(static_cast<pid_t>(host_.processId()), SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(events_, (std::vector<std::string>{"up", "late", "answers"}), 5000);
    client_->StationLineCount();
    QVERIFY(client_->reachable());
  }

  // Two hosts would split the add-ons between them.
  void aSecondHostIsRefused() {
    QProcess second;
    QProcessEnvironment env = host_.processEnvironment();
    second.setProcessEnvironment(env);
    second.start(ORVANTA_HOST_BINARY, {"--local-link", "--no-window", "--feed", "none"});
    QVERIFY(second.waitForFinished(10000));
    QVERIFY(second.exitCode() != 0);
    QVERIFY(second.readAllStandardError().contains("Another station host already listens"));
    QVERIFY(client_->StationLineCount() == 0 && client_->reachable());
  }

  void cleanupTestCase() {
    if (host_.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(host_.processId()), SIGCONT);
      host_.terminate();
      host_.waitForFinished(3000);
    }
  }
};

}  // namespace
}  // namespace orvanta

QTEST_GUILESS_MAIN(orvanta::LocalLinkTest)
#include "LocalLinkTest.moc"
