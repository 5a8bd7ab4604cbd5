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

  List1 = new QListWidget(this);
  List1->setObjectName(QStringLiteral("List1"));
  QFont courier = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  courier.setPointSizeF(9.75);
  List1->setFont(courier);
  List1->setGeometry(0, 0, twips(5895) + 40, twips(3375));

  auto* panel = new QFrame(this);
  panel->setGeometry(0, twips(3480), twips(5895) + 40, twips(615));
  const auto button = [this](const char* name, const char* caption, int left) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(twips(left), twips(3600), twips(1455) + 10, twips(375));
    return b;
  };
  Command1 = button("Command1", "Clipboard Output", 120);
  Command3 = button("Command3", "Clear", 1680);
  Command2 = button("Command2", "Close", 4320);

  model_.List1.changed = [this] { syncList(); };
  model_.Command1.changed = [this] { Command1->setEnabled(model_.Command1.enabled()); };
  model_.changed = [this] { follow(); };
  connect(Command1, &QPushButton::clicked, this, [this] { model_.Command1_Click(); });
  connect(Command3, &QPushButton::clicked, this, [this] { model_.Command3_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { model_.Command2_Click(); });
  follow();
}

DebugWindowWidget::~DebugWindowWidget() {
  model_.List1.changed = nullptr;
  model_.Command1.changed = nullptr;
  model_.changed = nullptr;
}

void DebugWindowWidget::follow() {
  Command1->setEnabled(model_.Command1.enabled());
  syncList();
  if (model_.isOpen() && !isVisible()) {
    show();
  } else if (!model_.isOpen() && isVisible()) {
    hide();
  }
}

void DebugWindowWidget::syncList() {
  if (!model_.List1.visible()) return;
  List1->setUpdatesEnabled(false);
  List1->clear();
  for (const auto& line : model_.List1.lines()) List1->addItem(QString::fromStdString(line));
  List1->setCurrentRow(model_.List1.selectedIndex());
  List1->setUpdatesEnabled(true);
}

void DebugWindowWidget::closeEvent(QCloseEvent* event) {
  model_.Form_Unload();
  event->accept();
}

}  // namespace orvanta
