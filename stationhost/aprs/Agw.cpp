/*
 * Cuts a TCP byte stream into whole messages and builds messages in the same layout. Bytes wait in
 * pending_ between calls to feed until a header and all its data have arrived.
 */
#include "aprs/Agw.h"

namespace orvanta::aprs {

namespace {

constexpr std::size_t kKindAt = 4;
constexpr std::size_t kLengthAt = 28;

std::uint32_t littleEndian32(std::string_view bytes) {
  std::uint32_t value = 0;
  // Highest byte first: 2C 01 00 00 gives 300. The cast stops bytes from 0x80 up being
  // sign-extended.
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

std::string header(int radioPort, char kind, std::size_t length) {
  std::string h(AgwReader::kHeaderSize, '\0');
  h[0] = static_cast<char>(radioPort);
  h[kKindAt] = kind;
  for (std::size_t i = 0; i < 4; ++i) h[kLengthAt + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return h;
}

}  // namespace

std::vector<AgwMessage> AgwReader::feed(std::string_view bytes) {
  std::vector<AgwMessage> messages;
  if (outOfStep_) return messages;
  pending_.append(bytes);
  std::size_t at = 0;
  while (pending_.size() - at >= kHeaderSize) {
    const std::string_view head(pending_.data() + at, kHeaderSize);
    const std::uint32_t length = littleEndian32(head.substr(kLengthAt, 4));
    // Tested before waiting for the data, so a wild length is never buffered for; messages
    // completed earlier in this call are still returned.
    if (length > kMaxData) {
      outOfStep_ = true;
      pending_.clear();
      return messages;
    }
    if (pending_.size() - at - kHeaderSize < length) break;
    messages.push_back({static_cast<unsigned char>(head[0]), head[kKindAt], pending_.substr(at + kHeaderSize, length)});
    at += kHeaderSize + length;
  }
  pending_.erase(0, at);
  return messages;
}

std::string agwRequest(char kind) { return header(0, kind, 0); }

std::optional<std::string_view> agwRawFrame(const AgwMessage& message) {
  if (message.kind != 'K' || message.data.size() < 2) return std::nullopt;
  // The view points into message.data and must not outlive it.
  return std::string_view(message.data).substr(1);
}

std::string agwRawMessage(int radioPort, std::string_view ax25) {
  // The port goes in the high four bits: port 2 gives 0x20.
  std::string data(1, static_cast<char>((radioPort & 0x0F) << 4));
  data.append(ax25);
  return header(radioPort, 'K', data.size()) + data;
}

}  // namespace orvanta::aprs
