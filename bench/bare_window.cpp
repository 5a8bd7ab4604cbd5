// The yardstick for the add-on's start-up: a bare Qt main window with a list,
// two choices and four buttons, built and shown the way the add-on's is.

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Orvanta Bare Window"));
  auto* central = new QWidget(&window);
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(new QListWidget(central));
  for (const char* text : {"Display", "Display All", "Find", "Refresh"}) {
    layout->addWidget(new QPushButton(QString::fromLatin1(text), central));
  }
  layout->addWidget(new QComboBox(central));
  layout->addWidget(new QComboBox(central));
  window.setCentralWidget(central);
  window.show();
  return app.exec();
}
