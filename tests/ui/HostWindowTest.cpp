// The station host's window, offscreen, with packets fed to its model.

#include "feeds/Feeds.h"
#include "store/HostModel.h"
#include "ui/HostWindow.h"

#include <QLabel>
#include <QListView>
#include <QTcpServer>
#include <QTest>

using namespace orvanta::host;

class HostWindowTest : public QObject {
  Q_OBJECT

  static QString packet(const char* callsign) {
    return QString::fromLatin1(callsign) + QStringLiteral(">APRS:=5130.45N/00007.50W>270/010");
  }

 private slots:
  // With QA4OAC selected, the highlight moved to other stations as new
  // ones arrived above it: Remove Selected Station would have acted on them.
  void theChosenStationStaysChosenAsOthersArrive() {
    HostModel model(HomePosition{51.0, -1.0}, 60);
    Feeds feeds(model);
    HostWindow window(model, feeds);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* list = window.findChild<QListView*>(QStringLiteral("stationList"));
    QVERIFY(list);
    for (const char* call : {"QA4OAC", "ZZ9ZZZ"}) model.ingest(packet(call));
    QTRY_COMPARE(list->model()->rowCount(), 2);
    const auto chosen = [&] { return list->currentIndex().data(Qt::UserRole).toString(); };
    const QModelIndex first = list->model()->index(0, 0);
    QCOMPARE(first.data(Qt::UserRole).toString(), QString("QA4OAC"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    QCOMPARE(chosen(), QString("QA4OAC"));

    // More lines, then as many (the list only repaints its rows).
    for (const char* call : {"AA1AAA", "BB2BBB", "CC3CCC"}) model.ingest(packet(call));
    QTRY_COMPARE(list->model()->rowCount(), 5);
    QCOMPARE(chosen(), QString("QA4OAC"));
    model.removeStation(QStringLiteral("AA1AAA"));
    model.ingest(packet("DD4DDD"));
    QTest::qWait(400);
    QCOMPARE(list->model()->rowCount(), 5);
    QCOMPARE(chosen(), QString("QA4OAC"));
    QVERIFY(list->selectionModel()->isSelected(list->currentIndex()));

    // Gone: nothing is chosen, so nothing else is removed in its place.
    model.removeStation(QStringLiteral("QA4OAC"));
    model.ingest(packet("EE5EEE"));
    QTest::qWait(400);
    QCOMPARE(chosen(), QString());
    QVERIFY(!list->selectionModel()->hasSelection());
  }

  // Several feeds' states shared one status line, cut off at the window's
  // edge: all of them can be read, a line each.
  void everyFeedsStateCanBeRead() {
    HostModel model(HomePosition{51.0, -1.0}, 60);
    Feeds feeds(model);
    HostWindow window(model, feeds);
    // Ports where nothing listens: each feed says it cannot connect.
    const auto closedPort = [] {
      QTcpServer server;
      server.listen(QHostAddress::LocalHost);
      return static_cast<int>(server.serverPort());
    };
    FeedSettings settings;
    settings.source = FeedSettings::Source::Kiss;
    settings.kissPort = closedPort();
    settings.alsoHear = {FeedSettings::Source::AprsIs};
    settings.aprsIsHost = QStringLiteral("127.0.0.1");
    settings.aprsIsPort = closedPort();
    settings.callsign = QStringLiteral("N0CALL");
    QString error;
    QVERIFY2(feeds.start(settings, QString(), false, error), qPrintable(error));
    auto* status = window.findChild<QLabel*>(QStringLiteral("status"));
    QVERIFY(status);
    const auto lines = [&] { return status->toolTip().split(QLatin1Char('\n')); };
    QTRY_COMPARE(lines().size(), 3);
    QCOMPARE(lines().at(0), QString("Feeds:"));
    QVERIFY2(lines().at(1).startsWith("KISS TNC: "), qPrintable(lines().at(1)));
    QVERIFY2(lines().at(2).startsWith("APRS-IS: "), qPrintable(lines().at(2)));
    // The tooltip follows the feeds as their states change.
    QTRY_COMPARE(lines().mid(1), feeds.statusLines());
  }
};

QTEST_MAIN(HostWindowTest)
#include "HostWindowTest.moc"
