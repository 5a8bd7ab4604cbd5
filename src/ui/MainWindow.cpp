/*
 * Builds the main window once, then ties its menus and controls to an AddOn and keeps the two in
 * step. Changes in the add-on's models arrive through their changed callbacks and are copied to
 * the widgets, while the user's actions go out as calls on the add-on. The flags syncing_ and
 * syncingList_ keep one direction from setting off the other, and ended_ makes handlers ignore
 * what still arrives after endProgram(). The controls must exist before attach() binds them, and
 * detach() must run while the add-on's models are still alive.
 */
#include "ui/MainWindow.h"

#include "app/AddOn.h"
#include "stations/StationLine.h"
#include "ui/AboutBox.h"
#include "ui/DebugWindowWidget.h"
#include "ui/StationLinesModel.h"
#include "ui/TrackingWindowWidget.h"
#include "ui/Twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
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

// The menus' object names (the form's), each spelt once: a menu is built, bound to
// its model and forwarded under it.
constexpr const char* kMinimiseOnStartUpMenu = "menuFileMinimiseSysTray";
constexpr const char* kExitMenu = "ex1";
constexpr const char* kDisplayOnMapMenu = "dis1";
constexpr const char* kRefreshListMenu = "ref1";
constexpr const char* kProducePinFileMenu = "pin1";
constexpr const char* kExportTracksMenu = "exportTracks";
constexpr const char* kCopyDecimalMenu = "copyPositionDecimal";
constexpr const char* kCopyMinutesMenu = "copyPositionMinutes";
constexpr const char* kTrackingMenu = "menuTracking";
constexpr const char* kAutoDisplayAllMenu = "menuOptionsAutoDisplayAll";
constexpr const char* kAutoClearTracksMenu = "menuOptionsAutoClearTracks";
constexpr const char* kShowObjectsMenu = "sobj";
constexpr const char* kDebugMacroMenu = "menuOptionsDebugMacro";
constexpr const char* kDisplayHeightsMenu = "menuOptionsDisplayHeightValues";
constexpr const char* kFeetMenu = "menuOptionsUnitsFeet";
constexpr const char* kMetresMenu = "menuOptionsUnitsMetres";
constexpr const char* kHelpMenu = "menuHelp";
constexpr const char* kAboutMenu = "about1";

// Where each column title starts in a station line, counted from 1: over its
// column, the titles of numbers that stand to the right end where they end.
struct ColumnTitle {
  const char* name;
  const char* text;
  std::size_t column;
};
// First column of a title whose last letter stands in column last. A four-letter title ending at
// column 40 starts at 40 - 4 + 1 = 37. The title must not be longer than last, or the unsigned
// result no longer names a column.
constexpr std::size_t endingAt(std::size_t last, std::string_view title) { return last - title.size() + 1; }
using namespace stationcolumns;
// The columns come from stationcolumns, so a change to the constants there moves these titles too.
constexpr ColumnTitle kColumnTitles[] = {
    {"Label1", "Callsign", kCallsign.first},
    {"Label2", "Symbol", kSymbol.first},
    {"Label3", "Latitude", kLatitude.first},
    {"Label4", "Longitude", kLongitude.first},
    {"Label5", "Dist", endingAt(kDistance.last, "Dist")},
    {"Label6", "Bearing", kBearing.first},
    {"Label7", "Last Heard", kLastHeardFirst},
};

// The list and the column titles must both be measured in this font: the titles are placed by
// counting characters, which works only while every character is equally wide and both sides use
// the same size.
QFont listFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(9);
  return font;
}

// The button has no parent yet; the layout it is added to gives it one. An empty icon name leaves
// the face blank, which is how the no-course button is made.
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

