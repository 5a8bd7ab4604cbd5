/*
 * Reads and writes whole text files and turns UTF-8 names into file system paths and back. Reading
 * refuses what exists but is not a regular file, then holds size, line length and line count to
 * limits, so a caller gets the lines or one FileError. Both writers end in writeFileAtomically,
 * which hands writeAndReplace a temporary name beside the target. Callers deal in UTF-8 names;
 * fileSystemPath and utf8Path convert at the border.
 */
#include "common/TextFile.h"

#include "common/FileReplace.h"
#include "common/Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace orvanta {

namespace fs = std::filesystem;

namespace {

std::string reason(int error) { return std::strerror(error); }

}  // namespace

// A missing path, or one whose status cannot be read, gives nothing here, and opening it then
// reports the reason. A pipe is caught before the open, which could wait for a writer.
std::optional<FileError> notAFile(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(fileSystemPath(path), error);
  if (error || !fs::exists(status) || fs::is_regular_file(status)) return std::nullopt;
  return FileError{"Cannot read " + path + ": it is not a file"};
}

std::variant<std::vector<std::string>, FileError> readTextLines(const std::string& path, std::size_t maxLineLength) {
  if (auto problem = notAFile(path)) return *problem;
  std::ifstream in(fileSystemPath(path), std::ios::binary);
  if (!in) {
    return FileError{"Cannot read " + path + ": " + reason(errno)};
  }
  std::error_code unknown;
  if (const auto size = fs::file_size(fileSystemPath(path), unknown); !unknown && size > kMaxTextFileBytes) {
    return FileError{"Cannot read " + path + ": it is larger than " + std::to_string(kMaxTextFileBytes >> 20) + " MB"};
  }
  std::vector<std::string> lines;
  std::string line;
  std::streambuf& buffer = *in.rdbuf();
  bool more = buffer.sgetc() != std::char_traits<char>::eof();
  while (more) {
    line.clear();
    int c = 0;
    while ((c = buffer.sbumpc()) != std::char_traits<char>::eof() && c != '\n') {
      // The CR of a CR LF ending is not part of the line.
      if (line.size() >= maxLineLength && (c != '\r' || line.size() > maxLineLength)) {
        // With a limit of 5, "abcde" and CR LF passes, as the CR may be the sixth character.
        // Anything but LF after that CR ends here, and so does a sixth character that is not a CR.
        return FileError{"Cannot read " + path + ": line " + std::to_string(lines.size() + 1) + " is longer than " +
                         std::to_string(maxLineLength) + " characters"};
      }
      line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lines.size() == kMaxTextFileLines) {
      return FileError{"Cannot read " + path + ": it has more than " + std::to_string(kMaxTextFileLines) + " lines"};
    }
    lines.push_back(std::move(line));
    // A LF at the very end starts no further line: "a", LF, "b", LF gives two lines, while "a",
    // LF, LF gives "a" and an empty one.
    more = c == '\n' && buffer.sgetc() != std::char_traits<char>::eof();
  }
  if (in.bad()) return FileError{"Cannot read " + path + ": " + reason(errno)};
  return lines;
}

std::optional<FileError> writeTextLinesAtomically(const std::string& path, const std::vector<std::string>& lines) {
  std::string content;
  for (const auto& line : lines) {
    content += line;
    content += "\r\n";
  }
  return writeFileAtomically(path, content);
}

std::optional<FileError> writeFileAtomically(const std::string& path, std::string_view content) {
  // The temporary file sits beside the target so that the rename stays on one file system.
  std::random_device random;
  // At most six digits follow ".tmp", and removeStaleTemporaryFiles relies on that.
  // writeAndReplace needs an unused name, so a number already taken fails the write and leaves the
  // target untouched.
  const std::string temporary = path + ".tmp" + std::to_string(random() % 1000000);
  if (const auto problem = writeAndReplace(temporary, path, content))
    return FileError{"Cannot write " + path + ": " + *problem};
  return std::nullopt;
}

// For "orvanta.ini" this removes "orvanta.ini.tmp42" but leaves "orvanta.ini.tmp" and
// "orvanta.ini.tmpx". A temporary file still being written matches as well, so call it while
// nothing writes this path.
int removeStaleTemporaryFiles(const std::string& path) {
  const fs::path target = fileSystemPath(path);
  const std::string stem = utf8Path(target.filename()) + ".tmp";
  std::error_code ec;
  int removed = 0;
  for (const auto& entry :
       fs::directory_iterator(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec)) {
    const std::string name = utf8Path(entry.path().filename());
    if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
    const std::string digits = name.substr(stem.size());
    if (digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
      continue;
    }
    if (entry.is_regular_file(ec) && fs::remove(entry.path(), ec)) ++removed;
  }
  return removed;
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fileSystemPath(path), ec);
}

// The exact name wins; otherwise it is the first entry, in the folder's own order, that differs
// only in the case of ASCII letters. The result is the name as the disk spells it, without the
// folder.
std::optional<std::string> findFileIgnoringCase(const std::string& folder, const std::string& name) {
  if (fileExists(joinPath(folder, name))) return name;
  std::error_code ec;
  const std::string wanted = toUpperAscii(name);
  for (const auto& entry : fs::directory_iterator(fileSystemPath(folder), ec)) {
    const std::string candidate = utf8Path(entry.path().filename());
    if (toUpperAscii(candidate) == wanted && entry.is_regular_file(ec)) return candidate;
  }
  return std::nullopt;
}

// Where the file system's form is not UTF-8, a text that is not valid in the
// other form is converted letter by letter, with '?' for the rest: a name
// with '?' is found nowhere on Windows, so the caller's own error follows.
template <typename Text>
Text asciiOnly(const auto& text) {
  Text out;
  for (const auto c : text) out += static_cast<typename Text::value_type>(c >= 0 && c < 0x80 ? c : '?');
  return out;
}

fs::path fileSystemPath(std::string_view utf8) {
  try {
    // Going through char8_t makes the library take the bytes as UTF-8; from plain char, Windows
    // would read them in its own code page.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
  } catch (const fs::filesystem_error&) {
    return fs::path(asciiOnly<fs::path::string_type>(utf8));
  }
}

std::string utf8Path(const fs::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const fs::filesystem_error&) {
    return asciiOnly<std::string>(path.native());
  }
}

std::string joinPath(const std::string& folder, const std::string& name) {
  // Without this, an empty folder and "x" would give "/x" on Linux, a path from the root instead
  // of the current folder.
  if (folder.empty()) return name;
  const char separator = static_cast<char>(fs::path::preferred_separator);
  return folder.back() == separator ? folder + name : folder + separator + name;
}

}  // namespace orvanta
