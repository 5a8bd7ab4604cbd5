// The host's feed settings dialog under the offscreen platform: the rows a
// ham sees for the feeds chosen, and the settings it gives back.

#include "ui/FeedSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace orvanta::host;

namespace {

// The row of a label, as the user reads the form; -1 when there is none.
int rowOf(QDialog& dialog, const QString& label) {
  auto* form = qobject_cast<QFormLayout*>(dialog.layout());
  for (int row = 0; row < form->rowCount(); ++row) {
    auto* labelItem = form->itemAt(row, QFormLayout::LabelRole);
    auto* text = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
    if (text && text->text() == label) return row;
  }
  return -1;
}

QWidget* fieldOf(QDialog& dialog, const QString& label) {
  auto* form = qobject_cast<QFormLayout*>(dialog.layout());
  return form->itemAt(rowOf(dialog, label), QFormLayout::FieldRole)->widget();
}

// Which feeds' first rows show.
QStringList shownRows(QDialog& dialog) {
  auto* form = qobject_cast<QFormLayout*>(dialog.layout());
  QStringList shown;
  for (const char* label : {"TNC address", "AGW address", "Serial port", "APRS-IS server", "Packet file",
                            "gpsd address", "Also hear (a packet heard twice counts once)"}) {
    const int row = rowOf(dialog, label);
    if (row < 0) qFatal("no row %s", label);
    if (form->isRowVisible(row)) shown << label;
  }
  return shown;
}

QCheckBox* alsoHear(QDialog& dialog, const char* feed) {
  return dialog.findChild<QCheckBox*>(QStringLiteral("alsoHear-") + feed);
}

}  // namespace

class FeedSettingsDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void onlyTheRowsOfTheFeedsInUseShow() {
    FeedSettings settings;
    settings.source = FeedSettings::Source::Serial;
    settings.alsoHear = {FeedSettings::Source::AprsIs};
    FeedSettingsDialog dialog(settings);
    dialog.show();
    QCOMPARE(shownRows(dialog),
             (QStringList{"Serial port", "APRS-IS server", "Also hear (a packet heard twice counts once)"}));

    // Ticking AGW beside the source shows its rows; the home following gpsd, gpsd's.
    alsoHear(dialog, "agw")->setChecked(true);
    for (auto* box : dialog.findChildren<QCheckBox*>()) {
      if (box->text().startsWith("The home follows gpsd")) box->setChecked(true);
    }
    QCOMPARE(shownRows(dialog), (QStringList{"AGW address", "Serial port", "APRS-IS server", "gpsd address",
                                             "Also hear (a packet heard twice counts once)"}));

    // A replayed file is heard alone, whatever else is ticked.
    auto* source = qobject_cast<QComboBox*>(fieldOf(dialog, "Source"));
    source->setCurrentIndex(source->findData(FeedSettings::sourceName(FeedSettings::Source::Replay)));
    QCOMPARE(shownRows(dialog), (QStringList{"Packet file", "gpsd address"}));
  }

  void theSettingsComeBackAsTheyWereSetOrTyped() {
    FeedSettings settings;
    settings.source = FeedSettings::Source::Serial;
    settings.serialDevice = "/dev/rfcomm0";
    settings.serialSpeed = 1200;
    settings.serialInitLines = {"KISS ON", "RESTART"};
    settings.serialExitKiss = true;
    settings.alsoHear = {FeedSettings::Source::Agw};
    settings.agwPort = 8010;
    FeedSettingsDialog dialog(settings);
    FeedSettings back = dialog.settings();
    QCOMPARE(back.serialDevice, QStringLiteral("/dev/rfcomm0"));
    QCOMPARE(back.serialSpeed, 1200);
    QCOMPARE(back.serialInitLines, (QStringList{"KISS ON", "RESTART"}));
    QVERIFY(back.serialExitKiss);
    QCOMPARE(back.alsoHear, (QList<FeedSettings::Source>{FeedSettings::Source::Agw}));
    QCOMPARE(back.agwPort, 8010);

    // Lines typed with stray blanks and empty pieces; the source ticked beside itself.
    qobject_cast<QLineEdit*>(fieldOf(dialog, "Lines sent first"))->setText(" TC 1 ||  KISS ON | ");
    alsoHear(dialog, "serial")->setChecked(true);
    back = dialog.settings();
    QCOMPARE(back.serialInitLines, (QStringList{"TC 1", "KISS ON"}));
    QCOMPARE(back.alsoHear, (QList<FeedSettings::Source>{FeedSettings::Source::Agw}));
  }
};

QTEST_MAIN(FeedSettingsDialogTest)
#include "FeedSettingsDialogTest.moc"
