#pragma once

// The station host's link without a session bus (Windows, and Linux on
// request): a local stream socket (a named pipe on Windows, a Unix socket on
// Linux) carrying the methods and signals of the bus interface
// (docs/host-protocol.md) as frames. A frame is a 32-bit little-endian
// length and then: kind, serial (pairs a reply with its call), member name,
// and the arguments in the bus signature's order, each with a type tag. Only
// the argument types of the interface are read; anything else refuses the
// frame, and the link that sent it is closed.

#include "hostlink/HostProtocol.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <cstdint>

namespace orvanta::hostlink {

// The longest frame either side accepts.
inline constexpr std::uint32_t kMaxFrameBytes = kMaxMessageBytes;

enum class Kind : std::uint8_t { Call = 1, Reply = 2, Error = 3, Signal = 4 };

struct Frame {
  Kind kind = Kind::Call;
  std::uint32_t serial = 0;
  QString member;  // the method or signal; for an error, the reason
  QVariantList args;
};

// The frame with its length in front. Arguments of a type the interface does
// not use are a programming error: they are left out, and the peer refuses the
// frame for its missing arguments.
QByteArray encodeFrame(const Frame& frame);

enum class Taken { Frame, NeedMore, Malformed };

// Takes the first whole frame off the front of `buffer`. Malformed: the
// buffer cannot be read as frames of this link; `error` says why.
Taken takeFrame(QByteArray& buffer, Frame& frame, QString& error);

// The name both sides meet at: in the user's private runtime folder on Linux,
// a pipe named for the user on Windows.
QString serverName();

}  // namespace orvanta::hostlink
