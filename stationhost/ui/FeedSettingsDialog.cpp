/*
 * Shows the feed settings as a form and reads them back. The constructor fills one widget for each
 * setting, lays them out in rows and connects a function that hides the rows of feeds not in use.
 * Nothing is written back while the user edits: settings() builds a new value from the widgets
 * whenever it is called. The passcode takes its own way out through typedPasscode and is not part
 * of that value.
 */
#include "ui/FeedSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <utility>
#include <vector>

namespace orvanta::host {

namespace {

// The range must come first: a new spin box stops at 99, so a port such as 8001 set before it
// would be cut to 99.
QSpinBox* spin(int min, int max, int value) {
  auto* box = new QSpinBox;
  box->setRange(min, max);
  box->setValue(value);
  return box;
}

// Range and decimals go before the value, which is clamped and rounded as it is set: with the
// default two decimals, 51.4779 would turn into 51.48. Four decimals are steps of about 11 metres
// in latitude.
QDoubleSpinBox* degrees(double limit, double value) {
  auto* box = new QDoubleSpinBox;
  box->setRange(-limit, limit);
  box->setDecimals(4);
  box->setValue(value);
  return box;
}

}  // namespace

FeedSettingsDialog::FeedSettingsDialog(const FeedSettings& s, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("feedSettings"));
  setWindowTitle(tr("Feed Settings"));
  source_ = new QComboBox;
  // Each entry carries the source's name as its data. Code reads that data and not the caption,
  // which changes with the translation, or the index, which changes with the order.
  source_->addItem(tr("Replay a packet file"), FeedSettings::sourceName(FeedSettings::Source::Replay));
  source_->addItem(tr("Software TNC (KISS over TCP)"), FeedSettings::sourceName(FeedSettings::Source::Kiss));
  source_->addItem(tr("Sound-card modem or packet engine (AGW over TCP)"),
                   FeedSettings::sourceName(FeedSettings::Source::Agw));
  source_->addItem(tr("TNC on a serial port (KISS)"), FeedSettings::sourceName(FeedSettings::Source::Serial));
  source_->addItem(tr("APRS-IS server"), FeedSettings::sourceName(FeedSettings::Source::AprsIs));
  source_->setCurrentIndex(source_->findData(FeedSettings::sourceName(s.source)));
  replayFile_ = new QLineEdit(s.replayFile);
  replayFile_->setPlaceholderText(tr("the demo feed"));
  // Up to 600000 milliseconds, which is ten minutes.
  interval_ = spin(0, 600000, s.replayIntervalMs);
  loop_ = new QCheckBox(tr("Start again at the end"));
  loop_->setChecked(s.replayLoop);
  kissHost_ = new QLineEdit(s.kissHost);
  kissPort_ = spin(1, 65535, s.kissPort);
  agwHost_ = new QLineEdit(s.agwHost);
  agwPort_ = spin(1, 65535, s.agwPort);
  serialDevice_ = new QLineEdit(s.serialDevice);
  serialDevice_->setToolTip(tr("/dev/ttyUSB0, /dev/rfcomm0 for Bluetooth, COM3 on Windows"));
  serialSpeed_ = new QComboBox;
  for (const int speed : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
    serialSpeed_->addItem(QString::number(speed), speed);
  }
  // findData gives -1 for a speed that is not in the list; the first entry, 1200, is then chosen
  // instead of leaving the box blank.
  serialSpeed_->setCurrentIndex(std::max(0, static_cast<int>(serialSpeed_->findData(s.serialSpeed))));
  // Joined with the same bar that settings() splits on, so the two must be changed together.
  serialInit_ = new QLineEdit(s.serialInitLines.join(QStringLiteral(" | ")));
  serialInit_->setPlaceholderText(tr("lines that put the TNC into KISS mode, split by |, e.g. KISS ON | RESTART"));
  serialExitKiss_ = new QCheckBox(tr("Take the TNC out of KISS mode when the host stops"));
  serialExitKiss_->setChecked(s.serialExitKiss);
  aprsIsHost_ = new QLineEdit(s.aprsIsHost);
  aprsIsPort_ = spin(1, 65535, s.aprsIsPort);
  callsign_ = new QLineEdit(s.callsign);
  // Starts empty even when a passcode file is set, as the settings passed in are not asked for a
  // passcode.
  passcode_ = new QLineEdit;
  passcode_->setEchoMode(QLineEdit::Password);
  passcode_->setPlaceholderText(tr("for this session only; empty listens only"));
  passcodeFile_ = new QLineEdit(s.passcodeFile);
  passcodeFile_->setPlaceholderText(tr("a file only you can read (chmod 600)"));
  filter_ = new QLineEdit(s.filter);
  homeLat_ = degrees(90, s.home.latitude);
  homeLon_ = degrees(180, s.home.longitude);
  // At most 10080 minutes, which is seven days.
  expiry_ = spin(1, 10080, s.expiryMinutes);
  followGpsd_ = new QCheckBox(tr("The home follows gpsd (a mobile station)"));
  followGpsd_->setChecked(s.homeFollowsGpsd);
  gpsdHost_ = new QLineEdit(s.gpsdHost);
  gpsdPort_ = spin(1, 65535, s.gpsdPort);
  showTiles_ = new QCheckBox(tr("Show map tiles from a tile server (needs the internet)"));
  showTiles_->setChecked(s.showTiles);
  tileUrl_ = new QLineEdit(s.tileUrl);
  tileUrl_->setToolTip(tr("An http or https address with {z}, {x} and {y}; respect the server's usage policy."));
  tileAttribution_ = new QLineEdit(s.tileAttribution);

