// A person typing in another program while tracked stations beacon: the
// add-on, the host and the demo map as they run, and a person at the same
// desktop who types as the add-on does (on X11 through XTest, on a wlroots
// desktop through a virtual keyboard of their own), so only the add-on's own
// bookkeeping can tell the two apart. Whatever the person's rhythm, every key
// of theirs reaches their window in order, nothing of theirs reaches the map,
// every position the map shows is one the host heard, and each station ends
// where it last was. Under scripts/wayland-session.sh it runs on sway or
// KWin; under tests/windows/user-at-work.sh the add-on, the host, the map and
// the person's editor are the Windows programs under wine.

#include "XUser.h"
#include "mapmacro/KeyTyping.h"
#include "platform/wayland/WaylandKeyDriver.h"
#include "platform/x11/X11MapWindowDriver.h"

#include "../fakes/Pressed.h"
#include "../fakes/ChildProcess.h"
#include "../fakes/HostOnBus.h"
#include "../fakes/ReportingProgram.h"
#include "../fakes/TempDir.h"

#include <QDBusConnection>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <random>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

using namespace orvanta;
using testing::reportedLines;

namespace {

const char* const kStations[] = {"QH1AAA-9", "QH1BBB-7", "QH1CCC"};
// Each station keeps its own meridian; its latitude moves 0.01 degrees a beacon.
const char* const kLongitudes[] = {"00007.50W", "00015.00W", "00022.50W"};
const char* const kDecimalLongitudes[] = {"-0.125", "-0.25", "-0.375"};

const std::string kShortMacro =
    "^a$strDecLatSign$$strDecLatDegree$.$strDecLatFractional$ $strDecLonSign$$strDecLonDegree$.$strDecLonFractional$ "
    "$callsign${ENTER}\r\n";
// Six runs of keys: a person's key is likely to come in the middle of it.
const std::string kLongMacro = "^a$strDecLatSign$$strDecLatDegree$.$strDecLatFractional$" + std::string(160, ' ') +
                               "$strDecLonSign$$strDecLonDegree$.$strDecLonFractional$ $callsign${ENTER}\r\n";

// What the person does, in ms from the row's start.
struct Script {
  std::vector<int> keys;
  std::vector<int> beacons;  // each beacon moves the next station in turn
  int length = 0;
};

// Bursts of five keys, each followed by one of `pauses`; a beacon every 300 ms throughout.
Script bursts(std::initializer_list<int> pauses) {
  Script s;
  int at = 0;
  for (const int pause : pauses) {
    for (int k = 0; k < 5; ++k, at += 90) s.keys.push_back(at);
    at += pause - 90;
  }
  s.length = at;
  for (int t = 50; t < s.length; t += 300) s.beacons.push_back(t);
  return s;
}

// The person at the keyboard, typing into whatever has the focus.
class Person {
 public:
  virtual ~Person() = default;
  // False when the key could not be typed where the person was.
  virtual bool type(char c) = 0;
  // The window that has the focus, where the person can tell.
  virtual std::optional<unsigned long> focus() { return std::nullopt; }
};

class XPerson : public Person {
 public:
  bool type(char c) override {
    user_.type(c);
    return true;
  }
  std::optional<unsigned long> focus() override { return user_.focus(); }

 private:
  XUser user_;
};

// At a Windows keyboard: a program of the test's own under wine presses the
// keys into whatever has the foreground, as a keyboard does. (Keys through
// the X display would follow the X focus, which wine moves after its own.)
class WindowsPerson : public Person {
 public:
  WindowsPerson() {
    testing::endWithParent(typist_);
    typist_.start(qEnvironmentVariable("ORVANTA_WINE"), {qEnvironmentVariable("ORVANTA_WINDOWS_TYPIST")});
  }
  bool started() { return typist_.waitForStarted(5000); }
  bool type(char c) override { return typist_.write(&c, 1) == 1 && typist_.waitForBytesWritten(5000); }
  std::optional<unsigned long> focus() override {
    typist_.write("?");
    while (!typist_.canReadLine()) {
      if (!typist_.waitForReadyRead(5000)) return std::nullopt;
    }
    return typist_.readLine().trimmed().toULong(nullptr, 16);
  }

