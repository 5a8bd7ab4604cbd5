// The platform's notice of edited files, as the macro files are edited: in
// place, or replaced by renaming (as most editors save).

#include "platform/qt/QtServices.h"

#include "../fakes/TempDir.h"

#include <QTest>

#include <cstdio>
#include <fstream>

using namespace orvanta;

class FileWatchTest : public QObject {
  Q_OBJECT

 private slots:
  void editsAreToldHoweverTheFileIsSaved() {
    testing::TempDir dir;
    dir.write("map.mac", "one\r\n");
    QtFileWatch watch;
    QVERIFY(watch.watch(dir.file("map.mac")));
    std::uint64_t seen = watch.changes();
    QTest::qWait(50);
    QCOMPARE(watch.changes(), seen);  // nothing changed, nothing told

    std::ofstream(dir.file("map.mac"), std::ios::app) << "two\r\n";
    QTRY_VERIFY_WITH_TIMEOUT(watch.changes() != seen, 5000);

    seen = watch.changes();
    dir.write("map.mac.new", "three\r\n");
    QCOMPARE(std::rename(dir.file("map.mac.new").c_str(), dir.file("map.mac").c_str()), 0);
    QTRY_VERIFY_WITH_TIMEOUT(watch.changes() != seen, 5000);

    // Watched again after the file was replaced, an edit in place is told too.
    QVERIFY(watch.watch(dir.file("map.mac")));
    QTest::qWait(50);
    seen = watch.changes();
    std::ofstream(dir.file("map.mac"), std::ios::app) << "four\r\n";
    QTRY_VERIFY_WITH_TIMEOUT(watch.changes() != seen, 5000);
  }

  void aMissingFileIsNotWatched() {
    testing::TempDir dir;
    QtFileWatch watch;
    QVERIFY(!watch.watch(dir.file("no-such.mac")));
  }
};

QTEST_GUILESS_MAIN(FileWatchTest)
#include "FileWatchTest.moc"
