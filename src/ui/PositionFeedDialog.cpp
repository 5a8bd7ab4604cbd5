/*
 * Builds a small form from the current feed settings and hands back what the user left in it. The
 * constructor fills two port boxes and a follow list from the given choice, and choice() reads the
 * same three widgets back. Nothing is saved or applied here: the caller runs the dialog and, once
 * it is accepted, acts on choice().
 */
#include "ui/PositionFeedDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace orvanta {

namespace {

// A port on 127.0.0.1; 0 is "off".
QSpinBox* portBox(const QString& name, int port) {
  auto* box = new QSpinBox;
  box->setObjectName(name);
  // The range comes before the value because a new spin box stops at 99: a port of 10110 would be
  // cut to 99.
  box->setRange(0, 65535);
  // Qt shows this text in place of the minimum, so 0 reads as off while value() still returns 0.
  box->setSpecialValueText(QStringLiteral("off"));
  box->setValue(port);
  return box;
}

QLabel* about(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  return label;
}

}  // namespace

PositionFeedDialog::PositionFeedDialog(const PositionFeedChoice& current, const QString& feedState,
                                       const QString& kmlFile, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Live Links"));
  port_ = portBox(QStringLiteral("positionFeedPort"), current.port);
  follow_ = new QComboBox;
  follow_->setObjectName(QStringLiteral("positionFeedFollow"));
  // The order of the items matters to choice(): index 0 means ToolbarStation, index 1
  // LastDisplayed.
  follow_->addItem(QStringLiteral("the station chosen under Tracking"));
  follow_->addItem(QStringLiteral("the station displayed last"));
  follow_->setCurrentIndex(current.follow == PositionFollower::Follow::LastDisplayed ? 1 : 0);

  kmlPort_ = portBox(QStringLiteral("kmlLinkPort"), current.kmlPort);

  // Widgets made without a parent become the dialog's children as their rows are added, and are
  // freed with it.
  auto* form = new QFormLayout(this);
  form->addRow(about(
      QStringLiteral("Serves a station's position as a GPS does (NMEA on 127.0.0.1), for programs that follow a GPS "
                     "through gpsd: start gpsd with tcp://127.0.0.1:PORT.")));
  form->addRow(QStringLiteral("Position feed port"), port_);
  form->addRow(QStringLiteral("Follow"), follow_);
  auto* state = about(feedState);
  state->setObjectName(QStringLiteral("positionFeedState"));
  form->addRow(state);
  auto* kml = about(QStringLiteral("Serves the stations and tracks as KML on 127.0.0.1; open this file once in a "
                                   "KML program (Google Earth, Marble) and it keeps up:\n%1")
                        .arg(kmlFile));
  kml->setObjectName(QStringLiteral("kmlLinkFile"));
  kml->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(kml);
  form->addRow(QStringLiteral("KML link port"), kmlPort_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

PositionFeedChoice PositionFeedDialog::choice() const {
  // An index other than 1, even Qt's -1 for no selection, gives ToolbarStation.
  return {
      port_->value(),
      follow_->currentIndex() == 1 ? PositionFollower::Follow::LastDisplayed : PositionFollower::Follow::ToolbarStation,
      kmlPort_->value()};
}

}  // namespace orvanta
