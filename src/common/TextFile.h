#pragma once

// Whole-file text reading and writing for the add-on's own files.
// Lines are read whether they end in CR LF or LF and written with CR LF.
// A write goes to a temporary file beside the target that is then renamed
// over it, so a crash or a full disk never leaves a half-written file and the
// previous file survives any failure.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvanta {

struct FileError {
  std::string message;  // names the file and the reason, for the user
};

// The longest line the add-on reads from a file a person may edit by hand
// (catalogue, settings, tracked stations): far beyond any real line, short of
// what could hold up the start.
inline constexpr std::size_t kMaxHandEditedLine = 65536;
// Every file read whole: far beyond the largest the add-on writes (its kept
// tracks, 101 stations of 1,001 points, are about 6 MB and 101,101 lines),
// short of what would take the memory.
inline constexpr std::uintmax_t kMaxTextFileBytes = 32u << 20;
inline constexpr std::size_t kMaxTextFileLines = 250000;

// With a limit, a line longer than it refuses the whole file: a hand-edited
// file with a line of megabytes is an error, not a long wait. So is a file
// over kMaxTextFileBytes or kMaxTextFileLines.
std::variant<std::vector<std::string>, FileError> readTextLines(const std::string& path,
                                                                std::size_t maxLineLength = std::string::npos);

std::optional<FileError> writeTextLinesAtomically(const std::string& path, const std::vector<std::string>& lines);
// The same for bytes as they are.
std::optional<FileError> writeFileAtomically(const std::string& path, std::string_view content);

// Removes what a write interrupted by a crash left beside `path`: its
// temporary files (the name, ".tmp" and digits). Returns how many went.
int removeStaleTemporaryFiles(const std::string& path);

bool fileExists(const std::string& path);

// Why `path` must not be opened for reading: something other than a file
// stands there (a FIFO would hold the reader until someone writes to it, a
// device for ever). Nothing where it is a file or nothing is there.
std::optional<FileError> notAFile(const std::string& path);

// The name of an entry of `folder` that equals `name` ignoring letter case,
// preferring the exact spelling; nothing when there is none.
std::optional<std::string> findFileIgnoringCase(const std::string& folder, const std::string& name);

// The add-on holds every path as UTF-8. These two are the only crossings to
// the file system's own form, which on Windows is UTF-16: a path handed to
// std::filesystem or a stream as a plain string would go through the ANSI
// code page there, and a folder named in another script would not be found.
std::filesystem::path fileSystemPath(std::string_view utf8);
std::string utf8Path(const std::filesystem::path& path);

// folder + the platform separator + name.
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace orvanta
