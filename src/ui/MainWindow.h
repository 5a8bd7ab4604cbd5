#pragma once

// Form1, the add-on's main window: it mirrors the controls of the headless
// AddOn and forwards the user's actions to its handlers. It is also the
// window shell the core drives (show, hide, minimise, the tray icon, the end).

#include "services/Services.h"

#include <QMainWindow>
#include <QSystemTrayIcon>

#include <memory>
#include <string>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QListView;
class QPushButton;
class QToolButton;
class QWidget;

namespace orvanta {

class AddOn;
struct AddOnServices;
class AboutBox;
class TrackingWindowWidget;
class DebugWindowWidget;
class ChoiceControl;
class MenuItem;
class StationLinesModel;

class MainWindow : public QMainWindow, public WindowShell {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

 public slots:
  // Asks where, then writes the tracks (of `callsign`, or all) as GPX or KML.
  void exportTracks(const QString& callsign);

 signals:
  // Options, Live Position Feed: the program that owns the feed asks the user.
  void positionFeedSettingsRequested();
  // Action, Open in Web Map: the program that knows the user's web map opens it.
  void webMapRequested();

 public:
  // Makes the add-on, with this window as its shell, and binds the widgets to
  // its state; call once, before startUp. The window owns the add-on and
  // ends it after the widgets that mirror it: widgets never outlive models.
  AddOn& createAddOn(const AddOnServices& services, std::string applicationDir);
  bool hasEnded() const { return ended_; }
  TrackingWindowWidget* trackingWindow() const { return trackingWindow_; }
  DebugWindowWidget* debugWindow() const { return debugWindow_; }

  // WindowShell
  void showMainWindow() override;
  void hideMainWindow() override;
  void minimiseMainWindow() override;
  void restoreMainWindow() override;
  void bringMainWindowToFront() override;
  void addNotificationIcon() override;
  bool dialogOpen() override;
  void endProgram() override;

  // Controls, by the names the add-on gives them.
  QFrame* trackingBar = nullptr;
  QToolButton* trackButton = nullptr;
  QToolButton* stopTrackingButton = nullptr;
  QLabel* trackingLabel = nullptr;
  QComboBox* trackedBox = nullptr;
  QLabel* speedLabel = nullptr;
  QLabel* speedBox = nullptr;
  QToolButton* upArrow = nullptr;
  QToolButton* rightArrow = nullptr;
  QToolButton* downArrow = nullptr;
  QToolButton* leftArrow = nullptr;
  QToolButton* noCourseButton = nullptr;
  QListView* stationListBox = nullptr;
  QPushButton* displayButton = nullptr;
  QPushButton* displayAllButton = nullptr;
  QPushButton* findButton = nullptr;
  QPushButton* refreshButton = nullptr;
  QComboBox* lineWidthBox = nullptr;
  QComboBox* trackColourBox = nullptr;
  QComboBox* mapProgramBox = nullptr;
  QLabel* statusLabel = nullptr;
  // The newcomer's hint above the list, with its close button.
  QFrame* hint = nullptr;
  QLabel* hintText = nullptr;
  QToolButton* hintClose = nullptr;
  QSystemTrayIcon* trayIcon = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 public:
  // How keys reach map programs on this desktop, for Help, About.
  void setKeyRoutes(const QString& routes) { keyRoutes_ = routes; }

 private:
  void buildMenus();
  void buildControls();
  QAction* addMenuAction(QMenu* menu, const QString& caption, const char* name);
  void bindChoice(QComboBox* box, ChoiceControl& model);
  void bindMenuItem(QAction* action, MenuItem& model);
  void syncList();
  void syncMenus();
  void showAbout();
  void bindToolbar();
  void attach(AddOn& addOn);
  void detach();

 private:
  std::unique_ptr<AddOn> ownedAddOn_;
  AddOn* addOn_ = nullptr;
  AboutBox* about_ = nullptr;
  QString keyRoutes_;
  TrackingWindowWidget* trackingWindow_ = nullptr;
  DebugWindowWidget* debugWindow_ = nullptr;
  bool ended_ = false;
  bool syncing_ = false;
  std::uint64_t shownListRevision_ = ~std::uint64_t{0};
  StationLinesModel* stationLines_ = nullptr;
  // The list is being set from the add-on's model, not chosen by the user.
  bool syncingList_ = false;
  QWidget* titles_ = nullptr;
};

}  // namespace orvanta
