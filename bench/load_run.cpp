// orvanta_load_run: the whole product under a real feed's rate, measured from
// outside. It plays a software TNC on 127.0.0.1 that orvanta-host reads over
// KISS, fills the host with made-up stations, starts the demo map and the
// add-on tracking some moving stations, sends beacons at a steady rate, and
// meanwhile measures
//   - how long the add-on's window takes to answer (_NET_WM_PING round trip),
//   - the add-on's resident memory,
//   - how long a tracked station's move takes to reach the map program.
// Needs an X display with a window manager and a session bus: bench/load-run.sh
// provides them. Options: --seconds N, --rate PER_SECOND, --stations N,
// --tracked N, --host-window, --burst, --trace (the programs mark each beacon's stages,
// and the run says where the time went).

#include "WindowPing.h"
#include "aprs/Kiss.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

struct Sample {
  double atSeconds;
  double value;  // -1: no answer
};

// Position of a tracked station after `move` moves, in hundredths of a minute.
struct Position {
  long latitude;
  long longitude;
};

Position trackedPosition(int station, int move) {
  return {51L * 6000 + station * 120L + move * 10L, 1L * 6000 + station * 120L};
}

QString positionText(long latitude, long longitude) {
  return QString::asprintf("%02ld%02ld.%02ldN/%03ld%02ld.%02ldW", latitude / 6000, (latitude % 6000) / 100,
                           latitude % 100, longitude / 6000, (longitude % 6000) / 100, longitude % 100);
}

double seconds(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

// A tracked station's move: when sent, the latitude, and once the map shows
// that position or a later one, how long that took.
struct Move {
  double sentAt;
  double latitude;
  double reachedAfter = -1;
  long long sentNs = 0;
  long long shownNs = 0;
};
using Moves = std::map<QString, std::vector<Move>>;

// The clock the programs' trace marks use.
long long steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A beacon's way, in the order the programs mark it; "sent" and "shown" are
// the load run's own. The keystroke core marks "keys-sent" for no station in
// particular ("*"). The add-on marks "typed" once it knows the map program
// read the keys, which comes after the map shows the move.
constexpr std::array<const char*, 8> kStages = {"sent",     "host", "received",  "gathered",
                                                "reloaded", "turn", "looked-up", "keys-sent"};
constexpr std::array<const char*, 8> kStageMeaning = {
    "the host decoded it and signalled",
    "the add-on received the signal",
    "gathered for the next pass (waiting for the pass before)",
    "the station list reloaded",
    "its turn in the pass (the displays before it)",
    "the host looked the station up",
    "the macro's keys typed",
    "the map program handled them and showed it",
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(
      std::clamp(p * static_cast<double>(values.size() - 1), 0.0, static_cast<double>(values.size() - 1)));
  return values[at];
}

// The machine the figures come from: its processor and how many cores.
std::string machineName() {
  QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
  QString model = QStringLiteral("unknown processor");
  if (cpuinfo.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : cpuinfo.readAll().split('\n')) {
      if (line.startsWith("model name")) {
        model = QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
        break;
      }
    }
  }
  return QStringLiteral("%1, %2 cores").arg(model).arg(QThread::idealThreadCount()).toStdString();
}

long residentKiB(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return -1;
}

QList<QVariant> callHost(const QString& method) {
  QDBusMessage m = QDBusMessage::createMethodCall("org.orvanta.Host", "/org/orvanta/Host", "org.orvanta.Host1", method);
  return QDBusConnection::sessionBus().call(m, QDBus::Block, 3000).arguments();
}