// The order matters. The icons are registered before the first ":/icons" path is used, and the
// bold font is set before the controls are made so that they inherit it where they set no font of
// their own. No add-on exists yet: the widgets are only built here, and createAddOn() binds them
// later.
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
    // The shortcut exists before an add-on is attached and after it is detached, so both
    // conditions are tested at each press.
    if (addOn_ && !ended_) addOn_->stopMacro();
  });

  // F1 anywhere in the add-on opens the help.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  // By default a shortcut answers only in its own window; this context lets the tracking and debug
  // windows use it as well.
  help->setContext(Qt::ApplicationShortcut);
  connect(help, &QShortcut::activated, this, [this] {
    if (addOn_) addOn_->menuHelp_Click();
  });
}

// Must happen here: the child widgets are deleted by the base class only after this class's
// members are gone, and by then the mirroring windows would reach for models of an add-on that no
// longer exists.
MainWindow::~MainWindow() { detach(); }

// The window owns the add-on. The returned reference is good until detach(), which also runs from
// the destructor. The add-on is fully constructed before attach() reads the first state from its
// models.
AddOn& MainWindow::createAddOn(const AddOnServices& services, std::string applicationDir) {
  ownedAddOn_ = std::make_unique<AddOn>(services, std::move(applicationDir));
  attach(*ownedAddOn_);
  return *ownedAddOn_;
}

// Undoes the bindings in the order that keeps every pointer good: mirroring windows, then
// callbacks, then the add-on itself. A second call finds addOn_ null and does nothing.
void MainWindow::detach() {
  if (!addOn_) return;
  // The widgets that mirror the add-on's windows go first, while their models live.
  delete trackingWindow_;
  trackingWindow_ = nullptr;
  delete debugWindow_;
  debugWindow_ = nullptr;
  AddOn& a = *addOn_;
  // These callbacks point at this window and its widgets. Once cleared, a change made while the
  // add-on is being destroyed cannot reach them. A model that gets a changed callback in attach()
  // belongs in this list too.
  for (Observable* model : std::initializer_list<Observable*>{
           &a.caption, &a.statusLine, &a.firstStartHint, &a.stationLines, &a.mapProgramChoice, &a.lineWidthChoice,
           &a.trackColourChoice, &a.toolbar().trackedChoice, &a.toolbar().speed, &a.toolbar().course,
           &a.menus.menuFileMinimiseSysTray, &a.menus.menuOptionsAutoDisplayAll, &a.menus.menuOptionsAutoClearTracks,
           &a.menus.sobj, &a.menus.menuOptionsDebugMacro, &a.menus.menuOptionsDisplayHeightValues,
           &a.menus.menuOptionsUnitsFeet, &a.menus.menuOptionsUnitsMetres}) {
    model->changed = nullptr;
  }
  // Cleared before the add-on is destroyed, so handlers that test addOn_ already see that there is
  // none.
  addOn_ = nullptr;
  ownedAddOn_.reset();
}

// The object name is what attach() later looks the action up by. The action is returned so that
// the caller can make it checkable or connect it at once.
QAction* MainWindow::addMenuAction(QMenu* menu, const QString& caption, const char* name) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

