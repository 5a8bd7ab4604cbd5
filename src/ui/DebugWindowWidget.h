/*
 * Declares a window that owns its child controls but only refers to its model, and follows that
 * model through callbacks set in the constructor and cleared in the destructor.
 */
#pragma once

// Form4, the macro debug window: mirrors the headless DebugWindow.

#include <QWidget>

class QListWidget;
class QPushButton;

namespace orvanta {

class DebugWindow;

class DebugWindowWidget : public QWidget {
  Q_OBJECT

 public:
  explicit DebugWindowWidget(DebugWindow& model, QWidget* parent = nullptr);
  ~DebugWindowWidget() override;

  QListWidget* lineList = nullptr;
  QPushButton* clipboardButton = nullptr;
  QPushButton* clearButton = nullptr;
  QPushButton* closeButton = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void follow();
  void syncList();
  // Not owned; it must outlive this widget.
  DebugWindow& model_;
};

}  // namespace orvanta
