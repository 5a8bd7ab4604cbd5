/*
 * Builds the host's main window, with lists of stations, objects and tracked callsigns beside the
 * map, and turns menu choices and double clicks into calls on the model and the map. Signals from
 * the model and the feeds do not touch the lists directly: they start one short timer, whose
 * timeout refills the lists and the status line from the current state. A list row carries its
 * display line and, under Qt::UserRole, the station's name; selection, centring and removal go by
 * that name, not by row number. Quitting and feed settings are only announced as signals.
 */
#include "ui/HostWindow.h"

#include "store/HostModel.h"
#include "map/MapView.h"
#include "feeds/Feeds.h"
#include "feeds/ReplayFeed.h"

#include <QIcon>
#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScrollBar>
#include <QLabel>
#include <QAbstractListModel>
#include <QListView>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <functional>

namespace orvanta::host {

namespace {

// A list's lines with the name of each line's station. A refresh of the same
// length only says the rows changed; the view repaints what it shows, so
// tens of thousands of lines cost no more than the visible ones.
class LinesModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // The list is flat: only the invalid root index has rows, so a valid parent must answer 0.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    if (role == Qt::DisplayRole) return lines_.at(index.row());
    if (role == Qt::UserRole) return names_.value(index.row());
    // The tracked list leaves heardBy unset, and calling an empty std::function throws, so it is
    // tested first.
    if (role == Qt::ToolTipRole && heardBy) {
      const QString feed = heardBy(names_.value(index.row()));
      if (!feed.isEmpty()) return QStringLiteral("Heard last on %1").arg(feed);
    }
    return {};
  }

  // The feed that heard a name last, where several feeds run.
  std::function<QString(const QString&)> heardBy;

  // With an unchanged count the view keeps its current row number, though that row may now belong
  // to another station; any other count resets the model, which drops the current row. Either way
  // the caller has to look the chosen name up again.
  void setLines(QStringList lines, QStringList names) {
    if (lines.size() == lines_.size()) {
      lines_ = std::move(lines);
      names_ = std::move(names);
      // An empty list replaced by an empty one has no first or last row to report.
      if (!lines_.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(lines_.size()) - 1));
      return;
    }
    beginResetModel();
    lines_ = std::move(lines);
    names_ = std::move(names);
    endResetModel();
  }

 private:
  QStringList lines_;
  QStringList names_;
};

QListView* makeList(const QString& name) {
  auto* list = new QListView;
  list->setObjectName(name);
  list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Lets the view measure one row and use that size for the rest, so laying out a long list stays
  // cheap.
  list->setUniformItemSizes(true);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The list is the model's parent, so the two are destroyed together.
  list->setModel(new LinesModel(list));
  return list;
}

QWidget* titled(const QString& title, QWidget* content) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(new QLabel(title));
  layout->addWidget(content);
  return box;
}

}  // namespace