// Per step of the way, how long the moves after the warm-up spent in it: each
// stage's time is the first mark of it for the station after the stage before.
void traceAccount(const QString& path, const Moves& moves, double start, double warmUp) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::printf("trace: no marks at %s\n", qPrintable(path));
    return;
  }
  std::map<QString, std::map<QByteArray, std::vector<long long>>> marks;
  while (!file.atEnd()) {
    const QList<QByteArray> words = file.readLine().trimmed().split(' ');
    if (words.size() == 3) marks[QString::fromLatin1(words[2])][words[1]].push_back(words[0].toLongLong());
  }
  for (auto& [callsign, stages] : marks) {
    for (auto& [stage, times] : stages) std::sort(times.begin(), times.end());
  }
  std::vector<std::vector<double>> steps(kStages.size());
  std::vector<double> confirmed;
  using Marks = std::map<QByteArray, std::vector<long long>>;
  const auto timesOf = [](const Marks& byStage, const QByteArray& stage) -> const std::vector<long long>& {
    static const std::vector<long long> none;
    const auto it = byStage.find(stage);
    return it == byStage.end() ? none : it->second;
  };
  const Marks& anyStation = marks[QStringLiteral("*")];
  for (const auto& [callsign, list] : moves) {
    auto& stages = marks[callsign];
    for (const Move& m : list) {
      if (m.sentAt - start < warmUp || m.shownNs == 0) continue;
      std::array<long long, kStages.size() + 1> at{};
      at[0] = m.sentNs;
      at[kStages.size()] = m.shownNs;
      bool whole = true;
      for (std::size_t i = 1; i < kStages.size() && whole; ++i) {
        const QByteArray stage = kStages[i];
        const auto& own = timesOf(stages, stage);
        const auto& times = own.empty() ? timesOf(anyStation, stage) : own;
        const auto next = std::lower_bound(times.begin(), times.end(), at[i - 1]);
        whole = next != times.end() && *next <= m.shownNs;
        if (whole) at[i] = *next;
      }
      if (!whole) continue;
      for (std::size_t i = 0; i < kStages.size(); ++i) {
        steps[i].push_back(static_cast<double>(at[i + 1] - at[i]) / 1e6);
      }
      const auto& typed = stages["typed"];
      if (const auto it = std::lower_bound(typed.begin(), typed.end(), at[kStages.size() - 1]); it != typed.end()) {
        confirmed.push_back(static_cast<double>(*it - m.shownNs) / 1e6);
      }
    }
  }
  std::printf("where a tracked move's time went (%zu moves traced whole), p50 / p95:\n", steps[0].size());
  for (std::size_t i = 0; i < kStages.size(); ++i) {
    std::printf("  %7.1f / %7.1f ms  %s\n", percentile(steps[i], 0.5), percentile(steps[i], 0.95), kStageMeaning[i]);
  }
  std::printf("  then %.1f / %.1f ms until the add-on knew the keys were read, before the next display\n",
              percentile(confirmed, 0.5), percentile(confirmed, 0.95));
}

