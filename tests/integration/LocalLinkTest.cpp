// The add-on's link to orvanta-host without a session bus: the frames on
// their own, then the links' contract and what this link must bear of its
// peers, against the real host on its local socket.

#include "host/local/LocalFrames.h"
#include "host/local/LocalHostClient.h"

#include "HostLinkContract.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#include <psapi.h>
#undef DrawText
#endif

namespace orvanta {
namespace {

using hostlink::Frame;
using hostlink::Kind;
using hostlink::Taken;

// The size goes in front as four bytes, lowest first, so a 14-byte body starts 0E 00 00 00. The
// body is not looked at: a broken one gets a right length, and its refusal is then owed to the
// content.
QByteArray lengthPrefixed(const QByteArray& body) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
  return bytes + body;
}

// Qt Test runs the private slots in the order they stand, against one host and one client_ set up
// in initTestCase. The slots that expect three station lines rely on that shared state, so a new
// slot that changes the stations or stops the host belongs after them.
class LocalLinkTest : public QObject, public testing::HostLinkContract {
  Q_OBJECT

 protected:
  // Waits until the process runs, which does not yet mean that its socket listens. The runtime
  // directory is the test's own, so on Unix the socket lies apart from that of a host the user may
  // be running.
  void startHost(const QStringList& arguments) override {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    host_.setProcessEnvironment(env);
    host_.start(hostBinary(), QStringList{"--local-link", "--no-window"} + arguments);
    QVERIFY(host_.waitForStarted());
  }
  HostLinkClient* makeClient() override { return new LocalHostClient(socketName(), this); }
  // A peer of its own, which closes once both calls are answered.
  void anotherAddOnSaysReadyAndGoes(const QString& callsign) override {
    QLocalSocket other;
    other.connectToServer(socketName());
    QVERIFY(other.waitForConnected(3000));
    // Both calls go in one write, so the host has to find two frames in one run of bytes.
    other.write(hostlink::encodeFrame({Kind::Call, 1, QStringLiteral("AddTrackedCallsign"), {callsign}}) +
                hostlink::encodeFrame({Kind::Call, 2, QStringLiteral("SetReady"), {true}}));
    QByteArray replies;
    int answered = 0;
    // Replies may come joined or cut anywhere. Bytes gather in replies, takeFrame removes whole
    // frames, and a part left over waits for the next read. The 5 s limit is for one wait, not for
    // the loop.
    while (answered < 2 && other.waitForReadyRead(5000)) {
      replies += other.readAll();
      Frame reply;
      QString error;
      while (hostlink::takeFrame(replies, reply, error) == Taken::Frame) ++answered;
    }
    QCOMPARE(answered, 2);
    other.disconnectFromServer();
    // The socket may be closed already, and waiting on an unconnected one returns false, which
    // would fail the check.
    if (other.state() != QLocalSocket::UnconnectedState) QVERIFY(other.waitForDisconnected(3000));
  }

 private:
  // Removed with this object; cleanupTestCase stops the host before that.
  QTemporaryDir runtime_;

#ifdef Q_OS_WIN
  // The user's pipe: the test runs in a wine prefix of its own. The host is
  // the one beside the test, as installed programs lie together.
  static QString hostBinary() { return QCoreApplication::applicationDirPath() + QStringLiteral("/orvanta-host.exe"); }
  QString socketName() const { return hostlink::serverName(); }
  // The process id keeps two test runs at once from sharing a pipe name.
  QString fakeServerName() const {
    return QStringLiteral("orvanta-fake-host-%1").arg(QCoreApplication::applicationPid());
  }

  // The host's working set in bytes, or -1 if the process cannot be opened or asked.
  qint64 hostResidentBytes() const {
    PROCESS_MEMORY_COUNTERS counters{};
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(host_.processId()));
    if (!process) return -1;
    const bool read = K32GetProcessMemoryInfo(process, &counters, sizeof counters);
    CloseHandle(process);
    return read ? static_cast<qint64>(counters.WorkingSetSize) : -1;
  }
#else
  static QString hostBinary() { return QStringLiteral(ORVANTA_HOST_BINARY); }
  // Must agree with the path the host builds from the XDG_RUNTIME_DIR that startHost sets.
  QString socketName() const { return runtime_.filePath(QStringLiteral("orvanta-host.socket")); }
  QString fakeServerName() const { return runtime_.filePath(QStringLiteral("fake.socket")); }

