/*
 * Fills and updates the user's folder from the shipped one, and words the message for a host that
 * does not answer. Each shipped file is weighed against the copy kept from an earlier run and the
 * user's own file. The catalogue goes through a merge of rows, other files through a comparison of
 * bytes, and only then is the kept copy renewed. The first problem ends the run and comes back as
 * text.
 */
#include "app/ProgramFolder.h"

#include "common/DataFiles.h"
#include "common/TextFile.h"
#include "mapmacro/MapCatalogue.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <variant>
#include <vector>

namespace orvanta {

namespace fs = std::filesystem;

std::string hostNotRunningMessage(const std::string& problem, const std::string& hostBeside, bool localLink) {
  std::string program = hostBeside.empty() ? std::string("orvanta-host") : hostBeside;
  // A path with blanks still pastes as one word.
  if (program.find_first_of(" \t'\"") != std::string::npos) program = "\"" + program + "\"";
  std::string text = problem + "\n\nStart the station host, then Orvanta again:\n    " + program +
                     (localLink ? " --local-link &" : " &");
  if (!hostBeside.empty()) text += "\nor, from the source folder, scripts/run.sh to start both.";
  return text;
}

namespace {

constexpr const char* kShippedCopies = ".shipped";

// Nothing means the file could not be read; an empty file gives an empty string, so callers test
// the optional and not the text.
std::optional<std::string> readBytes(const fs::path& path) {
  if (notAFile(utf8Path(path))) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

// A list that cannot be read counts as empty: the user's folder may hold a catalogue before any
// copy was kept, and that must not stop the merge.
std::vector<std::string> linesOf(const fs::path& path) {
  auto read = readTextLines(utf8Path(path), kMaxHandEditedLine);
  if (auto* lines = std::get_if<std::vector<std::string>>(&read)) return std::move(*lines);
  return {};
}

// The catalogue: rows a release added reach the user; nothing else changes.
std::optional<std::string> mergeCatalogue(const fs::path& shipped, const fs::path& lastShipped, const fs::path& user) {
  if (!fileExists(utf8Path(user))) {
    const auto bytes = readBytes(shipped);
    if (!bytes) return "Cannot read " + utf8Path(shipped);
    if (const auto error = writeFileAtomically(utf8Path(user), *bytes)) return error->message;
    return std::nullopt;
  }
  auto read = readTextLines(utf8Path(user), kMaxHandEditedLine);
  // A catalogue the add-on cannot read is the user's to mend; start-up says so.
  if (std::holds_alternative<FileError>(read)) return std::nullopt;
  const auto& current = std::get<std::vector<std::string>>(read);
  const auto merged = catalogueWithNewRows(linesOf(lastShipped), linesOf(shipped), current);
  // Rows are only added, so an equal count means nothing new and the user's file is left
  // unwritten.
  if (merged.size() == current.size()) return std::nullopt;
  if (const auto error = writeTextLinesAtomically(utf8Path(user), merged)) return error->message;
  return std::nullopt;
}

std::optional<std::string> updateFile(const fs::path& shipped, const fs::path& lastShipped, const fs::path& user) {
  const auto bytes = readBytes(shipped);
  if (!bytes) return "Cannot read " + utf8Path(shipped);
  if (fileExists(utf8Path(user))) {
    // Only a file still as a release shipped it is the add-on's to replace.
    const auto last = readBytes(lastShipped);
    const auto current = readBytes(user);
    // With A kept, A in use and B shipped, B is written; with C in use, C stays. Without a kept
    // copy nothing shows that the file is unedited, so it stays too.
    if (!last || !current || *current != *last || *current == *bytes) return std::nullopt;
  }
  if (const auto error = writeFileAtomically(utf8Path(user), *bytes)) return error->message;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> prepareProgramFolder(const std::string& shippedFolder, const std::string& userFolder) {
  const fs::path user = fileSystemPath(userFolder);
  const fs::path copies = user / kShippedCopies;
  std::error_code ec;
  fs::create_directories(copies, ec);
  if (ec) return "Cannot create " + utf8Path(copies) + ": " + ec.message();

  for (const auto& entry : fs::directory_iterator(fileSystemPath(shippedFolder), ec)) {
    const fs::path fileName = entry.path().filename();
    const std::string name = utf8Path(fileName);
    std::error_code typeError;
    // A file whose type cannot be read is skipped. Its error has a variable of its own, since in
    // `ec` it could pass for an error of the folder after the loop.
    if (name.empty() || name.front() == '.' || !entry.is_regular_file(typeError)) continue;
    const fs::path lastShipped = copies / fileName;
    const auto problem = name == kCatalogueFile ? mergeCatalogue(entry.path(), lastShipped, user / fileName)
                                                : updateFile(entry.path(), lastShipped, user / fileName);
    // The kept copy is renewed only once the user's file is settled. Renewed first, it would
    // already equal the shipped file, and an unedited older file would look edited and stay old.
    if (problem) return problem;
    // What this release shipped, for the next release's comparison.
    const auto bytes = readBytes(entry.path());
    if (!bytes) return "Cannot read " + utf8Path(entry.path());
    if (const auto error = writeFileAtomically(utf8Path(lastShipped), *bytes)) return error->message;
  }
  if (ec) return "Cannot read " + shippedFolder + ": " + ec.message();
  return std::nullopt;
}

}  // namespace orvanta