 private:
  QProcess typist_;
};

// A Wayland desktop has no way to type into whatever has the focus: the
// person types into the editor, and a focus taken from it refuses the key.
class WaylandPerson : public Person {
 public:
  bool type(char c) override {
    const auto refused = typing_.sendKeys({KeyAction::text(static_cast<unsigned char>(c))});
    if (refused) qWarning("the person's key was refused: %s", refused->c_str());
    return !refused;
  }
  bool atWork() { return typing_.activateWindow("Notes - Editor", testing::pressed()); }
  bool sees(const std::string& title) const { return !typing_.findWindows(title).empty(); }

 private:
  WaylandKeyDriver driver_;
  KeyTyping typing_{driver_};
};

bool onWayland() { return !qEnvironmentVariableIsSet("DISPLAY") && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"); }

// The folder of the Windows programs, when they are the ones to run (with
// wine at ORVANTA_WINE and the person's editor at ORVANTA_WINDOWS_KEY_TARGET).
QString windowsPrograms() { return qEnvironmentVariable("ORVANTA_WINDOWS_PROGRAMS"); }
bool onWindows() { return !windowsPrograms().isEmpty(); }

// Where the desktop trusts the add-on to type (KWin names it), else a fresh folder.
testing::TempDir addOnFolder() {
  const QString trusted = qEnvironmentVariable("ORVANTA_TRUSTED_FOLDER");
  if (trusted.isEmpty()) return testing::TempDir();
  return testing::TempDir(testing::TempDir::Given{}, trusted.toStdString());
}

}  // namespace

class UserAtWorkTest : public QObject {
  Q_OBJECT

  testing::TempDir app_ = addOnFolder();
  testing::TempDir hostDir_;
  QProcess editor_;
  QProcess map_;
  QProcess host_;
  QProcess addOn_;
  QTcpServer server_;
  QTcpSocket* feed_ = nullptr;
  QByteArray editorOutput_;
  QString editorReport_;  // the Win32 editor's
  QByteArray mapOutput_;
  std::unique_ptr<Person> person_;
  // What the person has typed so far, and every position each station was heard at.
  QString typed_;
  int beacons_ = 0;
  std::map<QString, std::set<QString>> heard_;
  std::map<QString, QString> latest_;

  void beacon() {
    const int station = beacons_ % 3;
    const int step = ++beacons_ / 3 + 1;
    // 0.6 minutes a step: a whole number of hundredths of a degree.
    const int hundredthsOfMinutes = 60 * step;
    const QByteArray latitude = QStringLiteral("%1%2.%3N")
                                    .arg(50 + hundredthsOfMinutes / 6000)
                                    .arg(hundredthsOfMinutes % 6000 / 100, 2, 10, QLatin1Char('0'))
                                    .arg(hundredthsOfMinutes % 100, 2, 10, QLatin1Char('0'))
                                    .toLatin1();
    feed_->write(QByteArray(kStations[station]) + ">APRS:=" + latitude + "/" + kLongitudes[station] + ">090/030\r\n");
    feed_->flush();
    // A whole degree is written with four places.
    QString latitudeShown = QString::number(50 + step / 100.0, 'g', 7);
    if (!latitudeShown.contains(QLatin1Char('.'))) latitudeShown += ".0000";
    const QString shown = latitudeShown + " " + kDecimalLongitudes[station];
    heard_[kStations[station]].insert(shown);
    latest_[kStations[station]] = shown;
  }

  // Every map line is a position the host heard, and the map has each
  // station where it last was.
  bool mapIsCurrent() {
    std::map<QString, QString> last;
    for (const QString& line : reportedLines(map_, mapOutput_)) {
      const QStringList parts = line.split(QLatin1Char(' '));
      if (parts.size() != 4 || parts[0] != "goto") return false;
      last[parts[3]] = parts[1] + " " + parts[2];
    }
    return last == latest_;
  }

