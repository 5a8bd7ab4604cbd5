#pragma once

// The catalogue of mapping programs: orvanta.mps beside the executable, one
// row per line as "macro file|display name|window title", and the built-in
// row "UI-View32 Only" that plays no macro.

#include "services/Controls.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

struct MapProgram {
  std::string macroFile;
  std::string windowTitle;
  std::string displayName;

  bool operator==(const MapProgram&) const = default;
};

inline constexpr const char* kCatalogueFailureMessage =
    "Unable to load orvanta.mps Please either correct the file or restore the original from the downloaded zip file";

// A catalogue line cut into its fields: the text before the first "|", the
// text between the first and the second, and everything after the second
// (further "|" included). Nothing is trimmed. Nothing when the line has fewer
// than two "|".
std::optional<MapProgram> parseCatalogueLine(std::string_view line);

// The user's catalogue with the rows a new release brought: each row of
// `shipped` whose macro file is in neither `lastShipped` (the shipped
// catalogue the user's copy last took rows from) nor `user`. New rows go at
// the end, so the index the settings file keeps for the chosen program stays
// right; a row the user deleted stays deleted; the user's own rows are never
// changed, and no row is added past what the catalogue can hold.
std::vector<std::string> catalogueWithNewRows(const std::vector<std::string>& lastShipped,
                                              const std::vector<std::string>& shipped,
                                              const std::vector<std::string>& user);

class MapCatalogue {
 public:
  static constexpr std::size_t kRows = 201;

  // Fills the table and the map-program choice from the catalogue file; false when the file
  // cannot be read, a line has fewer than two "|", or there are more than 200
  // rows. Entry 0 of the map-program choice is selected after a successful load.
  bool loadMapPrograms(const std::string& cataloguePath, ChoiceControl& choice);

  const std::array<MapProgram, kRows>& mapPrograms() const { return mapPrograms_; }
  std::int16_t mapProgramCount() const { return mapProgramCount_; }

 private:
  std::array<MapProgram, kRows> mapPrograms_{};
  std::int16_t mapProgramCount_ = 0;
};

}  // namespace orvanta
