#pragma once

// Talking to a real orvanta-host on the session bus from a test.

#include "hostlink/HostProtocol.h"
#include "TempDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <filesystem>
#include <string>

namespace orvanta::testing {

// A method call on the host and its reply's arguments (empty on failure).
inline QList<QVariant> callHost(const QString& method, const QList<QVariant>& arguments = {}) {
  QDBusMessage m =
      QDBusMessage::createMethodCall(hostlink::kBusService, hostlink::kBusPath, hostlink::kBusInterface, method);
  m.setArguments(arguments);
  return QDBusConnection::sessionBus().call(m, QDBus::Block, 3000).arguments();
}

// Waits until the host's name is on the bus (or gone, with `up` false).
inline bool waitForHostOnBus(bool up = true, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(hostlink::kBusService).value() == up)
      return true;
    QTest::qWait(20);
  }
  return false;
}

// A copy of orvanta-host in `folder`, for tests that run the add-on too: the
// add-on registers itself in the host's program folder, which must be the
// test's and never the build's.
inline QString hostIn(const std::string& folder) {
  const QString copy = QString::fromStdString(folder) + QStringLiteral("/orvanta-host");
  QFile::copy(QStringLiteral(ORVANTA_BIN "/orvanta-host"), copy);
  return copy;
}

// The add-on's folder for a test that runs it: its executable beside a
// catalogue of one row, that row's macro file (from beside the build's
// programs), its settings and its tracked stations.
inline void makeAddOnFolder(TempDir& folder, const std::string& macro, const std::string& catalogueRow,
                            const std::string& settings, const std::string& tracked) {
  namespace fs = std::filesystem;
  fs::copy_file(ORVANTA_BIN "/orvanta", folder.file("orvanta"));
  fs::copy_file(std::string(ORVANTA_BIN "/") + macro, folder.file(macro));
  folder.write("orvanta.mps", catalogueRow + "\r\n");
  folder.write("orvanta.ini", settings);
  folder.write("orvanta.sta", tracked);
}

// Waits until the add-on has finished starting: its last step tells the host it is ready.
inline bool waitForAddOnReady(int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    if (callHost(QStringLiteral("IsReady")).value(0).toBool()) return true;
    QTest::qWait(20);
  }
  return false;
}

}  // namespace orvanta::testing
