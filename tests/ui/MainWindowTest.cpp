// The main window under the offscreen platform, against the headless add-on
// with an in-process host.

#include "app/AddOn.h"
#include "platform/qt/QtServices.h"
#include "ui/AboutBox.h"
#include "ui/MainWindow.h"
#include "ui/DebugWindowWidget.h"
#include "ui/TrackingWindowWidget.h"

#include "../fakes/FakePlatform.h"
#include "../fakes/TempDir.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

using namespace orvanta;

// Runs a real main window and its add-on against a fake host, presses buttons, menus and keys as a
// user would, and checks the widgets, the files written and what the core holds. Tests that need a
// window begin with start(), which builds a fresh folder, window and add-on; cleanup() takes them
// down after each test. The fakes are not rebuilt: one test object serves every slot, so host
// stations, list lines and recorded messages carry over. That is why tests that fill the host's
// lines empty them again at their end.
class MainWindowTest : public QObject {
  Q_OBJECT

  testing::TempDir* dir_ = nullptr;
  // Held by value and left alone by start() and cleanup(), so a test must not assume it is empty
  // unless the tests before it emptied it.
  testing::FakePlatform fakes_;
  MainWindow* window_ = nullptr;
  // Points at the add-on made through window_. It is set to null but not deleted here, and must
  // not be used once that window is gone.
  AddOn* addOn_ = nullptr;

  // G4ABC-9 at 10 knots, heading 200 degrees.
  void hostKnowsAMobile() {
    HostStation mobile;
    mobile.Callsign = "G4ABC-9";
    mobile.Speed = 10.f;
    mobile.Course = 200;
    fakes_.host.stations["G4ABC-9"] = mobile;
  }

  // Finds by object name, not by caption. An unknown name gives null and the callers use the
  // result at once, so the names passed must match those set in the window.
  QAction* action(const char* name) { return window_->findChild<QAction*>(QString::fromLatin1(name)); }

  // The station list as the view shows it.
  int listRows() { return window_->stationListBox->model()->rowCount(); }
  // Goes through the view's model, so it checks what the list would paint. A row out of range
  // gives an empty string.
  QString listText(int row) { return window_->stationListBox->model()->index(row, 0).data().toString(); }
  // Gives -1 when no line is current.
  int currentListRow() { return window_->stationListBox->currentIndex().row(); }
  QString currentListText() { return window_->stationListBox->currentIndex().data().toString(); }

  // Can be called with no window yet, since deleting null does nothing. An empty settingsFile
  // means no orvanta.ini is written at all, so the add-on starts on its defaults.
  void start(const std::string& settingsFile) {
    delete window_;
    delete dir_;
    dir_ = new testing::TempDir;
    // Puts "Viking" among the map programs; checkMarksFollowTheSettingsFile relies on it for
    // MAP=1.
    dir_->write("orvanta.mps", "viking.mac|Viking|Untitled - Viking\r\n");
    if (!settingsFile.empty()) dir_->write("orvanta.ini", settingsFile);
    window_ = new MainWindow;
    // The files have to be in the folder before this point, because the add-on is handed its path
    // here and started on the next line.
    addOn_ = &window_->createAddOn(fakes_.services(*window_), dir_->path());
    QVERIFY(addOn_->startUp());
  }

 private slots:
  // Qt Test calls this after each test function, a failed one included. The pointers must be
  // nulled, or the deletes in the next start() would free the same objects twice. For tests that
  // never call start() the deletes act on null.
  void cleanup() {
    delete window_;
    delete dir_;
    addOn_ = nullptr;
    window_ = nullptr;
    dir_ = nullptr;
  }

