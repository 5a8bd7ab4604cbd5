// orvanta: the add-on. It needs the station host on the session bus, which
// starts it on demand where it is installed, or with --local-link on the
// host's local link, where the add-on starts the host beside it.

#include "app/AddOn.h"
#include "app/ProgramFolder.h"
#include "common/DataFiles.h"
#include "common/TextFile.h"
#include "host/local/LocalHostClient.h"
#include "platform/qt/Installation.h"
#include "livelinks/KmlLinkServer.h"
#include "livelinks/PositionFeedServer.h"
#include "platform/qt/QtServices.h"

#ifdef ORVANTA_WITH_DBUS
#include "host/dbus/DBusHostClient.h"
#endif
#include "platform/PlatformUserSettingsStore.h"
#include "settings/UserChoices.h"
#ifdef Q_OS_WIN
#include "platform/win32/Win32MapWindowDriver.h"
#else
#include "platform/RoutedMapWindowDriver.h"
#include "platform/portal/PortalKeyboard.h"
#include "platform/qt/HeldKeys.h"
#include "platform/wayland/Keysyms.h"
#endif
#include "tracking/TrackExport.h"
#include "ui/MainWindow.h"
#include "ui/PositionFeedDialog.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QMessageBox>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

int refuse(const QString& message) {
  QMessageBox::critical(nullptr, QString::fromUtf8(orvanta::kApplicationTitle), message);
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Hidden behind its notification-area icon, the add-on lives on.
  const auto application =
      orvanta::makeApplication(argc, argv, QStringLiteral("orvanta"), QStringLiteral("org.orvanta.Orvanta"));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Orvanta: follows the APRS stations of the station host (orvanta-host, started on demand), "
                     "shows them in your mapping program and tracks moving ones."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption localLinkOption(
      QStringLiteral("local-link"),
      QStringLiteral("Reach the station host over its local link (a local socket) instead of the session bus."));
  parser.addOption(localLinkOption);
  parser.process(*application);

  const std::string applicationDir = QCoreApplication::applicationDirPath().toStdString();
  const QString shipped = orvanta::shippedProgramFolder();
  const std::string folder = orvanta::chooseProgramFolder(
      applicationDir, shipped.toStdString(), orvanta::userDataFolder(QStringLiteral("orvanta")).toStdString());
  if (folder.empty()) return refuse(QStringLiteral("There is no home folder to keep Orvanta's files in."));
  if (folder != applicationDir) {
    if (const auto problem = orvanta::prepareProgramFolder(shipped.toStdString(), folder)) {
      return refuse(QStringLiteral("Orvanta cannot set up its folder %1:\n%2")
                        .arg(QString::fromStdString(folder), QString::fromStdString(*problem)));
    }
  }

  std::unique_ptr<orvanta::HostAutomation> hostLink;
  QString hostProblem;
  // The host beside the add-on: the one it starts, or tells the user to start.
  const QFileInfo hostBeside(QCoreApplication::applicationDirPath() + QStringLiteral("/orvanta-host"));
#ifdef ORVANTA_WITH_DBUS
  const bool localLink = parser.isSet(localLinkOption);
#else
  const bool localLink = true;
#endif
  if (localLink) {
    // The host beside the add-on, started when none answers.
    auto local = std::make_unique<orvanta::LocalHostClient>();
    if (!local->isConnected() && !local->startHost(hostBeside.filePath(), {QStringLiteral("--local-link")})) {
      hostProblem = local->lastError();
    }
    hostLink = std::move(local);
  }
#ifdef ORVANTA_WITH_DBUS
  else {
    auto bus = std::make_unique<orvanta::DBusHostClient>();
    // Like any session service, the host is started when it is not running.
    if (!bus->isConnected() && !bus->startHost()) hostProblem = bus->lastError();
    hostLink = std::move(bus);
  }
#endif
  if (!hostProblem.isEmpty()) {
    // Where the host is not beside the add-on, it is the one on the PATH.
    const bool besideUs =
        hostBeside.isExecutable() || QFileInfo::exists(hostBeside.filePath() + QStringLiteral(".exe"));
    return refuse(QString::fromStdString(orvanta::hostNotRunningMessage(
        hostProblem.toStdString(), besideUs ? hostBeside.absoluteFilePath().toStdString() : std::string(), localLink)));
  }
  orvanta::HostAutomation& host = *hostLink;

  orvanta::QtDialogs dialogs;
  orvanta::QtEventLoop eventLoop;
  orvanta::QtTimerFactory timers;
  orvanta::QtHelpViewer help;
  orvanta::PlatformUserSettingsStore userSettings;
#ifdef Q_OS_WIN
  orvanta::Win32MapWindowDriver mapWindow;
#else
  // The desktop's keyboard, lent on asking the user (GNOME): the portal
  // types into whatever has the focus, so it waits for Orvanta to lose it.
  orvanta::PortalKeyboard portalKeyboard;
  orvanta::HeldKeys heldKeys;
  QCoreApplication::instance()->installEventFilter(&heldKeys);
  orvanta::PortalMapWindowDriver portalKeys(
      {portalKeyboard, [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
       [&heldKeys](auto until) { heldKeys.holdUntil(until); }, [&heldKeys] { return heldKeys.taken(); },
       [](std::chrono::milliseconds wait) {
         QEventLoop loop;
         QTimer::singleShot(wait, &loop, &QEventLoop::quit);
         loop.exec();
       },
       orvanta::wayland::readSeatKeymap});
  // [Keys] Route in Orvanta.ini: automatic, x11, wayland or portal.
  orvanta::RoutedMapWindowDriver mapWindow(
      orvanta::keyRouteNamed(orvanta::readUserSetting(userSettings, orvanta::kKeyRouteSetting)), &portalKeys);
#endif
  orvanta::QtClock clock;
  orvanta::QtRegionalFormats regional;
  orvanta::QtClipboard clipboard;
  // The live position feed: off until the user gives it a port. Made before
  // the window, it outlives the add-on the window owns.
  orvanta::PositionFeedServer positionFeed;
  orvanta::QtFileWatch fileWatch;
  orvanta::MainWindow window;
  dialogs.setParent(&window);
#ifndef Q_OS_WIN
  window.setKeyRoutes(QString::fromStdString(mapWindow.routesOffered()));
  std::unique_ptr<QSocketNotifier> waylandEvents;
  if (mapWindow.eventDescriptor() >= 0) {
    waylandEvents = std::make_unique<QSocketNotifier>(mapWindow.eventDescriptor(), QSocketNotifier::Read);
    QObject::connect(waylandEvents.get(), &QSocketNotifier::activated, &window,
                     [&mapWindow] { mapWindow.readEvents(); });
  }
#endif

  orvanta::AddOn& addOn = window.createAddOn({host, dialogs, eventLoop, timers, userSettings, help, window, mapWindow,
                                              clock, regional, clipboard, &positionFeed, &fileWatch},
                                             folder);
  orvanta::KmlLinkServer kmlLink(
      {[&addOn] { return addOn.liveKmlRevision(); }, [&addOn] { return addOn.liveKmlSnapshot(); }});
  // The file a KML program opens once to follow the link.
  const std::string liveKmlFile = orvanta::joinPath(folder, orvanta::kLiveKmlFile);
  const auto applyFeed = [&](const orvanta::PositionFeedChoice& choice) {
    addOn.setPositionFollow(choice.follow);
    QString problem;
    if (!positionFeed.listenOn(orvanta::listeningPort(choice.port), problem)) {
      dialogs.messageBox(problem.toStdString());
    }
    if (!kmlLink.listenOn(orvanta::listeningPort(choice.kmlPort), problem)) {
      dialogs.messageBox(problem.toStdString());
    } else if (kmlLink.port() != 0) {
      if (const auto error =
              orvanta::writeFileAtomically(liveKmlFile, orvanta::networkLinkKml(kmlLink.address().toStdString()))) {
        dialogs.messageBox(error->message);
      }
    }
  };
  applyFeed(orvanta::readPositionFeedChoice(userSettings));
  QObject::connect(&window, &orvanta::MainWindow::webMapRequested, &window, [&] {
    // The user's own address, with {lat} and {lon}; a geo: URI by default.
    const auto address = addOn.webMapAddress(orvanta::readUserSetting(userSettings, orvanta::kWebMapAddressSetting));
    if (address && !QDesktopServices::openUrl(QUrl(QString::fromStdString(*address)))) {
      dialogs.messageBox(orvanta::noWebMapProgramText(*address));
    }
  });
  QObject::connect(&window, &orvanta::MainWindow::positionFeedSettingsRequested, &window, [&] {
    const std::string state =
        orvanta::feedStateText(positionFeed.port(), addOn.positionFollower().followed(), positionFeed.clientCount());
    orvanta::PositionFeedDialog dialog(orvanta::readPositionFeedChoice(userSettings), QString::fromStdString(state),
                                       QString::fromStdString(liveKmlFile), &window);
    if (dialog.exec() != QDialog::Accepted) return;
    const orvanta::PositionFeedChoice choice = dialog.choice();
    orvanta::savePositionFeedChoice(userSettings, choice);
    applyFeed(choice);
  });
  if (!addOn.startUp()) return 1;
  return QApplication::exec();
}
