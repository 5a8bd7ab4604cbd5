/*
 * Converts both ways between a KISS byte stream, AX.25 frames and monitor text. On the way in,
 * KissDecoder::feed cuts the stream into frames and ax25ToMonitor turns one frame into a line;
 * monitorToAx25 and kissFrame undo these steps in reverse order. The decoder keeps a partial frame
 * and a pending escape between calls, while the other functions hold no state. AX.25 puts the
 * destination before the source and monitor text the other way round, so both converters swap
 * them.
 */
#include "aprs/Kiss.h"

namespace orvanta::aprs {

namespace {

constexpr unsigned char kFend = 0xC0;
constexpr unsigned char kFesc = 0xDB;
constexpr unsigned char kTfend = 0xDC;
constexpr unsigned char kTfesc = 0xDD;
constexpr unsigned char kControlUi = 0x03;
constexpr unsigned char kPidNoLayer3 = 0xF0;
constexpr std::size_t kAddressLength = 7;
constexpr std::size_t kMaxDigipeaters = 8;
// Longer than any AX.25 frame: a stream without frame ends is not kept whole.

// One 7-byte address: six characters shifted left by one, then the SSID byte.
std::optional<std::string> address(std::string_view bytes, bool& last, bool& repeated) {
  std::string call;
  for (std::size_t i = 0; i < 6; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b & 1) return std::nullopt;  // only the SSID byte may end the address field
    const char c = static_cast<char>(b >> 1);
    // Calls shorter than six characters are padded with spaces, which are not part of the call.
    if (c == ' ') continue;
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
    call += c;
  }
  if (call.empty()) return std::nullopt;
  const auto ssidByte = static_cast<unsigned char>(bytes[6]);
  // Bit 0 ends the address field, bits 1 to 4 are the SSID and bit 7 marks a repeated frame: 0xE3
  // gives SSID 1, last and repeated.
  const int ssid = (ssidByte >> 1) & 0x0F;
  last = ssidByte & 1;
  repeated = ssidByte & 0x80;
  if (ssid != 0) call += "-" + std::to_string(ssid);
  return call;
}

std::string encodeAddress(std::string_view call, bool last, bool repeated) {
  std::string_view base = call.substr(0, call.find('-'));
  int ssid = 0;
  if (const auto dash = call.find('-'); dash != std::string_view::npos)
    ssid = std::stoi(std::string(call.substr(dash + 1)));
  std::string out;
  for (std::size_t i = 0; i < 6; ++i) {
    // A base shorter than six characters is filled with spaces, which address() skips again;
    // characters after the sixth are left out.
    const char c = i < base.size() ? base[i] : ' ';
    out += static_cast<char>(static_cast<unsigned char>(c) << 1);
  }
  // 0x60 sets bits 5 and 6, which address() ignores. SSID 7 in the last address, not repeated,
  // gives 0x60 | 0x0E | 1 = 0x6F.
  out += static_cast<char>(0x60 | (ssid << 1) | (last ? 1 : 0) | (repeated ? 0x80 : 0));
  return out;
}

}  // namespace

std::vector<std::string> KissDecoder::feed(std::string_view bytes) {
  std::vector<std::string> frames;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // One delimiter both ends a frame and begins the next, so two in a row enclose an empty frame,
    // which is passed over. Bytes before the first delimiter belong to no known frame and are
    // ignored.
    if (b == kFend) {
      if (inFrame_ && !frame_.empty()) {
        // The first byte holds port and command; 0 in the command is data.
        if ((static_cast<unsigned char>(frame_[0]) & 0x0F) == 0) frames.push_back(frame_.substr(1));
      }
      frame_.clear();
      inFrame_ = true;
      escape_ = false;
      continue;
    }
    if (!inFrame_) continue;
    if (escape_) {
      // DB DC stands for C0 and DB DD for DB; another byte after DB is kept as it is.
      frame_ += static_cast<char>(b == kTfend ? kFend : b == kTfesc ? kFesc : b);
      escape_ = false;
    } else if (b == kFesc) {
      escape_ = true;
    } else {
      frame_ += ch;
    }
    // With inFrame_ off, the rest of the long frame is ignored and the next delimiter yields
    // nothing but starts afresh.
    if (frame_.size() > KissDecoder::kMaxFrame) {
      frame_.clear();
      inFrame_ = false;
    }
  }
  return frames;
}

std::string kissFrame(std::string_view data) {
  std::string out(1, static_cast<char>(kFend));
  out += '\0';
  for (char ch : data) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == kFend) {
      out += static_cast<char>(kFesc);
      out += static_cast<char>(kTfend);
    } else if (b == kFesc) {
      out += static_cast<char>(kFesc);
      out += static_cast<char>(kTfesc);
    } else {
      out += ch;
    }
  }
  out += static_cast<char>(kFend);
  return out;
}

std::optional<std::string> ax25ToMonitor(std::string_view frame) {
  std::vector<std::string> calls;
  std::vector<bool> repeated;
  std::size_t pos = 0;
  bool last = false;
  while (!last) {
    // The length must be checked first, because address() reads seven bytes unchecked. The count
    // allows a destination, a source and eight digipeaters, ten in all, before the end bit must
    // have been seen.
    if (frame.size() < pos + kAddressLength || calls.size() == 2 + kMaxDigipeaters) return std::nullopt;
    bool wasRepeated = false;
    const auto call = address(frame.substr(pos, kAddressLength), last, wasRepeated);
    if (!call) return std::nullopt;
    calls.push_back(*call);
    repeated.push_back(wasRepeated);
    pos += kAddressLength;
  }
  // The control and protocol bytes must follow the addresses; an empty payload after them is
  // accepted.
  if (calls.size() < 2 || frame.size() < pos + 2) return std::nullopt;
  if (static_cast<unsigned char>(frame[pos]) != kControlUi ||
      static_cast<unsigned char>(frame[pos + 1]) != kPidNoLayer3) {
    return std::nullopt;
  }
  std::string line = calls[1] + ">" + calls[0];
  for (std::size_t i = 2; i < calls.size(); ++i) line += "," + calls[i] + (repeated[i] ? "*" : "");
  line += ":";
  line += frame.substr(pos + 2);
  return line;
}

std::optional<std::string> monitorToAx25(std::string_view line) {
  const std::size_t colon = line.find(':');
  const std::size_t arrow = line.find('>');
  if (colon == std::string_view::npos || arrow == std::string_view::npos || arrow > colon) return std::nullopt;
  std::vector<std::string_view> path;
  std::string_view header = line.substr(arrow + 1, colon - arrow - 1);
  while (true) {
    const std::size_t comma = header.find(',');
    // The first entry is the destination and the rest are digipeaters: A>B,C*,D:x gives B, C* and
    // D.
    path.push_back(header.substr(0, comma));
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  const std::string_view source = line.substr(0, arrow);
  std::string out = encodeAddress(path[0], false, false);
  // The source closes the address field when no digipeater follows; otherwise the last digipeater
  // does, in the loop below.
  out += encodeAddress(source, path.size() == 1, false);
  for (std::size_t i = 1; i < path.size(); ++i) {
    std::string_view digi = path[i];
    const bool used = !digi.empty() && digi.back() == '*';
    if (used) digi.remove_suffix(1);
    out += encodeAddress(digi, i + 1 == path.size(), used);
  }
  out += static_cast<char>(kControlUi);
  out += static_cast<char>(kPidNoLayer3);
  out += line.substr(colon + 1);
  return out;
}

}  // namespace orvanta::aprs