bool waitFor(const std::function<bool()>& ready, int ms) {
  QElapsedTimer t;
  t.start();
  while (!ready() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(20);
  }
  return ready();
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption secondsOption("seconds", "Length of the run.", "s", "120");
  const QCommandLineOption rateOption("rate", "Beacons per second.", "n", "100");
  const QCommandLineOption stationsOption("stations", "Made-up stations (and as many objects) in the host.", "n",
                                          "10000");
  const QCommandLineOption trackedOption("tracked", "Tracked stations, each moving once a second.", "n", "20");
  const QCommandLineOption hostWindowOption("host-window", "Show the host's window too.");
  const QCommandLineOption traceOption("trace", "Say where each tracked move's time went.");
  const QCommandLineOption burstOption("burst", "Every tracked station moves at the same instant.");
  parser.addOptions(
      {secondsOption, rateOption, stationsOption, trackedOption, hostWindowOption, traceOption, burstOption});
  parser.process(app);
  const int runSeconds = parser.value(secondsOption).toInt();
  const int rate = parser.value(rateOption).toInt();
  const int tracked = std::clamp(parser.value(trackedOption).toInt(), 1, 100);
  const QString bin = QCoreApplication::applicationDirPath();

  QTemporaryDir appDir, hostDir;
  for (const char* file : {"orvanta", "demo-map.mac"}) QFile::copy(bin + "/" + file, appDir.filePath(file));
  QFile::copy(bin + "/orvanta-host", hostDir.filePath("orvanta-host"));
  const auto write = [&](const QString& name, const QByteArray& content) {
    QFile f(appDir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(content);
  };
  write("orvanta.mps", "demo-map.mac|Orvanta Demo Map|Orvanta Demo Map\r\n");
  write("orvanta.ini", "MAP=1\r\nLINE_WIDTH=2\r\nCOLOUR=1\r\nDISPLAY_HEIGHT=FALSE\r\n");
  QByteArray sta;
  for (int i = 0; i < tracked; ++i) sta += QStringLiteral("LOAD%1\r\n").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
  write("orvanta.sta", sta);

  // The TNC.
  QTcpServer tnc;
  tnc.listen(QHostAddress::LocalHost, 0);
  QTcpSocket* host = nullptr;
  QObject::connect(&tnc, &QTcpServer::newConnection, [&] { host = tnc.nextPendingConnection(); });

  QProcess map, hostProcess, addOn;
  const QString tracePath = appDir.filePath("stages.trace");
  if (parser.isSet(traceOption)) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANTA_TRACE", tracePath);
    hostProcess.setProcessEnvironment(environment);
    addOn.setProcessEnvironment(environment);
  }
  QElapsedTimer clock;
  clock.start();
  // Per tracked station its moves: when sent, the latitude, and once the map
  // shows that position or a later one, how long that took.
  std::map<QString, std::vector<Move>> moves;
  int mapLines = 0;
  QByteArray mapOutput;
  QObject::connect(&map, &QProcess::readyReadStandardOutput, [&] {
    mapOutput += map.readAllStandardOutput();
    qsizetype end;
    while ((end = mapOutput.indexOf('\n')) >= 0) {
      const QList<QByteArray> words = mapOutput.left(end).split(' ');
      mapOutput.remove(0, end + 1);
      if (words.size() < 4 || words[0] != "goto") continue;
      const auto it = moves.find(QString::fromLatin1(words[3]));
      if (it == moves.end() || it->second.empty()) continue;
      ++mapLines;
      const double latitude = words[1].toDouble();
      const auto shown = std::min_element(it->second.begin(), it->second.end(), [&](const Move& a, const Move& b) {
        return std::abs(a.latitude - latitude) < std::abs(b.latitude - latitude);
      });
      const double now = seconds(clock);
      const long long nowNs = steadyNanoseconds();
      for (auto m = it->second.begin(); m <= shown; ++m) {
        if (m->reachedAfter < 0) {
          m->reachedAfter = now - m->sentAt;
          m->shownNs = nowNs;
        }
      }
    }
  });
  map.start(bin + "/orvanta-demo-map", {});

  QStringList hostArguments = {"--kiss", QStringLiteral("127.0.0.1:%1").arg(tnc.serverPort()), "--synthetic",
                               parser.value(stationsOption)};
  if (!parser.isSet(hostWindowOption)) hostArguments << "--no-window";
  hostProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  hostProcess.start(hostDir.filePath("orvanta-host"), hostArguments);
  const auto hostOnBus = [] {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.orvanta.Host").value();
  };
  if (!waitFor(hostOnBus, 30000) || !waitFor([&] { return host != nullptr; }, 10000)) {
    std::fprintf(stderr, "load run: the host did not come up\n");
    return 1;
  }
  addOn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  addOn.start(appDir.filePath("orvanta"), {});
  if (!waitFor([] { return callHost("IsReady").value(0).toBool(); }, 60000)) {
    std::fprintf(stderr, "load run: the add-on did not become ready\n");
    return 1;
  }
  std::printf("load run: %d beacons/s for %d s, %s stations and as many objects, %d tracked moving %s\n", rate,
              runSeconds, qPrintable(parser.value(stationsOption)), tracked,
              parser.isSet(burstOption) ? "all at once each second" : "spread over each second");
  std::fflush(stdout);

  // Window answers and memory, from a thread of their own so that a slow
  // answer never slows the feed.
  std::mutex lock;
  std::vector<Sample> answers, memory;
  std::atomic<bool> done{false};
  const double start = seconds(clock);
  const qint64 addOnPid = addOn.processId();
  std::thread probe([&] {
    WindowPing ping;
    while (!done) {
      const auto rtt = ping.roundTrip("Orvanta Interface", 5000);
      const double at = seconds(clock) - start;
      const long kib = residentKiB(addOnPid);
      {
        std::lock_guard<std::mutex> guard(lock);
        answers.push_back({at, rtt.value_or(-1)});
        memory.push_back({at, static_cast<double>(kib) / 1024.0});
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  });

  // The feed: every tracked station moves once a second, the rest of the rate
  // goes to made-up stations moving at random.
  std::mt19937 random(7);
  const int stations = std::max(1, parser.value(stationsOption).toInt());
  long sent = 0;
  // Stations on the air beacon when they will: the tracked ones spread over
  // each second, or with --burst all at its start, one after another.
  const long trackedEvery = parser.isSet(burstOption) ? 1 : std::max(1, rate / tracked);
  QTimer feed;
  feed.setTimerType(Qt::PreciseTimer);
  QObject::connect(&feed, &QTimer::timeout, [&] {
    const double now = seconds(clock) - start;
    QByteArray wire;
    while (sent < static_cast<long>(now * rate)) {
      const long second = sent / rate;
      const long slot = sent % rate;
      QString line;
      if (slot % trackedEvery == 0 && slot / trackedEvery < tracked) {
        const long station = slot / trackedEvery;
        const QString callsign = QStringLiteral("LOAD%1").arg(station, 2, 10, QLatin1Char('0'));
        const Position p = trackedPosition(static_cast<int>(station), static_cast<int>(second));
        line = callsign + ">APRS:!" + positionText(p.latitude, p.longitude) + ">090/030";
        moves[callsign].push_back({seconds(clock), static_cast<double>(p.latitude) / 6000.0, -1, steadyNanoseconds()});
      } else {
        const int n = static_cast<int>(random() % static_cast<unsigned>(stations));
        const long latitude = 50L * 6000 + static_cast<long>(random() % 12000);
        const long longitude = 3L * 6000 - static_cast<long>(random() % 6000);
        line = QStringLiteral("S%1>APRS:!").arg(n, 6, 10, QLatin1Char('0')) + positionText(latitude, longitude) + "-";
      }
      wire += QByteArray::fromStdString(orvanta::aprs::kissFrame(*orvanta::aprs::monitorToAx25(line.toStdString())));
      ++sent;
    }
    if (host) host->write(wire);
    if (now >= runSeconds) QCoreApplication::quit();
  });
  feed.start(10);
  app.exec();
  done = true;
  probe.join();

  // Let the add-on finish what it has, then read the figures.
  const double warmUp = runSeconds * 0.2;
  std::vector<double> rtt, lateRtt;
  int unanswered = 0;
  double memoryAtWarmUp = 0, memoryAtEnd = 0, memoryPeak = 0;
  for (const auto& s : answers) {
    if (s.atSeconds < warmUp) continue;
    if (s.value < 0) {
      ++unanswered;
    } else {
      rtt.push_back(s.value);
    }
  }
  for (const auto& s : memory) {
    if (s.atSeconds < warmUp) memoryAtWarmUp = s.value;
    memoryAtEnd = s.value;
    if (s.atSeconds >= warmUp) memoryPeak = std::max(memoryPeak, s.value);
  }
  std::printf("beacons sent: %ld (%.1f/s)\n", sent, static_cast<double>(sent) / runSeconds);
  std::printf("window answer after warm-up (%d pings): median %.1f ms, 95%% %.1f ms, max %.1f ms, unanswered %d\n",
              static_cast<int>(rtt.size()), percentile(rtt, 0.5), percentile(rtt, 0.95), percentile(rtt, 1.0),
              unanswered);
  std::printf("memory: %.1f MB after warm-up, %.1f MB peak, %.1f MB at the end\n", memoryAtWarmUp, memoryPeak,
              memoryAtEnd);
  // A move has reached the map when the map shows it or a later position of
  // the same station. Moves of the last 5 s may still be on their way.
  std::vector<double> reached;
  int missed = 0;
  for (const auto& [callsign, list] : moves) {
    for (const Move& m : list) {
      if (m.sentAt - start < warmUp) continue;
      if (m.reachedAfter >= 0) {
        reached.push_back(m.reachedAfter);
      } else if (m.sentAt - start < runSeconds - 5) {
        ++missed;
      }
    }
  }
  for (double& r : reached) r *= 1000.0;
  std::printf(
      "tracked stations: %d map lines; a move reached the map after: p50 %.0f ms, p95 %.0f ms, p99 %.0f ms, "
      "max %.0f ms (%d moves); %d moves (older than 5 s) never reached it\n",
      mapLines, percentile(reached, 0.5), percentile(reached, 0.95), percentile(reached, 0.99),
      percentile(reached, 1.0), static_cast<int>(reached.size()), missed);
  std::printf("machine: %s\n", machineName().c_str());
  if (parser.isSet(traceOption)) traceAccount(tracePath, moves, start, warmUp);

  for (QProcess* p : {&addOn, &hostProcess, &map}) {
    p->terminate();
    if (!p->waitForFinished(5000)) p->kill();
  }
  return 0;
}
