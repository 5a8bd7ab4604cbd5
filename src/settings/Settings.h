#pragma once

// The settings file orvanta.ini: eight KEY=value texts kept by the main
// window, the option menus that change them, and their start-up application.

#include "services/Controls.h"
#include "services/Services.h"

#include <string>

namespace orvanta {

// The option menus with check marks, as the main window declares them.
struct OptionMenus {
  MenuItem menuFileMinimiseSysTray;
  MenuItem menuOptionsAutoDisplayAll;
  MenuItem menuOptionsAutoClearTracks;
  MenuItem sobj{false, false};  // shown disabled, never enabled
  MenuItem menuOptionsDebugMacro;
  MenuItem menuOptionsDisplayHeightValues{true};
  MenuItem menuOptionsUnitsFeet;
  MenuItem menuOptionsUnitsMetres;
};

struct SettingsTexts {
  std::string MAP;
  std::string LINE_WIDTH;
  std::string COLOUR;
  std::string DISPLAY_HEIGHT;
  std::string FIXED_DECIMAL;
  std::string AS_FEET;
  std::string AUTO_SYSTRAY;
  std::string AUTO_CLEAR_TARCKS;
};

// The three choices the settings file stores by index.
struct StoredChoices {
  ChoiceControl& map;        // map-program choice
  ChoiceControl& lineWidth;  // line-width choice
  ChoiceControl& colour;     // track-colour choice
};

class Settings {
 public:
  Settings(std::string applicationDir, OptionMenus& menus, StoredChoices choices, Dialogs& dialogs)
      : applicationDir_(std::move(applicationDir)), menus_(menus), choices_(choices), dialogs_(dialogs) {}

  const SettingsTexts& texts() const { return texts_; }
  // The flags as the rest of the add-on uses them: exactly "TRUE" is true.
  bool asFeet() const;
  bool displayHeights() const;
  std::string path() const;

  void loadINI();
  void defaultINI();
  void saveINI();
  // loadINI, then the stored indexes into line-width choice, track-colour choice and map-program choice.
  void applySettings();

  // Option menu handlers.
  void menuOptionsUnitsFeet_Click();
  void menuOptionsUnitsMetres_Click();
  void menuOptionsDisplayHeightValues_Click();
  void menuFileMinimiseSysTray_Click();
  void menuOptionsAutoClearTracks_Click();
  void menuOptionsAutoDisplayAll_Click();

 private:
  void write(const std::vector<std::string>& lines);
  void selectStored(ChoiceControl& choice, const std::string& text);
  // Flips a check mark, keeps it as "TRUE"/"FALSE" and writes the file.
  void toggleAndSave(MenuItem& item, std::string& stored);

  std::string applicationDir_;
  OptionMenus& menus_;
  StoredChoices choices_;
  Dialogs& dialogs_;
  SettingsTexts texts_;
};

}  // namespace orvanta
