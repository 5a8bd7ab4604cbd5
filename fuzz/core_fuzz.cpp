// Station lines come from the host, catalogue rows and macro lines from files:
// none of them may crash the add-on, and a value escaped for the key notation
// must type only plain characters, whatever a station calls itself.
#include "geo/PositionText.h"
#include "mapmacro/KeyNotation.h"
#include "mapmacro/MacroRunner.h"
#include "mapmacro/MapCatalogue.h"
#include "settings/PinFile.h"
#include "stations/StationLine.h"

#include "../tests/fakes/FakeServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvanta;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string latitude = lineLatitudeText(input);
  const std::string longitude = lineLongitudeText(input);
  (void)lineCallsign(input);
  (void)convertLatORLontoDecimal(latitude);
  (void)convertLatORLontoDecimal(longitude);
  if (isLocatorLine(input)) (void)locatorToPosition(lineLocator(input));
  (void)positionKey(input);
  (void)beaconLine(input, latitude, longitude);
  (void)pinLine(std::string(input), ',');
  (void)parseCatalogueLine(input);
  (void)parseKeyNotation(input);

  const auto typesOnlyCharacters = [](const std::string& line) {
    const auto typed = parseKeyNotation(line);
    const auto* keys = std::get_if<std::vector<KeyAction>>(&typed);
    if (keys == nullptr) std::abort();
    for (const auto& key : *keys) {
      if (key.named || key.modifiers != 0) std::abort();
    }
  };
  typesOnlyCharacters(escapeForNotation(input));

  // Values from the air go into a macro line in one pass: whatever a station
  // or an object calls itself, tokens included, it types as characters.
  PlaceholderValues values;
  values.callsign = std::string(input);
  values.strLatDirection = std::string(input.substr(0, input.size() / 2));
  testing::FakeRegionalFormats regional;
  const std::tm when{};
  typesOnlyCharacters(substitutePlaceholders("$callsign$ $strLatDirection$$time$ $date$", values, when, regional));
  return 0;
}