  // Waits up to `ms` for the map to be current.
  bool mapBecomesCurrent(int ms = 10000) {
    QElapsedTimer waited;
    waited.start();
    while (!mapIsCurrent()) {
      if (waited.elapsed() >= ms) return false;
      QTest::qWait(10);
    }
    return true;
  }

  void checkMapLines() {
    for (const QString& line : reportedLines(map_, mapOutput_)) {
      const QStringList parts = line.split(QLatin1Char(' '));
      QVERIFY2(parts.size() == 4 && parts[0] == "goto", qPrintable("not a position: " + line));
      QVERIFY2(heard_[parts[3]].count(parts[1] + " " + parts[2]), qPrintable("a position nobody sent: " + line));
    }
  }

  QStringList editorLines() {
    if (!onWindows()) return reportedLines(editor_, editorOutput_);
    QFile report(editorReport_);
    if (!report.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(report.readAll()).remove(QLatin1Char('\r')).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // One of the programs, the Windows one under wine when those run.
  void start(QProcess& process, const QString& program, QStringList arguments) {
    if (!onWindows()) return process.start(program, arguments);
    arguments.prepend(program);
    process.setWorkingDirectory(QString::fromStdString(app_.path()));
    process.start(qEnvironmentVariable("ORVANTA_WINE"), arguments);
  }
  QString program(const char* name) const {
    return QString::fromStdString(app_.file(name)) + (onWindows() ? ".exe" : "");
  }

  // What the editor's main window got, as text; anything else in brackets.
  QString editorText() {
    QString text;
    for (const QString& line : editorLines()) text += line.startsWith("main ") ? line.mid(5) : "[" + line + "]";
    return text;
  }

 private slots:
  void initTestCase() {
    if (!qEnvironmentVariableIsSet("DISPLAY") && !onWayland()) QSKIP("needs an X display or a Wayland desktop");
    // Programs under wine speak to each other over the host's local link.
    if (!onWindows() && !QDBusConnection::sessionBus().isConnected()) QSKIP("needs a D-Bus session bus");
    const std::string catalogue = "demo-map.mac|Orvanta Demo Map|Orvanta Demo Map", settings = "MAP=1\r\n",
                      tracked = "QH1AAA-9\r\nQH1BBB-7\r\nQH1CCC\r\n";
    if (onWindows()) {
      // The programs, their DLLs and the demo macro, all in one folder as installed.
      std::filesystem::copy(
          windowsPrograms().toStdString(), app_.path(),
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
      app_.write("orvanta.mps", catalogue + "\r\n");
      app_.write("orvanta.ini", settings);
      app_.write("orvanta.sta", tracked);
    } else {
      testing::makeAddOnFolder(app_, "demo-map.mac", catalogue, settings, tracked);
    }
    // Wine may take its time over a first start in a fresh prefix.
    const int startLimit = onWindows() ? 60000 : 10000;
    for (QProcess* p : {&editor_, &map_, &host_, &addOn_}) testing::endWithParent(*p);
    if (onWayland()) {
      for (QProcess* p : {&editor_, &map_, &addOn_}) p->setProcessEnvironment(testing::waylandOnly());
      QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
      offscreen.insert("QT_QPA_PLATFORM", "offscreen");
      host_.setProcessEnvironment(offscreen);
    }
    if (onWindows()) {
      start(map_, program("orvanta-demo-map"), {});
    } else {
      start(editor_, ORVANTA_KEY_TARGET, {"Notes - Editor"});
      start(map_, ORVANTA_BIN "/orvanta-demo-map", {});
      QVERIFY(editor_.waitForReadyRead(startLimit));
    }
    QVERIFY(map_.waitForReadyRead(startLimit));

    // The host hears an APRS-IS server of the test's own, which sends
    // packets when the test says.
    QVERIFY(server_.listen(QHostAddress::LocalHost));
    host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start(
        host_, onWindows() ? program("orvanta-host") : testing::hostIn(hostDir_.path()),
        {"--aprs-is", QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()), "--callsign", "N0CALL", "--no-window"});
    if (!onWindows()) QVERIFY2(testing::waitForHostOnBus(), "orvanta-host did not come up");
    QTRY_VERIFY_WITH_TIMEOUT(server_.hasPendingConnections(), startLimit);
    feed_ = server_.nextPendingConnection();
    feed_->write("# test server\r\n");
    addOn_.setProcessChannelMode(QProcess::ForwardedChannels);
    start(addOn_, program("orvanta"), {});
    QVERIFY(addOn_.waitForStarted(5000));
    if (onWindows()) {
      // No bus to ask: the add-on is up once it shows the stations as they
      // move (what it heard before it was up is not a move).
      QElapsedTimer waited;
      waited.start();
      do {
        for (int i = 0; i < 3; ++i) beacon();
      } while (!mapBecomesCurrent(3000) && waited.elapsed() < startLimit);
      QVERIFY2(mapIsCurrent(), "the add-on did not show the tracked stations");
    } else {
      QVERIFY(testing::waitForAddOnReady());
    }
    // The person is at work in the editor.
    if (onWindows()) {
      // Wine takes a window for the person's only when it activates it
      // itself (a window manager's focus alone does not move its keys):
      // the editor comes up last, in front.
      editorReport_ = QString::fromStdString(app_.file("editor.txt"));
      // Wine's drive Z: is the root folder.
      start(editor_, qEnvironmentVariable("ORVANTA_WINDOWS_KEY_TARGET"), {"Z:" + editorReport_, "Notes - Editor"});
      QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(editorReport_ + ".ready"), startLimit);
      auto person = std::make_unique<WindowsPerson>();
      QVERIFY(person->started());
      person_ = std::move(person);
    } else if (onWayland()) {
      // The add-on says it is ready before its window is on the desktop,
      // which gives a new window the focus: the person goes to work after.
      auto person = std::make_unique<WaylandPerson>();
      QTRY_VERIFY_WITH_TIMEOUT(person->sees(kApplicationTitle), startLimit);
      QVERIFY(person->atWork());
      // A person types once their editor shows it has the focus: a slow one
      // (a sanitizer build) lets a key go by before it has taken the focus
      // in. One key at a time until the editor shows one; what it shows is
      // what the person has typed.
      QElapsedTimer ready;
      ready.start();
      while (editorText().isEmpty() && ready.elapsed() < startLimit) {
        QVERIFY(person->type('z'));
        QElapsedTimer shown;
        shown.start();
        while (editorText().isEmpty() && shown.elapsed() < 2000) QTest::qWait(10);
      }
      QVERIFY2(!editorText().isEmpty(), "the person's editor never took a key");
      typed_ = editorText();
      person_ = std::move(person);
    } else {
      X11MapWindowDriver desk;
      QTRY_VERIFY_WITH_TIMEOUT(!desk.findWindows(kApplicationTitle).empty(), startLimit);
      QVERIFY(desk.activateWindow("Notes - Editor", orvanta::testing::pressed()));
      person_ = std::make_unique<XPerson>();
    }
  }

  void everyKeyReachesThePersonsWindowAndEveryPositionTheMap_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("pauses straddling the quiet time") << 0;
    QTest::newRow("typing without a pause, then stopping") << 1;
    QTest::newRow("a long line typed while the person types") << 2;
    QTest::newRow("a station moves just before the person types again") << 3;
  }

