// The add-on's message boxes and questions as Qt shows them.

#include "platform/qt/QtServices.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace orvanta;

class QtDialogsTest : public QObject {
  Q_OBJECT

  // Once `dialogs` shows its box: what to do with it.
  static void whenShown(const std::function<void(QWidget* box)>& act) {
    QTimer::singleShot(0, [act] {
      QTRY_VERIFY(QApplication::activeModalWidget());
      act(QApplication::activeModalWidget());
    });
  }

 private slots:
  // "Max Characters 9", asked from the tracking window, belonged to the main window.
  void aBoxBelongsToTheWindowThePersonIsIn() {
    QWidget main;
    main.show();
    QWidget tracking;
    tracking.show();
    tracking.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &tracking);
    QtDialogs dialogs;
    dialogs.setParent(&main);
    QWidget* owner = nullptr;
    whenShown([&](QWidget* box) {
      owner = box->parentWidget();
      QTest::keyClick(box, Qt::Key_Return);
    });
    dialogs.messageBox("Max Characters 9");
    QCOMPARE(owner, &tracking);
  }

  // The window that owns an open box is deleted from the event loop the box
  // runs: the box goes with it, and the question counts as turned down.
  void aBoxWhoseOwnerGoesGoesWithIt() {
    QPointer<QWidget> tracking = new QWidget;
    tracking->show();
    tracking->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), tracking.data());
    QtDialogs dialogs;
    whenShown([&](QWidget*) { delete tracking.data(); });
    QVERIFY(!dialogs.askYesNo("Stop tracking G4ABC-9?"));
    QVERIFY(!tracking);
    QVERIFY(!QApplication::activeModalWidget());
  }
};

QTEST_MAIN(QtDialogsTest)
#include "QtDialogsTest.moc"
