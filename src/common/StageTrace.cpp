#include "common/StageTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace orvanta::trace {

namespace {

// Opened once for the program's life. Appending, each mark one write of its
// own: the programs share the file without mixing their lines.
std::FILE* traceFile() {
  static std::FILE* const file = []() -> std::FILE* {
    const char* path = std::getenv("ORVANTA_TRACE");
    if (!path || !*path) return nullptr;
    std::FILE* f = std::fopen(path, "a");
    if (f) std::setvbuf(f, nullptr, _IOLBF, 512);
    return f;
  }();
  return file;
}

}  // namespace

bool enabled() { return traceFile() != nullptr; }

void mark(std::string_view stage, std::string_view key) {
  std::FILE* file = traceFile();
  if (!file) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::fprintf(file, "%lld %.*s %.*s\n",
               static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
               static_cast<int>(stage.size()), stage.data(), static_cast<int>(key.size()), key.data());
}

}  // namespace orvanta::trace
