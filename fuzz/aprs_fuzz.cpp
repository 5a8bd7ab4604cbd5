// Whatever arrives over the air or from a TNC: KISS bytes, AGW messages,
// AX.25 frames and monitor lines must decode to a report or an error, never to a crash.
#include "aprs/AprsDecoder.h"
#include "aprs/Agw.h"
#include "aprs/AprsIsLines.h"
#include "aprs/Kiss.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvanta::aprs;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  (void)decodeMonitorLine(input, Origin::Radio);
  (void)decodeMonitorLine(input, Origin::AprsIs);
  if (auto line = ax25ToMonitor(input)) (void)decodeMonitorLine(*line);

  // An APRS-IS stream, in two pieces split where the input says.
  AprsIsLines server;
  const std::size_t split = size > 0 ? data[0] % (size + 1) : 0;
  for (const std::string_view piece : {input.substr(0, split), input.substr(split)}) {
    for (const auto& line : server.feed(piece)) {
      if (line.size() > AprsIsLines::kMaxLine || line.empty() || line.front() == '#') __builtin_trap();
      (void)decodeMonitorLine(line, Origin::AprsIs);
    }
  }

  KissDecoder kiss;
  for (const auto& frame : kiss.feed(input)) {
    if (auto line = ax25ToMonitor(frame)) {
      (void)decodeMonitorLine(*line);
      (void)monitorToAx25(*line);
    }
  }

  // An AGW engine's messages, in the same two pieces.
  AgwReader agw;
  for (const std::string_view piece : {input.substr(0, split), input.substr(split)}) {
    for (const auto& message : agw.feed(piece)) {
      if (message.data.size() > AgwReader::kMaxData) __builtin_trap();
      if (const auto frame = agwRawFrame(message)) {
        if (auto line = ax25ToMonitor(*frame)) (void)decodeMonitorLine(*line);
      }
    }
  }
  return 0;
}