  auto* also = new QHBoxLayout;
  // Replay has no box here, since a replayed file is not heard beside other feeds. The main source
  // does have one; settings() leaves it out of the result.
  for (const auto& [source, caption] :
       {std::pair{FeedSettings::Source::Kiss, tr("KISS TNC")}, std::pair{FeedSettings::Source::Agw, tr("AGW")},
        std::pair{FeedSettings::Source::Serial, tr("Serial TNC")},
        std::pair{FeedSettings::Source::AprsIs, tr("APRS-IS")}}) {
    auto* box = new QCheckBox(caption);
    // Built from the source's name, so a box can be found by a name that does not depend on the
    // language.
    box->setObjectName(QStringLiteral("alsoHear-") + FeedSettings::sourceName(source));
    box->setChecked(s.alsoHear.contains(source));
    also->addWidget(box);
    alsoHear_.append({source, box});
  }
  also->addStretch();

  // The widgets were made without a parent. Adding them to the layout of this dialog makes the
  // dialog their owner, so they are deleted with it.
  auto* form = new QFormLayout(this);
  form->addRow(tr("Source"), source_);
  form->addRow(tr("Also hear (a packet heard twice counts once)"), also);
  form->addRow(tr("Packet file"), replayFile_);
  form->addRow(tr("Milliseconds between packets"), interval_);
  form->addRow(QString(), loop_);
  form->addRow(tr("TNC address"), kissHost_);
  form->addRow(tr("TNC port"), kissPort_);
  form->addRow(tr("AGW address"), agwHost_);
  form->addRow(tr("AGW port"), agwPort_);
  form->addRow(tr("Serial port"), serialDevice_);
  form->addRow(tr("Speed (baud)"), serialSpeed_);
  form->addRow(tr("Lines sent first"), serialInit_);
  form->addRow(QString(), serialExitKiss_);
  form->addRow(tr("APRS-IS server"), aprsIsHost_);
  form->addRow(tr("APRS-IS port"), aprsIsPort_);
  form->addRow(tr("Callsign"), callsign_);
  form->addRow(tr("Passcode"), passcode_);
  form->addRow(tr("Passcode file"), passcodeFile_);
  form->addRow(tr("Filter"), filter_);
  form->addRow(tr("Home latitude"), homeLat_);
  form->addRow(tr("Home longitude"), homeLon_);
  form->addRow(QString(), followGpsd_);
  form->addRow(tr("gpsd address"), gpsdHost_);
  form->addRow(tr("gpsd port"), gpsdPort_);
  form->addRow(tr("Remove stations unheard for (minutes)"), expiry_);
  form->addRow(QString(), showTiles_);
  form->addRow(tr("Tile server"), tileUrl_);
  form->addRow(tr("Tile attribution"), tileAttribution_);
  // Only the rows of the feeds in use show: the source's, those heard beside
  // it, and gpsd's where the home follows it.
  using Source = FeedSettings::Source;
  // A new feed needs its widgets listed here as well as in the form; a row that is not listed
  // would stay visible for every source.
  const std::vector<std::pair<Source, std::vector<QWidget*>>> rows = {
      {Source::Replay, {replayFile_, interval_, loop_}},
      {Source::Kiss, {kissHost_, kissPort_}},
      {Source::Agw, {agwHost_, agwPort_}},
      {Source::Serial, {serialDevice_, serialSpeed_, serialInit_, serialExitKiss_}},
      {Source::AprsIs, {aprsIsHost_, aprsIsPort_, callsign_, passcode_, passcodeFile_, filter_}},
  };
  // form, also and rows are captured by value, because the function runs from signals long after
  // the constructor's local variables are gone.
  const auto showRows = [this, form, also, rows] {
    const Source source = FeedSettings::sourceFromName(source_->currentData().toString());
    // A replayed file is heard alone.
    form->setRowVisible(also, source != Source::Replay);
    // A feed's rows show if it is the source or its box is ticked. With KISS as source and AGW
    // ticked, both sets show; with Replay as source the ticks are ignored and only the file's rows
    // remain.
    for (const auto& [feed, widgets] : rows) {
      bool shown = feed == source;
      for (const auto& [heard, box] : alsoHear_) {
        shown = shown || (source != Source::Replay && heard == feed && box->isChecked());
      }
      for (QWidget* w : widgets) form->setRowVisible(w, shown);
    }
    // The casts give both widgets one type, which the braced list needs.
    for (QWidget* w : {static_cast<QWidget*>(gpsdHost_), static_cast<QWidget*>(gpsdPort_)}) {
      form->setRowVisible(w, followGpsd_->isChecked());
    }
    // Fits the window to the rows now visible, so hidden ones leave no gap.
    adjustSize();
  };
  // Passing this as the context ends the connections with the dialog, so the function cannot run
  // on a destroyed one.
  connect(source_, &QComboBox::currentIndexChanged, this, showRows);
  for (const auto& entry : alsoHear_) connect(entry.second, &QCheckBox::toggled, this, showRows);
  connect(followGpsd_, &QCheckBox::toggled, this, showRows);
  // The widgets were filled before the signals were connected, so the first pass has to be made by
  // hand; otherwise all rows would show at the start.
  showRows();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Added last so that the buttons stay below every other row.
  form->addRow(buttons);
}

