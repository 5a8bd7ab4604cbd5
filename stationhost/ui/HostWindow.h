#pragma once

// The station host's window: heard stations and objects, the add-on's
// tracked callsigns, and the map.

#include <QMainWindow>

class QLabel;
class QListView;
class QTimer;

namespace orvanta::host {

class HostModel;
class MapView;
class Feeds;

class HostWindow : public QMainWindow {
  Q_OBJECT

 public:
  HostWindow(HostModel& model, Feeds& feeds, QWidget* parent = nullptr);
  MapView& map() { return *map_; }

 signals:
  void quitRequested();
  void feedSettingsRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void refreshLists();
  void centreOn(const QString& callsign);
  void centreOnSelected();
  void refreshStatus();
  void removeSelected();

  HostModel& model_;
  Feeds& feeds_;
  MapView* map_;
  QListView* stationList_;
  QListView* objectList_;
  QListView* trackedList_;
  QLabel* status_;
  QTimer* refreshTimer_;
};

}  // namespace orvanta::host
