// A radio chain without a radio: packets turned into 1200-baud audio by
// direwolf's gen_packets, decoded by direwolf with no sound card, and handed
// to orvanta-host over direwolf's KISS port. What the host holds is compared
// with direwolf's own decoding; then the chain drives the whole add-on.

#include "aprs/Agw.h"
#include "aprs/Kiss.h"
#include "common/DelimitedFields.h"
#include "geo/Nmea.h"
#include "stations/StationLine.h"
#include "hostlink/HostProtocol.h"

#include "../fakes/ChildProcess.h"
#include "../fakes/HostOnBus.h"
#include "../fakes/TempDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

using namespace orvanta;
using testing::callHost;

namespace {

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return probe.serverPort();
}

// The PCM samples of a WAV file as gen_packets writes it (16-bit mono).
QByteArray samples(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray wav = file.readAll();
  const qsizetype data = wav.indexOf("data");
  if (data < 0 || wav.size() < data + 8) return {};
  quint32 length = 0;
  std::memcpy(&length, wav.constData() + data + 4, 4);
  return wav.mid(data + 8, length);
}

// A WAV header and samples; `streaming` declares a length without end, so
// that more samples can follow as they are played.
QByteArray wavOf(const QByteArray& pcm, bool streaming = false) {
  QByteArray out("RIFF");
  const auto u32 = [&](quint32 v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](quint16 v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  u32(streaming ? 0x7fffffffu : static_cast<quint32>(36 + pcm.size()));
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(44100);
  u32(88200);
  u16(2);
  u16(16);
  out += "data";
  u32(streaming ? 0x7fffffdbu : static_cast<quint32>(pcm.size()));
  return out + pcm;
}

// The samples of one packet, by one gen_packets call (it would keep a line's
// newline inside the packet otherwise), and half a second of silence.
QByteArray packetSamples(const QString& packet, const QString& wav) {
  QProcess gen;
  gen.start("gen_packets", {"-o", wav, "-"});
  gen.write(packet.toUtf8());
  gen.closeWriteChannel();
  gen.waitForFinished(10000);
  return samples(wav) + QByteArray(44100, '\0');
}

QByteArray audioOf(const QStringList& packets, const QString& dir) {
  QByteArray pcm;
  for (qsizetype i = 0; i < packets.size(); ++i)
    pcm += packetSamples(packets[i], dir + QStringLiteral("/p%1.wav").arg(i));
  return wavOf(pcm);
}

QStringList packetsOf(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly | QIODevice::Text);
  QStringList out;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (!line.isEmpty() && !line.startsWith('#')) out << line;
  }
  return out;
}

template <typename F>
bool waitFor(F ready, int milliseconds = 5000) {
  QElapsedTimer t;
  t.start();
  while (!ready() && t.elapsed() < milliseconds) QTest::qWait(20);
  return ready();
}

