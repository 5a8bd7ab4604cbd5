#include "ui/MainWindow.h"

#include "app/AddOn.h"
#include "stations/StationLine.h"
#include "ui/AboutBox.h"
#include "ui/DebugWindowWidget.h"
#include "ui/TrackingWindowWidget.h"
#include "ui/Twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Resources of a static library are registered by hand.
static void initIcons() { Q_INIT_RESOURCE(icons); }

namespace orvanta {

namespace {

// Where each column title starts in a station line, counted from 1: over its
// column, the titles of numbers that stand to the right end where they end.
struct ColumnTitle {
  const char* name;
  const char* text;
  std::size_t column;
};
constexpr std::size_t endingAt(std::size_t last, std::string_view title) { return last - title.size() + 1; }
using namespace stationcolumns;
constexpr ColumnTitle kColumnTitles[] = {
    {"Label1", "Callsign", kCallsign.first},
    {"Label2", "Symbol", kSymbol.first},
    {"Label3", "Latitude", kLatitude.first},
    {"Label4", "Longitude", kLongitude.first},
    {"Label5", "Dist", endingAt(kDistance.last, "Dist")},
    {"Label6", "Bearing", kBearing.first},
    {"Label7", "Last Heard", kLastHeardFirst},
};

QFont listFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(9);
  return font;
}

QToolButton* pictureButton(const QString& name, const QString& icon) {
  auto* button = new QToolButton;
  button->setObjectName(name);
  if (!icon.isEmpty()) button->setIcon(QIcon(icon));
  button->setIconSize(QSize(32, 32));
  button->setFixedSize(twips(615), twips(615));
  button->setAutoRaise(false);
  return button;
}

QPushButton* button(const QString& name, const QString& caption) {
  auto* b = new QPushButton(caption);
  b->setObjectName(name);
  return b;
}

QComboBox* choice(const QString& name) {
  auto* c = new QComboBox;
  c->setObjectName(name);
  return c;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  initIcons();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(kApplicationTitle));
  setWindowIcon(QIcon(QStringLiteral(":/icons/orvanta.svg")));
  QFont font = this->font();
  font.setBold(true);
  setFont(font);
  buildMenus();
  buildControls();
  resize(std::max(twips(9510), 760), std::max(twips(4785), 420));

  // Escape in the main window stops a macro that is typing (the window
  // answers while it types).
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  stop->setObjectName(QStringLiteral("stopMacro"));
  connect(stop, &QShortcut::activated, this, [this] {
    if (addOn_ && !ended_) addOn_->stopMacro();
  });

  // F1 anywhere in the add-on opens the help.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  help->setContext(Qt::ApplicationShortcut);
  connect(help, &QShortcut::activated, this, [this] {
    if (addOn_) addOn_->menuHelp_Click();
  });
}

MainWindow::~MainWindow() { detach(); }

AddOn& MainWindow::createAddOn(const AddOnServices& services, std::string applicationDir) {
  ownedAddOn_ = std::make_unique<AddOn>(services, std::move(applicationDir));
  attach(*ownedAddOn_);
  return *ownedAddOn_;
}

void MainWindow::detach() {
  if (!addOn_) return;
  // The widgets that mirror the add-on's windows go first, while their models live.
  delete trackingWindow_;
  trackingWindow_ = nullptr;
  delete debugWindow_;
  debugWindow_ = nullptr;
  AddOn& a = *addOn_;
  for (Observable* model : std::initializer_list<Observable*>{
           &a.caption, &a.Label11, &a.firstStartHint, &a.List1, &a.Combo1, &a.Combo2, &a.Combo3, &a.toolbar().Combo4,
           &a.toolbar().Label10, &a.toolbar().course, &a.menus.menuFileMinimiseSysTray,
           &a.menus.menuOptionsAutoDisplayAll, &a.menus.menuOptionsAutoClearTracks, &a.menus.sobj,
           &a.menus.menuOptionsDebugMacro, &a.menus.menuOptionsDisplayHeightValues, &a.menus.menuOptionsUnitsFeet,
           &a.menus.menuOptionsUnitsMetres}) {
    model->changed = nullptr;
  }
  addOn_ = nullptr;
  ownedAddOn_.reset();
}

QAction* MainWindow::addMenuAction(QMenu* menu, const QString& caption, const char* name) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

void MainWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("menuFile"));
  addMenuAction(file, QStringLiteral("&Minimise On StartUp"), "menuFileMinimiseSysTray")->setCheckable(true);
  file->addSeparator()->setObjectName(QStringLiteral("menuFileSep1"));
  addMenuAction(file, QStringLiteral("E&xit"), "ex1");

  QMenu* action = menuBar()->addMenu(QStringLiteral("A&ction"));
  action->setObjectName(QStringLiteral("menuAction"));
  addMenuAction(action, QStringLiteral("&Display On Map"), "dis1");
  addMenuAction(action, QStringLiteral("&Refresh List"), "ref1");
  action->addSeparator()->setObjectName(QStringLiteral("menuActionSep1"));
  addMenuAction(action, QStringLiteral("&Produce Pin File"), "pin1");
  addMenuAction(action, QStringLiteral("Export &Tracks..."), "exportTracks");
  QMenu* copy = action->addMenu(QStringLiteral("Copy P&osition"));
  copy->setObjectName(QStringLiteral("copyPosition"));
  addMenuAction(copy, QStringLiteral("&Decimal Degrees"), "copyPositionDecimal");
  addMenuAction(copy, QStringLiteral("Degrees and &Minutes"), "copyPositionMinutes");
  connect(addMenuAction(action, QStringLiteral("Open in &Web Map"), "openWebMap"), &QAction::triggered, this,
          &MainWindow::webMapRequested);

  QAction* tracking = menuBar()->addAction(QStringLiteral("&Tracking"));
  tracking->setObjectName(QStringLiteral("menuTracking"));

  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  options->setObjectName(QStringLiteral("menuOptions"));
  addMenuAction(options, QStringLiteral("&Auto Display All"), "menuOptionsAutoDisplayAll")->setCheckable(true);
  addMenuAction(options, QStringLiteral("Auto &Clear Track(s)"), "menuOptionsAutoClearTracks")->setCheckable(true);
  addMenuAction(options, QStringLiteral("&Show Objects"), "sobj")->setCheckable(true);
  addMenuAction(options, QStringLiteral("&Debug Macro"), "menuOptionsDebugMacro")->setCheckable(true);
  options->addSeparator()->setObjectName(QStringLiteral("menuOptionsSep1"));
  addMenuAction(options, QStringLiteral("&Display Height Values"), "menuOptionsDisplayHeightValues")
      ->setCheckable(true);
  QMenu* units = options->addMenu(QStringLiteral("&Units"));
  units->setObjectName(QStringLiteral("menuOptionsUnits"));
  addMenuAction(units, QStringLiteral("&Feet"), "menuOptionsUnitsFeet")->setCheckable(true);
  addMenuAction(units, QStringLiteral("&Metres"), "menuOptionsUnitsMetres")->setCheckable(true);
  options->addSeparator()->setObjectName(QStringLiteral("menuOptionsSep2"));
  connect(addMenuAction(options, QStringLiteral("Live &Links..."), "menuOptionsLiveLinks"), &QAction::triggered, this,
          &MainWindow::positionFeedSettingsRequested);

  menuBar()->addAction(QStringLiteral("&Help"))->setObjectName(QStringLiteral("menuHelp"));
  menuBar()->addAction(QStringLiteral("&About"))->setObjectName(QStringLiteral("about1"));
}

