// The station host's window, offscreen, with packets fed to its model.

#include "feeds/Feeds.h"
#include "store/HostModel.h"
#include "ui/HostWindow.h"

#include <QListView>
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
};

QTEST_MAIN(HostWindowTest)
#include "HostWindowTest.moc"