  // Before: 6 of 73 displays began just as the person typed again; a key
  // of theirs landed among the map's digits and 4 of theirs were lost.
  void everyKeyReachesThePersonsWindowAndEveryPositionTheMap() {
    QFETCH(int, row);
    // Nothing on Wayland can hold a key of the person's: a display that
    // begins just as they type again can take it. Only their work itself
    // holds displays back there.
    if (onWayland() && row != 1) QSKIP("a Wayland desktop lets no program hold the person's keys");
    Script script;
    if (row == 0) script = bursts({1600, 2010, 2040, 2070, 2100, 2130, 2160, 2190, 2220, 2600});
    if (row == 1) {
      for (int at = 0; at < 3000; at += 100) script.keys.push_back(at);
      script.length = 3000;
      for (int t = 50; t < script.length; t += 300) script.beacons.push_back(t);
    }
    if (row == 2) script = bursts({2000, 2100, 2200, 1950});
    if (row == 3) {
      // After a pause long enough for a display to begin at once, a beacon;
      // the person types again the moment the map comes forward, so the
      // display meets them on its way. No beacon comes after the last.
      int at = 0;
      for (int cycle = 0; cycle < 4; ++cycle) {
        for (int k = 0; k < 5; ++k, at += 90) script.keys.push_back(at);
        at += 2100 - 90;
        script.beacons.push_back(at);
        at += 1;
      }
      for (int k = 0; k < 5; ++k, at += 90) script.keys.push_back(at);
      script.length = at;
    }
    app_.write("demo-map.mac", row == 2 || row == 3 ? kLongMacro : kShortMacro);

    struct Step {
      int at;
      bool key;
    };
    std::vector<Step> steps;
    for (const int at : script.keys) steps.push_back({at, true});
    for (const int at : script.beacons) steps.push_back({at, false});
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
    const auto mapShown = reportedLines(map_, mapOutput_).size();
    QElapsedTimer clock;
    clock.start();
    qint64 lastKey = 0;
    // The steps after a beacon that waits for the map to come forward follow it by as long.
    qint64 shift = 0;
    const bool seesFocus = person_->focus().has_value();
    for (const Step& step : steps) {
      const qint64 wait = step.at + shift - clock.elapsed();
      if (wait > 0) QTest::qWait(static_cast<int>(wait));
      if (step.key) {
        const char c = static_cast<char>('a' + typed_.size() % 25);
        QVERIFY2(person_->type(c), "the person's window lost the focus while they typed");
        typed_ += QLatin1Char(c);
        lastKey = clock.elapsed();
      } else {
        const auto shownBefore = reportedLines(map_, mapOutput_).size();
        beacon();
        if (row == 3 && seesFocus) {
          // On a busy machine the whole display may be over before a look
          // sees the map in front: its line on the map says so.
          const auto before = person_->focus();
          const auto cameForward = [&] {
            return person_->focus() != before || reportedLines(map_, mapOutput_).size() > shownBefore;
          };
          QElapsedTimer forward;
          forward.start();
          while (!cameForward() && forward.elapsed() < 10000) QTest::qWait(1);
          QVERIFY2(cameForward(), "the map never came forward");
          shift += forward.elapsed();
        }
      }
    }

    // The person has stopped: within a pause the map is current (the
    // programs under wine with the cores busy take seconds over a display).
    if (!mapBecomesCurrent(onWindows() ? 30000 : 10000)) {
      QString latest;
      for (const auto& [call, where] : latest_) latest += call + " " + where + "; ";
      QFAIL(qPrintable("the map did not become current: it showed " +
                       reportedLines(map_, mapOutput_).mid(mapShown).join("; ") + " where the latest were " + latest +
                       "; the person typed " + typed_ + ", their window got " + editorText()));
    }
    qInfo("%s: the map was current %lld ms after the person's last key", QTest::currentDataTag(),
          clock.elapsed() - lastKey);
    checkMapLines();
    QTRY_COMPARE_WITH_TIMEOUT(editorText(), typed_, 5000);

    // The focus is the person's: their next key goes to their window.
    QVERIFY(person_->type('z'));
    typed_ += QLatin1Char('z');
    QTRY_COMPARE_WITH_TIMEOUT(editorText(), typed_, 5000);
  }

