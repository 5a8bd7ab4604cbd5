#include "common/FileStamp.h"
#include "common/TextFile.h"

#include "../fakes/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <variant>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvanta {
namespace {

std::vector<std::string> linesOf(const std::string& path) {
  auto read = readTextLines(path);
  if (const auto* error = std::get_if<FileError>(&read)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<std::vector<std::string>>(read);
}

// The same checks in a plain folder and in one named in three scripts: the
// file system must see the very names the add-on holds.
class TextFileTest : public ::testing::TestWithParam<const char*> {
 protected:
  testing::TempDir dir{GetParam()};
};

TEST_P(TextFileTest, LinesGoOutWithCrLfAndComeBackUnchanged) {
  const std::string path = dir.file("stations.sta");
  ASSERT_FALSE(writeTextLinesAtomically(path, {"K1ABC-7", "", "G4XYZ"}));
  EXPECT_EQ(dir.read("stations.sta"), "K1ABC-7\r\n\r\nG4XYZ\r\n");  // no CR added on the way out
  EXPECT_EQ(linesOf(path), (std::vector<std::string>{"K1ABC-7", "", "G4XYZ"}));
  dir.write("mixed.txt", "a\nb\r\nc");
  EXPECT_EQ(linesOf(dir.file("mixed.txt")), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_P(TextFileTest, EverySaveReplacesTheFileAndLeavesNothingBeside) {
  const std::string path = dir.file("orvanta.ini");
  ASSERT_FALSE(writeFileAtomically(path, "first"));
  const auto before = fileStamp(path);
  ASSERT_TRUE(before);
  ASSERT_FALSE(writeFileAtomically(path, "second, longer"));
  ASSERT_FALSE(writeFileAtomically(path, "third"));
  EXPECT_EQ(dir.read("orvanta.ini"), "third");
  const auto after = fileStamp(path);
  ASSERT_TRUE(after);
  EXPECT_FALSE(*after == *before);  // another file behind the name
  EXPECT_EQ(after->size, 5u);
  EXPECT_TRUE(after->recent);

  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(fileSystemPath(dir.path()))) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_P(TextFileTest, FilesAreFoundByTheirNames) {
  dir.write("Orvanta.MPS", "x");
  EXPECT_TRUE(fileExists(dir.file("Orvanta.MPS")));
  EXPECT_FALSE(fileExists(dir.path()));  // a folder is not a file
  // A name the file system takes for this file (on Windows any spelling is).
  const auto found = findFileIgnoringCase(dir.path(), "orvanta.mps");
  ASSERT_TRUE(found);
  EXPECT_EQ(dir.read(*found), "x");
  EXPECT_FALSE(findFileIgnoringCase(dir.path(), "orvanta.ini"));

  dir.write("orvanta.sta.tmp123456", "left by a crash");
  dir.write("orvanta.sta.tmpx", "someone else's");
  EXPECT_EQ(removeStaleTemporaryFiles(dir.file("orvanta.sta")), 1);
  EXPECT_TRUE(dir.exists("orvanta.sta.tmpx"));
}

TEST_P(TextFileTest, FailureNamesTheFileAndKeepsTheOldOne) {
  const std::string missing = joinPath(dir.file("no such folder"), "orvanta.ini");
  const auto error = writeFileAtomically(missing, "x");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message.rfind("Cannot write " + missing + ": ", 0), 0u) << error->message;

  auto read = readTextLines(missing);
  ASSERT_TRUE(std::holds_alternative<FileError>(read));
  EXPECT_EQ(std::get<FileError>(read).message.rfind("Cannot read " + missing + ": ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Folders, TextFileTest,
                         ::testing::Values("orvanta-test-",
                                           "Funk\xC3\xBC"
                                           "bung-\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE-"
                                           "\xE7\x84\xA1\xE7\xB7\x9A-"));

#ifndef _WIN32
// A FIFO in place of the macro file froze the add-on for good at the next
// display: reading waited for someone to write to it.
TEST(TextFileReadTest, WhatIsNotAFileIsRefusedAtOnce) {
  testing::TempDir dir;
  const std::string fifo = dir.file("demo-map.mac");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Whoever opens it to read meets a writer, so a reader that waited comes back.
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) {
      (void)!::write(fd, "^a\n", 3);
      ::close(fd);
    }
  });
  const auto read = readTextLines(fifo, kMaxHandEditedLine);
  // Unblocks the writer when nothing opened the FIFO.
  const int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (unblock >= 0) ::close(unblock);
  ASSERT_TRUE(std::holds_alternative<FileError>(read));
  EXPECT_EQ(std::get<FileError>(read).message, "Cannot read " + fifo + ": it is not a file");
  EXPECT_TRUE(notAFile("/dev/zero"));
  EXPECT_FALSE(notAFile(dir.file("nothing here")));
}
#endif

// 200 MB of empty lines in orvanta.trk took 8.5 GB at every start, and a
// macro file of 1 GB aborted the first Display.
TEST(TextFileReadTest, FilesBeyondTheirBoundsAreRefusedWithAClearWord) {
  testing::TempDir dir;
  const std::string lines = dir.file("many-lines.trk");
  dir.write("many-lines.trk", std::string(kMaxTextFileLines, '\n'));
  EXPECT_TRUE(std::holds_alternative<std::vector<std::string>>(readTextLines(lines)));
  dir.write("many-lines.trk", std::string(kMaxTextFileLines + 1, '\n'));
  auto read = readTextLines(lines);
  ASSERT_TRUE(std::holds_alternative<FileError>(read));
  EXPECT_EQ(std::get<FileError>(read).message, "Cannot read " + lines + ": it has more than 250000 lines");

  const std::string large = dir.file("large.mac");
  dir.write("large.mac", "");
  std::filesystem::resize_file(fileSystemPath(large), kMaxTextFileBytes + 1);  // sparse: nothing is written
  read = readTextLines(large, kMaxHandEditedLine);
  ASSERT_TRUE(std::holds_alternative<FileError>(read));
  EXPECT_EQ(std::get<FileError>(read).message, "Cannot read " + large + ": it is larger than 32 MB");
}

TEST(PathTextTest, UtfEightCrossesToTheFileSystemAndBack) {
  const std::string name = "\xC3\x98rsted \xE7\x84\xA1\xE7\xB7\x9A";
  EXPECT_EQ(utf8Path(fileSystemPath(name)), name);
  // Not UTF-8: still a path, one that names no file.
  EXPECT_FALSE(
      fileExists("bad\xFF"
                 "name"));
}

}  // namespace
}  // namespace orvanta
