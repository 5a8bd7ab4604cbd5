/*
 * Turns frames into bytes for the local link and back. encodeFrame writes a header and then each
 * argument behind its type tag; takeFrame waits until a whole frame has gathered in the caller's
 * buffer, cuts it off and decodes it argument by argument. Both set up their streams through
 * prepare, so the two ends agree on the layout. Lengths, counts, kinds and tags from the peer are
 * checked before use, and a frame must be used up exactly.
 */
#include "host/local/LocalFrames.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_WIN
#include "platform/win32/ProcessUser.h"
#endif

namespace orvanta::hostlink {

namespace {

// One tag per argument type of the interface.
enum Tag : quint8 {
  kString = 's',
  kDouble = 'd',
  kBool = 'b',
  kInt16 = 'n',
  kInt32 = 'i',
  kBytes = 'y',
  kStringList = 'S',
  kIntList = 'I',
};

// How QDataStream lays out its types depends on the version set, and its default byte order is
// big-endian. Changing either here breaks the link with a peer that still uses the old setting.
void prepare(QDataStream& stream) {
  stream.setVersion(QDataStream::Qt_6_4);
  stream.setByteOrder(QDataStream::LittleEndian);
}

void writeArgument(QDataStream& out, const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::QString: out << quint8(kString) << value.toString(); break;
    case QMetaType::Double: out << quint8(kDouble) << value.toDouble(); break;
    // Single precision travels as a double, as on the bus.
    case QMetaType::Float: out << quint8(kDouble) << double(value.toFloat()); break;
    case QMetaType::Bool: out << quint8(kBool) << value.toBool(); break;
    case QMetaType::Short: out << quint8(kInt16) << qint16(value.value<short>()); break;
    case QMetaType::Int: out << quint8(kInt32) << qint32(value.toInt()); break;
    case QMetaType::QByteArray: out << quint8(kBytes) << value.toByteArray(); break;
    case QMetaType::QStringList: {
      const QStringList list = value.toStringList();
      out << quint8(kStringList) << quint32(list.size());
      for (const QString& s : list) out << s;
      break;
    }
    default:
      // QList<int> has no constant type id to name in a case label, so it is compared here.
      if (value.metaType() == QMetaType::fromType<QList<int>>()) {
        const auto list = value.value<QList<int>>();
        out << quint8(kIntList) << quint32(list.size());
        for (const int i : list) out << qint32(i);
      } else {
        // With asserts off nothing is written, though the header's count still includes this
        // argument: the reader runs out of bytes and refuses the frame.
        Q_ASSERT_X(false, "encodeFrame", value.metaType().name());
      }
      break;
  }
}

// A count read from the peer is believed only as far as the bytes left can
// hold that many items: no allocation on its word alone.
bool plausible(const QDataStream& in, quint32 count, qint64 smallestItem) {
  const QIODevice* device = in.device();
  // Multiplied in 64 bits: a count of 1073741824 times 4 would wrap to 0 in 32 bits and pass.
  return static_cast<qint64>(count) * smallestItem <= device->size() - device->pos();
}

bool readArgument(QDataStream& in, QVariant& value) {
  quint8 tag = 0;
  in >> tag;
  switch (tag) {
    case kString: {
      QString s;
      in >> s;
      value = s;
      break;
    }
    case kDouble: {
      double d = 0;
      in >> d;
      value = d;
      break;
    }
    case kBool: {
      bool b = false;
      in >> b;
      value = b;
      break;
    }
    case kInt16: {
      qint16 n = 0;
      in >> n;
      // Kept as a short, so that writeArgument would tag it as 16-bit again; an int would go out
      // under the other tag.
      value = QVariant::fromValue<short>(n);
      break;
    }
    case kInt32: {
      qint32 i = 0;
      in >> i;
      value = int(i);
      break;
    }
    case kBytes: {
      QByteArray b;
      in >> b;
      value = b;
      break;
    }
    case kStringList: {
      quint32 count = 0;
      in >> count;
      // A string takes at least 4 bytes, its length field, even when empty.
      if (!plausible(in, count, 4)) return false;
      QStringList list;
      list.reserve(count);
      for (quint32 k = 0; k < count && in.status() == QDataStream::Ok; ++k) {
        QString s;
        in >> s;
        list << s;
      }
      value = list;
      break;
    }
    case kIntList: {
      quint32 count = 0;
      in >> count;
      if (!plausible(in, count, 4)) return false;
      QList<int> list;
      list.reserve(count);
      for (quint32 k = 0; k < count && in.status() == QDataStream::Ok; ++k) {
        qint32 i = 0;
        in >> i;
        list << i;
      }
      value = QVariant::fromValue(list);
      break;
    }
    default: return false;
  }
  // The reads above do not stop at a value cut short; it shows here, in the stream's status.
  return in.status() == QDataStream::Ok;
}

}  // namespace

