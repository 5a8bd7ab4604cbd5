/*
 * Shows the DebugWindow model as a real window and sends the user's button presses back to it. The
 * model decides whether the window is open: its callbacks lead to follow(), which shows or hides
 * the widget, and to syncList(), which copies the lines. The callbacks capture this widget, so the
 * destructor clears them, and the model has to live at least that long.
 */
#include "ui/DebugWindowWidget.h"

#include "mapmacro/DebugWindow.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>

namespace orvanta {

DebugWindowWidget::DebugWindowWidget(DebugWindow& model, QWidget* parent) : QWidget(parent, Qt::Window), model_(model) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Orvanta - Macro Debug"));
  resize(twips(5910) + 40, twips(4410));

  lineList = new QListWidget(this);
  lineList->setObjectName(QStringLiteral("List1"));
  QFont courier = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  courier.setPointSizeF(9.75);
  lineList->setFont(courier);
  lineList->setGeometry(0, 0, twips(5895) + 40, twips(3375));

  // Made before the buttons, which are its siblings and so lie above it. They are placed in window
  // coordinates: their top at 3600 and bottom at 3975 fall within the panel's 3480 to 4095.
  auto* panel = new QFrame(this);
  panel->setGeometry(0, twips(3480), twips(5895) + 40, twips(615));
  const auto button = [this](const char* name, const char* caption, int left) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(twips(left), twips(3600), twips(1455) + 10, twips(375));
    return b;
  };
  clipboardButton = button("Command1", "Clipboard Output", 120);
  clearButton = button("Command3", "Clear", 1680);
  closeButton = button("Command2", "Close", 4320);

  model_.lines.changed = [this] { syncList(); };
  model_.clipboardOutputButton.changed = [this] {
    clipboardButton->setEnabled(model_.clipboardOutputButton.enabled());
  };
  model_.changed = [this] { follow(); };
  connect(clipboardButton, &QPushButton::clicked, this, [this] { model_.clipboardOutputPressed(); });
  connect(clearButton, &QPushButton::clicked, this, [this] { model_.clearPressed(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { model_.closePressed(); });
  // The callbacks run only on later changes, so the state the model already has is taken over
  // here.
  follow();
}

DebugWindowWidget::~DebugWindowWidget() {
  model_.lines.changed = nullptr;
  model_.clipboardOutputButton.changed = nullptr;
  model_.changed = nullptr;
}

void DebugWindowWidget::follow() {
  clipboardButton->setEnabled(model_.clipboardOutputButton.enabled());
  syncList();
  // Acts only on a difference, so repeated calls for other changes do not show or hide the window
  // again.
  if (model_.isOpen() && !isVisible()) {
    show();
  } else if (!model_.isOpen() && isVisible()) {
    hide();
  }
}

void DebugWindowWidget::syncList() {
  // While the model's list is not visible the widget keeps its old lines.
  if (!model_.lines.visible()) return;
  lineList->setUpdatesEnabled(false);
  lineList->clear();
  for (const auto& line : model_.lines.lines()) lineList->addItem(QString::fromStdString(line));
  // Set after the refill, since clear() also dropped the current row.
  lineList->setCurrentRow(model_.lines.selectedIndex());
  lineList->setUpdatesEnabled(true);
}

void DebugWindowWidget::closeEvent(QCloseEvent* event) {
  model_.windowClosing();
  event->accept();
}

}  // namespace orvanta
