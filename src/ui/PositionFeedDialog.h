#pragma once

// Options, Live Position Feed: the port on 127.0.0.1 (0: off) and which
// station the feed follows.

#include "app/PositionFollower.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace orvanta {

struct PositionFeedChoice {
  int port = 0;
  PositionFollower::Follow follow = PositionFollower::Follow::ToolbarStation;
};

class PositionFeedDialog : public QDialog {
  Q_OBJECT

 public:
  PositionFeedDialog(const PositionFeedChoice& current, QWidget* parent = nullptr);
  PositionFeedChoice choice() const;

 private:
  QSpinBox* port_;
  QComboBox* follow_;
};

}  // namespace orvanta