// direwolf decoding a recording into its KISS port (or its AGW port) and its CSV log.
class Direwolf {
 public:
  enum class Port { Kiss, Agw };
  explicit Direwolf(const QString& dir, Port port = Port::Kiss)
      : dir_(dir),
        port_(freePort()),
        name_(port == Port::Kiss ? "KISS TCP client" : "AGW client application"),
        attached_(port == Port::Kiss ? "Attached to KISS TCP client" : "Activate reception of Frames in raw format") {
    std::ofstream(QString(dir + "/direwolf.conf").toStdString())
        << "ADEVICE stdin null\nARATE 44100\nCHANNEL 0\nMYCALL N0CALL\nMODEM 1200\nKISSPORT "
        << (port == Port::Kiss ? port_ : 0) << "\nAGWPORT " << (port == Port::Agw ? port_ : 0) << "\n";
    QDir().mkpath(dir + "/log");
    testing::endWithParent(process_);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // On its AGW port a client's requests are read only a while after it
    // came (up to a second): its debug output says when raw frames are on.
    QStringList debug;
    if (port == Port::Agw) debug = {"-d", "a"};
    process_.start("direwolf", QStringList{"-c", dir + "/direwolf.conf", "-t", "0", "-q", "hd", "-l", dir + "/log"} +
                                   debug + QStringList{"-"});
  }
  ~Direwolf() {
    process_.kill();
    process_.waitForFinished(3000);
  }
  quint16 port() const { return port_; }
  bool waitListening() {
    QElapsedTimer t;
    t.start();
    while (!output_.contains("Ready to accept " + name_) && t.elapsed() < 10000) {
      process_.waitForReadyRead(100);
      output_ += process_.readAll();
    }
    return output_.contains("Ready to accept " + name_);
  }
  bool waitClient() {
    QElapsedTimer t;
    t.start();
    while (!output_.contains(attached_) && t.elapsed() < 10000) {
      process_.waitForReadyRead(100);
      output_ += process_.readAll();
    }
    return output_.contains(attached_);
  }
  // Sound as it comes, piece by piece, ended by end().
  void stream(const QByteArray& bytes) {
    process_.write(bytes);
    process_.waitForBytesWritten(5000);
  }
  void end() { process_.closeWriteChannel(); }
  // It ends at the end of its input without waiting for what it decoded to
  // be handed on: its input stays open until the log holds `count` packets.
  bool waitDecoded(std::size_t count) {
    return waitFor([&] { return decoded().size() >= count; }, 30000);
  }
  bool waitFinished() { return process_.waitForFinished(60000); }
  // The decoded rows of its log, the last of each name.
  std::map<QString, QStringList> decoded() const {
    std::map<QString, QStringList> rows;
    for (const QString& name : QDir(dir_ + "/log").entryList({"*.log"})) {
      QFile file(dir_ + "/log/" + name);
      file.open(QIODevice::ReadOnly | QIODevice::Text);
      file.readLine();  // header
      while (!file.atEnd()) {
        QStringList fields;
        for (const auto& f : readDelimitedFields({file.readLine().trimmed().toStdString()})) {
          fields << QString::fromStdString(f);
        }
        if (fields.size() > 14) rows[fields[8]] = fields;
      }
    }
    return rows;
  }

 private:
  QString dir_;
  quint16 port_;
  QByteArray name_;
  QByteArray attached_;
  QProcess process_;
  QByteArray output_;
};

}  // namespace

class RadioChainTest : public QObject {
  Q_OBJECT

  QProcess host_;

  testing::TempDir hostDir_;

  bool startHost(quint16 kissPort, const QStringList& extra = {}, const QString& feed = QStringLiteral("--kiss")) {
    return startHostWith(QStringList{feed, QStringLiteral("127.0.0.1:%1").arg(kissPort)} + extra);
  }
  // Every station of direwolf's log is in the host; a third-party packet's
  // station is the one inside it.
  static bool hostHoldsEach(const std::map<QString, QStringList>& rows) {
    return std::all_of(rows.begin(), rows.end(), [](const auto& row) {
      const QString station = row.first == "G4TP" ? QStringLiteral("G4INR") : row.first;
      return callHost("FindStation", {station}).value(0).toBool();
    });
  }

  // direwolf hears the recording of `packets`, and every station it decoded
  // reaches the host.
  static void hearAll(Direwolf& direwolf, const QStringList& packets, const QString& work) {
    direwolf.stream(audioOf(packets, work));
    QVERIFY(direwolf.waitDecoded(std::size_t(packets.size())));
    QTRY_VERIFY_WITH_TIMEOUT(hostHoldsEach(direwolf.decoded()), 10000);
    direwolf.end();
    QVERIFY(direwolf.waitFinished());
  }