  void menuTreeAndCaptions() {
    start("");
    // Menus in order, with their entries. An empty string stands for a separator, and an empty
    // list for a top item with no entries.
    const QList<QPair<QString, QStringList>> menus = {
        {"File", {"&Minimise On StartUp", "", "E&xit"}},
        {"A&ction",
         {"&Display On Map", "&Refresh List", "", "&Produce Pin File", "Export &Tracks...", "Copy P&osition",
          "Open in &Web Map"}},
        {"&Tracking", {}},
        {"&Options",
         {"&Auto Display All", "Auto &Clear Track(s)", "&Show Objects", "&Debug Macro", "", "&Display Height Values",
          "&Units", "", "Live &Links..."}},
        {"&Help", {}},
        {"&About", {}},
    };
    const QList<QAction*> top = window_->menuBar()->actions();
    // Compared before the loop because the loop indexes both lists by the same i; a mismatch ends
    // the test here.
    QCOMPARE(top.size(), menus.size());
    for (int i = 0; i < menus.size(); ++i) {
      QCOMPARE(top[i]->text(), menus[i].first);
      QStringList captions;
      // An item without a menu leaves captions empty, which matches the {} given for it above.
      if (top[i]->menu()) {
        for (QAction* a : top[i]->menu()->actions()) captions << (a->isSeparator() ? QString() : a->text());
      }
      QCOMPARE(captions, menus[i].second);
    }
    // The loop above does not go down into submenus: there "&Units" is just one caption, so its
    // two entries are checked here.
    auto* units = window_->findChild<QMenu*>("menuOptionsUnits");
    QVERIFY(units);
    QCOMPARE(units->actions().size(), 2);
    QCOMPARE(units->actions()[0]->text(), QString("&Feet"));
    QCOMPARE(units->title(), QString("&Units"));
    QCOMPARE(action("menuOptionsUnitsMetres")->text(), QString("&Metres"));
    QVERIFY(!action("sobj")->isEnabled());

    QCOMPARE(window_->displayButton->text(), QString("Display"));
    QCOMPARE(window_->displayAllButton->text(), QString("Display All"));
    QCOMPARE(window_->findButton->text(), QString("Find"));
    QCOMPARE(window_->refreshButton->text(), QString("Refresh"));
    QCOMPARE(window_->trackButton->toolTip(), QString("Track this Station"));
    QCOMPARE(window_->mapProgramBox->toolTip(), QString("Select wich map program you are using "));
    QStringList titles;
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7"}) {
      titles << window_->findChild<QLabel*>(name)->text();
    }
    QCOMPARE(titles, QStringList({"Callsign", "Symbol", "Latitude", "Longitude", "Dist", "Bearing", "Last Heard"}));
    // isVisibleTo() tells whether the button would show if the window did, so the check does not
    // need the window on screen, as isVisible() would.
    QVERIFY(window_->noCourseButton->isVisibleTo(window_));
    QVERIFY(!window_->upArrow->isVisibleTo(window_));
  }

  void refreshFillsListAndCaption() {
    start("");
    QCOMPARE(window_->windowTitle(), QString("Orvanta Interface"));
    fakes_.host.stationLines = {" G4ABC-9     />        51.30.00N  000.07.50W",
                                " G4XYZ       /-        33.45.00S  151.15.00E"};
    // Objects come from the host apart from the stations and are listed after them: two stations
    // fill rows 0 and 1, so this one is row 2, and the caption counts all 3.
    fakes_.host.objectLines = std::vector<std::string>{" REPEATER    /r        51.04.50N  001.18.00W"};
    QTest::mouseClick(window_->refreshButton, Qt::LeftButton);
    QCOMPARE(listRows(), 3);
    QCOMPARE(listText(2), QString(" REPEATER    /r        51.04.50N  001.18.00W"));
    // A first refresh makes the top line current without any click.
    QCOMPARE(currentListRow(), 0);
    QCOMPARE(window_->windowTitle(), QString("Orvanta Interface [3]"));

    // The user's selection reaches the core and survives a reload.
    window_->stationListBox->setCurrentIndex(window_->stationListBox->model()->index(1, 0));
    QCOMPARE(addOn_->stationLines.selectedIndex(), 1);
    QTest::mouseClick(window_->refreshButton, Qt::LeftButton);
    QCOMPARE(currentListRow(), 1);
    fakes_.host.stationLines.clear();
    // Back to no object list at all, which is not the same as an empty one.
    fakes_.host.objectLines.reset();
  }

  void checkMarksFollowTheSettingsFile() {
    start(
        "MAP=1\r\nLINE_WIDTH=4\r\nCOLOUR=1\r\nDISPLAY_HEIGHT=FALSE\r\nAS_FEET=TRUE\r\nAUTO_SYSTRAY=TRUE\r\n"
        "AUTO_CLEAR_TARCKS=TRUE\r\n");
    QVERIFY(action("menuFileMinimiseSysTray")->isChecked());
    QVERIFY(action("menuOptionsAutoClearTracks")->isChecked());
    QVERIFY(!action("menuOptionsDisplayHeightValues")->isChecked());
    QVERIFY(action("menuOptionsUnitsFeet")->isChecked());
    QVERIFY(!action("menuOptionsUnitsMetres")->isChecked());
    // The settings text has no line for this item, so this checks its default.
    QVERIFY(!action("menuOptionsAutoDisplayAll")->isChecked());
    QCOMPARE(window_->mapProgramBox->currentText(), QString("Viking"));
    // LINE_WIDTH=4 shows as "5": the number in the file fits a position counted from 0, not the
    // width itself. MAP=1 and COLOUR=1 likewise come out as the names "Viking" and "Red".
    QCOMPARE(window_->lineWidthBox->currentText(), QString("5"));
    QCOMPARE(window_->trackColourBox->currentText(), QString("Red"));

    // A click goes through the handler: Metres ticks itself and unticks Feet, and saves.
    action("menuOptionsUnitsMetres")->trigger();
    QVERIFY(!action("menuOptionsUnitsFeet")->isChecked());
    QVERIFY(action("menuOptionsUnitsMetres")->isChecked());
    // Read while the window is still open, so the click itself has to save; saving only on exit
    // would fail here.
    QVERIFY(QString::fromStdString(dir_->read("orvanta.ini")).contains("AS_FEET=FALSE"));
    // Picking a colour in the widget selects it in the core.
    window_->trackColourBox->activated(2);
    // Emitting activated() by hand runs the connected handlers as a user's pick would, but does
    // not move the box, so the result is looked for in the core.
    QCOMPARE(addOn_->trackColourChoice.selectedIndex(), 2);
  }

  void trackingWindowAddDeleteClose() {
    start("");
    action("menuTracking")->trigger();
    TrackingWindowWidget* form2 = window_->trackingWindow();
    QVERIFY(form2->isVisible());
    QCOMPARE(form2->windowTitle(), QString("Tracking Stations"));
    QVERIFY(!form2->deleteButton->isEnabled());
    QVERIFY(!form2->clearTrackButton->isEnabled());

    QTest::keyClicks(form2->callsignEdit, "g4abc-9  ");  // nine with the spaces
    QTest::mouseClick(form2->addButton, Qt::LeftButton);
    QCOMPARE(form2->callsignList->count(), 1);
    // Seven characters and two blanks make 9, just within the limit. The entry is stored trimmed
    // and in capitals.
    QCOMPARE(form2->callsignList->item(0)->text(), QString("G4ABC-9"));

    form2->callsignEdit->clear();
    // Ten characters, one over the limit: the add is refused with a message and the list stays at
    // one entry.
    QTest::keyClicks(form2->callsignEdit, "G4ABCDE-10");
    QTest::mouseClick(form2->addButton, Qt::LeftButton);
    QCOMPARE(fakes_.dialogs.messages.back(), std::string("Max Characters 9"));
    QCOMPARE(form2->callsignList->count(), 1);
    QCOMPARE(window_->trackedBox->count(), 1);  // the toolbar list follows the table

    // Item rectangles are in the viewport's coordinates, so the click has to go to the viewport
    // and not to the list widget. Adding a station does not choose it; this click does, and
    // enables both buttons.
    const QRect first = form2->callsignList->visualItemRect(form2->callsignList->item(0));
    QTest::mouseClick(form2->callsignList->viewport(), Qt::LeftButton, {}, first.center());
    QVERIFY(form2->deleteButton->isEnabled());
    QVERIFY(form2->clearTrackButton->isEnabled());

    QVERIFY(!dir_->exists("orvanta.sta"));  // Add does not write the file
    QTest::mouseClick(form2->closeButton, Qt::LeftButton);
    QVERIFY(!form2->isVisible());
    // Closing the window is what writes the tracked stations here. The toolbar's Track button
    // differs: trackButtonsAndCourseArrow finds the file written straight after the click.
    QCOMPARE(dir_->read("orvanta.sta"), std::string("G4ABC-9\r\n"));
  }

  // An open tracking window held every tracked display back until it was
  // closed. Only a menu or a modal dialog of ours holds them now.
  void onlyAMenuOrAModalDialogHoldsDisplaysBack() {
    start("");
    action("menuTracking")->trigger();
    TrackingWindowWidget* form2 = window_->trackingWindow();
    form2->activateWindow();
    // Activation arrives through the event loop, so it is waited for. Only then does the next
    // check show that an active tracking window does not count as an open dialog.
    QTRY_COMPARE(QApplication::activeWindow(), form2);
    QVERIFY(!window_->dialogOpen());

    QMenuBar* bar = window_->menuBar();
    QAction* first = bar->actions().first();
    // actionGeometry() is in the menu bar's own coordinates, so its centre can be clicked on the
    // bar directly.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(first).center());
    QTRY_VERIFY(first->menu()->isVisible());
    QVERIFY(window_->dialogOpen());
    QTest::keyClick(first->menu(), Qt::Key_Escape);
    QTRY_VERIFY(!first->menu()->isVisible());
    QVERIFY(!window_->dialogOpen());
    form2->hide();
  }

  // Picking a station in the toolbar's drop-down showed the one picked
  // before, or none; Up and Down changed nothing.
  void theStationPickedInTheToolbarIsTheOneShown() {
    start("");
    // The two stations differ in speed and in course, so a display left over from one cannot pass
    // for the other.
    HostStation mobile;
    mobile.Callsign = "G4ABC-9";
    mobile.Speed = 10.f;
    mobile.Course = 270;
    fakes_.host.stations["G4ABC-9"] = mobile;
    HostStation still;
    still.Callsign = "M0SPD";
    still.Speed = 0.f;
    // 45 degrees lies halfway between up and right; the checks below expect the right arrow, so
    // this course also pins down that boundary. The arrow shows even at speed 0.
    still.Course = 45;
    fakes_.host.stations["M0SPD"] = still;
    action("menuTracking")->trigger();
    TrackingWindowWidget* form2 = window_->trackingWindow();
    for (const char* callsign : {"G4ABC-9", "M0SPD"}) {
      // keyClicks() types into whatever the box holds, so it is emptied before each callsign.
      form2->callsignEdit->clear();
      QTest::keyClicks(form2->callsignEdit, callsign);
      QTest::mouseClick(form2->addButton, Qt::LeftButton);
    }
    form2->hide();

    QComboBox* box = window_->trackedBox;
    QCOMPARE(box->count(), 2);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // Picks with real mouse events, not by setting the index, so the box's own signals fire in
    // their usual order.
    const auto pick = [&](const QString& callsign) {
      // A click on the arrow opens the list; a click on the entry picks it.
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
      QAbstractItemView* list = box->view();
      QTRY_VERIFY(list->isVisible());
      // The list lets a release go by as the end of the click that opened it.
      QTest::qWait(QApplication::doubleClickInterval() + 50);
      // The popup's rows are the box's entries in the same order, so the row from findText()
      // serves as the row in the view.
      const QModelIndex entry = list->model()->index(box->findText(callsign), 0);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
      // Waits for the popup to close, so that the checks and keys that follow meet the box and not
      // its list.
      QTRY_VERIFY(!list->isVisible());
    };
    // Checks text, speed and arrow together, since the fault to catch is a box that names one
    // station while the rest shows another. isVisible() works here because the window was shown
    // above.
    const auto shows = [&](const char* callsign, const char* speed, QToolButton* arrow) {
      QCOMPARE(box->currentText(), QString(callsign));
      QCOMPARE(window_->speedBox->text(), QString(speed));
      QVERIFY(arrow->isVisible());
    };
    // The second entry is picked first, so the shown station has to change on each of the four
    // steps: M0SPD, G4ABC-9, then Down to M0SPD and Up to G4ABC-9.
    pick("M0SPD");
    shows("M0SPD", "0.0 Knt   0.0 Mph   0.0 Km", window_->rightArrow);
    pick("G4ABC-9");
    shows("G4ABC-9", "10.0 Knt   11.5 Mph   18.5 Km", window_->leftArrow);
    QTest::keyClick(box, Qt::Key_Down);
    shows("M0SPD", "0.0 Knt   0.0 Mph   0.0 Km", window_->rightArrow);
    QTest::keyClick(box, Qt::Key_Up);
    shows("G4ABC-9", "10.0 Knt   11.5 Mph   18.5 Km", window_->leftArrow);
  }

  // The tracking window opened with its first station current, and Delete
  // and Clear Track enabled: one press of Delete stopped that station.
  void theTrackingWindowOpensWithNothingChosen() {
    start("");
    action("menuTracking")->trigger();
    TrackingWindowWidget* form2 = window_->trackingWindow();
    QTest::keyClicks(form2->callsignEdit, "G4ABC-9");
    QTest::mouseClick(form2->addButton, Qt::LeftButton);
    form2->hide();
    action("menuTracking")->trigger();
    // The list takes the focus, as it does when the window is first shown,
    // and Qt makes its first row current.
    form2->callsignList->setFocus(Qt::TabFocusReason);
    // A current row is not a chosen one: row 0 is current here, yet the buttons and the Delete key
    // must act as if nothing were selected.
    QTRY_COMPARE(form2->callsignList->currentRow(), 0);
    QVERIFY(!form2->deleteButton->isEnabled());
    QVERIFY(!form2->clearTrackButton->isEnabled());
    QTest::keyClick(form2->callsignList, Qt::Key_Delete);
    QCOMPARE(form2->callsignList->count(), 1);
    form2->hide();
  }

  // Enter in the Add box, with an entry selected, stopped that station: the
  // first button, Delete, was the dialog's default. The title was cut, too.
  void trackingWindowKeys() {
    start("");
    action("menuTracking")->trigger();
    TrackingWindowWidget* form2 = window_->trackingWindow();
    // Measures the title in the dialog's own font and asks for at least 96 pixels beyond it.
    QVERIFY(form2->width() >= form2->fontMetrics().horizontalAdvance(form2->windowTitle()) + 96);
    QTest::keyClicks(form2->callsignEdit, "G4ABC-9");
    QTest::keyClick(form2->callsignEdit, Qt::Key_Return);
    const QRect first = form2->callsignList->visualItemRect(form2->callsignList->item(0));
    QTest::mouseClick(form2->callsignList->viewport(), Qt::LeftButton, {}, first.center());
    // G4ABC-9 is now selected, the state in which Return in the box must still add and not delete.
    QVERIFY(form2->deleteButton->isEnabled());
    form2->callsignEdit->clear();
    QTest::keyClicks(form2->callsignEdit, "M0XYZ");
    QTest::keyClick(form2->callsignEdit, Qt::Key_Return);
    QCOMPARE(form2->callsignList->count(), 2);
    // Index 0 means the first station is still in the core's table, not only in the list on
    // screen.
    QCOMPARE(addOn_->trackedStations().findTrackedStation("G4ABC-9"), 0);
    QCOMPARE(window_->statusLabel->text(), QString("M0XYZ Added to Tracking"));

    form2->callsignList->setFocus();
    form2->callsignList->setCurrentRow(1);
    QTest::keyClick(form2->callsignList, Qt::Key_Delete);
    QCOMPARE(window_->statusLabel->text(), QString("Stopped Tracking M0XYZ"));
    QCOMPARE(form2->callsignList->count(), 1);
    form2->hide();
  }

  // The next callsign typed after an Add joined the last one ("Max
  // Characters 9"). The box keeps its text, and typing replaces it.
  void theNextCallsignTypedAfterAnAddStandsAlone() {
    start("");
    action("menuTracking")->trigger();
    TrackingWindowWidget* form2 = window_->trackingWindow();
    form2->show();
    QVERIFY(QTest::qWaitForWindowExposed(form2));
    form2->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), form2);
    form2->callsignEdit->setFocus();
    // The fake keeps messages from earlier tests, so the count is taken before and compared after,
    // not expected to be 0.
    const auto messages = fakes_.dialogs.messages.size();
    QTest::keyClicks(form2->callsignEdit, "g4abc-9");
    QTest::keyClick(form2->callsignEdit, Qt::Key_Return);
    QCOMPARE(form2->callsignEdit->text(), QString("g4abc-9"));
    // Typed without clearing the box. Joined to the old text it would be "g4abc-9m0xyz", 12
    // characters, and the limit message would raise the count checked below.
    QTest::keyClicks(form2->callsignEdit, "m0xyz");
    QTest::mouseClick(form2->addButton, Qt::LeftButton);
    // The focus came back from the button to the box.
    QTest::keyClicks(QApplication::focusWidget(), "2e0abc");
    // Keys go to whichever widget has the focus, not to callsignEdit by name, so the third add
    // succeeds only if the focus really returned to the box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(form2->callsignList->count(), 3);
    QCOMPARE(form2->callsignList->item(2)->text(), QString("2E0ABC"));
    QCOMPARE(fakes_.dialogs.messages.size(), messages);
    form2->hide();
  }

  // The keys moved the highlight but Delete stayed disabled and acted on the
  // entry last clicked; typed text and Enter in the toolbar choice asked the
  // host about an empty callsign.
  void keyboardSelectionsAndTypedChoices() {
    start("");
    hostKnowsAMobile();
    action("menuTracking")->trigger();
    TrackingWindowWidget* form2 = window_->trackingWindow();
    for (const char* callsign : {"G4ABC-9", "M0XYZ"}) {
      form2->callsignEdit->clear();
      QTest::keyClicks(form2->callsignEdit, callsign);
      QTest::mouseClick(form2->addButton, Qt::LeftButton);
    }
    QCOMPARE(form2->callsignList->count(), 2);
    form2->callsignList->setFocus();
    // Two presses end on row 1 whether the first starts from no row or from row 0, because the
    // list has two rows and Down stops at the last.
    QTest::keyClick(form2->callsignList, Qt::Key_Down);
    QTest::keyClick(form2->callsignList, Qt::Key_Down);
    QCOMPARE(form2->callsignList->currentRow(), 1);
    QVERIFY(form2->deleteButton->isEnabled());
    QVERIFY(form2->clearTrackButton->isEnabled());
    QTest::mouseClick(form2->deleteButton, Qt::LeftButton);
    QCOMPARE(window_->statusLabel->text(), QString("Stopped Tracking M0XYZ"));
    QCOMPARE(form2->callsignList->count(), 1);
    QCOMPARE(form2->callsignList->item(0)->text(), QString("G4ABC-9"));

    // Emptied so that the check after "NOSUCH" can tell that no new status was written; the text
    // from the delete would hide that.
    window_->statusLabel->setText(QString());
    QComboBox* tracked = window_->trackedBox;
    QTest::keyClicks(tracked->lineEdit(), "NOSUCH");
    QTest::keyClick(tracked->lineEdit(), Qt::Key_Return);
    QCOMPARE(window_->statusLabel->text(), QString());
    // By default an editable QComboBox adds typed text as a new entry on Enter; the count shows
    // that this one does not.
    QCOMPARE(tracked->count(), 1);
    tracked->lineEdit()->clear();
    QTest::keyClicks(tracked->lineEdit(), "G4ABC-9");
    QTest::keyClick(tracked->lineEdit(), Qt::Key_Return);
    QCOMPARE(window_->speedBox->text(), QString("10.0 Knt   11.5 Mph   18.5 Km"));
    QCOMPARE(tracked->count(), 1);

    // The main list: a station chosen with the keys stays chosen when a
    // beacon reorders the list.
    fakes_.host.stationLines = {" G4ABC-9     />        51.30.00N  000.07.50W",
                                " M0XYZ       />        50.00.00N  001.00.00W"};
    QTest::mouseClick(window_->refreshButton, Qt::LeftButton);
    window_->stationListBox->setFocus();
    QTest::keyClick(window_->stationListBox, Qt::Key_Down);
    // The refresh made row 0 current, so one Down gives row 1, M0XYZ.
    QCOMPARE(currentListText(), QString::fromStdString(fakes_.host.stationLines[1]));
    std::swap(fakes_.host.stationLines[0], fakes_.host.stationLines[1]);
    fakes_.host.events.NotifyBeacon("G4ABC-9", 0, 0);
    QCOMPARE(currentListText(), QString::fromStdString(fakes_.host.stationLines[0]));
    fakes_.host.stationLines.clear();
  }

  // A click on the line that was already highlighted (the first after a
  // refresh) was forgotten, and the next beacon moved the selection.
  void aClickOnTheHighlightedLineIsTheUsersChoice() {
    start("");
    // A reference to the fake's own list, so the swap below changes what the host reports at the
    // next beacon.
    auto& lines = fakes_.host.stationLines;
    lines = {" G4ABC-9     />        51.30.00N  000.07.50W", " M0XYZ       />        50.00.00N  001.00.00W",
             " G0AAA       />        52.00.00N  001.00.00W"};
    QTest::mouseClick(window_->refreshButton, Qt::LeftButton);
    QCOMPARE(currentListRow(), 0);
    const QRect first = window_->stationListBox->visualRect(window_->stationListBox->model()->index(0, 0));
    // Row 0 is already current, so this click changes no index; the window has to notice the click
    // itself. The swap then moves G4ABC-9 to row 1, where the selection is expected.
    QTest::mouseClick(window_->stationListBox->viewport(), Qt::LeftButton, {}, first.center());
    std::swap(lines[0], lines[1]);
    fakes_.host.events.NotifyBeacon("M0XYZ", 0, 0);
    QCOMPARE(currentListText(), QString::fromStdString(lines[1]));
    lines.clear();
  }

  // F1 opened nothing without the desktop's helpers, and the message named
  // the .chm that was never tried.
  void helpShowsTheGuideInItsOwnWindow() {
    // Needs no main window, so start() is not called and the viewer gets a folder of its own.
    testing::TempDir dir;
    QtHelpViewer viewer;
    const std::string chm = dir.file("ORVANTAHelp.chm");
    // showHelp() gives back a message on failure and nothing on success. It is passed the .chm
    // path but looks for the .html of the same name beside it, and the message names that file.
    const auto missing = viewer.showHelp(chm);
    QVERIFY(missing.has_value());
    QCOMPARE(QString::fromStdString(*missing),
             QString::fromStdString("The help could not be shown: " + dir.file("ORVANTAHelp.html") + " is missing."));
    dir.write("ORVANTAHelp.html", "<html><body><h1>Orvanta</h1><p>Tracking stations</p></body></html>");
    QVERIFY(!viewer.showHelp(chm).has_value());
    // window() is tested for null before it is used.
    QVERIFY(viewer.window() && viewer.window()->isVisible());
    auto* browser = viewer.window()->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    QVERIFY(browser);
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Tracking stations")));
  }

  void trackButtonsAndCourseArrow() {
    start("");
    hostKnowsAMobile();
    fakes_.host.stationLines = {" G4ABC-9     />        51.30.00N  000.07.50W"};
    QTest::mouseClick(window_->refreshButton, Qt::LeftButton);
    // Tracks the line current in the station list, which after the refresh is row 0.
    QTest::mouseClick(window_->trackButton, Qt::LeftButton);
    QCOMPARE(dir_->read("orvanta.sta"), std::string("G4ABC-9\r\n"));
    QCOMPARE(window_->statusLabel->text(), QString("G4ABC-9 Added to Tracking"));
    window_->trackedBox->activated(0);
    QCOMPARE(window_->speedBox->text(), QString("10.0 Knt   11.5 Mph   18.5 Km"));
    // Course 200 is 20 degrees from due south and 70 from due west, so the down arrow shows and
    // the no-course button gives way to it.
    QVERIFY(window_->downArrow->isVisibleTo(window_));  // down
    QVERIFY(!window_->noCourseButton->isVisibleTo(window_));
    QTest::mouseClick(window_->stopTrackingButton, Qt::LeftButton);
    QCOMPARE(window_->statusLabel->text(), QString("Stopped Tracking G4ABC-9"));
    // With its station no longer tracked, the display goes back to the no-course state it had at
    // the start.
    QVERIFY(window_->noCourseButton->isVisibleTo(window_));
    QCOMPARE(window_->trackedBox->count(), 0);
    fakes_.host.stationLines.clear();
  }

  void debugWindowFollowsItsMenuItem() {
    start("");
    QAction* item = action("menuOptionsDebugMacro");
    item->trigger();
    DebugWindowWidget* form4 = window_->debugWindow();
    QVERIFY(form4->isVisible());
    QVERIFY(item->isChecked());
    QCOMPARE(form4->windowTitle(), QString("Orvanta - Macro Debug"));
    // With no lines there is nothing to copy; the button is enabled once the trace has filled the
    // list.
    QVERIFY(!form4->clipboardButton->isEnabled());

    fakes_.host.stationLines = {" G4ABC-9     />        51.30.45N  000.07.50W"};
    QTest::mouseClick(window_->refreshButton, Qt::LeftButton);
    QTest::mouseClick(window_->displayButton, Qt::LeftButton);  // Display: UI-View32 Only plays nothing but traces
    QCOMPARE(form4->lineList->count(), 5);
    // The last of the five lines names the map program. start("") gave no MAP setting, so this
    // also rests on UI-View32 being the default.
    QCOMPARE(form4->lineList->item(4)->text(), QString("Map Window [UI-View32]"));
    QVERIFY(form4->clipboardButton->isEnabled());

    form4->close();  // the close box
    // Both ways of closing, the close box here and the Close button below, have to untick the menu
    // item, or the next trigger would not open the window again.
    QVERIFY(!item->isChecked());
    item->trigger();
    QCOMPARE(form4->lineList->count(), 0);                  // opened again, empty
    QTest::mouseClick(form4->closeButton, Qt::LeftButton);  // Close
    QVERIFY(!form4->isVisible());
    QVERIFY(!item->isChecked());
    fakes_.host.stationLines.clear();
  }

  void aboutBoxClosesOnAnyCharacterKey() {
    for (int key : {int(Qt::Key_A), int(Qt::Key_Return), int(Qt::Key_Escape)}) {
      // A new box for each key, because each press closes the one it is sent to.
      AboutBox box;
      box.show();
      QVERIFY(QTest::qWaitForWindowExposed(&box));
      QTest::keyClick(&box, Qt::Key(key));
      QVERIFY(!box.isVisible());
    }
    AboutBox box;
    // Only the start of the text is compared, so the check holds for any version number.
    QVERIFY(box.lblVersion->text().startsWith("Version "));
    box.show();
    QTest::mouseClick(box.frame, Qt::LeftButton);
    QVERIFY(!box.isVisible());
  }
};

// Makes the QApplication and a single MainWindowTest, then runs its private slots in the order
// they are declared. The .moc include below is needed because a Q_OBJECT class is defined in this
// .cpp.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