void MainWindow::buildControls() {
  auto* central = new QWidget;
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  // The toolbar strip.
  Picture1 = new QFrame;
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setFrameShape(QFrame::StyledPanel);
  Picture1->setFixedHeight(twips(615) + 4);
  auto* bar = new QHBoxLayout(Picture1);
  bar->setContentsMargins(2, 1, 2, 1);
  Command9 = pictureButton(QStringLiteral("Command9"), QStringLiteral(":/icons/track.svg"));
  Command9->setToolTip(QStringLiteral("Track this Station"));
  Command8 = pictureButton(QStringLiteral("Command8"), QStringLiteral(":/icons/stop.svg"));
  Command8->setToolTip(QStringLiteral("Stop tracking this Station"));
  Label8 = new QLabel(QStringLiteral("Tracking"));
  Label8->setObjectName(QStringLiteral("Label8"));
  Combo4 = choice(QStringLiteral("Combo4"));
  Combo4->setEditable(true);
  // Enter on typed text picks a listed station only; nothing is added.
  Combo4->setInsertPolicy(QComboBox::NoInsert);
  Combo4->setFixedWidth(twips(1575) + 30);
  Label12 = new QLabel(QStringLiteral("Speed"));
  Label12->setObjectName(QStringLiteral("Label12"));
  Label10 = new QLabel;
  Label10->setObjectName(QStringLiteral("Label10"));
  Label10->setFrameShape(QFrame::Box);
  Label10->setAlignment(Qt::AlignCenter);
  Label10->setFixedWidth(twips(3375) + 40);
  Label10->setFixedHeight(twips(255) + 6);
  Label10->setFont(listFont());

  // The five course buttons lie on top of one another; one shows at a time.
  auto* course = new QWidget;
  auto* stack = new QStackedLayout(course);
  stack->setStackingMode(QStackedLayout::StackAll);
  Command10 = pictureButton(QStringLiteral("Command10"), QStringLiteral(":/icons/arrow-up.svg"));
  Command13 = pictureButton(QStringLiteral("Command13"), QStringLiteral(":/icons/arrow-right.svg"));
  Command11 = pictureButton(QStringLiteral("Command11"), QStringLiteral(":/icons/arrow-down.svg"));
  Command12 = pictureButton(QStringLiteral("Command12"), QStringLiteral(":/icons/arrow-left.svg"));
  Command15 = pictureButton(QStringLiteral("Command15"), QString());
  for (QToolButton* b : {Command10, Command13, Command11, Command12, Command15}) {
    stack->addWidget(b);
    b->setVisible(b == Command15);
  }
  course->setFixedSize(twips(615), twips(615));

  bar->addWidget(Command9);
  bar->addWidget(Command8);
  bar->addSpacing(12);
  bar->addWidget(Label8);
  bar->addWidget(Combo4);
  bar->addSpacing(12);
  bar->addWidget(Label12);
  bar->addWidget(Label10);
  bar->addStretch(1);
  bar->addWidget(course);
  column->addWidget(Picture1);

  // Column titles stand over the columns of the list's lines.
  titles_ = new QWidget;
  titles_->setObjectName(QStringLiteral("columnTitles"));
  const QFontMetrics metrics(listFont());
  titles_->setFixedHeight(metrics.height() + 6);
  const int frame = 3;  // the list's frame and margin
  for (const auto& title : kColumnTitles) {
    auto* label = new QLabel(QString::fromLatin1(title.text), titles_);
    label->setObjectName(QString::fromLatin1(title.name));
    label->move(frame + metrics.horizontalAdvance(QLatin1Char('M')) * static_cast<int>(title.column - 1), 2);
  }
  hint = new QFrame;
  hint->setObjectName(QStringLiteral("firstStartHint"));
  hint->setFrameShape(QFrame::StyledPanel);
  hint->setAutoFillBackground(true);
  hint->setBackgroundRole(QPalette::ToolTipBase);
  auto* hintRow = new QHBoxLayout(hint);
  hintRow->setContentsMargins(6, 4, 2, 4);
  hintText = new QLabel;
  hintText->setWordWrap(true);
  hintText->setForegroundRole(QPalette::ToolTipText);
  hintClose = new QToolButton;
  hintClose->setObjectName(QStringLiteral("firstStartHintClose"));
  hintClose->setText(QStringLiteral("\u00D7"));
  hintClose->setToolTip(QStringLiteral("Close this hint"));
  hintClose->setAutoRaise(true);
  hintRow->addWidget(hintText, 1);
  hintRow->addWidget(hintClose, 0, Qt::AlignTop);
  hint->hide();
  column->addWidget(hint);
  column->addWidget(titles_);

  List1 = new QListWidget;
  List1->setObjectName(QStringLiteral("List1"));
  List1->setFont(listFont());
  List1->setUniformItemSizes(true);
  List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  column->addWidget(List1, 1);

  // The row of buttons and choices.
  auto* picture3 = new QFrame;
  picture3->setObjectName(QStringLiteral("Picture3"));
  auto* row = new QHBoxLayout(picture3);
  row->setContentsMargins(4, 2, 4, 2);
  Command2 = button(QStringLiteral("Command2"), QStringLiteral("Display"));
  Command4 = button(QStringLiteral("Command4"), QStringLiteral("Display All"));
  Command1 = button(QStringLiteral("Command1"), QStringLiteral("Find"));
  Command3 = button(QStringLiteral("Command3"), QStringLiteral("Refresh"));
  Combo2 = choice(QStringLiteral("Combo2"));
  Combo2->setToolTip(QStringLiteral("Track line width"));
  Combo3 = choice(QStringLiteral("Combo3"));
  Combo3->setToolTip(QStringLiteral("Track colour"));
  Combo3->setEditable(true);
  Combo1 = choice(QStringLiteral("Combo1"));
  Combo1->setToolTip(QStringLiteral("Select wich map program you are using "));
  Combo1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  for (QWidget* w : std::initializer_list<QWidget*>{Command2, Command4, Command1, Command3, Combo2, Combo3}) {
    row->addWidget(w);
  }
  row->addStretch(1);
  row->addWidget(Combo1);
  column->addWidget(picture3);

  setCentralWidget(central);

  Label11 = new QLabel;
  Label11->setObjectName(QStringLiteral("Label11"));
  auto* picture2 = statusBar();
  picture2->setObjectName(QStringLiteral("Picture2"));
  picture2->setSizeGripEnabled(true);
  picture2->addWidget(Label11, 1);
}

