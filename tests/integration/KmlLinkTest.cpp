// The live KML link as a KML reader sees it: GDAL's ogrinfo fetches it from
// 127.0.0.1 and lists every station and every track point. Requests it cannot
// read get 400, other paths 404. And as a crowd of clients sees it: it holds
// a bounded number of them for a bounded time, outlives running out of file
// descriptors, and makes its answer once a change, away from the window.

#include "livelinks/KmlLinkServer.h"
#include "livelinks/LocalListener.h"
#include "stations/StationLine.h"
#include "tracking/TrackExport.h"
#include "tracking/TrackedStations.h"
#include "tracking/TrackingToolbar.h"

#include "../fakes/FakeHost.h"
#include "../fakes/FakeServices.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace orvanta;

namespace {

QByteArray ask(quint16 port, const QByteArray& request) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!socket.waitForConnected(3000)) return {};
  socket.write(request);
  QByteArray answer;
  // The server answers from this thread's event loop: wait by turning it.
  for (int i = 0; i < 100 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
    QTest::qWait(20);
    answer += socket.readAll();
  }
  return answer + socket.readAll();
}

quint16 freePort() {
  QTcpServer free;
  free.listen(QHostAddress::LocalHost, 0);
  return free.serverPort();
}

// A link serving `text` as its answer, at revision `revision`.
KmlLinkServer::Source fixedSource(const std::uint64_t& revision, int& snapshots, std::string text = "<kml/>") {
  return {[&revision] { return revision; },
          [&snapshots, text] {
            ++snapshots;
            return [text] { return text; };
          }};
}

