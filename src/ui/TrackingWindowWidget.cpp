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

  List1 = new QListWidget(this);
  List1->setObjectName(QStringLiteral("List1"));
  List1->setGeometry(twips(120), twips(120), twips(1455) + wider, twips(2595));
  // Buttons right of the list move along with its width.
  const int right = wider * 15;
  Command2 = button(this, QStringLiteral("Command2"), QStringLiteral("Delete"), 1680 + right, 120, 1095 + 180, 375);
  Command4 =
      button(this, QStringLiteral("Command4"), QStringLiteral("Clear Track"), 1680 + right, 600, 1095 + 180, 375);
  exportButton =
      button(this, QStringLiteral("exportTrack"), QStringLiteral("Export..."), 1680 + right, 1080, 1095 + 180, 375);
  exportButton->setToolTip(QStringLiteral("Write the selected station's track as GPX or KML"));
  connect(exportButton, &QPushButton::clicked, this, [this] {
    const QListWidgetItem* item = List1->currentItem();
    emit exportRequested(item ? item->text().trimmed() : QString());
  });
  Text1 = new QLineEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setGeometry(twips(120), twips(2880), twips(1455) + wider, twips(405));
  Command3 = button(this, QStringLiteral("Command3"), QStringLiteral("Add"), 1680 + right, 2880, 1095 + 180, 375);
  Command5 = button(this, QStringLiteral("Command5"), QStringLiteral("Clear All Tracks"), 120, 3480, 1455 + right, 375);
  Command1 = button(this, QStringLiteral("Command1"), QStringLiteral("Close"), 1680 + right, 3480, 1095 + 180, 375);
  // Enter belongs to the Add box, never to whichever button a dialog would
  // make its default (Delete, the first one, used to stop a station).
  for (QPushButton* b : {Command2, Command4, exportButton, Command3, Command5, Command1}) b->setAutoDefault(false);
  connect(Text1, &QLineEdit::returnPressed, this, [this] { model_.Command3_Click(); });
  List1->installEventFilter(this);

  model_.List1.changed = [this] { syncList(); };
  model_.Command2.changed = [this] { Command2->setEnabled(model_.Command2.enabled()); };
  model_.Command4.changed = [this] { Command4->setEnabled(model_.Command4.enabled()); };
  model_.Text1.changed = [this] {
    if (Text1->text().toStdString() != model_.Text1.text()) Text1->setText(QString::fromStdString(model_.Text1.text()));
  };
  model_.close = [this] { hide(); };

  // A selection by the keys counts like a click; the model's own changes
  // are mirrored with signals blocked.
  const auto userSelected = [this] {
    model_.List1.select(static_cast<std::int16_t>(List1->currentRow()));
    model_.List1_Click();
  };
  connect(List1, &QListWidget::currentRowChanged, this, userSelected);
  connect(List1, &QListWidget::itemClicked, this, userSelected);
  connect(Text1, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.Text1.setText(text.toStdString()); });
  connect(Command3, &QPushButton::clicked, this, [this] { model_.Command3_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { model_.Command2_Click(); });
  connect(Command4, &QPushButton::clicked, this, [this] { model_.Command4_Click(); });
  connect(Command5, &QPushButton::clicked, this, [this] { model_.Command5_Click(); });
  connect(Command1, &QPushButton::clicked, this, [this] { model_.Command1_Click(); });
}

TrackingWindowWidget::~TrackingWindowWidget() {
  model_.List1.changed = nullptr;
  model_.Command2.changed = nullptr;
  model_.Command4.changed = nullptr;
  model_.Text1.changed = nullptr;
  model_.close = nullptr;
}

void TrackingWindowWidget::showWindow() {
  model_.Form_Load();
  Command2->setEnabled(model_.Command2.enabled());
  Command4->setEnabled(model_.Command4.enabled());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  show();
  raise();
  activateWindow();
}

bool TrackingWindowWidget::eventFilter(QObject* watched, QEvent* event) {
  // The Delete key on the list is its Delete button.
  if (watched == List1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && Command2->isEnabled()) {
    model_.Command2_Click();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TrackingWindowWidget::syncList() {
  if (!model_.List1.visible()) return;
  const QSignalBlocker block(List1);
  List1->clear();
  for (const auto& line : model_.List1.lines()) List1->addItem(QString::fromStdString(line));
  List1->setCurrentRow(model_.List1.selectedIndex());
}

}  // namespace orvanta