void MainWindow::bindChoice(QComboBox* box, ChoiceControl& model) {
  const auto sync = [this, box, &model] {
    const QSignalBlocker block(box);
    syncing_ = true;
    QStringList entries;
    for (const auto& e : model.entries()) entries << QString::fromStdString(e);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    if (entries != shown) {
      box->clear();
      box->addItems(entries);
    }
    box->setCurrentIndex(model.selectedIndex());
    const QString text = QString::fromStdString(model.text());
    if (box->isEditable() && box->currentText() != text) box->setEditText(text);
    syncing_ = false;
  };
  model.changed = sync;
  sync();
  // Every pick counts as a selection, even of the entry already shown.
  connect(box, qOverload<int>(&QComboBox::activated), this,
          [&model](int index) { model.select(static_cast<std::int16_t>(index)); });
}

void MainWindow::bindMenuItem(QAction* action, MenuItem& model) {
  const auto sync = [action, &model] {
    action->setChecked(model.checked());
    action->setEnabled(model.enabled());
  };
  model.changed = sync;
  sync();
}

void MainWindow::syncList() {
  if (!addOn_ || !addOn_->List1.visible()) return;
  const ListControl& model = addOn_->List1;
  const QSignalBlocker block(List1);
  if (model.revision() != shownListRevision_) {
    shownListRevision_ = model.revision();
    QStringList lines;
    lines.reserve(model.count());
    for (const auto& line : model.lines()) lines << QString::fromStdString(line);
    List1->setUpdatesEnabled(false);
    List1->clear();
    List1->addItems(lines);
    List1->setUpdatesEnabled(true);
  }
  List1->setCurrentRow(model.selectedIndex());
}

