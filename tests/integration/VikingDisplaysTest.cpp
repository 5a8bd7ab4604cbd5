// Viking, a map program nobody here wrote, shown positions again and again
// through the keystroke core as a Display does, with the shipped macro's
// lines, and read back through Viking's own "copy centre" (Ctrl+H). On X11
// the X11 route types; under scripts/wayland-session.sh Viking runs as a
// native Wayland program and the Wayland route types (by hand for now: see
// bench/README.md). ORVANTA_VIKING_DISPLAYS sets how many (30).

#include "mapmacro/KeyNotation.h"
#include "mapmacro/KeyTyping.h"
#include "platform/wayland/WaylandKeyDriver.h"
#include "platform/x11/X11KeyDriver.h"

#include "../fakes/ChildProcess.h"
#include "../fakes/Pressed.h"
#include "../fakes/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace orvanta;

namespace {

const std::string kVikingTitle = "Untitled - Viking";

bool onWayland() { return !qEnvironmentVariableIsSet("DISPLAY") && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"); }

std::vector<KeyAction> keysOf(const std::string& line) {
  return std::get<std::vector<KeyAction>>(parseKeyNotation(line));
}

}  // namespace

class VikingDisplaysTest : public QObject {
  Q_OBJECT

  testing::TempDir home_;
  QProcess viking_;
  std::unique_ptr<KeyDriver> driver_;
  std::unique_ptr<KeyTyping> typing_;

  QString clipboard() {
    QProcess paste;
    if (onWayland()) {
      paste.start("wl-paste", {"--no-newline"});
    } else {
      paste.start("xclip", {"-o", "-selection", "clipboard"});
    }
    paste.waitForFinished(3000);
    return QString::fromUtf8(paste.readAllStandardOutput()).trimmed();
  }

  // Viking's view centre, as its Ctrl+H puts it on the clipboard.
  QString vikingCentre() {
    if (!typing_->activateWindow(kVikingTitle, testing::pressed())) return QStringLiteral("(no Viking window)");
    if (const auto error = typing_->sendKeys(keysOf("^h"))) return QString::fromStdString(*error);
    QString text;
    // The clipboard is the program's to fill, after it has read the keys.
    QElapsedTimer waited;
    waited.start();
    do {
      text = clipboard();
    } while (!text.contains(QLatin1Char(' ')) && waited.elapsed() < 3000);
    return text;
  }

 private slots:
  void initTestCase() {
    if (!qEnvironmentVariableIsSet("DISPLAY") && !onWayland()) QSKIP("needs an X display or a Wayland desktop");
    if (QStandardPaths::findExecutable("viking").isEmpty()) QSKIP("needs Viking (Debian package viking)");
    if (onWayland() && QStandardPaths::findExecutable("wl-paste").isEmpty()) QSKIP("needs wl-clipboard");
    if (onWayland()) {
      auto wayland = std::make_unique<WaylandKeyDriver>();
      if (!wayland->isAvailable()) QSKIP(qPrintable(QString::fromStdString(wayland->unavailableReason())));
      driver_ = std::move(wayland);
    } else {
      driver_ = std::make_unique<X11KeyDriver>();
    }
    typing_ = std::make_unique<KeyTyping>(*driver_);

    QDir().mkpath(QString::fromStdString(home_.path()) + "/.config/viking");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home_.path()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home_.path()) + "/.config");
    if (onWayland()) env.insert("GDK_BACKEND", "wayland");
    viking_.setProcessEnvironment(env);
    viking_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    testing::endWithParent(viking_);
    viking_.start("viking", {});
    QTRY_VERIFY_WITH_TIMEOUT(!typing_->findWindows(kVikingTitle).empty(), 20000);
    // Ready once it answers its own keys: the centre of the empty view.
    QTRY_VERIFY_WITH_TIMEOUT(vikingCentre().contains(QLatin1Char(' ')), 20000);
  }

  // Before: natively on sway, 7 of 30 displays left Viking where it was:
  // the coordinates went to the main window before the "Go to Lat/Lon"
  // window Alt+V, G opens had come.
  void everyDisplayCentresViking() {
    const int displays = qEnvironmentVariableIsSet("ORVANTA_VIKING_DISPLAYS")
                             ? qEnvironmentVariableIntValue("ORVANTA_VIKING_DISPLAYS")
                             : 30;
    int centred = 0;
    QStringList missed;
    for (int i = 0; i < displays; ++i) {
      const QString latitude = QString::number(50.0 + i * 0.125, 'f', 6);
      const QString longitude = QString::number(-3.0 - i * 0.25, 'f', 6);
      QVERIFY(typing_->activateWindow(kVikingTitle, testing::pressed()));
      const auto first = typing_->sendKeys(keysOf("%vg"));
      QVERIFY2(!first, first ? first->c_str() : "");
      QCoreApplication::processEvents();  // DOEVENTS
      const auto second =
          typing_->sendKeys(keysOf("{TAB}" + latitude.toStdString() + "{TAB}" + longitude.toStdString() + "{ENTER}"));
      QVERIFY2(!second, second ? second->c_str() : "");
      const QString centre = vikingCentre();
      if (centre == latitude + " " + longitude) {
        ++centred;
      } else {
        missed << QStringLiteral("%1 %2 showed %3").arg(latitude, longitude, centre);
      }
    }
    qInfo("%d of %d displays centred Viking", centred, displays);
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join("; ")));
  }

  void cleanupTestCase() {
    viking_.kill();
    viking_.waitForFinished(3000);
  }
};

QTEST_GUILESS_MAIN(VikingDisplaysTest)
#include "VikingDisplaysTest.moc"
