/*
 * Lays out the about box inside one frame and closes it through accept(), whichever way the user
 * dismisses it. Keys and clicks reach it by two paths: the box's own key handler, and an event
 * filter on the frame and the OK button, which catches what those widgets would otherwise receive
 * themselves. The line of key routes stays hidden until setKeyRoutes gets a text that is not
 * empty.
 */
#include "ui/AboutBox.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The label is made without a parent; adding it to the grid later hands it to the frame, which
// then owns it.
QLabel* label(const QString& name, const QString& text, int pointSize, bool bold, Qt::Alignment align) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  l->setFont(font);
  l->setAlignment(align);
  return l;
}

}  // namespace

// With CustomizeWindowHint only the listed decorations are asked for, so the title bar is
// requested without a close button.
AboutBox::AboutBox(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmSplash"));
  setWindowTitle(QStringLiteral("Orvanta"));
  setFixedSize(492, 233);  // 7380 x 3495 twips

  frame = new QFrame;
  frame->setObjectName(QStringLiteral("Frame1"));
  frame->setFrameShape(QFrame::Box);
  frame->installEventFilter(this);

  imgLogo = new QLabel;
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setPixmap(QIcon(QStringLiteral(":/icons/logo.svg")).pixmap(140, 140));
  imgLogo->setScaledContents(true);
  imgLogo->setFixedSize(140, 140);

  lblProductName = label(QStringLiteral("lblProductName"), QStringLiteral("Orvanta"), 32, true, Qt::AlignLeft);
  lblCompanyProduct = label(QStringLiteral("lblCompanyProduct"), QStringLiteral("UI-View32"), 18, true, Qt::AlignLeft);
  lblPlatform =
      label(QStringLiteral("lblPlatform"), QStringLiteral("Platform 95/98/ME et al"), 15, true, Qt::AlignRight);
  // QStringLiteral works on literals alone, so ORVANTA_VERSION must expand to a string literal.
  lblVersion = label(QStringLiteral("lblVersion"), QStringLiteral("Version ") + QStringLiteral(ORVANTA_VERSION), 12,
                     true, Qt::AlignRight);
  auto* credit1 = label(QStringLiteral("lblCredit1"), QStringLiteral("Position reports by APRS radio amateurs"), 8,
                        false, Qt::AlignLeft);
  auto* credit2 =
      label(QStringLiteral("lblCredit2"), QStringLiteral("Built by the Orvanta team"), 8, false, Qt::AlignLeft);
  lblKeys = label(QStringLiteral("lblKeys"), QString(), 8, false, Qt::AlignLeft);
  // An explicit hide, so that showing the box does not bring up an empty line along with the other
  // children.
  lblKeys->hide();
  okButton = new QPushButton(QStringLiteral("OK"));
  okButton->setObjectName(QStringLiteral("Command1"));
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  okButton->installEventFilter(this);

  auto* grid = new QGridLayout(frame);
  grid->addWidget(imgLogo, 0, 0, 4, 1);
  grid->addWidget(lblProductName, 0, 1);
  grid->addWidget(lblCompanyProduct, 1, 1);
  grid->addWidget(lblPlatform, 2, 1);
  grid->addWidget(lblVersion, 3, 1);
  // The box keeps its size: the credits share a row, the routes sit beside OK.
  grid->addWidget(credit1, 4, 0, 1, 1);
  grid->addWidget(credit2, 4, 1, Qt::AlignRight);
  grid->addWidget(lblKeys, 5, 0, 1, 1);
  grid->addWidget(okButton, 5, 1, Qt::AlignRight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(frame);
}

void AboutBox::setKeyRoutes(const QString& routes) {
  lblKeys->setText(QStringLiteral("Keys to map programs: ") + routes);
  lblKeys->setVisible(!routes.isEmpty());
}

void AboutBox::keyPressEvent(QKeyEvent* event) {
  // The box sees keys before its controls: any character key closes it,
  // Enter and Escape included.
  if (!event->text().isEmpty()) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Returning true ends the handling of an event here. A click on one of the labels counts as well,
// because a plain label ignores the press and Qt passes it on to the frame; the 4 pixel margin
// around the frame does not count.
bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == frame && event->type() == QEvent::MouseButtonPress) {
    accept();
    return true;
  }
  // A focused button gets the key before the box does, and would take Space as a press of its own.
  // Keys without text, such as Shift alone, go on to the usual handling.
  if (watched == okButton && event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty()) {
    accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace orvanta