  // The resident size in bytes, or -1 without a readable status or a VmRSS line. "VmRSS:   12345
  // kB" loses its six-character label, is trimmed to "12345 kB", and its first word times 1024
  // gives 12641280.
  qint64 hostResidentBytes() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(host_.processId()));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
  }
#endif

 private slots:
  void framesCarryEveryArgumentTypeOfTheInterface() {
    // The byte array is given its length, 3, because it starts with a zero byte that would end a C
    // string. The empty string inside the list must keep its place.
    const Frame sent{
        Kind::Reply,
        7,
        QStringLiteral("FindStation"),
        {QStringLiteral("G4ABC-9 \u00e9"), 3090.6, true, QVariant::fromValue<short>(-95), 1000,
         QByteArray("\x00\x01\x02", 3), QStringList{"a", "", "c"}, QVariant::fromValue(QList<int>{1, -2})}};
    // Two frames back to back: taking the first must leave the second whole at the front of the
    // buffer.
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
    // The float nearest 3090.6 is 3090.60009765625, and widening keeps that value, so a plain
    // 3090.6 would not match. -6.5 is exact in both types and needs no cast.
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
    // Lowest byte first this is 0x7FFFFFFF, or 2147483647, with no body behind it. Malformed
    // instead of NeedMore means the length alone decided.
    QByteArray hugeLength("\xff\xff\xff\x7f", 4);
    // kind, serial, empty member, one argument with a tag of no type.
    const QByteArray header = QByteArray("\x01", 1) + QByteArray(4, '\0') + QByteArray("\xff\xff\xff\xff", 4);
    // Apart from the first, each case has a right length and one thing wrong inside. 00 00 00 40
    // reads as 1073741824 with nothing after it, so a reader that made room for the count first
    // would ask for gigabytes.
    const std::vector<Case> cases = {
        {"longer than the link takes", hugeLength},
        {"no such kind", lengthPrefixed(QByteArray("\x09", 1) + QByteArray(4, '\0') +
                                        QByteArray("\xff\xff\xff\xff", 4) + QByteArray(4, '\0'))},
        {"unknown type tag", lengthPrefixed(header + QByteArray("\x01\x00\x00\x00", 4) + "q")},
        {"a billion arguments", lengthPrefixed(header + QByteArray("\x00\x00\x00\x40", 4))},
        {"a list of a billion strings",
         lengthPrefixed(header + QByteArray("\x01\x00\x00\x00", 4) + "S" + QByteArray("\x00\x00\x00\x40", 4))},
        {"bytes after the arguments", lengthPrefixed(header + QByteArray(4, '\0') + "x")},
    };
    for (const auto& c : cases) {
      // A copy, since takeFrame works on the buffer it is given.
      QByteArray buffer = c.bytes;
      QCOMPARE_EQ(int(hostlink::takeFrame(buffer, got, error)), int(Taken::Malformed));
      QVERIFY2(!error.isEmpty(), c.name);
    }
    // The longest frame the link takes is waited for; one byte more is refused unread.
    for (const quint32 length : {hostlink::kMaxFrameBytes, hostlink::kMaxFrameBytes + 1}) {
      // Four bytes are written by hand because lengthPrefixed would need a real body of the
      // longest size.
      QByteArray announced(4, '\0');
      for (int i = 0; i < 4; ++i) announced[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
      const Taken expected = length <= hostlink::kMaxFrameBytes ? Taken::NeedMore : Taken::Malformed;
      QCOMPARE_EQ(int(hostlink::takeFrame(announced, got, error)), int(expected));
    }
  }

  void initTestCase() {
    QVERIFY(runtime_.isValid());
    // Done before the host starts, since a runtime directory is meant to be open to its owner
    // alone.
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    startFedHostAndClient();
  }

  // The contract, over the local socket.
  void beaconsArriveInOrderOnceReady() { HostLinkContract::beaconsArriveInOrderOnceReady(); }
  void stationAndObjectLines() { HostLinkContract::stationAndObjectLines(); }
  void findStation() { HostLinkContract::findStation(); }
  void trackedCallsigns() { HostLinkContract::trackedCallsigns(); }
  void anAddOnThatGoesIsReadyNoMore() { HostLinkContract::anAddOnThatGoesIsReadyNoMore(); }
  void drawingsReachTheHostInOnePass() { HostLinkContract::drawingsReachTheHostInOnePass(); }

  // A peer that sends what the link cannot read is let go; others are served on.
  void aPeerSendingGarbageIsDisconnectedAndOthersCarryOn() {
    QLocalSocket rogue;
    rogue.connectToServer(socketName());
    QVERIFY(rogue.waitForConnected(3000));
    // The body is 14 bytes, as its prefix says: kind 1, serial 0, an empty member, a count of one
    // and the tag Z. The framing is right, so the peer is dropped for the tag.
    rogue.write(lengthPrefixed(QByteArray("\x01\x00\x00\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00Z", 14)));
    QVERIFY(rogue.waitForDisconnected(3000));

    QLocalSocket huge;
    huge.connectToServer(socketName());
    QVERIFY(huge.waitForConnected(3000));
    huge.write(QByteArray("\xff\xff\xff\xff", 4));
    QVERIFY(huge.waitForDisconnected(3000));

    // client_ was connected throughout; an answer of 3 shows that the host still runs and kept its
    // stations.
    QCOMPARE(client_->StationLineCount(), 3);
  }

  // A peer that called and never read its replies grew the host by 470 MB;
  // four that each began a 256 MB frame held 577 MB together. Both go, and
  // the host stays well short of that.
  void peersThatHoldTooMuchAreLetGo() {
    constexpr qint64 kMegabyte = 1024 * 1024;
    const qint64 before = hostResidentBytes();
    // A failed reading here would make the growth measured below meaningless. Later failures
    // return -1, which std::max passes over.
    QVERIFY(before > 0);
    qint64 most = before;

    QLocalSocket deaf;
    deaf.connectToServer(socketName());
    QVERIFY(deaf.waitForConnected(3000));
    // The socket takes in one byte at most, so unread replies back up through the system's buffers
    // into the host.
    deaf.setReadBufferSize(1);
    QByteArray calls;
    for (quint32 i = 0; i < 1000; ++i)
      calls += hostlink::encodeFrame({Kind::Call, i, QStringLiteral("StationLines"), {}});
    QElapsedTimer t;
    t.start();
    while (deaf.state() == QLocalSocket::ConnectedState && t.elapsed() < 60000) {
      // A new batch is queued only while less than 1 MB waits, which bounds the test's own memory
      // while the host's replies pile up.
      if (deaf.bytesToWrite() < kMegabyte) deaf.write(calls);
      deaf.waitForBytesWritten(20);
      most = std::max(most, hostResidentBytes());
    }
    QCOMPARE(deaf.state(), QLocalSocket::UnconnectedState);

    // Held by pointer because a QLocalSocket can be neither copied nor moved when the vector
    // grows.
    std::vector<std::unique_ptr<QLocalSocket>> hoarders;
    for (int i = 0; i < 4; ++i) {
      hoarders.push_back(std::make_unique<QLocalSocket>());
      hoarders.back()->connectToServer(socketName());
      QVERIFY(hoarders.back()->waitForConnected(3000));
      hoarders.back()->write(QByteArray("\x00\x00\x00\x10", 4));  // a frame of 256 MB to come
    }
    const QByteArray chunk(kMegabyte, 'x');
    int dropped = 0;
    // 100 rounds give a peer at most 100 MB of its announced 256, so no frame is ever complete. A
    // drop therefore comes from what the host holds, not from a frame it has read.
    for (int sent = 0; sent < 100; ++sent) {
      for (auto& hoarder : hoarders) {
        if (hoarder->state() != QLocalSocket::ConnectedState) continue;
        hoarder->write(chunk);
        // Pushes the chunk out of the test's own buffer; a timeout or a closed connection ends the
        // wait.
        while (hoarder->bytesToWrite() > 0 && hoarder->waitForBytesWritten(1000)) {
        }
      }
      most = std::max(most, hostResidentBytes());
    }
    for (auto& hoarder : hoarders) {
      // A close by the host may not have been noticed yet; this short wait lets the socket see it.
      if (hoarder->state() == QLocalSocket::ConnectedState) hoarder->waitForDisconnected(100);
      if (hoarder->state() != QLocalSocket::ConnectedState) ++dropped;
    }
    QVERIFY2(dropped >= 1, qPrintable(QString::number(dropped)));
    qInfo("the host grew by %lld MB at most", (most - before) / kMegabyte);
#ifndef __SANITIZE_ADDRESS__  // whose quarantine and shadow keep far more than the program does
    // The four peers offer up to 400 MB together, so a host that kept it all would go past this
    // limit.
    QVERIFY2(most - before < 250 * kMegabyte,
             qPrintable(QString("the host grew by %1 MB").arg((most - before) / kMegabyte)));
#endif
    QCOMPARE(client_->StationLineCount(), 3);
  }

  // The add-on reads what comes over the link as warily as the host does.
  void aHostSendingWhatTheLinkCannotReadIsLeft() {
    QLocalServer fake;
    const QString name = fakeServerName();
    QVERIFY(fake.listen(name));
    // The server must listen first: the client is expected to be connected as soon as it is
    // constructed, before the server has taken the connection.
    LocalHostClient client(name);
    QVERIFY(client.isConnected());
    QVERIFY(fake.waitForNewConnection(3000));
    QLocalSocket* peer = fake.nextPendingConnection();
    peer->write(QByteArray("\xff\xff\xff\xff", 4));
    peer->flush();
    // Turns the event loop while it waits, which lets the client read the four bytes and leave.
    QTRY_VERIFY_WITH_TIMEOUT(!client.isConnected(), 5000);
    QVERIFY2(client.lastError().contains("more than the link takes"), qPrintable(client.lastError()));
  }

  // Two hosts would split the add-ons between them.
  void aSecondHostIsRefused() {
    QProcess second;
    // The same environment means the same runtime directory, and so the same socket as the running
    // host.
    QProcessEnvironment env = host_.processEnvironment();
    second.setProcessEnvironment(env);
    second.start(hostBinary(), {"--local-link", "--no-window", "--feed", "none"});
    // A second host that went on to serve would not exit, and this wait would fail after 10 s.
    QVERIFY(second.waitForFinished(10000));
    QVERIFY(second.exitCode() != 0);
    QVERIFY(second.readAllStandardError().contains("Another station host already listens"));
    QVERIFY(client_->StationLineCount() == 3 && client_->reachable());
  }

  void hostClosingIsSignalledAndCallsFailSoftly() { HostLinkContract::hostClosingIsSignalledAndCallsFailSoftly(); }
  void clientNoticesTheHostComingBack() { HostLinkContract::clientNoticesTheHostComingBack(); }
  void aLostHostIsReportedAtTheNextTurnNotInsideTheCall() {
    HostLinkContract::aLostHostIsReportedAtTheNextTurnNotInsideTheCall();
  }
  void aHostThatStopsAnsweringCostsOneShortWaitThenNone() {
    HostLinkContract::aHostThatStopsAnsweringCostsOneShortWaitThenNone();
  }
  void aHostLateForOneCallMissedNothing() { HostLinkContract::aHostLateForOneCallMissedNothing(); }

  // Runs even after a failed check, so the host does not outlive the test.
  void cleanupTestCase() { stopHost(); }
};

}  // namespace
}  // namespace orvanta

// Sockets and processes need an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(orvanta::LocalLinkTest)
#include "LocalLinkTest.moc"