// Idle connections held by a child process (its descriptors are its own),
// until the object goes. The event loop turns while they are made.
class HeldConnections {
 public:
  HeldConnections(quint16 port, int count) {
    int ready[2] = {-1, -1};
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(ready[0]);
      ::close(release_[1]);
      rlimit limit{};
      ::getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = limit.rlim_max;
      ::setrlimit(RLIMIT_NOFILE, &limit);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(port);
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      int made = 0;
      // A connection whose first packet the full backlog dropped is made
      // again at once, not after the system's second-long wait.
      for (int i = 0, tries = 0; i < count && tries < 20 * count; ++tries) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0) break;
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        pollfd connected{fd, POLLOUT, 0};
        int error = -1;
        socklen_t length = sizeof error;
        if (::poll(&connected, 1, 200) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
            error == 0) {
          ++made;
          ++i;
        } else {
          ::close(fd);
        }
      }
      (void)!::write(ready[1], &made, sizeof made);
      char byte = 0;
      (void)!::read(release_[0], &byte, 1);  // until the parent lets go
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    ::fcntl(ready[0], F_SETFL, O_NONBLOCK);
    QElapsedTimer t;
    t.start();
    while (made_ < 0 && t.elapsed() < 60000) {
      // Not qWait, which sleeps between its turns while the backlog fills.
      QEventLoop turn;
      QTimer::singleShot(10, &turn, &QEventLoop::quit);
      turn.exec();
      int made = 0;
      if (::read(ready[0], &made, sizeof made) == sizeof made) made_ = made;
    }
    ::close(ready[0]);
  }
  ~HeldConnections() {
    ::close(release_[1]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  HeldConnections(const HeldConnections&) = delete;
  HeldConnections& operator=(const HeldConnections&) = delete;
  int made() const { return made_; }

 private:
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  int made_ = -1;
};

// This process's descriptors limited to `extra` more than it has open now,
// for as long as the object lives.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t extra) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlim_t open = 0;
    for (int fd = 0; fd < 4096; ++fd) open = ::fcntl(fd, F_GETFD) != -1 ? static_cast<rlim_t>(fd) + 1 : open;
    rlimit lower = saved_;
    lower.rlim_cur = open + extra;
    ::setrlimit(RLIMIT_NOFILE, &lower);
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace

class KmlLinkTest : public QObject {
  Q_OBJECT

  testing::FakeHost host_;
  testing::FakeDialogs dialogs_;
  testing::FakeEventLoop events_;
  TextControl status_;
  TrackingToolbar toolbar_{host_, status_};
  TrackedStations table_{host_, toolbar_, status_, dialogs_, events_};

 private slots:
  void aKmlReaderSeesEveryStationAndTrackPoint() {
    const QString ogrinfo = QStandardPaths::findExecutable("ogrinfo");
    if (ogrinfo.isEmpty()) QSKIP("needs ogrinfo (Debian: gdal-bin)");
    table_.addStationToTracking("G4ABC-9");
    for (int i = 0; i < 3; ++i) {
      table_.recordWaypoint(beaconLine("G4ABC-9", "", ""), 51.5f + 0.25f * static_cast<float>(i), -0.5f, 100.f, 30.f);
    }
    const std::vector<StationMark> stations = {{"G4ABC-9", 52.0, -0.5}, {"G4<XYZ>", 51.0, -1.0}};
    KmlLinkServer link(
        {[&] { return table_.revision(); },
         [&] { return [&] { return liveKmlText(stations, stationsToExport(table_, ""), 255, 5, true); }; }});
    QString error;
    QVERIFY2(link.listenOn(freePort(), error), qPrintable(error));

    QProcess reader;
    reader.start(ogrinfo, {"-ro", "-al", link.address()});
    QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 20000);
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    QCOMPARE(reader.exitCode(), 0);
    QVERIFY2(out.contains("Layer name: Stations") && out.contains("Layer name: Tracks"), qPrintable(out));
    QVERIFY2(out.contains("Name (String) = G4<XYZ>"), qPrintable(out));
    QVERIFY2(out.contains("POINT (-1 51") && out.contains("POINT (-0.5 52"), qPrintable(out));
    // With heights on, they are the track points' altitudes, not placemarks named "30".
    QVERIFY2(out.contains("LINESTRING Z (-0.5 51.5 30,-0.5 51.75 30,-0.5 52.0 30)"),
             qPrintable(out.mid(out.indexOf("LINESTRING"), 100)));
    QCOMPARE(out.count("Name (String) = 30"), 0);
    QCOMPARE(out.count("Name (String) = 100"), 0);

    QVERIFY(ask(link.port(), "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 404"));
    QVERIFY(ask(link.port(), "BREW /orvanta.kml HTCPCP/1.0\r\n\r\n").startsWith("HTTP/1.1 400"));
    QVERIFY(ask(link.port(), QByteArray(9000, 'x')).startsWith("HTTP/1.1 400"));
    QVERIFY(ask(link.port(), "GET /orvanta.kml HTTP/1.1\r\n\r\n").contains("<kml"));
    QVERIFY(link.listenOn(0, error));
    QCOMPARE(link.port(), quint16{0});
  }

  // Each request made the whole answer (2.2 MB for 10,000 stations) on the
  // window's thread: 50 at once left the window unanswered for seconds.
  void theAnswerIsMadeOnceAChangeAwayFromTheWindow() {
    QSemaphore windowTurned;
    std::uint64_t revision = 1;
    int snapshots = 0;
    KmlLinkServer link({[&] { return revision; },
                        [&] {
                          ++snapshots;
                          // It can finish only once the window's loop has turned meanwhile.
                          return [&windowTurned, revision] {
                            const bool turned = windowTurned.tryAcquire(1, 10000);
                            return std::string(turned ? "<kml>" : "blocked") + std::to_string(revision);
                          };
                        }});
    QString error;
    QVERIFY2(link.listenOn(freePort(), error), qPrintable(error));
    QTimer::singleShot(50, [&] { windowTurned.release(); });
    QVERIFY(ask(link.port(), "GET /orvanta.kml HTTP/1.1\r\n\r\n").endsWith("\r\n\r\n<kml>1"));
    for (int i = 0; i < 3; ++i) QVERIFY(ask(link.port(), "GET /orvanta.kml HTTP/1.1\r\n\r\n").endsWith("<kml>1"));
    QCOMPARE(snapshots, 1);
    revision = 2;
    windowTurned.release();
    QVERIFY(ask(link.port(), "HEAD /orvanta.kml HTTP/1.1\r\n\r\n").contains("Content-Length: 6\r\n"));
    QVERIFY(ask(link.port(), "GET /orvanta.kml HTTP/1.1\r\n\r\n").endsWith("<kml>2"));
    QCOMPARE(snapshots, 2);
    QCOMPARE(link.answersMade(), 2);
  }

  // A client that sends its request a byte now and then, or never takes its
  // answer, is let go at its time; the connections held at once have a cap,
  // and the one beyond it is closed as it comes.
  void clientsAreBoundedInNumberAndTime() {
    std::uint64_t revision = 1;
    int snapshots = 0;
    KmlLinkServer::Limits limits;
    limits.maxClients = 3;
    limits.requestTime = std::chrono::milliseconds(300);
    limits.answerTime = std::chrono::milliseconds(600);
    KmlLinkServer link(fixedSource(revision, snapshots, std::string(32 << 20, 'k')), limits);
    QString error;
    QVERIFY2(link.listenOn(freePort(), error), qPrintable(error));

    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 4; ++i) {
      held.push_back(std::make_unique<QTcpSocket>());
      held.back()->connectToHost(QHostAddress::LocalHost, link.port());
      QVERIFY(held.back()->waitForConnected(3000));
    }
    QTRY_COMPARE(held[3]->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(link.clientCount(), 3);
    // The slow sender and the silent one go at the end of their time to ask;
    // the one that asked and does not read its 32 MB (more than the system
    // buffers) goes at the end of its time to take it.
    held[0]->write("GET /orvan");
    held[2]->setReadBufferSize(1);
    held[2]->write("GET /orvanta.kml HTTP/1.1\r\n\r\n");
    QElapsedTimer slow;
    slow.start();
    while (held[0]->state() == QAbstractSocket::ConnectedState && slow.elapsed() < 5000) {
      QTest::qWait(50);
      held[0]->write("t");
    }
    QCOMPARE(held[0]->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(held[1]->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(link.clientCount(), 0, 5000);
    QVERIFY(ask(link.port(), "HEAD /orvanta.kml HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 200"));
  }

  // 1,065 idle connections used up the descriptors: the add-on spun, and
  // the link never answered again once they had closed.
  void aCrowdOfIdleConnectionsLeavesTheLinkServing() {
    std::uint64_t revision = 1;
    int snapshots = 0;
    KmlLinkServer link(fixedSource(revision, snapshots));
    QString error;
    QVERIFY2(link.listenOn(freePort(), error), qPrintable(error));
    {
      const DescriptorLimit limit(200);
      const HeldConnections crowd(link.port(), 1100);
      QVERIFY2(crowd.made() > 300, qPrintable(QString::number(crowd.made())));
      QVERIFY(link.clientCount() <= KmlLinkServer::Limits{}.maxClients);
    }
    // Once it has seen them close.
    QTRY_COMPARE(link.clientCount(), 0);
    QVERIFY(ask(link.port(), "GET /orvanta.kml HTTP/1.1\r\n\r\n").endsWith("<kml/>"));
  }

  // With no descriptor left for it, a connection waits; once there are, it is served.
  void aFailedAcceptIsTriedAgainLater() {
    std::uint64_t revision = 1;
    int snapshots = 0;
    KmlLinkServer link(fixedSource(revision, snapshots));
    QString error;
    QVERIFY2(link.listenOn(freePort(), error), qPrintable(error));
    QTcpSocket client;
    QByteArray answer;
    {
      const DescriptorLimit limit(50);
      client.connectToHost(QHostAddress::LocalHost, link.port());
      QVERIFY(client.waitForConnected(3000));
      client.write("GET /orvanta.kml HTTP/1.1\r\n\r\n");
      client.flush();
      std::vector<int> taken;
      for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) taken.push_back(fd);
      QTest::qWait(3 * LocalListener::kAcceptRestMs);
      QCOMPARE(link.clientCount(), 0);
      for (const int fd : taken) ::close(fd);
    }
    QTRY_VERIFY_WITH_TIMEOUT((answer += client.readAll()).endsWith("<kml/>"), 5000);
  }
};

QTEST_GUILESS_MAIN(KmlLinkTest)
#include "KmlLinkTest.moc"
