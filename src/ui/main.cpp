// orvanta: the add-on. It needs the station host running on the session bus.

#include "app/AddOn.h"
#include "host/dbus/DBusHostClient.h"
#include "platform/qt/QtServices.h"
#include "platform/qt/QtUserSettingsStore.h"
#include "platform/x11/X11MapWindowDriver.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("orvanta"));
  QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
  // The add-on lives on in the notification area when its window hides.
  QApplication::setQuitOnLastWindowClosed(false);

  orvanta::DBusHostClient host;
  if (!host.isConnected()) {
    QMessageBox::critical(nullptr, QString::fromUtf8(orvanta::kApplicationTitle),
                          host.lastError() +
                              QStringLiteral("\n\nStart the station host first, then Orvanta again:\n"
                                             "    orvanta-host &\n"
                                             "or, from the source folder, scripts/run.sh to start both."));
    return 1;
  }

  orvanta::QtDialogs dialogs;
  orvanta::QtEventLoop eventLoop;
  orvanta::QtTimerFactory timers;
  orvanta::QtUserSettingsStore userSettings;
  orvanta::QtHelpViewer help;
  orvanta::X11MapWindowDriver mapWindow;
  orvanta::QtClock clock;
  orvanta::QtRegionalFormats regional;
  orvanta::QtClipboard clipboard;
  orvanta::MainWindow window;
  dialogs.setParent(&window);

  orvanta::AddOn& addOn = window.createAddOn(
      {host, dialogs, eventLoop, timers, userSettings, help, window, mapWindow, clock, regional, clipboard},
      QApplication::applicationDirPath().toStdString());
  if (!addOn.Form_Load()) return 1;
  return app.exec();
}
