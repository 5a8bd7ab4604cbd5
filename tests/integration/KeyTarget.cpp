// A small X11 window that reports every key it receives on standard output,
// one line per key press: "<window> <what>", where <what> is the typed text,
// or the key's name in angle brackets for keys that type nothing. Alt+G opens
// a "Go to" dialog, as map programs do, whose keys are reported as "dialog";
// Alt+L opens it too, but only a few turns of the event loop later. Alt+M
// minimises the window.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaEnum>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

namespace {

class Reporter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Modifiers are reported with the key they modify.
    switch (key->key()) {
      case Qt::Key_Shift:
      case Qt::Key_Control:
      case Qt::Key_Alt:
      case Qt::Key_Meta:
      case Qt::Key_AltGr: return false;
      default: break;
    }
    // Each press is seen by the focused widget and its window; report it once.
    if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->hasFocus()) return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    QString what;
    const bool printable = !key->text().isEmpty() && key->text().at(0).isPrint();
    if (printable && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      what = key->text();
    } else {
      QString name = QString::fromLatin1(QMetaEnum::fromType<Qt::Key>().valueToKey(key->key()));
      if (key->modifiers() & Qt::ControlModifier) name.prepend(QStringLiteral("Ctrl+"));
      if (key->modifiers() & Qt::AltModifier) name.prepend(QStringLiteral("Alt+"));
      what = QLatin1Char('<') + name + QLatin1Char('>');
    }
    std::printf("%s %s\n", qPrintable(window->objectName()), what.toUtf8().constData());
    std::fflush(stdout);
    auto* parent = const_cast<QWidget*>(window);
    if (key->key() == Qt::Key_G && (key->modifiers() & Qt::AltModifier)) openDialog(parent);
    // Alt+M minimises the window, as its title bar button would.
    if (key->key() == Qt::Key_M && (key->modifiers() & Qt::AltModifier)) parent->showMinimized();
    if (key->key() == Qt::Key_L && (key->modifiers() & Qt::AltModifier)) {
      later(parent, 3, [this, parent] { openDialog(parent); });
    }
    return false;
  }

  // Runs `what` after `turns` turns of the event loop.
  static void later(QWidget* parent, int turns, std::function<void()> what) {
    if (turns == 0) return what();
    QTimer::singleShot(0, parent, [parent, turns, what] { later(parent, turns - 1, what); });
  }

  void openDialog(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("dialog"));
    dialog->setWindowTitle(QStringLiteral("Go to"));
    auto* edit = new QLineEdit(dialog);
    (new QVBoxLayout(dialog))->addWidget(edit);
    dialog->show();
    dialog->activateWindow();
    edit->setFocus();
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QString title = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Orvanta Key Target");
  Reporter reporter;
  app.installEventFilter(&reporter);
  QWidget window;
  window.setObjectName(QStringLiteral("main"));
  window.setWindowTitle(title);
  auto* edit = new QLineEdit(&window);
  (new QVBoxLayout(&window))->addWidget(edit);
  window.resize(320, 80);
  window.show();
  edit->setFocus();
  // --steal-focus MS: keep taking the focus for that long, as a user clicking
  // into this program would.
  if (argc > 3 && QString::fromLatin1(argv[2]) == QLatin1String("--steal-focus")) {
    const int duration = QString::fromLatin1(argv[3]).toInt();
    auto* thief = new QTimer(&window);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(thief, &QTimer::timeout, &window, [&window, thief, clock, duration] {
      if (clock->elapsed() > duration) {
        thief->stop();
        return;
      }
      window.raise();
      window.activateWindow();
    });
    thief->start(30);
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
