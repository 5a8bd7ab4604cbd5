// Every test program runs with a home of its own, made fresh and removed at
// the end: nothing a test or the programs it starts write (settings, the
// host's program folder entry, window manager caches) lands in the user's
// real per-user store.
//
// Windows finds a user's folders by asking the system, not the environment:
// there the tests run in a wine prefix of their own instead
// (tests/windows/host-link-test.sh).

#ifndef _WIN32

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class PrivateHome {
 public:
  PrivateHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-home-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    path_ = pattern;
    setenv("HOME", path_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (path_ + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (path_ + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (path_ + "/.cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (path_ + "/.local/state").c_str(), 1);
  }
  ~PrivateHome() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

 private:
  std::string path_;
};

const PrivateHome home;

}  // namespace

#endif  // _WIN32