QByteArray encodeFrame(const Frame& frame) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  prepare(out);
  // The zero holds the place of the length, which is known only once the arguments are written.
  out << quint32(0) << quint8(frame.kind) << quint32(frame.serial) << frame.member << quint32(frame.args.size());
  for (const QVariant& arg : frame.args) writeArgument(out, arg);
  // The length leaves out its own 4 bytes. A "Ping" without arguments has 1 for the kind, 4 for
  // the serial, 4 + 8 for the name in UTF-16 and 4 for the count: 21, sent as 15 00 00 00 in hex.
  const quint32 length = static_cast<quint32>(bytes.size() - 4);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return bytes;
}

Taken takeFrame(QByteArray& buffer, Frame& frame, QString& error) {
  if (buffer.size() < 4) return Taken::NeedMore;
  quint32 length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<quint32>(static_cast<quint8>(buffer[i])) << (8 * i);
  // Refused before waiting for the rest; otherwise the caller would go on gathering up to 4 GB on
  // the peer's word.
  if (length > kMaxFrameBytes) {
    error = QStringLiteral("a frame of %1 bytes, more than the link takes").arg(length);
    return Taken::Malformed;
  }
  // The buffer is left untouched, so the caller can append to it and ask again.
  if (static_cast<quint64>(buffer.size()) < 4ull + length) return Taken::NeedMore;

  const QByteArray body = buffer.mid(4, length);
  buffer.remove(0, 4 + static_cast<qsizetype>(length));
  QDataStream in(body);
  prepare(in);
  quint8 kind = 0;
  quint32 count = 0;
  frame = Frame{};
  in >> kind >> frame.serial >> frame.member >> count;
  // The range is checked before the cast below, so frame.kind holds one of the named kinds. An
  // argument takes at least its tag, hence the 1.
  if (in.status() != QDataStream::Ok || kind < quint8(Kind::Call) || kind > quint8(Kind::Signal) ||
      !plausible(in, count, 1)) {
    error = QStringLiteral("a frame that is not one of this link's");
    return Taken::Malformed;
  }
  frame.kind = static_cast<Kind>(kind);
  frame.args.reserve(count);
  for (quint32 k = 0; k < count; ++k) {
    QVariant value;
    if (!readArgument(in, value)) {
      error = QStringLiteral("an argument of %1 that is not one of this link's types").arg(frame.member);
      return Taken::Malformed;
    }
    frame.args << value;
  }
  if (!in.atEnd()) {
    error = QStringLiteral("bytes after the last argument of %1").arg(frame.member);
    return Taken::Malformed;
  }
  return Taken::Frame;
}

QString serverName() {
#ifdef Q_OS_WIN
  // QLocalServer makes this \\.\pipe\orvanta-host-<user's SID>, open to that
  // user only; both sides check who runs the other end.
  return QStringLiteral("orvanta-host-") + QString::fromStdString(win32::currentUserSid());
#else
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  // Given a full path, QLocalSocket uses it as it stands; a bare name would be looked for in the
  // temporary folder.
  return QDir(runtime).filePath(QStringLiteral("orvanta-host.socket"));
#endif
}

}  // namespace orvanta::hostlink