// Starts from a default FeedSettings, not from the one the dialog was opened with: a new setting
// must be copied here too or the user's value is lost. Hidden rows are read like visible ones, so
// the details of a feed not in use are kept.
FeedSettings FeedSettingsDialog::settings() const {
  FeedSettings s;
  s.source = FeedSettings::sourceFromName(source_->currentData().toString());
  s.replayFile = replayFile_->text().trimmed();
  s.replayIntervalMs = interval_->value();
  s.replayLoop = loop_->isChecked();
  s.kissHost = kissHost_->text().trimmed();
  s.kissPort = kissPort_->value();
  s.agwHost = agwHost_->text().trimmed();
  s.agwPort = agwPort_->value();
  s.serialDevice = serialDevice_->text().trimmed();
  s.serialSpeed = serialSpeed_->currentData().toInt();
  // Any default lines are dropped first, so an emptied field means no lines at all.
  s.serialInitLines.clear();
  for (const QString& line : serialInit_->text().split(QLatin1Char('|'))) {
    // Blank pieces are skipped: "KISS ON | | RESTART" gives two lines.
    if (!line.trimmed().isEmpty()) s.serialInitLines << line.trimmed();
  }
  s.serialExitKiss = serialExitKiss_->isChecked();
  for (const auto& [source, box] : alsoHear_) {
    // Needs s.source, set above, so the main source is not listed twice. Boxes ticked before a
    // switch to Replay still count here, though their row is hidden.
    if (box->isChecked() && source != s.source) s.alsoHear << source;
  }
  s.aprsIsHost = aprsIsHost_->text().trimmed();
  s.aprsIsPort = aprsIsPort_->value();
  // Typed n0call-9 becomes N0CALL-9.
  s.callsign = callsign_->text().trimmed().toUpper();
  s.passcodeFile = passcodeFile_->text().trimmed();
  s.filter = filter_->text().trimmed();
  s.home = HomePosition{homeLat_->value(), homeLon_->value()};
  s.expiryMinutes = expiry_->value();
  s.homeFollowsGpsd = followGpsd_->isChecked();
  s.gpsdHost = gpsdHost_->text().trimmed();
  s.gpsdPort = gpsdPort_->value();
  s.showTiles = showTiles_->isChecked();
  s.tileUrl = tileUrl_->text().trimmed();
  s.tileAttribution = tileAttribution_->text().trimmed();
  return s;
}

// Kept apart from settings(), so code that stores those does not store the typed passcode with
// them.
QString FeedSettingsDialog::typedPasscode() const { return passcode_->text().trimmed(); }

}  // namespace orvanta::host
