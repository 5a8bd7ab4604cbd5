#pragma once

// The TCP protocol of AGW packet engines (AGWPE and the sound-card modems
// that copy it; direwolf offers it on port 8000): each message is a 36-byte
// header, then as many bytes of data as the header announces.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::aprs {

struct AgwMessage {
  int radioPort = 0;  // the engine's radio port, from 0
  char kind = 0;      // what the message is: 'K' a raw frame, 'R' the version, ...
  std::string data;
};

// Collects messages from a byte stream that arrives in pieces. There is no
// delimiter to find the next header by: a header that announces more data
// than any frame holds means the stream is out of step, and nothing more is
// read from it.
class AgwReader {
 public:
  static constexpr std::size_t kHeaderSize = 36;
  // Far beyond an AX.25 frame (330 bytes) and a port list.
  static constexpr std::uint32_t kMaxData = 8192;

  std::vector<AgwMessage> feed(std::string_view bytes);
  bool outOfStep() const { return outOfStep_; }

 private:
  std::string pending_;
  bool outOfStep_ = false;
};

// A request to the engine with no data: 'k' turns raw frames on (or off
// again), 'R' asks for the version.
std::string agwRequest(char kind);

// The AX.25 frame a raw 'K' message carries after its KISS command byte;
// nothing for any other message.
std::optional<std::string_view> agwRawFrame(const AgwMessage& message);

// A raw frame's message as an engine sends it (for tests and tools).
std::string agwRawMessage(int radioPort, std::string_view ax25);

}  // namespace orvanta::aprs