  bool startHostWith(const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("DISPLAY")) env.insert("QT_QPA_PLATFORM", "offscreen");
    host_.setProcessEnvironment(env);
    host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    testing::endWithParent(host_);
    host_.start(testing::hostIn(hostDir_.path()), arguments);
    return testing::waitForHostOnBus();
  }

 public slots:
  void beaconHeard(const QString& callsign, double, double) { ++beacons_[callsign]; }

 private:
  std::map<QString, int> beacons_;

 private slots:
  void initTestCase() {
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs a D-Bus session bus");
    if (QStandardPaths::findExecutable("direwolf").isEmpty() ||
        QStandardPaths::findExecutable("gen_packets").isEmpty()) {
      QSKIP("needs direwolf and gen_packets (Debian package direwolf)");
    }
  }

  void cleanup() {
    if (host_.state() != QProcess::NotRunning) {
      callHost("Quit");
      if (!host_.waitForFinished(5000)) host_.kill();
    }
  }

  void hostHoldsWhatDirewolfDecodes() {
    testing::TempDir dir;
    const QString work = QString::fromStdString(dir.path());
    const QStringList packets = packetsOf(ORVANTA_TEST_DATA "/radio-feed.txt");
    const QByteArray wav = audioOf(packets, work);
    Direwolf direwolf(work);
    QVERIFY(direwolf.waitListening());
    QVERIFY(startHost(direwolf.port(), {"--no-window"}));
    QVERIFY(direwolf.waitClient());
    direwolf.stream(wav);
    QVERIFY(direwolf.waitDecoded(std::size_t(packets.size())));
    const auto rows = direwolf.decoded();
    QCOMPARE(rows.size(), std::size_t(packets.size()));
    QTRY_VERIFY_WITH_TIMEOUT(hostHoldsEach(rows), 10000);
    direwolf.end();
    QVERIFY(direwolf.waitFinished());
    for (const auto& [name, row] : rows) {
      if (name == "G4TP") {
        // Known difference: direwolf's log gives no position for a third-party
        // packet; the host keeps the inner station where its report puts it.
        QVERIFY(row[10].isEmpty());
        const QList<QVariant> inner = callHost("FindStation", {QStringLiteral("G4INR")});
        QVERIFY(inner.value(0).toBool());
        QVERIFY(std::abs(inner.value(1).toDouble() - (50 * 60 + 10)) < 1e-3);
        QVERIFY(std::abs(inner.value(2).toDouble() - -(1 * 60 + 50)) < 1e-3);
        continue;
      }
      const QList<QVariant> found = callHost("FindStation", {name});
      QVERIFY2(found.value(0).toBool(), qPrintable(name));
      const double lat = found.value(1).toDouble() / 60.0;
      const double lon = found.value(2).toDouble() / 60.0;
      double expectedLat = row[10].toDouble();
      double expectedLon = row[11].toDouble();
      if (name == "G4AMB") {
        // Known difference: direwolf reads the blank digit as 0; we take the
        // centre of the box it leaves open, 0.05 minutes further north. The
        // longitude, cut to the same tenth of a minute, lands where direwolf's does.
        expectedLat += 0.05 / 60;
      }
      QVERIFY2(std::abs(lat - expectedLat) < 1e-5, qPrintable(name + ": latitude " + QString::number(lat, 'f', 6)));
      QVERIFY2(std::abs(lon - expectedLon) < 1e-5, qPrintable(name + ": longitude " + QString::number(lon, 'f', 6)));

      const double speed = found.value(3).toDouble();
      if (row[12].isEmpty()) {
        QCOMPARE(speed, -99999.0);
      } else {
        QVERIFY2(std::abs(speed - row[12].toDouble()) < 0.06, qPrintable(name + ": speed"));
        QCOMPARE(found.value(4).toInt(), static_cast<int>(row[13].toDouble()));
      }
      const double altitude = found.value(5).toDouble();
      if (name == "G4NEG") {
        // Known difference: direwolf does not read negative altitudes.
        QVERIFY(row[14].isEmpty());
        QVERIFY(std::abs(altitude - -100 * 0.3048) < 0.01);
      } else if (row[14].isEmpty()) {
        QCOMPARE(altitude, -99999.0);
      } else {
        QVERIFY2(std::abs(altitude - row[14].toDouble()) < 0.5, qPrintable(name + ": altitude"));
      }
    }
  }

  // The same recording through direwolf's AGW port: every station it decoded
  // is in the host.
  void agwPortFeedsTheHost() {
    testing::TempDir dir;
    const QString work = QString::fromStdString(dir.path());
    const QStringList packets = packetsOf(ORVANTA_TEST_DATA "/radio-feed.txt");
    Direwolf direwolf(work, Direwolf::Port::Agw);
    QVERIFY(direwolf.waitListening());
    QVERIFY(startHost(direwolf.port(), {"--no-window"}, QStringLiteral("--agw")));
    QVERIFY(direwolf.waitClient());
    hearAll(direwolf, packets, work);
  }

  // A TNC on a serial port: a pseudo-terminal pair stands for the cable, and
  // the frames on it are direwolf's. Pulled out and plugged in again, it is
  // heard again without a restart.
  void serialTncIsHeardAgainAfterItWasUnplugged() {
    if (QStandardPaths::findExecutable("socat").isEmpty()) QSKIP("needs socat");
    testing::TempDir dir;
    const QString tnc = QString::fromStdString(dir.file("tnc"));
    const QString radio = QString::fromStdString(dir.file("radio"));
    QProcess cable;
    testing::endWithParent(cable);
    const auto plugIn = [&] {
      cable.start("socat", {"pty,raw,echo=0,link=" + tnc, "pty,raw,echo=0,link=" + radio});
      return cable.waitForStarted(5000) && waitFor([&] { return QFile::exists(tnc) && QFile::exists(radio); });
    };
    const auto hear = [&](const std::string& line) {
      QFile end(radio);
      if (!end.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
      const std::string bytes = aprs::kissFrame(*aprs::monitorToAx25(line));
      return end.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    };
    QVERIFY(plugIn());
    QVERIFY(startHostWith({"--serial", tnc + ":9600", "--no-window"}));

    // What direwolf decodes from audio goes down the cable byte for byte, as
    // its KISS port gives it.
    const QString work = QString::fromStdString(dir.path());
    const QStringList packets = packetsOf(ORVANTA_TEST_DATA "/radio-feed.txt");
    Direwolf direwolf(work);
    QVERIFY(direwolf.waitListening());
    QTcpSocket modem;
    QFile cableEnd(radio);
    QVERIFY(cableEnd.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    connect(&modem, &QTcpSocket::readyRead, this, [&] { cableEnd.write(modem.readAll()); });
    modem.connectToHost(QHostAddress::LocalHost, direwolf.port());
    QVERIFY(modem.waitForConnected(5000));
    QVERIFY(direwolf.waitClient());
    hearAll(direwolf, packets, work);
    if (QTest::currentTestFailed()) return;
    modem.disconnect();
    cableEnd.close();

    cable.kill();
    cable.waitForFinished(3000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(tnc), 5000);
    QVERIFY(plugIn());
    // The host looks for the port every two seconds; what the TNC hears
    // before the host has it again is lost, as with a real cable.
    // Sent once a second, not faster: frames no one reads fill the pty and
    // would block the writer.
    bool heardAgain = false;
    for (int i = 0; i < 15 && !heardAgain; ++i) {
      QVERIFY(hear("G4SER-8>APRS:!5131.00N/00008.50W>"));
      heardAgain = waitFor([] { return callHost("FindStation", {QStringLiteral("G4SER-8")}).value(0).toBool(); }, 1000);
    }
    QVERIFY(heardAgain);
    cable.kill();
    cable.waitForFinished(3000);
  }

  // The radio and a second feed hear the same packet: the host counts it once.
  void aPacketOnTwoFeedsCountsOnce() {
    QTcpServer kiss;
    QTcpServer agw;
    QVERIFY(kiss.listen(QHostAddress::LocalHost));
    QVERIFY(agw.listen(QHostAddress::LocalHost));
    QVERIFY(QDBusConnection::sessionBus().connect(hostlink::kBusService, hostlink::kBusPath, hostlink::kBusInterface,
                                                  "NotifyBeacon", this, SLOT(beaconHeard(QString, double, double))));
    beacons_.clear();
    QVERIFY(startHostWith({"--kiss", QStringLiteral("127.0.0.1:%1").arg(kiss.serverPort()), "--agw",
                           QStringLiteral("127.0.0.1:%1").arg(agw.serverPort()), "--no-window"}));
    QTRY_VERIFY_WITH_TIMEOUT(kiss.hasPendingConnections(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(agw.hasPendingConnections(), 10000);
    QTcpSocket* tnc = kiss.nextPendingConnection();
    QTcpSocket* engine = agw.nextPendingConnection();
    // The engine's raw frames are on once it has read its two requests.
    QTRY_VERIFY_WITH_TIMEOUT(engine->bytesAvailable() >= 2 * 36, 10000);

    const std::string frame = *aprs::monitorToAx25("G4TWO-9>APRS,WIDE1-1*:!5130.00N/00007.50W>");
    tnc->write(QByteArray::fromStdString(aprs::kissFrame(frame)));
    QTRY_COMPARE_WITH_TIMEOUT(beacons_[QStringLiteral("G4TWO-9")], 1, 10000);
    // The same packet by another path, then one more to know it was read.
    const std::string again = *aprs::monitorToAx25("G4TWO-9>APRS,WIDE2-1*:!5130.00N/00007.50W>");
    const std::string marker = *aprs::monitorToAx25("G4MRK>APRS:!5131.00N/00007.50W>");
    engine->write(QByteArray::fromStdString(aprs::agwRawMessage(0, again) + aprs::agwRawMessage(0, marker)));
    QTRY_COMPARE_WITH_TIMEOUT(beacons_[QStringLiteral("G4MRK")], 1, 10000);
    QCOMPARE(beacons_[QStringLiteral("G4TWO-9")], 1);
    QDBusConnection::sessionBus().disconnect(hostlink::kBusService, hostlink::kBusPath, hostlink::kBusInterface,
                                             "NotifyBeacon", this, SLOT(beaconHeard(QString, double, double)));
  }

  // gpsd, reading a receiver's sentences, moves the home: the distance of a
  // station standing where the receiver is drops to nothing.
  // A mobile station: gpsd replays a drive (gpsfake, gpsd's own test tool),
  // and the host's home and the distances in its list follow it.
  void theHomeFollowsGpsd() {
    if (QStandardPaths::findExecutable("gpsfake").isEmpty() || QStandardPaths::findExecutable("gpsd").isEmpty()) {
      QSKIP("needs gpsd and gpsfake (Debian packages gpsd, gpsd-clients)");
    }
    // Two fixes in turn, over and over: 7.04 minutes of latitude south of
    // the car (13.0 km), then at the car. Each holds for two seconds.
    testing::TempDir dir;
    std::string drive;
    for (int i = 0; i < 16; ++i) {
      const std::string body = "GPRMC,1235" + std::to_string(10 + i) + ",A," + (i < 8 ? "4800.000" : "4807.040") +
                               ",N,01131.000,E,000.0,000.0,141226,,,A";
      drive += "$" + body + "*" +
               QByteArray::number(nmeaChecksumValue(body), 16).toUpper().rightJustified(2, '0').toStdString() + "\r\n";
    }
    dir.write("drive.nmea", drive);
    const quint16 gpsdPort = freePort();
    QProcess gpsfake;
    testing::endWithParent(gpsfake);
    gpsfake.setProcessChannelMode(QProcess::ForwardedChannels);
    gpsfake.start("gpsfake", {"-q", "-n", "-c", "0.25", "-P", QString::number(gpsdPort),
                              QString::fromStdString(dir.file("drive.nmea"))});
    QVERIFY(gpsfake.waitForStarted(5000));

    dir.write("car.txt", "G4CAR>APRS:!4807.04N/01131.00E>\n");
    QVERIFY(startHostWith({"--feed", QString::fromStdString(dir.file("car.txt")), "--interval", "0", "--gpsd",
                           QStringLiteral("127.0.0.1:%1").arg(gpsdPort), "--no-window"}));
    const auto distance = [] {
      for (const QString& line : callHost("StationLines").value(0).toStringList()) {
        if (!line.contains("G4CAR")) continue;
        using stationcolumns::kDistance;
        return line.mid(kDistance.first - 1, kDistance.last - kDistance.first + 1).trimmed().toDouble();
      }
      return -1.0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(distance() - 13.0) <= 0.1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(distance() >= 0 && distance() < 0.1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(distance() - 13.0) <= 0.1, 20000);
    gpsfake.terminate();
    gpsfake.waitForFinished(3000);
  }

  void trackedStationOverTheRadioDrivesTheAddOn() {
    if (!qEnvironmentVariableIsSet("DISPLAY")) QSKIP("needs an X display (run under Xvfb)");
    testing::TempDir dir;
    const QString work = QString::fromStdString(dir.path());
    testing::makeAddOnFolder(dir, "demo-map.mac", "demo-map.mac|Orvanta Demo Map|Orvanta Demo Map",
                             "MAP=1\r\nLINE_WIDTH=2\r\nCOLOUR=2\r\n", "G4MOB-9\r\n");

    QProcess map;
    testing::endWithParent(map);
    map.start(ORVANTA_BIN "/orvanta-demo-map", {});
    QVERIFY(map.waitForReadyRead(10000));

    const QStringList packets = {"G4MOB-9>APRS:!5130.00N/00007.50W>090/030", "G4MOB-9>APRS:!5130.60N/00006.00W>090/030",
                                 "G4MOB-9>APRS:!5131.20N/00004.50W>090/030"};
    Direwolf direwolf(work);
    QVERIFY(direwolf.waitListening());
    QVERIFY(startHost(direwolf.port()));
    QVERIFY(direwolf.waitClient());

    QProcess addOn;
    testing::endWithParent(addOn);
    addOn.setProcessChannelMode(QProcess::ForwardedChannels);
    addOn.start(QString::fromStdString(dir.file("orvanta")), {});
    QVERIFY(addOn.waitForStarted(5000));
    QVERIFY(testing::waitForAddOnReady());

    // One beacon at a time, as on the air: direwolf decodes far faster than
    // real time, and beacons that come together show only the latest position.
    QByteArray received;
    const auto gotos = [&] {
      received += map.readAllStandardOutput();
      return QString::fromUtf8(received).split('\n', Qt::SkipEmptyParts).filter(QStringLiteral("goto"));
    };
    const QStringList expected = {"goto 51.5 -0.125 G4MOB-9", "goto 51.51 -0.1 G4MOB-9", "goto 51.52 -0.075 G4MOB-9"};
    direwolf.stream(wavOf({}, true));
    for (qsizetype i = 0; i < packets.size(); ++i) {
      direwolf.stream(packetSamples(packets[i], work + QStringLiteral("/m%1.wav").arg(i)));
      QTRY_COMPARE_WITH_TIMEOUT(gotos(), expected.mid(0, i + 1), 10000);
    }
    direwolf.end();
    QVERIFY(direwolf.waitFinished());
    QList<QVariant> pass;
    QTRY_VERIFY_WITH_TIMEOUT((pass = callHost("LastDrawingPass"), pass.value(0).toInt() == 2), 5000);

    cleanup();
    QVERIFY(addOn.waitForFinished(5000));
    map.kill();
    map.waitForFinished(3000);
  }
};

QTEST_GUILESS_MAIN(RadioChainTest)
#include "RadioChainTest.moc"
