// orvanta-host: the station host. It hears APRS position reports, keeps the
// heard stations, shows them on its map and serves the add-on on the session
// bus (Linux) or its local link (Windows, and Linux with --local-link).

#include "feeds/FeedSettings.h"
#include "ui/FeedSettingsDialog.h"
#include "feeds/Feeds.h"
#include "link/HostCalls.h"
#include "link/HostLinkService.h"
#include "host/local/LocalFrames.h"
#include "store/HostModel.h"
#include "ui/HostWindow.h"
#include "map/MapView.h"
#include "common/ProgramFolderChoice.h"
#include "platform/qt/Installation.h"

#ifdef ORVANTA_WITH_DBUS
#include "link/HostBusService.h"
#endif
#include "platform/PlatformUserSettingsStore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace orvanta;
using namespace orvanta::host;

namespace {

#ifdef Q_OS_UNIX
// The two ends of a connected socket pair: onSignal writes to end 0, and the notifier made in main
// watches end 1. Both stay -1 until main has made the pair, and the handlers are installed only
// after that.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls, locks and allocation are not allowed. write() is, so the
// handler only passes one byte to the event loop and leaves the real work to the notifier there.
// Its result is ignored because nothing could be done about a failure here.
void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}
#endif

// Writes into home before the ranges are checked, so after a false return home may hold rejected
// values and the caller must not go on with it. "51.05,-1.3" gives latitude 51.05 and longitude
// -1.3; "51.05" has one part and "91,0" is out of range, so both are refused.
bool parseHome(const QString& text, HomePosition& home) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 2) return false;
  bool okLat = false;
  bool okLon = false;
  home.latitude = parts[0].trimmed().toDouble(&okLat);
  home.longitude = parts[1].trimmed().toDouble(&okLon);
  return okLat && okLon && std::abs(home.latitude) <= 90 && std::abs(home.longitude) <= 180;
}

// Splits at the last colon, so a host that has colons itself stays whole: "::1:8001" gives host
// "::1" and port 8001. A missing colon (-1) and an empty host (0) are both refused. A bad port is
// noticed only after host and port have been written, so callers stop on false.
bool parseAddress(const QString& text, QString& host, int& port) {
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return false;
  bool ok = false;
  port = text.mid(colon + 1).toInt(&ok);
  host = text.left(colon);
  return ok && port > 0 && port < 65536;
}

// "/dev/ttyUSB0:9600", "COM3:9600": the speeds TNCs are set to.
bool parseSerialPort(const QString& text, QString& device, int& speed) {
  // The last colon again, since a device path may hold colons of its own.
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return false;
  bool ok = false;
  const int value = text.mid(colon + 1).toInt(&ok);
  // Any whole number in the range passes, not just the usual speeds. Unlike parseAddress, this
  // leaves device and speed untouched until both are known to be good.
  if (!ok || value < 1200 || value > 115200) return false;
  device = text.left(colon);
  speed = value;
  return true;
}

// Many stations and objects at once, for measuring the add-on's list reload.
void fillSynthetic(HostModel& model, int count) {
  const std::int64_t now = QDateTime::currentSecsSinceEpoch();
  for (int i = 0; i < count; ++i) {
    for (const auto kind : {aprs::PositionReport::Kind::Station, aprs::PositionReport::Kind::Object}) {
      aprs::PositionReport r;
      r.kind = kind;
      r.name = QStringLiteral("%1%2")
                   .arg(kind == aprs::PositionReport::Kind::Station ? "S" : "OB")
                   .arg(i, 6, 10, QLatin1Char('0'))
                   .toStdString();
      // Lays the stations out in columns of 1000, each 0.1 degrees east of the last, with 0.002
      // degrees between rows. For i = 2500 the remainder is 500 and the whole quotient 2, which
      // gives latitude 51.0 and longitude -2.8. The station and the object of the same i share one
      // position.
      r.latitude = 50.0 + (i % 1000) / 500.0;
      r.longitude = -3.0 + (i / 1000) / 10.0;
      model.storeForFilling().apply(r, now);
    }
  }
}

