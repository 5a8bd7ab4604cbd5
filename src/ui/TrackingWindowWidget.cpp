#include "ui/TrackingWindowWidget.h"

#include "tracking/TrackingWindow.h"
#include "ui/Twips.h"

#include <algorithm>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

namespace orvanta {

namespace {

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // Each measure is divided by 15 on its own: a left of 1680 twips lands at pixel 112.
  b->setGeometry(twips(left), twips(top), twips(width), twips(height));
  return b;
}

}  // namespace

TrackingWindowWidget::TrackingWindowWidget(TrackingWindow& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      model_(model) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Tracking Stations"));
  setModal(false);
  // The window's layout was drawn in twips; a little more room for today's
  // fonts, and room for the title beside the title bar's buttons.
  const int titleRoom = fontMetrics().horizontalAdvance(windowTitle()) * 3 / 2 + 96;
  const int wider = std::max(0, titleRoom - (twips(2850) + 16));
  setFixedSize(twips(2850) + 16 + wider, twips(3900) + 8);

  callsignList = new QListWidget(this);
  callsignList->setObjectName(QStringLiteral("List1"));
  callsignList->setGeometry(twips(120), twips(120), twips(1455) + wider, twips(2595));
  // Buttons right of the list move along with its width.
  const int right = wider * 15;
  deleteButton = button(this, QStringLiteral("Command2"), QStringLiteral("Delete"), 1680 + right, 120, 1095 + 180, 375);
  clearTrackButton =
      button(this, QStringLiteral("Command4"), QStringLiteral("Clear Track"), 1680 + right, 600, 1095 + 180, 375);
  exportButton =
      button(this, QStringLiteral("exportTrack"), QStringLiteral("Export..."), 1680 + right, 1080, 1095 + 180, 375);
  exportButton->setToolTip(QStringLiteral("Write the selected station's track as GPX or KML"));
  connect(exportButton, &QPushButton::clicked, this, [this] {
    const QListWidgetItem* item = callsignList->currentItem();
    emit exportRequested(item ? item->text().trimmed() : QString());
  });
  callsignEdit = new QLineEdit(this);
  callsignEdit->setObjectName(QStringLiteral("Text1"));
  callsignEdit->setGeometry(twips(120), twips(2880), twips(1455) + wider, twips(405));
  addButton = button(this, QStringLiteral("Command3"), QStringLiteral("Add"), 1680 + right, 2880, 1095 + 180, 375);
  clearAllButton =
      button(this, QStringLiteral("Command5"), QStringLiteral("Clear All Tracks"), 120, 3480, 1455 + right, 375);
  closeButton = button(this, QStringLiteral("Command1"), QStringLiteral("Close"), 1680 + right, 3480, 1095 + 180, 375);
  // Enter belongs to the Add box, never to whichever button a dialog would
  // make its default (Delete, the first one, used to stop a station).
  for (QPushButton* b : {deleteButton, clearTrackButton, exportButton, addButton, clearAllButton, closeButton})
    b->setAutoDefault(false);
  // The box keeps its text after Add, selected, so that the next callsign
  // typed replaces it instead of joining it.
  const auto add = [this] {
    model_.addPressed();
    callsignEdit->setFocus(Qt::OtherFocusReason);
    callsignEdit->selectAll();
  };
  connect(callsignEdit, &QLineEdit::returnPressed, this, add);
  callsignList->installEventFilter(this);

  model_.callsigns.changed = [this] { syncList(); };
  model_.deleteButton.changed = [this] { deleteButton->setEnabled(model_.deleteButton.enabled()); };
  model_.clearTrackButton.changed = [this] { clearTrackButton->setEnabled(model_.clearTrackButton.enabled()); };
  model_.callsignText.changed = [this] {
    if (callsignEdit->text().toStdString() != model_.callsignText.text())
      callsignEdit->setText(QString::fromStdString(model_.callsignText.text()));
  };
  model_.close = [this] { hide(); };

  // A selection by the keys counts like a click; the model's own changes
  // are mirrored with signals blocked. A row Qt makes current when the list
  // first takes the focus is not selected, and is nobody's choice.
  const auto userSelected = [this] {
    const QListWidgetItem* current = callsignList->currentItem();
    if (!current || !current->isSelected()) return;
    model_.callsigns.select(static_cast<std::int16_t>(callsignList->currentRow()));
    model_.callsignSelected();
  };
  connect(callsignList, &QListWidget::currentRowChanged, this, userSelected);
  connect(callsignList, &QListWidget::itemClicked, this, userSelected);
  connect(callsignEdit, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.callsignText.setText(text.toStdString()); });
  connect(addButton, &QPushButton::clicked, this, add);
  connect(deleteButton, &QPushButton::clicked, this, [this] { model_.deletePressed(); });
  connect(clearTrackButton, &QPushButton::clicked, this, [this] { model_.clearTrackPressed(); });
  connect(clearAllButton, &QPushButton::clicked, this, [this] { model_.clearAllTracksPressed(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { model_.closePressed(); });
}

TrackingWindowWidget::~TrackingWindowWidget() {
  model_.callsigns.changed = nullptr;
  model_.deleteButton.changed = nullptr;
  model_.clearTrackButton.changed = nullptr;
  model_.callsignText.changed = nullptr;
  model_.close = nullptr;
}

void TrackingWindowWidget::showWindow() {
  // The model opens first, so the button states read next are those it has after opening.
  model_.opened();
  deleteButton->setEnabled(model_.deleteButton.enabled());
  clearTrackButton->setEnabled(model_.clearTrackButton.enabled());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  show();
  raise();
  activateWindow();
}

bool TrackingWindowWidget::eventFilter(QObject* watched, QEvent* event) {
  // The Delete key on the list is its Delete button.
  if (watched == callsignList && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && deleteButton->isEnabled()) {
    // Returning true keeps the key from the list as well; with the button disabled, the key takes
    // the normal path below.
    model_.deletePressed();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TrackingWindowWidget::syncList() {
  if (!model_.callsigns.visible()) return;
  // clear() and setCurrentRow() would otherwise emit currentRowChanged and could reach the model
  // as the user's choice. The block ends when this function returns.
  const QSignalBlocker block(callsignList);
  callsignList->clear();
  for (const auto& line : model_.callsigns.lines()) callsignList->addItem(QString::fromStdString(line));
  callsignList->setCurrentRow(model_.callsigns.selectedIndex());
}

}  // namespace orvanta
