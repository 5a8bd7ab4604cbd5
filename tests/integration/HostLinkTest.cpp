// The add-on's host link against the real orvanta-host on a private session
// bus: the links' contract, then what the bus does its own way (sealed files).

#include "host/dbus/DBusHostClient.h"
#include "host/dbus/HostLines.h"
#include "hostlink/HostProtocol.h"
#include "host/dbus/SealedBytes.h"
#include "host/DrawBatch.h"

#include "../fakes/HostOnBus.h"
#include "HostLinkContract.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QTest>

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace orvanta;
using testing::callHost;

// Runs the links' shared checks against a real host process over the session bus. The protected
// overrides supply the transport, and the base class holds the state that the slots share: the
// host process, the client and the events heard so far. Qt Test runs the slots in the order they
// are declared, and later ones build on earlier ones: the first group uses the host that replays
// the feed, the closing test ends that host, and the tests after it start bare hosts for the same
// client. A slot moved elsewhere may therefore find the wrong host, or none.
class HostLinkTest : public QObject, public testing::HostLinkContract {
  Q_OBJECT

 protected:
  void startHost(const QStringList& arguments) override {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host_.setProcessEnvironment(env);
    host_.start(ORVANTA_HOST_BINARY, QStringList{"--no-window"} + arguments);
    // A failed check returns from this function only; the caller runs on to its own wait for the
    // connection.
    QVERIFY2(testing::waitForHostOnBus(true), "orvanta-host did not come up on the bus");
  }
  HostLinkClient* makeClient() override { return new DBusHostClient(this); }
  // This process's clients share one bus name: another program's call.
  void anotherAddOnSaysReadyAndGoes(const QString& callsign) override {
    // Each call is a process with its own bus connection, and execute() returns after it has
    // exited. With --print-reply the exit code 0 also means that the host answered without an
    // error.
    const auto call = [](const QString& member, const QString& argument) {
      return QProcess::execute(
          "dbus-send", {"--session", "--print-reply", QStringLiteral("--dest=%1").arg(hostlink::kBusService),
                        hostlink::kBusPath, QStringLiteral("%1.%2").arg(hostlink::kBusInterface, member), argument});
    };
    QCOMPARE(call(QStringLiteral("AddTrackedCallsign"), "string:" + callsign), 0);
    QCOMPARE(call(QStringLiteral("SetReady"), QStringLiteral("boolean:true")), 0);
  }

 private slots:
  void initTestCase() {
    // A skip here skips every test slot, so none of them checks for the bus again.
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a D-Bus session bus (run under dbus-run-session)");
    startFedHostAndClient();
  }

  // The contract, over the bus.
  void beaconsArriveInOrderOnceReady() { HostLinkContract::beaconsArriveInOrderOnceReady(); }
  // The qualified name reaches the base's check; unqualified, the slot would call itself.
  void stationAndObjectLines() { HostLinkContract::stationAndObjectLines(); }
  void findStation() { HostLinkContract::findStation(); }
  void trackedCallsigns() { HostLinkContract::trackedCallsigns(); }
  void anAddOnThatGoesIsReadyNoMore() { HostLinkContract::anAddOnThatGoesIsReadyNoMore(); }
  void drawingsReachTheHostInOnePass() { HostLinkContract::drawingsReachTheHostInOnePass(); }

