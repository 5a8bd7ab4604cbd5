#pragma once

// The host's feed settings: source, addresses, callsign, filter, home,
// expiry. The APRS-IS passcode is typed into a masked field and kept for
// this session only, or read from the user's private passcode file.

#include "feeds/FeedSettings.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QDoubleSpinBox;
class QCheckBox;

namespace orvanta::host {

class FeedSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  FeedSettingsDialog(const FeedSettings& settings, QWidget* parent = nullptr);
  FeedSettings settings() const;
  // What was typed as the passcode; empty when nothing was.
  QString typedPasscode() const;

 private:
  QComboBox* source_;
  QLineEdit* replayFile_;
  QSpinBox* interval_;
  QCheckBox* loop_;
  QLineEdit* kissHost_;
  QSpinBox* kissPort_;
  QLineEdit* agwHost_;
  QSpinBox* agwPort_;
  QLineEdit* serialDevice_;
  QComboBox* serialSpeed_;
  QLineEdit* serialInit_;
  QCheckBox* serialExitKiss_;
  QCheckBox* followGpsd_;
  QLineEdit* gpsdHost_;
  QSpinBox* gpsdPort_;
  // Live feeds heard beside the source, one box each.
  QList<QPair<FeedSettings::Source, QCheckBox*>> alsoHear_;
  QLineEdit* aprsIsHost_;
  QSpinBox* aprsIsPort_;
  QLineEdit* callsign_;
  QLineEdit* passcode_;
  QLineEdit* passcodeFile_;
  QLineEdit* filter_;
  QDoubleSpinBox* homeLat_;
  QDoubleSpinBox* homeLon_;
  QSpinBox* expiry_;
  QCheckBox* showTiles_;
  QLineEdit* tileUrl_;
  QLineEdit* tileAttribution_;
};

}  // namespace orvanta::host