// Creates the menus without any add-on behind them. Most actions do nothing until attach() finds
// them by name; the web map and live links entries are connected here, because they go to the
// window itself.
void MainWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("menuFile"));
  addMenuAction(file, QStringLiteral("&Minimise On StartUp"), kMinimiseOnStartUpMenu)->setCheckable(true);
  file->addSeparator()->setObjectName(QStringLiteral("menuFileSep1"));
  addMenuAction(file, QStringLiteral("E&xit"), kExitMenu);

  QMenu* action = menuBar()->addMenu(QStringLiteral("A&ction"));
  action->setObjectName(QStringLiteral("menuAction"));
  addMenuAction(action, QStringLiteral("&Display On Map"), kDisplayOnMapMenu);
  addMenuAction(action, QStringLiteral("&Refresh List"), kRefreshListMenu);
  action->addSeparator()->setObjectName(QStringLiteral("menuActionSep1"));
  addMenuAction(action, QStringLiteral("&Produce Pin File"), kProducePinFileMenu);
  addMenuAction(action, QStringLiteral("Export &Tracks..."), kExportTracksMenu);
  QMenu* copy = action->addMenu(QStringLiteral("Copy P&osition"));
  copy->setObjectName(QStringLiteral("copyPosition"));
  addMenuAction(copy, QStringLiteral("&Decimal Degrees"), kCopyDecimalMenu);
  addMenuAction(copy, QStringLiteral("Degrees and &Minutes"), kCopyMinutesMenu);
  connect(addMenuAction(action, QStringLiteral("Open in &Web Map"), "openWebMap"), &QAction::triggered, this,
          &MainWindow::webMapRequested);

  // An action placed straight in the menu bar, without a menu below it, so a click on the title
  // triggers it. Help and About are made the same way.
  QAction* tracking = menuBar()->addAction(QStringLiteral("&Tracking"));
  tracking->setObjectName(QString::fromLatin1(kTrackingMenu));

  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  options->setObjectName(QStringLiteral("menuOptions"));
  addMenuAction(options, QStringLiteral("&Auto Display All"), kAutoDisplayAllMenu)->setCheckable(true);
  addMenuAction(options, QStringLiteral("Auto &Clear Track(s)"), kAutoClearTracksMenu)->setCheckable(true);
  addMenuAction(options, QStringLiteral("&Show Objects"), kShowObjectsMenu)->setCheckable(true);
  addMenuAction(options, QStringLiteral("&Debug Macro"), kDebugMacroMenu)->setCheckable(true);
  options->addSeparator()->setObjectName(QStringLiteral("menuOptionsSep1"));
  addMenuAction(options, QStringLiteral("&Display Height Values"), kDisplayHeightsMenu)->setCheckable(true);
  QMenu* units = options->addMenu(QStringLiteral("&Units"));
  units->setObjectName(QStringLiteral("menuOptionsUnits"));
  addMenuAction(units, QStringLiteral("&Feet"), kFeetMenu)->setCheckable(true);
  addMenuAction(units, QStringLiteral("&Metres"), kMetresMenu)->setCheckable(true);
  options->addSeparator()->setObjectName(QStringLiteral("menuOptionsSep2"));
  connect(addMenuAction(options, QStringLiteral("Live &Links..."), "menuOptionsLiveLinks"), &QAction::triggered, this,
          &MainWindow::positionFeedSettingsRequested);

  menuBar()->addAction(QStringLiteral("&Help"))->setObjectName(QString::fromLatin1(kHelpMenu));
  menuBar()->addAction(QStringLiteral("&About"))->setObjectName(QString::fromLatin1(kAboutMenu));
}

