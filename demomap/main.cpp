// orvanta-demo-map: a small "mapping program" for the demo and the tests. It
// takes keyboard input the way real map programs' "go to" boxes do: type
// "latitude longitude [label]" in decimal degrees and press Enter, and the map
// centres on it and marks it. Every accepted position is also printed on
// standard output as "goto <latitude> <longitude> <label>".

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <deque>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Mark {
  double latitude;
  double longitude;
  QString label;
};

// The view is wholly described by the centre and the list of marks: goTo changes both and asks for
// a repaint, and paintEvent draws everything again from them.
class MapArea : public QWidget {
 public:
  MapArea() { setMinimumSize(480, 360); }

  void goTo(const Mark& mark) {
    centre_ = mark;
    marks_.push_back(mark);
    // The 201st mark pushes out the oldest, which bounds both memory and the work of each repaint.
    if (marks_.size() > 200) marks_.pop_front();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xdd, 0xe8, 0xf0));
    const double scale = 900.0;  // pixels per degree of latitude
    // A degree of longitude narrows away from the equator: at latitude 60 the cosine is 0.5,
    // giving 450 pixels instead of 900.
    const double xScale = scale * std::cos(centre_.latitude * kPi / 180.0);
    const auto at = [&](double lat, double lon) {
      // Screen y grows downwards, so latitude is subtracted: a mark 0.1 degrees north of the
      // centre lands 90 pixels above it.
      return QPointF(width() / 2.0 + (lon - centre_.longitude) * xScale,
                     height() / 2.0 - (lat - centre_.latitude) * scale);
    };
    p.setPen(QColor(0xa8, 0xb8, 0xc8));
    const double step = 0.1;
    // Starting from a whole degree keeps the lines on tenths wherever the centre is. For a centre
    // of -1.3 the first line is at -3.
    for (double lon = std::floor(centre_.longitude - 1); lon <= centre_.longitude + 1; lon += step) {
      p.drawLine(at(centre_.latitude - 1, lon), at(centre_.latitude + 1, lon));
    }
    for (double lat = std::floor(centre_.latitude - 1); lat <= centre_.latitude + 1; lat += step) {
      p.drawLine(at(lat, centre_.longitude - 1.5), at(lat, centre_.longitude + 1.5));
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1f, 0x5f, 0xa8), 2));
    for (std::size_t i = 1; i < marks_.size(); ++i) {
      // Only neighbours in order of arrival are joined, so A, B, A draws no line. Marks without a
      // label share the empty one and are joined too.
      if (marks_[i].label == marks_[i - 1].label) {
        p.drawLine(at(marks_[i - 1].latitude, marks_[i - 1].longitude), at(marks_[i].latitude, marks_[i].longitude));
      }
    }
    // Drawn after the lines so that the dots lie on top of them.
    for (const auto& m : marks_) {
      const QPointF pt = at(m.latitude, m.longitude);
      p.setBrush(QColor(0xff, 0xd4, 0x3b));
      p.setPen(Qt::black);
      p.drawEllipse(pt, 4, 4);
      p.drawText(pt + QPointF(7, 4), m.label);
    }
    // The centre: where the last "go to" put the view.
    const QPointF c(width() / 2.0, height() / 2.0);
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(c + QPointF(-12, 0), c + QPointF(12, 0));
    p.drawLine(c + QPointF(0, -12), c + QPointF(0, 12));
  }

 private:
  // The view before any input. It is not in marks_, so only the red cross shows there.
  Mark centre_{51.05, -1.3, {}};
  std::deque<Mark> marks_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setObjectName(QStringLiteral("demoMap"));
  window.setWindowTitle(QStringLiteral("Orvanta Demo Map"));
  auto* input = new QLineEdit;
  input->setObjectName(QStringLiteral("goTo"));
  input->setPlaceholderText(QStringLiteral("Go to: latitude longitude [label], then Enter"));
  auto* map = new MapArea;
  auto* status = new QLabel(QStringLiteral("Waiting for a position"));
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(input);
  layout->addWidget(map, 1);
  layout->addWidget(status);

  QObject::connect(input, &QLineEdit::returnPressed, &window, [&] {
    const QString text = input->text().trimmed();
    // Cleared for refused input too, so the next position is typed into an empty box.
    input->clear();
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool okLat = false;
    bool okLon = false;
    const double lat = parts.value(0).toDouble(&okLat);
    const double lon = parts.value(1).toDouble(&okLon);
    if (parts.size() < 2 || !okLat || !okLon || std::abs(lat) > 90 || std::abs(lon) > 180) {
      status->setText(QStringLiteral("Not understood: ") + text);
      std::printf("rejected %s\n", text.toUtf8().constData());
      std::fflush(stdout);
      return;
    }
    // Everything after the two numbers is the label, with runs of spaces reduced to one.
    const QString label = parts.mid(2).join(QLatin1Char(' '));
    map->goTo({lat, lon, label});
    status->setText(QStringLiteral("Centre %1, %2  %3").arg(parts[0], parts[1], label));
    std::printf("goto %s %s %s\n", qPrintable(parts[0]), qPrintable(parts[1]), label.toUtf8().constData());
    // Standard output into a pipe is buffered in blocks; without the flush a reading program would
    // not see the line yet.
    std::fflush(stdout);
  });

  window.resize(640, 480);
  window.show();
  input->setFocus();
  // Printed after the window is shown and the box has asked for the focus, but before the event
  // loop starts.
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
