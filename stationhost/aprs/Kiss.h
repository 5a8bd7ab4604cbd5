#pragma once

// KISS framing (as software TNCs speak it over TCP) and AX.25 UI frames, to
// the monitor text format SRC>DEST,PATH:payload that the decoder reads.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::aprs {

// Collects KISS frames from a byte stream that arrives in pieces.
class KissDecoder {
 public:
  // The command byte and the data: far beyond an AX.25 UI frame (330 bytes).
  // A longer frame is dropped whole.
  static constexpr std::size_t kMaxFrame = 2048;

  // The data frames (port and command byte removed) completed by `bytes`.
  std::vector<std::string> feed(std::string_view bytes);

 private:
  std::string frame_;
  bool inFrame_ = false;
  bool escape_ = false;
};

// A data frame for port 0, escaped and framed.
std::string kissFrame(std::string_view data);

// An AX.25 UI frame as a monitor line, digipeaters that have repeated it
// marked with "*"; nothing when it is not a well-formed UI frame.
std::optional<std::string> ax25ToMonitor(std::string_view frame);

// The AX.25 UI frame of a monitor line (for tests and tools).
std::optional<std::string> monitorToAx25(std::string_view line);

}  // namespace orvanta::aprs