HostWindow::HostWindow(HostModel& model, Feeds& feeds, QWidget* parent)
    : QMainWindow(parent), model_(model), feeds_(feeds) {
  setWindowTitle(QStringLiteral("Orvanta Host"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/orvanta-host.svg")));
  resize(1200, 720);

  stationList_ = makeList(QStringLiteral("stationList"));
  objectList_ = makeList(QStringLiteral("objectList"));
  trackedList_ = makeList(QStringLiteral("trackedList"));
  for (QListView* list : {stationList_, objectList_}) {
    static_cast<LinesModel*>(list->model())->heardBy = [this](const QString& name) { return model_.heardBy(name); };
  }
  // Made without a parent; the splitter takes ownership when the map is added to it.
  map_ = new MapView(model_);

  auto* lists = new QSplitter(Qt::Vertical);
  lists->addWidget(titled(tr("Stations"), stationList_));
  lists->addWidget(titled(tr("Objects and items"), objectList_));
  lists->addWidget(titled(tr("Tracked by the add-on"), trackedList_));
  lists->setStretchFactor(0, 4);
  lists->setStretchFactor(1, 2);
  lists->setStretchFactor(2, 1);

  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(lists);
  split->addWidget(map_);
  // Wide enough for a whole station line, last-heard seconds included.
  const int lineWidth = QFontMetrics(stationList_->font()).horizontalAdvance(QString(80, QLatin1Char('0')));
  const int listsWidth = lineWidth + stationList_->verticalScrollBar()->sizeHint().width() + 16;
  // The map asks for what the lists leave, but at least 400 pixels: at a width of 1200, lists of
  // 700 leave it 500, while lists of 900 would leave 300 and it asks for 400.
  split->setSizes({listsWidth, std::max(width() - listsWidth, 400)});
  setCentralWidget(split);

  QMenu* file = menuBar()->addMenu(tr("&Stations"));
  file->addAction(tr("&Remove Selected Station"), this, &HostWindow::removeSelected);
  file->addAction(tr("&Clear All Stations"), &model_, &HostModel::clearAllStations);
  file->addSeparator();
  file->addAction(tr("&Feed Settings..."), this, &HostWindow::feedSettingsRequested);
  file->addSeparator();
  file->addAction(tr("&Quit"), QKeySequence::Quit, this, &HostWindow::close);
  QMenu* view = menuBar()->addMenu(tr("&Map"));
  view->addAction(tr("&Home"), this, [this] { map_->centreOn(model_.home().latitude, model_.home().longitude); });
  view->addAction(tr("&Centre on Station"), this, [this] { centreOnSelected(); });
  // Half a step scales by the square root of two, about 1.41, so two presses double the scale.
  view->addAction(tr("Zoom &In"), QKeySequence::ZoomIn, this, [this] { map_->zoomBy(0.5); });
  view->addAction(tr("Zoom &Out"), QKeySequence::ZoomOut, this, [this] { map_->zoomBy(-0.5); });

  // A double click, or the list's own menu, puts a station in the middle of the map.
  for (QListView* list : {stationList_, objectList_, trackedList_}) {
    connect(list, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { centreOn(index.data(Qt::UserRole).toString()); });
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* centre = new QAction(tr("Centre on Station"), list);
    // The current row is read when the action fires, so it names the right station even after
    // refreshes have moved the rows.
    connect(centre, &QAction::triggered, this,
            [this, list] { centreOn(list->currentIndex().data(Qt::UserRole).toString()); });
    list->addAction(centre);
  }

  status_ = new QLabel;
  status_->setObjectName(QStringLiteral("status"));
  statusBar()->addWidget(status_, 1);

  // Repaint the lists at most a few times a second, however busy the feed.
  refreshTimer_ = new QTimer(this);
  refreshTimer_->setSingleShot(true);
  refreshTimer_->setInterval(250);
  connect(refreshTimer_, &QTimer::timeout, this, [this] {
    refreshLists();
    refreshStatus();
  });
  // A running timer is left alone rather than restarted. Changes at 0, 100 and 200 ms give one
  // refresh at 250 ms; restarting each time would put the refresh off for as long as a busy feed
  // kept sending.
  const auto later = [this] {
    if (!refreshTimer_->isActive()) refreshTimer_->start();
  };
  connect(&model_, &HostModel::stationsChanged, this, later);
  connect(&model_, &HostModel::trackedChanged, this, later);
  connect(&model_, &HostModel::readyChanged, this, later);
  connect(&feeds_, &Feeds::statusChanged, this, later);
  refreshLists();
  refreshStatus();
}

void HostWindow::refreshLists() {
  // Each line keeps its station's name, so nothing here reads the line columns.
  // The station chosen stays chosen as others come and go around it, so
  // "Remove Selected Station" acts on the one the person picked; once it is
  // gone nothing is chosen.
  const auto fill = [](QListView* list, const QStringList& lines, const QStringList& names) {
    // The name must be read before setLines, which may reset the current row or put another
    // station in it. If rows A, C with C chosen become C, D, the count is the same and row 1 now
    // holds D; looking up C gives row 0, and the choice moves there.
    const QString chosen = list->currentIndex().data(Qt::UserRole).toString();
    auto* lineModel = static_cast<LinesModel*>(list->model());
    lineModel->setLines(lines, names);
    if (chosen.isEmpty()) return;
    const int row = static_cast<int>(names.indexOf(chosen));
    if (row < 0) {
      // Clears the current index as well as the selection, since removal and centring work from
      // the current index.
      list->selectionModel()->clear();
    } else if (list->currentIndex().row() != row) {
      list->setCurrentIndex(lineModel->index(row));
    }
  };
  // Names come out in the map's key order and are paired with the lines by position, so the lines
  // must follow the same order.
  const auto namesOf = [](const auto& map) {
    QStringList names;
    for (const auto& entry : map) names << QString::fromStdString(entry.first);
    return names;
  };
  fill(stationList_, model_.stationLines(), namesOf(model_.store().stations()));
  fill(objectList_, model_.objectLines(), namesOf(model_.store().objects()));
  // A tracked callsign is both the line shown and the name looked up.
  fill(trackedList_, model_.trackedCallsigns(), model_.trackedCallsigns());
}

void HostWindow::refreshStatus() {
  QString text = tr("%1 stations, %2 objects.  Packets: %3 decoded, %4 skipped.")
                     .arg(model_.store().stations().size())
                     .arg(model_.store().objects().size())
                     .arg(model_.decodedCount())
                     .arg(model_.malformedCount());
  text += QStringLiteral("  ") + feeds_.status();
  // The position in the replay is added only when a replay feed exists; the pointer is null
  // otherwise.
  if (const ReplayFeed* replay = feeds_.replay())
    text += tr(" (%1 of %2).").arg(replay->position()).arg(replay->size());
  text += model_.isReady() ? tr("  Add-on ready.") : tr("  No add-on.");
  status_->setText(text);
  // Several feeds' states do not fit on one line: all of them, a line each.
  QStringList tip;
  if (feeds_.statusLines().size() > 1) tip << tr("Feeds:") << feeds_.statusLines();
  QStringList skipped;
  for (const QString& entry : model_.malformedLog()) skipped << entry;
  if (!skipped.isEmpty()) tip << tr("Latest skipped packets:") << skipped;
  status_->setToolTip(tip.join('\n'));
}

void HostWindow::centreOn(const QString& callsign) {
  const auto station = model_.find(callsign);
  // A station known only by its locator has hasPosition false, so it gets the message too and the
  // map stays where it is.
  if (!station || !station->hasPosition) {
    statusBar()->showMessage(tr("%1 has no position to show.").arg(callsign), 4000);
    return;
  }
  // Stored positions are minutes of arc and the map takes degrees: 3030 minutes become 50.5.
  map_->centreOn(station->latitudeMinutes / 60.0, station->longitudeMinutes / 60.0);
}

// The list with keyboard focus wins if it has a current row; otherwise the station list's current
// row is used, and without one nothing happens.
void HostWindow::centreOnSelected() {
  for (QListView* list : {stationList_, objectList_, trackedList_}) {
    if (list->hasFocus() && list->currentIndex().isValid()) {
      centreOn(list->currentIndex().data(Qt::UserRole).toString());
      return;
    }
  }
  if (stationList_->currentIndex().isValid()) centreOn(stationList_->currentIndex().data(Qt::UserRole).toString());
}

// Only focus on the object list selects from there; with focus anywhere else, the station list's
// current row is the one removed.
void HostWindow::removeSelected() {
  QListView* list = objectList_->hasFocus() ? objectList_ : stationList_;
  if (const QModelIndex current = list->currentIndex(); current.isValid()) {
    model_.removeStation(current.data(Qt::UserRole).toString());
  }
}

// Refusing the event keeps the window open while quitRequested is handled. The Quit action calls
// close(), so it takes this same path.
void HostWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  emit quitRequested();
}

}  // namespace orvanta::host
