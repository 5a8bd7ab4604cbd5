/*
 * Puts dialogs, file watching, timers, help, the clock, regional formats and the clipboard behind
 * small classes that take and return standard C++ types, converting to and from Qt's types at the
 * edge. Much of it leans on the running event loop: dialogs run a nested one until they are
 * answered, while file changes, timer ticks and posted tasks arrive only when events are
 * processed. Dialogs share one helper for their lifetime, and time texts share one conversion from
 * std::tm.
 */
#include "platform/qt/QtServices.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <ctime>

namespace orvanta {

namespace {

// A carriage return alone breaks the line, as message boxes always did.
QString boxText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // The pair goes first: "a\r\nb" becomes "a\nb", where replacing lone carriage returns first
  // would leave two line breaks.
  return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Shown until answered. The event loop runs meanwhile, and the window that
// owns the box may be closed and deleted there: the box goes with it and
// counts as turned down.
template <typename Dialog, typename Answer>
auto execOwned(Dialog* dialog, Answer answer) {
  // The guard turns null if the owner's deletion takes the dialog along during exec(); after that
  // neither the dialog may be read nor deleted a second time.
  const QPointer<Dialog> guard(dialog);
  const int result = dialog->exec();
  // Value-initialised, so a dialog that vanished yields false or an empty string, the same as No
  // or Cancel.
  decltype(answer(*dialog, result)) value{};
  if (guard) {
    value = answer(*dialog, result);
    delete dialog;
  }
  return value;
}

}  // namespace

QWidget* QtDialogs::owner() const {
  // The window of ours the person is in: a box a tracking window's button
  // brought belongs to that window.
  if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return active;
  // A hidden parent is passed over, and the box then opens as a window without an owner.
  return parent_ && parent_->isVisible() ? parent_.data() : nullptr;
}

void QtDialogs::messageBox(const std::string& text) {
  auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle), boxText(text), QMessageBox::Ok,
                              owner());
  box->setObjectName(QStringLiteral("orvantaMessageBox"));
  execOwned(box, [](QMessageBox&, int) { return true; });
}

std::string QtDialogs::inputBox(const std::string& prompt, const std::string& defaultAnswer) {
  auto* dialog = new QInputDialog(owner());
  dialog->setObjectName(QStringLiteral("orvantaInputBox"));
  dialog->setWindowTitle(QString::fromUtf8(kApplicationTitle));
  dialog->setLabelText(QString::fromStdString(prompt));
  dialog->setTextValue(QString::fromStdString(defaultAnswer));
  // Cancel and an accepted empty field both come back as an empty string, so callers cannot tell
  // them apart.
  return execOwned(dialog, [](QInputDialog& d, int result) {
    return result == QDialog::Accepted ? d.textValue().toStdString() : std::string();
  });
}

bool QtDialogs::askYesNo(const std::string& question) {
  auto* box = new QMessageBox(QMessageBox::Question, QString::fromUtf8(kApplicationTitle), boxText(question),
                              QMessageBox::Yes | QMessageBox::No, owner());
  box->setObjectName(QStringLiteral("orvantaQuestion"));
  // Enter must not throw anything away.
  box->setDefaultButton(QMessageBox::No);
  return execOwned(box, [](QMessageBox&, int result) { return result == QMessageBox::Yes; });
}

// Both signals feed one counter, so a single save may raise it more than once; it tells that
// something changed, not how often or what.
QtFileWatch::QtFileWatch() : watcher_(std::make_unique<QFileSystemWatcher>()) {
  const auto changed = [this] { ++changes_; };
  QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, changed);
  QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, changed);
}

QtFileWatch::~QtFileWatch() = default;

bool QtFileWatch::watch(const std::string& path) {
  const QFileInfo file(QString::fromStdString(path));
  // The folder too: a file replaced by renaming leaves the file's watch.
  const QString filePath = file.absoluteFilePath();
  const QString folder = file.absolutePath();
  // addPath() returns false for a path already watched, hence the look at the list first. Calling
  // this again after a file was replaced puts its lost watch back.
  const bool fileWatched = watcher_->files().contains(filePath) || watcher_->addPath(filePath);
  const bool folderWatched = watcher_->directories().contains(folder) || watcher_->addPath(folder);
  return fileWatched && folderWatched;
}