// Returns the exit status for a bad option, 2, so that main can report and return in one
// statement. Failures to start use fail(...) - 1 and so exit with 1.
int fail(const QString& message) {
  std::fprintf(stderr, "orvanta-host: %s\n", qPrintable(message));
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Made before everything else in main, because the timers, sockets and windows below need an
  // application object. As the first local it also goes out of scope last, after the window, the
  // feeds and the links.
  const auto application =
      makeApplication(argc, argv, QStringLiteral("orvanta-host"), QStringLiteral("org.orvanta.OrvantaHost"));
  QCoreApplication& app = *application;

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("The Orvanta station host. Without feed options it uses the feed of its settings "
                     "(Stations, Feed Settings), by default the bundled demo replay."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption feedOption(
      QStringLiteral("feed"), QStringLiteral("Replay this packet file (\"none\": no feed)."), QStringLiteral("file"));
  const QCommandLineOption intervalOption(
      QStringLiteral("interval"), QStringLiteral("Milliseconds between replayed packets."), QStringLiteral("ms"));
  const QCommandLineOption loopOption(QStringLiteral("loop"),
                                      QStringLiteral("Start the packet file again at its end."));
  const QCommandLineOption kissOption(QStringLiteral("kiss"), QStringLiteral("Listen to a software TNC's KISS port."),
                                      QStringLiteral("host:port"));
  const QCommandLineOption gpsdOption(
      QStringLiteral("gpsd"),
      QStringLiteral("Take the home position from gpsd's fixes (a mobile station), e.g. 127.0.0.1:2947."),
      QStringLiteral("host:port"));
  const QCommandLineOption agwOption(
      QStringLiteral("agw"),
      QStringLiteral("Listen to an AGW packet engine (direwolf's AGW port, a sound-card modem): every radio port."),
      QStringLiteral("host:port"));
  const QCommandLineOption serialOption(
      QStringLiteral("serial"),
      QStringLiteral("Listen to a KISS TNC on a serial port (USB, Bluetooth, a radio's own) at a speed of 1200 to "
                     "115200 baud, e.g. /dev/ttyUSB0:9600."),
      QStringLiteral("device:speed"));
  const QCommandLineOption aprsIsOption(QStringLiteral("aprs-is"), QStringLiteral("Listen to an APRS-IS server."),
                                        QStringLiteral("host:port"));
  const QCommandLineOption callsignOption(QStringLiteral("callsign"), QStringLiteral("Callsign for the APRS-IS login."),
                                          QStringLiteral("call"));
  const QCommandLineOption filterOption(QStringLiteral("filter"), QStringLiteral("APRS-IS filter."),
                                        QStringLiteral("filter"));
  const QCommandLineOption passcodeOption(
      QStringLiteral("passcode-file"),
      QStringLiteral("File holding the APRS-IS passcode, readable by you alone (without one the host listens only)."),
      QStringLiteral("file"));
  const QCommandLineOption homeOption(QStringLiteral("home"), QStringLiteral("Home position for distances."),
                                      QStringLiteral("lat,lon"));
  const QCommandLineOption expiryOption(QStringLiteral("expiry"),
                                        QStringLiteral("Minutes after which an unheard station is removed."),
                                        QStringLiteral("minutes"));
  const QCommandLineOption waitReadyOption(QStringLiteral("wait-ready"),
                                           QStringLiteral("Start a replay when the add-on reports ready."));
  // The default of "0" means that without the option the value still reads as a number and fills
  // nothing.
  const QCommandLineOption syntheticOption(
      QStringLiteral("synthetic"), QStringLiteral("Fill the lists with this many made-up stations and objects."),
      QStringLiteral("count"), QStringLiteral("0"));
  const QCommandLineOption tilesOption(
      QStringLiteral("tiles"),
      QStringLiteral("Map tiles from this server for this run: an http(s) address with {z}, {x} and {y}, or \"none\"."),
      QStringLiteral("url"));
  const QCommandLineOption noWindowOption(QStringLiteral("no-window"),
                                          QStringLiteral("Run without showing the window."));
  const QCommandLineOption localLinkOption(
      QStringLiteral("local-link"),
      QStringLiteral("Serve add-ons on the local link (a local socket) too; without a session bus, there alone."));
  parser.addOptions({feedOption, intervalOption, loopOption, kissOption, agwOption, serialOption, aprsIsOption,
                     gpsdOption, callsignOption, filterOption, passcodeOption, homeOption, expiryOption,
                     waitReadyOption, syntheticOption, tilesOption, noWindowOption, localLinkOption});
  // Prints and ends the process itself for --help, --version and unknown options. Nothing has been
  // opened by then, so there is nothing to undo.
  parser.process(app);

  // The settings file, then what the command line says for this run only.
  FeedSettings settings = FeedSettings::load();
  bool ok = false;
  // The text goes into replayFile unchecked, "none" included. A live feed named as well takes the
  // place of this source further down.
  if (parser.isSet(feedOption)) {
    settings.source = FeedSettings::Source::Replay;
    settings.replayFile = parser.value(feedOption);
  }
  if (parser.isSet(intervalOption)) {
    settings.replayIntervalMs = parser.value(intervalOption).toInt(&ok);
    // Zero is allowed here; text that is not a number and negative values are not.
    if (!ok || settings.replayIntervalMs < 0) return fail(QStringLiteral("--interval wants a number of milliseconds"));
  }
  if (parser.isSet(loopOption)) settings.replayLoop = true;
  // Live feeds named on the command line, all heard at once: the first is
  // the source, the others are heard beside it.
  QList<FeedSettings::Source> live;
  if (parser.isSet(kissOption)) {
    live << FeedSettings::Source::Kiss;
    if (!parseAddress(parser.value(kissOption), settings.kissHost, settings.kissPort)) {
      return fail(QStringLiteral("--kiss wants host:port, e.g. 127.0.0.1:8001"));
    }
  }
  if (parser.isSet(agwOption)) {
    live << FeedSettings::Source::Agw;
    if (!parseAddress(parser.value(agwOption), settings.agwHost, settings.agwPort)) {
      return fail(QStringLiteral("--agw wants host:port, e.g. 127.0.0.1:8000"));
    }
  }
  if (parser.isSet(serialOption)) {
    live << FeedSettings::Source::Serial;
    if (!parseSerialPort(parser.value(serialOption), settings.serialDevice, settings.serialSpeed)) {
      return fail(QStringLiteral("--serial wants device:speed with a speed of 1200 to 115200, e.g. /dev/ttyUSB0:9600"));
    }
  }
  if (parser.isSet(aprsIsOption)) {
    live << FeedSettings::Source::AprsIs;
    if (!parseAddress(parser.value(aprsIsOption), settings.aprsIsHost, settings.aprsIsPort)) {
      return fail(QStringLiteral("--aprs-is wants host:port, e.g. rotate.aprs2.net:14580"));
    }
  }
  // Not added to the live list: gpsd supplies the home position, so it must not become the source
  // of packets.
  if (parser.isSet(gpsdOption)) {
    settings.homeFollowsGpsd = true;
    if (!parseAddress(parser.value(gpsdOption), settings.gpsdHost, settings.gpsdPort)) {
      return fail(QStringLiteral("--gpsd wants host:port, e.g. 127.0.0.1:2947"));
    }
  }
  // The order is that of the checks above, not that of the command line: --aprs-is followed by
  // --kiss makes Kiss the source and leaves AprsIs in alsoHear. A single live option empties
  // alsoHear, replacing what the settings file had. Without any live option, this leaves both
  // fields alone.
  if (!live.isEmpty()) {
    settings.source = live.takeFirst();
    settings.alsoHear = live;
  }
  if (parser.isSet(callsignOption)) settings.callsign = parser.value(callsignOption).toUpper();
  if (parser.isSet(filterOption)) settings.filter = parser.value(filterOption);
  if (parser.isSet(passcodeOption)) settings.passcodeFile = parser.value(passcodeOption);
  if (parser.isSet(homeOption) && !parseHome(parser.value(homeOption), settings.home)) {
    return fail(QStringLiteral("--home wants latitude,longitude in decimal degrees, e.g. 51.05,-1.3"));
  }
  if (parser.isSet(tilesOption)) {
    const QString tiles = parser.value(tilesOption);
    // "none" only turns the tiles off and leaves the saved address as it was.
    settings.showTiles = tiles != QLatin1String("none");
    // An address equal to the saved one keeps the attribution saved with it; only a different one
    // may need a new credit.
    if (settings.showTiles && tiles != settings.tileUrl) {
      settings.tileUrl = tiles;
      // Another server's tiles are not OpenStreetMap's: name the server.
      const QString server = QUrl(tiles).host();
      if (!server.endsWith(QLatin1String("openstreetmap.org"))) {
        settings.tileAttribution = QStringLiteral("Tiles: %1").arg(server);
      }
    }
  }
  if (parser.isSet(expiryOption)) {
    settings.expiryMinutes = parser.value(expiryOption).toInt(&ok);
    if (!ok || settings.expiryMinutes <= 0) return fail(QStringLiteral("--expiry wants a number of minutes above 0"));
  }

  QString passcode;
  QString error;
  const bool hearsAprsIs =
      settings.source == FeedSettings::Source::AprsIs || settings.alsoHear.contains(FeedSettings::Source::AprsIs);
  // The passcode file is opened only when APRS-IS is heard, as the source or beside it. A file
  // that cannot be read does not stop the host: it reports the problem and carries on.
  if (hearsAprsIs && !settings.passcodeFile.isEmpty() && !readPasscodeFile(settings.passcodeFile, passcode, error)) {
    std::fprintf(stderr, "orvanta-host: %s Listening only.\n", qPrintable(error));
  }

  // Declared before the calls, the links, the feeds and the window, which are all given this
  // model, so that it is destroyed after them.
  HostModel model(settings.home, settings.expiryMinutes);
  // Text that is not a number reads as 0, and a negative count is raised to 0. A count of 250000
  // is cut to 100000, which still makes 200000 reports, as each step adds a station and an object.
  fillSynthetic(model, std::clamp(parser.value(syntheticOption).toInt(), 0, 100000));

  // The interface once; each link only carries it.
  HostCalls calls(model);
  // Only made here and not yet listening. Until listen() near the end of main there are no peers,
  // so signals raised meanwhile are dropped by broadcast().
  HostLinkService link(calls);
#ifdef ORVANTA_WITH_DBUS
  const bool localLink = parser.isSet(localLinkOption);
#else
  // Built without D-Bus, the host has no other way to serve add-ons, so the link is on whether or
  // not --local-link is given.
  const bool localLink = true;
#endif
  // Another host on the local link is found before this one starts its feeds.
  if (localLink && HostLinkService::answersAt(hostlink::serverName(), error)) return fail(error) - 1;
#ifdef ORVANTA_WITH_DBUS
  HostBusService service(calls, model);
  // Without a bus the host can go on only if the local link was asked for; otherwise no add-on
  // could reach it, and it exits.
  if (!service.registerOnBus(error)) {
    if (!localLink) return fail(error) - 1;
    std::fprintf(stderr, "orvanta-host: %s The local link alone serves.\n", qPrintable(error));
  }
#endif

  Feeds feeds(model);
  const bool waitReady = parser.isSet(waitReadyOption);
  if (!feeds.start(settings, passcode, waitReady, error)) return fail(error) - 1;

  // The add-on finds the host's program folder here and registers itself in
  // it. Installed, the host's own folder is not writable: it keeps one of the
  // user's.
  const QString programFolder = QString::fromStdString(
      chooseProgramFolder(QApplication::applicationDirPath().toStdString(), shippedProgramFolder().toStdString(),
                          userDataFolder(QStringLiteral("orvanta-host")).toStdString()));
  // The host's own folder already exists and needs no making. Any other choice is created along
  // with its missing parents, and an empty one goes to the warning below.
  if (programFolder == QApplication::applicationDirPath() ||
      (!programFolder.isEmpty() && QDir().mkpath(programFolder))) {
    // Saved on every start, with a closing separator and in the platform's own style: on Windows
    // "C:/Data/host" is stored as "C:\Data\host\".
    PlatformUserSettingsStore().saveSetting("Peak Systems", "UI-View32", "Program Folder",
                                            QDir::toNativeSeparators(programFolder + QLatin1Char('/')).toStdString());
  } else {
    std::fprintf(stderr, "orvanta-host: no folder of its own under the home folder (%s); add-ons cannot register\n",
                 qPrintable(programFolder));
  }

  HostWindow window(model, feeds);
  // The map reports to calls, which raises the interface's signal, and from there the local link
  // sends it to its peers. The map itself knows nothing of the links.
  QObject::connect(&window.map(), &MapView::mapRedrawn, &calls, &HostCalls::mapRedrawn);
  QObject::connect(&window.map(), &MapView::mapHasChanged, &calls, &HostCalls::mapHasChanged);
  // Returns false when the map refuses the address. The map is then given an empty source, so that
  // it does not go on showing tiles from an earlier one while the user is told it shows none.
  const auto applyTiles = [&window](const FeedSettings& s) {
    if (window.map().setTileSource(s.showTiles ? s.tileUrl : QString(), s.tileAttribution)) return true;
    window.map().setTileSource(QString(), QString());
    return false;
  };
  const QString badTiles = QStringLiteral(
      "The tile server must be an http or https address with {z}, {x} and {y}; "
      "the map shows no tiles.");
  if (!applyTiles(settings)) std::fprintf(stderr, "orvanta-host: %s\n", qPrintable(badTiles));

  // Captures main's locals by reference. They outlive every call, because the window raises this
  // while app.exec() runs and main returns only after that.
  QObject::connect(&window, &HostWindow::feedSettingsRequested, &window, [&] {
    FeedSettingsDialog dialog(settings, &window);
    if (dialog.exec() != QDialog::Accepted) return;
    settings = dialog.settings();
    settings.save();
    QString sessionPasscode = dialog.typedPasscode();
    QString problem;
    // A passcode typed in the dialog wins, and the file is read only when none was typed. If
    // reading fails, the user is warned and the feeds are started all the same.
    if (sessionPasscode.isEmpty() && !settings.passcodeFile.isEmpty() &&
        !readPasscodeFile(settings.passcodeFile, sessionPasscode, problem)) {
      QMessageBox::warning(&window, QStringLiteral("Orvanta Host"), problem + QStringLiteral("\nListening only."));
    }
    // Home and expiry are set before the feeds restart, so reports from the new feeds meet the new
    // values.
    model.setHome(settings.home);
    model.setExpiryMinutes(settings.expiryMinutes);
    if (!applyTiles(settings)) QMessageBox::warning(&window, QStringLiteral("Orvanta Host"), badTiles);
    // Passes false for waitReady: --wait-ready holds back only the replay begun at start-up, not
    // one the user has just asked for.
    if (!feeds.start(settings, sessionPasscode, false, problem)) {
      QMessageBox::warning(&window, QStringLiteral("Orvanta Host"), problem);
    }
  });

  // Every way out raises the closing event first and gives it time to leave.
  bool quitting = false;
  // Shared by the add-on's request, the window and the Unix signals. The flag lets the closing
  // event go out once, however many of these arrive during the wait.
  const auto quit = [&] {
    if (quitting) return;
    quitting = true;
    model.announceClosing();
    // exit(), not quit(): quit() asks the windows first, and ours turn that into this path.
    QTimer::singleShot(200, &app, [] { QCoreApplication::exit(0); });
  };
  QObject::connect(&calls, &HostCalls::quitRequested, &app, quit);
  QObject::connect(&window, &HostWindow::quitRequested, &app, quit);

#ifdef Q_OS_UNIX
  // The handlers go in last, once both ends and the notifier exist, so onSignal never writes to
  // -1. If the pair cannot be made, SIGTERM and SIGINT are left as they were.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    // Runs quit from the event loop, where Qt calls are allowed. The byte is not read, so the
    // notifier can fire again until the exit; the flag in quit ignores that.
    QObject::connect(notifier, &QSocketNotifier::activated, &app, quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
  }
#endif

  QTimer expiry;
  QObject::connect(&expiry, &QTimer::timeout, &model, &HostModel::expireStations);
  // With a look every 30 seconds, a station can outlast its expiry time by up to about half a
  // minute.
  expiry.start(30000);

  // Listening last: an add-on that connects is answered at once, not after
  // the window has been built.
  if (localLink && !link.listen(hostlink::serverName(), error)) return fail(error) - 1;
  // Only the showing is skipped. The window is built in any case, because its map raises the
  // signals connected above.
  if (!parser.isSet(noWindowOption)) window.show();
  return app.exec();
}
