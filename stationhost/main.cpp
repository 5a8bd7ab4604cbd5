// orvanta-host: the station host. It hears APRS position reports, keeps the
// heard stations, shows them on its map and serves the add-on on the session bus.

#include "HostBusService.h"
#include "HostModel.h"
#include "HostWindow.h"
#include "MapView.h"
#include "ReplayFeed.h"
#include "platform/qt/QtUserSettingsStore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvanta;
using namespace orvanta::host;

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

bool parseHome(const QString& text, HomePosition& home) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 2) return false;
  bool okLat = false;
  bool okLon = false;
  home.latitude = parts[0].trimmed().toDouble(&okLat);
  home.longitude = parts[1].trimmed().toDouble(&okLon);
  return okLat && okLon && std::abs(home.latitude) <= 90 && std::abs(home.longitude) <= 180;
}

// Many stations and objects at once, for measuring the add-on's list reload.
void fillSynthetic(HostModel& model, int count) {
  const std::int64_t now = QDateTime::currentSecsSinceEpoch();
  for (int i = 0; i < count; ++i) {
    for (const auto kind : {aprs::PositionReport::Kind::Station, aprs::PositionReport::Kind::Object}) {
      aprs::PositionReport r;
      r.kind = kind;
      r.name = QStringLiteral("%1%2").arg(kind == aprs::PositionReport::Kind::Station ? "S" : "OB").arg(i, 6, 10, QLatin1Char('0')).toStdString();
      r.latitude = 50.0 + (i % 1000) / 500.0;
      r.longitude = -3.0 + (i / 1000) / 10.0;
      model.storeForFilling().apply(r, now);
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("orvanta-host"));
  QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
  QApplication::setQuitOnLastWindowClosed(false);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The Orvanta station host."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QString defaultFeed = QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("demo-feed.txt"));
  QCommandLineOption feedOption(QStringLiteral("feed"), QStringLiteral("Packet file to replay (default: %1).").arg(defaultFeed),
                                QStringLiteral("file"), defaultFeed);
  QCommandLineOption intervalOption(QStringLiteral("interval"), QStringLiteral("Milliseconds between replayed packets (default 1500)."),
                                    QStringLiteral("ms"), QStringLiteral("1500"));
  QCommandLineOption loopOption(QStringLiteral("loop"), QStringLiteral("Start the packet file again at its end."));
  QCommandLineOption homeOption(QStringLiteral("home"), QStringLiteral("Home position for distances (default 51.05,-1.3)."),
                                QStringLiteral("lat,lon"), QStringLiteral("51.05,-1.3"));
  QCommandLineOption expiryOption(QStringLiteral("expiry"), QStringLiteral("Minutes after which an unheard station is removed (default 120)."),
                                  QStringLiteral("minutes"), QStringLiteral("120"));
  QCommandLineOption waitReadyOption(QStringLiteral("wait-ready"), QStringLiteral("Start the replay when the add-on reports ready."));
  QCommandLineOption syntheticOption(QStringLiteral("synthetic"), QStringLiteral("Fill the lists with this many made-up stations and objects."),
                                     QStringLiteral("count"), QStringLiteral("0"));
  QCommandLineOption noWindowOption(QStringLiteral("no-window"), QStringLiteral("Run without showing the window."));
  parser.addOptions({feedOption, intervalOption, loopOption, homeOption, expiryOption, waitReadyOption, syntheticOption,
                     noWindowOption});
  parser.process(app);

  HomePosition home;
  if (!parseHome(parser.value(homeOption), home)) {
    std::fprintf(stderr, "orvanta-host: --home wants latitude,longitude in decimal degrees, e.g. 51.05,-1.3\n");
    return 2;
  }
  bool ok = false;
  const int intervalMs = parser.value(intervalOption).toInt(&ok);
  if (!ok || intervalMs < 0) {
    std::fprintf(stderr, "orvanta-host: --interval wants a number of milliseconds\n");
    return 2;
  }
  const int expiryMinutes = parser.value(expiryOption).toInt(&ok);
  if (!ok || expiryMinutes <= 0) {
    std::fprintf(stderr, "orvanta-host: --expiry wants a number of minutes above 0\n");
    return 2;
  }

  HostModel model(home, expiryMinutes);
  fillSynthetic(model, std::clamp(parser.value(syntheticOption).toInt(), 0, 100000));

  ReplayFeed feed(intervalMs, parser.isSet(loopOption));
  QString error;
  const bool haveFeed = parser.value(feedOption) != QLatin1String("none");
  if (haveFeed && !feed.load(parser.value(feedOption), error)) {
    std::fprintf(stderr, "orvanta-host: %s\n", qPrintable(error));
    return 1;
  }
  QObject::connect(&feed, &ReplayFeed::packet, &model, &HostModel::ingest);

  HostBusService service(model);
  if (!service.registerOnBus(error)) {
    std::fprintf(stderr, "orvanta-host: %s\n", qPrintable(error));
    return 1;
  }

  // The add-on finds the host's program folder here and registers itself in it.
  QtUserSettingsStore().saveSetting("Peak Systems", "UI-View32", "Program Folder",
                                    (QApplication::applicationDirPath() + QDir::separator()).toStdString());

  HostWindow window(model, haveFeed ? &feed : nullptr);
  QObject::connect(&window.map(), &MapView::mapRedrawn, &service, &HostBusService::MapRedrawn);
  QObject::connect(&window.map(), &MapView::mapHasChanged, &service, &HostBusService::MapHasChanged);

  // Every way out raises the closing event first and gives it time to leave.
  bool quitting = false;
  const auto quit = [&] {
    if (quitting) return;
    quitting = true;
    model.announceClosing();
    // exit(), not quit(): quit() asks the windows first, and ours turn that into this path.
    QTimer::singleShot(200, &app, [] { QCoreApplication::exit(0); });
  };
  QObject::connect(&service, &HostBusService::quitRequested, &app, quit);
  QObject::connect(&window, &HostWindow::quitRequested, &app, quit);

  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
  }

  QTimer expiry;
  QObject::connect(&expiry, &QTimer::timeout, &model, &HostModel::expireStations);
  expiry.start(30000);

  if (parser.isSet(waitReadyOption)) {
    QObject::connect(&model, &HostModel::readyChanged, &feed, [&feed](bool ready) {
      if (ready && !feed.isRunning()) feed.start();
    });
  } else {
    feed.start();
  }

  if (!parser.isSet(noWindowOption)) window.show();
  return app.exec();
}