void MainWindow::buildControls() {
  auto* central = new QWidget;
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  // The toolbar strip.
  trackingBar = new QFrame;
  trackingBar->setObjectName(QStringLiteral("Picture1"));
  trackingBar->setFrameShape(QFrame::StyledPanel);
  trackingBar->setFixedHeight(twips(615) + 4);
  auto* bar = new QHBoxLayout(trackingBar);
  bar->setContentsMargins(2, 1, 2, 1);
  trackButton = pictureButton(QStringLiteral("Command9"), QStringLiteral(":/icons/track.svg"));
  trackButton->setToolTip(QStringLiteral("Track this Station"));
  stopTrackingButton = pictureButton(QStringLiteral("Command8"), QStringLiteral(":/icons/stop.svg"));
  stopTrackingButton->setToolTip(QStringLiteral("Stop tracking this Station"));
  trackingLabel = new QLabel(QStringLiteral("Tracking"));
  trackingLabel->setObjectName(QStringLiteral("Label8"));
  trackedBox = choice(QStringLiteral("Combo4"));
  trackedBox->setEditable(true);
  // Enter on typed text picks a listed station only; nothing is added.
  trackedBox->setInsertPolicy(QComboBox::NoInsert);
  trackedBox->setFixedWidth(twips(1575) + 30);
  speedLabel = new QLabel(QStringLiteral("Speed"));
  speedLabel->setObjectName(QStringLiteral("Label12"));
  speedBox = new QLabel;
  speedBox->setObjectName(QStringLiteral("Label10"));
  speedBox->setFrameShape(QFrame::Box);
  speedBox->setAlignment(Qt::AlignCenter);
  speedBox->setFixedWidth(twips(3375) + 40);
  speedBox->setFixedHeight(twips(255) + 6);
  speedBox->setFont(listFont());

  // The five course buttons lie on top of one another; one shows at a time.
  auto* course = new QWidget;
  auto* stack = new QStackedLayout(course);
  // In this mode the layout puts the buttons in the same place and leaves it to each button
  // whether it shows. That is why the visible one is chosen with setVisible, here and in
  // bindToolbar(), and not with the layout's current index.
  stack->setStackingMode(QStackedLayout::StackAll);
  upArrow = pictureButton(QStringLiteral("Command10"), QStringLiteral(":/icons/arrow-up.svg"));
  rightArrow = pictureButton(QStringLiteral("Command13"), QStringLiteral(":/icons/arrow-right.svg"));
  downArrow = pictureButton(QStringLiteral("Command11"), QStringLiteral(":/icons/arrow-down.svg"));
  leftArrow = pictureButton(QStringLiteral("Command12"), QStringLiteral(":/icons/arrow-left.svg"));
  noCourseButton = pictureButton(QStringLiteral("Command15"), QString());
  for (QToolButton* b : {upArrow, rightArrow, downArrow, leftArrow, noCourseButton}) {
    stack->addWidget(b);
    // Starts with the no-course button, the same state a new CourseDisplay has.
    b->setVisible(b == noCourseButton);
  }
  course->setFixedSize(twips(615), twips(615));

  bar->addWidget(trackButton);
  bar->addWidget(stopTrackingButton);
  bar->addSpacing(12);
  bar->addWidget(trackingLabel);
  bar->addWidget(trackedBox);
  bar->addSpacing(12);
  bar->addWidget(speedLabel);
  bar->addWidget(speedBox);
  bar->addStretch(1);
  bar->addWidget(course);
  column->addWidget(trackingBar);

  // Column titles stand over the columns of the list's lines.
  titles_ = new QWidget;
  titles_->setObjectName(QStringLiteral("columnTitles"));
  const QFontMetrics metrics(listFont());
  titles_->setFixedHeight(metrics.height() + 6);
  const int frame = 3;  // the list's frame and margin
  for (const auto& title : kColumnTitles) {
    auto* label = new QLabel(QString::fromLatin1(title.text), titles_);
    label->setObjectName(QString::fromLatin1(title.name));
    // Column 1 starts right after the frame. With letters 7 pixels wide, a title in column 11 goes
    // to 3 + 10 * 7 = 73. The titles sit at fixed places and are not in a layout, since they have
    // to match character positions.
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

  stationListBox = new QListView;
  // The list view is the parent and so deletes the model.
  stationLines_ = new StationLinesModel(stationListBox);
  // Setting the model gives the view its selection model. attach() connects to that object, so the
  // model has to be in place first and must not be replaced afterwards.
  stationListBox->setModel(stationLines_);
  stationListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
  stationListBox->setObjectName(QStringLiteral("List1"));
  stationListBox->setFont(listFont());
  // The view may then measure one line and use its size for the rest, which keeps long lists
  // quick.
  stationListBox->setUniformItemSizes(true);
  stationListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  column->addWidget(stationListBox, 1);

  // The row of buttons and choices.
  auto* buttonRow = new QFrame;
  buttonRow->setObjectName(QStringLiteral("Picture3"));
  auto* row = new QHBoxLayout(buttonRow);
  row->setContentsMargins(4, 2, 4, 2);
  displayButton = button(QStringLiteral("Command2"), QStringLiteral("Display"));
  displayAllButton = button(QStringLiteral("Command4"), QStringLiteral("Display All"));
  findButton = button(QStringLiteral("Command1"), QStringLiteral("Find"));
  refreshButton = button(QStringLiteral("Command3"), QStringLiteral("Refresh"));
  lineWidthBox = choice(QStringLiteral("Combo2"));
  lineWidthBox->setToolTip(QStringLiteral("Track line width"));
  trackColourBox = choice(QStringLiteral("Combo3"));
  trackColourBox->setToolTip(QStringLiteral("Track colour"));
  trackColourBox->setEditable(true);
  mapProgramBox = choice(QStringLiteral("Combo1"));
  mapProgramBox->setToolTip(QStringLiteral("Select wich map program you are using "));
  mapProgramBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  for (QWidget* w : std::initializer_list<QWidget*>{displayButton, displayAllButton, findButton, refreshButton,
                                                    lineWidthBox, trackColourBox}) {
    row->addWidget(w);
  }
  row->addStretch(1);
  row->addWidget(mapProgramBox);
  column->addWidget(buttonRow);

  setCentralWidget(central);

  statusLabel = new QLabel;
  statusLabel->setObjectName(QStringLiteral("Label11"));
  auto* statusArea = statusBar();
  statusArea->setObjectName(QStringLiteral("Picture2"));
  statusArea->setSizeGripEnabled(true);
  statusArea->addWidget(statusLabel, 1);
}

// Ties a combo box to its model both ways. A change in the model runs sync, which copies entries,
// selection and text to the box; a pick in the box goes to model.select(). The callback holds
// plain references to both, so neither may go away before the callback is cleared. The flag
// syncing_ is shared by all boxes bound here.
void MainWindow::bindChoice(QComboBox* box, ChoiceControl& model) {
  const auto sync = [this, box, &model] {
    // The box's own edit, passed to the model: the box shows it already.
    if (syncing_) return;
    // Filling the box would otherwise emit its own signals, and the edit handler of the tracked
    // box would write half-finished text back to the model.
    const QSignalBlocker block(box);
    syncing_ = true;
    QStringList entries;
    for (const auto& e : model.entries()) entries << QString::fromStdString(e);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    // The entries are replaced only when they differ, so a change of just the selection or the
    // text leaves the box's list as it is.
    if (entries != shown) {
      box->clear();
      box->addItems(entries);
    }
    // The index goes first because setting it also replaces the text of an editable box. The
    // model's text is put in afterwards, so typed text that matches no entry survives.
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

// The mark and the enabled state are copied from the model, now and on each change. setChecked
// does not emit triggered, so updating a mark from here does not run the handler that forward()
// connects.
void MainWindow::bindMenuItem(QAction* action, MenuItem& model) {
  const auto sync = [action, &model] {
    action->setChecked(model.checked());
    action->setEnabled(model.enabled());
  };
  model.changed = sync;
  sync();
}

// Copies the station lines and the highlighted row to the view. While the model's list is not
// visible the view keeps what it has, so a refill under way is not shown line by line.
// syncingList_ is up throughout, because new lines or a new current row make the view report a row
// change that is not the user's.
void MainWindow::syncList() {
  if (!addOn_ || !addOn_->stationLines.visible()) return;
  const ListControl& model = addOn_->stationLines;
  syncingList_ = true;
  // The revision tells a change of lines from a change of selection. If it is the one shown last,
  // for example when only the highlight moved, the lines are not copied again.
  if (model.revision() != shownListRevision_) {
    shownListRevision_ = model.revision();
    stationLines_->show(model.lines());
  }
  stationListBox->setCurrentIndex(stationLines_->index(model.selectedIndex()));
  syncingList_ = false;
}

// Binds a finished add-on to the widgets: first its texts and lists, then the choices and menus,
// and last the two windows of its own and the toolbar. addOn_ is set first because the callbacks
// and bindToolbar() read it. The menus must already be built, since the actions are found by their
// object names.
void MainWindow::attach(AddOn& addOn) {
  addOn_ = &addOn;
  const auto find = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };

  addOn.caption.changed = [this] { setWindowTitle(QString::fromStdString(addOn_->caption.text())); };
  addOn.statusLine.changed = [this] { statusLabel->setText(QString::fromStdString(addOn_->statusLine.text())); };
  addOn.firstStartHint.changed = [this] {
    hintText->setText(QString::fromStdString(addOn_->firstStartHint.text()));
    hint->setVisible(!addOn_->firstStartHint.text().empty());
  };
  connect(hintClose, &QToolButton::clicked, this, [this] {
    if (addOn_) addOn_->dismissFirstStartHint();
  });
  addOn.stationLines.changed = [this] { syncList(); };
  // The model's own changes are mirrored with signals blocked, so this is
  // the user's choice, by mouse or keys. A click on the line that is
  // already highlighted changes no row, and is the user's choice too.
  const auto chosen = [this](int row) {
    // syncingList_ filters out the row changes that syncList() causes; without it, each refresh of
    // the list would count as a new choice by the user.
    if (!addOn_ || ended_ || syncingList_) return;
    // The model's selection is set before stationSelected() runs, so the add-on finds the new row
    // there. Row -1 stands for no current row.
    addOn_->stationLines.select(static_cast<std::int16_t>(row));
    addOn_->stationSelected();
  };
  connect(stationListBox->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [chosen](const QModelIndex& current) { chosen(current.isValid() ? current.row() : -1); });
  connect(stationListBox, &QAbstractItemView::pressed, this, [chosen](const QModelIndex& index) {
    if (index.isValid()) chosen(index.row());
  });

  bindChoice(mapProgramBox, addOn.mapProgramChoice);
  bindChoice(lineWidthBox, addOn.lineWidthChoice);
  bindChoice(trackColourBox, addOn.trackColourChoice);

  OptionMenus& menus = addOn.menus;
  bindMenuItem(find(kMinimiseOnStartUpMenu), menus.menuFileMinimiseSysTray);
  bindMenuItem(find(kAutoDisplayAllMenu), menus.menuOptionsAutoDisplayAll);
  bindMenuItem(find(kAutoClearTracksMenu), menus.menuOptionsAutoClearTracks);
  bindMenuItem(find(kShowObjectsMenu), menus.sobj);
  bindMenuItem(find(kDebugMacroMenu), menus.menuOptionsDebugMacro);
  bindMenuItem(find(kDisplayHeightsMenu), menus.menuOptionsDisplayHeightValues);
  bindMenuItem(find(kFeetMenu), menus.menuOptionsUnitsFeet);
  bindMenuItem(find(kMetresMenu), menus.menuOptionsUnitsMetres);

  // A click must not tick a check mark by itself: the handler decides, and
  // the model puts the mark where it belongs.
  const auto forward = [this, find](const char* name, auto handler) {
    QAction* action = find(name);
    connect(action, &QAction::triggered, this, [this, action, handler] {
      if (ended_) return;
      handler();
      // Qt flips the mark of a checkable action before it emits triggered. If the handler leaves
      // the model unchanged, no callback may come to undo that, so the marks are copied again
      // here. An already ticked Feet, for instance, would otherwise lose its tick when clicked.
      if (action->isCheckable()) syncMenus();
    });
  };
  Settings& settings = addOn.settings();
  forward(kMinimiseOnStartUpMenu, [&addOn] { addOn.menuFileMinimiseSysTray_Click(); });
  forward(kExitMenu, [&addOn] { addOn.exitChosen(); });
  forward(kRefreshListMenu, [&addOn] { addOn.refreshListChosen(); });
  forward(kAutoDisplayAllMenu, [&settings] { settings.menuOptionsAutoDisplayAll_Click(); });
  forward(kAutoClearTracksMenu, [&addOn] { addOn.menuOptionsAutoClearTracks_Click(); });
  forward(kDisplayHeightsMenu, [&settings] { settings.menuOptionsDisplayHeightValues_Click(); });
  forward(kFeetMenu, [&settings] { settings.menuOptionsUnitsFeet_Click(); });
  forward(kMetresMenu, [&settings] { settings.menuOptionsUnitsMetres_Click(); });
  forward(kHelpMenu, [&addOn] { addOn.menuHelp_Click(); });
  forward(kAboutMenu, [this] { showAbout(); });

  connect(findButton, &QPushButton::clicked, this, [&addOn] { addOn.findPressed(); });
  connect(refreshButton, &QPushButton::clicked, this, [&addOn] { addOn.refreshPressed(); });

  // Created here and not with the other controls, because it needs the add-on's model from the
  // start. Passing this window as parent is not enough for its lifetime: detach() deletes it
  // earlier, as it does debugWindow_.
  trackingWindow_ = new TrackingWindowWidget(addOn.trackingWindow(), this);
  forward(kTrackingMenu, [this] { trackingWindow_->showWindow(); });
  forward(kExportTracksMenu, [this] { exportTracks(QString()); });
  forward(kCopyDecimalMenu, [&addOn] { addOn.copyPosition(AddOn::PositionFormat::DecimalDegrees); });
  forward(kCopyMinutesMenu, [&addOn] { addOn.copyPosition(AddOn::PositionFormat::DegreesMinutes); });
  connect(trackingWindow_, &TrackingWindowWidget::exportRequested, this, &MainWindow::exportTracks);

  debugWindow_ = new DebugWindowWidget(addOn.debugWindow(), this);
  forward(kDebugMacroMenu, [&addOn] { addOn.menuOptionsDebugMacro_Click(); });
  forward(kDisplayOnMapMenu, [&addOn] { addOn.displayOnMapChosen(); });
  forward(kProducePinFileMenu, [&addOn] { addOn.producePinFileChosen(); });
  connect(displayButton, &QPushButton::clicked, this, [this] {
    if (!ended_) addOn_->displayPressed();
  });
  connect(displayAllButton, &QPushButton::clicked, this, [this] {
    if (!ended_) addOn_->displayAllPressed();
  });
  bindToolbar();
}

// Binds the toolbar's models. The tracked box needs more than bindChoice(): its text can be typed
// freely, so edits are passed to the model as well as picks.
void MainWindow::bindToolbar() {
  TrackingToolbar& toolbar = addOn_->toolbar();
  bindChoice(trackedBox, toolbar.trackedChoice);
  toolbar.speed.changed = [this, &toolbar] { speedBox->setText(QString::fromStdString(toolbar.speed.text())); };
  toolbar.course.changed = [this, &toolbar] {
    const CourseButton visible = toolbar.course.visible();
    upArrow->setVisible(visible == CourseButton::Up);
    rightArrow->setVisible(visible == CourseButton::Right);
    downArrow->setVisible(visible == CourseButton::Down);
    leftArrow->setVisible(visible == CourseButton::Left);
    noCourseButton->setVisible(visible == CourseButton::NoCourse);
  };
  // Called by hand once, since the callback otherwise waits for the next change and the buttons
  // might not match the model until then.
  toolbar.course.changed();
  // A pick changes the text in the middle of the box's own change: shown
  // again from the model then, the box went back to the entry before and
  // reported that one as picked.
  connect(trackedBox, &QComboBox::editTextChanged, this, [this, &toolbar](const QString& text) {
    // The flag works in both directions. If it is up, the text came from the model and needs no
    // return trip; if not, it is raised around setText so that the model's callback leaves the box
    // alone in the middle of its change.
    if (syncing_) return;
    syncing_ = true;
    toolbar.trackedChoice.setText(text.toStdString());
    syncing_ = false;
  });
  connect(trackButton, &QToolButton::clicked, this, [this] {
    if (!ended_) addOn_->trackPressed();
  });
  connect(stopTrackingButton, &QToolButton::clicked, this, [this] {
    if (!ended_) addOn_->stopTrackingPressed();
  });
}

// Runs the callbacks that bindMenuItem() installed, without any change in the models, so that each
// action again shows what its model says.
void MainWindow::syncMenus() {
  if (!addOn_) return;
  for (MenuItem* item : {&addOn_->menus.menuFileMinimiseSysTray, &addOn_->menus.menuOptionsAutoDisplayAll,
                         &addOn_->menus.menuOptionsAutoClearTracks, &addOn_->menus.sobj,
                         &addOn_->menus.menuOptionsDebugMacro, &addOn_->menus.menuOptionsDisplayHeightValues,
                         &addOn_->menus.menuOptionsUnitsFeet, &addOn_->menus.menuOptionsUnitsMetres}) {
    // Calling an empty std::function throws, so an item that is not bound is passed over.
    if (item->changed) item->changed();
  }
}

// One box is made on first use and kept, because closing it only hides it. The key routes are set
// on every call, so the box shows the current ones even if they changed since it was last open.
// show() does not wait: the main window stays usable behind it.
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
    // Moved before it is shown, so it does not jump. rect() starts at 0,0, so its centre is half
    // the window's size: with a 1920 x 1040 area and a 760 x 420 window, 959,519 less 379,209 puts
    // the corner at 580,310.
    move(screen->availableGeometry().center() - rect().center());
  }
  show();
  // Paints at once instead of waiting for the event loop, so the window is not blank if more work
  // follows directly.
  repaint();
}

