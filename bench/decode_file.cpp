// The station host's decoder as a whole process, for a fair side-by-side with
// direwolf's decode_aprs: monitor lines on standard input, one line of what
// each packet says on standard output (bench/bench.sh sends it to /dev/null).

#include "aprs/AprsDecoder.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <variant>

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto result = orvanta::aprs::decodeMonitorLine(line, orvanta::aprs::Origin::AprsIs);
    if (const auto* error = std::get_if<orvanta::aprs::DecodeError>(&result)) {
      std::printf("%s: %s\n", line.c_str(), error->message.c_str());
      continue;
    }
    const auto& r = std::get<orvanta::aprs::PositionReport>(result);
    std::printf("%s %s %.6f %.6f %c%c %s\n", r.source.c_str(), r.name.c_str(), r.latitude.value_or(0),
                r.longitude.value_or(0), r.symbolTable, r.symbolCode, r.comment.c_str());
  }
  return 0;
}
