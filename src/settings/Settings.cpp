#include "settings/Settings.h"

#include "common/DataFiles.h"
#include "common/DelimitedFields.h"
#include "common/Numbers.h"
#include "common/TextFile.h"

#include <cmath>

namespace orvanta {

namespace {

constexpr const char* kFileName = kSettingsFile;

bool isTrue(const std::string& text) { return text == "TRUE"; }
const char* flag(bool value) { return value ? "TRUE" : "FALSE"; }

// The file's keys and the texts they hold, named once for reading and writing.
struct Key {
  const char* name;
  std::string SettingsTexts::*text;
};
constexpr Key kMap{"MAP", &SettingsTexts::MAP};
constexpr Key kLineWidth{"LINE_WIDTH", &SettingsTexts::LINE_WIDTH};
constexpr Key kColour{"COLOUR", &SettingsTexts::COLOUR};
constexpr Key kDisplayHeight{"DISPLAY_HEIGHT", &SettingsTexts::DISPLAY_HEIGHT};
constexpr Key kFixedDecimal{"FIXED_DECIMAL", &SettingsTexts::FIXED_DECIMAL};
constexpr Key kAsFeet{"AS_FEET", &SettingsTexts::AS_FEET};
constexpr Key kAutoSystray{"AUTO_SYSTRAY", &SettingsTexts::AUTO_SYSTRAY};
constexpr Key kAutoClearTracks{"AUTO_CLEAR_TARCKS", &SettingsTexts::AUTO_CLEAR_TARCKS};
// A field is taken by the first of these found anywhere in it; FIXED_DECIMAL
// is written back as it was, never read.
constexpr Key kReadOrder[] = {kMap, kAutoSystray, kAutoClearTracks, kLineWidth, kColour, kDisplayHeight, kAsFeet};

std::string line(const Key& key, const std::string& value) { return std::string(key.name) + "=" + value; }

// A whole number and nothing else, blanks around it allowed.
std::optional<int> wholeNumber(std::string_view text) {
  const auto value = numberOf(text);
  if (!value || *value != std::trunc(*value) || std::abs(*value) > 32767) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

bool Settings::asFeet() const { return isTrue(texts_.AS_FEET); }

bool Settings::displayHeights() const { return isTrue(texts_.DISPLAY_HEIGHT); }

std::string Settings::path() const { return joinPath(applicationDir_, kFileName); }

void Settings::loadINI() {
  texts_.MAP = "0";
  texts_.LINE_WIDTH = "0";
  texts_.COLOUR = "0";
  texts_.DISPLAY_HEIGHT = "TRUE";
  texts_.AS_FEET = "FALSE";
  menus_.menuOptionsUnitsFeet.setChecked(false);
  menus_.menuOptionsUnitsMetres.setChecked(true);
  texts_.AUTO_SYSTRAY = "FALSE";

  // Any spelling of the name counts, as on the file systems the format comes from.
  const auto name = findFileIgnoringCase(applicationDir_, kFileName);
  if (!name) {
    defaultINI();
    return;
  }
  const auto read = readTextLines(joinPath(applicationDir_, *name), kMaxHandEditedLine);
  if (const auto* error = std::get_if<FileError>(&read)) {
    dialogs_.messageBox(error->message + "\nThe default settings are used.");
    return;
  }

  for (const auto& field : readDelimitedFields(std::get<std::vector<std::string>>(read))) {
    for (const auto& [keyName, text] : kReadOrder) {
      const std::string key = std::string(keyName) + "=";
      if (field.find(key) == std::string::npos) continue;
      // The value is taken after as many characters as the key is long,
      // wherever in the field the key was found.
      const std::size_t keyLength = key.size();
      texts_.*text = field.size() > keyLength ? field.substr(keyLength) : std::string();
      if (text == &SettingsTexts::AUTO_SYSTRAY) {
        menus_.menuFileMinimiseSysTray.setChecked(isTrue(texts_.AUTO_SYSTRAY));
      } else if (text == &SettingsTexts::AUTO_CLEAR_TARCKS) {
        menus_.menuOptionsAutoClearTracks.setChecked(isTrue(texts_.AUTO_CLEAR_TARCKS));
      } else if (text == &SettingsTexts::DISPLAY_HEIGHT) {
        menus_.menuOptionsDisplayHeightValues.setChecked(isTrue(texts_.DISPLAY_HEIGHT));
      } else if (text == &SettingsTexts::AS_FEET) {
        menus_.menuOptionsUnitsFeet.setChecked(isTrue(texts_.AS_FEET));
        menus_.menuOptionsUnitsMetres.setChecked(!isTrue(texts_.AS_FEET));
      }
      break;
    }
  }
}

void Settings::defaultINI() { write({line(kMap, "0"), line(kLineWidth, "0"), line(kColour, "0")}); }

void Settings::saveINI() {
  const auto stored = [this](const Key& key) { return line(key, texts_.*key.text); };
  write({line(kMap, std::to_string(choices_.map.selectedIndex())),
         line(kLineWidth, std::to_string(choices_.lineWidth.selectedIndex())),
         line(kColour, std::to_string(choices_.colour.selectedIndex())), stored(kDisplayHeight), stored(kFixedDecimal),
         stored(kAsFeet), stored(kAutoSystray), stored(kAutoClearTracks)});
}

void Settings::write(const std::vector<std::string>& lines) {
  if (const auto error = writeTextLinesAtomically(path(), lines)) {
    dialogs_.messageBox("The settings could not be saved. " + error->message);
  }
}

void Settings::selectStored(ChoiceControl& choice, const std::string& text) {
  // -1 is a stored "nothing selected"; anything else that is not an entry
  // (not a number, or a catalogue that has since become shorter) falls back
  // to the first entry.
  const auto index = wholeNumber(text);
  if (index && (*index == -1 || (*index >= 0 && *index < choice.count()))) {
    choice.select(static_cast<std::int16_t>(*index));
  } else {
    choice.select(0);
  }
}

void Settings::applySettings() {
  loadINI();
  selectStored(choices_.lineWidth, texts_.LINE_WIDTH);
  selectStored(choices_.colour, texts_.COLOUR);
  selectStored(choices_.map, texts_.MAP);
}

void Settings::menuOptionsUnitsFeet_Click() {
  menus_.menuOptionsUnitsFeet.setChecked(true);
  menus_.menuOptionsUnitsMetres.setChecked(false);
  texts_.AS_FEET = "TRUE";
  saveINI();
}

void Settings::menuOptionsUnitsMetres_Click() {
  menus_.menuOptionsUnitsFeet.setChecked(false);
  menus_.menuOptionsUnitsMetres.setChecked(true);
  texts_.AS_FEET = "FALSE";
  saveINI();
}

void Settings::toggleAndSave(MenuItem& item, std::string& stored) {
  item.setChecked(!item.checked());
  stored = flag(item.checked());
  saveINI();
}

void Settings::menuOptionsDisplayHeightValues_Click() {
  toggleAndSave(menus_.menuOptionsDisplayHeightValues, texts_.DISPLAY_HEIGHT);
}

void Settings::menuFileMinimiseSysTray_Click() { toggleAndSave(menus_.menuFileMinimiseSysTray, texts_.AUTO_SYSTRAY); }

void Settings::menuOptionsAutoClearTracks_Click() {
  toggleAndSave(menus_.menuOptionsAutoClearTracks, texts_.AUTO_CLEAR_TARCKS);
}

void Settings::menuOptionsAutoDisplayAll_Click() {
  menus_.menuOptionsAutoDisplayAll.setChecked(!menus_.menuOptionsAutoDisplayAll.checked());
}

}  // namespace orvanta
