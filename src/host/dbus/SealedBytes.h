#pragma once

// Large payloads between the add-on and the host travel as a sealed memory
// file whose descriptor rides on the bus: the bytes are copied once into it
// and read in place by the other side, instead of being pushed through the
// bus daemon a few kilobytes at a time. The seals (no write, no resize) make
// the file safe to map: the sender can no longer change or shrink it.

#include "hostlink/HostProtocol.h"

#include <QDBusUnixFileDescriptor>
#include <QString>

#include <cstddef>
#include <optional>
#include <string_view>

namespace orvanta::hostbus {

// Larger batches than this go as a sealed file; smaller ones inline.
inline constexpr std::size_t kSealedFileFrom = 64 * 1024;
// What a reader maps at most.
inline constexpr std::size_t kMaxSealedBytes = hostlink::kMaxMessageBytes;

// A sealed memory file holding `bytes`; an invalid descriptor and the reason on failure.
QDBusUnixFileDescriptor sealedFile(std::string_view bytes, QString& error);

// The bytes of a sealed file, mapped read-only for as long as the view lives.
class SealedView {
 public:
  SealedView(SealedView&& other) noexcept;
  SealedView& operator=(SealedView&&) = delete;
  SealedView(const SealedView&) = delete;
  ~SealedView();
  std::string_view bytes() const { return {data_, size_}; }

  // Nothing, with the reason, when the file is not sealed against writing
  // and resizing, is larger than kMaxSealedBytes, or cannot be mapped.
  static std::optional<SealedView> map(const QDBusUnixFileDescriptor& file, QString& error);

 private:
  SealedView(const char* data, std::size_t size) : data_(data), size_(size) {}
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace orvanta::hostbus