void MainWindow::attach(AddOn& addOn) {
  addOn_ = &addOn;
  const auto find = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };

  addOn.caption.changed = [this] { setWindowTitle(QString::fromStdString(addOn_->caption.text())); };
  addOn.Label11.changed = [this] { Label11->setText(QString::fromStdString(addOn_->Label11.text())); };
  addOn.firstStartHint.changed = [this] {
    hintText->setText(QString::fromStdString(addOn_->firstStartHint.text()));
    hint->setVisible(!addOn_->firstStartHint.text().empty());
  };
  connect(hintClose, &QToolButton::clicked, this, [this] {
    if (addOn_) addOn_->dismissFirstStartHint();
  });
  addOn.List1.changed = [this] { syncList(); };
  // The model's own changes are mirrored with signals blocked, so this is
  // the user's choice, by mouse or keys. A click on the line that is
  // already highlighted changes no row, and is the user's choice too.
  const auto chosen = [this](int row) {
    if (!addOn_ || ended_) return;
    addOn_->List1.select(static_cast<std::int16_t>(row));
    addOn_->List1_Click();
  };
  connect(List1, &QListWidget::currentRowChanged, this, chosen);
  connect(List1, &QAbstractItemView::pressed, this, [chosen](const QModelIndex& index) {
    if (index.isValid()) chosen(index.row());
  });

  bindChoice(Combo1, addOn.Combo1);
  bindChoice(Combo2, addOn.Combo2);
  bindChoice(Combo3, addOn.Combo3);

  OptionMenus& menus = addOn.menus;
  bindMenuItem(find("menuFileMinimiseSysTray"), menus.menuFileMinimiseSysTray);
  bindMenuItem(find("menuOptionsAutoDisplayAll"), menus.menuOptionsAutoDisplayAll);
  bindMenuItem(find("menuOptionsAutoClearTracks"), menus.menuOptionsAutoClearTracks);
  bindMenuItem(find("sobj"), menus.sobj);
  bindMenuItem(find("menuOptionsDebugMacro"), menus.menuOptionsDebugMacro);
  bindMenuItem(find("menuOptionsDisplayHeightValues"), menus.menuOptionsDisplayHeightValues);
  bindMenuItem(find("menuOptionsUnitsFeet"), menus.menuOptionsUnitsFeet);
  bindMenuItem(find("menuOptionsUnitsMetres"), menus.menuOptionsUnitsMetres);

  // A click must not tick a check mark by itself: the handler decides, and
  // the model puts the mark where it belongs.
  const auto forward = [this, find](const char* name, auto handler) {
    QAction* action = find(name);
    connect(action, &QAction::triggered, this, [this, action, handler] {
      if (ended_) return;
      handler();
      if (action->isCheckable()) syncMenus();
    });
  };
  Settings& settings = addOn.settings();
  forward("menuFileMinimiseSysTray", [&addOn] { addOn.menuFileMinimiseSysTray_Click(); });
  forward("ex1", [&addOn] { addOn.ex1_Click(); });
  forward("ref1", [&addOn] { addOn.ref1_Click(); });
  forward("menuOptionsAutoDisplayAll", [&settings] { settings.menuOptionsAutoDisplayAll_Click(); });
  forward("menuOptionsAutoClearTracks", [&addOn] { addOn.menuOptionsAutoClearTracks_Click(); });
  forward("menuOptionsDisplayHeightValues", [&settings] { settings.menuOptionsDisplayHeightValues_Click(); });
  forward("menuOptionsUnitsFeet", [&settings] { settings.menuOptionsUnitsFeet_Click(); });
  forward("menuOptionsUnitsMetres", [&settings] { settings.menuOptionsUnitsMetres_Click(); });
  forward("menuHelp", [&addOn] { addOn.menuHelp_Click(); });
  forward("about1", [this] { showAbout(); });

  connect(Command1, &QPushButton::clicked, this, [&addOn] { addOn.Command1_Click(); });
  connect(Command3, &QPushButton::clicked, this, [&addOn] { addOn.Command3_Click(); });

  trackingWindow_ = new TrackingWindowWidget(addOn.trackingWindow(), this);
  forward("menuTracking", [this] { trackingWindow_->showWindow(); });
  forward("exportTracks", [this] { exportTracks(QString()); });
  forward("copyPositionDecimal", [&addOn] { addOn.copyPosition(AddOn::PositionFormat::DecimalDegrees); });
  forward("copyPositionMinutes", [&addOn] { addOn.copyPosition(AddOn::PositionFormat::DegreesMinutes); });
  connect(trackingWindow_, &TrackingWindowWidget::exportRequested, this, &MainWindow::exportTracks);

  debugWindow_ = new DebugWindowWidget(addOn.debugWindow(), this);
  forward("menuOptionsDebugMacro", [&addOn] { addOn.menuOptionsDebugMacro_Click(); });
  forward("dis1", [&addOn] { addOn.dis1_Click(); });
  forward("pin1", [&addOn] { addOn.pin1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] {
    if (!ended_) addOn_->Command2_Click();
  });
  connect(Command4, &QPushButton::clicked, this, [this] {
    if (!ended_) addOn_->Command4_Click();
  });
  bindToolbar();
}

