#pragma once

// frmSplash, the about box: closes on any character key, a click on its
// frame, or OK.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace orvanta {

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent = nullptr);
  // How keys reach map programs here, in a line of its own.
  void setKeyRoutes(const QString& routes);

  QFrame* frame = nullptr;
  QLabel* imgLogo = nullptr;
  QLabel* lblProductName = nullptr;
  QLabel* lblCompanyProduct = nullptr;
  QLabel* lblPlatform = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblKeys = nullptr;
  QPushButton* okButton = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orvanta
