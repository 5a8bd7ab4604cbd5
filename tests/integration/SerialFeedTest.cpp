// The serial TNC feed on a pseudo-terminal standing for the cable: what its
// status says of the bytes that come.

#include "aprs/Kiss.h"
#include "feeds/SerialFeed.h"

#include <QTest>

#include <pty.h>
#include <unistd.h>

#include <string>

using namespace orvanta;
using namespace orvanta::host;

class SerialFeedTest : public QObject {
  Q_OBJECT

 private slots:
  // At the wrong speed bytes arrived and no frame decoded, and the status
  // still said all was well at 9600 baud.
  void bytesWithNoFrameSaySoUntilAPacketComes() {
    int cable = -1, tnc = -1;
    char name[256] = {};
    QVERIFY(::openpty(&cable, &tnc, name, nullptr, nullptr) == 0);
    SerialKissFeed feed(SerialChoice{QString::fromLatin1(name), 9600, {}, false});
    int packets = 0;
    connect(&feed, &SerialKissFeed::packet, this, [&](const std::string& line) { packets += !line.empty(); });
    feed.start();
    const QString open = QStringLiteral("Serial TNC: %1 at 9600 baud").arg(name);
    QCOMPARE(feed.status(), open);
    const auto send = [&](const std::string& bytes) {
      return ::write(cable, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    };

    // Noise, as a TNC at another speed gives: a little is not yet a fault.
    const std::string noise(200, '\x55');
    QVERIFY(send(noise));
    QTest::qWait(200);
    QCOMPARE(feed.status(), open);
    for (int i = 0; i < 5; ++i) QVERIFY(send(noise));
    QTRY_COMPARE(feed.status(),
                 open + ": bytes arrive but no KISS frame: check the speed and that the TNC is in KISS mode");

    // A packet: all is well again.
    QVERIFY(send(aprs::kissFrame(*aprs::monitorToAx25("G4SER-8>APRS:!5131.00N/00008.50W>"))));
    QTRY_COMPARE(packets, 1);
    QCOMPARE(feed.status(), open);
    ::close(cable);
    ::close(tnc);
  }
};

QTEST_GUILESS_MAIN(SerialFeedTest)
#include "SerialFeedTest.moc"
