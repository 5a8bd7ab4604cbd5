#pragma once

// Options, Live Links: the live position feed's port on 127.0.0.1 (0: off)
// and the station it follows, and the live KML link's port.

#include "settings/UserChoices.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace orvanta {

class PositionFeedDialog : public QDialog {
  Q_OBJECT

 public:
  // `feedState` says what the feed sends now; `kmlFile` is the file a KML
  // program opens.
  PositionFeedDialog(const PositionFeedChoice& current, const QString& feedState, const QString& kmlFile,
                     QWidget* parent = nullptr);
  PositionFeedChoice choice() const;

 private:
  QSpinBox* port_;
  QComboBox* follow_;
  QSpinBox* kmlPort_;
};

}  // namespace orvanta