  // Measured, not judged: with ORVANTA_SOAK_SECONDS set (bench/person-at-work.sh),
  // a person types in bursts with pauses of 1.5 to 3.5 s for that long
  // while the stations beacon, and the figures are printed.
  void anEveningOfTyping() {
    const int seconds = qEnvironmentVariableIntValue("ORVANTA_SOAK_SECONDS");
    if (seconds <= 0) QSKIP("a measurement: set ORVANTA_SOAK_SECONDS");
    app_.write("demo-map.mac", kShortMacro);
    const QString typedBefore = typed_;
    const auto editorBefore = editorLines().size();
    const auto mapBefore = reportedLines(map_, mapOutput_).size();
    std::mt19937 random(40);
    std::uniform_int_distribution<int> burst(3, 8), pause(1500, 3500);
    std::vector<qint64> toCurrent;
    int pauses = 0, longPauses = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 nextBeacon = 50;
    const auto idleUntil = [&](qint64 until, qint64 lastKey, bool measure) {
      bool seen = !measure;
      while (clock.elapsed() < until) {
        if (clock.elapsed() >= nextBeacon) {
          beacon();
          nextBeacon += 300;
        }
        if (!seen && mapIsCurrent()) {
          seen = true;
          toCurrent.push_back(clock.elapsed() - lastKey);
        }
        QTest::qWait(5);
      }
    };
    while (clock.elapsed() < seconds * 1000LL) {
      for (int k = burst(random); k > 0; --k) {
        const char c = static_cast<char>('a' + typed_.size() % 25);
        QVERIFY(person_->type(c));
        typed_ += QLatin1Char(c);
        idleUntil(clock.elapsed() + 90, 0, false);
      }
      const qint64 lastKey = clock.elapsed();
      const int p = pause(random);
      ++pauses;
      longPauses += p >= 2500;
      idleUntil(lastKey + p, lastKey, true);
    }
    const bool currentAtTheEnd = mapBecomesCurrent();
    QTest::qWait(500);

    // Characters the person's window got in order, of those typed: the longest common run.
    QString got;
    for (const QString& line : editorLines().mid(editorBefore)) got += line.back();
    const QString sent = typed_.mid(typedBefore.size());
    std::vector<int> row(static_cast<std::size_t>(got.size()) + 1), previous(row.size());
    for (const QChar c : sent) {
      std::swap(row, previous);
      for (qsizetype j = 1; j <= got.size(); ++j) {
        row[j] = c == got[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], row[j - 1]);
      }
    }
    const int kept = row.back();
    int wrong = 0, lines = 0;
    for (const QString& line : reportedLines(map_, mapOutput_).mid(mapBefore)) {
      const QStringList parts = line.split(QLatin1Char(' '));
      ++lines;
      if (parts.size() == 4 && parts[0] == "goto" && heard_[parts[3]].count(parts[1] + " " + parts[2])) continue;
      if (++wrong <= 5) qInfo("wrong: %s", qPrintable(line));
    }
    std::sort(toCurrent.begin(), toCurrent.end());
    const auto at = [&](double q) {
      return toCurrent.empty() ? -1
                               : toCurrent[static_cast<std::size_t>(q * static_cast<double>(toCurrent.size() - 1))];
    };
    qInfo(
        "%d s: %lld characters typed, %lld lost, %lld mixed in; %d map lines, %d wrong; %d pauses (%d of 2.5 s or "
        "more), the map current in %zu of them: p50 %lld ms, p95 %lld ms, max %lld ms after the last key",
        seconds, static_cast<long long>(sent.size()), static_cast<long long>(sent.size() - kept),
        static_cast<long long>(got.size() - kept), lines, wrong, pauses, longPauses, toCurrent.size(), at(0.5),
        at(0.95), at(1.0));
    if (!currentAtTheEnd) {
      QString latest;
      for (const auto& [call, where] : latest_) latest += call + " " + where + "; ";
      qInfo("the map was not current at the end: its last lines %s; the latest %s",
            qPrintable(reportedLines(map_, mapOutput_).mid(std::max<qsizetype>(0, lines - 6)).join("; ")),
            qPrintable(latest));
    }
  }

  void cleanupTestCase() {
    if (!onWindows()) testing::callHost(QStringLiteral("Quit"));
    for (QProcess* p : {&addOn_, &host_, &map_, &editor_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
      p->waitForFinished(1000);
    }
  }
};

QTEST_GUILESS_MAIN(UserAtWorkTest)
#include "UserAtWorkTest.moc"