void MainWindow::hideMainWindow() {
  // Without a notification area the icon cannot bring the window back: it
  // then stays minimised in the task bar instead.
  if (trayIcon && trayIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()) hide();
}

// Adds the flag to the others, so a maximised window is still maximised after it is restored.
void MainWindow::minimiseMainWindow() { setWindowState(windowState() | Qt::WindowMinimized); }

// Takes away the minimised flag only, and works for a hidden window as well as a minimised one.
// raise() and activateWindow() come after show(), as they have no use on a window that is not on
// screen.
void MainWindow::restoreMainWindow() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

// Unlike restoreMainWindow(), this leaves a hidden window hidden.
void MainWindow::bringMainWindowToFront() {
  if (isVisible()) {
    raise();
    activateWindow();
  }
}

// A message box or input box waiting for an answer, or an open menu. A
// window of ours that is merely open (tracking, debug, help) does not count,
// even in front: typing or clicking there is seen as the user's input.
bool MainWindow::dialogOpen() { return QApplication::activeModalWidget() || QApplication::activePopupWidget(); }

// Puts up the icon and turns Qt's reasons into the mouse events that notificationIconEvent()
// takes: a click, a double click and a request for the context menu. Other reasons, such as a
// middle click, are dropped. Until this has run, hideMainWindow() does not hide the window, as
// there is no icon to bring it back.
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

