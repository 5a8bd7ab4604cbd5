#pragma once

// Form2, the tracking window: mirrors the headless TrackingWindow and
// forwards clicks to it.

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvanta {

class TrackingWindow;

class TrackingWindowWidget : public QDialog {
  Q_OBJECT

 public:
  TrackingWindowWidget(TrackingWindow& model, QWidget* parent = nullptr);
  ~TrackingWindowWidget() override;

  // Shows the window and rebuilds its list, as every opening does.
  void showWindow();

  QListWidget* callsignList = nullptr;
  QPushButton* deleteButton = nullptr;
  QPushButton* clearTrackButton = nullptr;
  QLineEdit* callsignEdit = nullptr;
  QPushButton* addButton = nullptr;
  QPushButton* clearAllButton = nullptr;
  QPushButton* closeButton = nullptr;
  QPushButton* exportButton = nullptr;

 signals:
  // Export the selected station's track (empty: none selected, so all).
  void exportRequested(const QString& callsign);

 public:
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void syncList();
  TrackingWindow& model_;
};

}  // namespace orvanta
