#pragma once

// Test programs that report what they received on standard output, a line
// each, after a first "ready" (the key target, the demo map).

#include "ChildProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace orvanta::testing {

// A program's output lines so far, without its "ready"; `seen` keeps what was read.
inline QStringList reportedLines(QProcess& process, QByteArray& seen) {
  seen += process.readAllStandardOutput();
  // A Windows program under wine ends its lines with CR LF.
  QStringList lines = QString::fromUtf8(seen).remove(QLatin1Char('\r')).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  lines.removeAll(QStringLiteral("ready"));
  return lines;
}

// This environment for a program that must run natively on the Wayland
// desktop: Qt's Wayland platform, and no X display to fall back to.
inline QProcessEnvironment waylandOnly() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "wayland");
  env.remove("DISPLAY");
  return env;
}

// The key target with a window titled `title`, and the keys it has reported.
class KeyTargetProcess {
 public:
  explicit KeyTargetProcess(const QString& title,
                            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(process_);
    process_.start(ORVANTA_KEY_TARGET, {title});
  }
  ~KeyTargetProcess() {
    process_.kill();
    process_.waitForFinished(3000);
  }
  KeyTargetProcess(const KeyTargetProcess&) = delete;
  KeyTargetProcess& operator=(const KeyTargetProcess&) = delete;

  bool waitReady() {
    QElapsedTimer t;
    t.start();
    while (!output_.contains("ready\n") && t.elapsed() < 10000) {
      process_.waitForReadyRead(100);
      output_ += process_.readAllStandardOutput();
    }
    return output_.contains("ready\n");
  }
  QStringList keys() {
    process_.waitForReadyRead(50);
    return reportedLines(process_, output_);
  }

 private:
  QProcess process_;
  QByteArray output_;
};

}  // namespace orvanta::testing
