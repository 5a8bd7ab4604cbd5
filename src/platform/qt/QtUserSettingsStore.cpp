/*
 * Reads and writes one setting per call through a short-lived QSettings object, with the
 * application name choosing the INI file and section and key joined into a path inside it. No
 * state is kept between calls.
 */
#include "platform/qt/QtUserSettingsStore.h"

#include <QSettings>

namespace orvanta {

namespace {

// The slash is QSettings' group separator: section "Window" and key "Left" become Left under
// [Window].
QString settingsKey(const std::string& section, const std::string& key) {
  return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

}  // namespace

std::string QtUserSettingsStore::getSetting(const std::string& application, const std::string& section,
                                            const std::string& key, const std::string& defaultValue) {
  const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orvanta"),
                           QString::fromStdString(application));
  // The default is returned only when the key is absent; a stored empty string comes back empty.
  return settings.value(settingsKey(section, key), QString::fromStdString(defaultValue)).toString().toStdString();
}

void QtUserSettingsStore::saveSetting(const std::string& application, const std::string& section,
                                      const std::string& key, const std::string& value) {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orvanta"),
                     QString::fromStdString(application));
  // The change is written out at the latest when settings is destroyed at the end of this call.
  settings.setValue(settingsKey(section, key), QString::fromStdString(value));
}

}  // namespace orvanta