// Handlers of any waiting event may run inside this call, so a caller's state can have changed by
// the time it returns.
void QtEventLoop::yield() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtEventLoop::post(std::function<void()> task) {
  // Queued even when called from the application's own thread: the task runs from the event loop
  // later, never inside this call.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

QtTimer::QtTimer() : timer_(new QTimer) {
  // onTick is looked up at each tick, so it may be set, replaced or emptied while the timer runs.
  QObject::connect(timer_, &QTimer::timeout, [this] {
    if (onTick) onTick();
  });
}

QtTimer::~QtTimer() { delete timer_; }

void QtTimer::setInterval(int milliseconds) {
  // A negative interval becomes 0, which apply() treats as stopped even while enabled.
  timer_->setInterval(std::max(milliseconds, 0));
  apply();
}

int QtTimer::interval() const { return timer_->interval(); }

void QtTimer::setEnabled(bool enabled) {
  enabled_ = enabled;
  apply();
}

void QtTimer::apply() {
  // Like the timers the add-on was designed around: it runs only while
  // enabled with an interval above 0, and setting either starts a new period.
  if (enabled_ && timer_->interval() > 0) {
    timer_->start();
  } else {
    timer_->stop();
  }
}

QtHelpViewer::QtHelpViewer() = default;
QtHelpViewer::~QtHelpViewer() = default;

// Tries an installed viewer first, then the HTML guide of the same base name in the same folder:
// "guide.chm" leads to "guide.html". Returns nothing on success, else the message to show.
std::optional<std::string> QtHelpViewer::showHelp(const std::string& helpFile) {
  const QFileInfo file(QString::fromStdString(helpFile));
  if (file.exists()) {
    for (const char* viewer : {"xchm", "kchmviewer"}) {
      const QString program = QStandardPaths::findExecutable(QString::fromLatin1(viewer));
      if (!program.isEmpty() && QProcess::startDetached(program, {file.absoluteFilePath()})) return std::nullopt;
    }
  }
  const QString guide = file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".html");
  QFile html(guide);
  if (!html.open(QIODevice::ReadOnly)) {
    return "The help could not be shown: " + guide.toStdString() + " " +
           (html.exists() ? "cannot be read." : "is missing.");
  }
  // Built on first use and kept; later calls load the guide afresh into the same window.
  if (!window_) {
    auto* browser = new QTextBrowser;
    browser->setObjectName(QStringLiteral("helpBrowser"));
    browser->setOpenExternalLinks(true);
    window_ = std::make_unique<QWidget>(nullptr, Qt::Window);
    window_->setObjectName(QStringLiteral("helpWindow"));
    window_->setWindowTitle(QStringLiteral("Orvanta Help"));
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    window_->resize(640, 560);
  }
  auto* browser = window_->findChild<QTextBrowser*>();
  // Set before the text, so that relative pictures and links in the guide resolve against its
  // folder.
  browser->setSearchPaths({file.absolutePath()});
  browser->setHtml(QString::fromUtf8(html.readAll()));
  window_->show();
  window_->raise();
  window_->activateWindow();
  return std::nullopt;
}

std::tm QtClock::now() {
  // Through Qt: the C library's thread-safe local time is spelt differently on each platform.
  const QDateTime now = QDateTime::currentDateTime();
  std::tm local{};
  local.tm_year = now.date().year() - 1900;
  local.tm_mon = now.date().month() - 1;
  local.tm_mday = now.date().day();
  local.tm_hour = now.time().hour();
  local.tm_min = now.time().minute();
  local.tm_sec = now.time().second();
  // Qt counts Monday as 1 to Sunday as 7, std::tm Sunday as 0: 7 % 7 gives 0, and the other days
  // keep their number.
  local.tm_wday = now.date().dayOfWeek() % 7;
  local.tm_yday = now.date().dayOfYear() - 1;
  local.tm_isdst = now.isDaylightTime() ? 1 : 0;
  return local;
}

namespace {

// Undoes the offsets of QtClock::now(): year 124 and month 2 mean March 2024. The weekday, day of
// year and daylight fields are not read.
QDateTime toDateTime(const std::tm& when) {
  return QDateTime(QDate(when.tm_year + 1900, when.tm_mon + 1, when.tm_mday),
                   QTime(when.tm_hour, when.tm_min, when.tm_sec));
}

// The region's short time format, with seconds.
QString timeFormat() {
  QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  // "h:mm AP" becomes "h:mm:ss AP"; a format without "mm" stays as it is.
  if (!format.contains(QLatin1Char('s'))) format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
  return format;
}

}  // namespace

char QtRegionalFormats::decimalSeparator() {
  const QString point = QLocale::system().decimalPoint();
  // Only a single ASCII character fits the returned char; any other separator falls back to a
  // point.
  return point.size() == 1 && point.at(0).unicode() < 0x80 ? static_cast<char>(point.at(0).unicode()) : '.';
}

std::string QtRegionalFormats::timeText(const std::tm& when) {
  return QLocale::system().toString(toDateTime(when).time(), timeFormat()).toStdString();
}

std::string QtRegionalFormats::shortDateText(const std::tm& when) {
  return QLocale::system().toString(toDateTime(when).date(), QLocale::ShortFormat).toStdString();
}

std::string QtRegionalFormats::generalDateTimeText(const std::tm& when) {
  return shortDateText(when) + " " + timeText(when);
}

bool QtClipboard::setText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  return true;
}

bool QtClipboard::clear() {
  QGuiApplication::clipboard()->clear();
  return true;
}

}  // namespace orvanta