// Ends the program once, however often it is called. ended_ goes up before anything is hidden,
// because hiding can itself cause window events, and closeEvent() and changeEvent() must no longer
// pass those to the add-on.
void MainWindow::endProgram() {
  if (ended_) return;
  ended_ = true;
  // Nothing else is handled from here on; the event loop ends at its next turn.
  if (trayIcon) trayIcon->hide();
  hide();
  // Posted through a timer for two reasons: the caller can finish first, and exit() has no effect
  // while no event loop is running, so it has to be called from inside one.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

// The add-on is told first and cannot refuse: the event is accepted in either case. After
// endProgram() it is not told at all.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (addOn_ && !ended_) addOn_->windowClosing();
  event->accept();
}

// Called for many kinds of change, some of them while the window is still being built, hence the
// test of addOn_. The base class handles the event first.
void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && addOn_ && !ended_) addOn_->windowStateChanged(isMinimized());
}

void MainWindow::exportTracks(const QString& callsign) {
  if (ended_) return;
  const QString suggested = (callsign.isEmpty() ? QStringLiteral("tracks") : callsign) + QStringLiteral(".gpx");
  const QString path = QFileDialog::getSaveFileName(
      this,
      callsign.isEmpty() ? QStringLiteral("Export Tracks") : QStringLiteral("Export the Track of %1").arg(callsign),
      QDir::home().filePath(suggested), QStringLiteral("GPX (*.gpx);;KML (*.kml)"));
  // An empty path means the user cancelled. The dialog runs an event loop of its own, so the
  // program may have ended while it was open, and ended_ is tested a second time.
  if (path.isEmpty() || ended_) return;
  // A result that tests true carries the text of what went wrong; after a success nothing is
  // shown.
  if (const auto problem = addOn_->exportTracks(path.toStdString(), callsign.toStdString())) {
    QMessageBox::warning(this, QString::fromUtf8(kApplicationTitle), QString::fromStdString(*problem));
  }
}

}  // namespace orvanta
