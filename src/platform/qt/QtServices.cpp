#include "platform/qt/QtServices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace orvanta {

void QtDialogs::messageBox(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle), QString::fromStdString(text),
                  QMessageBox::Ok, parent_ && parent_->isVisible() ? parent_.data() : nullptr);
  box.setObjectName(QStringLiteral("orvantaMessageBox"));
  box.exec();
}

std::string QtDialogs::inputBox(const std::string& prompt, const std::string& defaultAnswer) {
  QInputDialog dialog(parent_ && parent_->isVisible() ? parent_.data() : nullptr);
  dialog.setObjectName(QStringLiteral("orvantaInputBox"));
  dialog.setWindowTitle(QString::fromUtf8(kApplicationTitle));
  dialog.setLabelText(QString::fromStdString(prompt));
  dialog.setTextValue(QString::fromStdString(defaultAnswer));
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.textValue().toStdString();
}

void QtEventLoop::yield() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

QtTimer::QtTimer() : timer_(new QTimer) {
  QObject::connect(timer_, &QTimer::timeout, [this] {
    if (onTick) onTick();
  });
}

QtTimer::~QtTimer() { delete timer_; }

void QtTimer::setInterval(int milliseconds) {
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

bool QtHelpViewer::showHelp(const std::string& helpFile) {
  const QFileInfo file(QString::fromStdString(helpFile));
  if (file.exists()) {
    for (const char* viewer : {"xchm", "kchmviewer"}) {
      const QString program = QStandardPaths::findExecutable(QString::fromLatin1(viewer));
      if (!program.isEmpty() && QProcess::startDetached(program, {file.absoluteFilePath()})) return true;
    }
  }
  const QFileInfo html(file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".html"));
  if (!html.exists()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(html.absoluteFilePath()));
}

}  // namespace orvanta