void MainWindow::bindToolbar() {
  TrackingToolbar& toolbar = addOn_->toolbar();
  bindChoice(Combo4, toolbar.Combo4);
  toolbar.Label10.changed = [this, &toolbar] { Label10->setText(QString::fromStdString(toolbar.Label10.text())); };
  toolbar.course.changed = [this, &toolbar] {
    const CourseButton visible = toolbar.course.visible();
    Command10->setVisible(visible == CourseButton::Command10);
    Command13->setVisible(visible == CourseButton::Command13);
    Command11->setVisible(visible == CourseButton::Command11);
    Command12->setVisible(visible == CourseButton::Command12);
    Command15->setVisible(visible == CourseButton::Command15);
  };
  toolbar.course.changed();
  connect(Combo4, &QComboBox::editTextChanged, this, [this, &toolbar](const QString& text) {
    if (!syncing_) toolbar.Combo4.setText(text.toStdString());
  });
  connect(Command9, &QToolButton::clicked, this, [this] {
    if (!ended_) addOn_->Command9_Click();
  });
  connect(Command8, &QToolButton::clicked, this, [this] {
    if (!ended_) addOn_->Command8_Click();
  });
}

void MainWindow::syncMenus() {
  if (!addOn_) return;
  for (MenuItem* item : {&addOn_->menus.menuFileMinimiseSysTray, &addOn_->menus.menuOptionsAutoDisplayAll,
                         &addOn_->menus.menuOptionsAutoClearTracks, &addOn_->menus.sobj,
                         &addOn_->menus.menuOptionsDebugMacro, &addOn_->menus.menuOptionsDisplayHeightValues,
                         &addOn_->menus.menuOptionsUnitsFeet, &addOn_->menus.menuOptionsUnitsMetres}) {
    if (item->changed) item->changed();
  }
}

void MainWindow::showAbout() {
  if (!about_) about_ = new AboutBox(this);
  about_->setKeyRoutes(keyRoutes_);
  about_->show();
  about_->raise();
  about_->activateWindow();
}

void MainWindow::showMainWindow() {
  // Centred on the screen when first shown.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  show();
  repaint();
}

void MainWindow::hideMainWindow() {
  // Without a notification area the icon cannot bring the window back: it
  // then stays minimised in the task bar instead.
  if (trayIcon && trayIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()) hide();
}

void MainWindow::minimiseMainWindow() { setWindowState(windowState() | Qt::WindowMinimized); }

void MainWindow::restoreMainWindow() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void MainWindow::bringMainWindowToFront() {
  if (isVisible()) {
    raise();
    activateWindow();
  }
}

// A message box or input box waiting for an answer, an open menu, or a
// dialog of ours the user is working in. A dialog left open while the user
// works elsewhere does not count: typing there is seen as the user's input.
bool MainWindow::dialogOpen() {
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return true;
  return qobject_cast<QDialog*>(QApplication::activeWindow()) != nullptr;
}

void MainWindow::addNotificationIcon() {
  trayIcon = new QSystemTrayIcon(windowIcon(), this);
  trayIcon->setObjectName(QStringLiteral("trayIcon"));
  trayIcon->setToolTip(QStringLiteral("Orvanta"));
  connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (!addOn_ || ended_) return;
    switch (reason) {
      case QSystemTrayIcon::Trigger: addOn_->notificationIconEvent(kIconLeftButtonUp); break;
      case QSystemTrayIcon::DoubleClick: addOn_->notificationIconEvent(kIconLeftDoubleClick); break;
      case QSystemTrayIcon::Context: addOn_->notificationIconEvent(kIconRightButtonUp); break;
      default: break;
    }
  });
  trayIcon->show();
}

void MainWindow::endProgram() {
  if (ended_) return;
  ended_ = true;
  // Nothing else is handled from here on; the event loop ends at its next turn.
  if (trayIcon) trayIcon->hide();
  hide();
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (addOn_ && !ended_) addOn_->Form_Unload();
  event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && addOn_ && !ended_) addOn_->Form_Resize(isMinimized());
}

void MainWindow::exportTracks(const QString& callsign) {
  if (ended_) return;
  const QString suggested = (callsign.isEmpty() ? QStringLiteral("tracks") : callsign) + QStringLiteral(".gpx");
  const QString path = QFileDialog::getSaveFileName(
      this,
      callsign.isEmpty() ? QStringLiteral("Export Tracks") : QStringLiteral("Export the Track of %1").arg(callsign),
      QDir::home().filePath(suggested), QStringLiteral("GPX (*.gpx);;KML (*.kml)"));
  if (path.isEmpty() || ended_) return;
  if (const auto problem = addOn_->exportTracks(path.toStdString(), callsign.toStdString())) {
    QMessageBox::warning(this, QString::fromUtf8(kApplicationTitle), QString::fromStdString(*problem));
  }
}

}  // namespace orvanta