  // A large pass travels as a sealed memory file; a file its sender could
  // still change is refused, since the host maps it.
  void largePassesTravelAsSealedFilesAndOnlySealedOnes() {
    HostMap& map = client_->MapInterface();
    for (int i = 0; i < 5000; ++i) map.DrawLine(-7.5f, 3090.f, -6.f, 3091.f, 255, 0);
    QCoreApplication::processEvents();
    QTRY_COMPARE_WITH_TIMEOUT(callHost("DrawingCounts").value(0).toInt(), 5000, 5000);
    // Brings the counts back to zero, so the last check can show that the refused file drew
    // nothing.
    client_->ClearDrawings();

    DrawBatchWriter batch;
    // The batch itself is well formed, which leaves the missing seals as the ground for refusal.
    batch.add(DrawLineSegment{0, 0, 1, 1, 0, 0});
    // Without MFD_ALLOW_SEALING the kernel lets no seal be added to this file.
    const int fd = ::memfd_create("unsealed", MFD_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, batch.bytes().data(), batch.bytes().size()), static_cast<ssize_t>(batch.bytes().size()));
    QDBusMessage m =
        QDBusMessage::createMethodCall(hostlink::kBusService, hostlink::kBusPath, hostlink::kBusInterface, "DrawFile");
    // QDBusUnixFileDescriptor duplicates the descriptor, so ours can be closed before the message
    // is sent.
    m.setArguments({QVariant::fromValue(QDBusUnixFileDescriptor(fd))});
    ::close(fd);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 3000);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    // A timeout would be an ErrorMessage too; the text shows that the host really refused.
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
    // The limit of 4 counts the empty second line and drops "E 5", the fifth.
    fromFile.keep(std::move(*view), 4);
    hostbus::HostLines inlineLines;
    inlineLines.keep(QStringList{"A 1", "", "B 2", "D 4", "E 5"}, 4);
    const std::vector<std::string> expected = {"A 1", "", "B 2", "D 4"};
    QCOMPARE(fromFile.toVector(), expected);
    QCOMPARE(inlineLines.toVector(), expected);
    // A second keep() replaces the earlier lines, and each break becomes a space: "C\n3" reads "C
    // 3".
    inlineLines.keep(QStringList{"C\n3", "F\r6"}, 4);
    QCOMPARE(inlineLines.toVector(), (std::vector<std::string>{"C 3", "F 6"}));
  }

  void malformedBatchIsRefused() {
    QDBusMessage m =
        QDBusMessage::createMethodCall(hostlink::kBusService, hostlink::kBusPath, hostlink::kBusInterface, "Draw");
    // The explicit length keeps the zero bytes; without it the array would end at the first one.
    m.setArguments({QByteArray("\x02\x00\x00", 3)});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 3000);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(callHost("DrawingCounts").value(0).toInt(), 0);
  }

  // From here the fed host is gone. The tests below start their own, and the late-host test first
  // quits one left running.
  void hostClosingIsSignalledAndCallsFailSoftly() { HostLinkContract::hostClosingIsSignalledAndCallsFailSoftly(); }
  void clientNoticesTheHostComingBack() { HostLinkContract::clientNoticesTheHostComingBack(); }
  void aLostHostIsReportedAtTheNextTurnNotInsideTheCall() {
    HostLinkContract::aLostHostIsReportedAtTheNextTurnNotInsideTheCall();
  }
  void aHostThatStopsAnsweringCostsOneShortWaitThenNone() {
    HostLinkContract::aHostThatStopsAnsweringCostsOneShortWaitThenNone();
  }
  void aHostLateForOneCallMissedNothing() { HostLinkContract::aHostLateForOneCallMissedNothing(); }

  // Without a display the host aborted on --help.
  void helpAndVersionNeedNoDisplay() {
    for (const char* option : {"--help", "--version"}) {
      QProcess p;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      // QT_QPA_PLATFORM goes as well, since an inherited "offscreen" would hide a need for a
      // display.
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
      p.setProcessEnvironment(env);
      p.start(ORVANTA_HOST_BINARY, {option});
      QVERIFY(p.waitForFinished(10000));
      // Checked before the exit code, which means nothing after a crash.
      QCOMPARE(p.exitStatus(), QProcess::NormalExit);
      QCOMPARE(p.exitCode(), 0);
      QVERIFY2(p.readAllStandardOutput().contains("orvanta-host"), option);
    }
  }

  // The last test leaves its host running, so it is ended here; with no host running this does
  // nothing.
  void cleanupTestCase() { stopHost(); }
};

QTEST_GUILESS_MAIN(HostLinkTest)
#include "HostLinkTest.moc"
