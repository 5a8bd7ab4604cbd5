/*
 * Creates the application object and locates shipped files and the user's data folder. The lookups
 * of shipped files start from the running program's folder, which Qt knows only once
 * makeApplication() has built its object. asksForTextOnly() reads the raw arguments because it
 * decides which kind of object that is.
 */
#include "platform/qt/Installation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <string_view>

namespace orvanta {

namespace {

// A program in /opt/x/bin gives /opt/x/share/orvanta; the folder may not exist.
QString installedDataFolder() {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvanta"));
}

}  // namespace

bool asksForTextOnly(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    // Whole arguments only: "-hv" does not match.
    const std::string_view a = argv[i];
    if (a == "-h" || a == "--help" || a == "--help-all" || a == "-v" || a == "--version") return true;
  }
  return false;
}

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char* argv[], const QString& program,
                                                  const QString& desktopEntry) {
  std::unique_ptr<QCoreApplication> application;
  if (asksForTextOnly(argc, argv)) {
    application = std::make_unique<QCoreApplication>(argc, argv);
  } else {
    application = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(desktopEntry);
  }
  QCoreApplication::setApplicationName(program);
  QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
  return application;
}

QString shippedProgramFolder() {
  const QString folder = installedDataFolder() + QStringLiteral("/program-folder");
  return QFileInfo(folder).isDir() ? folder : QString();
}

QString shippedFile(const QString& name) {
  const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
  // The copy beside the program wins over an installed one.
  if (QFileInfo::exists(beside)) return beside;
  const QString installed = QDir(installedDataFolder()).filePath(name);
  return QFileInfo::exists(installed) ? installed : beside;
}

// Only names the folder; it is not created here.
QString userDataFolder(const QString& program) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return {};
#ifdef Q_OS_WIN
  // Named as the Start menu names the program, as Windows programs do.
  QString name = program;
  name.replace(QLatin1Char('-'), QLatin1Char(' '));
  // A letter is raised at the start or after a space: "orvanta host" becomes "Orvanta Host".
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (i == 0 || name[i - 1] == QLatin1Char(' ')) name[i] = name[i].toUpper();
  }
  return data + QLatin1Char('/') + name;
#else
  return data + QLatin1Char('/') + program;
#endif
}

}  // namespace orvanta
