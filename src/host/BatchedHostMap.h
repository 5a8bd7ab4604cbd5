#pragma once

// The host's map as the links carry it: drawing calls are written into one
// batch, sent when control returns to the event loop, at once when the batch
// grows large, and before any other call, so that the host sees every call in
// order. A link supplies the sending and the posting to its event loop.

#include "host/DrawBatch.h"
#include "host/HostAutomation.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orvanta {

class BatchedHostMap : public HostMap {
 public:
  void SetLineWidth(std::int16_t width) override {
    pending_.addWidth(width);
    queued();
  }
  void DrawLine(float lon1, float lat1, float lon2, float lat2, std::int32_t colour, std::int16_t reserved) override {
    pending_.addLine(lon1, lat1, lon2, lat2, colour, reserved);
    queued();
  }
  void DrawText(const std::string& text, float lon, float lat, std::int32_t colour, const std::string& font,
                std::int16_t size, bool transparent, bool bold, bool italic, bool underline) override {
    pending_.addText(text, lon, lat, colour, font, size, transparent, bold, italic, underline);
    queued();
  }
  void setEvents(HostMap::Events events) override { mapEvents_ = std::move(events); }

  // Sends the drawings written so far now.
  void flushDrawings() {
    flushScheduled_ = false;
    if (pending_.empty()) return;
    sendBatch(std::span(pending_.bytes().data(), pending_.bytes().size()));
    pending_.clear();
  }

 protected:
  // Past this size a batch goes at once rather than waiting for the event loop.
  static constexpr std::size_t kMaxPendingBytes = 16 * 1024 * 1024;

  virtual void sendBatch(std::span<const std::uint8_t> batch) = 0;
  // Runs flushDrawings() at the next turn of the event loop.
  virtual void flushLater() = 0;

  HostMap::Events mapEvents_;

 private:
  void queued() {
    if (pending_.size() >= kMaxPendingBytes) {
      flushDrawings();
    } else if (!flushScheduled_) {
      flushScheduled_ = true;
      flushLater();
    }
  }

  DrawBatchWriter pending_;
  bool flushScheduled_ = false;
};

}  // namespace orvanta
